#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
    bool programOwn;         // the program's folder belongs to the user
    const char* fileAt;      // files that exist before the start, blank-separated ("" none)
    const char* configHome;  // $XDG_CONFIG_HOME
    const char* home;        // $HOME
    const char* expected;    // the file chosen, below the test's root
    bool writable;
    const char* unwritable;  // the folder the message names, below the root
  };
  const Case cases[] = {
      {"build folder", true, true, true, "", "xdg", "home", "prog/velmor.INI", true, ""},
      {"build folder wins over a user file", true, true, true, "xdg/velmor/velmor.INI", "xdg",
       "home", "prog/velmor.INI", true, ""},
      {"file beside a read-only program", false, true, true, "prog/velmor.INI", "xdg", "home",
       "prog/velmor.INI", true, ""},
      {"installed, XDG_CONFIG_HOME", false, true, true, "", "xdg", "home", "xdg/velmor/velmor.INI",
       true, ""},
      {"installed, XDG_CONFIG_HOME with a trailing slash", false, true, true, "", "xdg/", "home",
       "xdg/velmor/velmor.INI", true, ""},
      {"installed, no XDG_CONFIG_HOME", false, true, true, "", "", "home",
       "home/.config/velmor/velmor.INI", true, ""},
      {"installed, relative XDG_CONFIG_HOME is ignored", false, true, true, "", "relative", "home",
       "home/.config/velmor/velmor.INI", true, ""},
      {"installed, file in a read-only user folder", false, false, true, "xdg/velmor/velmor.INI",
       "xdg", "home", "xdg/velmor/velmor.INI", true, ""},
      {"user folder cannot be made", false, true, true, "", "blocked", "home", "prog/velmor.INI",
       false, "blocker/config/velmor"},
      {"user folder not writable", false, false, true, "", "xdg", "home", "prog/velmor.INI", false,
       "xdg/velmor"},
      {"no home at all", false, true, true, "", "", "", "prog/velmor.INI", false, ""},
      // An installed program: its folder serves every user, even one who may write it
      // (root), so nothing is set up there; but a file an administrator put beside it is
      // read by everyone who may read it, before a file of the user's own.
      {"installed, folder writable by this user", true, true, false, "", "xdg", "home",
       "xdg/velmor/velmor.INI", true, ""},
      {"installed, a file put beside it", true, true, false, "prog/velmor.INI", "xdg", "home",
       "prog/velmor.INI", true, ""},
      {"installed read-only, a file put beside it", false, false, false, "prog/velmor.INI", "xdg",
       "home", "prog/velmor.INI", true, ""},
      {"installed, a file beside it wins over a user file", false, true, false,
       "prog/velmor.INI xdg/velmor/velmor.INI", "xdg", "home", "prog/velmor.INI", true, ""},
      {"installed, a file beside it and no home", false, true, false, "prog/velmor.INI", "", "",
       "prog/velmor.INI", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_ + "/xdg");
    fs::remove_all(root_ + "/home/.config");
    fs::remove(root_ + "/prog/velmor.INI");
    std::istringstream files(c.fileAt);
    for (std::string file; files >> file;)
      Touch(root_ + "/" + file);
    const ConfigPlaces places = Places(c.configHome, c.home);
    const std::string program = places.cProgramDir;
    const auto writable = [&](const std::string& cFolder) {
      if (cFolder == program) return c.programWritable;
      return c.userWritable && FolderWritable(cFolder);
    };

    const auto own = [&](const std::string& cFolder) { return cFolder == program && c.programOwn; };
    const ConfigLocation location = LocateConfiguration(places, writable, own);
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

TEST_F(ConfigLocationTest, AFileBesideAnotherUsersProgramIsUsedOnlyWhenItCanBeRead) {
  // Root's own file beside an installed program holds root's password: to everyone else
  // it is not there, and they set up in their own folders instead of being stopped by it.
  const ConfigPlaces places = Places("xdg", "home");
  const std::string beside = places.cProgramDir + places.cFileName;
  const std::string user = root_ + "/xdg/velmor/velmor.INI";
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"readable file", [&] { Touch(beside); }, beside},
      {"a folder of that name", [&] { fs::create_directories(beside); }, user},
      // Mode bits do not stop root, who reads the file as it is.
      {"no read permission",
       [&] {
         Touch(beside);
         fs::permissions(beside, fs::perms::owner_write);
       },
       ::geteuid() == 0 ? beside : user},
  };
  const auto foreign = [](const std::string&) { return false; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(beside);
    fs::remove_all(root_ + "/xdg");
    c.make();
    const ConfigLocation location = LocateConfiguration(places, FolderWritable, foreign);
    EXPECT_EQ(location.cPath, c.expected);
    EXPECT_TRUE(location.lWritable);
  }
}

bool RootOwnedByMe() {
  struct stat st {};
  return ::stat("/", &st) == 0 && st.st_uid == ::geteuid();
}

TEST_F(ConfigLocationTest, ProgramFolderIsTheUsersOnlyWhenOwnedAndNotTheSystems) {
  struct Case {
    std::string folder;
    bool expected;
  };
  const std::vector<Case> cases = {
      {root_ + "/prog", true},
      {root_ + "/prog/", true},
      {root_ + "/missing", false},
      {root_ + "/blocker", false},  // not a folder
      {"", false},
      // Owned by root: not the user's for anyone else, and a system folder for root.
      {"/usr/bin/", false},
      {"/bin", false},
      // "/" is the user's only where the user is its owner (root; not an ordinary user
      // who is root in a namespace of its own, to whom "/" belongs to nobody).
      {"/", RootOwnedByMe()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(ProgramFolderIsUsers(c.folder), c.expected);
  }
  // A folder of the user's reached through a link counts by the folder itself.
  fs::create_directory_symlink(root_ + "/prog", root_ + "/link");
  EXPECT_TRUE(ProgramFolderIsUsers(root_ + "/link/"));
}

TEST_F(ConfigLocationTest, InstalledProgramUsesTheUserFolderAsRootToo) {
  // The real decision for the installed layout: /usr/bin is the system's even for root,
  // who may write it.
  ConfigPlaces places = Places("xdg", "home");
  places.cProgramDir = "/usr/bin/";
  const ConfigLocation location = LocateConfiguration(places);
  EXPECT_EQ(location.cPath, root_ + "/xdg/velmor/velmor.INI");
  EXPECT_TRUE(location.lWritable);
}

TEST_F(ConfigLocationTest, AFileThatCannotBeReadIsNotAMissingOne) {
  const std::string file = root_ + "/prog/velmor.INI";
  Touch(file);
  int error = 0;
  EXPECT_EQ(ExamineConfiguration(file, &error), ConfigFileState::kReadable);
  EXPECT_EQ(ExamineConfiguration(root_ + "/prog/none.INI", &error), ConfigFileState::kMissing);

  struct Case {
    const char* name;
    std::string path;
    int error;
  };
  fs::create_directories(root_ + "/prog/folder.INI");
  std::vector<Case> cases = {
      {"a folder of that name", root_ + "/prog/folder.INI", EISDIR},
      {"below a regular file", root_ + "/blocker/velmor.INI", ENOTDIR},
  };
  // Permissions stop everyone but root.
  if (::geteuid() != 0) {
    fs::create_directories(root_ + "/closed");
    Touch(root_ + "/closed/velmor.INI");
    Touch(root_ + "/prog/locked.INI");
    fs::permissions(root_ + "/prog/locked.INI", fs::perms::none);
    fs::permissions(root_ + "/closed", fs::perms::owner_read);
    cases.push_back({"no read permission", root_ + "/prog/locked.INI", EACCES});
    cases.push_back({"a folder that cannot be entered", root_ + "/closed/velmor.INI", EACCES});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    error = 0;
    EXPECT_EQ(ExamineConfiguration(c.path, &error), ConfigFileState::kUnreadable);
    EXPECT_EQ(error, c.error);
  }
  if (::geteuid() != 0) fs::permissions(root_ + "/closed", fs::perms::owner_all);
  const std::string text = Cp1252ToUtf8(ConfigurationUnreadableText("/home/maria/x.INI", EACCES));
  EXPECT_NE(text.find("Não foi possível ler o arquivo de configuração\r\n/home/maria/x.INI\r\n("),
            std::string::npos)
      << text;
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
      // A file there that cannot be read ends the start with the reason; it is never set
      // up again over the user's file.
      {"unreadable file", "unreadable",
       "BOX\\[velmor\\|16\\|Não foi possível ler o arquivo de configuração/"
       ".*/unreadable/velmor/velmor.INI/\\(.*\\)\\]\n"},
      {"nowhere", "blocked",
       "BOX\\[velmor\\|16\\|Não foi possível gravar o arquivo de configuração velmor.INI na "
       "pasta do programa/.*/missing-bin//nem na pasta de configuração do usuário/"
       ".*/blocker/config/velmor//.*\\]\nBOOTSTRAP\\[.*/missing-bin/velmor.INI\\]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string configHome = Place(c.configHome);
    if (std::string(c.configHome) == "unreadable")
      fs::create_directories(configHome + "/velmor/velmor.INI");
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
        ::testing::ExitedWithCode(std::string(c.configHome) == "unreadable" ? 1 : 0),
        std::string("^") + c.expected + "$");
  }
}

}  // namespace
}  // namespace velmor
