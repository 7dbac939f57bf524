// Reading every row of a 1,000,000-row contact table into memory, four ways in one run:
//   velmor  the data source's read as the SQL record store makes it (SQLPrepare, SQLGetRows
//           in batches of 1024 into packed rows: the codes in an integer array, the names in
//           one byte arena), SQLFinalize
//   floor   a plain loop on the client library (mysql_use_result), the rows in a vector
//           reserved for all of them, the names in one byte arena (offset and length)
//   qt      QSqlQuery over the QMYSQL driver, forward-only, each row's two QVariants kept
//   client  the mariadb command-line client, --batch --quick, output to /dev/null
// Beside them, without a ratio, Execute into an array of row arrays of values: the generic
// answer for small results, one value per cell.
// Time is wall time of the whole read; bytes held are the heap bytes in use (malloc's own
// count, chunk overhead included) while the rows are kept, per row.
// The ratios are of the cold first read: the median of five fresh child processes per
// reader, each with a connection of its own as the program's start-up meets it, the readers
// taken in turn. The best of five reads in one process follows in the table, without a
// ratio: later reads reuse memory the allocator kept on one side only, so it compares unlike
// work.
// A side that failed or read fewer rows than the table holds gets a "no ratio" line.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <mysql.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "ContactTable.h"
#include "core/FirstRunDefaults.h"
#include "core/Platform.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "data/mariadb/PackedRows.h"

namespace {

using velmor::Value;
using velmor::bench::ChildReport;
using velmor::bench::HeapInUse;
using velmor::bench::Measured;
using velmor::bench::RatioOf;
using velmor::bench::SecondsSince;
using velmor::bench::Side;

constexpr int kRows = 1000000;
constexpr const char* kSelect = "SELECT CODIGO, NOME FROM contatos";

std::string gDatabase;

// --- The readers ----------------------------------------------------------------------------
// Each one reads every row, keeps them, calls `held` with the row count while it still
// keeps them, then lets them go. It answers the seconds the read took.

using Held = std::function<void(std::size_t nRows)>;

velmor::TMariaDBDataSource* gSource = nullptr;
MYSQL* gFloorConnection = nullptr;
// The name of the QMYSQL connection the Qt reader uses.
QString gQtConnection = QStringLiteral("bench");

double ReadWithVelmor(const Held& held) {
  const auto t0 = std::chrono::steady_clock::now();
  velmor::PackedRows rows;
  const velmor::ResultHandle h = gSource->SQLPrepare(kSelect);
  int rc = h == 0 ? 1 : 0;
  while (rc == 0)
    rc = gSource->SQLGetRows(h, rows, 1024);
  static_cast<void>(gSource->SQLFinalize(h));
  const double seconds = SecondsSince(t0);
  if (rc > 0) std::fprintf(stderr, "velmor: %s\n", gSource->cLastError.c_str());
  held(rows.Rows());
  return seconds;
}

double ReadWithVelmorValues(const Held& held) {
  const auto t0 = std::chrono::steady_clock::now();
  Value rows;
  const bool ok = gSource->Execute(kSelect, {}, &rows);
  const double seconds = SecondsSince(t0);
  if (!ok) std::fprintf(stderr, "velmor: %s\n", gSource->cLastError.c_str());
  held(rows.Len());
  return seconds;
}

double ReadWithFloor(const Held& held) {
  const auto t0 = std::chrono::steady_clock::now();
  const velmor::bench::FloorRows contacts =
      velmor::bench::FloorRead(gFloorConnection, kSelect, kRows);
  const double seconds = SecondsSince(t0);
  held(contacts.size());
  return seconds;
}

double ReadWithQt(const Held& held) {
  QSqlDatabase db = QSqlDatabase::database(gQtConnection);
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::pair<QVariant, QVariant>> rows;
  QSqlQuery query(db);
  query.setForwardOnly(true);
  query.exec(QString::fromLatin1(kSelect));
  while (query.next())
    rows.emplace_back(query.value(0), query.value(1));
  const double seconds = SecondsSince(t0);
  // NOTE: while the query lives: its driver keeps the whole result itself.
  held(rows.size());
  return seconds;
}

// Which connection a reader needs.
enum class Reader { Velmor, Floor, Qt };

// The cold first read of a reader, run in a child process of its own: its time, its rows and
// the heap bytes per row it holds.
// NOTE: the child connects anew; the parent's connections are not the child's to use, and
// are left untouched (closing them here would end the parent's sessions too).
void ColdRead(ChildReport& r, Reader reader, double (*read)(const Held&)) {
  if (reader == Reader::Velmor) {
    auto* ds = new velmor::TMariaDBDataSource;
    velmor::bench::UseBenchServer(*ds);
    if (!ds->Connect({.cDatabase = gDatabase})) {
      return velmor::bench::Fail(r, "no connection: " + ds->cLastError);
    }
    gSource = ds;
  } else if (reader == Reader::Floor) {
    gFloorConnection = velmor::bench::ConnectFloor(gDatabase);
    if (gFloorConnection == nullptr) return velmor::bench::Fail(r, "no connection");
  } else {
    gQtConnection = QStringLiteral("bench_cold");
    if (!velmor::bench::ConnectQt(gQtConnection, gDatabase).isOpen()) {
      return velmor::bench::Fail(r, "QMYSQL did not connect");
    }
  }
  const std::size_t before = HeapInUse();
  r.seconds = read([&](std::size_t nRows) {
    r.rows = static_cast<long long>(nRows);
    if (nRows > 0) {
      r.bytesPerRow = static_cast<double>(HeapInUse() - before) / static_cast<double>(nRows);
    }
  });
}

template <double (*Read)(const Held&)>
void BM_Read(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t rows = 0;
    state.SetIterationTime(Read([&](std::size_t nRows) { rows = nRows; }));
    if (rows != kRows) state.SkipWithError("rows missing");
  }
}

// Writes the client's option file with the password, readable by its owner only from the
// moment it exists.
bool WriteClientOptions(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  const std::string text = std::string("[client]\nhost=127.0.0.1\nprotocol=TCP\nuser=") +
                           velmor::firstrun::kUser + "\npassword=" + velmor::firstrun::kPassword +
                           "\n";
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

void BM_MariadbClient(benchmark::State& state) {
  const std::string options = "/tmp/velmor_bench_client_" + std::to_string(getpid()) + ".cnf";
  if (!WriteClientOptions(options)) {
    state.SkipWithError("cannot write the client's option file");
    return;
  }
  const std::string command = "mariadb --defaults-extra-file=" + options + " --batch --quick -D " +
                              gDatabase + " -e \"" + kSelect + "\" > /dev/null";
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    state.SetIterationTime(SecondsSince(t0));
    if (status != 0) state.SkipWithError("the mariadb client failed");
  }
  std::remove(options.c_str());
}

// The best time of the runs of that name, as one side of a comparison: failed when any of
// them reported an error (a read that came back short does) or none ran.
Side BestSeconds(const std::vector<benchmark::BenchmarkReporter::Run>& runs,
                 const std::string& name) {
  double best = 0;
  std::string failure;
  for (const auto& run : runs) {
    if (run.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration) continue;
    if (run.benchmark_name().rfind(name, 0) != 0) continue;
    if (run.error_occurred && failure.empty()) failure = run.error_message;
    const double seconds = run.GetAdjustedRealTime() / 1e3;  // reported in milliseconds
    if (best == 0 || seconds < best) best = seconds;
  }
  return Measured(best, 0, 0, failure);
}

// Prints as usual and keeps every run for the ratios.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  KeepingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    kept.insert(kept.end(), runs.begin(), runs.end());
    ConsoleReporter::ReportRuns(runs);
  }
  std::vector<Run> kept;
};

bool ConnectPeers() {
  gFloorConnection = velmor::bench::ConnectFloor(gDatabase);
  if (gFloorConnection == nullptr) return false;
  if (!velmor::bench::ConnectQt(QStringLiteral("bench"), gDatabase).isOpen()) {
    std::fprintf(stderr, "QMYSQL did not connect\n");
    return false;
  }
  return true;
}

}  // namespace

BENCHMARK(BM_Read<ReadWithFloor>)
    ->Name("fetch_1M/floor")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read<ReadWithVelmor>)
    ->Name("fetch_1M/velmor")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read<ReadWithVelmorValues>)
    ->Name("fetch_1M/velmor_value_rows")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read<ReadWithQt>)
    ->Name("fetch_1M/qsqlquery")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MariadbClient)
    ->Name("fetch_1M/mariadb_client")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Pending window messages are let through every 256 rows, as in the program.
  velmor::Platform().processMessages = [] { QCoreApplication::processEvents(); };
  benchmark::Initialize(&argc, argv);

  gDatabase = "velmor_bench_" + std::to_string(getpid());
  velmor::TMariaDBDataSource source;
  if (!velmor::bench::ConnectBenchServer(source)) return 1;
  gSource = &source;
  bool ready =
      velmor::bench::CreateContactTable(source, gDatabase, velmor::bench::ContactNames(kRows)) &&
      ConnectPeers();
  ChildReport velmorCold, floorCold, qtCold, valuesCold;
  KeepingReporter reporter;
  if (ready) {
    QSqlDatabase qt = QSqlDatabase::database(gQtConnection);
    velmor::bench::PrintQtNature(qt);
    const std::vector<ChildReport> cold = velmor::bench::ColdMedians({
        {"velmor", [](ChildReport& r) { ColdRead(r, Reader::Velmor, &ReadWithVelmor); }},
        {"floor", [](ChildReport& r) { ColdRead(r, Reader::Floor, &ReadWithFloor); }},
        {"qsqlquery", [](ChildReport& r) { ColdRead(r, Reader::Qt, &ReadWithQt); }},
        {"velmor value rows",
         [](ChildReport& r) { ColdRead(r, Reader::Velmor, &ReadWithVelmorValues); }},
    });
    velmorCold = cold[0];
    floorCold = cold[1];
    qtCold = cold[2];
    valuesCold = cold[3];
    benchmark::RunSpecifiedBenchmarks(&reporter);
  } else {
    std::fprintf(stderr, "could not fill the table: %s\n", source.cLastError.c_str());
  }
  QSqlDatabase::database(QStringLiteral("bench")).close();
  QSqlDatabase::removeDatabase(QStringLiteral("bench"));
  if (gFloorConnection != nullptr) mysql_close(gFloorConnection);
  static_cast<void>(source.Execute("DROP DATABASE IF EXISTS " + gDatabase));
  benchmark::Shutdown();
  if (!ready) return 1;

  const Side floorWarm = BestSeconds(reporter.kept, "fetch_1M/floor");
  const Side velmorWarm = BestSeconds(reporter.kept, "fetch_1M/velmor");
  const Side qtWarm = BestSeconds(reporter.kept, "fetch_1M/qsqlquery");
  const Side clientWarm = BestSeconds(reporter.kept, "fetch_1M/mariadb_client");
  const Side valuesWarm = BestSeconds(reporter.kept, "fetch_1M/velmor_value_rows");
  std::printf("\n%-16s %12s %12s %12s %s\n", "reader", "cold s", "bytes/row", "best warm s",
              "failure");
  const struct {
    const char* name;
    const ChildReport& cold;
    const Side& warm;
  } lines[] = {{"velmor", velmorCold, velmorWarm},
               {"floor", floorCold, floorWarm},
               {"qsqlquery", qtCold, qtWarm},
               {"velmor values", valuesCold, valuesWarm}};
  for (const auto& l : lines) {
    std::printf("%-16s %12.3f %12.1f %12.3f %s\n", l.name, l.cold.seconds, l.cold.bytesPerRow,
                l.warm.value, l.cold.failure);
  }
  std::printf("%-16s %12s %12s %12.3f %s\n", "mariadb client", "-", "-", clientWarm.value,
              clientWarm.failure.c_str());
  using velmor::bench::BytesOf;
  using velmor::bench::TimeOf;
  RatioOf("fetch_1M_time_vs_floor", TimeOf(velmorCold, kRows), TimeOf(floorCold, kRows), 1.3);
  RatioOf("fetch_1M_time_vs_qt", TimeOf(velmorCold, kRows), TimeOf(qtCold, kRows), 0.8);
  RatioOf("fetch_1M_bytes_vs_floor", BytesOf(velmorCold, kRows), BytesOf(floorCold, kRows), 1.5);
  return 0;
}
