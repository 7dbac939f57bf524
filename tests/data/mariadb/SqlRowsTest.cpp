// Several rows at once: a delete of a set of rows and the same rows put back with their own
// codes, each all or none, each against what another connection did in between.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SqlTestSupport.h"

namespace velmor {
namespace {

using testing::Contact;
using testing::ContatosTest;

std::vector<Value> Keys(std::initializer_list<long long> codes) {
  std::vector<Value> keys;
  for (long long c : codes)
    keys.emplace_back(c);
  return keys;
}

struct DeleteCase {
  const char* what;
  std::vector<long long> codes;
  // What the other connection does after the rows were read.
  std::vector<std::string> meanwhile;
  bool answer;
  Outcome kind;
  long long row;  // the row of the outcome, from 1; 0 none
  std::vector<Contact> onServer;
  std::vector<Contact> held;
};

void PrintTo(const DeleteCase& c, std::ostream* os) {
  *os << c.what;
}

class DeleteRows : public ContatosTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteRows, AllOrNone) {
  const DeleteCase& c = GetParam();
  Fill({"ANA", "BIA", "CARLA", "DORA"});
  ds.lDisplayErrors = false;
  TSqlTable& t = Open();
  std::vector<Value> keys;
  for (long long code : c.codes)
    keys.emplace_back(code);
  const Value rows = t.RowsWithKeys(keys);
  ASSERT_EQ(rows.Len(), c.codes.size());
  for (const std::string& statement : c.meanwhile)
    Admin({statement});
  EXPECT_EQ(t.DeleteRows(rows), c.answer);
  EXPECT_EQ(t.LastOutcome().eKind, c.kind) << t.LastOutcome().Text();
  EXPECT_EQ(t.LastOutcome().nRow, c.row);
  EXPECT_EQ(OnServer(), c.onServer);
  EXPECT_EQ(Held(), c.held);
  // No transaction is left open on the connection: what it writes next is written at once.
  EXPECT_SQL(ds, ds.Execute("INSERT INTO contatos (NOME) VALUES ('DEPOIS')"));
  EXPECT_EQ(admin.QueryValue("SELECT COUNT(*) FROM contatos WHERE NOME = 'DEPOIS'"), Value(1));
}

INSTANTIATE_TEST_SUITE_P(
    Contacts, DeleteRows,
    ::testing::Values(DeleteCase{"every row as read",
                                 {1, 3},
                                 {},
                                 true,
                                 Outcome::kDone,
                                 0,
                                 {{2, "BIA"}, {4, "DORA"}},
                                 {{2, "BIA"}, {4, "DORA"}}},
                      DeleteCase{"one row changed by another connection",
                                 {1, 2, 3},
                                 {"UPDATE contatos SET NOME = 'BIANCA' WHERE CODIGO = 2"},
                                 false,
                                 Outcome::kChanged,
                                 2,
                                 {{1, "ANA"}, {2, "BIANCA"}, {3, "CARLA"}, {4, "DORA"}},
                                 {{1, "ANA"}, {2, "BIA"}, {3, "CARLA"}, {4, "DORA"}}},
                      DeleteCase{"a change of case alone is a change",
                                 {3, 4},
                                 {"UPDATE contatos SET NOME = 'Dora' WHERE CODIGO = 4"},
                                 false,
                                 Outcome::kChanged,
                                 2,
                                 {{1, "ANA"}, {2, "BIA"}, {3, "CARLA"}, {4, "Dora"}},
                                 {{1, "ANA"}, {2, "BIA"}, {3, "CARLA"}, {4, "DORA"}}},
                      DeleteCase{"one row deleted by another connection",
                                 {1, 4},
                                 {"DELETE FROM contatos WHERE CODIGO = 4"},
                                 false,
                                 Outcome::kGone,
                                 2,
                                 {{1, "ANA"}, {2, "BIA"}, {3, "CARLA"}},
                                 {{1, "ANA"}, {2, "BIA"}, {3, "CARLA"}, {4, "DORA"}}}));

TEST_F(ContatosTest, DeletedRowsLeaveTheCurrentOneOrTheNextCurrent) {
  Fill({"ANA", "BIA", "CARLA", "DORA", "ELISA"});
  TSqlTable& t = Open();
  // The current row kept stays current though rows before it went.
  t.GoTo(4);
  ASSERT_TRUE(t.DeleteRows(t.RowsWithKeys(Keys({1, 2}))));
  EXPECT_EQ(Current(), (Contact{4, "DORA"}));
  // The current row deleted: the row after it.
  ASSERT_TRUE(t.DeleteRows(t.RowsWithKeys(Keys({3, 4}))));
  EXPECT_EQ(Current(), (Contact{5, "ELISA"}));
  // The last rows deleted: the end position.
  ASSERT_TRUE(t.DeleteRows(t.RowsWithKeys(Keys({5}))));
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.RecCount(), 0);
}

struct RestoreCase {
  const char* what;
  std::vector<long long> codes;  // deleted, then put back
  std::vector<std::string> meanwhile;
  bool answer;
  Outcome kind;
  long long code;
  long long row;
  std::vector<Contact> onServer;
};

void PrintTo(const RestoreCase& c, std::ostream* os) {
  *os << c.what;
}

class RestoreRows : public ContatosTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreRows, WithTheirCodesOrNotAtAll) {
  const RestoreCase& c = GetParam();
  Fill({"ANA", "BIA", "CARLA"});
  ds.lDisplayErrors = false;
  TSqlTable& t = Open();
  std::vector<Value> keys;
  for (long long code : c.codes)
    keys.emplace_back(code);
  const Value rows = t.RowsWithKeys(keys);
  ASSERT_TRUE(t.DeleteRows(rows)) << t.LastOutcome().Text();
  for (const std::string& statement : c.meanwhile)
    Admin({statement});
  EXPECT_EQ(t.InsertRows(rows), c.answer);
  EXPECT_EQ(t.LastOutcome().eKind, c.kind) << t.LastOutcome().Text();
  EXPECT_EQ(t.LastOutcome().nCode, c.code);
  EXPECT_EQ(t.LastOutcome().nRow, c.row);
  EXPECT_EQ(OnServer(), c.onServer);
  // The rows put back are held again, as the server holds them.
  if (c.answer) {
    const std::vector<Contact> held = Held();
    const std::vector<Contact> server = OnServer();
    for (long long code : c.codes) {
      const auto on = std::find_if(server.begin(), server.end(),
                                   [&](const Contact& x) { return x.first == code; });
      ASSERT_NE(on, server.end()) << code;
      EXPECT_NE(std::find(held.begin(), held.end(), *on), held.end()) << code;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Contacts, RestoreRows,
    ::testing::Values(RestoreCase{"codes kept, a contact added meanwhile",
                                  {1, 3},
                                  {"INSERT INTO contatos (NOME) VALUES ('DORA')"},
                                  true,
                                  Outcome::kDone,
                                  0,
                                  0,
                                  {{1, "ANA"}, {2, "BIA"}, {3, "CARLA"}, {4, "DORA"}}},
                      RestoreCase{"the last code, which the counter has passed",
                                  {3},
                                  {},
                                  true,
                                  Outcome::kDone,
                                  0,
                                  0,
                                  {{1, "ANA"}, {2, "BIA"}, {3, "CARLA"}}},
                      RestoreCase{"a code used again by another contact",
                                  {1, 2},
                                  {"INSERT INTO contatos (CODIGO, NOME) VALUES (2, 'OUTRA')"},
                                  false,
                                  Outcome::kRefused,
                                  rowerror::kKeyTaken,
                                  2,
                                  {{2, "OUTRA"}, {3, "CARLA"}}}));

TEST_F(ContatosTest, RowsPutBackIntoAnOrderedReadStandInThatOrder) {
  Fill({"ANA", "BIA", "CARLA"});
  TSqlTable& t = Open();
  ASSERT_TRUE(t.Sort("NOME DESC"));
  const Value rows = t.RowsWithKeys(Keys({2}));
  ASSERT_TRUE(t.DeleteRows(rows));
  Admin({"INSERT INTO contatos (NOME) VALUES ('BETE')"});
  ASSERT_TRUE(t.InsertRows(rows)) << t.LastOutcome().Text();
  EXPECT_EQ(Held(), (std::vector<Contact>{{3, "CARLA"}, {2, "BIA"}, {4, "BETE"}, {1, "ANA"}}));
}

}  // namespace
}  // namespace velmor
