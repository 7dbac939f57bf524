#include "app/Bootstrap.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "app/AppData.h"
#include "app/ContactTableCheck.h"
#include "app/Startup.h"
#include "app/TIni.h"
#include "core/AppTitle.h"
#include "core/Cp1252.h"
#include "core/FirstRunDefaults.h"
#include "core/MessageBox.h"
#include "core/TextHelpers.h"
#include "core/ToString.h"
#include "data/dataset/ContactDetails.h"
#include "data/dataset/ContactTable.h"
#include "data/dataset/DataErrors.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "data/mariadb/ServerList.h"

namespace velmor {

namespace {

constexpr const char* kCreationFailed =
    "Nao foi possivel criar a Base de Dadosdo sistema, por favor verifique\r\n"
    "se as conexoes de rede ou de internet esteja habilitadas";

// The server's refusals of a CREATE for want of the right.
constexpr long long kTableAccessDenied = 1142;
constexpr long long kDatabaseAccessDenied = 1044;
constexpr long long kColumnAccessDenied = 1143;
constexpr long long kNoSuchTable = 1146;
// What the harmless trial meets once the right was granted.
constexpr long long kDuplicateColumn = 1060;
constexpr long long kTableExists = 1050;

// The configuration file object the bootstrap made; it lives for the whole run.
std::unique_ptr<TIni>& BootstrapIni() {
  static std::unique_ptr<TIni> ini;
  return ini;
}

std::string TextOr(const Value& xValue, const char* cDefault) {
  if (xValue.IsNil()) return cDefault;
  return xValue.IsText() ? xValue.Text() : TOSTRING(xValue);
}

std::string T(const char* cUtf8) {
  return Utf8ToCp1252(cUtf8);
}

// The name is a plain one (DatabaseNameProblem); the quotes keep a name that is also a
// keyword or a number a name.
std::string Quoted(const std::string& cName) {
  return "`" + cName + "`";
}

// The server's last refusal on ds, with its number, for the user to read or pass on.
std::string ServerReason(const TMariaDBDataSource& ds) {
  if (ds.cLastError.empty()) return T("sem resposta");
  return ds.cLastError + " [# " + std::to_string(ds.nLastError) + "]";
}

bool DatabaseListed(TMariaDBDataSource& ds, const std::string& cDatabase) {
  const Value aDbs = ds.QueryArray("show databases;");
  for (const Value& row : aDbs.Items()) {
    const std::string name(row[1].AsText());
    if (name == cDatabase || LowerAscii(name) == cDatabase) return true;
  }
  return false;
}

// The tables of cDatabase as the first connection sees them; lContacts when the contact
// table is among them.
struct TablesSeen {
  Value aTables;
  bool lContacts{false};
};
TablesSeen TablesIn(TMariaDBDataSource& ds, const std::string& cDatabase) {
  TablesSeen seen;
  seen.aTables = ds.QueryArray("SHOW TABLES IN " + Quoted(cDatabase));
  for (const Value& row : seen.aTables.Items()) {
    if (LowerAscii(row[1].AsText()) == contact::kTable) seen.lContacts = true;
  }
  return seen;
}

std::string OtherTablesText(const std::string& cDatabase) {
  return T("O banco de dados ") + cDatabase +
         T(" tem outras tabelas, mas não a tabela contatos, e o primeiro uso não cria "
           "tabelas nele. Informe outro banco de dados, ou um vazio.");
}

enum class SetUpEnd {
  kInPlace,         // database and table in place
  kNotConnected,    // a connection failed
  kRefused,         // a creation was refused; the connection is left open
  kNoContactTable,  // the database holds other tables but not the contact table
  kBadName,         // the database name cannot be used; nothing was sent
};
struct SetUpResult {
  SetUpEnd end;
  std::string cReason;  // Windows-1252; "" when in place
};

// The set-up itself on ds, showing only what ds's own error display shows.
SetUpResult SetUp(TMariaDBDataSource& ds, const std::string& server, const std::string& user,
                  const std::string& password, const std::string& database, bool display) {
  ds.cHost = TrimRight(server);
  ds.cUser = TrimRight(user);
  ds.cPassword = TrimRight(password);
  static_cast<void>(ds.SetDatabase("information_schema"));
  ds.lDisplayErrors = display;

  if (std::string problem = DatabaseNameProblem(database); !problem.empty())
    return {SetUpEnd::kBadName, problem};

  // NOTE: the caller writes the file only once this says the database and its contact
  // table exist. A first run that could not get there (no server, a refused login, the
  // second connection lost) writes nothing, so the next start is a first run again
  // instead of reading settings that never worked; each step here is safe to repeat.
  if (!ds.Connect()) return {SetUpEnd::kNotConnected, ServerReason(ds)};
  if (!DatabaseListed(ds, database) &&
      !ds.Execute("CREATE DATABASE IF NOT EXISTS " + Quoted(database) + " CHARACTER SET 'latin1' " +
                  " COLLATE 'latin1_swedish_ci';")) {
    return {SetUpEnd::kRefused,
            T("O servidor não criou o banco de dados ") + database + ": " + ServerReason(ds)};
  }

  TablesSeen tables = TablesIn(ds, database);
  ds.Disconnect();
  static_cast<void>(ds.SetDatabase(database));
  if (!ds.Connect()) return {SetUpEnd::kNotConnected, ServerReason(ds)};
  // NOTE: a database holding any table at all is left alone, whether or not the
  // contact table is among them.
  if (tables.aTables.Len() == 0) {
    if (!ds.Execute(contact::CreateTableStatement())) {
      return {SetUpEnd::kRefused, T("O servidor não criou a tabela contatos no banco de dados ") +
                                      database + ": " + ServerReason(ds)};
    }
    tables.lContacts = true;
    // The details go beside the contacts; without them the contacts still work, and the
    // window says that details cannot be kept.
    static_cast<void>(EnsureDetailsTable(ds, nullptr));
  }
  ds.Disconnect();
  if (!tables.lContacts) return {SetUpEnd::kNoContactTable, OtherTablesText(database)};

  return {SetUpEnd::kInPlace, {}};
}

// The configuration file object the first run made for cIni, shared as "oIniMain".
const TIni& FirstRunIni(const std::string& cIni) {
  BootstrapIni() = std::make_unique<TIni>(cIni);
  AppData().AddData("oIniMain", Value::Object(BootstrapIni().get()));
  return *BootstrapIni();
}

constexpr int kUsualPort = 3306;

// The settings into ini's file, every entry in one write. False when the file could not be
// written (it is then as it was).
bool WriteSettings(const TIni& ini, const ConnectionSettings& settings) {
  return ini.SetEntries("BANCO", {{"cSistema", Value(AppTitle())},
                                  {"cServidor", Value(ServerEntry(settings))},
                                  {"cBanco", Value(settings.cDatabase)},
                                  {"cUsuario", Value(settings.cUser)},
                                  {"cSenha", Value(settings.cPassword)},
                                  {"nPorta", Value(settings.nPort)}});
}

TMariaDBDataSource* SharedSource() {
  return dynamic_cast<TMariaDBDataSource*>(AppData().Get("oDS").AsObject());
}

// Whether user may make what the first run will make in cDatabase. It tries the very
// right: a CREATE TABLE that the server checks for privilege first and then refuses for
// its two columns of one name, so nothing is ever created. CREATE on the database covers
// the database's creation as well as the table's, however it was granted (globally, on a
// name pattern, through a role).
void CheckCreateRight(TMariaDBDataSource& probe, const std::string& user,
                      const std::string& cDatabase, bool lDatabaseExists,
                      ConnectionAnswer& answer) {
  const bool done = probe.Execute("CREATE TABLE " + Quoted(cDatabase) + "." +
                                  Quoted(contact::kTable) + " (" + Quoted(contact::kCode.cName) +
                                  " INT, " + Quoted(contact::kCode.cName) + " INT)");
  const long long code = probe.nLastError;
  if (done || code == kDuplicateColumn || code == kTableExists) {
    answer.lReady = true;
    answer.cDetail =
        lDatabaseExists
            ? T("A tabela contatos será criada no banco de dados ") + cDatabase + "."
            : T("O banco de dados ") + cDatabase + T(" e a tabela contatos serão criados.");
    return;
  }
  if (code == kTableAccessDenied || code == kDatabaseAccessDenied) {
    answer.cDetail = lDatabaseExists
                         ? T("o usuário ") + user +
                               T(" não tem o direito CREATE no banco de dados ") + cDatabase +
                               T(", de que o primeiro uso precisa para criar a tabela contatos. ")
                         : T("o usuário ") + user +
                               T(" não tem o direito CREATE no servidor, de que o "
                                 "primeiro uso precisa para criar o banco de dados ") +
                               cDatabase + ". ";
    answer.cDetail += T("O servidor respondeu: ") + ServerReason(probe);
    return;
  }
  answer.cDetail = T("não foi possível verificar o direito CREATE: ") + ServerReason(probe);
}

// The rights the window's commands need on the contact table, each tried with a statement
// that the server checks for privilege first and that then matches no row: nothing is
// stored, no code is used up (an INSERT that adds no row takes no AUTO_INCREMENT value),
// and the transaction around them is rolled back all the same. A table that is still to
// be created answers "no such table" once the right was granted.
void CheckWriteRights(TMariaDBDataSource& probe, const std::string& user,
                      const std::string& cDatabase, ConnectionAnswer& answer) {
  const std::string table = Quoted(cDatabase) + "." + Quoted(contact::kTable);
  struct Trial {
    const char* cRight;
    const char* cCommand;  // what the user could not do without it
    std::string cSql;
  };
  const Trial trials[] = {
      {"INSERT", "incluir", "INSERT INTO " + table + " (`NOME`) SELECT 'X' FROM DUAL WHERE FALSE"},
      {"UPDATE", "alterar", "UPDATE " + table + " SET `NOME` = 'X' WHERE FALSE"},
      {"DELETE", "apagar", "DELETE FROM " + table + " WHERE FALSE"},
  };
  std::vector<const Trial*> missing;
  std::string reason;
  std::string unchecked;
  static_cast<void>(probe.Execute("START TRANSACTION"));
  for (const Trial& trial : trials) {
    if (probe.Execute(trial.cSql) || probe.nLastError == kNoSuchTable) continue;
    const long long code = probe.nLastError;
    if (code == kTableAccessDenied || code == kColumnAccessDenied ||
        code == kDatabaseAccessDenied) {
      missing.push_back(&trial);
      if (reason.empty()) reason = ServerReason(probe);
    } else if (unchecked.empty()) {
      unchecked =
          T("não foi possível verificar o direito ") + trial.cRight + ": " + ServerReason(probe);
    }
  }
  static_cast<void>(probe.Execute("ROLLBACK"));
  std::string text;
  if (!missing.empty()) {
    std::string rights;
    std::string commands;
    for (std::size_t i = 0; i < missing.size(); ++i) {
      const char* glue = i == 0 ? "" : (i + 1 == missing.size() ? " e " : ", ");
      const char* commandGlue = i == 0 ? "" : (i + 1 == missing.size() ? " nem " : ", ");
      rights += glue + std::string(missing[i]->cRight);
      commands += commandGlue + std::string(missing[i]->cCommand);
    }
    text = T("Atenção: o usuário ") + user +
           (missing.size() == 1 ? T(" não tem o direito ") : T(" não tem os direitos ")) + rights +
           T(" na tabela contatos do banco de dados ") + cDatabase + T(": não poderá ") + commands +
           T(" contatos. O servidor respondeu: ") + reason;
  }
  if (!unchecked.empty()) text += (text.empty() ? "" : "\n") + T("Atenção: ") + unchecked;
  if (text.empty()) return;
  answer.cDetail += (answer.cDetail.empty() ? "" : "\n") + text;
}

}  // namespace

bool VERIFICABANCO(const Value& cServer, const Value& cUser, const Value& cPassword,
                   const Value& cDatabase, const Value& lDisplayErrors, const std::string& cIni) {
  const std::string server = TextOr(cServer, firstrun::kHost);
  const std::string user = TextOr(cUser, firstrun::kUser);
  const std::string password = TextOr(cPassword, firstrun::kPassword);
  const std::string database = TextOr(cDatabase, firstrun::kDatabase);
  const bool display = lDisplayErrors.IsNil() ? true : lDisplayErrors.AsLogical();

  auto* ds = SharedSource();
  if (ds == nullptr) {
    TError e = DataError("QUINTOR:VERIFICABANCO", 0, "AppData:oDS is not a TMariaDBDataSource",
                         "VERIFICABANCO");
    static_cast<void>(RaiseDataError(e));
    return false;
  }

  const SetUpResult result = SetUp(*ds, server, user, password, database, display);
  // NOTE: a file that could not be written is not reported here: the start-up said already
  // when no place can hold it, and without it the next start sets up again.
  if (result.end == SetUpEnd::kInPlace)
    static_cast<void>(
        WriteSettings(FirstRunIni(cIni), {server, ds->nPort, user, password, database}));
  switch (result.end) {
    case SetUpEnd::kRefused:
      MSGSTOP(Value(kCreationFailed));
      return false;
    case SetUpEnd::kBadName:
      MSGSTOP(Value(result.cReason));
      return false;
    case SetUpEnd::kInPlace:
    case SetUpEnd::kNotConnected:
    case SetUpEnd::kNoContactTable:
      // Not reached: the data source has shown a failed connection, and start-up goes on
      // to the main window, which ends the program for it.
      break;
  }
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
    answer.cText = probe.cLastError.empty() ? T("sem resposta") : probe.cLastError;
    return answer;
  }
  answer.lConnected = true;
  const Value rows = probe.QueryArray("SELECT VERSION()");
  if (rows.Len() > 0) answer.cText = rows[1][1].AsText();

  const std::string& database = settings.cDatabase;
  answer.cDetail = DatabaseNameProblem(database);
  if (answer.cDetail.empty()) {
    const bool exists = DatabaseListed(probe, database);
    const TablesSeen tables = exists ? TablesIn(probe, database) : TablesSeen{};
    if (tables.lContacts) {
      if (const std::optional<TableMisfit> misfit = ContactTableMisfit(probe, database)) {
        answer.cDetail = T("a tabela contatos do banco de dados ") + database + T(" não serve: ") +
                         misfit->cDescription + ".";
      } else {
        answer.lReady = true;
        answer.cDetail = T("O banco de dados ") + database + T(" já tem a tabela contatos.");
      }
    } else if (tables.aTables.Len() > 0) {
      answer.cDetail = OtherTablesText(database);
    } else {
      CheckCreateRight(probe, settings.cUser, database, exists, answer);
    }
    // Ready to go on, the user should also hear of a command the server will refuse.
    if (answer.lReady) CheckWriteRights(probe, settings.cUser, database, answer);
  }
  probe.Disconnect();
  return answer;
}

ConnectionAnswer SetUpFirstRun(const ConnectionSettings& settings, const std::string& cIni) {
  ConnectionAnswer answer = ProbeConnection(settings);
  if (!answer.lReady) return answer;
  auto* ds = SharedSource();
  if (ds == nullptr) return {answer.lConnected, answer.cText, false, "AppData:oDS"};
  ds->nPort = settings.nPort;
  const SetUpResult result = SetUp(*ds, settings.cServer, settings.cUser, settings.cPassword,
                                   settings.cDatabase, /*display=*/false);
  // The main window's connection reports its failures as usual.
  ds->lDisplayErrors = true;
  if (result.end == SetUpEnd::kInPlace) {
    static_cast<void>(WriteSettings(FirstRunIni(cIni), settings));
    return answer;
  }
  // Between the check and the set-up something changed (a right revoked, the server
  // gone): the reason goes back to the dialog.
  ds->Disconnect();
  answer.lReady = false;
  answer.cDetail = result.cReason;
  if (result.end == SetUpEnd::kNotConnected) {
    answer.lConnected = false;
    answer.cText = result.cReason;
    answer.cDetail.clear();
  }
  return answer;
}

bool FirstRun(const std::string& cIni, const ConnectionAsker& ask) {
  ConnectionSettings settings{firstrun::kHost, 3306, firstrun::kUser, firstrun::kPassword,
                              firstrun::kDatabase};
  if (!ask) {
    return VERIFICABANCO(Value(settings.cServer), Value(settings.cUser), Value(settings.cPassword),
                         Value(settings.cDatabase), Value(), cIni);
  }
  const ConnectionProbe apply = [&cIni](const ConnectionSettings& s) {
    return SetUpFirstRun(s, cIni);
  };
  const ConnectionAnswer answer = apply(settings);
  if (answer.lReady) return true;
  if (ask(settings, answer, apply)) return true;
  // Cancelled: no set-up and no file; the main window tries the values once more,
  // says it could not connect, and the program ends.
  if (auto* ds = SharedSource()) {
    ds->Disconnect();
    ds->cHost = settings.cServer;
    ds->nPort = settings.nPort;
    ds->cUser = settings.cUser;
    ds->cPassword = settings.cPassword;
    static_cast<void>(ds->SetDatabase(settings.cDatabase));
    ds->lDisplayErrors = false;
  }
  return true;
}

// NOTE: a start takes the port from the server entry only (the port entry is written for
// whoever reads the file, and kept unused), so another port than the usual one goes into
// the server entry as well: host:port, [address]:port for an IPv6 address. A list of
// servers, or a server that names its port, is written as typed.
std::string ServerEntry(const ConnectionSettings& settings) {
  const std::string& server = settings.cServer;
  if (settings.nPort == kUsualPort || server.empty() ||
      server.find_first_of(",[") != std::string::npos)
    return server;
  const auto colons = std::count(server.begin(), server.end(), ':');
  if (colons == 1) return server;
  return (colons > 1 ? "[" + server + "]" : server) + ":" + std::to_string(settings.nPort);
}

ConnectionAnswer PrepareConnection(const ConnectionSettings& settings, const std::string& cIni) {
  ConnectionAnswer answer = ProbeConnection(settings);
  if (!answer.lReady) return answer;
  // NOTE: on a connection of its own: the window's source keeps working with its server
  // until the new one is in place and the file says so.
  TMariaDBDataSource ds;
  ds.nPort = settings.nPort;
  const SetUpResult result = SetUp(ds, settings.cServer, settings.cUser, settings.cPassword,
                                   settings.cDatabase, /*display=*/false);
  ds.Disconnect();
  if (result.end != SetUpEnd::kInPlace) {
    answer.lReady = false;
    answer.cDetail = result.cReason;
    if (result.end == SetUpEnd::kNotConnected) {
      answer.lConnected = false;
      answer.cText = result.cReason;
      answer.cDetail.clear();
    }
    return answer;
  }
  // Settings the next start would not find must not be taken for kept ones.
  if (!WriteSettings(TIni(cIni), settings)) {
    answer.lReady = false;
    answer.cDetail = T("não foi possível gravar o arquivo de configuração ") + cIni +
                     T("; a conexão não foi mudada.");
  }
  return answer;
}

ConnectionSettings CurrentConnection() {
  const TMariaDBDataSource* ds = SharedSource();
  if (ds == nullptr) return {};
  ConnectionSettings settings{ds->cHost, ds->nPort, ds->cUser, ds->cPassword, ds->cDatabase()};
  // One server that names its port shows as the two fields it was typed in.
  const std::vector<ServerAddress> servers = ParseServers(ds->cHost, 0);
  if (servers.size() == 1 && servers[0].nPort != 0) {
    settings.cServer = servers[0].cHost;
    settings.nPort = servers[0].nPort;
  }
  return settings;
}

bool UseConnection(const ConnectionSettings& settings) {
  TMariaDBDataSource* ds = SharedSource();
  if (ds == nullptr) return false;
  ds->Disconnect();
  ds->cHost = settings.cServer;
  ds->nPort = settings.nPort;
  ds->cUser = settings.cUser;
  ds->cPassword = settings.cPassword;
  static_cast<void>(ds->SetDatabase(settings.cDatabase));
  AppData().AddData("cServidor", Value(settings.cServer));
  AppData().AddData("cBanco", Value(settings.cDatabase));
  AppData().AddData("cUsuario", Value(settings.cUser));
  AppData().AddData("cSenha", Value(settings.cPassword));
  AppData().AddData("nPorta", Value(settings.nPort));
  return ds->Connect();
}

bool ChangeConnection(const std::string& cIni, const ConnectionAsker& ask) {
  const TMariaDBDataSource* ds = SharedSource();
  if (ds == nullptr || cIni.empty() || !ask) return false;
  ConnectionSettings settings = CurrentConnection();
  ConnectionAnswer answer;
  // After a failed connection the dialog opens with the server's reason.
  if (!ds->lConnected() && !ds->cLastError.empty()) answer.cText = ds->cLastError;
  const ConnectionProbe apply = [&cIni](const ConnectionSettings& s) {
    return PrepareConnection(s, cIni);
  };
  if (!ask(settings, answer, apply)) return false;
  // A connection that fails now, moments after the check, is the caller's to report.
  static_cast<void>(UseConnection(settings));
  return true;
}

bool AskOtherConnection() {
  const auto* ini = dynamic_cast<const TIni*>(AppData().Get("oIniMain").AsObject());
  // Without a configuration file (a first run the user gave up) there is nothing to change.
  if (ini == nullptr) return false;
  return ChangeConnection(
      ini->cFileName, [](ConnectionSettings& settings, const ConnectionAnswer& answer,
                         const ConnectionProbe& apply) {
        return AskConnection(settings, answer, ProbeConnection, apply, ConnectionPurpose::kChange);
      });
}

void InstallBootstrap() {
  Startup().bootstrap = [](const std::string& cIni) {
    return FirstRun(cIni, [](ConnectionSettings& settings, const ConnectionAnswer& answer,
                             const ConnectionProbe& apply) {
      return AskConnection(settings, answer, ProbeConnection, apply);
    });
  };
}

}  // namespace velmor
