// Reading every row of a 1,000,000-row contact table into memory, four ways in one run:
//   velmor  TMariaDBDataSource::Execute into a row array of values
//   floor   a plain loop on the client library (mysql_use_result), each row kept as
//           {int, std::string} in a std::vector
//   qt      QSqlQuery over the QMYSQL driver, forward-only, each row's two QVariants kept
//   client  the mariadb command-line client, --batch --quick, output to /dev/null
// Time is wall time of the whole read; bytes held are the heap bytes in use (malloc's own
// count, chunk overhead included) while the rows are kept, per row.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <mysql.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/Cp1252.h"
#include "core/FirstRunDefaults.h"
#include "core/Platform.h"
#include "data/MariaDBDataSource.h"
#include "data/SqlText.h"

namespace {

using velmor::Value;

constexpr int kRows = 1000000;
constexpr const char* kSelect = "SELECT CODIGO, NOME FROM contatos";

std::string gDatabase;

std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

double SecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// --- The table ------------------------------------------------------------------------------

// Brazilian names with their accents, in Windows-1252 as the program keeps them; some are
// NULL and some fill all 50 characters.
std::vector<std::string> MakeNames() {
  const char* first[] = {"José",     "João",    "Antônio", "Maria",   "Conceição", "Inês",
                         "Luíza",    "Márcia",  "Sérgio",  "Ângela",  "Cecília",   "Flávio",
                         "Vinícius", "Lúcia",   "Fábio",   "Tânia",   "Mônica",    "Cláudio",
                         "Aurélio",  "Letícia", "Otávio",  "Beatriz", "Raí",       "Zélia"};
  const char* rest[] = {"da Silva", "Gonçalves", "Araújo",  "da Conceição", "Magalhães",
                        "Brandão",  "Guimarães", "Ribeiro", "Simões",       "Assunção",
                        "Lopes",    "Peçanha",   "Falcão",  "Damião",       "de Assis",
                        "Patrício", "Sá",        "Lemos",   "Veríssimo",    "Estêvão",
                        "Gusmão",   "Cortês"};
  std::mt19937 rng(20130305);
  std::vector<std::string> names;
  names.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    const unsigned kind = rng() % 100;
    if (kind < 5) {
      names.emplace_back();  // NULL
      continue;
    }
    std::string name = first[rng() % std::size(first)];
    const int parts = kind < 10 ? 8 : 1 + static_cast<int>(rng() % 3);
    for (int p = 0; p < parts; ++p)
      name += std::string(" ") + rest[rng() % std::size(rest)];
    std::string cp = velmor::Utf8ToCp1252(name);
    if (cp.size() > 50) cp.resize(50);
    while (!cp.empty() && cp.back() == ' ')
      cp.pop_back();
    names.push_back(std::move(cp));
  }
  return names;
}

void Configure(velmor::TMariaDBDataSource& ds) {
  ds.cHost = velmor::firstrun::kHost;
  ds.cUser = velmor::firstrun::kUser;
  ds.cPassword = velmor::firstrun::kPassword;
  ds.lDisplayErrors = false;
}

bool CreateTable(velmor::TMariaDBDataSource& ds) {
  if (!ds.Execute("CREATE DATABASE " + gDatabase + " CHARACTER SET latin1") ||
      !ds.SetDatabase(gDatabase) ||
      !ds.Execute("CREATE TABLE `contatos` (`CODIGO` INT(10) NOT NULL AUTO_INCREMENT, `NOME` "
                  "CHAR(50) NULL, PRIMARY KEY (`CODIGO`), INDEX `NOME` (`NOME`)) "
                  "COLLATE='latin1_swedish_ci' ENGINE=InnoDB")) {
    return false;
  }
  const std::vector<std::string> names = MakeNames();
  std::string sql;
  for (int i = 0; i < kRows; ++i) {
    sql += sql.empty() ? "INSERT INTO contatos (NOME) VALUES " : ",";
    if (names[i].empty()) {
      sql += "(NULL)";
    } else {
      sql.append("(").append(velmor::SqlTextLiteral(names[i])).append(")");
    }
    if ((i + 1) % 20000 == 0 || i + 1 == kRows) {
      if (!ds.Execute(sql)) return false;
      sql.clear();
    }
  }
  // Reads it once, so the buffer pool holds every page before anything is timed.
  return ds.QueryValue("SELECT COUNT(*) FROM contatos WHERE NOME IS NULL OR NOME <> ''")
             .AsInteger() == kRows;
}

// --- The readers ----------------------------------------------------------------------------
// Each one reads every row, keeps them, calls `held` with the row count while it still
// keeps them, then lets them go. It answers the seconds the read took.

using Held = std::function<void(std::size_t nRows)>;

velmor::TMariaDBDataSource* gSource = nullptr;
MYSQL* gFloorConnection = nullptr;

double ReadWithVelmor(const Held& held) {
  const auto t0 = std::chrono::steady_clock::now();
  Value rows;
  const bool ok = gSource->Execute(kSelect, {}, &rows);
  const double seconds = SecondsSince(t0);
  if (!ok) std::fprintf(stderr, "velmor: %s\n", gSource->cLastError.c_str());
  held(rows.Len());
  return seconds;
}

double ReadWithFloor(const Held& held) {
  struct Contact {
    int codigo;
    std::string nome;
  };
  MYSQL* m = gFloorConnection;
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<Contact> contacts;
  mysql_real_query(m, kSelect, std::strlen(kSelect));
  MYSQL_RES* res = mysql_use_result(m);
  while (MYSQL_ROW row = mysql_fetch_row(res)) {
    const unsigned long* len = mysql_fetch_lengths(res);
    int codigo = 0;
    std::from_chars(row[0], row[0] + len[0], codigo);
    contacts.push_back({codigo, row[1] != nullptr ? std::string(row[1], len[1]) : std::string()});
  }
  mysql_free_result(res);
  const double seconds = SecondsSince(t0);
  held(contacts.size());
  return seconds;
}

double ReadWithQt(const Held& held) {
  QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench"));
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

// Heap bytes per row a reader holds, from one read.
// NOTE: velmor's is taken before any other read of velmor's: its small blocks come from
// slabs that are kept and reused, so a later read would show only what the slabs lacked.
double BytesPerRow(double (*read)(const Held&)) {
  const std::size_t before = HeapInUse();
  double bytes = 0;
  read([&](std::size_t nRows) {
    bytes = nRows == 0 ? 0 : static_cast<double>(HeapInUse() - before) / static_cast<double>(nRows);
    if (nRows != kRows) std::fprintf(stderr, "only %zu rows read\n", nRows);
  });
  return bytes;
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

double BestSeconds(const std::vector<benchmark::BenchmarkReporter::Run>& runs,
                   const std::string& name) {
  double best = 0;
  for (const auto& run : runs) {
    if (run.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration) continue;
    if (run.benchmark_name().rfind(name, 0) != 0) continue;
    const double seconds = run.GetAdjustedRealTime() / 1e3;  // reported in milliseconds
    if (best == 0 || seconds < best) best = seconds;
  }
  return best;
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
  gFloorConnection = mysql_init(nullptr);
  const unsigned protocol = MYSQL_PROTOCOL_TCP;
  mysql_options(gFloorConnection, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_options(gFloorConnection, MYSQL_SET_CHARSET_NAME, "latin1");
  if (mysql_real_connect(gFloorConnection, velmor::firstrun::kHost, velmor::firstrun::kUser,
                         velmor::firstrun::kPassword, gDatabase.c_str(), 3306, nullptr,
                         0) == nullptr) {
    std::fprintf(stderr, "floor: %s\n", mysql_error(gFloorConnection));
    return false;
  }
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("bench"));
  db.setHostName(QStringLiteral("127.0.0.1"));
  db.setPort(3306);
  db.setUserName(QString::fromUtf8(velmor::firstrun::kUser));
  db.setPassword(QString::fromUtf8(velmor::firstrun::kPassword));
  db.setDatabaseName(QString::fromStdString(gDatabase));
  if (!db.open()) {
    std::fprintf(stderr, "QMYSQL did not connect\n");
    return false;
  }
  return true;
}

void Ratio(const char* name, double value, double limit) {
  std::printf("ratio %s %.2f goal <= %.1f\n", name, value, limit);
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
  Configure(source);
  if (!source.Connect()) {
    std::fprintf(stderr, "no server on %s: %s\n", velmor::firstrun::kHost,
                 source.cLastError.c_str());
    return 1;
  }
  gSource = &source;
  bool ready = CreateTable(source) && ConnectPeers();
  double velmorBytes = 0, floorBytes = 0, qtBytes = 0;
  KeepingReporter reporter;
  if (ready) {
    velmorBytes = BytesPerRow(&ReadWithVelmor);
    floorBytes = BytesPerRow(&ReadWithFloor);
    qtBytes = BytesPerRow(&ReadWithQt);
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

  const double floorSeconds = BestSeconds(reporter.kept, "fetch_1M/floor");
  const double velmorSeconds = BestSeconds(reporter.kept, "fetch_1M/velmor");
  const double qtSeconds = BestSeconds(reporter.kept, "fetch_1M/qsqlquery");
  const double clientSeconds = BestSeconds(reporter.kept, "fetch_1M/mariadb_client");
  std::printf("\n%-16s %10s %12s\n", "reader", "seconds", "bytes/row");
  std::printf("%-16s %10.3f %12.1f\n", "velmor", velmorSeconds, velmorBytes);
  std::printf("%-16s %10.3f %12.1f\n", "floor", floorSeconds, floorBytes);
  std::printf("%-16s %10.3f %12.1f\n", "qsqlquery", qtSeconds, qtBytes);
  std::printf("%-16s %10.3f %12s\n", "mariadb client", clientSeconds, "-");
  Ratio("fetch_1M_time_vs_floor", velmorSeconds / floorSeconds, 1.3);
  Ratio("fetch_1M_time_vs_qt", velmorSeconds / qtSeconds, 0.8);
  Ratio("fetch_1M_bytes_vs_floor", velmorBytes / floorBytes, 1.5);
  return 0;
}
