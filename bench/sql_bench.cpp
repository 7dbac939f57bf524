// The contact table's dataset over a 1,000,000-row table, side by side with its peers in
// one run:
//   (a) opening: TSqlTable Open of every row, against the floor (a plain loop on the client
//       library keeping each row as {int, std::string}) and Qt's QSqlQuery over QMYSQL
//       (forward-only, each row's two QVariants kept);
//   (b) bytes held per row after the open (growth of the resident set / rows), each reader
//       measured in a fresh child process so that no memory freed earlier is reused;
//   (c) a locate of NOME LIKE 'MAR%' that the server evaluates, against the same statement
//       read through the client library directly (median of 200);
//   (d) sorting by NOME (a new read), against the floor reading the same ordered statement.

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
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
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

using velmor::bench::ConnectFloor;
using velmor::bench::Contact;
using velmor::bench::FloorRead;
using velmor::bench::Ratio;
using velmor::bench::SecondsSince;

constexpr int kRows = 1000000;
constexpr int kLocates = 200;
constexpr const char* kSelect = "SELECT * FROM contatos";
constexpr const char* kOrdered = "SELECT * FROM contatos ORDER BY NOME";
constexpr const char* kLocateExpr = "NOME LIKE 'MAR%'";
constexpr const char* kLocateSelect = "SELECT IF( NOME LIKE 'MAR%', 1, 0 ) FROM contatos";

std::string gDatabase;
velmor::TMariaDBDataSource* gSource = nullptr;

// Best wall time of each measurement, and every sample of the locates.
std::map<std::string, double> gBest;
std::map<std::string, std::vector<double>> gSamples;

// The iteration's time, kept under name as well.
void Keep(benchmark::State& state, const std::string& name, double seconds) {
  state.SetIterationTime(seconds);
  auto [it, added] = gBest.try_emplace(name, seconds);
  if (!added) it->second = std::min(it->second, seconds);
  gSamples[name].push_back(seconds);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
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
    std::vector<Contact> contacts = FloorRead(m, cSql);
    Keep(state, cName, SecondsSince(t0));
    if (contacts.size() != kRows) state.SkipWithError("rows missing");
  }
  mysql_close(m);
}

void BM_OpenVelmor(benchmark::State& state) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<velmor::TSqlTable> table = OpenTable(*gSource);
    Keep(state, "open_velmor", SecondsSince(t0));
    if (!table || table->RecCount() != kRows) state.SkipWithError(gSource->cLastError.c_str());
  }
}

void BM_OpenQt(benchmark::State& state) {
  QSqlDatabase db = velmor::bench::ConnectQt(QStringLiteral("sqlbench"), gDatabase);
  if (!db.isOpen()) {
    state.SkipWithError("QMYSQL did not connect");
    return;
  }
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::pair<QVariant, QVariant>> rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.exec(QString::fromLatin1(kSelect));
    while (query.next())
      rows.emplace_back(query.value(0), query.value(1));
    Keep(state, "open_qt", SecondsSince(t0));
    if (rows.size() != kRows) state.SkipWithError("rows missing");
  }
  db.close();
}

// Times op on one contact table, opened before the first iteration, as measurement cName;
// an iteration where op answers false fails the run with cFailure.
template <typename Op>
void TimeOnOpenTable(benchmark::State& state, const char* cName, const char* cFailure, Op op) {
  std::unique_ptr<velmor::TSqlTable> table = OpenTable(*gSource);
  if (!table) {
    state.SkipWithError("open failed");
    return;
  }
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = op(*table);
    Keep(state, cName, SecondsSince(t0));
    if (!ok) state.SkipWithError(cFailure);
  }
}

void BM_LocateVelmor(benchmark::State& state) {
  TimeOnOpenTable(state, "locate_velmor", "nothing found",
                  [](velmor::TSqlTable& table) { return table.Locate(kLocateExpr); });
}

void BM_LocateClient(benchmark::State& state) {
  MYSQL* m = ConnectFloor(gDatabase);
  if (m == nullptr) {
    state.SkipWithError("no connection");
    return;
  }
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    // The answers are kept, as a continued search needs them.
    std::vector<char> answers;
    mysql_real_query(m, kLocateSelect, std::strlen(kLocateSelect));
    MYSQL_RES* res = mysql_use_result(m);
    while (MYSQL_ROW row = mysql_fetch_row(res))
      answers.push_back(row[0][0]);
    mysql_free_result(res);
    const auto hit = std::find(answers.begin(), answers.end(), '1');
    Keep(state, "locate_client", SecondsSince(t0));
    if (hit == answers.end()) state.SkipWithError("nothing found");
  }
  mysql_close(m);
}

void BM_SortVelmor(benchmark::State& state) {
  // Every Sort is a new read, even of the order it already has.
  TimeOnOpenTable(state, "sort_velmor", "sort failed", [](velmor::TSqlTable& table) {
    return table.Sort("NOME") && table.RecCount() == kRows;
  });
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
BENCHMARK(BM_LocateClient)
    ->Name("locate_prefix/client_library")
    ->UseManualTime()
    ->Iterations(kLocates)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateVelmor)
    ->Name("locate_prefix/velmor")
    ->UseManualTime()
    ->Iterations(kLocates)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FloorRead, sort, kOrdered, "sort_floor")
    ->Name("sort_1M/floor")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortVelmor)
    ->Name("sort_1M/velmor")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

// --- Bytes per row ------------------------------------------------------------------------------

// Runs fn in a child process made for it and answers the growth of the child's resident set
// while fn holds its rows, per row; -1 when the child failed.
double BytesPerRowInChild(const std::function<std::size_t()>& fn) {
  int pipeFd[2];
  if (::pipe(pipeFd) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFd[0]);
    // Memory the parent freed goes back to the system first, so it is not counted as free
    // room that the rows fill without growing the resident set.
    malloc_trim(0);
    const std::size_t before = ResidentBytes();
    const std::size_t rows = fn();
    double perRow = -1;
    if (rows > 0)
      perRow = static_cast<double>(ResidentBytes() - before) / static_cast<double>(rows);
    const ssize_t written = ::write(pipeFd[1], &perRow, sizeof perRow);
    ::_exit(written == sizeof perRow ? 0 : 1);
  }
  ::close(pipeFd[1]);
  double perRow = -1;
  if (::read(pipeFd[0], &perRow, sizeof perRow) != sizeof perRow) perRow = -1;
  ::close(pipeFd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return perRow;
}

// NOTE: each child measures while the rows are held and exits without releasing them.
std::size_t HoldFloorRows() {
  MYSQL* m = ConnectFloor(gDatabase);
  if (m == nullptr) return 0;
  auto* contacts = new std::vector<Contact>(FloorRead(m, kSelect));
  return contacts->size();
}

std::size_t HoldVelmorRows() {
  auto* ds = new velmor::TMariaDBDataSource;
  velmor::bench::UseBenchServer(*ds);
  if (!ds->Connect({.cDatabase = gDatabase})) return 0;
  auto* table = new velmor::TSqlTable;
  table->Create(ds, "contatos");
  if (!table->Open()) return 0;
  return static_cast<std::size_t>(table->RecCount());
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
  // "Marcos" and "Mariana" give the locate of MAR% its hits among the first names.
  const bool ready = velmor::bench::CreateContactTable(
      source, gDatabase, velmor::bench::ContactNames(kRows, {"Marcos", "Mariana"}));
  double floorBytes = -1, velmorBytes = -1;
  if (ready) {
    floorBytes = BytesPerRowInChild(HoldFloorRows);
    velmorBytes = BytesPerRowInChild(HoldVelmorRows);
    benchmark::RunSpecifiedBenchmarks();
  } else {
    std::fprintf(stderr, "could not fill the table: %s\n", source.cLastError.c_str());
  }
  static_cast<void>(source.Execute("DROP DATABASE IF EXISTS " + gDatabase));
  benchmark::Shutdown();
  if (!ready) return 1;

  const double locateVelmor = Median(gSamples["locate_velmor"]);
  const double locateClient = Median(gSamples["locate_client"]);
  std::printf("\n%-16s %10s\n", "measurement", "seconds");
  for (const auto& [name, seconds] : gBest)
    std::printf("%-16s %10.3f\n", name.c_str(), seconds);
  std::printf("locate medians: velmor %.4f s, client library %.4f s\n", locateVelmor, locateClient);
  std::printf("bytes per row held: velmor %.1f, floor %.1f\n", velmorBytes, floorBytes);
  Ratio("open_1M_time_vs_floor", gBest["open_velmor"] / gBest["open_floor"], 1.3);
  Ratio("open_1M_time_vs_qt", gBest["open_velmor"] / gBest["open_qt"], 0.8);
  Ratio("open_1M_bytes_vs_floor", velmorBytes / floorBytes, 1.5);
  Ratio("locate_prefix_time", locateVelmor / locateClient, 1.1);
  Ratio("sort_1M_time", gBest["sort_velmor"] / gBest["sort_floor"], 1.3);
  return 0;
}
