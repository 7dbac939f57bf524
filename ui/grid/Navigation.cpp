// Every move of the grid goes through its dataset (or the handler that replaces the
// dataset operation); the dataset's notice then moves the highlight. The vertical scroll bar
// stands for key positions.

#include <QScrollBar>
#include <algorithm>
#include <cstdint>

#include "core/Log.h"
#include "data/dataset/DataSet.h"
#include "ui/grid/DBBrowse.h"
#include "ui/grid/GridParts.h"

namespace velmor {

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
    ScopedValue silent(ds->lUpdLinked, false);  // the grid's own walk is not announced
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

void TDBBrowse::PastEof() {
  if (OnPastEof && !OnPastEof(this).IsNil()) return;
  static_cast<void>(Append(true));
}

}  // namespace velmor
