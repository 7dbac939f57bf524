// What a command answers: each save, delete and search of the contact table ends in the
// server's outcome; a statement asked for while another's rows still come in is never
// sent; and the current row is the same row after a read that put the rows in another
// order.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SqlTestSupport.h"
#include "core/Platform.h"

namespace velmor {
namespace {

using testing::Contact;
using testing::ContatosTest;

// What the other desktop (the admin connection) does between the read and the command.
struct OutcomeCase {
  const char* what;
  std::vector<std::string> meanwhile;
  std::function<bool(ContatosTest&, TSqlTable&)> command;
  bool answer;
  Outcome kind;
  long long code;  // 0: any
  std::vector<Contact> onServer;
};

class Outcomes : public ContatosTest, public ::testing::WithParamInterface<OutcomeCase> {
 public:
  bool RenameTo(const std::string& name) { return Rename(name); }
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
  *os << c.what;
}

TEST_P(Outcomes, EachCommandEndsInTheServersAnswer) {
  const OutcomeCase& c = GetParam();
  Fill({"ANA", "BIA"});
  ds.lDisplayErrors = false;
  TSqlTable& t = Open();
  t.GoTo(1);
  for (const std::string& statement : c.meanwhile)
    Admin({statement});
  EXPECT_EQ(c.command(*this, t), c.answer);
  EXPECT_EQ(t.LastOutcome().eKind, c.kind) << t.LastOutcome().Text();
  if (c.code != 0) {
    EXPECT_EQ(t.LastOutcome().nCode, c.code);
  }
  // A refusal or failure says why; an answer of the server's own names its number.
  if (c.kind == Outcome::kRefused || c.kind == Outcome::kFailed) {
    EXPECT_FALSE(t.LastOutcome().Text().empty());
  }
  EXPECT_EQ(OnServer(), c.onServer);
}

const auto rename = [](ContatosTest& f, TSqlTable&) {
  return static_cast<Outcomes&>(f).RenameTo("ANITA");
};
const auto add = [](ContatosTest& f, TSqlTable&) {
  return static_cast<Outcomes&>(f).Insert(Value("CARLA"));
};
const auto remove = [](ContatosTest&, TSqlTable& t) { return t.Delete(); };
const auto search = [](ContatosTest&, TSqlTable& t) { return t.Locate("NOME LIKE 'Z%'"); };

INSTANTIATE_TEST_SUITE_P(
    Contacts, Outcomes,
    ::testing::Values(
        OutcomeCase{
            "a change stored", {}, rename, true, Outcome::kDone, 0, {{1, "ANITA"}, {2, "BIA"}}},
        OutcomeCase{"a change of a row another desktop changed",
                    {"UPDATE contatos SET NOME = 'ANA MARIA' WHERE CODIGO = 1"},
                    rename,
                    false,
                    Outcome::kChanged,
                    rowerror::kChanged,
                    {{1, "ANA MARIA"}, {2, "BIA"}}},
        OutcomeCase{"a change of a row another desktop deleted",
                    {"DELETE FROM contatos WHERE CODIGO = 1"},
                    rename,
                    false,
                    Outcome::kGone,
                    rowerror::kGone,
                    {{2, "BIA"}}},
        OutcomeCase{"a change the server refuses",
                    {"ALTER TABLE contatos ADD CONSTRAINT curto CHECK (LENGTH(NOME) < 5)"},
                    rename,
                    false,
                    Outcome::kRefused,
                    4025,
                    {{1, "ANA"}, {2, "BIA"}}},
        OutcomeCase{"a new contact stored",
                    {},
                    add,
                    true,
                    Outcome::kDone,
                    0,
                    {{1, "ANA"}, {2, "BIA"}, {3, "CARLA"}}},
        OutcomeCase{"a new contact in a table gone",
                    {"DROP TABLE contatos"},
                    add,
                    false,
                    Outcome::kRefused,
                    1146,
                    {}},
        OutcomeCase{"a delete", {}, remove, true, Outcome::kDone, 0, {{2, "BIA"}}},
        OutcomeCase{"a delete of a row deleted meanwhile",
                    {"DELETE FROM contatos WHERE CODIGO = 1"},
                    remove,
                    true,
                    Outcome::kGone,
                    rowerror::kGone,
                    {{2, "BIA"}}},
        OutcomeCase{"a delete of a row changed meanwhile",
                    {"UPDATE contatos SET NOME = 'ANA MARIA' WHERE CODIGO = 1"},
                    remove,
                    false,
                    Outcome::kChanged,
                    rowerror::kChanged,
                    {{1, "ANA MARIA"}, {2, "BIA"}}},
        OutcomeCase{"a search that finds nothing",
                    {},
                    search,
                    false,
                    Outcome::kDone,
                    0,
                    {{1, "ANA"}, {2, "BIA"}}},
        OutcomeCase{"a search in a table gone",
                    {"DROP TABLE contatos"},
                    search,
                    false,
                    Outcome::kRefused,
                    1146,
                    {}}));

TEST_F(ContatosTest, ACommandWithoutAConnectionFailsUnsent) {
  Fill({"ANA"});
  ds.lDisplayErrors = false;
  TSqlTable& t = Open();
  t.GoTo(1);
  ds.Disconnect();
  EXPECT_FALSE(Rename("ANITA"));
  EXPECT_EQ(t.LastOutcome().eKind, Outcome::kFailed) << t.LastOutcome().Text();
  EXPECT_EQ(OnServer(), (std::vector<Contact>{{1, "ANA"}}));
}

// A handler run while rows come in (a timer, a repaint) that asks for a statement gets a
// failure, and nothing is sent: the read goes on whole and the connection stays in step.
TEST_F(ContatosTest, AStatementAskedForWhileRowsComeInFailsUnsent) {
  FillNumbered(3000);
  ds.lDisplayErrors = false;
  TSqlTable& t = Open();
  int calls = 0;
  bool sent = true;
  CommandOutcome nested;
  HookOverride<std::function<void()>> hook(Platform().processMessages, [&] {
    if (++calls != 3) return;
    EXPECT_TRUE(ds.lInStatement());
    sent = ds.Execute("INSERT INTO contatos (NOME) VALUES ('NO MEIO')");
    nested = ds.LastOutcome();
  });
  t.Refresh(false);
  EXPECT_GE(calls, 3);
  EXPECT_FALSE(sent);
  EXPECT_EQ(nested.eKind, Outcome::kFailed);
  EXPECT_TRUE(t.LastOutcome().lDone()) << t.LastOutcome().Text();
  EXPECT_FALSE(ds.lInStatement());
  EXPECT_EQ(t.RecCount(), 3000);
  EXPECT_EQ(admin.QueryValue("SELECT COUNT(*) FROM contatos WHERE NOME = 'NO MEIO'"), Value(0));
  // The connection is in order afterwards.
  EXPECT_SQL(ds, ds.Execute("SELECT 1", {}, nullptr));
}

// The row current before a read is current after it, wherever the new read put it; when it
// is gone, the first row is.
TEST_F(ContatosTest, AReadKeepsTheCurrentRowByItsKey) {
  Fill({"CARLA", "DANIEL", "ELISA"});
  TSqlTable& t = Open();
  ASSERT_TRUE(t.Sort("NOME"));
  t.GoTo(3);
  ASSERT_EQ(Current(), (Contact{3, "ELISA"}));
  Admin({"INSERT INTO contatos (NOME) VALUES ('ANA'), ('BIA')"});
  t.Refresh(false);
  EXPECT_EQ(Current(), (Contact{3, "ELISA"}));
  EXPECT_EQ(t.Recno(), 5);

  // The state kept around a walk of the rows (the listing's) comes back by the key too.
  ASSERT_TRUE(t.SaveState(true));
  t.GoTop();
  Admin({"INSERT INTO contatos (NOME) VALUES ('AARAO')"});
  t.Refresh(false);
  ASSERT_TRUE(t.RestoreState(true));
  EXPECT_EQ(Current(), (Contact{3, "ELISA"}));

  Admin({"DELETE FROM contatos WHERE CODIGO = 3"});
  t.Refresh(false);
  EXPECT_EQ(t.Recno(), 1);
}

}  // namespace
}  // namespace velmor
