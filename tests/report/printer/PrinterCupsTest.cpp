// The printer object over the test suite's own print service (scripts/cups): its queues,
// the default printer, and a real job whose PDF is read back.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <set>

#include "tests/report/engine/ReportTestSupport.h"

namespace velmor::testing {
namespace {

// The folder the service's PDF queue writes into; "" without the service.
QString OutputFolder() {
  return qEnvironmentVariable("VELMOR_CUPS_PDF_OUT");
}

#define SKIP_WITHOUT_PRINT_SERVICE()                                                         \
  if (OutputFolder().isEmpty())                                                              \
  GTEST_SKIP() << "no private print service: cupsd and its PDF backend need real root, and " \
                  "scripts/cups did not start them"

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
      out.append(buf, n);
    pclose(f);
  }
  return out;
}

// The page count pdfinfo reports, -1 when it reports none.
int PageCount(const std::string& info) {
  static const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
  const auto m = re.match(QString::fromStdString(info));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The bounding box of the ink on one page of a PDF, rendered at nDpi.
QRect InkBox(const QString& folder, const QString& file, int page, int nDpi, const char* name) {
  const std::string base = (folder + "/" + name).toStdString();
  Shell("pdftoppm -gray -r " + std::to_string(nDpi) + " -f " + std::to_string(page) + " -l " +
        std::to_string(page) + " -singlefile '" + file.toStdString() + "' '" + base + "'");
  const QImage image(QString::fromStdString(base + ".pgm"));
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

TEST(PrinterCupsListTest, QueuesDefaultAndPdfPrinterComeFromTheService) {
  SKIP_WITHOUT_PRINT_SERVICE();
  TPrinter printer;
  printer.Create();
  EXPECT_EQ(printer.aPrinterNames,
            (std::vector<std::string>{"Escritorio", "Virtual_Pdf", kPdfPrinterName}));
  EXPECT_EQ(printer.cPrinterName, "Virtual_Pdf") << "the service's default printer";
  EXPECT_EQ(printer.nPrinterIndex(), 2);
  EXPECT_EQ(printer.nPDFPrinter, 2) << "\"Pdf\" in mixed case, before the built-in one";
  printer.SetPrinterIndex(7);
  EXPECT_EQ(printer.cPrinterName, "Virtual_Pdf") << "an index outside the list changes nothing";
}

// On a printer with unprintable strips the page image is still framed by the whole sheet.
TEST(PrinterCupsListTest, FrameIsTheSheetNotThePrintableArea) {
  SKIP_WITHOUT_PRINT_SERVICE();
  TPrinter printer;
  printer.Create();
  printer.SetPrinterIndex(1);
  ASSERT_EQ(printer.cPrinterName, "Escritorio");
  printer.SetPaperSizeType(kPaperA4);
  EXPECT_EQ(printer.PaperPhysicalSize(), (std::array<int, 2>{2100, 2970}));
  EXPECT_EQ(printer.PhysicalOffset(), (std::array<int, 2>{64, 127})) << "1/4 and 1/2 inch";
  EXPECT_LT(printer.PaperSize()[0], 2100);
  EXPECT_LT(printer.PaperSize()[1], 2970);
  printer.lPreview = true;
  ASSERT_TRUE(printer.StartDoc("Folha"));
  ASSERT_TRUE(printer.StartPage());
  ASSERT_TRUE(printer.EndPage());
  ASSERT_TRUE(printer.EndDoc());
  const TEnhMetaFile& emf = *printer.oPreviewDC()->aEmf[0];
  EXPECT_EQ(emf.nMmsWidth, 21000);
  EXPECT_EQ(emf.nMmsHeight, 29700);
}

class PrintJobTest : public ReportTest {};

// A 3-page listing printed through the service's PDF queue gives 3 A4 pages with the
// listing's text; printed to "Arquivo PDF" the same words stand within 0.5 mm.
TEST_F(PrintJobTest, ListingPrintsThroughTheQueueAndToThePdfPrinter) {
  SKIP_WITHOUT_PRINT_SERVICE();
  Open(ContactRows(130));
  ASSERT_TRUE(Listing()->Run());
  TPreviewDC* dc = printer.oPreviewDC();
  ASSERT_NE(dc, nullptr);
  ASSERT_EQ(dc->PageCount(), 3);

  const QDir out(OutputFolder());
  std::set<QString> before;
  for (const QString& f : out.entryList({QStringLiteral("*.pdf")}, QDir::Files))
    before.insert(f);
  ASSERT_TRUE(printer.PrintPages(*dc, 1, 3, "Virtual_Pdf"));
  EXPECT_EQ(printer.cPrinterName, kPdfPrinterName) << "the current printer is back";
  QString job;
  QElapsedTimer clock;
  clock.start();
  while (job.isEmpty() && clock.elapsed() < 90000) {
    for (const QString& f : out.entryList({QStringLiteral("*.pdf")}, QDir::Files))
      if (!before.count(f)) job = out.filePath(f);
    QThread::msleep(200);
  }
  ASSERT_FALSE(job.isEmpty()) << "the queue wrote no PDF";
  // The backend writes the file before it closes it; wait until it is whole.
  while (clock.elapsed() < 90000 &&
         Shell("pdfinfo '" + job.toStdString() + "' >/dev/null 2>&1 && echo ok") != "ok\n")
    QThread::msleep(200);
  const std::string info = Shell("pdfinfo '" + job.toStdString() + "'");
  EXPECT_EQ(PageCount(info), 3) << info;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("lista.pdf"));
  ASSERT_TRUE(printer.PrintPagesToPdf(*dc, 1, 3, pdf.toStdString()));
  EXPECT_EQ(PageCount(Shell("pdfinfo '" + pdf.toStdString() + "'")), 3);
  const std::string text = Shell("pdftotext -layout '" + pdf.toStdString() + "' -");
  for (const char* expected : {"Listagem de Contatos", "Nome", "CONTATO 0001", "CONTATO 0130"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  // NOTE: the queue's backend rebuilds the file from PostScript with Type 3 fonts of its
  // own, whose text pdftotext cannot map back to letters and whose word boxes differ; the
  // letters are checked on the direct file, the places by the ink of each page.
  constexpr int kDpi = 100;
  const double halfMm = kDpi / 25.4 / 2 + 1;  // and a pixel of the raster
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const QRect a = InkBox(dir.path(), job, page, kDpi, "queue");
    const QRect b = InkBox(dir.path(), pdf, page, kDpi, "direct");
    ASSERT_TRUE(a.isValid());
    ASSERT_TRUE(b.isValid());
    EXPECT_NEAR(a.left(), b.left(), halfMm);
    EXPECT_NEAR(a.top(), b.top(), halfMm);
    EXPECT_NEAR(a.right(), b.right(), halfMm);
    EXPECT_NEAR(a.bottom(), b.bottom(), halfMm);
  }
}

}  // namespace
}  // namespace velmor::testing
