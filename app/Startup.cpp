#include "app/Startup.h"

#include <cstdlib>
#include <memory>

#include "app/AppData.h"
#include "app/ConfigLocation.h"
#include "app/TIni.h"
#include "core/Cp1252.h"
#include "core/Dates.h"
#include "core/Log.h"
#include "core/MessageBox.h"
#include "core/Quit.h"
#include "core/Settings.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "platform/Application.h"

namespace velmor {

namespace {
// The configuration file object lives for the whole run, like the shared values.
std::unique_ptr<TIni>& IniMain() {
  static std::unique_ptr<TIni> ini;
  return ini;
}

// The one data source of the run (AppData "oDS").
std::unique_ptr<TMariaDBDataSource>& SharedDataSource() {
  static std::unique_ptr<TMariaDBDataSource> ds;
  return ds;
}

constexpr const char* kEntries[] = {"cSistema", "cServidor", "cBanco",
                                    "cUsuario", "cSenha",    "nPorta"};
}  // namespace

StartupSteps& Startup() {
  static StartupSteps steps;
  return steps;
}

void ApplyRunWideSettings() {
  RunSettings& s = Settings();
  s.lExclusive = false;
  s.lDeleted = true;
  SetDateFormat("dd/mm/yy");
  SetCentury(true);
  s.nEpoch = CalendarDate(Today()).nYear - 50;
  s.lFixed = true;
  s.nDecimals = 5;
}

std::string StartupNotice() {
  static const char* const kLines[] = {
      "Este é um programa criado para efeito de estudos",
      "por Lusando de Perventa",
      "",
      "Modifiquem a seu critério e espero que tenham um bom proveito",
      "Favor manter os créditos...",
      "",
      "O objetivo deste exemplo é demonstrar através de uma VELMOR de CONTATOS",
      "como: Incluir, Alterar, Excluir, Pesquisar, Imprimir e alguns outros recursos...",
      "Caso não esteja instalado o SGBD MariaDB este processo ira falhar!",
  };
  std::string text;
  for (std::size_t i = 0; i < std::size(kLines); ++i) {
    if (i > 0) text += "\r\n";
    text += Utf8ToCp1252(kLines[i]);
  }
  return text;
}

ConfigPlaces ConfigurationPlaces() {
  ConfigPlaces places;
  places.cProgramDir = Application().cDirectory();
  places.cFileName = Application().cTitle() + ".INI";
  places.cAppFolder = Application().cTitle();
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  places.cConfigHome = configHome != nullptr ? configHome : "";
  places.cHome = home != nullptr ? home : "";
  return places;
}

void INISYSTEM() {
  Application().lUseReturn = true;
  ApplyRunWideSettings();

  // The remaining names stay without value until the configuration file is read.
  SharedDataSource() = std::make_unique<TMariaDBDataSource>();
  AppData().AddData("oDS", Value::Object(SharedDataSource().get()));
  for (const char* name : kEntries)
    AppData().AddData(name);
  AppData().AddData("oIniMain");
  AddExitProc([] {
    AppData().Clear();
    IniMain().reset();
    SharedDataSource().reset();
  });

  const ConfigPlaces places = ConfigurationPlaces();
  const ConfigLocation location = LocateConfiguration(places);
  const std::string& cIni = location.cPath;
  MSGALERT(StartupNotice(), "Alerta");
  // Without a place for the file every start would be a first run; say so instead of
  // silently setting up again each time.
  if (!location.lWritable) MSGSTOP(Value(ConfigurationUnwritableText(places, location)));

  int readError = 0;
  const ConfigFileState state = ExamineConfiguration(cIni, &readError);
  if (state == ConfigFileState::kUnreadable) {
    // Read as empty it would look like a file without settings and end in a failed
    // connection that hides the cause; set up again it would overwrite the user's file.
    MSGSTOP(Value(ConfigurationUnreadableText(cIni, readError)));
    SetErrorLevel(1);
    QUIT();
  }
  if (state == ConfigFileState::kReadable) {
    IniMain() = std::make_unique<TIni>(cIni);
    AppData().Set("oIniMain", Value::Object(IniMain().get()));
    for (const char* name : kEntries)
      AppData().Set(name, IniMain()->GetEntry("BANCO", name));
    // No connection is made here; the main window connects.
    TMariaDBDataSource& ds = *SharedDataSource();
    ds.cHost = AppData().Get("cServidor").Text();
    ds.cUser = AppData().Get("cUsuario").Text();
    static_cast<void>(ds.SetDatabase(AppData().Get("cBanco").Text()));
    ds.cPassword = AppData().Get("cSenha").Text();
    // A first run may have been given another port; a missing or senseless one keeps 3306.
    const Value port = AppData().Get("nPorta");
    if (port.IsNumber() && port.AsDouble() >= 1 && port.AsDouble() <= 65535)
      ds.nPort = static_cast<int>(port.AsDouble());
    ds.lDisplayErrors = false;
  } else if (Startup().bootstrap) {
    if (!Startup().bootstrap(cIni) &&
        !MSGRETRYCANCEL(Utf8ToCp1252("Não foi possível acessar o BD e definir arquivo de "
                                     "configuração necessário"))) {
      QUIT();
    }
  } else {
    LOGDEBUG("velmor: no configuration file and no first-run set-up in this build; ending");
    QUIT();
  }

  if (Startup().createMainWindow) {
    Startup().createMainWindow();
  } else {
    LOGDEBUG("velmor: no main window in this build; ending");
    QUIT();
  }
}

void MAIN() {
  Application().SetTitle("velmor");
  INISYSTEM();
  Application().Run();
}

}  // namespace velmor
