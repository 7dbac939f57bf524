#include "app/Bootstrap.h"
#include "app/ProgramIcon.h"
#include "app/Startup.h"
#include "data/mariadb/SqlTable.h"
#include "errors/ErrorSys.h"
#include "errors/dialog/GuiApplication.h"
#include "platform/Application.h"
#include "platform/DesktopServices.h"
#include "report/Printer.h"

int main(int argc, char** argv) {
  velmor::TGuiApplication app(argc, argv);
  velmor::InstallDesktopServices();
  velmor::InstallProgramIcon();
  velmor::Application().Init();
  velmor::TPrinter::Initialize();
  velmor::ErrorSys();
  velmor::InstallBootstrap();
  velmor::InstallSqlDataSets();
  return velmor::RunProtectedMain([] { velmor::MAIN(); });
}
