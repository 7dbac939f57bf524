#include "platform/Centre.h"

#include <QGuiApplication>
#include <QScreen>

namespace velmor {

QRect ScreenArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

void CentreIn(QWidget* oWindow, const QRect& area, QSize oFrame) {
  if (!area.isValid()) return;
  QRect frame(QPoint(0, 0), oFrame);
  frame.moveCenter(area.center());
  oWindow->move(frame.topLeft());
}

void CentreOnScreen(QWidget* oWindow) {
  CentreIn(oWindow, ScreenArea(), oWindow->size());
}

}  // namespace velmor
