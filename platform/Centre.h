#pragma once
// Placing a window in the middle of an area: the screen for the program's own windows and
// small dialogs, the owner's frame for the error list.

#include <QRect>
#include <QSize>
#include <QWidget>

namespace velmor {

// The primary screen's available area (without panels); an empty rectangle when there is
// no screen.
QRect ScreenArea();
// Moves oWindow so that a frame of oFrame's size sits in the middle of area; an empty
// area leaves the window where it is.
void CentreIn(QWidget* oWindow, const QRect& area, QSize oFrame);
// The window at its own size in the middle of the screen.
void CentreOnScreen(QWidget* oWindow);

}  // namespace velmor
