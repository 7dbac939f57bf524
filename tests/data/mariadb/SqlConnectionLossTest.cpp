// The server drops the program's connection in the middle of a session (another connection
// kills it): the next operation fails and says so, nothing held is damaged, and the one
// after it connects again and works, applying each change exactly once.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SqlTestSupport.h"

namespace velmor {
namespace {

using testing::Contact;
using testing::ContatosTest;

class ConnectionLoss : public ContatosTest {
 protected:
  void KillConnection() {
    const Value id = ds.QueryValue("SELECT CONNECTION_ID()");
    ASSERT_TRUE(id.IsNumber());
    Admin({"KILL CONNECTION " + std::to_string(id.AsInteger())});
  }
};

TEST_F(ConnectionLoss, TheNextOperationFailsCleanlyAndTheOneAfterReconnects) {
  struct Case {
    const char* name;
    std::function<bool(ContatosTest&, TSqlTable&)> operation;
    // Where the dataset stands after the failed attempt (0: where it stood before).
    long long recnoAfterFailure;
    std::vector<Contact> serverAfter;
  };
  const std::vector<Case> cases = {
      {"update",
       [](ContatosTest& f, TSqlTable&) { return f.Rename("BEATRIZ"); },
       0,
       {{1, "ANA"}, {2, "BEATRIZ"}, {3, "CARLA"}}},
      {"insert",
       [](ContatosTest& f, TSqlTable&) { return f.Insert(Value("DANIEL")); },
       0,
       {{1, "ANA"}, {2, "BRUNO"}, {3, "CARLA"}, {4, "DANIEL"}}},
      {"delete",
       [](ContatosTest&, TSqlTable& t) { return t.Delete(); },
       0,
       {{1, "ANA"}, {3, "CARLA"}}},
      {"refresh",
       [](ContatosTest& f, TSqlTable&) { return f.Store().QueryAll(); },
       0,
       {{1, "ANA"}, {2, "BRUNO"}, {3, "CARLA"}}},
      {"locate",
       [](ContatosTest&, TSqlTable& t) { return t.Locate("NOME = 'BRUNO'"); },
       4,
       {{1, "ANA"}, {2, "BRUNO"}, {3, "CARLA"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Admin({"DELETE FROM contatos", "ALTER TABLE contatos AUTO_INCREMENT = 1"});
    Fill({"ANA", "BRUNO", "CARLA"});
    TSqlTable& t = Open();
    t.GoTo(2);
    const std::vector<Contact> before = Held();
    const std::size_t errors = ds.GetErrors().Len();
    KillConnection();

    EXPECT_FALSE(c.operation(*this, t));
    EXPECT_GT(ds.GetErrors().Len(), errors);
    EXPECT_TRUE(ds.nLastError == 2006 || ds.nLastError == 2013) << ds.nLastError;
    EXPECT_FALSE(ds.lConnected());
    EXPECT_FALSE(t.lOnEdit());
    EXPECT_EQ(Held(), before);
    EXPECT_EQ(t.Recno(), c.recnoAfterFailure == 0 ? 2 : c.recnoAfterFailure);
    EXPECT_EQ(OnServer(), before);

    t.GoTo(2);
    EXPECT_SQL(ds, c.operation(*this, t));
    EXPECT_TRUE(ds.lConnected());
    EXPECT_EQ(OnServer(), c.serverAfter);
    EXPECT_EQ(Held(), c.serverAfter);
  }
}

TEST_F(ConnectionLoss, ALossInTheMiddleOfAReadKeepsTheRowsHeldBefore) {
  // More rows than the connection's buffers take, so the kill lands while they come in.
  TSqlQuery q;
  q.Create(&ds, "SELECT seq AS CODIGO, REPEAT('x', 200) AS NOME FROM seq_1_to_200000");
  ASSERT_SQL(ds, q.Open());
  auto& store = dynamic_cast<TMariaDBRecords&>(*q.oRecords());
  q.GoTo(10);
  const long long id = ds.QueryValue("SELECT CONNECTION_ID()").AsInteger();
  int calls = 0;
  HookOverride<std::function<void()>> hook(Platform().processMessages, [&] {
    if (++calls == 3) Admin({"KILL CONNECTION " + std::to_string(id)});
  });
  EXPECT_FALSE(store.QueryAll());
  EXPECT_TRUE(ds.nLastError == 2006 || ds.nLastError == 2013) << ds.nLastError;
  EXPECT_EQ(q.RecCount(), 200000);
  EXPECT_EQ(q.Recno(), 10);
  EXPECT_EQ(q.Get("CODIGO"), Value(10));
  EXPECT_FALSE(ds.lConnected());
  EXPECT_TRUE(store.QueryAll());
  EXPECT_EQ(q.RecCount(), 200000);
}

}  // namespace
}  // namespace velmor
