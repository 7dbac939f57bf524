#include "core/Dates.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/Settings.h"

namespace velmor {

std::int32_t DayNumber(int nYear, int nMonth, int nDay) {
  if (nYear < 1 || nYear > 9999 || nMonth < 1 || nMonth > 12 || nDay < 1) return 0;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
  const int last = kDays[nMonth - 1] + (nMonth == 2 && leap ? 1 : 0);
  if (nDay > last) return 0;
  // Fliegel and Van Flandern's conversion of a Gregorian date to a Julian day number.
  const long a = (14 - nMonth) / 12;
  const long y = nYear + 4800 - a;
  const long m = nMonth + 12 * a - 3;
  return static_cast<std::int32_t>(nDay + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 -
                                   32045);
}

YearMonthDay CalendarDate(std::int32_t nDayNumber) {
  if (nDayNumber <= 0) return {};
  const long a = static_cast<long>(nDayNumber) + 32044;
  const long b = (4 * a + 3) / 146097;
  const long c = a - 146097 * b / 4;
  const long d = (4 * c + 3) / 1461;
  const long e = c - 1461 * d / 4;
  const long m = (5 * e + 2) / 153;
  YearMonthDay ymd;
  ymd.nDay = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  ymd.nMonth = static_cast<int>(m + 3 - 12 * (m / 10));
  ymd.nYear = static_cast<int>(100 * b + d - 4800 + m / 10);
  return ymd;
}

namespace {
std::tm LocalNow() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::string TwoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n % 100);
  return buf;
}
}  // namespace

std::int32_t Today() {
  const std::tm tm = LocalNow();
  return DayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::string DToC(std::int32_t nDayNumber) {
  const std::string& fmt = Settings().cDateFormat;
  const YearMonthDay ymd = CalendarDate(nDayNumber);
  const bool empty = nDayNumber <= 0;
  std::string out;
  for (std::size_t i = 0; i < fmt.size();) {
    const char c = static_cast<char>(fmt[i] | 0x20);
    std::size_t run = 1;
    while (i + run < fmt.size() && static_cast<char>(fmt[i + run] | 0x20) == c)
      ++run;
    if (c == 'd' || c == 'm' || c == 'y') {
      if (empty) {
        out.append(run, ' ');
      } else if (c == 'y' && run >= 4) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04d", ymd.nYear);
        out += buf;
        out.append(run - 4, ' ');
      } else {
        const int n = c == 'd' ? ymd.nDay : (c == 'm' ? ymd.nMonth : ymd.nYear);
        out += TwoDigits(n);
        if (run > 2) out.append(run - 2, ' ');
      }
    } else {
      out.append(fmt, i, run);
    }
    i += run;
  }
  return out;
}

std::int32_t CToD(std::string_view cText) {
  // The order of day, month and year is the order of their letters in the date format;
  // the digits are read as groups separated by anything that is not a digit.
  const std::string& fmt = Settings().cDateFormat;
  int order[3] = {0, 0, 0};  // 'd' = 0, 'm' = 1, 'y' = 2 by position
  int found = 0;
  for (std::size_t i = 0; i < fmt.size() && found < 3; ++i) {
    const char c = static_cast<char>(fmt[i] | 0x20);
    const int kind = c == 'd' ? 0 : (c == 'm' ? 1 : (c == 'y' ? 2 : -1));
    if (kind < 0) continue;
    if (found > 0 && order[found - 1] == kind) continue;
    order[found++] = kind;
    while (i + 1 < fmt.size() && static_cast<char>(fmt[i + 1] | 0x20) == c)
      ++i;
  }
  if (found < 3) return 0;
  long parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int group = 0;
  bool inDigits = false;
  for (char ch : cText) {
    if (ch >= '0' && ch <= '9') {
      if (group >= 3) return 0;
      inDigits = true;
      if (digits[group] < 9) parts[group] = parts[group] * 10 + (ch - '0');
      ++digits[group];
    } else if (inDigits) {
      inDigits = false;
      ++group;
    }
  }
  if (inDigits) ++group;
  if (group < 3) return 0;
  int d = 0, m = 0, y = 0, yDigits = 0;
  for (int k = 0; k < 3; ++k) {
    if (order[k] == 0) d = static_cast<int>(parts[k]);
    if (order[k] == 1) m = static_cast<int>(parts[k]);
    if (order[k] == 2) {
      y = static_cast<int>(parts[k]);
      yDigits = digits[k];
    }
  }
  if (yDigits <= 2) {
    const int epoch = Settings().nEpoch;
    y += (epoch / 100) * 100;
    if (y < epoch) y += 100;
  }
  return DayNumber(y, m, d);
}

std::string DToS(std::int32_t nDayNumber) {
  if (nDayNumber <= 0) return std::string(8, ' ');
  const YearMonthDay ymd = CalendarDate(nDayNumber);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", ymd.nYear, ymd.nMonth, ymd.nDay);
  return buf;
}

std::string TToC(std::int64_t nMillis) {
  const auto day = static_cast<std::int32_t>(nMillis / 86400000);
  const long ms = static_cast<long>(nMillis % 86400000);
  char buf[32];
  std::snprintf(buf, sizeof buf, " %02ld:%02ld:%02ld.%03ld", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return DToC(day) + buf;
}

}  // namespace velmor
