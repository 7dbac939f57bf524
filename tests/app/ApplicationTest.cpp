#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "core/Quit.h"
#include "platform/Application.h"

namespace velmor {
namespace {

int gArgc = 1;
char gArg0[] = "application_tests";
char* gArgv[] = {gArg0, nullptr};

class ApplicationRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ApplicationRun, ClosingTheMainWindowEndsTheProgramThroughTheExitStep) {
  EXPECT_EXIT(
      {
        QApplication app(gArgc, gArgv);
        auto* first = new QWidget;
        auto* second = new QWidget;
        // Registered before the application's own step, so it runs after it.
        QPointer<QWidget> watch = second;
        AddExitProc(
            [watch] { std::fprintf(stderr, "second window %s\n", watch ? "alive" : "released"); });
        Application().Init();
        Application().AddForm(first);
        Application().AddForm(second);
        std::fprintf(stderr, "main is first: %d\n", Application().oMainForm() == first ? 1 : 0);
        first->show();
        // Closed by the user once the run's event loop is going.
        QTimer::singleShot(0, first, [first] { first->close(); });
        Application().Run();
        std::fprintf(stderr, "Run returned\n");
      },
      ::testing::ExitedWithCode(0), "main is first: 1\n(.|\n)*second window released");
}

TEST_F(ApplicationRun, WithoutAnyWindowRunEndsAtOnce) {
  EXPECT_EXIT(
      {
        QApplication app(gArgc, gArgv);
        Application().Init();
        SetErrorLevel(3);
        Application().Run();
      },
      ::testing::ExitedWithCode(3), "");
}

TEST(ApplicationObject, DirectoryIsTheExecutablesWithItsSeparator) {
  TApplication app;
  app.Init("/opt/velmor/bin/velmor");
  EXPECT_EQ(app.cFileName(), "/opt/velmor/bin/velmor");
  EXPECT_EQ(app.cDirectory(), "/opt/velmor/bin/");
  app.AddForm(nullptr);
  EXPECT_EQ(app.oMainForm(), nullptr);
}

}  // namespace
}  // namespace velmor
