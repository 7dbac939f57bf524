#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "core/Log.h"
#include "core/MessageBox.h"
#include "core/Platform.h"
#include "platform/DesktopServices.h"
#include "platform/ScreenFit.h"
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

TEST(DesktopServices, WindowsAreShownWithinTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* name;
    QSize size;
    QPoint at;           // where the program puts it; (-1, -1): not placed
    QSize minimum;       // (0, 0): none
    bool lKeepsItsSize;  // it fits and keeps the size it was given
  };
  const std::vector<Case> cases = {
      {"larger than the screen", area.size() * 2, area.topLeft(), {}, false},
      {"as large as the screen, frame not counted", area.size(), area.topLeft(), {}, false},
      {"small, partly beyond the right and lower edges",
       {200, 100},
       area.bottomRight() - QPoint(50, 20),
       {},
       true},
      {"small, beyond the upper left", {200, 100}, area.topLeft() - QPoint(300, 300), {}, true},
      {"larger, not placed by the program", area.size() + QSize(100, 100), {-1, -1}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(c.size);
    if (c.at != QPoint(-1, -1)) window.move(c.at);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size() == c.size, c.lKeepsItsSize) << window.width() << "x" << window.height();
    // Room is left for the title bar the window manager draws above the window.
    EXPECT_LE(window.width(), area.width());
    EXPECT_LT(window.height(), area.height());
    if (c.at != QPoint(-1, -1)) {
      EXPECT_TRUE(area.contains(QRect(window.pos(), window.size()))) << c.name;
    }
  }

  // A minimum size is kept even when the screen is smaller; such a window is still placed
  // with its upper left corner inside.
  QWidget large;
  large.setMinimumSize(area.size() * 2);
  large.move(area.topLeft() + QPoint(10, 10));
  large.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&large));
  EXPECT_EQ(large.size(), area.size() * 2);
  // Placed with its frame's corner at the area's, so its client area's corner lies inside.
  EXPECT_TRUE(area.contains(large.pos())) << large.pos().x() << "," << large.pos().y();

  // A window that fits is left where the program put it.
  QWidget fits;
  fits.resize(200, 100);
  fits.move(area.topLeft() + QPoint(40, 60));
  fits.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fits));
  EXPECT_EQ(fits.pos(), area.topLeft() + QPoint(40, 60));
  EXPECT_EQ(fits.size(), QSize(200, 100));
}

}  // namespace
}  // namespace velmor
