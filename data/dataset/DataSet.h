#pragma once
// The dataset: the one model of tabular data that every screen and the listing report
// share. An ordered set of rows with a current row, typed fields, an edit buffer with three
// edit states, and the announcements by which its bound controls (edit boxes, one grid)
// follow it. It stores no rows itself: every row operation goes to its record store
// (oRecords), which the data source supplies or a subclass makes.
//
// Edit states (nEditRecord): 0 browse; -1 append, a new row is being built in aRecord; n > 0
// edit of row n (the row that was current when Edit began).
//
// Failures: data operations answer false and report through NewError; misuse (writing a
// field while browsing, an unknown field name) raises a run-time error through the error
// handler, and when the handler lets the program go on the operation continues.
//
// NOTE: the registry part (cName, cAlias, cProcess, lDisplayErrors, cLastError, nLastError,
// Create, SetDataSource, Open/Close/Destroy/End, NewError) is what TDataSource relies on;
// its members stay as they are.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Component.h"
#include "core/Value.h"
#include "data/dataset/FieldNameTable.h"
#include "data/dataset/Notify.h"
#include "data/dataset/Outcome.h"

namespace velmor {

class TDataBrowse;
class TDataControl;
class TDataField;
class TDataSource;
class TRecords;

class TDataSet : public TComponent {
 public:
  using Event = std::function<void(TDataSet* oSender)>;
  // A logical false answer cancels the operation.
  using GuardEvent = std::function<Value(TDataSet* oSender)>;
  using PreChangeEvent = std::function<void(TDataSet* oSender, int nOperation, const Value& Param)>;
  using PostChangeEvent = std::function<void(TDataSet* oSender, int nOperation, const Value& Param1,
                                             const Value& Param2)>;

  TDataSet();
  // Leaves its data source's registry; linked controls and the grid are unbound.
  ~TDataSet() override;
  std::string ClassName() const override { return "TDATASET"; }

  // --- Life cycle ---------------------------------------------------------------------------
  // The second step of making a dataset (the owner, when there is one, has adopted it):
  // each given argument is assigned through its property, so the dataset registers with
  // oDataSource and gets its record store; a non-empty cProcess then replaces the process
  // taken from the source. An Open asked for before runs now; then OnCreate fires.
  void Create(TDataSource* oDataSource, std::string_view cName = {},
              std::string_view cProcess = {});

  // Leaves the old source's registry (without being destroyed) and joins the new one,
  // taking the source's shared process tag in upper case and a record store from it
  // (GetRecords). An open dataset is closed first and opened again afterwards.
  // lCheck is kept for callers; this program has no data source kind to refuse.
  void SetDataSource(TDataSource* oNew, bool lCheck = true);
  TDataSource* oDataSource() const { return dataSource_; }
  // Assigning another name to a dataset that had one closes it and drops its fields.
  // NOTE: cName stays a plain member because the data source's registry reads and writes
  // it; assign through SetName to get the structure discarded.
  void SetName(std::string_view cNew);

  std::string cName;
  std::string cAlias;
  std::string cProcess;  // upper case
  // Errors reported for this dataset are shown in a message box even when its data
  // source only logs its own.
  bool lDisplayErrors{true};
  // Last error reported for this dataset by NewError; "" / 0 after DelError.
  std::string cLastError;
  long long nLastError{0};

  int nCursorLocation{3};    // 1 none, 2 server, 3 client; kept for the data source
  int nCursorType{3};        // 0 forward-only (no saved states), 1 key set, 2 dynamic, 3 static
  int nLockType{-1};         // -1 unspecified, 1 read-only, 2 pessimistic, 3 optimistic, 4 batch
  long long nMaxRecords{0};  // row limit of an SQL read; 0 none
  bool lReadOnly{false};     // refuses AddNew, Edit and Delete
  bool lUpdLinked{true};     // navigation is announced to handlers, controls and the grid
  // Without a data source, a reported error also raises a run-time error.
  bool lAbortOnErrors{false};
  // Values for the data source's statement builder (BuildSQLSt).
  Value aSQLParams{Value::NewArray()};

  bool lOpen() const { return open_; }
  // true runs Open(), false runs Close().
  void SetOpen(bool lOpen);
  // Open(true).
  [[nodiscard]] virtual bool Open();
  // Opens the record store, builds the fields at the first open, binds the linked controls
  // by name, goes to the top silently and loads the edit buffer. lEvents fires OnOpen (a
  // logical false cancels) and OnPostOpen. An already open dataset reports and answers true.
  [[nodiscard]] virtual bool Open(bool lEvents);
  // Close(true).
  virtual bool Close();
  // True also when already closed. The fields are kept for the next open.
  virtual bool Close(bool lEvents);
  // Closes; with lEnd the record store is destroyed too and the dataset leaves its data
  // source. A dataset with an owner is then released by it, so the object is gone when this
  // returns.
  virtual void Destroy(bool lEnd = false);
  void End() { Destroy(true); }

  // Reports through the data source, naming this dataset; without one, shows or logs it
  // itself. Records it as cLastError / nLastError.
  void NewError(std::string_view cMessage, long long nCode = 0);
  void DelError();

  // --- Record store -------------------------------------------------------------------------
  TRecords* oRecords() const { return records_.get(); }
  // Installs the record store (a memory dataset makes its own). Only while closed.
  void SetRecords(std::unique_ptr<TRecords> oRecords);

  // --- State ----------------------------------------------------------------------------------
  long long nEditRecord() const { return editRecord_; }
  // The edit state nEditRecord stands for.
  enum class EditState { kBrowse, kAppend, kEdit };
  EditState eEditState() const {
    return editRecord_ == 0 ? EditState::kBrowse
                            : (editRecord_ < 0 ? EditState::kAppend : EditState::kEdit);
  }
  bool lOnEdit() const { return editRecord_ != 0; }
  bool lOnAppend() const { return editRecord_ == -1; }
  // The current edit was begun by a fast operation.
  bool lFast() const { return fast_; }
  // An Update is running.
  bool lOnUpdate() const { return onUpdate_; }
  bool IsReadOnly() const { return lReadOnly || nLockType == 1; }
  // Some field reports itself modified.
  bool Modified() const;
  bool CanEdit() const;
  bool CanBrowse() const;

  // --- Edit buffer -------------------------------------------------------------------------------
  // One slot per field. While appending it is the store's new row (the same array); while
  // editing it keeps the row as loaded, for Cancel and each field's InitValue.
  const Value& aRecord() const { return record_; }
  // Every field's Load() into a new buffer of one slot per field.
  void Load();
  // Every field's Blank() into a new buffer of one slot per field.
  void Blank();

  // --- Editing (lFast skips events and control traffic) ----------------------------------------
  [[nodiscard]] bool AddNew(bool lFast = false);
  [[nodiscard]] bool Edit(bool lFast = false);
  // Saves the new or edited row. In browse state false without a report. A row moved away
  // from since Edit, an error with a code during the save or a store that refuses the write
  // cancel the edit; OnPreSave answering false keeps it open.
  [[nodiscard]] bool Update(bool lFast = false);
  bool Cancel(bool lFast = false);
  // Deletes the current stored row, whatever the edit state.
  [[nodiscard]] bool Delete(bool lFast = false);
  // Several rows in one transaction, all or none (TRecords::DeleteRows, InsertRows): each row
  // given whole, as RowsWithKeys gives it. DeleteRows deletes each only while it holds the
  // values given; InsertRows puts each back with its own key, only while that key is free.
  // LastOutcome tells what came of it: kChanged or kGone for a row another desktop changed
  // or deleted, kRefused with rowerror::kKeyTaken for a key used again, nRow naming that
  // row. Unless lFast the bound controls and the grid follow the rows held afterwards.
  [[nodiscard]] bool DeleteRows(const Value& aRows, bool lFast = false);
  [[nodiscard]] bool InsertRows(const Value& aRows, bool lFast = false);
  // What the last Update, Delete, Locate or Refresh came to, as the server answered it: the value a
  // caller tells the user (a refusal by the dataset itself is kRefused with its message).
  const CommandOutcome& LastOutcome() const { return outcome_; }
  [[nodiscard]] bool FastAddNew() { return AddNew(true); }
  [[nodiscard]] bool FastEdit() { return Edit(true); }
  [[nodiscard]] bool FastUpdate() { return Update(true); }
  bool FastCancel() { return Cancel(true); }
  [[nodiscard]] bool FastDelete() { return Delete(true); }
  bool CancelUpdate() { return Cancel(); }
  // OnPreSave and the controls' SetData (unless fast), then the store's Save.
  [[nodiscard]] bool Save(bool lFast);

  // --- Navigation and search (lUpd defaults to lUpdLinked; false keeps the call silent) --------
  void GoTop(std::optional<bool> lUpd = std::nullopt);
  void GoBottom(std::optional<bool> lUpd = std::nullopt);
  void GoTo(long long n, std::optional<bool> lUpd = std::nullopt);
  void KeyGoto(long long n, std::optional<bool> lUpd = std::nullopt);
  void Skip(long long n = 1, std::optional<bool> lUpd = std::nullopt);
  // Answers the rows actually moved.
  long long nSkip(long long n = 1, std::optional<bool> lUpd = std::nullopt);
  long long Recno() const;
  long long RecCount() const;
  long long RecordCount() const { return RecCount(); }
  long long KeyNo() const;
  long long KeyCount() const;
  bool Eof() const;
  bool Bof() const;
  bool Deleted() const;
  // The store evaluates cExpr (the SQL store on the server); the found row becomes current.
  // The application is busy meanwhile.
  [[nodiscard]] bool Locate(std::string_view cExpr, bool lContinue = false,
                            std::optional<bool> lUpd = std::nullopt);
  // With cExpr: the store's filter becomes cExpr ("" none), then (lGoTop) the first row;
  // unless lKeepGridFilter a bound grid takes cExpr as its base filter. Without: only reads.
  // Answers the filter in force before.
  std::string Filter(std::optional<std::string_view> cExpr = std::nullopt, bool lGoTop = true,
                     std::optional<bool> lUpd = std::nullopt, bool lKeepGridFilter = false);
  std::string SetFilter(std::string_view cExpr, bool lGoTop = true,
                        std::optional<bool> lUpd = std::nullopt) {
    return Filter(cExpr, lGoTop, lUpd);
  }
  std::string ClearFilter(bool lGoTop = true, std::optional<bool> lUpd = std::nullopt) {
    return Filter(std::string_view(), lGoTop, lUpd);
  }
  // The store orders by cExpr; then the first row (lGoTop) or the same row, found by its key
  // where the store has one (else the same position number, which may now hold another
  // row). False, with a debug-log line, for an expression the store rejects; nothing moves
  // then.
  [[nodiscard]] bool Sort(std::string_view cExpr, bool lGoTop = true,
                          std::optional<bool> lUpd = std::nullopt);
  std::string GetFilterExp(TDataBrowse* oBrowse);
  // The store reads its rows again. Without lTop the position (and filter) is kept where
  // the rows allow; afterwards lUpdLinked is true. LastOutcome tells whether the rows were
  // read (a read that failed keeps the rows held).
  void Refresh(bool lTop = false);
  void RefreshCurrent(const Value& p1 = Value(), const Value& p2 = Value());
  // The rows of the last read are still arriving (see TRecords): RecCount grows.
  bool lReading() const;
  // Every row of the last read is held; false while they arrive and after a read that
  // stopped halfway.
  bool lWhole() const;
  // Reads the rest of the rows now, the wait cursor showing; answers lWhole().
  bool WaitForRows();
  // The store's report that more rows arrived, or that the read ended (lReading false
  // then): a bound grid follows the count, then OnRowsArrived runs.
  void RowsArrived();
  // lNoUpdLinked true silences the announcements. False for a forward-only dataset (the
  // silencing stays). Each true answer must be matched by RestoreState or ReleaseState.
  bool SaveState(std::optional<bool> lNoUpdLinked = std::nullopt);
  // Back to the saved filter and row (the top when that row is gone), silently. The row is
  // found by its key where the store has one, since a read in between may have put the
  // rows in another order; else by its position number.
  bool RestoreState(std::optional<bool> lUpdLinkedAfter = std::nullopt);
  // Forgets the saved state without moving.
  bool ReleaseState(std::optional<bool> lUpdLinkedAfter = std::nullopt);
  // The store's answers.
  std::unique_ptr<TDataSet> Clone(bool lCopy = false);
  void Commit();
  bool RecLock(const Value& p = Value());
  bool RecUnLock();
  Value GetRows();
  Value GetRow(std::optional<long long> n = std::nullopt);
  std::optional<long long> RowWith(int nField, const Value& xValue);
  // The store's keys of the rows whose field nField holds xValue (see TRecords::KeysWith).
  std::vector<Value> KeysWith(int nField, const Value& xValue);
  // Copies of the rows held whose key is one of aKeys, in row order, without moving.
  Value RowsWithKeys(const std::vector<Value>& aKeys);
  // The field whose value alone names a row (the store's key), 0 when there is none.
  int KeyField() const;
  // The data source's statement from cName and aSQLParams; "" without a data source.
  std::string BuildSQLSt() const;

  // --- Fields ------------------------------------------------------------------------------------
  // nField outside 1..FieldCount() reads NIL from this program's stores. lStored reads the
  // stored current row even while appending.
  Value FieldGet(int nField, bool lStored = false);
  // Raises "Not in Edit or AddNew mode" in browse state (the write still happens when the
  // handler lets the program go on). Unless fast, running Update or lNoControls, the first
  // control bound to the field shows the value. Answers the value written.
  Value FieldPut(int nField, const Value& xValue, bool lNoControls = false);
  Value FieldGetByName(std::string_view cName) { return FieldGet(FieldPos(cName)); }
  Value VarGet(int nField) { return FieldGet(nField); }
  Value VarPut(int nField, const Value& xValue) { return FieldPut(nField, xValue); }
  // Index in aFields, 0 when unknown (user fields give 0).
  int FieldPos(std::string_view cName) const;
  bool FieldExist(std::string_view cName) const { return FieldPos(cName) > 0; }
  // A column, user variable or calculated field; nullptr when unknown.
  TDataField* oFieldByName(std::string_view cName) const;
  // aFields[n]; nullptr outside 1..FieldCount().
  TDataField* FieldByPos(int n) const;
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  int FCount() const { return FieldCount(); }
  std::vector<std::string> FieldNames() const;
  std::string FieldName(int n) const;
  std::string FieldDisplayName(int n) const;
  std::string FieldType(int n) const;
  Value FieldSQLType(int n) const;
  int FieldLen(int n) const;
  int FieldDec(int n) const;
  const std::vector<std::unique_ptr<TDataField>>& aFields() const { return fields_; }
  const std::vector<std::unique_ptr<TDataField>>& aUserFields() const { return userFields_; }
  // A new column field at the next position, registered by name.
  TDataField* AddField(std::string_view cName);
  TDataField* AddUserVar(std::string_view cName, const Value& xInitial = Value());
  // Also binds again, by name, linked controls and grid columns that wait for a field.
  TDataField* AddCalcField(std::string_view cName, std::function<Value(TDataField*)> bGetValue);
  // Replaces the user variables and calculated fields (renumbered in order).
  void SetUserFields(std::vector<std::unique_ptr<TDataField>> aUserFields);
  // One entry per column field: {cName, cType, value, nLen}.
  Value GetRecord();
  // Each field of oOther sets the field of the same name here, if there is one.
  void InitFrom(TDataSet& oOther);
  void SaveFrom(TDataSet& oOther) { InitFrom(oOther); }
  // From a record of {name, value, ...} entries (as GetRecord gives): each value sets the
  // field of that name.
  void SaveFrom(const Value& aRecord);

  // --- Access by field name (one lookup per call) --------------------------------------------
  // The column's FieldGet(pos) or the user field's value. An unknown name raises the
  // run-time error 1004 and answers NIL.
  Value Get(std::string_view cName);
  // nParam 0 and 2 as Get, 1 the stored current row (FieldGet(pos, true)), 3 the field
  // itself as an object value. Any other nParam raises error 1004.
  Value Get(std::string_view cName, int nParam);
  // FieldPut(pos, x), or the user field's value. An unknown name raises error 1005.
  Value Put(std::string_view cName, const Value& xValue);
  // The field of that name (the call form NAME(3)); an unknown name raises error 1004 and
  // answers nullptr.
  TDataField* Field(std::string_view cName);

  // --- Linked controls and the grid ----------------------------------------------------------
  // False when already present.
  bool AddLinkedControl(TDataControl* oControl);
  // False when it was not linked.
  bool DelLinkedControl(TDataControl* oControl);
  const std::vector<TDataControl*>& aLinkedControls() const { return controls_; }
  // The one grid bound to this dataset (set by the grid itself), nullptr for none.
  TDataBrowse* oDBBrowse{nullptr};
  // Before a move: OnPreChange and the grid's DrawLine, while lUpdLinked.
  void ChangePos(notify::Code nOperation, const Value& Param = Value());
  // After a move or change: OnPostChange, every linked control's Refresh and the grid's
  // DSNavigate, while lUpdLinked.
  void UpdateControls(notify::Code nOperation, const Value& Param1 = Value(),
                      const Value& Param2 = Value());
  // Whatever lUpdLinked says: every linked control refreshes with code 11 and the grid
  // navigates with 11 (no handler is told).
  void UpdateControls();
  // The first linked control bound to aFields[nField] shows xValue; only that one.
  void UpdDataControlValue(int nField, const Value& xValue);
  // Unlinks every control whose window is gone.
  void DelTempControls();

  // --- Events (the dataset first) ----------------------------------------------------------------
  Event OnCreate;
  GuardEvent OnOpen;
  Event OnPostOpen;
  GuardEvent OnClose;
  Event OnPostClose;
  Event OnAddNew, OnEdit, OnCancel;
  Event OnUpdate;  // in Update, before saving
  GuardEvent OnPreSave;
  Event OnPostSave;
  GuardEvent OnPreDelete;
  Event OnPostDelete;
  PreChangeEvent OnPreChange;
  PostChangeEvent OnPostChange;
  // After each block of rows that arrives while the window works, and once when the read
  // ends.
  Event OnRowsArrived;
  // Declared for handler writers; no operation fires them.
  Event OnPreAppend, OnPostAppend;

 protected:
  void SetOpenState(bool lOpen) { open_ = lOpen; }
  bool lCreated() const { return created_; }
  // Builds aFields from the store's column descriptions when there are none yet, and sizes
  // the edit buffer to them.
  void BuildFields();
  // Marks the dataset open, binds the linked controls by name and tells the grid.
  void MarkOpen();
  // Frees every field and user field (controls and grid columns fall back to names).
  void FreeFields();

  // The rows come from one table (a table dataset); passed to the data source with the
  // request for a record store.
  bool lIsTable{false};

 private:
  friend class TDataSource;

  struct SavedState {
    long long nRecno{0};
    std::string cFilter;
    Value xKey;  // the current row's key (KeyField), NIL when none
  };
  // The current row's key value, NIL without a key or a current row.
  Value CurrentKey();
  // Goes (silently) to the row whose key is xKey; false when no row holds it.
  bool GoToKey(const Value& xKey, std::optional<bool> lUpd);
  bool WriteRows(const Value& aRows, bool lFast, bool lDelete);
  // Records the outcome of the command that just ended.
  bool Settle(bool lSucceeded);
  bool Refuse(long long nMessage);

  // The announcement goes out: lUpd given, else lUpdLinked.
  bool Announces(std::optional<bool> lUpd) const { return lUpd.value_or(lUpdLinked); }
  // Every linked control still linked when its turn comes.
  template <class Fn>
  void ForEachControl(Fn&& fn);
  void RaiseUnknownName(long long nCode, std::string_view cName, const Value& xArgument);
  // The position in the name table (columns > 0, user fields < 0), 0 when unknown.
  int NamePos(std::string_view cName) const { return names_.Find(cName); }
  void WarnMemberConflict(std::string_view cKind, std::string_view cName) const;
  void Teardown();

  TDataSource* dataSource_{nullptr};
  bool open_{false};
  bool created_{false};
  bool openRequested_{false};
  std::unique_ptr<TRecords> records_;
  std::vector<std::unique_ptr<TDataField>> fields_;
  std::vector<std::unique_ptr<TDataField>> userFields_;
  FieldNameTable names_;
  Value record_{Value::NewArray()};
  long long editRecord_{0};
  bool fast_{false};
  bool onUpdate_{false};
  std::vector<SavedState> states_;
  CommandOutcome outcome_;
  std::vector<TDataControl*> controls_;
};

}  // namespace velmor
