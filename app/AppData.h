#pragma once
// The registry of shared values: each AddData gives the one object a new property that
// is then read and written by name like any other. Names are found without regard to
// case, as everywhere in the program.

#include <map>
#include <string>
#include <vector>

#include "core/Value.h"

namespace velmor {

class TAppData : public TObject {
 public:
  std::string ClassName() const override { return "TAPPDATA"; }

  // Adds cName with the initial value xValue (no value when omitted). Adding a name that
  // exists only sets its value.
  void AddData(const std::string& cName, const Value& xValue = Value());
  // The value of cName; no value for a name never added.
  const Value& Get(const std::string& cName) const;
  // Writes cName; false (and nothing written) for a name never added.
  bool Set(const std::string& cName, const Value& xValue);
  // The names in the order they were added.
  const std::vector<std::string>& Names() const { return names_; }
  // Forgets every value (the exit step).
  void Clear();

 private:
  std::vector<std::string> names_;
  std::map<std::string, Value> values_;  // keyed by the upper-cased name
};

TAppData& AppData();

}  // namespace velmor
