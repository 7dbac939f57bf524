// The program against a three-node cluster (scripts/cluster, started by cluster.sh in a
// network namespace of its own): nodes on 127.0.0.1:3306, 3307 and 3308, the data source
// given all three. Node 1 is killed by the last test of this file.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/AppData.h"
#include "app/Bootstrap.h"
#include "core/AppTitle.h"
#include "tests/data/mariadb/SqlTestSupport.h"

namespace velmor {
namespace {

using testing::Contact;
using testing::ContatosTest;
using testing::UniqueName;
using testing::UseTestServer;

const char* const kAllNodes = "127.0.0.1:3306,127.0.0.1:3307,127.0.0.1:3308";

// A connection of its own to node n (1 to 3) and its database; a failure fails the test.
void ConnectToNode(TMariaDBDataSource& ds, int n, const std::string& database) {
  UseTestServer(ds);
  ds.lDisplayErrors = false;
  ASSERT_SQL(ds, ds.Connect({.cHost = "127.0.0.1:" + std::to_string(3305 + n)}));
  // NOTE: a read first: the cluster makes it wait until this node has applied what the
  // others committed (the database made through node 1 among it); a connect does not wait.
  static_cast<void>(ds.QueryValue("SELECT 1"));
  ASSERT_SQL(ds, ds.SetDatabase(database));
}

// The contact table's fixture with ds given all three nodes (connected to node 1, the
// first that answers) and a connection to each of the other two nodes.
class Cluster : public ContatosTest {
 protected:
  void SetUp() override {
    ContatosTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_SQL(ds, ds.Connect({.cHost = kAllNodes}));
    ASSERT_NO_FATAL_FAILURE(ConnectToNode(node2, 2, database));
    ASSERT_NO_FATAL_FAILURE(ConnectToNode(node3, 3, database));
  }

  long long PortOf(TMariaDBDataSource& source) {
    return source.QueryValue("SELECT @@port").AsInteger();
  }
  // The rows of the contact table as a node holds them, by code. The cluster makes a read
  // wait until the node has applied what the others committed before it.
  static std::vector<Contact> OnNode(TMariaDBDataSource& node) {
    std::vector<Contact> out;
    const Value rows = node.QueryArray("SELECT CODIGO, NOME FROM contatos ORDER BY CODIGO");
    for (std::size_t i = 1; i <= rows.Len(); ++i)
      out.emplace_back(rows[i][1].AsInteger(), testing::NameOf(rows[i][2]));
    return out;
  }

  TMariaDBDataSource node2;
  TMariaDBDataSource node3;
};

TEST_F(Cluster, TheFirstRunMakesTheDatabaseAndTableOnceForEveryNode) {
  const std::string fresh = UniqueName("velmor_first_");
  const std::string dir = ::testing::TempDir() + UniqueName("velmor_ini_");
  std::filesystem::create_directories(dir);
  SetAppTitle("velmor");
  TMariaDBDataSource oDS;
  AppData().AddData("oDS", Value::Object(&oDS));
  // Whatever fails below, the shared data source does not outlive this test.
  struct Guard {
    std::function<void()> undo;
    ~Guard() { undo(); }
  } restore{[&] {
    AppData().Set("oDS", Value());
    std::filesystem::remove_all(dir);
    Admin({"DROP DATABASE IF EXISTS " + fresh});
  }};

  ASSERT_TRUE(VERIFICABANCO(Value(kAllNodes), Value(), Value(), Value(fresh), Value(),
                            dir + "/velmor.INI"));
  for (TMariaDBDataSource* node : {&admin, &node2, &node3}) {
    EXPECT_EQ(node->QueryValue("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                               "TABLE_SCHEMA = '" +
                               fresh + "' AND TABLE_NAME = 'contatos'")
                  .AsInteger(),
              1)
        << "node on port " << PortOf(*node);
  }
  // A second first run through another node finds it all in place and fails nothing.
  const std::string otherOrder = "127.0.0.1:3307,127.0.0.1:3306";
  Admin({"INSERT INTO " + fresh + ".contatos (NOME) VALUES ('ANA')"});
  EXPECT_TRUE(VERIFICABANCO(Value(otherOrder), Value(), Value(), Value(fresh), Value(),
                            dir + "/velmor.INI"));
  EXPECT_TRUE(recorder.boxes.empty());
  EXPECT_EQ(node3.QueryValue("SELECT GROUP_CONCAT(NOME) FROM " + fresh + ".contatos").AsText(),
            "ANA");
  std::ifstream ini(dir + "/velmor.INI", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("cServidor=" + otherOrder + "\r\n"), std::string::npos) << text;
}

TEST_F(Cluster, AContactAddedThroughOneNodeIsSeenThroughAnotherAfterARead) {
  Fill({"ANA"});
  TSqlTable& t = Open();
  TSqlTable onNode2;
  onNode2.Create(&node2, "contatos");
  ASSERT_SQL(node2, onNode2.Open());
  ASSERT_EQ(onNode2.RecCount(), 1);

  ASSERT_SQL(ds, Insert(Value("BRUNO")));
  const long long code = t.FieldGet(1).AsInteger();
  auto& store = dynamic_cast<TMariaDBRecords&>(*onNode2.oRecords());
  ASSERT_SQL(node2, store.QueryAll());
  ASSERT_EQ(onNode2.RecCount(), 2);
  EXPECT_TRUE(onNode2.Locate("NOME = 'BRUNO'"));
  EXPECT_EQ(onNode2.FieldGet(1).AsInteger(), code);
}

TEST_F(Cluster, ASaveReadsItsOwnRowBackAndLaterReadsStillWaitForTheOthers) {
  Fill({"ANA"});
  TSqlTable& t = Open();
  ASSERT_SQL(ds, Insert(Value("BRUNO")));
  const long long code = t.FieldGet(1).AsInteger();
  EXPECT_EQ(testing::NameOf(t.FieldGet(2)), "BRUNO");
  ASSERT_TRUE(t.Edit());
  t.Put("NOME", Value("BRUNA"));
  ASSERT_SQL(ds, t.Update());
  EXPECT_EQ(testing::NameOf(t.FieldGet(2)), "BRUNA");
  // The read back left out the wait for the group for itself only: the connection's reads
  // still see what other nodes committed before them.
  EXPECT_EQ(ds.QueryValue("SELECT @@SESSION.wsrep_sync_wait").AsInteger(), 1);
  ASSERT_SQL(node2, node2.Execute("INSERT INTO contatos (NOME) VALUES ('CARLA')"));
  const std::vector<Contact> rows = OnNode(ds);
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_NE(std::find(rows.begin(), rows.end(), Contact(code, "BRUNA")), rows.end());
}

TEST_F(Cluster, CodesStayUniqueWhicheverNodeAddsTheContact) {
  Open();
  TSqlTable onNode2, onNode3;
  onNode2.Create(&node2, "contatos");
  onNode3.Create(&node3, "contatos");
  ASSERT_SQL(node2, onNode2.Open());
  ASSERT_SQL(node3, onNode3.Open());
  std::set<long long> codes;
  for (int round = 0; round < 3; ++round) {
    for (TSqlTable* tab : {table.get(), &onNode2, &onNode3}) {
      ASSERT_TRUE(tab->AddNew());
      tab->Put("NOME", Value("NOME " + std::to_string(round)));
      ASSERT_TRUE(tab->Update());
      codes.insert(tab->FieldGet(1).AsInteger());
    }
  }
  EXPECT_EQ(codes.size(), 9u);
  const std::vector<Contact> rows = OnNode(node3);
  ASSERT_EQ(rows.size(), 9u);
  for (const Contact& row : rows)
    EXPECT_EQ(codes.count(row.first), 1u) << row.first;
}

TEST_F(Cluster, ACertificationFailureIsReportedAndNotSentAgain) {
  // The code is given: on a cluster the first code a node hands out is that node's offset,
  // which depends on the order in which the nodes joined.
  Admin({"INSERT INTO contatos (CODIGO, NOME) VALUES (1, 'XAVIER')"});
  TSqlTable onNode2;
  onNode2.Create(&node2, "contatos");
  ASSERT_SQL(node2, onNode2.Open());
  node2.lDisplayErrors = true;
  const std::size_t errors = node2.GetErrors().Len();

  // Node 2 changes the contact inside a transaction while node 1 commits its own change
  // of it first: node 2's commit loses the certification.
  ASSERT_SQL(node2, node2.BeginTrans());
  ASSERT_TRUE(onNode2.Edit());
  onNode2.Put("NOME", Value("BRAVO"));
  ASSERT_SQL(node2, onNode2.Update());
  Admin({"UPDATE contatos SET NOME = 'ALFA' WHERE CODIGO = 1"});
  EXPECT_FALSE(node2.CommitTrans());
  EXPECT_EQ(node2.nLastError, 1213) << node2.cLastError;
  ASSERT_EQ(node2.GetErrors().Len(), errors + 1);
  EXPECT_EQ(node2.GetErrors()[errors + 1][1].Text(), "MariaDB:COMMIT");
  EXPECT_EQ(recorder.boxes.size(), 1u);
  // Not a lost connection: the source stays connected, and nothing was sent again.
  EXPECT_TRUE(node2.lConnected());
  EXPECT_EQ(OnNode(node2), (std::vector<Contact>{{1, "ALFA"}}));
  EXPECT_EQ(OnNode(node3), (std::vector<Contact>{{1, "ALFA"}}));
}

// NOTE: the last test of the file: node 1 stays dead.
class ClusterNodeLoss : public Cluster {
 protected:
  static void KillNode1() {
    const char* dir = std::getenv("VELMOR_CLUSTER_DIR");
    ASSERT_NE(dir, nullptr) << "VELMOR_CLUSTER_DIR names the cluster's folder";
    std::ifstream in(std::string(dir) + "/node1/mariadb.pid");
    pid_t pid = 0;
    ASSERT_TRUE(in >> pid);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // The signal lands a moment later; its port closes when it has.
    while (Answers(3306))
      ::usleep(10000);
  }
  static bool Answers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return open;
  }
};

TEST_F(ClusterNodeLoss, TheNextSaveFailsAndTheOneAfterGoesToTheNextNodeOnce) {
  Fill({"ANA", "BRUNO"});
  TSqlTable& t = Open();
  ASSERT_EQ(PortOf(ds), 3306);
  const std::vector<Contact> before = Held();
  const std::size_t errors = ds.GetErrors().Len();
  ASSERT_NO_FATAL_FAILURE(KillNode1());

  EXPECT_FALSE(Insert(Value("CARLA")));
  EXPECT_TRUE(ds.nLastError == 2006 || ds.nLastError == 2013) << ds.nLastError;
  EXPECT_EQ(ds.GetErrors().Len(), errors + 1);
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_FALSE(t.lOnEdit());
  EXPECT_EQ(Held(), before);
  EXPECT_EQ(OnNode(node2), before);

  EXPECT_SQL(ds, Insert(Value("CARLA")));
  EXPECT_EQ(PortOf(ds), 3307);
  const std::vector<Contact> after = OnNode(node3);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[2].second, "CARLA");
  EXPECT_EQ(Held(), after);
  EXPECT_EQ(recorder.boxes.size(), 1u);
}

}  // namespace
}  // namespace velmor
