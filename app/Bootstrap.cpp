#include "app/Bootstrap.h"

#include <memory>

#include "app/AppData.h"
#include "app/ContactTable.h"
#include "app/Startup.h"
#include "app/TIni.h"
#include "core/AppTitle.h"
#include "core/FirstRunDefaults.h"
#include "core/MessageBox.h"
#include "core/TextHelpers.h"
#include "core/ToString.h"
#include "data/dataset/DataErrors.h"
#include "data/mariadb/MariaDBDataSource.h"

namespace velmor {

namespace {

constexpr const char* kCreationFailed =
    "Nao foi possivel criar a Base de Dadosdo sistema, por favor verifique\r\n"
    "se as conexoes de rede ou de internet esteja habilitadas";

// The configuration file object the bootstrap made; it lives for the whole run.
std::unique_ptr<TIni>& BootstrapIni() {
  static std::unique_ptr<TIni> ini;
  return ini;
}

// The end of a first run that did not reach a usable contact table: a failed connection
// (the data source has shown why; the main window then reports it and ends), or a
// database that holds other tables but not the contact table. No file is written, and
// start-up goes on to the main window.
bool NotReached() {
  return true;
}

std::string TextOr(const Value& xValue, const char* cDefault) {
  if (xValue.IsNil()) return cDefault;
  return xValue.IsText() ? xValue.Text() : TOSTRING(xValue);
}

}  // namespace

bool VERIFICABANCO(const Value& cServer, const Value& cUser, const Value& cPassword,
                   const Value& cDatabase, const Value& lDisplayErrors, const std::string& cIni) {
  const std::string server = TextOr(cServer, firstrun::kHost);
  const std::string user = TextOr(cUser, firstrun::kUser);
  const std::string password = TextOr(cPassword, firstrun::kPassword);
  const std::string database = TextOr(cDatabase, firstrun::kDatabase);
  const bool display = lDisplayErrors.IsNil() ? true : lDisplayErrors.AsLogical();

  auto* ds = dynamic_cast<TMariaDBDataSource*>(AppData().Get("oDS").AsObject());
  if (ds == nullptr) {
    TError e = DataError("QUINTOR:VERIFICABANCO", 0, "AppData:oDS is not a TMariaDBDataSource",
                         "VERIFICABANCO");
    static_cast<void>(RaiseDataError(e));
    return false;
  }

  ds->cHost = TrimRight(server);
  ds->cUser = TrimRight(user);
  ds->cPassword = TrimRight(password);
  static_cast<void>(ds->SetDatabase("information_schema"));
  ds->lDisplayErrors = display;

  // NOTE: the file is written only once the server accepted the login and the database
  // and its contact table exist. A first run that could not get there (no server, a
  // refused login, the second connection lost) writes nothing, so the next start is a
  // first run again instead of reading settings that never worked; each step here is
  // safe to repeat.
  if (!ds->Connect()) return NotReached();
  bool exists = false;
  const Value aDbs = ds->QueryArray("show databases;");
  for (const Value& row : aDbs.Items()) {
    if (LowerAscii(row[1].AsText()) == database) exists = true;
  }
  if (!exists && !ds->Execute("CREATE DATABASE IF NOT EXISTS " + database +
                              " CHARACTER SET 'latin1' " + " COLLATE 'latin1_swedish_ci';")) {
    MSGSTOP(Value(kCreationFailed));
    return false;
  }

  const Value aTables = ds->QueryArray("SHOW TABLES IN " + database);
  ds->Disconnect();
  static_cast<void>(ds->SetDatabase(database));
  if (!ds->Connect()) return NotReached();
  bool tableExists = false;
  for (const Value& row : aTables.Items()) {
    if (LowerAscii(row[1].AsText()) == kContactTable) tableExists = true;
  }
  // NOTE: a database holding any table at all is left alone, whether or not the
  // contact table is among them.
  if (aTables.Len() == 0) {
    if (!ds->Execute(kCreateContactTable)) {
      MSGSTOP(Value(kCreationFailed));
      return false;
    }
    tableExists = true;
  }
  ds->Disconnect();
  if (!tableExists) return NotReached();

  BootstrapIni() = std::make_unique<TIni>(cIni);
  AppData().AddData("oIniMain", Value::Object(BootstrapIni().get()));
  const TIni& ini = *BootstrapIni();
  ini.SetEntry("BANCO", "cSistema", Value(AppTitle()));
  ini.SetEntry("BANCO", "cServidor", Value(server));
  ini.SetEntry("BANCO", "cBanco", Value(database));
  ini.SetEntry("BANCO", "cUsuario", Value(user));
  ini.SetEntry("BANCO", "cSenha", Value(password));
  ini.SetEntry("BANCO", "nPorta", Value(ds->nPort));
  return true;
}

ConnectionAnswer ProbeConnection(const ConnectionSettings& settings) {
  TMariaDBDataSource probe;
  probe.cHost = settings.cServer;
  probe.nPort = settings.nPort;
  probe.cUser = settings.cUser;
  probe.cPassword = settings.cPassword;
  static_cast<void>(probe.SetDatabase("information_schema"));
  // The answer goes into the dialog, not into a box of its own.
  probe.lDisplayErrors = false;
  ConnectionAnswer answer;
  if (!probe.Connect()) {
    answer.cText = probe.cLastError.empty() ? std::string("sem resposta") : probe.cLastError;
    return answer;
  }
  answer.lConnected = true;
  const Value rows = probe.QueryArray("SELECT VERSION()");
  if (rows.Len() > 0) answer.cText = rows[1][1].AsText();
  probe.Disconnect();
  return answer;
}

bool FirstRun(const std::string& cIni, const ConnectionAsker& ask) {
  ConnectionSettings settings{firstrun::kHost, 3306, firstrun::kUser, firstrun::kPassword,
                              firstrun::kDatabase};
  ConnectionAnswer answer = ProbeConnection(settings);
  while (!answer.lConnected && ask) {
    if (!ask(settings, answer.cText)) {
      // Cancelled: no set-up and no file; the main window tries the values once more,
      // says it could not connect, and the program ends.
      auto* ds = dynamic_cast<TMariaDBDataSource*>(AppData().Get("oDS").AsObject());
      if (ds != nullptr) {
        ds->cHost = settings.cServer;
        ds->nPort = settings.nPort;
        ds->cUser = settings.cUser;
        ds->cPassword = settings.cPassword;
        static_cast<void>(ds->SetDatabase(settings.cDatabase));
        ds->lDisplayErrors = false;
      }
      return true;
    }
    answer = ProbeConnection(settings);
  }
  if (auto* ds = dynamic_cast<TMariaDBDataSource*>(AppData().Get("oDS").AsObject()))
    ds->nPort = settings.nPort;
  return VERIFICABANCO(Value(settings.cServer), Value(settings.cUser), Value(settings.cPassword),
                       Value(settings.cDatabase), Value(), cIni);
}

void InstallBootstrap() {
  Startup().bootstrap = [](const std::string& cIni) {
    return FirstRun(cIni, [](ConnectionSettings& settings, const std::string& cAnswer) {
      return AskConnection(settings, cAnswer, ProbeConnection);
    });
  };
}

}  // namespace velmor
