// How a run ends when an error breaks with no protected block to take it. Each case runs
// in a child process; the child reports what it showed on standard error.

#include <sys/stat.h>

#include <QEventLoop>
#include <QPushButton>
#include <QThread>
#include <cstdio>
#include <stdexcept>

#include "ErrorTestSupport.h"
#include "core/MessageBox.h"
#include "errors/dialog/GuiApplication.h"

namespace velmor {
namespace {

using errtest::DialogAnswers;
using errtest::ErrorFixture;
using errtest::Press;

void Say(const std::string& cLine) {
  std::fprintf(stderr, "%s\n", cLine.c_str());
  std::fflush(stderr);
}

TError FieldError() {
  TError e;
  e.SubSystem = Value("DATASET");
  e.SubCode = Value(1003);
  e.Description = Value("Campo inexistente");
  e.CanRetry = true;
  return e;
}

void RaiseFieldError() {
  TError e = FieldError();
  (void)RaiseError(e);
  Say("the failing code went on");
}

struct Scenario {
  const char* name;
  std::vector<DialogAnswers::Answer> answers;
  std::function<void()> body;  // runs in the child with the standard handler installed
  int nExitCode;
  const char* cStderr;  // what the child must have said (extended regular expression)
};

// The child's side: the program's handler, message boxes and dialogs reported on
// standard error, and a summary as the last step of the exit.
void RunChild(const Scenario& s) {
  ErrorSys();
  Platform().messageBox = [](const MessageBoxRequest& r) {
    Say("box " + r.cCaption + ": " + r.cText);
    return idbutton::kOk;
  };
  DialogAnswers dialogs(s.answers);
  AddExitProc([&dialogs] {
    for (const DialogAnswers::Seen& seen : dialogs.seen()) {
      std::string line = "dialog: ";
      for (char c : seen.cMessage)
        line += c == '\r' ? '|' : c == '\n' ? ' ' : c;
      line += " [";
      for (const std::string& option : seen.aOptions)
        line += option + ";";
      Say(line + "]");
    }
    Say("dialogs shown: " + std::to_string(dialogs.seen().size()) + ".");
    Say(std::string("log file: ") + (errtest::IsRegularFile(kErrorLogName) ? "yes" : "no"));
  });
  s.body();
  Say("the child went on after its scenario");
}

void PrintTo(const Scenario& s, std::ostream* os) {
  *os << s.name;
}

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> scenarios = {
      {"TerminateInTheEntry",
       {Press("&Terminar")},
       [] { (void)RunProtectedMain([] { RaiseFieldError(); }); },
       1,
       "dialogs shown: 1\\..*log file: yes"},

      {"TerminateInATimerHandler",
       {Press("&Terminar")},
       [] {
         QTimer::singleShot(0, [] { RaiseFieldError(); });
         QApplication::exec();
       },
       1,
       "dialog: velmor::.*Erro DATASET/1003.*dialogs shown: 1\\."},

      {"TerminateInAButtonClick",
       {Press("&Terminar")},
       [] {
         QPushButton button("Novo");
         QObject::connect(&button, &QPushButton::clicked, [] { RaiseFieldError(); });
         button.show();
         QTimer::singleShot(0, [&button] { QTest::mouseClick(&button, Qt::LeftButton); });
         QApplication::exec();
       },
       1,
       "dialogs shown: 1\\."},

      {"TerminateWhereNoLogCanBeWritten",
       {Press("&Terminar")},
       [] {
         ::mkdir(kErrorLogName, 0755);
         (void)RunProtectedMain([] { RaiseFieldError(); });
       },
       1,
       "dialogs shown: 1\\..*log file: no"},

      {"ErrorWhileHandling",
       {[](TErrorForm&) {
         TError inner;
         inner.SubSystem = Value("TESTE");
         inner.SubCode = Value(2);
         inner.Description = Value("segundo");
         (void)RaiseError(inner);
         Say("the inner error was answered");
       }},
       [] { (void)RunProtectedMain([] { RaiseFieldError(); }); },
       1,
       "box Error: Erro TESTE/2  segundo No ERRORSYS, linha: [1-9][0-9]*\n.*dialogs shown: 1\\."},

      {"ExitStepOnlyBreaks",
       {},
       [] {
         AddExitProc([] {
           TError e = FieldError();
           e.CanDefault = true;
           try {
             (void)RaiseError(e);
             Say("answered");
           } catch (const ErrorBreak&) {
             Say("broke quietly");
           }
         });
         QUIT();
       },
       0,
       "broke quietly\n.*dialogs shown: 0\\..*log file: no"},

      {"ExceptionLeavingAnEventHandlerIsReported",
       {Press("&Terminar")},
       [] {
         QTimer::singleShot(0, [] { throw std::runtime_error("boom"); });
         QApplication::exec();
       },
       1,
       "dialog: .*Erro std::runtime_error/\\?\\?\\?  boom.*\\[&Terminar;&Ignorar;\\]"},

      {"IgnoredExceptionLeavesTheEventLoopRunning",
       {Press("&Ignorar")},
       [] {
         QApplication::setQuitOnLastWindowClosed(false);
         QTimer::singleShot(0, [] { throw std::runtime_error("boom"); });
         // Only the main loop, not the dialog's, may find the program still running.
         QTimer check;
         QObject::connect(&check, &QTimer::timeout, [] {
           if (QThread::currentThread()->loopLevel() == 1 &&
               QApplication::activeModalWidget() == nullptr) {
             Say("the event loop still runs");
             QUIT();
           }
         });
         check.start(20);
         QApplication::exec();
       },
       1,
       "the event loop still runs.*dialogs shown: 1\\."},

      {"BreakRecordedByABlockBelowTheEventLoopIsStillReported",
       {Press("&Terminar")},
       [] {
         ProtectedBlock(
             [] {
               // A long operation lets window messages through; an error in a handler
               // that runs meanwhile cannot travel back into the block.
               QEventLoop loop;
               QTimer::singleShot(0, [] { RaiseFieldError(); });
               QTimer::singleShot(5000, &loop, &QEventLoop::quit);
               loop.exec();
               Say("the block went on");
             },
             [](TError&) { Say("recovered"); });
       },
       1,
       "dialog: velmor::.*Erro DATASET/1003.*\\[&Terminar;\\].*dialogs shown: 1\\."},
  };
  return scenarios;
}

class EndOfRun : public ErrorFixture, public ::testing::WithParamInterface<Scenario> {};

TEST_P(EndOfRun, ExitsAsExpected) {
  const Scenario& s = GetParam();
  EXPECT_EXIT(RunChild(s), ::testing::ExitedWithCode(s.nExitCode), s.cStderr);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EndOfRun, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace velmor
