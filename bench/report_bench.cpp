// The contact listing over 1,000,000 contacts in a memory dataset, 60 rows to an A4 page:
// the engine laying out every page into page images and printing them to a PDF file,
// beside a plain QPainter loop that draws the same content at the same places (one
// QPicture per page, or straight into a QPdfWriter). listing_1M_to_pdf_vs_raw is what the
// user waits for from the print command to the PDF file written: the layout into page
// images and their printing, against the plain loop drawing straight into the PDF.
// A comparison whose sides made no pages, an empty file or a different number of pages
// gets a "no ratio" line.

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/Cp1252.h"
#include "core/Platform.h"
#include "core/Settings.h"
#include "data/mem/MemDataSet.h"
#include "report/Printer.h"
#include "report/Report.h"

using namespace velmor;

namespace {

// NOTE: 60 rows of Arial at 10 points (a row pitch of 1.2 letter heights) do not fit on
// A4 whatever the margins; at 9 points, 10 mm from the top and 16 mm from the bottom
// they do.
constexpr int kRowsPerPage = 60;
constexpr double kPointSize = 9;
constexpr int kTopMargin = 100;
constexpr int kBottomMargin = 160;

// Where the engine put things, for the plain loop to draw the same.
struct Layout {
  double codeLeft{0}, codeWidth{0}, nameLeft{0}, nameWidth{0};
  double titleCol{0}, titleRow{0}, titleWidth{0};
  double topRow{0}, dataRow{0}, pitch{0}, step{0};
  QFont font;
};

void DrawPage(QPainter& p, const Layout& l, const QFontMetricsF& fm, int first, int count,
              const Value& rows) {
  p.setFont(l.font);
  p.setPen(QPen(Qt::black, 12.5, Qt::SolidLine, Qt::FlatCap));
  const QString title = QStringLiteral("Listagem de Contatos ");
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
  for (int i = first; i < first + count; ++i, y += l.pitch) {
    const QString c = QString::number(rows[i][1].AsInteger());
    p.drawText(QPointF(l.codeLeft + l.codeWidth - fm.horizontalAdvance(c), y + fm.ascent()), c);
    p.drawText(QPointF(l.nameLeft, y + fm.ascent()), ToUnicode(rows[i][2].AsText()));
  }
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

// One side of a comparison: its figure, failed when it made no pages or nothing of size.
bench::Side PagesSide(double value, int nPages, double nSize) {
  if (nPages < 1) return {value, "made no pages"};
  if (!(nSize > 0)) return {value, "made an empty result"};
  return bench::Measured(value, 0, 0);
}

// The ratio, or a "no ratio" line when either side failed or the two made different numbers
// of pages.
void PagesRatio(const char* cName, bench::Side ours, int nOurPages, bench::Side peer,
                int nPeerPages, double limit) {
  if (ours.failure.empty() && peer.failure.empty() && nOurPages != nPeerPages) {
    ours.failure =
        "made " + std::to_string(nOurPages) + " pages, the peer " + std::to_string(nPeerPages);
  }
  bench::RatioOf(cName, ours, peer, limit);
}

}  // namespace

int main(int argc, char** argv) {
  // A smaller run for profiling: bench_report ROWS.
  const int kRows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("CUPS_SERVER", "/nonexistent/velmor-cups.sock");
  QApplication app(argc, argv);
  Platform().processMessages = [] { QCoreApplication::processEvents(); };
  Settings().lFixed = true;
  Settings().nDecimals = 5;

  Value rows = Value::NewArray();
  bench::MakeNamedRows(kRows, [&](const std::string& name, int) {
    rows.Append(Value::ArrayOf({Value::Integer(static_cast<std::int64_t>(rows.Len()) + 1, 10),
                                Value(name.substr(0, 50))}));
  });
  TMemDataSet ds;
  ds.Create();
  if (!ds.Open(rows, Value::ArrayOf({Value("CODIGO"), Value("NOME")}))) return 1;

  TPrinter printer;
  printer.Create();
  printer.OnPreview = [](TPrinter*, int, bool, QWidget*) { return false; };

  // --- the engine into page images ---
  Layout layout;
  auto r = std::make_unique<TReport>();
  r->aFonts = {TRptFont{"Arial", kPointSize}};
  r->oTitle = std::make_unique<TRptLine>();
  r->oTitle->Create(r.get(), std::vector<TRptLine::TextFn>{[](TRptLine*) {
                      return std::string("Listagem de Contatos ");
                    }},
                    std::nullopt, "t");
  r->lPreview = true;
  r->SetDataset(&ds);
  r->cJobName = "Lista de Contatos";
  r->oDevice = &printer;
  r->Create();
  TRptColumn* code = r->AddColumn();
  code->aTitle = {[](TRptColumn*) {
    return Value(
        "C\xF3"
        "digo");
  }};
  code->aData = {[&ds](TRptColumn*) { return ds.FieldGet(1); }};
  code->nCharSize = 8;
  code->nAlignment = taRIGHT;
  code->Create();
  TRptColumn* name = r->AddColumn();
  name->aTitle = {[](TRptColumn*) { return Value("Nome"); }};
  name->aData = {[&ds](TRptColumn*) { return ds.FieldGet(2); }};
  name->nCharSize = 50;
  name->Create();
  r->nTopMargin = kTopMargin;
  r->nBottomMargin = kBottomMargin;
  r->OnInit = [&](TReport* o) {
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
  int perPage = 0;  // rows of the first page: every page but the last holds as many
  r->OnEndLine = [&perPage](TReport* o, double) {
    if (o->nGenPage == 1) ++perPage;
  };
  const std::size_t heap0 = bench::HeapInUse();
  auto t0 = std::chrono::steady_clock::now();
  r->Run();
  const double engineTime = bench::SecondsSince(t0);
  TPreviewDC* dc = printer.oPreviewDC();
  const int pages = dc->PageCount();
  std::size_t engineBytes = 0;
  for (const auto& e : dc->aEmf)
    engineBytes += e->nBytes;
  const std::size_t engineHeap = bench::HeapInUse() - heap0;
  if (perPage < 1) {
    // Nothing to draw the plain loop's pages by.
    for (const char* ratio :
         {"report_1M_time_vs_raw", "report_1M_bytes_vs_raw", "pdf_1M_time_vs_raw",
          "pdf_1M_bytes_vs_raw", "listing_1M_to_pdf_vs_raw"}) {
      std::printf("no ratio: %s: velmor made no rows on its first page (%d pages)\n", ratio, pages);
    }
    return 0;
  }

  // --- the plain loop into one QPicture per page ---
  layout.font = QFont(QStringLiteral("Liberation Sans"));
  layout.font.setPixelSize(
      static_cast<int>(std::lround(kPointSize * printer.Resolution()[1] / 72)));
  layout.font.setKerning(false);
  layout.font.setHintingPreference(QFont::PreferNoHinting);
  const QFontMetricsF fm(layout.font);
  std::vector<std::unique_ptr<QPicture>> raw;
  t0 = std::chrono::steady_clock::now();
  for (int first = 1; first <= kRows; first += perPage) {
    auto pic = std::make_unique<QPicture>();
    QPainter p(pic.get());
    DrawPage(p, layout, fm, first, std::min(perPage, kRows - first + 1), rows);
    p.end();
    raw.push_back(std::move(pic));
  }
  const double rawTime = bench::SecondsSince(t0);
  const int rawPages = static_cast<int>(raw.size());
  std::size_t rawBytes = 0;
  for (const auto& pic : raw)
    rawBytes += pic->size();
  raw.clear();

  // --- printing to a PDF file ---
  QTemporaryDir dir;
  const QString ours = dir.filePath(QStringLiteral("engine.pdf"));
  t0 = std::chrono::steady_clock::now();
  printer.PrintPagesToPdf(*dc, 1, pages, ours.toStdString());
  const double pdfTime = bench::SecondsSince(t0);
  const QString peer = dir.filePath(QStringLiteral("raw.pdf"));
  t0 = std::chrono::steady_clock::now();
  {
    QPdfWriter writer(peer);
    writer.setResolution(printer.Resolution()[0]);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    for (int first = 1; first <= kRows; first += perPage) {
      if (first > 1) writer.newPage();
      DrawPage(p, layout, fm, first, std::min(perPage, kRows - first + 1), rows);
    }
  }
  const double rawPdfTime = bench::SecondsSince(t0);
  const double pdfBytes = static_cast<double>(QFileInfo(ours).size());
  const double rawPdfBytes = static_cast<double>(QFileInfo(peer).size());
  const int pdfPages = PdfPageCount(ours);
  const int rawPdfPages = PdfPageCount(peer);

  std::printf("pages %d, %d rows a page (%d wanted)\n", pages, perPage, kRowsPerPage);
  std::printf("layout: engine %.2f s (%.0f pages/s), plain loop %.2f s (%.0f pages/s)\n",
              engineTime, pages / engineTime, rawTime, pages / rawTime);
  std::printf("page images: engine %.1f KB a page (heap %.1f KB), plain loop %.1f KB a page\n",
              engineBytes / 1024.0 / pages, engineHeap / 1024.0 / pages, rawBytes / 1024.0 / pages);
  std::printf(
      "pdf: engine %.2f s (%.0f pages/s) %.1f KB a page, plain loop %.2f s (%.0f pages/s) %.1f KB "
      "a page\n",
      pdfTime, pages / pdfTime, pdfBytes / 1024 / pages, rawPdfTime, pages / rawPdfTime,
      rawPdfBytes / 1024 / pages);
  std::printf("from the print command to the PDF file: engine %.2f s, plain loop %.2f s\n",
              engineTime + pdfTime, rawPdfTime);
  std::printf("pages: engine %d images, %d in its PDF; plain loop %d pictures, %d in its PDF\n",
              pages, pdfPages, rawPages, rawPdfPages);
  const double nEngineBytes = static_cast<double>(engineBytes);
  const double nRawBytes = static_cast<double>(rawBytes);
  PagesRatio("report_1M_time_vs_raw", PagesSide(engineTime, pages, nEngineBytes), pages,
             PagesSide(rawTime, rawPages, nRawBytes), rawPages, 1.5);
  PagesRatio("report_1M_bytes_vs_raw", PagesSide(nEngineBytes, pages, nEngineBytes), pages,
             PagesSide(nRawBytes, rawPages, nRawBytes), rawPages, 1.2);
  PagesRatio("pdf_1M_time_vs_raw", PagesSide(pdfTime, pdfPages, pdfBytes), pdfPages,
             PagesSide(rawPdfTime, rawPdfPages, rawPdfBytes), rawPdfPages, 1.5);
  PagesRatio("pdf_1M_bytes_vs_raw", PagesSide(pdfBytes, pdfPages, pdfBytes), pdfPages,
             PagesSide(rawPdfBytes, rawPdfPages, rawPdfBytes), rawPdfPages, 1.2);
  PagesRatio("listing_1M_to_pdf_vs_raw", PagesSide(engineTime + pdfTime, pdfPages, pdfBytes),
             pdfPages, PagesSide(rawPdfTime, rawPdfPages, rawPdfBytes), rawPdfPages, 1.3);
  return 0;
}
