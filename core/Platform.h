#pragma once
// The operating-system services the program calls, as replaceable hooks. core/ and data/
// call only these; platform/ fills them with the real desktop services at start-up, and
// tests replace single hooks with recording fakes (HookOverride).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmor {

// A window handle as the program passes it around; 0 is none.
using WindowHandle = std::uintptr_t;

// Message-box style word: buttons, icon, default button (the platform's values).
namespace mb {
inline constexpr unsigned kOk = 0x0, kOkCancel = 0x1, kAbortRetryIgnore = 0x2, kYesNoCancel = 0x3,
                          kYesNo = 0x4, kRetryCancel = 0x5, kButtonMask = 0xF;
inline constexpr unsigned kIconStop = 0x10, kIconQuestion = 0x20, kIconWarning = 0x30,
                          kIconInformation = 0x40, kIconMask = 0xF0;
inline constexpr unsigned kDefButton1 = 0x000, kDefButton2 = 0x100, kDefButton3 = 0x200,
                          kDefButtonMask = 0xF00;
inline constexpr unsigned kApplModal = 0x0000, kSystemModal = 0x1000, kTaskModal = 0x2000;
}  // namespace mb

// Button numbers a message box answers.
namespace idbutton {
inline constexpr int kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7;
}

struct MessageBoxRequest {
  WindowHandle hOwner{0};  // 0: the active window, unless task-modal
  std::string cText;       // Windows-1252; CR LF breaks lines
  std::string cCaption;    // Windows-1252
  unsigned nFlags{0};
};

struct ShellRequest {
  WindowHandle hOwner{0};
  std::string cVerb;  // "open" when empty
  std::string cFile;
  std::string cParameters;
  std::string cDirectory;
  int nShowMode{1};
};

struct AboutRequest {
  WindowHandle hOwner{0};
  std::string cApplication;
  std::string cOtherText;
  std::uintptr_t hIcon{0};
};

// A modal list window: one row of texts per entry under the column titles.
struct ErrorListRequest {
  WindowHandle hOwner{0};  // the window it is centred on and owned by; 0 for none
  std::string cTitle;      // Windows-1252
  std::vector<std::string> aColumns;
  std::vector<std::vector<std::string>> aRows;  // Windows-1252, one text per column
  int nWidth{600};                              // pixels
  int nHeight{440};
};

struct PlatformHooks {
  // Shows a modal box; answers the button number, 0 when no box could be shown.
  std::function<int(const MessageBoxRequest&)> messageBox;
  // Starts a program or opens a file; answers greater than 32 on success.
  std::function<std::intptr_t(const ShellRequest&)> shellExecute;
  // Shows the about box; true when it was shown.
  std::function<bool(const AboutRequest&)> shellAbout;
  // One line of debugger output (the channel ends the line).
  std::function<void(std::string_view)> debugOutput;
  // Lets pending window messages through.
  std::function<void()> processMessages;
  // Lets only painting and timers through, never the user's input (which waits until the
  // next full dispatch); unset, processMessages stands in.
  std::function<void()> processPaintAndTimers;
  // Runs the function once from the event loop, after what is already pending (the user's
  // input included). Unset there is no event loop to come back to: a read then takes all
  // its rows at once.
  std::function<void(std::function<void()>)> runSoon;
  // Monotonic milliseconds, kept as unsigned 32 bits (it wraps after 49.7 days).
  std::function<std::uint32_t()> tickCount;
  // Replaces the clipboard's text (Windows-1252).
  std::function<void(std::string_view)> setClipboardText;
  // The active top-level window, 0 when none.
  std::function<WindowHandle()> activeWindow;
  // The application's main window, 0 while there is none (owner of the program's own
  // dialogs).
  std::function<WindowHandle()> mainWindow;
  // The application's busy state; the wait cursor shows while it is true.
  std::function<bool()> isBusy;
  std::function<void(bool)> setBusy;
  // Shows a read-only list of the data source's errors and returns when it is closed.
  std::function<void(const ErrorListRequest&)> showErrorList;
};

// The hooks of this process. Without a desktop (before platform/ installs its services)
// message boxes answer 0, the debugger output goes to standard error and the tick count
// is the steady clock.
PlatformHooks& Platform();

// Replaces one hook for the lifetime of the object, then puts the previous one back.
template <class Fn>
class HookOverride {
 public:
  HookOverride(Fn& slot, Fn replacement) : slot_(slot), saved_(std::move(slot)) {
    slot_ = std::move(replacement);
  }
  ~HookOverride() { slot_ = std::move(saved_); }
  HookOverride(const HookOverride&) = delete;
  HookOverride& operator=(const HookOverride&) = delete;

 private:
  Fn& slot_;
  Fn saved_;
};

// Busy (wait cursor) for the lifetime of the object, then the state before is put back;
// raising and lowering the flag let painting and timers through (ProcessPaintAndTimers),
// so the cursor shows.
class BusyScope {
 public:
  BusyScope();
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool was_{false};
};

// The shortcuts the rest of the program uses.
void ProcessPendingMessages();
// What a statement lets through while its rows arrive: the window repaints and its clock
// runs, but no click or key starts a command in the middle of the statement.
void ProcessPaintAndTimers();
std::uint32_t TickCount();

}  // namespace velmor
