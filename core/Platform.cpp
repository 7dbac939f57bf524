#include "core/Platform.h"

#include <chrono>
#include <cstdio>

namespace velmor {

namespace {
PlatformHooks MakeDefaults() {
  PlatformHooks h;
  h.messageBox = [](const MessageBoxRequest&) { return 0; };
  h.shellExecute = [](const ShellRequest&) -> std::intptr_t { return 2; };  // file not found
  h.shellAbout = [](const AboutRequest&) { return false; };
  h.debugOutput = [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  };
  h.processMessages = [] {};
  h.tickCount = [] {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
  };
  h.setClipboardText = [](std::string_view) {};
  h.activeWindow = [] { return WindowHandle{0}; };
  h.mainWindow = [] { return WindowHandle{0}; };
  h.isBusy = [] { return false; };
  h.setBusy = [](bool) {};
  h.showErrorList = [](const ErrorListRequest&) {};
  return h;
}
}  // namespace

PlatformHooks& Platform() {
  static PlatformHooks hooks = MakeDefaults();
  return hooks;
}

// NOTE: only painting: the cursor must show, but a click let through here would start
// another command in the middle of this one.
BusyScope::BusyScope() : was_(Platform().isBusy && Platform().isBusy()) {
  if (Platform().setBusy) Platform().setBusy(true);
  ProcessPaintAndTimers();
}

BusyScope::~BusyScope() {
  if (Platform().setBusy) Platform().setBusy(was_);
  ProcessPaintAndTimers();
}

void ProcessPendingMessages() {
  if (Platform().processMessages) Platform().processMessages();
}

void ProcessPaintAndTimers() {
  if (Platform().processPaintAndTimers) {
    Platform().processPaintAndTimers();
  } else {
    ProcessPendingMessages();
  }
}

std::uint32_t TickCount() {
  return Platform().tickCount ? Platform().tickCount() : 0;
}

}  // namespace velmor
