#include "ui/DBBrowse.h"

#include <QAbstractTableModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "core/Cp1252.h"
#include "core/Log.h"
#include "core/Picture.h"
#include "core/Settings.h"
#include "core/ToString.h"
#include "data/dataset/DataField.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/Notify.h"

namespace velmor {

namespace {

// Every grid alive. A dataset names only its last grid; an earlier grid bound to it must
// still hear when the dataset's fields or the dataset itself go, or it would keep pointers
// to freed objects.
std::vector<TDBBrowse*>& LiveGrids() {
  static std::vector<TDBBrowse*> grids;
  return grids;
}

template <class Fn>
void ForEachGridOn(TDataSet* ds, TDBBrowse* except, Fn&& fn) {
  const std::vector<TDBBrowse*> grids = LiveGrids();
  for (TDBBrowse* g : grids) {
    if (g != except && g->oDataSet() == ds) fn(g);
  }
}

// Switches the dataset's announcements off for the grid's own walks and puts back what
// they were.
class SilentScope {
 public:
  explicit SilentScope(TDataSet* ds) : ds_(ds), saved_(ds->lUpdLinked) { ds_->lUpdLinked = false; }
  ~SilentScope() { ds_->lUpdLinked = saved_; }
  SilentScope(const SilentScope&) = delete;
  SilentScope& operator=(const SilentScope&) = delete;

 private:
  TDataSet* ds_;
  bool saved_;
};

Qt::Alignment CellAlignment(int nAlignment) {
  switch (nAlignment) {
    case 2:
      return Qt::AlignRight | Qt::AlignVCenter;
    case 6:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// A header text as one line (a menu entry, a screen reader's cell name).
QString OneLine(const std::string& cText) {
  QString s = ToUnicode(cText);
  s.replace(QLatin1String("\r\n"), QLatin1String(" "));
  s.replace(QLatin1Char('\n'), QLatin1Char(' '));
  s.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return s;
}

constexpr int kCellPadding = 3;

}  // namespace

// The header's sections: one per column of aCols, in the same order. It holds no rows.
class BrowseHeaderModel : public QAbstractTableModel {
 public:
  explicit BrowseHeaderModel(TDBBrowse* grid) : QAbstractTableModel(grid), grid_(grid) {}

  int rowCount(const QModelIndex& = QModelIndex()) const override { return 0; }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(grid_->aCols.size());
  }
  QVariant data(const QModelIndex&, int) const override { return {}; }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(grid_->aCols.size())) {
      return {};
    }
    const TDBBrwColumn& col = grid_->aCols[static_cast<std::size_t>(section) + 1];
    if (role == Qt::DisplayRole) return ToUnicode(col.cHeader);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(CellAlignment(col.nAlignment));
    return {};
  }
  // aCols changed in number or order.
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  TDBBrowse* grid_;
};

// --- Accessibility: the grid is a table whose children are the cells of the current row -------

namespace {

class BrowseCellAccessible : public QAccessibleInterface {
 public:
  BrowseCellAccessible(TDBBrowse* grid, int nCol) : grid_(grid), col_(nCol) {}
  bool isValid() const override {
    return grid_ != nullptr && col_ >= 1 && col_ <= static_cast<int>(grid_->aCols.size());
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(grid_);
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    TDBBrwColumn& col = grid_->aCols[static_cast<std::size_t>(col_)];
    if (t == QAccessible::Name) return OneLine(col.cHeader);
    if (t == QAccessible::Value || t == QAccessible::Description) {
      return ToUnicode(col.DisplayText()).trimmed();
    }
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return {}; }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.readOnly = true;
    s.invisible = !isValid() || !grid_->aCols[static_cast<std::size_t>(col_)].lVisible;
    s.selected = isValid() && col_ == grid_->nColSel;
    return s;
  }

 private:
  TDBBrowse* grid_;
  int col_;
};

class BrowseAccessible : public QAccessibleWidget {
 public:
  explicit BrowseAccessible(TDBBrowse* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
  ~BrowseAccessible() override {
    for (QAccessible::Id id : cells_)
      QAccessible::deleteAccessibleInterface(id);
  }
  TDBBrowse* grid() const { return static_cast<TDBBrowse*>(widget()); }
  int childCount() const override { return static_cast<int>(grid()->aCols.size()); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    while (static_cast<int>(cells_.size()) <= index) {
      auto* cell = new BrowseCellAccessible(grid(), static_cast<int>(cells_.size()) + 1);
      cells_.push_back(QAccessible::registerAccessibleInterface(cell));
    }
    return QAccessible::accessibleInterface(cells_[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      if (QAccessible::accessibleInterface(cells_[i]) == child) return static_cast<int>(i);
    }
    return -1;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value || t == QAccessible::Description) return grid()->CurrentRowText();
    return QAccessibleWidget::text(t);
  }

 private:
  mutable std::vector<QAccessible::Id> cells_;
};

QAccessibleInterface* BrowseAccessibleFactory(const QString& key, QObject* object) {
  if (key == QLatin1String("velmor::TDBBrowse")) {
    if (auto* grid = qobject_cast<TDBBrowse*>(object)) return new BrowseAccessible(grid);
  }
  return nullptr;
}

// A cell editor: Enter saves, Esc drops.
class CellEditor : public QLineEdit {
 public:
  CellEditor(QWidget* parent, std::function<void(bool)> done)
      : QLineEdit(parent), done_(std::move(done)) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      done_(true);
      return;
    }
    if (event->key() == Qt::Key_Escape) {
      done_(false);
      return;
    }
    QLineEdit::keyPressEvent(event);
  }

 private:
  std::function<void(bool)> done_;
};

}  // namespace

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

// --- The grid
// -------------------------------------------------------------------------------------

TDBBrowse::TDBBrowse(QWidget* parent) : QAbstractScrollArea(parent) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(BrowseAccessibleFactory);
    return true;
  }();
  static_cast<void>(factoryInstalled);
  LiveGrids().push_back(this);

  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  viewport()->setAutoFillBackground(false);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

  headerModel_ = new BrowseHeaderModel(this);
  header_ = new QHeaderView(Qt::Horizontal, this);
  header_->setModel(headerModel_);
  header_->setSectionsClickable(true);
  header_->setSectionsMovable(allowColSwapping_);
  header_->setSectionResizeMode(allowColSizing_ ? QHeaderView::Interactive : QHeaderView::Fixed);
  header_->setStretchLastSection(false);
  header_->setHighlightSections(false);
  header_->setSortIndicatorShown(true);
  header_->setSortIndicator(-1, Qt::AscendingOrder);
  header_->setMinimumSectionSize(10);
  header_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header_, &QHeaderView::sectionClicked, this, [this](int s) { ClickHeader(s); });
  connect(header_, &QHeaderView::sectionMoved, this,
          [this](int l, int o, int n) { SectionMoved(l, o, n); });
  connect(header_, &QHeaderView::sectionResized, this,
          [this](int l, int o, int n) { SectionResized(l, o, n); });
  connect(header_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { HeaderMenu(p); });

  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, 0);
  bar->setSingleStep(1);
  connect(bar, &QAbstractSlider::actionTriggered, this, [this](int a) { ScrollAction(a); });
  connect(bar, &QAbstractSlider::sliderReleased, this, [this] { ScrollBoxDropped(); });
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  LayoutHeader();
}

TDBBrowse::~TDBBrowse() {
  Free();
  auto& grids = LiveGrids();
  grids.erase(std::remove(grids.begin(), grids.end(), this), grids.end());
}

// --- Binding ------------------------------------------------------------------------------------

TDBBrowse* TDBBrowse::SetDataSet(TDataSet* oNew, bool lRefresh, bool lKeepCols) {
  TDataSet* old = dataSet_;
  if (old != nullptr && old != oNew && old->oDBBrowse == this) {
    old->oDBBrowse = nullptr;
    // NOTE: nothing would tell an earlier grid still pointing at the old dataset when it
    // goes; it lets go now as well.
    ForEachGridOn(old, this, [](TDBBrowse* g) { g->SetDataSet(nullptr, true, true); });
  }
  if (oNew == nullptr) {
    dataSet_ = nullptr;
    if (lKeepCols) {
      ResetDataFields();
    } else {
      DropColumns();
    }
    cOrgFilter.clear();
    if (lRefresh) {
      UpdateColumns();
      Refresh(true);
    }
    return this;
  }
  if (old != nullptr) {
    const bool sameFields = old->FieldNames() == oNew->FieldNames();
    if (old->lOpen() && !sameFields) {
      DropColumns();
    } else {
      ResetDataFields();
    }
    if (lRefresh) viewport()->update();
  }
  dataSet_ = oNew;
  oNew->oDBBrowse = this;
  if (!oNew->lOpen()) {
    if (lRefresh) {
      UpdateColumns();
      Refresh(true);
    }
    return this;
  }
  cOrgFilter = oNew->Filter();
  BuildColumns();
  SetAutoOrder(autoOrder_);
  UpdateColumns();
  if (lRefresh) Refresh(true);
  return this;
}

void TDBBrowse::BuildColumns() {
  if (aCols.empty()) {
    for (const auto& f : dataSet_->aFields()) {
      auto col = std::make_unique<TDBBrwColumn>();
      col->cHeader = f->cDisplayName;
      col->nAlignment = f->cType == "N" ? 2 : 0;
      col->SetDataField(f.get());
      aCols.Add(std::move(col));
    }
    nColSel = 1;
    return;
  }
  // NOTE: the column list holds only TDBBrwColumn objects, so a column of another kind
  // cannot reach here.
  BindDataFields();
  for (const auto& col : aCols) {
    if (col->cHeader.empty()) col->cHeader = col->cDataField();
  }
}

void TDBBrowse::DropColumns() {
  aCols.Clear();
  nColSel = 1;
  if (headerModel_ != nullptr) headerModel_->Reset();
}

void TDBBrowse::Free() {
  TDataSet* ds = dataSet_;
  if (ds != nullptr && ds->lOpen() && ds->oParent() == nullptr && ds->oDBBrowse == this) {
    if (!cOrgFilter.empty()) {
      ds->Filter(cOrgFilter, false, false, true);
    } else if (!ds->Filter().empty()) {
      ds->Filter(std::string_view(), false, false, true);
    }
  }
  if (ds != nullptr) SetDataSet(nullptr, false);
}

void TDBBrowse::DataSetOpened(TDataSet* oDataSet) {
  SetDataSet(oDataSet);
}

void TDBBrowse::ResetDataFields() {
  for (const auto& col : aCols)
    col->ResetDataField();
  if (dataSet_ != nullptr && dataSet_->oDBBrowse == this) {
    ForEachGridOn(dataSet_, this, [](TDBBrowse* g) { g->ResetDataFields(); });
  }
}

void TDBBrowse::BindDataFields() {
  if (dataSet_ == nullptr) return;
  for (const auto& col : aCols) {
    if (col->oDataField() == nullptr && !col->cDataField().empty()) {
      col->SetDataField(dataSet_->oFieldByName(col->cDataField()));
      if (col->oDataField() == nullptr) col->SetDataField(col->cDataField());
    }
  }
}

void TDBBrowse::DataSetGone(TDataSet* oDataSet) {
  if (oDataSet == nullptr) return;
  ForEachGridOn(oDataSet, this, [](TDBBrowse* g) { g->LoseDataSet(); });
  if (dataSet_ == oDataSet) LoseDataSet();
}

void TDBBrowse::LoseDataSet() {
  for (const auto& col : aCols)
    col->ResetDataField();
  dataSet_ = nullptr;
  cOrgFilter.clear();
  nLen = 0;
  nKeyNo = 0;
  nRowSel = 1;
  SyncScrollBar();
  viewport()->update();
}

std::vector<BrowseFilter> TDBBrowse::FilterColumns() const {
  std::vector<BrowseFilter> out;
  for (const auto& col : aCols) {
    if (col->cFilter.empty() || col->oDataField() == nullptr) continue;
    out.push_back({col->oDataField(), col->cFilter, col->cFilterEval});
  }
  return out;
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

void TDBBrowse::SetRecordSelector(bool lOn) {
  recordSelector_ = lOn;
  LayoutHeader();
  viewport()->update();
}

void TDBBrowse::SetVScroll(std::optional<bool> lShow) {
  vScroll_ = lShow;
  SyncScrollBar();
}

void TDBBrowse::SetHScroll(std::optional<bool> lShow) {
  hScroll_ = lShow;
  setHorizontalScrollBarPolicy(!lShow.has_value() ? Qt::ScrollBarAsNeeded
                               : *lShow           ? Qt::ScrollBarAlwaysOn
                                                  : Qt::ScrollBarAlwaysOff);
}

void TDBBrowse::SetHeader(bool lShow) {
  headerHidden_ = !lShow;
  header_->setVisible(lShow);
  LayoutHeader();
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
    header_->resizeSection(section, col.nWidth);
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
    if (col.lVisible) x += col.nWidth;
  }
  return x;
}

int TDBBrowse::ColumnAt(int nPosX) const {
  if (nPosX < DataLeft()) return 0;
  int x = DataLeft() - horizontalScrollBar()->value();
  for (std::size_t c = 1; c <= aCols.size(); ++c) {
    const TDBBrwColumn& col = aCols[c];
    if (!col.lVisible) continue;
    if (nPosX >= x && nPosX < x + col.nWidth) return static_cast<int>(c);
    x += col.nWidth;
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
    total += col->lVisible ? col->nWidth : 0;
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
  aCols[static_cast<std::size_t>(nLogical) + 1].nWidth = std::max(10, nNewSize);
  UpdateHorizontalRange();
  viewport()->update();
}

// --- Geometry
// -------------------------------------------------------------------------------------

int TDBBrowse::nRowHeight() const {
  return fontMetrics().height() + 4;
}

int TDBBrowse::nRowCount() const {
  return std::max(1, viewport()->height() / nRowHeight());
}

int TDBBrowse::FilledLines() const {
  if (dataSet_ == nullptr || nLen < 1) return 0;
  const long long first = nKeyNo - nRowSel + 1;
  return static_cast<int>(std::clamp<long long>(nLen - first + 1, 0, nRowCount()));
}

void TDBBrowse::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  LayoutHeader();
  UpdateHorizontalRange();
  PlaceLine(false);
  SyncScrollBar();
}

void TDBBrowse::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) LayoutHeader();
  if (event->type() == QEvent::PaletteChange) viewport()->update();
}

void TDBBrowse::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void TDBBrowse::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

// --- Scroll bar
// -------------------------------------------------------------------------------------

void TDBBrowse::SyncScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  settingScroll_ = true;
  if (nLen >= 1) {
    bar->setRange(1, static_cast<int>(std::min<long long>(nLen, INT32_MAX)));
  } else {
    bar->setRange(0, 0);
  }
  bar->setPageStep(nRowCount());
  settingScroll_ = false;
  const bool needed = nLen > nRowCount();
  const bool show = vScroll_.value_or(needed);
  setVerticalScrollBarPolicy(show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TDBBrowse::SetScrollBox(long long nPos) {
  QScrollBar* bar = verticalScrollBar();
  settingScroll_ = true;
  bar->setValue(static_cast<int>(std::clamp<long long>(nPos, bar->minimum(), bar->maximum())));
  settingScroll_ = false;
}

void TDBBrowse::ScrollAction(int nAction) {
  if (settingScroll_) return;
  QScrollBar* bar = verticalScrollBar();
  switch (nAction) {
    case QAbstractSlider::SliderSingleStepAdd:
      GoDown();
      break;
    case QAbstractSlider::SliderSingleStepSub:
      GoUp();
      break;
    case QAbstractSlider::SliderPageStepAdd:
      GoPageDown();
      break;
    case QAbstractSlider::SliderPageStepSub:
      GoPageUp();
      break;
    case QAbstractSlider::SliderToMinimum:
      GoTop();
      break;
    case QAbstractSlider::SliderToMaximum:
      GoBottom();
      break;
    case QAbstractSlider::SliderMove:
      // The box follows the mouse while it is held; it counts where it is dropped.
      if (bar->isSliderDown()) return;
      ScrollBoxDropped();
      break;
    default:
      return;
  }
  // The bar shows where the dataset is, not where the action alone would put it.
  bar->setSliderPosition(
      static_cast<int>(std::clamp<long long>(nKeyNo, bar->minimum(), bar->maximum())));
}

void TDBBrowse::ScrollBoxDropped() {
  QScrollBar* bar = verticalScrollBar();
  const int pos = bar->sliderPosition();
  if (nLen < 1) return;
  if (pos <= bar->minimum()) {
    GoTop();
  } else if (pos >= bar->maximum()) {
    GoBottom();
  } else {
    GoTo(pos);
  }
  SetScrollBox(nKeyNo);
}

// --- Navigation
// -------------------------------------------------------------------------------------

void TDBBrowse::GoTop() {
  if (OnGoTop && !OnGoTop(this).IsNil()) return;
  if (dataSet_ != nullptr && dataSet_->lOpen()) dataSet_->GoTop();
}

void TDBBrowse::GoBottom() {
  if (OnGoBottom && !OnGoBottom(this).IsNil()) return;
  if (dataSet_ != nullptr && dataSet_->lOpen()) dataSet_->GoBottom();
}

void TDBBrowse::GoUp(bool lKeyboard) {
  lKeyBoard = lKeyboard;
  Skip(-1);
  lKeyBoard = false;
}

void TDBBrowse::GoDown(bool lKeyboard) {
  lKeyBoard = lKeyboard;
  Skip(1);
  lKeyBoard = false;
}

void TDBBrowse::GoPageUp(int nRows) {
  Skip(-(nRows > 0 ? nRows : nRowCount()));
}

void TDBBrowse::GoPageDown(int nRows) {
  Skip(nRows > 0 ? nRows : nRowCount());
}

void TDBBrowse::GoTo(long long nTarget, bool lEvents) {
  if (nLen < 1 || dataSet_ == nullptr || !dataSet_->lOpen()) return;
  TDataSet* ds = dataSet_;
  {
    SilentScope silent(ds);
    if (lEvents && ds->OnPreChange) ds->OnPreChange(ds, notify::kGoTo, Value(nTarget));
    KeyNo(nTarget);
    const long long now = ds->KeyNo();
    if (now != nTarget) Skip(nTarget - now);
    nKeyNo = ds->KeyNo();
    PlaceLine(false);
    if (lEvents) {
      FireChange(true);
      if (ds->OnPostChange) ds->OnPostChange(ds, notify::kGoTo, Value(nTarget), Value());
    }
  }
  Refresh(false);
}

long long TDBBrowse::Skip(long long n) {
  if (OnSkip) {
    const Value answer = OnSkip(this, Value(n));
    if (!answer.IsNil()) return answer.AsInteger();
  }
  if (dataSet_ == nullptr || !dataSet_->lOpen()) return 0;
  if (dataSet_->oDBBrowse != this) {
    LOGDEBUG("QUINTOR DBBrowse: TDataSet object is pointing to another TDBBrowse");
    return 0;
  }
  return dataSet_->nSkip(n);
}

long long TDBBrowse::KeyCount() {
  if (OnKeyCount) {
    const Value answer = OnKeyCount(this);
    if (!answer.IsNil()) return nLen = answer.AsInteger();
  }
  nLen = dataSet_ != nullptr && dataSet_->lOpen() ? dataSet_->KeyCount() : 0;
  return nLen;
}

long long TDBBrowse::KeyNo(std::optional<long long> n) {
  if (OnKeyNo) {
    const Value answer = OnKeyNo(this, n ? Value(*n) : Value());
    if (!answer.IsNil()) return nKeyNo = answer.AsInteger();
  }
  if (dataSet_ == nullptr || !dataSet_->lOpen()) return nKeyNo = 0;
  if (n) dataSet_->KeyGoto(*n);
  return nKeyNo = dataSet_->KeyNo();
}

long long TDBBrowse::BookMark(std::optional<long long> n) {
  if (OnBookMark) {
    const Value answer = OnBookMark(this, n ? Value(*n) : Value());
    if (!answer.IsNil()) return answer.AsInteger();
  }
  if (dataSet_ == nullptr || !dataSet_->lOpen()) return 0;
  if (n) dataSet_->GoTo(*n);
  return dataSet_->Recno();
}

bool TDBBrowse::IsEof() {
  if (OnEof) {
    const Value answer = OnEof(this);
    if (!answer.IsNil()) return answer.AsLogical();
  }
  return dataSet_ == nullptr || dataSet_->Eof();
}

bool TDBBrowse::IsBof() {
  if (OnBof) {
    const Value answer = OnBof(this);
    if (!answer.IsNil()) return answer.AsLogical();
  }
  return dataSet_ == nullptr || dataSet_->Bof();
}

void TDBBrowse::FireChange(bool lBookMarkChanged) {
  NotifyAccessible();
  if (OnChange) OnChange(this, lBookMarkChanged);
}

void TDBBrowse::NotifyAccessible() {
  if (!QAccessible::isActive()) return;
  QAccessibleValueChangeEvent event(this, CurrentRowText());
  QAccessible::updateAccessibility(&event);
}

void TDBBrowse::PastEof() {
  if (OnPastEof && !OnPastEof(this).IsNil()) return;
  static_cast<void>(Append(true));
}

// --- The dataset's notices
// ---------------------------------------------------------------------------

void TDBBrowse::DrawLine() {
  RedrawLine();
}

void TDBBrowse::RedrawLine() {
  const int h = nRowHeight();
  viewport()->update(QRect(0, (nRowSel - 1) * h, viewport()->width(), h));
}

void TDBBrowse::Repaint() {
  SyncScrollBar();
  viewport()->update();
}

void TDBBrowse::PlaceLine(bool lTop) {
  const int rows = nRowCount();
  if (lTop) {
    nRowSel = 1;
  } else if (nKeyNo <= rows) {
    nRowSel = static_cast<int>(std::min<long long>(nKeyNo, nRowSel));
  } else if (nLen - nKeyNo < rows) {
    nRowSel = rows - static_cast<int>(nLen - nKeyNo);
  }
  nRowSel = std::min(nRowSel, rows);
  if (nRowSel > nLen) nRowSel = static_cast<int>(std::max<long long>(nLen, 1));
  nRowSel = std::max(nRowSel, 1);
}

void TDBBrowse::Refresh(bool lTop) {
  if (dataSet_ != nullptr && dataSet_->lOpen()) {
    KeyCount();
    KeyNo();
    if (dataSet_->Eof() || nKeyNo > nLen) nKeyNo = nLen;
  } else {
    nLen = 0;
    nKeyNo = 0;
  }
  PlaceLine(lTop);
  SyncScrollBar();
  SetScrollBox(nKeyNo);
  if (isVisible()) viewport()->update();
}

void TDBBrowse::DSNavigate(int nOperation, const Value& Param1, const Value& Param2) {
  if (editor_ != nullptr) EndEdit(false);
  if (!lOnSeek) seek_.clear();
  if (dataSet_ == nullptr) return;
  TDataSet* ds = dataSet_;
  const int rows = nRowCount();
  switch (nOperation) {
    case notify::kGoTop:
      nKeyNo = 1;
      if (nLen < 1 || ds->Bof()) {
        RedrawLine();
        return;
      }
      nRowSel = 1;
      SetScrollBox(1);
      Repaint();
      FireChange(true);
      return;
    case notify::kGoBottom:
      KeyCount();
      nKeyNo = nLen;
      if (nLen < 1 || ds->Eof()) {
        RedrawLine();
        return;
      }
      nRowSel = static_cast<int>(std::min<long long>(rows, nLen));
      Repaint();
      SetScrollBox(nLen);
      FireChange(true);
      return;
    case notify::kGoTo:
    case notify::kKeyGoto:
      if (nLen < 1) return;
      Refresh(false);
      if (nOperation == notify::kKeyGoto) SetScrollBox(Param1.AsInteger());
      FireChange(true);
      return;
    case notify::kSkip: {
      const long long n = Param1.AsInteger();
      const long long moved = Param2.AsInteger();
      if (n == 1) {
        if ((nLen < 1 || ds->Eof()) && lKeyBoard) {
          lKeyBoard = false;
          PastEof();
          return;
        }
        if (moved != 0 && !ds->Eof()) {
          nKeyNo = ds->KeyNo();
          if (nRowSel < rows) ++nRowSel;
          nRowSel = static_cast<int>(std::min<long long>(nRowSel, std::max<long long>(nLen, 1)));
          SetScrollBox(nKeyNo);
          lKeyBoard = false;
          Repaint();
          FireChange(true);
        } else {
          SetScrollBox(nLen);
          const bool fromKeys = lKeyBoard;
          lKeyBoard = false;
          RedrawLine();
          if (fromKeys) PastEof();
        }
        return;
      }
      if (nLen < 1) return;
      if (moved == 0) {
        RedrawLine();
        return;
      }
      const int filledBefore = FilledLines();
      nKeyNo = ds->KeyNo();
      if (n == -1) {
        if (nRowSel > 1) --nRowSel;
        SetScrollBox(nKeyNo);
      } else if (n < -1) {
        if (-moved < -n) {
          // The top was reached.
          nRowSel = 1;
          SetScrollBox(1);
        } else {
          PlaceLine(false);
          SetScrollBox(nKeyNo);
        }
      } else if (moved < n && nRowSel + moved <= filledBefore) {
        // The end was reached on this screen: the highlight moves down onto it.
        nRowSel += static_cast<int>(moved);
        SetScrollBox(nLen);
      } else {
        PlaceLine(false);
        SetScrollBox(nKeyNo);
      }
      Repaint();
      FireChange(true);
      return;
    }
    case notify::kSearch:
    case notify::kLocate:
      if (Param2.AsLogical()) {
        Refresh(false);
      } else {
        RedrawLine();
      }
      return;
    case notify::kRedraw:
      if (Param1.AsLogical()) {
        Refresh(false);
      } else {
        RedrawLine();
      }
      return;
    case notify::kAppended:
      nRowSel = std::min(FilledLines() + 1, rows);
      Refresh(false);
      return;
    case notify::kDeleted: {
      {
        SilentScope silent(ds);
        while (ds->Deleted() && Settings().lDeleted && !ds->Eof())
          ds->Skip(1, false);
        if (ds->Eof()) ds->GoBottom(false);
      }
      Refresh(false);
      return;
    }
    case notify::kRowChanged:
    case notify::kCurrentRefreshed:
      RedrawLine();
      return;
    case notify::kRowsReplaced:
    case notify::kRefreshedTop:
      Refresh(true);
      return;
    case notify::kRefreshed:
      Refresh(false);
      return;
    default:
      return;
  }
}

// --- Operations
// ---------------------------------------------------------------------------------------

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

bool TDBBrowse::CanWrite() const {
  return dataSet_ != nullptr && dataSet_->lOpen() && !dataSet_->IsReadOnly();
}

bool TDBBrowse::Delete(bool lKeyboard) {
  if (lKeyboard && !lAllowDelete) return false;
  if (!CanWrite()) return false;
  if (OnDelete) {
    const Value answer = OnDelete(this);
    if (answer.IsLogical() && !answer.AsLogical()) return false;
  }
  // NOTE: a delete the dataset refused is not reported as done, and nothing moved.
  if (!dataSet_->Delete()) return false;
  FireChange(true);
  return true;
}

bool TDBBrowse::Edit(bool /*lKeyboard*/) {
  if (!CanWrite() || dataSet_->Recno() == 0 || nLen < 1) return false;
  if (OnEdit) {
    const Value answer = OnEdit(this);
    if (answer.IsLogical() && !answer.AsLogical()) return false;
  }
  if (lAutoSave && !dataSet_->lOnEdit() && !dataSet_->Edit()) return false;
  nEditMode = 1;
  StartCellEdit();
  return true;
}

bool TDBBrowse::Append(bool lKeyboard) {
  if (lKeyboard && !lAllowAppend) return false;
  if (!CanWrite()) return false;
  if (OnAppend) {
    const Value answer = OnAppend(this);
    if (answer.IsLogical() && !answer.AsLogical()) return false;
  }
  if (lAutoSave && !dataSet_->AddNew()) return false;
  nEditMode = 2;
  StartCellEdit();
  viewport()->update();
  return true;
}

bool TDBBrowse::Insert(bool lKeyboard) {
  if (lKeyboard && !lAllowInsert) return false;
  if (!CanWrite()) return false;
  if (OnInsert) {
    const Value answer = OnInsert(this);
    if (answer.IsLogical() && !answer.AsLogical()) return false;
  }
  if (lAutoSave && !dataSet_->AddNew()) return false;
  nEditMode = 3;
  StartCellEdit();
  viewport()->update();
  return true;
}

void TDBBrowse::StartCellEdit() {
  if (!IsDisplayed(nColSel)) return;
  TDBBrwColumn& col = aCols[static_cast<std::size_t>(nColSel)];
  if (col.nEditType <= 0 || col.oDataField() == nullptr) return;
  delete editor_;
  editor_ = new CellEditor(viewport(), [this](bool save) {
    QMetaObject::invokeMethod(
        this, [this, save] { EndEdit(save); }, Qt::QueuedConnection);
  });
  const int h = nRowHeight();
  editor_->setGeometry(ColumnLeft(nColSel), (nRowSel - 1) * h, col.nWidth, h);
  const Value v = nEditMode >= 2 ? col.oDataField()->GetValue() : col.GetValue();
  editor_->setText(v.IsNil() ? QString() : ToUnicode(AllTrim(TOSTRING(v, std::string_view()))));
  editor_->show();
  editor_->setFocus();
}

void TDBBrowse::EndEdit(bool lSave) {
  QLineEdit* editor = editor_;
  editor_ = nullptr;
  const int mode = nEditMode;
  nEditMode = 0;
  QString text;
  if (editor != nullptr) {
    text = editor->text();
    editor->hide();
    editor->deleteLater();
    setFocus();
  }
  if (mode == 0 || dataSet_ == nullptr) return;
  if (!lSave) {
    if (lAutoSave && dataSet_->lOnEdit()) dataSet_->Cancel();
    viewport()->update();
    return;
  }
  if (editor != nullptr && IsDisplayed(nColSel)) {
    TDataField* field = aCols[static_cast<std::size_t>(nColSel)].oDataField();
    if (field != nullptr) {
      bool ok = true;
      const std::string bytes = FromUnicode(text, &ok);
      if (field->cType == "N") {
        field->SetValue(Value(text.trimmed().toDouble()));
      } else if (ok) {
        field->SetValue(Value(bytes));
      }
    }
  }
  if (!lAutoSave || !dataSet_->lOnEdit()) return;
  if (dataSet_->Update() && mode >= 2) FireChange(true);
  viewport()->update();
}

void TDBBrowse::SetFilter(int nColumn) {
  if (dataSet_ == nullptr || !dataSet_->lOpen()) return;
  TDataSet* ds = dataSet_;
  lOnFilter = true;
  if (cOrgFilter.empty()) cOrgFilter = ds->Filter();
  const std::string base = cOrgFilter;
  const std::string combined = ds->GetFilterExp(this);
  const std::string text = combined.empty() ? base : combined;
  ds->Filter(text, false, false, true);
  const bool failed = !combined.empty() && ds->Filter() != text;
  if (failed) {
    QApplication::beep();
    if (nColumn >= 1 && nColumn <= static_cast<int>(aCols.size())) {
      aCols[static_cast<std::size_t>(nColumn)].cFilter.clear();
    }
    ds->Filter(base, false, false, true);
  }
  cOrgFilter = base;
  if (OnFilterChange) OnFilterChange(this);
  FireChange(true);
  ds->GoTop(false);
  Refresh(true);
  ds->UpdateControls();
  lOnFilter = false;
}

// --- Input
// ----------------------------------------------------------------------------------------------

void TDBBrowse::SetColSel(int nCol) {
  if (nCol == nColSel || !IsDisplayed(nCol)) return;
  nColSel = nCol;
  EnsureColumnVisible(nCol);
  viewport()->update();
  FireChange(false);
}

void TDBBrowse::MoveColumn(int nDelta, bool lToEnd) {
  const int count = static_cast<int>(aCols.size());
  int target = nColSel;
  if (lToEnd) {
    for (int c = nDelta < 0 ? 1 : count; c >= 1 && c <= count; c -= nDelta) {
      if (IsDisplayed(c)) {
        target = c;
        break;
      }
    }
  } else {
    for (int c = nColSel + nDelta; c >= 1 && c <= count; c += nDelta) {
      if (IsDisplayed(c)) {
        target = c;
        break;
      }
    }
  }
  SetColSel(target);
}

void TDBBrowse::EnsureColumnVisible(int nCol) {
  if (!IsDisplayed(nCol)) return;
  QScrollBar* bar = horizontalScrollBar();
  const int left = ColumnLeft(nCol) + bar->value() - DataLeft();
  const int width = aCols[static_cast<std::size_t>(nCol)].nWidth;
  const int room = std::max(0, viewport()->width() - DataLeft());
  if (left < bar->value()) {
    bar->setValue(left);
  } else if (left + width > bar->value() + room) {
    bar->setValue(std::min(left, left + width - room));
  }
}

void TDBBrowse::keyPressEvent(QKeyEvent* event) {
  if (editor_ != nullptr || DisplayedCount() == 0 || dataSet_ == nullptr) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool ctrl = mods.testFlag(Qt::ControlModifier);
  const bool shift = mods.testFlag(Qt::ShiftModifier);
  switch (event->key()) {
    case Qt::Key_Up:
      GoUp();
      break;
    case Qt::Key_Down:
      GoDown(true);
      break;
    case Qt::Key_PageUp:
      if (ctrl) {
        GoTop();
      } else {
        GoPageUp();
      }
      break;
    case Qt::Key_PageDown:
      if (ctrl) {
        GoBottom();
      } else {
        GoPageDown();
      }
      break;
    case Qt::Key_Home:
      GoTop();
      break;
    case Qt::Key_End:
      GoBottom();
      break;
    case Qt::Key_Left:
      MoveColumn(-1, ctrl);
      break;
    case Qt::Key_Right:
      MoveColumn(1, ctrl);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (ctrl || shift || !lAllowEdit) {
        event->ignore();
        return;
      }
      if (nMarqueeStyle == 5 || nMarqueeStyle == 6) {
        static_cast<void>(Edit(true));
      } else if (IsDisplayed(nColSel) && aCols[static_cast<std::size_t>(nColSel)].nEditType > 0) {
        static_cast<void>(Edit(true));
      }
      break;
    case Qt::Key_Insert:
      if (ctrl || shift || !lAllowInsert) {
        event->ignore();
        return;
      }
      static_cast<void>(Insert(true));
      break;
    case Qt::Key_Delete:
      if (ctrl || shift || !lAllowDelete) {
        event->ignore();
        return;
      }
      static_cast<void>(Delete(true));
      break;
    case Qt::Key_Backspace:
      if (!OnSeek) {
        event->ignore();
        return;
      }
      if (!seek_.empty()) seek_.pop_back();
      lOnSeek = true;
      OnSeek(this, seek_);
      lOnSeek = false;
      break;
    default: {
      const QString typed = event->text();
      const bool printable = !typed.isEmpty() && typed.at(0).isPrint() && !ctrl;
      if (!printable) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
      }
      const bool editable =
          IsDisplayed(nColSel) && aCols[static_cast<std::size_t>(nColSel)].nEditType > 0;
      if (lFastEdit && lAllowEdit && editable) {
        if (Edit(true) && editor_ != nullptr) editor_->setText(typed);
      } else if (OnSeek) {
        seek_ += FromUnicode(typed);
        lOnSeek = true;
        OnSeek(this, seek_);
        lOnSeek = false;
      } else {
        event->ignore();
        return;
      }
      break;
    }
  }
  event->accept();
}

void TDBBrowse::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (editor_ != nullptr) EndEdit(false);
  if (dataSet_ == nullptr || DisplayedCount() == 0) return;
  const QPoint pos = event->position().toPoint();
  const int line = pos.y() / nRowHeight() + 1;
  if (line < 1 || line > FilledLines()) return;
  const int flags = static_cast<int>(event->modifiers());
  const bool onSelector = pos.x() < DataLeft();
  if (event->button() == Qt::RightButton) {
    if (onSelector && oRecSel.OnRClick) oRecSel.OnRClick(&oRecSel, flags, pos.x(), pos.y());
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  MoveToLine(line);
  if (onSelector) {
    Value answer;
    if (oRecSel.OnClick) answer = oRecSel.OnClick(&oRecSel, flags, pos.x(), pos.y());
    if (answer.IsNil() && OnClick) OnClick(this, flags, 0, line);
    return;
  }
  const int col = ColumnAt(pos.x());
  if (col == 0) return;
  SetColSel(col);
  TDBBrwColumn* column = &aCols[static_cast<std::size_t>(col)];
  Value answer;
  if (column->OnDataClick) answer = column->OnDataClick(column, flags, pos.x(), pos.y());
  if (answer.IsNil() && OnClick) OnClick(this, flags, col, line);
}

void TDBBrowse::MoveToLine(int nLine) {
  if (nLine == nRowSel) return;
  // The dataset moves; its notice moves the highlight and fires OnChange.
  Skip(nLine - nRowSel);
  nRowSel = nLine;
  viewport()->update();
}

void TDBBrowse::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || dataSet_ == nullptr || DisplayedCount() == 0) return;
  const QPoint pos = event->position().toPoint();
  const int line = pos.y() / nRowHeight() + 1;
  if (line < 1 || line > FilledLines()) return;
  // Normally the press before it has moved there already.
  MoveToLine(line);
  const int flags = static_cast<int>(event->modifiers());
  if (pos.x() < DataLeft()) {
    Value answer;
    if (oRecSel.OnDblClick) answer = oRecSel.OnDblClick(&oRecSel, flags, pos.x(), pos.y());
    if (answer.IsNil() && OnDblClick) OnDblClick(this, flags, 0, line);
    return;
  }
  const int col = ColumnAt(pos.x());
  if (col == 0) return;
  TDBBrwColumn* column = &aCols[static_cast<std::size_t>(col)];
  if (lAllowEdit && (nMarqueeStyle == 5 || nMarqueeStyle == 6)) {
    static_cast<void>(Edit(false));
    return;
  }
  if (lAllowEdit && column->nEditType > 0) {
    static_cast<void>(Edit(false));
    return;
  }
  Value answer;
  if (column->OnDataDblClick) answer = column->OnDataDblClick(column, flags, pos.x(), pos.y());
  if (answer.IsNil() && OnDblClick) OnDblClick(this, flags, col, line);
}

void TDBBrowse::wheelEvent(QWheelEvent* event) {
  if (dataSet_ == nullptr || DisplayedCount() == 0) {
    event->ignore();
    return;
  }
  wheelRest_ += event->angleDelta().y();
  const bool page = event->buttons().testFlag(Qt::MiddleButton);
  while (wheelRest_ >= 120) {
    wheelRest_ -= 120;
    if (page) {
      GoPageUp();
    } else {
      GoUp();
    }
  }
  while (wheelRest_ <= -120) {
    wheelRest_ += 120;
    if (page) {
      GoPageDown();
    } else {
      GoDown();
    }
  }
  event->accept();
}

// --- Painting
// -----------------------------------------------------------------------------------------

QString TDBBrowse::CellText(int nLine, int nCol) {
  if (dataSet_ == nullptr || !dataSet_->lOpen() || nCol < 1 ||
      nCol > static_cast<int>(aCols.size()) || nLine < 1 || nLine > FilledLines()) {
    return {};
  }
  TDBBrwColumn& col = aCols[static_cast<std::size_t>(nCol)];
  if (nLine == nRowSel) return ToUnicode(col.DisplayText());
  SilentScope silent(dataSet_);
  const long long mark = BookMark();
  QString text;
  if (Skip(nLine - nRowSel) == nLine - nRowSel) text = ToUnicode(col.DisplayText());
  BookMark(mark);
  return text;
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

void TDBBrowse::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  const QPalette& pal = palette();
  const QRect dirty = event->rect();
  p.fillRect(dirty, pal.base());
  const int h = nRowHeight();
  const int lines = nRowCount();
  const int width = viewport()->width();
  const int selW = DataLeft();
  if (selW > 0) p.fillRect(QRect(0, 0, selW, viewport()->height()), pal.button());

  TDataSet* ds = dataSet_;
  if (ds == nullptr || !ds->lOpen() || nLen < 1 || DisplayedCount() == 0) return;
  // NOTE: at the end position (after a search that found nothing, say) no row is current,
  // but the rows are all still there: the last ones are shown, none highlighted, rather
  // than an empty grid that looks as if the contacts were gone.
  const bool atEnd = ds->Eof();
  if (atEnd && ds->RecCount() < 1) return;

  // Which columns cross the viewport, once for all lines.
  struct Cell {
    TDBBrwColumn* col;
    int index;
    int x;
  };
  std::vector<Cell> cells;
  int x = selW - horizontalScrollBar()->value();
  for (std::size_t c = 1; c <= aCols.size(); ++c) {
    TDBBrwColumn& col = aCols[c];
    if (!col.lVisible) continue;
    if (x + col.nWidth > selW && x < width) cells.push_back({&col, static_cast<int>(c), x});
    x += col.nWidth;
  }
  const int dataRight = std::min(width, x);

  const bool rowMarquee = nMarqueeStyle == 5 || nMarqueeStyle == 6;
  const QPen gridPen(pal.color(QPalette::Mid));
  const QPen textPen(pal.color(QPalette::Text));
  const QPen highPen(pal.color(QPalette::HighlightedText));
  const QBrush highBrush = pal.brush(QPalette::Highlight);

  auto drawRow = [&](int line, bool current) {
    const int y = (line - 1) * h;
    if (y > dirty.bottom() || y + h <= dirty.top()) return;
    p.setClipRect(QRect(selW, y, width - selW, h));
    for (const Cell& cell : cells) {
      const QRect r(cell.x, y, cell.col->nWidth, h);
      const bool high = current && (rowMarquee || cell.index == nColSel);
      if (high) p.fillRect(r, highBrush);
      p.setPen(high ? highPen : textPen);
      p.drawText(r.adjusted(kCellPadding, 0, -kCellPadding, 0),
                 CellAlignment(cell.col->nAlignment) | Qt::TextSingleLine,
                 ToUnicode(cell.col->DisplayText()));
      p.setPen(gridPen);
      p.drawLine(r.right(), y, r.right(), y + h - 1);
    }
    p.setPen(gridPen);
    p.drawLine(selW, y + h - 1, dataRight - 1, y + h - 1);
    p.setClipping(false);
    if (selW > 0) {
      const QRect sel(0, y, selW, h);
      p.setPen(pal.color(QPalette::Mid));
      p.drawLine(sel.left(), sel.bottom(), sel.right(), sel.bottom());
      p.drawLine(sel.right(), sel.top(), sel.right(), sel.bottom());
      QString mark;
      if (oRecSel.OnGetData) {
        const Value given = oRecSel.OnGetData(&oRecSel, std::string(), Value(), current);
        if (given.IsText()) mark = ToUnicode(given.AsText());
      }
      if (!mark.isEmpty()) {
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(sel, Qt::AlignCenter, mark);
      } else if (current && (nEditMode == 2 || nEditMode == 3)) {
        p.setPen(pal.color(QPalette::Highlight));
        p.drawText(sel, Qt::AlignCenter, QStringLiteral("*"));
      } else if (current && oRecSel.lRecordPointer) {
        const int cx = sel.center().x();
        const int cy = sel.center().y();
        const int s = std::max(3, h / 4);
        const QPolygon arrow(
            {QPoint(cx - s / 2, cy - s), QPoint(cx - s / 2, cy + s), QPoint(cx + s / 2 + 1, cy)});
        p.setPen(Qt::NoPen);
        p.setBrush(highBrush);
        p.drawPolygon(arrow);
        p.setBrush(Qt::NoBrush);
      }
    }
  };

  // Walk from the current row over the visible lines only, silently, and come back.
  SilentScope silent(ds);
  const long long mark = BookMark();
  int current = std::clamp(nRowSel, 1, lines);
  if (atEnd) {
    ds->GoBottom(false);
    current = static_cast<int>(std::min<long long>(lines, nLen));
  }
  long long back = 0;
  if (current > 1) back = -Skip(-(current - 1));
  if (back < current - 1) {
    // Fewer rows precede than the line says: the first row goes on line 1.
    current = static_cast<int>(back) + 1;
    if (!atEnd) nRowSel = current;
  }
  for (int line = 1;; ++line) {
    drawRow(line, !atEnd && line == current);
    if (line >= lines || Skip(1) != 1) break;
  }
  BookMark(mark);
}

}  // namespace velmor
