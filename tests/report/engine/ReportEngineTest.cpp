// The layout engine over a memory dataset, on the built-in PDF printer (A4 at its own
// resolution): pages are checked by what they hold.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "core/Platform.h"
#include "tests/report/engine/ReportTestSupport.h"

namespace velmor::testing {
namespace {

// Text comes back from a replay with its baseline within a fraction of a pixel.
constexpr double kTol = 0.01;
constexpr double kTextTol = 0.5;

// Rule segments drawn at one height, left to right.
std::vector<QLineF> RulesAt(const PageContents& page, double y) {
  std::vector<QLineF> found;
  for (const QLineF& l : page.lines)
    if (std::abs(l.y1() - y) < kTol && std::abs(l.y2() - y) < kTol) found.push_back(l);
  std::sort(found.begin(), found.end(),
            [](const QLineF& a, const QLineF& b) { return a.x1() < b.x1(); });
  return found;
}

std::vector<double> Heights(const PageContents& page) {
  std::vector<double> ys;
  for (const QLineF& l : page.lines)
    if (std::none_of(ys.begin(), ys.end(), [&](double y) { return std::abs(y - l.y1()) < kTol; }))
      ys.push_back(l.y1());
  std::sort(ys.begin(), ys.end());
  return ys;
}

struct WidthCase {
  std::vector<int> aSizes;  // column widths in letters "B"
};

class ColumnGeometryTest : public ReportTest, public ::testing::WithParamInterface<WidthCase> {};

// Widths and gap in letters "B", the block centred on the sheet, the double rules drawn per
// column (broken in the gaps), 2 pixels apart.
TEST_P(ColumnGeometryTest, ColumnsAreLettersWideAndCentredOnTheSheet) {
  Open(ContactRows(3));
  auto r = Listing();
  r->aColumns.resize(0);
  for (int size : GetParam().aSizes) {
    TRptColumn* c = r->AddColumn();
    c->aTitle = {[](TRptColumn*) { return Value("T"); }};
    c->aData = {[this](TRptColumn*) { return ds.FieldGet(2); }};
    c->nCharSize = size;
    c->Create();
  }
  ASSERT_TRUE(r->Run());
  const std::vector<PageContents> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  const TEnhMetaFile& emf = *printer.oPreviewDC()->aEmf[0];
  const Letters letters(printer.Resolution()[0]);
  const std::vector<double> ys = Heights(pages[0]);
  ASSERT_EQ(ys.size(), 4u) << "two double rules";
  EXPECT_NEAR(ys[1] - ys[0], 2, kTol);
  EXPECT_NEAR(ys[3] - ys[2], 2, kTol);
  for (double y : ys) {
    const std::vector<QLineF> segs = RulesAt(pages[0], y);
    ASSERT_EQ(segs.size(), GetParam().aSizes.size());
    for (std::size_t i = 0; i < segs.size(); ++i) {
      EXPECT_NEAR(segs[i].length(), GetParam().aSizes[i] * letters.b, 0.05) << "column " << i + 1;
      if (i > 0) {
        EXPECT_NEAR(segs[i].x1() - segs[i - 1].x2(), letters.b, 0.05) << "gap " << i;
      }
    }
    const double left = segs.front().x1();
    const double right = emf.FramePixels().width() - segs.back().x2();
    // Centred on the whole pixels of the sheet.
    EXPECT_NEAR(left, right, 2.0) << "centred on the sheet";
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, ColumnGeometryTest,
                         ::testing::Values(WidthCase{{8, 50}}, WidthCase{{20}},
                                           WidthCase{{5, 5, 5}}, WidthCase{{1, 30, 2}}));

// Title at the 10 mm top margin, headings block below a blank row, rows at a pitch of
// 1.2 × the height of "B" (not rounded), and no row reaching the 10 mm bottom limit.
TEST_F(ReportTest, RowsFollowThePitchBetweenTheMargins) {
  Open(ContactRows(120));
  ASSERT_TRUE(Listing()->Run());
  const std::vector<PageContents> pages = Pages();
  ASSERT_GE(pages.size(), 2u);
  const int dpi = printer.Resolution()[1];
  const Letters letters(dpi);
  const double pitch = letters.height * 1.2;
  const double margin = std::lround(100.0 * dpi / 254);
  const double sheet = printer.oPreviewDC()->aEmf[0]->FramePixels().height();
  const double bottom = sheet - margin;
  EXPECT_NE(pitch, std::round(pitch)) << "the pitch is fractional here, so rounding would show";
  std::size_t printed = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const auto title = pages[p].Find(QStringLiteral("Listagem de Contatos "));
    ASSERT_EQ(title.size(), 1u);
    EXPECT_NEAR(title[0].baseline.y() - letters.ascent, margin, kTextTol);
    const std::vector<double> ys = Heights(pages[p]);
    ASSERT_EQ(ys.size(), 4u);
    EXPECT_NEAR(ys[0], margin + letters.height + pitch, kTol) << "one blank row above the rule";
    std::vector<double> tops;
    for (const DrawnText& t : pages[p].texts)
      if (t.text.startsWith(QStringLiteral("CONTATO")))
        tops.push_back(t.baseline.y() - letters.ascent);
    ASSERT_FALSE(tops.empty());
    EXPECT_GT(tops.front(), ys[3]);
    for (std::size_t i = 1; i < tops.size(); ++i)
      EXPECT_NEAR(tops[i] - tops[i - 1], pitch, kTextTol);
    for (double top : tops)
      EXPECT_LT(top + pitch, bottom);
    // A page ends when the next row would reach the limit, not earlier.
    if (p + 1 < pages.size()) {
      EXPECT_GE(tops.back() + 2 * pitch, bottom);
    }
    printed += tops.size();
  }
  EXPECT_EQ(printed, 120u);
}

// The number of rows decides whether a last page with only the title and headings follows.
TEST_F(ReportTest, PageBreakFollowsTheRowsLeft) {
  Open(ContactRows(200));
  ASSERT_TRUE(Listing()->Run());
  const std::size_t perPage = Names(Pages()[0]).size();
  ASSERT_GT(perPage, 10u);
  struct Case {
    std::size_t rows;
    std::vector<std::size_t> namesPerPage;
  };
  const Case cases[] = {
      {0, {0}},
      {perPage - 1, {perPage - 1}},
      {perPage, {perPage, 0}},
      {perPage + 1, {perPage, 1}},
      {2 * perPage, {perPage, perPage, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("rows " + std::to_string(c.rows));
    TMemDataSet other;
    ds.Close();
    ASSERT_TRUE(ds.Open(ContactRows(static_cast<int>(c.rows)),
                        Value::ArrayOf({Value("CODIGO"), Value("NOME")})));
    ASSERT_TRUE(Listing()->Run());
    const std::vector<PageContents> pages = Pages();
    ASSERT_EQ(pages.size(), c.namesPerPage.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
      EXPECT_EQ(Names(pages[p]).size(), c.namesPerPage[p]) << "page " << p + 1;
      EXPECT_EQ(pages[p].Find(QStringLiteral("Listagem de Contatos ")).size(), 1u);
      EXPECT_EQ(pages[p].Find(QStringLiteral("Código")).size(), 1u);
      EXPECT_EQ(pages[p].Find(QStringLiteral("Nome")).size(), 1u);
      EXPECT_EQ(pages[p].lines.size(), 8u) << "two double rules under two columns";
    }
  }
}

// "Parar Impressão" clicked while page 2 starts: that record still prints, then the walk
// stops; the pages made so far are kept and the progress window is gone.
TEST_F(ReportTest, StopButtonEndsTheRunAfterTheCurrentRecord) {
  Open(ContactRows(300));
  auto r = Listing();
  TReport* report = r.get();
  QString caption;
  QStringList shown;
  r->OnStartPage = [&](TReport* oSender) {
    if (oSender->nGenPage != 2) return;
    ASSERT_NE(report->oBtnStop, nullptr);
    caption = report->oBtnStop->text();
    // What the progress window says while page 2 is made, and how it looks.
    ASSERT_NE(report->oForm, nullptr);
    QApplication::processEvents();
    for (const QLabel* label : report->oForm->findChildren<QLabel*>()) {
      shown << label->text();
      if (!label->pixmap().isNull()) shown << QStringLiteral("(printer picture)");
    }
    if (const char* dir = std::getenv("VELMOR_ARTIFACT_DIR")) {
      report->oForm->grab().save(QString::fromLocal8Bit(dir) + "/progress-window.png");
    }
    QMetaObject::invokeMethod(report->oBtnStop, "click", Qt::QueuedConnection);
  };
  long long counted = 0;
  r->OnEnd = [&](TReport* oSender) { counted = oSender->nCounter; };
  ASSERT_TRUE(r->Run());
  EXPECT_EQ(caption, QStringLiteral("Parar Impressão"));
  EXPECT_TRUE(shown.contains(QStringLiteral("Página Atual:"))) << shown.join('|').toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("2"))) << shown.join('|').toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("(printer picture)"))) << shown.join('|').toStdString();
  const std::vector<PageContents> pages = Pages();
  ASSERT_EQ(pages.size(), 2u);
  const std::size_t first = Names(pages[0]).size();
  EXPECT_EQ(Names(pages[1]), std::vector<std::string>{ContactRows(300)[first + 1][2].Text()});
  EXPECT_EQ(counted, static_cast<long long>(first + 1)) << "every record printed was counted";
  EXPECT_EQ(report->oForm, nullptr);
}

// The click of a stop button queued in the middle of a page is served once the time
// between two looks at the window messages has passed, and at the latest when the next
// page starts; the record whose turn serves it still prints.
TEST_F(ReportTest, StopIsServedOnATimeBasisAndAtEachNewPage) {
  struct Case {
    const char* what;
    std::uint32_t msPerTick;  // how far the clock moves at each reading
    bool stopsOnPageOne;
  };
  const Case cases[] = {
      {"the clock moves: the next record serves it", 60, true},
      {"the clock stands: the next page serves it", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint32_t now = 1000;
    HookOverride<std::function<std::uint32_t()>> clock(Platform().tickCount, [&] {
      now += c.msPerTick;
      return now;
    });
    Open(ContactRows(300));
    auto r = Listing();
    TReport* report = r.get();
    r->OnChanged = [&](TReport* oSender) {
      if (oSender->nCounter == 3)
        QMetaObject::invokeMethod(report->oBtnStop, "click", Qt::QueuedConnection);
    };
    ASSERT_TRUE(r->Run());
    const std::vector<PageContents> pages = Pages();
    ASSERT_FALSE(pages.empty());
    if (c.stopsOnPageOne) {
      ASSERT_EQ(pages.size(), 1u);
      EXPECT_EQ(Names(pages[0]).size(), 4u);
    } else {
      ASSERT_EQ(pages.size(), 2u);
      EXPECT_GT(Names(pages[0]).size(), 4u) << "page one was printed to its end";
      EXPECT_EQ(Names(pages[1]).size(), 1u);
    }
  }
}

// Blanks around a cell's text are not drawn; what is drawn stands where it stood in the
// whole text, for each alignment, and a text of blanks draws nothing.
TEST_F(ReportTest, BlanksAroundACellAreNotDrawn) {
  struct Case {
    std::string text;
    int align;
    QString drawn;  // empty: nothing drawn
  };
  const Case cases[] = {
      {"        42", taRIGHT, QStringLiteral("42")},
      {"42   ", taRIGHT, QStringLiteral("42")},
      {"   ANA   ", taLEFT, QStringLiteral("ANA")},
      {"  ANA", taCENTER, QStringLiteral("ANA")},
      {"A  B ", taCENTER, QStringLiteral("A  B")},
      {"ANA", taLEFT, QStringLiteral("ANA")},
      {"     ", taLEFT, QString()},
      {"", taRIGHT, QString()},
  };
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(static_cast<int>(std::lround(10.0 * printer.Resolution()[1] / 72)));
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferNoHinting);
  const QFontMetricsF fm(font);
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    Open(ContactRows(1));
    auto r = Listing();
    r->aColumns.resize(1);
    TRptColumn* column = r->aColumns[0].get();
    column->nAlignment = c.align;
    column->nCharSize = 12;
    column->OnPrintData = [&c](TRptColumn*, int, std::string& cText, int&, int&, const Value&) {
      cText = c.text;
    };
    double left = 0, width = 0;
    r->OnInit = [&](TReport* oSender) {
      left = oSender->aColumns[0]->nCol;
      width = oSender->aColumns[0]->nWidth;
    };
    ASSERT_TRUE(r->Run());
    const PageContents page = Pages()[0];
    // What else the page holds: the title and the heading.
    std::vector<DrawnText> cells;
    for (const DrawnText& t : page.texts)
      if (t.text != QStringLiteral("Listagem de Contatos ") && t.text != QStringLiteral("Código"))
        cells.push_back(t);
    if (c.drawn.isEmpty()) {
      EXPECT_TRUE(cells.empty());
      continue;
    }
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].text, c.drawn);
    EXPECT_FALSE(cells[0].clipped);
    const QString whole = ToUnicode(c.text);
    const double lead = fm.horizontalAdvance(whole.left(whole.indexOf(c.drawn)));
    double x = left;
    if (c.align == taRIGHT) x = left + width - fm.horizontalAdvance(whole);
    if (c.align == taCENTER) x = left + (width - fm.horizontalAdvance(whole)) / 2;
    EXPECT_NEAR(cells[0].baseline.x(), x + lead, kTol) << "where the whole text put it";
  }
}

// The dataset's order and filter decide the rows; its position and filter come back.
TEST_F(ReportTest, SortAndFilterDecideTheRowsAndTheStateComesBack) {
  Value rows = Value::NewArray();
  const char* names[] = {"PEDRO", "ANA", "ZECA", "BRUNO", "CARLA"};
  for (int i = 0; i < 5; ++i)
    rows.Append(Value::ArrayOf({Value::Integer(i + 1, 10), Value(names[i])}));
  Open(rows);
  ASSERT_TRUE(ds.Sort("NOME"));
  ds.Filter("CODIGO > 1");
  ds.GoTop();
  ds.Skip(2);
  const long long recno = ds.Recno();
  const std::string current = ds.FieldGet(2).Text();
  ASSERT_TRUE(Listing()->Run());
  const std::vector<PageContents> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  std::vector<std::string> printed;
  for (const DrawnText& t : pages[0].texts)
    for (const char* n : names)
      if (t.text == QLatin1String(n)) printed.push_back(n);
  EXPECT_EQ(printed, (std::vector<std::string>{"ANA", "BRUNO", "CARLA", "ZECA"}));
  EXPECT_EQ(ds.Recno(), recno);
  EXPECT_EQ(ds.FieldGet(2).Text(), current);
  EXPECT_EQ(ds.Filter(), "CODIGO > 1");
}

// Each cell is clipped to its column: a long name loses its right end, a right-aligned
// code its leftmost digits; no ink leaves the column.
TEST_F(ReportTest, CellsAreClippedToTheirColumn) {
  const std::string longName(60, 'B');
  Value rows = Value::NewArray();
  rows.Append(Value::ArrayOf({Value::Integer(1234567890, 10), Value(longName)}));
  Open(rows);
  double codeLeft = 0, codeRight = 0, nameLeft = 0, nameRight = 0;
  auto r = Listing();
  r->OnInit = [&](TReport* oSender) {
    codeLeft = oSender->aColumns[0]->nCol;
    codeRight = codeLeft + oSender->aColumns[0]->nWidth;
    nameLeft = oSender->aColumns[1]->nCol;
    nameRight = nameLeft + oSender->aColumns[1]->nWidth;
  };
  ASSERT_TRUE(r->Run());
  const PageContents page = Pages()[0];
  const QPicture& picture = printer.oPreviewDC()->aEmf[0]->Picture();
  struct Case {
    QString text;
    double left, right;
  };
  const Case cases[] = {
      {QString::fromStdString(longName), nameLeft, nameRight},
      // A number's field of leading blanks is not drawn; its digits still do not fit.
      {QStringLiteral("1234567890"), codeLeft, codeRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const auto found = page.Find(c.text);
    ASSERT_EQ(found.size(), 1u);
    const DrawnText& t = found[0];
    EXPECT_GT(t.width, c.right - c.left) << "wider than its column";
    ASSERT_TRUE(t.clipped);
    EXPECT_NEAR(t.clip.left(), c.left, 0.5);
    EXPECT_NEAR(t.clip.right(), c.right, 0.5);
    // The strip reaches into the gaps beside the column (a letter "B" wide), not into
    // the neighbouring columns.
    const QRect row(static_cast<int>(c.left) - 40, static_cast<int>(t.baseline.y()) - 150,
                    static_cast<int>(c.right - c.left) + 80, 180);
    const auto [first, last] = InkColumns(RenderArea(picture, row));
    ASSERT_GE(first, 0);
    EXPECT_GE(row.left() + first, std::floor(c.left) - 1);
    EXPECT_LE(row.left() + last, std::ceil(c.right) + 1);
    EXPECT_GT(row.left() + last, c.right - 60) << "the cell is filled to its right edge";
  }
}

// A block wider than the portrait sheet prints landscape; closing the preview window puts
// the printer back to portrait.
TEST_F(ReportTest, WideBlockPrintsLandscapeUntilThePreviewCloses) {
  printer.OnPreview = nullptr;
  Open(ContactRows(3));
  auto r = Listing(8, 120);
  r->SetPreviewModal(false);
  ASSERT_TRUE(r->Run());
  ASSERT_EQ(printer.nOrientation(), poLANDSCAPE);
  QDialog* form = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w);
        d != nullptr && d->isVisible() && d->windowTitle() == QStringLiteral("Lista de Contatos"))
      form = d;
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(printer.oPreviewDC(), nullptr) << "the window holds the pages";
  form->close();
  QApplication::processEvents();
  EXPECT_EQ(printer.nOrientation(), poPORTRAIT);
}

// The pages of a wide block are landscape images.
TEST_F(ReportTest, WideBlockPagesAreLandscape) {
  Open(ContactRows(3));
  ASSERT_TRUE(Listing(8, 120)->Run());
  ASSERT_NE(printer.oPreviewDC(), nullptr);
  const TEnhMetaFile& emf = *printer.oPreviewDC()->aEmf[0];
  EXPECT_EQ(emf.nMmsWidth, 29700);
  EXPECT_EQ(emf.nMmsHeight, 21000);
  EXPECT_EQ(printer.nOrientation(), poPORTRAIT) << "no preview window: portrait again at once";
}

// A page turned by an event handler after it started is remade on the landscape sheet,
// and what the run draws there still has the report's font and pen.
TEST_F(ReportTest, PageTurnedWhileOpenKeepsTheReportsFontAndPen) {
  Open(ContactRows(3));
  auto r = Listing();
  r->OnStartPage = [this](TReport*) { printer.SetOrientation(poLANDSCAPE); };
  ASSERT_TRUE(r->Run());
  printer.SetOrientation(poPORTRAIT);
  ASSERT_NE(printer.oPreviewDC(), nullptr);
  const TEnhMetaFile& emf = *printer.oPreviewDC()->aEmf[0];
  EXPECT_EQ(emf.nMmsWidth, 29700);
  EXPECT_EQ(emf.nMmsHeight, 21000);
  const PageContents page = Pages()[0];
  const auto title = page.Find(QStringLiteral("Listagem de Contatos "));
  const auto name = page.Find(QStringLiteral("CONTATO 0001"));
  ASSERT_EQ(title.size(), 1u);
  ASSERT_EQ(name.size(), 1u);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(static_cast<int>(std::lround(10.0 * printer.Resolution()[1] / 72)));
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferNoHinting);
  const QFontMetricsF fm(font);
  EXPECT_NEAR(title[0].width, fm.horizontalAdvance(title[0].text), kTextTol);
  EXPECT_NEAR(name[0].width, fm.horizontalAdvance(name[0].text), kTextTol);
  EXPECT_EQ(page.lines.size(), 8u) << "the rules of the headings";
}

TEST_F(ReportTest, ReportWithoutColumnsMakesNothing) {
  Open(ContactRows(3));
  auto r = Listing();
  r->aColumns.clear();
  EXPECT_FALSE(r->Run());
  EXPECT_EQ(printer.oPreviewDC(), nullptr);
}

}  // namespace
}  // namespace velmor::testing
