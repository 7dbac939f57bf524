#include "app/ProgramMain.h"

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

namespace velmor {

int ProgramMain(int argc, char** argv, const std::function<void()>& beforeMain) {
  TGuiApplication app(argc, argv);
  InstallProgramFont();
  InstallDesktopServices();
  InstallProgramIcon();
  Application().Init();
  TPrinter::Initialize();
  InstallPreviewControl();
  ErrorSys();
  InstallBootstrap();
  InstallSqlDataSets();
  Startup().createMainWindow = [] {
    auto* oDS = dynamic_cast<TMariaDBDataSource*>(AppData().Get("oDS").AsObject());
    // The window registers with the application, whose exit step releases it.
    auto* oForm = new frmVelmor(*oDS);
    oForm->New();
    oForm->Show();
  };
  if (beforeMain) beforeMain();
  return RunProtectedMain([] { MAIN(); });
}

}  // namespace velmor
