// The memory dataset over rows the caller keeps: structure inference, the letter index's
// searches, filters and sort orders rebuilding the working set, edits kept in step with it,
// and the debug-log lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MemTestSupport.h"
#include "core/Dates.h"
#include "core/Messages.h"
#include "data/dataset/DataBrowse.h"
#include "data/dataset/DataField.h"
#include "data/dataset/DataSource.h"
#include "data/mem/MemDataSet.h"
#include "data/mem/MemRecords.h"
#include "tests/support/FakeBrowse.h"

namespace velmor {
namespace {

using testing::FakeBrowse;
using testing::Joined;
using testing::LetterRows;
using testing::MemTest;

class MemDataSetTest : public MemTest {
 protected:
  // The letter index as the main window opens it.
  void SetUp() override {
    MemTest::SetUp();
    ds.Create();
  }
  // The letter index as the main window opens it; closed first, so no filter or order is
  // carried over from an earlier open.
  void OpenLetters() {
    ds.Close();
    letters = LetterRows();
    ASSERT_TRUE(ds.Open(letters, Value::ArrayOf({Value("Letra")})));
  }
  std::string Current() { return ds.FieldGet(1).Text(); }
  std::string Work() { return Joined(ds.aWork()); }
  bool Logged(const std::string& line) const {
    for (const std::string& l : recorder.lines) {
      if (l == line) return true;
    }
    return false;
  }

  Value letters;
  TMemDataSet ds;
};

TEST_F(MemDataSetTest, OpeningTheLetterIndexDescribesOneTextFieldAndNumbersTheCallersRows) {
  OpenLetters();
  ASSERT_EQ(ds.FieldCount(), 1);
  EXPECT_EQ(ds.FieldName(1), "Letra");
  EXPECT_EQ(ds.FieldType(1), "C");
  EXPECT_EQ(ds.FieldLen(1), 65535);
  EXPECT_EQ(ds.RecCount(), 26);
  EXPECT_EQ(ds.Recno(), 1);
  EXPECT_EQ(Current(), "A");
  EXPECT_FALSE(ds.Eof());
  // The caller's own array and rows, each extended by its number in the data.
  EXPECT_TRUE(ds.aData().SameArray(letters));
  EXPECT_TRUE(ds.aWork().SameArray(letters));
  for (std::size_t i = 1; i <= 26; ++i) {
    ASSERT_EQ(letters[i].Len(), 2u) << i;
    EXPECT_EQ(letters[i][1].Text(), std::string(1, static_cast<char>('A' + i - 1)));
    EXPECT_EQ(letters[i][2].AsInteger(), static_cast<long long>(i));
  }
  // Opening the numbered rows again does not number them twice.
  ASSERT_TRUE(ds.Open(letters));
  EXPECT_EQ(letters[1].Len(), 2u);
  EXPECT_EQ(ds.FieldCount(), 1);
}

TEST_F(MemDataSetTest, StructureIsInferredFromTheFirstValueOfEachColumn) {
  struct Expected {
    std::string name, type;
    int len, dec;
  };
  struct Case {
    const char* what;
    Value rows;
    Value names;
    std::vector<Expected> fields;
  };
  const Value none;
  const std::vector<Case> cases = {
      {"a number and a column with no value",
       Value::ArrayOf({Value::ArrayOf({Value(1), none})}),
       Value::ArrayOf({Value("N")}),
       {{"N", "N", 15, 5}, {"Field # 2", "C", 65535, 0}}},
      {"the first value that is not NIL decides",
       Value::ArrayOf(
           {Value::ArrayOf({none, none, none}),
            Value::ArrayOf({Value::Date(DayNumber(2024, 1, 31)), Value(true), Value(2.5)})}),
       Value::ArrayOf({Value("D"), Value("L"), Value("X")}),
       {{"D", "D", 8, 0}, {"L", "L", 1, 0}, {"X", "N", 15, 5}}},
      {"other kinds are text; names beyond the columns are ignored",
       Value::ArrayOf({Value::ArrayOf({Value::DateTime(1000), Value::NewArray()})}),
       Value::ArrayOf({Value("T"), Value(""), Value("extra")}),
       {{"T", "C", 65535, 0}, {"Field # 2", "C", 65535, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMemDataSet set;
    set.Create();
    ASSERT_TRUE(set.Open(c.rows, c.names));
    ASSERT_EQ(set.FieldCount(), static_cast<int>(c.fields.size()));
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      const int n = static_cast<int>(i) + 1;
      EXPECT_EQ(set.FieldName(n), c.fields[i].name);
      EXPECT_EQ(set.FieldType(n), c.fields[i].type);
      EXPECT_EQ(set.FieldLen(n), c.fields[i].len);
      EXPECT_EQ(set.FieldDec(n), c.fields[i].dec);
    }
  }
  // The rest of an inferred description, and each type's default value.
  TMemDataSet set;
  set.Create();
  ASSERT_TRUE(set.Open(Value::ArrayOf(
      {Value::ArrayOf({Value("x"), Value(1), Value::Date(DayNumber(2000, 1, 1)), Value(false)})})));
  const std::vector<Value> defaults = {Value(""), Value(0), Value::Date(0), Value(false)};
  for (int n = 1; n <= 4; ++n) {
    const TDataField* f = set.FieldByPos(n);
    EXPECT_EQ(f->nSQLType, Value(0));
    EXPECT_EQ(f->nSQLLen, f->nLen);
    EXPECT_TRUE(f->lAllowsNull);
    EXPECT_TRUE(f->lEditable);
    EXPECT_FALSE(f->lAutoInc);
    EXPECT_FALSE(f->lPrimaryKey);
    EXPECT_EQ(f->DefValue, defaults[static_cast<std::size_t>(n) - 1]) << n;
    EXPECT_EQ(f->cDisplayName, f->cName);
  }
  // A name with blanks and signs is referred to in expressions without them.
  TMemDataSet named;
  named.Create();
  ASSERT_TRUE(named.Open(Value::ArrayOf({Value::ArrayOf({Value("x")})}),
                         Value::ArrayOf({Value("Nome do-cliente:")})));
  EXPECT_EQ(named.FieldByPos(1)->cDbfName, "Nomedocliente");
  EXPECT_TRUE(named.Locate("Nomedocliente == 'x'"));
}

TEST_F(MemDataSetTest, LocateOnTheLetterIndexMovesOnlyWhenALetterIsFound) {
  OpenLetters();
  struct Case {
    std::string expr;
    bool found;
    long long recno;
    bool errorLine;
  };
  const std::vector<Case> cases = {
      {"LEFT(Letra,1) == 'M'", true, 13, false},
      {"LEFT(Letra,1) == ''", false, 5, false},
      {"LEFT(Letra,1) == '\xC7'", false, 5, false},  // a letter not in the index
      {"LEFT(Letra,1) == '1'", false, 5, false},
      {"left(letra,1) == 'Z'", true, 26, false},
      {"LEFT(Letra,1 == 'M'", false, 5, true},  // syntax error
      {"LEFT(Letra,1) == 'M' .AND.", false, 5, true},
      {"Letra != NIL", false, 5, false},     // the guards make it false for every row
      {"Letra + 1 == 'B'", false, 5, true},  // a type mismatch while evaluating
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    ds.GoTo(5);
    recorder.lines.clear();
    EXPECT_EQ(ds.Locate(c.expr), c.found);
    EXPECT_EQ(ds.Recno(), c.recno);
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(Logged("Quintor-TMemDataSet: Locate error"), c.errorLine);
  }
  // Continuing searches after the current row; at the last match nothing moves.
  ASSERT_TRUE(ds.Locate("Letra >= 'X'"));
  EXPECT_EQ(Current(), "X");
  EXPECT_TRUE(ds.Locate("Letra >= 'X'", true));
  EXPECT_EQ(Current(), "Y");
  ds.GoTo(26);
  EXPECT_FALSE(ds.Locate("Letra >= 'X'", true));
  EXPECT_EQ(Current(), "Z");
  // Search is Locate.
  EXPECT_TRUE(ds.Search("Letra == 'C'"));
  EXPECT_EQ(ds.Recno(), 3);
}

TEST_F(MemDataSetTest, SortDescendingAndBackKeepsTheDataAndTheCurrentRow) {
  OpenLetters();
  TMemRecords& store = *ds.MemRecords();
  ds.GoTo(13);  // M
  ASSERT_TRUE(store.Sort("Letra DESC"));
  EXPECT_EQ(Work(), "ZYXWVUTSRQPONMLKJIHGFEDCBA");
  EXPECT_EQ(store.SortExp().Text(), "-1");
  EXPECT_EQ(Current(), "M");  // the store keeps the same row
  EXPECT_EQ(ds.Recno(), 14);
  EXPECT_FALSE(ds.aWork().SameArray(letters));
  EXPECT_EQ(Joined(letters), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");  // the data as given

  // The dataset then goes to the top.
  ASSERT_TRUE(ds.Sort("Letra"));
  EXPECT_EQ(Work(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(Current(), "A");
  ASSERT_TRUE(ds.Sort("LETRA desc"));
  EXPECT_EQ(Current(), "Z");

  // A blank order gives the data itself back, on the same row.
  ds.GoTo(3);  // X
  ASSERT_TRUE(store.Sort(""));
  EXPECT_TRUE(ds.aWork().SameArray(letters));
  EXPECT_TRUE(store.SortExp().IsNil());
  EXPECT_EQ(Current(), "X");
  EXPECT_EQ(ds.Recno(), 24);

  // Column numbers are used as they are; a trailing comma is dropped.
  ASSERT_TRUE(store.Sort("-1,"));
  EXPECT_EQ(store.SortExp().Text(), "-1");
  EXPECT_EQ(Work(), "ZYXWVUTSRQPONMLKJIHGFEDCBA");
  ASSERT_TRUE(store.Sort(std::vector<int>{1}));
  EXPECT_EQ(Work(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");

  // An unknown name changes nothing.
  recorder.lines.clear();
  ds.GoTo(4);
  EXPECT_FALSE(ds.Sort("Nome DESC"));
  EXPECT_EQ(Work(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(ds.Recno(), 4);
  EXPECT_EQ(recorder.lines,
            (std::vector<std::string>{"QUINTOR TMemDataSet:Sort() Error (invalid expression)",
                                      "QUINTOR TDataSet:Sort() invalid expression (Nome DESC)"}));
}

TEST_F(MemDataSetTest, SortOrdersEachKindByValueColumnAfterColumn) {
  const Value none;
  auto day = [](int d) { return Value::Date(DayNumber(2024, 3, d)); };
  // {name, number, date, logical}
  Value rows = Value::ArrayOf({
      Value::ArrayOf({Value("Ana Maria"), Value(3), day(5), Value(true)}),
      Value::ArrayOf({Value("Bruno"), Value(-2.5), day(1), Value(false)}),
      Value::ArrayOf({Value("Ana"), Value(100), Value::Date(0), Value(true)}),
      Value::ArrayOf({Value("Carla"), Value(-10), none, Value(false)}),
      Value::ArrayOf({Value("\xC1lvaro"), Value(0), day(31), Value(true)}),
      Value::ArrayOf({Value("Ana"), Value(3), day(2), Value(false)}),
  });
  TMemDataSet set;
  set.Create();
  ASSERT_TRUE(
      set.Open(rows, Value::ArrayOf({Value("NOME"), Value("NUM"), Value("DIA"), Value("OK")})));
  struct Case {
    const char* order;
    const char* names;  // column 1 in the working order
  };
  const std::vector<Case> cases = {
      // Windows-1252 byte order: an accented capital after Z; a beginning before the longer.
      {"NOME", "Ana,Ana,Ana Maria,Bruno,Carla,\xC1lvaro"},
      {"NOME DESC", "\xC1lvaro,Carla,Bruno,Ana Maria,Ana,Ana"},
      {"NUM", "Carla,Bruno,\xC1lvaro,Ana Maria,Ana,Ana"},
      {"NUM DESC", "Ana,Ana Maria,Ana,\xC1lvaro,Bruno,Carla"},
      // No value first, then the empty date, then by day.
      {"DIA", "Carla,Ana,Bruno,Ana,Ana Maria,\xC1lvaro"},
      {"OK", "Bruno,Carla,Ana,Ana Maria,Ana,\xC1lvaro"},
      // Column after column: the name decides before the number.
      {"NOME,NUM DESC", "Ana,Ana,Ana Maria,Bruno,Carla,\xC1lvaro"},
      {"NOME,NUM", "Ana,Ana,Ana Maria,Bruno,Carla,\xC1lvaro"},
      {"1,-2", "Ana,Ana,Ana Maria,Bruno,Carla,\xC1lvaro"},
      {"4,2", "Carla,Bruno,Ana,\xC1lvaro,Ana Maria,Ana"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    ASSERT_TRUE(set.Sort(c.order));
    EXPECT_EQ(Joined(set.aWork(), 1, ","), c.names);
  }
  // Equal keys keep the order of the data: the two "Ana" rows by their numbers.
  ASSERT_TRUE(set.Sort("NOME,NUM DESC"));
  EXPECT_EQ(set.aWork()[1][2].AsInteger(), 100);
  ASSERT_TRUE(set.Sort("NOME"));
  EXPECT_EQ(set.aWork()[1][2].AsInteger(), 100);  // row 3 comes before row 6
}

TEST_F(MemDataSetTest, FiltersRebuildTheWorkingSetWithoutTouchingTheData) {
  OpenLetters();
  ds.GoTo(2);  // B
  struct Case {
    std::string filter;
    std::string work;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"Letra = 'B'", "B", true},
      {"'B' = Letra", "B", true},
      {"Letra == 'B' .OR. Letra == 'Y'", "BY", true},
      {"'B' $ Letra .OR. Letra > 'W'", "BXYZ", true},
      {"Letra = ''", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", true},
      {"Letra == 'b'", "", true},
      {"Letra ==", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", false},  // a failed filter shows all
      {"Letra > 1", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    recorder.lines.clear();
    ds.Filter(c.filter, false);
    EXPECT_EQ(Work(), c.work);
    EXPECT_EQ(ds.RecCount(), static_cast<long long>(c.work.size()));
    EXPECT_EQ(recorder.lines.empty(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(recorder.lines, std::vector<std::string>{"Quintor-TMemDataSet: Filter error"});
    }
    EXPECT_EQ(Joined(letters), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    ds.Filter("", false);
    ds.GoTo(2);
  }
  // Filter answers the filter that was in force before.
  EXPECT_EQ(ds.Filter("Letra = 'B'"), "");
  EXPECT_EQ(ds.Filter(), "Letra = 'B'");
  EXPECT_EQ(Current(), "B");
  // The empty filter shows all 26 again, on the same letter, over the data itself.
  EXPECT_EQ(ds.Filter("", false), "Letra = 'B'");
  EXPECT_EQ(ds.RecCount(), 26);
  EXPECT_EQ(Current(), "B");
  EXPECT_EQ(ds.Recno(), 2);
  EXPECT_TRUE(ds.aWork().SameArray(letters));
  // A row the filter drops gives way to row 1; with no current row the last row is taken.
  ds.GoTo(4);
  ds.Filter("Letra > 'W'", false);
  EXPECT_EQ(Current(), "X");
  ds.GoTo(4);  // the end position
  ASSERT_TRUE(ds.Eof());
  ds.Filter("Letra < 'D'", false);
  EXPECT_EQ(Current(), "C");
}

TEST_F(MemDataSetTest, EachFilterReplacesTheLastWithoutTakingRowsFromWhoeverStillHoldsThem) {
  // One filter after another, each replacing the working set of the last while it passes
  // over the rows: a narrower and a wider one, one after a sort (the last set not in the
  // data's order), one after the caller reversed its rows, and a set somebody still holds.
  OpenLetters();
  ds.Filter("Letra < 'F'");
  ASSERT_EQ(Work(), "ABCDE");
  ds.Filter("Letra < 'C'");
  EXPECT_EQ(Work(), "AB");
  ds.Filter("Letra < 'H'");
  EXPECT_EQ(Work(), "ABCDEFG");
  const Value held = ds.aWork();
  ds.Filter("Letra > 'D' .AND. Letra < 'J'");
  EXPECT_EQ(Work(), "EFGHI");
  EXPECT_EQ(Joined(held), "ABCDEFG");
  ASSERT_TRUE(ds.Sort("Letra DESC"));
  EXPECT_EQ(Work(), "IHGFE");
  ds.Filter("Letra > 'F' .AND. Letra < 'M'");
  EXPECT_EQ(Work(), "LKJIHG");
  ASSERT_TRUE(ds.Sort(""));
  ds.Filter("Letra > 'U'");
  ASSERT_EQ(Work(), "VWXYZ");
  ValueArray& rows = letters.Items();
  std::reverse(rows.begin(), rows.end());
  ds.Filter("Letra > 'W'");
  EXPECT_EQ(Work(), "ZYX");
  ds.Filter("");
  EXPECT_EQ(Joined(letters), "ZYXWVUTSRQPONMLKJIHGFEDCBA");
  EXPECT_EQ(Work(), "ZYXWVUTSRQPONMLKJIHGFEDCBA");
}

TEST_F(MemDataSetTest, EachFilterHoldsTheRowsItKeepsOnceAndLetsGoOfTheRest) {
  // The working set being replaced hands over the rows the new one keeps as well: a row
  // held by the data and by the working set is held twice, any other row only by the data,
  // whatever the filters before were (the same again, narrower, wider, after a sort order).
  OpenLetters();
  struct Step {
    std::string filter;
    std::string sort;  // set before the filter; "-" leaves the order as it is
    std::string work;
  };
  const std::vector<Step> steps = {
      {"Letra < 'F'", "-", "ABCDE"},
      {"Letra < 'F'", "-", "ABCDE"},
      {"Letra < 'C'", "-", "AB"},
      {"Letra < 'H'", "-", "ABCDEFG"},
      {"LEFT(Letra,1) == 'G'", "-", "G"},
      {"Letra > 'D' .AND. Letra < 'J'", "-", "EFGHI"},
      {"Letra == 'B' .OR. Letra == 'Y'", "-", "BY"},
      {"Letra >= 'W'", "Letra DESC", "ZYXW"},
      {"Letra >= 'X'", "-", "ZYX"},
      {"Letra <= 'C'", "", "ABC"},
      {"Letra != 'B'", "-", "ACDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"", "-", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.filter + " / " + step.sort);
    if (step.sort != "-") {
      ASSERT_TRUE(ds.Sort(step.sort));
    }
    ds.Filter(step.filter);
    ASSERT_EQ(Work(), step.work);
    const bool separate = !ds.aWork().SameArray(letters);
    for (std::size_t i = 1; i <= letters.Len(); ++i) {
      const Value& row = std::as_const(letters)[i];
      const bool kept = step.work.find(row[1].Text()) != std::string::npos;
      EXPECT_EQ(row.HeldOnlyHere(), !(kept && separate)) << row[1].Text();
    }
  }
}

TEST_F(MemDataSetTest, FiltersOverManyRowsKeepTheRightRowsEachHeldOnce) {
  // More rows than a filter tests at a time, so that the rows kept, and the rows the last
  // working set held, fall on both sides of the blocks: each step's working set is the rows
  // the predicate keeps (in the data's order, or the sort order), held once more than the
  // rows it does not keep.
  Value rows = Value::NewArray();
  for (int i = 0; i < 1000; ++i) {
    const char letter = static_cast<char>('A' + (i * 7 + i / 26) % 26);
    rows.Append(Value::ArrayOf({Value(std::string(1, letter) + std::to_string(i)), Value(i)}));
  }
  ASSERT_TRUE(ds.Open(rows, Value::ArrayOf({Value("Nome"), Value("Numero")})));
  auto letter = [](const Value& row) { return row[1].AsText().front(); };
  auto number = [](const Value& row) { return row[2].AsInteger(); };
  struct Step {
    std::string filter;
    std::string sort;  // set before the filter; "-" leaves the order as it is
    std::function<bool(const Value&)> keeps;
    bool reverse{false};  // the caller reverses its rows first
  };
  const std::vector<Step> steps = {
      {"LEFT(Nome,1) == 'C'", "-", [&](const Value& r) { return letter(r) == 'C'; }},
      {"LEFT(Nome,1) == 'C'", "-", [&](const Value& r) { return letter(r) == 'C'; }},
      {"Nome < 'F'", "-", [&](const Value& r) { return letter(r) < 'F'; }},
      {"Nome < 'C'", "-", [&](const Value& r) { return letter(r) < 'C'; }},
      {"Nome = 'B' .OR. Numero > 900", "-",
       [&](const Value& r) { return letter(r) == 'B' || number(r) > 900; }},
      {"Numero >= 255 .AND. Numero <= 257", "-",
       [&](const Value& r) { return number(r) >= 255 && number(r) <= 257; }},
      {"Numero < 256 .OR. Numero > 767", "-",
       [&](const Value& r) { return number(r) < 256 || number(r) > 767; }},
      {"Nome != 'A'", "-", [&](const Value& r) { return letter(r) != 'A'; }},
      {"Nome = 'Q'", "Nome DESC", [&](const Value& r) { return letter(r) == 'Q'; }},
      {"Nome >= 'P'", "-", [&](const Value& r) { return letter(r) >= 'P'; }},
      {"Nome >= 'P'", "", [&](const Value& r) { return letter(r) >= 'P'; }},
      {"Nome >= 'P'", "-", [&](const Value& r) { return letter(r) >= 'P'; }, true},
      {"Nome <= 'K'", "-", [&](const Value& r) { return letter(r) <= 'K'; }},
      {"", "-", [](const Value&) { return true; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.filter + " / " + step.sort + (step.reverse ? " / reversed" : ""));
    if (step.reverse) std::reverse(rows.Items().begin(), rows.Items().end());
    if (step.sort != "-") {
      ASSERT_TRUE(ds.Sort(step.sort));
    }
    ds.Filter(step.filter);
    std::vector<Value> want;
    for (std::size_t i = 1; i <= rows.Len(); ++i) {
      if (step.keeps(std::as_const(rows)[i])) want.push_back(std::as_const(rows)[i]);
    }
    if (ds.MemRecords()->SortExp().IsText()) {
      std::stable_sort(want.begin(), want.end(), [](const Value& a, const Value& b) {
        return a[1].AsText() > b[1].AsText();
      });
    }
    const Value work = ds.aWork();
    ASSERT_EQ(work.Len(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k)
      ASSERT_TRUE(std::as_const(work)[k + 1].SameArray(want[k])) << k;
    want.clear();
    const bool separate = !work.SameArray(rows);
    for (std::size_t i = 1; i <= rows.Len(); ++i) {
      const Value& row = std::as_const(rows)[i];
      EXPECT_EQ(row.HeldOnlyHere(), !(separate && step.keeps(row))) << row[1].Text();
    }
  }
}

TEST_F(MemDataSetTest, FilterAndSortWorkTogether) {
  OpenLetters();
  ds.Filter("Letra > 'T'");
  ASSERT_TRUE(ds.Sort("Letra DESC"));
  EXPECT_EQ(Work(), "ZYXWVU");
  ds.Filter("Letra < 'D'");
  EXPECT_EQ(Work(), "CBA");
  ASSERT_TRUE(ds.Sort(""));
  EXPECT_EQ(Work(), "ABC");
  EXPECT_FALSE(ds.aWork().SameArray(letters));
}

TEST_F(MemDataSetTest, AppendedRowsStayVisibleUnderAFilterOrASortOrder) {
  OpenLetters();
  struct Case {
    const char* what;
    const char* filter;
    const char* sort;
    std::string work;  // the working set after the append
  };
  const std::vector<Case> cases = {
      {"filter", "Letra = 'B'", "", "BQ"},
      {"sort", "", "Letra DESC", "ZYXWVUTSRQPONMLKJIHGFEDCBAQ"},
      {"neither", "", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZQ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenLetters();
    ds.Filter(c.filter);
    ASSERT_TRUE(ds.Sort(c.sort));
    ASSERT_TRUE(ds.AddNew());
    ds.FieldPut(1, Value("Q"));
    EXPECT_TRUE(ds.FieldGet(1, true).Text() != "Q");  // the stored current row
    ASSERT_TRUE(ds.Update());
    EXPECT_EQ(Work(), c.work);
    EXPECT_EQ(ds.Recno(), ds.RecCount());
    EXPECT_EQ(Current(), "Q");
    // The caller's array got the new row, numbered.
    ASSERT_EQ(letters.Len(), 27u);
    EXPECT_EQ(letters[27][1].Text(), "Q");
    EXPECT_EQ(letters[27][2].AsInteger(), 27);
    EXPECT_EQ(ds.OrgRecno(), 27);
  }
  // A cancelled append stores nothing.
  OpenLetters();
  ASSERT_TRUE(ds.AddNew());
  ds.FieldPut(1, Value("Q"));
  ASSERT_TRUE(ds.Cancel());
  EXPECT_EQ(letters.Len(), 26u);
  EXPECT_EQ(Current(), "A");
}

TEST_F(MemDataSetTest, EditsWriteIntoTheCallersRowAndCancelRestoresTheEditedRowItself) {
  OpenLetters();
  // Under a sort order: position 3 is X, while row 3 of the data is C.
  ASSERT_TRUE(ds.Sort("Letra DESC"));
  ds.GoTo(3);
  ASSERT_TRUE(ds.Edit());
  ds.FieldPut(1, Value("x!"));
  EXPECT_EQ(letters[24][1].Text(), "x!");  // in place, at once
  ASSERT_TRUE(ds.Cancel());
  EXPECT_EQ(letters[24][1].Text(), "X");
  EXPECT_EQ(letters[3][1].Text(), "C");
  EXPECT_EQ(Work(), "ZYXWVUTSRQPONMLKJIHGFEDCBA");

  // An order set during the edit puts another row at the edited position.
  ASSERT_TRUE(ds.Sort("Letra"));
  ds.GoTo(13);  // M
  ASSERT_TRUE(ds.Edit());
  ds.FieldPut(1, Value("m!"));
  ASSERT_TRUE(ds.Sort("Letra DESC", false));  // position 13 now holds another row
  ASSERT_TRUE(ds.Cancel());
  EXPECT_EQ(Joined(letters), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");

  // An update keeps what was written.
  ASSERT_TRUE(ds.Sort("Letra DESC"));  // Z
  ASSERT_TRUE(ds.Edit());
  ds.FieldPut(1, Value("Zeta"));
  ASSERT_TRUE(ds.Update());
  EXPECT_EQ(letters[26][1].Text(), "Zeta");
}

TEST_F(MemDataSetTest, DeleteRemovesTheCurrentRowAndRenumbersTheRowsAfterIt) {
  struct Case {
    const char* what;
    const char* sort;
    long long go;
    bool ok;
    std::string data;  // the caller's rows afterwards
    std::string work;
    std::string current;  // "" at the end position
  };
  const std::string all = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::vector<Case> cases = {
      {"data order", "", 3, true, "ABDEFGHIJKLMNOPQRSTUVWXYZ", "ABDEFGHIJKLMNOPQRSTUVWXYZ", "D"},
      {"under a sort order", "Letra DESC", 3, true, "ABCDEFGHIJKLMNOPQRSTUVWYZ",
       "ZYWVUTSRQPONMLKJIHGFEDCBA", "W"},
      {"the last row", "", 26, true, all.substr(0, 25), all.substr(0, 25), ""},
      {"the end position is refused", "", 27, false, all, all, ""},
      {"the end position under a sort", "Letra DESC", 27, false, all, "ZYXWVUTSRQPONMLKJIHGFEDCBA",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenLetters();
    ASSERT_TRUE(ds.Sort(c.sort));
    ds.GoTo(c.go);
    EXPECT_EQ(ds.Delete(), c.ok);
    EXPECT_EQ(Joined(letters), c.data);
    EXPECT_EQ(Work(), c.work);
    EXPECT_EQ(ds.RecCount(), static_cast<long long>(c.work.size()));
    EXPECT_EQ(ds.Eof(), c.current.empty());
    EXPECT_EQ(Current(), c.current);
    for (std::size_t i = 1; i <= letters.Len(); ++i) {
      ASSERT_EQ(letters[i][2].AsInteger(), static_cast<long long>(i)) << i;
    }
  }
}

TEST_F(MemDataSetTest, ZapEmptiesTheCallersArray) {
  OpenLetters();
  ds.Filter("Letra > 'M'");
  ds.Zap();
  EXPECT_EQ(letters.Len(), 0u);
  EXPECT_TRUE(ds.aWork().SameArray(letters));
  EXPECT_EQ(ds.RecCount(), 0);
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.Bof());
  // Still open and described: new rows can be added.
  ASSERT_TRUE(ds.AddNew());
  ds.FieldPut(1, Value("A"));
  ASSERT_TRUE(ds.Update());
  EXPECT_EQ(Joined(letters), "A");
  EXPECT_EQ(letters[1][2].AsInteger(), 1);
}

TEST_F(MemDataSetTest, EmptyDataWithoutStructureOpensReadOnly) {
  ASSERT_TRUE(ds.Open(Value::NewArray()));
  EXPECT_TRUE(ds.lReadOnly);
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldCount(), 0);
  EXPECT_EQ(recorder.lines,
            std::vector<std::string>{"QUINTOR: TMemDataSet:'aData' parameter empty with no "
                                     "structure defined. :lReadOnly set to TRUE."});
  EXPECT_FALSE(ds.AddNew());
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].cText, MsgText(32878));
  EXPECT_FALSE(ds.Append());
}

TEST_F(MemDataSetTest, OpenWhileOpenNeedsNewRowsAndThenKeepsFieldsAndFilter) {
  OpenLetters();
  EXPECT_FALSE(ds.Open());
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].cText, "TMemDataSet " + MsgText(32874));
  EXPECT_EQ(recorder.boxes[0].cCaption, "Quintor: DataControls error");

  ds.Filter("Letra >= 'B'");
  Value other = Value::ArrayOf(
      {Value::ArrayOf({Value("A")}), Value::ArrayOf({Value("B")}), Value::ArrayOf({Value("C")})});
  ASSERT_TRUE(ds.Open(other));
  EXPECT_TRUE(ds.aData().SameArray(other));
  EXPECT_EQ(ds.FieldName(1), "Letra");
  EXPECT_EQ(ds.Filter(), "Letra >= 'B'");
  EXPECT_EQ(Work(), "BC");
  EXPECT_EQ(Current(), "B");
  // The old rows were let go, numbered but otherwise as they were.
  EXPECT_EQ(Joined(letters), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");

  // Closing lets go of the rows; the fields stay for the next open.
  ASSERT_TRUE(ds.Close());
  EXPECT_EQ(ds.aData().Len(), 0u);
  EXPECT_EQ(ds.Filter(), "");
  EXPECT_EQ(ds.FieldCount(), 1);
}

TEST_F(MemDataSetTest, OnOpenCanRefuseAndAnOpenBeforeCreateWaitsForIt) {
  TMemDataSet refused;
  refused.OnOpen = [](TDataSet*) { return Value(false); };
  refused.Create();
  EXPECT_FALSE(refused.Open(LetterRows()));
  EXPECT_FALSE(refused.lOpen());

  TMemDataSet early;
  std::vector<std::string> events;
  early.OnCreate = [&events](TDataSet*) { events.push_back("create"); };
  early.OnPostOpen = [&events](TDataSet*) { events.push_back("open"); };
  Value rows = LetterRows();
  EXPECT_TRUE(early.Open(rows, Value::ArrayOf({Value("Letra")})));
  EXPECT_FALSE(early.lOpen());
  early.Create();
  EXPECT_TRUE(early.lOpen());
  EXPECT_TRUE(early.aData().SameArray(rows));
  EXPECT_EQ(events, (std::vector<std::string>{"open", "create"}));
}

TEST_F(MemDataSetTest, GetStructFromGivesTheFieldsThatDescribeLaterRows) {
  TMemDataSet source;
  source.Create();
  ASSERT_TRUE(source.GetStructFrom(
      Value::ArrayOf({Value::ArrayOf({Value("CODIGO"), Value("N"), Value(10), Value(0)}),
                      Value::ArrayOf({Value("NOME do"), Value("C"), Value(50), Value(0)}),
                      Value::ArrayOf({Value("QUANDO"), Value("D"), Value(8), Value(0)})})));
  EXPECT_FALSE(source.GetStructFrom(Value::NewArray()));  // has fields already
  ASSERT_EQ(source.FieldCount(), 3);
  EXPECT_EQ(source.FieldByPos(2)->cDbfName, "NOMEdo");
  EXPECT_FALSE(source.FieldByPos(2)->lAllowsNull);
  EXPECT_EQ(source.FieldByPos(1)->DefValue, Value(0));
  EXPECT_EQ(source.FieldByPos(3)->DefValue, Value::Date(0));
  EXPECT_EQ(source.aRecord().Len(), 3u);

  // A structure and no rows: open, writable, at the end position.
  ASSERT_TRUE(source.Open(Value::NewArray()));
  EXPECT_FALSE(source.lReadOnly);
  EXPECT_TRUE(source.Eof());
  ASSERT_TRUE(source.Append());
  EXPECT_TRUE(source.lOnEdit());
  source.FieldPut(2, Value("Rita"));
  ASSERT_TRUE(source.Update());
  ASSERT_EQ(source.aData().Len(), 1u);
  EXPECT_EQ(source.aData()[1][1], Value(0));
  EXPECT_EQ(source.aData()[1][2].Text(), "Rita");
  EXPECT_EQ(source.aData()[1][4].AsInteger(), 1);

  // From a dataset: the same fields, described by their width, not by the rows.
  TMemDataSet copy;
  copy.Create();
  ASSERT_TRUE(copy.GetStructFrom(source));
  ASSERT_TRUE(copy.Open(Value::ArrayOf({Value::ArrayOf({Value(7), Value("Ivo"), Value()})})));
  EXPECT_EQ(copy.FieldLen(2), 50);
  EXPECT_EQ(copy.FieldType(1), "N");
  EXPECT_TRUE(copy.Locate("NOMEdo == 'Ivo'"));

  // A bad entry builds nothing.
  TMemDataSet bad;
  bad.Create();
  EXPECT_FALSE(bad.GetStructFrom(
      Value::ArrayOf({Value::ArrayOf({Value("A"), Value("C"), Value(1), Value(0)}), Value(3)})));
  EXPECT_EQ(bad.FieldCount(), 0);
}

TEST_F(MemDataSetTest, CloneSharesOrCopiesTheRowsWithTheSameOrderAndPosition) {
  OpenLetters();
  ds.lDisplayErrors = false;
  ds.Filter("Letra > 'T'");
  ASSERT_TRUE(ds.Sort("Letra DESC", false));
  ds.GoTo(2);  // Y
  for (const bool lCopy : {false, true}) {
    SCOPED_TRACE(lCopy);
    std::unique_ptr<TDataSet> clone = ds.Clone(lCopy);
    ASSERT_NE(clone, nullptr);
    auto* mem = dynamic_cast<TMemDataSet*>(clone.get());
    ASSERT_NE(mem, nullptr);
    EXPECT_TRUE(mem->lOpen());
    EXPECT_FALSE(mem->lDisplayErrors);
    EXPECT_EQ(mem->FieldName(1), "Letra");
    EXPECT_EQ(Joined(mem->aWork()), "ZYXWVU");
    EXPECT_EQ(mem->FieldGet(1).Text(), "Y");
    EXPECT_EQ(mem->aData().SameArray(letters), !lCopy);
    ASSERT_TRUE(mem->Edit());
    mem->FieldPut(1, Value("y!"));
    ASSERT_TRUE(mem->Update());
    EXPECT_EQ(letters[25][1].Text(), lCopy ? "Y" : "y!");
    EXPECT_EQ(mem->aData()[25][1].Text(), "y!");
    letters[25][1] = Value("Y");
  }
}

TEST_F(MemDataSetTest, GetRowsCopiesTheDataWithoutTheRowNumbers) {
  OpenLetters();
  ASSERT_TRUE(ds.Sort("Letra DESC"));
  Value rows = ds.GetRows();
  ASSERT_EQ(rows.Len(), 26u);
  EXPECT_EQ(Joined(rows), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(rows[1].Len(), 1u);
  EXPECT_FALSE(rows[1].SameArray(letters[1]));
}

TEST_F(MemDataSetTest, FilterBarConditionsFollowEachFieldsType) {
  TMemDataSet set;
  set.Create();
  ASSERT_TRUE(set.GetStructFrom(
      Value::ArrayOf({Value::ArrayOf({Value("NOME"), Value("C"), Value(50), Value(0)}),
                      Value::ArrayOf({Value("CODIGO"), Value("N"), Value(10), Value(0)}),
                      Value::ArrayOf({Value("DATA"), Value("D"), Value(8), Value(0)}),
                      Value::ArrayOf({Value("ATIVO"), Value("L"), Value(1), Value(0)})})));
  auto day = [](int d) { return Value::Date(DayNumber(2024, 5, d)); };
  ASSERT_TRUE(set.Open(Value::ArrayOf({
      Value::ArrayOf({Value("Maria Souza"), Value(1), day(1), Value(true)}),
      Value::ArrayOf({Value("Jos\xE9 Maria"), Value(2), day(10), Value(false)}),
      Value::ArrayOf({Value("D'\xC1vila"), Value(3), day(20), Value(true)}),
  })));
  // A grid's filter bar as the dataset sees it.
  FakeBrowse bar;
  struct Case {
    int field;
    std::string filter;
    std::string eval;
    std::string expected;
    std::string names;  // rows left by the condition
  };
  const std::vector<Case> cases = {
      {1, "mar%", "", "( NOME != NIL .AND. Left( Upper( NOME ), 3 ) == 'MAR')", "Maria Souza"},
      {1, "%ria", "", "( NOME != NIL .AND. Right( Upper( NOME ), 3 )  == 'RIA')", "Jos\xE9 Maria"},
      {1, "%aria%", "", "( NOME != NIL .AND. 'ARIA' $ Upper( NOME ) )",
       "Maria Souza,Jos\xE9 Maria"},
      {1, "d'\xE1", "", "( NOME != NIL .AND. \"D'\xC1\" $ Upper( NOME ) )", "D'\xC1vila"},
      {2, "2", "", "( CODIGO != NIL .AND. CODIGO = 2 )", "Jos\xE9 Maria"},
      {2, ">=2", "", "( CODIGO != NIL .AND. CODIGO >=2 )", "Jos\xE9 Maria,D'\xC1vila"},
      {3, "<=10/05/2024", "", "( DATA != NIL .AND. DATA <= Ctod( '10/05/2024' ) )",
       "Maria Souza,Jos\xE9 Maria"},
      {3, "20/05/2024", "", "( DATA != NIL .AND. DATA = Ctod( '20/05/2024' ) )", "D'\xC1vila"},
      {4, "n", "", "( ATIVO != NIL .AND. ATIVO == ( Left( 'N', 1 ) != 'N' ) )", "Jos\xE9 Maria"},
      {2, "3", "CODIGO < %", "CODIGO < 3", "Maria Souza,Jos\xE9 Maria"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    bar.columns = {{set.FieldByPos(c.field), c.filter, c.eval}};
    const std::string expr = set.GetFilterExp(&bar);
    EXPECT_EQ(expr, c.expected);
    set.Filter(expr);
    EXPECT_EQ(Joined(set.aWork(), 1, ","), c.names);
  }
  // The base filter and several columns are joined with .AND.; empty texts are left out.
  bar.cOrgFilter = "CODIGO > 1";
  bar.columns = {
      {set.FieldByPos(1), "%a%", ""}, {set.FieldByPos(2), "", ""}, {set.FieldByPos(4), "s", ""}};
  EXPECT_EQ(set.GetFilterExp(&bar),
            "( CODIGO > 1) .AND. ( NOME != NIL .AND. 'A' $ Upper( NOME ) ) .AND. "
            "( ATIVO != NIL .AND. ATIVO == ( Left( 'S', 1 ) != 'N' ) )");
}

TEST_F(MemDataSetTest, RebuildingTheWorkingSetLetsPendingMessagesThrough) {
  OpenLetters();
  bool busy = false;
  std::vector<std::string> seen;  // what a message handler finds when it runs
  HookOverride<std::function<void(bool)>> setBusy(Platform().setBusy,
                                                  [&busy](bool lBusy) { busy = lBusy; });
  HookOverride<std::function<void()>> dispatch(Platform().processMessages, [&] {
    seen.push_back(std::string(busy ? "busy " : "idle ") + std::to_string(ds.RecCount()));
  });
  ds.Filter("Letra > 'M'");
  // Before the rebuild and after it, never with a half-built working set.
  EXPECT_EQ(seen, (std::vector<std::string>{"busy 26", "idle 13"}));
  seen.clear();
  ASSERT_TRUE(ds.MemRecords()->Sort("1"));
  EXPECT_EQ(seen, (std::vector<std::string>{"busy 13", "idle 13"}));
  // Back to the data itself: nothing to rebuild, the busy flag is not touched.
  ds.MemRecords()->Filter("");
  seen.clear();
  ASSERT_TRUE(ds.MemRecords()->Sort(""));
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(busy);
}

TEST_F(MemDataSetTest, LiveDatasetsAreEndedAtTheEndOrReportedInDebugMode) {
  const std::size_t before = MemDataSets().size();
  TComponent owner;
  auto* owned = owner.Adopt(std::make_unique<TMemDataSet>());
  owned->Create();
  ASSERT_TRUE(owned->Open(LetterRows()));
  auto loose = std::make_unique<TMemDataSet>();
  loose->Create();
  const int line = __LINE__ - 1;
  EXPECT_EQ(MemDataSets().size(), before + 2);

  SetDataDebugMode(true);
  recorder.lines.clear();
  MemDataSetExitProc();
  SetDataDebugMode(false);
  EXPECT_EQ(MemDataSets().size(), before + 2);
  ASSERT_GE(recorder.lines.size(), 2u);
  const std::string& last = recorder.lines.back();
  EXPECT_EQ(last.rfind("TMemDataset object not destroyed, created on Procname: ", 0), 0u) << last;
  EXPECT_NE(last.find("LiveDatasetsAreEndedAtTheEndOrReportedInDebugMode"), std::string::npos);
  EXPECT_NE(last.find(", Line: " + std::to_string(line)), std::string::npos) << last;
  ASSERT_FALSE(recorder.boxes.empty());
  EXPECT_EQ(recorder.boxes.back().cText, "QUINTOR TMemDataset: " + std::to_string(before + 2) +
                                             " datasets not closed correctly");

  MemDataSetExitProc();
  EXPECT_TRUE(MemDataSets().empty());
  EXPECT_TRUE(owner.Components().empty());  // the owner released it
  EXPECT_FALSE(loose->lOpen());
}

}  // namespace
}  // namespace velmor
