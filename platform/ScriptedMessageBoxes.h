#pragma once
// A stand-in for the message box in tests: while it lives, every box the program shows is
// recorded and answered from a queue of scripted answers; no window opens.
//
//   ScriptedMessageBoxes boxes;
//   boxes.Answer(idbutton::kNo);
//   ... code that asks ...
//   EXPECT_EQ(boxes.Shown().at(0).cCaption, "Sair");
//
// With the queue empty a box is answered with its default button, as Enter would answer
// it, so a box nobody expected cannot hang a test; its record says so (lScripted false).
// Boxes whose style word names no known buttons answer 0, as the real box does, and use no
// scripted answer.

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/Platform.h"
#include "platform/MessageBoxStyle.h"

namespace velmor {

struct ShownMessageBox {
  WindowHandle hOwner{0};
  std::string cCaption;  // Windows-1252, as the program passed it
  std::string cText;     // Windows-1252, CR LF kept
  unsigned nFlags{0};
  MessageBoxIcon icon{MessageBoxIcon::kNone};
  std::vector<int> aButtons;  // button numbers, left to right
  int nDefault{0};            // the button Enter would press
  int nEscape{0};             // the button Esc would press, 0 for none
  int nAnswer{0};             // what the box answered
  bool lScripted{false};      // the answer came from the queue
};

class ScriptedMessageBoxes {
 public:
  ScriptedMessageBoxes();
  ~ScriptedMessageBoxes();
  ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
  ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

  // Queues the answer (a button number) of the next box not yet answered. Any number is
  // given back as it is, so a test can also script 0, a box that could not be shown.
  ScriptedMessageBoxes& Answer(int nButton);

  // The boxes shown while this object lived (or since Clear), oldest first.
  const std::vector<ShownMessageBox>& Shown() const { return shown_; }
  // Answers queued but not used yet.
  std::size_t PendingAnswers() const { return answers_.size(); }
  // Boxes answered with their default button because the queue was empty.
  std::size_t UnscriptedCount() const;
  // Forgets the boxes shown and the answers not used.
  void Clear();

 private:
  int Respond(const MessageBoxRequest& request);

  std::deque<int> answers_;
  std::vector<ShownMessageBox> shown_;
  // Last, so that the hook is put back before the records go.
  HookOverride<std::function<int(const MessageBoxRequest&)>> override_;
};

}  // namespace velmor
