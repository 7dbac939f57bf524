// The MariaDB data source against the test server.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/Dates.h"
#include "core/ToString.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/SqlText.h"
#include "errors/ErrorLog.h"
#include "errors/ErrorSys.h"
#include "tests/data/mariadb/SourceTestSupport.h"

namespace velmor {
namespace {

using testing::OutputRecorder;
using testing::ServerTest;
using testing::UseTestServer;

// Writes the client's option file with the password, readable by its owner only from the
// moment it exists.
bool WriteClientOptions(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  const std::string text = std::string("[client]\nhost=127.0.0.1\nprotocol=TCP\nuser=") +
                           firstrun::kUser + "\npassword=" + firstrun::kPassword + "\n";
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

void RecordEvents(TMariaDBDataSource& ds, std::vector<std::string>& events) {
  ds.OnConnect = [&](TDataSource*) { events.push_back("connect"); };
  ds.OnConnected = [&](TDataSource*) { events.push_back("connected"); };
  ds.OnDisconnect = [&](TDataSource*) { events.push_back("disconnect"); };
  ds.OnDisconnected = [&](TDataSource*) { events.push_back("disconnected"); };
}

// --- Connection ---------------------------------------------------------------------------

class Connection : public ::testing::Test {
 protected:
  void SetUp() override { SetMessageLanguage("pt"); }
  void TearDown() override { SetMessageLanguage(""); }
  OutputRecorder recorder;
  // Filled by event handlers of ds; declared first, so it outlives ds and its handlers.
  std::vector<std::string> events;
  TMariaDBDataSource ds;
};

TEST_F(Connection, EmptyHostFailsQuietlyAfterOnConnect) {
  RecordEvents(ds, events);
  ds.nLastError = 77;
  EXPECT_FALSE(ds.Connect());
  EXPECT_EQ(events, std::vector<std::string>{"connect"});
  EXPECT_EQ(ds.nLastError, 77);
  EXPECT_FALSE(ds.lConnected());
  EXPECT_EQ(ds.Handle(), nullptr);
  EXPECT_TRUE(recorder.boxes.empty());
  EXPECT_FALSE(ds.IsError());
}

TEST_F(Connection, ConnectWhileConnectedClosesTheOldConnectionFirst) {
  UseTestServer(ds);
  EXPECT_EQ(ds.nPort, 3306);
  ASSERT_SQL(ds, ds.Connect());
  const Value first = ds.QueryValue("SELECT CONNECTION_ID()");
  RecordEvents(ds, events);
  ASSERT_SQL(ds, ds.Connect());
  EXPECT_EQ(events,
            (std::vector<std::string>{"disconnect", "disconnected", "connect", "connected"}));
  EXPECT_NE(ds.QueryValue("SELECT CONNECTION_ID()").AsInteger(), first.AsInteger());
  // TCP and latin1, whatever the host is called.
  EXPECT_EQ(ds.QueryValue("SELECT @@character_set_connection").Text(), "latin1");
  ds.Disconnect();
  EXPECT_EQ(events.back(), "disconnected");
  EXPECT_FALSE(ds.lConnected());
  EXPECT_EQ(ds.nLastError, 0);
}

TEST_F(Connection, LocalhostMeansTcpNotTheSocket) {
  UseTestServer(ds);
  ds.cHost = "localhost";
  ASSERT_SQL(ds, ds.Connect());
  Value rows =
      ds.QueryArray("SELECT HOST FROM information_schema.PROCESSLIST WHERE ID = CONNECTION_ID()");
  ASSERT_EQ(rows.Len(), 1u);
  // A TCP client shows as host:port; a socket client as the bare "localhost".
  EXPECT_NE(rows[1][1].Text().find(':'), std::string::npos) << rows[1][1].Text();
}

TEST_F(Connection, RefusedLoginIsReportedWithoutThePassword) {
  const std::string secret = "s3gredo-nao-mostrar";
  UseTestServer(ds);
  ds.cPassword = secret;
  ds.lAbortOnErrors = true;
  std::vector<TError> raised;
  ErrorHandlerOverride handler([&](TError& e, int) {
    raised.push_back(e);
    return ErrorAnswer::Default;
  });
  EXPECT_FALSE(ds.Connect());
  EXPECT_EQ(ds.nLastError, 1045);
  ASSERT_EQ(ds.GetErrors().Len(), 1u);
  EXPECT_EQ(ds.GetErrors()[1][1].Text(), "MariaDB:Connect");
  ASSERT_EQ(recorder.boxes.size(), 1u);
  ASSERT_EQ(raised.size(), 1u);

  // Logged instead of shown: the same.
  ds.lDisplayErrors = false;
  EXPECT_FALSE(ds.Connect());

  std::vector<std::string> texts = recorder.lines;
  for (const auto& box : recorder.boxes)
    texts.push_back(box.cText);
  for (const Value& entry : ds.GetErrors().Items()) {
    for (const Value& item : entry.Items())
      texts.push_back(TOSTRING(item));
  }
  for (const TError& e : raised) {
    texts.push_back(ErrorMessage(e));
    texts.push_back(ErrorLogText(e, {}, ErrorLogFacts{}));
  }
  for (const std::string& text : texts)
    EXPECT_EQ(text.find(secret), std::string::npos) << text;
}

TEST_F(Connection, NoServerIsReportedAsConnect) {
  UseTestServer(ds);
  ds.cHost = "127.0.0.2";  // loopback, but nothing listens there
  EXPECT_FALSE(ds.Connect());
  EXPECT_TRUE(ds.nLastError == 2002 || ds.nLastError == 2003) << ds.cLastError;
  ASSERT_EQ(ds.GetErrors().Len(), 1u);
  EXPECT_EQ(ds.GetErrors()[1][1].Text(), "MariaDB:Connect");
}

TEST_F(Connection, StatementsWithoutAConnection) {
  EXPECT_FALSE(ds.Execute("SELECT 1"));
  EXPECT_EQ(ds.nLastError, -1);
  EXPECT_EQ(ds.cLastError, "Not connected!");
  EXPECT_FALSE(ds.Execute2("SELECT ?", Value::ArrayOf({Value("x")}), "the text shown"));
  ASSERT_EQ(ds.GetErrors().Len(), 2u);
  EXPECT_EQ(ds.GetErrors()[1][1].Text(), "MariaDB:SELECT 1");
  EXPECT_EQ(ds.GetErrors()[2][1].Text(), "MariaDB:the text shown");
  recorder.boxes.clear();
  // These record nothing.
  EXPECT_EQ(ds.SQLPrepare("SELECT 1"), 0);
  EXPECT_FALSE(ds.SetDatabase("mysql"));
  EXPECT_EQ(ds.cDatabase(), "mysql");
  EXPECT_EQ(ds.LastInsertId(), 0);
  EXPECT_EQ(ds.GetErrors().Len(), 2u);
  EXPECT_TRUE(recorder.boxes.empty());
}

// --- Statements -----------------------------------------------------------------------------

using Statements = ServerTest;

TEST_F(Statements, ExecuteWithoutResultSetLeavesRowsEmpty) {
  Value rows = Value(5);  // not an array: becomes one
  Value names;
  EXPECT_SQL(ds, ds.Execute("CREATE TABLE t (k INT AUTO_INCREMENT PRIMARY KEY, n CHAR(10))", {},
                            &rows, &names));
  ASSERT_TRUE(rows.IsArray());
  EXPECT_EQ(rows.Len(), 0u);
  EXPECT_SQL(ds, ds.Execute("INSERT INTO t (n) VALUES ('a'), ('b'), ('c')", {}, &rows));
  EXPECT_EQ(rows.Len(), 0u);
  EXPECT_EQ(ds.nAffectedRows(), 3);
  EXPECT_EQ(ds.LastInsertId(), 1);  // the first row of a multi-row INSERT
  EXPECT_SQL(ds, ds.Execute("UPDATE t SET n = 'a' WHERE k <= 2"));
  EXPECT_EQ(ds.nAffectedRows(), 1);  // changed rows, not matched ones

  // A reused array holds exactly the rows of the new result.
  EXPECT_SQL(ds, ds.Execute("SELECT k, n FROM t ORDER BY k", {}, &rows, &names));
  EXPECT_EQ(rows.Len(), 3u);
  EXPECT_EQ(names.Len(), 2u);
  EXPECT_EQ(names[2].Text(), "n");
  EXPECT_SQL(ds, ds.Execute("SELECT k FROM t WHERE k > 99", {}, &rows));
  EXPECT_EQ(rows.Len(), 0u);
}

TEST_F(Statements, UnreadResultDoesNotBlockTheNextStatement) {
  EXPECT_SQL(ds, ds.Execute("SELECT 1 UNION SELECT 2"));
  EXPECT_EQ(ds.QueryValue("SELECT 3").AsInteger(), 3) << ds.cLastError;
}

TEST_F(Statements, QueriesAnswerDefaultsWhenThereIsNothing) {
  Admin({"CREATE TABLE t (k INT, n CHAR(10))", "INSERT INTO t VALUES (1, NULL)"});
  EXPECT_EQ(ds.QueryValue("SELECT n FROM t", Value("padrão")).Text(), "padrão");
  EXPECT_EQ(ds.QueryValue("SELECT k FROM t WHERE k = 2", Value(-1)).AsInteger(), -1);
  EXPECT_EQ(ds.QueryValue("SELECT k FROM t").AsInteger(), 1);

  const Value fallback = Value::ArrayOf({Value("x")});
  EXPECT_TRUE(ds.QueryRow("SELECT * FROM t WHERE k = 2", nullptr, fallback).SameArray(fallback));
  const Value none = ds.QueryRow("SELECT * FROM t WHERE k = 2");
  EXPECT_TRUE(none.IsArray());
  EXPECT_EQ(none.Len(), 0u);
  Value names;
  const Value row = ds.QueryRow("SELECT k AS codigo, n FROM t", &names);
  EXPECT_EQ(row.Len(), 2u);
  EXPECT_EQ(names[1].Text(), "codigo");

  const Value failed = ds.QueryArray("SELECT * FROM nao_existe");
  EXPECT_TRUE(failed.IsArray());
  EXPECT_EQ(failed.Len(), 0u);
  EXPECT_EQ(ds.nLastError, 1146);
  EXPECT_EQ(ds.QueryArray("SELECT * FROM t").Len(), 1u);
}

TEST_F(Statements, RowConversionByTypeCode) {
  Admin(
      {"CREATE TABLE v (tiny5 TINYINT, tiny0 TINYINT, bit0 BIT(1), bit1 BIT(1), "
       "big BIGINT, ubig BIGINT UNSIGNED, d0 DATE, d DATE, dt DATETIME, ts TIMESTAMP NULL, "
       "dec1 DECIMAL(10,2), dbl DOUBLE, sh SMALLINT, yr YEAR, tm TIME, vc VARCHAR(20), "
       "ch CHAR(5), bl BLOB, en ENUM('a','b'), nul INT)",
       "SET SESSION sql_mode = ''",
       "INSERT INTO v VALUES (5, 0, b'0', b'1', -12, 18446744073709551615, '0000-00-00', "
       "'2013-03-05', '2013-03-05 23:04:09', '2001-02-03 04:05:06', -1234.56, 2.5, -7, 1999, "
       "'12:34:56', 'texto', 'ab', 'xyz', 'b', NULL)"});
  Value rows;
  ASSERT_SQL(ds, ds.Execute("SELECT * FROM v", {}, &rows));
  ASSERT_EQ(rows.Len(), 1u);
  const Value& r = rows[1];
  const std::int32_t day = DayNumber(2013, 3, 5);
  struct Case {
    int column;
    Value expected;
  };
  const std::vector<Case> cases = {
      {1, Value(true)},
      {2, Value(false)},
      {3, Value(false)},  // BIT(1) holding 0
      {4, Value(true)},
      {5, Value(-12)},
      {6, Value(18446744073709551615.0)},
      {7, Value::Date(0)},
      {8, Value::Date(day)},
      {9, Value::DateTime(static_cast<std::int64_t>(day) * 86400000 +
                          ((23 * 60 + 4) * 60 + 9) * 1000)},
      {10, Value::DateTime(static_cast<std::int64_t>(DayNumber(2001, 2, 3)) * 86400000 +
                           ((4 * 60 + 5) * 60 + 6) * 1000)},
      {11, Value(-1234.56)},
      {12, Value(2.5)},
      {13, Value(-7)},
      {14, Value(1999)},
      {15, Value("12:34:56")},
      {16, Value("texto")},
      {17, Value("ab")},
      {18, Value("xyz")},
      {19, Value("b")},  // ENUM columns arrive as strings
      {20, Value()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(r[c.column].Kind(), c.expected.Kind()) << "column " << c.column;
    EXPECT_TRUE(r[c.column] == c.expected)
        << "column " << c.column << ": " << TOSTRING(r[c.column]);
  }
  EXPECT_TRUE(r[5].IsInteger());
  EXPECT_EQ(r[11].Decimals(), 2);
  EXPECT_TRUE(recorder.lines.empty());
}

TEST_F(Statements, UnsupportedTypeGivesNoValueAndOneDebugLine) {
  Admin({"CREATE TABLE g (p POINT)", "INSERT INTO g VALUES (POINT(1,1)), (POINT(2,2))"});
  Value rows;
  ASSERT_SQL(ds, ds.Execute("SELECT p FROM g", {}, &rows));
  ASSERT_EQ(rows.Len(), 2u);
  EXPECT_TRUE(rows[1][1].IsNil());
  EXPECT_TRUE(rows[2][1].IsNil());
  EXPECT_EQ(recorder.lines, std::vector<std::string>{"QUINTOR-MARIADB type not supported: 255"});
}

TEST_F(Statements, BlobWithNulBytesThroughExecute2) {
  Admin({"CREATE TABLE b (k INT PRIMARY KEY, data MEDIUMBLOB, other TEXT)"});
  std::string blob;
  for (int i = 0; i < 1300000; ++i)
    blob += static_cast<char>(i % 251);  // NULs included, three chunks
  EXPECT_SQL(
      ds, ds.Execute2("INSERT INTO b VALUES (1, ?, ?)", Value::ArrayOf({Value(blob), Value(42)})));
  EXPECT_EQ(ds.nAffectedRows(), 1);
  Value rows;
  ASSERT_SQL(ds, ds.Execute("SELECT data, other, LENGTH(data) FROM b", {}, &rows));
  ASSERT_EQ(rows.Len(), 1u);
  EXPECT_EQ(rows[1][1].Len(), blob.size());
  EXPECT_TRUE(rows[1][1].AsText() == blob);
  EXPECT_TRUE(rows[1][2].IsNil());  // what is not text goes as NULL
  EXPECT_EQ(rows[1][3].AsInteger(), 1300000);

  EXPECT_SQL(ds, ds.Execute2("UPDATE b SET other = ? WHERE k = 1", Value::ArrayOf({Value("")})));
  EXPECT_EQ(ds.QueryValue("SELECT other FROM b").Text(), "");
}

TEST_F(Statements, Execute2Failures) {
  Admin({"CREATE TABLE b (k INT PRIMARY KEY, data BLOB)"});
  EXPECT_FALSE(
      ds.Execute2("INSERT INTO b VALUES (1, ?)", Value::ArrayOf({Value("a"), Value("b")})));
  EXPECT_EQ(ds.nLastError, -1);
  EXPECT_EQ(ds.cLastError, "Wrong parameters number!");
  EXPECT_EQ(ds.QueryValue("SELECT COUNT(*) FROM b").AsInteger(), 0);  // nothing ran
  // The server's reason, not a wrong count, for a statement that does not prepare.
  EXPECT_FALSE(ds.Execute2("INSERT INTO nao_existe VALUES (?)", Value::ArrayOf({Value("a")})));
  EXPECT_EQ(ds.nLastError, 1146) << ds.cLastError;
  EXPECT_SQL(ds, ds.Execute2("INSERT INTO b VALUES (1, ?)", Value::ArrayOf({Value("a")})));
  EXPECT_FALSE(ds.Execute2("INSERT INTO b VALUES (1, ?)", Value::ArrayOf({Value("a")})));
  EXPECT_EQ(ds.nLastError, 1062) << ds.cLastError;
  EXPECT_EQ(ds.GetErrors().Len(), 3u);
}

TEST_F(Statements, LongStatementIsCutInTheReport) {
  const std::string sql = "SELECT * FROM nao_existe WHERE x = '" + std::string(5000, 'a') + "'";
  EXPECT_FALSE(ds.Execute(sql));
  ASSERT_EQ(ds.GetErrors().Len(), 1u);
  EXPECT_EQ(ds.GetErrors()[1][1].Text(), "MariaDB:" + sql.substr(0, 4096) + "...");
  EXPECT_EQ(ds.GetErrors()[1][3].AsInteger(), 1146);

  const std::string exact =
      "SELECT * FROM nao_existe WHERE x = '" + std::string(4096 - 37, 'b') + "'";
  ASSERT_EQ(exact.size(), 4096u);
  EXPECT_FALSE(ds.Execute(exact));
  EXPECT_EQ(ds.GetErrors()[2][1].Text(), "MariaDB:" + exact);
}

TEST_F(Statements, DisplayOffLogsTheReportAndKeepsTheEntry) {
  ds.lDisplayErrors = false;
  EXPECT_FALSE(ds.Execute("SELEC 1"));
  EXPECT_TRUE(recorder.boxes.empty());
  ASSERT_EQ(ds.GetErrors().Len(), 1u);
  const Value& e = ds.GetErrors()[1];
  ASSERT_EQ(recorder.lines.size(), 1u);
  EXPECT_EQ(recorder.lines[0],
            "MariaDB:SELEC 1\r\n     " + e[2].Text() + " [# 1064]\r\n     " + e[4].Text());
  // The trace names this test, not the data source.
  EXPECT_NE(e[4].Text().find("DisplayOffLogsTheReportAndKeepsTheEntry"), std::string::npos)
      << e[4].Text();
}

TEST_F(Statements, ReadingInStepsAndEachResultsOwnStop) {
  Admin({"CREATE TABLE n (k INT)", "INSERT INTO n SELECT seq FROM seq_1_to_1024"});
  ResultHandle h = ds.SQLPrepare("SELECT k FROM n ORDER BY k");
  ASSERT_NE(h, 0);
  EXPECT_EQ(ds.GetColumnNames(h)[1].Text(), "k");
  Value rows;
  EXPECT_EQ(ds.SQLGetRows(h, rows, 1024), 0);
  EXPECT_EQ(rows.Len(), 1024u);
  EXPECT_EQ(rows[1024][1].AsInteger(), 1024);
  EXPECT_EQ(ds.SQLGetRows(h, rows, 1024), -1);
  EXPECT_EQ(rows.Len(), 1024u);
  EXPECT_EQ(ds.SQLFinalize(h), 0);

  // Each read has its own stop: finalising a result of another source leaves this one be.
  TMariaDBDataSource other;
  UseTestServer(other);
  ASSERT_SQL(other, other.Connect({.cDatabase = database}));
  h = ds.SQLPrepare("SELECT k FROM n ORDER BY k");
  Value part;
  EXPECT_EQ(ds.SQLGetRows(h, part, 10), 0);
  const ResultHandle elsewhere = other.SQLPrepare("SELECT 1");
  ASSERT_NE(elsewhere, 0);
  other.SQLFinalize(elsewhere);
  EXPECT_EQ(ds.SQLGetRows(h, part, 10), 0);
  ASSERT_EQ(part.Len(), 20u);
  EXPECT_EQ(part[20][1].AsInteger(), 20);
  // Finalised halfway, the rest is dropped and the connection is in step for the next.
  ds.SQLFinalize(h);
  EXPECT_EQ(ds.SQLGetRows(h, part, 5), -1);
  h = ds.SQLPrepare("SELECT k FROM n");
  EXPECT_EQ(ds.SQLGetRows(h, part, 5), 0);
  EXPECT_EQ(part.Len(), 25u);
  ds.SQLFinalize(h);
  // Unknown and released handles read nothing.
  EXPECT_EQ(ds.SQLGetRows(h, part, 5), -1);
  EXPECT_EQ(ds.SQLGetRows(0, part, 5), -1);
  EXPECT_EQ(ds.SQLFinalize(0), 0);
  // SQLPrepare of a statement without rows, or a failing one, gives no handle.
  EXPECT_EQ(ds.SQLPrepare("DO 1"), 0);
  EXPECT_EQ(ds.GetErrors().Len(), 0u);
  EXPECT_EQ(ds.SQLPrepare("SELECT * FROM nao_existe"), 0);
  EXPECT_EQ(ds.GetErrors().Len(), 1u);
}

TEST_F(Statements, ColumnsDescribeTheResult) {
  Admin(
      {"CREATE TABLE c (codigo INT(10) NOT NULL AUTO_INCREMENT, nome CHAR(50) NULL, "
       "valor DECIMAL(9,3), PRIMARY KEY (codigo))"});
  const ResultHandle h = ds.SQLPrepare("SELECT codigo, nome AS apelido, valor FROM c AS x");
  ASSERT_NE(h, 0);
  const std::vector<ColumnInfo> columns = ds.GetColumns(h);
  ds.SQLFinalize(h);
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0].cName, "codigo");
  EXPECT_EQ(columns[0].cTable, "x");
  EXPECT_EQ(columns[0].cOrgTable, "c");
  EXPECT_EQ(columns[0].nType, 3);
  EXPECT_TRUE(columns[0].lPrimaryKey());
  EXPECT_TRUE(columns[0].lAutoIncrement());
  EXPECT_FALSE(columns[0].lNullable());
  EXPECT_EQ(columns[1].cName, "apelido");
  EXPECT_EQ(columns[1].nType, 254);
  EXPECT_EQ(columns[1].nLength, 50u);
  EXPECT_TRUE(columns[1].lNullable());
  EXPECT_EQ(columns[2].nType, 246);
  EXPECT_EQ(columns[2].nDecimals, 3u);
}

TEST_F(Statements, WindowMessagesEvery256Rows) {
  Admin({"CREATE TABLE n (k INT)", "INSERT INTO n SELECT seq FROM seq_1_to_1000"});
  int dispatched = 0;
  HookOverride<std::function<void()>> pump(Platform().processMessages, [&] { ++dispatched; });
  Value rows;
  ASSERT_SQL(ds, ds.Execute("SELECT k FROM n", {}, &rows));
  EXPECT_EQ(dispatched, 3);
  const ResultHandle h = ds.SQLPrepare("SELECT k FROM n");
  EXPECT_EQ(ds.SQLGetRows(h, rows, 600), 0);
  EXPECT_EQ(dispatched, 5);
  ds.SQLFinalize(h);
  ds.lAllowProcessMessages = false;
  ASSERT_SQL(ds, ds.Execute("SELECT k FROM n", {}, &rows));
  EXPECT_EQ(dispatched, 5);
}

TEST_F(Statements, DisconnectFromAWindowMessageEndsTheReadSafely) {
  Admin({"CREATE TABLE n (k INT)", "INSERT INTO n SELECT seq FROM seq_1_to_1000"});
  HookOverride<std::function<void()>> pump(Platform().processMessages, [&] { ds.Disconnect(); });
  Value rows;
  EXPECT_FALSE(ds.Execute("SELECT k FROM n", {}, &rows));
  EXPECT_EQ(rows.Len(), 256u);  // what was read stays
  EXPECT_EQ(ds.nLastError, -1);
  EXPECT_FALSE(ds.lConnected());
}

TEST_F(Statements, KeepAlivePingFollowsTheTick) {
  std::uint32_t tick = 0xFFFFF000u;  // the 32-bit tick is about to wrap
  HookOverride<std::function<std::uint32_t()>> clock(Platform().tickCount, [&] { return tick; });
  ds.nTimeOut = 10;  // seconds
  ASSERT_SQL(ds, ds.Connect());
  EXPECT_EQ(ds.nNextPing, 0xFFFFF000u + 10000u);  // wrapped
  auto pings = [&] {
    return std::stoi(ds.QueryRow("SHOW SESSION STATUS LIKE 'Com_admin_commands'")[2].Text());
  };
  const int before = pings();
  EXPECT_EQ(pings(), before);  // a tick above the wrapped mark is not past it
  tick += 9000;                // the tick wraps too, still within the time-out
  EXPECT_EQ(pings(), before);
  tick += 20000;  // quiet for longer than the time-out
  EXPECT_EQ(pings(), before + 1);
  EXPECT_EQ(pings(), before + 1);
}

TEST_F(Statements, SetDatabaseSwitchesOrReports) {
  Admin({"CREATE TABLE marca (k INT)"});
  ASSERT_SQL(ds, ds.SetDatabase("mysql"));
  EXPECT_EQ(ds.QueryValue("SELECT DATABASE()").Text(), "mysql");
  EXPECT_FALSE(ds.SetDatabase("nao_existe_" + database));
  EXPECT_EQ(ds.nLastError, 1049);
  ASSERT_EQ(ds.GetErrors().Len(), 1u);
  EXPECT_EQ(ds.GetErrors()[1][1].Text(), "MariaDB:SetDatabase");
  EXPECT_FALSE(ds.SetDatabase(""));
  EXPECT_EQ(ds.nLastError, 0);
  EXPECT_EQ(ds.GetErrors().Len(), 1u);
  // The next connection uses the database set last.
  static_cast<void>(ds.SetDatabase(database));  // the reconnection below is the check
  ds.Disconnect();
  ASSERT_SQL(ds, ds.Connect());
  EXPECT_EQ(ds.QueryValue("SELECT DATABASE()").Text(), database);
}

TEST_F(Statements, CatalogueAndTables) {
  Admin({"CREATE TABLE contatos (k INT)", "CREATE TABLE conta_x (k INT)",
         "CREATE VIEW contatos_v AS SELECT k FROM contatos"});
  const Value catalogs = ds.GetCatalogs();
  bool found = false;
  for (const Value& c : catalogs.Items())
    found = found || c.AsText() == database;
  EXPECT_TRUE(found);

  auto names = [](const Value& v) {
    std::vector<std::string> out;
    for (const Value& n : v.Items())
      out.push_back(n.Text());
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(names(ds.GetTables()), (std::vector<std::string>{"conta_x", "contatos", "contatos_v"}));
  EXPECT_EQ(names(ds.GetTables("contatos*")), (std::vector<std::string>{"contatos", "contatos_v"}));
  EXPECT_EQ(names(ds.GetTables("contatos*", false)), std::vector<std::string>{"contatos"});
  // A quote in the pattern stays inside the literal.
  EXPECT_EQ(ds.GetTables("x' OR '1'='1").Len(), 0u);
  EXPECT_EQ(ds.GetErrors().Len(), 0u);
  EXPECT_TRUE(ds.File("contatos"));
  EXPECT_TRUE(ds.File("contatos_v"));
  EXPECT_FALSE(ds.File("outra"));
  EXPECT_FALSE(ds.File(""));
}

TEST_F(Statements, CreateTableAndDelTable) {
  const Value columns = Value::ArrayOf({
      Value::ArrayOf({Value("codigo"), Value("N*"), Value(9), Value(0)}),
      Value::ArrayOf({Value("nome"), Value("C"), Value(30), Value(0), Value("O'Neil")}),
      Value::ArrayOf({Value("grande"), Value("N"), Value(12), Value(0)}),
      Value::ArrayOf({Value("preco"), Value("N"), Value(10), Value(2), Value(1.5)}),
      Value::ArrayOf({Value("quando"), Value("T"), Value(0), Value(0), Value("current_timestamp")}),
      Value::ArrayOf(
          {Value("dia"), Value("D"), Value(0), Value(0), Value::Date(DayNumber(2020, 1, 2))}),
      Value::ArrayOf({Value("ativo"), Value("L"), Value(1), Value(0), Value(true)}),
      Value::ArrayOf({Value("memo"), Value("M"), Value(0), Value(0)}),
      Value::ArrayOf({Value("foto"), Value("B"), Value(0), Value(0)}),
      Value::ArrayOf({Value("cod2"), Value("C"), Value(3), Value(0), Value("'ab'")}),
      Value::ArrayOf({Value("valor"), Value("DECIMAL"), Value(8), Value(2)}),
      Value::ArrayOf({Value("nota"), Value("TINYTEXT"), Value(0), Value(0)}),
  });
  ASSERT_SQL(ds, ds.CreateTable("nova", columns, "InnoDB"));
  Value rows;
  ASSERT_SQL(ds, ds.Execute("SELECT COLUMN_NAME, COLUMN_TYPE, COLUMN_DEFAULT, COLUMN_KEY FROM "
                            "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                            "TABLE_NAME = 'nova' ORDER BY ORDINAL_POSITION",
                            {}, &rows));
  ASSERT_EQ(rows.Len(), 12u);
  const std::vector<std::vector<std::string>> expected = {
      {"codigo", "int(11)", "", "PRI"},
      {"nome", "varchar(30)", "'O''Neil'", ""},
      {"grande", "bigint(20)", "NULL", ""},
      {"preco", "double(10,2)", "1.50", ""},
      {"quando", "datetime", "current_timestamp()", ""},
      {"dia", "date", "'2020-01-02'", ""},
      {"ativo", "tinyint(1)", "1", ""},
      {"memo", "mediumtext", "NULL", ""},
      {"foto", "mediumblob", "NULL", ""},
      {"cod2", "varchar(3)", "'ab'", ""},
      {"valor", "decimal(8,2)", "NULL", ""},
      {"nota", "tinytext", "NULL", ""},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(rows[i + 1][1].Text(), expected[i][0]);
    EXPECT_EQ(rows[i + 1][2].Text(), expected[i][1]) << expected[i][0];
    if (!expected[i][2].empty()) {
      EXPECT_EQ(rows[i + 1][3].Text(), expected[i][2]) << expected[i][0];
    }
    EXPECT_EQ(rows[i + 1][4].Text(), expected[i][3]) << expected[i][0];
  }
  EXPECT_EQ(ds.QueryValue("SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                          "DATABASE() AND TABLE_NAME = 'nova'")
                .Text(),
            "InnoDB");
  EXPECT_SQL(ds, ds.DelTable("nova"));
  EXPECT_FALSE(ds.File("nova"));
  // A default that is not one whole literal is written as text, not as SQL.
  const Value sneaky = Value::ArrayOf(
      {Value::ArrayOf({Value("a"), Value("C"), Value(40), Value(0), Value("'x', b INT")})});
  ASSERT_SQL(ds, ds.CreateTable("sneaky", sneaky));
  EXPECT_EQ(ds.QueryArray("SHOW COLUMNS FROM sneaky").Len(), 1u);
  // The row read back below shows whether the insert took the default.
  static_cast<void>(ds.Execute("INSERT INTO sneaky () VALUES ()"));
  EXPECT_EQ(ds.QueryValue("SELECT a FROM sneaky").Text(), "'x', b INT");
}

TEST_F(Statements, TransactionsRollBack) {
  Admin({"CREATE TABLE t (k INT) ENGINE=InnoDB"});
  ASSERT_SQL(ds, ds.BeginTrans());
  EXPECT_SQL(ds, ds.Execute("INSERT INTO t VALUES (1)"));
  EXPECT_SQL(ds, ds.RollBackTrans());
  EXPECT_EQ(ds.QueryValue("SELECT COUNT(*) FROM t").AsInteger(), 0);
  ASSERT_SQL(ds, ds.BeginTrans());
  EXPECT_SQL(ds, ds.Execute("INSERT INTO t VALUES (2)"));
  EXPECT_SQL(ds, ds.CommitTrans());
  EXPECT_EQ(admin.QueryValue("SELECT COUNT(*) FROM t").AsInteger(), 1);
}

TEST_F(Statements, AccentedNamesRoundTripAsWindows1252) {
  Admin(
      {"CREATE TABLE contatos (CODIGO INT AUTO_INCREMENT PRIMARY KEY, NOME CHAR(50)) "
       "COLLATE='latin1_swedish_ci'"});
  const std::string name = "\xC7\xC3\xC9\xCD\xD3\xDA \x80 Jo\xE3o";  // ÇÃÉÍÓÚ € João
  EXPECT_SQL(ds, ds.Execute("INSERT INTO contatos (NOME) VALUES (" + SqlTextLiteral(name) + ")"));
  // Read back by another connection: the same bytes.
  EXPECT_EQ(admin.QueryValue("SELECT NOME FROM contatos").Text(), name);

  // The server holds the characters themselves, as its own client shows them in UTF-8.
  const std::string options = ::testing::TempDir() + "velmor_client_" + std::to_string(getpid());
  ASSERT_TRUE(WriteClientOptions(options));
  const std::string command = "mariadb --defaults-extra-file=" + options +
                              " --default-character-set=utf8mb4 -N -B -e \"SELECT NOME FROM " +
                              database + ".contatos\"";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr)
      output += buf;
    ::pclose(pipe);
  }
  std::remove(options.c_str());
  EXPECT_EQ(output, "ÇÃÉÍÓÚ € João\n");
}

TEST_F(Statements, LostConnectionIsReportedAndTheNextStatementConnectsAgain) {
  Admin({"CREATE TABLE t (k INT)"});
  RecordEvents(ds, events);
  const long long id = ds.QueryValue("SELECT CONNECTION_ID()").AsInteger();
  Admin({"KILL CONNECTION " + std::to_string(id)});

  EXPECT_FALSE(ds.Execute("INSERT INTO t VALUES (1)"));
  EXPECT_TRUE(ds.nLastError == 2006 || ds.nLastError == 2013) << ds.nLastError;
  EXPECT_FALSE(ds.cLastError.empty());
  ASSERT_EQ(ds.GetErrors().Len(), 1u);
  EXPECT_EQ(ds.GetErrors()[1][1].Text(), "MariaDB:INSERT INTO t VALUES (1)");
  EXPECT_EQ(recorder.boxes.size(), 1u);
  EXPECT_FALSE(ds.lConnected());
  EXPECT_EQ(events, (std::vector<std::string>{"disconnect", "disconnected"}));

  EXPECT_SQL(ds, ds.Execute("INSERT INTO t VALUES (2)"));
  EXPECT_TRUE(ds.lConnected());
  EXPECT_EQ(ds.QueryValue("SELECT DATABASE()").Text(), database);
  EXPECT_NE(ds.QueryValue("SELECT CONNECTION_ID()").AsInteger(), id);
  // The failed statement was not sent again.
  Value rows;
  ASSERT_SQL(admin, admin.Execute("SELECT k FROM t", {}, &rows));
  ASSERT_EQ(rows.Len(), 1u);
  EXPECT_EQ(rows[1][1].AsInteger(), 2);
  EXPECT_EQ(ds.GetErrors().Len(), 1u);
}

TEST_F(Statements, LostConnectionDuringSteppedReadEndsTheRead) {
  Admin({"CREATE TABLE n (k INT)", "INSERT INTO n SELECT seq FROM seq_1_to_100000"});
  const long long id = ds.QueryValue("SELECT CONNECTION_ID()").AsInteger();
  // Wide rows, so the server is still sending when the connection is killed.
  const ResultHandle h = ds.SQLPrepare("SELECT k, REPEAT('x', 1000) FROM n");
  ASSERT_NE(h, 0);
  Value rows;
  EXPECT_EQ(ds.SQLGetRows(h, rows, 1), 0);
  Admin({"KILL CONNECTION " + std::to_string(id)});
  const int answer = ds.SQLGetRows(h, rows, 200000);
  EXPECT_TRUE(answer == 2013 || answer == 2006) << answer;
  EXPECT_LT(rows.Len(), 100000u);
  EXPECT_FALSE(ds.lConnected());
  EXPECT_EQ(ds.SQLGetRows(h, rows, 1), -1);  // the result went with the connection
  EXPECT_EQ(ds.SQLFinalize(h), 0);
  EXPECT_EQ(ds.QueryValue("SELECT COUNT(*) FROM n").AsInteger(), 100000) << ds.cLastError;
}

}  // namespace
}  // namespace velmor
