#include "platform/DesktopServices.h"

#include <QApplication>
#include <QClipboard>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "core/Cp1252.h"
#include "core/Messages.h"
#include "platform/AboutBox.h"
#include "platform/ErrorListWindow.h"
#include "platform/Launcher.h"
#include "platform/QtMessageBox.h"
#include "platform/ScreenFit.h"

namespace velmor {

namespace {
QPointer<QTranslator>& QtTranslator() {
  static QPointer<QTranslator> translator;
  return translator;
}

void WriteDebugLine(std::string_view line) {
  // The terminal and the journal read UTF-8; the line goes out in one write so that lines
  // of different callers do not interleave.
  std::string out = Cp1252ToUtf8(line);
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

std::uint32_t MonotonicMilliseconds() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(ms.count());
}
}  // namespace

WindowHandle HandleOfWindow(const QWidget* window) {
  return reinterpret_cast<WindowHandle>(window);
}

QWidget* WindowOfHandle(WindowHandle handle) {
  if (handle == 0 || QApplication::instance() == nullptr) return nullptr;
  // Compared as numbers: nothing is read through a handle before it is known to be a widget.
  for (QWidget* widget : QApplication::allWidgets()) {
    if (HandleOfWindow(widget) == handle) return widget;
  }
  return nullptr;
}

QWidget* DialogOwner(WindowHandle hOwner) {
  if (QWidget* owner = WindowOfHandle(hOwner)) return owner->window();
  return QApplication::activeWindow();
}

void FollowMessageLanguage() {
  if (QtTranslator()) {
    QCoreApplication::removeTranslator(QtTranslator());
    delete QtTranslator().data();
  }
  const std::string language = MessageTableLanguage();
  if (language == "en") return;
  // QLocale("pt") is Brazilian Portuguese, the table's; the file of the language alone is
  // the fallback.
  auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
  if (translator->load(QLocale(QString::fromStdString(language)), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QtTranslator() = translator.release();  // owned by the application
    QCoreApplication::installTranslator(QtTranslator());
  }
}

void InstallDesktopServices() {
  FollowMessageLanguage();
  InstallScreenFit();
  PlatformHooks& hooks = Platform();
  hooks.messageBox = ShowQtMessageBox;
  hooks.shellExecute = ShellExecuteOnDesktop;
  hooks.shellAbout = ShowAboutBox;
  hooks.showErrorList = ShowErrorListWindow;
  hooks.debugOutput = WriteDebugLine;
  hooks.processMessages = [] { QCoreApplication::processEvents(); };
  hooks.processPaintAndTimers = [] {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  hooks.runSoon = [](std::function<void()> fn) {
    // NOTE: a timer of its own, not a queued call: the event loop runs a zero timer only
    // once the input and the painting pending have gone through, so a key pressed while
    // the rows arrive is answered and painted before the next block is read.
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn = std::move(fn)] {
      timer->deleteLater();
      fn();
    });
    timer->start(0);
  };
  hooks.tickCount = MonotonicMilliseconds;
  hooks.setClipboardText = [](std::string_view text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(ToUnicode(text));
  };
  hooks.activeWindow = [] { return HandleOfWindow(QApplication::activeWindow()); };
}

}  // namespace velmor
