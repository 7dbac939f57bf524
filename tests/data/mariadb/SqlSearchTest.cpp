// Searching the contact table: a locate the server evaluates and its continuation, sort and
// filter as new reads, and the filter bar's condition on the server.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "SqlTestSupport.h"
#include "data/dataset/Notify.h"

namespace velmor {
namespace {

using testing::Contact;
using testing::ContatosTest;
using testing::FakeBrowse;

class SearchTest : public ContatosTest {
 protected:
  void SetUp() override {
    ContatosTest::SetUp();
    if (HasFatalFailure()) return;
    Fill({"MARCOS", "ANA", "MARIA", "BRUNO", "MATEUS"});
  }
};

TEST_F(SearchTest, LocateFindsTheNextNameInTheOrderOfTheRowsHeld) {
  TSqlTable& t = Open();
  ASSERT_TRUE(t.Sort("NOME"));  // ANA, BRUNO, MARCOS, MARIA, MATEUS
  std::vector<int> told;
  t.OnPostChange = [&](TDataSet*, int code, const Value&, const Value&) { told.push_back(code); };
  EXPECT_SQL(ds, t.Locate("NOME LIKE 'MA%'"));
  EXPECT_EQ(t.Recno(), 3);
  // The store moves through the dataset's GoTo, so the move itself is announced.
  EXPECT_EQ(told, (std::vector<int>{notify::kGoTo, notify::kLocate}));
  EXPECT_TRUE(t.Locate("NOME LIKE 'MA%'", true));
  EXPECT_EQ(t.Get("NOME"), Value("MARIA"));
  EXPECT_TRUE(t.Locate("NOME LIKE 'MA%'", true));
  EXPECT_EQ(t.Get("NOME"), Value("MATEUS"));
  EXPECT_FALSE(t.Locate("NOME LIKE 'MA%'", true));
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.Recno(), 6);
  EXPECT_EQ(Store().nLocate(), -1);
  // A finished search answers at once, without asking the server.
  const long long asked = SessionStatus("Questions");
  EXPECT_FALSE(t.Locate("NOME LIKE 'MA%'", true));
  EXPECT_EQ(SessionStatus("Questions"), asked + 1);
  // A new search starts at the top again.
  EXPECT_TRUE(t.Locate("NOME = 'ANA'"));
  EXPECT_EQ(t.Recno(), 1);
}

TEST_F(SearchTest, LocateSearchesOnlyTheFilteredRows) {
  TSqlTable& t = Open();
  t.Filter("NOME <> 'MARCOS'");  // ANA, MARIA, BRUNO, MATEUS in the server's order
  EXPECT_TRUE(t.Locate("NOME LIKE 'MA%'"));
  EXPECT_EQ(Current(), (Contact{3, "MARIA"}));
  EXPECT_FALSE(t.Locate("NOME = 'MARCOS'"));
  EXPECT_TRUE(t.Eof());
}

TEST_F(SearchTest, ALocateTextWithAQuoteFindsNothingAndLeavesAnErrorEntry) {
  TSqlTable& t = Open();
  t.GoTo(2);
  const std::size_t errors = ds.GetErrors().Len();
  EXPECT_FALSE(t.Locate("NOME LIKE 'O'BRIEN%'"));
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.Recno(), t.RecCount() + 1);
  EXPECT_EQ(ds.GetErrors().Len(), errors + 1);
  EXPECT_EQ(ds.nLastError, 1064);  // the server's syntax error
  EXPECT_EQ(t.RecCount(), 5);
}

TEST_F(SearchTest, AContinuationAfterTheRowsChangedGoesOnAfterTheCurrentRow) {
  TSqlTable& t = Open();
  ASSERT_TRUE(t.Sort("NOME"));
  ASSERT_TRUE(t.Locate("NOME LIKE 'MA%'"));
  EXPECT_EQ(t.Get("NOME"), Value("MARCOS"));
  t.GoTo(1);
  ASSERT_SQL(ds, t.Delete());  // ANA: every row behind it moves up
  EXPECT_EQ(t.Get("NOME"), Value("BRUNO"));
  EXPECT_TRUE(t.Locate("NOME LIKE 'MA%'", true));
  EXPECT_EQ(t.Get("NOME"), Value("MARCOS"));
  EXPECT_TRUE(t.Locate("NOME LIKE 'MA%'", true));
  EXPECT_EQ(t.Get("NOME"), Value("MARIA"));
}

TEST_F(SearchTest, SortAndFilterReadTheRowsAgain) {
  TSqlTable& t = Open();
  ASSERT_TRUE(t.Sort("NOME DESC"));
  EXPECT_EQ(Held(), (std::vector<Contact>{
                        {5, "MATEUS"}, {3, "MARIA"}, {1, "MARCOS"}, {4, "BRUNO"}, {2, "ANA"}}));
  EXPECT_EQ(t.Recno(), 1);
  Admin({"INSERT INTO contatos (NOME) VALUES ('ZULEICA')"});
  EXPECT_EQ(t.Filter("NOME LIKE 'Z%'"), "");
  EXPECT_EQ(t.RecCount(), 1);
  Admin({"INSERT INTO contatos (NOME) VALUES ('ZAIRA')"});
  // The same filter text reads again.
  EXPECT_EQ(t.Filter("NOME LIKE 'Z%'"), "NOME LIKE 'Z%'");
  EXPECT_EQ(Held(), (std::vector<Contact>{{6, "ZULEICA"}, {7, "ZAIRA"}}));
  t.ClearFilter();
  EXPECT_EQ(t.RecCount(), 7);
  EXPECT_EQ(Store().cOrder, "NOME DESC");
}

// A search lands on the row whose key the server matched, whatever order the server
// answers in and however the rows held moved since the read; the change that follows hits
// exactly that row on the server.
class LocateByKeyTest : public ContatosTest {
 public:
  void SetUp() override {
    ContatosTest::SetUp();
    if (HasFatalFailure()) return;
    Fill({"ANA", "CARLA", "CARLOS", "BRUNO"});
  }

  void Add(TSqlTable& t, const std::string& name) {
    ASSERT_TRUE(t.AddNew());
    t.Put("NOME", Value(name));
    ASSERT_SQL(ds, t.Update());
  }
  void Rename(TSqlTable& t, const std::string& from, const std::string& to) {
    ASSERT_TRUE(t.Locate("NOME = '" + from + "'"));
    ASSERT_TRUE(t.Edit());
    t.Put("NOME", Value(to));
    ASSERT_SQL(ds, t.Update());
  }
  void Remove(TSqlTable& t, const std::string& name) {
    ASSERT_TRUE(t.Locate("NOME = '" + name + "'"));
    ASSERT_SQL(ds, t.Delete());
  }
};

TEST_F(LocateByKeyTest, TheRowFoundIsTheRowTheConditionMatches) {
  enum class Then { Delete, Update, Nothing };
  struct Case {
    const char* what;
    std::function<void(LocateByKeyTest&, TSqlTable&)> prepare;
    const char* condition;
    std::function<bool(const std::string&)> matches;  // the condition, client-side
    Then then;
  };
  const auto startsWith = [](std::string prefix) {
    return [prefix](const std::string& name) { return name.rfind(prefix, 0) == 0; };
  };
  const std::vector<Case> cases = {
      {"after an insert", [](auto& f, TSqlTable& t) { f.Add(t, "BIA"); }, "NOME LIKE 'CARLA%'",
       startsWith("CARLA"), Then::Delete},
      {"after a rename", [](auto& f, TSqlTable& t) { f.Rename(t, "ANA", "ZULU"); },
       "NOME LIKE 'CARLA%'", startsWith("CARLA"), Then::Update},
      {"after a delete", [](auto& f, TSqlTable& t) { f.Remove(t, "ANA"); }, "NOME LIKE 'CAR%'",
       startsWith("CAR"), Then::Delete},
      {"sorted by name",
       [](auto& f, TSqlTable& t) {
         ASSERT_TRUE(t.Sort("NOME"));
         f.Add(t, "CAROL");
       },
       "NOME LIKE 'CAR%'", startsWith("CAR"), Then::Update},
      {"sorted by name descending",
       [](auto& f, TSqlTable& t) {
         ASSERT_TRUE(t.Sort("NOME DESC"));
         f.Add(t, "CAIO");
         f.Rename(t, "BRUNO", "CARMEN");
       },
       "NOME LIKE 'CA%'", startsWith("CA"), Then::Delete},
      {"under a filter",
       [](auto& f, TSqlTable& t) {
         t.Filter("NOME <> 'CARLA'");
         f.Add(t, "CARMEN");
       },
       "NOME LIKE 'CAR%'", startsWith("CAR"), Then::Update},
      {"with no match", [](auto& f, TSqlTable& t) { f.Add(t, "BIA"); }, "NOME LIKE 'XYZ%'",
       startsWith("XYZ"), Then::Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Admin({"TRUNCATE TABLE contatos"});
    Fill({"ANA", "CARLA", "CARLOS", "BRUNO"});
    TSqlTable& t = Open();
    c.prepare(*this, t);
    if (HasFatalFailure()) return;

    // Every match in the order of the rows held, continuing across all of them.
    std::vector<Contact> expected;
    for (const Contact& row : Held())
      if (c.matches(row.second)) expected.push_back(row);
    std::vector<Contact> found;
    for (bool more = t.Locate(c.condition); more; more = t.Locate(c.condition, true))
      found.push_back(Current());
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(t.Eof());

    // Found again from the top; what follows changes exactly that row.
    const std::vector<Contact> before = OnServer();
    std::vector<Contact> after = before;
    if (c.then == Then::Nothing) {
      EXPECT_FALSE(t.Locate(c.condition));
      EXPECT_FALSE(t.Delete());
      EXPECT_EQ(OnServer(), before);
      continue;
    }
    ASSERT_TRUE(t.Locate(c.condition));
    const Contact hit = Current();
    EXPECT_EQ(hit, expected.front());
    const auto it = std::find(after.begin(), after.end(), hit);
    ASSERT_NE(it, after.end());
    if (c.then == Then::Delete) {
      ASSERT_SQL(ds, t.Delete());
      after.erase(it);
    } else {
      ASSERT_TRUE(t.Edit());
      t.Put("NOME", Value("RENOMEADO"));
      ASSERT_SQL(ds, t.Update());
      it->second = "RENOMEADO";
    }
    EXPECT_EQ(OnServer(), after);
  }
}

TEST_F(LocateByKeyTest, KeysFarApartAreMatchedAsWell) {
  // Codes a counter did not give out close together (set by hand, or after big gaps).
  Admin({"INSERT INTO contatos (CODIGO, NOME) VALUES (2000000000, 'CARINA'), (-7, 'CAIO')"});
  TSqlTable& t = Open();
  std::vector<Contact> found;
  for (bool more = t.Locate("NOME LIKE 'CA%'"); more; more = t.Locate("NOME LIKE 'CA%'", true))
    found.push_back(Current());
  std::vector<Contact> expected;
  for (const Contact& row : Held())
    if (row.second.rfind("CA", 0) == 0) expected.push_back(row);
  EXPECT_EQ(found, expected);
  EXPECT_EQ(found.size(), 4u);
}

TEST_F(LocateByKeyTest, WithoutAKeyOnlyAFixedOrderIsSearchedByPosition) {
  Admin(
      {"CREATE TABLE numerados (N INT NOT NULL, NOME CHAR(20) NULL, UNIQUE KEY (N)) "
       "CHARACTER SET latin1",
       "INSERT INTO numerados VALUES (3, 'CARLA'), (1, 'ANA'), (2, 'CARLOS')"});
  struct Case {
    const char* select;
    bool searched;
    long long n;  // the N of the row found
  };
  const std::vector<Case> cases = {
      {"SELECT N, NOME FROM numerados ORDER BY N", true, 2},
      {"SELECT N, NOME FROM numerados ORDER BY N DESC", true, 3},
      {"SELECT N, NOME FROM numerados ORDER BY NOME", false, 0},
      {"SELECT N, NOME FROM numerados", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select);
    TSqlQuery q;
    q.Create(&ds, c.select);
    ASSERT_SQL(ds, q.Open());
    ASSERT_TRUE(q.lReadOnly);
    const std::size_t errors = ds.GetErrors().Len();
    EXPECT_EQ(q.Locate("NOME LIKE 'CAR%'"), c.searched);
    if (c.searched) {
      EXPECT_EQ(q.Get("N").AsInteger(), c.n);
      EXPECT_EQ(ds.GetErrors().Len(), errors);
    } else {
      // Refused rather than guessed, with a report.
      EXPECT_TRUE(q.Eof());
      EXPECT_EQ(ds.GetErrors().Len(), errors + 1);
    }
  }
}

TEST_F(SearchTest, TheFilterBarsConditionRunsOnTheServerWithTypedTextAsValues) {
  TSqlTable& t = Open();
  FakeBrowse grid;
  struct Case {
    const char* field;
    const char* typed;
    std::vector<long long> codes;
  };
  const std::vector<Case> cases = {
      {"CODIGO", ">=3", {3, 4, 5}}, {"CODIGO", "<>2", {1, 3, 4, 5}}, {"CODIGO", "1 OR 1=1", {1}},
      {"NOME", "%RI%", {3}},        {"NOME", "MA%", {1, 3, 5}},      {"NOME", "%' OR '1'='1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    grid.columns = {BrowseFilter{t.oFieldByName(c.field), c.typed, ""}};
    t.Filter(t.GetFilterExp(&grid));
    // Unsorted, the rows come in the server's order (the name index's): compare the codes.
    std::vector<long long> codes;
    for (const Contact& row : Held())
      codes.push_back(row.first);
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, c.codes) << Store().cFilter;
  }
}

// A backslash typed last stands for itself: it never turns the closing "%" into a percent
// sign, which would find the names holding "BR%" instead.
TEST_F(SearchTest, AFilterBarTextEndingInABackslashFindsTheBackslash) {
  Fill({"BR%", "BR\\X", "ZE\\"});  // codes 6, 7, 8
  TSqlTable& t = Open();
  FakeBrowse grid;
  struct Case {
    const char* typed;
    std::vector<long long> codes;
  };
  // The last one: an escape pair inside the text keeps its meaning.
  const std::vector<Case> cases = {
      {"BR\\", {7}}, {"BR\\%", {7}}, {"%E\\", {8}}, {"\\%", {}}, {"BR\\%%", {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    grid.columns = {BrowseFilter{t.oFieldByName("NOME"), c.typed, ""}};
    t.Filter(t.GetFilterExp(&grid));
    std::vector<long long> codes;
    for (const Contact& row : Held())
      codes.push_back(row.first);
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, c.codes) << Store().cFilter;
  }
}

}  // namespace
}  // namespace velmor
