#include "platform/MessageBoxStyle.h"

#include <algorithm>

#include "core/Platform.h"

namespace velmor {

MessageBoxStyle DecodeMessageBoxStyle(unsigned nFlags) {
  using namespace idbutton;
  MessageBoxStyle style;
  switch (nFlags & mb::kIconMask) {
    case mb::kIconStop:
      style.icon = MessageBoxIcon::kStop;
      break;
    case mb::kIconQuestion:
      style.icon = MessageBoxIcon::kQuestion;
      break;
    case mb::kIconWarning:
      style.icon = MessageBoxIcon::kWarning;
      break;
    case mb::kIconInformation:
      style.icon = MessageBoxIcon::kInformation;
      break;
    default:
      break;
  }
  switch (nFlags & mb::kButtonMask) {
    case mb::kOk:
      style.aButtons = {kOk};
      break;
    case mb::kOkCancel:
      style.aButtons = {kOk, kCancel};
      break;
    case mb::kAbortRetryIgnore:
      style.aButtons = {kAbort, kRetry, kIgnore};
      break;
    case mb::kYesNoCancel:
      style.aButtons = {kYes, kNo, kCancel};
      break;
    case mb::kYesNo:
      style.aButtons = {kYes, kNo};
      break;
    case mb::kRetryCancel:
      style.aButtons = {kRetry, kCancel};
      break;
    default:
      return style;
  }
  const std::size_t index = (nFlags & mb::kDefButtonMask) >> 8;
  style.nDefault = style.aButtons[index < style.aButtons.size() ? index : 0];
  const auto& b = style.aButtons;
  if (std::find(b.begin(), b.end(), kCancel) != b.end()) {
    style.nEscape = kCancel;
  } else if (b.size() == 1 && b.front() == kOk) {
    style.nEscape = kOk;
  } else if (b == std::vector<int>{kYes, kNo}) {
    // NOTE: a question is never answered Yes by a key meant for something else: Esc, the
    // close box and Alt+F4 all mean No, the answer that changes nothing.
    style.nEscape = kNo;
  }
  style.lTaskModal = (nFlags & mb::kTaskModal) != 0;
  style.lTopmost = (nFlags & mb::kSystemModal) != 0;
  return style;
}

}  // namespace velmor
