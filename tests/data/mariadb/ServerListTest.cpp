// Several servers in the host setting: how the list is read, and that a connection goes to
// the first of them that answers, at the start and again after a lost connection.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/mariadb/ServerList.h"
#include "tests/data/mariadb/SourceTestSupport.h"

namespace velmor {
namespace {

using testing::ServerTest;
using testing::UseTestServer;

TEST(ServerList, NamesPortsAndTheDefaultPort) {
  struct Case {
    const char* text;
    std::vector<ServerAddress> servers;
  };
  const std::vector<Case> cases = {
      {"localhost", {{"localhost", 3306}}},
      {"db.example:4406", {{"db.example", 4406}}},
      {"a, b:3307 ,c:3308", {{"a", 3306}, {"b", 3307}, {"c", 3308}}},
      {" a ,, b, ", {{"a", 3306}, {"b", 3306}}},
      {"", {}},
      {" , ", {}},
      // IPv6: bare without a port, bracketed with or without one.
      {"::1", {{"::1", 3306}}},
      {"[::1]:3307,[fe80::2]", {{"::1", 3307}, {"fe80::2", 3306}}},
      // What is no port stays part of the name, so the lookup of that name fails and
      // says so, rather than the program connecting somewhere else.
      {"host:", {{"host:", 3306}}},
      {"host:abc", {{"host:abc", 3306}}},
      {"host:0", {{"host:0", 3306}}},
      {"host:65536", {{"host:65536", 3306}}},
      {"host:33o6", {{"host:33o6", 3306}}},
      {":3307", {{":3307", 3306}}},
      {"host:65535", {{"host", 65535}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseServers(c.text, 3306), c.servers);
  }
}

// Nothing listens on 127.0.0.2 (the test server listens on 127.0.0.1 only), so a
// connection there is refused at once.
constexpr const char* kDead = "127.0.0.2";

class Failover : public ServerTest {
 protected:
  long long ConnectedPort() { return ds.QueryValue("SELECT @@port").AsInteger(); }
};

TEST_F(Failover, ADeadServerFirstIsPassedOverWithoutAReport) {
  ds.Disconnect();
  const std::size_t errors = ds.GetErrors().Len();
  ASSERT_SQL(ds, ds.Connect({.cHost = std::string(kDead) + ",127.0.0.1:3306"}));
  EXPECT_EQ(ConnectedPort(), 3306);
  EXPECT_EQ(ds.cDatabase(), database);
  EXPECT_EQ(ds.GetErrors().Len(), errors);
  EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(Failover, ThePortOfANameWinsOverThePortSetting) {
  ds.nPort = 1;
  ASSERT_SQL(ds, ds.Connect({.cHost = "127.0.0.1:3306"}));
  EXPECT_EQ(ConnectedPort(), 3306);
  // A name without one still uses the setting, as a single server always did.
  EXPECT_FALSE(ds.Connect({.cHost = "127.0.0.1"}));
  EXPECT_TRUE(ds.nLastError == 2002 || ds.nLastError == 2003) << ds.cLastError;
}

TEST_F(Failover, WhenNoneAnswersOneFailureIsReported) {
  ds.Disconnect();
  ds.lDisplayErrors = false;
  const std::size_t errors = ds.GetErrors().Len();
  EXPECT_FALSE(ds.Connect({.cHost = std::string(kDead) + "," + kDead + ":3307"}));
  EXPECT_TRUE(ds.nLastError == 2002 || ds.nLastError == 2003) << ds.cLastError;
  ASSERT_EQ(ds.GetErrors().Len(), errors + 1);
  EXPECT_EQ(ds.GetErrors()[errors + 1][1].Text(), "MariaDB:Connect");
  EXPECT_FALSE(ds.lConnected());
  // A list that names no server is an empty host: no attempt, no report.
  EXPECT_FALSE(ds.Connect({.cHost = " , "}));
  EXPECT_EQ(ds.GetErrors().Len(), errors + 1);
}

TEST_F(Failover, AfterALostConnectionTheNextStatementConnectsThroughTheList) {
  ds.lDisplayErrors = false;
  ASSERT_SQL(ds, ds.Connect({.cHost = std::string(kDead) + ",127.0.0.1"}));
  ASSERT_SQL(ds, ds.Execute("CREATE TABLE t (n INT)"));
  const long long id = ds.QueryValue("SELECT CONNECTION_ID()").AsInteger();
  Admin({"KILL CONNECTION " + std::to_string(id)});

  EXPECT_FALSE(ds.Execute("INSERT INTO t VALUES (1)"));
  EXPECT_FALSE(ds.lConnected());
  EXPECT_SQL(ds, ds.Execute("INSERT INTO t VALUES (2)"));
  EXPECT_TRUE(ds.lConnected());
  EXPECT_NE(ds.QueryValue("SELECT CONNECTION_ID()").AsInteger(), id);
  EXPECT_EQ(admin.QueryValue("SELECT GROUP_CONCAT(n) FROM t").AsText(), "2");
}

}  // namespace
}  // namespace velmor
