#include "app/AppData.h"

#include "core/TextHelpers.h"

namespace velmor {

namespace {
std::string Key(const std::string& cName) {
  return UpperAscii(cName);
}
}  // namespace

TAppData& AppData() {
  static TAppData data;
  return data;
}

void TAppData::AddData(const std::string& cName, const Value& xValue) {
  auto [it, added] = values_.try_emplace(Key(cName), xValue);
  if (added) {
    names_.push_back(cName);
  } else {
    it->second = xValue;
  }
}

const Value& TAppData::Get(const std::string& cName) const {
  static const Value nil;
  const auto it = values_.find(Key(cName));
  return it == values_.end() ? nil : it->second;
}

bool TAppData::Set(const std::string& cName, const Value& xValue) {
  const auto it = values_.find(Key(cName));
  if (it == values_.end()) return false;
  it->second = xValue;
  return true;
}

void TAppData::Clear() {
  values_.clear();
  names_.clear();
}

}  // namespace velmor
