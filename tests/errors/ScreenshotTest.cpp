// A picture of the error dialog with its details open, for a person to look at. It runs
// on the display there is (the test suite's Xvfb), else off screen.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <set>

#include "ErrorTestSupport.h"
#include "errors/dialog/GuiApplication.h"
#include "platform/Fonts.h"

namespace velmor {
namespace {

[[gnu::noinline]] TError RaiseInDataset() {
  TError e;
  e.SubSystem = Value("DATASET");
  e.SubCode = Value(1003);
  e.Description = Value("Campo inexistente");
  e.Operation = "FIELDGET";
  e.Args = Value::ArrayOf({Value("NOMEX")});
  e.CanRetry = true;
  e.CanDefault = true;
  ErrorHandlerOverride keep([](TError&, int) { return ErrorAnswer::Default; });
  (void)RaiseError(e);
  return e;
}

TEST(ErrorDialogPicture, DetailsOpen) {
  const char* dir = std::getenv("VELMOR_ARTIFACT_DIR");
  ASSERT_NE(dir, nullptr) << "the test suite names the directory for pictures";
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  ASSERT_TRUE(QDir::setCurrent(work.path()));
  SetMessageLanguage("pt");

  // A real log of this machine, as the handler would have written it.
  const TError e = RaiseInDataset();
  (void)LogError(e);
  const CallTrace where = FailingLevels(e);
  ASSERT_FALSE(where.empty());
  const std::string message = where[0].cProcedure + "(" + std::to_string(where[0].nLine) +
                              ") \r\n" + ErrorMessage(e) + "\r\n" + MsgText(32798, {Arguments(e)});
  TErrorForm form(message, {MsgText(32800), MsgText(32801), MsgText(32802)},
                  errtest::FileBytes(kErrorLogName));
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const int nShortHeight = form.height();
  form.Details();
  // The window system answers with the taller window in its own time.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return form.oMemo2->isVisible() && form.height() > nShortHeight &&
               form.windowHandle()->height() == form.height();
      },
      5000))
      << form.height() << " " << form.windowHandle()->height();

  const QImage image = form.grab().toImage();
  EXPECT_EQ(image.size(), form.size());
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3) {
    for (int x = 0; x < image.width(); x += 3)
      colours.insert(image.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 4u) << "something was drawn";
  const QString file = QDir(dir).filePath("error-dialog.png");
  EXPECT_TRUE(image.save(file)) << file.toStdString();
  SetMessageLanguage("");
}

}  // namespace
}  // namespace velmor

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  velmor::TGuiApplication app(argc, argv);
  // The picture shows the dialog in the program's own font.
  velmor::InstallProgramFont();
  return RUN_ALL_TESTS();
}
