// The generic data source: registry, datasets and processes, error list and reporting.
// NOTE: suite and helper names here avoid "Data", "Records" and "TSql": the trace text
// names the first caller whose name has none of them, and that must be this file.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/Component.h"
#include "core/Cp1252.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/DataSource.h"
#include "data/dataset/SqlDataSetMakers.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "errors/ErrorSys.h"
#include "tests/data/mariadb/SourceTestSupport.h"

namespace velmor {
namespace {

using testing::OutputRecorder;

bool Registered(const TDataSource* source) {
  const auto& all = DataSources();
  return std::find(all.begin(), all.end(), source) != all.end();
}

// A dataset whose Open answers what the test says, counting the calls.
class ScriptedSet : public TDataSet {
 public:
  explicit ScriptedSet(bool lOpens) : opens_(lOpens) {}
  using TDataSet::Open;
  bool Open() override {
    ++opened;
    if (!opens_) return false;
    SetOpenState(true);
    return true;
  }
  int opened = 0;

 private:
  bool opens_;
};

ScriptedSet* AddScripted(TComponent& owner, TDataSource& source, const char* cName,
                         const char* cProcess, bool lOpens = true) {
  auto* ds = owner.Adopt(std::make_unique<ScriptedSet>(lOpens));
  ds->Create(&source, cName, cProcess);
  return ds;
}

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageLanguage("pt");
    TDataSource::NewProcess("General");
  }
  void TearDown() override {
    SetDataDebugMode(false);
    SetMessageLanguage("");
  }
  OutputRecorder recorder;
};

TEST_F(Registry, SourcesJoinInOrderAndLeaveWhenDestroyed) {
  TComponent owner;
  auto* first = owner.Adopt(std::make_unique<TDataSource>());
  auto second = std::make_unique<TMariaDBDataSource>();
  const auto& all = DataSources();
  const auto at = std::find(all.begin(), all.end(), first);
  ASSERT_NE(at, all.end());
  ASSERT_NE(at + 1, all.end());
  EXPECT_EQ(*(at + 1), second.get());

  second.reset();
  EXPECT_TRUE(Registered(first));
  first->End();  // released by its owner
  EXPECT_TRUE(owner.Components().empty());
  EXPECT_FALSE(Registered(first));

  // Installing another registry answers the previous one.
  TDataSource third;
  std::vector<TDataSource*> previous = DataSources({});
  EXPECT_NE(std::find(previous.begin(), previous.end(), &third), previous.end());
  EXPECT_TRUE(DataSources().empty());
  DataSources(previous);
  EXPECT_TRUE(Registered(&third));
}

TEST_F(Registry, CreateFiresOnCreateOnce) {
  TDataSource source("conn");
  int created = 0;
  source.OnCreate = [&](TDataSource* sender) {
    EXPECT_EQ(sender, &source);
    ++created;
  };
  source.Create();
  source.Create();
  EXPECT_EQ(created, 1);
  EXPECT_EQ(source.cConnect(), "conn");
}

TEST_F(Registry, NewDataSetConnectsAndRegistersUnderTheProcess) {
  std::vector<std::string> events;  // outlives the source and its handlers
  TComponent owner;
  auto* source = owner.Adopt(std::make_unique<TDataSource>());
  source->OnConnect = [&](TDataSource*) { events.push_back("connect"); };
  source->OnConnected = [&](TDataSource*) { events.push_back("connected"); };

  EXPECT_EQ(source->NewDataSet(""), nullptr);
  EXPECT_TRUE(events.empty());

  TDataSet* ds = source->NewDataSet("clientes", "vendas");
  ASSERT_NE(ds, nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"connect", "connected"}));
  EXPECT_EQ(ds->cName, "clientes");
  EXPECT_EQ(ds->cProcess, "VENDAS");
  EXPECT_EQ(TDataSource::cProcess(), "vendas");
  EXPECT_EQ(ds->oDataSource(), source);
  EXPECT_EQ(ds->oParent(), &owner);  // the source's owner
  EXPECT_EQ(source->aDataSet(), std::vector<TDataSet*>{ds});

  // Without a process the shared one is used; no second connect.
  TDataSet* other = source->NewDataSet("pedidos");
  EXPECT_EQ(other->cProcess, "VENDAS");
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(Registry, GetDataSetMatchesNameAliasAndProcess) {
  TDataSource source;
  TComponent owner;
  TDataSet* a = AddScripted(owner, source, "Contatos", "agenda");
  TDataSet* b = AddScripted(owner, source, "contatos_antigos", "arquivo");
  b->cAlias = "velhos";
  struct Case {
    const char* name;
    const char* process;
    TDataSet* found;
  };
  const std::vector<Case> cases = {
      {"CONTATOS", "", a},         // contained, case ignored; the first wins
      {"antigos", "", b},          // part of the name
      {"VELHOS", "", b},           // the alias, exactly
      {"velho", "", nullptr},      // an alias must be equal
      {"contatos", "ARQUIVO", b},  // only that process
      {"contatos", "nenhum", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(source.GetDataSet(c.name, c.process), c.found) << c.name << " / " << c.process;
  }
}

TEST_F(Registry, DelDataSetEndsOrOnlyUnregisters) {
  TDataSource source;
  TComponent owner;
  TDataSet* ended = AddScripted(owner, source, "a", "p");
  TDataSet* kept = AddScripted(owner, source, "b", "p");

  EXPECT_TRUE(source.DelDataSet(kept, false));
  EXPECT_EQ(owner.Components().size(), 2u);  // still alive
  EXPECT_FALSE(source.DelDataSet(kept, false));

  EXPECT_TRUE(source.DelDataSet(ended));
  EXPECT_EQ(owner.Components().size(), 1u);  // released by its owner
  EXPECT_TRUE(source.aDataSet().empty());
}

TEST_F(Registry, ProcessesOpenCloseAndEndTheirDatasets) {
  TDataSource source;
  TComponent owner;
  ScriptedSet* a1 = AddScripted(owner, source, "a1", "alpha");
  ScriptedSet* bad = AddScripted(owner, source, "bad", "alpha", false);
  ScriptedSet* a3 = AddScripted(owner, source, "a3", "alpha");
  ScriptedSet* b1 = AddScripted(owner, source, "b1", "beta");

  EXPECT_FALSE(source.OpenProcess("Alpha"));
  EXPECT_TRUE(a1->lOpen());
  EXPECT_EQ(bad->opened, 1);
  EXPECT_EQ(a3->opened, 0);  // stopped at the first failure
  EXPECT_EQ(b1->opened, 0);

  TDataSource::NewProcess("beta");
  EXPECT_TRUE(source.OpenProcess());  // the shared process
  EXPECT_TRUE(b1->lOpen());
  source.CloseProcess("ALPHA");
  EXPECT_FALSE(a1->lOpen());
  EXPECT_TRUE(b1->lOpen());

  EXPECT_EQ(source.DelProcess("alpha"), 3);
  EXPECT_EQ(source.aDataSet(), std::vector<TDataSet*>{b1});
  EXPECT_EQ(owner.Components().size(), 1u);
}

TEST_F(Registry, DestroyEndsDatasetsOrInDebugModeReportsThem) {
  TComponent owner;
  {
    TDataSource source;
    AddScripted(owner, source, "a", "p");
    source.Destroy(true);
    EXPECT_TRUE(owner.Components().empty());
    EXPECT_FALSE(Registered(&source));
  }
  SetDataDebugMode(true);
  TDataSet* left = nullptr;
  {
    TDataSource source;
    left = AddScripted(owner, source, "leftover", "p");
  }
  ASSERT_EQ(owner.Components().size(), 1u);
  EXPECT_EQ(left->oDataSource(), nullptr);  // unbound, not dangling
  EXPECT_NE(std::find(recorder.lines.begin(), recorder.lines.end(),
                      "Object TDATASET (leftover) not destroyed correctly."),
            recorder.lines.end());
}

TEST_F(Registry, ExitProcEndsEverySourceAndWarnsAboutOpenDatasetsInDebugMode) {
  std::vector<TDataSource*> saved = DataSources({});
  TComponent owner;
  auto* quiet = owner.Adopt(std::make_unique<TDataSource>());
  auto* busy = owner.Adopt(std::make_unique<TMariaDBDataSource>());
  AddScripted(owner, *busy, "x", "p")->Open();
  SetDataDebugMode(true);

  DataSourceExitProc();
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].cText, "QUINTOR TMARIADBDATASOURCE: 1 files not closed correctly");
  EXPECT_EQ(recorder.boxes[0].nFlags & mb::kIconMask, mb::kIconWarning);
  EXPECT_TRUE(DataSources().empty());
  static_cast<void>(quiet);

  // Without debug mode nothing is shown; CloseAll ends them too.
  SetDataDebugMode(false);
  owner.Adopt(std::make_unique<TDataSource>());
  DataSourceCloseAll();
  EXPECT_TRUE(DataSources().empty());
  EXPECT_EQ(recorder.boxes.size(), 1u);
  DataSources(saved);
}

// --- Errors ------------------------------------------------------------------------------

class ErrorReport : public ::testing::Test {
 protected:
  void SetUp() override { SetMessageLanguage("pt"); }
  void TearDown() override { SetMessageLanguage(""); }
  OutputRecorder recorder;
  TDataSource source;
};

[[gnu::noinline]] int ReportFromHere(TDataSource& source) {
  const int line = __LINE__ + 1;
  source.NewError("Tabela inexistente", 1146, nullptr, "MariaDB:SELECT 1");
  return line;
}

TEST_F(ErrorReport, EntryAndReportFollowTheEightSteps) {
  const int line = ReportFromHere(source);
  ASSERT_EQ(source.GetErrors().Len(), 1u);
  const Value& entry = source.GetErrors()[1];
  EXPECT_EQ(entry[1].Text(), "MariaDB:SELECT 1");
  EXPECT_EQ(entry[2].Text(), "Tabela inexistente");
  EXPECT_EQ(entry[3].AsInteger(), 1146);
  // The first caller outside the data classes, and its line.
  const std::string trace = entry[4].Text();
  EXPECT_EQ(
      trace.rfind("No procedimento: velmor::(anonymous namespace)::ReportFromHere Linha: ", 0), 0u)
      << trace;
  const int traced = std::stoi(trace.substr(trace.rfind(' ') + 1));
  EXPECT_GE(traced, line);
  EXPECT_LE(traced, line + 1);

  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].cCaption, "Quintor: DataControls error");
  EXPECT_EQ(recorder.boxes[0].nFlags & mb::kIconMask, mb::kIconWarning);
  EXPECT_EQ(recorder.boxes[0].cText,
            "MariaDB:SELECT 1\r\n     Tabela inexistente [# 1146]\r\n     " + trace);
  EXPECT_TRUE(source.IsError());
  EXPECT_EQ(source.LastError(), "Tabela inexistente");
}

TEST_F(ErrorReport, OperationTextDefaults) {
  TComponent owner;
  TDataSet* ds = AddScripted(owner, source, "Contatos", "p");
  source.NewError("sem operação");
  source.NewError("do dataset", 7, ds);
  source.NewError("dado", 0, ds, "Outra");
  EXPECT_EQ(source.GetErrors()[1][1].Text(), "[Nenhum]");
  EXPECT_EQ(source.GetErrors()[2][1].Text(), "Contatos");
  EXPECT_EQ(source.GetErrors()[3][1].Text(), "Outra");
  // The dataset keeps the last error reported for it.
  EXPECT_EQ(ds->cLastError, "dado");
  EXPECT_EQ(ds->nLastError, 0);
  source.DelErrors();
  EXPECT_FALSE(source.IsError());
  EXPECT_EQ(source.LastError(), "");
}

TEST_F(ErrorReport, DisplayRuleBoxOrDebugLog) {
  TComponent owner;
  TDataSet* showing = AddScripted(owner, source, "mostra", "p");
  TDataSet* silent = AddScripted(owner, source, "cala", "p");
  silent->lDisplayErrors = false;
  source.lDisplayErrors = false;
  struct Case {
    TDataSet* ds;
    bool quiet;
    bool box;
    bool logged;
  };
  const std::vector<Case> cases = {
      {nullptr, false, false, true},  // the source only logs
      {showing, false, true, false},  // the dataset's display wins
      {silent, false, false, true},
      {showing, true, false, false},  // quiet: recorded only
  };
  std::size_t entries = 0;
  for (const Case& c : cases) {
    recorder.boxes.clear();
    recorder.lines.clear();
    source.NewError("falhou", 3, c.ds, {}, c.quiet);
    EXPECT_EQ(source.GetErrors().Len(), ++entries);
    EXPECT_EQ(recorder.boxes.size(), c.box ? 1u : 0u);
    ASSERT_EQ(recorder.lines.size(), c.logged ? 1u : 0u);
    if (c.logged) {
      // The whole three-line report in one debug line.
      const Value& e = source.GetErrors()[entries];
      EXPECT_EQ(recorder.lines[0], e[1].Text() + "\r\n     falhou [# 3]\r\n     " + e[4].Text());
    }
  }
}

TEST_F(ErrorReport, AbortOnErrorsRaisesUnlessOnErrorSaysNo) {
  source.lAbortOnErrors = true;
  source.lDisplayErrors = false;
  std::vector<TError> raised;
  ErrorHandlerOverride handler([&](TError& e, int) {
    raised.push_back(e);
    return ErrorAnswer::Default;
  });
  TComponent owner;
  TDataSet* ds = AddScripted(owner, source, "Contatos", "p");
  TDataSet* seen = nullptr;
  Value answer;  // NIL: counts as yes
  source.OnError = [&](TDataSource* sender, TError& e, TDataSet* d) {
    EXPECT_EQ(sender, &source);
    EXPECT_EQ(e.Description.Text(), "quebrou");
    seen = d;
    return answer;
  };

  source.NewError("quebrou", 1062, ds);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(seen, ds);
  EXPECT_EQ(raised[0].SubSystem.Text(), "QUINTOR");
  EXPECT_EQ(raised[0].SubCode.AsInteger(), 1062);
  EXPECT_EQ(raised[0].Severity, 2);
  EXPECT_EQ(raised[0].Description.Text(), "quebrou");
  EXPECT_EQ(raised[0].Operation, "Contatos");

  source.NewError("quebrou", 0);  // no sub-code when the number is 0
  ASSERT_EQ(raised.size(), 2u);
  EXPECT_TRUE(raised[1].SubCode.IsNil());

  answer = Value(false);
  source.NewError("quebrou", 5);
  EXPECT_EQ(raised.size(), 2u);
  EXPECT_EQ(source.GetErrors().Len(), 3u);  // recorded all the same
}

TEST_F(ErrorReport, ErrorListWindowOrNoErrorsBox) {
  std::vector<ErrorListRequest> shown;
  HookOverride<std::function<void(const ErrorListRequest&)>> list(
      Platform().showErrorList, [&](const ErrorListRequest& r) { shown.push_back(r); });
  source.SetConnect("servidor");
  source.ShowErrorList();
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].cCaption, "Erros do TDataSource: servidor");
  EXPECT_EQ(recorder.boxes[0].cText, "TDataSource: " + Utf8ToCp1252("Não há erros"));
  EXPECT_EQ(recorder.boxes[0].nFlags & mb::kIconMask, mb::kIconInformation);
  EXPECT_TRUE(shown.empty());

  source.NewError("um", 1, nullptr, "op1", true);
  source.NewError("dois", -1, nullptr, "op2", true);
  source.ShowErrorList("Lista");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].cTitle, "Lista");
  EXPECT_EQ(shown[0].nWidth, 600);
  EXPECT_EQ(shown[0].nHeight, 440);
  EXPECT_EQ(shown[0].aColumns,
            (std::vector<std::string>{"TDataSet", "Descrip.", "# Error", "Trace"}));
  ASSERT_EQ(shown[0].aRows.size(), 2u);
  EXPECT_EQ(shown[0].aRows[1][0], "op2");
  EXPECT_EQ(shown[0].aRows[1][1], "dois");
  EXPECT_EQ(shown[0].aRows[1][2], "-1");
  EXPECT_EQ(shown[0].aRows[1][3], source.GetErrors()[2][4].Text());
}

TEST_F(ErrorReport, MassiveErrorJoinsAllEntries) {
  EXPECT_EQ(source.ShowMasiveError(), "");
  EXPECT_TRUE(recorder.boxes.empty());

  source.NewError("um", 1, nullptr, "op1", true);
  source.NewError("dois", 2, nullptr, "op2", true);
  const Value& e = source.GetErrors();
  const std::string expected = "op1\r\n\r\num [# 1]\r\n\r\n" + e[1][4].Text() + "\r\n\r\n" +
                               "op2\r\n\r\ndois [# 2]\r\n\r\n" + e[2][4].Text();
  std::vector<TError> raised;
  ErrorHandlerOverride handler([&](TError& err, int) {
    raised.push_back(err);
    return ErrorAnswer::Default;
  });
  source.lAbortOnErrors = true;
  EXPECT_EQ(source.ShowMasiveError(), expected);
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].cText, expected);
  ASSERT_EQ(raised.size(), 1u);  // made from the last entry
  EXPECT_EQ(raised[0].Description.Text(), "dois");
  EXPECT_EQ(raised[0].SubCode.AsInteger(), 2);
  EXPECT_EQ(raised[0].Operation, "op2");
}

// --- SQL datasets through the makers -----------------------------------------------------

TEST_F(Registry, TableAndQueryHandTheirArgumentsToTheMakers) {
  struct Made {
    TDataSource* source;
    std::string name, process;
  };
  std::vector<Made> made;
  auto maker = [&](TDataSource* s, const std::string& n, const std::string& p) {
    made.push_back({s, n, p});
    auto ds = std::make_unique<TDataSet>();
    ds->Create(s, n, p);
    return ds;
  };
  SqlDataSetMakers saved = SqlMakers();
  SqlMakers().table = maker;
  SqlMakers().query = maker;

  TComponent owner;
  auto* source = owner.Adopt(std::make_unique<TMariaDBDataSource>());
  TDataSource::NewProcess("agenda");
  TDataSet* table = source->Table("Contatos");
  TDataSet* query = source->QueryReport("SELECT 1", "relatorio");
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].source, source);
  EXPECT_EQ(made[0].name, "Contatos");  // not upper-cased
  EXPECT_EQ(made[0].process, "AGENDA");
  EXPECT_EQ(made[1].process, "RELATORIO");
  EXPECT_EQ(table->oParent(), &owner);
  EXPECT_EQ(query->oParent(), &owner);

  // Without a maker: a run-time error, and nothing made.
  SqlMakers().table = nullptr;
  std::vector<TError> raised;
  ErrorHandlerOverride handler([&](TError& e, int) {
    raised.push_back(e);
    return ErrorAnswer::Default;
  });
  EXPECT_EQ(source->Table("Contatos"), nullptr);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].SubSystem.Text(), "QUINTOR:TSqlTable");
  SqlMakers() = saved;
}

}  // namespace
}  // namespace velmor
