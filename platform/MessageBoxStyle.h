#pragma once
// What a message-box style word (mb::) asks for, decoded in one place so that the desktop's
// box and the scripted responder of tests agree on icon, buttons, default and Esc.

#include <vector>

namespace velmor {

enum class MessageBoxIcon { kNone, kStop, kQuestion, kWarning, kInformation };

struct MessageBoxStyle {
  MessageBoxIcon icon{MessageBoxIcon::kNone};
  // Button numbers (idbutton::) from left to right. Empty when the button bits name no set
  // the platform knows; such a box cannot be shown and answers 0.
  std::vector<int> aButtons;
  // The button that has the focus when the box opens, so Enter presses it. A default-button
  // bit beyond the last button means the first one.
  int nDefault{0};
  // The button Esc and the close box answer: Cancel when there is one, OK when OK is the
  // only button, No in a Yes/No box, else 0: an Abort/Retry/Ignore box is left only through
  // a button.
  int nEscape{0};
  // Task-modal: no owner window; every window of the program waits for the box.
  bool lTaskModal{false};
  // System-modal: the box stays above other windows.
  bool lTopmost{false};
};

MessageBoxStyle DecodeMessageBoxStyle(unsigned nFlags);

}  // namespace velmor
