#include <QApplication>

#include "app/AppData.h"
#include "app/Bootstrap.h"
#include "app/ProgramIcon.h"
#include "app/Startup.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "data/mariadb/SqlTable.h"
#include "errors/ErrorSys.h"
#include "errors/dialog/GuiApplication.h"
#include "platform/Application.h"
#include "platform/DesktopServices.h"
#include "platform/Fonts.h"
#include "report/PreviewControl.h"
#include "report/Printer.h"
#include "ui/FrmVelmor.h"

int main(int argc, char** argv) {
  velmor::TGuiApplication app(argc, argv);
  velmor::InstallProgramFont();
  velmor::InstallDesktopServices();
  velmor::InstallProgramIcon();
  velmor::Application().Init();
  velmor::TPrinter::Initialize();
  velmor::InstallPreviewControl();
  velmor::ErrorSys();
  velmor::InstallBootstrap();
  velmor::InstallSqlDataSets();
  velmor::Startup().createMainWindow = [] {
    auto* oDS = dynamic_cast<velmor::TMariaDBDataSource*>(velmor::AppData().Get("oDS").AsObject());
    // The window registers with the application, whose exit step releases it.
    auto* oForm = new velmor::frmVelmor(*oDS);
    oForm->New();
    oForm->Show();
  };
  return velmor::RunProtectedMain([] { velmor::MAIN(); });
}
