#include <gtest/gtest.h>

#include "core/Cp1252.h"
#include "core/Dates.h"
#include "core/Messages.h"
#include "core/Picture.h"
#include "core/Settings.h"
#include "core/TextCompare.h"
#include "core/ToString.h"
#include "tests/support/CommaLocales.h"
#include "tests/support/StartupSettings.h"

namespace velmor {
namespace {

// The settings start-up applies, restored after each test.
using RunWide = testing::StartupSettings;
using testing::InEveryLocale;

TEST_F(RunWide, ToStringOfEveryKind) {
  struct Case {
    Value v;
    std::string text;
  };
  const std::vector<Case> cases = {
      {Value(3306), "      3306.00000"},
      {Value(5), "         5.00000"},
      {Value(-5), "        -5.00000"},
      {Value(1234567890), "          1234567890.00000"},
      {Value(2.5), "         2.50000"},
      {Value(true), ".T."},
      {Value(false), ".F."},
      {Value("texto"), "texto"},
      {Value(), "NIL"},
      {Value::Date(DayNumber(2013, 3, 5)), "05/03/2013"},
      {Value::Date(0), "  /  /    "},
      {Value::Callback([](std::span<const Value>) { return Value(); }), "{|| ... }"},
      {Value::Number(-0.000001, 10, 6), "         0.00000"},
      {Value::Number(1048561.125, 10, 3), "   1048561.12500"},
  };
  InEveryLocale([&] {
    for (const Case& c : cases)
      EXPECT_EQ(TOSTRING(c.v), c.text) << c.text;
    EXPECT_EQ(TOSTRING(Value(3306)).size(), 16u);
    EXPECT_EQ(TOSTRING(Value(), ""), "");
    EXPECT_EQ(AllTrim(TOSTRING(Value(3306))), "3306.00000");
    EXPECT_EQ(Str(Value(2.5), 6, 2), "     2.50");
    EXPECT_EQ(Str(Value(1e300), 6, 2), "*********");
    EXPECT_EQ(FixedDecimals(0.125, 2), "0.12");  // halves go to the even digit, as printf
    EXPECT_EQ(FixedDecimals(-1.5, 0), "-2");
  });
}

TEST_F(RunWide, TwoDigitYearsFallInTheEpochWindow) {
  struct Case {
    const char* text;
    int year;
  };
  const std::vector<Case> cases = {
      {"01/01/62", 2062}, {"01/01/63", 1963},   {"31/12/99", 1999},
      {"01/01/00", 2000}, {"05/03/2013", 2013}, {"5/3/1962", 1962},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CalendarDate(CToD(c.text)).nYear, c.year) << c.text;
  EXPECT_EQ(CToD("31/02/2013"), 0);
  EXPECT_EQ(CToD("garbage"), 0);
  EXPECT_EQ(CToD(""), 0);
  InEveryLocale([] { EXPECT_EQ(DToC(CToD("05/03/2013")), "05/03/2013"); });
}

TEST_F(RunWide, CenturyOffNarrowsTheYear) {
  SetCentury(false);
  EXPECT_EQ(Settings().cDateFormat, "dd/mm/yy");
  EXPECT_EQ(DToC(DayNumber(2013, 3, 5)), "05/03/13");
}

TEST_F(RunWide, Pictures) {
  struct Case {
    Value v;
    const char* picture;
    const char* text;
  };
  const std::vector<Case> cases = {
      {Value(7), "@E 9,999,999", "        7"},
      {Value(1234), "@E 9,999,999", "    1.234"},
      {Value(1234567), "@E 9,999,999", "1.234.567"},
      {Value(12345678), "@E 9,999,999", "*********"},
      {Value(1234), "999,999", "  1,234"},
      {Value(999999), "999,999", "999,999"},
      {Value(42), "999999", "    42"},
      {Value(0), "999999", "     0"},
      {Value(-42), "999999", "   -42"},
      {Value(1234567), "999999", "******"},
      {Value(2.5), "999.99", "  2.50"},
      {Value(5), "", "         5.00000"},
      {Value("Ana"), "", "Ana"},
      {Value(-2.5), "999.99", " -2.50"},
      {Value(1234.5), "@E 9,999.99", "1.234,50"},
  };
  InEveryLocale([&] {
    for (const Case& c : cases)
      EXPECT_EQ(TRANSFORM(c.v, c.picture), c.text) << c.picture << " " << c.text;
  });
}

TEST(TextCompare, PrefixAndExact) {
  struct Case {
    const char* left;
    const char* right;
    bool equal;       // "="
    bool exactEqual;  // "=="
  };
  const std::vector<Case> cases = {
      {"Maria", "M", true, false},      {"M", "Maria", false, false}, {"Maria", "", true, false},
      {"", "x", false, false},          {"Ana", "Ana", true, true},   {"Ana ", "Ana", true, false},
      {"\xC9lio", "\xC9", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareText(c.left, c.right, false) == 0, c.equal) << c.left << "=" << c.right;
    EXPECT_EQ(CompareText(c.left, c.right, true) == 0, c.exactEqual) << c.left << "==" << c.right;
  }
  // Accented letters sort by their Windows-1252 codes, above the plain letters.
  EXPECT_LT(CompareText("Z", "\xC1", true), 0);
}

TEST(Cp1252, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 1; b < 256; ++b)
    all += static_cast<char>(b);
  bool ok = false;
  EXPECT_EQ(FromUnicode(ToUnicode(all), &ok), all);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ToUnicode("\x80"), QString(QChar(0x20AC)));
  EXPECT_EQ(ToUnicode("Jos\xE9"), QStringLiteral("José"));
  EXPECT_FALSE(IsCp1252(QStringLiteral("日本")));
  EXPECT_EQ(FromUnicode(QStringLiteral("a日"), &ok), "a?");
  EXPECT_FALSE(ok);
  EXPECT_EQ(Utf8ToCp1252("Não"), "N\xE3o");
}

TEST(Messages, PlaceholdersAreFilled) {
  EXPECT_EQ(FillPlaceholders("P\xE1gina %1 de %2", {"3", "10"}), "P\xE1gina 3 de 10");
  EXPECT_EQ(FillPlaceholders("%1 and %3", {"a"}), "a and %3");
  EXPECT_EQ(FillPlaceholders("100%", {"a"}), "100%");
}

}  // namespace
}  // namespace velmor
