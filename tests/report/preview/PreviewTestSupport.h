#pragma once
// What the preview tests share: a printer object of their own with "Arquivo PDF" current,
// page images recorded through it, and reading back a printed PDF.

#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QPainter>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "report/Printer.h"

namespace velmor::testing {

// Output of a poppler tool over a file; "" when it could not run.
inline QString RunTool(const QString& cTool, const QStringList& aArgs) {
  QProcess process;
  process.start(cTool, aArgs);
  if (!process.waitForFinished(30000)) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Pages of a PDF file as pdfinfo counts them; -1 when unreadable.
inline int PdfPageCount(const QString& cFile) {
  for (const QString& line : RunTool(QStringLiteral("pdfinfo"), {cFile}).split('\n')) {
    if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
  }
  return -1;
}

inline QString PdfText(const QString& cFile) {
  return RunTool(QStringLiteral("pdftotext"), {cFile, QStringLiteral("-")});
}

// One page to record: its text and whether the sheet lies landscape.
struct PageSpec {
  std::string cText;
  bool lLandscape{false};
};

// A printer object of the test's own with the built-in PDF printer current (whatever
// queues the machine has), Portuguese messages, and PDF file names answered into a
// temporary folder.
class PreviewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageLanguage("pt");
    printer.Create();
    printer.SetPrinterIndex(static_cast<int>(printer.aPrinterNames.size()));
    ASSERT_EQ(printer.cPrinterName, kPdfPrinterName);
    printer.nPDFPrinter = printer.nPrinterIndex();
    ASSERT_TRUE(dir.isValid());
    SetPdfFileNameAsker([this](const std::string& cSuggested) {
      aAsked.push_back(cSuggested);
      return cNextPdf;
    });
  }
  void TearDown() override {
    SetPdfFileNameAsker({});
    SetMessageLanguage("");
  }

  // Records portrait pages through the printer object in preview mode; the recorder stays
  // with the printer object (oPreviewDC) for Preview to take.
  void RecordPages(const std::vector<PageSpec>& aPages) {
    printer.lPreview = true;
    printer.cJobTitle = "Lista de Teste";
    printer.SetOrientation(poPORTRAIT);
    ASSERT_TRUE(printer.StartDoc());
    for (const PageSpec& page : aPages) {
      ASSERT_TRUE(printer.StartPage());
      QPainter* canvas = printer.oCanvas();
      ASSERT_NE(canvas, nullptr);
      DrawPage(*canvas, printer.Geometry(), page.cText);
      ASSERT_TRUE(printer.EndPage());
    }
    ASSERT_TRUE(printer.EndDoc());
  }
  // The same, the recorder taken from the printer object; a landscape page is recorded
  // on its own over the landscape sheet and takes its place.
  std::unique_ptr<TPreviewDC> Record(const std::vector<PageSpec>& aPages) {
    RecordPages(aPages);
    auto dc = printer.TakePreviewDC();
    for (std::size_t i = 0; dc && i < aPages.size(); ++i) {
      if (!aPages[i].lLandscape) continue;
      printer.SetOrientation(poLANDSCAPE);
      const TDeviceGeometry g = printer.Geometry();
      auto page = std::make_unique<TEnhMetaFile>();
      QPainter* canvas = page->Create(g, std::llround(g.nSheetWidthMm * 100),
                                      std::llround(g.nSheetHeightMm * 100), aPages[i].cText);
      if (canvas != nullptr) DrawPage(*canvas, g, aPages[i].cText);
      page->Close();
      dc->aEmf[i] = std::move(page);
      printer.SetOrientation(poPORTRAIT);
    }
    return dc;
  }

  static void DrawPage(QPainter& canvas, const TDeviceGeometry& g, const std::string& cText) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(g.nDpiY / 3);
    canvas.setFont(font);
    canvas.drawText(QPointF(g.nPhyWidth / 5.0, g.nPhyHeight / 4.0), QString::fromStdString(cText));
  }

  static std::vector<PageSpec> Pages(int n) {
    std::vector<PageSpec> pages;
    for (int i = 1; i <= n; ++i)
      pages.push_back({"Pagina " + std::to_string(i)});
    return pages;
  }

  QString PdfPath(const char* cName) const { return dir.filePath(QString::fromLatin1(cName)); }

  TPrinter printer;
  QTemporaryDir dir;
  std::string cNextPdf;             // what the file-name question answers
  std::vector<std::string> aAsked;  // the names it was offered
};

}  // namespace velmor::testing
