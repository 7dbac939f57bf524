#include "data/dataset/DataSource.h"

#include <algorithm>

#include "core/Log.h"
#include "core/MessageBox.h"
#include "core/Messages.h"
#include "core/Platform.h"
#include "core/Quit.h"
#include "core/TextHelpers.h"
#include "data/dataset/DataErrors.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/Records.h"
#include "data/dataset/SqlDataSetMakers.h"
#include "data/dataset/SqlText.h"
#include "errors/CallTrace.h"

namespace velmor {

namespace {

constexpr const char* kErrorCaption = "Quintor: DataControls error";
constexpr const char* kCrLf = "\r\n";
constexpr const char* kIndent = "     ";

// NOTE: deliberately never destroyed. A source held in a static (the program's shared one)
// leaves the registry from its destructor at exit, which may run after a function-local
// static registry would already be gone.
std::vector<TDataSource*>& Registry() {
  static auto* registry = new std::vector<TDataSource*>;
  return *registry;
}

std::string& SharedProcess() {
  static std::string process = "General";
  return process;
}

// NOTE: one switch for the process, like the registry: the exit step that reads it runs
// over every source, after the code that set it is gone.
bool gDebugMode = false;

bool Contains(std::string_view cText, std::string_view cPart) {
  return cText.find(cPart) != std::string_view::npos;
}

// The routine that made the data layer report: walking outward from here, the first
// level whose name has none of the data classes' marks in it.
TraceLevel CallerOutsideDataClasses() {
  const TCallStack stack = TCallStack::Capture();
  const CallTrace& levels = stack.Levels();
  for (const TraceLevel& level : levels) {
    const std::string upper = UpperAscii(level.cProcedure);
    if (upper.rfind("STD::", 0) == 0 || upper.rfind("VELMOR::TCALLSTACK", 0) == 0) continue;
    if (Contains(upper, "DATA") || Contains(upper, "RECORDS") || Contains(upper, "TSQL")) {
      continue;
    }
    return level;
  }
  return levels.empty() ? TraceLevel{} : levels.back();
}

}  // namespace

// --- Registry -----------------------------------------------------------------------

std::vector<TDataSource*>& DataSources() {
  return Registry();
}

std::vector<TDataSource*> DataSources(std::vector<TDataSource*> aNew) {
  std::vector<TDataSource*> previous = std::move(Registry());
  Registry() = std::move(aNew);
  return previous;
}

void DataSourceExitProc() {
  const std::vector<TDataSource*> sources = Registry();
  for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
    TDataSource* source = *it;
    if (std::find(Registry().begin(), Registry().end(), source) == Registry().end()) continue;
    const auto open = std::count_if(source->aDataSet().begin(), source->aDataSet().end(),
                                    [](const TDataSet* ds) { return ds->lOpen(); });
    if (open > 0 && gDebugMode) {
      MSGALERT(Value("QUINTOR " + source->ClassName() + ": " + std::to_string(open) +
                     " files not closed correctly"));
    }
    source->End();
  }
}

void DataSourceCloseAll() {
  const std::vector<TDataSource*> sources = Registry();
  for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
    if (std::find(Registry().begin(), Registry().end(), *it) != Registry().end()) (*it)->End();
  }
}

bool DataDebugMode() {
  return gDebugMode;
}
void SetDataDebugMode(bool lOn) {
  gDebugMode = lOn;
}

// --- Life cycle ---------------------------------------------------------------------

TDataSource::TDataSource(std::string cConnect) : connect_(std::move(cConnect)) {
  static const bool exitProcAdded = [] {
    AddExitProc(&DataSourceExitProc);
    return true;
  }();
  static_cast<void>(exitProcAdded);
  Registry().push_back(this);
}

TDataSource::~TDataSource() {
  Teardown(true);
}

void TDataSource::Create() {
  if (created_) return;
  created_ = true;
  if (std::find(Registry().begin(), Registry().end(), this) == Registry().end()) {
    Registry().push_back(this);
  }
  Fire(OnCreate);
}

void TDataSource::Destroy(bool lEnd) {
  if (destroyed_) return;
  if (lConnected()) Disconnect();
  Teardown(lEnd);
}

void TDataSource::End() {
  Destroy(true);
  // NOTE: the owner deletes this object; nothing may touch a member afterwards.
  if (TComponent* owner = oParent()) owner->Release(this);
}

void TDataSource::Teardown(bool lEnd) {
  if (destroyed_) return;
  destroyed_ = true;
  const std::vector<TDataSet*> datasets = dataSets_;
  for (TDataSet* ds : datasets) {
    if (std::find(dataSets_.begin(), dataSets_.end(), ds) == dataSets_.end()) continue;
    if (gDebugMode) {
      LOGDEBUG("Object " + ds->ClassName() + " (" + ds->cName + ") not destroyed correctly.");
    } else {
      ds->Destroy(lEnd);
    }
  }
  // NOTE: what is left (debug mode, or a dataset without an owner that only closed) must
  // not point at this source once it is gone.
  for (TDataSet* ds : dataSets_)
    ds->dataSource_ = nullptr;
  dataSets_.clear();
  auto& registry = Registry();
  registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
}

// --- Slots of the generic source -----------------------------------------------------

bool TDataSource::Connect() {
  Fire(OnConnect);
  connected_ = true;
  Fire(OnConnected);
  return true;
}

void TDataSource::Disconnect() {
  Fire(OnDisconnect);
  connected_ = false;
  Fire(OnDisconnected);
}

bool TDataSource::Execute(std::string_view, std::string_view, Value*, Value*) {
  return false;
}
bool TDataSource::Execute2(std::string_view, const Value&, std::string_view) {
  return false;
}
ResultHandle TDataSource::SQLPrepare(std::string_view, std::string_view) {
  return 0;
}
int TDataSource::SQLGetRows(ResultHandle, Value& aRows, int) {
  if (!aRows.IsArray()) aRows = Value::NewArray();
  return -1;
}
Value TDataSource::GetColumnNames(ResultHandle) {
  return Value::NewArray();
}
std::vector<ColumnInfo> TDataSource::GetColumns(ResultHandle) {
  return {};
}
int TDataSource::SQLFinalize(ResultHandle) {
  return 0;
}
std::int64_t TDataSource::LastInsertId() {
  return 0;
}

TDataSet* TDataSource::Table(std::string_view, std::string_view) {
  return nullptr;
}
TDataSet* TDataSource::Query(std::string_view, std::string_view) {
  return nullptr;
}
TDataSet* TDataSource::QueryReport(std::string_view, std::string_view) {
  return nullptr;
}
std::unique_ptr<TRecords> TDataSource::GetRecords(TDataSet*, bool) {
  return nullptr;
}

// --- Queries built on Execute ---------------------------------------------------------

Value TDataSource::QueryValue(std::string_view cSql, const Value& xDefault) {
  Value rows = Value::NewArray();
  if (!Execute(cSql, {}, &rows)) return xDefault;
  if (rows.Len() == 0 || rows[1].Len() == 0 || rows[1][1].IsNil()) return xDefault;
  return rows[1][1];
}

Value TDataSource::QueryRow(std::string_view cSql, Value* aNames, const Value& aDefault) {
  Value rows = Value::NewArray();
  if (Execute(cSql, {}, &rows, aNames) && rows.Len() > 0) return rows[1];
  return aDefault.IsNil() ? Value::NewArray() : aDefault;
}

Value TDataSource::QueryArray(std::string_view cSql, Value* aNames) {
  Value rows = Value::NewArray();
  if (!Execute(cSql, {}, &rows, aNames)) return Value::NewArray();
  return rows;
}

// --- Datasets and processes ------------------------------------------------------------

const std::string& TDataSource::cProcess() {
  return SharedProcess();
}

void TDataSource::NewProcess(std::string_view cProcess) {
  SharedProcess() = std::string(cProcess);
}

TDataSet* TDataSource::NewDataSet(std::string_view cName, std::string_view cProcess) {
  if (cName.empty()) return nullptr;
  if (!cProcess.empty()) NewProcess(cProcess);
  if (!lConnected()) static_cast<void>(Connect());
  TDataSet* ds = DataSetOwner()->Adopt(std::make_unique<TDataSet>());
  ds->Create(this, cName, UpperAscii(SharedProcess()));
  return ds;
}

void TDataSource::AddDataSet(TDataSet* oDataSet) {
  if (oDataSet != nullptr) dataSets_.push_back(oDataSet);
}

bool TDataSource::DelDataSet(TDataSet* oDataSet, bool lEnd) {
  const auto it = std::find(dataSets_.begin(), dataSets_.end(), oDataSet);
  if (it == dataSets_.end()) return false;
  if (lEnd) {
    oDataSet->End();
    // Ending unregisters it; a dataset that did not leave is taken out here.
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), oDataSet), dataSets_.end());
  } else {
    dataSets_.erase(it);
  }
  return true;
}

TDataSet* TDataSource::GetDataSet(std::string_view cName, std::string_view cProcess) const {
  const std::string name = UpperAscii(cName);
  const std::string process = UpperAscii(cProcess);
  for (TDataSet* ds : dataSets_) {
    if (!process.empty() && UpperAscii(ds->cProcess) != process) continue;
    if (Contains(UpperAscii(ds->cName), name) || UpperAscii(ds->cAlias) == name) return ds;
  }
  return nullptr;
}

std::vector<TDataSet*> TDataSource::DataSetsOf(std::string_view cProcess) const {
  const std::string process =
      UpperAscii(cProcess.empty() ? std::string_view(SharedProcess()) : cProcess);
  std::vector<TDataSet*> found;
  for (TDataSet* ds : dataSets_) {
    if (UpperAscii(ds->cProcess) == process) found.push_back(ds);
  }
  return found;
}

bool TDataSource::OpenProcess(std::string_view cProcess) {
  for (TDataSet* ds : DataSetsOf(cProcess)) {
    if (std::find(dataSets_.begin(), dataSets_.end(), ds) == dataSets_.end()) continue;
    if (!ds->Open()) return false;
  }
  return true;
}

void TDataSource::CloseProcess(std::string_view cProcess) {
  for (TDataSet* ds : DataSetsOf(cProcess)) {
    if (std::find(dataSets_.begin(), dataSets_.end(), ds) != dataSets_.end()) ds->Close();
  }
}

int TDataSource::DelProcess(std::string_view cProcess) {
  int n = 0;
  for (TDataSet* ds : DataSetsOf(cProcess)) {
    if (std::find(dataSets_.begin(), dataSets_.end(), ds) == dataSets_.end()) continue;
    ds->End();
    ++n;
  }
  return n;
}

// NOTE: the makers live with the dataset layer that declares them, not with the MariaDB
// source that fills them: the memory dataset asks for them and must link without it.
SqlDataSetMakers& SqlMakers() {
  static SqlDataSetMakers makers;
  return makers;
}

// --- SQL text ---------------------------------------------------------------------------

std::string TDataSource::BuildSQLSt(std::string_view cSql, std::span<const Value> aValues) const {
  if (!aValues.empty() && aValues.front().IsArray()) {
    const ValueArray& items = aValues.front().Items();
    return SubstituteSqlParams(cSql, items,
                               [this](std::int32_t d) { return DToSql(Value::Date(d)); });
  }
  return SubstituteSqlParams(cSql, aValues,
                             [this](std::int32_t d) { return DToSql(Value::Date(d)); });
}

std::string TDataSource::BuildSQLSt(std::string_view cSql,
                                    std::initializer_list<Value> aValues) const {
  return BuildSQLSt(cSql, std::span<const Value>(aValues.begin(), aValues.size()));
}

std::string TDataSource::StrSql(const Value& cInput) {
  return STRMYSQL(cInput);
}

std::string TDataSource::DToSql(const Value& dDate) const {
  return DTOSQL(dDate.AsDate());
}

std::string TDataSource::GetDateSql(const Value& tDateTime) const {
  if (tDateTime.AsDateTime() == 0) return "NULL";
  return DTTOSQL(tDateTime.AsDateTime());
}

// --- Errors -------------------------------------------------------------------------------

void TDataSource::NewError(std::string_view cMessage, long long nCode, TDataSet* oDataSet,
                           std::string_view cOperation, bool lQuiet) {
  std::string operation(cOperation);
  if (operation.empty() && oDataSet != nullptr) operation = oDataSet->cName;
  if (oDataSet != nullptr) {
    oDataSet->cLastError = std::string(cMessage);
    oDataSet->nLastError = nCode;
  }
  const TraceLevel caller = CallerOutsideDataClasses();
  std::string opText = operation;
  if (opText.empty()) opText.append("[").append(MsgText(32901)).append("]");
  const std::string trace = MsgText(32902) + ": " + caller.cProcedure + " " + MsgText(32903) +
                            ": " + std::to_string(caller.nLine);
  errors_.Append(Value::ArrayOf(
      {Value(opText), Value(cMessage), Value(static_cast<long long>(nCode)), Value(trace)}));
  if (lQuiet) return;
  Report(opText + kCrLf + kIndent + std::string(cMessage) + " [# " + std::to_string(nCode) + "]" +
             kCrLf + kIndent + trace,
         oDataSet);
  if (lAbortOnErrors) Abort(cMessage, nCode, opText, oDataSet);
}

void TDataSource::Report(const std::string& cText, TDataSet* oDataSet) const {
  if (lDisplayErrors || (oDataSet != nullptr && oDataSet->lDisplayErrors)) {
    MSGALERT(Value(cText), Value(kErrorCaption));
  } else {
    LOGDEBUG(cText);
  }
}

void TDataSource::Abort(std::string_view cMessage, long long nCode, std::string_view cOperation,
                        TDataSet* oDataSet) {
  TError error = DataError("QUINTOR", nCode, cMessage, cOperation);
  if (OnError) {
    const Value answer = OnError(this, error, oDataSet);
    if (answer.IsLogical() && !answer.AsLogical()) return;
  }
  static_cast<void>(RaiseDataError(error));
}

std::string TDataSource::LastError() const {
  if (errors_.Len() == 0) return {};
  return errors_[errors_.Len()][2].Text();
}

void TDataSource::ShowErrorList(std::string_view cListTitle) const {
  const std::string title =
      cListTitle.empty() ? MsgText(32872) + ": " + connect_ : std::string(cListTitle);
  if (errors_.Len() == 0) {
    MSGINFO(Value("TDataSource: " + MsgText(32873)), Value(title));
    return;
  }
  ErrorListRequest request;
  request.hOwner = Platform().mainWindow ? Platform().mainWindow() : WindowHandle{0};
  request.cTitle = title;
  request.aColumns = {"TDataSet", "Descrip.", "# Error", "Trace"};
  for (const Value& entry : errors_.Items()) {
    request.aRows.push_back(
        {entry[1].Text(), entry[2].Text(), std::to_string(entry[3].AsInteger()), entry[4].Text()});
  }
  if (Platform().showErrorList) Platform().showErrorList(request);
}

std::string TDataSource::ShowMasiveError(TDataSet* oDataSet) {
  std::string text;
  for (const Value& entry : errors_.Items()) {
    if (!text.empty()) text += "\r\n\r\n";
    text += entry[1].Text() + "\r\n\r\n" + entry[2].Text() + " [# " +
            std::to_string(entry[3].AsInteger()) + "]\r\n\r\n" + entry[4].Text();
  }
  // NOTE: an empty list has nothing to show; an empty warning box would only puzzle.
  if (text.empty()) return text;
  Report(text, oDataSet);
  if (lAbortOnErrors) {
    const Value& last = errors_[errors_.Len()];
    Abort(last[2].AsText(), last[3].AsInteger(), last[1].AsText(), oDataSet);
  }
  return text;
}

// --- Named operations ----------------------------------------------------------------------

Value TDataSource::NextCode(std::string_view) {
  return Value();
}

TableMark TDataSource::ChangeMarkOf(std::string_view) {
  return {};
}

std::string TDataSource::InsertRowsText(std::string_view cTable,
                                        const std::vector<std::string>& aColumns,
                                        std::string_view cRows,
                                        const std::vector<std::string>& aReplaced) const {
  if (!aReplaced.empty()) return {};
  std::string sql = "INSERT INTO " + std::string(cTable) + " (";
  for (std::size_t i = 0; i < aColumns.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += aColumns[i];
  }
  return sql.append(") VALUES ").append(cRows);
}

std::string TDataSource::ReturnedText(std::string_view) const {
  return {};
}

bool TDataSource::HasTable(std::string_view) {
  return false;
}

std::string TDataSource::Utf8Literal(std::string_view) const {
  return {};
}

std::string TDataSource::Utf8Column(std::string_view) const {
  return {};
}

std::string TDataSource::DigitsOnly(std::string_view) const {
  return {};
}

}  // namespace velmor
