// What the user waits for at start-up, from outside the program: from exec to the main
// window painted with its first screenful (the start-up notice answered at once), against
// what a Qt developer would write: a QTableView over a QSqlTableModel on the QMYSQL driver
// over the same table, as large as the main window. The program's start over 1,000,000
// contacts and over 100,000 against that view's, its start over 4,000,000 against its own
// over 100,000 (a start that does not grow with the list), the peak resident set over
// 1,000,000 once every row is held, and the grid's answer to a key while the 4,000,000 rows
// arrive against the same key once they are all read. The program's side counts only when
// its read then ends with every row of the table.
//
// Each side runs five times in fresh processes, the sides in turn; each figure is the
// median of its runs. Beside them, the time the plain client-library loop takes to connect
// and read the 1,000,000 rows, which a program showing all of them at once cannot go below.

#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "ContactTable.h"
#include "app/TIni.h"
#include "core/FirstRunDefaults.h"
#include "core/Value.h"

namespace {

using velmor::bench::Median;
using velmor::bench::Side;

constexpr long long kSmall = 100000;
constexpr long long kMillion = 1000000;
constexpr long long kLarge = 4000000;
constexpr int kRuns = 5;
// Keys timed while the 4,000,000 rows arrive, in each run.
constexpr int kKeys = 25;

// One start of one side.
struct Start {
  double toWindow{0};  // exec to the window painted, seconds
  double toRead{0};    // exec to the read's end with every row (the program's side)
  double peakBytes{0};
  long long rowsShown{0};  // rows held when the window painted
  long long rows{0};       // rows held in the end
  int width{0}, height{0};
  std::vector<double> keysArriving, keysRead;  // milliseconds
  std::string failure;
};

double SecondsFrom(long long nNs, std::chrono::steady_clock::time_point t0) {
  const long long start =
      std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count();
  return static_cast<double>(nNs - start) / 1e9;
}

// Where the line that begins with cPrefix begins in text; npos when there is none.
std::size_t LineAt(const std::string& text, const std::string& cPrefix) {
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    if (text.compare(at, cPrefix.size(), cPrefix) == 0) return at;
    if (text.find('\n', at) == std::string::npos) break;
  }
  return std::string::npos;
}

std::vector<double> NumbersAfter(const std::string& text, const std::string& cPrefix) {
  std::vector<double> numbers;
  const std::size_t at = LineAt(text, cPrefix);
  if (at == std::string::npos) return numbers;
  std::istringstream line(text.substr(at + cPrefix.size(), text.find('\n', at) - at));
  for (double n; line >> n;)
    numbers.push_back(n);
  return numbers;
}

// Runs program with args and the environment variable env ("" for none), its standard
// output read back; parses its lines. lOwn: the program's own start, whose read must then
// end with every row.
Start RunOnce(const std::string& program, const std::vector<std::string>& args, bool lOwn,
              const std::string& env = {}) {
  Start start;
  int out[2];
  if (::pipe(out) != 0) {
    start.failure = "no pipe";
    return start;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    if (!env.empty()) ::putenv(const_cast<char*>(env.c_str()));
    ::execv(program.c_str(), argv.data());
    std::_Exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
    start.failure = "did not start";
    return start;
  }
  const std::size_t failed = LineAt(text, "failed: ");
  if (failed != std::string::npos) {
    start.failure = text.substr(failed, text.find('\n', failed) - failed);
    return start;
  }
  long long painted = 0;
  const std::size_t at = LineAt(text, "painted ");
  if (at == std::string::npos ||
      std::sscanf(text.c_str() + at, velmor::bench::kPaintedLine, &painted, &start.rowsShown,
                  &start.width, &start.height) != 4) {
    start.failure = "ended without painting (status " + std::to_string(status) + ")";
    return start;
  }
  long long peak = 0;
  const std::size_t peakAt = LineAt(text, "peak ");
  if (peakAt == std::string::npos ||
      std::sscanf(text.c_str() + peakAt, velmor::bench::kPeakLine, &peak) != 1 || peak <= 0) {
    start.failure = "ended without its peak (status " + std::to_string(status) + ")";
    return start;
  }
  start.peakBytes = static_cast<double>(peak);
  start.toWindow = SecondsFrom(painted, t0);
  start.rows = start.rowsShown;
  if (!lOwn) return start;
  long long read = 0;
  const std::size_t readAt = LineAt(text, "read ");
  if (readAt == std::string::npos ||
      std::sscanf(text.c_str() + readAt, velmor::bench::kReadLine, &read, &start.rows) != 2) {
    start.rows = 0;
    start.failure = "its read did not end (status " + std::to_string(status) + ")";
    return start;
  }
  start.toRead = SecondsFrom(read, t0);
  start.keysArriving = NumbersAfter(text, "keys arriving ");
  start.keysRead = NumbersAfter(text, "keys read ");
  return start;
}

// The starts of one side, and the first failure among them.
struct Runs {
  const char* name;
  long long nTableRows;
  std::vector<Start> starts;

  std::string Failure() const {
    for (const Start& s : starts) {
      if (!s.failure.empty()) return s.failure;
    }
    return {};
  }
  long long FewestRows() const {
    long long rows = nTableRows;
    for (const Start& s : starts)
      rows = std::min(rows, s.rows);
    return rows;
  }
  template <typename Of>
  Side MedianOf(Of&& of) const {
    std::vector<double> values;
    for (const Start& s : starts)
      values.push_back(of(s));
    return velmor::bench::Measured(Median(values), FewestRows(), nTableRows, Failure());
  }
  Side ToWindow() const {
    return MedianOf([](const Start& s) { return s.toWindow; });
  }
  Side Peak() const {
    return MedianOf([](const Start& s) { return s.peakBytes; });
  }

  void Print() const {
    std::printf("%-14s", name);
    for (const Start& s : starts) {
      std::printf("  %.3f s", s.toWindow);
      if (s.toRead > 0) std::printf(" (%lld rows; all %.3f s)", s.rowsShown, s.toRead);
      std::printf(" %.1f MB", s.peakBytes / 1048576);
    }
    std::printf("\n");
    const std::string failure = Failure();
    if (!failure.empty()) std::printf("  %s\n", failure.c_str());
  }
};

// The median key times of one run, while the rows arrived and with them all read; a
// failure when the run timed no key.
std::pair<Side, Side> KeyMedians(const Runs& runs) {
  std::vector<double> arriving, read;
  std::string failure = runs.Failure();
  for (const Start& s : runs.starts) {
    if (s.keysArriving.empty() || s.keysRead.size() != s.keysArriving.size()) {
      if (failure.empty()) failure = "a run timed no key while the rows arrived";
      continue;
    }
    arriving.push_back(Median(s.keysArriving));
    read.push_back(Median(s.keysRead));
  }
  const long long rows = runs.FewestRows();
  return {velmor::bench::Measured(Median(arriving), rows, runs.nTableRows, failure),
          velmor::bench::Measured(Median(read), rows, runs.nTableRows, failure)};
}

// The configuration file the program finds beside itself, as after its first run, on
// cDatabase.
void WriteConfiguration(const std::string& cIni, const std::string& cDatabase) {
  const velmor::TIni file(cIni);
  file.SetEntry("BANCO", "cSistema", velmor::Value("velmor"));
  file.SetEntry("BANCO", "cServidor", velmor::Value(velmor::firstrun::kHost));
  file.SetEntry("BANCO", "cBanco", velmor::Value(cDatabase));
  file.SetEntry("BANCO", "cUsuario", velmor::Value(velmor::firstrun::kUser));
  file.SetEntry("BANCO", "cSenha", velmor::Value(velmor::firstrun::kPassword));
  file.SetEntry("BANCO", "nPorta", velmor::Value("3306"));
}

std::vector<std::string> FirstOf(const std::vector<std::string>& aNames, long long nRows) {
  return {aNames.begin(), aNames.begin() + nRows};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::string dir = QCoreApplication::applicationDirPath().toStdString() + "/startup/";
  const std::string velmorProgram = dir + "velmor_start";
  const std::string qtProgram = dir + "qt_start";
  // The three tables share their first names: the smaller lists are the larger one's start.
  const auto t0 = std::chrono::steady_clock::now();
  std::unique_ptr<velmor::bench::ScratchContactTable> small, million, large;
  {
    const std::vector<std::string> names = velmor::bench::ContactNames(static_cast<int>(kLarge));
    small = std::make_unique<velmor::bench::ScratchContactTable>("velmor_startbench_100k_",
                                                                 FirstOf(names, kSmall));
    million = std::make_unique<velmor::bench::ScratchContactTable>("velmor_startbench_1m_",
                                                                   FirstOf(names, kMillion));
    large = std::make_unique<velmor::bench::ScratchContactTable>("velmor_startbench_4m_", names);
  }
  if (!small->Ready() || !million->Ready() || !large->Ready()) return 1;
  std::printf("tables of 100,000, 1,000,000 and 4,000,000 contacts made in %.0f s\n",
              velmor::bench::SecondsSince(t0));
  const std::string ini = dir + "velmor.INI";
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  Runs ours100k{"velmor 100k", kSmall, {}}, qt100k{"qt 100k", kSmall, {}};
  Runs ours1M{"velmor 1M", kMillion, {}}, qt1M{"qt 1M", kMillion, {}};
  Runs ours4M{"velmor 4M", kLarge, {}};
  std::vector<double> serverAlone;
  const std::string keys = "VELMOR_START_KEYS=" + std::to_string(kKeys);
  for (int run = 0; run < kRuns; ++run) {
    // What a program showing every row at once cannot go below: the plain client-library
    // loop reading the same rows on a fresh connection, here in this process.
    const auto read0 = std::chrono::steady_clock::now();
    if (MYSQL* m = velmor::bench::ConnectFloor(million->Database())) {
      const velmor::bench::FloorRows rows = velmor::bench::FloorRead(m, "SELECT * FROM contatos");
      if (static_cast<long long>(rows.size()) == kMillion)
        serverAlone.push_back(velmor::bench::SecondsSince(read0));
      mysql_close(m);
    }
    // Each peer's window as large as the program's main window was.
    const auto peerArgs = [](const Start& ours, const std::string& cDatabase) {
      return std::vector<std::string>{"127.0.0.1",
                                      "3306",
                                      velmor::firstrun::kUser,
                                      velmor::firstrun::kPassword,
                                      cDatabase,
                                      std::to_string(ours.width > 0 ? ours.width : 539),
                                      std::to_string(ours.height > 0 ? ours.height : 470)};
    };
    WriteConfiguration(ini, small->Database());
    ours100k.starts.push_back(RunOnce(velmorProgram, {}, true));
    qt100k.starts.push_back(
        RunOnce(qtProgram, peerArgs(ours100k.starts.back(), small->Database()), false));
    WriteConfiguration(ini, million->Database());
    ours1M.starts.push_back(RunOnce(velmorProgram, {}, true));
    qt1M.starts.push_back(
        RunOnce(qtProgram, peerArgs(ours1M.starts.back(), million->Database()), false));
    WriteConfiguration(ini, large->Database());
    ours4M.starts.push_back(RunOnce(velmorProgram, {}, true, keys));
  }
  std::remove(ini.c_str());

  std::printf(
      "starts, exec to the window painted (the program's side: the rows it held then, and "
      "exec to the read's end), and the peak resident set:\n");
  for (const Runs* runs : {&ours100k, &qt100k, &ours1M, &qt1M, &ours4M})
    runs->Print();
  const Side our100k = ours100k.ToWindow(), peer100k = qt100k.ToWindow();
  const Side our1M = ours1M.ToWindow(), peer1M = qt1M.ToWindow(), our4M = ours4M.ToWindow();
  std::printf(
      "median to the window: velmor %.3f s over 100k, %.3f s over 1M, %.3f s over 4M; "
      "QTableView over QSqlTableModel %.3f s over 100k, %.3f s over 1M\n",
      our100k.value, our1M.value, our4M.value, peer100k.value, peer1M.value);
  const Side ourPeak = ours1M.Peak(), peerPeak = qt1M.Peak();
  std::printf("median peak resident set over 1M: velmor %.1f MB (every row held), qt %.1f MB\n",
              ourPeak.value / 1048576, peerPeak.value / 1048576);
  if (serverAlone.size() == static_cast<std::size_t>(kRuns)) {
    std::printf("connect and read the 1M rows alone (client-library loop): %.3f s\n",
                Median(serverAlone));
  }
  const auto [keysArriving, keysRead] = KeyMedians(ours4M);
  std::printf(
      "Down in the grid, key posted to the rows painted, median of each run's %d keys: %.3f ms "
      "while the 4M rows arrive, %.3f ms with them all read\n",
      kKeys, keysArriving.value, keysRead.value);

  velmor::bench::RatioOf("start_to_window_1M_vs_qt", our1M, peer1M, 0.25);
  velmor::bench::RatioOf("start_to_window_4M_vs_100k", our4M, our100k, 1.5);
  velmor::bench::RatioOf("start_to_window_100k_vs_qt", our100k, peer100k, 1.0);
  velmor::bench::RatioOf("input_while_4M_arrive_vs_read", keysArriving, keysRead, 2.0);
  velmor::bench::RatioOf("start_rss_1M_vs_qt", ourPeak, peerPeak, 0.6);
  return 0;
}
