#include "platform/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace velmor {

namespace {

// The window manager's frame around oWindow. Known once the window has been shown; before
// that a title bar and thin borders are assumed, so that a first showing fits as well.
QMargins FrameMargins(const QWidget* oWindow) {
  if (const QWindow* handle = oWindow->windowHandle()) {
    const QMargins known = handle->frameMargins();
    if (!known.isNull()) return known;
  }
  const int border = 4;
  const int title = oWindow->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, oWindow);
  return {border, title + border, border, border};
}

// One position clamped so that a span of nLength starting there lies within
// [nFirst, nFirst + nRoom); a span longer than the room starts at nFirst.
int Clamp(int nAt, int nLength, int nFirst, int nRoom) {
  return std::max(nFirst, std::min(nAt, nFirst + nRoom - nLength));
}

class ScreenFitFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      const Qt::WindowType type = widget->windowType();
      if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog)) FitToScreen(widget);
    }
    return false;
  }
};

}  // namespace

void FitToScreen(QWidget* oWindow) {
  if (oWindow == nullptr || !oWindow->isWindow()) return;
  if (oWindow->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
    return;
  const QScreen* screen = oWindow->screen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QMargins frame = FrameMargins(oWindow);
  const QSize room = area.size().shrunkBy(frame);

  const QSize size = oWindow->size();
  const QSize fitted = size.boundedTo(room).expandedTo(oWindow->minimumSize());
  if (fitted != size) oWindow->resize(fitted);

  // A window the program did not place is placed by the window manager, inside the area.
  if (!oWindow->testAttribute(Qt::WA_Moved)) return;
  const QSize outer = oWindow->size().grownBy(frame);
  const QPoint at = oWindow->pos();
  const QPoint inside(Clamp(at.x(), outer.width(), area.left(), area.width()),
                      Clamp(at.y(), outer.height(), area.top(), area.height()));
  if (inside == at) return;
  // NOTE: a window that exists on the desktop but whose frame is not known yet (it is being
  // shown) is moved by its client area, not by its frame: moved to the frame's corner, its
  // title bar would lie above the screen. Its client area goes where it is inside the frame.
  if (oWindow->testAttribute(Qt::WA_WState_Created)) {
    const QPoint client = inside + QPoint(frame.left(), frame.top());
    oWindow->move(client - (oWindow->geometry().topLeft() - oWindow->pos()));
  } else {
    oWindow->move(inside);
  }
}

void InstallScreenFit() {
  static bool installed = false;
  if (installed || QApplication::instance() == nullptr) return;
  installed = true;
  QApplication::instance()->installEventFilter(new ScreenFitFilter(QApplication::instance()));
}

}  // namespace velmor
