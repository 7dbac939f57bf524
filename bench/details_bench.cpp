// What the details cost: the main window built and first painted over 1,000,000 contacts
// that hold 2,000,000 details (a phone and an e-mail each), against the same window over the
// same contacts without any details, in the same run (the window reads details only for
// what it shows, so the two must cost the same); and, in that window, the editor opened on a
// contact with five details against the editor opened on one without any. The rounds
// alternate between the two sides, and each ratio is the median of the rounds' ratios.

#include <QApplication>
#include <QTimer>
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
#include "data/dataset/ContactDetails.h"
#include "data/dataset/DataSet.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "data/mariadb/SqlTable.h"
#include "ui/FrmVelmor.h"
#include "ui/NovoContato.h"
#include "ui/grid/DBBrowse.h"

namespace {

using velmor::bench::SecondsSince;

constexpr long long kRows = 1000000;
constexpr int kRounds = 7;

// Gives every contact of cDatabase a phone and an e-mail; false (the reason on stderr) when
// the server refused.
bool AddTwoDetailsEach(const std::string& cDatabase) {
  velmor::TMariaDBDataSource ds;
  velmor::bench::UseBenchServer(ds);
  static_cast<void>(ds.SetDatabase(cDatabase));
  std::string reason;
  if (!ds.Connect() || !velmor::EnsureDetailsTable(ds, &reason)) {
    std::fprintf(stderr, "no details table: %s %s\n", ds.cLastError.c_str(), reason.c_str());
    return false;
  }
  const std::string into = std::string("INSERT INTO ") + velmor::contact::kDetailsTable +
                           " (CODIGO, POSICAO, TIPO, ROTULO, VALOR) SELECT CODIGO, ";
  const bool filled =
      ds.Execute(into +
                 "1, 'TEL', 'cell', CONCAT('+55 11 9', LPAD(CODIGO, 8, '0')) FROM contatos") &&
      ds.Execute(into + "2, 'EMAIL', 'home', CONCAT('c', CODIGO, '@example.com') FROM contatos") &&
      // Every page read once, as the contacts' are, so the buffer pool holds them.
      ds.Execute(
          std::string("SELECT COUNT(*), SUM(LENGTH(VALOR)) FROM ") + velmor::contact::kDetailsTable,
          {}, nullptr);
  if (!filled) std::fprintf(stderr, "the details were refused: %s\n", ds.cLastError.c_str());
  return filled;
}

// The contacts the editor is opened on: one with five details, one without any.
constexpr long long kFiveDetails = 500000;
constexpr long long kNoDetails = 500001;

bool PrepareEditorContacts(const std::string& cDatabase) {
  velmor::TMariaDBDataSource ds;
  velmor::bench::UseBenchServer(ds);
  static_cast<void>(ds.SetDatabase(cDatabase));
  if (!ds.Connect()) return false;
  const std::string details = velmor::contact::kDetailsTable;
  const std::string five = std::to_string(kFiveDetails);
  return ds.Execute("INSERT INTO " + details + " (CODIGO, POSICAO, TIPO, ROTULO, VALOR) VALUES (" +
                    five +
                    ", 3, 'ADR', 'home', ';;Rua das Flores, 10;São Paulo;SP;01000-000;Brasil'), (" +
                    five + ", 4, 'URL', '', 'https://example.com/c'), (" + five +
                    ", 5, 'NOTE', '', 'Cliente desde 2019')") &&
         ds.Execute("DELETE FROM " + details + " WHERE CODIGO = " + std::to_string(kNoDetails));
}

// Seconds from "Editar" on the contact nCode until its editor is up, in the window given.
velmor::bench::Side OpenEditor(velmor::frmVelmor& w, long long nCode) {
  velmor::TDataSet* dt = w.oDT;
  const auto row = dt->RowWith(dt->FieldPos(velmor::contact::kCode.cName), velmor::Value(nCode));
  if (!row) return {0, "no contact " + std::to_string(nCode)};
  dt->GoTo(*row);
  double seconds = 0;
  std::size_t lines = 0;
  QTimer watch;
  const auto t0 = std::chrono::steady_clock::now();
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* editor = qobject_cast<velmor::TNovoContato*>(QApplication::activeModalWidget());
    if (editor == nullptr || !editor->isVisible()) return;
    seconds = SecondsSince(t0);
    lines = editor->LineCount();
    editor->reject();
  });
  watch.start(0);
  w.oBtEditarClick(nullptr);
  watch.stop();
  if (seconds <= 0) return {0, "the editor did not open"};
  std::printf("  editor on %lld: %.4f s, %zu detail lines\n", nCode, seconds, lines);
  return {seconds, {}};
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  velmor::Platform().processMessages = [] { QCoreApplication::processEvents(); };
  velmor::InstallSqlDataSets();
  velmor::Settings().lFixed = true;
  velmor::Settings().nDecimals = 5;

  const std::vector<std::string> names = velmor::bench::ContactNames(static_cast<int>(kRows));
  const velmor::bench::ScratchContactTable plain("velmor_detailsbench_plain_", names);
  const velmor::bench::ScratchContactTable detailed("velmor_detailsbench_full_", names);
  if (!plain.Ready() || !detailed.Ready() || !AddTwoDetailsEach(detailed.Database()) ||
      !PrepareEditorContacts(detailed.Database()))
    return 1;

  velmor::bench::Side failedPlain, failedDetailed;
  std::vector<double> plains, detaileds, ratios;
  for (int round = 0; round < kRounds; ++round) {
    velmor::bench::Side p, d;
    if (round % 2 == 0) {
      p = velmor::bench::WindowFirstPaint(plain.Database(), kRows);
      d = velmor::bench::WindowFirstPaint(detailed.Database(), kRows);
    } else {
      d = velmor::bench::WindowFirstPaint(detailed.Database(), kRows);
      p = velmor::bench::WindowFirstPaint(plain.Database(), kRows);
    }
    std::printf("round %d: without details %.3f s, with 2,000,000 details %.3f s\n", round + 1,
                p.value, d.value);
    if (!p.failure.empty() && failedPlain.failure.empty()) failedPlain = p;
    if (!d.failure.empty() && failedDetailed.failure.empty()) failedDetailed = d;
    plains.push_back(p.value);
    detaileds.push_back(d.value);
    if (p.value > 0) ratios.push_back(d.value / p.value);
  }
  std::printf("%-48s %10.3f\n", "window over 1,000,000 contacts (median, s)",
              velmor::bench::Median(plains));
  std::printf("%-48s %10.3f\n", "the same with 2,000,000 details (median, s)",
              velmor::bench::Median(detaileds));
  if (ratios.size() != static_cast<std::size_t>(kRounds) && failedPlain.failure.empty())
    failedPlain.failure = "measured nothing";
  if (!failedPlain.failure.empty() || !failedDetailed.failure.empty()) {
    velmor::bench::RatioOf("start_1M_with_2M_details_vs_without", failedDetailed, failedPlain,
                           1.05);
  } else {
    velmor::bench::Ratio("start_1M_with_2M_details_vs_without", velmor::bench::Median(ratios),
                         1.05);
  }

  // The editor, in one window over the contacts with details.
  auto source = velmor::bench::BenchSource(detailed.Database());
  auto window = std::make_unique<velmor::frmVelmor>(*source);
  bool quit = false;
  window->bQuit = [&quit] { quit = true; };
  window->New();
  window->Show();
  velmor::bench::Side failedFive, failedNone;
  std::vector<double> editorRatios;
  constexpr int kEditorRounds = 15;
  for (int round = 0; round < kEditorRounds && !quit; ++round) {
    velmor::bench::Side f, n;
    if (round % 2 == 0) {
      f = OpenEditor(*window, kFiveDetails);
      n = OpenEditor(*window, kNoDetails);
    } else {
      n = OpenEditor(*window, kNoDetails);
      f = OpenEditor(*window, kFiveDetails);
    }
    if (!f.failure.empty() && failedFive.failure.empty()) failedFive = f;
    if (!n.failure.empty() && failedNone.failure.empty()) failedNone = n;
    if (f.value > 0 && n.value > 0) editorRatios.push_back(f.value / n.value);
  }
  if (quit && failedNone.failure.empty()) failedNone.failure = "the window could not connect";
  window.reset();
  if (!failedFive.failure.empty() || !failedNone.failure.empty() || editorRatios.empty()) {
    if (failedNone.failure.empty() && failedFive.failure.empty())
      failedNone.failure = "measured nothing";
    velmor::bench::RatioOf("editor_open_5_details_vs_none", failedFive, failedNone, 1.5);
  } else {
    velmor::bench::Ratio("editor_open_5_details_vs_none", velmor::bench::Median(editorRatios), 1.5);
  }
  return 0;
}
