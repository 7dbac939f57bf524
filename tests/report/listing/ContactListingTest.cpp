// The contact listing over a dataset: what its pages show, the modal preview it opens and
// the dataset's record and announcements after it; stopping a long listing early.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "core/Value.h"
#include "data/dataset/DataBrowse.h"
#include "data/mem/MemDataSet.h"
#include "platform/DesktopServices.h"
#include "report/ContactListing.h"
#include "report/PreviewControl.h"
#include "report/PreviewPage.h"
#include "report/Printer.h"
#include "tests/platform/ModalTestSupport.h"
#include "tests/report/engine/PageContents.h"
#include "tests/report/engine/ReportTestSupport.h"

namespace velmor {
namespace {

using testing::ContactRows;
using testing::DrawnText;
using testing::PageContents;
using testing::ReadPage;

// A grid that counts what the dataset tells it.
class CountingBrowse : public TDataBrowse {
 public:
  bool HasWindow() const override { return true; }
  void DrawLine() override {}
  void DSNavigate(int, const Value&, const Value&) override { ++navigations; }
  void Refresh(bool) override {}
  void DataSetOpened(TDataSet*) override {}
  void ResetDataFields() override {}
  void BindDataFields() override {}
  void DataSetGone(TDataSet*) override {}
  std::vector<BrowseFilter> FilterColumns() const override { return {}; }
  int navigations{0};
};

Value Contacts(const std::vector<std::string>& aNames) {
  Value rows = Value::NewArray();
  long long code = 0;
  for (const std::string& name : aNames)
    rows.Append(Value::ArrayOf({Value::Integer(++code, 10), Value(name)}));
  return rows;
}

// What the modal preview showed while it was open.
struct Shown {
  bool lModal{false};
  QString cCaption;
  QString cBand;
  QSize size;
  QRect frame;  // its place and size on the screen
  int nPages{0};
  std::vector<PageContents> aPages;  // the first pages, read back
  int nNavigations{-1};              // what the grid had been told by then
};

class ContactListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Settings();
    Settings().lFixed = true;
    Settings().nDecimals = 5;
    SetMessageLanguage("pt");
    InstallDesktopServices();  // the walk lets window messages through, the stop button's
    InstallPreviewControl();
    TPrinter& printer = Printer();
    printer.SetPrinterIndex(static_cast<int>(printer.aPrinterNames.size()));
    ASSERT_EQ(printer.cPrinterName, kPdfPrinterName);
    printer.SetOrientation(poPORTRAIT);
  }
  void TearDown() override {
    ds.oDBBrowse = nullptr;
    SetPreviewControlMaker({});
    Settings() = saved_;
    SetMessageLanguage("");
  }

  void Open(const Value& rows) {
    ds.Create();
    ASSERT_TRUE(ds.Open(rows, Value::ArrayOf({Value("CODIGO"), Value("NOME")})));
  }

  // Runs the listing; once the preview shows, notes what it shows (reading up to nRead
  // pages) and closes it with its exit button.
  Shown List(std::size_t nRead = 3) {
    Shown shown;
    WhenModalShows<QDialog>([&](QDialog& form) {
      shown.lModal = form.isModal() && QApplication::activeModalWidget() == &form;
      shown.cCaption = form.windowTitle();
      shown.size = form.size();
      shown.frame = QRect(form.pos(), form.size());
      shown.nNavigations = grid.navigations;
      auto* control = form.findChild<TPreviewControl*>();
      ASSERT_NE(control, nullptr);
      shown.cBand = control->oRebarBand->text();
      if (!ArtifactDir().isEmpty()) form.grab().save(ArtifactDir() + "/listing_preview.png");
      shown.nPages = control->PageCount();
      for (int n = 1; n <= std::min(static_cast<int>(nRead), shown.nPages); ++n)
        if (const TEnhMetaFile* page = control->oPreviewDC->Page(n))
          shown.aPages.push_back(ReadPage(page->Picture()));
      control->oBtnExit->trigger();
    });
    ListContacts(&ds);
    return shown;
  }

  TMemDataSet ds;
  CountingBrowse grid;

 private:
  RunSettings saved_;
};

std::vector<QString> Texts(const PageContents& page) {
  std::vector<QString> texts;
  for (const DrawnText& t : page.texts)
    texts.push_back(t.text.trimmed());
  return texts;
}

struct ListingCase {
  const char* cWhat;
  std::vector<std::string> aNames;
  std::vector<QString> aFirstPage;  // the texts of page 1 in drawing order, trimmed
};

TEST_F(ContactListingTest, PagesShowTitleHeadingsAndOneRowPerContact) {
  const std::vector<ListingCase> cases = {
      {"three contacts",
       {"ANA", "BRUNO", "CARLA"},
       {"Listagem de Contatos", QString::fromUtf8("Código"), "Nome", "1", "ANA", "2", "BRUNO", "3",
        "CARLA"}},
      {"an empty table", {}, {"Listagem de Contatos", QString::fromUtf8("Código"), "Nome"}},
      {"an accented name",
       {Utf8ToCp1252("JOÃO")},
       {"Listagem de Contatos", QString::fromUtf8("Código"), "Nome", "1",
        QString::fromUtf8("JOÃO")}},
  };
  for (const ListingCase& c : cases) {
    SCOPED_TRACE(c.cWhat);
    ds.Close();
    Open(Contacts(c.aNames));
    const Shown shown = List();
    EXPECT_TRUE(shown.lModal);
    EXPECT_EQ(shown.cCaption, "Lista de Contatos");
    // 800 x 600 where the screen has room for it and its frame; this test's screen is just
    // 800 wide, so there the preview is made a little narrower and lies within it.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    if (area.width() >= 900 && area.height() >= 700) {
      EXPECT_EQ(shown.size, QSize(800, 600));
    } else {
      EXPECT_LE(shown.size.width(), std::min(800, area.width()));
      EXPECT_GT(shown.size.width(), std::min(800, area.width()) - 40);
      EXPECT_LE(shown.size.height(), std::min(600, area.height()));
    }
    EXPECT_TRUE(area.contains(shown.frame)) << shown.frame.x() << "," << shown.frame.y() << " in "
                                            << area.width() << "x" << area.height();
    EXPECT_EQ(shown.nPages, 1);
    EXPECT_EQ(shown.cBand, QString::fromUtf8("Página 1 de 1"));
    ASSERT_EQ(shown.aPages.size(), 1u);
    std::vector<QString> texts = Texts(shown.aPages[0]);
    texts.erase(std::remove(texts.begin(), texts.end(), QString()), texts.end());
    EXPECT_EQ(texts, c.aFirstPage);
  }
}

TEST_F(ContactListingTest, TitleIsCentredOverTheColumnsAndCodesAreRightAligned) {
  Open(Contacts({"ANA", "BRUNO"}));
  const Shown shown = List();
  ASSERT_EQ(shown.aPages.size(), 1u);
  const PageContents& page = shown.aPages[0];
  const auto title = page.Find("Listagem de Contatos ");
  const auto ana = page.Find("ANA");
  const auto bruno = page.Find("BRUNO");
  ASSERT_EQ(title.size(), 1u);
  ASSERT_EQ(ana.size(), 1u);
  ASSERT_EQ(bruno.size(), 1u);
  // The names start at the name column's left edge, one under the other.
  EXPECT_DOUBLE_EQ(ana[0].baseline.x(), bruno[0].baseline.x());
  EXPECT_GT(bruno[0].baseline.y(), ana[0].baseline.y());
  // Codes end at the code column's right edge: their right ends line up, left of the names.
  std::vector<DrawnText> codes;
  for (const DrawnText& t : page.texts)
    if (t.text.trimmed() == "1" || t.text.trimmed() == "2") codes.push_back(t);
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_NEAR(codes[0].baseline.x() + codes[0].width, codes[1].baseline.x() + codes[1].width, 1.0);
  EXPECT_LT(codes[0].baseline.x() + codes[0].width, ana[0].baseline.x());
  // The title is centred over the block from the code column to the name column's end.
  const TDeviceGeometry g = Printer().Geometry();
  EXPECT_NEAR(title[0].baseline.x() + title[0].width / 2, g.nPhyWidth / 2.0, g.nDpiX / 10.0);
}

TEST_F(ContactListingTest, DatasetIsBackOnItsRecordAndTellsTheGridAgain) {
  Open(Contacts({"ANA", "BRUNO", "CARLA", "DIANA"}));
  ds.oDBBrowse = &grid;
  ds.GoTo(3);
  grid.navigations = 0;
  const Shown shown = List();
  EXPECT_EQ(shown.nNavigations, 0);  // the walk was not shown in the grid
  EXPECT_EQ(ds.Recno(), 3);
  EXPECT_EQ(ds.FieldGet(2).Text(), "CARLA");
  const int before = grid.navigations;
  ds.Skip(1);
  EXPECT_GT(grid.navigations, before);
}

// The progress window's stop button while it shows, nullptr when none does.
QPushButton* StopButton() {
  const QString stop = ToUnicode(MsgText(32906));
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    for (QPushButton* button : top->findChildren<QPushButton*>())
      if (button->text() == stop && button->isVisible()) return button;
  }
  return nullptr;
}

// The codes printed on a page, in order (the texts that are whole numbers).
std::vector<int> Codes(const PageContents& page) {
  std::vector<int> codes;
  for (const DrawnText& t : page.texts) {
    bool ok = false;
    const int code = t.text.trimmed().toInt(&ok);
    if (ok) codes.push_back(code);
  }
  return codes;
}

TEST_F(ContactListingTest, StoppingALongListingPreviewsThePagesMadeSoFar) {
  Value rows = Value::NewArray();
  for (int i = 1; i <= 1000000; ++i)
    rows.Append(Value::ArrayOf({Value::Integer(i, 10), Value("CONTATO " + std::to_string(i))}));
  Open(rows);
  qint64 nWaited = -1;
  bool pressed = false;
  WhenModalShows<QDialog>(
      [&](QDialog& form) {
        auto* control = form.findChild<TPreviewControl*>();
        ASSERT_NE(control, nullptr);
        // The preview is up while the pages are still being made; its stop button is in
        // front of it and still answers.
        QPushButton* stop = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((stop = StopButton()) != nullptr && control->PageCount() >= 3,
                                 60000);
        ASSERT_TRUE(control->lLayingOut());
        QElapsedTimer sincePress;
        sincePress.start();
        stop->click();
        pressed = true;
        QTRY_VERIFY_WITH_TIMEOUT(!control->lLayingOut(), 60000);
        nWaited = sincePress.elapsed();
        EXPECT_EQ(StopButton(), nullptr) << "the progress window is gone";
        EXPECT_EQ(control->oRebarBand->text(),
                  QString::fromUtf8("Página 1 de %1").arg(control->PageCount()));
        EXPECT_GE(control->PageCount(), 3);
        EXPECT_LT(control->PageCount(), 16000);  // far from every contact's page
        control->oBtnExit->trigger();
      },
      100000);
  ListContacts(&ds);
  EXPECT_TRUE(pressed);
  EXPECT_GE(nWaited, 0);
  // The press is heard within a step or two, not after the million rows: a generous
  // bound that a loaded machine still meets, far below the whole listing's time.
  EXPECT_LT(nWaited, 30000);
  EXPECT_EQ(ds.Recno(), 1);
}

// The layout held by a gate that lets it make only so many pages: what the preview shows
// then depends on no machine's speed.
class HeldListingTest : public ContactListingTest {
 protected:
  void SetUp() override {
    ContactListingTest::SetUp();
    SetPreviewLayoutGate([this] { return nAllowed; });
  }
  void TearDown() override {
    SetPreviewLayoutGate({});
    ContactListingTest::TearDown();
  }
  int nAllowed{1};
};

TEST_F(HeldListingTest, PageOneShowsBeforeTheLayoutEndsAndPagingAheadWaitsForThatPage) {
  Open(ContactRows(3000));  // about 55 pages
  bool shown = false;
  WhenModalShows<QDialog>([&](QDialog& form) {
    auto* control = form.findChild<TPreviewControl*>();
    ASSERT_NE(control, nullptr);
    shown = true;
    // Page 1 is on screen while the rest is still to be laid out.
    EXPECT_TRUE(control->lLayingOut());
    EXPECT_EQ(control->PageCount(), 1);
    EXPECT_EQ(control->nPage(), 1);
    EXPECT_EQ(control->oRebarBand->text(), QString::fromUtf8("Página 1 de 1"));
    EXPECT_TRUE(control->oBtnNext->isEnabled()) << "a next page is coming";
    ASSERT_NE(control->oPreviewPage->oEmf(), nullptr);
    const std::vector<int> first = Codes(ReadPage(control->oPreviewPage->oEmf()->Picture()));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), 1);
    // The progress window comes up in front of page 1 without taking the keyboard from
    // the preview, whose keys page.
    QTRY_VERIFY_WITH_TIMEOUT(StopButton() != nullptr, 30000);
    EXPECT_EQ(QApplication::activeWindow(), &form);
    EXPECT_EQ(StopButton()->window()->parentWidget(), &form);
    const QList<QLabel*> labels = StopButton()->window()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
      return !label->pixmap().isNull();
    })) << "the progress window shows its printer picture";

    // Page 3 is asked for ahead of the layout: nothing moves until it is made.
    control->SetPage(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(control->nPage(), 1);
    EXPECT_EQ(control->PageCount(), 1);
    nAllowed = 3;
    QTRY_COMPARE_WITH_TIMEOUT(control->nPage(), 3, 30000);
    EXPECT_EQ(control->PageCount(), 3) << "only that page was waited for";
    EXPECT_TRUE(control->lLayingOut());
    EXPECT_EQ(control->oRebarBand->text(), QString::fromUtf8("Página 3 de 3"));
    const std::vector<int> third = Codes(ReadPage(control->oPreviewPage->oEmf()->Picture()));
    ASSERT_FALSE(third.empty());
    EXPECT_EQ(third.front(), 2 * static_cast<int>(first.size()) + 1);

    // The last page waits for the whole layout, then shows the last contact.
    control->SetLastPage();
    EXPECT_EQ(control->nPage(), 3);
    nAllowed = std::numeric_limits<int>::max();
    QTRY_VERIFY_WITH_TIMEOUT(!control->lLayingOut(), 60000);
    EXPECT_EQ(control->nPage(), control->PageCount());
    EXPECT_GT(control->PageCount(), 40);
    const std::vector<int> last = Codes(ReadPage(control->oPreviewPage->oEmf()->Picture()));
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back(), 3000);
    EXPECT_EQ(StopButton(), nullptr);
    control->oBtnExit->trigger();
  });
  ListContacts(&ds);
  EXPECT_TRUE(shown);
  EXPECT_EQ(ds.Recno(), 1);
}

TEST_F(HeldListingTest, ALongListingHoldsAFewPagesAndReadsTheOthersBackForViewAndPdf) {
  Open(ContactRows(3000));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string pdf = dir.filePath(QStringLiteral("lista.pdf")).toStdString();
  SetPdfFileNameAsker([&](const std::string&) { return pdf; });
  nAllowed = std::numeric_limits<int>::max();
  int nPages = 0;
  WhenModalShows<QDialog>([&](QDialog& form) {
    auto* control = form.findChild<TPreviewControl*>();
    ASSERT_NE(control, nullptr);
    TPreviewDC& pages = *control->oPreviewDC;
    QTRY_VERIFY_WITH_TIMEOUT(!control->lLayingOut(), 60000);
    nPages = control->PageCount();
    ASSERT_GT(nPages, 2 * TPreviewDC::kHeldPages);
    EXPECT_LE(pages.HeldPages(), TPreviewDC::kHeldPages + 1);
    // Every page, read back from wherever it was kept, continues where the one before
    // ended; the page shown stays what it was.
    const TEnhMetaFile* shown = control->oPreviewPage->oEmf();
    int next = 1;
    for (int n = 1; n <= nPages; ++n) {
      const TEnhMetaFile* page = pages.Page(n);
      ASSERT_NE(page, nullptr) << "page " << n;
      const std::vector<int> codes = Codes(ReadPage(page->Picture()));
      ASSERT_FALSE(codes.empty()) << "page " << n;
      EXPECT_EQ(codes.front(), next) << "page " << n;
      next = codes.back() + 1;
      EXPECT_LE(pages.HeldPages(), TPreviewDC::kHeldPages + 1);
    }
    EXPECT_EQ(next, 3001);
    EXPECT_EQ(control->oPreviewPage->oEmf(), shown);
    EXPECT_EQ(pages.Page(1), shown);
    // All pages into a PDF file on the current printer, "Arquivo PDF", streamed through the
    // same few pages.
    control->Print();
    EXPECT_LE(pages.HeldPages(), TPreviewDC::kHeldPages + 1);
    control->oBtnExit->trigger();
  });
  ListContacts(&ds);
  SetPdfFileNameAsker({});
  QFile file(QString::fromStdString(pdf));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray data = file.readAll();
  int pdfPages = 0;
  const QByteArray tag("/Type /Page");
  for (qsizetype at = data.indexOf(tag); at >= 0; at = data.indexOf(tag, at + tag.size()))
    if (at + tag.size() < data.size() && data[at + tag.size()] != 's') ++pdfPages;
  EXPECT_EQ(pdfPages, nPages);
}

}  // namespace
}  // namespace velmor

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
