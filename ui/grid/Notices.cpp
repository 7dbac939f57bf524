// How the grid follows what its dataset announces after a move or change.

#include <algorithm>
#include <optional>

#include "core/Settings.h"
#include "data/dataset/DataSet.h"
#include "ui/grid/DBBrowse.h"
#include "ui/grid/GridParts.h"
#include "ui/grid/PacedUpdate.h"

namespace velmor {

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
  } else {
    // The current row stays on its line where the rows allow: never below its own number
    // (the rows above it would run out), and low enough that the rows after it fill the
    // grid, so a row that moved in a new read is drawn with the rows above it.
    nRowSel = static_cast<int>(std::min<long long>(nKeyNo, nRowSel));
    if (nLen - nKeyNo < rows) {
      const long long filled = std::min<long long>(nKeyNo, rows - (nLen - nKeyNo));
      nRowSel = static_cast<int>(std::max<long long>(nRowSel, filled));
    }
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
  // Rows arriving move nothing: a cell being edited and a name being typed go on.
  if (nOperation == notify::kRowsArrived) {
    if (dataSet_ != nullptr) FollowRowsArrived();
    return;
  }
  if (editor_ != nullptr) EndEdit(false);
  // Any other move ends a typed search; through EndSeek, so the window hears of it.
  if (!lOnSeek && !seek_.empty()) EndSeek();
  if (dataSet_ == nullptr) return;
  switch (nOperation) {
    case notify::kGoTop:
      return FollowTop();
    case notify::kGoBottom:
      return FollowBottom();
    case notify::kGoTo:
      return FollowGoTo(std::nullopt);
    case notify::kKeyGoto:
      return FollowGoTo(notify::KeyGoto::Read(Param1, Param2).nKeyNo);
    case notify::kSkip:
      return FollowSkip(notify::Skip::Read(Param1, Param2));
    case notify::kSearch:
      return RefreshOrRedrawLine(notify::Search::Read(Param1, Param2).lFound);
    case notify::kLocate:
      return RefreshOrRedrawLine(notify::Locate::Read(Param1, Param2).lFound);
    case notify::kRedraw:
      return RefreshOrRedrawLine(notify::Redraw::Read(Param1, Param2).lRefresh);
    case notify::kAppended:
      return FollowAppended();
    case notify::kDeleted:
      return FollowDeleted();
    case notify::kRowChanged:
    case notify::kCurrentRefreshed:
      return RedrawLine();
    case notify::kRowsReplaced:
    case notify::kRefreshedTop:
      return Refresh(true);
    case notify::kRefreshed:
      return Refresh(false);
    default:
      return;
  }
}

void TDBBrowse::FollowTop() {
  nKeyNo = 1;
  if (nLen < 1 || dataSet_->Bof()) {
    RedrawLine();
    return;
  }
  nRowSel = 1;
  SetScrollBox(1);
  Repaint();
  FireChange(true);
}

void TDBBrowse::FollowBottom() {
  TDataSet* ds = dataSet_;
  const int rows = nRowCount();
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
}

void TDBBrowse::FollowGoTo(std::optional<long long> nKeyNoAsked) {
  if (nLen < 1) return;
  Refresh(false);
  if (nKeyNoAsked) SetScrollBox(*nKeyNoAsked);
  FireChange(true);
}

void TDBBrowse::FollowSkip(const notify::Skip& skip) {
  if (skip.nAsked == 1) {
    FollowStepDown(skip.nMoved);
    return;
  }
  if (nLen < 1) return;
  if (skip.nMoved == 0) {
    RedrawLine();
    return;
  }
  const int filledBefore = FilledLines();
  nKeyNo = dataSet_->KeyNo();
  PlaceAfterSkip(skip, filledBefore);
  Repaint();
  FireChange(true);
}

void TDBBrowse::FollowStepDown(long long nMoved) {
  TDataSet* ds = dataSet_;
  const int rows = nRowCount();
  if ((nLen < 1 || ds->Eof()) && lKeyBoard) {
    lKeyBoard = false;
    PastEof();
    return;
  }
  if (nMoved != 0 && !ds->Eof()) {
    nKeyNo = ds->KeyNo();
    if (nRowSel < rows) ++nRowSel;
    nRowSel = static_cast<int>(std::min<long long>(nRowSel, std::max<long long>(nLen, 1)));
    SetScrollBox(nKeyNo);
    lKeyBoard = false;
    Repaint();
    FireChange(true);
    return;
  }
  SetScrollBox(nLen);
  const bool fromKeys = lKeyBoard;
  lKeyBoard = false;
  RedrawLine();
  if (fromKeys) PastEof();
}

void TDBBrowse::PlaceAfterSkip(const notify::Skip& skip, int nFilledBefore) {
  const long long n = skip.nAsked;
  const long long moved = skip.nMoved;
  if (n == -1) {
    if (nRowSel > 1) --nRowSel;
    SetScrollBox(nKeyNo);
  } else if (n < -1 && -moved < -n) {
    // The top was reached.
    nRowSel = 1;
    SetScrollBox(1);
  } else if (n > -1 && moved < n && nRowSel + moved <= nFilledBefore) {
    // The end was reached on this screen: the highlight moves down onto it.
    nRowSel += static_cast<int>(moved);
    SetScrollBox(nLen);
  } else {
    PlaceLine(false);
    SetScrollBox(nKeyNo);
  }
}

void TDBBrowse::RefreshOrRedrawLine(bool lRefresh) {
  if (lRefresh) {
    Refresh(false);
  } else {
    RedrawLine();
  }
}

void TDBBrowse::FollowAppended() {
  nRowSel = std::min(FilledLines() + 1, nRowCount());
  Refresh(false);
}

void TDBBrowse::FollowRowsArrived() {
  const bool filled = FilledLines() == nRowCount();
  KeyCount();
  // NOTE: the count follows every block, the scroll bar a few times a second: painting it
  // again at every block took as long as reading the rows, and a key pressed meanwhile
  // waited for it. The read's end shows at once.
  if (arrivingBar_ == nullptr) {
    arrivingBar_ =
        std::make_unique<PacedUpdate>(this, kArrivingPaceMs, [this] { SyncScrollBar(); });
  }
  if (dataSet_->lReading()) {
    arrivingBar_->Request();
  } else {
    arrivingBar_->Now();
  }
  // Lines below the last row held fill only while the screen is not full yet.
  if (!filled && isVisible()) viewport()->update();
}

void TDBBrowse::FollowDeleted() {
  TDataSet* ds = dataSet_;
  {
    ScopedValue silent(ds->lUpdLinked, false);  // the grid's own walk is not announced
    while (ds->Deleted() && Settings().lDeleted && !ds->Eof())
      ds->Skip(1, false);
    if (ds->Eof()) ds->GoBottom(false);
  }
  Refresh(false);
}

}  // namespace velmor
