// What the user waits for at start-up, from outside the program: from exec to the main
// window painted over a table of 1,000,000 contacts (the start-up notice answered at once),
// and the peak resident set of the process, against what a Qt developer would write: a
// QTableView over a QSqlTableModel on the QMYSQL driver over the same table, as large as
// the main window. Each side runs five times in fresh processes, the sides in turn; each
// figure is the median of its runs. Beside them, the time the plain client-library loop
// takes to connect and read the same rows, which neither side can go below.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ContactTable.h"
#include "app/TIni.h"
#include "core/FirstRunDefaults.h"
#include "core/Value.h"

namespace {

using velmor::bench::Side;

constexpr long long kRows = 1000000;
constexpr int kRuns = 5;

// One start of one side.
struct Start {
  double seconds{0};  // exec to the window painted
  double peakBytes{0};
  long long rows{0};
  int width{0}, height{0};
  std::string failure;
};

// Runs program with args, its standard output read back; parses its "painted" line.
Start RunOnce(const std::string& program, const std::vector<std::string>& args) {
  Start start;
  int out[2];
  if (::pipe(out) != 0) return {0, 0, 0, 0, 0, "no pipe"};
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
  struct rusage usage {};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return {0, 0, 0, 0, 0, "did not start"};
  start.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024;
  long long painted = 0;
  const std::size_t at = text.find("painted ");
  if (at == std::string::npos ||
      std::sscanf(text.c_str() + at, velmor::bench::kPaintedLine, &painted, &start.rows,
                  &start.width, &start.height) != 4) {
    const std::size_t failed = text.find("failed: ");
    start.failure = failed != std::string::npos
                        ? text.substr(failed, text.find('\n', failed) - failed)
                        : "ended without painting (status " + std::to_string(status) + ")";
    return start;
  }
  start.seconds =
      static_cast<double>(
          painted -
          std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count()) /
      1e9;
  return start;
}

// The median time and peak of a side's starts, failed when any start failed or read fewer
// rows than the table holds.
std::pair<Side, Side> Medians(const char* cName, const std::vector<Start>& starts) {
  std::vector<double> seconds, peaks;
  long long rows = kRows;
  std::string failure;
  std::printf("%-8s", cName);
  for (const Start& s : starts) {
    seconds.push_back(s.seconds);
    peaks.push_back(s.peakBytes);
    rows = std::min(rows, s.rows);
    if (failure.empty()) failure = s.failure;
    std::printf("  %.3f s %.1f MB", s.seconds, s.peakBytes / 1048576);
  }
  std::printf("\n");
  return {velmor::bench::Measured(velmor::bench::Median(seconds), rows, kRows, failure),
          velmor::bench::Measured(velmor::bench::Median(peaks), rows, kRows, failure)};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::string dir = QCoreApplication::applicationDirPath().toStdString() + "/startup/";
  const std::string velmorProgram = dir + "velmor_start";
  const std::string qtProgram = dir + "qt_start";
  const velmor::bench::ScratchContactTable table(
      "velmor_startbench_", velmor::bench::ContactNames(static_cast<int>(kRows)));
  if (!table.Ready()) return 1;
  const std::string& database = table.Database();
  // The configuration file the program finds beside itself, as after its first run.
  const std::string ini = dir + "velmor.INI";
  {
    const velmor::TIni file(ini);
    file.SetEntry("BANCO", "cSistema", velmor::Value("velmor"));
    file.SetEntry("BANCO", "cServidor", velmor::Value(velmor::firstrun::kHost));
    file.SetEntry("BANCO", "cBanco", velmor::Value(database));
    file.SetEntry("BANCO", "cUsuario", velmor::Value(velmor::firstrun::kUser));
    file.SetEntry("BANCO", "cSenha", velmor::Value(velmor::firstrun::kPassword));
    file.SetEntry("BANCO", "nPorta", velmor::Value("3306"));
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  std::vector<Start> ours, peer;
  std::vector<double> serverAlone;
  for (int run = 0; run < kRuns; ++run) {
    // What no program can go below: the plain client-library loop reading the same rows
    // on a fresh connection, here in this process.
    const auto t0 = std::chrono::steady_clock::now();
    if (MYSQL* m = velmor::bench::ConnectFloor(database)) {
      const velmor::bench::FloorRows rows = velmor::bench::FloorRead(m, "SELECT * FROM contatos");
      if (static_cast<long long>(rows.size()) == kRows)
        serverAlone.push_back(velmor::bench::SecondsSince(t0));
      mysql_close(m);
    }
    ours.push_back(RunOnce(velmorProgram, {}));
    // The peer's window as large as the main window was.
    const Start& last = ours.back();
    const int width = last.width > 0 ? last.width : 539;
    const int height = last.height > 0 ? last.height : 470;
    peer.push_back(RunOnce(
        qtProgram, {"127.0.0.1", "3306", velmor::firstrun::kUser, velmor::firstrun::kPassword,
                    database, std::to_string(width), std::to_string(height)}));
  }
  std::remove(ini.c_str());

  std::printf("starts, exec to the window painted, and peak resident set:\n");
  const auto [ourTime, ourPeak] = Medians("velmor", ours);
  const auto [peerTime, peerPeak] = Medians("qt", peer);
  std::printf("median: velmor %.3f s %.1f MB, QTableView over QSqlTableModel %.3f s %.1f MB\n",
              ourTime.value, ourPeak.value / 1048576, peerTime.value, peerPeak.value / 1048576);
  // NOTE: the rows come from one statement on one connection, so the server's own pace of
  // sending them bounds both sides; the figures above it are each program's own.
  if (serverAlone.size() == static_cast<std::size_t>(kRuns)) {
    const double server = velmor::bench::Median(serverAlone);
    std::printf(
        "connect and read the rows alone (client-library loop): %.3f s; above it: velmor "
        "%.3f s, qt %.3f s; with nothing above it velmor would stand at %.2f of qt\n",
        server, ourTime.value - server, peerTime.value - server, server / peerTime.value);
  }
  velmor::bench::RatioOf("start_to_window_1M_vs_qt", ourTime, peerTime, 0.6);
  velmor::bench::RatioOf("start_rss_1M_vs_qt", ourPeak, peerPeak, 0.8);
  return 0;
}
