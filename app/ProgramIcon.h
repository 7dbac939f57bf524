#pragma once
// The program's own icon: the title bar of every window, the task bar and the about box
// show it.

#include <QIcon>

namespace velmor {

// The compiled-in artwork drawn at the sizes window managers ask for (16 to 256 px).
// Null when the artwork is missing from the program.
QIcon ProgramIcon();

// Makes ProgramIcon the application's window icon. Needs the application object.
void InstallProgramIcon();

}  // namespace velmor
