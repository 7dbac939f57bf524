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
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/Cp1252.h"
#include "core/FirstRunDefaults.h"
#include "core/Platform.h"
#include "data/MariaDBDataSource.h"
#include "data/SqlTable.h"
#include "data/SqlText.h"

namespace {

using velmor::Value;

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

void Keep(const std::string& name, double seconds) {
  auto [it, added] = gBest.try_emplace(name, seconds);
  if (!added) it->second = std::min(it->second, seconds);
  gSamples[name].push_back(seconds);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double SecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// --- The table ------------------------------------------------------------------------------

// Brazilian names with their accents, in Windows-1252 as the program keeps them; some are
// NULL and some fill all 50 characters.
std::vector<std::string> MakeNames() {
  const char* first[] = {"José", "João", "Antônio", "Maria", "Conceição", "Inês", "Luíza",
                         "Márcia", "Sérgio", "Ângela", "Cecília", "Flávio", "Vinícius", "Lúcia",
                         "Fábio", "Tânia", "Mônica", "Cláudio", "Aurélio", "Letícia", "Otávio",
                         "Beatriz", "Raí", "Zélia", "Marcos", "Mariana"};
  const char* rest[] = {"da Silva", "Gonçalves", "Araújo", "da Conceição", "Magalhães",
                        "Brandão", "Guimarães", "Ribeiro", "Simões", "Assunção", "Lopes",
                        "Peçanha", "Falcão", "Damião", "de Assis", "Patrício", "Sá", "Lemos",
                        "Veríssimo", "Estêvão", "Gusmão", "Cortês"};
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
    for (int p = 0; p < parts; ++p) name += std::string(" ") + rest[rng() % std::size(rest)];
    std::string cp = velmor::Utf8ToCp1252(name);
    if (cp.size() > 50) cp.resize(50);
    while (!cp.empty() && cp.back() == ' ') cp.pop_back();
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

// --- The readers -------------------------------------------------------------------------------

struct Contact {
  int codigo;
  std::string nome;
};

MYSQL* ConnectFloor() {
  MYSQL* m = mysql_init(nullptr);
  const unsigned protocol = MYSQL_PROTOCOL_TCP;
  mysql_options(m, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_options(m, MYSQL_SET_CHARSET_NAME, "latin1");
  if (mysql_real_connect(m, velmor::firstrun::kHost, velmor::firstrun::kUser,
                         velmor::firstrun::kPassword, gDatabase.c_str(), 3306, nullptr, 0) == nullptr) {
    std::fprintf(stderr, "floor: %s\n", mysql_error(m));
    mysql_close(m);
    return nullptr;
  }
  return m;
}

std::vector<Contact> FloorRead(MYSQL* m, const char* sql) {
  std::vector<Contact> contacts;
  mysql_real_query(m, sql, std::strlen(sql));
  MYSQL_RES* res = mysql_use_result(m);
  while (MYSQL_ROW row = mysql_fetch_row(res)) {
    const unsigned long* len = mysql_fetch_lengths(res);
    int codigo = 0;
    std::from_chars(row[0], row[0] + len[0], codigo);
    contacts.push_back({codigo, row[1] != nullptr ? std::string(row[1], len[1]) : std::string()});
  }
  mysql_free_result(res);
  return contacts;
}

std::unique_ptr<velmor::TSqlTable> OpenTable(velmor::TMariaDBDataSource& ds) {
  auto table = std::make_unique<velmor::TSqlTable>();
  table->Create(&ds, "contatos");
  if (!table->Open()) return nullptr;
  return table;
}

void BM_OpenFloor(benchmark::State& state) {
  MYSQL* m = ConnectFloor();
  if (m == nullptr) {
    state.SkipWithError("no connection");
    return;
  }
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<Contact> contacts = FloorRead(m, kSelect);
    const double seconds = SecondsSince(t0);
    state.SetIterationTime(seconds);
    Keep("open_floor", seconds);
    if (contacts.size() != kRows) state.SkipWithError("rows missing");
  }
  mysql_close(m);
}

void BM_OpenVelmor(benchmark::State& state) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<velmor::TSqlTable> table = OpenTable(*gSource);
    const double seconds = SecondsSince(t0);
    state.SetIterationTime(seconds);
    Keep("open_velmor", seconds);
    if (!table || table->RecCount() != kRows) state.SkipWithError(gSource->cLastError.c_str());
  }
}

void BM_OpenQt(benchmark::State& state) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("sqlbench"));
  db.setHostName(QStringLiteral("127.0.0.1"));
  db.setPort(3306);
  db.setUserName(QString::fromUtf8(velmor::firstrun::kUser));
  db.setPassword(QString::fromUtf8(velmor::firstrun::kPassword));
  db.setDatabaseName(QString::fromStdString(gDatabase));
  if (!db.open()) {
    state.SkipWithError("QMYSQL did not connect");
    return;
  }
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::pair<QVariant, QVariant>> rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.exec(QString::fromLatin1(kSelect));
    while (query.next()) rows.emplace_back(query.value(0), query.value(1));
    const double seconds = SecondsSince(t0);
    state.SetIterationTime(seconds);
    Keep("open_qt", seconds);
    if (rows.size() != kRows) state.SkipWithError("rows missing");
  }
  db.close();
}

void BM_LocateVelmor(benchmark::State& state) {
  std::unique_ptr<velmor::TSqlTable> table = OpenTable(*gSource);
  if (!table) {
    state.SkipWithError("open failed");
    return;
  }
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool found = table->Locate(kLocateExpr);
    const double seconds = SecondsSince(t0);
    state.SetIterationTime(seconds);
    Keep("locate_velmor", seconds);
    if (!found) state.SkipWithError("nothing found");
  }
}

void BM_LocateClient(benchmark::State& state) {
  MYSQL* m = ConnectFloor();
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
    while (MYSQL_ROW row = mysql_fetch_row(res)) answers.push_back(row[0][0]);
    mysql_free_result(res);
    const auto hit = std::find(answers.begin(), answers.end(), '1');
    const double seconds = SecondsSince(t0);
    state.SetIterationTime(seconds);
    Keep("locate_client", seconds);
    if (hit == answers.end()) state.SkipWithError("nothing found");
  }
  mysql_close(m);
}

void BM_SortFloor(benchmark::State& state) {
  MYSQL* m = ConnectFloor();
  if (m == nullptr) {
    state.SkipWithError("no connection");
    return;
  }
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<Contact> contacts = FloorRead(m, kOrdered);
    const double seconds = SecondsSince(t0);
    state.SetIterationTime(seconds);
    Keep("sort_floor", seconds);
    if (contacts.size() != kRows) state.SkipWithError("rows missing");
  }
  mysql_close(m);
}

void BM_SortVelmor(benchmark::State& state) {
  std::unique_ptr<velmor::TSqlTable> table = OpenTable(*gSource);
  if (!table) {
    state.SkipWithError("open failed");
    return;
  }
  for (auto _ : state) {
    // Every Sort is a new read, even of the order it already has.
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = table->Sort("NOME");
    const double seconds = SecondsSince(t0);
    state.SetIterationTime(seconds);
    Keep("sort_velmor", seconds);
    if (!ok || table->RecCount() != kRows) state.SkipWithError("sort failed");
  }
}

BENCHMARK(BM_OpenFloor)->Name("open_1M/floor")->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenVelmor)->Name("open_1M/velmor")->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenQt)->Name("open_1M/qsqlquery")->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateClient)->Name("locate_prefix/client_library")->UseManualTime()->Iterations(kLocates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateVelmor)->Name("locate_prefix/velmor")->UseManualTime()->Iterations(kLocates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortFloor)->Name("sort_1M/floor")->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortVelmor)->Name("sort_1M/velmor")->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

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
    if (rows > 0) perRow = static_cast<double>(ResidentBytes() - before) / static_cast<double>(rows);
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
  MYSQL* m = ConnectFloor();
  if (m == nullptr) return 0;
  auto* contacts = new std::vector<Contact>(FloorRead(m, kSelect));
  return contacts->size();
}

std::size_t HoldVelmorRows() {
  auto* ds = new velmor::TMariaDBDataSource;
  Configure(*ds);
  if (!ds->Connect({.cDatabase = gDatabase})) return 0;
  auto* table = new velmor::TSqlTable;
  table->Create(ds, "contatos");
  if (!table->Open()) return 0;
  return static_cast<std::size_t>(table->RecCount());
}

void Ratio(const char* name, double value, double limit) {
  std::printf("ratio %s %.2f goal <= %.1f\n", name, value, limit);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Pending window messages are let through between batches, as in the program.
  velmor::Platform().processMessages = [] { QCoreApplication::processEvents(); };
  benchmark::Initialize(&argc, argv);

  gDatabase = "velmor_sqlbench_" + std::to_string(getpid());
  velmor::TMariaDBDataSource source;
  Configure(source);
  if (!source.Connect()) {
    std::fprintf(stderr, "no server on %s: %s\n", velmor::firstrun::kHost, source.cLastError.c_str());
    return 1;
  }
  gSource = &source;
  const bool ready = CreateTable(source);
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
  for (const auto& [name, seconds] : gBest) std::printf("%-16s %10.3f\n", name.c_str(), seconds);
  std::printf("locate medians: velmor %.4f s, client library %.4f s\n", locateVelmor, locateClient);
  std::printf("bytes per row held: velmor %.1f, floor %.1f\n", velmorBytes, floorBytes);
  Ratio("open_1M_time_vs_floor", gBest["open_velmor"] / gBest["open_floor"], 1.3);
  Ratio("open_1M_time_vs_qt", gBest["open_velmor"] / gBest["open_qt"], 0.8);
  Ratio("open_1M_bytes_vs_floor", velmorBytes / floorBytes, 1.5);
  Ratio("locate_prefix_time", locateVelmor / locateClient, 1.1);
  Ratio("sort_1M_time", gBest["sort_velmor"] / gBest["sort_floor"], 1.3);
  return 0;
}
