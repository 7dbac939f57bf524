// Contacts in and out of files against what the client library does with no program
// around it. Import: a 100,000-contact CSV read, checked, looked up for existing names and
// written in one transaction, against LOAD DATA LOCAL INFILE of the same names; 100,000
// vCards with a phone and an e-mail each, against LOAD DATA of the same rows into both
// tables in one transaction. Export:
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
#include "data/dataset/ContactTable.h"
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

// --- Import of vCards with details ----------------------------------------------------------

void EmptyBoth(velmor::TMariaDBDataSource& ds) {
  static_cast<void>(ds.Execute("SET FOREIGN_KEY_CHECKS = 0"));
  static_cast<void>(ds.Execute("TRUNCATE contatos_detalhes"));
  static_cast<void>(ds.Execute("TRUNCATE contatos"));
  static_cast<void>(ds.Execute("SET FOREIGN_KEY_CHECKS = 1"));
}

long long DetailRows(velmor::TMariaDBDataSource& ds) {
  return ds.QueryValue("SELECT COUNT(*) FROM contatos_detalhes", velmor::Value(-1)).AsInteger();
}

Side ImportCardsOnce(velmor::TMariaDBDataSource& ds, const std::string& vcf, long long want) {
  EmptyBoth(ds);
  const auto t0 = std::chrono::steady_clock::now();
  velmor::ContactFileContents contents;
  std::string error;
  if (!velmor::ReadContactFile(vcf, velmor::ContactFormat::kVCard, &contents, &error))
    return {0, error};
  std::vector<bool> exists;
  if (!velmor::FindExistingNames(ds, contents.aContacts, &exists, &error)) return {0, error};
  const velmor::ImportResult r = velmor::ImportContacts(ds, contents.aContacts, exists, {});
  const double seconds = SecondsSince(t0);
  if (r.nStatus != velmor::ImportResult::kDone) return {seconds, "import failed: " + r.cError};
  if (DetailRows(ds) != 2 * want) return {seconds, "details missing"};
  return Measured(seconds, Rows(ds), want);
}

Side LoadBothOnce(velmor::TMariaDBDataSource& ds, MYSQL* m, const std::string& contacts,
                  const std::string& details, long long want) {
  EmptyBoth(ds);
  const std::string one = "LOAD DATA LOCAL INFILE '" + contacts +
                          "' INTO TABLE contatos CHARACTER SET latin1 "
                          "FIELDS TERMINATED BY '\\t' LINES TERMINATED BY '\\n' (CODIGO, NOME)";
  const std::string two = "LOAD DATA LOCAL INFILE '" + details +
                          "' INTO TABLE contatos_detalhes CHARACTER SET utf8mb4 "
                          "FIELDS TERMINATED BY '\\t' LINES TERMINATED BY '\\n' "
                          "(CODIGO, POSICAO, TIPO, ROTULO, VALOR)";
  const auto t0 = std::chrono::steady_clock::now();
  // In one transaction, as the import writes them.
  if (mysql_query(m, "START TRANSACTION") != 0 ||
      mysql_real_query(m, one.data(), one.size()) != 0 ||
      mysql_real_query(m, two.data(), two.size()) != 0 || mysql_query(m, "COMMIT") != 0)
    return {0, mysql_error(m)};
  const double seconds = SecondsSince(t0);
  if (DetailRows(ds) != 2 * want) return {seconds, "details missing"};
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

  // Import: 100,000 vCards with a phone and an e-mail each, against LOAD DATA of the same
  // rows into both tables.
  static_cast<void>(admin.Execute(velmor::contact::CreateDetailsTableStatement()));
  const std::string vcf = dir + "/import.vcf";
  const std::string contactsTsv = dir + "/contacts.tsv";
  const std::string detailsTsv = dir + "/details.tsv";
  {
    std::ofstream cards(vcf, std::ios::binary);
    std::ofstream contacts(contactsTsv, std::ios::binary);
    std::ofstream details(detailsTsv, std::ios::binary);
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      const std::string phone =
          "+55 11 9" + std::string(8 - std::min<std::size_t>(8, n.size()), '0') + n;
      const std::string mail = "contato" + n + "@example.com";
      std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
      velmor::AppendUtf8(card, "FN:" + names[i]);
      card += "\r\nTEL;TYPE=CELL:" + phone + "\r\nEMAIL;TYPE=HOME:" + mail + "\r\nEND:VCARD\r\n";
      cards << card;
      // The rows the import stores: the name in capitals, labels as it writes them.
      velmor::ContactFileContents one = velmor::ReadContacts(card, velmor::ContactFormat::kVCard);
      contacts << n << '\t' << one.aContacts.at(0).cName << '\n';
      details << n << "\t1\tTEL\tcell\t" << phone << '\n';
      details << n << "\t2\tEMAIL\thome\t" << mail << '\n';
    }
  }
  ours = {1e9, {}};
  peer = {1e9, {}};
  for (int run = 0; run < kRuns && m != nullptr; ++run) {
    peer = Best(peer, LoadBothOnce(admin, m, contactsTsv, detailsTsv, nImport));
    ours = Best(ours, ImportCardsOnce(admin, vcf, nImport));
  }
  std::printf("%-44s %10.3f s\n", "import 100k vCards: velmor", ours.value);
  std::printf("%-44s %10.3f s\n", "import 100k vCards: LOAD DATA, both tables", peer.value);
  RatioOf("import_100k_vcards_vs_load_data", ours, m != nullptr ? peer : Side{0, "no connection"},
          2.5);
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
