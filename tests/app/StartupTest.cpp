#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <fstream>

#include "app/AppData.h"
#include "app/Startup.h"
#include "core/Cp1252.h"
#include "core/Dates.h"
#include "core/Platform.h"
#include "core/Quit.h"
#include "core/Settings.h"
#include "core/ToString.h"
#include "platform/Application.h"

namespace velmor {
namespace {

// Start-up ends the process (quit), so each scenario runs in a child and reports what it
// saw on standard error for the parent to match.
class StartupScenario : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  // Records every message box as "caption|flags|text" (text with CR LF shown as "/")
  // and answers them with OK.
  static void RecordBoxes() {
    Platform().messageBox = [](const MessageBoxRequest& req) {
      std::string text = Cp1252ToUtf8(req.cText);
      for (std::size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos;)
        text.replace(p, 2, "/");
      std::fprintf(stderr, "BOX[%s|%u|%s]\n", req.cCaption.c_str(), req.nFlags, text.c_str());
      return idbutton::kOk;
    };
  }

  void StartIn(const QTemporaryDir& dir) {
    Application().Init(dir.filePath("velmor").toStdString());
    Application().SetTitle("velmor");
  }
};

TEST_F(StartupScenario, NoticeFirstThenTheFirstRunPointWhenNoFileExists) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  EXPECT_EXIT(
      {
        StartIn(dir);
        RecordBoxes();
        Startup().bootstrap = [](const std::string& cIni) {
          std::fprintf(stderr, "BOOTSTRAP[%s]\n", cIni.c_str());
          return true;
        };
        Startup().createMainWindow = [] {
          std::fprintf(stderr, "MAINWINDOW\n");
          QUIT();
        };
        INISYSTEM();
      },
      ::testing::ExitedWithCode(0),
      "BOX\\[Alerta\\|48\\|Este é um programa criado para efeito de estudos/por Lusando de "
      "Perventa//Modifiquem a seu critério e espero que tenham um bom proveito/Favor manter os "
      "créditos...//O objetivo deste exemplo é demonstrar através de uma VELMOR de CONTATOS/"
      "como: Incluir, Alterar, Excluir, Pesquisar, Imprimir e alguns outros recursos.../Caso "
      "não esteja instalado o SGBD MariaDB este processo ira falhar!\\]\n"
      "BOOTSTRAP\\[.*/velmor.INI\\]\nMAINWINDOW");
}

TEST_F(StartupScenario, FailedBootstrapAsksRetryOrCancel) {
  struct Case {
    int answer;
    const char* after;  // what follows the box on standard error
  };
  for (const Case& c : {Case{idbutton::kCancel, "$"}, Case{idbutton::kRetry, "MAINWINDOW"}}) {
    QTemporaryDir dir;
    EXPECT_EXIT(
        {
          StartIn(dir);
          Platform().messageBox = [&](const MessageBoxRequest& req) {
            std::fprintf(stderr, "BOX[%s|%u]\n", req.cCaption.c_str(), req.nFlags);
            return req.cCaption == "Alerta" ? idbutton::kOk : c.answer;
          };
          Startup().bootstrap = [](const std::string&) { return false; };
          Startup().createMainWindow = [] {
            std::fprintf(stderr, "MAINWINDOW\n");
            QUIT();
          };
          INISYSTEM();
        },
        ::testing::ExitedWithCode(0), std::string("BOX\\[velmor\\|37\\]\n") + c.after);
  }
}

TEST_F(StartupScenario, ConfigurationFileIsReadIntoTheSharedValues) {
  QTemporaryDir dir;
  {
    std::ofstream ini(dir.filePath("velmor.INI").toStdString(), std::ios::binary);
    ini << "[banco]\r\nCSERVIDOR=db.example\r\ncBanco=agenda\r\nnPorta=4406.00000\r\n"
        << "garbage line\r\n\x01\x02\xff=\r\n";
  }
  EXPECT_EXIT(
      {
        StartIn(dir);
        RecordBoxes();
        Startup().bootstrap = [](const std::string&) {
          std::fprintf(stderr, "BOOTSTRAP\n");
          return true;
        };
        Startup().createMainWindow = [] {
          std::string seen;
          for (const char* name :
               {"cSistema", "cServidor", "cBanco", "cUsuario", "cSenha", "nPorta"})
            seen += std::string(name) + "=" + TOSTRING(AppData().Get(name)) + ";";
          std::fprintf(stderr, "VALUES[%s] ini=%d\n", seen.c_str(),
                       AppData().Get("oIniMain").IsObject() ? 1 : 0);
          QUIT();
        };
        INISYSTEM();
      },
      ::testing::ExitedWithCode(0),
      "BOX\\[Alerta.*\nVALUES\\[cSistema=;cServidor=db.example;cBanco=agenda;cUsuario=;cSenha=;"
      "nPorta=4406.00000;\\] ini=1");
}

TEST(RunWideSettings, AppliedAsStartUpDoes) {
  const RunSettings saved = Settings();
  ApplyRunWideSettings();
  EXPECT_EQ(Settings().cDateFormat, "dd/mm/yyyy");
  EXPECT_EQ(Settings().nEpoch, CalendarDate(Today()).nYear - 50);
  EXPECT_EQ(TOSTRING(Value(3306)), "      3306.00000");
  EXPECT_FALSE(Settings().lExact);
  Settings() = saved;
}

TEST(AppDataRegistry, NamesKeepTheirOrderAndAreFoundInAnyCase) {
  TAppData data;
  data.AddData("oDS");
  data.AddData("cServidor", "x");
  EXPECT_TRUE(data.Get("oDS").IsNil());
  EXPECT_EQ(data.Get("CSERVIDOR").AsText(), "x");
  EXPECT_TRUE(data.Set("cservidor", "y"));
  EXPECT_EQ(data.Get("cServidor").AsText(), "y");
  EXPECT_FALSE(data.Set("nope", 1));
  EXPECT_TRUE(data.Get("nope").IsNil());
  EXPECT_EQ(data.Names(), (std::vector<std::string>{"oDS", "cServidor"}));
}

}  // namespace
}  // namespace velmor
