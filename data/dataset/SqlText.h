#pragma once
// How values are written into SQL text: escaping, the guard against a second statement,
// parameter substitution and date texts.
//
// NOTE: outside text reaches a statement only through STRMYSQL (or SqlTextLiteral, which
// quotes its answer). Nothing else in the program builds a literal from text it was given.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/Value.h"

namespace velmor {

// Every "'" and every "\" doubled. The text ends at its first NUL byte, so nothing after
// it can reach the server. A value that is not a text gives "".
std::string STRMYSQL(const Value& cInput);
std::string STRMYSQL(std::string_view cInput);

// The text as a quoted SQL literal: "'" + STRMYSQL(cText) + "'".
std::string SqlTextLiteral(std::string_view cText);

// True when a ";" stands outside single-quoted text. Each "'" toggles the quoted state,
// so a doubled quote inside a literal toggles twice; double quotes play no part.
bool CHECKSQLINJECTION(std::string_view cSql);

// The date as YYYY-MM-DD from its digits; the empty date gives "0000-00-00".
std::string DTOSQL(std::int32_t dDate);
// The date-time (milliseconds since day 0) as YYYY-MM-DD HH:MM:SS, 24-hour clock.
std::string DTTOSQL(std::int64_t tDateTime);

// A number as plain decimal text without blanks: an integer with its digits, a floating
// number with its decimals (the run's when fixed decimals are on; without either, the
// shortest text that reads back as the same number). A number that is not finite gives
// "NULL".
std::string SqlNumberText(const Value& nValue);

// Parameter substitution. The statement is normalised first (CR LF pairs become one blank;
// outside quotes, a blank after a blank is dropped, and so are leading blanks); then each
// value in order replaces the next "?": a date as "'" + dateText(day) + "'", a date-time
// as a quoted DTTOSQL (NULL when empty), a logical as 1 or 0, a number as SqlNumberText,
// a text as a quoted escaped literal that takes in a "%" standing right before the marker
// or, failing that, right after it; anything else as NULL. Values without a marker left
// are ignored. The search for the next marker starts after the inserted text.
std::string SubstituteSqlParams(std::string_view cSql, std::span<const Value> aValues,
                                const std::function<std::string(std::int32_t)>& dateText);

}  // namespace velmor
