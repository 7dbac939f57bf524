// The print preview over recorded pages: paging by buttons and keys, the zoom list and its
// page geometry, zooming by keys and clicks, the tool area, printing the current page or
// a range to a PDF, and closing the window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "report/PreviewControl.h"
#include "report/PreviewPage.h"
#include "report/PreviewRange.h"
#include "tests/platform/ModalTestSupport.h"
#include "tests/report/preview/PreviewTestSupport.h"

namespace velmor {
namespace {

using testing::PageSpec;
using testing::PdfPageCount;
using testing::PdfText;

int R(double v) {
  return static_cast<int>(std::round(v));
}

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

class PreviewControlTest : public testing::PreviewFixture {
 protected:
  void Open(const std::vector<PageSpec>& aPages) {
    dc = Record(aPages);
    ASSERT_TRUE(dc);
    control = std::make_unique<TPreviewControl>(dc.get());
    control->bBeep = [this] { ++nBeeps; };
    control->resize(800, 600);
    control->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(control.get()));
  }
  void Open(int nPages) { Open(Pages(nPages)); }

  TPreviewPage& View() const { return *control->oPreviewPage; }
  QString Band() const { return control->oRebarBand->text(); }

  std::unique_ptr<TPreviewDC> dc;  // declared first: the control goes before its pages
  std::unique_ptr<TPreviewControl> control;
  int nBeeps{0};
};

// ---- paging -----------------------------------------------------------------------------------

struct PagingStep {
  const char* cWhat;
  std::function<void(TPreviewControl&)> act;
  int nPage;
};

void Key(TPreviewControl& c, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(c.oPreviewPage, key, mods);
}

TEST_F(PreviewControlTest, PagingByButtonsAndKeysStaysWithinThePages) {
  Open(3);
  EXPECT_EQ(Band(), U("Página 1 de 3"));
  EXPECT_EQ(control->nPage(), 1);
  const std::vector<PagingStep> steps = {
      {"next button", [](TPreviewControl& c) { c.oBtnNext->trigger(); }, 2},
      {"next button", [](TPreviewControl& c) { c.oBtnNext->trigger(); }, 3},
      {"next past the last", [](TPreviewControl& c) { c.SetPage(4); }, 3},
      {"previous button", [](TPreviewControl& c) { c.oBtnPrev->trigger(); }, 2},
      {"first button", [](TPreviewControl& c) { c.oBtnFirst->trigger(); }, 1},
      {"previous before the first", [](TPreviewControl& c) { c.SetPage(0); }, 1},
      {"Page Up on the first", [](TPreviewControl& c) { Key(c, Qt::Key_PageUp); }, 1},
      {"last button", [](TPreviewControl& c) { c.oBtnLast->trigger(); }, 3},
      {"Page Down on the last", [](TPreviewControl& c) { Key(c, Qt::Key_PageDown); }, 3},
      {"Page Up", [](TPreviewControl& c) { Key(c, Qt::Key_PageUp); }, 2},
      {"Page Down", [](TPreviewControl& c) { Key(c, Qt::Key_PageDown); }, 3},
      {"Home", [](TPreviewControl& c) { Key(c, Qt::Key_Home); }, 1},
      {"End", [](TPreviewControl& c) { Key(c, Qt::Key_End); }, 3},
      {"Ctrl+Page Up", [](TPreviewControl& c) { Key(c, Qt::Key_PageUp, Qt::ControlModifier); }, 1},
      {"Ctrl+Page Down", [](TPreviewControl& c) { Key(c, Qt::Key_PageDown, Qt::ControlModifier); },
       3},
  };
  for (const PagingStep& step : steps) {
    SCOPED_TRACE(step.cWhat);
    step.act(*control);
    EXPECT_EQ(control->nPage(), step.nPage);
    EXPECT_EQ(Band(), U("Página %1 de 3").arg(step.nPage));
    EXPECT_EQ(View().oEmf(), dc->aEmf[static_cast<std::size_t>(step.nPage - 1)].get());
    EXPECT_EQ(control->oBtnFirst->isEnabled(), step.nPage > 1);
    EXPECT_EQ(control->oBtnPrev->isEnabled(), step.nPage > 1);
    EXPECT_EQ(control->oBtnNext->isEnabled(), step.nPage < 3);
    EXPECT_EQ(control->oBtnLast->isEnabled(), step.nPage < 3);
  }
}

TEST_F(PreviewControlTest, OnePageDisablesTheFourPagingButtons) {
  Open(1);
  EXPECT_EQ(Band(), U("Página 1 de 1"));
  for (QAction* button :
       {control->oBtnFirst, control->oBtnPrev, control->oBtnNext, control->oBtnLast})
    EXPECT_FALSE(button->isEnabled()) << button->toolTip().toStdString();
  Key(*control, Qt::Key_PageDown);
  Key(*control, Qt::Key_End);
  EXPECT_EQ(control->nPage(), 1);
}

// ---- tool area --------------------------------------------------------------------------------

QStringList ToolTips(const QToolBar& bar) {
  QStringList tips;
  for (QAction* action : bar.actions())
    tips << (action->isSeparator() ? QStringLiteral("|") : action->toolTip());
  return tips;
}

TEST_F(PreviewControlTest, ToolAreaWithAPdfPrinterHasThePdfButton) {
  Open(3);
  EXPECT_EQ(ToolTips(*control->oToolBar),
            (QStringList{"|", U("Primeira página"), U("Página anterior"), U("Próxima página"),
                         U("Última página"), "|", U("Gerar arquivo PDF"), "|", U("Imprimir"),
                         U("Sair")}));
  for (QAction* action : control->oToolBar->actions())
    if (!action->isSeparator()) {
      EXPECT_FALSE(action->icon().isNull()) << action->toolTip().toStdString();
    }
  QStringList menu;
  for (QAction* action : control->oPrnMenu->actions())
    menu << (action->isSeparator() ? QStringLiteral("|") : action->text());
  EXPECT_EQ(menu, (QStringList{U("&Tudo"), U("&Página Atual"), U("&Seleção"), "|",
                               U("Selecione a impressora")}));
  QStringList zooms;
  for (int i = 0; i < control->oCombo->count(); ++i)
    zooms << control->oCombo->itemText(i);
  EXPECT_EQ(zooms, (QStringList{"500", "200", "150", "100", "50", "25", "10", U("Largura página"),
                                U("Altura página"), U("Toda página")}));
  EXPECT_EQ(control->oToolBar->iconSize(), QSize(24, 24));
  EXPECT_FALSE(control->oCombo->isEditable());
  EXPECT_EQ(control->oCombo->currentText(), "100");
  EXPECT_EQ(control->oCombo->width(), 125);
  EXPECT_EQ(control->oBevel->width(), 130);
}

TEST_F(PreviewControlTest, ToolAreaWithoutAPdfPrinterHasNoPdfButtonNorItsSeparator) {
  printer.nPDFPrinter = 0;
  Open(3);
  EXPECT_EQ(control->oBtnPdf, nullptr);
  EXPECT_EQ(ToolTips(*control->oToolBar),
            (QStringList{"|", U("Primeira página"), U("Página anterior"), U("Próxima página"),
                         U("Última página"), "|", U("Imprimir"), U("Sair")}));
}

// ---- zoom list and page geometry ----------------------------------------------------------------

// The page rectangle the zoom entry must give, from the view's client size and the image.
struct Expected {
  int nLeft, nTop, nWidth, nHeight, nZoom;
};

Expected ExpectedFor(int nEntry, const TPreviewPage& view, const TEnhMetaFile& emf,
                     std::array<int, 2> res) {
  const int cw = view.viewport()->width();
  const int ch = view.viewport()->height();
  const double horz100 = emf.nWidth() * 96.0 / res[0];
  const double aspect = 2100.0 / 2970.0;  // A4 portrait
  Expected e{};
  switch (nEntry) {
    case TPreviewControl::kZoomPageWidth:
      e.nLeft = 30;
      e.nWidth = cw - 60;
      e.nHeight = R(e.nWidth / aspect);
      e.nTop = std::max(30, R((ch - e.nHeight) / 2.0));
      break;
    case TPreviewControl::kZoomPageHeight:
      e.nHeight = ch - 60;
      e.nWidth = R(e.nHeight * aspect);
      e.nLeft = std::max(30, R((cw - e.nWidth) / 2.0));
      e.nTop = 30;
      break;
    case TPreviewControl::kZoomWholePage:
      e.nHeight = ch - 60;
      e.nWidth = R(e.nHeight * aspect);
      e.nTop = 30;
      if (e.nWidth > cw - 60) {
        e.nWidth = cw - 60;
        e.nHeight = R(e.nWidth / aspect);
        e.nTop = std::max(30, R((ch - e.nHeight) / 2.0));
      }
      e.nLeft = std::max(30, R((cw - e.nWidth) / 2.0));
      break;
    default: {
      const int z = TPreviewControl::kZoomPresets[nEntry - 1];
      e.nWidth = R(horz100 * z / 100.0);
      e.nHeight = R(e.nWidth / aspect);
      e.nLeft = std::max(30, R((cw - e.nWidth) / 2.0));
      e.nTop = std::max(30, R((ch - e.nHeight) / 2.0));
      e.nZoom = z;
      return e;
    }
  }
  e.nZoom = R(100.0 * e.nWidth / horz100);
  return e;
}

TEST_F(PreviewControlTest, EveryZoomEntryLaysThePageOut) {
  Open(3);
  // At 100 % the sheet has its real size on a 96-dpi screen: A4 is 210 mm wide.
  EXPECT_NEAR(View().nEmfWidth, 210 / 25.4 * 96, 1.5);
  EXPECT_EQ(View().nFitInPage(), 0);
  const int fits[] = {0, 0, 0, 0, 0, 0, 0, 2, 3, 1};
  for (int entry = 1; entry <= 10; ++entry) {
    SCOPED_TRACE("zoom entry " + control->oCombo->itemText(entry - 1).toStdString());
    control->SetZoomIndex(entry);
    const Expected e = ExpectedFor(entry, View(), *dc->aEmf[0], printer.Resolution());
    EXPECT_EQ(View().nFitInPage(), fits[entry - 1]);
    EXPECT_EQ(View().nEmfWidth, e.nWidth);
    EXPECT_EQ(View().nEmfHeight, e.nHeight);
    EXPECT_EQ(View().nEmfLeft, e.nLeft);
    EXPECT_EQ(View().nEmfTop, e.nTop);
    EXPECT_EQ(View().nZoomFactor(), e.nZoom);
    EXPECT_EQ(control->nZoomIndex(), entry);  // a fit keeps showing its entry
    EXPECT_EQ(View().nOffsetX, R(View().nOffsetX100 * View().nZoomFactor() / 100.0));
  }
}

TEST_F(PreviewControlTest, FitModesFollowTheWindowZoomKeepsThePageSize) {
  Open(3);
  control->SetZoomIndex(TPreviewControl::kZoomWholePage);
  const int before = View().nEmfHeight;
  control->resize(700, 500);
  QApplication::processEvents();
  EXPECT_EQ(View().nEmfHeight, View().viewport()->height() - 60);
  EXPECT_LT(View().nEmfHeight, before);

  control->SetZoomIndex(4);  // "100"
  const int width = View().nEmfWidth;
  control->resize(900, 640);
  QApplication::processEvents();
  EXPECT_EQ(View().nEmfWidth, width);
  EXPECT_EQ(View().nEmfLeft, std::max(30, R((View().viewport()->width() - width) / 2.0)));
}

TEST_F(PreviewControlTest, LandscapePageIsShownLandscape) {
  Open({{"Pagina 1"}, {"Pagina 2", true}});
  control->SetPage(2);
  EXPECT_TRUE(View().lLandScape);
  EXPECT_GT(View().nEmfWidth, View().nEmfHeight);
  EXPECT_NEAR(View().nEmfWidth, 297 / 25.4 * 96, 1.5);
  control->SetPage(1);
  EXPECT_FALSE(View().lLandScape);
  EXPECT_LT(View().nEmfWidth, View().nEmfHeight);
}

struct ZoomStepCase {
  const char* cWhat;
  int nFrom;  // zoom entry selected before
  std::function<void(TPreviewControl&)> act;
  int nTo;  // entry selected after
};

TEST_F(PreviewControlTest, ZoomStepsMoveAlongThePresets) {
  Open(3);
  auto in = [](TPreviewControl& c) { c.oPreviewPage->ZoomIn(); };
  auto out = [](TPreviewControl& c) { c.oPreviewPage->ZoomOut(); };
  const std::vector<ZoomStepCase> cases = {
      {"in from 100", 4, in, 3},
      {"in from 500 keeps 500", 1, in, 1},
      {"out from 100", 4, out, 5},
      {"out from 10 keeps 10", 7, out, 7},
      {"keypad plus", 4, [](TPreviewControl& c) { Key(c, Qt::Key_Plus, Qt::KeypadModifier); }, 3},
      {"keypad minus", 4, [](TPreviewControl& c) { Key(c, Qt::Key_Minus, Qt::KeypadModifier); }, 5},
      {"plus of the main keyboard does not zoom", 4,
       [](TPreviewControl& c) { Key(c, Qt::Key_Plus); }, 4},
      {"left click zooms in", 4,
       [](TPreviewControl& c) {
         QTest::mouseClick(c.oPreviewPage->viewport(), Qt::LeftButton, {}, QPoint(200, 200));
       },
       3},
      {"shift and left click zoom out", 4,
       [](TPreviewControl& c) {
         QTest::mouseClick(c.oPreviewPage->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                           QPoint(200, 200));
       },
       5},
      {"right click zooms out", 4,
       [](TPreviewControl& c) {
         QTest::mouseClick(c.oPreviewPage->viewport(), Qt::RightButton, {}, QPoint(200, 200));
       },
       5},
  };
  for (const ZoomStepCase& c : cases) {
    SCOPED_TRACE(c.cWhat);
    control->SetZoomIndex(c.nFrom);
    c.act(*control);
    EXPECT_EQ(control->nZoomIndex(), c.nTo);
    EXPECT_EQ(View().nZoomFactor(), TPreviewControl::kZoomPresets[c.nTo - 1]);
    EXPECT_EQ(View().nFitInPage(), 0);
  }
}

TEST_F(PreviewControlTest, ZoomInFromAFitTakesTheNextPresetAboveItsFactor) {
  Open(3);
  // A window whose client height fits the whole A4 page at 63 %.
  control->SetZoomIndex(TPreviewControl::kZoomWholePage);
  for (int height = 900; height > 500 && View().nZoomFactor() != 63; --height) {
    control->resize(1200, height);
    QApplication::processEvents();
  }
  ASSERT_EQ(View().nZoomFactor(), 63);
  View().ZoomIn();
  EXPECT_EQ(control->nZoomIndex(), 4);  // "100"
  control->SetZoomIndex(TPreviewControl::kZoomWholePage);
  View().ZoomOut();
  EXPECT_EQ(control->nZoomIndex(), 5);  // "50"
}

TEST_F(PreviewControlTest, ClickMovesTheClickedPointToTheMiddle) {
  Open(3);
  const QRect before = View().PageRect();
  // A point low on the page, right of centre: after zooming to 150 % it can be centred.
  const QPoint click(before.left() + before.width() * 3 / 5,
                     before.top() + before.height() * 3 / 4);
  const double fx = double(click.x() - before.left()) / before.width();
  const double fy = double(click.y() - before.top()) / before.height();
  QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, click);
  ASSERT_EQ(View().nZoomFactor(), 150);
  const QRect after = View().PageRect();
  const int cw = View().viewport()->width();
  const int ch = View().viewport()->height();
  EXPECT_NEAR(after.left() + fx * after.width(), cw / 2.0, 2.0);
  EXPECT_NEAR(after.top() + fy * after.height(), ch / 2.0, 2.0);
  EXPECT_LE(View().nClientLeft(), 0);
  EXPECT_LE(View().nClientTop(), 0);

  // A click at the page's top left corner cannot scroll beyond the content's start.
  control->SetZoomIndex(4);
  const QRect page = View().PageRect();
  QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, page.topLeft() + QPoint(2, 2));
  EXPECT_EQ(View().nClientLeft(), 0);
  EXPECT_EQ(View().nClientTop(), 0);
}

TEST_F(PreviewControlTest, ArrowKeysScrollWithinTheContent) {
  Open(3);
  control->SetZoomIndex(2);  // "200": larger than the view both ways
  struct Scroll {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int nLeft, nTop;
  };
  const Scroll steps[] = {
      {Qt::Key_Down, Qt::NoModifier, 0, -20},
      {Qt::Key_Down, Qt::ControlModifier, 0, -120},
      {Qt::Key_Up, Qt::NoModifier, 0, -100},
      {Qt::Key_Up, Qt::ControlModifier, 0, 0},
      {Qt::Key_Up, Qt::NoModifier, 0, 0},
      {Qt::Key_Right, Qt::NoModifier, -20, 0},
      {Qt::Key_Right, Qt::ControlModifier, -120, 0},
      {Qt::Key_Left, Qt::ControlModifier, -20, 0},
      {Qt::Key_Left, Qt::NoModifier, 0, 0},
      {Qt::Key_Left, Qt::NoModifier, 0, 0},
  };
  for (const Scroll& s : steps) {
    Key(*control, s.key, s.mods);
    EXPECT_EQ(View().nClientLeft(), s.nLeft);
    EXPECT_EQ(View().nClientTop(), s.nTop);
  }
}

TEST_F(PreviewControlTest, PaintsTheShownPageFramedOnThePane) {
  Open(3);
  control->SetPage(2);
  control->SetZoomIndex(TPreviewControl::kZoomWholePage);
  QApplication::processEvents();
  const QImage image = View().viewport()->grab().toImage();
  if (!ArtifactDir().isEmpty()) control->grab().save(ArtifactDir() + "/preview_page2.png");
  const QRect page = View().PageRect();
  EXPECT_EQ(QColor(image.pixel(page.left() - 1, page.center().y())), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(page.right() + 1, page.bottom() + 2)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(5, 5)).rgb(), View().nClrPane.rgb());
  EXPECT_EQ(QColor(image.pixel(page.right() - 5, page.bottom() - 5)), QColor(Qt::white));
  // Something of the page's text is drawn inside the page.
  int dark = 0;
  for (int y = page.top(); y < page.top() + page.height() / 2; ++y)
    for (int x = page.left(); x < page.right(); ++x)
      if (qGray(image.pixel(x, y)) < 128) ++dark;
  EXPECT_GT(dark, 0);
}

// ---- printing ---------------------------------------------------------------------------------

struct PrintCase {
  const char* cWhat;
  int nPage;                                  // current page when printing
  std::function<void(TPreviewControl&)> act;  // what the user does
  bool lRangeDialog;                          // the range dialog opens
  std::optional<std::pair<int, int>> aRange;  // and answers this; nothing = cancel
  int nPrinted;                               // pages in the PDF; 0 = nothing printed
  std::vector<const char*> aShown;            // texts the PDF holds
  std::vector<const char*> aNotShown;
  int nBeeps;
};

TEST_F(PreviewControlTest, PrintsAllTheCurrentPageOrARange) {
  const std::vector<PrintCase> cases = {
      {"all from the button",
       1,
       [](auto& c) { c.oBtnPrint->trigger(); },
       false,
       {},
       3,
       {"Pagina 1", "Pagina 2", "Pagina 3"},
       {},
       0},
      {"all from the menu",
       2,
       [](auto& c) { c.oPrnMenu->actions().at(0)->trigger(); },
       false,
       {},
       3,
       {"Pagina 1", "Pagina 3"},
       {},
       0},
      {"current page",
       2,
       [](auto& c) { c.oPrnMenu->actions().at(1)->trigger(); },
       false,
       {},
       1,
       {"Pagina 2"},
       {"Pagina 1", "Pagina 3"},
       0},
      {"selection 2 to 3",
       1,
       [](auto& c) { c.oPrnMenu->actions().at(2)->trigger(); },
       true,
       std::make_pair(2, 3),
       2,
       {"Pagina 2", "Pagina 3"},
       {"Pagina 1"},
       0},
      {"selection 3 to 2 beeps",
       1,
       [](auto& c) { c.oPrnMenu->actions().at(2)->trigger(); },
       true,
       std::make_pair(3, 2),
       0,
       {},
       {},
       1},
      {"selection cancelled",
       1,
       [](auto& c) { c.oPrnMenu->actions().at(2)->trigger(); },
       true,
       std::nullopt,
       0,
       {},
       {},
       0},
      {"PDF button",
       3,
       [](auto& c) { c.oBtnPdf->trigger(); },
       false,
       {},
       3,
       {"Pagina 1", "Pagina 2", "Pagina 3"},
       {},
       0},
  };
  Open(3);
  int n = 0;
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.cWhat);
    const QString file = PdfPath(("out" + std::to_string(++n) + ".pdf").c_str());
    cNextPdf = file.toStdString();
    aAsked.clear();
    nBeeps = 0;
    control->SetPage(c.nPage);
    if (c.lRangeDialog) {
      WhenModalShows<QDialog>([range = c.aRange](QDialog& dialog) {
        auto* range_dialog = dynamic_cast<TPreviewRange*>(&dialog);
        ASSERT_NE(range_dialog, nullptr);
        EXPECT_EQ(range_dialog->size(), QSize(270, 110));
        // The captions of both boxes are whole: right-aligned, a longer one would lose
        // its first letters.
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
          EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
        }
        EXPECT_EQ(range_dialog->oFirst->value(), 1);
        EXPECT_EQ(range_dialog->oLast->value(), 3);
        EXPECT_EQ(range_dialog->oLast->maximum(), 3);
        if (!range) {
          dialog.reject();
          return;
        }
        range_dialog->oFirst->setValue(range->first);
        range_dialog->oLast->setValue(range->second);
        QTest::mouseClick(dialog.findChildren<QPushButton*>().at(0), Qt::LeftButton);
      });
    }
    c.act(*control);
    EXPECT_EQ(nBeeps, c.nBeeps);
    EXPECT_EQ(control->nPage(), c.nPage);  // printing leaves the view alone
    if (c.nPrinted == 0) {
      EXPECT_FALSE(QFile::exists(file));
      EXPECT_TRUE(aAsked.empty());
      continue;
    }
    EXPECT_EQ(aAsked, std::vector<std::string>{"Lista de Teste.pdf"});
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(PdfPageCount(file), c.nPrinted);
    const QString text = PdfText(file);
    for (const char* shown : c.aShown)
      EXPECT_TRUE(text.contains(shown)) << shown;
    for (const char* absent : c.aNotShown)
      EXPECT_FALSE(text.contains(absent)) << absent;
  }
  EXPECT_EQ(dc->aEmf.size(), 3u);  // the pages stay for the next print
}

TEST_F(PreviewControlTest, PrintDialogOffersAllPagesAndItsCancelPrintsNothing) {
  Open(3);
  cNextPdf = PdfPath("dialog.pdf").toStdString();
  bool shown = false;
  WhenModalShows<QPrintDialog>([&](QPrintDialog& dialog) {
    shown = true;
    EXPECT_EQ(dialog.minPage(), 1);
    EXPECT_EQ(dialog.maxPage(), 3);
    EXPECT_EQ(dialog.fromPage(), 1);
    EXPECT_EQ(dialog.toPage(), 3);
    EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintSelection));
    EXPECT_TRUE(dialog.testOption(QAbstractPrintDialog::PrintPageRange));
    dialog.reject();
  });
  control->oPrnMenu->actions().at(4)->trigger();
  EXPECT_TRUE(shown);
  EXPECT_EQ(nBeeps, 0);
  EXPECT_TRUE(aAsked.empty());
  EXPECT_FALSE(QFile::exists(PdfPath("dialog.pdf")));
  EXPECT_EQ(printer.cPrinterName, kPdfPrinterName);
}

TEST_F(PreviewControlTest, LandscapePageIsPrintedLandscape) {
  Open({{"Pagina 1"}, {"Pagina 2", true}});
  const QString file = PdfPath("landscape.pdf");
  cNextPdf = file.toStdString();
  control->Print();
  const QString info = testing::RunTool("pdfinfo", {"-f", "1", "-l", "2", file});
  // "Page    2 size: 841.89 x 595.276 pts (A4)"
  QRegularExpression size(QStringLiteral("Page\\s+(\\d) size:\\s+([\\d.]+) x ([\\d.]+)"));
  auto it = size.globalMatch(info);
  int pages = 0;
  while (it.hasNext()) {
    const auto m = it.next();
    const bool lWide = m.captured(2).toDouble() > m.captured(3).toDouble();
    EXPECT_EQ(lWide, m.captured(1) == "2") << m.captured(0).toStdString();
    ++pages;
  }
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(printer.nOrientation(), poPORTRAIT);
}

// ---- the preview window -------------------------------------------------------------------------

TEST_F(PreviewControlTest, ClosingTheWindowRunsTheCloseActionThenDestroysThePages) {
  InstallPreviewControl();
  for (const char* cHow : {"exit button", "close box"}) {
    SCOPED_TRACE(cHow);
    RecordPages(Pages(3));
    TPreviewDC* pages = printer.oPreviewDC();
    ASSERT_NE(pages, nullptr);
    std::size_t nAtClose = 0;
    ASSERT_TRUE(printer.Preview(0, false, nullptr, [&] { nAtClose = pages->aEmf.size(); }));
    TPreviewControl* shown = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->isVisible() && top->windowTitle() == "Lista de Teste")
        shown = top->findChild<TPreviewControl*>();
    }
    ASSERT_NE(shown, nullptr);
    QWidget* form = shown->window();
    EXPECT_EQ(form->size(), QSize(800, 600));
    EXPECT_EQ(shown->geometry(), form->rect());  // the control fills the window
    EXPECT_EQ(shown->oPreviewDC, pages);
    EXPECT_EQ(shown->oRebarBand->text(), U("Página 1 de 3"));
    if (std::string(cHow) == "exit button") {
      shown->oBtnExit->trigger();
    } else {
      form->close();
    }
    EXPECT_EQ(nAtClose, 3u);           // the close action still saw the pages
    EXPECT_TRUE(pages->aEmf.empty());  // then they were destroyed
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  SetPreviewControlMaker({});
}

}  // namespace
}  // namespace velmor

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
