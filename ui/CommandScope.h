#pragma once
// One command of the main window at a time. Every command handler enters a scope first and
// returns at once when it is refused: while another command runs, a box, dialog or menu is
// open, a statement is under way or the server is being waited for (frmVelmor::lBusy), a
// click, key or double click that reaches the window starts nothing.

namespace velmor {

class frmVelmor;

class CommandScope {
 public:
  explicit CommandScope(const frmVelmor& oWindow);
  ~CommandScope();
  CommandScope(const CommandScope&) = delete;
  CommandScope& operator=(const CommandScope&) = delete;

  // False when the command must not run.
  explicit operator bool() const { return entered_; }
  // True while a command is inside its scope.
  static bool lRunning() { return running_; }

 private:
  bool entered_;
  // NOTE: one for the program, as it has one main window; a command of a second window
  // would cut into the first one's statements just the same.
  static inline bool running_ = false;
};

}  // namespace velmor
