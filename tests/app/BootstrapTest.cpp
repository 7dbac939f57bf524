// The first-run bootstrap against the test server, and its place in start-up.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/AppData.h"
#include "app/Bootstrap.h"
#include "app/ContactTableCheck.h"
#include "app/Startup.h"
#include "app/TIni.h"
#include "core/AppTitle.h"
#include "core/Cp1252.h"
#include "core/Settings.h"
#include "core/ToString.h"
#include "data/dataset/ContactTable.h"
#include "errors/ErrorLog.h"
#include "errors/ErrorSys.h"
#include "errors/dialog/GuiApplication.h"
#include "tests/data/mariadb/SourceTestSupport.h"
#include "tests/support/SilentListener.h"

namespace velmor {
namespace {

using testing::OutputRecorder;
using testing::SilentListener;
using testing::UniqueName;
using testing::UseTestServer;

const char* const kCreationFailed =
    "Nao foi possivel criar a Base de Dadosdo sistema, por favor verifique\r\n"
    "se as conexoes de rede ou de internet esteja habilitadas";

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ExpectedIni(const std::string& server, const std::string& database,
                        const std::string& user, const std::string& password) {
  return "[BANCO]\r\ncSistema=velmor\r\ncServidor=" + server + "\r\ncBanco=" + database +
         "\r\ncUsuario=" + user + "\r\ncSenha=" + password + "\r\nnPorta=3306.00000\r\n";
}

// sql with {0} standing for the database and {1} for the user.
std::string Fill(std::string sql, const std::string& database, const std::string& user) {
  for (auto at = sql.find("{0}"); at != std::string::npos; at = sql.find("{0}"))
    sql.replace(at, 3, database);
  for (auto at = sql.find("{1}"); at != std::string::npos; at = sql.find("{1}"))
    sql.replace(at, 3, user);
  return sql;
}

bool Contains(const std::string& cText, const std::string& cPart) {
  return cText.find(Utf8ToCp1252(cPart)) != std::string::npos;
}

class Bootstrap : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Settings();
    ApplyRunWideSettings();
    SetAppTitle("velmor");
    SetMessageLanguage("pt");
    database = UniqueName("velmor_t_");
    user = UniqueName("velmor_u_");
    dir = ::testing::TempDir() + UniqueName("velmor_ini_") + "/";
    std::filesystem::create_directories(dir);
    ini = dir + "velmor.INI";
    UseTestServer(admin);
    admin.lDisplayErrors = false;
    ASSERT_SQL(admin, admin.Connect());
    AppData().AddData("oDS", Value::Object(&oDS));
  }

  void TearDown() override {
    oDS.Disconnect();
    AppData().Set("oDS", Value());
    if (!admin.lConnected()) static_cast<void>(admin.Connect());
    static_cast<void>(admin.Execute("DROP DATABASE IF EXISTS " + database));
    static_cast<void>(admin.Execute("DROP USER IF EXISTS '" + user + "'@'%'"));
    std::filesystem::remove_all(dir);
    SetMessageLanguage("");
    Settings() = saved_;
  }

  void Admin(std::initializer_list<std::string> statements) {
    for (const std::string& sql : statements)
      EXPECT_SQL(admin, admin.Execute(sql)) << sql;
  }

  // A fresh user (password "x") and database state: each statement with Fill's places.
  void Prepare(const std::vector<std::string>& statements) {
    Admin({"DROP DATABASE IF EXISTS " + database, "DROP USER IF EXISTS '" + user + "'@'%'",
           "CREATE USER '" + user + "'@'%' IDENTIFIED BY 'x'"});
    for (const std::string& sql : statements)
      Admin({Fill(sql, database, user)});
  }

  bool DatabaseExists(const std::string& name) {
    return admin
               .QueryValue(
                   "SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '" + name +
                   "'")
               .AsInteger() > 0;
  }

  std::vector<std::string> TablesOf(const std::string& name) {
    std::vector<std::string> found;
    const Value rows =
        admin.QueryArray("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                         name + "' ORDER BY TABLE_NAME");
    for (const Value& row : rows.Items())
      found.emplace_back(row[1].AsText());
    return found;
  }

  ConnectionSettings Typed(const std::string& cDatabase) const {
    return {firstrun::kHost, 3306, user, "x", cDatabase};
  }

  std::string database, user, dir, ini;
  OutputRecorder recorder;
  TMariaDBDataSource admin;
  TMariaDBDataSource oDS;

 private:
  RunSettings saved_;
};

TEST_F(Bootstrap, FreshServerGetsDatabaseTableAndFile) {
  ASSERT_TRUE(VERIFICABANCO(Value(), Value(), Value(), Value(database), Value(), ini));
  EXPECT_TRUE(recorder.boxes.empty());

  // The database in latin1.
  Value schema = admin.QueryRow(
      "SELECT DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM information_schema.SCHEMATA "
      "WHERE SCHEMA_NAME = '" +
      database + "'");
  EXPECT_EQ(schema[1].Text(), "latin1");
  EXPECT_EQ(schema[2].Text(), "latin1_swedish_ci");
  // The table, written in lower case, InnoDB, counting from 1.
  Value table = admin.QueryRow(
      "SELECT TABLE_NAME, ENGINE, TABLE_COLLATION, AUTO_INCREMENT FROM information_schema.TABLES "
      "WHERE TABLE_SCHEMA = '" +
      database + "' AND TABLE_NAME = 'contatos'");
  // The details beside it, in utf8mb4.
  EXPECT_EQ(admin.QueryValue("SELECT TABLE_COLLATION FROM information_schema.TABLES "
                             "WHERE TABLE_SCHEMA = '" +
                             database + "' AND TABLE_NAME = 'contatos_detalhes'"),
            Value("utf8mb4_unicode_ci"));
  EXPECT_EQ(table[1].Text(), "contatos");
  EXPECT_EQ(table[2].Text(), "InnoDB");
  EXPECT_EQ(table[3].Text(), "latin1_swedish_ci");
  EXPECT_EQ(table[4].AsInteger(), 1);
  Value columns = admin.QueryArray(
      "SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, EXTRA, COLUMN_KEY FROM "
      "information_schema.COLUMNS WHERE TABLE_SCHEMA = '" +
      database + "' AND TABLE_NAME = 'contatos' ORDER BY ORDINAL_POSITION");
  ASSERT_EQ(columns.Len(), 2u);
  EXPECT_EQ(columns[1][1].Text(), "CODIGO");
  EXPECT_EQ(columns[1][2].Text(), "int(10)");
  EXPECT_EQ(columns[1][3].Text(), "NO");
  EXPECT_EQ(columns[1][4].Text(), "auto_increment");
  EXPECT_EQ(columns[1][5].Text(), "PRI");
  EXPECT_EQ(columns[2][1].Text(), "NOME");
  EXPECT_EQ(columns[2][2].Text(), "char(50)");
  EXPECT_EQ(columns[2][3].Text(), "YES");
  Value indexes = admin.QueryArray(
      "SELECT INDEX_NAME, COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = '" +
      database + "' AND TABLE_NAME = 'contatos' ORDER BY INDEX_NAME");
  ASSERT_EQ(indexes.Len(), 2u);
  EXPECT_EQ(indexes[1][1].Text(), "NOME");
  EXPECT_EQ(indexes[1][2].Text(), "NOME");
  EXPECT_EQ(indexes[2][1].Text(), "PRIMARY");
  EXPECT_EQ(indexes[2][2].Text(), "CODIGO");

  // The file, byte for byte, readable by its owner only.
  EXPECT_EQ(FileBytes(ini),
            ExpectedIni(firstrun::kHost, database, firstrun::kUser, firstrun::kPassword));
  struct stat st {};
  ASSERT_EQ(::stat(ini.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto* iniObject = dynamic_cast<TIni*>(AppData().Get("oIniMain").AsObject());
  ASSERT_NE(iniObject, nullptr);
  EXPECT_EQ(iniObject->cFileName, ini);

  // oDS is left configured and disconnected, for the main window.
  EXPECT_FALSE(oDS.lConnected());
  EXPECT_EQ(oDS.cDatabase(), database);
  EXPECT_EQ(oDS.cHost, firstrun::kHost);
  EXPECT_EQ(oDS.cUser, firstrun::kUser);
  EXPECT_EQ(oDS.cPassword, firstrun::kPassword);
  EXPECT_TRUE(oDS.lDisplayErrors);
}

TEST_F(Bootstrap, ExistingDatabasesGetOnlyWhatTheyLack) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // {0} stands for the database name
    std::vector<std::string> tables;  // afterwards
    const char* charset;              // of the database afterwards; "" not checked
    bool lFile;                       // the configuration file is written
  };
  const std::vector<Case> cases = {
      // Without tables: only the tables; the database is not made again.
      {"empty database",
       {"CREATE DATABASE {0} CHARACTER SET utf8mb4"},
       {"contatos", "contatos_detalhes"},
       "utf8mb4",
       true},
      // The contact table among others: nothing to create.
      {"contact table and another",
       {"CREATE DATABASE {0}", "CREATE TABLE {0}.outra (k INT)",
        "CREATE TABLE {0}.contatos (k INT)"},
       {"contatos", "outra"},
       "",
       true},
      // Any table at all: nothing is created; without the contact table the settings have
      // not worked, and the next start is a first run again.
      {"other table",
       {"CREATE DATABASE {0}", "CREATE TABLE {0}.outra (k INT)"},
       {"outra"},
       "",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Admin({"DROP DATABASE IF EXISTS " + database});
    for (std::string sql : c.before) {
      for (auto at = sql.find("{0}"); at != std::string::npos; at = sql.find("{0}")) {
        sql.replace(at, 3, database);
      }
      Admin({sql});
    }
    std::filesystem::remove(ini);
    EXPECT_TRUE(VERIFICABANCO(Value(), Value(), Value(), Value(database), Value(), ini));
    Value names = admin.QueryArray(
        "SELECT TABLE_NAME FROM information_schema.TABLES WHERE "
        "TABLE_SCHEMA = '" +
        database + "' ORDER BY TABLE_NAME");
    std::vector<std::string> found;
    for (const Value& row : names.Items())
      found.push_back(row[1].Text());
    EXPECT_EQ(found, c.tables);
    if (*c.charset) {
      EXPECT_EQ(admin
                    .QueryValue("SELECT DEFAULT_CHARACTER_SET_NAME FROM "
                                "information_schema.SCHEMATA WHERE SCHEMA_NAME = '" +
                                database + "'")
                    .Text(),
                c.charset);
    }
    if (c.lFile) {
      EXPECT_EQ(FileBytes(ini),
                ExpectedIni(firstrun::kHost, database, firstrun::kUser, firstrun::kPassword));
    } else {
      EXPECT_FALSE(std::filesystem::exists(ini));
    }
    EXPECT_FALSE(oDS.lConnected());
    EXPECT_EQ(oDS.cDatabase(), database);
    EXPECT_TRUE(recorder.boxes.empty());
  }
}

TEST_F(Bootstrap, NoServerOrRefusedLoginWritesNoFile) {
  struct Case {
    const char* server;
    const char* password;
  };
  const std::vector<Case> cases = {
      {"127.0.0.2", firstrun::kPassword},  // nothing listens there
      {firstrun::kHost, "senha-errada"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    recorder.boxes.clear();
    EXPECT_TRUE(VERIFICABANCO(Value(std::string(c.server) + "  "), Value(), Value(c.password),
                              Value(database), Value(), ini));
    // The data source showed its connection error.
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].cCaption, "Quintor: DataControls error");
    EXPECT_EQ(recorder.boxes[0].cText.rfind("MariaDB:Connect\r\n", 0), 0u);
    // Settings that never reached the database are not kept: the next start sets up again.
    EXPECT_FALSE(std::filesystem::exists(ini));
    EXPECT_EQ(oDS.cHost, c.server);
    EXPECT_EQ(oDS.cDatabase(), "information_schema");
    EXPECT_FALSE(oDS.lConnected());
  }
  EXPECT_EQ(admin
                .QueryValue("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE "
                            "SCHEMA_NAME = '" +
                            database + "'")
                .AsInteger(),
            0);
}

TEST_F(Bootstrap, ProbeSaysWhatTheServerAnsweredAndShowsNoBox) {
  struct Case {
    const char* name;
    ConnectionSettings settings;
    bool lConnected;
    const char* answerStart;  // of the answer text
  };
  const std::vector<Case> cases = {
      {"defaults",
       {firstrun::kHost, 3306, firstrun::kUser, firstrun::kPassword, firstrun::kDatabase},
       true,
       ""},
      {"wrong password",
       {firstrun::kHost, 3306, firstrun::kUser, "senha-errada", firstrun::kDatabase},
       false,
       "Access denied for user"},
      {"nobody listens",
       {"127.0.0.2", 3306, firstrun::kUser, firstrun::kPassword, firstrun::kDatabase},
       false,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder.boxes.clear();
    const ConnectionAnswer answer = ProbeConnection(c.settings);
    EXPECT_EQ(answer.lConnected, c.lConnected);
    // Connected: the server's version; refused: the server's reason.
    EXPECT_FALSE(answer.cText.empty());
    EXPECT_EQ(answer.cText.rfind(c.answerStart, 0), 0u) << answer.cText;
    EXPECT_TRUE(recorder.boxes.empty());
  }
}

TEST_F(Bootstrap, ASilentServerGetsItsErrorBoxWithinTheConnectLimit) {
  // Something takes the connection and never answers: the first run must not hang.
  SilentListener listener;
  ASSERT_NE(listener.Port(), 0);
  oDS.nPort = listener.Port();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(VERIFICABANCO(Value("127.0.0.1"), Value(), Value(firstrun::kPassword),
                            Value(database), Value(), ini));
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LE(took, kConnectTimeoutSeconds + 5.0);
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].cText.rfind("MariaDB:Connect\r\n", 0), 0u);
  EXPECT_FALSE(oDS.lConnected());
  EXPECT_FALSE(std::filesystem::exists(ini));
}

TEST_F(Bootstrap, RefusedCreationShowsWhyAndWritesNoFile) {
  struct Case {
    const char* name;
    std::vector<std::string> grants;  // {0} database, {1} user
    int serverError;
    const char* database;  // oDS's afterwards: "" for the system's
  };
  const std::vector<Case> cases = {
      {"no CREATE for the database", {}, 1044, "information_schema"},
      {"no CREATE for the table",
       {"CREATE DATABASE {0}", "GRANT SELECT ON {0}.* TO '{1}'@'%'"},
       1142,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder.boxes.clear();
    oDS.Disconnect();
    Admin({"DROP DATABASE IF EXISTS " + database, "DROP USER IF EXISTS '" + user + "'@'%'",
           "CREATE USER '" + user + "'@'%' IDENTIFIED BY 'x'"});
    for (std::string sql : c.grants) {
      for (auto at = sql.find("{0}"); at != std::string::npos; at = sql.find("{0}"))
        sql.replace(at, 3, database);
      for (auto at = sql.find("{1}"); at != std::string::npos; at = sql.find("{1}"))
        sql.replace(at, 3, user);
      Admin({sql});
    }
    EXPECT_FALSE(VERIFICABANCO(Value(), Value(user), Value("x"), Value(database), Value(), ini));
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[0].cCaption, "Quintor: DataControls error");
    EXPECT_NE(recorder.boxes[0].cText.find("[# " + std::to_string(c.serverError) + "]"),
              std::string::npos)
        << recorder.boxes[0].cText;
    EXPECT_EQ(recorder.boxes[1].cText, kCreationFailed);
    EXPECT_EQ(recorder.boxes[1].cCaption, "velmor");
    EXPECT_EQ(recorder.boxes[1].nFlags & mb::kIconMask, mb::kIconStop);
    EXPECT_FALSE(std::filesystem::exists(ini));
    EXPECT_TRUE(oDS.lConnected());  // left open
    EXPECT_EQ(oDS.cDatabase(), *c.database ? std::string(c.database) : database);
  }
}

TEST_F(Bootstrap, ProbeChecksTheRightsAndTheTableTheFirstRunNeeds) {
  const std::string table =
      "CREATE TABLE {0}.contatos (CODIGO INT(10) NOT NULL AUTO_INCREMENT PRIMARY KEY, "
      "NOME CHAR(50) NULL)";
  struct Case {
    const char* name;
    std::vector<std::string> before;  // Fill's places
    bool lReady;
    std::vector<std::string> detail;  // parts of the answer's detail (UTF-8)
  };
  const std::vector<Case> cases = {
      {"no CREATE on the server, database missing",
       {},
       false,
       {"não tem o direito CREATE no servidor", "[# 1142]"}},
      {"no CREATE on the existing empty database",
       {"CREATE DATABASE {0}", "GRANT SELECT ON {0}.* TO '{1}'@'%'"},
       false,
       {"não tem o direito CREATE no banco de dados", "[# 1142]"}},
      {"CREATE through a name pattern, database missing",
       {"GRANT ALL ON `{0}%`.* TO '{1}'@'%'"},
       true,
       {"serão criados"}},
      {"CREATE through a role",
       {"DROP ROLE IF EXISTS {1}_r", "CREATE ROLE {1}_r", "GRANT CREATE ON {0}.* TO {1}_r",
        "GRANT {1}_r TO '{1}'@'%'", "SET DEFAULT ROLE {1}_r FOR '{1}'@'%'"},
       true,
       {"serão criados"}},
      {"the database holds other tables",
       {"CREATE DATABASE {0}", "CREATE TABLE {0}.outra (k INT)", "GRANT ALL ON {0}.* TO '{1}'@'%'"},
       false,
       {"tem outras tabelas"}},
      {"a contact table without NOME",
       {"CREATE DATABASE {0}", table, "ALTER TABLE {0}.contatos CHANGE NOME APELIDO CHAR(50)",
        "GRANT SELECT ON {0}.* TO '{1}'@'%'"},
       false,
       {"não tem a coluna NOME"}},
      {"a contact table that fits needs no CREATE",
       {"CREATE DATABASE {0}", table, "GRANT SELECT ON {0}.* TO '{1}'@'%'"},
       true,
       {"já tem a tabela contatos"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.before);
    const std::vector<std::string> tablesBefore = TablesOf(database);
    const bool existed = DatabaseExists(database);
    recorder.boxes.clear();
    const ConnectionAnswer answer = ProbeConnection(Typed(database));
    EXPECT_TRUE(answer.lConnected);
    EXPECT_EQ(answer.lReady, c.lReady) << answer.cDetail;
    for (const std::string& part : c.detail)
      EXPECT_TRUE(Contains(answer.cDetail, part)) << Cp1252ToUtf8(answer.cDetail);
    // The check itself creates nothing.
    EXPECT_EQ(DatabaseExists(database), existed);
    EXPECT_EQ(TablesOf(database), tablesBefore);
    EXPECT_TRUE(recorder.boxes.empty());
  }
  Admin({"DROP ROLE IF EXISTS " + user + "_r"});
}

TEST_F(Bootstrap, ProbeNamesTheWriteRightsTheUserLacksAndChangesNothing) {
  const std::string table =
      "CREATE TABLE {0}.contatos (CODIGO INT(10) NOT NULL AUTO_INCREMENT PRIMARY KEY, "
      "NOME CHAR(50) NULL)";
  const std::string row = "INSERT INTO {0}.contatos (NOME) VALUES ('ANA')";
  struct Case {
    const char* name;
    std::vector<std::string> grants;   // Fill's places
    std::vector<std::string> named;    // parts the warning must hold (UTF-8)
    std::vector<std::string> unnamed;  // parts it must not
  };
  const std::vector<Case> cases = {
      {"only SELECT",
       {"GRANT SELECT ON {0}.* TO '{1}'@'%'"},
       {"não tem os direitos INSERT, UPDATE e DELETE", "incluir, alterar nem apagar", "[# 1142]"},
       {}},
      {"SELECT and INSERT on the table",
       {"GRANT SELECT, INSERT ON {0}.contatos TO '{1}'@'%'"},
       {"não tem os direitos UPDATE e DELETE", "alterar nem apagar"},
       {"INSERT"}},
      {"UPDATE of the name column only",
       {"GRANT SELECT, INSERT, DELETE ON {0}.* TO '{1}'@'%'",
        "GRANT UPDATE (CODIGO) ON {0}.contatos TO '{1}'@'%'"},
       {"não tem o direito UPDATE", "não poderá alterar contatos"},
       {"INSERT", "DELETE"}},
      {"every right",
       {"GRANT SELECT, INSERT, UPDATE, DELETE ON {0}.* TO '{1}'@'%'"},
       {},
       {"Atenção"}},
      {"rights through a role",
       {"GRANT SELECT ON {0}.* TO '{1}'@'%'", "DROP ROLE IF EXISTS {1}_w", "CREATE ROLE {1}_w",
        "GRANT INSERT, UPDATE, DELETE ON {0}.* TO {1}_w", "GRANT {1}_w TO '{1}'@'%'",
        "SET DEFAULT ROLE {1}_w FOR '{1}'@'%'"},
       {},
       {"Atenção"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> before = {"CREATE DATABASE {0}", table, row};
    before.insert(before.end(), c.grants.begin(), c.grants.end());
    Prepare(before);
    const Value autoIncrement = admin.QueryValue(
        "SELECT AUTO_INCREMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + database +
        "' AND TABLE_NAME = 'contatos'");
    const ConnectionAnswer answer = ProbeConnection(Typed(database));
    // The set-up could go on: the warning is said beside it.
    EXPECT_TRUE(answer.lReady) << Cp1252ToUtf8(answer.cDetail);
    EXPECT_TRUE(Contains(answer.cDetail, "já tem a tabela contatos")) << answer.cDetail;
    for (const std::string& part : c.named)
      EXPECT_TRUE(Contains(answer.cDetail, part)) << Cp1252ToUtf8(answer.cDetail);
    for (const std::string& part : c.unnamed)
      EXPECT_FALSE(Contains(answer.cDetail, part)) << Cp1252ToUtf8(answer.cDetail);
    // The trials left the table as it was, its next code included.
    EXPECT_EQ(TOSTRING(admin.QueryValue("SELECT GROUP_CONCAT(CODIGO, NOME) FROM " + database +
                                        ".contatos")),
              "1ANA");
    EXPECT_EQ(TOSTRING(admin.QueryValue(
                  "SELECT AUTO_INCREMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                  database + "' AND TABLE_NAME = 'contatos'")),
              TOSTRING(autoIncrement));
    EXPECT_TRUE(recorder.boxes.empty());
  }
  Admin({"DROP ROLE IF EXISTS " + user + "_w"});

  // A table still to be created: the rights on the database tell, before anything exists.
  Prepare({"GRANT CREATE, SELECT ON {0}.* TO '{1}'@'%'"});
  const ConnectionAnswer fresh = ProbeConnection(Typed(database));
  EXPECT_TRUE(fresh.lReady) << Cp1252ToUtf8(fresh.cDetail);
  EXPECT_TRUE(Contains(fresh.cDetail, "não tem os direitos INSERT, UPDATE e DELETE"))
      << Cp1252ToUtf8(fresh.cDetail);
  EXPECT_FALSE(DatabaseExists(database));
  Prepare({"GRANT ALL ON {0}.* TO '{1}'@'%'"});
  EXPECT_FALSE(Contains(ProbeConnection(Typed(database)).cDetail, "Atenção"));
}

TEST_F(Bootstrap, ARefusedSetUpGoesBackToTheDialogWithTheServersReason) {
  // A user the server lets in without any right to create.
  Prepare({});
  const ConnectionAnswer answer = SetUpFirstRun(Typed(database), ini);
  EXPECT_TRUE(answer.lConnected);
  EXPECT_FALSE(answer.lReady);
  EXPECT_TRUE(Contains(answer.cDetail, "CREATE command denied")) << answer.cDetail;
  EXPECT_TRUE(recorder.boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(ini));
  EXPECT_FALSE(DatabaseExists(database));

  // The same settings once the right is granted: set up, file written.
  Admin({"GRANT ALL ON " + database + ".* TO '" + user + "'@'%'"});
  const ConnectionAnswer granted = SetUpFirstRun(Typed(database), ini);
  EXPECT_TRUE(granted.lReady) << granted.cDetail;
  EXPECT_EQ(TablesOf(database), (std::vector<std::string>{"contatos", "contatos_detalhes"}));
  EXPECT_EQ(FileBytes(ini), ExpectedIni(firstrun::kHost, database, user, "x"));
  EXPECT_TRUE(recorder.boxes.empty());
  EXPECT_FALSE(oDS.lConnected());
  EXPECT_TRUE(oDS.lDisplayErrors);
}

TEST_F(Bootstrap, ADatabaseNameThatIsNotPlainIsRefusedAsTyped) {
  Prepare({"GRANT ALL ON *.* TO '{1}'@'%'"});
  const std::vector<std::string> names = {
      "velmor`; DROP DATABASE mysql; --",
      "agenda nova",
      "",
      std::string(65, 'a'),
      Utf8ToCp1252("ação"),
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(Cp1252ToUtf8(name));
    recorder.boxes.clear();
    const std::string problem = DatabaseNameProblem(name);
    ASSERT_FALSE(problem.empty());
    EXPECT_NE(problem.find(name), std::string::npos) << Cp1252ToUtf8(problem);

    const ConnectionAnswer probed = ProbeConnection(Typed(name));
    EXPECT_FALSE(probed.lReady);
    EXPECT_EQ(probed.cDetail, problem);
    const ConnectionAnswer setUp = SetUpFirstRun(Typed(name), ini);
    EXPECT_FALSE(setUp.lReady);
    EXPECT_EQ(setUp.cDetail, problem);
    EXPECT_TRUE(recorder.boxes.empty());

    EXPECT_FALSE(VERIFICABANCO(Value(), Value(user), Value("x"), Value(name), Value(), ini));
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].cText, problem);
    EXPECT_FALSE(std::filesystem::exists(ini));
  }
  EXPECT_TRUE(DatabaseExists("mysql"));
  EXPECT_FALSE(DatabaseExists("velmordropdatabasemysql"));
  for (const char* plain : {"velmor", "Agenda_2", "123"})
    EXPECT_EQ(DatabaseNameProblem(plain), "") << plain;
}

TEST_F(Bootstrap, AContactTableThatDoesNotFitIsNamed) {
  struct Case {
    const char* name;
    const char* columns;  // "" for no table at all
    int nCode;            // 0: fits
  };
  const std::vector<Case> cases = {
      {"as the first run makes it", "", 0},
      {"NOME renamed", "CODIGO INT(10) NOT NULL PRIMARY KEY, APELIDO CHAR(50)",
       tablecode::kNoColumn},
      {"CODIGO renamed", "ID INT(10) NOT NULL PRIMARY KEY, NOME CHAR(50)", tablecode::kNoColumn},
      {"CODIGO as text", "CODIGO VARCHAR(10) NOT NULL PRIMARY KEY, NOME CHAR(50)",
       tablecode::kWrongType},
      {"NOME as a number", "CODIGO INT(10) NOT NULL PRIMARY KEY, NOME INT", tablecode::kWrongType},
      {"other case, wider types and more columns",
       "codigo BIGINT UNSIGNED NOT NULL PRIMARY KEY, nome VARCHAR(80), FONE CHAR(20)", 0},
      {"no table", nullptr, tablecode::kNoTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Admin({"DROP DATABASE IF EXISTS " + database, "CREATE DATABASE " + database});
    if (c.columns != nullptr && *c.columns)
      Admin({"CREATE TABLE " + database + ".contatos (" + c.columns + ")"});
    if (c.columns != nullptr && !*c.columns)
      Admin({"USE " + database, contact::CreateTableStatement()});
    const std::optional<TableMisfit> misfit = ContactTableMisfit(admin, database);
    EXPECT_EQ(misfit ? misfit->nCode : 0, c.nCode)
        << (misfit ? Cp1252ToUtf8(misfit->cDescription) : "");
  }
}

// Runs the start-up check on a data source for database in a child process under the
// program's error handler; the error dialog writes its message to standard error.
[[noreturn]] void CheckTableInChild(const std::string& dir, const std::string& database) {
  if (::chdir(dir.c_str()) != 0) std::_Exit(9);
  ErrorSys();
  SetShowErrorHook([](const std::string& cMessage, const std::vector<std::string>&) {
    std::fprintf(stderr, "ERROR DIALOG %s\n", Cp1252ToUtf8(cMessage).c_str());
    return 1;
  });
  static TMariaDBDataSource ds;
  UseTestServer(ds);
  static_cast<void>(ds.SetDatabase(database));
  std::_Exit(RunProtectedMain([] {
    CheckContactTable(ds);
    std::fprintf(stderr, "MAIN WINDOW\n");
  }));
}

TEST_F(Bootstrap, ARenamedNameColumnIsARunTimeErrorAtStartUp) {
  GTEST_FLAG_SET(death_test_style, "fast");
  Admin({"CREATE DATABASE " + database, "USE " + database, contact::CreateTableStatement(),
         "ALTER TABLE contatos CHANGE NOME APELIDO CHAR(50)"});
  admin.Disconnect();
  EXPECT_EXIT(CheckTableInChild(dir, database), ::testing::ExitedWithCode(1),
              "ERROR DIALOG .*A tabela de contatos não tem a coluna NOME: " + database +
                  "\\.contatos.*CODIGO int\\(10\\).*APELIDO char\\(50\\)");
  const std::string log = Cp1252ToUtf8(FileBytes(dir + kErrorLogName));
  EXPECT_NE(log.find("A tabela de contatos não tem a coluna NOME"), std::string::npos) << log;
  ASSERT_SQL(admin, admin.Connect());
  // Nothing was sent to the table.
  EXPECT_EQ(admin.QueryValue("SELECT COUNT(*) FROM " + database + ".contatos").AsInteger(), 0);
}

// --- Start-up -------------------------------------------------------------------------------

// Runs start-up in a child process with a first-run step that fails for want of privilege;
// every box is written to standard error and the Retry/Cancel box gets nAnswer.
[[noreturn]] void StartWithRefusedBootstrap(const std::string& dir, const std::string& user,
                                            const std::string& database, int nAnswer) {
  if (::chdir(dir.c_str()) != 0) std::_Exit(9);
  static TMariaDBDataSource childDs;
  ErrorSys();
  SetShowErrorHook([](const std::string& cMessage, const std::vector<std::string>&) {
    std::fprintf(stderr, "ERROR DIALOG %s\n", Cp1252ToUtf8(cMessage).c_str());
    return 1;
  });
  Platform().messageBox = [nAnswer](const MessageBoxRequest& r) {
    std::fprintf(stderr, "BOX %s|%s\n", r.cCaption.c_str(), r.cText.c_str());
    return (r.nFlags & mb::kButtonMask) == mb::kRetryCancel ? nAnswer : idbutton::kOk;
  };
  Startup().bootstrap = [&](const std::string& cIni) {
    if (AppData().Get("oDS").IsNil()) AppData().Set("oDS", Value::Object(&childDs));
    return VERIFICABANCO(Value(), Value(user), Value("x"), Value(database), Value(), cIni);
  };
  // As the program's own: the contact table is checked before the window is made.
  Startup().createMainWindow = [] {
    CheckContactTable(*dynamic_cast<TMariaDBDataSource*>(AppData().Get("oDS").AsObject()));
    std::fprintf(stderr, "MAIN WINDOW\n");
    std::fflush(stderr);
    std::_Exit(3);
  };
  RunProtectedMain([] { INISYSTEM(); });
  std::_Exit(8);
}

TEST_F(Bootstrap, StartUpAsksRetryOrCancelAfterARefusedBootstrap) {
  GTEST_FLAG_SET(death_test_style, "fast");
  Admin({"CREATE USER '" + user + "'@'%' IDENTIFIED BY 'x'"});
  // NOTE: the child ends its sources when it quits; the parent's connection must not be
  // among them, or the child would close it.
  admin.Disconnect();
  const std::string boxes =
      "BOX Alerta\\|Este .*BOX Quintor: DataControls error\\|MariaDB:CREATE DATABASE.*"
      "BOX velmor\\|Nao foi possivel criar a Base de Dadosdo sistema.*"
      "BOX velmor\\|N.o foi poss.vel acessar o BD e definir arquivo de configura..o necess.rio";
  // Cancel ends the program before any window.
  EXPECT_EXIT(StartWithRefusedBootstrap(dir, user, database, idbutton::kCancel),
              ::testing::ExitedWithCode(0), boxes);
  // Retry goes on towards the main window, but never opens one on a database without the
  // contact table (here information_schema, where the refused set-up left the source).
  EXPECT_EXIT(StartWithRefusedBootstrap(dir, user, database, idbutton::kRetry),
              ::testing::ExitedWithCode(1),
              boxes + ".*ERROR DIALOG .*A tabela de contatos não existe: information_schema");
  EXPECT_FALSE(std::filesystem::exists(dir + "velmor.INI"));
  EXPECT_TRUE(std::filesystem::exists(dir + kErrorLogName));
  ASSERT_SQL(admin, admin.Connect());
}

}  // namespace
}  // namespace velmor
