#include "data/mariadb/MariaDBRecords.h"

// Opening and reading, the rows' values, the key of the current row, and cloning. The
// changes are in MariaDBRecordsEdit.cpp, the searches, filters and orders in
// MariaDBRecordsSearch.cpp.

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/Platform.h"
#include "core/ScopedValue.h"
#include "data/dataset/DataField.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/SqlText.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "data/mariadb/MariaDBRecordsText.h"
#include "data/mariadb/SqlTable.h"
#include "errors/ErrorSys.h"

namespace velmor {

using sqlrecords::BareTable;
using sqlrecords::SameName;

namespace {

// Rows are read this many at a time; pending window messages go through between batches.
// The first block is what a read hands over at once: many screenfuls.
constexpr int kBatch = 1024;

}  // namespace

// --- Data source and statement -------------------------------------------------------------------

TMariaDBDataSource* TMariaDBRecords::Source() const {
  TDataSource* source = oDataSet != nullptr ? oDataSet->oDataSource() : oDataSource();
  return dynamic_cast<TMariaDBDataSource*>(source);
}

SqlStatementParts TMariaDBRecords::Parts() const {
  SqlStatementParts p;
  p.lAnalysed = analysed_;
  p.cTable = cTable;
  p.cTableAlias = cTableAlias;
  p.cFields = cFields;
  p.cFrom = cFrom;
  p.cWhere = cWhere;
  p.cGroupBy = cGroupBy;
  p.cOrder = cOrder;
  p.cLimit = cLimit;
  p.cOffset = cOffset;
  return p;
}

// --- Opening and reading ---------------------------------------------------------------------

bool TMariaDBRecords::Open() {
  TMariaDBDataSource* ds = Source();
  if (ds == nullptr || oDataSet == nullptr || !ds->lConnected()) return false;
  statement_ = oDataSet->BuildSQLSt();
  // NOTE: analysed whatever the dataset's cursor type: without its parts a forward-only
  // dataset could not be read at all.
  const SqlStatementParts p = AnalyseStatement(statement_, lIsTable);
  analysed_ = p.lAnalysed;
  cTable = p.cTable;
  cTableAlias = p.cTableAlias;
  cFields = p.cFields;
  cFrom = p.cFrom;
  cWhere = p.cWhere;
  cGroupBy = p.cGroupBy;
  cOrder = p.cOrder;
  cLimit = p.cLimit;
  cOffset = p.cOffset;
  if (p.nLimit.has_value()) oDataSet->nMaxRecords = *p.nLimit;
  if (p.lGrouped()) oDataSet->lReadOnly = true;
  return QueryAll(true);
}

TMariaDBRecords::~TMariaDBRecords() {
  StopStream();
}

bool TMariaDBRecords::Close() {
  ++closes_;
  StopStream();
  whole_ = true;
  rows_ = PackedRows();
  ForgetStructure();
  pos_.Reset();
  onAppend_ = false;
  record_ = Value();
  locate_ = Value();
  locateAt_ = -1;
  search_ = Search::None;
  return true;
}

void TMariaDBRecords::ForgetStructure() {
  columns_.clear();
  structured_ = false;
  grouped_ = false;
  aStruct.clear();
  primaryKey_.clear();
  pkFields_.clear();
  collationsAsked_ = false;
  columnCollations_.clear();
  tableCollations_.clear();
}

bool TMariaDBRecords::QueryAll(bool lForce) {
  return Read(lForce) == ReadResult::Done;
}

TMariaDBRecords::ReadResult TMariaDBRecords::Read(bool lForce) {
  TMariaDBDataSource* ds = Source();
  // NOTE: a read asked for while one is in progress (from a handler run between batches)
  // would start a second result on the connection and cut the first one short.
  if (ds == nullptr || oDataSet == nullptr || reading_) return ReadResult::Failed;
  const SqlStatementParts parts = Parts();
  const bool ready = parts.lReady();
  if (ds->lAllowProcessMessages) ProcessPaintAndTimers();
  if (!oDataSet->lOpen() && !lForce) return ReadResult::Skipped;
  // NOTE: a read asked for while waiting for rows (a handler run between blocks) is
  // refused like one asked for while they are read.
  if (waiting_) return ReadResult::Failed;
  // The rows still arriving of the last read are replaced by this one's.
  StopStream();
  ScopedValue reading(reading_, true);
  const unsigned closes = closes_;
  const long long recno = Recno();

  std::string sql;
  if (ready) {
    sql = SelectText(parts, cFilter, oDataSet->nMaxRecords);
  } else {
    sql = statement_;
    oDataSet->lReadOnly = true;
  }
  if (CHECKSQLINJECTION(sql)) return ReadResult::Failed;

  const bool first = !structured_;
  if (first && ready && !cTable.empty() && DiscoverPrimaryKey(*ds)) LearnCollations(*ds);
  BeginCommand();
  const ResultHandle h = ds->SQLPrepare(sql);
  if (h == 0) {
    if (first) ForgetStructure();
    Sent(*ds);
    return ReadResult::Failed;
  }
  if (first) {
    columns_ = ds->GetColumns(h);
    structured_ = true;
    grouped_ = parts.lGrouped();
    FindKeyColumns(ready);
    Describe();
  }

  // NOTE: the rows go into new rows, so that a read that fails leaves the rows held.
  PackedRows rows;
  const bool inBlocks = ds->lAllowProcessMessages && static_cast<bool>(Platform().runSoon);
  int rc = 0;
  for (;;) {
    rc = ds->SQLGetRows(h, rows, kBatch);
    if (rc != 0 || inBlocks) break;
    if (ds->lAllowProcessMessages) ProcessPaintAndTimers();
  }
  if (rc == 0 && ds->lConnected() && closes == closes_) {
    // More rows to come: the first block is the rows held now, the rest follows from the
    // event loop.
    sent_ = CommandOutcome{};
    whole_ = false;
    rows_ = std::move(rows);
    const long long n = static_cast<long long>(rows_.Rows());
    pos_.SetRows(n, recno != 0 && recno <= n ? recno : (n > 0 ? 1 : 0));
    RowsChanged();
    stream_ = std::make_shared<Stream>(Stream{this, ds, h, sql, closes_});
    ds->SetRowsTaker(h, [weak = std::weak_ptr<Stream>(stream_)] {
      const std::shared_ptr<Stream> s = weak.lock();
      return s != nullptr && !s->stopped && s->owner->TakeRest();
    });
    ScheduleNext();
    return ReadResult::Done;
  }
  static_cast<void>(ds->SQLFinalize(h));
  // A connection that went away (or was closed by a handler) while the rows came in ends
  // the read early; those rows are not the statement's rows.
  const bool cut = rc > 0 || !ds->lConnected() || closes != closes_;
  if (cut) {
    if (rc > 0) ds->CheckError(sql);
    if (first && closes == closes_) ForgetStructure();
    Sent(*ds);
    // NOTE: a read cut short is never the rows' whole answer, even where the connection
    // itself reported nothing (a handler closed it).
    if (sent_->lDone()) sent_ = CommandOutcome{Outcome::kFailed, "The rows were not all read", -1};
    return ReadResult::Failed;
  }
  sent_ = CommandOutcome{};
  whole_ = true;
  rows_ = std::move(rows);
  const long long n = static_cast<long long>(rows_.Rows());
  pos_.SetRows(n, recno != 0 && recno <= n ? recno : (n > 0 ? 1 : 0));
  RowsChanged();
  return ReadResult::Done;
}

// --- Rows still arriving -------------------------------------------------------------------

void TMariaDBRecords::ScheduleNext() {
  if (!stream_ || stream_->scheduled || !Platform().runSoon) return;
  stream_->scheduled = true;
  Platform().runSoon([weak = std::weak_ptr<Stream>(stream_)] {
    const std::shared_ptr<Stream> s = weak.lock();
    if (s == nullptr || s->stopped) return;
    s->scheduled = false;
    TMariaDBRecords& me = *s->owner;
    // A command waiting for the rows reads them itself, and asks again when it is done.
    if (me.stream_ != s || me.reading_ || me.waiting_) return;
    if (me.FetchBlock()) me.ScheduleNext();
  });
}

bool TMariaDBRecords::FetchBlock() {
  const std::shared_ptr<Stream> s = stream_;
  if (s == nullptr) return false;
  TMariaDBDataSource* ds = s->source;
  int rc = 0;
  {
    ScopedValue reading(reading_, true);
    // NOTE: nothing is let through in the middle of a block: a block is short, and the
    // window runs between blocks.
    ScopedValue allow(ds->lAllowProcessMessages, false);
    rc = ds->SQLGetRows(s->hResult, rows_, kBatch);
  }
  pos_.RowsAdded(static_cast<long long>(rows_.Rows()));
  if (rc != 0) EndStream(rc);
  if (oDataSet != nullptr) oDataSet->RowsArrived();
  return stream_ == s;
}

void TMariaDBRecords::EndStream(int rc) {
  const std::shared_ptr<Stream> s = std::move(stream_);
  TMariaDBDataSource* ds = s->source;
  static_cast<void>(ds->SQLFinalize(s->hResult));
  const bool cut = rc > 0 || !ds->lConnected() || s->closes != closes_;
  whole_ = !cut;
  if (!cut) {
    sent_ = CommandOutcome{};
    return;
  }
  if (rc > 0) ds->CheckError(s->cSql);
  Sent(*ds);
  // NOTE: the rows held are only the first ones; nothing may take them for the whole list.
  if (sent_->lDone()) sent_ = CommandOutcome{Outcome::kFailed, "The rows were not all read", -1};
}

void TMariaDBRecords::StopStream() {
  if (!stream_) return;
  const std::shared_ptr<Stream> s = std::move(stream_);
  s->stopped = true;
  whole_ = false;
  static_cast<void>(s->source->SQLFinalize(s->hResult));
}

void TMariaDBRecords::FetchUpTo(long long nRows) {
  if (!stream_ || reading_ || waiting_ || static_cast<long long>(rows_.Rows()) >= nRows) return;
  {
    ScopedValue waiting(waiting_, true);
    std::optional<BusyScope> busy;
    if (nRows - static_cast<long long>(rows_.Rows()) > kBatch) busy.emplace();
    const bool letThrough = stream_->source->lAllowProcessMessages;
    while (stream_ && static_cast<long long>(rows_.Rows()) < nRows) {
      if (!FetchBlock()) break;
      // The window repaints between blocks: the count, the status bar, the wait cursor.
      if (letThrough) ProcessPaintAndTimers();
    }
  }
  ScheduleNext();
}

bool TMariaDBRecords::TakeRest() {
  if (reading_ || waiting_) return false;
  FetchUpTo(LLONG_MAX);
  return stream_ == nullptr;
}

bool TMariaDBRecords::WaitForRows() {
  FetchUpTo(LLONG_MAX);
  return lWhole();
}

void TMariaDBRecords::GoBottom() {
  FetchUpTo(LLONG_MAX);
  pos_.GoBottom();
}

void TMariaDBRecords::Goto(long long n) {
  FetchUpTo(n);
  pos_.Goto(n);
}

long long TMariaDBRecords::Skip(long long n) {
  if (n > 0) FetchUpTo(pos_.Recno() + n);
  return pos_.Skip(n);
}

long long TMariaDBRecords::nSkip(long long n) {
  if (n > 0) FetchUpTo(pos_.Recno() + n);
  return pos_.nSkip(n);
}

bool TMariaDBRecords::DiscoverPrimaryKey(TMariaDBDataSource& ds) {
  primaryKey_.clear();
  try {
    Value rows;
    if (!ds.Execute("SHOW INDEX FROM " + cTable, {}, &rows)) return false;
    for (std::size_t i = 1; i <= rows.Len(); ++i) {
      const Value& row = rows[i];
      if (row[3].AsText() == "PRIMARY") primaryKey_.push_back(row[5].Text());
    }
    return true;
  } catch (const ErrorBreak&) {
    // NOTE: a break chosen for a failed key lookup only costs the key (the dataset is then
    // read-only); the rows can still be read.
    primaryKey_.clear();
  }
  return false;
}

void TMariaDBRecords::LearnCollations(TMariaDBDataSource& ds) {
  tableCollations_.clear();
  try {
    // Field, Type, Collation, ...: a binary column has none.
    Value rows = Value::NewArray();
    if (!ds.Execute("SHOW FULL COLUMNS FROM " + cTable, {}, &rows)) return;
    for (std::size_t i = 1; i <= rows.Len(); ++i) {
      const Value& row = rows[i];
      if (row.Len() < 3 || !row[3].IsText()) continue;
      tableCollations_.emplace_back(row[1].Text(), row[3].Text());
      // NOTE: asked now, before the rows come: a statement asked for while they arrive
      // would first wait for the last of them.
      static_cast<void>(ds.CollationOf(row[3].AsText()));
    }
  } catch (const ErrorBreak&) {
    // Without them the rows are sorted and searched by the server, as always.
    tableCollations_.clear();
  }
}

void TMariaDBRecords::FindKeyColumns(bool lReady) {
  pkFields_.clear();
  if (!lReady) return;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if ((columns_[i].nFlags & columnflag::kAutoIncrement) != 0) {
      primaryKey_ = {columns_[i].cName};
      pkFields_ = {static_cast<int>(i) + 1};
    }
  }
  if (pkFields_.empty() && !primaryKey_.empty()) {
    for (const std::string& name : primaryKey_) {
      const auto it = std::find_if(columns_.begin(), columns_.end(), [&name](const ColumnInfo& c) {
        return SameName(c.cName, name);
      });
      if (it == columns_.end()) {
        primaryKey_.clear();
        pkFields_.clear();
        break;
      }
      pkFields_.push_back(static_cast<int>(it - columns_.begin()) + 1);
    }
  }
  // NOTE: a grouped statement stays read-only even when its rows carry a key: a grouped
  // row stands for many rows of the table.
  oDataSet->lReadOnly = pkFields_.empty() || grouped_;
}

void TMariaDBRecords::Describe() {
  aStruct.clear();
  const std::string table = BareTable(cTable);
  for (const ColumnInfo& c : columns_) {
    const SqlColumnType type = ColumnTypeOf(c.nType, c.nFlags);
    const int length = static_cast<int>(std::min<unsigned long>(c.nLength, INT_MAX));
    const int decimals = static_cast<int>(FixedDecimals(c.nDecimals));
    FieldDescription d;
    d.cName = c.cName;
    d.nSQLType = Value(type.cName);
    d.cType = type.cLetter;
    d.nSQLLen = length;
    d.nLen = length;
    d.nSQLDec = decimals;
    d.nDec = decimals;
    d.lAllowsNull = c.lNullable();
    d.lEditable = !table.empty() && SameName(c.cOrgTable, table);
    d.lAutoInc = c.lAutoIncrement();
    d.DefValue = d.lAutoInc ? Value() : NewRowValueOf(d.cType);
    d.lPrimaryKey = std::any_of(primaryKey_.begin(), primaryKey_.end(),
                                [&c](const std::string& k) { return SameName(k, c.cName); });
    aStruct.push_back(std::move(d));
  }
}

void TMariaDBRecords::RowsChanged() {
  // The answers of a locate follow the rows as they were; a continuation evaluates again.
  if (locateAt_ >= 0) {
    locate_ = Value();
    matches_.Clear();
    matchTexts_.clear();
    search_ = Search::None;
  }
}

// --- Values ----------------------------------------------------------------------------------

Value TMariaDBRecords::FieldGet(int nField, bool lStored) {
  if (nField < 1 || nField > FCount()) return Value();
  const auto n = static_cast<std::size_t>(nField);
  if (onAppend_ && !lStored) return n <= record_.Len() ? record_[n] : Value();
  if (!HasRow()) return Value();
  return rows_.Get(CurrentIndex(), n - 1);
}

Value TMariaDBRecords::FieldPut(int nField, const Value& xValue) {
  if (nField < 1 || nField > FCount()) return xValue;
  const auto n = static_cast<std::size_t>(nField);
  if (onAppend_) {
    if (n <= record_.Len()) record_[n] = xValue;
  } else if (HasRow()) {
    rows_.Set(CurrentIndex(), n - 1, xValue);
  }
  return xValue;
}

Value TMariaDBRecords::GetRows() {
  FetchUpTo(LLONG_MAX);
  ValueArray rows;
  rows.reserve(rows_.Rows());
  for (std::size_t i = 0; i < rows_.Rows(); ++i)
    rows.push_back(rows_.Row(i));
  return Value::ArrayOf(std::move(rows));
}

Value TMariaDBRecords::GetRow(std::optional<long long> nRec) {
  if (nRec.has_value()) Goto(*nRec);
  return HasRow() ? rows_.Row(CurrentIndex()) : Value::NewArray();
}

std::optional<long long> TMariaDBRecords::RowWith(int nField, const Value& xValue) {
  if (nField < 1 || static_cast<std::size_t>(nField) > rows_.Columns()) return std::nullopt;
  const auto column = static_cast<std::size_t>(nField) - 1;
  // NOTE: the first row holding the value is found in the rows held as soon as it has
  // arrived; only a value not among them waits for more.
  std::optional<BusyScope> busy;
  std::size_t i = 0;
  // A plain whole number is compared with a column of them in place (a key among a million).
  const bool wholeNumbers = xValue.IsInteger();
  for (;;) {
    const PackedRows::Kind kind = rows_.KindOf(column);
    if (wholeNumbers &&
        (kind == PackedRows::Kind::Integer32 || kind == PackedRows::Kind::Integer64)) {
      const std::int64_t wanted = xValue.AsInteger();
      std::int64_t held = 0;
      for (; i < rows_.Rows(); ++i) {
        if (rows_.IntegerAt(i, column, held) && held == wanted)
          return static_cast<long long>(i) + 1;
      }
    }
    for (; i < rows_.Rows(); ++i) {
      if (rows_.Get(i, column) == xValue) return static_cast<long long>(i) + 1;
    }
    if (!stream_ || reading_ || waiting_) return std::nullopt;
    if (!busy) busy.emplace();
    FetchUpTo(static_cast<long long>(rows_.Rows()) + 1);
    if (rows_.Rows() == i) return std::nullopt;
  }
}

std::vector<Value> TMariaDBRecords::KeysWith(int nField, const Value& xValue) {
  FetchUpTo(LLONG_MAX);
  std::vector<Value> keys;
  const int key = KeyField();
  if (key < 1 || nField < 1 || static_cast<std::size_t>(nField) > rows_.Columns()) return keys;
  const auto column = static_cast<std::size_t>(nField) - 1;
  const auto keyColumn = static_cast<std::size_t>(key) - 1;
  for (std::size_t i = 0; i < rows_.Rows(); ++i) {
    if (rows_.Get(i, column) == xValue) keys.push_back(rows_.Get(i, keyColumn));
  }
  return keys;
}

// --- Keys ------------------------------------------------------------------------------------

bool TMariaDBRecords::KeyIsAutoIncrement() const {
  return pkFields_.size() == 1 && (columns_[static_cast<std::size_t>(pkFields_[0]) - 1].nFlags &
                                   columnflag::kAutoIncrement) != 0;
}

Value TMariaDBRecords::KeyRow() const {
  // NOTE: the edit buffer gives the key only while it holds the current row being edited:
  // its key may be changed in place, and the buffer keeps the key the server knows. Any
  // other time the buffer belongs to another row (or to a new one not yet stored), and
  // its key would name the wrong row.
  if (oDataSet != nullptr) {
    const long long edited = oDataSet->nEditRecord();
    if (edited > 0 && edited == pos_.Recno()) return oDataSet->aRecord();
  }
  return HasRow() ? rows_.Row(CurrentIndex()) : Value();
}

std::string TMariaDBRecords::KeyCondition(bool lUseTable, const Value& keyRow) const {
  std::string out;
  for (int k : pkFields_) {
    const ColumnInfo& c = columns_[static_cast<std::size_t>(k) - 1];
    if (!out.empty()) out += " AND ";
    if (lUseTable) {
      if (!cTable.empty()) out.append(cTable).append(".");
    } else if (!c.cTable.empty()) {
      out.append(c.cTable).append(".");
    }
    // A key with no value compares with NULL and matches no row.
    const Value key =
        static_cast<std::size_t>(k) <= keyRow.Len() ? keyRow[static_cast<std::size_t>(k)] : Value();
    out.append(c.cName).append("=").append(SqlValueText(key));
  }
  return out;
}

std::string TMariaDBRecords::CurrentWhere(bool lUseTable) const {
  return KeyCondition(lUseTable, KeyRow());
}

bool TMariaDBRecords::QueryCurrent(Value* aFill) {
  return ReadCurrent(aFill, KeyRow()) == RowRead::Found;
}

TMariaDBRecords::RowRead TMariaDBRecords::ReadCurrent(Value* aFill, const Value& keyRow,
                                                      bool lOwnWrite) {
  TMariaDBDataSource* ds = Source();
  const long long n = pos_.Recno();
  if (ds == nullptr || n < 1 || n > pos_.RecCount() || cFrom.empty() ||
      static_cast<std::size_t>(n) > rows_.Rows() || pkFields_.empty()) {
    return RowRead::Failed;
  }
  const std::string sql = "SELECT " + (cFields.empty() ? std::string("*") : cFields) + " FROM " +
                          cFrom + " WHERE " + KeyCondition(false, keyRow);
  if (CHECKSQLINJECTION(sql)) return RowRead::Failed;
  Value rows;
  if (!ds->Execute(lOwnWrite ? ds->OwnWriteRead(sql) : sql, {}, &rows)) return RowRead::Failed;
  if (rows.Len() == 0) return RowRead::NoRow;
  if (aFill != nullptr) {
    *aFill = rows[1];
  } else {
    rows_.SetRow(static_cast<std::size_t>(n) - 1, rows[1]);
  }
  return RowRead::Found;
}

// --- Cloning ---------------------------------------------------------------------------------

std::unique_ptr<TDataSet> TMariaDBRecords::Clone(bool) {
  if (oDataSet == nullptr) return nullptr;
  TDataSet& me = *oDataSet;
  std::unique_ptr<TDataSet> copy;
  if (lIsTable) {
    copy = std::make_unique<TSqlTable>();
  } else {
    copy = std::make_unique<TSqlQuery>();
  }
  copy->nCursorLocation = me.nCursorLocation;
  copy->nCursorType = me.nCursorType;
  copy->nLockType = me.nLockType;
  copy->nMaxRecords = me.nMaxRecords;
  copy->lDisplayErrors = me.lDisplayErrors;
  copy->lUpdLinked = me.lUpdLinked;
  copy->lReadOnly = me.lReadOnly;
  copy->aSQLParams = Value::NewArray();
  for (std::size_t i = 1; i <= me.aSQLParams.Len(); ++i)
    copy->aSQLParams.Append(me.aSQLParams[i]);
  if (lIsTable) {
    static_cast<TSqlTable&>(*copy).Create(me.oDataSource(), me.cName, me.cProcess);
  } else {
    static_cast<TSqlQuery&>(*copy).Create(me.oDataSource(), me.cName, me.cProcess);
  }
  auto* store = dynamic_cast<TMariaDBRecords*>(copy->oRecords());
  if (store == nullptr) {
    copy->SetRecords(std::make_unique<TMariaDBRecords>(copy.get(), lIsTable));
    store = static_cast<TMariaDBRecords*>(copy->oRecords());
  }
  for (const auto& field : me.aUserFields()) {
    if (field->eKind() == TDataField::Kind::Calculated) {
      copy->AddCalcField(field->cName, field->bGetValue);
    } else {
      copy->AddUserVar(field->cName, field->GetValue());
    }
  }
  store->cFilter = cFilter;
  if (me.lOpen() && copy->Open()) {
    // NOTE: the order too, so that the same row number is the same row.
    if (!cOrder.empty() && store->cOrder != cOrder) static_cast<void>(store->Sort(cOrder));
    copy->lReadOnly = me.lReadOnly;
    copy->GoTo(Recno(), false);
  }
  return copy;
}

}  // namespace velmor
