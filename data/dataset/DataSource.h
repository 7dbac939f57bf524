#pragma once
// The generic part of every data source: the process-wide registry of sources, the
// datasets and processes registered with a source, the list of errors a source reported
// and the one way a report reaches the user, and the SQL text rules. Its statement
// operations are empty slots that a concrete source (TMariaDBDataSource) fills.
//
// Ownership: a source belongs to its owner component (oParent) or, without one, to whoever
// made it. Datasets belong to their owner; the registry and aDataSet hold plain pointers
// that the unbinding steps (Destroy, DelDataSet, a dataset's destructor) clear.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Component.h"
#include "core/Value.h"
#include "data/dataset/ColumnInfo.h"
#include "data/dataset/Outcome.h"
#include "errors/Error.h"

namespace velmor {

class TDataSet;
class TRecords;

// What tells whether a table changed on the server between two looks at it: the time of
// its last change, to the second, and the rows the server's other connections have
// written, counted on one connection. A mark taken within a second of the change cannot
// tell by the time alone whether another change follows in that second; the count tells
// it then.
struct TableMark {
  std::string cChanged;     // the table's last change ("none"); "" when unknown
  bool lRecent{false};      // taken within a second of that change
  std::string cOthers;      // rows written on the server by connections other than this one
  std::string cConnection;  // the server and connection cOthers was counted on
};

// How long a statement waits for the server before OnWait tells the user, in milliseconds.
inline constexpr int kWaitNoticeMs = 500;

// A result set being read in steps, as SQLPrepare hands it out; 0 is none.
using ResultHandle = std::int64_t;

class TDataSource : public TComponent {
 public:
  // Made and registered in one step; OnCreate fires from Create().
  explicit TDataSource(std::string cConnect = {});
  // The Destroy steps, if End or Destroy did not run them already.
  ~TDataSource() override;
  std::string ClassName() const override { return "TDATASOURCE"; }

  // --- Life cycle ---------------------------------------------------------------------
  // Fires OnCreate; a second call does nothing.
  void Create();
  // Disconnects; destroys every registered dataset with the same lEnd (in data debug mode
  // only logs "Object ... not destroyed correctly." and unbinds it); leaves the registry.
  virtual void Destroy(bool lEnd = false);
  // Destroy(true); a source with an owner is then released by it (gone on return).
  void End();

  // --- Properties ---------------------------------------------------------------------
  const std::string& cConnect() const { return connect_; }
  void SetConnect(std::string cConnect) { connect_ = std::move(cConnect); }
  int nTimeOut{30};  // seconds
  bool lAbortOnErrors{false};
  bool lDisplayErrors{true};
  bool lUseDictionary{false};  // kept; not used
  bool lConnected() const { return connected_; }

  // --- Events (the sender comes first) ------------------------------------------------
  using Event = std::function<void(TDataSource* oSender)>;
  Event OnCreate, OnConnect, OnConnected, OnDisconnect, OnDisconnected;
  // Fired with true once a statement has waited half a second (kWaitNoticeMs) for the
  // server, and with false when that statement ends. The handler must not run statements.
  std::function<void(TDataSource* oSender, bool lWaiting)> OnWait;
  // Fired with the run-time error made while lAbortOnErrors is on; a logical false
  // answer keeps the error from the run-time error handler.
  std::function<Value(TDataSource* oSender, TError& oError, TDataSet* oDataSet)> OnError;

  // --- Connection and statements (slots) ----------------------------------------------
  // The generic source only fires OnConnect, becomes connected and fires OnConnected.
  [[nodiscard]] virtual bool Connect();
  virtual void Disconnect();
  // Runs one statement; its rows (arrays of values) go into *aRows and the column names
  // into *aNames when those are given. cErrorText, when not empty, stands for the
  // statement in an error report.
  [[nodiscard]] virtual bool Execute(std::string_view cSql, std::string_view cErrorText = {},
                                     Value* aRows = nullptr, Value* aNames = nullptr);
  [[nodiscard]] virtual bool Execute2(std::string_view cSql, const Value& aParams,
                                      std::string_view cErrorText = {});
  [[nodiscard]] virtual ResultHandle SQLPrepare(std::string_view cSql,
                                                std::string_view cErrorText = {});
  // 0: nRows rows were appended and more may follow; -1: the result is exhausted; else
  // the client library's error number.
  virtual int SQLGetRows(ResultHandle hResult, Value& aRows, int nRows = 1);
  virtual Value GetColumnNames(ResultHandle hResult);
  virtual std::vector<ColumnInfo> GetColumns(ResultHandle hResult);
  virtual int SQLFinalize(ResultHandle hResult);
  virtual std::int64_t LastInsertId();
  // The step between the keys that one INSERT of several rows takes from an AUTO_INCREMENT
  // counter, when the server hands out a statement's keys in one unbroken run (so they are
  // LastInsertId, + step, + 2 steps...); 0 when it does not promise that or cannot be
  // asked. The generic source has no counter: 0.
  virtual std::int64_t InsertKeyStep() { return 0; }
  // A result is being read on the connection: no other statement may start until it ends
  // (a handler run while rows are read must not send one).
  virtual bool lReading() const { return false; }
  // A statement is under way on the connection: sent and not yet answered, or its rows
  // not yet all read. A statement asked for meanwhile (by a handler run while rows are
  // read, or a timer) fails unsent, so the connection never carries two at once; only
  // when rows are waiting between their blocks (lRowsArriving) does the statement go out,
  // after the dataset reading them took the rest.
  virtual bool lInStatement() const { return false; }
  // A dataset's rows are still arriving, and nothing is being sent or read right now: the
  // window may act (a statement it asks for waits for the rest of the rows).
  virtual bool lRowsArriving() const { return false; }
  // What the server made of the last statement (kDone after one it confirmed).
  const CommandOutcome& LastOutcome() const { return outcome_; }

  // Built on Execute.
  // First column of the first row when the statement succeeded, gave a row with a column
  // and that value is not SQL NULL; else xDefault.
  Value QueryValue(std::string_view cSql, const Value& xDefault = Value());
  // The first row; without one aDefault when given (not NIL), else an empty array.
  Value QueryRow(std::string_view cSql, Value* aNames = nullptr, const Value& aDefault = Value());
  // All rows; an empty array when there are none or the statement failed.
  Value QueryArray(std::string_view cSql, Value* aNames = nullptr);

  // --- Named operations: what the program asks of a server in its own words -------------
  // The sources of a dialect answer them; the generic source knows none (empty answers).
  // The code the next row added to cTable gets, NIL when the server does not tell.
  virtual Value NextCode(std::string_view cTable);
  // The table's change mark now (see TableMark); an unknown mark (cChanged "") when the
  // server cannot be asked.
  virtual TableMark ChangeMarkOf(std::string_view cTable);
  // The statement that adds the rows cRows ("(...),(...)", values as SQL literals) to the
  // columns aColumns of cTable; with aReplaced, a row whose key is stored replaces those
  // columns of that row instead. "" when the source cannot replace that way.
  virtual std::string InsertRowsText(std::string_view cTable,
                                     const std::vector<std::string>& aColumns,
                                     std::string_view cRows,
                                     const std::vector<std::string>& aReplaced = {}) const;
  // The clause that, put after an InsertRowsText statement without replacing, makes the
  // server answer each added row's cColumn in a row of its own, in the order the rows were
  // given; "" when the source cannot.
  virtual std::string ReturnedText(std::string_view cColumn) const;
  // Whether the current database holds a table of that name (false when it cannot tell).
  virtual bool HasTable(std::string_view cTable);
  // A literal of the UTF-8 text cText that the server takes as UTF-8 whatever the
  // connection's character set; "" when the source cannot write one.
  virtual std::string Utf8Literal(std::string_view cText) const;
  // An expression that gives the UTF-8 bytes of the text column cColumn unconverted;
  // "" when the source cannot.
  virtual std::string Utf8Column(std::string_view cColumn) const;
  // An expression that gives the text expression cExpr with every character but the digits
  // 0-9 left out ("(11) 3333-4444" gives "1133334444"); "" when the source cannot.
  virtual std::string DigitsOnly(std::string_view cExpr) const;

  // --- Datasets and processes ---------------------------------------------------------
  // A new dataset of this source (none for an empty name). A given cProcess becomes the
  // shared process tag first. Connects when not connected.
  TDataSet* NewDataSet(std::string_view cName, std::string_view cProcess = {});
  // The SQL datasets and the record store; answered by sources that have them.
  virtual TDataSet* Table(std::string_view cTableName, std::string_view cProcess = {});
  virtual TDataSet* Query(std::string_view cSelect, std::string_view cProcess = {});
  virtual TDataSet* QueryReport(std::string_view cSelect, std::string_view cProcess = {});
  virtual std::unique_ptr<TRecords> GetRecords(TDataSet* oDataSet, bool lIsTable);

  void AddDataSet(TDataSet* oDataSet);
  // With lEnd the dataset is ended (which unregisters it), else only unregistered.
  // Answers whether it was registered.
  bool DelDataSet(TDataSet* oDataSet, bool lEnd = true);
  // The first registered dataset (of process cProcess when given) whose name contains
  // cName or whose alias equals it, upper-cased comparisons; nullptr when none.
  TDataSet* GetDataSet(std::string_view cName, std::string_view cProcess = {}) const;
  const std::vector<TDataSet*>& aDataSet() const { return dataSets_; }

  // The process tag new datasets receive (upper-cased); one value for all sources.
  static const std::string& cProcess();
  static void NewProcess(std::string_view cProcess);
  // Opens every dataset of the process (default: the shared one); false at the first that
  // fails.
  [[nodiscard]] bool OpenProcess(std::string_view cProcess = {});
  void CloseProcess(std::string_view cProcess = {});
  // Ends every dataset of the process; answers how many.
  int DelProcess(std::string_view cProcess = {});
  int EndProcess(std::string_view cProcess = {}) { return DelProcess(cProcess); }

  // Hooks a dataset calls around its opening.
  virtual void OnOpen(TDataSet*) {}
  virtual void OnOpened(TDataSet*) {}

  // --- SQL text -----------------------------------------------------------------------
  // Parameter substitution (see SubstituteSqlParams in data/dataset/SqlText.h). When the first
  // value is an array, its elements are the values.
  std::string BuildSQLSt(std::string_view cSql, std::span<const Value> aValues = {}) const;
  std::string BuildSQLSt(std::string_view cSql, std::initializer_list<Value> aValues) const;
  static std::string StrSql(const Value& cInput);
  // YYYY-MM-DD.
  virtual std::string DToSql(const Value& dDate) const;
  // "NULL" for the empty value, else YYYY-MM-DD HH:MM:SS; no quotes.
  virtual std::string GetDateSql(const Value& tDateTime) const;

  // --- Errors -------------------------------------------------------------------------
  // Records one error and reports it: a message box titled "Quintor: DataControls error"
  // when this source's or the dataset's lDisplayErrors is on, else the debug log; with
  // lAbortOnErrors also a run-time error. lQuiet only records it.
  void NewError(std::string_view cMessage, long long nCode = 0, TDataSet* oDataSet = nullptr,
                std::string_view cOperation = {}, bool lQuiet = false);
  bool IsError() const { return errors_.Len() > 0; }
  // Description of the newest entry, or "".
  std::string LastError() const;
  void DelErrors() { errors_.Resize(0); }
  // The entries: arrays of {operation text, description, number, trace text}.
  const Value& GetErrors() const { return errors_; }
  // All entries in the error list window, or the "no errors" box.
  void ShowErrorList(std::string_view cListTitle = {}) const;
  // All entries as one report, shown or logged like NewError's; answers its text.
  std::string ShowMasiveError(TDataSet* oDataSet = nullptr);

 protected:
  void SetConnectedState(bool lConnected) { connected_ = lConnected; }
  void SetOutcome(CommandOutcome oOutcome) { outcome_ = std::move(oOutcome); }
  void Fire(const Event& event) {
    if (event) event(this);
  }
  // The owner new datasets get: this source's owner, or the source itself.
  TComponent* DataSetOwner() { return oParent() != nullptr ? oParent() : this; }

 private:
  void Teardown(bool lEnd);
  void Report(const std::string& cText, TDataSet* oDataSet) const;
  void Abort(std::string_view cMessage, long long nCode, std::string_view cOperation,
             TDataSet* oDataSet);
  std::vector<TDataSet*> DataSetsOf(std::string_view cProcess) const;

  std::string connect_;
  bool connected_{false};
  bool created_{false};
  bool destroyed_{false};
  std::vector<TDataSet*> dataSets_;
  Value errors_{Value::NewArray()};
  CommandOutcome outcome_;
};

// The registry: every data source made and not yet destroyed, in creation order.
std::vector<TDataSource*>& DataSources();
// Installs aNew as the registry and answers the previous one.
std::vector<TDataSource*> DataSources(std::vector<TDataSource*> aNew);
// The end of the event loop: last source first, each one ended; in data debug mode a
// warning box first names the open datasets a source still has.
void DataSourceExitProc();
// Ends every registered source, last first.
void DataSourceCloseAll();

// Data debug mode: leftover datasets are reported instead of being destroyed. Off unless
// set.
bool DataDebugMode();
void SetDataDebugMode(bool lOn);

}  // namespace velmor
