// The standard handler and protected blocks, driven through the real error dialog.

#include <sys/stat.h>

#include <cstdio>
#include <optional>

#include "ErrorTestSupport.h"
#include "core/Quit.h"
#include "errors/Error.h"
#include "errors/ErrorSys.h"

namespace velmor {
namespace {

using errtest::CloseBox;
using errtest::DialogAnswers;
using errtest::ErrorFixture;
using errtest::FileBytes;
using errtest::IsRegularFile;
using errtest::Press;

enum class Outcome { Retry, Default, Break };

// Raises e and tells how the handler answered.
Outcome Raise(TError& e) {
  try {
    return RaiseError(e) == ErrorAnswer::Retry ? Outcome::Retry : Outcome::Default;
  } catch (const ErrorBreak&) {
    return Outcome::Break;
  }
}

TError FieldError() {
  TError e;
  e.SubSystem = Value("DATASET");
  e.SubCode = Value(1003);
  e.Description = Value("Campo inexistente");
  e.Operation = "FIELDGET";
  e.Args = Value::ArrayOf({Value("NOMEX")});
  return e;
}

class StandardHandler : public ErrorFixture {
 protected:
  ErrorHandlerOverride handler_{&StandardErrorHandler};
  std::vector<std::string> clipboard_;
  HookOverride<std::function<void(std::string_view)>> clip_{
      Platform().setClipboardText,
      [this](std::string_view cText) { clipboard_.emplace_back(cText); }};
};

TEST_F(StandardHandler, ButtonsFollowWhatTheErrorAllows) {
  struct Case {
    bool lCanRetry;
    bool lCanDefault;
    std::vector<std::string> options;
    DialogAnswers::Answer answer;
    Outcome outcome;
  };
  const std::vector<Case> cases = {
      {false, false, {"&Terminar"}, Press("&Terminar"), Outcome::Break},
      {true, false, {"&Terminar", "&Repetir"}, Press("&Repetir"), Outcome::Retry},
      {false, true, {"&Terminar", "&Ignorar"}, Press("&Ignorar"), Outcome::Default},
      {true, true, {"&Terminar", "&Repetir", "&Ignorar"}, Press("&Ignorar"), Outcome::Default},
      {true, true, {"&Terminar", "&Repetir", "&Ignorar"}, Press("&Terminar"), Outcome::Break},
      {true, true, {"&Terminar", "&Repetir", "&Ignorar"}, CloseBox(), Outcome::Break},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    DialogAnswers dialogs({c.answer});
    TError e = FieldError();
    e.CanRetry = c.lCanRetry;
    e.CanDefault = c.lCanDefault;
    EXPECT_EQ(Raise(e), c.outcome) << "case " << i;
    ASSERT_EQ(dialogs.seen().size(), 1u) << "case " << i;
    EXPECT_EQ(dialogs.seen()[0].aOptions, c.options) << "case " << i;
  }
}

[[gnu::noinline]] bool FailingFieldGet(TError& e, int& nLine) {
  try {
    nLine = __LINE__ + 1;
    const ErrorAnswer answer = RaiseError(e);
    return answer == ErrorAnswer::Default;
  } catch (const ErrorBreak&) {
    return false;
  }
}

TEST_F(StandardHandler, MessageNamesTheFailingProcedureAndTheArguments) {
  DialogAnswers dialogs({Press("&Terminar")});
  TError e = FieldError();
  e.OsCode = 32;
  int line = 0;
  EXPECT_FALSE(FailingFieldGet(e, line));
  ASSERT_EQ(dialogs.seen().size(), 1u);
  EXPECT_EQ(dialogs.seen()[0].cMessage, "velmor::(anonymous namespace)::FailingFieldGet(" +
                                            std::to_string(line) +
                                            ") \r\n"
                                            "Erro DATASET/1003  Campo inexistente: FIELDGET\r\n"
                                            "Argumentos: ( [ 1] = Tipo: C Val: NOMEX)\r\n"
                                            "(DOS Error 32)");
  // The details pane holds the log as it was just written.
  EXPECT_EQ(dialogs.seen()[0].cMemo2, errtest::AsShown(FileBytes(kErrorLogName)));
  EXPECT_EQ(ErrorLevel(), 1);
}

TEST_F(StandardHandler, SomeErrorsAreAnsweredWithoutTheDialog) {
  struct Case {
    const char* name;
    int nGenCode;
    int nOsCode;
    bool lCanDefault;
    std::size_t nDialogs;
    Outcome outcome;
    bool lNetErr;
  };
  const std::vector<Case> cases = {
      {"division by zero yields the default 0", gencode::kZeroDivision, 0, false, 0,
       Outcome::Default, false},
      {"sharing violation on open", gencode::kOpen, kSharingViolation, true, 0, Outcome::Default,
       true},
      {"append lock", gencode::kAppendLock, 0, true, 0, Outcome::Default, true},
      {"sharing violation that cannot default", gencode::kOpen, kSharingViolation, false, 1,
       Outcome::Break, false},
      {"open error of another kind", gencode::kOpen, 2, true, 1, Outcome::Default, false},
      {"append lock that cannot default", gencode::kAppendLock, 0, false, 1, Outcome::Break, false},
  };
  for (const Case& c : cases) {
    SetNetErr(false);
    std::remove(kErrorLogName);
    DialogAnswers dialogs({c.lCanDefault ? Press("&Ignorar") : Press("&Terminar")});
    TError e = FieldError();
    e.GenCode = c.nGenCode;
    e.OsCode = c.nOsCode;
    e.CanDefault = c.lCanDefault;
    EXPECT_EQ(Raise(e), c.outcome) << c.name;
    EXPECT_EQ(dialogs.seen().size(), c.nDialogs) << c.name;
    EXPECT_EQ(IsRegularFile(kErrorLogName), c.nDialogs > 0) << c.name << ": logged only if shown";
    EXPECT_EQ(NetErr(), c.lNetErr) << c.name;
  }
}

TEST_F(StandardHandler, RetryThatFailsAgainShowsTheDialogAgainAndRewritesTheLog) {
  DialogAnswers dialogs({Press("&Repetir"), Press("&Repetir")});
  int attempts = 0;
  std::vector<std::string> logs;
  const auto operation = [&]() -> bool {
    for (;;) {
      if (++attempts == 3) return true;
      TError e = FieldError();
      e.CanRetry = true;
      e.Args = Value::ArrayOf({Value("attempt " + std::to_string(attempts))});
      const ErrorAnswer answer = RaiseError(e);
      logs.push_back(FileBytes(kErrorLogName));
      if (answer == ErrorAnswer::Default) return false;
    }
  };
  EXPECT_TRUE(operation());
  EXPECT_EQ(attempts, 3);
  ASSERT_EQ(dialogs.seen().size(), 2u);
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_NE(logs[0].find("Val: attempt 1"), std::string::npos);
  EXPECT_NE(logs[1].find("Val: attempt 2"), std::string::npos);
  EXPECT_EQ(logs[1].find("attempt 1"), std::string::npos) << "the log is written anew";
  EXPECT_NE(dialogs.seen()[1].cMessage.find("attempt 2"), std::string::npos);
}

TEST_F(StandardHandler, IgnoreLetsTheOperationGoOnWithItsDefault) {
  DialogAnswers dialogs({Press("&Ignorar")});
  const auto fieldGet = [](const std::string& cName) -> Value {
    if (cName == "NOME") return Value("Ana");
    TError e = FieldError();
    e.CanDefault = true;
    if (RaiseError(e) == ErrorAnswer::Default) return Value();  // the default: no value
    return Value("retried");
  };
  EXPECT_TRUE(fieldGet("NOMEX").IsNil());
  EXPECT_EQ(dialogs.seen().size(), 1u);
}

TEST_F(StandardHandler, UnwritableDirectoryGivesNoLogButTheDialog) {
  ASSERT_EQ(::mkdir(kErrorLogName, 0755), 0);
  DialogAnswers dialogs({Press("&Ignorar")});
  TError e = FieldError();
  e.CanDefault = true;
  EXPECT_EQ(Raise(e), Outcome::Default);
  ASSERT_EQ(dialogs.seen().size(), 1u);
  EXPECT_EQ(dialogs.seen()[0].cMemo2, "") << "nothing to show";
  EXPECT_FALSE(IsRegularFile(kErrorLogName));
}

TEST_F(StandardHandler, ShowingTheDetailsPutsTheWholeLogOnTheClipboard) {
  clipboard_.push_back("what was there before");
  DialogAnswers dialogs({[](TErrorForm& form) {
    QTest::mouseClick(form.oDetails, Qt::LeftButton);
    form.aButtons().front()->click();
  }});
  TError e = FieldError();
  EXPECT_EQ(Raise(e), Outcome::Break);
  ASSERT_EQ(clipboard_.size(), 2u);
  EXPECT_EQ(clipboard_.back(), FileBytes(kErrorLogName));
  EXPECT_NE(clipboard_.back().find("Trace Through:\r\n"), std::string::npos);
}

TEST_F(StandardHandler, TraceInCargoDecidesTheLocationAndTheLoggedTrace) {
  DialogAnswers dialogs({Press("&Terminar")});
  TError e = FieldError();
  e.Cargo =
      Value::ArrayOf({Value(kTraceMarker), Value::ArrayOf({Value("DATASET:FIELDPUT"), Value(123)}),
                      Value::ArrayOf({Value("MAIN"), Value(9)})});
  EXPECT_EQ(Raise(e), Outcome::Break);
  ASSERT_EQ(dialogs.seen().size(), 1u);
  EXPECT_EQ(dialogs.seen()[0].cMessage.rfind("DATASET:FIELDPUT(123) \r\nErro DATASET/1003", 0), 0u)
      << dialogs.seen()[0].cMessage;
  const std::string log = FileBytes(kErrorLogName);
  const std::string tail = "Trace Through:\r\n  DATASET:FIELDPUT (123)\r\n  MAIN (9)\r\n\r\n";
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
}

// Protected blocks.

int gBlockRaiseLine = 0;

[[gnu::noinline]] void FailingStep() {
  TError e = FieldError();
  gBlockRaiseLine = __LINE__ + 1;
  const ErrorAnswer answer = RaiseError(e);
  ADD_FAILURE() << "a protected block's error must break, not answer " << static_cast<int>(answer);
}

TEST_F(StandardHandler, ProtectedBlockRecordsTheTraceAndRecoversSilently) {
  auto dialogs = std::make_unique<DialogAnswers>(std::vector<DialogAnswers::Answer>{});
  std::optional<TError> recovered;
  bool after = false;
  const bool completed = ProtectedBlock(
      [&] {
        FailingStep();
        after = true;
      },
      [&](TError& e) { recovered = e; });
  EXPECT_FALSE(completed);
  EXPECT_FALSE(after) << "the break leaves the failing code";
  ASSERT_TRUE(recovered.has_value());
  ASSERT_TRUE(HasCargoTrace(*recovered));
  const CallTrace trace = CargoTrace(*recovered);
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[0].cProcedure, "velmor::(anonymous namespace)::FailingStep");
  EXPECT_EQ(trace[0].nLine, gBlockRaiseLine);
  EXPECT_EQ(trace.back().cProcedure, "main");
  EXPECT_TRUE(dialogs->seen().empty()) << "a block's recovery decides; nothing is shown";
  dialogs.reset();  // one responder at a time: both would race for the next dialog
  EXPECT_FALSE(IsRegularFile(kErrorLogName));
  // The block's handler is gone once the block is.
  TError later = FieldError();
  later.CanDefault = true;
  DialogAnswers next({Press("&Ignorar")});
  EXPECT_EQ(Raise(later), Outcome::Default);
  EXPECT_EQ(next.seen().size(), 1u);
}

TEST_F(StandardHandler, RecoveryHandsTheErrorOnAndTerminateReachesTheEnclosingRecovery) {
  DialogAnswers dialogs({Press("&Terminar")});
  bool outerRecovered = false;
  bool innerRecoveryFinished = false;
  // The outer block keeps the standard handler: its errors are shown, and "&Terminar"
  // lands in its recovery.
  const bool completed = RecoverOnBreak(
      [&] {
        ProtectedBlock([] { FailingStep(); },
                       [&](TError& e) {
                         (void)RaiseError(e);  // the current handler outside the block
                         innerRecoveryFinished = true;
                       });
      },
      [&](TError& e) {
        outerRecovered = true;
        EXPECT_TRUE(HasCargoTrace(e));
      });
  EXPECT_FALSE(completed);
  EXPECT_TRUE(outerRecovered);
  EXPECT_FALSE(innerRecoveryFinished);
  ASSERT_EQ(dialogs.seen().size(), 1u);
  // The dialog and the log show where the error happened, not where it was handed on.
  const std::string where = "velmor::(anonymous namespace)::FailingStep";
  const std::string line = std::to_string(gBlockRaiseLine);
  EXPECT_EQ(dialogs.seen()[0].cMessage.rfind(where + "(" + line + ") \r\n", 0), 0u)
      << dialogs.seen()[0].cMessage;
  EXPECT_NE(FileBytes(kErrorLogName).find("Trace Through:\r\n  " + where + " (" + line + ")\r\n"),
            std::string::npos);
}

TEST_F(StandardHandler, BlockInsideABlockHandsItsErrorToTheOuterBlock) {
  DialogAnswers dialogs({});
  std::optional<TError> outer;
  ProtectedBlock(
      [] { ProtectedBlock([] { FailingStep(); }, [](TError& e) { (void)RaiseError(e); }); },
      [&](TError& e) { outer = e; });
  ASSERT_TRUE(outer.has_value());
  const CallTrace trace = CargoTrace(*outer);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace[0].cProcedure, "velmor::(anonymous namespace)::FailingStep")
      << "the first recording stays";
  EXPECT_TRUE(dialogs.seen().empty());
}

TEST_F(StandardHandler, ProtectedBlockKeepsCargoAndLetsDivisionByZeroThrough) {
  Value seen;
  ProtectedBlock(
      [] {
        TError e = FieldError();
        e.Cargo = Value("the component's own");
        (void)RaiseError(e);
      },
      [&](TError& e) { seen = e.Cargo; });
  EXPECT_EQ(seen, Value("the component's own"));

  bool recovered = false;
  ErrorAnswer answer = ErrorAnswer::Retry;
  EXPECT_TRUE(ProtectedBlock(
      [&] {
        TError e;
        e.GenCode = gencode::kZeroDivision;
        answer = RaiseError(e);
      },
      [&](TError&) { recovered = true; }));
  EXPECT_EQ(answer, ErrorAnswer::Default);
  EXPECT_FALSE(recovered);
}

TEST(ErrorHandlerSlot, WithoutAHandlerAnErrorBreaks) {
  ErrorHandlerOverride none{ErrorHandler()};
  TError e;
  e.Description = Value("x");
  EXPECT_THROW((void)RaiseError(e), ErrorBreak);
}

}  // namespace
}  // namespace velmor
