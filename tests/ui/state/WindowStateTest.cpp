#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "tests/support/FileContents.h"
#include "tests/support/OutputRecorder.h"
#include "tests/support/ReadOnlyDir.h"
#include "ui/WindowState.h"

namespace velmor::testing {
namespace {

namespace fs = std::filesystem;

// A state as one line, so that a failure shows all of it.
std::string Describe(const WindowState& s) {
  std::string out = "place ";
  if (s.oPlace) {
    const QRect& r = *s.oPlace;
    out += std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
    if (s.lMaximized) out += " maximized";
  } else {
    out += "none";
  }
  out += "; columns";
  for (const RememberedColumn& c : s.aColumns)
    out += " " + c.cField + "=" + std::to_string(c.nWidth) + (c.lVisible ? "" : " hidden");
  out += "; sort " +
         (s.nSort == 0 ? std::string("none") : s.cSortField + " " + std::to_string(s.nSort));
  return out;
}

// One screen as the test display has it, and a second one to its right.
const QList<QRect> kOneScreen = {QRect(0, 0, 1280, 1024)};
const QList<QRect> kTwoScreens = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};

// What the program writes for a window at 300,200 of 700x520, the name column first and
// widened, sorted by name.
const std::string kValid = R"({
  "format": "velmor window state",
  "version": 1,
  "window": {"left": 300, "top": 200, "width": 700, "height": 520},
  "columns": [{"field": "NOME", "width": 320}, {"field": "CODIGO", "width": 70}],
  "sort": {"field": "NOME", "direction": "descending"}
})";
const std::string kValidRead = "place 300,200 700x520; columns NOME=320 CODIGO=70; sort NOME -1";
const std::string kNothing = "place none; columns; sort none";

// kValid with one piece of text replaced.
std::string Valid(const std::string& cFrom, const std::string& cTo) {
  std::string s = kValid;
  const std::size_t at = s.find(cFrom);
  EXPECT_NE(at, std::string::npos) << cFrom;
  if (at != std::string::npos) s.replace(at, cFrom.size(), cTo);
  return s;
}

class WindowStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    folder = dir_.path().toStdString() + "/state/velmor";
    file = folder + "/window.json";
  }
  void Put(const std::string& cBytes) {
    fs::create_directories(folder);
    Spit(file, cBytes);
  }
  // The debug-log lines that speak of the state file.
  std::vector<std::string> StateLines() const {
    std::vector<std::string> out;
    for (const std::string& line : log.lines) {
      if (line.find("window state") != std::string::npos) out.push_back(line);
    }
    return out;
  }

  QTemporaryDir dir_;
  std::string folder;
  std::string file;
  OutputRecorder log;
};

TEST_F(WindowStateTest, WhatIsReadAndWhatIsIgnored) {
  struct Case {
    const char* name;
    std::optional<std::string> contents;  // none: no file at all
    QList<QRect> screens;
    std::string expected;
    const char* logged;  // a piece of the one log line; "" for no line
  };
  const std::vector<Case> cases = {
      {"no file: the window opens as it always did", std::nullopt, kOneScreen, kNothing, ""},
      {"a state of this program", kValid, kOneScreen, kValidRead, ""},
      {"only some parts remembered", R"({"format": "velmor window state", "version": 1,
          "sort": {"field": "CODIGO", "direction": "ascending"}})",
       kOneScreen, "place none; columns; sort CODIGO 1", ""},
      // A writer killed halfway (or a full disk) leaves such files behind.
      {"empty", std::string(), kOneScreen, kNothing, "damaged"},
      {"cut short", kValid.substr(0, kValid.size() / 2), kOneScreen, kNothing, "damaged"},
      {"not text", std::string("\x00\xff\xfe{\x01", 5), kOneScreen, kNothing, "damaged"},
      {"another program's JSON", R"({"theme": "dark", "version": 1})", kOneScreen, kNothing,
       "not a state file"},
      {"a JSON list", "[1, 2, 3]", kOneScreen, kNothing, "damaged"},
      {"a later layout", Valid("\"version\": 1", "\"version\": 2"), kOneScreen, kNothing,
       "unknown version"},
      {"no version", Valid("\"version\": 1,", ""), kOneScreen, kNothing, "unknown version"},
      {"a width that is text", Valid("\"width\": 700", "\"width\": \"700\""), kOneScreen, kNothing,
       "damaged (window)"},
      {"a window without height", Valid(", \"height\": 520", ""), kOneScreen, kNothing,
       "damaged (window)"},
      {"a size of nothing", Valid("\"height\": 520", "\"height\": 0"), kOneScreen, kNothing,
       "damaged (window)"},
      {"a fractional place", Valid("\"left\": 300", "\"left\": 300.5"), kOneScreen, kNothing,
       "damaged (window)"},
      {"a column narrower than any the grid draws", Valid("\"width\": 70}", "\"width\": 3}"),
       kOneScreen, kNothing, "damaged (columns)"},
      {"one column twice", Valid("\"CODIGO\"", "\"NOME\""), kOneScreen, kNothing,
       "damaged (columns)"},
      {"a column without a field", Valid("\"field\": \"CODIGO\", ", ""), kOneScreen, kNothing,
       "damaged (columns)"},
      {"an unknown sort direction", Valid("descending", "sideways"), kOneScreen, kNothing,
       "damaged (sort)"},
      {"a column hidden through the header's menu",
       Valid("\"width\": 70}", "\"width\": 70, \"hidden\": true}"), kOneScreen,
       "place 300,200 700x520; columns NOME=320 CODIGO=70 hidden; sort NOME -1", ""},
      {"hidden as text", Valid("\"width\": 70}", "\"width\": 70, \"hidden\": \"yes\"}"), kOneScreen,
       kNothing, "damaged (columns)"},
      {"far beyond any screen", Valid("\"left\": 300", "\"left\": 5000000"), kOneScreen, kNothing,
       "damaged (window)"},
      {"too large to be one", kValid + std::string(70 * 1024, ' '), kOneScreen, kNothing,
       "too large"},
      // The place goes; the rest of what was remembered stays.
      {"on a screen that is no longer there", Valid("\"left\": 300", "\"left\": 1600"), kOneScreen,
       "place none; columns NOME=320 CODIGO=70; sort NOME -1", "off every screen"},
      {"on the second screen", Valid("\"left\": 300", "\"left\": 1600"), kTwoScreens,
       "place 1600,200 700x520; columns NOME=320 CODIGO=70; sort NOME -1", ""},
      {"above the screen's top", Valid("\"top\": 200", "\"top\": -600"), kOneScreen,
       "place none; columns NOME=320 CODIGO=70; sort NOME -1", "off every screen"},
      {"a sliver left on the screen", Valid("\"left\": 300", "\"left\": 1250"), kOneScreen,
       "place none; columns NOME=320 CODIGO=70; sort NOME -1", "off every screen"},
      {"partly off the screen but easily reached", Valid("\"left\": 300", "\"left\": 900"),
       kOneScreen, "place 900,200 700x520; columns NOME=320 CODIGO=70; sort NOME -1", ""},
      // A window fitted to a small screen once had its title bar above the top, where it
      // cannot be taken to drag the window back.
      {"the title bar above the screen's top", Valid("\"top\": 200", "\"top\": -20"), kOneScreen,
       "place 300,0 700x520; columns NOME=320 CODIGO=70; sort NOME -1", ""},
      {"the title bar above the second screen's top",
       Valid("\"left\": 300, \"top\": 200", "\"left\": 1600, \"top\": -30"), kTwoScreens,
       "place 1600,0 700x520; columns NOME=320 CODIGO=70; sort NOME -1", ""},
      // Files written before the window was remembered maximised say nothing of it.
      {"maximised", Valid("\"height\": 520", "\"height\": 520, \"maximized\": true"), kOneScreen,
       "place 300,200 700x520 maximized; columns NOME=320 CODIGO=70; sort NOME -1", ""},
      {"said not to be maximised",
       Valid("\"height\": 520", "\"height\": 520, \"maximized\": false"), kOneScreen, kValidRead,
       ""},
      {"maximised as a number", Valid("\"height\": 520", "\"height\": 520, \"maximized\": 1"),
       kOneScreen, kNothing, "damaged (window)"},
      {"no screen at all", kValid, QList<QRect>(),
       "place none; columns NOME=320 CODIGO=70; sort NOME -1", "off every screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    log.lines.clear();
    if (c.contents) Put(*c.contents);
    EXPECT_EQ(Describe(ReadWindowState(file, c.screens)), c.expected);
    const std::vector<std::string> lines = StateLines();
    if (*c.logged == '\0') {
      EXPECT_TRUE(lines.empty()) << lines.front();
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
      EXPECT_NE(lines[0].find(file), std::string::npos) << lines[0];
    }
  }
}

TEST_F(WindowStateTest, AFolderWhereTheFileShouldBeIsIgnored) {
  fs::create_directories(file);
  EXPECT_EQ(Describe(ReadWindowState(file, kOneScreen)), kNothing);
  ASSERT_EQ(StateLines().size(), 1u);
  EXPECT_NE(StateLines()[0].find("ignored"), std::string::npos) << StateLines()[0];
}

TEST_F(WindowStateTest, WrittenStateIsReadBackAndItsFoldersAreOwnerOnly) {
  WindowState state;
  state.oPlace = QRect(-8, 40, 812, 633);
  state.aColumns = {{"NOME", 250}, {"CODIGO", 64}, {"TEL", 120, false}};
  state.cSortField = "NOME";
  state.nSort = 1;
  ASSERT_TRUE(WriteWindowState(file, state));
  EXPECT_EQ(Describe(ReadWindowState(file, kOneScreen)),
            "place -8,40 812x633; columns NOME=250 CODIGO=64 TEL=120 hidden; sort NOME 1");
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777u, 0700u);
  ASSERT_EQ(::stat((dir_.path().toStdString() + "/state").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777u, 0700u);

  // A second write replaces the first whole, and leaves nothing else in the folder.
  state.nSort = 0;
  state.oPlace.reset();
  ASSERT_TRUE(WriteWindowState(file, state));
  EXPECT_EQ(Describe(ReadWindowState(file, kOneScreen)),
            "place none; columns NOME=250 CODIGO=64 TEL=120 hidden; sort none");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"window.json"});
  EXPECT_TRUE(StateLines().empty());

  // Maximised, with the place it goes back to; written only when it is so.
  state.oPlace = QRect(100, 80, 600, 450);
  state.lMaximized = true;
  ASSERT_TRUE(WriteWindowState(file, state));
  EXPECT_EQ(Describe(ReadWindowState(file, kOneScreen)),
            "place 100,80 600x450 maximized; columns NOME=250 CODIGO=64 TEL=120 hidden; sort none");
  state.lMaximized = false;
  ASSERT_TRUE(WriteWindowState(file, state));
  EXPECT_EQ(Slurp(file).value_or("maximized").find("maximized"), std::string::npos);
}

TEST_F(WindowStateTest, AStateThatCannotBeWrittenLeavesTheOldFileAndSaysSo) {
  WindowState state;
  state.oPlace = QRect(10, 10, 600, 400);
  state.aColumns = {{"CODIGO", 80}};

  // A folder this process may not write: the old file stays as it was and can still be read.
  Put(kValid);
  {
    ReadOnlyDir readOnly(folder);
    ASSERT_TRUE(readOnly.ok()) << "nothing stops this process from writing " << folder;
    EXPECT_FALSE(WriteWindowState(file, state));
    EXPECT_EQ(Describe(ReadWindowState(file, kOneScreen)), kValidRead);
  }
  EXPECT_EQ(Slurp(file), kValid);
  ASSERT_EQ(StateLines().size(), 1u);
  EXPECT_NE(StateLines()[0].find("not written"), std::string::npos) << StateLines()[0];

  // A file where the folder should be stops root as well.
  log.lines.clear();
  const std::string blocker = dir_.path().toStdString() + "/blocker";
  Spit(blocker, "x");
  EXPECT_FALSE(WriteWindowState(blocker + "/velmor/window.json", state));
  EXPECT_EQ(Slurp(blocker), "x");
  ASSERT_EQ(StateLines().size(), 1u);
  EXPECT_NE(StateLines()[0].find("cannot be made"), std::string::npos) << StateLines()[0];
}

TEST_F(WindowStateTest, NothingIsWrittenThroughALinkOrIntoAFifo) {
  SetMessageLanguage("en");
  WindowState state;
  state.aColumns = {{"CODIGO", 80}};
  const std::string target = dir_.path().toStdString() + "/elsewhere.json";
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;       // a piece of the log line of the refused write
    std::string targetAfter;  // "" when the link's target must not exist
  };
  const std::vector<Case> cases = {
      {"a symlink to another file",
       [&] {
         Spit(target, "precious");
         ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);
       },
       "symbolic link", "precious"},
      {"a dangling symlink", [&] { ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0); },
       "symbolic link", ""},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "named pipe", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::remove(target, ignored);
    fs::create_directories(folder);
    c.make();
    log.lines.clear();
    EXPECT_FALSE(WriteWindowState(file, state));
    ASSERT_EQ(StateLines().size(), 1u);
    EXPECT_NE(StateLines()[0].find("not written"), std::string::npos) << StateLines()[0];
    EXPECT_NE(StateLines()[0].find(c.reason), std::string::npos) << StateLines()[0];
    EXPECT_EQ(Slurp(target),
              c.targetAfter.empty() ? std::nullopt : std::optional<std::string>(c.targetAfter));
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(file)));
    // Reading never waits on a FIFO: it is ignored at once, with a line saying why.
    if (fs::is_fifo(fs::symlink_status(file))) {
      log.lines.clear();
      EXPECT_EQ(Describe(ReadWindowState(file, kOneScreen)), kNothing);
      ASSERT_EQ(StateLines().size(), 1u);
      EXPECT_NE(StateLines()[0].find("named pipe"), std::string::npos) << StateLines()[0];
    }
  }
  SetMessageLanguage("");
}

TEST(WindowStatePathTest, StateHomeThenHome) {
  struct Case {
    const char* stateHome;
    const char* home;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"/x/state", "/home/u", "/x/state/velmor/window.json"},
      {"/x/state//", "/home/u", "/x/state/velmor/window.json"},
      {"", "/home/u", "/home/u/.local/state/velmor/window.json"},
      {"", "/home/u/", "/home/u/.local/state/velmor/window.json"},
      // A relative folder would depend on where the program was started from.
      {"state", "/home/u", "/home/u/.local/state/velmor/window.json"},
      {"/", "", "/velmor/window.json"},
      {"", "", ""},
      {"state", "home", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stateHome) + " | " + c.home);
    EXPECT_EQ(WindowStatePath(c.stateHome, c.home, "velmor"), c.expected);
  }
}

}  // namespace
}  // namespace velmor::testing
