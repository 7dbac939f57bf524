#include "platform/ScriptedMessageBoxes.h"

#include <algorithm>

namespace velmor {

ScriptedMessageBoxes::ScriptedMessageBoxes()
    : override_(Platform().messageBox,
                [this](const MessageBoxRequest& request) { return Respond(request); }) {}

ScriptedMessageBoxes::~ScriptedMessageBoxes() = default;

ScriptedMessageBoxes& ScriptedMessageBoxes::Answer(int nButton) {
  answers_.push_back(nButton);
  return *this;
}

std::size_t ScriptedMessageBoxes::UnscriptedCount() const {
  return static_cast<std::size_t>(std::count_if(
      shown_.begin(), shown_.end(),
      [](const ShownMessageBox& box) { return !box.lScripted && !box.aButtons.empty(); }));
}

void ScriptedMessageBoxes::Clear() {
  answers_.clear();
  shown_.clear();
}

int ScriptedMessageBoxes::Respond(const MessageBoxRequest& request) {
  const MessageBoxStyle style = DecodeMessageBoxStyle(request.nFlags);
  ShownMessageBox box;
  box.hOwner = request.hOwner;
  box.cCaption = request.cCaption;
  box.cText = request.cText;
  box.nFlags = request.nFlags;
  box.icon = style.icon;
  box.aButtons = style.aButtons;
  box.nDefault = style.nDefault;
  box.nEscape = style.nEscape;
  if (!box.aButtons.empty()) {
    if (answers_.empty()) {
      box.nAnswer = style.nDefault;
    } else {
      box.nAnswer = answers_.front();
      answers_.pop_front();
      box.lScripted = true;
    }
  }
  shown_.push_back(box);
  return box.nAnswer;
}

}  // namespace velmor
