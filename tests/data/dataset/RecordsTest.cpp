// The record store base: its answers as a store without rows, the moving rules every
// store follows, and the order of a column description.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "data/dataset/DataField.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/Records.h"

namespace velmor {
namespace {

TEST(StoreBase, AnswersAsAStoreWithoutRows) {
  TRecords store;
  EXPECT_EQ(store.Recno(), 0);
  EXPECT_EQ(store.RecCount(), 0);
  EXPECT_TRUE(store.Eof());
  EXPECT_TRUE(store.Bof());
  EXPECT_EQ(store.FieldCount(), 0);
  EXPECT_EQ(store.GetRows().Len(), 0u);
  EXPECT_TRUE(store.GetRows().IsArray());
  EXPECT_EQ(store.GetRow(3).Len(), 0u);
  EXPECT_EQ(store.GetFilterExp(nullptr), "");
  EXPECT_TRUE(store.FieldGet(1).IsNil());
  EXPECT_EQ(store.FieldPut(1, Value("x")), Value("x"));
  EXPECT_EQ(store.nSkip(5), 0);
  EXPECT_EQ(store.KeyCount(), 0);
  EXPECT_EQ(store.KeyNo(), 0);
  // Operations that did not happen answer false; the permissive ones true.
  EXPECT_FALSE(store.Open());
  EXPECT_FALSE(store.Update());
  EXPECT_FALSE(store.Delete());
  EXPECT_FALSE(store.Locate("x"));
  EXPECT_FALSE(store.Sort("NOME"));
  EXPECT_FALSE(store.CanEdit());
  EXPECT_FALSE(store.Deleted());
  EXPECT_TRUE(store.Close());
  EXPECT_TRUE(store.Save());
  EXPECT_TRUE(store.CanBrowse());
  EXPECT_TRUE(store.RecLock(Value()));
  EXPECT_TRUE(store.RecUnLock());
  EXPECT_EQ(store.Clone(), nullptr);
}

TEST(StoreBase, FieldInfoReadsTheDescriptionsInTheirFixedOrder) {
  TRecords store;
  FieldDescription d;
  d.cName = "CODIGO";
  d.nSQLType = Value("INTEGER");
  d.cType = "N";
  d.nSQLLen = 11;
  d.nLen = 10;
  d.nSQLDec = 1;
  d.nDec = 2;
  d.lAllowsNull = false;
  d.lEditable = false;
  d.DefValue = Value(7);
  d.lAutoInc = true;
  d.lPrimaryKey = true;
  store.aStruct = {d};

  const Value items = store.FieldInfo(1).ToArray();
  const std::vector<Value> expected = {Value("CODIGO"), Value("INTEGER"), Value("N"),  Value(11),
                                       Value(10),       Value(1),         Value(2),    Value(false),
                                       Value(false),    Value(7),         Value(true), Value(true)};
  ASSERT_EQ(items.Len(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(items[i + 1], expected[i]) << "item " << i + 1;
    EXPECT_EQ(store.FieldInfo(1, static_cast<int>(i) + 1), expected[i]) << "item " << i + 1;
  }
  EXPECT_TRUE(store.FieldInfo(1, 13).IsNil());
  EXPECT_EQ(store.FieldInfo(0).cName, "");
  EXPECT_EQ(store.FieldInfo(2).cName, "");
}

struct Move {
  const char* what;
  long long rows;  // rows held
  long long from;  // Recno before (from a Goto; rows + 1 is the end position)
  char op;         // 'g' Goto, 's' Skip, 'n' nSkip, 't' GoTop, 'b' GoBottom
  long long n;
  long long recno;  // after
  bool bof, eof;
  long long answer;  // Skip: new Recno; nSkip: rows moved; Goto: 1 accepted, 0 ignored
};

void PrintTo(const Move& m, std::ostream* os) {
  *os << m.what;
}

class MovingRules : public ::testing::TestWithParam<Move> {};

TEST_P(MovingRules, FollowTheStorePositionRules) {
  const Move& m = GetParam();
  RecordPosition pos;
  pos.SetRows(m.rows, 1);
  ASSERT_TRUE(pos.Goto(m.from));
  long long answer = 0;
  switch (m.op) {
    case 'g':
      answer = pos.Goto(m.n) ? 1 : 0;
      break;
    case 's':
      answer = pos.Skip(m.n);
      break;
    case 'n':
      answer = pos.nSkip(m.n);
      break;
    case 't':
      pos.GoTop();
      break;
    case 'b':
      pos.GoBottom();
      break;
  }
  EXPECT_EQ(pos.Recno(), m.recno);
  EXPECT_EQ(pos.Bof(), m.bof);
  EXPECT_EQ(pos.Eof(), m.eof);
  if (m.op == 'g' || m.op == 's' || m.op == 'n') {
    EXPECT_EQ(answer, m.answer);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Store, MovingRules,
    ::testing::Values(
        Move{"goto a row", 3, 1, 'g', 2, 2, false, false, 1},
        Move{"goto the end position", 3, 1, 'g', 4, 4, false, true, 1},
        Move{"goto beyond it changes nothing", 3, 2, 'g', 5, 2, false, false, 0},
        Move{"goto 0 changes nothing", 3, 2, 'g', 0, 2, false, false, 0},
        Move{"gotop of an empty store is the end", 0, 1, 't', 0, 1, false, true, 0},
        Move{"gobottom of an empty store changes nothing", 0, 1, 'b', 0, 1, false, true, 0},
        Move{"gobottom", 3, 1, 'b', 0, 3, false, false, 0},
        Move{"skip past the last row", 3, 3, 's', 1, 4, false, true, 4},
        Move{"skip before the first row", 3, 2, 's', -5, 1, true, false, 1},
        Move{"skip back on an empty store", 0, 1, 's', -1, 1, true, true, 1},
        Move{"skip within", 3, 1, 's', 2, 3, false, false, 3},
        Move{"nskip forward stops on the last row", 3, 2, 'n', 5, 3, false, false, 1},
        Move{"nskip back stops on row 1", 3, 2, 'n', -5, 1, true, false, -1},
        Move{"nskip from the end position moves back", 3, 4, 'n', 1, 3, false, false, -1},
        Move{"nskip on the last row stays", 3, 3, 'n', 1, 3, false, false, 0}),
    [](const ::testing::TestParamInfo<Move>& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(StorePosition, ClosedEmptyReadAndRemovedRows) {
  RecordPosition pos;  // a closed store
  EXPECT_EQ(pos.Recno(), 1);
  EXPECT_EQ(pos.RecCount(), 0);
  EXPECT_TRUE(pos.Bof());
  EXPECT_TRUE(pos.Eof());

  pos.SetRows(0, 0);  // a read that returned no rows
  EXPECT_EQ(pos.Recno(), 0);
  EXPECT_TRUE(pos.Eof());
  EXPECT_FALSE(pos.HasRow());

  pos.SetRows(3, 3);
  pos.RowRemoved();  // the last row went: the end position
  EXPECT_EQ(pos.Recno(), 3);
  EXPECT_EQ(pos.RecCount(), 2);
  EXPECT_TRUE(pos.Eof());

  pos.SetRows(3, 1);
  pos.RowRemoved();  // the next row is current
  EXPECT_EQ(pos.Recno(), 1);
  EXPECT_FALSE(pos.Eof());
}

}  // namespace
}  // namespace velmor

namespace velmor {
namespace {

TEST(FieldDefaults, EachBlankRowGetsItsOwnCopyOfAnArrayDefault) {
  TDataField field(nullptr, 1, "aItens");
  field.DefValue = Value::ArrayOf({"a"});
  Value first = field.Blank();
  Value second = field.Blank();
  first[1] = "changed";
  EXPECT_EQ(second[1].AsText(), "a");
  EXPECT_EQ(field.DefValue[1].AsText(), "a");
}

}  // namespace
}  // namespace velmor
