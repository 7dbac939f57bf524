#pragma once
// How values are written into SQL text: escaping, LIKE patterns, the guard against a second
// statement, parameter substitution and date texts.
//
// NOTE: outside text reaches a statement only through STRMYSQL (or SqlTextLiteral, which
// quotes its answer, or LikeLiteral for a pattern), and every value through SqlValueText.
// Nothing else in the program builds a literal from text it was given.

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

// How a text becomes a LIKE pattern. The text's "%" and "_" stay wildcards; each option is
// one deliberate difference between the places that search by a pattern.
struct LikeOptions {
  // A "%" before the text, so it may stand anywhere up to the end of the value.
  bool lAnyBefore{false};
  // A "%" after the text, so the value may go on after it.
  bool lAnyAfter{false};
  // Every backslash stands for itself. Otherwise a backslash keeps LIKE's escape meaning
  // ("\%" finds a percent sign), except one at the very end, which stands for itself: it
  // must not take the closing wildcard away.
  bool lBackslashAsText{false};
  // Every "*" stands for "%" (the wildcard of a file-name pattern).
  bool lStarAsAny{false};
};

// The text as a quoted LIKE pattern literal, escaped like STRMYSQL after the pattern's own
// escapes, so nothing in the text can end the literal. The text ends at its first NUL byte.
std::string LikeLiteral(std::string_view cText, const LikeOptions& options);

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

// Where a use of SqlValueText writes a value otherwise than a statement built from the
// values a store holds. Each option is one deliberate difference.
struct SqlValueRules {
  // Floating numbers as SqlNumberText (with their decimals), as a user who writes a value
  // into a statement or a column default means it; otherwise the shortest text that reads
  // back as the very number held, since a store's change must write what it holds.
  bool lNumbersAsShown{false};
  // The empty date as NULL rather than a quoted zero date (a column default).
  bool lEmptyDateAsNull{false};
  // Date-times as NULL (a column default).
  bool lDateTimeAsNull{false};
  // A text that is already one complete single-quoted literal, or CURRENT_DATE,
  // CURRENT_TIME or CURRENT_TIMESTAMP in any letter case, written as it is (a column
  // default, which may name such a keyword).
  bool lTextAsWritten{false};
  // The text of a date between its quotes; DTOSQL when empty.
  std::function<std::string(std::int32_t)> dateText;
};

// A value as it is written into SQL, with the default rules:
//   text      "'" + the text with quotes and backslashes doubled + "'"
//   number    its plain decimal text: an integer's digits, a floating number's shortest text
//             that reads back as the same number; NULL when it is not finite
//   date      'YYYY-MM-DD', and '0000-00-00' for the empty date
//   date-time 'YYYY-MM-DD HH:MM:SS', and NULL for the empty one
//   logical   1 or 0
//   anything else (no value included) NULL
std::string SqlValueText(const Value& xValue, const SqlValueRules& rules = {});

// True when the text is one complete single-quoted literal: it opens and closes with "'"
// and nothing inside (a doubled quote, a backslash escape) can end it early.
bool IsOneSqlLiteral(std::string_view cText);

// Parameter substitution. The statement is normalised first (CR LF pairs become one blank;
// outside quotes, a blank after a blank is dropped, and so are leading blanks); then each
// value in order replaces the next "?" as SqlValueText writes it with lNumbersAsShown and
// dateText: a date as "'" + dateText(day) + "'", a date-time as a quoted DTTOSQL (NULL when
// empty), a logical as 1 or 0, a number as SqlNumberText, a text as a quoted escaped
// literal, which takes in a "%" standing right before the marker or, failing that, right
// after it; anything else as NULL. Values without a marker left
// are ignored. The search for the next marker starts after the inserted text.
std::string SubstituteSqlParams(std::string_view cSql, std::span<const Value> aValues,
                                const std::function<std::string(std::int32_t)>& dateText);

}  // namespace velmor
