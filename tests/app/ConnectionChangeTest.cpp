// Another server after the first run, against the test server: the connection dialog
// filled with the settings in use, the configuration file rewritten only with settings
// that work, and the shared data source moved over; and the contact file a start is given.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/AppData.h"
#include "app/Bootstrap.h"
#include "app/ProgramMain.h"
#include "app/Startup.h"
#include "app/TIni.h"
#include "core/AppTitle.h"
#include "core/Cp1252.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "core/ToString.h"
#include "tests/data/mariadb/SourceTestSupport.h"
#include "tests/support/OutputRecorder.h"

namespace velmor {
namespace {

using testing::OutputRecorder;
using testing::UniqueName;
using testing::UseTestServer;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The file a first run writes, with a comment and a section of someone else's around it.
std::string IniWith(const std::string& database, const std::string& user,
                    const std::string& password) {
  return "; kept by hand\r\n[BANCO]\r\ncSistema=velmor\r\ncServidor=127.0.0.1\r\ncBanco=" +
         database + "\r\ncUsuario=" + user + "\r\ncSenha=" + password +
         "\r\nnPorta=3306.00000\r\n[OUTRO]\r\nx=1\r\n";
}

// Runs fn on the connection dialog once it is shown (from the event loop of its exec).
void OnDialog(std::function<void(QDialog&)> fn) {
  QTimer::singleShot(0, [fn = std::move(fn)] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    fn(*dialog);
  });
}

QLineEdit* Field(QDialog& dialog, int nIndex) {
  return dialog.findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly).at(nIndex);
}

void Press(QDialog& dialog, const QString& cCaption) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->text() == cCaption) {
      button->click();
      return;
    }
  }
  ADD_FAILURE() << "no button " << cCaption.toStdString();
}

class ConnectionChange : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Settings();
    ApplyRunWideSettings();
    SetAppTitle("velmor");
    SetMessageLanguage("pt");
    first = UniqueName("velmor_c1_");
    second = UniqueName("velmor_c2_");
    dir = ::testing::TempDir() + UniqueName("velmor_ini_") + "/";
    std::filesystem::create_directories(dir);
    ini = dir + "velmor.INI";
    UseTestServer(admin);
    admin.lDisplayErrors = false;
    ASSERT_SQL(admin, admin.Connect());
    for (const std::string& db : {first, second}) {
      ASSERT_SQL(admin, admin.Execute("CREATE DATABASE " + db));
      ASSERT_SQL(admin, admin.Execute("CREATE TABLE " + db +
                                      ".contatos (CODIGO INT(10) NOT NULL AUTO_INCREMENT "
                                      "PRIMARY KEY, NOME CHAR(50) NULL)"));
    }
    ASSERT_SQL(admin, admin.Execute("INSERT INTO " + second + ".contatos (NOME) VALUES ('BIA')"));
    UseTestServer(oDS);
    oDS.cHost = "127.0.0.1";
    static_cast<void>(oDS.SetDatabase(first));
    oDS.lDisplayErrors = false;
    AppData().AddData("oDS", Value::Object(&oDS));
    WriteFile(ini, IniWith(first, oDS.cUser, oDS.cPassword));
    file = std::make_unique<TIni>(ini);
    AppData().AddData("oIniMain", Value::Object(file.get()));
  }

  void TearDown() override {
    oDS.Disconnect();
    AppData().Set("oDS", Value());
    AppData().Set("oIniMain", Value());
    for (const std::string& db : {first, second, third})
      static_cast<void>(admin.Execute("DROP DATABASE IF EXISTS " + db));
    std::filesystem::remove_all(dir);
    SetMessageLanguage("");
    Settings() = saved_;
  }

  ConnectionSettings To(const std::string& cDatabase) const {
    return {"127.0.0.1", 3306, oDS.cUser, oDS.cPassword, cDatabase};
  }

  std::string first, second, third, dir, ini;
  std::unique_ptr<TIni> file;
  OutputRecorder recorder;
  TMariaDBDataSource admin;
  TMariaDBDataSource oDS;

 private:
  RunSettings saved_;
};

TEST_F(ConnectionChange, TheDialogShowsTheSettingsInUseAndOkMovesEverythingToTheNewDatabase) {
  ASSERT_SQL(oDS, oDS.Connect());
  const std::string user = oDS.cUser;
  const std::string password = oDS.cPassword;
  std::vector<std::string> shown;
  OnDialog([&](QDialog& dialog) {
    for (int i = 0; i < 4; ++i)
      shown.push_back(FromUnicode(Field(dialog, i)->text()));
    shown.push_back(std::to_string(dialog.findChild<QSpinBox*>()->value()));
    // "Testar" asks the server about what is typed, and changes nothing.
    Field(dialog, 3)->setText(ToUnicode(second));
    Press(dialog, QStringLiteral("&Testar"));
    EXPECT_EQ(FileBytes(ini), IniWith(first, user, password));
    EXPECT_EQ(oDS.cDatabase(), first);
    Press(dialog, QStringLiteral("OK"));
  });
  EXPECT_TRUE(AskOtherConnection());
  EXPECT_EQ(shown, (std::vector<std::string>{"127.0.0.1", user, password, first, "3306"}));
  // The file: the same keys in the same bytes, the other lines kept.
  EXPECT_EQ(FileBytes(ini), IniWith(second, user, password));
  EXPECT_TRUE(oDS.lConnected());
  EXPECT_EQ(oDS.cDatabase(), second);
  EXPECT_EQ(TOSTRING(oDS.QueryValue("SELECT NOME FROM contatos")), "BIA");
  EXPECT_EQ(AppData().Get("cBanco").Text(), second);
  EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(ConnectionChange, CancelAndRefusedSettingsLeaveTheFileAndTheConnectionAsTheyWere) {
  ASSERT_SQL(oDS, oDS.Connect());
  const std::string before = FileBytes(ini);
  OnDialog([](QDialog& dialog) { Press(dialog, QStringLiteral("Cancelar")); });
  EXPECT_FALSE(AskOtherConnection());
  EXPECT_EQ(FileBytes(ini), before);
  EXPECT_TRUE(oDS.lConnected());
  EXPECT_EQ(oDS.cDatabase(), first);

  struct Case {
    const char* name;
    ConnectionSettings settings;
    std::string cIni;
    std::string detail;  // a part of the answer (UTF-8)
  };
  ConnectionSettings wrongPassword = To(second);
  wrongPassword.cPassword += "-not";
  ASSERT_SQL(admin, admin.Execute("CREATE TABLE " + second + ".outra (k INT)"));
  third = UniqueName("velmor_c3_");
  ASSERT_SQL(admin, admin.Execute("CREATE DATABASE " + third));
  ASSERT_SQL(admin, admin.Execute("CREATE TABLE " + third + ".outra (k INT)"));
  const std::vector<Case> cases = {
      {"a refused login", wrongPassword, ini, ""},
      {"a database with other tables only", To(third), ini, "tem outras tabelas"},
      {"a file that cannot be written", To(second), dir + "missing/velmor.INI",
       "não foi possível gravar o arquivo de configuração"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConnectionAnswer answer = PrepareConnection(c.settings, c.cIni);
    EXPECT_FALSE(answer.lReady);
    EXPECT_NE(Cp1252ToUtf8(answer.cDetail + answer.cText).find(c.detail), std::string::npos)
        << Cp1252ToUtf8(answer.cDetail + answer.cText);
    EXPECT_EQ(FileBytes(ini), before);
    EXPECT_FALSE(std::filesystem::exists(dir + "missing"));
    EXPECT_EQ(oDS.cDatabase(), first);
    EXPECT_TRUE(oDS.lConnected());
  }
  EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(ConnectionChange, AMissingDatabaseIsSetUpAsTheFirstRunDoes) {
  third = UniqueName("velmor_c3_");
  const ConnectionAnswer answer = PrepareConnection(To(third), ini);
  ASSERT_TRUE(answer.lReady) << Cp1252ToUtf8(answer.cDetail);
  EXPECT_EQ(
      admin
          .QueryValue("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                      third + "' AND TABLE_NAME = 'contatos'")
          .AsInteger(),
      1);
  EXPECT_EQ(FileBytes(ini), IniWith(third, oDS.cUser, oDS.cPassword));
  // The window's source is switched by the caller, not here.
  EXPECT_EQ(oDS.cDatabase(), first);
}

TEST_F(ConnectionChange, AFailedConnectionOpensTheDialogWithTheServersReason) {
  oDS.cHost = "127.0.0.1:1";
  ASSERT_FALSE(oDS.Connect());
  std::string answer;
  std::vector<std::string> shown;
  OnDialog([&](QDialog& dialog) {
    answer = dialog.findChild<QLabel*>(QStringLiteral("answer"))->text().toStdString();
    shown = {FromUnicode(Field(dialog, 0)->text()),
             std::to_string(dialog.findChild<QSpinBox*>()->value())};
    dialog.findChild<QSpinBox*>()->setValue(3306);
    Press(dialog, QStringLiteral("OK"));
  });
  EXPECT_TRUE(AskOtherConnection());
  // The server that names its port shows in the two fields.
  EXPECT_EQ(shown, (std::vector<std::string>{"127.0.0.1", "1"}));
  EXPECT_NE(answer.find("O servidor respondeu: "), std::string::npos) << answer;
  EXPECT_TRUE(oDS.lConnected());
  EXPECT_EQ(oDS.cHost, "127.0.0.1");
  EXPECT_EQ(FileBytes(ini), IniWith(first, oDS.cUser, oDS.cPassword));
}

TEST(ServerEntry, AnotherPortGoesIntoTheServerEntryThatAStartReads) {
  struct Case {
    const char* server;
    int port;
    const char* entry;
  };
  const Case cases[] = {
      {"localhost", 3306, "localhost"},
      {"db.example", 3307, "db.example:3307"},
      {"db.example:3308", 3307, "db.example:3308"},
      {"a:3306,b:3307", 3309, "a:3306,b:3307"},
      {"::1", 3307, "[::1]:3307"},
      {"[::1]:3308", 3307, "[::1]:3308"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    EXPECT_EQ(ServerEntry({c.server, c.port, "u", "p", "d"}), c.entry);
  }
}

TEST(FileToOpen, OneArgumentThatIsNoOptionIsTheFileToImport) {
  SetMessageLanguage("en");
  struct Case {
    QStringList args;
    bool lOk;
    QString file;
  };
  const std::vector<Case> cases = {
      {{"velmor"}, true, {}},
      {{"velmor", "/home/ana/agenda.vcf"}, true, "/home/ana/agenda.vcf"},
      {{"velmor", "-reverse", "lista.csv"}, true, "lista.csv"},
      {{"velmor", "Zé Lima.vcf"}, true, "Zé Lima.vcf"},
      {{"velmor", "a.vcf", "b.vcf"}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    std::string error;
    const std::optional<QString> file = FileToOpen(c.args, &error);
    EXPECT_EQ(file.has_value(), c.lOk);
    if (file) {
      EXPECT_EQ(*file, c.file);
    }
    EXPECT_EQ(error.empty(), c.lOk) << error;
  }
  SetMessageLanguage("");
}

}  // namespace
}  // namespace velmor

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
