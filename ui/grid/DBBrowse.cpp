#include "ui/grid/DBBrowse.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

#include "data/dataset/DataField.h"
#include "data/dataset/DataSet.h"
#include "ui/grid/GridParts.h"
#include "ui/grid/PacedUpdate.h"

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

}  // namespace

TDBBrowse::TDBBrowse(QWidget* parent) : QAbstractScrollArea(parent) {
  InstallGridAccessibility();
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

// --- Settings and geometry ---------------------------------------------------------------------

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
  // The growing column's room follows the grid's width.
  if (!growField_.empty()) UpdateColumns();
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
  AnnounceCurrentCell();
}

void TDBBrowse::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

// --- Filter bar --------------------------------------------------------------------------------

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

}  // namespace velmor
