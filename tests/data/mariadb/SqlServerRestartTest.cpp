// The server itself goes away in the middle of a session and comes back: while it is down
// every operation answers false and says so, nothing the program holds is damaged, and
// once it is back the next operation connects again and works, applying each change once.
// It stops and starts the suite's own private server, so it runs alone.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "SqlTestSupport.h"
#include "tests/support/PrivateServer.h"

namespace velmor {
namespace {

using testing::Contact;

class ServerRestart : public testing::PrivateServerTest {
 protected:
  static double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
};

TEST_F(ServerRestart, OperationsFailWhileItIsDownAndWorkOnceItIsBack) {
  Fill({"ANA", "BRUNO", "CARLA"});
  TSqlTable& t = Open();
  t.GoTo(2);
  const std::vector<Contact> before = Held();

  ASSERT_TRUE(Db("stop"));
  const std::size_t errors = ds.GetErrors().Len();
  EXPECT_FALSE(Rename("BEATRIZ"));
  EXPECT_FALSE(t.lOnEdit());
  EXPECT_FALSE(Insert(Value("DANIEL")));
  EXPECT_FALSE(t.Locate("NOME = 'CARLA'"));
  EXPECT_TRUE(t.Eof()) << "a search that could not run found nothing";
  EXPECT_GE(ds.GetErrors().Len(), errors + 3) << "every failed operation is reported";
  EXPECT_FALSE(ds.lConnected());
  EXPECT_EQ(Held(), before) << "nothing held is damaged";
  t.GoTo(2);
  EXPECT_EQ(Current(), (Contact{2, "BRUNO"}));

  ASSERT_TRUE(Db("start"));
  // The admin connection of the fixture went down with the server as well.
  admin.Disconnect();
  ASSERT_SQL(admin, admin.Connect());
  ASSERT_SQL(admin, admin.SetDatabase(database));
  EXPECT_EQ(OnServer(), before) << "no failed change reached the server";

  t.GoTo(2);
  EXPECT_SQL(ds, Rename("BEATRIZ"));
  EXPECT_TRUE(ds.lConnected());
  EXPECT_SQL(ds, Insert(Value("DANIEL")));
  const std::vector<Contact> after = {{1, "ANA"}, {2, "BEATRIZ"}, {3, "CARLA"}, {4, "DANIEL"}};
  EXPECT_EQ(OnServer(), after);
  EXPECT_EQ(Held(), after);
}

// The server process stopped (not ended): it holds its connections open and answers
// nothing. An operation gives up within the connection's limits and is reported; once the
// server goes on, the next operation works and no change lands twice.
TEST_F(ServerRestart, AStoppedServerMakesOperationsGiveUpWithinTheirLimits) {
  Fill({"ANA", "BRUNO", "CARLA"});
  TSqlTable& t = Open();
  const pid_t server = ServerPid();
  ASSERT_GT(server, 0);
  ASSERT_EQ(::kill(server, SIGSTOP), 0);
  struct Resume {
    pid_t pid;
    ~Resume() { ::kill(pid, SIGCONT); }
  } resume{server};

  const std::size_t errors = ds.GetErrors().Len();
  t.GoTo(2);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Rename("BEATRIZ"));
  double took = SecondsSince(start);
  EXPECT_LE(took, kReadTimeoutSeconds + kWriteTimeoutSeconds + 5.0) << "hung past the limit";
  EXPECT_EQ(ds.GetErrors().Len(), errors + 1) << "the failure is reported";
  EXPECT_FALSE(ds.lConnected());
  t.GoTo(2);
  EXPECT_EQ(Current(), (Contact{2, "BRUNO"})) << "the failed edit is not shown as saved";

  // A new connection gets as far as the kernel's backlog, then no greeting comes.
  TMariaDBDataSource other;
  testing::UseTestServer(other);
  other.lDisplayErrors = false;
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(other.Connect());
  took = SecondsSince(start);
  EXPECT_LE(took, kConnectTimeoutSeconds + 5.0) << "hung past the limit";

  ASSERT_EQ(::kill(server, SIGCONT), 0);
  admin.Disconnect();
  ASSERT_SQL(admin, admin.Connect());
  ASSERT_SQL(admin, admin.SetDatabase(database));
  // The stopped server may still run the UPDATE it had received; it is never sent again.
  const long long updatesBefore =
      admin
          .QueryValue(
              "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
              "WHERE VARIABLE_NAME = 'COM_UPDATE'")
          .AsInteger();
  t.GoTo(2);
  EXPECT_SQL(ds, Rename("BEATRIZ"));
  EXPECT_TRUE(ds.lConnected());
  EXPECT_SQL(ds, Insert(Value("DANIEL")));
  const long long updatesAfter =
      admin
          .QueryValue(
              "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
              "WHERE VARIABLE_NAME = 'COM_UPDATE'")
          .AsInteger();
  EXPECT_LE(updatesAfter - updatesBefore, 1) << "one edit, at most one UPDATE";
  const std::vector<Contact> after = {{1, "ANA"}, {2, "BEATRIZ"}, {3, "CARLA"}, {4, "DANIEL"}};
  EXPECT_EQ(OnServer(), after);
  EXPECT_EQ(Held(), after);
}

}  // namespace
}  // namespace velmor
