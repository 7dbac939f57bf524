#pragma once
// The program's connection to a MariaDB server: connecting, running SQL text, reading
// result sets unbuffered into rows of values, prepared statements for long values, and
// the factory of the SQL datasets.
//
// The connection always uses TCP (so "localhost" is 127.0.0.1:3306, never the Unix
// socket) and the latin1 character set (names travel as Windows-1252 bytes), with time
// limits for connecting (10 s) and for each read and write (30 s), so a server that
// accepts but never answers ends in the usual cannot-connect or lost-connection error.
//
// A statement that waits for the server longer than half a second fires OnWait (true, and
// false when it ends), so the window can show that it waits.
//
// A lost connection (client errors 2006 and 2013) is reported like any failure; the source
// then counts as disconnected, and the next statement connects again with the current
// settings first (to the first of the servers that answers, so a cluster's next node takes
// over). NOTE: the statement that failed is never sent again, so a change can
// never be applied twice; and a transaction open at the loss is gone with it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/dataset/DataSource.h"
#include "data/mariadb/PackedRows.h"

struct st_mysql;
struct st_mysql_res;

namespace velmor {
class ByteCollation;
struct ServerAddress;
}  // namespace velmor

namespace velmor {

// The settings Connect may replace before it connects; what is not given stays.
struct ConnectArgs {
  std::optional<std::string> cHost{};
  std::optional<int> nPort{};
  std::optional<std::string> cUser{};
  std::optional<std::string> cPassword{};
  std::optional<std::string> cDatabase{};
};

// Whether a statement at tick nTick (milliseconds, 32 bits, wrapping) pings first: the
// tick has passed nNextPing, or nNextPing is still 0.
bool PingDue(std::uint32_t nTick, std::uint32_t nNextPing);

// The connection's time limits, in seconds.
inline constexpr unsigned kConnectTimeoutSeconds = 10;
inline constexpr unsigned kReadTimeoutSeconds = 30;
inline constexpr unsigned kWriteTimeoutSeconds = 30;

class TMariaDBDataSource : public TDataSource {
 public:
  TMariaDBDataSource();
  ~TMariaDBDataSource() override;
  std::string ClassName() const override { return "TMARIADBDATASOURCE"; }

  // --- Settings ---------------------------------------------------------------------
  // One server, or several separated by commas (the nodes of a cluster), each `host` or
  // `host:port` (see ServerList.h); while it names none, Connect fails without a report.
  std::string cHost;
  int nPort{3306};  // for the servers cHost names without a port
  std::string cUser;
  std::string cPassword;
  const std::string& cDatabase() const { return database_; }
  // Replaces cDatabase; on an open connection also makes it the default database (true
  // on success). False without a connection or with an empty name, reporting nothing.
  [[nodiscard]] bool SetDatabase(std::string cDatabase);
  [[nodiscard]] bool SetDatabase() { return SetDatabase(database_); }
  // Dispatch pending window messages every 256 rows read.
  bool lAllowProcessMessages{true};

  // --- State ------------------------------------------------------------------------
  // The client library's or server's number of the last error, -1 for this source's own,
  // 0 after success; and its text.
  long long nLastError{0};
  std::string cLastError;
  // Rows affected by the last successful Execute or Execute2.
  std::int64_t nAffectedRows() const { return affectedRows_; }
  // The client library's connection; nullptr while disconnected.
  st_mysql* Handle() const { return handle_.get(); }
  // Tick (see PingDue) after which the next statement pings first.
  std::uint32_t nNextPing{0};

  // --- Connection -------------------------------------------------------------------
  // Closes an open connection first (OnDisconnect, OnDisconnected), fires OnConnect,
  // applies the given settings and connects to the first of cHost's servers that accepts,
  // trying them in order. When none does, the last refusal is reported as
  // "MariaDB:Connect".
  [[nodiscard]] bool Connect() override { return Connect(ConnectArgs{}); }
  [[nodiscard]] bool Connect(const ConnectArgs& args);
  void Disconnect() override;

  // --- Statements -------------------------------------------------------------------
  // Runs one statement as text. *aRows (made an array when it is not one) receives the
  // rows of a result set, exactly those read (none for a statement without one); *aNames
  // the column names. Without aRows the rows of a result set are read and dropped, so the
  // connection is ready for the next statement. Window messages are let through every 256
  // rows; a handler that closes the connection meanwhile ends the read with a failure.
  [[nodiscard]] bool Execute(std::string_view cSql, std::string_view cErrorText = {},
                             Value* aRows = nullptr, Value* aNames = nullptr) override;
  // A server-side prepared statement: one "?" per element of aParams. Texts are bound as
  // BLOB and sent as long data in chunks of 524288 bytes; any other value is sent as
  // NULL. A count that differs is reported as "Wrong parameters number!" (-1) before
  // anything runs.
  [[nodiscard]] bool Execute2(std::string_view cSql, const Value& aParams,
                              std::string_view cErrorText = {}) override;
  // Runs a row-returning statement and keeps its result for SQLGetRows; 0 when it failed
  // (reported) or gave no result set. Without a connection 0, nothing recorded.
  [[nodiscard]] ResultHandle SQLPrepare(std::string_view cSql,
                                        std::string_view cErrorText = {}) override;
  // Appends up to nRows rows: 0 when nRows came (more may follow), -1 when the result
  // ended, else the error that ended it. A finalised or unknown handle answers -1.
  int SQLGetRows(ResultHandle hResult, Value& aRows, int nRows = 1) override;
  // The same into packed rows, with the same answers: a store that holds many rows keeps
  // them without a value per cell. Rows without columns are given the result's columns,
  // each in the form its type suggests (whole numbers, texts, other values).
  int SQLGetRows(ResultHandle hResult, PackedRows& aRows, int nRows);
  Value GetColumnNames(ResultHandle hResult) override;
  std::vector<ColumnInfo> GetColumns(ResultHandle hResult) override;
  // Releases the result (0 and unknown handles are ignored); the rest of its rows are
  // dropped. Other results are not touched.
  int SQLFinalize(ResultHandle hResult) override;
  // For the result whose rows are still coming: what takes the rest of them (and then
  // finalises it) when another statement is asked for between its reads. That statement
  // then goes out after it instead of failing unsent. fnTakeRest answers false when it
  // cannot take them now.
  void SetRowsTaker(ResultHandle hResult, std::function<bool()> fnTakeRest);
  // A result's rows are still coming but nobody is reading them at this moment (they wait
  // between two reads of SQLGetRows).
  bool lRowsArriving() const override;
  // The AUTO_INCREMENT value of the last INSERT on the connection; 0 without one.
  std::int64_t LastInsertId() override;
  // The server's auto_increment_increment while its InnoDB lock mode is 0 or 1 (a
  // statement's keys are then given together); 0 under the interleaved mode 2 (a cluster's),
  // or when the server cannot be asked.
  std::int64_t InsertKeyStep() override;
  bool lReading() const override { return reading_ != nullptr || !results_.empty(); }
  bool lInStatement() const override {
    return statements_ > 0 || reading_ != nullptr || streaming_ != 0;
  }

  // --- Named operations ---------------------------------------------------------------
  Value NextCode(std::string_view cTable) override;
  TableMark ChangeMarkOf(std::string_view cTable) override;
  std::string InsertRowsText(std::string_view cTable, const std::vector<std::string>& aColumns,
                             std::string_view cRows,
                             const std::vector<std::string>& aReplaced = {}) const override;
  std::string ReturnedText(std::string_view cColumn) const override;
  bool HasTable(std::string_view cTable) override { return File(cTable); }
  // _utf8mb4 X'...': the bytes travel as hex, so no character set on the way changes them.
  std::string Utf8Literal(std::string_view cText) const override;
  // CAST(column AS BINARY): a binary value is sent as it is stored.
  std::string Utf8Column(std::string_view cColumn) const override;
  std::string DigitsOnly(std::string_view cExpr) const override;
  // The collation named (such as a column's), as the client can compare with it
  // (ByteCollation.h): its weights asked of the server once per connection. None when it
  // is not a collation of the connection's character set, gives a byte other than one
  // weight, or the server could not tell.
  std::shared_ptr<const ByteCollation> CollationOf(std::string_view cCollation);
  // cSelect worded to read, at once, a row this connection has just written. A cluster
  // node makes every read wait until it has applied the group's earlier writes; a row of
  // its own is there already, so that wait is left out. Elsewhere cSelect as it is.
  std::string OwnWriteRead(std::string_view cSelect);

  // The server's databases ("SHOW databases").
  Value GetCatalogs();
  // "SHOW FULL TABLES", with LIKE cLike when given ("*" stands for "%"); without lViews
  // the views are left out. The names.
  Value GetTables(std::optional<std::string_view> cLike = {}, bool lViews = true);
  // False for an empty name, else whether a table or view of that name exists.
  bool File(std::string_view cTableName);
  // aColumns: one array per column {name, type, length, decimals, [default]}; a "*" in
  // the type marks a primary-key column.
  [[nodiscard]] bool CreateTable(std::string_view cTableName, const Value& aColumns,
                                 std::string_view cEngine = {});
  [[nodiscard]] bool DelTable(std::string_view cTableName);
  [[nodiscard]] bool BeginTrans() { return Execute("START TRANSACTION"); }
  [[nodiscard]] bool CommitTrans() { return Execute("COMMIT"); }
  [[nodiscard]] bool RollBackTrans() { return Execute("ROLLBACK"); }

  // --- Datasets ---------------------------------------------------------------------
  // Made by SqlMakers() (data/dataset/SqlDataSetMakers.h) with this source, the name as given and
  // the upper-cased process (default: the shared one), then handed to this source's owner
  // (the source itself when it has none). Without a maker: a run-time error, nullptr.
  TDataSet* Table(std::string_view cTableName, std::string_view cProcess = {}) override;
  TDataSet* Query(std::string_view cSelect, std::string_view cProcess = {}) override;
  TDataSet* QueryReport(std::string_view cSelect, std::string_view cProcess = {}) override {
    return Query(cSelect, cProcess);
  }
  // The record store for a dataset; nullptr while no maker is installed.
  std::unique_ptr<TRecords> GetRecords(TDataSet* oDataSet, bool lIsTable) override;

  // --- SQL text and errors ------------------------------------------------------------
  // The empty date (and date-time) is "0000-00-00".
  std::string DToSql(const Value& dDate) const override;
  std::string GetDateSql(const Value& tDateTime) const override;
  // Reports the last error, if any, as "MariaDB:" + cInput (cut to 4096 characters and
  // "..." when longer).
  void CheckError(std::string_view cInput);

 private:
  using ConnectionPtr = std::unique_ptr<st_mysql, void (*)(st_mysql*)>;
  using ResultPtr = std::unique_ptr<st_mysql_res, void (*)(st_mysql_res*)>;

  // A connection to one server with the program's options; nullptr (the error in
  // nLastError and cLastError, -1 when out of memory) when it is refused.
  ConnectionPtr OpenConnection(const ServerAddress& server);
  // mysql_real_query without blocking: waits for the server, firing OnWait once the wait
  // passed kWaitNoticeMs and again when it ends. Answers mysql_real_query's result.
  int SendQuery(std::string_view cSql);
  // Connects again after a lost connection; false (the failure reported by Connect) when
  // that does not work.
  [[nodiscard]] bool Reconnect();
  void ApplyPingRule();
  // What every statement does first: refuses it while another one is under way on the
  // connection, reconnects after a lost connection and applies the ping rule. False when
  // there is no connection to send it on; a source that was never connected then reports
  // "Not connected!" with cShown as the statement.
  bool BeginStatement(std::string_view cShown);
  // A statement asked for while another is under way fails unsent (reported with cShown);
  // true then. The connection and the other statement are left alone.
  bool RefusedWhileBusy(std::string_view cShown);
  // Records what the server made of the statement that just ended from the error it left
  // (none: done); lSent tells whether it went out on the connection.
  void SettleOutcome(bool lSent);
  // Reports "Not connected!" with cShown as the statement; answers false.
  bool NotConnected(std::string_view cShown);
  // Takes the connection's error number and text; after a lost connection the source
  // counts as disconnected.
  void TakeError();
  void TakeError(long long nNumber, std::string cText);
  void DropConnection(bool lLost);
  // A connection the server has closed is found before a statement is sent on it: it is
  // dropped as lost and the statement (cShown) fails unsent with client error 2006. True
  // then.
  bool ClosedByServer(std::string_view cShown);
  void FreeResults();
  st_mysql_res* FindResult(ResultHandle hResult) const;
  // The loop of both SQLGetRows: start gets the result's conversion plan before the first
  // row; then up to nRows rows go to appendRow with the plan, their texts and lengths.
  template <typename Start, typename AppendRow>
  int ReadRows(ResultHandle hResult, int nRows, Start start, AppendRow appendRow);

  std::string database_;
  ConnectionPtr handle_;
  std::int64_t affectedRows_{0};
  bool lost_{false};
  // The result of an Execute being read (released first when the connection goes).
  ResultPtr reading_;
  std::map<ResultHandle, ResultPtr> results_;
  ResultHandle lastHandle_{0};
  // Statements sent and not yet answered (Execute, Execute2, SQLPrepare while they run).
  int statements_{0};
  // The result of SQLPrepare whose rows are still coming: 0 once they were all read, the
  // read failed or it was finalised.
  ResultHandle streaming_{0};
  std::function<bool()> takeRest_;
  // SQLGetRows calls under way (a handler run between its rows may ask for a statement).
  int fetching_{0};
  void EndStreaming();
  // The collations asked for on this connection (none: not reproducible).
  std::map<std::string, std::shared_ptr<const ByteCollation>, std::less<>> collations_;
  // Whether this connection's reads wait for the cluster (-1: not asked yet).
  int readsWait_{-1};
  // What is learnt of one connection goes with it.
  void ForgetConnection();
};

}  // namespace velmor
