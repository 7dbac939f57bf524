// The contact table's dataset over a 1,000,000-row table, side by side with its peers in
// one run:
//   (a) opening: TSqlTable Open of every row, against the floor (a plain loop on the client
//       library keeping the rows in a reserved vector, the names in one byte arena) and Qt's
//       QSqlQuery over QMYSQL (forward-only, each row's two QVariants kept);
//   (b) bytes held per row after the open (growth of the resident set / rows), Qt's too;
//   (c) a locate of NOME LIKE 'MAR%' that the server evaluates (median of 200), against the
//       faster of two ways to the first row held that matches: one ordered statement with
//       LIMIT 1 (in the order the rows are held) whose key is then looked for among the keys
//       held, and a scan of the names held;
//   (d) a locate whose only match is the last row held, a leading-wildcard LIKE no index
//       answers, against the same two ways;
//   (e) sorting by NOME from the column header, against a plain C++ sort of the rows held
//       by their names.
// The ratio of the open, the bytes and the sort is the cold first read: the median of five
// fresh child processes per reader, taken in turn, as the program's start-up meets it. The best of
// five reads in one process is printed without a ratio: later reads reuse memory the allocator
// kept on one side only. A side that failed or read fewer rows than the table holds gets a
// "no ratio" line.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <mysql.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "ContactTable.h"
#include "core/Platform.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "data/mariadb/SqlTable.h"

namespace {

using velmor::bench::ChildReport;
using velmor::bench::ConnectFloor;
using velmor::bench::FloorRead;
using velmor::bench::FloorRows;
using velmor::bench::Measured;
using velmor::bench::Median;
using velmor::bench::RatioOf;
using velmor::bench::SecondsSince;
using velmor::bench::Side;

constexpr int kRows = 1000000;
constexpr int kLocates = 200;
constexpr int kLateLocates = 20;
constexpr const char* kSelect = "SELECT * FROM contatos";
constexpr const char* kLocateExpr = "NOME LIKE 'MAR%'";
// The name only the table's last row has, and a condition no index can answer.
constexpr const char* kLateName = "Zuleica Derradeira Xyzzy";
constexpr const char* kLateExpr = "NOME LIKE '%Xyzzy%'";

// What the dataset's Locate sends for a condition: the keys of the rows that meet it.
std::string KeysStatement(const char* cExpr) {
  return std::string("SELECT contatos.CODIGO FROM contatos WHERE ( ") + cExpr + " )";
}

std::string gDatabase;
velmor::TMariaDBDataSource* gSource = nullptr;

// Best wall time of each measurement, every sample, the fewest rows an iteration read and
// the first failure.
std::map<std::string, double> gBest;
std::map<std::string, std::vector<double>> gSamples;
std::map<std::string, long long> gRows;
std::map<std::string, std::string> gFailure;

// The iteration's time, kept under name with the rows it read; a failure also ends the run.
void Keep(benchmark::State& state, const std::string& name, double seconds, long long nRows,
          const std::string& failure = {}) {
  state.SetIterationTime(seconds);
  auto [it, added] = gBest.try_emplace(name, seconds);
  if (!added) it->second = std::min(it->second, seconds);
  gSamples[name].push_back(seconds);
  auto [rows, first] = gRows.try_emplace(name, nRows);
  if (!first) rows->second = std::min(rows->second, nRows);
  if (!failure.empty()) {
    gFailure.try_emplace(name, failure);
    state.SkipWithError(failure.c_str());
  }
}

// A measurement kept in this process as one side of a comparison: its best time (or the
// median of its samples), failed when any iteration failed or read too few rows.
Side WarmSide(const std::string& name, bool lMedian = false) {
  const auto failure = gFailure.find(name);
  const auto rows = gRows.find(name);
  if (rows == gRows.end()) return {0, "did not run"};
  const double value = lMedian ? Median(gSamples[name]) : gBest[name];
  return Measured(value, rows->second, kRows,
                  failure == gFailure.end() ? std::string() : failure->second);
}

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// --- The readers -------------------------------------------------------------------------------

std::unique_ptr<velmor::TSqlTable> OpenTable(velmor::TMariaDBDataSource& ds) {
  auto table = std::make_unique<velmor::TSqlTable>();
  table->Create(&ds, "contatos");
  if (!table->Open()) return nullptr;
  return table;
}

// The floor of the open and of the sort: every row of cSql, kept as measurement cName.
void BM_FloorRead(benchmark::State& state, const char* cSql, const char* cName) {
  MYSQL* m = ConnectFloor(gDatabase);
  if (m == nullptr) {
    state.SkipWithError("no connection");
    return;
  }
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const FloorRows contacts = FloorRead(m, cSql, kRows);
    Keep(state, cName, SecondsSince(t0), static_cast<long long>(contacts.size()));
  }
  mysql_close(m);
}

void BM_OpenVelmor(benchmark::State& state) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<velmor::TSqlTable> table = OpenTable(*gSource);
    const double seconds = SecondsSince(t0);
    Keep(state, "open_velmor", seconds, table ? table->RecCount() : 0,
         table ? std::string() : "open failed: " + gSource->cLastError);
  }
}

using QtRows = std::vector<std::pair<QVariant, QVariant>>;

// Every row of kSelect through QSqlQuery, forward-only, each row's two values kept in rows;
// the rows it read.
long long QtRead(QSqlDatabase& db, QtRows& rows) {
  QSqlQuery query(db);
  query.setForwardOnly(true);
  if (!query.exec(QString::fromLatin1(kSelect))) return 0;
  while (query.next())
    rows.emplace_back(query.value(0), query.value(1));
  return static_cast<long long>(rows.size());
}

void BM_OpenQt(benchmark::State& state) {
  QSqlDatabase db = velmor::bench::ConnectQt(QStringLiteral("sqlbench"), gDatabase);
  if (!db.isOpen()) {
    state.SkipWithError("QMYSQL did not connect");
    return;
  }
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    QtRows rows;
    const long long nRows = QtRead(db, rows);
    Keep(state, "open_qt", SecondsSince(t0), nRows);
  }
  db.close();
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(QStringLiteral("sqlbench"));  // made anew by each repetition
}

// Times op on one contact table, opened before the first iteration, as measurement cName.
// op answers the rows its work covered, or a failure.
template <typename Op>
void TimeOnOpenTable(benchmark::State& state, const char* cName, Op op) {
  std::unique_ptr<velmor::TSqlTable> table = OpenTable(*gSource);
  if (!table) {
    state.SkipWithError("open failed");
    return;
  }
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::string failure;
    const long long rows = op(*table, failure);
    Keep(state, cName, SecondsSince(t0), rows, failure);
  }
}

// A locate of cExpr on the open table, which must land on row nWanted (0: any row).
long long LocateOn(velmor::TSqlTable& table, const char* cExpr, long long nWanted,
                   std::string& failure) {
  if (!table.Locate(cExpr)) {
    failure = "nothing found";
  } else if (nWanted > 0 && table.Recno() != nWanted) {
    failure = "found row " + std::to_string(table.Recno()) + ", not " + std::to_string(nWanted);
  }
  return table.RecCount();
}

void BM_LocateVelmor(benchmark::State& state, const char* cExpr, long long nWanted,
                     const char* cName) {
  TimeOnOpenTable(state, cName, [&](velmor::TSqlTable& table, std::string& failure) {
    return LocateOn(table, cExpr, nWanted, failure);
  });
}

// A Windows-1252 byte as the table's collation (latin1_swedish_ci) compares it in LIKE:
// letters in either case alike, and the accented letters alike with their plain letter,
// except those that collation keeps apart (Ä and Æ, Ö and Ø, Å), and Ü and Ý alike with Y.
unsigned char Folded(unsigned char c) {
  static const auto table = [] {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
      t[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i - 'A' + 'a' : i);
    const auto same = [&t](const char* cBytes, char cAs) {
      for (const char* b = cBytes; *b != 0; ++b) {
        const auto upper = static_cast<unsigned char>(*b);
        t[upper] = static_cast<unsigned char>(cAs);
        t[upper + 0x20] = static_cast<unsigned char>(cAs);  // the small letter
      }
    };
    same("\xC0\xC1\xC2\xC3", 'a');
    same("\xC7", 'c');
    same("\xC8\xC9\xCA\xCB", 'e');
    same("\xCC\xCD\xCE\xCF", 'i');
    same("\xD1", 'n');
    same("\xD2\xD3\xD4\xD5", 'o');
    same("\xD9\xDA\xDB", 'u');
    same("\xDC\xDD", 'y');
    same("\xC4\xC6", '\xE4');
    same("\xD6\xD8", '\xF6');
    same("\xC5", '\xE5');
    t[0xFF] = 'y';
    return t;
  }();
  return table[c];
}

// The first row held that a condition of the form NOME LIKE '<text>%' or '%<text>%'
// matches (1-based, 0 for none), the way a C++ program holding the names would find it:
// comparing the bytes as the table's collation does.
long long ScanNames(const FloorRows& held, const char* cExpr) {
  const std::string expr(cExpr);
  const std::size_t open = expr.find('\'') + 1;
  const std::size_t close = expr.rfind('\'');
  std::string pattern = expr.substr(open, close - open);
  const bool anywhere = !pattern.empty() && pattern.front() == '%';
  if (anywhere) pattern.erase(0, 1);
  if (!pattern.empty() && pattern.back() == '%') pattern.pop_back();
  for (char& c : pattern)
    c = static_cast<char>(Folded(static_cast<unsigned char>(c)));
  const auto same = [&](std::string_view name, std::size_t at) {
    for (std::size_t i = 0; i < pattern.size(); ++i)
      if (Folded(static_cast<unsigned char>(name[at + i])) !=
          static_cast<unsigned char>(pattern[i]))
        return false;
    return true;
  };
  for (std::size_t k = 0; k < held.size(); ++k) {
    const std::string_view name = held.Name(k);
    if (name.size() < pattern.size()) continue;
    const std::size_t last = anywhere ? name.size() - pattern.size() : 0;
    for (std::size_t at = 0; at <= last; ++at)
      if (same(name, at)) return static_cast<long long>(k) + 1;
  }
  return 0;
}

// The order of the rows held as an ORDER BY: the key's when they came in key order, else
// the name's (with the key after it, as the server sends equal names).
std::string HeldOrder(const FloorRows& held) {
  for (std::size_t k = 1; k < held.size(); ++k)
    if (held.rows[k].codigo < held.rows[k - 1].codigo) return " ORDER BY NOME, CODIGO";
  return " ORDER BY CODIGO";
}

// The floor of a locate: the faster of (1) the first matching key in the order the rows
// are held, one row asked for with LIMIT 1, then that key among the keys held, and (2) a
// scan of the names held. Both must land on the same row. The rows held are read once,
// before the first iteration, as the dataset's are.
void BM_LocateClient(benchmark::State& state, const char* cExpr, long long nWanted,
                     const char* cName) {
  MYSQL* m = ConnectFloor(gDatabase);
  if (m == nullptr) {
    state.SkipWithError("no connection");
    return;
  }
  const FloorRows held = FloorRead(m, kSelect, kRows);
  const std::string sql = KeysStatement(cExpr) + HeldOrder(held) + " LIMIT 1";
  for (auto _ : state) {
    std::string failure;
    auto t0 = std::chrono::steady_clock::now();
    std::int32_t key = 0;
    bool found = false;
    if (mysql_real_query(m, sql.data(), sql.size()) != 0) failure = mysql_error(m);
    MYSQL_RES* res = failure.empty() ? mysql_use_result(m) : nullptr;
    if (res != nullptr) {
      while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* len = mysql_fetch_lengths(res);
        if (row[0] != nullptr)
          found = std::from_chars(row[0], row[0] + len[0], key).ec == std::errc{};
      }
      mysql_free_result(res);
    }
    long long hit = 0;
    for (std::size_t k = 0; found && k < held.size() && hit == 0; ++k)
      if (held.rows[k].codigo == key) hit = static_cast<long long>(k) + 1;
    const double limited = SecondsSince(t0);
    t0 = std::chrono::steady_clock::now();
    const long long scanned = ScanNames(held, cExpr);
    const double scan = SecondsSince(t0);
    if (failure.empty() && hit == 0) failure = "nothing found";
    if (failure.empty() && scanned != hit) {
      failure = "the scan found row " + std::to_string(scanned) + ", the query row " +
                std::to_string(hit);
    }
    if (failure.empty() && nWanted > 0 && hit != nWanted) {
      failure = "found row " + std::to_string(hit) + ", not " + std::to_string(nWanted);
    }
    gSamples[std::string(cName) + "_limit"].push_back(limited);
    gSamples[std::string(cName) + "_scan"].push_back(scan);
    Keep(state, cName, std::min(limited, scan), static_cast<long long>(held.size()), failure);
  }
  mysql_close(m);
}

BENCHMARK_CAPTURE(BM_FloorRead, open, kSelect, "open_floor")
    ->Name("open_1M/floor")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenVelmor)
    ->Name("open_1M/velmor")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenQt)
    ->Name("open_1M/qsqlquery")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LocateClient, prefix, kLocateExpr, 0, "locate_client")
    ->Name("locate_prefix/client_library")
    ->UseManualTime()
    ->Iterations(kLocates)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LocateVelmor, prefix, kLocateExpr, 0, "locate_velmor")
    ->Name("locate_prefix/velmor")
    ->UseManualTime()
    ->Iterations(kLocates)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LocateClient, late, kLateExpr, kRows, "late_client")
    ->Name("locate_late_match_1M/client_library")
    ->UseManualTime()
    ->Iterations(kLateLocates)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LocateVelmor, late, kLateExpr, kRows, "late_velmor")
    ->Name("locate_late_match_1M/velmor")
    ->UseManualTime()
    ->Iterations(kLateLocates)
    ->Unit(benchmark::kMillisecond);

// --- The cold first reads, each in a child process of its own -----------------------------------

// The resident set's growth since before, per row of the report.
void NoteBytes(ChildReport& r, std::size_t before) {
  if (r.rows > 0) {
    r.bytesPerRow = static_cast<double>(ResidentBytes() - before) / static_cast<double>(r.rows);
  }
}

// NOTE: each child measures while the rows are held and exits without releasing them.
void ColdOpenFloor(ChildReport& r) {
  const std::size_t before = ResidentBytes();
  MYSQL* m = ConnectFloor(gDatabase);
  if (m == nullptr) return velmor::bench::Fail(r, "no connection");
  const auto t0 = std::chrono::steady_clock::now();
  auto* contacts = new FloorRows(FloorRead(m, kSelect, kRows));
  r.seconds = SecondsSince(t0);
  r.rows = static_cast<long long>(contacts->size());
  NoteBytes(r, before);
}

// A data source of its own for a child: the parent's connection is not the child's to use.
velmor::TMariaDBDataSource* ChildSource(ChildReport& r) {
  auto* ds = new velmor::TMariaDBDataSource;
  velmor::bench::UseBenchServer(*ds);
  if (!ds->Connect({.cDatabase = gDatabase})) {
    velmor::bench::Fail(r, "no connection: " + ds->cLastError);
    return nullptr;
  }
  return ds;
}

void ColdOpenVelmor(ChildReport& r) {
  const std::size_t before = ResidentBytes();
  velmor::TMariaDBDataSource* ds = ChildSource(r);
  if (ds == nullptr) return;
  const auto t0 = std::chrono::steady_clock::now();
  auto* table = new velmor::TSqlTable;
  table->Create(ds, "contatos");
  const bool opened = table->Open();
  r.seconds = SecondsSince(t0);
  if (!opened) return velmor::bench::Fail(r, "open failed: " + ds->cLastError);
  r.rows = table->RecCount();
  NoteBytes(r, before);
}

void ColdOpenQt(ChildReport& r) {
  const std::size_t before = ResidentBytes();
  QSqlDatabase db = velmor::bench::ConnectQt(QStringLiteral("sqlbench_cold"), gDatabase);
  if (!db.isOpen()) return velmor::bench::Fail(r, "QMYSQL did not connect");
  const auto t0 = std::chrono::steady_clock::now();
  auto* rows = new QtRows;
  r.rows = QtRead(db, *rows);
  r.seconds = SecondsSince(t0);
  NoteBytes(r, before);
}

// The first sort after the start-up's open, done by a C++ program on the rows it holds: a
// plain sort by the names' bytes (the key after the name), the rows moved into that order.
void ColdSortFloor(ChildReport& r) {
  MYSQL* m = ConnectFloor(gDatabase);
  if (m == nullptr) return velmor::bench::Fail(r, "no connection");
  auto* held = new FloorRows(FloorRead(m, kSelect, kRows));
  mysql_close(m);
  const auto t0 = std::chrono::steady_clock::now();
  std::sort(held->rows.begin(), held->rows.end(),
            [held](const FloorRows::Row& a, const FloorRows::Row& b) {
              const auto name = [held](const FloorRows::Row& row) {
                return row.length < 0 ? std::string_view()
                                      : std::string_view(held->names.data() + row.offset,
                                                         static_cast<std::size_t>(row.length));
              };
              const int order = name(a).compare(name(b));
              return order != 0 ? order < 0 : a.codigo < b.codigo;
            });
  r.seconds = SecondsSince(t0);
  r.rows = static_cast<long long>(held->size());
}

void ColdSortVelmor(ChildReport& r) {
  velmor::TMariaDBDataSource* ds = ChildSource(r);
  if (ds == nullptr) return;
  auto* table = new velmor::TSqlTable;
  table->Create(ds, "contatos");
  if (!table->Open()) return velmor::bench::Fail(r, "open failed: " + ds->cLastError);
  const auto t0 = std::chrono::steady_clock::now();
  const bool sorted = table->Sort("NOME");
  r.seconds = SecondsSince(t0);
  if (!sorted) return velmor::bench::Fail(r, "sort failed: " + ds->cLastError);
  r.rows = table->RecCount();
}

void PrintCold(const char* cName, const ChildReport& r) {
  std::printf("%-22s %10.3f s %10.1f bytes/row %9lld rows %s\n", cName, r.seconds, r.bytesPerRow,
              r.rows, r.failure);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Pending window messages are let through between batches, as in the program.
  velmor::Platform().processMessages = [] { QCoreApplication::processEvents(); };
  benchmark::Initialize(&argc, argv);

  gDatabase = "velmor_sqlbench_" + std::to_string(getpid());
  velmor::TMariaDBDataSource source;
  if (!velmor::bench::ConnectBenchServer(source)) return 1;
  gSource = &source;
  // "Marcos" and "Mariana" give the locate of MAR% its hits among the first names; the last
  // row alone has the name the late locate looks for.
  std::vector<std::string> names = velmor::bench::ContactNames(kRows, {"Marcos", "Mariana"});
  names.back() = kLateName;
  const bool ready = velmor::bench::CreateContactTable(source, gDatabase, names);
  ChildReport openFloor, openVelmor, openQt, sortFloor, sortVelmor;
  if (ready) {
    {
      QSqlDatabase db = velmor::bench::ConnectQt(QStringLiteral("sqlbench_charset"), gDatabase);
      velmor::bench::PrintQtNature(db);
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sqlbench_charset"));
    const std::vector<ChildReport> open =
        velmor::bench::ColdMedians({{"open velmor", ColdOpenVelmor},
                                    {"open floor", ColdOpenFloor},
                                    {"open qsqlquery", ColdOpenQt}});
    openVelmor = open[0];
    openFloor = open[1];
    openQt = open[2];
    const std::vector<ChildReport> sort = velmor::bench::ColdMedians(
        {{"sort velmor", ColdSortVelmor}, {"sort floor", ColdSortFloor}});
    sortVelmor = sort[0];
    sortFloor = sort[1];
    benchmark::RunSpecifiedBenchmarks();
  } else {
    std::fprintf(stderr, "could not fill the table: %s\n", source.cLastError.c_str());
  }
  static_cast<void>(source.Execute("DROP DATABASE IF EXISTS " + gDatabase));
  benchmark::Shutdown();
  if (!ready) return 1;

  std::printf("\ncold first reads, the median of fresh processes:\n");
  PrintCold("open velmor", openVelmor);
  PrintCold("open floor", openFloor);
  PrintCold("open qsqlquery", openQt);
  PrintCold("sort velmor", sortVelmor);
  PrintCold("sort floor", sortFloor);
  std::printf("\nbest of the reads in one process:\n%-16s %10s\n", "measurement", "seconds");
  for (const auto& [name, seconds] : gBest)
    std::printf("%-16s %10.3f\n", name.c_str(), seconds);
  std::printf(
      "locate medians: velmor %.4f s, floor %.4f s (ordered LIMIT 1 %.4f s, scan of the names "
      "held %.4f s)\n",
      Median(gSamples["locate_velmor"]), Median(gSamples["locate_client"]),
      Median(gSamples["locate_client_limit"]), Median(gSamples["locate_client_scan"]));
  std::printf(
      "late locate medians: velmor %.4f s, floor %.4f s (ordered LIMIT 1 %.4f s, scan of the "
      "names held %.4f s)\n",
      Median(gSamples["late_velmor"]), Median(gSamples["late_client"]),
      Median(gSamples["late_client_limit"]), Median(gSamples["late_client_scan"]));

  using velmor::bench::BytesOf;
  using velmor::bench::TimeOf;
  RatioOf("open_1M_time_vs_floor", TimeOf(openVelmor, kRows), TimeOf(openFloor, kRows), 1.3);
  RatioOf("open_1M_time_vs_qt", TimeOf(openVelmor, kRows), TimeOf(openQt, kRows), 0.8);
  RatioOf("open_1M_bytes_vs_floor", BytesOf(openVelmor, kRows), BytesOf(openFloor, kRows), 1.1);
  RatioOf("locate_prefix_time", WarmSide("locate_velmor", true), WarmSide("locate_client", true),
          1.1);
  RatioOf("locate_late_match_1M", WarmSide("late_velmor", true), WarmSide("late_client", true),
          1.1);
  RatioOf("sort_1M_time", TimeOf(sortVelmor, kRows), TimeOf(sortFloor, kRows), 1.3);
  return 0;
}
