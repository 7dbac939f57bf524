#pragma once
// The desktop's message box: a modal QMessageBox with the icon, buttons (in the order the
// program was written for), default button, Esc rule and answers of the style word.

#include "core/Platform.h"

namespace velmor {

// Shows the box and waits until a button answers it; answers the button's number
// (idbutton::). 0, without showing anything, when the style word names no known set of
// buttons, or when the owner window went away while the box was open.
//
// The text is plain (a "<" shows as typed); CR LF, and a lone CR or LF, break lines. The
// owner is the window of hOwner, else the active window; a task-modal box has none. A box
// with an owner blocks that window; one without blocks the whole program.
int ShowQtMessageBox(const MessageBoxRequest& request);

}  // namespace velmor
