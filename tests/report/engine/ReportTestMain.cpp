#include <gtest/gtest.h>

#include <QApplication>

#include "core/Platform.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The desktop lets waiting window messages through as the program does.
  velmor::Platform().processMessages = [] { QCoreApplication::processEvents(); };
  return RUN_ALL_TESTS();
}
