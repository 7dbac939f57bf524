// The grid's columns, its header and how the columns are laid out across the viewport.

#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <algorithm>

#include "core/Picture.h"
#include "core/TextHelpers.h"
#include "core/ToString.h"
#include "data/dataset/DataField.h"
#include "data/dataset/DataSet.h"
#include "ui/grid/DBBrowse.h"
#include "ui/grid/GridParts.h"

namespace velmor {

// --- Columns ------------------------------------------------------------------------------------

TDBBrwColumn::TDBBrwColumn(std::string_view cFieldName, std::string_view cHeader)
    : cHeader(cHeader), fieldName_(cFieldName) {}

void TDBBrwColumn::SetDataField(TDataField* oField) {
  field_ = oField;
  if (oField != nullptr) fieldName_ = oField->cName;
}

void TDBBrwColumn::SetDataField(std::string_view cName) {
  field_ = nullptr;
  fieldName_ = std::string(cName);
}

void TDBBrwColumn::ResetDataField() {
  if (field_ != nullptr) fieldName_ = field_->cName;
  field_ = nullptr;
}

Value TDBBrwColumn::GetValue() {
  Value v = field_ != nullptr ? field_->GetValue(true) : Value();
  if (OnGetData) {
    Value given = OnGetData(this);
    if (!given.IsNil()) v = std::move(given);
  }
  return v;
}

std::string TDBBrwColumn::DisplayText() {
  const Value v = GetValue();
  if (v.IsNil()) return cNullValue;
  if (!cPicture.empty()) return TRANSFORM(v, cPicture);
  return TOSTRING(v, std::string_view());
}

TDBBrwColumn* TBrwColumns::Add(std::unique_ptr<TDBBrwColumn> oColumn) {
  cols_.push_back(std::move(oColumn));
  return cols_.back().get();
}

void TBrwColumns::Move(std::size_t nFrom, std::size_t nTo) {
  if (nFrom < 1 || nFrom > cols_.size() || nTo < 1 || nTo > cols_.size() || nFrom == nTo) return;
  auto moved = std::move(cols_[nFrom - 1]);
  cols_.erase(cols_.begin() + static_cast<std::ptrdiff_t>(nFrom - 1));
  cols_.insert(cols_.begin() + static_cast<std::ptrdiff_t>(nTo - 1), std::move(moved));
}

std::size_t TBrwColumns::IndexOf(const TDBBrwColumn* oColumn) const {
  for (std::size_t i = 0; i < cols_.size(); ++i) {
    if (cols_[i].get() == oColumn) return i + 1;
  }
  return 0;
}

// --- The header model ----------------------------------------------------------------------------

BrowseHeaderModel::BrowseHeaderModel(TDBBrowse* grid) : QAbstractTableModel(grid), grid_(grid) {}

int BrowseHeaderModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(grid_->aCols.size());
}

QVariant BrowseHeaderModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 ||
      section >= static_cast<int>(grid_->aCols.size())) {
    return {};
  }
  const TDBBrwColumn& col = grid_->aCols[static_cast<std::size_t>(section) + 1];
  if (role == Qt::DisplayRole) return ToUnicode(col.cHeader);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(CellAlignment(col.nAlignment));
  return {};
}

// --- Columns and header
// -----------------------------------------------------------------------------

void TDBBrowse::SetAutoOrder(bool lOn) {
  autoOrder_ = lOn;
  if (!lOn) {
    for (const auto& col : aCols)
      col->nSort = 0;
  }
  UpdateColumns();
}

void TDBBrowse::SetAllowColSwapping(bool lOn) {
  allowColSwapping_ = lOn;
  header_->setSectionsMovable(lOn);
}

void TDBBrowse::SetAllowColSizing(bool lOn) {
  allowColSizing_ = lOn;
  header_->setSectionResizeMode(lOn ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void TDBBrowse::ColumnWidth(TDBBrwColumn& col) {
  const QFontMetrics headerFm = header_->fontMetrics();
  int headerWidth = 0;
  for (const QString& line : ToUnicode(col.cHeader).split(QLatin1Char('\n')))
    headerWidth = std::max(headerWidth, headerFm.horizontalAdvance(line));
  headerWidth += 10;
  if (autoOrder_) headerWidth += 30;
  int valueWidth = 0;
  if (dataSet_ != nullptr && dataSet_->lOpen()) {
    valueWidth = fontMetrics().horizontalAdvance(ToUnicode(col.DisplayText())) + 10;
  }
  // Qt's pixels are already scaled to the screen, so the scale is 100%.
  col.nWidth = std::max(headerWidth, valueWidth) + 6;
}

void TDBBrowse::SetGrowingColumn(std::string_view cField, int nFromWidth) {
  growField_ = std::string(cField);
  growFrom_ = nFromWidth;
  UpdateColumns();
}

int TDBBrowse::Growth(const TDBBrwColumn& oColumn) const {
  if (growField_.empty() || width() <= growFrom_) return 0;
  return UpperAscii(oColumn.cDataField()) == UpperAscii(growField_) ? width() - growFrom_ : 0;
}

int TDBBrowse::ShownWidth(const TDBBrwColumn& oColumn) const {
  return oColumn.nWidth + Growth(oColumn);
}

void TDBBrowse::AdjustColWidth(int nColumn) {
  if (nColumn < 1 || nColumn > static_cast<int>(aCols.size())) return;
  ColumnWidth(aCols[static_cast<std::size_t>(nColumn)]);
  UpdateColumns();
}

void TDBBrowse::AdjustColWidth(TDBBrwColumn* oColumn) {
  AdjustColWidth(static_cast<int>(aCols.IndexOf(oColumn)));
}

void TDBBrowse::UpdateColumns() {
  syncingHeader_ = true;
  if (header_->count() != static_cast<int>(aCols.size())) {
    headerModel_->Reset();
  } else {
    emit headerModel_->headerDataChanged(Qt::Horizontal, 0, header_->count() - 1);
  }
  int sorted = -1;
  Qt::SortOrder order = Qt::AscendingOrder;
  for (std::size_t i = 1; i <= aCols.size(); ++i) {
    TDBBrwColumn& col = aCols[i];
    if (col.nWidth == 0) ColumnWidth(col);
    if (col.nWidth < 10) col.nWidth = 10;
    const int section = static_cast<int>(i) - 1;
    header_->resizeSection(section, ShownWidth(col));
    header_->setSectionHidden(section, !col.lVisible);
    if (col.nSort != 0 && sorted < 0) {
      sorted = section;
      order = col.nSort > 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
    }
  }
  header_->setSortIndicator(sorted, order);
  syncingHeader_ = false;
  if (!IsDisplayed(nColSel)) {
    for (int c = 1; c <= static_cast<int>(aCols.size()); ++c) {
      if (IsDisplayed(c)) {
        nColSel = c;
        break;
      }
    }
  }
  LayoutHeader();
  UpdateHorizontalRange();
  viewport()->update();
}

bool TDBBrowse::IsDisplayed(int nCol) const {
  return nCol >= 1 && nCol <= static_cast<int>(aCols.size()) &&
         aCols[static_cast<std::size_t>(nCol)].lVisible;
}

int TDBBrowse::DisplayedCount() const {
  int n = 0;
  for (const auto& col : aCols)
    n += col->lVisible ? 1 : 0;
  return n;
}

int TDBBrowse::DataLeft() const {
  return recordSelector_ ? oRecSel.nWidth : 0;
}

int TDBBrowse::ColumnLeft(int nCol) const {
  int x = DataLeft() - horizontalScrollBar()->value();
  for (int c = 1; c < nCol; ++c) {
    const TDBBrwColumn& col = aCols[static_cast<std::size_t>(c)];
    if (col.lVisible) x += ShownWidth(col);
  }
  return x;
}

QRect TDBBrowse::CellRect(int nLine, int nCol) const {
  if (!IsDisplayed(nCol) || nLine < 1) return {};
  const int h = nRowHeight();
  return {ColumnLeft(nCol), (nLine - 1) * h, ShownWidth(aCols[static_cast<std::size_t>(nCol)]), h};
}

QRect TDBBrowse::HeaderRect(int nCol) const {
  if (!lHeader() || !IsDisplayed(nCol)) return {};
  const QRect bar = header_->geometry();
  return {bar.left() + header_->sectionViewportPosition(nCol - 1), bar.top(),
          header_->sectionSize(nCol - 1), bar.height()};
}

int TDBBrowse::ColumnAt(int nPosX) const {
  if (nPosX < DataLeft()) return 0;
  int x = DataLeft() - horizontalScrollBar()->value();
  for (std::size_t c = 1; c <= aCols.size(); ++c) {
    const TDBBrwColumn& col = aCols[c];
    if (!col.lVisible) continue;
    const int shown = ShownWidth(col);
    if (nPosX >= x && nPosX < x + shown) return static_cast<int>(c);
    x += shown;
  }
  return 0;
}

void TDBBrowse::LayoutHeader() {
  const int h = lHeader() ? header_->sizeHint().height() : 0;
  setViewportMargins(0, h, 0, 0);
  const QRect vp = viewport()->geometry();
  header_->setGeometry(vp.left() + DataLeft(), vp.top() - h, std::max(0, vp.width() - DataLeft()),
                       h);
  header_->setOffset(horizontalScrollBar()->value());
}

void TDBBrowse::UpdateHorizontalRange() {
  int total = 0;
  for (const auto& col : aCols)
    total += col->lVisible ? ShownWidth(*col) : 0;
  const int room = std::max(0, viewport()->width() - DataLeft());
  QScrollBar* bar = horizontalScrollBar();
  bar->setRange(0, std::max(0, total - room));
  bar->setPageStep(std::max(1, room));
  bar->setSingleStep(20);
}

void TDBBrowse::scrollContentsBy(int dx, int /*dy*/) {
  // NOTE: the vertical bar stands for key positions, not pixels; its moves reach the dataset
  // through ScrollAction, and only the horizontal bar scrolls the drawing.
  if (dx != 0) {
    header_->setOffset(horizontalScrollBar()->value());
    viewport()->update();
  }
}

void TDBBrowse::ClickHeader(int nSection) {
  if (syncingHeader_ || nSection < 0 || nSection >= static_cast<int>(aCols.size())) return;
  TDBBrwColumn* col = &aCols[static_cast<std::size_t>(nSection) + 1];
  const QPoint pos = header_->mapFromGlobal(QCursor::pos());
  const int flags = static_cast<int>(QGuiApplication::keyboardModifiers());
  Value answer;
  if (col->OnHeaderClick) answer = col->OnHeaderClick(col, flags, pos.x(), pos.y());
  if (!(answer.IsLogical() && !answer.AsLogical()) && autoOrder_) Sort(col);
  // The header flips its own mark on a click; the columns say what it shows.
  UpdateColumns();
}

void TDBBrowse::HeaderMenu(const QPoint& pos) {
  if (!lAllowColHiding || aCols.empty()) return;
  QMenu menu(this);
  for (std::size_t i = 1; i <= aCols.size(); ++i) {
    TDBBrwColumn* col = &aCols[i];
    QAction* action = menu.addAction(OneLine(col->cHeader));
    action->setCheckable(true);
    action->setChecked(col->lVisible);
    // The only column still displayed stays.
    if (col->lVisible && DisplayedCount() == 1) action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, col](bool checked) {
      if (aCols.IndexOf(col) == 0) return;
      if (!checked && DisplayedCount() <= 1) return;
      col->lVisible = checked;
      UpdateColumns();
    });
  }
  menu.exec(header_->mapToGlobal(pos));
}

void TDBBrowse::SectionMoved(int /*nLogical*/, int nOldVisual, int nNewVisual) {
  if (syncingHeader_) return;
  TDBBrwColumn* current =
      IsDisplayed(nColSel) ? &aCols[static_cast<std::size_t>(nColSel)] : nullptr;
  // The header's sections always follow aCols one to one: the move goes into aCols and
  // the header is put back in step.
  aCols.Move(static_cast<std::size_t>(nOldVisual) + 1, static_cast<std::size_t>(nNewVisual) + 1);
  syncingHeader_ = true;
  header_->moveSection(nNewVisual, nOldVisual);
  syncingHeader_ = false;
  if (current != nullptr) nColSel = static_cast<int>(aCols.IndexOf(current));
  UpdateColumns();
}

void TDBBrowse::SectionResized(int nLogical, int /*nOldSize*/, int nNewSize) {
  if (syncingHeader_ || nLogical < 0 || nLogical >= static_cast<int>(aCols.size())) return;
  // The width dragged is the one shown; the column keeps it without the room it takes from
  // a wider grid, so that it shows as dragged while the grid keeps its size.
  TDBBrwColumn& col = aCols[static_cast<std::size_t>(nLogical) + 1];
  col.nWidth = std::max(10, nNewSize - Growth(col));
  UpdateHorizontalRange();
  viewport()->update();
}

// --- Sorting by a column -------------------------------------------------------------------------

void TDBBrowse::Sort(TDBBrwColumn* oColumn, std::optional<int> nDirection) {
  if (oColumn == nullptr || dataSet_ == nullptr || !dataSet_->lOpen()) return;
  TDataField* field = oColumn->oDataField();
  if (field == nullptr) return;
  std::string text = oColumn->cSortEval.empty() ? field->cName : oColumn->cSortEval;
  const int now = nDirection.value_or(oColumn->nSort);
  int direction = 1;
  if (now == 1) {
    direction = -1;
    text += " DESC";
  }
  if (!dataSet_->Sort(text, false)) return;
  for (const auto& col : aCols)
    col->nSort = 0;
  oColumn->nSort = direction;
  UpdateColumns();
  Refresh(false);
}

}  // namespace velmor
