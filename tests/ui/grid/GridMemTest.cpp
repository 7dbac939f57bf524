// The grid over a memory dataset, as the main window's letter grid uses it (bound before
// the dataset opens), and what every grid does whatever its dataset: the notices, silent
// painting, one grid per dataset, the displayed value, colours and accessibility.

#include <QAccessible>
#include <QDir>
#include <QKeyEvent>
#include <QPalette>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ToString.h"
#include "data/dataset/DataField.h"
#include "data/mem/MemDataSet.h"
#include "tests/platform/ModalTestSupport.h"
#include "tests/support/OutputRecorder.h"
#include "tests/ui/grid/GridTestSupport.h"

namespace velmor::testing {
namespace {

Value Letters() {
  Value rows = Value::NewArray();
  for (char c = 'A'; c <= 'Z'; ++c)
    rows.Append(Value::ArrayOf({Value(std::string(1, c))}));
  return rows;
}

class GridMemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ds = std::make_unique<TMemDataSet>();
    ds->Create();
  }
  void TearDown() override {
    driver.reset();
    ds.reset();
  }

  // The letter grid: bound first, then the letter index opens.
  GridDriver& BindLetters(int nLines = 8) {
    driver = std::make_unique<GridDriver>(nLines);
    driver->grid->SetDataSet(ds.get());
    EXPECT_TRUE(ds->Open(Letters(), Value::ArrayOf({Value("Letra")})));
    driver->Settle();
    return *driver;
  }
  std::string Current() { return ds->FieldGet(1).Text(); }

  RunSettingsScope settings;
  OutputRecorder recorder;
  std::unique_ptr<TMemDataSet> ds;
  std::unique_ptr<GridDriver> driver;
};

TEST_F(GridMemTest, BoundBeforeOpenGetsItsColumnsWhenTheDatasetOpens) {
  driver = std::make_unique<GridDriver>();
  driver->grid->SetDataSet(ds.get());
  EXPECT_TRUE(driver->grid->aCols.empty());
  EXPECT_EQ(driver->grid->nLen, 0);
  driver->Shot();  // an empty grid paints
  ASSERT_TRUE(ds->Open(Letters(), Value::ArrayOf({Value("Letra")})));
  TDBBrowse& g = *driver->grid;
  ASSERT_EQ(g.aCols.size(), 1u);
  EXPECT_EQ(g.aCols[1].cHeader, "Letra");
  EXPECT_EQ(g.aCols[1].nAlignment, 0);
  EXPECT_EQ(g.nLen, 26);
  EXPECT_EQ(g.CellText(1, 1), "A");
  EXPECT_TRUE(driver->changes.empty());
}

TEST_F(GridMemTest, ColumnWidthFollowsTheHeaderAndTheCurrentValue) {
  GridDriver& d = BindLetters();
  TDBBrowse& g = *d.grid;
  const QFontMetrics hf = d.Header()->fontMetrics();
  const QFontMetrics cf = g.fontMetrics();
  const int expected =
      std::max(hf.horizontalAdvance("Letra") + 10, cf.horizontalAdvance("A") + 10) + 6;
  EXPECT_EQ(g.aCols[1].nWidth, expected);
  EXPECT_EQ(d.Header()->sectionSize(0), expected);
  // With automatic order the header makes room for the mark.
  auto col = std::make_unique<TDBBrwColumn>("Letra", "Letra");
  g.SetAutoOrder(true);
  TDBBrwColumn* added = g.aCols.Add(std::move(col));
  g.UpdateColumns();
  EXPECT_EQ(added->nWidth,
            std::max(hf.horizontalAdvance("Letra") + 40, cf.horizontalAdvance("A") + 10) + 6);
}

TEST_F(GridMemTest, NoticesMoveTheHighlightAndFireChangeAsTheyShould) {
  struct Case {
    const char* name;
    std::function<void(TMemDataSet&)> act;
    std::vector<bool> changes;
    long long keyNo;
  };
  const std::vector<Case> cases = {
      {"GoTop", [](TMemDataSet& s) { s.GoTop(); }, {true}, 1},
      {"GoBottom", [](TMemDataSet& s) { s.GoBottom(); }, {true}, 26},
      {"GoTo", [](TMemDataSet& s) { s.GoTo(5); }, {true}, 5},
      {"KeyGoto", [](TMemDataSet& s) { s.KeyGoto(7); }, {true}, 7},
      {"Skip 1", [](TMemDataSet& s) { s.Skip(1); }, {true}, 11},
      {"nSkip -1", [](TMemDataSet& s) { s.nSkip(-1); }, {true}, 9},
      {"nSkip 5", [](TMemDataSet& s) { s.nSkip(5); }, {true}, 15},
      {"nSkip -5", [](TMemDataSet& s) { s.nSkip(-5); }, {true}, 5},
      {"nSkip -50 stops on the top", [](TMemDataSet& s) { s.nSkip(-50); }, {true}, 1},
      {"nSkip 50 stops on the bottom", [](TMemDataSet& s) { s.nSkip(50); }, {true}, 26},
      {"Locate found", [](TMemDataSet& s) { EXPECT_TRUE(s.Locate("Letra = 'M'")); }, {}, 13},
      {"Locate not found", [](TMemDataSet& s) { EXPECT_FALSE(s.Locate("Letra = '9'")); }, {}, 10},
      {"Refresh", [](TMemDataSet& s) { s.Refresh(); }, {}, 10},
      {"Refresh from the top", [](TMemDataSet& s) { s.Refresh(true); }, {}, 10},
      {"RefreshCurrent", [](TMemDataSet& s) { s.RefreshCurrent(); }, {}, 10},
      {"Sort keeps the position",
       [](TMemDataSet& s) { EXPECT_TRUE(s.Sort("Letra DESC", false)); },
       {true},
       10},
      {"Filter goes to the top", [](TMemDataSet& s) { s.Filter("Letra >= 'X'"); }, {true}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ds->Close();
    GridDriver& d = BindLetters();
    ds->KeyGoto(10);
    d.Settle();
    d.changes.clear();
    c.act(*ds);
    d.Settle();
    EXPECT_EQ(d.changes, c.changes);
    EXPECT_EQ(d.grid->nKeyNo, c.keyNo);
    EXPECT_EQ(d.grid->nKeyNo, ds->KeyNo());
    EXPECT_EQ(d.grid->nLen, ds->KeyCount());
    // The highlighted line shows the current row.
    EXPECT_EQ(d.grid->CellText(d.grid->nRowSel, 1).toStdString(), Current());
    driver.reset();
    ds->Filter("");
  }
}

TEST_F(GridMemTest, CodesNoDatasetRaisesRedrawWithoutChange) {
  GridDriver& d = BindLetters();
  ds->KeyGoto(4);
  d.changes.clear();
  for (int code : {notify::kSearch, notify::kRedraw}) {
    for (const Value& p : {Value(true), Value(false)}) {
      d.grid->DSNavigate(code, p, p);
      EXPECT_EQ(d.grid->nKeyNo, 4);
    }
  }
  EXPECT_TRUE(d.changes.empty());
}

TEST_F(GridMemTest, PaintingWalksSilentlyAndComesBack) {
  GridDriver& d = BindLetters(10);
  d.Click(5, 1);
  ds->KeyGoto(12);
  d.Settle();
  d.changes.clear();
  int announced = 0;
  ds->OnPreChange = [&announced](TDataSet*, int, const Value&) { ++announced; };
  ds->OnPostChange = [&announced](TDataSet*, int, const Value&, const Value&) { ++announced; };
  d.grid->viewport()->repaint();
  d.Shot();
  EXPECT_EQ(announced, 0);
  EXPECT_TRUE(ds->lUpdLinked);
  EXPECT_EQ(ds->KeyNo(), 12);
  EXPECT_EQ(Current(), "L");
  // The rows around the current one are on screen.
  const int line = d.grid->nRowSel;
  EXPECT_EQ(d.grid->CellText(line - 1, 1), "K");
  EXPECT_EQ(d.grid->CellText(line + 1, 1), "M");
  EXPECT_TRUE(d.changes.empty());
}

TEST_F(GridMemTest, ACutValueShowsWhereItIsCut) {
  const std::string longName = "MARIA DAS GRACAS DE SOUZA E ALBUQUERQUE";
  ASSERT_TRUE(ds->Open(Value::ArrayOf({Value::ArrayOf({Value(1), Value("ANA")}),
                                       Value::ArrayOf({Value(1048561), Value(longName)})}),
                       Value::ArrayOf({Value("CODIGO"), Value("NOME")})));
  driver = std::make_unique<GridDriver>();
  GridDriver& d = *driver;
  d.grid->SetDataSet(ds.get());
  // The widths follow the first row, so the second row's values do not fit.
  QStringList texts = d.PaintedTexts();
  for (QString& t : texts)
    t = t.trimmed();
  const QChar ellipsis(0x2026);
  struct Case {
    const char* name;
    QString whole;
    bool lCutLeft;
  };
  const std::vector<Case> cases = {
      {"right-aligned code", QStringLiteral("1048561.00000"), true},
      {"left-aligned name", QString::fromStdString(longName), false},
  };
  const QString all = texts.join(QLatin1Char('|'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(texts.contains(c.whole)) << "the column is narrower than the value";
    bool found = false;
    for (const QString& t : texts) {
      // No part of the value is drawn as if it were all of it.
      const bool firstRow = t == QStringLiteral("1.00000") || t == QStringLiteral("ANA");
      if (!firstRow && !t.contains(ellipsis) && t != c.whole && t.size() > 1) {
        EXPECT_FALSE(c.lCutLeft ? c.whole.endsWith(t) : c.whole.startsWith(t)) << t.toStdString();
      }
      if (c.lCutLeft && t.startsWith(ellipsis) && t.size() > 1 && c.whole.endsWith(t.mid(1)))
        found = true;
      if (!c.lCutLeft && t.endsWith(ellipsis) && t.size() > 1 && c.whole.startsWith(t.chopped(1)))
        found = true;
    }
    EXPECT_TRUE(found) << all.toStdString();
  }
  if (!ArtifactDir().isEmpty()) d.Shot().save(QDir(ArtifactDir()).filePath("grid_cut.png"));
  // What fits is drawn whole.
  EXPECT_TRUE(texts.contains(QStringLiteral("1.00000"))) << all.toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("ANA"))) << all.toStdString();

  // A code whose digits fit but whose padding does not loses the padding only.
  TDBBrwColumn& code = d.grid->aCols[1];
  code.nWidth = d.grid->fontMetrics().horizontalAdvance(QStringLiteral("1048561.00000")) + 8;
  d.grid->UpdateColumns();
  texts = d.PaintedTexts();
  for (QString& t : texts)
    t = t.trimmed();
  EXPECT_TRUE(texts.contains(QStringLiteral("1048561.00000")))
      << texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(GridMemTest, ASecondGridTakesTheDatasetAndTheFirstOneLogs) {
  GridDriver& first = BindLetters();
  GridDriver second;
  second.grid->SetDataSet(ds.get());
  EXPECT_EQ(ds->oDBBrowse, second.grid.get());
  EXPECT_EQ(first.grid->Skip(1), 0);
  EXPECT_TRUE(
      recorder.Logged("QUINTOR DBBrowse: TDataSet object is pointing to another TDBBrowse"));
  EXPECT_EQ(ds->KeyNo(), 1);
  EXPECT_EQ(second.grid->Skip(1), 1);
  first.Shot();
  // The dataset goes first: neither grid keeps a pointer to it.
  ds.reset();
  EXPECT_EQ(first.grid->oDataSet(), nullptr);
  EXPECT_EQ(second.grid->oDataSet(), nullptr);
  EXPECT_EQ(first.grid->aCols[1].oDataField(), nullptr);
  first.Shot();
  second.Shot();
}

TEST_F(GridMemTest, DisplayedValueRules) {
  ASSERT_TRUE(ds->Open(Value::ArrayOf({Value::ArrayOf({Value(5), Value(), Value("x")})}),
                       Value::ArrayOf({Value("N"), Value("EMPTY"), Value("T")})));
  driver = std::make_unique<GridDriver>();
  TDBBrowse& g = *driver->grid;
  g.SetDataSet(ds.get());
  ASSERT_EQ(g.aCols.size(), 3u);
  struct Case {
    const char* name;
    std::function<void(TDBBrwColumn&)> set;
    int col;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"number without picture", [](TDBBrwColumn&) {}, 1, "5.00000"},
      {"number with picture", [](TDBBrwColumn& c) { c.cPicture = "999"; }, 1, "5"},
      {"no value", [](TDBBrwColumn&) {}, 2, ""},
      {"no value with cNullValue", [](TDBBrwColumn& c) { c.cNullValue = "(none)"; }, 2, "(none)"},
      {"OnGetData replaces the value",
       [](TDBBrwColumn& c) { c.OnGetData = [](TDBBrwColumn*) { return Value("given"); }; }, 3,
       "given"},
      {"OnGetData without an answer",
       [](TDBBrwColumn& c) { c.OnGetData = [](TDBBrwColumn*) { return Value(); }; }, 3, "x"},
      {"unbound column", [](TDBBrwColumn& c) { c.SetDataField("NOTHERE"); }, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDBBrwColumn& col = g.aCols[static_cast<std::size_t>(c.col)];
    const TDBBrwColumn saved = col;
    c.set(col);
    EXPECT_EQ(AllTrim(col.DisplayText()), c.shown);
    col = saved;
  }
  EXPECT_EQ(g.aCols[1].nAlignment, 2);
}

TEST_F(GridMemTest, FreeingTheGridPutsTheBaseFilterBack) {
  ASSERT_TRUE(ds->Open(Letters(), Value::ArrayOf({Value("Letra")})));
  ds->Filter("Letra >= 'X'");
  driver = std::make_unique<GridDriver>();
  driver->grid->SetDataSet(ds.get());
  EXPECT_EQ(driver->grid->cOrgFilter, "Letra >= 'X'");
  ds->Filter("Letra == 'Z'", true, std::nullopt, true);
  ASSERT_EQ(ds->KeyCount(), 1);
  driver.reset();
  EXPECT_EQ(ds->Filter(), "Letra >= 'X'");
  EXPECT_EQ(ds->KeyCount(), 3);
  EXPECT_EQ(ds->oDBBrowse, nullptr);
}

TEST_F(GridMemTest, FilterBarCombinesColumnFiltersWithTheBaseFilter) {
  GridDriver& d = BindLetters();
  ds->Filter("Letra >= 'M'");
  d.grid->aCols[1].cFilter = "Q";
  d.changes.clear();
  int filterChanges = 0;
  d.grid->OnFilterChange = [&filterChanges](TDBBrowse*) { ++filterChanges; };
  d.grid->SetFilter(1);
  EXPECT_EQ(filterChanges, 1);
  EXPECT_EQ(d.changes, std::vector<bool>{true});
  EXPECT_EQ(d.grid->cOrgFilter, "Letra >= 'M'");
  EXPECT_LT(ds->KeyCount(), 14);
  EXPECT_EQ(d.grid->nLen, ds->KeyCount());
  EXPECT_EQ(d.grid->nKeyNo, 1);
  // Without column filters the base filter is in force again.
  d.grid->aCols[1].cFilter.clear();
  d.grid->SetFilter(1);
  EXPECT_EQ(ds->KeyCount(), 14);
}

TEST_F(GridMemTest, KeysMoveBetweenColumnsAndRows) {
  ASSERT_TRUE(ds->Open(Value::ArrayOf({Value::ArrayOf({Value(1), Value("a"), Value("b")}),
                                       Value::ArrayOf({Value(2), Value("c"), Value("d")})}),
                       Value::ArrayOf({Value("N"), Value("X"), Value("Y")})));
  driver = std::make_unique<GridDriver>();
  GridDriver& d = *driver;
  d.grid->SetDataSet(ds.get());
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int col;
    long long keyNo;
    std::vector<bool> changes;
  };
  const std::vector<Step> steps = {
      {Qt::Key_Right, Qt::NoModifier, 2, 1, {false}},
      {Qt::Key_Right, Qt::ControlModifier, 3, 1, {false}},
      {Qt::Key_Right, Qt::NoModifier, 3, 1, {}},
      {Qt::Key_Down, Qt::NoModifier, 3, 2, {true}},
      {Qt::Key_Down, Qt::NoModifier, 3, 2, {}},
      {Qt::Key_Left, Qt::ControlModifier, 1, 2, {false}},
      {Qt::Key_Up, Qt::NoModifier, 1, 1, {true}},
      {Qt::Key_Up, Qt::NoModifier, 1, 1, {}},
      {Qt::Key_Return, Qt::NoModifier, 1, 1, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "key " << s.key);
    d.changes.clear();
    d.Key(s.key, s.mods);
    EXPECT_EQ(d.grid->nColSel, s.col);
    EXPECT_EQ(ds->KeyNo(), s.keyNo);
    EXPECT_EQ(d.changes, s.changes);
  }
  EXPECT_FALSE(ds->lOnEdit());
}

TEST_F(GridMemTest, TypingSearchesOnlyWithOnSeek) {
  GridDriver& d = BindLetters();
  QTest::keyClicks(d.grid.get(), "Q");
  EXPECT_EQ(Current(), "A");
  std::vector<std::string> asked;
  d.grid->OnSeek = [this, &asked](TDBBrowse*, const std::string& cSeek) {
    asked.push_back(cSeek);
    // A letter that is not in the index simply finds nothing.
    static_cast<void>(ds->Locate("Letra = '" + cSeek.substr(0, 1) + "'"));
    return Value(true);
  };
  QTest::keyClicks(d.grid.get(), "QR");
  d.Key(Qt::Key_Backspace);
  EXPECT_EQ(asked, (std::vector<std::string>{"Q", "QR", "Q"}));
  EXPECT_EQ(Current(), "Q");
}

TEST_F(GridMemTest, TheSearchTextEndsWithEscAPauseOrTheLastBackspace) {
  GridDriver& d = BindLetters();
  std::vector<std::string> asked;
  int ended = 0;
  d.grid->OnSeek = [this, &asked](TDBBrowse*, const std::string& cSeek) {
    asked.push_back(cSeek);
    static_cast<void>(ds->Locate("Letra = '" + cSeek.substr(0, 1) + "'"));
    return Value(true);
  };
  d.grid->OnSeekEnd = [&ended](TDBBrowse*) { ++ended; };
  // No pause ends a search until the case asks for one.
  d.grid->nSeekPauseMs = 3600 * 1000;
  struct Case {
    const char* name;
    std::function<void()> end;
  };
  const std::vector<Case> cases = {
      {"Esc", [&d] { d.Key(Qt::Key_Escape); }},
      {"Backspace past the start",
       [&d] {
         d.Key(Qt::Key_Backspace);
         d.Key(Qt::Key_Backspace);
       }},
      {"a pause",
       [&d] {
         d.grid->nSeekPauseMs = 1;
         QTest::keyClicks(d.grid.get(), "N");
         QTRY_VERIFY(d.grid->cSeek().empty());
         d.grid->nSeekPauseMs = 3600 * 1000;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    asked.clear();
    ended = 0;
    QTest::keyClicks(d.grid.get(), "MN");
    d.Settle();
    EXPECT_EQ(d.grid->cSeek(), "MN");
    EXPECT_EQ(Current(), "M");
    c.end();
    EXPECT_EQ(d.grid->cSeek(), "");
    EXPECT_EQ(ended, 1);
    // The search is not run for an empty text: the row found stays current.
    for (const std::string& a : asked)
      EXPECT_FALSE(a.empty());
    EXPECT_EQ(Current(), "M");
    // The next letter starts a new search.
    QTest::keyClicks(d.grid.get(), "B");
    EXPECT_EQ(asked.back(), "B");
    EXPECT_EQ(Current(), "B");
    d.Key(Qt::Key_Escape);
  }
  // With no search running, Esc is left to the window and ends nothing.
  ended = 0;
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(d.grid.get(), &esc);
  EXPECT_FALSE(esc.isAccepted());
  EXPECT_EQ(ended, 0);
}

TEST_F(GridMemTest, ColoursComeFromThePalette) {
  GridDriver& d = BindLetters(6);
  QPalette dark;
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::Text, QColor(220, 220, 220));
  dark.setColor(QPalette::Button, QColor(50, 50, 50));
  dark.setColor(QPalette::Highlight, QColor(20, 90, 200));
  dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
  dark.setColor(QPalette::Mid, QColor(80, 80, 80));
  d.grid->setPalette(dark);
  d.Click(3, 1);
  const QImage shot = d.Shot();
  if (!ArtifactDir().isEmpty()) shot.save(QDir(ArtifactDir()).filePath("grid_dark.png"));
  const QPoint origin = d.grid->viewport()->mapTo(d.grid.get(), QPoint(0, 0));
  // An empty part of a row, the current cell's corner, the record selector.
  const QPoint empty = origin + QPoint(d.grid->viewport()->width() - 5, d.Cell(1, 1).y());
  const QPoint current =
      origin + QPoint(d.Cell(3, 1).x() - d.grid->aCols[1].nWidth / 2 + 2, d.Cell(3, 1).y() - 3);
  const QPoint selector = origin + QPoint(2, d.Cell(1, 1).y());
  const qreal dpr = shot.devicePixelRatio();
  auto at = [&](QPoint p) { return shot.pixelColor(p * dpr); };
  EXPECT_EQ(at(empty), QColor(30, 30, 30));
  EXPECT_EQ(at(current), QColor(20, 90, 200));
  EXPECT_EQ(at(selector), QColor(50, 50, 50));
}

// A screen reader reads the grid as a table: counts from the dataset, the header, the text
// of any cell it asks for, the current row as the selection; only the lines on screen are
// the table's children, and reading never moves the grid.
TEST_F(GridMemTest, ScreenReaderReadsTheGridAsATable) {
  GridDriver& d = BindLetters();
  ds->KeyGoto(3);
  d.changes.clear();
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(d.grid.get());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->role(), QAccessible::Table);
  EXPECT_EQ(table->text(QAccessible::Value), "Letra: C");
  QAccessibleTableInterface* rows = table->tableInterface();
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->rowCount(), 26);
  EXPECT_EQ(rows->columnCount(), 1);
  EXPECT_EQ(rows->columnDescription(0), "Letra");

  // The header and the lines on screen, not the 26 rows.
  const int lines = d.grid->nRowCount();
  ASSERT_GT(lines, 3);
  ASSERT_LT(lines, 26);
  ASSERT_EQ(table->childCount(), 1 + lines);
  QAccessibleInterface* header = table->child(0);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
  EXPECT_EQ(header->text(QAccessible::Name), "Letra");

  // Above the screen, its first line, the current row, its last line, below it, the last row.
  const int first = static_cast<int>(d.grid->FirstShownKey()) - 1;
  ASSERT_GE(first, 1);  // a row above the screen
  for (const int row : {0, first, 2, first + lines - 1, first + lines, 25}) {
    const QString text(QChar('A' + row));
    SCOPED_TRACE(text.toStdString());
    const bool selected = row == 2;
    const bool onScreen = row >= first && row < first + lines;
    QAccessibleInterface* cell = rows->cellAt(row, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->text(QAccessible::Name), text);
    EXPECT_EQ(cell->state().selected, selected);
    EXPECT_EQ(rows->isRowSelected(row), selected);
    QAccessibleTableCellInterface* place = cell->tableCellInterface();
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->rowIndex(), row);
    EXPECT_EQ(place->columnIndex(), 0);
    ASSERT_EQ(place->columnHeaderCells().size(), 1);
    EXPECT_EQ(place->columnHeaderCells().first(), header);
    EXPECT_EQ(rows->cellAt(row, 0), cell);  // the same cell each time it is asked for
    const int index = table->indexOfChild(cell);
    if (onScreen) {
      EXPECT_EQ(table->child(index), cell);
      EXPECT_FALSE(cell->rect().isEmpty());
    } else {
      EXPECT_EQ(index, -1);
      EXPECT_TRUE(cell->state().invisible);
    }
  }
  EXPECT_EQ(rows->cellAt(26, 0), nullptr);
  EXPECT_EQ(rows->cellAt(0, 1), nullptr);
  // Reading rows off screen went there silently and came back.
  EXPECT_EQ(Current(), "C");
  EXPECT_EQ(d.grid->nKeyNo, 3);
  EXPECT_TRUE(d.changes.empty());
  EXPECT_EQ(rows->selectedRows(), QList<int>{2});
  ASSERT_EQ(rows->selectedCells().size(), 1);
  EXPECT_EQ(rows->selectedCells().first(), rows->cellAt(2, 0));

  // Selecting a row moves the grid there, as a click would; the selection follows.
  ASSERT_TRUE(rows->selectRow(10));
  EXPECT_EQ(Current(), "K");
  EXPECT_EQ(d.changes.size(), 1u);
  EXPECT_EQ(rows->selectedRows(), QList<int>{10});
  EXPECT_TRUE(rows->cellAt(10, 0)->state().selected);
  EXPECT_FALSE(rows->cellAt(2, 0)->state().selected);
  EXPECT_EQ(rows->cellAt(2, 0)->text(QAccessible::Name), "C");
  EXPECT_EQ(table->text(QAccessible::Value), "Letra: K");
}

// A reader that asks for cells far and wide does not make the grid hold them all: those off
// screen are let go and made again when asked for; those on screen stay what they were.
TEST_F(GridMemTest, ScreenReaderCellsOffScreenAreLetGo) {
  constexpr int kRows = 2000;
  driver = std::make_unique<GridDriver>(8);
  driver->grid->SetDataSet(ds.get());
  Value many = Value::NewArray();
  for (int i = 1; i <= kRows; ++i)
    many.Append(Value::ArrayOf({Value("R" + std::to_string(i))}));
  ASSERT_TRUE(ds->Open(many, Value::ArrayOf({Value("Linha")})));
  driver->Settle();
  QAccessibleTableInterface* rows =
      QAccessible::queryAccessibleInterface(driver->grid.get())->tableInterface();
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->rowCount(), kRows);
  QAccessibleInterface* onScreen = rows->cellAt(1, 0);
  const QAccessible::Id onScreenId = QAccessible::uniqueId(onScreen);
  const QAccessible::Id farId = QAccessible::uniqueId(rows->cellAt(1500, 0));
  for (int row = 0; row < kRows; ++row)
    ASSERT_EQ(rows->cellAt(row, 0)->text(QAccessible::Name), "R" + QString::number(row + 1));
  EXPECT_EQ(QAccessible::accessibleInterface(onScreenId), onScreen);
  EXPECT_EQ(rows->cellAt(1, 0), onScreen);
  EXPECT_EQ(QAccessible::accessibleInterface(farId), nullptr);
  EXPECT_EQ(rows->cellAt(1500, 0)->text(QAccessible::Name), "R1501");
  EXPECT_EQ(Current(), "R1");
}

}  // namespace
}  // namespace velmor::testing
