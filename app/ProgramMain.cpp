#include "app/ProgramMain.h"

#include <clocale>
#include <cstdlib>

#include "app/AppData.h"
#include "app/Bootstrap.h"
#include "app/ContactTableCheck.h"
#include "app/ProgramIcon.h"
#include "app/Startup.h"
#include "data/dataset/ContactDetails.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "data/mariadb/SqlTable.h"
#include "errors/ErrorSys.h"
#include "errors/dialog/GuiApplication.h"
#include "platform/Application.h"
#include "platform/DesktopServices.h"
#include "platform/Fonts.h"
#include "platform/SessionEnd.h"
#include "report/PreviewControl.h"
#include "ui/FrmVelmor.h"
#include "ui/WindowState.h"

namespace velmor {

int ProgramMain(int argc, char** argv, const std::function<void()>& beforeMain) {
  TGuiApplication app(argc, argv);
  // Qt has set the C library's locale from the desktop's; numbers the program writes or
  // reads itself keep their point (the program's own conversions do not depend on this,
  // but the libraries it calls may).
  std::setlocale(LC_NUMERIC, "C");
  InstallProgramFont();
  InstallDesktopServices();
  InstallSessionEnd();
  InstallProgramIcon();
  Application().Init();
  // NOTE: the printer object is made when the listing first needs it, not here: asking the
  // print service for its queues costs the start-up its time (much more with a slow or
  // distant print server), and the printer current then is the default of that moment.
  InstallPreviewControl();
  ErrorSys();
  InstallBootstrap();
  InstallSqlDataSets();
  Startup().createMainWindow = [] {
    auto* oDS = dynamic_cast<TMariaDBDataSource*>(AppData().Get("oDS").AsObject());
    // A window on a table without the columns it shows and saves would lose what is typed
    // and call it saved; such a table is a run-time error that ends the program here.
    CheckContactTable(*oDS);
    // The window registers with the application, whose exit step releases it.
    auto* oForm = new frmVelmor(*oDS);
    oForm->New();
    // A database made before the details existed gets their table now.
    if (std::string reason; oDS->lConnected() && !EnsureDetailsTable(*oDS, &reason))
      oForm->DetailsUnavailable(reason);
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    oForm->cStateFile = WindowStatePath(stateHome != nullptr ? stateHome : "",
                                        home != nullptr ? home : "", Application().cTitle());
    oForm->RestoreState();
    oForm->Show();
  };
  if (beforeMain) beforeMain();
  return RunProtectedMain([] { MAIN(); });
}

}  // namespace velmor
