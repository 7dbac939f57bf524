// The packed rows of the SQL record store: whatever is appended or written reads back as
// the same value (kind, display width, text bytes, none vs empty), the other rows untouched,
// through the column changing form, inserting, erasing and rebuilding its text arena.

#include "data/mariadb/PackedRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmor {
namespace {

using Kind = PackedRows::Kind;

// Same kind, same content, same display width and decimals.
void ExpectSame(const Value& got, const Value& want, const std::string& where) {
  EXPECT_EQ(got.Kind(), want.Kind()) << where;
  EXPECT_TRUE(got == want) << where;
  EXPECT_EQ(got.Width(), want.Width()) << where;
  EXPECT_EQ(got.Decimals(), want.Decimals()) << where;
}

// Two rows {code, name} read as a result gives them: a 32-bit number and a text.
PackedRows TwoContacts() {
  PackedRows rows({Kind::Integer32, Kind::Text});
  rows.AppendInteger(0, 7);
  rows.AppendText(1, "ANA");
  rows.EndRow();
  rows.AppendNull(0);
  rows.AppendText(1, "");
  rows.EndRow();
  return rows;
}

TEST(PackedRowsTest, ValuesWrittenReadBackAsTheyWereInEveryColumnForm) {
  const std::string bytes("J\x80\0\xE3o", 5);  // a euro sign, a NUL byte, an accent
  const struct {
    const char* what;
    std::size_t column;
    Value value;
  } cases[] = {
      {"a 32-bit number", 0, Value(123456)},
      {"a number beyond 32 bits", 0, Value(static_cast<long long>(1) << 40)},
      {"a number with its own width", 0, Value::Integer(5, 3)},
      {"a floating number", 0, Value::Number(2.5, 10, 2)},
      {"a text in a number column", 0, Value("X")},
      {"none in a number column", 0, Value()},
      {"any bytes", 1, Value(bytes)},
      {"an empty text", 1, Value("")},
      {"none in a text column", 1, Value()},
      {"a number in a text column", 1, Value(42)},
      {"a date in a text column", 1, Value::Date(2460000)},
      {"a logical in a text column", 1, Value(true)},
  };
  for (const auto& c : cases) {
    PackedRows rows = TwoContacts();
    rows.Set(1, c.column, c.value);
    ExpectSame(rows.Get(1, c.column), c.value, c.what);
    // The other row keeps what it held, whatever form the column took.
    ExpectSame(rows.Get(0, 0), Value(7), std::string(c.what) + ", row 1 code");
    ExpectSame(rows.Get(0, 1), Value("ANA"), std::string(c.what) + ", row 1 name");
  }
}

TEST(PackedRowsTest, NoValueAndTheEmptyTextStayApart) {
  const PackedRows rows = TwoContacts();
  EXPECT_TRUE(rows.Get(1, 0).IsNil());
  ExpectSame(rows.Get(1, 1), Value(""), "the empty name");
  std::int64_t code = -1;
  EXPECT_FALSE(rows.IntegerAt(1, 0, code));
  ASSERT_TRUE(rows.IntegerAt(0, 0, code));
  EXPECT_EQ(code, 7);
  EXPECT_TRUE(rows.Get(2, 0).IsNil());  // beyond the rows
  EXPECT_EQ(rows.Row(2).Len(), 0u);
}

TEST(PackedRowsTest, ReadingWidensAColumnWhoseValuesOutgrowItsForm) {
  PackedRows rows({Kind::Integer32, Kind::Text});
  const Value wide(static_cast<long long>(5000000000));
  rows.AppendInteger(0, 1);
  rows.AppendText(1, "A");
  rows.EndRow();
  rows.AppendInteger(0, wide.AsInteger());
  rows.AppendValue(1, Value::Date(2460000));
  rows.EndRow();
  ExpectSame(rows.Get(0, 0), Value(1), "first code");
  ExpectSame(rows.Get(1, 0), wide, "wide code");
  ExpectSame(rows.Get(0, 1), Value("A"), "first name");
  ExpectSame(rows.Get(1, 1), Value::Date(2460000), "a date among texts");
}

TEST(PackedRowsTest, InsertAndEraseKeepEveryColumnOfARowTogether) {
  PackedRows rows = TwoContacts();
  rows.Insert(1, Value::ArrayOf({Value(9), Value("BIA")}));
  rows.Insert(99, Value::ArrayOf({Value(11)}));  // beyond the end: appended, name none
  ASSERT_EQ(rows.Rows(), 4u);
  rows.Erase(0);
  ASSERT_EQ(rows.Rows(), 3u);
  const std::vector<std::pair<Value, Value>> want = {
      {Value(9), Value("BIA")}, {Value(), Value("")}, {Value(11), Value()}};
  for (std::size_t r = 0; r < want.size(); ++r) {
    const Value row = rows.Row(r);
    ASSERT_EQ(row.Len(), 2u);
    ExpectSame(row[1], want[r].first, "code of row " + std::to_string(r));
    ExpectSame(row[2], want[r].second, "name of row " + std::to_string(r));
  }
}

TEST(PackedRowsTest, TextsRewrittenManyTimesSurviveTheArenaRebuild) {
  // Enough overwritten bytes that the arena is rebuilt several times over.
  constexpr std::size_t kRows = 300;
  PackedRows rows({Kind::Text});
  for (std::size_t r = 0; r < kRows; ++r) {
    rows.AppendText(0, std::string(4000, 'a'));
    rows.EndRow();
  }
  auto textOf = [](std::size_t r, int round) {
    return std::string(1000 + r, static_cast<char>('b' + round)) + std::to_string(r);
  };
  for (int round = 0; round < 6; ++round) {
    for (std::size_t r = 0; r < kRows; ++r)
      rows.Set(r, 0, r % 7 == 0 ? Value() : Value(textOf(r, round)));
  }
  rows.Erase(0);
  rows.Insert(0, Value::ArrayOf({Value("new")}));
  ASSERT_EQ(rows.Rows(), kRows);
  ExpectSame(rows.Get(0, 0), Value("new"), "the inserted row");
  for (std::size_t r = 1; r < kRows; ++r) {
    const Value want = r % 7 == 0 ? Value() : Value(textOf(r, 5));
    ExpectSame(rows.Get(r, 0), want, "row " + std::to_string(r));
  }
}

// Many rows dropped in one pass: the rows kept keep their order and every cell, in each
// column form, through a rebuild of the text arena (most of it is then garbage).
TEST(PackedRowsTest, RowsErasedTogetherLeaveTheOthersWhole) {
  constexpr std::size_t kRows = 1200;
  PackedRows rows({Kind::Integer32, Kind::Integer64, Kind::Text, Kind::Values});
  auto cell = [](std::size_t r, std::size_t c) -> Value {
    switch (c) {
      case 0:
        return r % 5 == 0 ? Value() : Value(static_cast<long long>(r));
      case 1:
        return Value(static_cast<long long>(r) << 40);
      case 2:
        return r % 7 == 0 ? Value() : Value(std::string(1500, 'x') + std::to_string(r));
      default:
        return Value::Date(2460000 + static_cast<int>(r));
    }
  };
  for (std::size_t r = 0; r < kRows; ++r) {
    for (std::size_t c = 0; c < 4; ++c)
      rows.AppendValue(c, cell(r, c));
    rows.EndRow();
  }
  std::vector<bool> drop(kRows);
  std::vector<std::size_t> kept;
  for (std::size_t r = 0; r < kRows; ++r) {
    drop[r] = r % 3 != 1;
    if (!drop[r]) kept.push_back(r);
  }
  rows.EraseRows(drop);
  ASSERT_EQ(rows.Rows(), kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    for (std::size_t c = 0; c < 4; ++c)
      ExpectSame(rows.Get(i, c), cell(kept[i], c),
                 "row " + std::to_string(kept[i]) + " column " + std::to_string(c));
  }
  // Nothing dropped changes nothing; a shorter list keeps the rows past it.
  rows.EraseRows({});
  rows.EraseRows({true});
  ASSERT_EQ(rows.Rows(), kept.size() - 1);
  ExpectSame(rows.Get(0, 0), cell(kept[1], 0), "the first row after the shorter list");
}

}  // namespace
}  // namespace velmor
