#include "report/PreviewPage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "core/Platform.h"
#include "report/PreviewArt.h"
#include "report/Printer.h"

namespace velmor {

namespace {

// Nearest whole number, halves away from zero.
int R(double v) {
  return static_cast<int>(std::round(v));
}

constexpr int kMargin = 30;  // pane left around the page, pixels
constexpr int kStep = 20;    // arrow-key scroll, pixels
constexpr int kBigStep = 100;

}  // namespace

TPreviewPage::TPreviewPage(TPrinter* oPrinter_, QWidget* parent)
    : QAbstractScrollArea(parent), oPrinter(oPrinter_) {
  // The pane colour of the desktop's inactive window borders: a quiet grey around the page.
  nClrPane = palette().color(QPalette::Mid);
  setFrameShape(QFrame::StyledPanel);  // the view has a border
  setFocusPolicy(Qt::StrongFocus);     // and takes the focus by tab and click
  // NOTE: every pixel is painted in paintEvent, so the background is never erased first
  // (no flicker while paging or zooming).
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setMouseTracking(true);
  horizontalScrollBar()->setSingleStep(kStep);
  verticalScrollBar()->setSingleStep(kStep);

  if (oPrinter != nullptr) {
    const auto res = oPrinter->Resolution();
    if (res[0] > 0 && res[1] > 0)
      aPrinterRes = {static_cast<int>(res[0]), static_cast<int>(res[1])};
    // Tenths of a millimetre to pixels of a 96-dpi screen.
    const auto offset = oPrinter->PhysicalOffset();
    nOffsetX100 = offset[0] * 96.0 / 254.0;
    nOffsetY100 = offset[1] * 96.0 / 254.0;
  }
  UpdateCursor(false);
}

void TPreviewPage::SetEmf(const TEnhMetaFile* oEmf) {
  if (oEmf == nullptr) return;
  emf_ = oEmf;
  lLandScape = oEmf->nMmsHeight < oEmf->nMmsWidth;
  const double shorter = std::min(oEmf->nMmsWidth, oEmf->nMmsHeight);
  const double longer = std::max(oEmf->nMmsWidth, oEmf->nMmsHeight);
  nAspectRatio = longer > 0 ? shorter / longer : 1.0;
  nEmfHorz100 = oEmf->nWidth() * 96.0 / aPrinterRes[0];
  nEmfVert100 = oEmf->nHeight() * 96.0 / aPrinterRes[1];
  Layout(std::nullopt);
  viewport()->update();
}

void TPreviewPage::SetZoomFactor(int nZoom) {
  zoom_ = nZoom;
  fit_ = kFitNone;
  Layout(std::nullopt);
  viewport()->update();
}

void TPreviewPage::SetFitInPage(int nFit) {
  fit_ = nFit;
  Layout(std::nullopt);
  viewport()->update();
}

int TPreviewPage::nClientLeft() const {
  return -horizontalScrollBar()->value();
}

int TPreviewPage::nClientTop() const {
  return -verticalScrollBar()->value();
}

QRect TPreviewPage::PageRect() const {
  return {nEmfLeft + nClientLeft(), nEmfTop + nClientTop(), nEmfWidth, nEmfHeight};
}

std::optional<TPreviewPage::Anchor> TPreviewPage::AnchorAt(std::optional<QPoint> point) const {
  if (!point || nEmfWidth <= 0 || nEmfHeight <= 0) return std::nullopt;
  return Anchor{static_cast<double>(point->x() - nEmfLeft - nClientLeft()),
                static_cast<double>(point->y() - nEmfTop - nClientTop()), nEmfWidth, nEmfHeight};
}

void TPreviewPage::SetEmfCoors(std::optional<QPoint> point) {
  Layout(AnchorAt(point));
  viewport()->update();
}

void TPreviewPage::Layout(std::optional<Anchor> anchor) {
  if (laying_) return;
  laying_ = true;
  // Scroll bars that appear or go away change the client size; lay out again with the
  // new size (twice is enough: the second pass settles on the bars of the first).
  for (int pass = 0; pass < 3; ++pass) {
    const int cw = viewport()->width();
    const int ch = viewport()->height();
    switch (fit_) {
      case kFitWholePage:
        if (lLandScape) {
          nEmfLeft = kMargin;
          nEmfWidth = cw - 2 * kMargin;
          nEmfHeight = R(nEmfWidth * nAspectRatio);
          if (nEmfHeight > ch - 2 * kMargin) {
            nEmfHeight = ch - 2 * kMargin;
            nEmfWidth = R(nEmfHeight / nAspectRatio);
            nEmfLeft = std::max(kMargin, R((cw - nEmfWidth) / 2.0));
          }
          nEmfTop = std::max(kMargin, R((ch - nEmfHeight) / 2.0));
        } else {
          nEmfTop = kMargin;
          nEmfHeight = ch - 2 * kMargin;
          nEmfWidth = R(nEmfHeight * nAspectRatio);
          if (nEmfWidth > cw - 2 * kMargin) {
            nEmfWidth = cw - 2 * kMargin;
            nEmfHeight = R(nEmfWidth / nAspectRatio);
            nEmfTop = std::max(kMargin, R((ch - nEmfHeight) / 2.0));
          }
          nEmfLeft = std::max(kMargin, R((cw - nEmfWidth) / 2.0));
        }
        SetVirtualSize(nEmfWidth, nEmfHeight);
        break;
      case kFitPageWidth:
        nEmfLeft = kMargin;
        nEmfWidth = cw - 2 * kMargin;
        nEmfHeight = lLandScape ? R(nEmfWidth * nAspectRatio) : R(nEmfWidth / nAspectRatio);
        nEmfTop = std::max(kMargin, R((ch - nEmfHeight) / 2.0));
        SetVirtualSize(nEmfWidth, nEmfHeight + 2 * kMargin);
        break;
      case kFitPageHeight:
        nEmfTop = kMargin;
        nEmfHeight = ch - 2 * kMargin;
        nEmfWidth = lLandScape ? R(nEmfHeight / nAspectRatio) : R(nEmfHeight * nAspectRatio);
        nEmfLeft = std::max(kMargin, R((cw - nEmfWidth) / 2.0));
        nEmfTop = std::max(kMargin, R((ch - nEmfHeight) / 2.0));
        SetVirtualSize(nEmfWidth + 2 * kMargin, nEmfHeight);
        break;
      default: {
        const double z = zoom_;
        if (lLandScape) {
          nEmfHeight = R(nEmfVert100 * z / 100.0);
          nEmfWidth = R(nEmfHeight / nAspectRatio);
        } else {
          nEmfWidth = R(nEmfHorz100 * z / 100.0);
          nEmfHeight = R(nEmfWidth / nAspectRatio);
        }
        nEmfLeft = std::max(kMargin, R((cw - nEmfWidth) / 2.0));
        nEmfTop = std::max(kMargin, R((ch - nEmfHeight) / 2.0));
        SetVirtualSize(nEmfWidth + 2 * kMargin, nEmfHeight + 2 * kMargin);
        if (anchor && anchor->nOldWidth > 0 && anchor->nOldHeight > 0) {
          const int left = R(-anchor->px * nEmfWidth / anchor->nOldWidth - nEmfLeft + cw / 2.0);
          const int top = R(-anchor->py * nEmfHeight / anchor->nOldHeight - nEmfTop + ch / 2.0);
          SetClientOffsets(std::min(0, left), std::min(0, top));
        }
        break;
      }
    }
    if (fit_ != kFitNone && nEmfHorz100 > 0) zoom_ = R(100.0 * nEmfWidth / nEmfHorz100);
    nOffsetX = R(nOffsetX100 * zoom_ / 100.0);
    nOffsetY = R(nOffsetY100 * zoom_ / 100.0);
    if (viewport()->width() == cw && viewport()->height() == ch) break;
  }
  laying_ = false;
}

void TPreviewPage::SetVirtualSize(int nWidth, int nHeight) {
  const int cw = viewport()->width();
  const int ch = viewport()->height();
  horizontalScrollBar()->setPageStep(std::max(1, cw));
  verticalScrollBar()->setPageStep(std::max(1, ch));
  horizontalScrollBar()->setRange(0, std::max(0, nWidth - cw));
  verticalScrollBar()->setRange(0, std::max(0, nHeight - ch));
}

void TPreviewPage::SetClientOffsets(int nLeft, int nTop) {
  // The bars keep the offsets within the content: never beyond 0 nor past its far edge.
  horizontalScrollBar()->setValue(-nLeft);
  verticalScrollBar()->setValue(-nTop);
}

void TPreviewPage::ZoomIn(std::optional<QPoint> point) {
  ZoomStep(true, point);
}

void TPreviewPage::ZoomOut(std::optional<QPoint> point) {
  ZoomStep(false, point);
}

void TPreviewPage::ZoomStep(bool lIn, std::optional<QPoint> point) {
  // The point is taken on the page as it is laid out now, before a handler changes it.
  const auto anchor = AnchorAt(point);
  int nZoom = zoom_;
  if (lIn) {
    if (OnZoomIn) {
      nZoom = OnZoomIn(this);
    } else if (nZoom < 2000) {
      nZoom *= 2;
    }
  } else {
    if (OnZoomOut) {
      nZoom = OnZoomOut(this);
    } else if (nZoom > 10) {
      nZoom /= 2;
    }
  }
  zoom_ = nZoom;
  fit_ = kFitNone;
  Layout(anchor);
  viewport()->update();
  if (OnZoomChanged) OnZoomChanged(this, zoom_);
}

void TPreviewPage::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), nClrPane);

  const int left = nEmfLeft + nClientLeft();
  const int top = nEmfTop + nClientTop();
  const int right = left + nEmfWidth;
  const int bottom = top + nEmfHeight;

  painter.setPen(QPen(Qt::black, 0));
  const QPoint frame[] = {{left - 1, top - 1},
                          {left - 1, bottom + 1},
                          {right + 1, bottom + 1},
                          {right + 1, top - 1},
                          {left - 1, top - 1}};
  painter.drawPolyline(frame, 5);
  const QPoint shadow1[] = {{left + 3, bottom + 2}, {right + 2, bottom + 2}, {right + 2, top + 2}};
  const QPoint shadow2[] = {{left + 3, bottom + 3}, {right + 3, bottom + 3}, {right + 3, top + 3}};
  painter.drawPolyline(shadow1, 3);
  painter.drawPolyline(shadow2, 3);

  painter.fillRect(QRect(left, top, nEmfWidth, nEmfHeight), Qt::white);
  if (emf_ != nullptr && nEmfWidth > 0 && nEmfHeight > 0) {
    // Only the printable area of the sheet shows what was drawn.
    painter.setClipRect(QRect(left + nOffsetX, top + nOffsetY, nEmfWidth + 1 - 2 * nOffsetX,
                              nEmfHeight + 1 - 2 * nOffsetY));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    emf_->Play(painter, QRectF(left, top, nEmfWidth, nEmfHeight));
    painter.setClipping(false);
  }
}

void TPreviewPage::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Layout(std::nullopt);
  viewport()->update();
}

void TPreviewPage::scrollContentsBy(int /*dx*/, int /*dy*/) {
  viewport()->update();
}

void TPreviewPage::keyPressEvent(QKeyEvent* event) {
  const bool lCtrl = (event->modifiers() & Qt::ControlModifier) != 0;
  const bool lKeypad = (event->modifiers() & Qt::KeypadModifier) != 0;
  const int step = lCtrl ? kBigStep : kStep;
  auto fire = [this](const std::function<void(TPreviewPage*)>& handler) {
    if (handler) handler(this);
  };
  switch (event->key()) {
    case Qt::Key_Shift:
      UpdateCursor(true);
      return;
    case Qt::Key_Plus:
      if (!lKeypad) break;
      ZoomIn();
      return;
    case Qt::Key_Minus:
      if (!lKeypad) break;
      ZoomOut();
      return;
    case Qt::Key_Up:
      SetClientOffsets(nClientLeft(), std::min(0, nClientTop() + step));
      viewport()->update();
      return;
    case Qt::Key_Down:
      SetClientOffsets(nClientLeft(), nClientTop() - step);
      viewport()->update();
      return;
    case Qt::Key_Left:
      SetClientOffsets(std::min(0, nClientLeft() + step), nClientTop());
      viewport()->update();
      return;
    case Qt::Key_Right:
      SetClientOffsets(nClientLeft() - step, nClientTop());
      viewport()->update();
      return;
    case Qt::Key_PageUp:
      fire(lCtrl ? OnFirstPage : OnPrevPage);
      return;
    case Qt::Key_PageDown:
      fire(lCtrl ? OnLastPage : OnNextPage);
      return;
    case Qt::Key_Home:
      fire(OnFirstPage);
      return;
    case Qt::Key_End:
      fire(OnLastPage);
      return;
    default:
      break;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void TPreviewPage::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Shift) {
    UpdateCursor(false);
    return;
  }
  QAbstractScrollArea::keyReleaseEvent(event);
}

void TPreviewPage::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    if ((event->modifiers() & Qt::ShiftModifier) != 0) {
      ZoomOut(point);
    } else {
      ZoomIn(point);
    }
    return;
  }
  if (event->button() == Qt::RightButton) {
    setFocus(Qt::MouseFocusReason);
    ZoomOut(point);
    return;
  }
  QAbstractScrollArea::mousePressEvent(event);
}

void TPreviewPage::mouseMoveEvent(QMouseEvent* event) {
  UpdateCursor((event->modifiers() & Qt::ShiftModifier) != 0);
  QAbstractScrollArea::mouseMoveEvent(event);
}

void TPreviewPage::UpdateCursor(bool lShift) {
  const bool lBusy = Platform().isBusy ? Platform().isBusy() : false;
  if (lBusy) {
    viewport()->setCursor(Qt::WaitCursor);
  } else {
    viewport()->setCursor(lShift ? PreviewZoomOutCursor() : PreviewZoomInCursor());
  }
}

}  // namespace velmor
