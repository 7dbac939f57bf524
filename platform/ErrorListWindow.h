#pragma once
// The data source's error list on the desktop: a modal, centred window with a read-only
// grid of the entries.

#include "core/Platform.h"

namespace velmor {

// Shows the list and returns when the window is closed. The window is owned by, and
// centred on, the request's owner (the active window when that is 0); its object name is
// "ErrorListWindow" and its grid is a QTableWidget.
void ShowErrorListWindow(const ErrorListRequest& request);

}  // namespace velmor
