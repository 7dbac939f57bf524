#include <QApplication>

#include "app/Startup.h"
#include "platform/Application.h"
#include "platform/DesktopServices.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  velmor::InstallDesktopServices();
  velmor::Application().Init();
  velmor::MAIN();
  return 0;
}
