#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/ConfigLocation.h"
#include "app/Startup.h"
#include "core/Cp1252.h"
#include "core/Platform.h"
#include "core/Quit.h"
#include "platform/Application.h"

namespace velmor {
namespace {

namespace fs = std::filesystem;

void Touch(const std::string& cPath) {
  fs::create_directories(fs::path(cPath).parent_path());
  std::ofstream(cPath) << "[BANCO]\r\n";
}

unsigned Mode(const std::string& cPath) {
  struct stat st {};
  return ::stat(cPath.c_str(), &st) == 0 ? (st.st_mode & 07777u) : 0u;
}

// A folder tree of its own per case: the program's folder prog/, a home home/, a
// configuration home xdg/ and a regular file "blocker" under which no folder can be made
// by anyone, root included.
class ConfigLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    root_ = dir_.path().toStdString();
    fs::create_directories(root_ + "/prog");
    fs::create_directories(root_ + "/home");
    std::ofstream(root_ + "/blocker") << "x";
  }

  // The named places of a case: "prog", "home", "xdg", "blocked" (below the regular
  // file), "relative", or "" for unset.
  std::string Place(const std::string& cName) const {
    if (cName.empty()) return {};
    if (cName == "relative") return "relative/config";
    if (cName == "blocked") return root_ + "/blocker/config";
    return root_ + "/" + cName;
  }

  ConfigPlaces Places(const std::string& cConfigHome, const std::string& cHome) const {
    ConfigPlaces places;
    places.cProgramDir = root_ + "/prog/";
    places.cFileName = "velmor.INI";
    places.cAppFolder = "velmor";
    places.cConfigHome = Place(cConfigHome);
    places.cHome = Place(cHome);
    return places;
  }

  QTemporaryDir dir_;
  std::string root_;
};

TEST_F(ConfigLocationTest, ChoosesThePlaceThatCanHoldTheFile) {
  struct Case {
    const char* name;
    bool programWritable;
    bool userWritable;       // the user's folder, once it exists
    const char* fileAt;      // a file that exists before the start ("" none)
    const char* configHome;  // $XDG_CONFIG_HOME
    const char* home;        // $HOME
    const char* expected;    // the file chosen, below the test's root
    bool writable;
    const char* unwritable;  // the folder the message names, below the root
  };
  const Case cases[] = {
      {"build folder", true, true, "", "xdg", "home", "prog/velmor.INI", true, ""},
      {"build folder wins over a user file", true, true, "xdg/velmor/velmor.INI", "xdg", "home",
       "prog/velmor.INI", true, ""},
      {"file beside a read-only program", false, true, "prog/velmor.INI", "xdg", "home",
       "prog/velmor.INI", true, ""},
      {"installed, XDG_CONFIG_HOME", false, true, "", "xdg", "home", "xdg/velmor/velmor.INI", true,
       ""},
      {"installed, XDG_CONFIG_HOME with a trailing slash", false, true, "", "xdg/", "home",
       "xdg/velmor/velmor.INI", true, ""},
      {"installed, no XDG_CONFIG_HOME", false, true, "", "", "home",
       "home/.config/velmor/velmor.INI", true, ""},
      {"installed, relative XDG_CONFIG_HOME is ignored", false, true, "", "relative", "home",
       "home/.config/velmor/velmor.INI", true, ""},
      {"installed, file in a read-only user folder", false, false, "xdg/velmor/velmor.INI", "xdg",
       "home", "xdg/velmor/velmor.INI", true, ""},
      {"user folder cannot be made", false, true, "", "blocked", "home", "prog/velmor.INI", false,
       "blocker/config/velmor"},
      {"user folder not writable", false, false, "", "xdg", "home", "prog/velmor.INI", false,
       "xdg/velmor"},
      {"no home at all", false, true, "", "", "", "prog/velmor.INI", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_ + "/xdg");
    fs::remove_all(root_ + "/home/.config");
    fs::remove(root_ + "/prog/velmor.INI");
    if (*c.fileAt != '\0') Touch(root_ + "/" + c.fileAt);
    const ConfigPlaces places = Places(c.configHome, c.home);
    const std::string program = places.cProgramDir;
    const auto writable = [&](const std::string& cFolder) {
      if (cFolder == program) return c.programWritable;
      return c.userWritable && FolderWritable(cFolder);
    };

    const ConfigLocation location = LocateConfiguration(places, writable);
    EXPECT_EQ(location.cPath, root_ + "/" + c.expected);
    EXPECT_EQ(location.lWritable, c.writable);
    EXPECT_EQ(location.cUnwritable, *c.unwritable == '\0' ? "" : root_ + "/" + c.unwritable);
  }
}

TEST_F(ConfigLocationTest, UserFolderIsMadeOwnerOnlyWithItsMissingParents) {
  const ConfigPlaces places = Places("xdg/nested", "home");
  const auto programReadOnly = [&](const std::string& cFolder) {
    return cFolder != places.cProgramDir && FolderWritable(cFolder);
  };
  const ConfigLocation location = LocateConfiguration(places, programReadOnly);
  ASSERT_EQ(location.cPath, root_ + "/xdg/nested/velmor/velmor.INI");
  EXPECT_EQ(Mode(root_ + "/xdg"), 0700u);
  EXPECT_EQ(Mode(root_ + "/xdg/nested"), 0700u);
  EXPECT_EQ(Mode(root_ + "/xdg/nested/velmor"), 0700u);
  // Deciding makes no file; the first run writes it.
  EXPECT_FALSE(fs::exists(location.cPath));

  // A folder the user already has keeps the permissions the user gave it.
  fs::permissions(root_ + "/xdg/nested/velmor", fs::perms(0750));
  EXPECT_EQ(LocateConfiguration(places, programReadOnly).cPath, location.cPath);
  EXPECT_EQ(Mode(root_ + "/xdg/nested/velmor"), 0750u);
}

TEST_F(ConfigLocationTest, FolderWritableNeedsAnExistingFolder) {
  EXPECT_TRUE(FolderWritable(root_ + "/prog"));
  EXPECT_TRUE(FolderWritable(root_ + "/prog/"));
  EXPECT_FALSE(FolderWritable(root_ + "/missing"));
  EXPECT_FALSE(FolderWritable(root_ + "/blocker"));
  EXPECT_FALSE(FolderWritable(""));
}

TEST_F(ConfigLocationTest, MessageNamesBothFolders) {
  ConfigPlaces places = Places("blocked", "home");
  places.cProgramDir = "/usr/bin/";
  ConfigLocation location;
  location.lWritable = false;
  location.cUnwritable = "/home/maria/.config/velmor";
  const std::string text = Cp1252ToUtf8(ConfigurationUnwritableText(places, location));
  EXPECT_NE(text.find("Não foi possível gravar o arquivo de configuração velmor.INI"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\r\n/usr/bin/\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n/home/maria/.config/velmor\r\n"), std::string::npos) << text;

  location.cUnwritable.clear();
  const std::string noHome = Cp1252ToUtf8(ConfigurationUnwritableText(places, location));
  EXPECT_NE(noHome.find("/usr/bin/"), std::string::npos);
  EXPECT_EQ(noHome.find("usuário"), std::string::npos) << noHome;
}

// Start-up ends the process, so each scenario runs in a child that reports on standard
// error what it saw.
class ConfigStartupScenario : public ConfigLocationTest {
 protected:
  static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ConfigStartupScenario, InstalledProgramSetsUpInTheUserFolderOrSaysWhyItCannot) {
  struct Case {
    const char* name;
    const char* configHome;
    const char* expected;  // on standard error, after the notice
  };
  const Case cases[] = {
      {"user folder", "xdg", "BOOTSTRAP\\[.*/xdg/velmor/velmor.INI\\]\n"},
      {"nowhere", "blocked",
       "BOX\\[velmor\\|16\\|Não foi possível gravar o arquivo de configuração velmor.INI na "
       "pasta do programa/.*/missing-bin//nem na pasta de configuração do usuário/"
       ".*/blocker/config/velmor//.*\\]\nBOOTSTRAP\\[.*/missing-bin/velmor.INI\\]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string configHome = Place(c.configHome);
    // A folder that does not exist cannot be written by anyone: the stand-in for an
    // installed program's folder.
    const std::string exe = root_ + "/missing-bin/velmor";
    EXPECT_EXIT(
        {
          ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
          Application().Init(exe);
          Application().SetTitle("velmor");
          Platform().messageBox = [](const MessageBoxRequest& req) {
            if (req.cCaption == "Alerta") return idbutton::kOk;
            std::string text = Cp1252ToUtf8(req.cText);
            for (std::size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos;)
              text.replace(p, 2, "/");
            std::fprintf(stderr, "BOX[%s|%u|%s]\n", req.cCaption.c_str(), req.nFlags, text.c_str());
            return idbutton::kOk;
          };
          Startup().bootstrap = [](const std::string& cIni) {
            std::fprintf(stderr, "BOOTSTRAP[%s]\n", cIni.c_str());
            return true;
          };
          Startup().createMainWindow = [] { QUIT(); };
          INISYSTEM();
        },
        ::testing::ExitedWithCode(0), std::string("^") + c.expected + "$");
  }
}

}  // namespace
}  // namespace velmor
