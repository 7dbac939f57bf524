#include "core/Settings.h"

namespace velmor {

RunSettings& Settings() {
  static RunSettings settings;
  return settings;
}

namespace {
std::string WithYearWidth(std::string cFormat, bool lCentury) {
  const auto pos = cFormat.find("yy");
  if (pos == std::string::npos) return cFormat;
  std::size_t end = pos;
  while (end < cFormat.size() && (cFormat[end] == 'y' || cFormat[end] == 'Y'))
    ++end;
  cFormat.replace(pos, end - pos, lCentury ? "yyyy" : "yy");
  return cFormat;
}
}  // namespace

void SetDateFormat(const std::string& cFormat) {
  Settings().cDateFormat = WithYearWidth(cFormat, Settings().lCentury);
}

void SetCentury(bool lOn) {
  Settings().lCentury = lOn;
  Settings().cDateFormat = WithYearWidth(Settings().cDateFormat, lOn);
}

}  // namespace velmor
