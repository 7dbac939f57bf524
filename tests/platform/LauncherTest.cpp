#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/AppTitle.h"
#include "core/Cp1252.h"
#include "core/Messages.h"
#include "core/Shell.h"
#include "platform/DesktopServices.h"
#include "platform/Launcher.h"
#include "platform/ScriptedMessageBoxes.h"
#include "tests/platform/ModalTestSupport.h"

namespace velmor {
namespace {

constexpr std::intptr_t kNotExamined = -1;

// Stand-in programs in a directory of their own that is the whole PATH, so that nothing
// installed on the machine is ever started. Each stand-in writes its working directory and
// its arguments, one a line, to <name>.out beside the directory, then a last line "END".
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    savedPath_ = qgetenv("PATH");
    SetMessageLanguage("en");
    SetAppTitle("velmor");
    UseBin(QStringLiteral("bin"));
  }
  void TearDown() override {
    qputenv("PATH", savedPath_);
    SetMessageLanguage("");
  }

  QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }

  // Makes the subdirectory bin (if needed) the whole PATH.
  void UseBin(const QString& bin) {
    bin_ = Path(bin);
    QDir().mkpath(bin_);
    qputenv("PATH", QFile::encodeName(bin_));
  }

  // A stand-in that records how it was started; with lBroken its interpreter is missing,
  // so it is found on PATH but cannot be started.
  void StandIn(const QString& name, bool lBroken = false) const {
    QFile file(QDir(bin_).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray out = QFile::encodeName(Out(name));
    file.write(lBroken ? "#!/nonexistent/velmor-shell\n" : "#!/bin/sh\n");
    file.write("{ pwd -P; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo END; } > '" + out +
               "'\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  QString Out(const QString& name) const { return Path(name + QStringLiteral(".out")); }

  // What the stand-in recorded (working directory first), once it has finished; nothing
  // when it has not run within the time.
  std::optional<QStringList> Run(const QString& name, int nMillis = 10000) const {
    for (int waited = 0; waited <= nMillis; waited += 20) {
      QFile file(Out(name));
      if (file.open(QIODevice::ReadOnly)) {
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        if (!lines.isEmpty() && lines.last() == QLatin1String("END")) {
          lines.removeLast();
          return lines;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  std::string Cp(const QString& text) const { return FromUnicode(text); }

  QTemporaryDir dir_;
  QString bin_;
  QByteArray savedPath_;
};

TEST_F(LauncherTest, MapHasCandidatesForEveryProgramTheProgramStarts) {
  const LauncherMap& map = DesktopLauncherMap();
  for (const char* name :
       {"calc.exe", "access.cpl", "appwiz.cpl", "desk.cpl", "hdwwiz.cpl", "inetcpl.cpl", "intl.cpl",
        "joy.cpl", "mmsys.cpl", "ncpa.cpl", "odbccp32.cpl", "powercfg.cpl", "sticpl.cpl",
        "sysdm.cpl", "telephon.cpl", "timedate.cpl", "wuaucpl.cpl"}) {
    SCOPED_TRACE(name);
    const auto it = map.find(name);
    ASSERT_NE(it, map.end());
    ASSERT_FALSE(it->second.empty());
    for (const LaunchCandidate& candidate : it->second) {
      EXPECT_FALSE(candidate.cProgram.empty());
      EXPECT_EQ(candidate.cProgram.find_first_of(" /"), std::string::npos) << candidate.cProgram;
    }
  }
  std::vector<std::string> calculators;
  for (const LaunchCandidate& candidate : map.at("calc.exe")) {
    calculators.push_back(candidate.cProgram);
  }
  EXPECT_EQ(calculators, (std::vector<std::string>{"gnome-calculator", "kcalc", "galculator",
                                                   "mate-calc", "qalculate-gtk", "xcalc"}));
}

TEST(LauncherMap, ParsesCandidatesInOrder) {
  const LauncherMap map = ParseLauncherMap(
      "# comment\r\n"
      "\r\n"
      "Calc.EXE\tgnome-calculator\r\n"
      "  # indented comment\n"
      "calc.exe\tkcalc\t--one\t\t--two \n"
      "no-program-here\n"
      "x.cpl\t\n"
      "desk.cpl\tgnome-control-center\tdisplay");
  ASSERT_EQ(map.size(), 2u);
  const auto& calc = map.at("calc.exe");
  ASSERT_EQ(calc.size(), 2u);
  EXPECT_EQ(calc[0].cProgram, "gnome-calculator");
  EXPECT_TRUE(calc[0].aArguments.empty());
  EXPECT_EQ(calc[1].cProgram, "kcalc");
  EXPECT_EQ(calc[1].aArguments, (std::vector<std::string>{"--one", "--two"}));
  EXPECT_EQ(map.at("desk.cpl").at(0).aArguments, std::vector<std::string>{"display"});
}

TEST(LauncherArguments, SplitLikeTheOriginalCommandLine) {
  using Args = std::vector<std::string>;
  const std::vector<std::pair<std::string, Args>> cases = {
      {"", {}},
      {"  \t ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"  a   b  ", {"a", "b"}},
      {"\"b c\" d", {"b c", "d"}},
      {"x\"y z\"w", {"xy zw"}},
      {"\"\" x", {"", "x"}},
      {"\"a \"\"q\"\" b\"", {"a \"q\" b"}},
      {"\"unterminated rest", {"unterminated rest"}},
      {"C:\\dir\\ x", {"C:\\dir\\", "x"}},
      {"\\\"quoted\\\"", {"\"quoted\""}},
      {"\"C:\\dir\\\\\" x", {"C:\\dir\\", "x"}},
      {"; touch /tmp/x", {";", "touch", "/tmp/x"}},
      {"Jos\xE9", {"Jos\xE9"}},
  };
  for (const auto& [text, args] : cases) {
    EXPECT_EQ(SplitArguments(text), args) << text;
  }
}

TEST(LauncherArguments, ControlPanelFileOfRundllParameters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"shell32.dll, Control_RunDLL timedate.cpl", "timedate.cpl"},
      {"shell32.dll,Control_RunDLL timedate.cpl", "timedate.cpl"},
      {"  SHELL32.DLL , CONTROL_RUNDLL   TIMEDATE.CPL  ", "timedate.cpl"},
      {"shell32,Control_RunDLL desk.cpl,,3", "desk.cpl"},
      {"shell32.dll,Control_RunDLL main.cpl @1", "main.cpl"},
      {"C:\\Windows\\System32\\shell32.dll,Control_RunDLL \"C:\\Windows\\System32\\Intl.cpl\"",
       "intl.cpl"},
      {"shell32.dll,Control_RunDLLAsUser desk.cpl", ""},
      {"printui.dll,Control_RunDLL desk.cpl", ""},
      {"user32.dll,LockWorkStation", ""},
      {"shell32.dll,Control_RunDLL", ""},
      {"", ""},
  };
  for (const auto& [parameters, file] : cases) {
    EXPECT_EQ(ControlPanelFile(parameters), file) << parameters;
  }
}

enum class Via { kShellExecute, kShellExecuteEx, kRunApplet };

// Launches through one of the program's shell functions. RUNAPPLET takes cFile as the
// applet and answers nothing (kNotExamined).
std::intptr_t Launch(Via via, const std::string& cVerb, const std::string& cFile,
                     const std::string& cParameters, const std::string& cDirectory,
                     WindowHandle hOwner = 0) {
  switch (via) {
    case Via::kShellExecute:
      return SHELLEXECUTE(static_cast<std::int64_t>(hOwner), cVerb, cFile, cParameters, cDirectory,
                          1);
    case Via::kShellExecuteEx:
      return SHELLEXECUTEEX(static_cast<std::int64_t>(hOwner), cFile, cVerb, cParameters,
                            cDirectory, 1);
    case Via::kRunApplet:
      RUNAPPLET(cFile);
      break;
  }
  return kNotExamined;
}

// "a|b c" is the list {"a", "b c"}; "" is the empty list.
QStringList List(const QString& text, QChar separator = QLatin1Char('|')) {
  return text.isEmpty() ? QStringList() : text.split(separator);
}

TEST_F(LauncherTest, StartsTheFirstCandidateFoundOnPath) {
  const std::string work = Cp(QDir(dir_.path()).canonicalPath());
  struct Case {
    const char* name;
    QString standIns;  // separated by blanks
    Via via;
    std::string cVerb;
    std::string cFile;
    std::string cParameters;
    bool lInWorkDir;
    QString started;
    QString arguments;  // separated by "|"
    std::intptr_t nResult;
  };
  const std::vector<Case> cases = {
      {"calc.exe", "gnome-calculator kcalc", Via::kShellExecute, "open", "calc.exe", "", false,
       "gnome-calculator", "", shellresult::kStarted},
      {"CALC.EXE through the record, a later candidate", "qalculate-gtk xcalc",
       Via::kShellExecuteEx, "Open", "CALC.EXE", "", false, "qalculate-gtk", "", 1},
      {"calc.exe with a path, in a directory, its parameters dropped", "kcalc", Via::kShellExecute,
       "", "C:\\WINDOWS\\calc.exe", "/x", true, "kcalc", "", shellresult::kStarted},
      {"the date and time applet", "gnome-control-center", Via::kRunApplet, "", "timedate.cpl", "",
       false, "gnome-control-center", "datetime", kNotExamined},
      {"an applet on a KDE desktop", "kcmshell5 systemsettings", Via::kRunApplet, "",
       "TIMEDATE.CPL", "", false, "kcmshell5", "kcm_clock", kNotExamined},
      {"an applet with two arguments", "plasma-discover", Via::kShellExecute, "open",
       "rundll32.exe", "shell32.dll,Control_RunDLL wuaucpl.cpl", false, "plasma-discover",
       "--mode|update", shellresult::kStarted},
      {"a program on PATH with parameters", "velmor-probe", Via::kShellExecute, "open",
       "velmor-probe", "a \"b c\" Jos\xE9", true, "velmor-probe", "a|b c|Jos\u00E9",
       shellresult::kStarted},
      {"a program named with .exe", "velmor-probe", Via::kShellExecute, "open", "velmor-probe.EXE",
       "x", false, "velmor-probe", "x", shellresult::kStarted},
      {"a program whose name ends in .exe", "tool.exe tool", Via::kShellExecute, "open", "tool.exe",
       "", false, "tool.exe", "", shellresult::kStarted},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseBin(QStringLiteral("bin%1").arg(++n));
    const QStringList standIns = List(c.standIns, QLatin1Char(' '));
    for (const QString& name : standIns)
      StandIn(name);
    ScriptedMessageBoxes boxes;
    const std::intptr_t result =
        Launch(c.via, c.cVerb, c.cFile, c.cParameters, c.lInWorkDir ? work : std::string());
    EXPECT_EQ(result, c.nResult);
    const std::optional<QStringList> run = Run(c.started);
    ASSERT_TRUE(run.has_value()) << "the stand-in did not run";
    ASSERT_FALSE(run->isEmpty());
    if (c.lInWorkDir) {
      EXPECT_EQ(run->first(), QDir(dir_.path()).canonicalPath());
    }
    EXPECT_EQ(run->mid(1), List(c.arguments));
    for (const QString& other : standIns) {
      if (other != c.started) {
        EXPECT_FALSE(QFile::exists(Out(other))) << other.toStdString();
      }
      QFile::remove(Out(other));
    }
    EXPECT_TRUE(boxes.Shown().empty());
  }
}

TEST_F(LauncherTest, NothingFoundShowsTheShellsErrorBox) {
  const std::string calculators =
      "none of these programs was found: gnome-calculator, kcalc, galculator, mate-calc, "
      "qalculate-gtk, xcalc";
  const std::string marker = FromUnicode(Path(QStringLiteral("marker")));
  struct Case {
    const char* name;
    Via via;
    std::string cFile;
    std::string cParameters;
    WindowHandle hOwner;
    std::intptr_t nResult;
    std::string cText;
  };
  const std::vector<Case> cases = {
      {"calc.exe", Via::kShellExecute, "calc.exe", "", 0, shellresult::kFileNotFound,
       "Could not start \"calc.exe\": " + calculators},
      {"calc.exe through the record", Via::kShellExecuteEx, "Calc.exe", "", 77, 0,
       "Could not start \"calc.exe\": " + calculators},
      {"an applet", Via::kRunApplet, "timedate.cpl", "", 0, kNotExamined,
       "Could not start \"timedate.cpl\": none of these programs was found: "
       "gnome-control-center, kcmshell5, systemsettings"},
      {"an applet nobody knows", Via::kShellExecute, "rundll32.exe",
       "shell32.dll,Control_RunDLL nada.cpl", 0, shellresult::kFileNotFound,
       "Could not start \"nada.cpl\": none of these programs was found: nada.cpl"},
      {"a program", Via::kShellExecute, "NoneSuch.exe", "", 0, shellresult::kFileNotFound,
       "Could not start \"NoneSuch.exe\": none of these programs was found: NoneSuch.exe, "
       "NoneSuch"},
      {"a name with shell syntax", Via::kShellExecute, "calc; touch " + marker, "", 0,
       shellresult::kFileNotFound,
       "Could not start \"calc; touch " + marker +
           "\": none of these programs was found: calc; touch " + marker},
      {"a drive path is no URL", Via::kShellExecute, "C:\\nota.txt", "", 0,
       shellresult::kFileNotFound,
       "Could not start \"C:\\nota.txt\": none of these programs was found: C:\\nota.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessageBoxes boxes;
    EXPECT_EQ(Launch(c.via, "open", c.cFile, c.cParameters, "", c.hOwner), c.nResult);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    const ShownMessageBox& box = boxes.Shown()[0];
    // The program's own name, not the Windows program that was asked for.
    EXPECT_EQ(box.cCaption, "velmor");
    EXPECT_EQ(box.cText, c.cText);
    EXPECT_EQ(box.icon, MessageBoxIcon::kStop);
    EXPECT_EQ(box.aButtons, std::vector<int>{idbutton::kOk});
    EXPECT_EQ(box.hOwner, c.hOwner);
  }
  // The text follows the message table's language.
  SetMessageLanguage("pt");
  ScriptedMessageBoxes boxes;
  EXPECT_EQ(SHELLEXECUTE(0, "open", "calc.exe", "", "", 1), shellresult::kFileNotFound);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].cText,
            Utf8ToCp1252("Não foi possível iniciar \"calc.exe\": nenhum destes programas foi "
                         "encontrado: gnome-calculator, kcalc, galculator, mate-calc, "
                         "qalculate-gtk, xcalc"));
  EXPECT_EQ(boxes.Shown()[0].cCaption, "velmor");
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("marker"))));
}

TEST_F(LauncherTest, ProgramThatCannotStartIsReportedAndTheNextIsTried) {
  struct Case {
    const char* name;
    QString broken;   // stand-ins found but impossible to start, separated by blanks
    QString working;  // stand-ins that start
    bool lMissingDirectory;
    std::intptr_t nResult;
    QString started;         // "" when nothing starts
    std::string cBoxNaming;  // "" when no box
  };
  const std::vector<Case> cases = {
      {"the only calculator is broken", "gnome-calculator", "", false, shellresult::kFileNotFound,
       "", "Could not start \"calc.exe\" (gnome-calculator)"},
      {"a broken calculator before a working one", "gnome-calculator", "kcalc", false,
       shellresult::kStarted, "kcalc", ""},
      {"a directory that does not exist", "", "gnome-calculator", true, shellresult::kFileNotFound,
       "", "Could not start \"calc.exe\" (gnome-calculator)"},
  };
  const std::string missingDir = FromUnicode(Path(QStringLiteral("no-such-dir")));
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseBin(QStringLiteral("bin%1").arg(++n));
    for (const QString& name : List(c.broken, QLatin1Char(' ')))
      StandIn(name, true);
    for (const QString& name : List(c.working, QLatin1Char(' ')))
      StandIn(name);
    ScriptedMessageBoxes boxes;
    EXPECT_EQ(SHELLEXECUTE(0, "open", "calc.exe", "", c.lMissingDirectory ? missingDir : "", 1),
              c.nResult);
    if (!c.started.isEmpty()) {
      EXPECT_TRUE(Run(c.started).has_value());
    }
    if (c.cBoxNaming.empty()) {
      EXPECT_TRUE(boxes.Shown().empty());
    } else {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].cText, c.cBoxNaming);
      EXPECT_EQ(boxes.Shown()[0].cCaption, "velmor");
    }
  }

  // A program named directly: the box names the file that failed.
  UseBin(QStringLiteral("bin-broken"));
  StandIn(QStringLiteral("velmor-probe"), true);
  ScriptedMessageBoxes boxes;
  EXPECT_EQ(SHELLEXECUTE(0, "open", "velmor-probe", "", "", 1), shellresult::kFileNotFound);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].cText,
            "Could not start \"velmor-probe\" (" +
                FromUnicode(QDir(bin_).filePath(QStringLiteral("velmor-probe"))) + ")");
}

TEST_F(LauncherTest, ParametersWithShellSyntaxReachTheProgramLiterally) {
  StandIn(QStringLiteral("velmor-probe"));
  const QString m = Path(QStringLiteral("m"));
  const std::string mark = FromUnicode(m);
  const std::vector<std::pair<std::string, QStringList>> cases = {
      {"; touch " + mark + "1", {";", "touch", m + "1"}},
      {"\"$(touch " + mark + "2)\"", {"$(touch " + m + "2)"}},
      {"$(touch " + mark + "2)", {"$(touch", m + "2)"}},
      {"`touch " + mark + "3`", {"`touch", m + "3`"}},
      {"a && touch " + mark + "4 | cat > " + mark + "5",
       {"a", "&&", "touch", m + "4", "|", "cat", ">", m + "5"}},
      {"'q; touch " + mark + "6' $HOME ~ *", {"'q;", "touch", m + "6'", "$HOME", "~", "*"}},
  };
  for (const auto& [parameters, arguments] : cases) {
    SCOPED_TRACE(parameters);
    QFile::remove(Out(QStringLiteral("velmor-probe")));
    EXPECT_EQ(SHELLEXECUTE(0, "open", "velmor-probe", parameters, "", 1), shellresult::kStarted);
    const std::optional<QStringList> run = Run(QStringLiteral("velmor-probe"));
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->mid(1), arguments);
  }
  for (int i = 1; i <= 6; ++i)
    EXPECT_FALSE(QFile::exists(m + QString::number(i))) << i;
}

TEST_F(LauncherTest, VerbsOtherThanOpenStartNothing) {
  StandIn(QStringLiteral("gnome-calculator"));
  ScriptedMessageBoxes boxes;
  EXPECT_EQ(SHELLEXECUTE(0, "print", "calc.exe", "", "", 1), shellresult::kNoAssociation);
  EXPECT_EQ(SHELLEXECUTEEX(0, "calc.exe", "runas"), 0);
  EXPECT_FALSE(Run(QStringLiteral("gnome-calculator"), 300).has_value());
  EXPECT_TRUE(boxes.Shown().empty());
}

// Receives what the launcher hands to the desktop's URL handlers, instead of a browser.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  void Open(const QUrl& url) { urls << url; }
};

TEST_F(LauncherTest, FilesAndUrlsGoToTheDesktopsHandler) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("velmortest"), &catcher, "Open");
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
  QFile note(Path(QStringLiteral("nota.txt")));
  ASSERT_TRUE(note.open(QIODevice::WriteOnly));
  note.close();
  const std::string dir = FromUnicode(dir_.path());

  EXPECT_EQ(SHELLEXECUTE(0, "open", "velmortest:contato/1", "x", "", 1), shellresult::kStarted);
  EXPECT_EQ(SHELLEXECUTE(0, "open", "nota.txt", "", dir, 1), shellresult::kStarted);
  EXPECT_EQ(SHELLEXECUTE(0, "", FromUnicode(note.fileName()), "", "", 1), shellresult::kStarted);

  QDesktopServices::unsetUrlHandler(QStringLiteral("velmortest"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  const QUrl file = QUrl::fromLocalFile(QFileInfo(note).absoluteFilePath());
  EXPECT_EQ(catcher.urls, (QList<QUrl>{QUrl(QStringLiteral("velmortest:contato/1")), file, file}));
}

TEST(AboutBox, ShowsTheTextsTheIconAndTheSystem) {
  struct Case {
    const char* language;
    std::string cApplication;
    QString title;
    QString firstLine;
  };
  const std::vector<Case> cases = {
      {"en", "velmor", "About velmor", "velmor"},
      {"pt", "velmor", "Sobre velmor", "velmor"},
      {"pt", "Agenda#Vers\xE3o 1", "Sobre Agenda", "Vers\u00E3o 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cApplication);
    SetMessageLanguage(c.language);
    QString title, firstLine, system, kernel, other;
    bool hasIcon = false;
    WhenModalShows<QDialog>([&](QDialog& dialog) {
      title = dialog.windowHandle() != nullptr ? dialog.windowHandle()->title() : QString();
      const auto text = [&dialog](const char* name) {
        auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
        return label != nullptr ? label->text() : QStringLiteral("(missing)");
      };
      firstLine = text("aboutApplication");
      system = text("aboutSystem");
      kernel = text("aboutKernel");
      other = text("aboutOtherText");
      if (auto* icon = dialog.findChild<QLabel*>(QStringLiteral("aboutIcon"))) {
        hasIcon = !icon->pixmap().isNull();
      }
      if (!ArtifactDir().isEmpty())
        dialog.grab().save(ArtifactDir() + QStringLiteral("/about.png"));
      auto* buttons = dialog.findChild<QDialogButtonBox*>();
      ASSERT_NE(buttons, nullptr);
      buttons->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(SHELLABOUT("velmor", c.cApplication, "Um projeto & <estudo>"));
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(firstLine, c.firstLine);
    EXPECT_EQ(system, QSysInfo::prettyProductName());
    EXPECT_TRUE(kernel.contains(QSysInfo::kernelVersion())) << kernel.toStdString();
    EXPECT_EQ(other, QStringLiteral("Um projeto & <estudo>"));
    EXPECT_TRUE(hasIcon);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  SetMessageLanguage("");
}

}  // namespace
}  // namespace velmor

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  velmor::InstallDesktopServices();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "LauncherTest.moc"
