// 1,000 contacts added one by one through the contact table's record store (AddNew, Put,
// Update: one INSERT committed each) against a three-node cluster and against one plain
// server, in one run. cluster_bench.sh runs this program inside a network namespace of
// its own that holds both: the nodes on 127.0.0.1:3306-3308, the single server on
// 127.0.0.1:3310, all with the same InnoDB settings. The sides run in kRounds rounds, which
// alternate which side goes first, and the ratio is the median of the rounds' ratios. The
// disk's own time for one synchronous write is measured in the same run and printed beside.
// Then the same rounds run with synchronous log writes off on every server
// (innodb_flush_log_at_trx_commit = 0, sync_binlog = 0): what is left of the ratio is the
// group's own cost, certification and the waits for applying.
//
// What bounds the ratio: each contact is an INSERT and the read-back of its row. On the
// cluster the INSERT's commit adds a round trip of the group (certification) and the read
// another (it waits until the node has applied what came before it); on loopback both are
// small. The larger cost here is that all three nodes run on this one machine and each
// writes every commit to its own log on the same disk, so the work per contact is at most
// about three times the single server's: the goal.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

constexpr int kRounds = 5;

// Median milliseconds of one 4 KB write made durable (write, then fdatasync) in a file of
// cDir, over 200 writes; 0 when the file cannot be made.
double SyncWriteMs(const std::string& cDir) {
  const std::string path = cDir + "/velmor-sync-probe";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
  if (fd < 0) return 0;
  std::vector<double> samples;
  const std::string block(4096, 'x');
  for (int i = 0; i < 200; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    if (::pwrite(fd, block.data(), block.size(), 0) != static_cast<ssize_t>(block.size()) ||
        ::fdatasync(fd) != 0) {
      break;
    }
    samples.push_back(velmor::bench::SecondsSince(t0) * 1000);
  }
  ::close(fd);
  ::unlink(path.c_str());
  return velmor::bench::Median(samples);
}

// Turns synchronous log writes off (or back on) on every server of cHosts.
bool SetSyncWrites(const std::string& cHosts, bool lOn) {
  std::size_t from = 0;
  while (from <= cHosts.size()) {
    const std::size_t comma = cHosts.find(',', from);
    const std::string host =
        cHosts.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    TMariaDBDataSource ds;
    ds.cHost = host;
    ds.cUser = velmor::firstrun::kUser;
    ds.cPassword = velmor::firstrun::kPassword;
    ds.lDisplayErrors = false;
    if (!ds.Connect() ||
        !ds.Execute(std::string("SET GLOBAL innodb_flush_log_at_trx_commit = ") +
                    (lOn ? "1" : "0")) ||
        !ds.Execute(std::string("SET GLOBAL sync_binlog = ") + (lOn ? "1" : "0"))) {
      std::printf("could not set synchronous writes on %s: %s\n", host.c_str(),
                  ds.cLastError.c_str());
      return false;
    }
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return true;
}

// kRounds rounds of both sides, the first side alternating; the cluster's side against the
// single server's as the median of the rounds' ratios.
Side Rounds(const char* cWhat, const std::string& single, const std::string& cluster) {
  std::vector<double> ratios, singles, clusters;
  for (int round = 0; round < kRounds; ++round) {
    Side s, c;
    if (round % 2 == 0) {
      s = InsertContacts(single);
      c = InsertContacts(cluster);
    } else {
      c = InsertContacts(cluster);
      s = InsertContacts(single);
    }
    std::printf("%s, round %d: one server %.3f s, cluster %.3f s for %d contacts%s%s\n", cWhat,
                round + 1, s.value, c.value, kContacts,
                (s.failure + c.failure).empty() ? "" : " - ",
                (s.failure + " " + c.failure).c_str());
    if (!s.failure.empty()) return {0, "one server: " + s.failure};
    if (!c.failure.empty()) return {0, c.failure};
    ratios.push_back(c.value / s.value);
    singles.push_back(s.value);
    clusters.push_back(c.value);
  }
  std::printf("%s, per contact (medians): one server %.2f ms, cluster %.2f ms\n", cWhat,
              velmor::bench::Median(singles) * 1000 / kContacts,
              velmor::bench::Median(clusters) * 1000 / kContacts);
  return velmor::bench::Measured(velmor::bench::Median(ratios), 0, 0);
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
  const char* dir = std::getenv("VELMOR_CLUSTER_DIR");
  const double syncMs = SyncWriteMs(dir != nullptr ? dir : ".");
  std::printf("the disk: one synchronous 4 KB write takes %.2f ms (median of 200)\n", syncMs);
  // The ratio lines carry the ratio itself: each side's figure is the median of the
  // rounds' ratios against a peer of 1.
  const Side one{1, {}};
  const Side synced = Rounds("synchronous writes", single, cluster);
  velmor::bench::RatioOf("cluster_insert_vs_single", synced, one, 3.0);
  Side unsynced{0, "could not turn synchronous writes off"};
  if (SetSyncWrites(single, false) && SetSyncWrites(cluster, false)) {
    unsynced = Rounds("no synchronous writes", single, cluster);
  }
  velmor::bench::RatioOf("cluster_insert_vs_single_no_sync", unsynced, one, 3.0);
  return 0;
}
