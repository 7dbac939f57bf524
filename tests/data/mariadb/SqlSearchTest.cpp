// Searching the contact table: a locate the server evaluates and its continuation, sort and
// filter as new reads, and the filter bar's condition on the server.

#include <gtest/gtest.h>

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
  t.Filter("NOME <> 'MARCOS'");  // ANA, MARIA, BRUNO, MATEUS in code order
  EXPECT_TRUE(t.Locate("NOME LIKE 'MA%'"));
  EXPECT_EQ(t.Recno(), 2);
  EXPECT_EQ(t.Get("NOME"), Value("MARIA"));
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
    std::vector<long long> codes;
    for (const Contact& row : Held())
      codes.push_back(row.first);
    EXPECT_EQ(codes, c.codes) << Store().cFilter;
  }
}

}  // namespace
}  // namespace velmor
