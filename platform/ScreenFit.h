#pragma once
// Keeps the program's windows on the screen. Their sizes were laid out for a desktop of
// fixed pixels; on a small screen, or one scaled up, a window larger than the screen's
// free area would hide its lower part (and its buttons) beyond the edge.

class QWidget;

namespace velmor {

// Shrinks oWindow, never below its minimum size, so that it and its frame fit within the
// available area of its screen (the desktop's panels excluded), and moves a window that
// was placed by the program so that it lies inside that area. A window that fits and lies
// inside is left as it is.
void FitToScreen(QWidget* oWindow);

// Applies FitToScreen to every window and dialog of the application as it is shown.
// Call it once a QApplication exists.
void InstallScreenFit();

}  // namespace velmor
