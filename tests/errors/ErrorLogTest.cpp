// The texts of an error: its one-line description, its arguments, Error.log, and the call
// levels they name.

#include <sys/stat.h>

#include <QFileInfo>

#include "ErrorTestSupport.h"
#include "core/Cp1252.h"
#include "core/Dates.h"
#include "core/Quit.h"
#include "errors/CallTrace.h"
#include "errors/Error.h"

namespace velmor {
namespace {

using errtest::ErrorFixture;
using errtest::FileBytes;
using errtest::FixedFacts;
using errtest::IsRegularFile;

std::string Cp(const char* cUtf8) {
  return Utf8ToCp1252(cUtf8);
}

class ErrorTexts : public ErrorFixture {};

TEST_F(ErrorTexts, OneLineDescription) {
  struct Case {
    const char* name;
    int nSeverity;
    Value xSubSystem;
    Value xSubCode;
    Value xDescription;
    std::string cOperation;
    std::string cFileName;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"error with all parts", 2, Value("DATASET"), Value(1003), Value("Campo inexistente"),
       "FIELDGET", "", "Erro DATASET/1003  Campo inexistente: FIELDGET"},
      {"file wins over operation", 3, Value("TSQLTABLE"), Value(7), Value("Tabela"), "OPEN",
       "contatos", "Erro TSQLTABLE/7  Tabela: contatos"},
      {"warning", 1, Value("REPORT"), Value(2), Value("Sem dados"), "", "",
       "Aviso REPORT/2  Sem dados"},
      {"not text, not a number, no description", 2, Value(5), Value("x"), Value(), "", "",
       "Erro ??"
       "?/???"},
      {"floating code as a whole number", 2, Value("DS"), Value(12.7), Value(), "ABRIR", "",
       "Erro DS/12: ABRIR"},
  };
  for (const Case& c : cases) {
    TError e;
    e.Severity = c.nSeverity;
    e.SubSystem = c.xSubSystem;
    e.SubCode = c.xSubCode;
    e.Description = c.xDescription;
    e.Operation = c.cOperation;
    e.FileName = c.cFileName;
    EXPECT_EQ(ErrorMessage(e), c.expected) << c.name;
  }
}

TEST_F(ErrorTexts, ArgumentsListEachValueWithItsType) {
  TError e;
  EXPECT_EQ(Arguments(e), "") << "no list";
  e.Args = Value("not a list");
  EXPECT_EQ(Arguments(e), "");
  e.Args = Value::NewArray();
  EXPECT_EQ(Arguments(e), "") << "an empty list";

  ValueArray items = {Value("NOMEX"), Value(5), Value(true), Value()};
  items.resize(10, Value(0));
  e.Args = Value::ArrayOf(items);
  const std::string text = Arguments(e);
  const std::string first4 =
      " [ 1] = Tipo: C Val: NOMEX [ 2] = Tipo: N Val: 5 [ 3] = Tipo: L Val: .T. "
      "[ 4] = Tipo: U Val: NIL ";
  EXPECT_EQ(text.substr(0, first4.size()), first4);
  EXPECT_NE(text.find(" [10] = Tipo: N Val: 0"), std::string::npos) << text;
}

// A known error whose trace a protected block recorded.
TError KnownError() {
  TError e;
  e.GenCode = 1;
  e.SubSystem = Value("DATASET");
  e.SubCode = Value(1003);  // a display width of 10: the log must not pad it
  e.OsCode = 5;
  e.Severity = 2;
  e.CanRetry = true;
  e.CanDefault = true;
  e.Description = Value("Campo inexistente");
  e.Operation = "FIELDGET";
  e.Args = Value::ArrayOf({Value("NOMEX"), Value(5)});
  e.Cargo = Value::ArrayOf({Value(kTraceMarker),
                            Value::ArrayOf({Value("velmor::TDataSet::FieldGet"), Value(412)}),
                            Value::ArrayOf({Value("velmor::frmVelmor::oBtNovoClick"), Value(88)})});
  return e;
}

TEST_F(ErrorTexts, LogIsWrittenByteForByte) {
  const std::string crlf = "\r\n";
  std::string expected;
  for (const std::string& line : std::vector<std::string>{
           std::string(31, '*') + " Error log file " + std::string(32, '*'),
           "",
           "             Exe: /opt/velmor/bin/velmor",
           "         Version: 1.2.3",
           "       User name: ana",
           "   Computer name: estacao1",
           "            Data: 24/12/2025",
           "            Hora: 13:05:09",
           Cp("Memória Disponível: 123456"),
           Cp("    Área Atual: 1"),
           "",
           std::string(26, '-') + Cp(" Informação do Compilador ") + std::string(27, '-'),
           "",
           Cp("  Versão do Quintor: Qt 6.4.2"),
           "        Compilador: GNU C Library 2.36 ",
           "  Compilador C/C++ : GCC 12.2.0",
           "Plataforma Windows: Debian GNU/Linux 12 (bookworm)",
           "",
           std::string(20, '-') + Cp(" Informação de manejo de erro interno ") +
               std::string(21, '-'),
           "",
           "  Chamada Subsistema: DATASET",
           Cp("     Código Sistema: 1003"),
           "  Status por Defeito: .T.",
           Cp("     Descrição: Campo inexistente"),
           Cp("       Operação: FIELDGET"),
           "       Argumentos:  [ 1] = Tipo: C Val: NOMEX [ 2] = Tipo: N Val: 5",
           "   Ficheiros envolvidos: ",
           "  Dos Error Code: 5",
           "",
           "Trace Through:",
           "  velmor::TDataSet::FieldGet (412)",
           "  velmor::frmVelmor::oBtNovoClick (88)",
           "",
       }) {
    expected += line + crlf;
  }

  // A longer log from before must not survive in the new one.
  { std::ofstream(kErrorLogName, std::ios::binary) << std::string(10000, 'x'); }
  EXPECT_FALSE(LogError(KnownError()));
  EXPECT_EQ(FileBytes(kErrorLogName), expected);
  EXPECT_EQ(ErrorLevel(), 1);
}

TEST_F(ErrorTexts, LogLinesThatDependOnTheError) {
  struct Case {
    const char* name;
    long long nBuild;
    bool lCanDefault;
    std::string present;  // "" for none
    std::string absent;   // "" for none
  };
  const std::vector<Case> cases = {
      {"build number shown", 7, true,
       "         Version: 1.2.3\r\n           Build: 7\r\n       User", ""},
      {"build 0 leaves the line out", 0, true, "", "Build:"},
      {"cannot default", 0, false, "  Status por Defeito: .F.\r\n", ".T."},
  };
  for (const Case& c : cases) {
    ErrorLogFacts facts = FixedFacts();
    facts.nBuild = c.nBuild;
    TError e = KnownError();
    e.CanDefault = c.lCanDefault;
    const std::string log = ErrorLogText(e, CargoTrace(e), facts);
    if (!c.present.empty()) {
      EXPECT_NE(log.find(c.present), std::string::npos) << c.name;
    }
    if (!c.absent.empty()) {
      EXPECT_EQ(log.find(c.absent), std::string::npos) << c.name;
    }
  }
}

TEST_F(ErrorTexts, EveryLineEndsInCrLf) {
  ASSERT_FALSE(LogError(KnownError()));
  const std::string log = FileBytes(kErrorLogName);
  ASSERT_FALSE(log.empty());
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i] == '\n') {
      ASSERT_TRUE(i > 0 && log[i - 1] == '\r') << "bare LF at " << i;
    }
    if (log[i] == '\r') {
      ASSERT_TRUE(i + 1 < log.size() && log[i + 1] == '\n') << "bare CR at " << i;
    }
  }
  EXPECT_EQ(log.substr(log.size() - 4), "\r\n\r\n") << "the log ends with an empty line";
}

TEST_F(ErrorTexts, NoLogWhereTheFileCannotBeCreated) {
  // A directory in the file's place stops the writer also for root.
  ASSERT_EQ(::mkdir(kErrorLogName, 0755), 0);
  EXPECT_FALSE(LogError(KnownError()));
  EXPECT_FALSE(IsRegularFile(kErrorLogName));
  EXPECT_EQ(ErrorLevel(), 1) << "the run still ends as one that failed";
}

TEST_F(ErrorTexts, RealFactsDescribeThisProcess) {
  const ErrorLogFacts f = CurrentLogFacts();
  EXPECT_EQ(f.cExecutable, FromUnicode(QFileInfo("/proc/self/exe").canonicalFilePath()));
  EXPECT_FALSE(f.cVersion.empty());
  EXPECT_FALSE(f.cUserName.empty());
  EXPECT_FALSE(f.cComputerName.empty());
  EXPECT_EQ(f.cDate, DToC(Today()));
  ASSERT_EQ(f.cTime.size(), 8u);
  EXPECT_EQ(f.cTime[2], ':');
  EXPECT_EQ(f.cTime[5], ':');
  EXPECT_GT(f.nMemoryKB, 0);
  EXPECT_EQ(f.nArea, 1);
  EXPECT_EQ(f.cToolkit.rfind("Qt 6.", 0), 0u) << f.cToolkit;
  EXPECT_NE(f.cRuntime.find("GNU C Library 2."), std::string::npos) << f.cRuntime;
  EXPECT_EQ(f.cCompiler.rfind("GCC 12", 0), 0u) << f.cCompiler;
  EXPECT_FALSE(f.cOperatingSystem.empty());
}

TEST(ProcedureNames, ParameterListsAndQualifiersGo) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"main", "main"},
      {"velmor::TDataSet::FieldGet(std::basic_string_view<char, std::char_traits<char> >) const",
       "velmor::TDataSet::FieldGet"},
      {"velmor::Name[abi:cxx11](int)", "velmor::Name"},
      {"velmor::Run()::{lambda()#1}::operator()() const",
       "velmor::Run()::{lambda()#1}::operator()"},
      {"velmor::T::f(void (*)(int)) &&", "velmor::T::f"},
      {"velmor::Plain", "velmor::Plain"},
  };
  for (const auto& [demangled, expected] : cases)
    EXPECT_EQ(ProcedureName(demangled), expected);
}

// Raise sites with known names and lines. noinline keeps each a level of its own in an
// optimised build.
int gRaiseLine = 0;

[[gnu::noinline]] ErrorAnswer RaiseHere(TError& e) {
  gRaiseLine = __LINE__ + 1;
  const ErrorAnswer answer = RaiseError(e);
  return answer;
}

// A routine that raises on its caller's behalf and says so with nLevel 1.
[[gnu::noinline]] ErrorAnswer RaiseForCaller(TError& e, const RaiseSite& = RaiseSite()) {
  const ErrorAnswer answer = RaiseError(e, 1);
  return answer;
}

[[gnu::noinline]] ErrorAnswer CallerOfTheHelper(TError& e) {
  gRaiseLine = __LINE__ + 1;
  const ErrorAnswer answer = RaiseForCaller(e);
  return answer;
}

TEST_F(ErrorTexts, CallLevelsNameTheFailingProcedure) {
  struct Case {
    const char* name;
    ErrorAnswer (*raise)(TError&);
    int nLevel;  // the one the raise site passed
    const char* procedure;
  };
  const std::vector<Case> cases = {
      {"raised in place", &RaiseHere, 0, "RaiseHere"},
      {"raised by a helper for its caller", &CallerOfTheHelper, 1, "CallerOfTheHelper"},
  };
  for (const Case& c : cases) {
    CallTrace levels;
    ErrorHandlerOverride handler([&levels](TError& e, int nLevel) {
      levels = FailingLevels(e, nLevel);
      return ErrorAnswer::Default;
    });
    TError e;
    EXPECT_EQ(c.raise(e), ErrorAnswer::Default);
    ASSERT_GE(levels.size(), 2u) << c.name;
    EXPECT_EQ(levels[0].cProcedure, std::string("velmor::(anonymous namespace)::") + c.procedure)
        << c.name;
    EXPECT_EQ(levels[0].nLine, gRaiseLine) << c.name;
    EXPECT_EQ(levels.back().cProcedure, "main") << "the trace goes out to the outermost level";

    // Without a recorded trace the log lists the same levels, innermost first.
    ASSERT_FALSE(LogError(e, c.nLevel));
    const std::string log = FileBytes(kErrorLogName);
    const std::string first =
        "Trace Through:\r\n  " + levels[0].cProcedure + " (" + std::to_string(gRaiseLine) + ")\r\n";
    EXPECT_NE(log.find(first), std::string::npos) << c.name << "\n" << log;
    EXPECT_NE(log.find("  main ("), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace velmor
