#include "data/dataset/DataSet.h"

#include <algorithm>
#include <span>

#include "core/Log.h"
#include "core/MessageBox.h"
#include "core/Messages.h"
#include "core/Platform.h"
#include "core/ScopedValue.h"
#include "core/TextHelpers.h"
#include "data/dataset/DataBrowse.h"
#include "data/dataset/DataControl.h"
#include "data/dataset/DataErrors.h"
#include "data/dataset/DataField.h"
#include "data/dataset/DataSetMembers.h"
#include "data/dataset/DataSource.h"
#include "data/dataset/FieldNameTable.h"
#include "data/dataset/Notify.h"
#include "data/dataset/Records.h"

namespace velmor {

namespace {

constexpr const char* kErrorCaption = "Quintor: DataControls error";

void Fire(const TDataSet::Event& event, TDataSet* ds) {
  if (event) event(ds);
}

// No handler, or any answer but a logical false, lets the operation go on.
bool Allowed(const TDataSet::GuardEvent& event, TDataSet* ds) {
  if (!event) return true;
  const Value answer = event(ds);
  return !(answer.IsLogical() && !answer.AsLogical());
}

}  // namespace

// --- Life cycle ------------------------------------------------------------------------------

template <class Fn>
void TDataSet::ForEachControl(Fn&& fn) {
  // A control may unlink itself (or another) while it is told; each one is asked only while
  // it is still linked.
  const std::vector<TDataControl*> snapshot = controls_;
  for (TDataControl* control : snapshot) {
    if (std::find(controls_.begin(), controls_.end(), control) != controls_.end()) fn(control);
  }
}

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
  Teardown();
  if (dataSource_ != nullptr) dataSource_->DelDataSet(this, false);
}

void TDataSet::Teardown() {
  // NOTE: controls and the grid hold plain pointers to this dataset and its fields; they
  // must let go before either is gone.
  const std::vector<TDataControl*> controls = controls_;
  for (TDataControl* control : controls) {
    if (std::find(controls_.begin(), controls_.end(), control) != controls_.end()) {
      control->SetDataSet(nullptr);
    }
  }
  controls_.clear();
  if (TDataBrowse* grid = oDBBrowse) {
    oDBBrowse = nullptr;
    grid->DataSetGone(this);
  }
  FreeFields();
  records_.reset();
}

void TDataSet::Create(TDataSource* oDataSource, std::string_view cName, std::string_view cProcess) {
  if (oDataSource != nullptr) SetDataSource(oDataSource);
  if (!cName.empty()) SetName(cName);
  if (!cProcess.empty()) this->cProcess = UpperAscii(cProcess);
  // Fields added by hand before Create keep their names.
  names_.Clear();
  for (const auto& f : fields_)
    names_.Add(f->cName, f->nIndex);
  for (const auto& f : userFields_)
    names_.Add(f->cName, -f->nIndex);
  created_ = true;
  if (openRequested_) {
    openRequested_ = false;
    Open();
  }
  Fire(OnCreate, this);
}

void TDataSet::SetDataSource(TDataSource* oNew, bool /*lCheck*/) {
  const bool wasOpen = open_;
  if (wasOpen) Close();
  if (dataSource_ != nullptr) {
    TDataSource* old = dataSource_;
    dataSource_ = nullptr;
    old->DelDataSet(this, false);
  }
  if (oNew != nullptr) {
    dataSource_ = oNew;
    cProcess = UpperAscii(TDataSource::cProcess());
    oNew->AddDataSet(this);
    // A source without stores of its own (the generic one) leaves the store there is.
    if (std::unique_ptr<TRecords> store = oNew->GetRecords(this, lIsTable)) {
      records_ = std::move(store);
    }
    if (wasOpen) Open();
  }
}

void TDataSet::SetName(std::string_view cNew) {
  if (!cName.empty() && cNew != cName) {
    Close();
    FreeFields();
  }
  cName = std::string(cNew);
}

void TDataSet::SetOpen(bool lOpen) {
  if (lOpen) {
    static_cast<void>(Open());
  } else {
    static_cast<void>(Close());
  }
}

bool TDataSet::Open() {
  return Open(true);
}

bool TDataSet::Open(bool lEvents) {
  if (!created_) {
    openRequested_ = true;
    return true;
  }
  if (dataSource_ == nullptr) {
    NewError("No DataSource, impossible to continue");
    return false;
  }
  if (open_) {
    NewError("TDataSet " + MsgText(32874));
    return true;
  }
  if (!dataSource_->lConnected() && !dataSource_->Connect()) {
    NewError("No connection with DataSource");
    return false;
  }
  if (lEvents && !Allowed(OnOpen, this)) return false;
  if (records_ == nullptr || !records_->Open()) return false;
  dataSource_->OnOpened(this);
  BuildFields();
  MarkOpen();
  GoTop(false);
  Load();
  if (lEvents) Fire(OnPostOpen, this);
  return true;
}

void TDataSet::BuildFields() {
  if (!fields_.empty() || records_ == nullptr) return;
  const int count = records_->FieldCount();
  for (int i = 1; i <= count; ++i) {
    const FieldDescription d = records_->FieldInfo(i);
    TDataField* f = AddField(d.cName);
    f->cDisplayName = d.cName;
    f->cDbfName = DbfName(d.cName);
    f->SetDescription(d);
  }
  record_ = Value::NewArray(fields_.size());
}

void TDataSet::MarkOpen() {
  open_ = true;
  ForEachControl([](TDataControl* c) { c->SetFieldObject(); });
  if (oDBBrowse != nullptr) oDBBrowse->DataSetOpened(this);
}

bool TDataSet::Close() {
  return Close(true);
}

bool TDataSet::Close(bool lEvents) {
  if (!open_) return true;
  if (lEvents && !Allowed(OnClose, this)) return false;
  // NOTE: an edit does not survive its rows. Cancelling puts an edited row back (a memory
  // store's rows are the caller's own) and makes the store leave append mode, so a reopened
  // dataset cannot save a stale buffer.
  if (lOnEdit()) Cancel(true);
  open_ = false;
  ForEachControl([](TDataControl* c) { c->ResetDataField(); });
  if (oDBBrowse != nullptr) {
    oDBBrowse->ResetDataFields();
    oDBBrowse->cOrgFilter.clear();
  }
  if (records_ != nullptr) records_->Close();
  if (lEvents) Fire(OnPostClose, this);
  if (oDBBrowse != nullptr) oDBBrowse->Refresh(true);
  return true;
}

void TDataSet::Destroy(bool lEnd) {
  Close();
  DelTempControls();
  FreeFields();
  if (lEnd) {
    if (records_ != nullptr) {
      records_->Destroy(true);
      records_.reset();
    }
    SetDataSource(nullptr);
  }
  if (TDataBrowse* grid = oDBBrowse) {
    oDBBrowse = nullptr;
    grid->DataSetGone(this);
  }
  // NOTE: the owner deletes this object; nothing may touch a member afterwards.
  if (TComponent* owner = oParent()) owner->Release(this);
}

void TDataSet::NewError(std::string_view cMessage, long long nCode) {
  if (dataSource_ != nullptr) {
    dataSource_->NewError(cMessage, nCode, this);
    return;
  }
  cLastError = std::string(cMessage);
  nLastError = nCode;
  if (lDisplayErrors) {
    MSGALERT(Value(cMessage), Value(kErrorCaption));
  } else {
    LOGDEBUG(std::string(cMessage));
  }
  if (lAbortOnErrors) {
    TError e = DataError("QUINTOR", nCode, cMessage);
    static_cast<void>(RaiseDataError(e));
  }
}

void TDataSet::DelError() {
  cLastError.clear();
  nLastError = 0;
}

void TDataSet::SetRecords(std::unique_ptr<TRecords> oRecords) {
  if (open_) Close();
  records_ = std::move(oRecords);
}

// --- State -----------------------------------------------------------------------------------

bool TDataSet::Modified() const {
  return std::any_of(fields_.begin(), fields_.end(), [](const auto& f) { return f->lModified(); });
}

bool TDataSet::CanEdit() const {
  return records_ != nullptr && records_->CanEdit();
}
bool TDataSet::CanBrowse() const {
  return records_ != nullptr && records_->CanBrowse();
}

// --- Edit buffer -----------------------------------------------------------------------------

// NOTE: Load and Blank make a new array instead of refilling the old one: a store may have
// kept the previous buffer as a stored row (the new row of the last AddNew), and refilling
// it would overwrite that row.
void TDataSet::Load() {
  Value buffer = Value::NewArray(fields_.size());
  for (std::size_t i = 0; i < fields_.size(); ++i)
    buffer[i + 1] = fields_[i]->Load();
  record_ = buffer;
}

void TDataSet::Blank() {
  Value buffer = Value::NewArray(fields_.size());
  for (std::size_t i = 0; i < fields_.size(); ++i)
    buffer[i + 1] = fields_[i]->Blank();
  record_ = buffer;
}

// --- Editing ---------------------------------------------------------------------------------

bool TDataSet::AddNew(bool lFast) {
  if (IsReadOnly()) {
    NewError(MsgText(32878));
    return false;
  }
  if (lOnEdit()) {
    NewError("Already in edit mode");
    return false;
  }
  fast_ = lFast;
  if (!lFast) Fire(OnAddNew, this);
  DelError();
  Blank();
  editRecord_ = -1;
  if (records_ != nullptr) records_->AddNew();
  if (!lFast) {
    ForEachControl([](TDataControl* c) {
      c->GetData();
      c->UnLock();
    });
  }
  return true;
}

bool TDataSet::Edit(bool lFast) {
  // NOTE: at the end position no row is current (an empty list, a search that found
  // nothing): an edit there would take typing that no row can keep.
  if (Recno() == 0 || Eof()) {
    NewError(MsgText(32879));
    return false;
  }
  if (IsReadOnly()) {
    NewError(MsgText(32880));
    return false;
  }
  if (lOnEdit()) {
    NewError("Already in edit mode");
    return false;
  }
  fast_ = lFast;
  if (!lFast) Fire(OnEdit, this);
  DelError();
  Load();
  editRecord_ = Recno();
  if (records_ != nullptr) records_->Edit();
  if (!lFast) {
    ForEachControl([](TDataControl* c) {
      c->GetData();
      c->UnLock();
    });
  }
  return true;
}

bool TDataSet::Update(bool lFast) {
  outcome_ = CommandOutcome{Outcome::kRefused, {}, 0};
  if (!lOnEdit()) return false;
  ScopedValue updating(onUpdate_, true);
  const long long nRec = Recno();
  const bool appending = lOnAppend();
  if (!appending && editRecord_ != nRec) {
    Refuse(32904);
    Cancel(lFast);
    return false;
  }
  if (!lFast) Fire(OnUpdate, this);
  if (!Save(lFast)) return Settle(false);
  if (nLastError != 0 || records_ == nullptr) {
    Settle(false);
    Cancel(lFast);
    return false;
  }
  if (!records_->Update()) {
    outcome_ = records_->LastOutcome(false);
    Cancel(lFast);
    return false;
  }
  outcome_ = records_->LastOutcome(true);
  editRecord_ = 0;
  if (!lFast) {
    // A new row that took its place in the store's order moved the rows after it: the grid
    // repaints them before it hears of the new row, so that it can place its line.
    if (appending && lUpdLinked && oDBBrowse != nullptr && records_->lPlacesNewRows()) {
      oDBBrowse->Refresh(false);
    }
    Fire(OnPostSave, this);
    if (appending) {
      UpdateControls(notify::kAppended, Value(Recno()), Value(nRec));
    } else {
      UpdateControls(notify::kRowChanged, Value(nRec));
    }
    ForEachControl([](TDataControl* c) {
      c->Lock();
      c->Refresh();
    });
  }
  DelTempControls();
  return true;
}

bool TDataSet::Save(bool lFast) {
  if (!lFast) {
    if (!Allowed(OnPreSave, this)) return false;
    ForEachControl([](TDataControl* c) { c->SetData(); });
  }
  return records_ != nullptr && records_->Save();
}

bool TDataSet::Cancel(bool lFast) {
  if (!lOnEdit()) {
    NewError(MsgText(32883));
    return false;
  }
  const long long edited = editRecord_;
  // The buffer belongs to the edited row: go back to it before the store restores it.
  if (edited > 0 && edited != Recno()) GoTo(edited, false);
  if (!lFast) Fire(OnCancel, this);
  if (records_ != nullptr) records_->Cancel();
  editRecord_ = 0;
  if (!lFast) {
    ForEachControl([](TDataControl* c) {
      c->Lock();
      c->Refresh();
    });
    if (edited > 0) UpdateControls(notify::kRowChanged, Value(edited));
  }
  DelTempControls();
  return true;
}

bool TDataSet::Delete(bool lFast) {
  if (IsReadOnly()) return Refuse(32881);
  outcome_ = CommandOutcome{Outcome::kRefused, {}, 0};
  const long long nRec = Recno();
  if (!lFast) {
    if (!Allowed(OnPreDelete, this)) return false;
    ChangePos(notify::kDeleted, Value(nRec));
  }
  const bool ok = records_ != nullptr && records_->Delete();
  if (records_ != nullptr) outcome_ = records_->LastOutcome(ok);
  // NOTE: the edit follows its row. When the edited row itself is gone there is nothing left
  // to save or restore; when an earlier row went, the edited one moved up by one. Left at
  // its old number, a later Cancel would copy the buffer over another row.
  if (ok && editRecord_ > 0) {
    if (editRecord_ == nRec) {
      editRecord_ = 0;
    } else if (editRecord_ > nRec) {
      --editRecord_;
    }
  }
  if (!lFast) {
    UpdateControls(notify::kDeleted, Value(Recno()), Value(nRec));
    Fire(OnPostDelete, this);
  }
  return ok;
}

bool TDataSet::DeleteRows(const Value& aRows, bool lFast) {
  return WriteRows(aRows, lFast, /*lDelete=*/true);
}

bool TDataSet::InsertRows(const Value& aRows, bool lFast) {
  return WriteRows(aRows, lFast, /*lDelete=*/false);
}

bool TDataSet::WriteRows(const Value& aRows, bool lFast, bool lDelete) {
  if (IsReadOnly()) return Refuse(32881);
  outcome_ = CommandOutcome{Outcome::kRefused, {}, 0};
  if (records_ == nullptr) return false;
  const bool ok = lDelete ? records_->DeleteRows(aRows) : records_->InsertRows(aRows);
  outcome_ = records_->LastOutcome(ok);
  if (!lFast) UpdateControls(notify::kRefreshed);
  return ok;
}

// --- Navigation and search -----------------------------------------------------------------------

void TDataSet::GoTop(std::optional<bool> lUpd) {
  const bool announce = Announces(lUpd);
  if (announce) ChangePos(notify::kGoTop);
  if (records_ != nullptr) records_->GoTop();
  if (announce) UpdateControls(notify::kGoTop);
}

void TDataSet::GoBottom(std::optional<bool> lUpd) {
  const bool announce = Announces(lUpd);
  if (announce) ChangePos(notify::kGoBottom);
  if (records_ != nullptr) records_->GoBottom();
  if (announce) UpdateControls(notify::kGoBottom);
}

void TDataSet::GoTo(long long n, std::optional<bool> lUpd) {
  const bool announce = Announces(lUpd);
  if (announce) ChangePos(notify::kGoTo);
  if (records_ != nullptr) records_->Goto(n);
  if (announce) UpdateControls(notify::kGoTo, Value(n));
}

void TDataSet::KeyGoto(long long n, std::optional<bool> lUpd) {
  const bool announce = Announces(lUpd);
  if (announce) ChangePos(notify::kKeyGoto);
  if (records_ != nullptr) records_->KeyGoto(n);
  if (announce) UpdateControls(notify::kKeyGoto, Value(n));
}

void TDataSet::Skip(long long n, std::optional<bool> lUpd) {
  const bool announce = Announces(lUpd);
  if (announce) ChangePos(notify::kSkip, Value(n));
  if (records_ != nullptr) records_->Skip(n);
  if (announce) UpdateControls(notify::kSkip, Value(n), Value(n));
}

long long TDataSet::nSkip(long long n, std::optional<bool> lUpd) {
  const bool announce = Announces(lUpd);
  if (announce) ChangePos(notify::kSkip, Value(n));
  const long long moved = records_ != nullptr ? records_->nSkip(n) : 0;
  if (announce) UpdateControls(notify::kSkip, Value(n), Value(moved));
  return moved;
}

long long TDataSet::Recno() const {
  return records_ != nullptr ? records_->Recno() : 0;
}
long long TDataSet::RecCount() const {
  return records_ != nullptr ? records_->RecCount() : 0;
}
long long TDataSet::KeyNo() const {
  return records_ != nullptr ? records_->KeyNo() : 0;
}
long long TDataSet::KeyCount() const {
  return records_ != nullptr ? records_->KeyCount() : 0;
}
bool TDataSet::Eof() const {
  return records_ == nullptr || records_->Eof();
}
bool TDataSet::Bof() const {
  return records_ == nullptr || records_->Bof();
}
bool TDataSet::Deleted() const {
  return records_ != nullptr && records_->Deleted();
}

bool TDataSet::Locate(std::string_view cExpr, bool lContinue, std::optional<bool> lUpd) {
  BusyScope busy;
  const bool announce = Announces(lUpd);
  if (announce) ChangePos(notify::kLocate, Value(cExpr));
  const bool found = records_ != nullptr && records_->Locate(cExpr, lContinue);
  outcome_ = records_ != nullptr ? records_->LastOutcome(found) : CommandOutcome{};
  if (announce) UpdateControls(notify::kLocate, Value(cExpr), Value(found));
  return found;
}

std::string TDataSet::Filter(std::optional<std::string_view> cExpr, bool lGoTop,
                             std::optional<bool> lUpd, bool lKeepGridFilter) {
  std::string previous = records_ != nullptr ? records_->Filter() : std::string();
  if (cExpr.has_value()) {
    // The text may live in a row or a grid that the rebuild below replaces.
    const std::string expr(*cExpr);
    if (records_ != nullptr) records_->Filter(expr);
    if (lGoTop) GoTop(lUpd);
    if (Announces(lUpd)) UpdateControls(notify::kRowsReplaced);
    if (!lKeepGridFilter && oDBBrowse != nullptr) oDBBrowse->cOrgFilter = expr;
  }
  return previous;
}

bool TDataSet::Sort(std::string_view cExpr, bool lGoTop, std::optional<bool> lUpd) {
  const long long nRec = Recno();
  const Value key = lGoTop ? Value() : CurrentKey();
  if (records_ != nullptr && records_->Sort(cExpr)) {
    if (lGoTop) {
      GoTop();
    } else if (key.IsNil() || !GoToKey(key, std::nullopt)) {
      GoTo(nRec);
    }
    if (Announces(lUpd)) UpdateControls(notify::kRowsReplaced);
    return true;
  }
  LOGDEBUG("QUINTOR TDataSet:Sort() invalid expression (" + std::string(cExpr) + ")");
  return false;
}

std::string TDataSet::GetFilterExp(TDataBrowse* oBrowse) {
  return records_ != nullptr ? records_->GetFilterExp(oBrowse) : std::string();
}

void TDataSet::Refresh(bool lTop) {
  outcome_ = CommandOutcome{};
  if (lTop) {
    if (records_ != nullptr) {
      records_->Refresh();
      outcome_ = records_->LastOutcome(true);
    }
    UpdateControls(notify::kRefreshedTop);
    return;
  }
  const bool saved = SaveState(true);
  if (records_ != nullptr) {
    records_->Refresh();
    outcome_ = records_->LastOutcome(true);
  }
  if (saved) RestoreState(true);
  // NOTE: also when the state could not be saved (forward-only): a refresh must not leave
  // the bound controls silenced for good.
  lUpdLinked = true;
  UpdateControls(notify::kRefreshed);
}

bool TDataSet::lReading() const {
  return records_ != nullptr && records_->lReading();
}

bool TDataSet::lWhole() const {
  return records_ == nullptr || records_->lWhole();
}

bool TDataSet::WaitForRows() {
  if (records_ == nullptr) return true;
  if (!records_->lReading()) return records_->lWhole();
  BusyScope busy;
  return records_->WaitForRows();
}

void TDataSet::RowsArrived() {
  if (lUpdLinked && oDBBrowse != nullptr && oDBBrowse->HasWindow()) {
    oDBBrowse->DSNavigate(notify::kRowsArrived, Value(), Value());
  }
  if (OnRowsArrived) OnRowsArrived(this);
}

void TDataSet::RefreshCurrent(const Value& p1, const Value& p2) {
  if (records_ != nullptr) records_->RefreshCurrent(p1, p2);
  UpdateControls(notify::kCurrentRefreshed);
}

bool TDataSet::SaveState(std::optional<bool> lNoUpdLinked) {
  if (lNoUpdLinked.has_value()) lUpdLinked = !*lNoUpdLinked;
  if (nCursorType == 0) return false;
  states_.push_back(
      {Recno(), records_ != nullptr ? records_->Filter() : std::string(), CurrentKey()});
  return true;
}

Value TDataSet::CurrentKey() {
  const int key = records_ != nullptr ? records_->KeyField() : 0;
  if (key < 1 || Eof() || Recno() < 1) return Value();
  return FieldGet(key, /*lStored=*/true);
}

bool TDataSet::GoToKey(const Value& xKey, std::optional<bool> lUpd) {
  const int key = records_ != nullptr ? records_->KeyField() : 0;
  if (key < 1 || xKey.IsNil()) return false;
  const std::optional<long long> row = records_->RowWith(key, xKey);
  if (!row) return false;
  GoTo(*row, lUpd);
  return true;
}

Value TDataSet::RowsWithKeys(const std::vector<Value>& aKeys) {
  return records_ != nullptr ? records_->RowsWithKeys(aKeys) : Value::NewArray();
}

int TDataSet::KeyField() const {
  return records_ != nullptr ? records_->KeyField() : 0;
}

bool TDataSet::Settle(bool lSucceeded) {
  outcome_ =
      lSucceeded ? CommandOutcome{} : CommandOutcome{Outcome::kRefused, cLastError, nLastError};
  return lSucceeded;
}

bool TDataSet::Refuse(long long nMessage) {
  const std::string text = MsgText(static_cast<int>(nMessage));
  NewError(text);
  outcome_ = CommandOutcome{Outcome::kRefused, text, nMessage};
  return false;
}

bool TDataSet::RestoreState(std::optional<bool> lUpdLinkedAfter) {
  if (states_.empty() || nCursorType == 0) return false;
  const SavedState top = states_.back();
  {
    ScopedValue silent(lUpdLinked, false);
    // NOTE: a filter still in force is not applied again: for a store that reads its rows
    // from a server that would be a second read of every row right after the first.
    if (records_ == nullptr || records_->Filter() != top.cFilter)
      Filter(top.cFilter, false, false, true);
    if (GoToKey(top.xKey, std::nullopt)) {
      // The same row, wherever the rows read now put it.
    } else if (top.xKey.IsNil() && top.nRecno >= 1 && top.nRecno <= RecCount()) {
      GoTo(top.nRecno);
    } else {
      GoTop();
    }
    states_.pop_back();
  }
  if (lUpdLinkedAfter.has_value()) lUpdLinked = *lUpdLinkedAfter;
  return true;
}

bool TDataSet::ReleaseState(std::optional<bool> lUpdLinkedAfter) {
  if (states_.empty()) return false;
  states_.pop_back();
  if (lUpdLinkedAfter.has_value()) lUpdLinked = *lUpdLinkedAfter;
  return true;
}

std::unique_ptr<TDataSet> TDataSet::Clone(bool lCopy) {
  return records_ != nullptr ? records_->Clone(lCopy) : nullptr;
}
void TDataSet::Commit() {
  if (records_ != nullptr) records_->Commit();
}
bool TDataSet::RecLock(const Value& p) {
  return records_ != nullptr && records_->RecLock(p);
}
bool TDataSet::RecUnLock() {
  return records_ != nullptr && records_->RecUnLock();
}
Value TDataSet::GetRows() {
  return records_ != nullptr ? records_->GetRows() : Value::NewArray();
}
Value TDataSet::GetRow(std::optional<long long> n) {
  return records_ != nullptr ? records_->GetRow(n) : Value::NewArray();
}
std::vector<Value> TDataSet::KeysWith(int nField, const Value& xValue) {
  return records_ != nullptr ? records_->KeysWith(nField, xValue) : std::vector<Value>();
}

std::optional<long long> TDataSet::RowWith(int nField, const Value& xValue) {
  return records_ != nullptr ? records_->RowWith(nField, xValue) : std::nullopt;
}

std::string TDataSet::BuildSQLSt() const {
  if (dataSource_ == nullptr) return {};
  return dataSource_->BuildSQLSt(cName, std::span<const Value>(&aSQLParams, 1));
}

// --- Fields ----------------------------------------------------------------------------------

Value TDataSet::FieldGet(int nField, bool lStored) {
  return records_ != nullptr ? records_->FieldGet(nField, lStored) : Value();
}

Value TDataSet::FieldPut(int nField, const Value& xValue, bool lNoControls) {
  if (!lOnEdit()) {
    TError e = DataError("QUINTOR:FieldPut()", 0,
                         "Not in Edit or AddNew mode. FieldPut() not allowed", "");
    // Either answer goes on: the write is what the caller asked for.
    static_cast<void>(RaiseDataError(e));
  }
  if (!fast_ && !onUpdate_ && !lNoControls) UpdDataControlValue(nField, xValue);
  return records_ != nullptr ? records_->FieldPut(nField, xValue) : xValue;
}

int TDataSet::FieldPos(std::string_view cName) const {
  const int pos = NamePos(cName);
  return pos > 0 ? pos : 0;
}

TDataField* TDataSet::oFieldByName(std::string_view cName) const {
  const int pos = NamePos(cName);
  if (pos > 0) return fields_[static_cast<std::size_t>(pos) - 1].get();
  if (pos < 0) return userFields_[static_cast<std::size_t>(-pos) - 1].get();
  return nullptr;
}

TDataField* TDataSet::FieldByPos(int n) const {
  if (n < 1 || n > FieldCount()) return nullptr;
  return fields_[static_cast<std::size_t>(n) - 1].get();
}

std::vector<std::string> TDataSet::FieldNames() const {
  std::vector<std::string> names;
  names.reserve(fields_.size());
  for (const auto& f : fields_)
    names.push_back(f->cName);
  return names;
}

std::string TDataSet::FieldName(int n) const {
  const TDataField* f = FieldByPos(n);
  return f != nullptr ? f->cName : std::string();
}
std::string TDataSet::FieldDisplayName(int n) const {
  const TDataField* f = FieldByPos(n);
  return f != nullptr ? f->cDisplayName : std::string();
}
std::string TDataSet::FieldType(int n) const {
  const TDataField* f = FieldByPos(n);
  return f != nullptr ? f->cType : std::string();
}
Value TDataSet::FieldSQLType(int n) const {
  const TDataField* f = FieldByPos(n);
  return f != nullptr ? f->nSQLType : Value();
}
int TDataSet::FieldLen(int n) const {
  const TDataField* f = FieldByPos(n);
  return f != nullptr ? f->nLen : 0;
}
int TDataSet::FieldDec(int n) const {
  const TDataField* f = FieldByPos(n);
  return f != nullptr ? f->nDec : 0;
}

void TDataSet::WarnMemberConflict(std::string_view cKind, std::string_view cName) const {
  if (IsDataSetMemberName(cName)) {
    LOGDEBUG("QUINTOR: Warning! TDataset:" + std::string(cKind) + " value: " + std::string(cName) +
             " conflicts with a TDataset member.");
  }
}

TDataField* TDataSet::AddField(std::string_view cName) {
  WarnMemberConflict("Field", cName);
  const int index = FieldCount() + 1;
  fields_.push_back(std::make_unique<TDataField>(this, index, std::string(cName)));
  names_.Add(cName, index);
  return fields_.back().get();
}

TDataField* TDataSet::AddUserVar(std::string_view cName, const Value& xInitial) {
  WarnMemberConflict("UserVar", cName);
  const int index = static_cast<int>(userFields_.size()) + 1;
  userFields_.push_back(
      std::make_unique<TDataField>(this, index, std::string(cName), TDataField::Kind::UserVar));
  TDataField* f = userFields_.back().get();
  f->SetValue(xInitial);
  names_.Add(cName, -index);
  return f;
}

TDataField* TDataSet::AddCalcField(std::string_view cName,
                                   std::function<Value(TDataField*)> bGetValue) {
  WarnMemberConflict("CalcField", cName);
  const int index = static_cast<int>(userFields_.size()) + 1;
  userFields_.push_back(
      std::make_unique<TDataField>(this, index, std::string(cName), TDataField::Kind::Calculated));
  TDataField* f = userFields_.back().get();
  f->bGetValue = std::move(bGetValue);
  names_.Add(cName, -index);
  // The new field may be the one a control or a grid column has been waiting for.
  ForEachControl([](TDataControl* c) {
    if (c->oDataField() == nullptr && !c->cDataField().empty()) c->SetFieldObject();
  });
  if (oDBBrowse != nullptr) oDBBrowse->BindDataFields();
  return f;
}

void TDataSet::SetUserFields(std::vector<std::unique_ptr<TDataField>> aUserFields) {
  // Controls bound to a field that is about to go fall back to its name.
  ForEachControl([this](TDataControl* c) {
    TDataField* bound = c->oDataField();
    if (bound != nullptr && bound->eKind() != TDataField::Kind::Column) c->ResetDataField();
  });
  if (oDBBrowse != nullptr) oDBBrowse->ResetDataFields();
  userFields_ = std::move(aUserFields);
  names_.Clear();
  for (const auto& f : fields_)
    names_.Add(f->cName, f->nIndex);
  int index = 0;
  for (const auto& f : userFields_) {
    f->dataSet_ = this;
    f->nIndex = ++index;
    names_.Add(f->cName, -index);
  }
  ForEachControl([](TDataControl* c) {
    if (c->oDataField() == nullptr && !c->cDataField().empty()) c->SetFieldObject();
  });
  if (oDBBrowse != nullptr) oDBBrowse->BindDataFields();
}

void TDataSet::FreeFields() {
  ForEachControl([](TDataControl* c) { c->ResetDataField(); });
  if (oDBBrowse != nullptr) oDBBrowse->ResetDataFields();
  for (const auto& f : fields_)
    f->Free();
  for (const auto& f : userFields_)
    f->Free();
  fields_.clear();
  userFields_.clear();
  names_.Clear();
}

Value TDataSet::GetRecord() {
  Value record = Value::NewArray();
  for (const auto& f : fields_) {
    record.Append(
        Value::ArrayOf({Value(f->cName), Value(f->cType), f->GetValue(), Value(f->nLen)}));
  }
  return record;
}

void TDataSet::InitFrom(TDataSet& oOther) {
  for (const auto& theirs : oOther.aFields()) {
    if (TDataField* mine = oFieldByName(theirs->cName)) mine->SetValue(theirs->GetValue());
  }
}

void TDataSet::SaveFrom(const Value& aRecord) {
  for (const Value& member : aRecord.Items()) {
    if (!member.IsArray() || !member[1].IsText()) continue;
    if (TDataField* mine = oFieldByName(member[1].AsText())) mine->SetValue(member[3]);
  }
}

// --- Access by field name --------------------------------------------------------------------

void TDataSet::RaiseUnknownName(long long nCode, std::string_view cName, const Value& xArgument) {
  TError e = DataError("BASE", nCode, "Message or field name not found",
                       ClassName() + ":" + std::string(cName));
  e.Args = Value::ArrayOf({xArgument});
  static_cast<void>(RaiseDataError(e));
}

Value TDataSet::Get(std::string_view cName) {
  const int pos = NamePos(cName);
  if (pos > 0) return FieldGet(pos, false);
  if (pos < 0) return userFields_[static_cast<std::size_t>(-pos) - 1]->GetValue();
  RaiseUnknownName(1004, cName, Value(cName));
  return Value();
}

Value TDataSet::Get(std::string_view cName, int nParam) {
  const int pos = NamePos(cName);
  if (pos == 0) {
    RaiseUnknownName(1004, cName, Value(cName));
    return Value();
  }
  TDataField* user = pos < 0 ? userFields_[static_cast<std::size_t>(-pos) - 1].get() : nullptr;
  switch (nParam) {
    case 0:
    case 2:
      return user != nullptr ? user->GetValue() : FieldGet(pos, false);
    case 1:
      return user != nullptr ? user->GetValue() : FieldGet(pos, true);
    case 3:
      return Value::Object(user != nullptr ? user : FieldByPos(pos));
    default:
      RaiseUnknownName(1004, cName, Value(nParam));
      return Value();
  }
}

Value TDataSet::Put(std::string_view cName, const Value& xValue) {
  const int pos = NamePos(cName);
  if (pos > 0) return FieldPut(pos, xValue);
  if (pos < 0) return userFields_[static_cast<std::size_t>(-pos) - 1]->SetValue(xValue);
  RaiseUnknownName(1005, cName, Value(cName));
  return Value();
}

TDataField* TDataSet::Field(std::string_view cName) {
  if (TDataField* f = oFieldByName(cName)) return f;
  RaiseUnknownName(1004, cName, Value(cName));
  return nullptr;
}

// --- Linked controls and the grid ------------------------------------------------------------

bool TDataSet::AddLinkedControl(TDataControl* oControl) {
  if (oControl == nullptr ||
      std::find(controls_.begin(), controls_.end(), oControl) != controls_.end()) {
    return false;
  }
  controls_.push_back(oControl);
  return true;
}

bool TDataSet::DelLinkedControl(TDataControl* oControl) {
  const auto it = std::find(controls_.begin(), controls_.end(), oControl);
  if (it == controls_.end()) return false;
  controls_.erase(it);
  return true;
}

void TDataSet::ChangePos(notify::Code nOperation, const Value& Param) {
  if (!lUpdLinked) return;
  if (OnPreChange) OnPreChange(this, nOperation, Param);
  if (oDBBrowse != nullptr && oDBBrowse->HasWindow()) oDBBrowse->DrawLine();
}

void TDataSet::UpdateControls(notify::Code nOperation, const Value& Param1, const Value& Param2) {
  if (!lUpdLinked) return;
  if (OnPostChange) OnPostChange(this, nOperation, Param1, Param2);
  const Notification notice{nOperation, Param1, Param2};
  ForEachControl([&notice](TDataControl* c) { c->Refresh(&notice); });
  if (oDBBrowse != nullptr && oDBBrowse->HasWindow()) {
    oDBBrowse->DSNavigate(nOperation, Param1, Param2);
  }
}

void TDataSet::UpdateControls() {
  const Notification notice{notify::kRowsReplaced, Value(), Value()};
  ForEachControl([&notice](TDataControl* c) { c->Refresh(&notice); });
  if (oDBBrowse != nullptr && oDBBrowse->HasWindow()) {
    oDBBrowse->DSNavigate(notify::kRowsReplaced, Value(), Value());
  }
}

void TDataSet::UpdDataControlValue(int nField, const Value& xValue) {
  const TDataField* field = FieldByPos(nField);
  if (field == nullptr) return;
  for (TDataControl* control : controls_) {
    if (control->oDataField() == field) {
      control->SetValue(xValue);
      return;
    }
  }
}

void TDataSet::DelTempControls() {
  ForEachControl([](TDataControl* c) {
    if (c->hWnd() == 0) c->SetDataSet(nullptr);
  });
}

}  // namespace velmor
