// The dataset core: opening and closing, the edit states and their reports, the edit
// buffer shared with the store, field access by name, states, refresh, sort, filter and
// locate.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "DataSetTestSupport.h"
#include "core/Messages.h"
#include "core/Platform.h"
#include "errors/ErrorSys.h"

namespace velmor {
namespace {

using testing::ContactsTest;
using testing::FillContacts;
using testing::MemSource;

// Records every run-time error and lets the program go on.
class RaisedErrors {
 public:
  RaisedErrors()
      : handler_([this](TError& e, int) {
          errors.push_back(e);
          return ErrorAnswer::Default;
        }) {}
  std::vector<TError> errors;

 private:
  ErrorHandlerOverride handler_;
};

// --- Life cycle --------------------------------------------------------------------------

using Opening = ContactsTest;

TEST_F(Opening, BuildsTheFieldsFromTheStoreAndLoadsTheFirstRow) {
  ASSERT_TRUE(ds.Open());
  ASSERT_EQ(ds.FieldCount(), 2);
  EXPECT_EQ(ds.FieldNames(), (std::vector<std::string>{"CODIGO", "NOME"}));
  const TDataField* code = ds.FieldByPos(1);
  EXPECT_EQ(code->cType, "N");
  EXPECT_EQ(code->nLen, 10);
  EXPECT_TRUE(code->lAutoInc);
  EXPECT_TRUE(code->lPrimaryKey);
  EXPECT_FALSE(code->lAllowsNull);
  EXPECT_TRUE(code->DefValue.IsNil());
  const TDataField* name = ds.FieldByPos(2);
  EXPECT_EQ(name->cDisplayName, "NOME");
  EXPECT_EQ(name->nSQLType, Value("CHAR"));
  EXPECT_EQ(name->DefValue, Value(""));
  EXPECT_EQ(ds.Recno(), 1);
  EXPECT_EQ(ds.aRecord()[2].Text(), "ANA");
  EXPECT_EQ(ds.Get("NOME").Text(), "ANA");
}

TEST_F(Opening, AnOpenDatasetReportsAndStillAnswersTrueAClosedOneClosesQuietly) {
  int closes = 0;
  ds.OnClose = [&](TDataSet*) {
    ++closes;
    return Value();
  };
  ds.OnPostClose = [&](TDataSet*) { ++closes; };
  EXPECT_TRUE(ds.Close());  // not open: no events
  EXPECT_EQ(closes, 0);

  ASSERT_TRUE(ds.Open());
  EXPECT_EQ(Errors(), 0u);
  EXPECT_TRUE(ds.Open());
  EXPECT_EQ(Errors(), 1u);
  EXPECT_EQ(source.LastError(), "TDataSet " + MsgText(32874));
  EXPECT_TRUE(ds.lOpen());
}

TEST_F(Opening, WaitsForCreateAndFailsWithTheStore) {
  TDataSet late;
  late.lDisplayErrors = false;
  int created = 0;
  late.OnCreate = [&](TDataSet* sender) {
    EXPECT_TRUE(sender->lOpen());  // the open asked for ran first
    ++created;
  };
  EXPECT_TRUE(late.Open());
  EXPECT_FALSE(late.lOpen());
  late.Create(&source, "Contatos");
  EXPECT_TRUE(late.lOpen());
  EXPECT_EQ(created, 1);

  source.table->lOpenFails = true;
  TDataSet failing;
  failing.Create(&source, "Contatos");
  EXPECT_FALSE(failing.Open());
  EXPECT_FALSE(failing.lOpen());
  EXPECT_EQ(failing.FieldCount(), 0);
}

TEST_F(Opening, WithoutDataSourceShowsLogsOrRaisesItsOwnReport) {
  TDataSet lone;
  lone.Create(nullptr, "avulso");
  EXPECT_FALSE(lone.Open());
  ASSERT_EQ(output.boxes.size(), 1u);
  EXPECT_EQ(output.boxes[0].cText, "No DataSource, impossible to continue");
  EXPECT_EQ(output.boxes[0].cCaption, "Quintor: DataControls error");
  EXPECT_EQ(lone.cLastError, "No DataSource, impossible to continue");

  lone.lDisplayErrors = false;
  lone.lAbortOnErrors = true;
  RaisedErrors raised;
  EXPECT_FALSE(lone.Open());
  EXPECT_EQ(output.boxes.size(), 1u);
  EXPECT_TRUE(output.Logged("No DataSource, impossible to continue"));
  ASSERT_EQ(raised.errors.size(), 1u);
  EXPECT_EQ(raised.errors[0].SubSystem.Text(), "QUINTOR");
  EXPECT_EQ(raised.errors[0].Severity, 2);
  EXPECT_EQ(raised.errors[0].Description.Text(), "No DataSource, impossible to continue");
}

TEST_F(Opening, AnotherNameDiscardsTheStructure) {
  ASSERT_TRUE(ds.Open());
  ds.SetName("Contatos");  // the same name keeps everything
  EXPECT_TRUE(ds.lOpen());
  EXPECT_EQ(ds.FieldCount(), 2);
  ds.SetName("Outra");
  EXPECT_FALSE(ds.lOpen());
  EXPECT_EQ(ds.FieldCount(), 0);
  EXPECT_EQ(ds.FieldPos("NOME"), 0);
  EXPECT_EQ(ds.cName, "Outra");
}

// --- Guard events --------------------------------------------------------------------------

struct Guard {
  const char* what;
  std::function<void(TDataSet&, TDataSet::GuardEvent)> install;
  std::function<bool(TDataSet&)> run;
  std::function<void(TDataSet&)> check;  // what a refusal leaves
};

void PrintTo(const Guard& g, std::ostream* os) {
  *os << g.what;
}

class GuardEvents : public ContactsTest, public ::testing::WithParamInterface<Guard> {};

TEST_P(GuardEvents, ALogicalFalseRefusesAndAnyOtherAnswerGoesOn) {
  const Guard& g = GetParam();
  int asked = 0;
  g.install(ds, [&](TDataSet*) {
    ++asked;
    return Value(false);
  });
  EXPECT_FALSE(g.run(ds));
  EXPECT_EQ(asked, 1);
  g.check(ds);

  g.install(ds, [](TDataSet*) { return Value(0); });  // not a logical: no refusal
  EXPECT_TRUE(g.run(ds));
}

// Runs the operation on an open dataset standing on row 2.
bool OnRow2(TDataSet& ds, const std::function<bool(TDataSet&)>& op) {
  if (!ds.lOpen() && !ds.Open()) return false;
  ds.GoTo(2);
  return op(ds);
}

INSTANTIATE_TEST_SUITE_P(
    DataSet, GuardEvents,
    ::testing::Values(
        Guard{"OnOpen", [](TDataSet& ds, TDataSet::GuardEvent e) { ds.OnOpen = std::move(e); },
              [](TDataSet& ds) { return ds.Open(); },
              [](TDataSet& ds) { EXPECT_FALSE(ds.lOpen()); }},
        Guard{"OnClose", [](TDataSet& ds, TDataSet::GuardEvent e) { ds.OnClose = std::move(e); },
              [](TDataSet& ds) { return (ds.lOpen() || ds.Open()) && ds.Close(); },
              [](TDataSet& ds) { EXPECT_TRUE(ds.lOpen()); }},
        Guard{"OnPreSave",
              [](TDataSet& ds, TDataSet::GuardEvent e) { ds.OnPreSave = std::move(e); },
              [](TDataSet& ds) {
                return OnRow2(ds, [](TDataSet& d) {
                  if (!d.lOnEdit()) static_cast<void>(d.Edit());  // Update answers for both
                  d.Put("NOME", "BETE");
                  return d.Update();
                });
              },
              [](TDataSet& ds) {
                EXPECT_TRUE(ds.lOnEdit());  // the edit stays open
                EXPECT_FALSE(ds.lOnUpdate());
                EXPECT_EQ(ds.Get("NOME").Text(), "BETE");
              }},
        Guard{"OnPreDelete",
              [](TDataSet& ds, TDataSet::GuardEvent e) { ds.OnPreDelete = std::move(e); },
              [](TDataSet& ds) { return OnRow2(ds, [](TDataSet& d) { return d.Delete(); }); },
              [](TDataSet& ds) {
                EXPECT_EQ(ds.RecCount(), 5);
                EXPECT_EQ(ds.Get("NOME").Text(), "BIA");
              }}),
    [](const ::testing::TestParamInfo<Guard>& info) { return std::string(info.param.what); });

// --- Edit states ------------------------------------------------------------------------------

using Editing = ContactsTest;

TEST_F(Editing, UpdateInBrowseIsQuietCancelInBrowseReports) {
  ASSERT_TRUE(ds.Open());
  EXPECT_FALSE(ds.Update());
  EXPECT_EQ(Errors(), 0u);
  EXPECT_FALSE(ds.Cancel());
  EXPECT_EQ(Errors(), 1u);
  EXPECT_EQ(source.LastError(), MsgText(32883));
}

TEST_F(Editing, MovingAwayBeforeUpdateCancelsAndRestoresTheRow) {
  ASSERT_TRUE(ds.Open());
  ds.GoTo(2);
  ASSERT_TRUE(ds.Edit());
  EXPECT_EQ(ds.nEditRecord(), 2);
  ds.Put("NOME", "BEATRIZ");
  ds.Skip(1);
  EXPECT_FALSE(ds.Update());
  EXPECT_EQ(ds.cLastError, MsgText(32904));
  EXPECT_FALSE(ds.lOnEdit());
  EXPECT_FALSE(ds.lOnUpdate());
  EXPECT_EQ(ds.Recno(), 2);  // back on the edited row
  EXPECT_EQ(ds.Get("NOME").Text(), "BIA");
  EXPECT_EQ(NameAt(3), "CAIO");
}

// No row is current at the end position, neither in an empty table nor after a search
// that found nothing: an edit there would take typing that no row can keep.
TEST_F(Editing, NoEditWithoutACurrentRow) {
  source.table->rows = Value::NewArray();
  ASSERT_TRUE(ds.Open());
  EXPECT_EQ(ds.Recno(), 1);
  EXPECT_EQ(ds.RecCount(), 0);
  EXPECT_TRUE(ds.Eof());
  EXPECT_FALSE(ds.Edit());
  EXPECT_FALSE(ds.lOnEdit());
  EXPECT_EQ(source.LastError(), MsgText(32879));

  ds.Refresh(true);  // a read without rows leaves the store on row 0
  ASSERT_EQ(ds.Recno(), 0);
  EXPECT_FALSE(ds.Edit());
  EXPECT_EQ(source.LastError(), MsgText(32879));
  EXPECT_FALSE(ds.Update());
  EXPECT_FALSE(ds.LastOutcome().lDone());
}

struct Refusal {
  const char* what;
  std::function<void(TDataSet&)> makeReadOnly;
  std::function<bool(TDataSet&)> op;
  int message;
};

void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.what;
}

class ReadOnly : public ContactsTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ReadOnly, RefusesWithItsMessage) {
  const Refusal& r = GetParam();
  ASSERT_TRUE(ds.Open());
  r.makeReadOnly(ds);
  EXPECT_TRUE(ds.IsReadOnly());
  EXPECT_FALSE(r.op(ds));
  EXPECT_EQ(source.LastError(), MsgText(r.message));
  EXPECT_FALSE(ds.lOnEdit());
  EXPECT_EQ(ds.RecCount(), 5);
}

const auto kReadOnlyFlag = [](TDataSet& ds) { ds.lReadOnly = true; };
const auto kReadOnlyLock = [](TDataSet& ds) { ds.nLockType = 1; };

INSTANTIATE_TEST_SUITE_P(
    DataSet, ReadOnly,
    ::testing::Values(
        Refusal{"AddNew", kReadOnlyFlag, [](TDataSet& d) { return d.AddNew(); }, 32878},
        Refusal{"Edit", kReadOnlyFlag, [](TDataSet& d) { return d.Edit(); }, 32880},
        Refusal{"Delete", kReadOnlyFlag, [](TDataSet& d) { return d.Delete(); }, 32881},
        Refusal{"AddNewLocked", kReadOnlyLock, [](TDataSet& d) { return d.AddNew(); }, 32878},
        Refusal{"EditLocked", kReadOnlyLock, [](TDataSet& d) { return d.Edit(); }, 32880},
        Refusal{"DeleteLocked", kReadOnlyLock, [](TDataSet& d) { return d.Delete(); }, 32881}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.what); });

TEST_F(Editing, ASecondEditOrAddNewIsRefused) {
  ASSERT_TRUE(ds.Open());
  ASSERT_TRUE(ds.Edit());
  EXPECT_FALSE(ds.AddNew());
  EXPECT_EQ(ds.cLastError, "Already in edit mode");
  EXPECT_FALSE(ds.Edit());
  EXPECT_EQ(ds.nEditRecord(), 1);
}

TEST_F(Editing, TheEditBufferIsTheNewRowTheStoreAppends) {
  ASSERT_TRUE(ds.Open());
  ASSERT_TRUE(ds.AddNew());
  EXPECT_TRUE(ds.lOnAppend());
  const Value buffer = ds.aRecord();
  EXPECT_EQ(buffer[2], Value(""));  // the field's default
  ds.Put("NOME", "FABI");
  EXPECT_EQ(buffer[2].Text(), "FABI");
  EXPECT_EQ(ds.Get("NOME").Text(), "FABI");
  EXPECT_EQ(ds.FieldGet(2, true).Text(), "ANA");  // the stored current row
  ASSERT_TRUE(ds.Update());
  EXPECT_EQ(ds.Recno(), 6);
  const Value stored = source.table->rows[6];
  EXPECT_TRUE(stored.SameArray(buffer));

  // Editing the row just appended keeps its old values apart for Cancel, although the
  // buffer of the append is that very row.
  ASSERT_TRUE(ds.Edit());
  EXPECT_FALSE(ds.aRecord().SameArray(stored));
  ds.Put("NOME", "FABIANA");
  ASSERT_TRUE(ds.Cancel());
  EXPECT_EQ(stored[2].Text(), "FABI");

  // The next new row gets a buffer of its own: the stored one keeps its values.
  ASSERT_TRUE(ds.AddNew());
  EXPECT_FALSE(ds.aRecord().SameArray(stored));
  ds.Put("NOME", "GABI");
  EXPECT_EQ(stored[2].Text(), "FABI");
  ASSERT_TRUE(ds.Cancel());
  EXPECT_EQ(ds.RecCount(), 6);
}

TEST_F(Editing, ARefusedWriteCancelsAndLeavesTheRowsAsTheyWere) {
  ASSERT_TRUE(ds.Open());
  source.table->lRefuseUpdate = true;
  ASSERT_TRUE(ds.AddNew());
  ds.Put("NOME", "FABI");
  EXPECT_FALSE(ds.Update());
  EXPECT_FALSE(ds.lOnEdit());
  EXPECT_EQ(ds.RecCount(), 5);
  EXPECT_EQ(ds.Recno(), 1);
  EXPECT_EQ(ds.Get("NOME").Text(), "ANA");

  ds.GoTo(2);
  ASSERT_TRUE(ds.Edit());
  ds.Put("NOME", "BETE");
  EXPECT_FALSE(ds.Update());
  EXPECT_FALSE(ds.lOnEdit());
  EXPECT_EQ(ds.Get("NOME").Text(), "BIA");
}

TEST_F(Editing, AnErrorWithACodeDuringTheSaveCancels) {
  ASSERT_TRUE(ds.Open());
  ds.OnUpdate = [](TDataSet* sender) { sender->NewError("recusado", 77); };
  ds.GoTo(2);
  ASSERT_TRUE(ds.Edit());
  ds.Put("NOME", "BETE");
  EXPECT_FALSE(ds.Update());
  EXPECT_EQ(ds.nLastError, 77);
  EXPECT_FALSE(ds.lOnEdit());
  EXPECT_EQ(ds.Get("NOME").Text(), "BIA");

  // A report without a code does not stop the save.
  ds.OnUpdate = [](TDataSet* sender) { sender->NewError("aviso"); };
  ASSERT_TRUE(ds.Edit());
  ds.Put("NOME", "BETE");
  EXPECT_TRUE(ds.Update());
  EXPECT_EQ(ds.Get("NOME").Text(), "BETE");
}

TEST_F(Editing, ModifiedComparesExactlyAndBlankMarksTheDefaults) {
  ASSERT_TRUE(ds.Open());
  ASSERT_TRUE(ds.Edit());
  EXPECT_FALSE(ds.Modified());
  ds.Put("NOME", "ANAS");  // equal to "ANA" under the language's "=": still a change
  EXPECT_TRUE(ds.Field("NOME")->lModified());
  EXPECT_FALSE(ds.Field("CODIGO")->lModified());
  ds.Field("CODIGO")->SetModified(true);
  EXPECT_TRUE(ds.Field("CODIGO")->lModified());
  ASSERT_TRUE(ds.Cancel());
  EXPECT_EQ(ds.Get("NOME").Text(), "ANA");

  ASSERT_TRUE(ds.AddNew());
  EXPECT_TRUE(ds.Field("NOME")->lModified());     // editable, with a default
  EXPECT_FALSE(ds.Field("CODIGO")->lModified());  // numbered by the server: no default
}

TEST_F(Editing, DeletingWhileEditingKeepsTheEditOnItsRow) {
  ASSERT_TRUE(ds.Open());
  ds.GoTo(3);
  ASSERT_TRUE(ds.Edit());
  ds.Put("NOME", "CARLA");
  ds.GoTo(1);
  ASSERT_TRUE(ds.Delete());  // ANA goes; CAIO is row 2 now
  EXPECT_EQ(ds.nEditRecord(), 2);
  ASSERT_TRUE(ds.Cancel());
  EXPECT_EQ(NameAt(1), "BIA");
  EXPECT_EQ(NameAt(2), "CAIO");

  // Deleting the edited row itself ends the edit: nothing is left to save or restore.
  ASSERT_TRUE(ds.Edit());
  ASSERT_TRUE(ds.Delete());
  EXPECT_FALSE(ds.lOnEdit());
  EXPECT_EQ(ds.Get("NOME").Text(), "DANI");
}

TEST_F(Editing, ClosingCancelsTheEdit) {
  ASSERT_TRUE(ds.Open());
  ds.GoTo(2);
  ASSERT_TRUE(ds.Edit());
  ds.Put("NOME", "BETE");
  ASSERT_TRUE(ds.Close());
  EXPECT_FALSE(ds.lOnEdit());
  EXPECT_EQ(source.table->rows[2][2].Text(), "BIA");

  ASSERT_TRUE(ds.Open());
  ASSERT_TRUE(ds.AddNew());
  ds.Put("NOME", "FABI");
  ASSERT_TRUE(ds.Close());
  ASSERT_TRUE(ds.Open());
  EXPECT_EQ(ds.Get("NOME").Text(), "ANA");  // the store is not appending any more
  EXPECT_FALSE(ds.Update());
}

TEST_F(Editing, DeletingTheLastRowLeavesTheEndPosition) {
  ASSERT_TRUE(ds.Open());
  ds.GoTo(2);
  ASSERT_TRUE(ds.Delete());
  EXPECT_EQ(ds.Get("NOME").Text(), "CAIO");
  ds.GoBottom();
  ASSERT_TRUE(ds.Delete());
  EXPECT_EQ(ds.RecCount(), 3);
  EXPECT_EQ(ds.Recno(), 4);
  EXPECT_TRUE(ds.Eof());
}

// --- Fields and access by name -----------------------------------------------------------------

using Fields = ContactsTest;

TEST_F(Fields, WritingWhileBrowsingRaisesAndIgnoredStillWrites) {
  ASSERT_TRUE(ds.Open());
  {
    RaisedErrors raised;
    EXPECT_EQ(ds.Put("nome", "ZECA"), Value("ZECA"));
    ASSERT_EQ(raised.errors.size(), 1u);
    const TError& e = raised.errors[0];
    EXPECT_EQ(e.SubSystem.Text(), "QUINTOR:FieldPut()");
    EXPECT_TRUE(e.SubCode.IsNil());
    EXPECT_EQ(e.Severity, 2);
    EXPECT_EQ(e.Description.Text(), "Not in Edit or AddNew mode. FieldPut() not allowed");
    EXPECT_EQ(e.Operation, "");
    EXPECT_EQ(ds.Get("NOME").Text(), "ZECA");
  }
  // A handler that breaks leaves before anything is written.
  ErrorHandlerOverride breaking([](TError& e, int) -> ErrorAnswer { throw ErrorBreak(e); });
  EXPECT_THROW(ds.FieldPut(2, Value("RUI")), ErrorBreak);
  EXPECT_EQ(ds.Get("NOME").Text(), "ZECA");
}

TEST(FieldNames, ExpressionsNameAFieldWithoutBlanksOrOperatorCharacters) {
  struct Case {
    const char* name;
    const char* dbfName;
  };
  const std::vector<Case> cases = {
      {"Letra", "Letra"},
      {"Data Nasc", "DataNasc"},
      {"a:b,c.d$e!f%g&h?i*j-k;l{m}n", "abcdefghijklmn"},
      {"Endere\xE7o", "Endere\xE7o"},
      {" :,.$!%&?*-;{}", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DbfName(c.name), c.dbfName) << c.name;
}

TEST_F(Fields, NamesMatchIgnoringTheCaseOfPlainLetters) {
  ASSERT_TRUE(ds.Open());
  ds.AddUserVar("A\xC7\xC3O", Value(1));  // AÇÃO
  struct Lookup {
    const char* name;
    int pos;     // FieldPos
    bool found;  // oFieldByName
  };
  const std::vector<Lookup> cases = {
      {"NOME", 2, true},        {"nome", 2, true},        {"NoMe", 2, true},   {"codigo", 1, true},
      {"nome ", 2, true},       {"NOME\tresto", 2, true}, {"NOMES", 0, false}, {"NOM", 0, false},
      {"", 0, false},           {"a\xC7\xC3o", 0, true},  // a and o fold; Ç and Ã match as they are
      {"A\xE7\xC3O", 0, false},                           // ç is not Ç
  };
  for (const Lookup& c : cases) {
    EXPECT_EQ(ds.FieldPos(c.name), c.pos) << c.name;
    EXPECT_EQ(ds.oFieldByName(c.name) != nullptr, c.found) << c.name;
  }
  EXPECT_EQ(ds.oFieldByName("nome"), ds.FieldByPos(2));
}

TEST_F(Fields, TheCallFormsReadTheBufferTheStoredRowOrTheField) {
  ASSERT_TRUE(ds.Open());
  ASSERT_TRUE(ds.AddNew());
  ds.Put("NOME", "FABI");
  EXPECT_EQ(ds.Get("nome").Text(), "FABI");
  EXPECT_EQ(ds.Get("nome", 0).Text(), "FABI");
  EXPECT_EQ(ds.Get("nome", 2).Text(), "FABI");
  EXPECT_EQ(ds.Get("nome", 1).Text(), "ANA");
  EXPECT_EQ(ds.Get("nome", 3).AsObject(), ds.FieldByPos(2));
  EXPECT_EQ(ds.Field("Nome"), ds.FieldByPos(2));
  EXPECT_EQ(ds.Field("Nome")->GetValue().Text(), "FABI");
  EXPECT_EQ(ds.Field("Nome")->GetValue(true).Text(), "ANA");
  EXPECT_TRUE(ds.FieldGet(0).IsNil());
  EXPECT_TRUE(ds.FieldGet(3).IsNil());
}

struct Misuse {
  const char* what;
  std::function<void(TDataSet&)> call;
  long long code;
  const char* operation;
  Value argument;
};

void PrintTo(const Misuse& m, std::ostream* os) {
  *os << m.what;
}

class UnknownNames : public ContactsTest, public ::testing::WithParamInterface<Misuse> {};

TEST_P(UnknownNames, RaiseTheBaseErrorNamingTheMessage) {
  const Misuse& m = GetParam();
  ASSERT_TRUE(ds.Open());
  RaisedErrors raised;
  m.call(ds);
  ASSERT_EQ(raised.errors.size(), 1u);
  const TError& e = raised.errors[0];
  EXPECT_EQ(e.SubSystem.Text(), "BASE");
  EXPECT_EQ(e.SubCode, Value(m.code));
  EXPECT_EQ(e.Severity, 2);
  EXPECT_EQ(e.Description.Text(), "Message or field name not found");
  EXPECT_EQ(e.Operation, m.operation);
  ASSERT_EQ(e.Args.Len(), 1u);
  EXPECT_EQ(e.Args[1], m.argument);
  EXPECT_EQ(ds.Get("NOME").Text(), "ANA");  // nothing was written
}

INSTANTIATE_TEST_SUITE_P(
    DataSet, UnknownNames,
    ::testing::Values(
        Misuse{"Read", [](TDataSet& d) { EXPECT_TRUE(d.Get("Telefone").IsNil()); }, 1004,
               "TDATASET:Telefone", Value("Telefone")},
        Misuse{"ReadStored", [](TDataSet& d) { EXPECT_TRUE(d.Get("Telefone", 1).IsNil()); }, 1004,
               "TDATASET:Telefone", Value("Telefone")},
        Misuse{"BadParameter", [](TDataSet& d) { EXPECT_TRUE(d.Get("NOME", 4).IsNil()); }, 1004,
               "TDATASET:NOME", Value(4)},
        Misuse{"FieldObject", [](TDataSet& d) { EXPECT_EQ(d.Field("Telefone"), nullptr); }, 1004,
               "TDATASET:Telefone", Value("Telefone")},
        Misuse{"Assign", [](TDataSet& d) { EXPECT_TRUE(d.Put("Telefone", Value("X")).IsNil()); },
               1005, "TDATASET:Telefone", Value("Telefone")}),
    [](const ::testing::TestParamInfo<Misuse>& info) { return std::string(info.param.what); });

TEST_F(Fields, UserVariablesKeepTheirValueAndCalculatedFieldsCompute) {
  ASSERT_TRUE(ds.Open());
  TDataField* total = ds.AddUserVar("nTotal", Value(10));
  TDataField* title = ds.AddCalcField("cTitulo", [](TDataField* f) {
    return Value("<" + f->oDataSet()->Get("NOME").Text() + ">");
  });
  EXPECT_EQ(ds.FieldPos("nTotal"), 0);  // user fields are not columns
  EXPECT_EQ(ds.FieldCount(), 2);
  EXPECT_EQ(ds.oFieldByName("NTOTAL"), total);

  EXPECT_EQ(ds.Get("ntotal"), Value(10));
  EXPECT_EQ(ds.Put("NTOTAL", Value(20)), Value(20));  // no edit state needed
  EXPECT_EQ(ds.Put("nTotal", Value()), Value(20));    // writing none keeps the value
  EXPECT_EQ(ds.Get("nTotal"), Value(20));

  EXPECT_EQ(ds.Get("CTITULO").Text(), "<ANA>");
  ds.Skip();
  EXPECT_EQ(ds.Get("cTitulo").Text(), "<BIA>");
  ds.Put("cTitulo", Value("x"));
  EXPECT_EQ(ds.Get("cTitulo").Text(), "<BIA>");
  EXPECT_EQ(ds.Get("cTitulo", 3).AsObject(), title);
}

TEST_F(Fields, ANameThatIsAMemberWarnsAndStillWorks) {
  ASSERT_TRUE(ds.Open());
  ds.AddUserVar("Delete", Value(1));
  ds.AddCalcField("skip", [](TDataField*) { return Value(2); });
  ds.AddField("EOF");
  ds.AddUserVar("Saldo", Value(3));
  EXPECT_TRUE(output.Logged(
      "QUINTOR: Warning! TDataset:UserVar value: Delete conflicts with a TDataset member."));
  EXPECT_TRUE(output.Logged(
      "QUINTOR: Warning! TDataset:CalcField value: skip conflicts with a TDataset member."));
  EXPECT_TRUE(output.Logged(
      "QUINTOR: Warning! TDataset:Field value: EOF conflicts with a TDataset member."));
  EXPECT_EQ(output.lines.size(), 3u);
  EXPECT_EQ(ds.Get("DELETE"), Value(1));
  EXPECT_EQ(ds.Get("Skip"), Value(2));
}

// --- States, refresh, sort, filter, locate -----------------------------------------------------

using Moving = ContactsTest;

TEST_F(Moving, AReportWalkIsSilentAndComesBackToItsRow) {
  ASSERT_TRUE(ds.Open());
  ds.GoTo(3);
  int announced = 0;
  ds.OnPreChange = [&](TDataSet*, int, const Value&) { ++announced; };
  ds.OnPostChange = [&](TDataSet*, int, const Value&, const Value&) { ++announced; };
  const int readsBefore = store().filterReads;

  ASSERT_TRUE(ds.SaveState(true));
  EXPECT_FALSE(ds.lUpdLinked);
  std::vector<std::string> walked;
  for (ds.GoTop(); !ds.Eof(); ds.Skip())
    walked.push_back(ds.Get("NOME").Text());
  ASSERT_TRUE(ds.RestoreState(true));

  EXPECT_EQ(walked.size(), 5u);
  EXPECT_EQ(announced, 0);
  EXPECT_EQ(ds.Recno(), 3);
  EXPECT_TRUE(ds.lUpdLinked);
  // The filter did not change: the rows are not read again for it.
  EXPECT_EQ(store().filterReads, readsBefore);
  EXPECT_FALSE(ds.RestoreState());  // nothing saved any more
  EXPECT_FALSE(ds.ReleaseState());
}

TEST_F(Moving, AForwardOnlyDatasetKeepsNoStateButARefreshUnsilencesIt) {
  ASSERT_TRUE(ds.Open());
  ds.nCursorType = 0;
  EXPECT_FALSE(ds.SaveState(true));
  EXPECT_FALSE(ds.lUpdLinked);
  EXPECT_FALSE(ds.RestoreState(true));
  EXPECT_FALSE(ds.lUpdLinked);
  ds.Refresh();
  EXPECT_TRUE(ds.lUpdLinked);
}

TEST_F(Moving, RefreshKeepsTheRowWhenTheRowsAllowElseGoesToTheTop) {
  struct Case {
    std::size_t rowsLeft;
    bool storeReadsFromTop;
    long long recno;
  };
  for (const Case c : {Case{10, false, 7}, Case{10, true, 7}, Case{5, false, 1}}) {
    source.table->lRereadFromTop = c.storeReadsFromTop;
    FillContacts(*source.table, {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"});
    ASSERT_TRUE(ds.Close());
    ASSERT_TRUE(ds.Open());
    ds.GoTo(7);
    source.table->rows.Resize(c.rowsLeft);
    ds.Refresh();
    EXPECT_EQ(ds.RecCount(), static_cast<long long>(c.rowsLeft));
    EXPECT_EQ(ds.Recno(), c.recno) << c.rowsLeft << " rows, from the top " << c.storeReadsFromTop;
  }
}

TEST_F(Moving, SortOrdersOrLogsARejectedExpressionWithoutMoving) {
  ASSERT_TRUE(ds.Open());
  ds.GoTo(3);
  EXPECT_FALSE(ds.Sort("TELEFONE"));
  EXPECT_TRUE(output.Logged("QUINTOR TDataSet:Sort() invalid expression (TELEFONE)"));
  EXPECT_EQ(ds.Recno(), 3);

  EXPECT_TRUE(ds.Sort("NOME DESC", false));
  EXPECT_EQ(ds.Recno(), 3);  // the same position number, now another row
  EXPECT_EQ(ds.Get("NOME").Text(), "CAIO");
  EXPECT_TRUE(ds.Sort("NOME DESC"));
  EXPECT_EQ(ds.Recno(), 1);
  EXPECT_EQ(ds.Get("NOME").Text(), "EVA");
}

TEST_F(Moving, FilterAnswersThePreviousOneAndSetsTheGridsBaseFilter) {
  ASSERT_TRUE(ds.Open());
  testing::GridStandIn grid(&ds);
  EXPECT_EQ(ds.Filter("NOME=BIA"), "");
  EXPECT_EQ(ds.RecCount(), 1);
  EXPECT_EQ(ds.Get("NOME").Text(), "BIA");
  EXPECT_EQ(grid.cOrgFilter, "NOME=BIA");
  EXPECT_EQ(ds.Filter(), "NOME=BIA");  // only reads

  const int reads = store().filterReads;
  EXPECT_EQ(ds.Filter("NOME=BIA", true, std::nullopt, true), "NOME=BIA");
  EXPECT_EQ(store().filterReads, reads + 1);  // the same filter reads again
  EXPECT_EQ(ds.Filter("NOME=EVA", true, std::nullopt, true), "NOME=BIA");
  EXPECT_EQ(grid.cOrgFilter, "NOME=BIA");  // kept

  EXPECT_EQ(ds.ClearFilter(), "NOME=EVA");
  EXPECT_EQ(ds.RecCount(), 5);
}

TEST_F(Moving, LocateFindsOrEndsAtTheEndPositionWhileTheApplicationIsBusy) {
  ASSERT_TRUE(ds.Open());
  bool flag = false;
  HookOverride<std::function<bool()>> isBusy(Platform().isBusy, [&] { return flag; });
  HookOverride<std::function<void(bool)>> setBusy(Platform().setBusy, [&](bool b) { flag = b; });
  std::vector<bool> busy;
  ds.OnPreChange = [&](TDataSet*, int, const Value&) { busy.push_back(flag); };
  EXPECT_TRUE(ds.Locate("NOME=DANI"));
  EXPECT_EQ(ds.Recno(), 4);
  EXPECT_FALSE(ds.Locate("NOME=ZECA"));
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.Recno(), 6);
  EXPECT_EQ(busy, (std::vector<bool>{true, true, true, true}));
  EXPECT_FALSE(flag);
}

}  // namespace
}  // namespace velmor
