#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include "app/ProgramIcon.h"

namespace velmor {
namespace {

// The artwork is compiled in and drawn at every size a window manager asks for; a missing
// resource or a renderer that draws nothing shows as an empty or blank picture.
TEST(ProgramIcon, IsDrawnAtTheSizesWindowManagersAskFor) {
  int argc = 1;
  char name[] = "program_icon_tests";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);

  const QIcon icon = ProgramIcon();
  ASSERT_FALSE(icon.isNull());
  for (const int size : {16, 32, 48, 256}) {
    SCOPED_TRACE(size);
    const QImage image = icon.pixmap(size, size).toImage();
    ASSERT_EQ(image.size(), QSize(size, size));
    // Transparent corners, an opaque cover in the middle.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(size / 2, size * 3 / 4)), 255);
  }

  InstallProgramIcon();
  EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
  EXPECT_EQ(QGuiApplication::windowIcon().availableSizes().size(), icon.availableSizes().size());
}

}  // namespace
}  // namespace velmor
