// Screen readers see the grid as a table: its rows are the dataset's rows in the grid's
// order, its columns the columns shown, with their headers. The row count comes from the
// dataset; a cell's text is read only when it is asked for, so a table of a million rows
// costs what one of ten does. The table's children are the headers and the cells on screen,
// so a reader that walks the tree never walks the rows. The current row is the selection,
// and each move is heard as the current cell taking the focus.

#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>
#include <climits>
#include <map>
#include <utility>
#include <vector>

#include "core/Cp1252.h"
#include "data/dataset/DataSet.h"
#include "ui/grid/DBBrowse.h"
#include "ui/grid/GridParts.h"

namespace velmor {

namespace {

// Cells kept beyond those on screen before the ones off screen are let go.
constexpr std::size_t kKeptCells = 512;

// The aCols index (from 1) of the shown column nShown (from 0); 0 for none.
int ColumnOfShown(const TDBBrowse& grid, int nShown) {
  if (nShown < 0) return 0;
  int seen = 0;
  for (std::size_t c = 1; c <= grid.aCols.size(); ++c) {
    if (!grid.aCols[c].lVisible) continue;
    if (seen++ == nShown) return static_cast<int>(c);
  }
  return 0;
}

// The shown position (from 0) of aCols index nCol; -1 when it is hidden or not a column.
int ShownOfColumn(const TDBBrowse& grid, int nCol) {
  if (nCol < 1 || nCol > static_cast<int>(grid.aCols.size())) return -1;
  if (!grid.aCols[static_cast<std::size_t>(nCol)].lVisible) return -1;
  int shown = 0;
  for (int c = 1; c < nCol; ++c)
    shown += grid.aCols[static_cast<std::size_t>(c)].lVisible ? 1 : 0;
  return shown;
}

int ShownCount(const TDBBrowse& grid) {
  int n = 0;
  for (const auto& col : grid.aCols)
    n += col->lVisible ? 1 : 0;
  return n;
}

// The row (from 0) that is current; -1 when none is (no rows, or the end position).
long long CurrentRow(TDBBrowse& grid) {
  TDataSet* ds = grid.oDataSet();
  if (ds == nullptr || !ds->lOpen() || grid.nLen < 1 || ds->Eof()) return -1;
  if (grid.nKeyNo < 1 || grid.nKeyNo > grid.nLen) return -1;
  return grid.nKeyNo - 1;
}

class BrowseAccessible;

// One cell of the table, or with row -1 the header of its column. It holds only its place:
// what it says is read from the grid when asked.
class BrowseCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  BrowseCellAccessible(TDBBrowse* grid, long long nRow, int nColumn)
      : grid_(grid), row_(nRow), column_(nColumn) {}

  bool isValid() const override {
    if (grid_ == nullptr || column_ < 0 || column_ >= ShownCount(*grid_)) return false;
    return row_ < 0 || row_ < grid_->nLen;
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return grid_ != nullptr ? grid_->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(grid_);
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QString text(QAccessible::Text t) const override {
    if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value)) return {};
    const int col = ColumnOfShown(*grid_, column_);
    if (row_ >= 0) return grid_->KeyCellText(row_ + 1, col).trimmed();
    if (t != QAccessible::Name) return {};
    return OneLine(grid_->aCols[static_cast<std::size_t>(col)].cHeader);
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) return {};
    const int col = ColumnOfShown(*grid_, column_);
    if (row_ < 0) {
      const QRect r = grid_->HeaderRect(col);
      return r.isEmpty() ? QRect() : QRect(grid_->mapToGlobal(r.topLeft()), r.size());
    }
    const int line = grid_->LineOfKey(row_ + 1);
    if (line == 0) return {};
    const QRect r = grid_->CellRect(line, col);
    return QRect(grid_->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override {
    return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    if (row_ < 0) return s;
    s.selectable = true;
    s.focusable = true;
    s.selected = isSelected();
    s.focused = s.selected && grid_->hasFocus() && ColumnOfShown(*grid_, column_) == grid_->nColSel;
    s.invisible = grid_->LineOfKey(row_ + 1) == 0;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TableCellInterface)
      return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
  }

  // The table cell side.
  bool isSelected() const override {
    return grid_ != nullptr && row_ >= 0 && row_ == CurrentRow(*grid_);
  }
  QList<QAccessibleInterface*> columnHeaderCells() const override;
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return column_; }
  // A header is not a row; a row beyond what an int counts cannot be named.
  int rowIndex() const override { return row_ <= INT_MAX ? static_cast<int>(row_) : -1; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

  long long nRow() const { return row_; }

 private:
  TDBBrowse* grid_;
  long long row_;
  int column_;
};

class BrowseAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit BrowseAccessible(TDBBrowse* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
  ~BrowseAccessible() override {
    for (const auto& [place, id] : cells_)
      QAccessible::deleteAccessibleInterface(id);
  }
  TDBBrowse* grid() const { return static_cast<TDBBrowse*>(widget()); }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  // The headers first, then the cells of the lines on screen, line by line.
  int childCount() const override { return columnCount() * (1 + OnScreen().second); }
  QAccessibleInterface* child(int index) const override {
    const int cols = columnCount();
    if (index < 0 || index >= childCount() || cols == 0) return nullptr;
    const long long row = index < cols ? -1 : OnScreen().first + index / cols - 1;
    return Cell(row, index % cols);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    auto* cell =
        child != nullptr ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr;
    if (cell == nullptr || cell->table() != this) return -1;
    const auto [first, lines] = OnScreen();
    const long long row = static_cast<const BrowseCellAccessible*>(child)->nRow();
    const int cols = columnCount();
    if (cell->columnIndex() >= cols) return -1;
    if (row < 0) return cell->columnIndex();
    if (row < first || row >= first + lines) return -1;
    return static_cast<int>((row - first + 1) * cols + cell->columnIndex());
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint p = grid()->viewport()->mapFromGlobal(QPoint(x, y));
    if (!grid()->viewport()->rect().contains(p)) return nullptr;
    const int shown = ShownOfColumn(*grid(), grid()->ColumnAt(p.x()));
    const int line = p.y() / grid()->nRowHeight() + 1;
    const auto [first, lines] = OnScreen();
    if (shown < 0 || line > lines) return nullptr;
    return Cell(first + line - 1, shown);
  }
  QAccessibleInterface* focusChild() const override {
    if (!grid()->hasFocus()) return nullptr;
    const long long row = CurrentRow(*grid());
    const int shown = ShownOfColumn(*grid(), grid()->nColSel);
    return row >= 0 && shown >= 0 ? Cell(row, shown) : nullptr;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value || t == QAccessible::Description) return grid()->CurrentRowText();
    return QAccessibleWidget::text(t);
  }

  // The table side.
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
    return Cell(row, column);
  }
  int selectedCellCount() const override { return CurrentRow(*grid()) >= 0 ? columnCount() : 0; }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> cells;
    const long long row = CurrentRow(*grid());
    if (row < 0) return cells;
    for (int c = 0; c < columnCount(); ++c)
      cells << Cell(row, c);
    return cells;
  }
  QString columnDescription(int column) const override {
    const int col = ColumnOfShown(*grid(), column);
    return col > 0 ? OneLine(grid()->aCols[static_cast<std::size_t>(col)].cHeader) : QString();
  }
  QString rowDescription(int) const override { return {}; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return CurrentRow(*grid()) >= 0 ? 1 : 0; }
  int columnCount() const override { return ShownCount(*grid()); }
  int rowCount() const override {
    const TDataSet* ds = grid()->oDataSet();
    if (ds == nullptr || !ds->lOpen()) return 0;
    return static_cast<int>(std::min<long long>(grid()->nLen, INT_MAX));
  }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override {
    const long long row = CurrentRow(*grid());
    if (row < 0 || row > INT_MAX) return {};
    return {static_cast<int>(row)};
  }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override { return row >= 0 && row == CurrentRow(*grid()); }
  // Selecting a row makes it current, as a click on it would; not while a row is edited.
  bool selectRow(int row) override {
    TDBBrowse* g = grid();
    if (row < 0 || row >= rowCount() || g->nEditMode != 0) return false;
    g->KeyNo(static_cast<long long>(row) + 1);
    return CurrentRow(*g) == row;
  }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 private:
  // The first row (from 0) on screen and the lines that show a row.
  std::pair<long long, int> OnScreen() const {
    return {grid()->FirstShownKey() - 1, grid()->ShownLines()};
  }
  QAccessibleInterface* Cell(long long row, int column) const {
    const auto place = std::make_pair(row, column);
    if (const auto found = cells_.find(place); found != cells_.end()) {
      return QAccessible::accessibleInterface(found->second);
    }
    if (cells_.size() >= kKeptCells) LetGoOffScreen();
    auto* cell = new BrowseCellAccessible(grid(), row, column);
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(cell);
    cells_.emplace(place, id);
    return cell;
  }
  // The cells of rows no longer on screen are made again when asked for.
  void LetGoOffScreen() const {
    const auto [first, lines] = OnScreen();
    const long long current = CurrentRow(*grid());
    for (auto it = cells_.begin(); it != cells_.end();) {
      const long long row = it->first.first;
      if (row < 0 || row == current || (row >= first && row < first + lines)) {
        ++it;
        continue;
      }
      QAccessible::deleteAccessibleInterface(it->second);
      it = cells_.erase(it);
    }
  }

  // The cells made so far by (row, shown column); row -1 for the headers.
  mutable std::map<std::pair<long long, int>, QAccessible::Id> cells_;
};

QList<QAccessibleInterface*> BrowseCellAccessible::columnHeaderCells() const {
  QAccessibleInterface* table = parent();
  if (table == nullptr || row_ < 0 || !isValid()) return {};
  return {static_cast<BrowseAccessible*>(table)->child(column_)};
}

QAccessibleInterface* BrowseAccessibleFactory(const QString& key, QObject* object) {
  if (key == QLatin1String("velmor::TDBBrowse")) {
    if (auto* grid = qobject_cast<TDBBrowse*>(object)) return new BrowseAccessible(grid);
  }
  return nullptr;
}

}  // namespace

void InstallGridAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(BrowseAccessibleFactory);
    return true;
  }();
  static_cast<void>(installed);
}

void TDBBrowse::NotifyAccessible() {
  if (!QAccessible::isActive()) return;
  QAccessibleValueChangeEvent event(this, CurrentRowText());
  QAccessible::updateAccessibility(&event);
  AnnounceCurrentCell();
}

void TDBBrowse::AnnounceCurrentCell() {
  if (!QAccessible::isActive() || !hasFocus()) return;
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(this);
  QAccessibleInterface* cell = table != nullptr ? table->focusChild() : nullptr;
  if (cell == nullptr) return;
  QAccessibleEvent focus(cell, QAccessible::Focus);
  QAccessible::updateAccessibility(&focus);
}

QString TDBBrowse::CurrentRowText() {
  if (dataSet_ == nullptr || !dataSet_->lOpen() || nLen < 1) return {};
  QStringList parts;
  for (const auto& col : aCols) {
    if (!col->lVisible) continue;
    parts << OneLine(col->cHeader) + QLatin1String(": ") + ToUnicode(col->DisplayText()).trimmed();
  }
  return parts.join(QLatin1String(", "));
}

int TDBBrowse::LineOfKey(long long nKey) const {
  const long long line = nKey - FirstShownKey() + 1;
  return line >= 1 && line <= FilledLines() ? static_cast<int>(line) : 0;
}

QString TDBBrowse::KeyCellText(long long nKey, int nCol) {
  if (dataSet_ == nullptr || !dataSet_->lOpen() || nKey < 1 || nKey > nLen || !IsDisplayed(nCol)) {
    return {};
  }
  if (const int line = LineOfKey(nKey); line > 0) return CellText(line, nCol);
  // A row being edited keeps its place: only the rows on screen are read then.
  if (nEditMode != 0) return {};
  ScopedValue silent(dataSet_->lUpdLinked, false);  // a reader's look is not a move
  const long long mark = BookMark();
  dataSet_->KeyGoto(nKey, false);
  QString text;
  if (dataSet_->KeyNo() == nKey && !dataSet_->Eof()) {
    text = ToUnicode(aCols[static_cast<std::size_t>(nCol)].DisplayText());
  }
  BookMark(mark);
  return text;
}

}  // namespace velmor
