#pragma once
// The run-wide settings under which values are turned into text and texts compared.
// Start-up applies them once; they then hold for the whole run.

#include <string>

namespace velmor {

struct RunSettings {
  // Date format in force; "yy" is the year without century, "yyyy" with it.
  std::string cDateFormat{"mm/dd/yy"};
  bool lCentury{false};
  // First year of the hundred-year window in which two-digit years are read.
  int nEpoch{1900};
  // When fixed is on, every number turned into text without a picture has nDecimals
  // decimals; otherwise it keeps its own.
  bool lFixed{false};
  int nDecimals{2};
  // Exact comparison of texts with "=" (off: "=" is a prefix comparison).
  bool lExact{false};
  // Accepted and kept; the program opens no local table files.
  bool lExclusive{true};
  bool lDeleted{false};
};

// The settings of this run.
RunSettings& Settings();

// Sets the date format; with the century on, a two-letter year widens to four.
void SetDateFormat(const std::string& cFormat);
// Century on widens the year of the date format to four digits, off narrows it to two.
void SetCentury(bool lOn);

}  // namespace velmor
