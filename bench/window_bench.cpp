// What the user waits for at start-up: the main window built (connecting, opening the
// contact table, binding the grids, the status bar and the letter index) and painted for
// the first time, over a table of 1,000,000 contacts, against the table's Open alone in the
// same run. Everything the window adds to the Open is its own cost; it must stay small.
// Each side gets a data source of its own per round, so neither finds the table open; the
// rounds alternate between the two, and the ratio is the median of the rounds' ratios.

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ContactTable.h"
#include "WindowTiming.h"
#include "core/Platform.h"
#include "core/Settings.h"
#include "data/dataset/DataSet.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "data/mariadb/SqlTable.h"
#include "ui/FrmVelmor.h"
#include "ui/grid/DBBrowse.h"

namespace {

using velmor::bench::Measured;
using velmor::bench::RatioOf;
using velmor::bench::SecondsSince;

constexpr long long kRows = 1000000;
constexpr int kRounds = 7;

// Seconds to connect and open the contact table, as the window's start does it.
velmor::bench::Side OpenAlone(const std::string& cDatabase) {
  auto source = velmor::bench::BenchSource(cDatabase);
  const auto t0 = std::chrono::steady_clock::now();
  if (!source->Connect()) return {0, "could not connect: " + source->cLastError};
  velmor::TDataSet* table = source->Table("contatos");
  if (table == nullptr) return {0, "no table dataset"};
  table->SetOpen(true);
  const double seconds = SecondsSince(t0);
  return Measured(seconds, table->lOpen() ? table->RecCount() : 0, kRows, source->cLastError);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  velmor::Platform().processMessages = [] { QCoreApplication::processEvents(); };
  velmor::InstallSqlDataSets();
  velmor::Settings().lFixed = true;
  velmor::Settings().nDecimals = 5;

  const velmor::bench::ScratchContactTable table(
      "velmor_windowbench_", velmor::bench::ContactNames(static_cast<int>(kRows)));
  if (!table.Ready()) return 1;
  const std::string& database = table.Database();

  // A failure in any round stands, so it is never hidden. The ratio is the median of the
  // rounds' ratios: each round meets the server in one state for both sides, and a round
  // in which the server happened to answer one side fast says little of the other.
  velmor::bench::Side failedOpen, failedWindow;
  std::vector<double> opens, windows, ratios;
  for (int round = 0; round < kRounds; ++round) {
    // Which side goes first alternates too, so neither always meets a freshly freed heap.
    velmor::bench::Side o, w;
    if (round % 2 == 0) {
      o = OpenAlone(database);
      w = velmor::bench::WindowFirstPaint(database, kRows);
    } else {
      w = velmor::bench::WindowFirstPaint(database, kRows);
      o = OpenAlone(database);
    }
    std::printf("round %d: open %.3f s, window %.3f s\n", round + 1, o.value, w.value);
    if (!o.failure.empty() && failedOpen.failure.empty()) failedOpen = o;
    if (!w.failure.empty() && failedWindow.failure.empty()) failedWindow = w;
    opens.push_back(o.value);
    windows.push_back(w.value);
    if (o.value > 0) ratios.push_back(w.value / o.value);
  }
  const double ratio = velmor::bench::Median(ratios);
  std::printf("%-40s %10s\n", "seconds (median of rounds)", "1,000,000");
  std::printf("%-40s %10.3f\n", "Open of the contact table", velmor::bench::Median(opens));
  std::printf("%-40s %10.3f\n", "main window built and first painted",
              velmor::bench::Median(windows));
  if (ratios.size() != static_cast<std::size_t>(kRounds) && failedOpen.failure.empty())
    failedOpen.failure = "measured nothing";
  if (!failedOpen.failure.empty() || !failedWindow.failure.empty()) {
    RatioOf("main_window_1M_vs_open", failedWindow, failedOpen, 1.15);
  } else {
    velmor::bench::Ratio("main_window_1M_vs_open", ratio, 1.15);
  }
  return 0;
}
