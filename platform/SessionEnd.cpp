#include "platform/SessionEnd.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "core/Quit.h"

namespace velmor {

namespace {

// NOTE: a signal handler can reach nothing but a global; the pipe hands the signal to the
// event loop.
int gSignalPipe[2] = {-1, -1};

void OnSessionSignal(int) {
  const char byte = 1;
  // Only async-signal-safe work here; the event loop does the rest.
  static_cast<void>(::write(gSignalPipe[1], &byte, 1));
}

[[noreturn]] void EndWithTheSession() {
  std::fflush(nullptr);
  std::_Exit(1);
}

void AtExit() {
  if (!IsQuitting()) EndWithTheSession();
}

}  // namespace

void InstallSessionEnd() {
  if (gSignalPipe[0] >= 0 || QCoreApplication::instance() == nullptr) return;
  if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier =
      new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] { EndWithTheSession(); });
  struct sigaction action {};
  action.sa_handler = OnSessionSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
  // Start-up's own boxes run before the event loop arms it again.
  ArmSessionEnd();
}

void ArmSessionEnd() {
  // NOTE: registered again on every call: exit handlers run in the reverse order of their
  // registration, and the latest one must run before the destructors of everything made
  // since the previous call.
  std::atexit(AtExit);
}

}  // namespace velmor
