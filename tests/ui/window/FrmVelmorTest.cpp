#include <QDialog>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "core/Platform.h"
#include "core/Quit.h"
#include "core/Settings.h"
#include "data/dataset/ContactDetails.h"
#include "data/dataset/ContactTable.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/SqlText.h"
#include "data/mem/MemDataSet.h"
#include "platform/ScriptedMessageBoxes.h"
#include "tests/data/mariadb/SourceTestSupport.h"
#include "tests/platform/ModalTestSupport.h"
#include "tests/support/OutputRecorder.h"
#include "ui/ContactExchange.h"
#include "ui/DBEdit.h"
#include "ui/FrmVelmor.h"
#include "ui/NovoContato.h"
#include "ui/Pesquisa.h"
#include "ui/WindowState.h"
#include "ui/grid/DBBrowse.h"

namespace velmor::testing {
namespace {

std::string W(const char* utf8) {
  return Utf8ToCp1252(utf8);
}

// Types text as key strokes; characters outside ASCII arrive as the keyboard sends them,
// a key press carrying the character.
void Type(QWidget* w, const QString& text) {
  for (const QChar ch : text) {
    if (ch.unicode() < 0x80) {
      QTest::keyClick(w, ch.toLatin1());
    } else {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(w, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(w, &release);
    }
  }
}

// The program's data source, whose next COMMIT can be made to lose its answer: the server
// commits it (or not), and the connection goes before the answer arrives.
class AnswerLosingSource : public TMariaDBDataSource {
 public:
  enum class Commit { kSent, kKeptAnswerLost, kUndoneAnswerLost };
  Commit eNextCommit{Commit::kSent};
  TMariaDBDataSource* oKiller{nullptr};

  bool Execute(std::string_view cSql, std::string_view cErrorText = {}, Value* aRows = nullptr,
               Value* aNames = nullptr) override {
    if (cSql != "COMMIT" || eNextCommit == Commit::kSent || oKiller == nullptr)
      return TMariaDBDataSource::Execute(cSql, cErrorText, aRows, aNames);
    const Commit how = std::exchange(eNextCommit, Commit::kSent);
    const Value id = QueryValue("SELECT CONNECTION_ID()");
    static_cast<void>(
        TMariaDBDataSource::Execute(how == Commit::kKeptAnswerLost ? "COMMIT" : "ROLLBACK"));
    static_cast<void>(oKiller->Execute("KILL CONNECTION " + id.Text()));
    // The statement on the connection the server closed fails as the COMMIT's answer would.
    static_cast<void>(TMariaDBDataSource::Execute("DO 0"));
    SetOutcome({Outcome::kAnswerLost, "Lost connection to server during query", 2013});
    return false;
  }
};

// A database with the first run's contact table, and the main window over it with the
// settings start-up leaves: error display off, dates dd/mm/yyyy.
class WindowTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    // As the program's start leaves the database: the details' table beside the contacts.
    Admin({contact::CreateTableStatement(), contact::CreateDetailsTableStatement()});
    saved_ = Settings();
    SetDateFormat("dd/mm/yy");
    SetCentury(true);
    Settings().lFixed = true;
    Settings().nDecimals = 5;
  }
  void TearDown() override {
    window.reset();
    Settings() = saved_;
    ServerTest::TearDown();
  }

  // Rows in this order (codes 1, 2, ...); std::nullopt is a NULL name.
  void Fill(const std::vector<std::optional<std::string>>& names) {
    for (const auto& n : names)
      Admin({"INSERT INTO contatos (NOME) VALUES (" + (n ? SqlTextLiteral(*n) : "NULL") + ")"});
  }

  // With cStateFile, the window remembers in that file, as the program's start sets it up.
  frmVelmor& Build(const std::string& cPassword = firstrun::kPassword,
                   const std::string& cStateFile = {}) {
    UseTestServer(source);
    source.cPassword = cPassword;
    source.lDisplayErrors = false;
    static_cast<void>(source.SetDatabase(database));
    window = std::make_unique<frmVelmor>(source);
    window->bQuit = [this] { ++quits; };
    window->New();
    window->cStateFile = cStateFile;
    window->RestoreState();
    window->Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return *window;
  }
  // The rows in code order, whatever order the server read them in.
  void SortByCode() { ASSERT_TRUE(window->oDT->Sort("CODIGO")); }

  std::string Letter() { return window->oMemLetras->FieldGet(1).Text(); }
  std::string CurrentName() {
    const Value v = window->oDT->FieldGet(2);
    return v.IsNil() ? "<null>" : v.Text();
  }
  std::vector<std::string> OnServer() {
    std::vector<std::string> out;
    const Value rows = admin.QueryArray("SELECT NOME FROM contatos ORDER BY CODIGO");
    for (std::size_t i = 1; i <= rows.Len(); ++i)
      out.push_back(rows[i][1].IsNil() ? "<null>" : rows[i][1].Text());
    return out;
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (const ShownMessageBox& b : boxes.Shown())
      out.push_back(b.cCaption + ": " + b.cText);
    return out;
  }

  AnswerLosingSource source;
  std::unique_ptr<frmVelmor> window;
  ScriptedMessageBoxes boxes;
  int quits{0};

 private:
  RunSettings saved_;
};

// --- Layout ------------------------------------------------------------------------------------

TEST_F(WindowTest, WindowSettingsAndComponentsInCreationOrder) {
  Fill({"ZECA", "MARIA"});
  frmVelmor& w = Build();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Sistema de Velmor de Contatos"));
  EXPECT_EQ(w.size(), QSize(539, 470));
  EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_EQ(w.font().pointSize(), 8);
  EXPECT_EQ(quits, 0);

  // The window's own widgets, in the order they were made, at their bounds.
  struct Expected {
    QWidget* widget;
    QRect bounds;
  };
  const std::vector<Expected> expected = {
      {w.oDBVelmor, QRect(0, 116, 410, 326)},
      {w.oDBLetra, QRect(416, 116, 122, 326)},
      {w.oReBar1, QRect(0, 0, 539, 118)},
      {w.oStatusBarMain, QRect(0, 447, 539, 23)},
  };
  std::vector<QWidget*> children;
  for (QObject* o : w.children()) {
    auto* widget = qobject_cast<QWidget*>(o);
    if (widget != nullptr && !widget->isWindow()) children.push_back(widget);
  }
  ASSERT_EQ(children.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(children[i], expected[i].widget) << "child " << i;
    EXPECT_EQ(children[i]->geometry(), expected[i].bounds) << "child " << i;
  }
  // The band's children are its two bands, toolbar first.
  ASSERT_EQ(w.oReBar1->aBands().size(), 2u);
  EXPECT_EQ(w.oReBar1->aBands()[0], w.oToolBar1);
  EXPECT_EQ(w.oReBar1->aBands()[1], w.oSplitButton1);
  EXPECT_EQ(w.oToolBar1->geometry(), QRect(11, 0, 548, 70));
  EXPECT_EQ(w.oSplitButton1->geometry(), QRect(11, 72, 95, 44));
  EXPECT_EQ(w.oHyperLink1, nullptr);

  // The contacts, and the letters standing on "A" whatever the first contact is. The two
  // columns shown; the phone's and the e-mail's wait, hidden, for the header's menu.
  ASSERT_EQ(w.oDBVelmor->aCols.size(), 4u);
  EXPECT_EQ(w.oDBVelmor->aCols[1].cHeader, "CODIGO");
  EXPECT_EQ(w.oDBVelmor->aCols[2].cHeader, "NOME");
  EXPECT_FALSE(w.oDBVelmor->aCols[3].lVisible);
  EXPECT_FALSE(w.oDBVelmor->aCols[4].lVisible);
  EXPECT_EQ(w.oDBVelmor->nLen, 2);
  EXPECT_TRUE(w.oDBVelmor->lAutoOrder());
  EXPECT_EQ(w.oMemLetras->RecCount(), 26);
  EXPECT_EQ(Letter(), "A");
  w.oMemLetras->GoBottom();
  EXPECT_EQ(Letter(), "Z");
  EXPECT_EQ(w.oDBLetra->oDataSet(), w.oMemLetras.get());
  EXPECT_FALSE(w.oDBLetra->lAllowEdit);
  EXPECT_FALSE(w.oDBLetra->lAllowColSwapping());
  EXPECT_EQ(w.oDBLetra->lVScroll(), std::optional<bool>(true));
  EXPECT_EQ(w.oDBLetra->lHScroll(), std::optional<bool>(false));
  EXPECT_TRUE(boxes.Shown().empty()) << ::testing::PrintToString(Captions());
}

TEST_F(WindowTest, ToolbarButtonsWithTheirThreePictures) {
  frmVelmor& w = Build();
  const std::vector<std::pair<std::string, std::string>> buttons = {
      {"Novo", "GroupAdd"},           {"Editar", "GroupEdit2"},
      {"Apagar", "GroupDelete"},      {"Pesquisar", "Search"},
      {"Imprimir", "Printer"},        {"Calculadora", "Calculator"},
      {W("Ca&lendário"), "Calendar"}, {W("Informações"), "SymbolInformation2"},
      {"Fechar", "SymbolDelete2"},
  };
  ASSERT_EQ(w.oToolBar1->aButtons().size(), buttons.size());
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    SCOPED_TRACE(buttons[i].first);
    QToolButton* b = w.oToolBar1->aButtons()[i];
    const int n = static_cast<int>(i) + 1;
    EXPECT_EQ(FromUnicode(b->text()), buttons[i].first);
    EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_TRUE(b->autoRaise());
    EXPECT_EQ(b->iconSize(), QSize(48, 48));
    EXPECT_EQ(w.oToolBar1->oImageList->Name(n), buttons[i].second);
    EXPECT_EQ(w.oToolBar1->oImageListHot->Name(n), buttons[i].second);
    EXPECT_EQ(w.oToolBar1->oImageListDis->Name(n), buttons[i].second);
    EXPECT_TRUE(w.oToolBar1->oImageListDis->IsGrey(n));

    // The artwork is there (some pixel is drawn), sharp on a screen of ratio 2, and the
    // disabled picture has no colour.
    const QImage normal = b->icon().pixmap(QSize(48, 48), 2.0, QIcon::Normal).toImage();
    EXPECT_EQ(normal.size(), QSize(96, 96));
    // The hot picture is the normal one; the chevron's menu gets it at its own size.
    EXPECT_EQ(b->icon().pixmap(QSize(48, 48), 2.0, QIcon::Active).toImage(), normal);
    EXPECT_EQ(b->icon().pixmap(QSize(16, 16), 1.0, QIcon::Normal).size(), QSize(16, 16));
    const QImage grey = b->icon().pixmap(QSize(48, 48), 1.0, QIcon::Disabled).toImage();
    bool drawn = false;
    bool coloured = false;
    for (int y = 0; y < grey.height(); ++y) {
      for (int x = 0; x < grey.width(); ++x) {
        const QRgb p = grey.pixel(x, y);
        if (qAlpha(p) > 0) drawn = true;
        if (qAlpha(p) > 0 && (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p))) coloured = true;
      }
    }
    EXPECT_TRUE(drawn);
    EXPECT_FALSE(coloured);
  }
  // "&" marks the access key of "Calendário".
  EXPECT_EQ(w.oToolBar1->aButtons()[6]->shortcut(), QKeySequence(Qt::ALT | Qt::Key_L));
}

TEST_F(WindowTest, StatusBarPanelsAndTickingClock) {
  frmVelmor& w = Build();
  const auto& panels = w.oStatusBarMain->aItems();
  ASSERT_EQ(panels.size(), 3u);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Data: \\d\\d/\\d\\d/\\d{4}$"))
                  .match(QString::fromStdString(panels[0].cText))
                  .hasMatch())
      << panels[0].cText;
  const QRegularExpression clock(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
  EXPECT_TRUE(clock.match(QString::fromStdString(panels[1].cText)).hasMatch()) << panels[1].cText;
  EXPECT_EQ(panels[2].cText, W("Conexão OK"));
  EXPECT_EQ(panels[0].nWidth, 120);
  EXPECT_EQ(panels[1].nWidth, 100);
  EXPECT_EQ(std::vector<int>({panels[0].nImage, panels[1].nImage, panels[2].nImage}),
            std::vector<int>({1, 4, 2}));
  EXPECT_EQ(w.oStatusBarMain->oImageList->nWidth, 20);
  EXPECT_EQ(w.oStatusBarMain->oImageList->Name(2), "Network1Check");
  EXPECT_EQ(w.oStatusBarMain->cText, "StatusBar1");
  // The last panel reaches the right edge.
  EXPECT_EQ(w.oStatusBarMain->PanelRect(3).right(), w.oStatusBarMain->width() - 1);
  // Each text fits its panel whole (the date would lose its year in the desktop's font).
  for (int n = 1; n <= 3; ++n) {
    const QString text = ToUnicode(panels[static_cast<std::size_t>(n) - 1].cText);
    EXPECT_LE(QFontMetrics(w.oStatusBarMain->PanelFont(n)).horizontalAdvance(text),
              w.oStatusBarMain->PanelTextRect(n).width())
        << n;
  }

  const std::string first = panels[1].cText;
  QTRY_VERIFY_WITH_TIMEOUT(w.oStatusBarMain->aItems()[1].cText != first, 2500);
  EXPECT_TRUE(clock.match(QString::fromStdString(panels[1].cText)).hasMatch());
}

// The window made larger gives its room to the contacts grid, and in it to the names; the
// letters grid keeps to the right edge, the band and the status bar to theirs. At the
// laid-out size, also after being larger and smaller, everything stands as laid out.
TEST_F(WindowTest, TheGridsGrowWithTheWindowAndStandAsLaidOutAtItsSize) {
  Fill({"MARIA DA SILVA", "ANA"});
  frmVelmor& w = Build();
  TDBBrowse& grid = *w.oDBVelmor;
  const int codeWidth = grid.aCols[1].nWidth;
  const int nameWidth = grid.aCols[2].nWidth;
  const QImage contactsAsLaidOut = grid.grab().toImage();
  const QImage lettersAsLaidOut = w.oDBLetra->grab().toImage();
  struct Case {
    QSize client;
    QRect contacts;
    QRect letters;
    int nNameShown;  // beyond its width
  };
  const std::vector<Case> cases = {
      {{539, 470}, {0, 116, 410, 326}, {416, 116, 122, 326}, 0},
      {{1200, 800}, {0, 116, 1071, 656}, {1077, 116, 122, 656}, 661},
      {{400, 300}, {0, 116, 271, 156}, {277, 116, 122, 156}, 0},
      {{539, 470}, {0, 116, 410, 326}, {416, 116, 122, 326}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::make_pair(c.client.width(), c.client.height())));
    w.resize(c.client);
    QApplication::processEvents();
    EXPECT_EQ(grid.geometry(), c.contacts);
    EXPECT_EQ(w.oDBLetra->geometry(), c.letters);
    EXPECT_EQ(w.oReBar1->geometry(), QRect(0, 0, c.client.width(), 118));
    EXPECT_EQ(w.oStatusBarMain->geometry(), QRect(0, c.client.height() - 23, c.client.width(), 23));
    // The widths given stay; only the names are shown wider, header and cells alike.
    EXPECT_EQ(grid.aCols[1].nWidth, codeWidth);
    EXPECT_EQ(grid.aCols[2].nWidth, nameWidth);
    EXPECT_EQ(grid.ShownWidth(grid.aCols[1]), codeWidth);
    EXPECT_EQ(grid.ShownWidth(grid.aCols[2]), nameWidth + c.nNameShown);
    EXPECT_EQ(grid.HeaderRect(2).width(), nameWidth + c.nNameShown);
    EXPECT_EQ(grid.CellRect(1, 2).width(), nameWidth + c.nNameShown);
  }
  EXPECT_EQ(grid.grab().toImage(), contactsAsLaidOut);
  EXPECT_EQ(w.oDBLetra->grab().toImage(), lettersAsLaidOut);
}

// A name column dragged wider or narrower in a large window keeps what the user sees: its
// own width is what was dragged less the room the window gives it, so that it is what the
// window remembers and shows again at the laid-out size.
TEST_F(WindowTest, ANameColumnDraggedInALargeWindowKeepsItsOwnWidth) {
  Fill({"ANA"});
  frmVelmor& w = Build();
  TDBBrowse& grid = *w.oDBVelmor;
  w.resize(739, 470);
  QApplication::processEvents();
  const int nameWidth = grid.aCols[2].nWidth;
  ASSERT_EQ(grid.ShownWidth(grid.aCols[2]), nameWidth + 200);
  auto* header = grid.findChild<QHeaderView*>();
  ASSERT_NE(header, nullptr);
  header->resizeSection(1, nameWidth + 200 + 40);
  QApplication::processEvents();
  EXPECT_EQ(grid.aCols[2].nWidth, nameWidth + 40);
  EXPECT_EQ(grid.ShownWidth(grid.aCols[2]), nameWidth + 240);
  w.resize(539, 470);
  QApplication::processEvents();
  EXPECT_EQ(header->sectionSize(1), nameWidth + 40);
}

// The Control Panel menu as the user sees it: its sixteen items in this order, with these
// captions, each opening the Control Panel file of its row and nothing else.
TEST_F(WindowTest, ControlPanelMenuItemsRunTheirApplets) {
  std::vector<ShellRequest> launched;
  HookOverride<std::function<std::intptr_t(const ShellRequest&)>> shell(Platform().shellExecute,
                                                                        [&](const ShellRequest& r) {
                                                                          launched.push_back(r);
                                                                          return std::intptr_t{42};
                                                                        });
  frmVelmor& w = Build();
  struct Row {
    int nItem;
    const char* cCaption;  // UTF-8
    const char* cFile;
  };
  const Row rows[] = {
      {1, "Opções de Acessibilidade", "access.cpl"},
      {2, "Adicionar ou Remover Programas", "appwiz.cpl"},
      {3, "Propriedades de Vídeo", "desk.cpl"},
      {4, "Assistente para adicionar ou remover hardware", "hdwwiz.cpl"},
      {5, "Propriedades de Internet", "inetcpl.cpl"},
      {6, "Opções regionais", "intl.cpl"},
      {7, "Opções de jogos", "joy.cpl"},
      {8, "Propriedades de Sons e Multimídia", "mmsys.cpl"},
      {9, "Conexões dial-up e de rede", "ncpa.cpl"},
      {10, "ODBC Data Source Administrator", "odbccp32.cpl"},
      {11, "Propriedades de Opções de energia", "powercfg.cpl"},
      {12, "Propriedades de Scanners e Câmeras", "sticpl.cpl"},
      {13, "Propriedades do sistema", "sysdm.cpl"},
      {14, "Opções de telefone e modem", "telephon.cpl"},
      {15, "Propriedades de Data e hora", "timedate.cpl"},
      {16, "Atualizações automáticas", "wuaucpl.cpl"},
  };
  EXPECT_EQ(w.oPopupMenu1->nStyle, 2);
  // What the split button opens.
  const QList<QAction*> shown = w.oSplitButton1->menu()->actions();
  ASSERT_EQ(shown.size(), static_cast<qsizetype>(std::size(rows)));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.nItem);
    QAction* action = shown[row.nItem - 1];
    EXPECT_EQ(action->text(), QString::fromUtf8(row.cCaption));
    EXPECT_EQ(w.oPopupMenu1->aItems()[row.nItem - 1]->Cargo, row.cFile);
    recorder.lines.clear();
    launched.clear();
    action->trigger();
    EXPECT_TRUE(recorder.Logged(row.cFile)) << ::testing::PrintToString(recorder.lines);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_NE((launched[0].cFile + " " + launched[0].cParameters).find(row.cFile),
              std::string::npos);
  }
}

// A click anywhere on the split button, Space or Enter opens its menu below it.
TEST_F(WindowTest, SplitButtonOpensTheMenu) {
  frmVelmor& w = Build();
  EXPECT_TRUE(w.oSplitButton1->lMultiLine());
  EXPECT_EQ(w.oSplitButton1->cCaption(), "Painel de Controle");
  EXPECT_TRUE(w.oSplitButton1->text().contains(QLatin1Char('\n')));
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"click on the caption",
       [&] { QTest::mouseClick(w.oSplitButton1, Qt::LeftButton, {}, QPoint(20, 22)); }},
      {"click on the arrow",
       [&] { QTest::mouseClick(w.oSplitButton1, Qt::LeftButton, {}, QPoint(88, 40)); }},
      {"Space", [&] { QTest::keyClick(w.oSplitButton1, Qt::Key_Space); }},
      {"Enter", [&] { QTest::keyClick(w.oSplitButton1, Qt::Key_Return); }},
  };
  for (const auto& [name, act] : ways) {
    SCOPED_TRACE(name);
    bool shown = false;
    QPoint at;
    // The menu runs its own loop inside act(): it is looked at from there once it is up.
    QMenu* menu = w.oPopupMenu1->oMenu();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!menu->isVisible()) return;
      shown = true;
      at = menu->pos();
      menu->close();
    });
    watch.start(10);
    act();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown && !menu->isVisible(); }, 10000));
    watch.stop();
    EXPECT_GE(at.y(),
              w.oSplitButton1->mapToGlobal(QPoint(0, 0)).y() + w.oSplitButton1->height() - 1);
  }
}

// --- Start-up failures --------------------------------------------------------------------------

TEST_F(WindowTest, RefusedLoginReportsAndQuits) {
  frmVelmor& w = Build("not the password");
  EXPECT_EQ(quits, 1);
  // Ended without doing its work: a failure for whoever started the program.
  EXPECT_EQ(ErrorLevel(), 1);
  SetErrorLevel(0);
  ASSERT_EQ(boxes.Shown().size(), 1u) << ::testing::PrintToString(Captions());
  EXPECT_EQ(boxes.Shown()[0].cText, "Nao conectou com o BD");
  EXPECT_EQ(boxes.Shown()[0].cCaption, "velmor");
  EXPECT_EQ(boxes.Shown()[0].icon, MessageBoxIcon::kStop);
  // Nothing after the connection ran.
  EXPECT_FALSE(w.oDT->lOpen());
  EXPECT_TRUE(w.oStatusBarMain->aItems().empty());
  EXPECT_FALSE(w.oMemLetras->lOpen());
}

TEST_F(WindowTest, MissingTableStillGivesTheWindow) {
  Admin({"DROP TABLE contatos_detalhes, contatos"});
  frmVelmor& w = Build();
  EXPECT_EQ(quits, 0);
  EXPECT_FALSE(w.oDT->lOpen());
  EXPECT_EQ(w.oDBVelmor->nLen, 0);
  EXPECT_TRUE(w.isVisible());
  ASSERT_EQ(w.oStatusBarMain->aItems().size(), 3u);
  EXPECT_EQ(w.oStatusBarMain->aItems()[2].cText, W("Conexão OK"));
  EXPECT_EQ(w.oMemLetras->RecCount(), 26);
}

// --- The letter index follows the contacts grid ------------------------------------------------

TEST_F(WindowTest, LettersFollowOnlyCapitalInitials) {
  Fill(
      {"ZECA", "MARIA", "ana", "'QUOTE", "9NOVE", W("ÉDER"), std::nullopt, "", " BRANCO", "SILVA"});
  frmVelmor& w = Build();
  SortByCode();
  w.oDT->GoTop();
  recorder.lines.clear();
  // Each Down lands on the next contact; the letter it should leave the index on.
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"MARIA", "M"},  {"ana", "M"}, {"'QUOTE", "M"},  {"9NOVE", "M"}, {W("ÉDER"), "M"},
      {"<null>", "M"}, {"", "M"},    {" BRANCO", "M"}, {"SILVA", "S"},
  };
  for (const auto& [name, letter] : steps) {
    QTest::keyClick(w.oDBVelmor, Qt::Key_Down);
    ASSERT_EQ(CurrentName(), name);
    EXPECT_EQ(Letter(), letter) << "on " << name;
  }
  QTest::keyClick(w.oDBVelmor, Qt::Key_Home);
  EXPECT_EQ(Letter(), "Z");
  // No name, however odd, reaches the user as an error.
  EXPECT_TRUE(boxes.Shown().empty()) << ::testing::PrintToString(Captions());
  for (const std::string& line : recorder.lines)
    EXPECT_EQ(line.find("Locate error"), std::string::npos) << line;
}

// The letters follow the name wherever the user dragged its column, also when the second
// column is the code.
TEST_F(WindowTest, LettersFollowTheNameWhereverItsColumnStands) {
  struct Case {
    const char* name;
    std::size_t nFrom, nTo;  // a column moved; 0: as laid out
  };
  const std::vector<Case> cases = {
      {"as laid out", 0, 0},
      {"the name moved first", 2, 1},
  };
  Fill({"BRUNO", "MARIA", "ZECA"});
  frmVelmor& w = Build();
  SortByCode();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.oDT->GoTop();
    if (c.nFrom != 0) {
      w.oDBVelmor->aCols.Move(c.nFrom, c.nTo);
      w.oDBVelmor->UpdateColumns();
    }
    EXPECT_EQ(w.oDBVelmor->aCols[c.nFrom != 0 ? 1 : 2].cDataField(), "NOME");
    QTest::keyClick(w.oDBVelmor, Qt::Key_Down);
    EXPECT_EQ(CurrentName(), "MARIA");
    EXPECT_EQ(Letter(), "M");
    QTest::keyClick(w.oDBVelmor, Qt::Key_Down);
    EXPECT_EQ(Letter(), "Z");
    // A change of column only locates the same letter again.
    QTest::keyClick(w.oDBVelmor, Qt::Key_Right);
    EXPECT_EQ(Letter(), "Z");
    if (c.nFrom != 0) {
      w.oDBVelmor->aCols.Move(c.nTo, c.nFrom);
      w.oDBVelmor->UpdateColumns();
    }
  }
}

// A click on a title sorts and changes no column's width: not the one clicked, not the
// others, not in a window made larger.
TEST_F(WindowTest, AHeaderSortKeepsEveryColumnsWidth) {
  Fill({"MARIA APARECIDA DOS SANTOS OLIVEIRA", "ANA", "ZE"});
  frmVelmor& w = Build();
  TDBBrowse& grid = *w.oDBVelmor;
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  auto* header = grid.findChild<QHeaderView*>();
  ASSERT_NE(header, nullptr);
  const auto widths = [&] {
    std::vector<int> out;
    for (std::size_t c = 1; c <= grid.aCols.size(); ++c)
      out.push_back(grid.aCols[c].nWidth);
    for (int s = 0; s < header->count(); ++s)
      out.push_back(header->sectionSize(s));
    return out;
  };
  for (const QSize client : {QSize(539, 470), QSize(900, 600)}) {
    SCOPED_TRACE(client.width());
    w.resize(client);
    QApplication::processEvents();
    const std::vector<int> before = widths();
    for (int section : {1, 1, 0}) {
      const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                      header->height() / 2);
      QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
      QApplication::processEvents();
      EXPECT_NE(grid.aCols[static_cast<std::size_t>(section) + 1].nSort, 0);
      EXPECT_EQ(widths(), before) << "after a click on section " << section;
    }
  }
}

// --- Commands ---------------------------------------------------------------------------------

TEST_F(WindowTest, DeleteAsksWithNoAsDefault) {
  Fill({"ANA", "BRUNO"});
  frmVelmor& w = Build();
  SortByCode();
  w.oDT->GoTop();
  boxes.Answer(idbutton::kNo);
  w.oBtApagarClick(nullptr);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  // The question names the contact it is about, on a line of its own.
  EXPECT_EQ(boxes.Shown()[0].cText,
            "Deseja apagar o registro ativo?\r\n" + MsgText(33350, {"ANA", "1"}));
  EXPECT_EQ(boxes.Shown()[0].nDefault, idbutton::kNo);
  EXPECT_EQ(boxes.Shown()[0].icon, MessageBoxIcon::kQuestion);
  EXPECT_EQ(OnServer(), std::vector<std::string>({"ANA", "BRUNO"}));

  boxes.Clear();
  boxes.Answer(idbutton::kYes);
  w.oBtApagarClick(nullptr);
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(OnServer(), std::vector<std::string>({"BRUNO"}));
  EXPECT_EQ(w.oDBVelmor->nLen, 1);
}

TEST_F(WindowTest, DeleteOnEmptyTableOrAtTheEndPosition) {
  frmVelmor& w = Build();
  w.oBtApagarClick(nullptr);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].cText, "Tabela sem registros!!!");
  EXPECT_EQ(boxes.Shown()[0].cCaption, "Aviso");
  EXPECT_EQ(boxes.Shown()[0].icon, MessageBoxIcon::kStop);

  // After a search that found nothing there is no current contact: nothing is asked or
  // deleted.
  Fill({"ANA"});
  w.oDT->Refresh(true);
  ASSERT_EQ(w.oDBVelmor->nLen, 1);
  EXPECT_FALSE(w.oDT->Locate(SearchCondition("XYZ")));
  boxes.Clear();
  boxes.Answer(idbutton::kYes);
  w.oBtApagarClick(nullptr);
  EXPECT_TRUE(boxes.Shown().empty()) << ::testing::PrintToString(Captions());
  EXPECT_EQ(OnServer(), std::vector<std::string>({"ANA"}));
}

// What the search text finds on the server: quotes cannot end the literal, a backslash
// matches itself, "%" and "_" stay wildcards, and nothing else reaches the table.
TEST_F(WindowTest, SearchTextIsEscapedButKeepsWildcards) {
  Fill({"ANA", "O'BRIEN", "A\\B", "JOSE DA SILVA", "MANA", "AB", "SILVIO"});
  frmVelmor& w = Build();
  SortByCode();
  struct Case {
    std::string cSeek;
    std::string cFound;  // "" for not found
  };
  const std::vector<Case> cases = {
      {"  sil  ", "SILVIO"},
      {"O'B", "O'BRIEN"},
      {"A\\", "A\\B"},
      {"A\\B", "A\\B"},
      {"%SILVA", "JOSE DA SILVA"},
      {"_ANA", "MANA"},
      {"X' OR '1'='1", ""},
      {"'; DELETE FROM contatos; --", ""},
      {"\\' OR 1=1 -- ", ""},
      {"A' UNION SELECT 1 --", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cSeek);
    const bool found = w.oDT->Locate(SearchCondition(c.cSeek));
    EXPECT_EQ(found, !c.cFound.empty());
    if (found) {
      EXPECT_EQ(CurrentName(), c.cFound);
    }
  }
  EXPECT_EQ(OnServer().size(), 7u);
}

TEST_F(WindowTest, SearchCommandMovesContactAndLetter) {
  Fill({"ANA", "BRUNO", "SILVIO", "SILVA"});
  frmVelmor& w = Build();
  SortByCode();
  w.oDT->GoTop();
  WhenModalShows<frmPesquisa>([](frmPesquisa& d) {
    QTest::keyClicks(d.oEditBanner1, QStringLiteral("sil"));
    QTest::keyClick(d.oEditBanner1, Qt::Key_Return);
  });
  w.oBtPesquisarClick(nullptr);
  EXPECT_EQ(CurrentName(), "SILVIO");
  EXPECT_EQ(Letter(), "S");
  EXPECT_TRUE(boxes.Shown().empty()) << ::testing::PrintToString(Captions());

  WhenModalShows<frmPesquisa>([](frmPesquisa& d) {
    QTest::keyClicks(d.oEditBanner1, QStringLiteral("xyz"));
    QTest::keyClick(d.oEditBanner1, Qt::Key_Return);
  });
  w.oBtPesquisarClick(nullptr);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].cText, W("Não localizado!"));
  EXPECT_EQ(boxes.Shown()[0].icon, MessageBoxIcon::kWarning);
}

TEST_F(WindowTest, TypingInTheGridFindsTheFirstNameAsTheSearchDoes) {
  // A name with a quote and one with a backslash: the typed text goes through the search
  // command's escaped condition.
  Fill({"ANA", "MARTA", "MARIA", "O'BRIEN", "C\\D", "MAURO"});
  frmVelmor& w = Build();
  SortByCode();
  w.oDT->GoTop();
  TDBBrowse* grid = w.oDBVelmor;
  grid->nSeekPauseMs = 3600 * 1000;
  grid->setFocus();
  const std::string date = w.oStatusBarMain->aItems()[0].cText;
  struct Case {
    const char* typed;
    std::string found;
  };
  const std::vector<Case> cases = {
      {"mar", "MARTA"}, {"mari", "MARIA"}, {"o'b", "O'BRIEN"},
      {"c\\", "C\\D"},  {"maz", "MARTA"},  // finds nothing: the contact stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QTest::keyClicks(grid, QString::fromLatin1(c.typed));
    QApplication::processEvents();
    EXPECT_EQ(CurrentName(), c.found);
    EXPECT_EQ(w.oStatusBarMain->aItems()[0].cText, "Procura: " + std::string(c.typed))
        << "the typed text is shown while the search runs";
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(w.oStatusBarMain->aItems()[0].cText, date);
  }
  EXPECT_TRUE(boxes.Shown().empty()) << ::testing::PrintToString(Captions());

  // Backspace shortens; a pause ends the search and gives the panel its date back.
  QTest::keyClicks(grid, QStringLiteral("mau"));
  EXPECT_EQ(CurrentName(), "MAURO");
  QTest::keyClick(grid, Qt::Key_Backspace);
  EXPECT_EQ(CurrentName(), "MARTA");
  grid->nSeekPauseMs = 1;
  QTest::keyClicks(grid, QStringLiteral("r"));
  QTRY_COMPARE(w.oStatusBarMain->aItems()[0].cText, date);
  EXPECT_EQ(grid->cSeek(), "");
  EXPECT_EQ(Letter(), "M");
}

TEST_F(WindowTest, AddSavesOnGravarOnly) {
  Fill({"ANA"});
  frmVelmor& w = Build();
  WhenModalShows<TNovoContato>([](TNovoContato& d) {
    Type(d.oGetNome, QStringLiteral("josé da silva"));
    QTest::mouseClick(d.oButton1, Qt::LeftButton);
  });
  w.oBtNovoClick(nullptr);
  EXPECT_EQ(OnServer(), std::vector<std::string>({"ANA", W("JOSÉ DA SILVA")}));
  ASSERT_EQ(boxes.Shown().size(), 1u) << ::testing::PrintToString(Captions());
  EXPECT_EQ(boxes.Shown()[0].cText, "Registro Cadastrado com Sucesso!");
  EXPECT_EQ(CurrentName(), W("JOSÉ DA SILVA"));

  boxes.Clear();
  WhenModalShows<TNovoContato>([](TNovoContato& d) {
    QTest::keyClicks(d.oGetNome, QStringLiteral("nobody"));
    QTest::mouseClick(d.oButton2, Qt::LeftButton);
  });
  w.oBtNovoClick(nullptr);
  EXPECT_EQ(OnServer().size(), 2u);
  EXPECT_TRUE(boxes.Shown().empty()) << ::testing::PrintToString(Captions());
  EXPECT_FALSE(w.oDT->lOnEdit());
}

// A save the server refuses says so with the server's reason and keeps the editor open
// with what was typed; once the server takes it, "Gravar" again saves that text.
TEST_F(WindowTest, FailedSaveSaysWhyAndKeepsTheEditorOpen) {
  Fill({"ANA"});
  frmVelmor& w = Build();
  SortByCode();
  w.oDT->GoTop();
  struct Case {
    bool lEdit;
    const char* typed;
    QString kept;
  };
  for (const Case& c : {Case{false, "xavier", QStringLiteral("XAVIER")},
                        Case{true, "zeca", QStringLiteral("ZECA")}}) {
    SCOPED_TRACE(c.typed);
    boxes.Clear();
    Admin({"RENAME TABLE contatos TO guardados"});
    std::vector<QString> typedAfterFailure;
    WhenModalShows<TNovoContato>([&](TNovoContato& d) {
      d.oGetNome->selectAll();
      QTest::keyClicks(d.oGetNome, QString::fromUtf8(c.typed));
      QTest::mouseClick(d.oButton1, Qt::LeftButton);
      // Still open, with the name typed.
      typedAfterFailure.push_back(d.isVisible() ? d.oGetNome->text() : QString());
      Admin({"RENAME TABLE guardados TO contatos"});
      QTest::mouseClick(d.oButton1, Qt::LeftButton);
    });
    if (c.lEdit) {
      w.oBtEditarClick(nullptr);
    } else {
      w.oBtNovoClick(nullptr);
    }
    EXPECT_EQ(typedAfterFailure, std::vector<QString>{c.kept});
    ASSERT_EQ(boxes.Shown().size(), 2u) << ::testing::PrintToString(Captions());
    EXPECT_EQ(boxes.Shown()[0].icon, MessageBoxIcon::kStop);
    EXPECT_EQ(boxes.Shown()[0].cText,
              MsgText(33204) + "\r\nTable '" + database + ".contatos' doesn't exist [1146]");
    EXPECT_NE(boxes.Shown()[1].cText.find("Sucesso"), std::string::npos);
    EXPECT_FALSE(w.oDT->lOnEdit());
  }
  // The new contact, then renamed.
  EXPECT_EQ(OnServer(), std::vector<std::string>({"ANA", "ZECA"}));
}

// "Pesquisar" says "Não localizado!" only when the server answered; a search that could not
// be made says why.
TEST_F(WindowTest, AFailedSearchIsNotNotFound) {
  Fill({"ANA"});
  frmVelmor& w = Build();
  Admin({"RENAME TABLE contatos TO guardados"});
  WhenModalShows<frmPesquisa>([](frmPesquisa& d) {
    QTest::keyClicks(d.oEditBanner1, QStringLiteral("ana"));
    QTest::keyClick(d.oEditBanner1, Qt::Key_Return);
  });
  w.oBtPesquisarClick(nullptr);
  ASSERT_EQ(boxes.Shown().size(), 1u) << ::testing::PrintToString(Captions());
  EXPECT_EQ(boxes.Shown()[0].icon, MessageBoxIcon::kStop);
  EXPECT_EQ(boxes.Shown()[0].cText,
            MsgText(33206) + "\r\nTable '" + database + ".contatos' doesn't exist [1146]");
}

TEST_F(WindowTest, ChangeByDoubleClickSavesThatRowOnly) {
  Fill({"ANA", "BRUNO"});
  frmVelmor& w = Build();
  SortByCode();
  w.oDT->GoTop();
  WhenModalShows<TNovoContato>([](TNovoContato& d) {
    d.oGetNome->selectAll();
    QTest::keyClicks(d.oGetNome, QStringLiteral("anabela"));
    QTest::mouseClick(d.oButton1, Qt::LeftButton);
  });
  w.DBVelmorDblClick(w.oDBVelmor, 0, 2, 1);
  EXPECT_EQ(OnServer(), std::vector<std::string>({"ANABELA", "BRUNO"}));
  ASSERT_EQ(boxes.Shown().size(), 1u) << ::testing::PrintToString(Captions());
  EXPECT_EQ(boxes.Shown()[0].cText, "Registro Alterado com Sucesso!");
}

// Another desktop changed or deleted the contact since the window read it: the command is
// refused with a box that says so (and shows the name now on the server), or for a row
// already deleted the box says that; the grid then holds what the server holds. After a
// change the editor stays open with what was typed, and "Gravar" again saves it on purpose.
TEST_F(WindowTest, ACommandOnAContactAnotherDesktopChangedOrDeleted) {
  const std::string changed = "UPDATE contatos SET NOME = 'ALFA' WHERE CODIGO = 1";
  const std::string deleted = "DELETE FROM contatos WHERE CODIGO = 1";
  struct Case {
    const char* label;
    std::string other;             // what the other desktop did first
    bool lEdit;                    // "Editar" and BRAVO typed; else "Apagar"
    std::vector<std::string> say;  // the boxes shown, in order
    std::vector<QString> kept;     // the editor after the first "Gravar": the name, if open
    std::vector<std::string> server;
  };
  const std::string conflict = MsgText(33200) + "\r\n" + MsgText(33202, {"ALFA"});
  const std::string question =
      "Deseja apagar o registro ativo?\r\n" + MsgText(33350, {"XAVIER", "1"});
  const std::vector<Case> cases = {
      {"change/change",
       changed,
       true,
       {conflict, "Registro Alterado com Sucesso!"},
       {QStringLiteral("BRAVO")},
       {"BRAVO"}},
      {"delete/change", deleted, true, {MsgText(33201)}, {QString()}, {}},
      {"change/delete", changed, false, {question, conflict}, {}, {"ALFA"}},
      {"delete/delete", deleted, false, {question, MsgText(33201)}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Admin({"DELETE FROM contatos", "ALTER TABLE contatos AUTO_INCREMENT = 1"});
    Fill({"XAVIER"});
    frmVelmor& w = Build();
    boxes.Clear();
    Admin({c.other});
    std::vector<QString> kept;
    if (c.lEdit) {
      WhenModalShows<TNovoContato>([&](TNovoContato& d) {
        d.oGetNome->selectAll();
        QTest::keyClicks(d.oGetNome, QStringLiteral("bravo"));
        QTest::mouseClick(d.oButton1, Qt::LeftButton);
        kept.push_back(d.isVisible() ? d.oGetNome->text() : QString());
        if (d.isVisible()) QTest::mouseClick(d.oButton1, Qt::LeftButton);
      });
      w.oBtEditarClick(nullptr);
    } else {
      boxes.Answer(idbutton::kYes);
      w.oBtApagarClick(nullptr);
    }
    std::vector<std::string> said;
    for (const ShownMessageBox& b : boxes.Shown())
      said.push_back(b.cText);
    EXPECT_EQ(said, c.say);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(OnServer(), c.server);
    std::vector<std::string> held;
    const Value rows = w.oDT->GetRows();
    for (std::size_t i = 1; i <= rows.Len(); ++i)
      held.push_back(rows[i][2].Text());
    EXPECT_EQ(held, c.server);
    EXPECT_EQ(w.oDBVelmor->nLen, static_cast<long long>(c.server.size()));
  }
}

// The window's own write does not count as another desktop's change, but a change made
// right after it, within the same second, must still be read at the next check, which
// keeps the current contact.
TEST_F(WindowTest, AChangeRightAfterTheWindowsOwnWriteIsStillRead) {
  struct Case {
    const char* label;
    const char* own;    // "Novo", "Editar" (the current contact, ANA) or "Apagar" it
    const char* other;  // what another desktop does at once; "" nothing
    std::vector<std::string> server;
  };
  const std::vector<Case> cases = {
      {"own change, other change",
       "Editar",
       "UPDATE contatos SET NOME = 'BETO' WHERE CODIGO = 2",
       {"ZECA", "BETO"}},
      {"own add, other add",
       "Novo",
       "INSERT INTO contatos (NOME) VALUES ('DAVI')",
       {"ANA", "BRUNO", "ZECA", "DAVI"}},
      {"own delete, other delete", "Apagar", "DELETE FROM contatos WHERE CODIGO = 2", {}},
      {"own change alone", "Editar", "", {"ZECA", "BRUNO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Admin({"DELETE FROM contatos", "ALTER TABLE contatos AUTO_INCREMENT = 1"});
    Fill({"ANA", "BRUNO"});
    frmVelmor& w = Build();
    SortByCode();
    w.oDT->GoTop();
    boxes.Clear();
    const std::string own = c.own;
    if (own == "Apagar") {
      boxes.Answer(idbutton::kYes);
      w.oBtApagarClick(nullptr);
    } else {
      WhenModalShows<TNovoContato>([](TNovoContato& d) {
        d.oGetNome->selectAll();
        QTest::keyClicks(d.oGetNome, QStringLiteral("zeca"));
        QTest::mouseClick(d.oButton1, Qt::LeftButton);
      });
      if (own == "Novo") {
        w.oBtNovoClick(nullptr);
      } else {
        w.oBtEditarClick(nullptr);
      }
    }
    const Value current = w.oDT->FieldGet(1);
    if (*c.other != '\0') Admin({c.other});
    w.CheckForChanges();

    EXPECT_EQ(OnServer(), c.server);
    std::vector<std::pair<long long, std::string>> held;
    const Value rows = w.oDT->GetRows();
    for (std::size_t i = 1; i <= rows.Len(); ++i)
      held.emplace_back(rows[i][1].AsInteger(), rows[i][2].Text());
    std::sort(held.begin(), held.end());
    std::vector<std::string> names;
    for (const auto& row : held)
      names.push_back(row.second);
    EXPECT_EQ(names, c.server) << ::testing::PrintToString(Captions());
    // The contact the window stood on stays current, wherever the read put it.
    if (!c.server.empty()) {
      EXPECT_EQ(w.oDT->FieldGet(1), current);
    }
  }
}

// --- Several at once, and undo -------------------------------------------------------------

// What Ctrl+Z does after deletes of one contact and of several, newest first: each comes
// back with its code, or, once its code is another contact's, not at all and a box says so.
TEST_F(WindowTest, UndoPutsDeletedContactsBackWithTheirCodesNewestFirst) {
  Fill({"ANA", "BRUNO", "CARLA", "DORA"});
  frmVelmor& w = Build();
  SortByCode();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  const auto codes = [&] {
    std::vector<std::string> out;
    const Value rows = admin.QueryArray("SELECT CODIGO, NOME FROM contatos ORDER BY CODIGO");
    for (const Value& row : rows.Elements())
      out.push_back(std::to_string(row[1].AsInteger()) + " " + row[2].Text());
    return out;
  };
  const std::vector<std::string> all = {"1 ANA", "2 BRUNO", "3 CARLA", "4 DORA"};

  // One contact: the status bar tells what went and how to bring it back.
  w.oDT->GoTo(2);
  boxes.Answer(idbutton::kYes);
  w.oBtApagarClick(nullptr);
  EXPECT_EQ(codes(), (std::vector<std::string>{"1 ANA", "3 CARLA", "4 DORA"}));
  EXPECT_NE(
      w.oStatusBarMain->aItems()[2].cText.find(MsgText(33364, {MsgText(33350, {"BRUNO", "2"})})),
      std::string::npos)
      << w.oStatusBarMain->aItems()[2].cText;

  // Three at once, asked once, with their names.
  w.oDBVelmor->SelectKeys({Value(1), Value(3), Value(4)});
  boxes.Clear();
  boxes.Answer(idbutton::kYes);
  w.oBtApagarClick(nullptr);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].cText, std::string("Deseja apagar os 3 contatos selecionados?") +
                                        "\r\n" + MsgText(33350, {"ANA", "1"}) + "\r\n" +
                                        MsgText(33350, {"CARLA", "3"}) + "\r\n" +
                                        MsgText(33350, {"DORA", "4"}));
  EXPECT_EQ(boxes.Shown()[0].nDefault, idbutton::kNo);
  EXPECT_TRUE(codes().empty());
  EXPECT_EQ(w.oDBVelmor->nSelected(), 0u);
  EXPECT_EQ(w.nUndoSteps(), 2u);

  // Ctrl+Z: the three come back first, with their codes, selected.
  boxes.Clear();
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(codes(), (std::vector<std::string>{"1 ANA", "3 CARLA", "4 DORA"}));
  EXPECT_EQ(w.oDBVelmor->nSelected(), 3u);
  EXPECT_EQ(w.oDT->RecCount(), 3);
  // Then the one.
  QTest::keyClick(w.oDBVelmor, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(codes(), all);
  EXPECT_EQ(w.oDT->RecCount(), 4);
  EXPECT_EQ(w.oDT->FieldGet(1).AsInteger(), 2);
  EXPECT_TRUE(boxes.Shown().empty()) << ::testing::PrintToString(Captions());
  // Nothing left: nothing changes and no box.
  w.Desfazer();
  EXPECT_EQ(codes(), all);
  EXPECT_TRUE(boxes.Shown().empty());

  // A code used again meanwhile: nothing comes back, the box names the code, and the step
  // is gone.
  w.oDT->GoTo(1);
  boxes.Answer(idbutton::kYes);
  w.oBtApagarClick(nullptr);
  Admin({"INSERT INTO contatos (CODIGO, NOME) VALUES (1, 'OUTRA')"});
  boxes.Clear();
  w.Desfazer();
  EXPECT_EQ(codes(), (std::vector<std::string>{"1 OUTRA", "2 BRUNO", "3 CARLA", "4 DORA"}));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].cText, MsgText(33358, {"1"}));
  EXPECT_EQ(w.nUndoSteps(), 0u);
}

// Several selected and one of them changed by another desktop meanwhile: nothing is deleted,
// the box names that contact, and there is nothing to undo.
TEST_F(WindowTest, SeveralDeletedAllOrNone) {
  Fill({"ANA", "BRUNO", "CARLA"});
  frmVelmor& w = Build();
  SortByCode();
  w.oDBVelmor->SelectKeys({Value(1), Value(2), Value(3)});
  Admin({"UPDATE contatos SET NOME = 'BRUNA' WHERE CODIGO = 2"});
  boxes.Answer(idbutton::kYes);
  w.oBtApagarClick(nullptr);
  EXPECT_EQ(OnServer(), (std::vector<std::string>{"ANA", "BRUNA", "CARLA"}));
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].cText, MsgText(33353) + "\r\n" + MsgText(33350, {"BRUNO", "2"}));
  EXPECT_EQ(w.nUndoSteps(), 0u);
  // The grid shows what the server holds.
  std::vector<std::string> held;
  const Value rows = w.oDT->GetRows();
  for (const Value& row : rows.Elements())
    held.push_back(row[2].Text());
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, (std::vector<std::string>{"ANA", "BRUNA", "CARLA"}));
}

// Ctrl+Z right after an import takes away exactly the contacts it added, and only while
// none of them was changed.
TEST_F(WindowTest, UndoOfAnImportTakesAwayWhatItAdded) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("novos.csv");
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("NOME\r\nZECA\r\nZULMIRA\r\nZOE\r\n");
  }
  for (const bool changedMeanwhile : {false, true}) {
    SCOPED_TRACE(changedMeanwhile ? "one changed meanwhile" : "none changed");
    Admin({"DELETE FROM contatos", "ALTER TABLE contatos AUTO_INCREMENT = 1"});
    Fill({"ANA"});
    frmVelmor& w = Build();
    boxes.Clear();
    WhenModalShows<QDialog>([](QDialog& d) { d.accept(); });
    ImportContactFile(w, file);
    ASSERT_EQ(OnServer(), (std::vector<std::string>{"ANA", "ZECA", "ZULMIRA", "ZOE"}));
    ASSERT_EQ(w.nUndoSteps(), 1u);
    EXPECT_NE(w.oStatusBarMain->aItems()[2].cText.find(MsgText(33366, {"3"})), std::string::npos);
    if (changedMeanwhile) Admin({"UPDATE contatos SET NOME = 'ZOE MARIA' WHERE NOME = 'ZOE'"});
    boxes.Clear();
    w.Desfazer();
    if (changedMeanwhile) {
      EXPECT_EQ(OnServer(), (std::vector<std::string>{"ANA", "ZECA", "ZULMIRA", "ZOE MARIA"}));
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].cText, MsgText(33362) + "\r\n" + MsgText(33350, {"ZOE", "4"}));
    } else {
      EXPECT_EQ(OnServer(), (std::vector<std::string>{"ANA"}));
      EXPECT_TRUE(boxes.Shown().empty()) << ::testing::PrintToString(Captions());
      EXPECT_EQ(w.oDT->RecCount(), 1);
    }
    EXPECT_EQ(w.nUndoSteps(), 0u);
    window.reset();
  }
}

TEST_F(WindowTest, CloseAsksAndNoKeepsTheWindow) {
  frmVelmor& w = Build();
  boxes.Answer(idbutton::kNo);
  w.close();
  QApplication::processEvents();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(quits, 0);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].cText, W("Confirma saída do sistema?"));
  EXPECT_EQ(boxes.Shown()[0].cCaption, "Sair");
  EXPECT_EQ(boxes.Shown()[0].nDefault, idbutton::kNo);

  // "Fechar" sends the same request; Yes quits.
  boxes.Clear();
  boxes.Answer(idbutton::kYes);
  QTest::mouseClick(w.oToolBar1->aButtons()[8], Qt::LeftButton);
  EXPECT_EQ(quits, 1);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].cCaption, "Sair");
}

// --- Remembered between runs ---------------------------------------------------------------------

TEST_F(WindowTest, RememberedColumnsAndSortComeBackAndTheRowsAreInThatOrder) {
  Fill({"ZECA", "ANA", "MARIA"});
  QTemporaryDir dir;
  const std::string file = dir.path().toStdString() + "/velmor/window.json";
  // The way the grid's columns looked at the last end; a field the table no longer has is
  // passed over.
  WindowState remembered;
  remembered.aColumns = {{"NOME", 200}, {"APELIDO", 50}, {"CODIGO", 60}};
  remembered.cSortField = "NOME";
  remembered.nSort = -1;
  ASSERT_TRUE(WriteWindowState(file, remembered));

  frmVelmor& w = Build(firstrun::kPassword, file);
  TDBBrowse& grid = *w.oDBVelmor;
  // The columns of the first phone and e-mail follow, hidden.
  ASSERT_EQ(grid.aCols.size(), 4u);
  EXPECT_FALSE(grid.aCols[3].lVisible);
  EXPECT_FALSE(grid.aCols[4].lVisible);
  EXPECT_EQ(grid.aCols[1].cDataField(), "NOME");
  EXPECT_EQ(grid.aCols[1].nWidth, 200);
  EXPECT_EQ(grid.aCols[1].nSort, -1);
  EXPECT_EQ(grid.aCols[2].cDataField(), "CODIGO");
  EXPECT_EQ(grid.aCols[2].nWidth, 60);
  EXPECT_EQ(grid.nKeyNo, 1);
  // The dataset itself is ordered, not only the header's mark, and stands on the first row.
  EXPECT_EQ(CurrentName(), "ZECA");
  std::vector<std::string> order;
  for (w.oDT->GoTop(false); !w.oDT->Eof(); w.oDT->Skip(1, false))
    order.push_back(CurrentName());
  EXPECT_EQ(order, std::vector<std::string>({"ZECA", "MARIA", "ANA"}));
  // As on any start, the letter index has not moved.
  EXPECT_EQ(Letter(), "A");
  w.oDT->GoTop(false);

  // A click on the code's title sorts it ascending; the end the user confirms keeps that,
  // and the phone column the header's menu showed.
  grid.Sort(&grid.aCols[2]);
  grid.aCols[3].lVisible = true;
  w.resize(640, 500);
  QApplication::processEvents();
  boxes.Answer(idbutton::kYes);
  QTest::mouseClick(w.oToolBar1->aButtons()[8], Qt::LeftButton);
  EXPECT_EQ(quits, 1);
  const WindowState kept = ReadWindowState(file, {QRect(-10000, -10000, 20000, 20000)});
  ASSERT_TRUE(kept.oPlace.has_value());
  EXPECT_EQ(kept.oPlace->size(), QSize(640, 500));
  ASSERT_EQ(kept.aColumns.size(), 4u);
  EXPECT_EQ(kept.aColumns[0].cField, "NOME");
  EXPECT_EQ(kept.aColumns[0].nWidth, 200);
  EXPECT_EQ(kept.aColumns[2].cField, contact::kPhone);
  EXPECT_TRUE(kept.aColumns[2].lVisible);
  EXPECT_EQ(kept.aColumns[3].cField, contact::kEmail);
  EXPECT_FALSE(kept.aColumns[3].lVisible);
  EXPECT_EQ(kept.cSortField, "CODIGO");
  EXPECT_EQ(kept.nSort, 1);
}

TEST_F(WindowTest, ARememberedSortOfAFieldTheTableLacksIsPassedOver) {
  Fill({"ZECA", "ANA"});
  QTemporaryDir dir;
  const std::string file = dir.path().toStdString() + "/velmor/window.json";
  WindowState remembered;
  remembered.cSortField = "APELIDO";
  remembered.nSort = 1;
  ASSERT_TRUE(WriteWindowState(file, remembered));
  OutputRecorder log;
  frmVelmor& w = Build(firstrun::kPassword, file);
  for (const auto& col : w.oDBVelmor->aCols)
    EXPECT_EQ(col->nSort, 0) << col->cDataField();
  EXPECT_TRUE(
      log.Logged("velmor: window state " + file + ": the contacts could not be sorted by APELIDO"));
}

TEST_F(WindowTest, ButtonsCutOffByTheWindowEdgeAreReachedThroughTheChevron) {
  frmVelmor& w = Build();
  // Wide enough for every button: no chevron.
  w.resize(900, 508);
  QApplication::processEvents();
  EXPECT_FALSE(w.oToolBar1->oChevron()->isVisible());
  // Narrow: the last buttons lie beyond the edge; the chevron lists them and clicks them.
  w.resize(300, 508);
  QApplication::processEvents();
  QToolButton* chevron = w.oToolBar1->oChevron();
  ASSERT_TRUE(chevron->isVisible());
  EXPECT_LE(chevron->mapTo(&w, QPoint(chevron->width(), 0)).x(), w.width());
  const QList<QAction*> hidden = chevron->menu()->actions();
  ASSERT_FALSE(hidden.isEmpty());
  EXPECT_EQ(hidden.back()->text(), QStringLiteral("Fechar"));
  boxes.Answer(idbutton::kYes);
  hidden.back()->trigger();
  EXPECT_EQ(quits, 1);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].cCaption, "Sair");
}

// At the laid-out size and narrower, no button is drawn under the chevron: one that would
// reach under it is hidden and offered in its menu instead.
TEST_F(WindowTest, NoButtonIsDrawnUnderTheChevron) {
  frmVelmor& w = Build();
  for (const int width : {539, 420, 300}) {
    SCOPED_TRACE(width);
    w.resize(width, 470);
    QApplication::processEvents();
    QToolButton* chevron = w.oToolBar1->oChevron();
    ASSERT_TRUE(chevron->isVisible());
    QStringList offered;
    for (QAction* action : chevron->menu()->actions())
      offered << action->text();
    QStringList hidden;
    for (QToolButton* button : w.oToolBar1->aButtons()) {
      if (!button->isVisible()) {
        hidden << button->text();
      } else {
        EXPECT_LT(button->geometry().right(), chevron->geometry().left())
            << button->text().toStdString();
      }
    }
    EXPECT_EQ(offered, hidden);
    EXPECT_EQ(hidden.back(), QStringLiteral("Fechar"));
  }
}

// Each command's key does what its button does, wherever the focus is in the window; Enter
// edits only in the contacts grid. Every button's tooltip names its keys.
TEST_F(WindowTest, EachKeyRunsItsCommandAndTheTooltipsNameThem) {
  Fill({"ANA", "BRUNO"});
  frmVelmor& w = Build();
  SortByCode();
  w.oDT->GoTop();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

  const std::vector<QString> tips = {
      "Novo (Ins, Ctrl+N)",     "Editar (Enter, F2)", "Apagar (Del)",
      "Pesquisar (Ctrl+F)",     "Imprimir (Ctrl+P)",  "Calculadora",
      u"Calendário (Alt+L)"_qs, u"Informações"_qs,    "Fechar (Ctrl+Q)",
  };
  ASSERT_EQ(w.oToolBar1->aButtons().size(), tips.size());
  for (std::size_t i = 0; i < tips.size(); ++i)
    EXPECT_EQ(w.oToolBar1->aButtons()[i]->toolTip(), tips[i]);

  // What opened: the editor (adding or changing), the search, another dialog (the
  // preview), each closed at once; the boxes are the scripted ones.
  std::vector<std::string> opened;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&opened] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* editor = qobject_cast<TNovoContato*>(modal)) {
      opened.push_back(editor->lEdita ? "editor: edit" : "editor: add");
      editor->oButton2->click();
    } else if (auto* search = qobject_cast<frmPesquisa*>(modal)) {
      opened.push_back("search");
      search->done(0);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      opened.push_back("dialog");
      dialog->done(0);
    }
  });
  watch.start(20);

  enum class Focus { kContacts, kLetters, kButton };
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    Focus focus;
    std::string expected;  // "" for nothing at all
  };
  // The question names the current contact on a line of its own.
  const std::string deleteText = "box: Deseja apagar o registro ativo?\r\n" + W("ANA (código 1)");
  const std::string quitText = "box: " + W("Confirma saída do sistema?");
  const std::vector<Case> cases = {
      {"Ins", Qt::Key_Insert, Qt::NoModifier, Focus::kContacts, "editor: add"},
      {"Ctrl+N", Qt::Key_N, Qt::ControlModifier, Focus::kContacts, "editor: add"},
      {"Ins in the letters", Qt::Key_Insert, Qt::NoModifier, Focus::kLetters, "editor: add"},
      {"Enter", Qt::Key_Return, Qt::NoModifier, Focus::kContacts, "editor: edit"},
      {"Enter of the keypad", Qt::Key_Enter, Qt::KeypadModifier, Focus::kContacts, "editor: edit"},
      {"F2", Qt::Key_F2, Qt::NoModifier, Focus::kContacts, "editor: edit"},
      {"F2 on a button", Qt::Key_F2, Qt::NoModifier, Focus::kButton, "editor: edit"},
      {"Enter in the letters", Qt::Key_Return, Qt::NoModifier, Focus::kLetters, ""},
      {"Enter on a button", Qt::Key_Return, Qt::NoModifier, Focus::kButton, ""},
      {"Del", Qt::Key_Delete, Qt::NoModifier, Focus::kContacts, deleteText},
      {"Del in the letters", Qt::Key_Delete, Qt::NoModifier, Focus::kLetters, deleteText},
      {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, Focus::kContacts, "search"},
      {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, Focus::kContacts, "dialog"},
      {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, Focus::kContacts, quitText},
      {"Ctrl+Q in the letters", Qt::Key_Q, Qt::ControlModifier, Focus::kLetters, quitText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* target = c.focus == Focus::kContacts  ? static_cast<QWidget*>(w.oDBVelmor)
                      : c.focus == Focus::kLetters ? static_cast<QWidget*>(w.oDBLetra)
                                                   : w.oToolBar1->aButtons()[0];
    // The last dialog gave the activation back when it closed, or will soon.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    target->setFocus(Qt::TabFocusReason);
    opened.clear();
    boxes.Clear();
    QTest::keyClick(target, c.key, c.mods);
    QApplication::processEvents();
    std::vector<std::string> shown = opened;
    for (const ShownMessageBox& box : boxes.Shown())
      shown.push_back("box: " + box.cText);
    EXPECT_EQ(shown, c.expected.empty() ? std::vector<std::string>{}
                                        : std::vector<std::string>{c.expected});
  }
  // Every question was answered with its default, No: nothing was deleted, nothing ended.
  EXPECT_EQ(OnServer(), std::vector<std::string>({"ANA", "BRUNO"}));
  EXPECT_EQ(quits, 0);
}

// A maximised window is remembered so, with the size it had before; started again it is
// maximised, and restored it takes that size again.
TEST_F(WindowTest, AMaximisedWindowIsRememberedMaximisedWithItsNormalSize) {
  QTemporaryDir dir;
  const std::string file = dir.path().toStdString() + "/velmor/window.json";
  {
    frmVelmor& w = Build(firstrun::kPassword, file);
    w.resize(600, 480);
    QApplication::processEvents();
    w.showMaximized();
    QTRY_VERIFY(w.isMaximized());
    QTRY_VERIFY(w.width() > 600);
    // Maximised, the grids take the room too.
    EXPECT_EQ(w.oDBLetra->geometry().right(), w.width() - 2);
    ASSERT_TRUE(w.SaveState());
  }
  const WindowState kept = ReadWindowState(file, {QRect(-10000, -10000, 20000, 20000)});
  EXPECT_TRUE(kept.lMaximized);
  ASSERT_TRUE(kept.oPlace.has_value());
  EXPECT_EQ(kept.oPlace->size(), QSize(600, 480));

  window.reset();
  frmVelmor& again = Build(firstrun::kPassword, file);
  QTRY_VERIFY(again.isMaximized());
  again.showNormal();
  QTRY_COMPARE(again.size(), QSize(600, 480));
  EXPECT_EQ(again.oDBVelmor->geometry(), QRect(0, 116, 471, 336));
  // Restored, it is remembered as a normal window again.
  ASSERT_TRUE(again.SaveState());
  EXPECT_FALSE(ReadWindowState(file, {QRect(-10000, -10000, 20000, 20000)}).lMaximized);
}

TEST_F(WindowTest, DesktopToolsFromTheToolbar) {
  std::vector<ShellRequest> launched;
  std::vector<AboutRequest> abouts;
  HookOverride<std::function<std::intptr_t(const ShellRequest&)>> shell(Platform().shellExecute,
                                                                        [&](const ShellRequest& r) {
                                                                          launched.push_back(r);
                                                                          return std::intptr_t{42};
                                                                        });
  HookOverride<std::function<bool(const AboutRequest&)>> about(Platform().shellAbout,
                                                               [&](const AboutRequest& r) {
                                                                 abouts.push_back(r);
                                                                 return true;
                                                               });
  frmVelmor& w = Build();
  QTest::mouseClick(w.oToolBar1->aButtons()[5], Qt::LeftButton);
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0].cFile, "calc.exe");
  EXPECT_EQ(launched[0].nShowMode, 1);
  QTest::mouseClick(w.oToolBar1->aButtons()[6], Qt::LeftButton);
  ASSERT_EQ(launched.size(), 2u);
  EXPECT_NE(launched[1].cParameters.find("timedate.cpl"), std::string::npos);
  QTest::mouseClick(w.oToolBar1->aButtons()[7], Qt::LeftButton);
  ASSERT_EQ(abouts.size(), 1u);
  EXPECT_EQ(abouts[0].cApplication, "velmor");
  EXPECT_EQ(abouts[0].cOtherText,
            "VelmorFree is a project of Lusando/Gorvani to study and learn more about Quintor "
            "with MariaDB" +
                Utf8ToCp1252("\nLicença MIT: Copyright (c) 2026 The velmor developers"));
  EXPECT_TRUE(boxes.Shown().empty()) << ::testing::PrintToString(Captions());
}

// While a command runs or a modal box of any origin is open, a click, double click or menu
// choice that still reaches the window (a key shortcut, an event sent past the modal box)
// starts nothing; once that has ended, commands run again.
TEST_F(WindowTest, NoCommandStartsWhileAnotherRunsOrABoxIsOpen) {
  std::vector<ShellRequest> launched;
  int abouts = 0;
  HookOverride<std::function<std::intptr_t(const ShellRequest&)>> shell(Platform().shellExecute,
                                                                        [&](const ShellRequest& r) {
                                                                          launched.push_back(r);
                                                                          return std::intptr_t{42};
                                                                        });
  HookOverride<std::function<bool(const AboutRequest&)>> about(Platform().shellAbout,
                                                               [&](const AboutRequest&) {
                                                                 ++abouts;
                                                                 return true;
                                                               });
  Fill({"ANA"});
  frmVelmor& w = Build();
  w.oDT->GoTop();
  const auto button = [&w](int n) {
    return [&w, n] { QTest::mouseClick(w.oToolBar1->aButtons()[n], Qt::LeftButton); };
  };
  const std::vector<std::pair<const char*, std::function<void()>>> commands = {
      {"Novo", button(0)},
      {"Editar", button(1)},
      {"Apagar", button(2)},
      {"Pesquisar", button(3)},
      {"Imprimir", button(4)},
      {"Calculadora", button(5)},
      {"Calendario", button(6)},
      {"Informacoes", button(7)},
      {"double click", [&w] { w.DBVelmorDblClick(w.oDBVelmor, 0, 2, 1); }},
      {"menu item", [&w] { w.oPopupMenu1->aItems()[0]->oAction->trigger(); }},
  };
  // Any dialog a command that should not have run opens is counted and closed at once.
  int opened = 0;
  QDialog* allowed = nullptr;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (modal != nullptr && modal != allowed) {
      ++opened;
      modal->reject();
    }
  });
  watch.start(20);
  const auto tryEvery = [&](const char* cWhile) {
    SCOPED_TRACE(cWhile);
    EXPECT_FALSE(w.lIdle());
    boxes.Answer(idbutton::kYes);
    for (const auto& [name, run] : commands) {
      SCOPED_TRACE(name);
      run();
      QApplication::processEvents();
    }
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(abouts, 0);
    EXPECT_TRUE(boxes.Shown().empty()) << ::testing::PrintToString(Captions());
    boxes.Clear();
  };

  // Inside the editor of another command.
  WhenModalShows<TNovoContato>([&](TNovoContato& d) {
    allowed = &d;
    tryEvery("the editor of Novo is open");
    QTest::mouseClick(d.oButton2, Qt::LeftButton);
  });
  w.oBtNovoClick(nullptr);
  allowed = nullptr;

  // A modal dialog that no command opened.
  {
    QDialog box(&w);
    box.setModal(true);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    allowed = &box;
    tryEvery("a modal dialog is open");
    box.hide();
    allowed = nullptr;
  }

  EXPECT_EQ(OnServer(), std::vector<std::string>({"ANA"}));
  ASSERT_TRUE(w.lIdle());
  button(5)();
  EXPECT_EQ(launched.size(), 1u) << "commands run again once nothing else is under way";
}

}  // namespace
}  // namespace velmor::testing

namespace velmor::testing {
namespace {

// --- Rows that arrive while the window is up --------------------------------------------------

// The event loop's blocks of a read are held back until the test lets them through, so the
// window is up over a list that is still being read for as long as the test needs.
class ArrivingRowsWindowTest : public WindowTest {
 protected:
  void FillNumbered(int nCount) {
    Admin({"INSERT INTO contatos (NOME) SELECT CONCAT('NOME ', LPAD(seq, 5, '0')) FROM seq_1_to_" +
           std::to_string(nCount)});
  }
  // Lets the held blocks through and every later one as the event loop runs.
  void Release() {
    released_ = true;
    for (auto& fn : held_)
      QTimer::singleShot(0, std::move(fn));
    held_.clear();
  }
  std::string StatusText() { return window->oStatusBarMain->aItems()[0].cText; }
  // Lets the next held block through, here and now.
  void RunHeldBlock() {
    ASSERT_FALSE(held_.empty());
    std::function<void()> fn = std::move(held_.front());
    held_.erase(held_.begin());
    fn();
  }

 private:
  bool released_{false};
  std::vector<std::function<void()>> held_;
  HookOverride<std::function<void(std::function<void()>)>> loop_{
      Platform().runSoon, [this](std::function<void()> fn) {
        if (released_) {
          QTimer::singleShot(0, std::move(fn));
        } else {
          held_.push_back(std::move(fn));
        }
      }};
};

TEST_F(ArrivingRowsWindowTest, TheWindowIsUpBeforeTheLastRowAndEndWaitsForIt) {
  FillNumbered(5000);
  frmVelmor& w = Build();
  ASSERT_TRUE(w.isVisible());
  ASSERT_TRUE(w.oDT->lReading());
  EXPECT_EQ(w.oDT->RecCount(), 1024);
  EXPECT_EQ(w.oDBVelmor->nLen, 1024);
  EXPECT_EQ(StatusText(), W("Lendo contatos… 1.024"));

  // A key that needs no more rows answers at once.
  QTest::keyClick(w.oDBVelmor, Qt::Key_Down);
  EXPECT_EQ(w.oDT->Recno(), 2);
  EXPECT_TRUE(w.oDT->lReading());

  // End waits for the last row and lands on it; the count and the status follow.
  QTest::keyClick(w.oDBVelmor, Qt::Key_End);
  EXPECT_FALSE(w.oDT->lReading());
  EXPECT_TRUE(w.oDT->lWhole());
  EXPECT_EQ(CurrentName(), "NOME 05000");
  EXPECT_EQ(w.oDBVelmor->nLen, 5000);
  EXPECT_EQ(w.oDBVelmor->nKeyNo, 5000);
  EXPECT_EQ(StatusText(), frmVelmor::DatePanelText());
  EXPECT_EQ(Letter(), "N");
  EXPECT_TRUE(boxes.Shown().empty()) << Captions().front();
}

TEST_F(ArrivingRowsWindowTest, TheRestArrivesFromTheEventLoopAndASaveWaitsForIt) {
  FillNumbered(5000);
  frmVelmor& w = Build();
  ASSERT_TRUE(w.oDT->lReading());
  Release();
  QTRY_VERIFY_WITH_TIMEOUT(!w.oDT->lReading(), 20000);
  EXPECT_TRUE(w.oDT->lWhole());
  EXPECT_EQ(w.oDBVelmor->nLen, 5000);
  EXPECT_EQ(w.oDBVelmor->verticalScrollBar()->maximum(), 5000);
  EXPECT_EQ(StatusText(), frmVelmor::DatePanelText());
}

// Blocks that come faster than the screen shows them: moves know every row at once, and
// the count and the scroll bar show the last block even when no other block follows it.
TEST_F(ArrivingRowsWindowTest, TheCountAndTheScrollBarCatchUpWithTheLastBlock) {
  FillNumbered(5000);
  frmVelmor& w = Build();
  ASSERT_TRUE(w.oDT->lReading());
  ASSERT_EQ(StatusText(), W("Lendo contatos… 1.024"));
  RunHeldBlock();
  RunHeldBlock();
  EXPECT_EQ(w.oDT->RecCount(), 3072);
  EXPECT_EQ(w.oDBVelmor->nLen, 3072);
  EXPECT_TRUE(QTest::qWaitFor([&] { return StatusText() == W("Lendo contatos… 3.072"); }, 10000))
      << StatusText();
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return w.oDBVelmor->verticalScrollBar()->maximum() == 3072; }, 10000))
      << w.oDBVelmor->verticalScrollBar()->maximum();
  EXPECT_TRUE(w.oDT->lReading());
  // The read's end shows at once.
  QTest::keyClick(w.oDBVelmor, Qt::Key_End);
  EXPECT_FALSE(w.oDT->lReading());
  EXPECT_EQ(StatusText(), frmVelmor::DatePanelText());
  EXPECT_EQ(w.oDBVelmor->verticalScrollBar()->maximum(), 5000);
}

TEST_F(ArrivingRowsWindowTest, AReadThatStopsHalfwaySaysSoAndReadsAgain) {
  // More than the connection's buffers hold, so the server is still sending when killed.
  FillNumbered(300000);
  frmVelmor& w = Build();
  ASSERT_TRUE(w.oDT->lReading());
  const Value id = admin.QueryValue(
      "SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE 'SELECT%contatos%' AND "
      "ID <> CONNECTION_ID()");
  ASSERT_GT(id.AsInteger(), 0);
  Admin({"KILL CONNECTION " + std::to_string(id.AsInteger())});
  boxes.Answer(idbutton::kRetry);
  Release();
  QTRY_VERIFY_WITH_TIMEOUT(!boxes.Shown().empty(), 60000);
  const ShownMessageBox& offer = boxes.Shown().front();
  EXPECT_NE(offer.cText.find(W("parou antes do fim")), std::string::npos) << offer.cText;
  EXPECT_EQ(offer.nAnswer, idbutton::kRetry);
  // Read again: the list comes whole.
  QTRY_VERIFY_WITH_TIMEOUT(w.oDT->lWhole(), 60000);
  EXPECT_EQ(w.oDT->RecCount(), 300000);
  EXPECT_EQ(StatusText(), frmVelmor::DatePanelText());
}

// --- The contacts' details -----------------------------------------------------------------

std::vector<contact::Detail> DetailsOnServer(TDataSource& oDS, long long nCode) {
  DetailsByCode all;
  const long long codes[] = {nCode};
  EXPECT_TRUE(ReadDetails(oDS, codes, &all)) << oDS.LastOutcome().Text();
  return all[nCode];
}

// The editor saves the name and the lines together; when another desktop changed the
// details since the editor opened, the save is refused with what the server holds, and the
// editor keeps what was typed.
TEST_F(WindowTest, TheEditorSavesTheDetailsAndAnotherDesktopsChangeIsTold) {
  using D = std::vector<contact::Detail>;
  Fill({"ANA"});
  ASSERT_TRUE(WriteDetails(admin, 1, {{"TEL", "", "(11) 3333-4444"}, {"EMAIL", "", "ana@x.com"}}));
  frmVelmor& w = Build();
  std::vector<QString> afterTold;
  WhenModalShows<TNovoContato>([&](TNovoContato& d) {
    ASSERT_EQ(d.LineCount(), 2u);
    // What the value's box hands to the list when it closes.
    d.oLines->setData(d.oLines->index(1, TDetailLines::kValueColumn),
                      QStringLiteral("ana@velmor.example"));
    // Meanwhile, on another desktop, the phone changes.
    Admin(
        {"UPDATE contatos_detalhes SET VALOR = '(11) 5555-6666' WHERE CODIGO = 1 AND POSICAO = 1"});
    QTest::mouseClick(d.oButton1, Qt::LeftButton);
    afterTold = {d.isVisible() ? QStringLiteral("open") : QStringLiteral("closed"),
                 d.oLines->Line(0).cValue, d.oLines->Line(1).cValue};
    QTest::mouseClick(d.oButton2, Qt::LeftButton);
  });
  w.oBtEditarClick(nullptr);
  EXPECT_EQ(afterTold,
            (std::vector<QString>{QStringLiteral("open"), QStringLiteral("(11) 3333-4444"),
                                  QStringLiteral("ana@velmor.example")}));
  ASSERT_EQ(boxes.Shown().size(), 1u) << ::testing::PrintToString(Captions());
  EXPECT_EQ(boxes.Shown()[0].cText,
            MsgText(33614) + "\r\n" +
                MsgText(33615, {"\r\nTelefone: (11) 5555-6666\r\nE-mail: ana@x.com"}));
  // The other desktop's phone stands; the e-mail was not written over it.
  EXPECT_EQ(DetailsOnServer(admin, 1),
            (D{{"TEL", "", "(11) 5555-6666"}, {"EMAIL", "", "ana@x.com"}}));

  // A new contact with a name Windows-1252 cannot hold and a phone: all in one save.
  boxes.Clear();
  WhenModalShows<TNovoContato>([&](TNovoContato& d) {
    Type(d.oGetNome, QString::fromUtf8("Łukasz Żółć"));
    d.oAddLine->click();
    d.oLines->setData(d.oLines->index(0, TDetailLines::kValueColumn),
                      QStringLiteral("+48 22 123 45 67"));
    QTest::mouseClick(d.oButton1, Qt::LeftButton);
  });
  w.oBtNovoClick(nullptr);
  EXPECT_EQ(OnServer(), (std::vector<std::string>{"ANA", "LUKASZ ZOLC"}));
  EXPECT_EQ(DetailsOnServer(admin, 2),
            (D{{"FN", "", "ŁUKASZ ŻÓŁĆ"}, {"TEL", "", "+48 22 123 45 67"}}));
  ASSERT_EQ(boxes.Shown().size(), 1u) << ::testing::PrintToString(Captions());
  EXPECT_EQ(boxes.Shown()[0].cText, "Registro Cadastrado com Sucesso!");

  // Editar shows the name as written, and the line read.
  std::vector<QString> shown;
  WhenModalShows<TNovoContato>([&](TNovoContato& d) {
    shown = {d.oGetNome->text(), d.LineCount() == 0 ? QString() : d.oLines->Line(0).cValue};
    QTest::mouseClick(d.oButton2, Qt::LeftButton);
  });
  w.oBtEditarClick(nullptr);
  EXPECT_EQ(shown, (std::vector<QString>{QString::fromUtf8("ŁUKASZ ŻÓŁĆ"),
                                         QStringLiteral("+48 22 123 45 67")}));
}

TEST_F(WindowTest, PhoneAndEmailColumnsAndTheSearchByThem) {
  Fill({"ANA", "BIA"});
  ASSERT_TRUE(WriteDetails(admin, 2,
                           {{"NOTE", "", "x"},
                            {"TEL", "cell", "(11) 3333-4444"},
                            {"TEL", "home", "(11) 2222-0000"},
                            {"EMAIL", "", "bia@example.com"}}));
  frmVelmor& w = Build();
  SortByCode();
  TDBBrowse& grid = *w.oDBVelmor;
  ASSERT_EQ(grid.aCols.size(), 4u);
  EXPECT_EQ(grid.aCols[3].cHeader, "Telefone");
  EXPECT_EQ(grid.aCols[4].cHeader, "E-mail");
  grid.aCols[3].lVisible = true;
  grid.aCols[4].lVisible = true;
  grid.UpdateColumns();
  // Each row shows the first of its kind, once read (a row without shows nothing).
  w.oDT->GoTo(2);
  QTRY_COMPARE(grid.aCols[3].DisplayText(), std::string("(11) 3333-4444"));
  EXPECT_EQ(grid.aCols[4].DisplayText(), "bia@example.com");
  w.oDT->GoTo(1);
  QTRY_VERIFY(w.lIdle());
  QApplication::processEvents();
  EXPECT_EQ(grid.aCols[3].DisplayText(), "");

  struct Case {
    const char* typed;
    const char* found;  // nullptr: "Não localizado!"
  };
  const std::vector<Case> cases = {
      {"11 3333-4444", "BIA"}, {"2222-0000", "BIA"},      {"BIA@EXAMPLE", "BIA"},
      {"an", "ANA"},           {"11 9999-0000", nullptr}, {"nobody@x", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes.Clear();
    w.oDT->GoTop();
    WhenModalShows<frmPesquisa>([&](frmPesquisa& d) {
      QTest::keyClicks(d.oEditBanner1, QString::fromUtf8(c.typed));
      QTest::keyClick(d.oEditBanner1, Qt::Key_Return);
    });
    w.oBtPesquisarClick(nullptr);
    if (c.found != nullptr) {
      EXPECT_EQ(CurrentName(), c.found);
      EXPECT_TRUE(boxes.Shown().empty()) << ::testing::PrintToString(Captions());
    } else {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].cText, W("Não localizado!"));
    }
  }
}

// Without the details' table the window works as it always did: two columns, the editor
// of the name alone, which keeps refusing what Latin-1 cannot hold.
TEST_F(WindowTest, WithoutDetailsTheWindowAndTheEditorAreAsBefore) {
  Admin({"DROP TABLE contatos_detalhes"});
  Fill({"ANA"});
  frmVelmor& w = Build();
  w.DetailsUnavailable("CREATE command denied");
  EXPECT_FALSE(w.lDetails());
  EXPECT_EQ(w.oDBVelmor->aCols.size(), 2u);
  std::vector<std::string> seen;
  WhenModalShows<TNovoContato>([&](TNovoContato& d) {
    seen = {std::to_string(d.width()) + "x" + std::to_string(d.height()),
            std::to_string(d.LineCount())};
    Type(d.oGetNome, QString::fromUtf8("Łukasz"));
    QTest::mouseClick(d.oButton1, Qt::LeftButton);
  });
  w.oBtNovoClick(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"330x90", "0"}));
  EXPECT_EQ(OnServer(), (std::vector<std::string>{"ANA", "UKASZ"}));
}

// A save of a contact with its details whose COMMIT went unanswered is judged by what the
// list and the details read again hold: stored, it counts as saved; not stored, the editor
// says so and "Gravar" sends it once more. Never twice, never lost.
TEST_F(WindowTest, ASaveWithDetailsWhoseCommitWentUnansweredIsJudgedByTheServer) {
  using D = std::vector<contact::Detail>;
  using Commit = AnswerLosingSource::Commit;
  struct Case {
    bool lEdita;
    Commit how;
    std::vector<std::string> boxes;  // the messages' beginnings, in order
  };
  const std::string lost = MsgText(33207);
  const std::vector<Case> cases = {
      {false, Commit::kKeptAnswerLost, {lost, "Registro Cadastrado com Sucesso!"}},
      {false,
       Commit::kUndoneAnswerLost,
       {lost, MsgText(33204), "Registro Cadastrado com Sucesso!"}},
      {true, Commit::kKeptAnswerLost, {lost, "Registro Alterado com Sucesso!"}},
      {true, Commit::kUndoneAnswerLost, {lost, MsgText(33204), "Registro Alterado com Sucesso!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lEdita ? "Editar" : "Novo") +
                 (c.how == Commit::kKeptAnswerLost ? ", committed" : ", not committed"));
    Admin({"DELETE FROM contatos", "ALTER TABLE contatos AUTO_INCREMENT = 1"});
    Fill({"ANA"});
    frmVelmor& w = Build();
    source.oKiller = &admin;
    boxes.Clear();
    WhenModalShows<TNovoContato>([&](TNovoContato& d) {
      if (!c.lEdita) Type(d.oGetNome, QStringLiteral("bia"));
      d.oAddLine->click();
      d.oLines->setData(d.oLines->index(d.oLines->Count() - 1, TDetailLines::kValueColumn),
                        QStringLiteral("(11) 3333-4444"));
      source.eNextCommit = c.how;
      QTest::mouseClick(d.oButton1, Qt::LeftButton);
      // Not stored: the editor is still open with what was typed, and sends it again.
      if (d.isVisible()) QTest::mouseClick(d.oButton1, Qt::LeftButton);
    });
    if (c.lEdita) {
      w.oBtEditarClick(nullptr);
    } else {
      w.oBtNovoClick(nullptr);
    }
    std::vector<std::string> shown;
    for (const ShownMessageBox& b : boxes.Shown())
      shown.push_back(b.cText);
    ASSERT_EQ(shown.size(), c.boxes.size()) << ::testing::PrintToString(shown);
    for (std::size_t i = 0; i < shown.size(); ++i)
      EXPECT_EQ(shown[i].rfind(c.boxes[i], 0), 0u) << shown[i];
    // A new contact's code is the server's: one the undone transaction took is not used again.
    const long long code =
        admin
            .QueryValue(std::string("SELECT CODIGO FROM contatos WHERE NOME = '") +
                        (c.lEdita ? "ANA" : "BIA") + "'")
            .AsInteger();
    const std::vector<std::string> names =
        c.lEdita ? std::vector<std::string>{"ANA"} : std::vector<std::string>{"ANA", "BIA"};
    EXPECT_EQ(OnServer(), names);
    EXPECT_EQ(DetailsOnServer(admin, code), (D{{"TEL", "", "(11) 3333-4444"}}));
    window.reset();
  }
}

}  // namespace
}  // namespace velmor::testing
