#pragma once
// The about box of the desktop (the shellAbout hook).

#include "core/Platform.h"

namespace velmor {

// A modal dialog owned by the window of hOwner (else the active window): the program's
// icon (the application's window icon, or the information icon when it has none), the
// application text, the operating system's name and kernel version, the other text, and
// OK. A "#" in cApplication splits it: the part before goes into the title ("About
// Agenda"), the part after is the first line; without one, both are the whole text.
// hIcon is ignored. Answers true once the dialog is closed.
bool ShowAboutBox(const AboutRequest& request);

}  // namespace velmor
