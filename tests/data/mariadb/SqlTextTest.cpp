#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/Dates.h"
#include "core/Settings.h"
#include "data/dataset/DataSource.h"
#include "data/dataset/SqlText.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "tests/support/CommaLocales.h"

namespace velmor {
namespace {

TEST(SqlText, EscapingDoublesQuotesAndBackslashesAndStopsAtNul) {
  struct Case {
    Value input;
    std::string escaped;
  };
  const std::vector<Case> cases = {
      {Value("O'Brien \\ x"), "O''Brien \\\\ x"},
      {Value("''"), "''''"},
      {Value(""), ""},
      {Value(std::string_view("abc\0'; DROP TABLE x", 19)), "abc"},
      {Value(42), ""},
      {Value(), ""},
      {Value::Date(DayNumber(2020, 1, 2)), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(STRMYSQL(c.input), c.escaped) << c.input.Text();
    EXPECT_EQ(TDataSource::StrSql(c.input), c.escaped);
  }
  EXPECT_EQ(SqlTextLiteral("it's"), "'it''s'");
}

constexpr auto kBefore = &LikeOptions::lAnyBefore;
constexpr auto kAfter = &LikeOptions::lAnyAfter;
constexpr auto kBackslashAsText = &LikeOptions::lBackslashAsText;
constexpr auto kStar = &LikeOptions::lStarAsAny;

// The options named in the list switched on.
LikeOptions On(std::initializer_list<bool LikeOptions::*> options) {
  LikeOptions on;
  for (bool LikeOptions::*option : options)
    on.*option = true;
  return on;
}

TEST(SqlText, LikePatternsKeepWildcardsAndTheirOptionsDiffer) {
  struct Case {
    const char* name;
    std::string_view text;
    LikeOptions options;
    std::string literal;
  };
  const std::vector<Case> cases = {
      {"as typed", "A%B_", On({}), "'A%B_'"},
      {"anywhere", "AN", On({kBefore, kAfter}), "'%AN%'"},
      {"quote", "O'B", On({kAfter}), "'O''B%'"},
      {"escape pair kept", R"(A\_B)", On({}), R"('A\\_B')"},
      {"escaped backslash kept", R"(A\\)", On({kAfter}), R"('A\\\\%')"},
      // A last backslash alone would make the closing "%" a percent sign.
      {"last backslash", R"(BR\)", On({kBefore, kAfter}), R"('%BR\\\\%')"},
      {"backslash as text", R"(A\_\)", On({kAfter, kBackslashAsText}), R"('A\\\\_\\\\%')"},
      {"star", "con*s", On({kStar}), "'con%s'"},
      {"star after a backslash", R"(a\*)", On({kStar}), R"('a\\%')"},
      {"star without the option", "a*", On({}), "'a*'"},
      {"NUL ends the text", std::string_view("A\0' OR 1", 8), On({kAfter}), "'A%'"},
      {"empty", "", On({kAfter}), "'%'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LikeLiteral(c.text, c.options), c.literal) << c.name;
}

TEST(SqlText, InjectionGuardLooksForASemicolonOutsideQuotes) {
  struct Case {
    const char* sql;
    bool found;
  };
  const std::vector<Case> cases = {
      {"UPDATE t SET a = 'x;y' WHERE k = 1", false},
      {"UPDATE t SET a = 'x'; DROP TABLE t", true},
      {"UPDATE t SET a = 'it''s; fine' WHERE k = 1", false},
      {"SELECT \"a;b\" FROM t", true},  // double quotes do not protect
      {"SELECT 1;", true},
      {"SELECT 'unclosed; text", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CHECKSQLINJECTION(c.sql), c.found) << c.sql;
}

TEST(SqlText, DateTexts) {
  const std::int32_t day = DayNumber(2013, 3, 5);
  EXPECT_EQ(DTOSQL(day), "2013-03-05");
  EXPECT_EQ(DTOSQL(0), "0000-00-00");
  EXPECT_EQ(
      DTTOSQL(static_cast<std::int64_t>(day) * 86400000 + ((23 * 60 + 4) * 60 + 9) * 1000 + 999),
      "2013-03-05 23:04:09");

  TDataSource generic;
  TMariaDBDataSource maria;
  const Value empty = Value::DateTime(0);
  EXPECT_EQ(generic.GetDateSql(empty), "NULL");
  EXPECT_EQ(generic.GetDateSql(Value()), "NULL");
  EXPECT_EQ(maria.GetDateSql(empty), "0000-00-00");
  EXPECT_EQ(maria.DToSql(Value::Date(0)), "0000-00-00");
  EXPECT_EQ(maria.GetDateSql(Value::Date(day)), "2013-03-05 00:00:00");
  EXPECT_EQ(generic.DToSql(Value::Date(day)), "2013-03-05");
}

class BuildSql : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Settings();
    Settings().lFixed = true;
    Settings().nDecimals = 5;
  }
  void TearDown() override { Settings() = saved_; }

 private:
  RunSettings saved_;
};

TEST_F(BuildSql, SubstitutesParametersInOrder) {
  const Value date = Value::Date(DayNumber(2013, 3, 5));
  struct Case {
    std::string sql;
    std::vector<Value> values;
    std::string built;
  };
  const std::vector<Case> cases = {
      // Blanks collapse outside quotes; "%" before the marker goes into the literal.
      {"SELECT *  FROM t WHERE  n LIKE %? AND d = ?",
       {Value("Jo'ão"), date},
       "SELECT * FROM t WHERE n LIKE '%Jo''ão' AND d = '2013-03-05'"},
      {"n LIKE ?%", {Value("A\\")}, "n LIKE 'A\\\\%'"},
      {"  lead  'two  blanks'  ?", {Value(5)}, "lead 'two  blanks' 5"},
      {"a = ?\r\nAND b = ?", {Value(true), Value(false)}, "a = 1 AND b = 0"},
      {"x = ?", {Value(1.5)}, "x = 1.50000"},
      {"x = ? AND y = ?", {Value(), Value::ArrayOf({Value(1)})}, "x = NULL AND y = NULL"},
      {"x = ?", {Value::DateTime(0)}, "x = NULL"},
      {"x = ?",
       {Value::DateTime(static_cast<std::int64_t>(DayNumber(2013, 3, 5)) * 86400000 + 3600000)},
       "x = '2013-03-05 01:00:00'"},
      // Values without a marker are ignored; a "?" inside an inserted value is not one.
      {"x = ?", {Value("?"), Value("y")}, "x = '?'"},
      {"no markers", {Value(1)}, "no markers"},
      {"tab\there  \rcr", {}, "tab\there \rcr"},
  };
  TDataSource source;
  for (const Case& c : cases) {
    EXPECT_EQ(source.BuildSQLSt(c.sql, c.values), c.built) << c.sql;
  }
  // One array stands for its elements.
  EXPECT_EQ(source.BuildSQLSt("? + ?", {Value::ArrayOf({Value(1), Value(2)})}), "1 + 2");
  // The MariaDB source writes the empty date as the zero date.
  TMariaDBDataSource maria;
  EXPECT_EQ(maria.BuildSQLSt("d = ?", {Value::Date(0)}), "d = '0000-00-00'");
}

// One set of rules writes every value; each option is one use's deliberate difference.
TEST(SqlText, ValueRulesAndTheirOptions) {
  const RunSettings saved = Settings();
  Settings().lFixed = false;
  const std::int32_t day = DayNumber(2013, 3, 5);
  const Value stamp = Value::DateTime(static_cast<std::int64_t>(day) * 86400000 + 3600000);
  SqlValueRules shown;
  shown.lNumbersAsShown = true;
  SqlValueRules nullDate;
  nullDate.lEmptyDateAsNull = true;
  SqlValueRules nullStamp;
  nullStamp.lDateTimeAsNull = true;
  SqlValueRules asWritten;
  asWritten.lTextAsWritten = true;
  SqlValueRules ownDates;
  ownDates.dateText = [](std::int32_t) { return std::string("D"); };
  struct Case {
    Value value;
    const SqlValueRules* rules;
    std::string plain;  // with the default rules
    std::string with;   // with rules
  };
  const std::vector<Case> cases = {
      {Value::Number(1.5, 10, 2), &shown, "1.5", "1.50"},
      {Value::Number(-1048561.25, 10, 3), &shown, "-1048561.25", "-1048561.250"},
      {Value(7), &shown, "7", "7"},
      {Value::Date(0), &nullDate, "'0000-00-00'", "NULL"},
      {Value::Date(day), &nullDate, "'2013-03-05'", "'2013-03-05'"},
      {stamp, &nullStamp, "'2013-03-05 01:00:00'", "NULL"},
      {Value("'abc'"), &asWritten, "'''abc'''", "'abc'"},
      {Value("current_Date"), &asWritten, "'current_Date'", "current_Date"},
      // Only one complete literal goes as it is: nothing may follow its closing quote.
      {Value("'a' OR 'b'"), &asWritten, "'''a'' OR ''b'''", "'''a'' OR ''b'''"},
      {Value("'it''s'"), &asWritten, "'''it''''s'''", "'it''s'"},
      {Value::Date(day), &ownDates, "'2013-03-05'", "'D'"},
  };
  // The server reads numbers with a point, whatever the desktop's locale.
  testing::InEveryLocale([&] {
    for (const Case& c : cases) {
      EXPECT_EQ(SqlValueText(c.value), c.plain) << c.plain;
      EXPECT_EQ(SqlValueText(c.value, *c.rules), c.with) << c.plain;
    }
  });
  Settings() = saved;
}

TEST(SqlText, NumbersNeverComeOutAsAsterisks) {
  testing::InEveryLocale([] { EXPECT_EQ(SqlNumberText(Value::Number(2.5, 10, 2)), "2.50"); });
  EXPECT_EQ(SqlNumberText(Value(1234567890123LL)), "1234567890123");
  EXPECT_EQ(SqlNumberText(Value(-12)), "-12");
  const std::string big = SqlNumberText(Value(1e25));
  EXPECT_EQ(big.find('*'), std::string::npos) << big;
  EXPECT_EQ(SqlNumberText(Value(std::numeric_limits<double>::infinity())), "NULL");
}

TEST(KeepAlive, PingIsDueOnceTheTickPassesTheMark) {
  struct Case {
    std::uint32_t tick, next;
    bool due;
  };
  const std::vector<Case> cases = {
      {5, 0, true},            // the first connect always pings
      {0x90000000u, 0, true},  // even with a tick past half the range
      {1000, 2000, false},
      {2000, 2000, false},
      {2001, 2000, true},
      {0x00000100u, 0xFFFFFF00u, true},   // the tick wrapped after the mark was set
      {0xFFFFFFF0u, 0x00000100u, false},  // the mark wrapped, the tick not yet
  };
  for (const Case& c : cases)
    EXPECT_EQ(PingDue(c.tick, c.next), c.due) << c.tick << " " << c.next;
}

}  // namespace
}  // namespace velmor
