#include "app/ProgramMain.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/AppData.h"
#include "app/Bootstrap.h"
#include "app/ContactTableCheck.h"
#include "app/ProgramIcon.h"
#include "app/Startup.h"
#include "core/Cp1252.h"
#include "core/Messages.h"
#include "data/dataset/ContactDetails.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "data/mariadb/SqlTable.h"
#include "errors/ErrorSys.h"
#include "errors/dialog/GuiApplication.h"
#include "exchange/ExchangeMessages.h"
#include "platform/Application.h"
#include "platform/DesktopServices.h"
#include "platform/Fonts.h"
#include "platform/SessionEnd.h"
#include "report/PreviewControl.h"
#include "ui/ContactExchange.h"
#include "ui/FrmVelmor.h"
#include "ui/WindowState.h"

namespace velmor {

namespace {
constexpr int kBadUse = 2;
constexpr int kOneFileOnly = 33402;
}  // namespace

std::optional<QString> FileToOpen(const QStringList& aArguments, std::string* cError) {
  QString file;
  int files = 0;
  for (qsizetype i = 1; i < aArguments.size(); ++i) {
    if (aArguments[i].startsWith(QLatin1Char('-'))) continue;
    file = aArguments[i];
    ++files;
  }
  if (files > 1) {
    *cError = MsgText(msg::kCliBadUse, {MsgText(kOneFileOnly)});
    return std::nullopt;
  }
  return file;
}

frmVelmor* OpenMainWindow(TMariaDBDataSource& oDS, const QString& cFile) {
  // A window on a table without the columns it shows and saves would lose what is typed
  // and call it saved; such a table is a run-time error that ends the program here.
  // A database made before the details existed gets their table on the same connection.
  const auto place = [&oDS] {
    return oDS.cHost + '\n' + std::to_string(oDS.nPort) + '\n' + oDS.cUser + '\n' + oDS.cDatabase();
  };
  std::optional<std::string> detailsRefused;
  const bool checked = CheckContactTable(oDS, [&oDS, &detailsRefused] {
    if (std::string reason; !EnsureDetailsTable(oDS, &reason)) detailsRefused = reason;
  });
  const std::string checkedOn = place();
  // The window registers with the application, whose exit step releases it.
  auto* oForm = new frmVelmor(oDS);
  oForm->bConnection = [] { return AskOtherConnection(); };
  oForm->New();
  // A server reached only now, or other settings given, gets the details' table now.
  if (std::string reason; (!checked || place() != checkedOn) && oDS.lConnected()) {
    detailsRefused.reset();
    if (!EnsureDetailsTable(oDS, &reason)) detailsRefused = reason;
  }
  if (detailsRefused) oForm->DetailsUnavailable(*detailsRefused);
  const char* stateHome = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  oForm->cStateFile = WindowStatePath(stateHome != nullptr ? stateHome : "",
                                      home != nullptr ? home : "", Application().cTitle());
  oForm->RestoreState();
  oForm->Show();
  // Once the window is up, as if its menu's import had been given the file.
  if (!cFile.isEmpty())
    QTimer::singleShot(0, oForm, [oForm, cFile] { ImportContactFile(*oForm, cFile); });
  return oForm;
}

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
  // Qt has taken its own options out of the arguments; what is left beside velmor's name
  // is a contact file to import, as a file manager passes it ("Abrir com").
  std::string badUse;
  const std::optional<QString> file = FileToOpen(QCoreApplication::arguments(), &badUse);
  if (!file) {
    const std::string text = Cp1252ToUtf8(badUse) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    return kBadUse;
  }
  // NOTE: the printer object is made when the listing first needs it, not here: asking the
  // print service for its queues costs the start-up its time (much more with a slow or
  // distant print server), and the printer current then is the default of that moment.
  InstallPreviewControl();
  ErrorSys();
  InstallBootstrap();
  InstallSqlDataSets();
  Startup().createMainWindow = [file = *file] {
    static_cast<void>(
        OpenMainWindow(*dynamic_cast<TMariaDBDataSource*>(AppData().Get("oDS").AsObject()), file));
  };
  if (beforeMain) beforeMain();
  return RunProtectedMain([] { MAIN(); });
}

}  // namespace velmor
