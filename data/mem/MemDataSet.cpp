#include "data/mem/MemDataSet.h"

#include <algorithm>
#include <memory>

#include "core/Log.h"
#include "core/MessageBox.h"
#include "core/Messages.h"
#include "core/Quit.h"
#include "data/dataset/DataField.h"
#include "data/dataset/DataSource.h"
#include "data/dataset/FieldNameTable.h"
#include "data/dataset/Notify.h"
#include "data/dataset/SqlDataSetMakers.h"
#include "data/expr/ExpParser.h"
#include "data/mem/MemRecords.h"

namespace velmor {

namespace {

// NOTE: never destroyed: datasets held by statics may leave the list after every other
// static is gone.
std::vector<TMemDataSet*>& Live() {
  static auto* live = new std::vector<TMemDataSet*>;
  return *live;
}

void Forget(TMemDataSet* oDataSet) {
  std::vector<TMemDataSet*>& live = Live();
  live.erase(std::remove(live.begin(), live.end(), oDataSet), live.end());
}

bool IsLive(TMemDataSet* oDataSet) {
  const std::vector<TMemDataSet*>& live = Live();
  return std::find(live.begin(), live.end(), oDataSet) != live.end();
}

// No handler, or any answer but a logical false, lets the operation go on.
bool Allowed(const TDataSet::GuardEvent& event, TDataSet* oDataSet) {
  if (!event) return true;
  const Value answer = event(oDataSet);
  return !(answer.IsLogical() && !answer.AsLogical());
}

// A memory column of type cType: filled in, writable, starting empty; it has no server
// type of its own.
void CopyDescription(TDataField& oField, std::string_view cType, int nLen, int nDec) {
  FieldDescription d;
  d.nSQLType = Value("");
  d.cType = std::string(cType);
  d.nLen = nLen;
  d.nDec = nDec;
  d.lAllowsNull = false;
  d.DefValue = EmptyValueOf(cType);
  oField.SetDescription(d);
}

}  // namespace

const std::vector<TMemDataSet*>& MemDataSets() {
  return Live();
}

void MemDataSetExitProc() {
  const std::vector<TMemDataSet*> live = Live();
  if (live.empty()) return;
  if (DataDebugMode()) {
    for (const TMemDataSet* ds : live) {
      LOGDEBUG("TMemDataset object not destroyed, created on Procname: " + ds->cCreatedIn() +
               ", Line: " + std::to_string(ds->nCreatedLine()));
    }
    MSGALERT(Value("QUINTOR TMemDataset: " + std::to_string(live.size()) +
                   " datasets not closed correctly"));
    return;
  }
  for (auto it = live.rbegin(); it != live.rend(); ++it) {
    // Ending one may release others it owns.
    if (IsLive(*it)) (*it)->End();
  }
}

// --- Life cycle ------------------------------------------------------------------------------

TMemDataSet::TMemDataSet() {
  nCursorType = 2;
  nLockType = 3;
  nCursorLocation = 3;
  lReadOnly = false;
  lAbortOnErrors = false;
}

TMemDataSet::~TMemDataSet() {
  Forget(this);
}

void TMemDataSet::Create(TDataSource* oDataSource, std::string_view cName,
                         std::string_view cProcess, std::source_location where) {
  static const bool exitStepAdded = [] {
    AddExitProc(&MemDataSetExitProc);
    return true;
  }();
  static_cast<void>(exitStepAdded);
  if (!IsLive(this)) Live().push_back(this);
  createdIn_ = where.function_name();
  createdLine_ = static_cast<int>(where.line());
  SetRecords(std::make_unique<TMemRecords>(this, true));
  TDataSet::Create(oDataSource, cName, cProcess);
  // A data source may hand out record stores of its own; the rows stay in memory.
  if (MemRecords() == nullptr) {
    SetRecords(std::make_unique<TMemRecords>(this, true));
    if (pending_) Open();
  }
}

bool TMemDataSet::Open() {
  if (pending_ && MemRecords() != nullptr) {
    const PendingOpen pending = std::move(*pending_);
    pending_.reset();
    return Open(pending.aData, pending.aNames, pending.lEvents);
  }
  return Open(Value(), Value(), true);
}

bool TMemDataSet::Open(const Value& aData, const Value& aNames, bool lEvents) {
  if (!lCreated()) {
    pending_ = PendingOpen{aData, aNames, lEvents};
    // The dataset's own record of the request makes Create open it.
    return TDataSet::Open(lEvents);
  }
  TMemRecords* store = MemRecords();
  if (store == nullptr) return false;
  std::string filter;
  if (lOpen()) {
    if (aData.IsNil()) {
      NewError("TMemDataSet " + MsgText(32874));
      return false;
    }
    filter = store->cFiltExp();
    if (!Close()) return false;
  }
  if (lEvents && !Allowed(OnOpen, this)) return false;
  store->SetData(aData, aNames);
  if (!store->Open()) return false;
  BuildFields();
  if (!lReadOnly && FieldCount() == 0) {
    lReadOnly = true;
    LOGDEBUG(
        "QUINTOR: TMemDataSet:'aData' parameter empty with no structure defined. :lReadOnly set "
        "to TRUE.");
  }
  MarkOpen();
  if (!filter.empty()) store->Filter(filter);
  GoTop(false);
  Load();
  if (lEvents && OnPostOpen) OnPostOpen(this);
  return true;
}

void TMemDataSet::Destroy(bool lEnd) {
  Forget(this);
  // NOTE: with an owner, the object is gone when this returns.
  TDataSet::Destroy(lEnd);
}

// --- Operations of its own -------------------------------------------------------------------

void TMemDataSet::Zap(std::optional<bool> lUpd) {
  if (TMemRecords* store = MemRecords()) store->Zap();
  if (lUpd.value_or(lUpdLinked)) UpdateControls(notify::kRowsReplaced);
}

bool TMemDataSet::GetStructFrom(TDataSet& oSource) {
  if (FieldCount() > 0) return false;
  for (const auto& theirs : oSource.aFields()) {
    TDataField* mine = AddField(theirs->cName);
    mine->cDisplayName = theirs->cDisplayName;
    mine->cDbfName = theirs->cDbfName;
    CopyDescription(*mine, theirs->cType, theirs->nLen, theirs->nDec);
  }
  Load();
  if (TMemRecords* store = MemRecords()) store->UpdStruct();
  return true;
}

bool TMemDataSet::GetStructFrom(const Value& aStruct) {
  if (FieldCount() > 0 || !aStruct.IsArray()) return false;
  // Checked first, so that a bad entry leaves no half-built structure.
  for (std::size_t i = 1; i <= aStruct.Len(); ++i) {
    const Value& entry = aStruct[i];
    if (!entry.IsArray() || !entry[1].IsText() || entry[1].AsText().empty()) return false;
  }
  for (std::size_t i = 1; i <= aStruct.Len(); ++i) {
    const Value& entry = aStruct[i];
    const std::string name = entry[1].Text();
    TDataField* mine = AddField(name);
    mine->cDisplayName = name;
    mine->cDbfName = DbfName(name);
    CopyDescription(*mine, entry[2].AsText(), static_cast<int>(entry[3].AsInteger()),
                    static_cast<int>(entry[4].AsInteger()));
  }
  Load();
  if (TMemRecords* store = MemRecords()) store->UpdStruct();
  return true;
}

bool TMemDataSet::Append(bool lEdit) {
  return FastAddNew() && FastUpdate() && Edit(!lEdit);
}

Value TMemDataSet::aData() const {
  const TMemRecords* store = MemRecords();
  return store != nullptr ? store->aData() : Value();
}

Value TMemDataSet::aWork() const {
  const TMemRecords* store = MemRecords();
  return store != nullptr ? store->aWork() : Value();
}

long long TMemDataSet::OrgRecno() const {
  const TMemRecords* store = MemRecords();
  return store != nullptr ? store->OrgRecno() : 1;
}

TMemRecords* TMemDataSet::MemRecords() const {
  return dynamic_cast<TMemRecords*>(oRecords());
}

// --- A query's result in memory --------------------------------------------------------------

TMemDataSet* QueryMemDataset(TDataSource& oSource, std::string_view cSelect,
                             std::string_view cProcess, TMemDataSet* oMemDataSet,
                             std::source_location where) {
  if (oMemDataSet == nullptr) {
    TComponent* owner = oSource.oParent() != nullptr ? oSource.oParent() : &oSource;
    oMemDataSet = owner->Adopt(std::make_unique<TMemDataSet>());
    oMemDataSet->Create(nullptr, {}, {}, where);
  }
  TDataSet* query = SqlMakers().query ? oSource.Query(cSelect, cProcess) : nullptr;
  if (query != nullptr) {
    query->nCursorLocation = 3;
    query->nLockType = 1;
    query->lReadOnly = true;
    // NOTE: the answers of the two Opens are not needed: the caller learns from the
    // memory dataset's lOpen whether it holds the rows, and the source has reported why not.
    if (!query->lOpen()) static_cast<void>(query->Open());
    if (query->lOpen()) {
      // Refused when the memory dataset has fields already: they then describe the rows.
      static_cast<void>(oMemDataSet->GetStructFrom(*query));
      static_cast<void>(oMemDataSet->Open(query->GetRows()));
    }
    query->End();
    return oMemDataSet;
  }
  // Without the SQL query dataset the statement runs on the source itself; the columns
  // are then described from the rows.
  Value rows = Value::NewArray();
  Value names = Value::NewArray();
  if (oSource.Execute(cSelect, {}, &rows, &names)) {
    static_cast<void>(oMemDataSet->Open(rows, names));  // the caller reads lOpen
  }
  return oMemDataSet;
}

}  // namespace velmor
