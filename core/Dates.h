#pragma once
// Dates as day numbers (the astronomical Julian day number; 0 is the empty date) and
// their text forms under the run's date format.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmor {

struct YearMonthDay {
  int nYear{0};
  int nMonth{0};
  int nDay{0};
};

// The day number of a calendar date; 0 when the date does not exist.
std::int32_t DayNumber(int nYear, int nMonth, int nDay);
// The calendar date of a day number; all zero for the empty date.
YearMonthDay CalendarDate(std::int32_t nDayNumber);
// Today in local time.
std::int32_t Today();

// The date as text in the date format in force ("dd/mm/yyyy" after start-up); the empty
// date gives the format with blanks in place of the digits.
std::string DToC(std::int32_t nDayNumber);
// Reads a date written in the date format in force; two-digit years fall in the hundred
// years beginning with the epoch. Text that is not a valid date gives the empty date.
std::int32_t CToD(std::string_view cText);
// "yyyymmdd", or eight blanks for the empty date.
std::string DToS(std::int32_t nDayNumber);
// Date-time as the date in the date format, a blank and hh:mm:ss.fff.
std::string TToC(std::int64_t nMillis);

}  // namespace velmor
