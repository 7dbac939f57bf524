// Contacts in and out of files against what the client library does with no program
// around it. Import: a 100,000-contact CSV read, checked, looked up for existing names and
// written in one transaction, against LOAD DATA LOCAL INFILE of the same names. Export:
// 1,000,000 contacts written to CSV, against a loop of mysql_fetch_row writing the same
// bytes. Each side runs three times, alternating; the best time counts.

#include <mysql.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ContactTable.h"
#include "core/FirstRunDefaults.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "exchange/ContactExport.h"
#include "exchange/ContactFile.h"
#include "exchange/ContactImport.h"
#include "exchange/CsvFormat.h"

namespace {

using velmor::bench::Measured;
using velmor::bench::RatioOf;
using velmor::bench::SecondsSince;
using velmor::bench::Side;

constexpr int kRuns = 3;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

MYSQL* ConnectPeer(const std::string& database) {
  MYSQL* m = mysql_init(nullptr);
  const unsigned protocol = MYSQL_PROTOCOL_TCP;
  const unsigned localInfile = 1;
  mysql_options(m, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_options(m, MYSQL_OPT_LOCAL_INFILE, &localInfile);
  mysql_options(m, MYSQL_SET_CHARSET_NAME, "latin1");
  if (mysql_real_connect(m, velmor::firstrun::kHost, velmor::firstrun::kUser,
                         velmor::firstrun::kPassword, database.c_str(), 3306, nullptr,
                         0) == nullptr) {
    std::fprintf(stderr, "peer: %s\n", mysql_error(m));
    mysql_close(m);
    return nullptr;
  }
  return m;
}

long long Rows(velmor::TMariaDBDataSource& ds) {
  return ds.QueryValue("SELECT COUNT(*) FROM contatos", velmor::Value(-1)).AsInteger();
}

// --- Import ----------------------------------------------------------------------------------

Side ImportOnce(velmor::TMariaDBDataSource& ds, const std::string& csv, long long want) {
  static_cast<void>(ds.Execute("TRUNCATE contatos"));
  const auto t0 = std::chrono::steady_clock::now();
  velmor::ContactFileContents contents;
  std::string error;
  if (!velmor::ReadContactFile(csv, velmor::ContactFormat::kCsv, &contents, &error))
    return {0, error};
  std::vector<bool> exists;
  if (!velmor::FindExistingNames(ds, contents.aContacts, &exists, &error)) return {0, error};
  const velmor::ImportResult r = velmor::ImportContacts(ds, contents.aContacts, exists, {});
  const double seconds = SecondsSince(t0);
  if (r.nStatus != velmor::ImportResult::kDone) return {seconds, "import failed: " + r.cError};
  return Measured(seconds, Rows(ds), want);
}

Side LoadDataOnce(velmor::TMariaDBDataSource& ds, MYSQL* m, const std::string& file,
                  long long want) {
  static_cast<void>(ds.Execute("TRUNCATE contatos"));
  const std::string sql = "LOAD DATA LOCAL INFILE '" + file +
                          "' INTO TABLE contatos CHARACTER SET latin1 "
                          "FIELDS TERMINATED BY '\\t' LINES TERMINATED BY '\\n' (NOME)";
  const auto t0 = std::chrono::steady_clock::now();
  if (mysql_real_query(m, sql.data(), sql.size()) != 0) return {0, mysql_error(m)};
  const double seconds = SecondsSince(t0);
  return Measured(seconds, Rows(ds), want);
}

// --- Export ----------------------------------------------------------------------------------

Side ExportOnce(velmor::TMariaDBDataSource& ds, const std::string& out, long long want) {
  const auto t0 = std::chrono::steady_clock::now();
  const velmor::ExportResult r =
      velmor::ExportTable(ds, out, velmor::ContactFormat::kCsv, ds.cDatabase());
  const double seconds = SecondsSince(t0);
  if (!r.lOk) return {seconds, r.cError};
  return Measured(seconds, r.nWritten, want);
}

// The same bytes written straight from mysql_fetch_row.
Side LoopOnce(MYSQL* m, const std::string& out, long long want) {
  const auto t0 = std::chrono::steady_clock::now();
  const char* sql = "SELECT CODIGO, NOME FROM contatos ORDER BY CODIGO";
  if (mysql_real_query(m, sql, std::strlen(sql)) != 0) return {0, mysql_error(m)};
  MYSQL_RES* res = mysql_use_result(m);
  std::FILE* f = std::fopen(out.c_str(), "wb");
  if (f == nullptr) return {0, "cannot write " + out};
  std::string buffer = velmor::CsvHead();
  long long rows = 0;
  while (MYSQL_ROW row = mysql_fetch_row(res)) {
    const unsigned long* len = mysql_fetch_lengths(res);
    velmor::AppendCsvContact(
        buffer, std::atoll(row[0]),
        row[1] != nullptr ? std::string_view(row[1], len[1]) : std::string_view());
    if (buffer.size() >= (1u << 20)) {
      std::fwrite(buffer.data(), 1, buffer.size(), f);
      buffer.clear();
    }
    ++rows;
  }
  std::fwrite(buffer.data(), 1, buffer.size(), f);
  mysql_free_result(res);
  std::fclose(f);
  return Measured(SecondsSince(t0), rows, want);
}

Side Best(const Side& a, const Side& b) {
  if (!a.failure.empty()) return a;
  if (!b.failure.empty()) return b;
  return a.value <= b.value ? a : b;
}

}  // namespace

int main() {
  velmor::TMariaDBDataSource admin;
  if (!velmor::bench::ConnectBenchServer(admin)) return 1;
  const std::string database = "velmor_bench_exchange";
  const std::string dir = "/tmp/" + database + "_" + std::to_string(::getpid());
  std::system(("mkdir -p " + dir).c_str());

  // Import: 100,000 names that can all be taken (the empty ones left out).
  std::vector<std::string> names;
  for (std::string& n : velmor::bench::ContactNames(100000, {"Zuleica"}))
    if (!n.empty()) names.push_back(std::move(n));
  const long long nImport = static_cast<long long>(names.size());
  if (!velmor::bench::CreateContactTable(admin, database, {})) return 1;
  const std::string csv = dir + "/import.csv";
  const std::string tsv = dir + "/import.tsv";
  {
    velmor::ContactFileWriter writer(velmor::ContactFormat::kCsv, database);
    std::string error;
    if (!writer.Open(csv, &error)) return 1;
    std::ofstream peer(tsv, std::ios::binary);
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (!writer.Add(static_cast<std::int64_t>(i + 1), names[i])) return 1;
      peer << names[i] << '\n';
    }
    if (!writer.Commit(&error)) return 1;
  }
  MYSQL* m = ConnectPeer(database);
  Side ours{1e9, {}}, peer{1e9, {}};
  for (int run = 0; run < kRuns && m != nullptr; ++run) {
    peer = Best(peer, LoadDataOnce(admin, m, tsv, nImport));
    ours = Best(ours, ImportOnce(admin, csv, nImport));
  }
  std::printf("%-44s %10.3f s\n", "import 100k: velmor (read, check, insert)", ours.value);
  std::printf("%-44s %10.3f s\n", "import 100k: LOAD DATA LOCAL INFILE", peer.value);
  RatioOf("import_100k_vs_load_data", ours, m != nullptr ? peer : Side{0, "no connection"}, 2.0);
  if (m != nullptr) mysql_close(m);

  // Export: 1,000,000 contacts.
  static_cast<void>(admin.Execute("DROP DATABASE IF EXISTS " + database));
  if (!velmor::bench::CreateContactTable(admin, database, velmor::bench::ContactNames(1000000)))
    return 1;
  m = ConnectPeer(database);
  const std::string ourFile = dir + "/ours.csv";
  const std::string peerFile = dir + "/peer.csv";
  ours = {1e9, {}};
  peer = {1e9, {}};
  for (int run = 0; run < kRuns && m != nullptr; ++run) {
    peer = Best(peer, LoopOnce(m, peerFile, 1000000));
    ours = Best(ours, ExportOnce(admin, ourFile, 1000000));
  }
  if (ours.failure.empty() && Slurp(ourFile) != Slurp(peerFile))
    ours.failure = "wrote other bytes than the peer";
  std::printf("%-44s %10.3f s\n", "export 1M: velmor", ours.value);
  std::printf("%-44s %10.3f s\n", "export 1M: client-library loop", peer.value);
  RatioOf("export_1M_vs_select_into", ours, m != nullptr ? peer : Side{0, "no connection"}, 1.2);
  if (m != nullptr) mysql_close(m);

  static_cast<void>(admin.Execute("DROP DATABASE IF EXISTS " + database));
  std::system(("rm -rf " + dir).c_str());
  return 0;
}
