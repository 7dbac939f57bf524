// Keys, clicks and the wheel: each becomes a move of the dataset, a change of the current
// column or one of the grid's operations.

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "core/Cp1252.h"
#include "ui/grid/DBBrowse.h"

namespace velmor {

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
  const int width = ShownWidth(aCols[static_cast<std::size_t>(nCol)]);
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
  KeyAnswer answer = MoveKey(event->key(), ctrl, shift) ? KeyAnswer::kTaken
                                                        : CommandKey(event->key(), ctrl, shift);
  if (answer == KeyAnswer::kNotOurs) answer = TypedKey(event->text(), ctrl);
  switch (answer) {
    case KeyAnswer::kTaken:
      event->accept();
      return;
    case KeyAnswer::kRefused:
      event->ignore();
      return;
    case KeyAnswer::kNotOurs:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
}

bool TDBBrowse::MoveKey(int nKey, bool lCtrl, bool lShift) {
  switch (nKey) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      if (lShift) {
        BeginSelection();
        // NOTE: selecting down past the last row must not ask for a new one.
        if (nKey == Qt::Key_Down) {
          GoDown(false);
        } else {
          static_cast<void>(StepKey(nKey, lCtrl));
        }
        SelectRun(lCtrl);
        return true;
      }
      ClearSelection();
      break;
    default:
      break;
  }
  return StepKey(nKey, lCtrl);
}

bool TDBBrowse::StepKey(int nKey, bool lCtrl) {
  switch (nKey) {
    case Qt::Key_Up:
      GoUp();
      return true;
    case Qt::Key_Down:
      GoDown(true);
      return true;
    case Qt::Key_PageUp:
      if (lCtrl) {
        GoTop();
      } else {
        GoPageUp();
      }
      return true;
    case Qt::Key_PageDown:
      if (lCtrl) {
        GoBottom();
      } else {
        GoPageDown();
      }
      return true;
    case Qt::Key_Home:
      GoTop();
      return true;
    case Qt::Key_End:
      GoBottom();
      return true;
    case Qt::Key_Left:
      MoveColumn(-1, lCtrl);
      return true;
    case Qt::Key_Right:
      MoveColumn(1, lCtrl);
      return true;
    default:
      return false;
  }
}

TDBBrowse::KeyAnswer TDBBrowse::CommandKey(int nKey, bool lCtrl, bool lShift) {
  switch (nKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (lCtrl || lShift || !lAllowEdit) return KeyAnswer::kRefused;
      if (RowMarquee() || CurrentColumnEditable()) static_cast<void>(Edit(true));
      return KeyAnswer::kTaken;
    case Qt::Key_Insert:
      if (lCtrl || lShift || !lAllowInsert) return KeyAnswer::kRefused;
      static_cast<void>(Insert(true));
      return KeyAnswer::kTaken;
    case Qt::Key_Delete:
      if (lCtrl || lShift || !lAllowDelete) return KeyAnswer::kRefused;
      static_cast<void>(Delete(true));
      return KeyAnswer::kTaken;
    case Qt::Key_Backspace:
      if (!OnSeek) return KeyAnswer::kRefused;
      if (seek_.empty()) return KeyAnswer::kTaken;
      seek_.pop_back();
      // Nothing left to find: searching for "" would jump to the first row.
      if (seek_.empty()) {
        EndSeek();
      } else {
        RunSeek();
      }
      return KeyAnswer::kTaken;
    case Qt::Key_Escape:
      // Only a running search takes Esc; otherwise it is the window's.
      if (seek_.empty()) return KeyAnswer::kNotOurs;
      EndSeek();
      return KeyAnswer::kTaken;
    default:
      return KeyAnswer::kNotOurs;
  }
}

TDBBrowse::KeyAnswer TDBBrowse::TypedKey(const QString& cTyped, bool lCtrl) {
  const bool printable = !cTyped.isEmpty() && cTyped.at(0).isPrint() && !lCtrl;
  if (!printable) return KeyAnswer::kNotOurs;
  if (lFastEdit && lAllowEdit && CurrentColumnEditable()) {
    if (Edit(true) && editor_ != nullptr) editor_->setText(cTyped);
    return KeyAnswer::kTaken;
  }
  if (!OnSeek) return KeyAnswer::kRefused;
  seek_ += FromUnicode(cTyped);
  RunSeek();
  return KeyAnswer::kTaken;
}

void TDBBrowse::RunSeek() {
  if (seekPause_ == nullptr) {
    seekPause_ = new QTimer(this);
    seekPause_->setSingleShot(true);
    connect(seekPause_, &QTimer::timeout, this, [this] { EndSeek(); });
  }
  seekPause_->start(nSeekPauseMs);
  lOnSeek = true;
  OnSeek(this, seek_);
  lOnSeek = false;
}

void TDBBrowse::EndSeek() {
  if (seekPause_ != nullptr) seekPause_->stop();
  seek_.clear();
  if (OnSeekEnd) OnSeekEnd(this);
}

bool TDBBrowse::CurrentColumnEditable() const {
  return IsDisplayed(nColSel) && aCols[static_cast<std::size_t>(nColSel)].nEditType > 0;
}

bool TDBBrowse::RowMarquee() const {
  return nMarqueeStyle == 5 || nMarqueeStyle == 6;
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
  const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
  const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
  if (shift || ctrl) BeginSelection();
  MoveToLine(line);
  if (shift) {
    SelectRun(ctrl);
  } else if (ctrl) {
    ToggleCurrent();
  } else {
    ClearSelection();
  }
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
  if (lAllowEdit && RowMarquee()) {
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

}  // namespace velmor
