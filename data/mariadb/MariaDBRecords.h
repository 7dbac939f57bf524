#pragma once
// The record store of the SQL datasets: it reads every row of the dataset's statement from
// the MariaDB server into memory (a static, client-side cursor), keeps the position, knows
// the table's key, and turns each change made through the dataset into one INSERT, UPDATE
// or DELETE keyed by that key. A filter is a new read; a locate and a sort are answered
// from the rows held when they can be exactly (below), else by the server.
//
// The rows are held packed, column by column (PackedRows.h); navigation, field reads and
// field writes never touch the server. The rows are a snapshot: what others change on the
// server is seen after the next read (Refresh, Sort, Filter), and a row changed through
// this store is read back by its key right after its statement.
//
// The key: an AUTO_INCREMENT column is the key on its own; else the table's primary key
// (SHOW INDEX), when all its columns are among those read; else there is none and the
// dataset is read-only.
//
// Failures answer false. The server's errors are reported by the data source; the store's
// own findings about a row (the optimistic check, a value the server changed while
// storing it) go to the dataset's NewError. A statement that CHECKSQLINJECTION rejects is
// neither sent nor reported. A read that fails leaves the rows held before it.
//
// With an event loop to come back to (Platform().runSoon) a read hands over its first
// block of rows at once and reads the rest a block at a time from the event loop, so the
// window is up and answers while they arrive; RecCount counts the rows held so far. A move
// to a row not held yet waits for it, and End for the last; a statement asked for on the
// connection (a save, a search, the next read) first takes the rest of the rows, so it
// never cuts into them and never acts on part of the list. A read that stops halfway (the
// connection lost) keeps the rows it brought, and lWhole() answers false until a read
// ends whole.
//
// What the rows held can answer exactly as the server would is answered from them
// (MariaDBRecordsHeld.cpp): a sort by columns the client compares as the server does
// (whole numbers, and texts of a one-byte collation whose weights the server gave) puts
// the rows held in that order, ties in key order; a locate of a column LIKE or = a plain
// literal walks the names held. Another locate asks the server for the first matching key
// in the order of the rows held (LIMIT 1) when that order is one the server can give.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/dataset/ColumnInfo.h"
#include "data/dataset/DataSource.h"
#include "data/dataset/Records.h"
#include "data/mariadb/PackedRows.h"
#include "data/mariadb/SqlStatement.h"

namespace velmor {

class ByteCollation;
class TMariaDBDataSource;

class TMariaDBRecords : public TPositionedRecords {
 public:
  TMariaDBRecords() = default;
  TMariaDBRecords(TDataSet* oDataSet, bool lIsTable) : TPositionedRecords(oDataSet, lIsTable) {}
  ~TMariaDBRecords() override;
  TMariaDBRecords(const TMariaDBRecords&) = delete;
  TMariaDBRecords& operator=(const TMariaDBRecords&) = delete;
  std::string ClassName() const override { return "TMARIADBRECORDS"; }

  // --- The statement's clauses (set by Open; cOrder by Sort, cFilter by Filter) -----------
  std::string cTable;  // changes are written to it
  std::string cTableAlias;
  std::string cFields;  // "" reads "*"
  std::string cFrom;
  std::string cWhere, cGroupBy, cOrder, cLimit, cOffset;
  std::string cFilter;  // extra condition; "" for none

  // --- What the first read found ----------------------------------------------------------
  // The server's metadata of the columns as read (none until the first read after each
  // open); aStruct holds the description derived from it, column by column.
  const std::vector<ColumnInfo>& aColumns() const { return columns_; }
  int FCount() const { return static_cast<int>(columns_.size()); }
  // Names and column numbers (1-based) of the key; empty for none (read-only).
  const std::vector<std::string>& aPrimaryKey() const { return primaryKey_; }
  const std::vector<int>& aPKFields() const { return pkFields_; }

  // --- Rows and search state ----------------------------------------------------------------
  // The new row while appending: the dataset's edit buffer itself.
  const Value& aRecord() const { return record_; }
  bool lOnAppend() const { return onAppend_; }
  // The answers of the last locate statement (NIL when none is kept): the keys of the
  // matching rows, or for a table without a key one 1/0 answer per row. nLocate is the row
  // of the last hit, -1 when no search can be continued.
  const Value& aLocate() const { return locate_; }
  long long nLocate() const { return locateAt_; }

  // --- Record-store operations (Records.h) ---------------------------------------------------
  // False when the data source is not connected (nothing reported). Otherwise takes the
  // dataset's statement apart and reads every row.
  [[nodiscard]] bool Open() override;
  bool Close() override;
  bool CanEdit() const override { return lIsTable; }
  bool lPlacesNewRows() const override { return !cOrder.empty(); }
  int FieldCount() const override { return FCount(); }
  Value FieldGet(int nField, bool lStored = false) override;
  Value FieldPut(int nField, const Value& xValue) override;

  // Takes the dataset's edit buffer as the new row.
  void AddNew() override;
  // INSERT of the new row (Append) or UPDATE of the edited one (Replace). An UPDATE carries
  // the key and the values read (GuardCondition); when it matches no row, the row is read
  // again: gone, reported as rowerror::kGone; holding what this edit writes, saved; else
  // reported as rowerror::kChanged, with the server's values taken into the row and the
  // edit buffer. Either report answers false.
  [[nodiscard]] bool Update() override;
  // Drops the new row, or writes the edit buffer back into the current row.
  void Cancel() override;
  // DELETE of the current row by its key and the values read; the row leaves the rows
  // held when the server deleted it, or when it was gone already (reported as
  // rowerror::kGone, answered true). A row changed by someone else since the read is reported as
  // rowerror::kChanged and takes the server's values. False at the end position, nothing
  // sent.
  [[nodiscard]] bool Delete() override;
  // Deletes every row given (each whole, in the column order read) by its key and the
  // values given (GuardCondition), in one transaction. A row that matches nothing rolls the
  // whole delete back and is the finding: kGone (no row with that key) or kChanged, with
  // nRow naming it. Once committed, the rows leave the rows held.
  [[nodiscard]] bool DeleteRows(const Value& aRows) override;
  // Inserts every row given with all of the table's columns, its key included, in one
  // transaction. A key that another row holds writes nothing: kRefused with
  // rowerror::kKeyTaken (nRow names the row when the server said which). Once committed,
  // the rows are read again (the row number stays); when that read fails, the rows given
  // join the rows held at their end.
  [[nodiscard]] bool InsertRows(const Value& aRows) override;
  Value RowsWithKeys(const std::vector<Value>& aKeys) override;

  // The dataset goes to the first row held, in the order of the rows held (continuing: the
  // next one), that matches cExpr (an SQL condition), with its GoTo, or to the end
  // position when there is none. A condition the rows held answer (a column LIKE or = a
  // literal, see the top) is tried on them; otherwise the server evaluates cExpr: the key
  // of the first match in the order held (LIMIT 1, when the server can give that order),
  // else the keys of all rows that match. A table without a key is searched by position
  // only under an ORDER BY over a unique column; otherwise the search is refused with a
  // report.
  [[nodiscard]] bool Locate(std::string_view cExpr, bool lContinue = false) override;
  // With cExpr the filter is replaced and the rows read again (even for the same text).
  // Answers the filter in force before. A read that fails keeps the old filter and rows.
  std::string Filter(std::optional<std::string_view> cExpr = std::nullopt) override;
  // cOrder := cExpr. The rows held are put in that order when the client can do so exactly
  // (see the top) and they have all arrived; else they are read again. False when that
  // read failed (the server refused the order, or the connection is gone); the old order
  // and rows stay then.
  [[nodiscard]] bool Sort(std::string_view cExpr) override;
  // The SQL condition of a grid's filter bar (see the .cpp for each column kind). The
  // texts the user typed reach the condition only as quoted literals.
  std::string GetFilterExp(TDataBrowse* oBrowse) override;
  void Refresh() override { static_cast<void>(QueryAll(false)); }
  void RefreshCurrent(const Value&, const Value&) override { static_cast<void>(QueryCurrent()); }
  // A new dataset of the same kind over the same rows: settings, filter, order, user fields,
  // open state and row number of this one. The caller owns it.
  std::unique_ptr<TDataSet> Clone(bool lCopy = false) override;
  // A copy of every row held, each an array of values; writing into it changes nothing
  // held.
  Value GetRows() override;
  // A copy of the current row (after Goto(nRec) when given); an empty array at the end.
  Value GetRow(std::optional<long long> nRec = std::nullopt) override;
  std::optional<long long> RowWith(int nField, const Value& xValue) override;
  // A key of one column.
  int KeyField() const override { return pkFields_.size() == 1 ? pkFields_[0] : 0; }
  CommandOutcome LastOutcome(bool lSucceeded) const override;
  std::vector<Value> KeysWith(int nField, const Value& xValue) override;

  // --- Rows still arriving (see the top of this file) ------------------------------------
  bool lReading() const override { return stream_ != nullptr; }
  bool lWhole() const override { return stream_ == nullptr && whole_; }
  bool WaitForRows() override;
  // Moves wait for the rows they reach.
  void GoBottom() override;
  void Goto(long long n) override;
  void KeyGoto(long long n) override { Goto(n); }
  long long Skip(long long n = 1) override;
  long long nSkip(long long n = 1) override;

  // --- Own operations -------------------------------------------------------------------------
  // Reads every row again (only while the dataset is open, unless lForce). The current row
  // number stays when it is still within the rows, else row 1 (0 with no rows). True when
  // the rows were read; on failure the rows held stay as they were.
  [[nodiscard]] bool QueryAll(bool lForce = false);
  // Reads the current row again by its key: into aFill when given, else over the current
  // row held. True when the server returned the row.
  [[nodiscard]] bool QueryCurrent(Value* aFill = nullptr);
  // The key condition of the current row: "column=value" for each key column joined by
  // " AND ", qualified by cTable (lUseTable) or by the table the result reports for the
  // column. The key values are those of the edit buffer while it holds the current row
  // being edited, else those of the current row.
  std::string CurrentWhere(bool lUseTable) const;
  // " AND column <=> value" for every column of cTable read that a condition can compare
  // exactly (not the key), with the values of oldRow; texts of the connection's character
  // set byte for byte. "" when none.
  std::string GuardCondition(const Value& oldRow) const;

 private:
  enum class ReadResult { Skipped, Done, Failed };
  // A read whose rows are still arriving: its result on the connection, its statement, and
  // its own stop.
  struct Stream {
    TMariaDBRecords* owner{nullptr};
    TMariaDBDataSource* source{nullptr};
    ResultHandle hResult{0};
    std::string cSql;
    unsigned closes{0};
    bool scheduled{false};  // a block is asked for from the event loop
    bool stopped{false};
  };
  // Reads one block more into the rows held; false once the read has ended.
  bool FetchBlock();
  // Reads blocks until nRows rows are held or the read ends; nothing when rows are being
  // read already (by a handler run meanwhile).
  void FetchUpTo(long long nRows);
  // The next block from the event loop.
  void ScheduleNext();
  // The read ended with SQLGetRows's answer rc.
  void EndStream(int rc);
  // Drops the rest of the rows (a new read, a close).
  void StopStream();
  // What the connection calls to have the rest taken before another statement.
  bool TakeRest();
  enum class RowRead { Failed, NoRow, Found };

  TMariaDBDataSource* Source() const;
  SqlStatementParts Parts() const;
  ReadResult Read(bool lForce);
  // False when the server could not tell (the failure reported).
  bool DiscoverPrimaryKey(TMariaDBDataSource& ds);
  // The collations of the table's columns, and their weights (CollationOf), before the
  // first read of each open.
  void LearnCollations(TMariaDBDataSource& ds);
  void FindKeyColumns(bool lReady);
  void Describe();
  void ForgetStructure();
  // Reads the row whose key values keyRow holds: into aFill, or over the current row.
  // lOwnWrite: the row was just written on this connection (no need to wait for others').
  RowRead ReadCurrent(Value* aFill, const Value& keyRow, bool lOwnWrite = false);
  std::string KeyCondition(bool lUseTable, const Value& keyRow) const;
  // The row whose values give the key of the current row (see CurrentWhere).
  Value KeyRow() const;
  [[nodiscard]] bool Append();
  [[nodiscard]] bool Replace();
  // What an UPDATE sets: its SET text, the blob parameters it sends apart, and the values
  // written as text (field number, value) for checking what the server stored.
  struct SetClause {
    std::string text;
    Value params;
    std::vector<std::pair<int, Value>> written;
  };
  SetClause ChangedFields() const;
  // With a pessimistic lock: false (and the dataset's error) when the row on the server is
  // gone or differs from the one loaded for the edit.
  bool LoadedRowIsUnchanged();
  // An UPDATE that matched no row: saved when the row already holds what was written,
  // else the row's finding (gone or changed by another desktop).
  bool UnmatchedUpdate(const SetClause& set, const Value& oldRow);
  bool PlaceOrdered(std::int64_t nNewKey);
  // After a statement that wrote values: reports the editable fields whose stored values
  // differ from those written (the server cut or converted them).
  void CheckStored(const std::vector<std::pair<int, Value>>& aWritten, const Value& aStored);
  // Records a finding about the current row (rowerror) for the dataset; shown only when
  // the data source shows its errors, else logged.
  void RowFinding(const char* cMessage, long long nCode);
  // Forgets what the last command found; then, right after its statement, keeps what the
  // server made of that statement (LastOutcome answers from both).
  void BeginCommand();
  void Sent(const TMariaDBDataSource& ds);
  // Sent, for a statement of a transaction before its COMMIT.
  void SentInTransaction(const TMariaDBDataSource& ds);
  // A transaction that cannot go on is rolled back, unless the connection went with it.
  static void EndTransaction(TMariaDBDataSource& ds);
  // The rows given leave the rows held (found by their keys).
  void DropHeld(const Value& aRows);
  // The finding of an insert whose key xKey (NIL: not known which) another row holds.
  void KeyTaken(const Value& aRows, const Value& xKey);
  bool HasRow() const {
    return pos_.HasRow() && static_cast<std::size_t>(pos_.Recno()) <= rows_.Rows();
  }
  // The current row, counted from 0 as the rows held count it.
  std::size_t CurrentIndex() const { return static_cast<std::size_t>(pos_.Recno()) - 1; }
  bool KeyIsAutoIncrement() const;
  // Locate: runs the search statement into locate_ and the key sets; false when it failed
  // or was refused.
  bool Evaluate(TMariaDBDataSource& ds, std::string_view cExpr);
  // The first row after nAfter whose answer is a hit; 0 for none.
  long long NextHit(long long nAfter) const;
  std::string KeyColumns() const;
  bool IntegerKey() const;
  // The key of a search answer, and of row nRow held (from 0), as one text each.
  std::string AnswerKeyText(const Value& aAnswer) const;
  std::string RowKeyText(std::size_t nRow) const;
  // The read and the search statement give the rows in the same order.
  bool PositionalOrderIsFixed() const;
  // The rows held changed in number or order: a locate continues from a new evaluation.
  void RowsChanged();

  // --- Answers from the rows held (MariaDBRecordsHeld.cpp) --------------------------------
  // One term of an order: a column (from 0), its direction, and for a text its collation.
  struct HeldTerm {
    std::size_t column{0};
    bool descending{false};
    std::shared_ptr<const ByteCollation> collation;  // none: whole numbers
  };
  // A condition the rows held answer: column LIKE pattern, or column = text.
  struct HeldCondition {
    std::size_t column{0};
    bool like{false};
    std::string text;
    std::shared_ptr<const ByteCollation> collation;
  };
  // Column nColumn (from 0) as the client can compare it: its collation for a text, none
  // (and lNumber) for whole numbers; false when only the server can.
  bool ClientComparable(std::size_t nColumn, std::shared_ptr<const ByteCollation>& oCollation,
                        bool& lNumber);
  // The column cName names, when the rows held carry it as the table's column; none else.
  std::optional<std::size_t> HeldColumn(std::string_view cName) const;
  // The terms of an order text when the rows held can be put in it exactly, ties then in
  // key order; none otherwise.
  std::optional<std::vector<HeldTerm>> HeldTerms(std::string_view cExpr);
  std::optional<HeldCondition> ConditionOnHeld(std::string_view cExpr);
  // The search statement for cExpr is one CHECKSQLINJECTION refuses.
  bool RefusedByGuard(std::string_view cExpr) const;
  // Sort from the rows held: NotHeld when they cannot give cExpr's order, Failed when the
  // server refused it (reported); nothing changed then.
  enum class HeldSort { NotHeld, Sorted, Failed };
  HeldSort SortHeld(std::string_view cExpr);
  // The server takes a statement over the rows read with cClauses after their condition
  // (the table and its columns are still there, the connection answers) without reading
  // a row: an answer from the rows held stands where the server's would.
  bool ServerAccepts(TMariaDBDataSource& ds, std::string_view cCondition, std::string_view cOrder);
  // The first row after nAfter whose held values meet c (waiting for rows still arriving),
  // 0 for none; none when the rows held cannot tell.
  std::optional<long long> ScanHeld(const HeldCondition& c, long long nAfter);
  // The first match of cExpr in the order of the rows held as the server finds it with
  // LIMIT 1: its row, 0 for none, -1 when the statement failed or was refused; none when
  // the order held is not one the server gives or the key found is not held.
  std::optional<long long> LimitedLocate(TMariaDBDataSource& ds, std::string_view cExpr);
  // The order the rows held are in (then the key): cOrder's, or without one the key's or a
  // column's, as found in the rows held once they have all arrived; none when they are in
  // no order the server can give.
  const std::vector<HeldTerm>* HeldOrder();
  // The ORDER BY text of an order of the rows held.
  std::string OrderText(const std::vector<HeldTerm>& aTerms) const;
  // The first row after nAfter meeting c, found through the order of the rows held when
  // they are ordered by c's column: none when they are not.
  std::optional<long long> SeekHeld(const HeldCondition& c, long long nAfter);
  // The row (from 1) holding integer key nKey; 0 when none does.
  long long RowOfKey(std::int64_t nKey);
  // -1, 0, 1: rows a and b (from 0) in the order of terms, then of the key.
  int CompareHeld(const std::vector<HeldTerm>& aTerms, std::size_t a, std::size_t b) const;

  // The dataset's statement as it was analysed, and whether it could be.
  std::string statement_;
  bool analysed_{false};
  PackedRows rows_;
  std::vector<ColumnInfo> columns_;
  bool structured_{false};
  bool grouped_{false};
  std::vector<std::string> primaryKey_;
  std::vector<int> pkFields_;
  Value record_;
  bool onAppend_{false};
  Value locate_;
  long long locateAt_{-1};
  // The keys that matched the last search (integer keys, or the key texts of others).
  // Integer keys, held as a bitmap over their range when they lie close together (a
  // counter's keys do), so that testing a row costs no hashing.
  class IntegerKeys {
   public:
    void Clear();
    void Assign(const std::vector<std::int64_t>& aKeys);
    bool Contains(std::int64_t nKey) const;
    bool Empty() const { return count_ == 0; }

   private:
    std::size_t count_{0};
    std::int64_t base_{0};
    std::vector<bool> bits_;
    std::unordered_set<std::int64_t> sparse_;
  };
  IntegerKeys matches_;
  std::unordered_set<std::string> matchTexts_;
  // A read is in progress (pending messages are let through between its batches): a read
  // asked for meanwhile is refused instead of starting a second result on the connection.
  bool reading_{false};
  // Rows are being read in blocks while a command waits for them.
  bool waiting_{false};
  std::shared_ptr<Stream> stream_;
  // The last read ended with all its rows.
  bool whole_{true};
  // Counts Close calls, so a read that a handler's Close overtook drops its rows.
  unsigned closes_{0};
  // The last command's finding about its row (gone, changed), and what the server made of
  // its own statement (none: it never sent one).
  std::optional<CommandOutcome> finding_;
  std::optional<CommandOutcome> sent_;
  // The last Locate had the server's answer (found or not).
  bool answered_{false};
  // How the last locate found its row, and the condition it evaluated: a continuation goes
  // on the same way (after the rows held changed, a new evaluation).
  enum class Search { None, Answers, Scan, Limited };
  Search search_{Search::None};
  std::string searchExpr_;
  // The table's columns and their collations (LearnCollations), and those of the columns
  // read, matched to them by name once asked for.
  std::vector<std::pair<std::string, std::string>> tableCollations_;
  bool collationsAsked_{false};
  std::vector<std::string> columnCollations_;
  // The order the rows held were found in (or put in) at generation orderSeenAt_ of the
  // rows, under cOrder heldOrder_: orderTerms_, none when they are in none.
  std::uint64_t orderSeenAt_{0};
  std::string heldOrder_;
  std::optional<std::vector<HeldTerm>> orderTerms_;
  // Integer key -> row (from 1; 0 for none) at generation keysSeenAt_: dense over
  // [keyBase_, ...] when the keys lie close together, else in keyRows_.
  std::uint64_t keysSeenAt_{0};
  std::int64_t keyBase_{0};
  std::vector<std::uint32_t> keyDense_;
  std::unordered_map<std::int64_t, std::uint32_t> keyRows_;
};

}  // namespace velmor
