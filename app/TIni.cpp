#include "app/TIni.h"

namespace velmor {

Value TIni::GetEntry(const std::string&, const std::string&, const Value&) const {
  return Value("");  // to be written
}
void TIni::SetEntry(const std::string&, const std::string&, const Value&) const {}
Value TIni::GetString(const std::string& s, const std::string& e) const { return GetEntry(s, e, ""); }
Value TIni::GetNumeric(const std::string& s, const std::string& e) const { return GetEntry(s, e, 0); }
Value TIni::GetDate(const std::string& s, const std::string& e) const { return GetEntry(s, e); }
Value TIni::GetLogical(const std::string& s, const std::string& e) const { return GetEntry(s, e, false); }

}  // namespace velmor
