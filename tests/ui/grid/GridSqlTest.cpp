// The grid over the contact table on the test server, as the main window's contact grid
// uses it: bound after the table was opened, sorting by header, two columns.

#include <QHeaderView>
#include <QMenu>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/data/mariadb/SqlTestSupport.h"
#include "tests/platform/ModalTestSupport.h"
#include "tests/ui/grid/GridTestSupport.h"

namespace velmor::testing {
namespace {

class GridSqlTest : public ContatosTest {
 protected:
  void TearDown() override {
    // The grid lets go of the table before the table goes.
    driver.reset();
    ContatosTest::TearDown();
  }

  // The contact table open with these names (codes 1, 2, ...) and the contact grid bound.
  GridDriver& Bind(const std::vector<std::string>& names, int nLines = 8) {
    Fill(names);
    return BindOpen(nLines);
  }
  GridDriver& BindNumbered(int count, int nLines = 8) {
    FillNumbered(count);
    return BindOpen(nLines);
  }
  GridDriver& BindOpen(int nLines) {
    Open();
    driver = std::make_unique<GridDriver>(nLines);
    driver->grid->SetAutoOrder(true);
    driver->grid->SetDataSet(table.get());
    driver->Settle();
    return *driver;
  }
  std::string CurrentName() { return NameOf(table->FieldGet(2)); }

  RunSettingsScope settings;
  std::unique_ptr<GridDriver> driver;
};

TEST_F(GridSqlTest, BindingMakesTwoColumnsAndFiresNoChange) {
  GridDriver& d = Bind({"ANA", "BRUNO", "CARLA", "DANIEL", "ELISA"});
  TDBBrowse& g = *d.grid;
  EXPECT_TRUE(d.changes.empty());
  ASSERT_EQ(g.aCols.size(), 2u);
  EXPECT_EQ(g.aCols[1].cHeader, "CODIGO");
  EXPECT_EQ(g.aCols[1].nAlignment, 2);
  EXPECT_EQ(g.aCols[2].cHeader, "NOME");
  EXPECT_EQ(g.aCols[2].nAlignment, 0);
  EXPECT_EQ(g.nLen, 5);
  EXPECT_EQ(g.nKeyNo, 1);
  EXPECT_EQ(g.nRowSel, 1);
  EXPECT_EQ(g.oDataSet(), table.get());
  EXPECT_EQ(table->oDBBrowse, &g);
  // Numbers without a picture carry five decimals, after TOSTRING's blanks.
  const QString code5 = g.CellText(5, 1);
  EXPECT_EQ(code5.trimmed(), "5.00000");
  EXPECT_TRUE(code5.startsWith(' ')) << code5.toStdString();
  EXPECT_EQ(g.CellText(5, 2).trimmed(), "ELISA");
  // Reading line 5 walked the table silently and came back.
  EXPECT_EQ(table->KeyNo(), 1);
  EXPECT_TRUE(d.changes.empty());
}

TEST_F(GridSqlTest, EmptyTableHasNoRows) {
  GridDriver& d = Bind({});
  EXPECT_EQ(d.grid->nLen, 0);
  d.Key(Qt::Key_Down);
  d.Key(Qt::Key_PageDown);
  d.Click(1, 2);
  EXPECT_TRUE(d.changes.empty());
  EXPECT_TRUE(OnServer().empty());
}

TEST_F(GridSqlTest, DownOnTheLastRowMovesNothingAndAppendsNothing) {
  GridDriver& d = Bind({"ANA", "BRUNO", "CARLA"});
  d.Key(Qt::Key_End);
  ASSERT_EQ(table->KeyNo(), 3);
  d.changes.clear();
  d.Key(Qt::Key_Down);
  EXPECT_EQ(table->KeyNo(), 3);
  EXPECT_FALSE(table->lOnAppend());
  EXPECT_TRUE(d.changes.empty());
  EXPECT_EQ(d.grid->nLen, 3);
  EXPECT_EQ(OnServer().size(), 3u);
}

TEST_F(GridSqlTest, ClickMovesTheDatasetByTheLinesBetween) {
  struct Case {
    int line, col;
    long long keyNo;
    std::vector<bool> changes;
  };
  const std::vector<Case> cases = {
      {4, 1, 4, {true}},         // three lines down, same column
      {4, 2, 4, {true, false}},  // and another column
      {1, 2, 1, {false}},        // the current line, another column
      {1, 1, 1, {}},             // the current cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "line " << c.line << " col " << c.col);
    GridDriver& d = BindNumbered(10);
    d.Click(c.line, c.col);
    EXPECT_EQ(table->KeyNo(), c.keyNo);
    EXPECT_EQ(d.grid->nRowSel, c.line);
    EXPECT_EQ(d.grid->nColSel, c.col);
    EXPECT_EQ(d.changes, c.changes);
    driver.reset();
    Admin({"TRUNCATE TABLE contatos"});
  }
}

TEST_F(GridSqlTest, HeaderClicksAlternateTheOrderAndKeepTheContact) {
  GridDriver& d = Bind({"CARLA", "ANA", "ELISA", "BRUNO", "DANIEL"});
  d.Key(Qt::Key_Down);
  ASSERT_EQ(table->KeyNo(), 2);
  const std::string current = CurrentName();
  struct Step {
    int nSort;
    Qt::SortOrder mark;
    long long nKeyNo;  // where the same contact stands in the new order
  };
  std::vector<std::string> names = {"CARLA", "ANA", "ELISA", "BRUNO", "DANIEL"};
  std::sort(names.begin(), names.end());
  const long long ascending = std::find(names.begin(), names.end(), current) - names.begin() + 1;
  const long long descending = static_cast<long long>(names.size()) + 1 - ascending;
  const std::vector<Step> steps = {{1, Qt::AscendingOrder, ascending},
                                   {-1, Qt::DescendingOrder, descending},
                                   {1, Qt::AscendingOrder, ascending}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.nSort);
    d.changes.clear();
    d.ClickHeader(1);
    EXPECT_EQ(d.grid->aCols[2].nSort, s.nSort);
    EXPECT_EQ(d.grid->aCols[1].nSort, 0);
    EXPECT_EQ(d.Header()->sortIndicatorSection(), 1);
    EXPECT_EQ(d.Header()->sortIndicatorOrder(), s.mark);
    EXPECT_EQ(table->KeyNo(), s.nKeyNo);
    EXPECT_EQ(d.grid->nKeyNo, s.nKeyNo);
    EXPECT_EQ(CurrentName(), current);
    EXPECT_EQ(d.changes, std::vector<bool>{true});
    // The highlighted line shows the dataset's current row.
    EXPECT_EQ(d.grid->CellText(d.grid->nRowSel, 2).trimmed().toStdString(), current);
  }
  // Another column's header takes the mark.
  d.ClickHeader(0);
  EXPECT_EQ(d.grid->aCols[1].nSort, 1);
  EXPECT_EQ(d.grid->aCols[2].nSort, 0);
  EXPECT_EQ(d.Header()->sortIndicatorSection(), 0);
}

TEST_F(GridSqlTest, HeaderClickThatAnswersFalseDoesNotSort) {
  GridDriver& d = Bind({"CARLA", "ANA", "BRUNO"});
  const std::vector<Contact> before = Held();
  d.grid->aCols[1].OnHeaderClick = [](TDBBrwColumn*, int, int, int) { return Value(false); };
  d.ClickHeader(0);
  EXPECT_EQ(d.grid->aCols[1].nSort, 0);
  EXPECT_EQ(Held(), before);
  EXPECT_EQ(d.Header()->sortIndicatorSection(), -1);
}

TEST_F(GridSqlTest, AppendAndDeleteRepaintWithoutChange) {
  GridDriver& d = Bind({"ANA", "BRUNO", "CARLA"});
  ASSERT_TRUE(Insert(Value("DANIEL")));
  EXPECT_TRUE(d.changes.empty());
  EXPECT_EQ(d.grid->nLen, 4);
  EXPECT_EQ(d.grid->CellText(d.grid->nRowSel, 2).trimmed(), "DANIEL");
  ASSERT_TRUE(table->Delete());
  EXPECT_TRUE(d.changes.empty());
  EXPECT_EQ(d.grid->nLen, 3);
}

TEST_F(GridSqlTest, DeletingTheLastRowLandsOnTheNewLastRow) {
  GridDriver& d = Bind({"ANA", "BRUNO", "CARLA"});
  d.Key(Qt::Key_PageDown, Qt::ControlModifier);
  ASSERT_EQ(CurrentName(), "CARLA");
  d.changes.clear();
  ASSERT_TRUE(table->Delete());
  EXPECT_FALSE(table->Eof());
  EXPECT_EQ(table->KeyNo(), 2);
  EXPECT_EQ(CurrentName(), "BRUNO");
  EXPECT_EQ(d.grid->nKeyNo, 2);
  EXPECT_EQ(d.grid->nRowSel, 2);
  EXPECT_TRUE(d.changes.empty());
}

TEST_F(GridSqlTest, GridDeleteNeedsPermissionFromTheKeyboard) {
  GridDriver& d = Bind({"ANA", "BRUNO"});
  d.Key(Qt::Key_Delete);
  EXPECT_EQ(OnServer().size(), 2u);
  d.grid->lAllowDelete = true;
  d.grid->OnDelete = [](TDBBrowse*) { return Value(false); };
  d.Key(Qt::Key_Delete);
  EXPECT_EQ(OnServer().size(), 2u);
  d.grid->OnDelete = nullptr;
  d.Key(Qt::Key_Delete);
  EXPECT_EQ(OnServer(), (std::vector<Contact>{{2, "BRUNO"}}));
  EXPECT_EQ(d.changes, std::vector<bool>{true});
}

TEST_F(GridSqlTest, LocatedRowAnnouncesAMoveThenTheSearch) {
  GridDriver& d = Bind({"ANA", "BRUNO", "CARLA", "DANIEL"});
  std::vector<int> codes;
  table->OnPostChange = [&codes](TDataSet*, int n, const Value&, const Value&) {
    codes.push_back(n);
  };
  ASSERT_TRUE(table->Locate("NOME LIKE 'CAR%'"));
  EXPECT_EQ(codes, (std::vector<int>{notify::kGoTo, notify::kLocate}));
  EXPECT_EQ(d.changes, std::vector<bool>{true});
  EXPECT_EQ(d.grid->nKeyNo, 3);
  EXPECT_EQ(d.grid->CellText(d.grid->nRowSel, 2).trimmed(), "CARLA");
}

TEST_F(GridSqlTest, ASearchThatFindsNothingStillShowsTheRows) {
  GridDriver& d = Bind({"ANA", "BRUNO", "CARLA", "DANIEL"});
  // Pixels of text and of the highlight in what the grid shows.
  const auto count = [&d](const QImage& shot) {
    const QRgb highlight = d.grid->palette().color(QPalette::Highlight).rgb();
    const QRgb text = d.grid->palette().color(QPalette::Text).rgb();
    std::pair<int, int> n{0, 0};
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) {
        const QRgb px = shot.pixel(x, y);
        if (px == text) ++n.first;
        if (px == highlight) ++n.second;
      }
    }
    return n;
  };
  const auto before = count(d.Shot());
  ASSERT_GT(before.first, 0);
  ASSERT_GT(before.second, 0);
  EXPECT_FALSE(table->Locate("NOME LIKE 'XYZ%'"));
  ASSERT_TRUE(table->Eof());
  const auto after = count(d.Shot());
  // The rows are all still drawn; none of them is the current one.
  EXPECT_GT(after.first, before.first / 2);
  EXPECT_EQ(after.second, 0);
  EXPECT_TRUE(table->Eof()) << "painting leaves the dataset where it was";
}

TEST_F(GridSqlTest, DraggingTheNameHeaderFirstReordersTheColumns) {
  GridDriver& d = Bind({"ANA", "BRUNO"});
  TDBBrwColumn* nome = &d.grid->aCols[2];
  TDBBrwColumn* codigo = &d.grid->aCols[1];
  d.DragHeader(1, 0);
  EXPECT_EQ(&d.grid->aCols[1], nome);
  EXPECT_EQ(&d.grid->aCols[2], codigo);
  EXPECT_EQ(d.grid->aCols[2].cHeader, "CODIGO");
  // The header shows the new order, and so do the cells.
  EXPECT_EQ(d.Header()->model()->headerData(0, Qt::Horizontal).toString(), "NOME");
  EXPECT_EQ(d.grid->CellText(1, 1).trimmed(), "ANA");
  EXPECT_EQ(d.grid->CellText(1, 2).trimmed(), "1.00000");
  // The current column (CODIGO) moved with its column.
  EXPECT_EQ(d.grid->nColSel, 2);
  d.changes.clear();
  d.Click(2, 1);
  EXPECT_EQ(d.grid->ColumnAt(d.Cell(2, 1).x()), 1);
  EXPECT_EQ(d.changes, (std::vector<bool>{true, false}));
}

TEST_F(GridSqlTest, WheelMovesOneRowPerNotch) {
  GridDriver& d = BindNumbered(20);
  d.Wheel(-3);
  EXPECT_EQ(table->KeyNo(), 4);
  EXPECT_EQ(d.changes, std::vector<bool>(3, true));
  d.Wheel(1);
  EXPECT_EQ(table->KeyNo(), 3);
  d.Wheel(5);
  EXPECT_EQ(table->KeyNo(), 1);
}

TEST_F(GridSqlTest, PageAndEndKeys) {
  GridDriver& d = BindNumbered(30, 8);
  const int n = d.grid->nRowCount();
  ASSERT_GE(n, 4);
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    long long keyNo;
    int line;
  };
  const std::vector<Step> steps = {
      {Qt::Key_PageDown, Qt::NoModifier, 1 + n, 1},
      {Qt::Key_PageDown, Qt::NoModifier, 1 + 2 * n, 1},
      {Qt::Key_PageUp, Qt::NoModifier, 1 + n, 1},
      {Qt::Key_End, Qt::ControlModifier, 30, n},
      {Qt::Key_PageUp, Qt::NoModifier, 30 - n, n},
      {Qt::Key_Home, Qt::ControlModifier, 1, 1},
      {Qt::Key_PageDown, Qt::ControlModifier, 30, n},
      {Qt::Key_PageUp, Qt::ControlModifier, 1, 1},
      {Qt::Key_End, Qt::NoModifier, 30, n},
      {Qt::Key_Home, Qt::NoModifier, 1, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "key " << s.key << " to " << s.keyNo);
    d.changes.clear();
    d.Key(s.key, s.mods);
    EXPECT_EQ(table->KeyNo(), s.keyNo);
    EXPECT_EQ(d.grid->nKeyNo, s.keyNo);
    EXPECT_EQ(d.grid->nRowSel, s.line);
    EXPECT_EQ(d.grid->verticalScrollBar()->value(), s.keyNo);
    EXPECT_EQ(d.changes, std::vector<bool>{true});
  }
  // Page Down near the end: a whole page keeps the line; the short one that reaches the
  // last row moves the highlight down onto it.
  d.Key(Qt::Key_PageDown, Qt::ControlModifier);
  d.Key(Qt::Key_PageUp);
  d.Key(Qt::Key_Up);
  ASSERT_EQ(d.grid->nRowSel, n - 1);
  d.Key(Qt::Key_PageDown);
  EXPECT_EQ(table->KeyNo(), 29);
  EXPECT_EQ(d.grid->nRowSel, n - 1);
  d.changes.clear();
  d.Key(Qt::Key_PageDown);
  EXPECT_EQ(table->KeyNo(), 30);
  EXPECT_EQ(d.grid->nRowSel, n);
  EXPECT_EQ(d.changes, std::vector<bool>{true});
  // On the last row nothing moves and nothing is announced as a change.
  d.changes.clear();
  d.Key(Qt::Key_PageDown);
  EXPECT_EQ(table->KeyNo(), 30);
  EXPECT_TRUE(d.changes.empty());
}

TEST_F(GridSqlTest, ScrollBoxDroppedAtTopMiddleAndBottom) {
  GridDriver& d = BindNumbered(200, 8);
  QScrollBar* bar = d.grid->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->minimum(), 1);
  EXPECT_EQ(bar->maximum(), 200);
  table->KeyGoto(100);
  d.Settle();
  struct Case {
    double where;
    long long low, high;
  };
  const std::vector<Case> cases = {{0.0, 1, 1}, {0.5, 60, 140}, {1.0, 200, 200}, {0.25, 20, 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    d.changes.clear();
    d.DropScrollBox(c.where);
    EXPECT_GE(table->KeyNo(), c.low);
    EXPECT_LE(table->KeyNo(), c.high);
    EXPECT_EQ(d.grid->nKeyNo, table->KeyNo());
    EXPECT_EQ(bar->value(), table->KeyNo());
    EXPECT_EQ(d.changes, std::vector<bool>{true});
    EXPECT_EQ(d.grid->CellText(d.grid->nRowSel, 2).trimmed().toStdString(), CurrentName());
  }
}

TEST_F(GridSqlTest, ScrollArrowsAndPagesMoveTheDataset) {
  GridDriver& d = BindNumbered(50, 8);
  QScrollBar* bar = d.grid->verticalScrollBar();
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(table->KeyNo(), 2);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(table->KeyNo(), 2 + d.grid->nRowCount());
  EXPECT_EQ(bar->value(), table->KeyNo());
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(table->KeyNo(), 1 + d.grid->nRowCount());
}

TEST_F(GridSqlTest, HeaderMenuHidesAndShowsColumns) {
  GridDriver& d = Bind({"ANA", "BRUNO"});
  // Picks the menu entry with this text once the menu shows; records which were enabled.
  std::vector<std::pair<QString, bool>> seen;
  auto choose = [&](const QString& text) {
    WhenPopupShows<QMenu>([&seen, text](QMenu& menu) {
      seen.clear();
      for (QAction* a : menu.actions())
        seen.emplace_back(a->text(), a->isEnabled());
      for (QAction* a : menu.actions()) {
        if (a->text() == text && a->isEnabled()) {
          QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(a).center());
          return;
        }
      }
      menu.close();
    });
    const QPoint at = d.SectionCentre(0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, d.Header()->mapToGlobal(at));
    QApplication::sendEvent(d.Header()->viewport(), &event);
    d.Settle();
  };
  choose("CODIGO");
  EXPECT_FALSE(d.grid->aCols[1].lVisible);
  EXPECT_TRUE(d.Header()->isSectionHidden(0));
  EXPECT_EQ(d.grid->nColSel, 2);
  EXPECT_EQ(d.grid->ColumnAt(d.grid->oRecSel.nWidth + 2), 2);
  // NOME is the only column displayed: it cannot be hidden.
  choose("NOME");
  EXPECT_EQ(seen, (std::vector<std::pair<QString, bool>>{{"CODIGO", true}, {"NOME", false}}));
  EXPECT_TRUE(d.grid->aCols[2].lVisible);
  choose("CODIGO");
  EXPECT_TRUE(d.grid->aCols[1].lVisible);
  EXPECT_FALSE(d.Header()->isSectionHidden(0));
}

TEST_F(GridSqlTest, DoubleClickReachesTheGridsHandler) {
  GridDriver& d = Bind({"ANA", "BRUNO", "CARLA"});
  std::vector<std::vector<int>> calls;
  d.grid->OnDblClick = [&calls](TDBBrowse*, int, int nCol, int nRow) {
    calls.push_back({nCol, nRow});
  };
  d.DoubleClick(2, 2);
  d.DoubleClick(3, 0);
  EXPECT_EQ(calls, (std::vector<std::vector<int>>{{2, 2}, {0, 3}}));
  EXPECT_EQ(CurrentName(), "CARLA");
  // A column's own handler that answers consumes the double click.
  d.grid->aCols[2].OnDataDblClick = [](TDBBrwColumn*, int, int, int) { return Value(true); };
  d.DoubleClick(1, 2);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(GridSqlTest, ClosingAndReopeningTheTableRebindsTheColumns) {
  GridDriver& d = Bind({"ANA", "BRUNO"});
  TDBBrwColumn* nome = &d.grid->aCols[2];
  ASSERT_TRUE(table->Close());
  EXPECT_EQ(nome->oDataField(), nullptr);
  EXPECT_EQ(nome->cDataField(), "NOME");
  EXPECT_EQ(d.grid->nLen, 0);
  d.Shot();  // paints an empty grid without touching the closed table
  ASSERT_SQL(ds, table->Open());
  ASSERT_EQ(d.grid->aCols.size(), 2u);
  EXPECT_EQ(&d.grid->aCols[2], nome);
  EXPECT_NE(nome->oDataField(), nullptr);
  EXPECT_EQ(d.grid->nLen, 2);
  EXPECT_TRUE(d.changes.empty());
}

// Several contacts selected with Shift and Ctrl, by mouse and keyboard: which codes are
// selected, and which contact stays current.
TEST_F(GridSqlTest, ShiftAndCtrlSelectSeveralContactsAndKeepTheCurrentOne) {
  using Step = std::function<void(GridDriver&)>;
  const auto click = [](int line, Qt::KeyboardModifiers mods = Qt::NoModifier) -> Step {
    return [=](GridDriver& d) { d.Click(line, 2, Qt::LeftButton, mods); };
  };
  const auto key = [](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) -> Step {
    return [=](GridDriver& d) { d.Key(k, mods); };
  };
  const Qt::KeyboardModifiers both = Qt::ShiftModifier | Qt::ControlModifier;
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<long long> selected;
    long long current;
  };
  const std::vector<Case> cases = {
      {"Shift+click below", {click(2), click(4, Qt::ShiftModifier)}, {2, 3, 4}, 4},
      {"Shift+click above", {click(5), click(2, Qt::ShiftModifier)}, {2, 3, 4, 5}, 2},
      {"Shift+click again from the same anchor",
       {click(5, Qt::ShiftModifier), click(2, Qt::ShiftModifier)},
       {1, 2},
       2},
      {"Shift+Down twice",
       {key(Qt::Key_Down, Qt::ShiftModifier), key(Qt::Key_Down, Qt::ShiftModifier)},
       {1, 2, 3},
       3},
      {"Shift+Up back over the run",
       {click(3), key(Qt::Key_Down, Qt::ShiftModifier), key(Qt::Key_Up, Qt::ShiftModifier),
        key(Qt::Key_Up, Qt::ShiftModifier)},
       {2, 3},
       2},
      {"Shift+End, then Shift+Down past the last row",
       {key(Qt::Key_End, Qt::ShiftModifier), key(Qt::Key_Down, Qt::ShiftModifier)},
       {1, 2, 3, 4, 5, 6, 7, 8},
       8},
      {"Ctrl+click two more",
       {click(3, Qt::ControlModifier), click(5, Qt::ControlModifier)},
       {1, 3, 5},
       5},
      {"Ctrl+click takes one away",
       {click(3, Qt::ControlModifier), click(1, Qt::ControlModifier)},
       {3},
       1},
      {"Ctrl+Shift+click adds a run",
       {click(3, Qt::ControlModifier), click(5, both)},
       {1, 3, 4, 5},
       5},
      {"a plain click ends it", {click(4, Qt::ShiftModifier), click(2)}, {}, 2},
      {"a plain move ends it", {click(4, Qt::ShiftModifier), key(Qt::Key_Down)}, {}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GridDriver& d = BindNumbered(8, 10);
    for (const Step& step : c.steps)
      step(d);
    std::vector<long long> selected;
    for (const Value& k : d.grid->SelectedKeys())
      selected.push_back(k.AsInteger());
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(table->FieldGet(1).AsInteger(), c.current);
    EXPECT_EQ(d.grid->nSelected(), c.selected.size());
    EXPECT_FALSE(table->lOnAppend());
    EXPECT_EQ(OnServer().size(), 8u);
    driver.reset();
    Admin({"TRUNCATE TABLE contatos"});
  }
}

// The rows selected are marked by their codes wherever a read puts them: after a sort the
// marked lines are those of the same contacts.
TEST_F(GridSqlTest, SelectedRowsAreMarkedByTheirKeysAfterASort) {
  GridDriver& d = Bind({"ANA", "BRUNO", "CARLA", "DANIEL", "ELISA"});
  d.Click(2, 2);
  d.Click(3, 2, Qt::LeftButton, Qt::ShiftModifier);
  ASSERT_EQ(d.grid->nSelected(), 2u);
  const QColor high = d.grid->palette().color(QPalette::Highlight);
  const auto marked = [&](int line) {
    const QImage shot = d.View()->grab().toImage();
    const QPoint centre = d.Cell(line, 2);
    const QPoint blank(centre.x() + d.grid->aCols[2].nWidth / 2 - 8, centre.y());
    return shot.pixelColor(blank) == high;
  };
  // Each line shown is marked exactly when it shows BRUNO or CARLA.
  const auto expectMarks = [&] {
    for (int line = 1; line <= d.grid->ShownLines(); ++line) {
      const QString name = d.grid->CellText(line, 2).trimmed();
      EXPECT_EQ(marked(line), name == "BRUNO" || name == "CARLA") << name.toStdString();
    }
  };
  expectMarks();
  EXPECT_TRUE(marked(2));
  d.ClickHeader(1);  // NOME, ascending
  d.ClickHeader(1);  // descending: ELISA DANIEL CARLA BRUNO ANA
  ASSERT_EQ(NameOf(table->FieldGet(2)), "CARLA");
  ASSERT_EQ(d.grid->aCols[2].nSort, -1);
  expectMarks();
  d.grid->ClearSelection();
  d.Settle();
  for (int line = 1; line <= d.grid->ShownLines(); ++line) {
    if (line != d.grid->nRowSel) {
      EXPECT_FALSE(marked(line)) << line;
    }
  }
}

}  // namespace
}  // namespace velmor::testing
