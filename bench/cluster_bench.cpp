// 1,000 contacts added one by one through the contact table's record store (AddNew, Put,
// Update: one INSERT committed each) against a three-node cluster and against one plain
// server, in one run. cluster_bench.sh runs this program inside a network namespace of
// its own that holds both: the nodes on 127.0.0.1:3306-3308, the single server on
// 127.0.0.1:3310, all with the same InnoDB settings. Each side runs twice, alternating;
// the best of each counts.
//
// What bounds the ratio: each contact is an INSERT and the read-back of its row. On the
// cluster the INSERT's commit adds a round trip of the group (certification) and the read
// another (it waits until the node has applied what came before it); on loopback both are
// small. The larger cost here is that all three nodes run on this one machine and each
// writes every commit to its own log on the same disk, so the work per contact is at most
// about three times the single server's: the goal.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchSupport.h"
#include "core/FirstRunDefaults.h"
#include "data/dataset/ContactTable.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "data/mariadb/SqlTable.h"

namespace {

using velmor::TMariaDBDataSource;
using velmor::TSqlTable;
using velmor::Value;
using velmor::bench::Side;

constexpr int kContacts = 1000;
constexpr const char* kDatabase = "velmor_bench_cluster";

// The time of kContacts inserts through a fresh table on the servers of cHost.
Side InsertContacts(const std::string& cHost) {
  TMariaDBDataSource ds;
  ds.cHost = cHost;
  ds.cUser = velmor::firstrun::kUser;
  ds.cPassword = velmor::firstrun::kPassword;
  ds.lDisplayErrors = false;
  const auto failed = [&](const std::string& step) {
    return Side{0, step + ": [" + std::to_string(ds.nLastError) + "] " + ds.cLastError};
  };
  if (!ds.Connect()) return failed("connect");
  if (!ds.Execute(std::string("DROP DATABASE IF EXISTS ") + kDatabase) ||
      !ds.Execute(std::string("CREATE DATABASE ") + kDatabase + " CHARACTER SET latin1") ||
      !ds.SetDatabase(kDatabase) || !ds.Execute(velmor::contact::CreateTableStatement())) {
    return failed("setting up");
  }
  TSqlTable table;
  table.Create(&ds, "contatos");
  if (!table.Open()) return failed("open");

  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kContacts; ++i) {
    if (!table.AddNew()) return failed("add");
    table.Put("NOME", Value("CONTATO " + std::to_string(i)));
    if (!table.Update()) return failed("save");
  }
  const double seconds = velmor::bench::SecondsSince(t0);
  const long long stored = ds.QueryValue("SELECT COUNT(DISTINCT CODIGO) FROM contatos").AsInteger();
  table.Close();
  static_cast<void>(ds.Execute(std::string("DROP DATABASE ") + kDatabase));
  return velmor::bench::Measured(seconds, stored, kContacts);
}

Side Best(const Side& a, const Side& b) {
  if (!a.failure.empty()) return a;
  if (!b.failure.empty()) return b;
  return a.value <= b.value ? a : b;
}

}  // namespace

int main(int argc, char** argv) {
  const char* single = std::getenv("VELMOR_BENCH_SINGLE");
  const char* cluster = std::getenv("VELMOR_BENCH_CLUSTER");
  if (single == nullptr || cluster == nullptr) {
    // Outside the benchmark's own network namespace: make it, with its servers.
    const std::string script = VELMOR_BENCH_DIR "/cluster_bench.sh";
    ::execl("/bin/bash", "bash", script.c_str(), argv[0], static_cast<char*>(nullptr));
    std::perror(script.c_str());
    return 1;
  }
  static_cast<void>(argc);
  Side singleSide, clusterSide;
  for (int round = 0; round < 2; ++round) {
    const Side s = InsertContacts(single);
    const Side c = InsertContacts(cluster);
    std::printf("round %d: one server %.3f s, cluster %.3f s for %d contacts%s%s\n", round + 1,
                s.value, c.value, kContacts, (s.failure + c.failure).empty() ? "" : " - ",
                (s.failure + " " + c.failure).c_str());
    singleSide = round == 0 ? s : Best(singleSide, s);
    clusterSide = round == 0 ? c : Best(clusterSide, c);
  }
  std::printf("per contact: one server %.2f ms, cluster %.2f ms\n",
              singleSide.value * 1000 / kContacts, clusterSide.value * 1000 / kContacts);
  velmor::bench::RatioOf("cluster_insert_vs_single", clusterSide, singleSide, 3.0);
  return 0;
}
