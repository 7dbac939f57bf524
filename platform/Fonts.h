#pragma once
// The fonts the program's windows and reports name, as this desktop has them. "MS Sans
// Serif" is the desktop's own sans-serif at the same size; "Arial", "Courier New" and "Times
// New Roman" are their metric-compatible Liberation stand-ins, so that layouts measured in
// letters keep their geometry. Any other name is asked for as it is.

#include <QFont>
#include <QString>
#include <QWidget>
#include <string_view>

namespace velmor {

// The family to ask for in place of cName (Windows-1252).
QString DesktopFamily(std::string_view cName);
QFont WindowFont(std::string_view cFamily, int nPointSize, int nWeight = 400);
// The program's font ("MS Sans Serif" 8) for every window and dialog, the error dialog
// included.
void InstallProgramFont();
// A caption wider than its control in the desktop's font (sizeHint beyond nWidth) is drawn
// smaller, down to 6 points, rather than cut off: the program's controls were laid out for
// a narrower system font. Starts again from the inherited font, so a shorter caption
// regains its size.
void FitCaption(QWidget* oControl, int nWidth);

}  // namespace velmor
