// The printer object without a print service: the built-in PDF printer alone, page images
// and their frames, the measuring operations.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <iterator>

#include "core/AppTitle.h"
#include "report/Printer.h"

namespace velmor {
namespace {

class PdfPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    printer.Create();
    printer.lPreview = true;
  }
  TPrinter printer;
};

TEST(PrinterListTest, WithoutQueuesThePdfPrinterIsTheOnlyOneAndCurrent) {
  TPrinter printer;
  printer.Create();
  EXPECT_EQ(printer.aPrinterNames, std::vector<std::string>{kPdfPrinterName});
  EXPECT_EQ(printer.cPrinterName, kPdfPrinterName);
  EXPECT_EQ(printer.nPrinterIndex(), 1);
  EXPECT_EQ(printer.nPDFPrinter, 1);
}

TEST(PrinterListTest, PdfPrinterIsTheFirstNameContainingPdfInAnyCase) {
  struct Case {
    std::vector<std::string> names;
    int expected;
  };
  const Case cases[] = {
      {{}, 0},
      {{"Laser", "Matricial"}, 0},
      {{"Laser", "Virtual_Pdf", "Arquivo PDF"}, 2},
      {{"gerador pdf"}, 1},
      {{"Laser", "x-pDf", "y-PDF"}, 2},
      {{"PD F", "Arquivo PDF"}, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindPdfPrinter(c.names), c.expected) << c.names.size();
}

TEST(PrinterListTest, WithoutAPrinterTheMeasuresAreZero) {
  TPrinter printer;  // never created: no printer known
  EXPECT_EQ(printer.cPrinterName, "");
  EXPECT_EQ(printer.PaperRes(), (std::array<int, 2>{0, 0}));
  EXPECT_EQ(printer.PaperSize(), (std::array<int, 2>{0, 0}));
  EXPECT_EQ(printer.PaperPhysicalSize(), (std::array<int, 2>{0, 0}));
  EXPECT_EQ(printer.PhysicalOffset(), (std::array<int, 2>{0, 0}));
  EXPECT_EQ(printer.Resolution(), (std::array<int, 2>{0, 0}));
  EXPECT_EQ(printer.nOrientation(), 0);
  EXPECT_FALSE(printer.StartDoc());
}

// A4 on the PDF printer in both orientations, in the units of each operation.
TEST_F(PdfPrinterTest, MeasuresOnA4) {
  struct Case {
    int orientation;
    std::array<int, 2> sheet;
  };
  for (const Case& c : {Case{poPORTRAIT, {2100, 2970}}, Case{poLANDSCAPE, {2970, 2100}}}) {
    SCOPED_TRACE(c.orientation);
    printer.SetOrientation(c.orientation);
    const std::array<int, 2> dpi = printer.Resolution();
    ASSERT_GT(dpi[0], 0);
    EXPECT_EQ(printer.PaperPhysicalSize(), c.sheet);
    EXPECT_EQ(printer.PaperWidth(), c.sheet[0]);
    EXPECT_EQ(printer.PaperLength(), c.sheet[1]);
    EXPECT_EQ(printer.PhysicalOffset(), (std::array<int, 2>{0, 0}));
    // A PDF page can be drawn to its edges: the printable area is the sheet, in whole mm.
    EXPECT_EQ(printer.PaperSize(), c.sheet);
    const std::array<int, 2> res = printer.PaperRes();
    EXPECT_NEAR(res[0], c.sheet[0] * dpi[0] / 254.0, 1);
    EXPECT_NEAR(res[1], c.sheet[1] * dpi[1] / 254.0, 1);
  }
}

TEST_F(PdfPrinterTest, ResolutionComesFromTheSettingsWhenBothAreGiven) {
  printer.Settings(1)->nPrintQuality = 300;
  printer.Settings(1)->nYResolution = 300;
  EXPECT_EQ(printer.Resolution(), (std::array<int, 2>{300, 300}));
  EXPECT_NEAR(printer.PaperRes()[0], 2100 * 300 / 254.0, 1) << "the device follows the setting";
}

TEST_F(PdfPrinterTest, EndingWithoutAPageOrDocumentAnswersFalse) {
  for (bool preview : {true, false}) {
    SCOPED_TRACE(preview);
    printer.lPreview = preview;
    EXPECT_FALSE(printer.EndPage());
    EXPECT_FALSE(printer.EndDoc());
    EXPECT_FALSE(printer.IsPrinting());
    EXPECT_EQ(printer.oCanvas(), nullptr);
  }
  printer.lPreview = true;
  ASSERT_TRUE(printer.StartDoc("Job"));
  EXPECT_FALSE(printer.EndPage()) << "a document without an open page";
  EXPECT_FALSE(printer.EndDoc()) << "a preview document without pages";
}

// Each frame is the whole sheet of the printer as it was when the page started; a change
// with a page open rebuilds that page with the new sheet.
TEST_F(PdfPrinterTest, FramesFollowTheSheetOfEachPage) {
  SetAppTitle("velmor");
  ASSERT_TRUE(printer.StartDoc("Lista"));
  ASSERT_TRUE(printer.StartPage());
  ASSERT_NE(printer.oCanvas(), nullptr);
  printer.oCanvas()->drawLine(QPointF(100, 100), QPointF(200, 100));
  ASSERT_TRUE(printer.EndPage());
  printer.SetOrientation(poLANDSCAPE);
  ASSERT_TRUE(printer.StartPage());
  ASSERT_TRUE(printer.EndPage());
  printer.SetOrientation(poPORTRAIT);
  printer.SetPaperSizeType(kPaperA5);
  ASSERT_TRUE(printer.StartPage());
  printer.SetPaperSizeType(kPaperA4);  // with the page open
  ASSERT_NE(printer.oCanvas(), nullptr) << "the rebuilt page is open";
  ASSERT_TRUE(printer.EndPage());
  ASSERT_TRUE(printer.EndDoc());
  TPreviewDC* dc = printer.oPreviewDC();
  ASSERT_NE(dc, nullptr);
  ASSERT_EQ(dc->PageCount(), 3);
  struct Frame {
    long long w, h;
  };
  const Frame frames[] = {{21000, 29700}, {29700, 21000}, {21000, 29700}};
  for (int i = 0; i < 3; ++i) {
    const TEnhMetaFile& emf = *dc->aEmf[i];
    EXPECT_EQ(emf.nMmsWidth, frames[i].w) << "page " << i + 1;
    EXPECT_EQ(emf.nMmsHeight, frames[i].h) << "page " << i + 1;
    const double pxPerMm = emf.aDevicePixRes[0] / emf.aDeviceMmsRes[0];
    EXPECT_EQ(emf.nWidth(), std::lround(frames[i].w / 100.0 * pxPerMm + 1));
    EXPECT_EQ(emf.cDescription,
              std::string("velmor") + '\0' + "Lista # " + std::to_string(i + 1) + '\0' + '\0');
  }
  EXPECT_EQ(dc->aEmf[1]->nWidth() > dc->aEmf[1]->nHeight(), true) << "landscape is wider";
  EXPECT_GE(dc->aEmf[0]->nGdiWidth, 200);
  EXPECT_EQ(printer.nPageNumber, 3);
}

// Turning the sheet while a preview document is open: with a page open that page is made
// again on the turned sheet and drawing goes on there; between pages the next page takes
// it. Turning back gives portrait pages again.
TEST_F(PdfPrinterTest, TurningTheSheetInTheMiddleOfADocumentTurnsItsPages) {
  struct Step {
    const char* what;
    int orientation;
    bool withPageOpen;
  };
  const Step steps[] = {
      {"portrait from the start", poPORTRAIT, false},
      {"landscape with the page open", poLANDSCAPE, true},
      {"landscape stays for the next page", poLANDSCAPE, false},
      {"portrait between pages", poPORTRAIT, false},
      {"portrait with the page open", poPORTRAIT, true},
  };
  printer.SetOrientation(poPORTRAIT);
  ASSERT_TRUE(printer.StartDoc("Lista"));
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (!step.withPageOpen) printer.SetOrientation(step.orientation);
    ASSERT_TRUE(printer.StartPage());
    if (step.withPageOpen) {
      ASSERT_NE(printer.oCanvas(), nullptr);
      printer.oCanvas()->drawLine(QPointF(10, 10), QPointF(20, 10));  // dropped by the remake
      printer.SetOrientation(step.orientation);
    }
    EXPECT_EQ(printer.PaperPhysicalSize(), step.orientation == poLANDSCAPE
                                               ? (std::array<int, 2>{2970, 2100})
                                               : (std::array<int, 2>{2100, 2970}));
    ASSERT_NE(printer.oCanvas(), nullptr) << "the page is open";
    // Ink near the far corner of the turned sheet.
    const std::array<int, 2> res = printer.PaperRes();
    printer.oCanvas()->drawLine(QPointF(res[0] - 200, res[1] - 100),
                                QPointF(res[0] - 100, res[1] - 100));
    ASSERT_TRUE(printer.EndPage());
  }
  ASSERT_TRUE(printer.EndDoc());
  TPreviewDC* dc = printer.oPreviewDC();
  ASSERT_NE(dc, nullptr);
  ASSERT_EQ(dc->PageCount(), static_cast<int>(std::size(steps)));
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i].what);
    const TEnhMetaFile& emf = *dc->aEmf[i];
    const bool landscape = steps[i].orientation == poLANDSCAPE;
    EXPECT_EQ(emf.nMmsWidth, landscape ? 29700 : 21000);
    EXPECT_EQ(emf.nMmsHeight, landscape ? 21000 : 29700);
    EXPECT_EQ(emf.aDevicePixRes[0] > emf.aDevicePixRes[1], landscape)
        << "the reference device is the turned sheet";
    EXPECT_EQ(emf.nWidth() > emf.nHeight(), landscape);
    EXPECT_NEAR(emf.nGdiWidth, emf.aDevicePixRes[0] - 100, 3) << "drawn on the whole sheet";
    EXPECT_EQ(emf.cDescription.find("Lista # " + std::to_string(i + 1)) != std::string::npos, true)
        << "the remade page keeps its number";
  }
}

// What the canvas draws and what the engine adds to the page image directly play in the
// order they were drawn; the canvas keeps its pen and placement across the engine's
// additions, and a canvas moved elsewhere moves the engine's additions with it. A page
// written out and read back (as a long document keeps most of its pages) plays the same,
// pixel for pixel, and keeps its header data.
TEST(PageImageTest, CanvasAndEngineDrawingPlayInTheirOrderAlsoWhenReadBack) {
  const TDeviceGeometry g{.nDpiX = 100,
                          .nDpiY = 100,
                          .nPhyWidth = 400,
                          .nPhyHeight = 300,
                          .nHorzRes = 400,
                          .nVertRes = 300,
                          .nSheetWidthMm = 101.6,
                          .nSheetHeightMm = 76.2};
  TEnhMetaFile page;
  QPainter* canvas = page.Create(g, 10160, 7620, "ordem");
  ASSERT_NE(canvas, nullptr);
  canvas->fillRect(QRectF(10, 10, 100, 100), Qt::black);
  page.AddFill(QRectF(10, 10, 50, 100), qRgb(255, 255, 255));  // over the left half
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(30);
  const QRectF cell(10, 230, 60, 40);
  page.AddText(QPointF(10, 260), "Jo\xE3o da Silva", 1, font, qRgb(0, 0, 0), &cell);
  canvas->setPen(QPen(Qt::blue, 10));
  page.AddLine(QLineF(10, 200, 150, 200), 10, qRgb(255, 0, 0));
  canvas->drawLine(QPointF(10, 200), QPointF(60, 200));  // blue, over the red line
  canvas->translate(200, 0);
  canvas->drawLine(QPointF(10, 50), QPointF(110, 50));    // blue, moved 200 to the right
  page.AddFill(QRectF(50, 40, 10, 20), qRgb(0, 255, 0));  // moved too, over the blue line
  page.Close();

  QBuffer file;
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(page.Save(file));
  ASSERT_TRUE(file.seek(0));
  TEnhMetaFile readBack;
  ASSERT_TRUE(readBack.Load(file));
  EXPECT_EQ(readBack.nMmsWidth, page.nMmsWidth);
  EXPECT_EQ(readBack.nMmsHeight, page.nMmsHeight);
  EXPECT_EQ(readBack.aDevicePixRes, page.aDevicePixRes);
  EXPECT_EQ(readBack.cDescription, page.cDescription);
  EXPECT_EQ(readBack.nRecords, page.nRecords);
  EXPECT_EQ(readBack.nGdiWidth, page.nGdiWidth);

  const auto played = [](const TEnhMetaFile& image) {
    QImage out(400, 300, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    image.Play(p, QRectF(QPointF(0, 0), image.FramePixels()));
    return out;
  };
  const QImage image = played(page);
  EXPECT_EQ(played(readBack), image) << "the page read back plays as it was drawn";
  struct Case {
    const char* what;
    QPoint at;
    QRgb expected;
  };
  const Case cases[] = {
      {"the engine's white over the canvas's black", {30, 60}, qRgb(255, 255, 255)},
      {"the canvas's black beside it", {90, 60}, qRgb(0, 0, 0)},
      {"the canvas's pen after the engine's line, over it", {30, 200}, qRgb(0, 0, 255)},
      {"the engine's line where the canvas did not draw", {140, 200}, qRgb(255, 0, 0)},
      {"the canvas's moved line", {230, 50}, qRgb(0, 0, 255)},
      {"the engine's fill moved with the canvas, over the line", {255, 50}, qRgb(0, 255, 0)},
      {"no fill where it would stand unmoved", {55, 50}, qRgb(255, 255, 255)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(image.pixel(c.at) & 0xFFFFFF, c.expected & 0xFFFFFF) << c.what;
  // The text is drawn in its cell and cut at the cell's right edge.
  const auto inkBetween = [&image](int nLeft, int nRight) {
    for (int x = nLeft; x < nRight; ++x)
      for (int y = 232; y < 268; ++y)
        if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return true;
    return false;
  };
  EXPECT_TRUE(inkBetween(10, 70));
  EXPECT_FALSE(inkBetween(71, 300));
  EXPECT_GE(page.nGdiWidth, 310) << "the canvas's moved line counts in the bounds";
  EXPECT_GT(page.nBytes, 0u);
}

TEST(PageImageTest, WhatIsNoPageImageIsNotReadAsOne) {
  const std::vector<QByteArray> cases = {
      QByteArray(), QByteArray("not a page image at all"),
      QByteArray::fromHex("56454d4600000001ffffffff"),  // the tag, then a page cut short
  };
  for (const QByteArray& bytes : cases) {
    QBuffer file;
    file.setData(bytes);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TEnhMetaFile image;
    EXPECT_FALSE(image.Load(file)) << bytes.toHex().toStdString();
  }
}

TEST_F(PdfPrinterTest, PreviewWithoutPagesOpensNothing) {
  bool asked = false;
  printer.OnPreview = [&](TPrinter*, int, bool, QWidget*) { return asked = true; };
  EXPECT_FALSE(printer.Preview());
  ASSERT_TRUE(printer.StartDoc());
  EXPECT_FALSE(printer.EndDoc());
  EXPECT_FALSE(printer.Preview());
  EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace velmor
