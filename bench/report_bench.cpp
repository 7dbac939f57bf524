// The contact listing as the user meets it: "Imprimir" over the contact table of 1,000,000
// contacts read from the server (the table dataset the main window shows), the listing laid
// out with the program's own settings and shown in its modal preview, against a raw loop
// over the same rows held in plain C++ laying out the same pages at the same places.
//
// One velmor process per run measures, from the click (ListContacts over the open table):
// page 1 painted in the preview, the last page laid out, and then the PDF button over every
// page. A second kind of run presses the PDF button the moment page 1 shows, which is the
// whole path from the click to the PDF file written, and its peak resident set. The raw
// processes hold the rows as the client-library floor does and draw: page 1 into a window
// of their own; every page into one QPicture each (kept); every page straight into a
// QPdfWriter. Each kind runs in fresh processes, the kinds taken in turn, and the figures
// are the medians of their runs. A comparison whose sides made no pages, an empty file or a
// different number of pages gets a "no ratio" line.

#include <mysql.h>
#include <sys/resource.h>

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/ContactTable.h"
#include "core/Cp1252.h"
#include "core/Messages.h"
#include "core/Platform.h"
#include "core/Settings.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "data/mariadb/SqlTable.h"
#include "data/mem/MemDataSet.h"
#include "report/ContactListing.h"
#include "report/PreviewControl.h"
#include "report/PreviewPage.h"
#include "report/Printer.h"
#include "report/Report.h"

using namespace velmor;

namespace {

using Clock = std::chrono::steady_clock;
constexpr long long kRows = 1000000;

// What one measuring process reports back. Plain data: it travels through a pipe.
struct Run {
  double firstPage{0};  // seconds from the click to page 1 painted
  double layout{0};     // to the last page laid out (velmor), or every page drawn (raw)
  double pdf{0};        // the PDF of every page, once laid out (velmor) or drawn (raw)
  double toPdf{0};      // from the click to the PDF written, PDF pressed at page 1
  double bytes{0};      // bytes of the page images
  double pdfBytes{0};
  double peak{0};  // peak resident set, bytes
  long long rows{0};
  int pages{0};
  int pdfPages{0};
  char failure[160]{};
};
static_assert(std::is_trivially_copyable_v<Run>);

// Runs fn(run) in a fresh child process and answers what it reported, its peak resident
// set included.
template <typename Fn>
Run InChild(Fn&& fn) {
  Run run;
  int pipeFd[2];
  if (::pipe(pipeFd) != 0) {
    std::snprintf(run.failure, sizeof run.failure, "no pipe for the child");
    return run;
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFd[0]);
    malloc_trim(0);
    Run mine;
    fn(mine);
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    mine.peak = static_cast<double>(usage.ru_maxrss) * 1024;
    const ssize_t written = ::write(pipeFd[1], &mine, sizeof mine);
    std::fflush(nullptr);
    ::_exit(written == static_cast<ssize_t>(sizeof mine) ? 0 : 1);
  }
  ::close(pipeFd[1]);
  if (pid < 0 || ::read(pipeFd[0], &run, sizeof run) != static_cast<ssize_t>(sizeof run)) {
    run = Run{};
    std::snprintf(run.failure, sizeof run.failure, "the child process failed");
  }
  ::close(pipeFd[0]);
  if (pid > 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  return run;
}

void Fail(Run& run, const std::string& why) {
  std::snprintf(run.failure, sizeof run.failure, "%s", why.c_str());
}

// The pages of a PDF file: its page objects ("/Type /Page", not "/Type /Pages").
int PdfPageCount(const QString& cFile) {
  QFile file(cFile);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QByteArray data = file.readAll();
  const QByteArray tag("/Type /Page");
  int pages = 0;
  for (qsizetype at = data.indexOf(tag); at >= 0; at = data.indexOf(tag, at + tag.size())) {
    const qsizetype after = at + tag.size();
    if (after >= data.size() || data[after] != 's') ++pages;
  }
  return pages;
}

// --- Where the listing puts things, for the raw loop to draw the same ----------------------

struct Layout {
  double codeLeft{0}, codeWidth{0}, nameLeft{0}, nameWidth{0};
  double titleCol{0}, titleRow{0}, titleWidth{0};
  double topRow{0}, dataRow{0}, pitch{0}, step{0};
  int perPage{0};  // rows on every page but the last
  QFont font;
};

// The listing's geometry, read from a run of the engine with the listing's settings over a
// few rows of a memory dataset.
Layout MeasureLayout(TPrinter& printer) {
  Layout layout;
  Value rows = Value::NewArray();
  for (int i = 1; i <= 200; ++i)
    rows.Append(Value::ArrayOf({Value::Integer(i, 10), Value("CONTATO " + std::to_string(i))}));
  TMemDataSet ds;
  ds.Create();
  if (!ds.Open(rows, Value::ArrayOf({Value("CODIGO"), Value("NOME")}))) return layout;
  TReport r;
  r.oTitle = std::make_unique<TRptLine>();
  r.oTitle->Create(&r, std::vector<TRptLine::TextFn>{[](TRptLine*) {
    return std::string("Listagem de Contatos ");
  }},
                   std::nullopt, "t");
  r.lPreview = true;
  r.SetDataset(&ds);
  r.oDevice = &printer;
  r.Create();
  TRptColumn* code = r.AddColumn();
  code->aData = {[&ds](TRptColumn*) { return ds.FieldGet(1); }};
  code->nCharSize = 8;
  code->nAlignment = taRIGHT;
  code->Create();
  TRptColumn* name = r.AddColumn();
  name->aData = {[&ds](TRptColumn*) { return ds.FieldGet(2); }};
  name->nCharSize = 50;
  name->Create();
  r.OnInit = [&](TReport* o) {
    layout.codeLeft = o->aColumns[0]->nCol;
    layout.codeWidth = o->aColumns[0]->nWidth;
    layout.nameLeft = o->aColumns[1]->nCol;
    layout.nameWidth = o->aColumns[1]->nWidth;
    layout.titleCol = o->oTitle->nCol;
    layout.titleRow = o->oTitle->aRow[0];
    layout.titleWidth = o->nWidth;
    layout.topRow = o->nTopRow;
    layout.dataRow = o->nTopDataRow;
    layout.pitch = o->nLineHeight;
    layout.step = std::floor(o->nLineHeight / 6);
  };
  r.OnEndLine = [&layout](TReport* o, double) {
    if (o->nGenPage == 1) ++layout.perPage;
  };
  r.Run();
  layout.font = QFont(QStringLiteral("Liberation Sans"));
  layout.font.setPixelSize(static_cast<int>(std::lround(10.0 * printer.Resolution()[1] / 72)));
  layout.font.setKerning(false);
  layout.font.setHintingPreference(QFont::PreferNoHinting);
  return layout;
}

void DrawPage(QPainter& p, const Layout& l, const QFontMetricsF& fm, std::size_t first,
              std::size_t count, const bench::FloorRows& rows, double nPen) {
  p.setFont(l.font);
  p.setPen(QPen(Qt::black, nPen, Qt::SolidLine, Qt::FlatCap));
  for (double y : {l.topRow, l.topRow + 2}) {
    p.drawLine(QPointF(l.codeLeft, y), QPointF(l.codeLeft + l.codeWidth, y));
    p.drawLine(QPointF(l.nameLeft, y), QPointF(l.nameLeft + l.nameWidth, y));
  }
  const double headRow = l.topRow + l.step + 2;
  const double lowRule = headRow + fm.height() + l.step;
  for (double y : {lowRule, lowRule + 2}) {
    p.drawLine(QPointF(l.codeLeft, y), QPointF(l.codeLeft + l.codeWidth, y));
    p.drawLine(QPointF(l.nameLeft, y), QPointF(l.nameLeft + l.nameWidth, y));
  }
  p.setPen(Qt::black);
  const QString title = QStringLiteral("Listagem de Contatos ");
  p.drawText(QPointF(l.titleCol + std::floor(l.titleWidth / 2) - fm.horizontalAdvance(title) / 2,
                     l.titleRow + fm.ascent()),
             title);
  const QString code = ToUnicode(
      "C\xF3"
      "digo");
  p.drawText(QPointF(l.codeLeft + l.codeWidth - fm.horizontalAdvance(code), headRow + fm.ascent()),
             code);
  p.drawText(QPointF(l.nameLeft, headRow + fm.ascent()), QStringLiteral("Nome"));
  double y = l.dataRow;
  const QRectF nameCell(l.nameLeft, 0, l.nameWidth, 1e9);
  for (std::size_t i = first; i < first + count; ++i, y += l.pitch) {
    const QString c = QString::number(rows.rows[i].codigo);
    p.drawText(QPointF(l.codeLeft + l.codeWidth - fm.horizontalAdvance(c), y + fm.ascent()), c);
    const QString name = ToUnicode(std::string(rows.Name(i)));
    if (fm.horizontalAdvance(name) > l.nameWidth) {
      // A name wider than its column is cut at the column's edge, as the listing does.
      p.save();
      p.setClipRect(nameCell.adjusted(0, y - 1, 0, 0), Qt::IntersectClip);
      p.drawText(QPointF(l.nameLeft, y + fm.ascent()), name);
      p.restore();
    } else {
      p.drawText(QPointF(l.nameLeft, y + fm.ascent()), name);
    }
  }
}

// Page 1 of the raw loop on screen: a window of the preview's size whose painting lays the
// page out from the rows held and draws it scaled to the window.
class RawPage : public QWidget {
 public:
  RawPage(const Layout& l, const bench::FloorRows& rows, double nPen, QSizeF sheet)
      : layout_(l), rows_(rows), pen_(nPen), sheet_(sheet) {}
  bool painted{false};

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::gray);
    const double scale = height() / sheet_.height();
    p.fillRect(QRectF(0, 0, sheet_.width() * scale, height()), Qt::white);
    p.scale(scale, scale);
    const QFontMetricsF fm(layout_.font);
    DrawPage(p, layout_, fm, 0, std::min<std::size_t>(layout_.perPage, rows_.size()), rows_, pen_);
    painted = true;
  }

 private:
  const Layout& layout_;
  const bench::FloorRows& rows_;
  double pen_;
  QSizeF sheet_;
};

struct Setting {
  std::string database;
  Layout layout;
  QString dir;
  double pen{0};
  int dpi{0};
  QSizeF sheet;
};

// --- velmor: "Imprimir" over the table ------------------------------------------------------

// Opens the table and runs the listing as the print command does. atPage1 runs once page 1
// has been painted in the preview, with the control and the seconds since the click (the
// table was open and its rows held before it).
void Listing(const Setting& s, Run& run,
             const std::function<void(TPreviewControl&, double)>& atPage1) {
  TMariaDBDataSource source;
  bench::UseBenchServer(source);
  static_cast<void>(source.SetDatabase(s.database));
  if (!source.Connect()) return Fail(run, "could not connect: " + source.cLastError);
  TSqlTable table;
  table.Create(&source, "contatos");
  if (!table.Open()) return Fail(run, "could not open the table: " + source.cLastError);
  run.rows = table.RecCount();
  bool seen = false;
  const auto t0 = Clock::now();
  // Watches for the preview and for the first paint of its page.
  QTimer watch;
  watch.setInterval(1);
  std::unique_ptr<bench::FirstPaint> painted;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    auto* control = form != nullptr ? form->findChild<TPreviewControl*>() : nullptr;
    if (control == nullptr) return;
    watch.stop();
    painted = std::make_unique<bench::FirstPaint>([&, control] {
      seen = true;
      atPage1(*control, bench::SecondsSince(t0));
      control->oBtnExit->trigger();
    });
    control->oPreviewPage->viewport()->installEventFilter(painted.get());
    control->oPreviewPage->viewport()->update();
  });
  watch.start();
  ListContacts(&table);
  if (!seen) Fail(run, "the preview never painted page 1");
}

void VelmorView(const Setting& s, Run& run) {
  const QString file = s.dir + QStringLiteral("/velmor-view-%1.pdf").arg(::getpid());
  SetPdfFileNameAsker([&file](const std::string&) { return FromUnicode(file); });
  Listing(s, run, [&](TPreviewControl& control, double seconds) {
    run.firstPage = seconds;
    const auto t0 = Clock::now();
    while (control.lLayingOut())
      QCoreApplication::processEvents();
    run.layout = seconds + bench::SecondsSince(t0);
    run.pages = control.PageCount();
    run.bytes = static_cast<double>(control.oPreviewDC->nBytesKept());
    const auto t1 = Clock::now();
    control.GenPDF();
    run.pdf = bench::SecondsSince(t1);
  });
  run.pdfPages = PdfPageCount(file);
  run.pdfBytes = static_cast<double>(QFileInfo(file).size());
  QFile::remove(file);
}

void VelmorToPdf(const Setting& s, Run& run) {
  const QString file = s.dir + QStringLiteral("/velmor-pdf-%1.pdf").arg(::getpid());
  SetPdfFileNameAsker([&file](const std::string&) { return FromUnicode(file); });
  Listing(s, run, [&](TPreviewControl& control, double seconds) {
    const auto t0 = Clock::now();
    control.GenPDF();
    run.toPdf = seconds + bench::SecondsSince(t0);
    run.pages = control.PageCount();
  });
  run.pdfPages = PdfPageCount(file);
  run.pdfBytes = static_cast<double>(QFileInfo(file).size());
  QFile::remove(file);
}

// --- the raw loop over the rows held ---------------------------------------------------------

bench::FloorRows RawRows(const Setting& s, Run& run) {
  bench::FloorRows rows;
  MYSQL* m = bench::ConnectFloor(s.database);
  if (m == nullptr) {
    Fail(run, "could not connect");
    return rows;
  }
  rows = bench::FloorRead(m, "SELECT CODIGO, NOME FROM contatos ORDER BY NOME, CODIGO");
  mysql_close(m);
  run.rows = static_cast<long long>(rows.size());
  return rows;
}

void RawView(const Setting& s, Run& run) {
  const bench::FloorRows rows = RawRows(s, run);
  if (rows.size() == 0 || s.layout.perPage < 1) return;
  auto t0 = Clock::now();
  {
    RawPage page(s.layout, rows, s.pen, s.sheet);
    page.resize(800, 600);
    page.show();
    // Painted when the window is on screen, as the preview's page is.
    while (!page.painted && bench::SecondsSince(t0) < 60)
      QCoreApplication::processEvents();
    if (!page.painted) return Fail(run, "painted no page");
    run.firstPage = bench::SecondsSince(t0);
  }
  const QFontMetricsF fm(s.layout.font);
  std::vector<std::unique_ptr<QPicture>> pictures;
  const std::size_t per = static_cast<std::size_t>(s.layout.perPage);
  t0 = Clock::now();
  for (std::size_t first = 0; first < rows.size(); first += per) {
    auto picture = std::make_unique<QPicture>();
    QPainter p(picture.get());
    DrawPage(p, s.layout, fm, first, std::min(per, rows.size() - first), rows, s.pen);
    p.end();
    pictures.push_back(std::move(picture));
  }
  run.layout = bench::SecondsSince(t0);
  run.pages = static_cast<int>(pictures.size());
  for (const auto& picture : pictures)
    run.bytes += picture->size();
}

void RawToPdf(const Setting& s, Run& run) {
  const bench::FloorRows rows = RawRows(s, run);
  if (rows.size() == 0 || s.layout.perPage < 1) return;
  const QString file = s.dir + QStringLiteral("/raw-%1.pdf").arg(::getpid());
  const QFontMetricsF fm(s.layout.font);
  const std::size_t per = static_cast<std::size_t>(s.layout.perPage);
  const auto t0 = Clock::now();
  {
    QPdfWriter writer(file);
    writer.setResolution(s.dpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    for (std::size_t first = 0; first < rows.size(); first += per) {
      if (first > 0) writer.newPage();
      DrawPage(p, s.layout, fm, first, std::min(per, rows.size() - first), rows, s.pen);
    }
  }
  run.toPdf = bench::SecondsSince(t0);
  run.pdf = run.toPdf;
  run.pdfPages = PdfPageCount(file);
  run.pdfBytes = static_cast<double>(QFileInfo(file).size());
  QFile::remove(file);
}

// --- medians and ratios ----------------------------------------------------------------------

struct Kind {
  const char* name;
  std::function<void(Run&)> work;
  std::vector<Run> runs;
};

// The median of one figure over a kind's runs, as one side of a comparison.
bench::Side SideOf(const Kind& kind, double Run::*figure, int Run::*pages) {
  std::vector<double> values;
  for (const Run& r : kind.runs) {
    if (r.failure[0] != '\0') return {0, r.failure};
    if (r.rows < kRows) {
      return {0, "read " + std::to_string(r.rows) + " of " + std::to_string(kRows) + " rows"};
    }
    if (pages != nullptr && r.*pages < 1) return {0, "made no pages"};
    values.push_back(r.*figure);
  }
  return bench::Measured(bench::Median(values), 0, 0);
}

int PagesOf(const Kind& kind, int Run::*pages) {
  return kind.runs.empty() ? 0 : kind.runs.front().*pages;
}

void Compare(const char* cName, const Kind& ours, const Kind& peer, double Run::*figure,
             int Run::*pages, double limit) {
  bench::Side a = SideOf(ours, figure, pages);
  const bench::Side b = SideOf(peer, figure, pages);
  if (a.failure.empty() && b.failure.empty() && pages != nullptr &&
      PagesOf(ours, pages) != PagesOf(peer, pages)) {
    a.failure = "made " + std::to_string(PagesOf(ours, pages)) + " pages, the peer " +
                std::to_string(PagesOf(peer, pages));
  }
  bench::RatioOf(cName, a, b, limit);
}

}  // namespace

int main(int argc, char** argv) {
  const int nRuns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("CUPS_SERVER", "/nonexistent/velmor-cups.sock");
  QApplication app(argc, argv);
  Platform().processMessages = [] { QCoreApplication::processEvents(); };
  Settings().lFixed = true;
  Settings().nDecimals = 5;
  SetMessageLanguage("pt");
  InstallPreviewControl();
  TPrinter& printer = Printer();
  printer.SetPrinterIndex(static_cast<int>(printer.aPrinterNames.size()));  // "Arquivo PDF": A4

  const char* kLines[] = {"preview_first_page_1M_vs_raw", "report_1M_time_vs_raw",
                          "report_1M_bytes_vs_raw",       "pdf_1M_time_vs_raw",
                          "pdf_1M_bytes_vs_raw",          "listing_1M_to_pdf_vs_raw",
                          "listing_1M_peak_rss_vs_raw"};
  Setting s;
  s.layout = MeasureLayout(printer);
  // The measuring listing leaves its preview window up; it goes before any measuring process
  // is made, so that no child spends its first paint on it beside what it measures.
  for (QWidget* window : QApplication::topLevelWidgets())
    window->close();
  QCoreApplication::processEvents();
  const TDeviceGeometry g = printer.Geometry();
  s.pen = g.nDpiX / 96.0;
  s.dpi = printer.Resolution()[0];
  s.sheet = QSizeF(g.nPhyWidth, g.nPhyHeight);
  QTemporaryDir dir;
  s.dir = dir.path();
  std::unique_ptr<bench::ScratchContactTable> table;
  {
    // The names go before any measuring process is made, so none starts with them.
    const std::vector<std::string> names = bench::ContactNames(static_cast<int>(kRows));
    table = std::make_unique<bench::ScratchContactTable>("velmor_reportbench_", names);
  }
  malloc_trim(0);
  if (!table->Ready() || s.layout.perPage < 1 || !dir.isValid()) {
    for (const char* line : kLines)
      std::printf("no ratio: %s: no contact table, no layout or no folder for the files\n", line);
    return 0;
  }
  s.database = table->Database();

  std::vector<Kind> kinds = {
      {"velmor view", [&](Run& r) { VelmorView(s, r); }, {}},
      {"raw view", [&](Run& r) { RawView(s, r); }, {}},
      {"velmor to pdf", [&](Run& r) { VelmorToPdf(s, r); }, {}},
      {"raw to pdf", [&](Run& r) { RawToPdf(s, r); }, {}},
  };
  for (int i = 0; i < nRuns; ++i)
    for (Kind& k : kinds)
      k.runs.push_back(InChild(k.work));
  for (const Kind& k : kinds) {
    std::printf("%-14s", k.name);
    for (const Run& r : k.runs) {
      std::printf(
          "  [page 1 %.3f s, layout %.2f s, pdf %.2f s, to pdf %.2f s, %d pages (%d in the PDF), "
          "%.1f MB images, peak %.0f MB%s%s]",
          r.firstPage, r.layout, r.pdf, r.toPdf, r.pages, r.pdfPages, r.bytes / 1048576,
          r.peak / 1048576, r.failure[0] != '\0' ? ", " : "", r.failure);
    }
    std::printf("\n");
  }
  const Kind& view = kinds[0];
  const Kind& rawView = kinds[1];
  const Kind& toPdf = kinds[2];
  const Kind& rawPdf = kinds[3];
  Compare("preview_first_page_1M_vs_raw", view, rawView, &Run::firstPage, nullptr, 1.5);
  Compare("report_1M_time_vs_raw", view, rawView, &Run::layout, &Run::pages, 1.5);
  Compare("report_1M_bytes_vs_raw", view, rawView, &Run::bytes, &Run::pages, 1.2);
  Compare("pdf_1M_time_vs_raw", view, rawPdf, &Run::pdf, &Run::pdfPages, 1.5);
  Compare("pdf_1M_bytes_vs_raw", view, rawPdf, &Run::pdfBytes, &Run::pdfPages, 1.2);
  Compare("listing_1M_to_pdf_vs_raw", toPdf, rawPdf, &Run::toPdf, &Run::pdfPages, 1.1);
  Compare("listing_1M_peak_rss_vs_raw", toPdf, rawPdf, &Run::peak, &Run::pdfPages, 1.5);
  return 0;
}
