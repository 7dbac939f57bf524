#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "core/Log.h"
#include "core/MessageBox.h"
#include "core/Platform.h"
#include "platform/DesktopServices.h"
#include "tests/platform/ModalTestSupport.h"

// The test program's main installs the desktop services before any test runs.

namespace velmor {
namespace {

// What the process writes to standard error while it lives.
class StderrCapture {
 public:
  StderrCapture() {
    file_.open();
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    dup2(file_.handle(), STDERR_FILENO);
  }
  ~StderrCapture() { Restore(); }
  QByteArray Text() {
    Restore();
    file_.seek(0);
    return file_.readAll();
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  QTemporaryFile file_;
  int saved_{-1};
};

TEST(DesktopServices, DebugOutputIsOneUtf8LinePerCall) {
  StderrCapture capture;
  Platform().debugOutput("desk.cpl");
  LOGDEBUG("Jos\xE9", Value::ArrayOf({"a", "b"}));
  EXPECT_EQ(capture.Text(), QByteArray("desk.cpl\nJos\xC3\xA9  a b\n"));
}

TEST(DesktopServices, TickCountIsMonotonicMilliseconds) {
  const std::uint32_t first = TickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const std::uint32_t elapsed = TickCount() - first;  // unsigned: right across a wrap too
  EXPECT_GE(elapsed, 30u);
  EXPECT_LT(elapsed, 5000u);
}

TEST(DesktopServices, ClipboardGetsTheTextAsUnicode) {
  Platform().setClipboardText("Jos\xE9 \x80 5");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Jos\u00E9 \u20AC 5"));
}

TEST(DesktopServices, PendingMessagesAreDispatched) {
  bool ran = false;
  QTimer::singleShot(0, [&ran] { ran = true; });
  for (int i = 0; i < 100 && !ran; ++i)
    ProcessPendingMessages();
  EXPECT_TRUE(ran);
}

TEST(DesktopServices, WindowHandles) {
  QWidget window;
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const WindowHandle handle = Platform().activeWindow();
  EXPECT_EQ(handle, HandleOfWindow(&window));
  EXPECT_EQ(WindowOfHandle(handle), &window);
  EXPECT_EQ(WindowOfHandle(0), nullptr);
  EXPECT_EQ(WindowOfHandle(handle + 1), nullptr);

  auto gone = std::make_unique<QWidget>();
  const WindowHandle stale = HandleOfWindow(gone.get());
  gone.reset();
  EXPECT_EQ(WindowOfHandle(stale), nullptr);
}

TEST(DesktopServices, MessageBoxIsTheDesktopBox) {
  QString text;
  WhenModalShows<QMessageBox>([&text](QMessageBox& box) {
    text = box.text();
    QTest::keyClick(&box, Qt::Key_Escape);
  });
  EXPECT_EQ(MSGINFO("Registro Cadastrado com Sucesso!"), idbutton::kOk);
  EXPECT_EQ(text, QStringLiteral("Registro Cadastrado com Sucesso!"));
}

}  // namespace
}  // namespace velmor
