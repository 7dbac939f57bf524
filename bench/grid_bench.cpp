// The data-aware grid's cost must not grow with the table. Side by side in one run, the
// grid bound to a TSqlTable of 1,000,000 contacts against the same grid over 1,000:
//   (a) painting one screen, (b) 100 Page Downs, each painted, (c) the scroll box dropped at
//   50 positions from the top to the bottom, each painted, (d) binding (SetDataSet);
// and painting one screen of the 1M-row table against what a Qt developer would write
// instead: a QTableView over a QAbstractTableModel answering from the same rows in memory,
// its rows as high as the grid's so that both paint the same lines. Each figure is the
// median of several repetitions, the best of three rounds. A comparison whose sides show a
// different number of lines, or none, gets a "no ratio" line.

#include <unistd.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ContactTable.h"
#include "core/Platform.h"
#include "core/Settings.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "data/mariadb/SqlTable.h"
#include "ui/grid/DBBrowse.h"

namespace {

using velmor::bench::FloorRows;
using velmor::bench::Median;
using velmor::bench::SecondsSince;

constexpr int kLines = 9;  // 100 pages of 9 lines stay inside the 1,000-row table

// Median seconds of nReps runs of work, each after an untimed prepare.
double Measure(int nReps, const std::function<void()>& prepare, const std::function<void()>& work) {
  std::vector<double> samples;
  for (int i = 0; i < nReps; ++i) {
    prepare();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    samples.push_back(SecondsSince(t0));
  }
  return Median(samples);
}

// The peer: rows held in memory, answered by a table model.
class ContactModel : public QAbstractTableModel {
 public:
  explicit ContactModel(const FloorRows& rows) : rows_(rows) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : 2;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const auto row = static_cast<std::size_t>(index.row());
    if (role == Qt::DisplayRole) {
      const std::string_view name = rows_.Name(row);
      return index.column() == 0
                 ? QString::number(rows_.rows[row].codigo, 'f', 5)
                 : QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    }
    if (role == Qt::TextAlignmentRole && index.column() == 0) {
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o == Qt::Horizontal && role == Qt::DisplayRole) return section == 0 ? "CODIGO" : "NOME";
    return QAbstractTableModel::headerData(section, o, role);
  }

 private:
  const FloorRows& rows_;
};

struct GridFigures {
  double paint{0}, pagedown{0}, scroll{0}, bind{0};
  int lines{0};           // full lines that show a row
  int viewportHeight{0};  // pixels
};

GridFigures Best(const GridFigures& a, const GridFigures& b) {
  return {std::min(a.paint, b.paint),   std::min(a.pagedown, b.pagedown),
          std::min(a.scroll, b.scroll), std::min(a.bind, b.bind),
          std::min(a.lines, b.lines),   a.viewportHeight};
}

// The ratio of ours against the peer, or a "no ratio" line when the two showed a different
// number of lines (or none), which would compare different work.
void LinesRatio(const char* cName, double ours, int nOurLines, double peer, int nPeerLines,
                double limit) {
  std::string why;
  if (nOurLines < 1 || nPeerLines < 1) {
    why = "a side showed no lines";
  } else if (nOurLines != nPeerLines) {
    why = "velmor showed " + std::to_string(nOurLines) + " lines, the peer " +
          std::to_string(nPeerLines);
  }
  velmor::bench::RatioOf(cName, velmor::bench::Measured(ours, 0, 0, why),
                         velmor::bench::Measured(peer, 0, 0), limit);
}

GridFigures MeasureGrid(velmor::TSqlTable& table) {
  GridFigures f;
  velmor::TDBBrowse grid(nullptr);
  grid.SetAutoOrder(true);
  grid.resize(600, grid.nRowHeight() * (kLines + 1) + 2 * grid.frameWidth() + 8);
  grid.show();
  QApplication::processEvents();
  grid.SetDataSet(&table);
  QApplication::processEvents();
  f.lines = static_cast<int>(std::min<long long>(grid.nRowCount(), grid.nLen));
  f.viewportHeight = grid.viewport()->height();
  f.paint = Measure(
      200, [&] { table.GoTop(); }, [&] { grid.viewport()->repaint(); });
  f.pagedown = Measure(
      9, [&] { table.GoTop(); },
      [&] {
        for (int i = 0; i < 100; ++i) {
          QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
          QApplication::sendEvent(&grid, &key);
          grid.viewport()->repaint();
        }
      });
  QScrollBar* bar = grid.verticalScrollBar();
  f.scroll = Measure(
      9, [&] { table.GoTop(); },
      [&] {
        for (int i = 0; i < 50; ++i) {
          const int pos = bar->minimum() + (bar->maximum() - bar->minimum()) * i / 49;
          bar->setSliderDown(true);
          bar->setSliderPosition(pos);
          bar->setSliderDown(false);  // the drop
          grid.viewport()->repaint();
        }
      });
  f.bind = Measure(
      200, [&] { grid.SetDataSet(nullptr, false); }, [&] { grid.SetDataSet(&table); });
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  velmor::Platform().processMessages = [] { QCoreApplication::processEvents(); };
  velmor::InstallSqlDataSets();
  velmor::Settings().lFixed = true;
  velmor::Settings().nDecimals = 5;

  const std::string big = "velmor_gridbench_1m_" + std::to_string(getpid());
  const std::string small = "velmor_gridbench_1k_" + std::to_string(getpid());
  velmor::TMariaDBDataSource bigSource, smallSource;
  if (!velmor::bench::ConnectBenchServer(bigSource) ||
      !velmor::bench::ConnectBenchServer(smallSource)) {
    return 1;
  }
  const std::vector<std::string> names = velmor::bench::ContactNames(1000000);
  bool ready =
      velmor::bench::CreateContactTable(bigSource, big, names) &&
      velmor::bench::CreateContactTable(
          smallSource, small, std::vector<std::string>(names.begin(), names.begin() + 1000));
  GridFigures gBig, gSmall;
  double tableView = 0;
  int tableViewLines = 0;
  if (ready) {
    velmor::TSqlTable bigTable, smallTable;
    bigTable.Create(&bigSource, "contatos");
    smallTable.Create(&smallSource, "contatos");
    ready = bigTable.Open() && smallTable.Open() && bigTable.KeyCount() == 1000000;
    if (ready) {
      // Rounds alternate between the two tables, so a busy moment of the machine does not
      // fall on one of them only; each figure keeps its best round.
      for (int round = 0; round < 3; ++round) {
        const GridFigures s = MeasureGrid(smallTable);
        const GridFigures b = MeasureGrid(bigTable);
        gSmall = round == 0 ? s : Best(gSmall, s);
        gBig = round == 0 ? b : Best(gBig, b);
      }

      MYSQL* m = velmor::bench::ConnectFloor(big);
      FloorRows rows;
      if (m != nullptr) {
        rows = velmor::bench::FloorRead(m, "SELECT CODIGO, NOME FROM contatos");
        mysql_close(m);
      }
      ContactModel model(rows);
      QTableView view;
      view.setModel(&model);
      const int rowHeight = velmor::TDBBrowse(nullptr).nRowHeight();
      view.verticalHeader()->setMinimumSectionSize(1);
      view.verticalHeader()->setDefaultSectionSize(rowHeight);
      view.resize(600, rowHeight * (kLines + 1) + 8);
      view.show();
      QApplication::processEvents();
      // The viewport as high as the grid's, so that both hold the same lines.
      view.resize(600, view.height() + gBig.viewportHeight - view.viewport()->height());
      QApplication::processEvents();
      tableViewLines = std::min(view.viewport()->height() / rowHeight, model.rowCount());
      tableView = Measure(
          200, [] {}, [&] { view.viewport()->repaint(); });
    }
  }
  static_cast<void>(bigSource.Execute("DROP DATABASE IF EXISTS " + big));
  static_cast<void>(smallSource.Execute("DROP DATABASE IF EXISTS " + small));
  if (!ready) {
    std::fprintf(stderr, "could not prepare the tables: %s\n", bigSource.cLastError.c_str());
    return 1;
  }
  std::printf("%-22s %14s %14s\n", "seconds (median)", "1,000,000", "1,000");
  std::printf("%-22s %14.6f %14.6f\n", "paint one screen", gBig.paint, gSmall.paint);
  std::printf("%-22s %14.6f %14.6f\n", "100 Page Downs", gBig.pagedown, gSmall.pagedown);
  std::printf("%-22s %14.6f %14.6f\n", "50 scroll-box drops", gBig.scroll, gSmall.scroll);
  std::printf("%-22s %14.6f %14.6f\n", "binding", gBig.bind, gSmall.bind);
  std::printf("%-22s %14.6f\n", "QTableView paint (1M)", tableView);
  std::printf("%-22s %14d %14d\n", "lines shown", gBig.lines, gSmall.lines);
  std::printf("%-22s %14d\n", "QTableView lines", tableViewLines);
  LinesRatio("grid_paint_1M_vs_1k", gBig.paint, gBig.lines, gSmall.paint, gSmall.lines, 1.2);
  LinesRatio("grid_pagedown_1M_vs_1k", gBig.pagedown, gBig.lines, gSmall.pagedown, gSmall.lines,
             1.2);
  LinesRatio("grid_scroll_1M_vs_1k", gBig.scroll, gBig.lines, gSmall.scroll, gSmall.lines, 1.2);
  LinesRatio("grid_bind_1M_vs_1k", gBig.bind, gBig.lines, gSmall.bind, gSmall.lines, 1.2);
  LinesRatio("grid_paint_vs_qtableview", gBig.paint, gBig.lines, tableView, tableViewLines, 1.0);
  return 0;
}
