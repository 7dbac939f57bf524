#include "data/mariadb/MariaDBDataSource.h"

#include <errmsg.h>
#include <mysql.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>

#include "core/Dates.h"
#include "core/Log.h"
#include "core/Platform.h"
#include "core/ScopedValue.h"
#include "core/TextHelpers.h"
#include "data/dataset/ColumnInfo.h"
#include "data/dataset/DataErrors.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/Records.h"
#include "data/dataset/SqlDataSetMakers.h"
#include "data/dataset/SqlText.h"
#include "data/mariadb/ByteCollation.h"
#include "data/mariadb/ServerList.h"

namespace velmor {

// The names the layers above use for the library's type codes and flags are its own.
static_assert(columntype::kDecimal == MYSQL_TYPE_DECIMAL);
static_assert(columntype::kTiny == MYSQL_TYPE_TINY);
static_assert(columntype::kShort == MYSQL_TYPE_SHORT);
static_assert(columntype::kLong == MYSQL_TYPE_LONG);
static_assert(columntype::kFloat == MYSQL_TYPE_FLOAT);
static_assert(columntype::kDouble == MYSQL_TYPE_DOUBLE);
static_assert(columntype::kNull == MYSQL_TYPE_NULL);
static_assert(columntype::kTimestamp == MYSQL_TYPE_TIMESTAMP);
static_assert(columntype::kLongLong == MYSQL_TYPE_LONGLONG);
static_assert(columntype::kInt24 == MYSQL_TYPE_INT24);
static_assert(columntype::kDate == MYSQL_TYPE_DATE);
static_assert(columntype::kTime == MYSQL_TYPE_TIME);
static_assert(columntype::kDateTime == MYSQL_TYPE_DATETIME);
static_assert(columntype::kYear == MYSQL_TYPE_YEAR);
static_assert(columntype::kNewDate == MYSQL_TYPE_NEWDATE);
static_assert(columntype::kVarChar == MYSQL_TYPE_VARCHAR);
static_assert(columntype::kBit == MYSQL_TYPE_BIT);
static_assert(columntype::kNewDecimal == MYSQL_TYPE_NEWDECIMAL);
static_assert(columntype::kEnum == MYSQL_TYPE_ENUM);
static_assert(columntype::kSet == MYSQL_TYPE_SET);
static_assert(columntype::kTinyBlob == MYSQL_TYPE_TINY_BLOB);
static_assert(columntype::kMediumBlob == MYSQL_TYPE_MEDIUM_BLOB);
static_assert(columntype::kLongBlob == MYSQL_TYPE_LONG_BLOB);
static_assert(columntype::kBlob == MYSQL_TYPE_BLOB);
static_assert(columntype::kVarString == MYSQL_TYPE_VAR_STRING);
static_assert(columntype::kString == MYSQL_TYPE_STRING);
static_assert(columnflag::kNotNull == NOT_NULL_FLAG && columnflag::kPrimaryKey == PRI_KEY_FLAG &&
              columnflag::kUniqueKey == UNIQUE_KEY_FLAG && columnflag::kBinary == BINARY_FLAG &&
              columnflag::kAutoIncrement == AUTO_INCREMENT_FLAG);

namespace {

constexpr std::size_t kLongDataChunk = 524288;
constexpr std::size_t kShownStatement = 4096;
constexpr int kMessagesEvery = 256;

struct StmtCloser {
  void operator()(MYSQL_STMT* stmt) const { mysql_stmt_close(stmt); }
};
using StmtPtr = std::unique_ptr<MYSQL_STMT, StmtCloser>;

struct StatementFailure {
  long long nCode{0};
  std::string cText;
};

// A statement error is kept on the statement; the connection's is the fallback.
StatementFailure FailureOf(MYSQL* m, MYSQL_STMT* stmt) {
  if (stmt != nullptr && mysql_stmt_errno(stmt) != 0) {
    return {mysql_stmt_errno(stmt), mysql_stmt_error(stmt)};
  }
  if (mysql_errno(m) != 0) return {mysql_errno(m), mysql_error(m)};
  return {-1, "Prepared statement failed"};
}

// Binds aParams to the prepared stmt (a text as long data sent in chunks, anything else as
// NULL) and executes it. False at the first step the library refuses; the error is on stmt.
bool RunPrepared(MYSQL_STMT* stmt, const Value& aParams, std::int64_t* nAffected) {
  const std::size_t n = aParams.IsArray() ? aParams.Len() : 0;
  // NOTE: the library reads the lengths and null flags through these pointers until the
  // statement has run, so they live here, beside the call that executes it.
  std::vector<MYSQL_BIND> binds(n);
  std::vector<unsigned long> lengths(n, 0);
  std::vector<my_bool> nulls(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    MYSQL_BIND& b = binds[i];
    std::memset(&b, 0, sizeof b);
    const Value& v = aParams[i + 1];
    if (v.IsText()) {
      b.buffer_type = MYSQL_TYPE_BLOB;
      b.buffer = const_cast<char*>(v.AsText().data());
      b.buffer_length = static_cast<unsigned long>(v.Len());
      lengths[i] = static_cast<unsigned long>(v.Len());
      b.length = &lengths[i];
    } else {
      b.buffer_type = MYSQL_TYPE_NULL;
      nulls[i] = 1;
      b.is_null = &nulls[i];
    }
  }
  if (n > 0 && mysql_stmt_bind_param(stmt, binds.data()) != 0) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const Value& v = aParams[i + 1];
    if (!v.IsText()) continue;
    const std::string_view bytes = v.AsText();
    for (std::size_t at = 0; at < bytes.size(); at += kLongDataChunk) {
      const std::size_t size = std::min(kLongDataChunk, bytes.size() - at);
      if (mysql_stmt_send_long_data(stmt, static_cast<unsigned>(i), bytes.data() + at,
                                    static_cast<unsigned long>(size)) != 0) {
        return false;
      }
    }
  }
  if (mysql_stmt_execute(stmt) != 0) return false;
  *nAffected = static_cast<std::int64_t>(mysql_stmt_affected_rows(stmt));
  return true;
}

bool IsLostConnection(unsigned nError) {
  return nError == CR_SERVER_GONE_ERROR || nError == CR_SERVER_LOST;
}

// --- Row conversion ------------------------------------------------------------------

enum class Conversion : std::uint8_t {
  Floating,
  Logical,
  Bits,
  Integer,
  Integer64,
  Date,
  DateTime,
  Text,
  Nothing,
};

struct ColumnPlan {
  Conversion conversion{Conversion::Nothing};
  std::uint8_t decimals{0};
};

std::vector<ColumnPlan> PlanOf(MYSQL_RES* res) {
  const unsigned n = mysql_num_fields(res);
  const MYSQL_FIELD* fields = mysql_fetch_fields(res);
  std::vector<ColumnPlan> plan(n);
  for (unsigned i = 0; i < n; ++i) {
    ColumnPlan& p = plan[i];
    switch (fields[i].type) {
      case MYSQL_TYPE_DECIMAL:
      case MYSQL_TYPE_FLOAT:
      case MYSQL_TYPE_DOUBLE:
      case MYSQL_TYPE_NEWDECIMAL:
        p.conversion = Conversion::Floating;
        p.decimals = static_cast<std::uint8_t>(FixedDecimals(fields[i].decimals));
        break;
      case MYSQL_TYPE_TINY:
        p.conversion = Conversion::Logical;
        break;
      case MYSQL_TYPE_BIT:
        p.conversion = Conversion::Bits;
        break;
      case MYSQL_TYPE_SHORT:
      case MYSQL_TYPE_LONG:
      case MYSQL_TYPE_INT24:
      case MYSQL_TYPE_YEAR:
        p.conversion = Conversion::Integer;
        break;
      case MYSQL_TYPE_LONGLONG:
        p.conversion = Conversion::Integer64;
        break;
      case MYSQL_TYPE_DATE:
      case MYSQL_TYPE_NEWDATE:
        p.conversion = Conversion::Date;
        break;
      case MYSQL_TYPE_TIMESTAMP:
      case MYSQL_TYPE_DATETIME:
        p.conversion = Conversion::DateTime;
        break;
      case MYSQL_TYPE_TIME:
      case MYSQL_TYPE_TINY_BLOB:
      case MYSQL_TYPE_MEDIUM_BLOB:
      case MYSQL_TYPE_LONG_BLOB:
      case MYSQL_TYPE_BLOB:
      case MYSQL_TYPE_VAR_STRING:
      case MYSQL_TYPE_STRING:
        p.conversion = Conversion::Text;
        break;
      case MYSQL_TYPE_NULL:
      case MYSQL_TYPE_ENUM:
      case MYSQL_TYPE_SET:
        p.conversion = Conversion::Nothing;
        break;
      default:
        p.conversion = Conversion::Nothing;
        // NOTE: said once per column of a result, not once per value: a million rows of
        // such a column would otherwise flood the debugger output.
        LOGDEBUG("QUINTOR-MARIADB type not supported: " +
                 std::to_string(static_cast<int>(fields[i].type)));
        break;
    }
  }
  return plan;
}

int Digits(const char* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

// "YYYY-MM-DD" at the start of the text; 0 (the empty date) for the zero date or a
// text that is no date.
std::int32_t DateOfText(const char* p, unsigned long n) {
  if (n < 10) return 0;
  const int y = Digits(p, 4), m = Digits(p + 5, 2), d = Digits(p + 8, 2);
  if (y < 0 || m < 0 || d < 0) return 0;
  return DayNumber(y, m, d);
}

Value ConvertValue(const ColumnPlan& plan, const char* p, unsigned long n) {
  switch (plan.conversion) {
    case Conversion::Floating: {
      double d = 0;
      std::from_chars(p, p + n, d);
      return Value::Number(d, 0, plan.decimals);
    }
    case Conversion::Logical:
      return Value(n == 0 || p[0] != '0');
    case Conversion::Bits:
      // NOTE: a BIT value arrives as raw bytes, not as digits: b'0' is the byte 0, which
      // must read as false.
      return Value(std::any_of(p, p + n, [](char c) { return c != 0; }));
    case Conversion::Integer: {
      long long v = 0;
      std::from_chars(p, p + n, v);
      return Value(v);
    }
    case Conversion::Integer64: {
      long long v = 0;
      const auto [end, ec] = std::from_chars(p, p + n, v);
      if (ec == std::errc::result_out_of_range) {
        // A BIGINT UNSIGNED beyond the signed range: the nearest floating number rather
        // than a wrapped, negative one.
        unsigned long long u = 0;
        std::from_chars(p, p + n, u);
        return Value::Number(static_cast<double>(u));
      }
      static_cast<void>(end);
      return Value(v);
    }
    case Conversion::Date:
      return Value::Date(DateOfText(p, n));
    case Conversion::DateTime: {
      const std::int32_t day = DateOfText(p, n);
      if (day == 0) return Value::DateTime(0);
      std::int64_t ms = static_cast<std::int64_t>(day) * 86400000;
      if (n >= 19) {
        const int h = Digits(p + 11, 2), mi = Digits(p + 14, 2), s = Digits(p + 17, 2);
        if (h >= 0 && mi >= 0 && s >= 0) ms += ((h * 60LL + mi) * 60 + s) * 1000;
      }
      return Value::DateTime(ms);
    }
    case Conversion::Text:
      return Value(std::string_view(p, n));
    case Conversion::Nothing:
      break;
  }
  return Value();
}

Value ConvertRow(const std::vector<ColumnPlan>& plan, MYSQL_ROW row, const unsigned long* lengths) {
  // NOTE: indexed, not through Items(): a row keeps its values inside its own block.
  Value out = Value::NewArray(plan.size());
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (row[i] != nullptr) out[i + 1] = ConvertValue(plan[i], row[i], lengths[i]);
  }
  return out;
}

// The form each column of a result starts in when its rows are packed.
std::vector<PackedRows::Kind> PackedKinds(const std::vector<ColumnPlan>& plan) {
  std::vector<PackedRows::Kind> kinds;
  kinds.reserve(plan.size());
  for (const ColumnPlan& p : plan) {
    switch (p.conversion) {
      case Conversion::Integer:
        kinds.push_back(PackedRows::Kind::Integer32);
        break;
      case Conversion::Integer64:
        kinds.push_back(PackedRows::Kind::Integer64);
        break;
      case Conversion::Text:
        kinds.push_back(PackedRows::Kind::Text);
        break;
      default:
        kinds.push_back(PackedRows::Kind::Values);
        break;
    }
  }
  return kinds;
}

Value NamesOf(MYSQL_RES* res) {
  const unsigned n = mysql_num_fields(res);
  const MYSQL_FIELD* fields = mysql_fetch_fields(res);
  Value names = Value::NewArray(n);
  for (unsigned i = 0; i < n; ++i)
    names[i + 1] = Value(std::string_view(fields[i].name, fields[i].name_length));
  return names;
}

// A column default: text that is already a literal or names the current date or time goes
// as it is, and neither the empty date nor a date-time has a default but NULL.
SqlValueRules DefaultRules() {
  SqlValueRules rules;
  rules.lNumbersAsShown = true;
  rules.lEmptyDateAsNull = true;
  rules.lDateTimeAsNull = true;
  rules.lTextAsWritten = true;
  return rules;
}

std::string ColumnTypeText(std::string type, long long len, long long dec) {
  const std::string upper = UpperAscii(type);
  if (upper == "C") return "VARCHAR(" + std::to_string(len) + ")";
  if (upper == "M") return "MEDIUMTEXT";
  if (upper == "I") return "INTEGER";
  if (upper == "N") {
    if (dec == 0) return len <= 9 ? "INTEGER" : "BIGINT";
    return "DOUBLE(" + std::to_string(len) + "," + std::to_string(dec) + ")";
  }
  if (upper == "D") return "DATE";
  if (upper == "T") return "DATETIME";
  if (upper == "L") return "BOOLEAN";
  if (upper == "B") return "MEDIUMBLOB";
  if (len == 0 && dec == 0) return type;
  return type + "(" + std::to_string(len) + "," + std::to_string(dec) + ")";
}

}  // namespace

bool PingDue(std::uint32_t nTick, std::uint32_t nNextPing) {
  // NOTE: compared as a signed distance, so the tick wrapping after 49.7 days neither
  // stops the pings nor makes every statement ping.
  return nNextPing == 0 || static_cast<std::int32_t>(nTick - nNextPing) > 0;
}

// --- Life cycle ------------------------------------------------------------------------

TMariaDBDataSource::TMariaDBDataSource()
    : handle_(nullptr, &mysql_close), reading_(nullptr, &mysql_free_result) {
  nTimeOut = 1000;
}

TMariaDBDataSource::~TMariaDBDataSource() {
  // Run the Destroy steps while this object is still whole, so the connection closes
  // before the base is left.
  Destroy(true);
  FreeResults();
  handle_.reset();
}

// --- Connection -------------------------------------------------------------------------

bool TMariaDBDataSource::Connect(const ConnectArgs& args) {
  Disconnect();
  Fire(OnConnect);
  if (args.cHost) cHost = *args.cHost;
  if (args.nPort) nPort = *args.nPort;
  if (args.cUser) cUser = *args.cUser;
  if (args.cPassword) cPassword = *args.cPassword;
  if (args.cDatabase) database_ = *args.cDatabase;
  const std::vector<ServerAddress> servers = ParseServers(cHost, nPort);
  if (servers.empty()) return false;

  // NOTE: the servers are tried in the order written, each within the connect time limit,
  // and the first that answers is used; only when none does is a failure reported (the
  // last one's), so a cluster with one node down connects without a word.
  ConnectionPtr connection(nullptr, &mysql_close);
  for (const ServerAddress& server : servers) {
    connection = OpenConnection(server);
    if (connection || nLastError == -1) break;
  }
  if (!connection) {
    CheckError("Connect");
    return false;
  }
  handle_ = std::move(connection);
  nLastError = 0;
  cLastError.clear();
  lost_ = false;
  SetConnectedState(true);
  Fire(OnConnected);
  ApplyPingRule();
  return true;
}

TMariaDBDataSource::ConnectionPtr TMariaDBDataSource::OpenConnection(const ServerAddress& server) {
  ConnectionPtr connection(mysql_init(nullptr), &mysql_close);
  if (!connection) {
    nLastError = -1;
    cLastError = "Out of memory";
    return connection;
  }
  // NOTE: TCP keeps "localhost" off the Unix socket; latin1 keeps names as the
  // Windows-1252 bytes the program holds (the library's default is UTF-8).
  const unsigned protocol = MYSQL_PROTOCOL_TCP;
  mysql_options(connection.get(), MYSQL_OPT_PROTOCOL, &protocol);
  mysql_options(connection.get(), MYSQL_SET_CHARSET_NAME, "latin1");
  // NOTE: a server that accepts but never answers (stopped, hung, a stray listener) would
  // otherwise hold the program for ever in a connect or a statement. With time limits it
  // gives the usual cannot-connect or lost-connection error, which is reported and, after
  // a lost connection, leads to a fresh connect on the next statement.
  const unsigned connectTimeout = kConnectTimeoutSeconds;
  const unsigned readTimeout = kReadTimeoutSeconds;
  const unsigned writeTimeout = kWriteTimeoutSeconds;
  mysql_options(connection.get(), MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
  mysql_options(connection.get(), MYSQL_OPT_READ_TIMEOUT, &readTimeout);
  mysql_options(connection.get(), MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
  // NOTE: statements are sent without blocking (SendQuery), so that a slow server can be
  // shown to the user while the program waits for it.
  mysql_options(connection.get(), MYSQL_OPT_NONBLOCK, nullptr);
  if (mysql_real_connect(connection.get(), server.cHost.c_str(), cUser.c_str(), cPassword.c_str(),
                         database_.empty() ? nullptr : database_.c_str(),
                         static_cast<unsigned>(server.nPort), nullptr, 0) == nullptr) {
    nLastError = mysql_errno(connection.get());
    cLastError = mysql_error(connection.get());
    connection.reset();
  }
  return connection;
}

void TMariaDBDataSource::Disconnect() {
  if (handle_) {
    Fire(OnDisconnect);
    FreeResults();
    handle_.reset();
    ForgetConnection();
    nLastError = 0;
    cLastError.clear();
    SetConnectedState(false);
    Fire(OnDisconnected);
  }
  handle_.reset();
  lost_ = false;
}

bool TMariaDBDataSource::Reconnect() {
  if (Connect()) return true;
  lost_ = true;
  return false;
}

void TMariaDBDataSource::DropConnection(bool lLost) {
  Fire(OnDisconnect);
  FreeResults();
  handle_.reset();
  ForgetConnection();
  SetConnectedState(false);
  lost_ = lLost;
  Fire(OnDisconnected);
}

void TMariaDBDataSource::FreeResults() {
  // NOTE: before the connection closes: an unbuffered result reads through it.
  reading_.reset();
  results_.clear();
  EndStreaming();
}

bool TMariaDBDataSource::SetDatabase(std::string cDatabase) {
  database_ = std::move(cDatabase);
  nLastError = 0;
  cLastError.clear();
  if (!handle_ || database_.empty()) return false;
  if (mysql_select_db(handle_.get(), database_.c_str()) == 0) return true;
  TakeError();
  CheckError("SetDatabase");
  return false;
}

void TMariaDBDataSource::ApplyPingRule() {
  if (!handle_) return;
  const std::uint32_t tick = TickCount();
  // The answer is not examined: a dead connection shows in the statement that follows.
  if (PingDue(tick, nNextPing)) static_cast<void>(mysql_ping(handle_.get()));
  nNextPing = tick + static_cast<std::uint32_t>(nTimeOut) * 1000u;
}

void TMariaDBDataSource::TakeError() {
  if (!handle_) return;
  TakeError(mysql_errno(handle_.get()), mysql_error(handle_.get()));
}

void TMariaDBDataSource::TakeError(long long nNumber, std::string cText) {
  nLastError = nNumber;
  cLastError = std::move(cText);
  if (nNumber > 0 && IsLostConnection(static_cast<unsigned>(nNumber)) && handle_) {
    DropConnection(true);
  }
}

void TMariaDBDataSource::CheckError(std::string_view cInput) {
  if (nLastError == 0) return;
  std::string shown(cInput.substr(0, kShownStatement));
  if (cInput.size() > kShownStatement) shown += "...";
  NewError(cLastError, nLastError, nullptr, "MariaDB:" + shown);
}

// --- Statements ---------------------------------------------------------------------------

namespace {

// What the client library waits for, as poll events, and the other way round.
short PollEvents(int nStatus) {
  short events = 0;
  if ((nStatus & MYSQL_WAIT_READ) != 0) events |= POLLIN;
  if ((nStatus & MYSQL_WAIT_WRITE) != 0) events |= POLLOUT;
  if ((nStatus & MYSQL_WAIT_EXCEPT) != 0) events |= POLLPRI;
  return events;
}

int ReadyStatus(short nRevents, int nStatus) {
  int ready = 0;
  if ((nRevents & POLLIN) != 0) ready |= MYSQL_WAIT_READ;
  if ((nRevents & POLLOUT) != 0) ready |= MYSQL_WAIT_WRITE;
  if ((nRevents & POLLPRI) != 0) ready |= MYSQL_WAIT_EXCEPT;
  // A closed or broken socket: the library finds out by reading or writing.
  if (ready == 0) ready = nStatus & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE);
  return ready;
}

}  // namespace

int TMariaDBDataSource::SendQuery(std::string_view cSql) {
  using Clock = std::chrono::steady_clock;
  MYSQL* m = handle_.get();
  int result = 0;
  int status = mysql_real_query_start(&result, m, cSql.data(), cSql.size());
  if (status == 0) return result;
  const Clock::time_point noticeAt = Clock::now() + std::chrono::milliseconds(kWaitNoticeMs);
  bool noticed = false;
  while (status != 0) {
    // The library's own limit for this wait: the connection's read or write time limit.
    const bool limited = (status & MYSQL_WAIT_TIMEOUT) != 0;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(limited ? mysql_get_timeout_value_ms(m) : 0);
    int ready = 0;
    while (ready == 0) {
      const Clock::time_point now = Clock::now();
      if (limited && now >= deadline) {
        ready = MYSQL_WAIT_TIMEOUT;
        break;
      }
      if (!noticed && now >= noticeAt) {
        noticed = true;
        if (OnWait) OnWait(this, true);
        continue;
      }
      Clock::time_point until = noticed ? deadline : noticeAt;
      if (limited && !noticed) until = std::min(until, deadline);
      const long long slice =
          !limited && noticed
              ? -1
              : std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
      pollfd p{static_cast<int>(mysql_get_socket(m)), PollEvents(status), 0};
      const int n = poll(&p, 1, static_cast<int>(slice));
      if (n > 0) ready = ReadyStatus(p.revents, status);
      if (n < 0 && errno != EINTR) ready = status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE);
    }
    status = mysql_real_query_cont(&result, m, ready);
  }
  if (noticed && OnWait) OnWait(this, false);
  return result;
}

bool TMariaDBDataSource::ClosedByServer(std::string_view cShown) {
  if (!handle_ || lReading()) return false;
  // NOTE: an idle connection has nothing to read; something to read (the end of the
  // stream, above all) means the server closed it. Sent on it, the statement's answer
  // would be lost and leave in doubt whether it ran, when it never reached a server. It
  // fails unsent instead, as after any lost connection (a transaction open then is gone,
  // which the caller must learn), and the next statement connects again.
  pollfd p{static_cast<int>(mysql_get_socket(handle_.get())), POLLIN, 0};
  if (poll(&p, 1, 0) <= 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return false;
  DropConnection(true);
  TakeError(CR_SERVER_GONE_ERROR, "Server has gone away");
  CheckError(cShown);
  return true;
}

bool TMariaDBDataSource::RefusedWhileBusy(std::string_view cShown) {
  // Rows still arriving between their blocks are taken first, by the one who reads them:
  // then the connection is free. Not while they are being read (a handler run during that
  // asks), nor in the middle of another statement.
  if (lRowsArriving() && takeRest_) {
    const std::function<bool()> takeRest = takeRest_;
    static_cast<void>(takeRest());
  }
  if (!lInStatement()) return false;
  // NOTE: sent now, the statement would cut into the answer still coming (the other
  // statement's rows would be lost, the connection left out of step, or closed under the
  // statement that is waiting on it). It is not sent, and nothing of the connection's
  // state changes; the caller learns that it failed.
  const long long before = nLastError;
  const std::string beforeText = cLastError;
  nLastError = CR_COMMANDS_OUT_OF_SYNC;
  cLastError = "Another statement is still under way on this connection";
  CheckError(cShown);
  SettleOutcome(false);
  // The statement under way keeps its own error state.
  nLastError = before;
  cLastError = beforeText;
  return true;
}

void TMariaDBDataSource::SettleOutcome(bool lSent) {
  CommandOutcome outcome;
  if (nLastError != 0) {
    outcome.cMessage = cLastError;
    outcome.nCode = nLastError;
    const bool client =
        nLastError < 0 || (nLastError >= CR_MIN_ERROR && nLastError <= CR_MAX_ERROR);
    // NOTE: a statement whose packet could not be written (2006) never reached a server
    // that could run it; only an answer that stopped coming (2013, 2055) leaves in doubt
    // whether it ran.
    if (!lSent) {
      outcome.eKind = Outcome::kFailed;
    } else if (nLastError == CR_SERVER_LOST || nLastError == CR_SERVER_LOST_EXTENDED) {
      outcome.eKind = Outcome::kAnswerLost;
    } else if (client) {
      outcome.eKind = Outcome::kFailed;
    } else {
      outcome.eKind = Outcome::kRefused;
    }
  }
  SetOutcome(std::move(outcome));
}

bool TMariaDBDataSource::BeginStatement(std::string_view cShown) {
  if (RefusedWhileBusy(cShown)) return false;
  const bool ready =
      !ClosedByServer(cShown) && (handle_ || (lost_ ? Reconnect() : NotConnected(cShown)));
  if (!ready) {
    SettleOutcome(false);
    return false;
  }
  ApplyPingRule();
  return true;
}

bool TMariaDBDataSource::NotConnected(std::string_view cShown) {
  TakeError(-1, "Not connected!");
  CheckError(cShown);
  return false;
}

bool TMariaDBDataSource::Execute(std::string_view cSql, std::string_view cErrorText, Value* aRows,
                                 Value* aNames) {
  if (aRows != nullptr) {
    if (aRows->IsArray()) {
      aRows->Resize(0);
    } else {
      *aRows = Value::NewArray();
    }
  }
  if (aNames != nullptr && !aNames->IsArray()) *aNames = Value::NewArray();
  const std::string_view shown = cErrorText.empty() ? cSql : cErrorText;
  if (!BeginStatement(shown)) return false;
  ScopedValue<int> running(statements_, statements_ + 1);
  MYSQL* m = handle_.get();
  bool interrupted = false;
  unsigned error = 0;
  std::string errorText;
  if (SendQuery(cSql) == 0 && mysql_field_count(m) > 0) {
    reading_.reset(mysql_use_result(m));
    if (reading_ && aRows == nullptr) {
      // NOTE: nobody wants these rows, but they must be read off the connection, or the
      // next statement would fail as out of sync.
      while (mysql_fetch_row(reading_.get()) != nullptr) {
      }
    } else if (reading_) {
      MYSQL_RES* res = reading_.get();
      const std::vector<ColumnPlan> plan = PlanOf(res);
      if (aNames != nullptr) {
        const Value names = NamesOf(res);
        aNames->Resize(names.Len());
        for (std::size_t i = 1; i <= names.Len(); ++i)
          (*aNames)[i] = names[i];
      }
      std::size_t k = 0;
      while (MYSQL_ROW row = mysql_fetch_row(res)) {
        aRows->Append(ConvertRow(plan, row, mysql_fetch_lengths(res)));
        if (lAllowProcessMessages && ++k % kMessagesEvery == 0) {
          ProcessPaintAndTimers();
          // A handler may have closed the connection, and the result with it.
          if (!reading_) {
            interrupted = true;
            break;
          }
        }
      }
    }
  }
  if (!interrupted) {
    error = mysql_errno(m);
    errorText = mysql_error(m);
    reading_.reset();
  }
  if (interrupted || !handle_) {
    static_cast<void>(NotConnected(shown));
    SettleOutcome(true);
    return false;
  }
  TakeError(error, std::move(errorText));
  SettleOutcome(true);
  if (nLastError != 0) {
    CheckError(shown);
    return false;
  }
  affectedRows_ = static_cast<std::int64_t>(mysql_affected_rows(m));
  return true;
}

bool TMariaDBDataSource::Execute2(std::string_view cSql, const Value& aParams,
                                  std::string_view cErrorText) {
  const std::string_view shown = cErrorText.empty() ? cSql : cErrorText;
  if (!BeginStatement(shown)) return false;
  ScopedValue<int> running(statements_, statements_ + 1);
  MYSQL* m = handle_.get();
  StmtPtr stmt(mysql_stmt_init(m));
  const std::size_t n = aParams.IsArray() ? aParams.Len() : 0;
  std::optional<StatementFailure> failure;
  std::int64_t affected = 0;
  if (!stmt || mysql_stmt_prepare(stmt.get(), cSql.data(), cSql.size()) != 0) {
    failure = FailureOf(m, stmt.get());
  } else if (mysql_stmt_param_count(stmt.get()) != n) {
    failure = StatementFailure{-1, "Wrong parameters number!"};
  } else if (!RunPrepared(stmt.get(), aParams, &affected)) {
    failure = FailureOf(m, stmt.get());
  }
  stmt.reset();
  if (failure) {
    TakeError(failure->nCode, std::move(failure->cText));
    // A count of parameters that does not fit is found before anything is sent.
    SettleOutcome(failure->nCode != -1);
    CheckError(shown);
    return false;
  }
  nLastError = 0;
  cLastError.clear();
  SettleOutcome(true);
  affectedRows_ = affected;
  return true;
}

ResultHandle TMariaDBDataSource::SQLPrepare(std::string_view cSql, std::string_view cErrorText) {
  const std::string_view shown = cErrorText.empty() ? cSql : cErrorText;
  if (RefusedWhileBusy(shown)) return 0;
  if (ClosedByServer(shown) || (!handle_ && !(lost_ && Reconnect()))) {
    SettleOutcome(false);
    return 0;
  }
  ApplyPingRule();
  ScopedValue<int> running(statements_, statements_ + 1);
  MYSQL* m = handle_.get();
  ResultHandle h = 0;
  if (SendQuery(cSql) == 0 && mysql_field_count(m) > 0) {
    if (MYSQL_RES* res = mysql_use_result(m)) {
      h = ++lastHandle_;
      results_.emplace(h, ResultPtr(res, &mysql_free_result));
    }
  }
  TakeError();
  SettleOutcome(true);
  if (nLastError != 0) {
    CheckError(shown);
    // A lost connection took the result with it.
    if (results_.count(h) == 0) h = 0;
  }
  // Until its last row is read, nothing else may be sent on the connection.
  if (h != 0) streaming_ = h;
  return h;
}

st_mysql_res* TMariaDBDataSource::FindResult(ResultHandle hResult) const {
  const auto it = results_.find(hResult);
  return it == results_.end() ? nullptr : it->second.get();
}

template <typename Start, typename AppendRow>
int TMariaDBDataSource::ReadRows(ResultHandle hResult, int nRows, Start start,
                                 AppendRow appendRow) {
  MYSQL_RES* res = FindResult(hResult);
  if (res == nullptr) return -1;
  ScopedValue<int> fetching(fetching_, fetching_ + 1);
  const std::vector<ColumnPlan> plan = PlanOf(res);
  start(plan);
  int read = 0;
  while (read < nRows) {
    MYSQL_ROW row = mysql_fetch_row(res);
    if (row == nullptr) break;
    appendRow(plan, row, mysql_fetch_lengths(res));
    ++read;
    if (lAllowProcessMessages && read % kMessagesEvery == 0) {
      ProcessPaintAndTimers();
      // A handler may have finalised this result or closed the connection.
      if (FindResult(hResult) != res) return -1;
    }
  }
  const unsigned error = mysql_errno(handle_.get());
  if (error != 0) {
    TakeError(error, mysql_error(handle_.get()));
    SettleOutcome(true);
  }
  // The rows have all come (or stopped coming): the connection is free again.
  if (read < nRows || error != 0) {
    if (streaming_ == hResult) EndStreaming();
  }
  if (read == nRows) return static_cast<int>(error);
  return error != 0 ? static_cast<int>(error) : -1;
}

int TMariaDBDataSource::SQLGetRows(ResultHandle hResult, Value& aRows, int nRows) {
  if (!aRows.IsArray()) aRows = Value::NewArray();
  return ReadRows(
      hResult, nRows,
      [&aRows, nRows](const std::vector<ColumnPlan>&) {
        if (nRows <= 0) return;
        // Grown geometrically: a reader calling batch after batch must not copy the rows
        // it already holds on every call.
        ValueArray& items = aRows.Items();
        const std::size_t wanted = items.size() + static_cast<std::size_t>(nRows);
        if (wanted > items.capacity()) items.reserve(std::max(wanted, items.capacity() * 2));
      },
      [&aRows](const std::vector<ColumnPlan>& plan, MYSQL_ROW row, const unsigned long* lengths) {
        aRows.Append(ConvertRow(plan, row, lengths));
      });
}

int TMariaDBDataSource::SQLGetRows(ResultHandle hResult, PackedRows& aRows, int nRows) {
  return ReadRows(
      hResult, nRows,
      [&aRows](const std::vector<ColumnPlan>& plan) {
        // NOTE: before the first row: a result without rows still has its columns, and a
        // row appended to the store later needs them.
        if (aRows.Columns() != plan.size()) aRows = PackedRows(PackedKinds(plan));
      },
      [&aRows](const std::vector<ColumnPlan>& plan, MYSQL_ROW row, const unsigned long* lengths) {
        for (std::size_t i = 0; i < plan.size(); ++i) {
          if (row[i] == nullptr) {
            aRows.AppendNull(i);
          } else if (plan[i].conversion == Conversion::Text) {
            aRows.AppendText(i, std::string_view(row[i], lengths[i]));
          } else {
            const Value v = ConvertValue(plan[i], row[i], lengths[i]);
            if (v.IsInteger()) {
              aRows.AppendInteger(i, v.AsInteger());
            } else {
              aRows.AppendValue(i, v);
            }
          }
        }
        aRows.EndRow();
      });
}

Value TMariaDBDataSource::GetColumnNames(ResultHandle hResult) {
  MYSQL_RES* res = FindResult(hResult);
  return res != nullptr ? NamesOf(res) : Value::NewArray();
}

std::vector<ColumnInfo> TMariaDBDataSource::GetColumns(ResultHandle hResult) {
  std::vector<ColumnInfo> columns;
  MYSQL_RES* res = FindResult(hResult);
  if (res == nullptr) return columns;
  const unsigned n = mysql_num_fields(res);
  const MYSQL_FIELD* fields = mysql_fetch_fields(res);
  columns.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    const MYSQL_FIELD& f = fields[i];
    ColumnInfo c;
    c.cName.assign(f.name, f.name_length);
    c.cTable.assign(f.table, f.table_length);
    c.cOrgTable.assign(f.org_table, f.org_table_length);
    if (f.def != nullptr) c.cDefault.assign(f.def, f.def_length);
    c.nType = static_cast<int>(f.type);
    c.nLength = f.length;
    c.nDecimals = f.decimals;
    c.nFlags = f.flags;
    columns.push_back(std::move(c));
  }
  return columns;
}

int TMariaDBDataSource::SQLFinalize(ResultHandle hResult) {
  // NOTE: releasing an unbuffered result reads what is left of it off the connection, so
  // the next statement finds the connection in step. Other results read on.
  if (hResult != 0) results_.erase(hResult);
  if (hResult != 0 && streaming_ == hResult) EndStreaming();
  return 0;
}

void TMariaDBDataSource::SetRowsTaker(ResultHandle hResult, std::function<bool()> fnTakeRest) {
  if (hResult != 0 && hResult == streaming_) takeRest_ = std::move(fnTakeRest);
}

void TMariaDBDataSource::EndStreaming() {
  streaming_ = 0;
  takeRest_ = nullptr;
}

bool TMariaDBDataSource::lRowsArriving() const {
  return streaming_ != 0 && fetching_ == 0 && statements_ == 0 && reading_ == nullptr;
}

std::int64_t TMariaDBDataSource::LastInsertId() {
  return handle_ ? static_cast<std::int64_t>(mysql_insert_id(handle_.get())) : 0;
}

// --- Named operations ------------------------------------------------------------------------

Value TMariaDBDataSource::NextCode(std::string_view cTable) {
  // NOTE: the schema is the connection's current database, not a fixed name, so the next
  // code is found whatever database the configuration names.
  const Value row = QueryRow(
      " SELECT AUTO_INCREMENT  FROM information_schema.tables "
      " WHERE TABLE_NAME=" +
      SqlTextLiteral(cTable) + " and TABLE_SCHEMA=DATABASE();");
  return row.Len() > 0 ? row[1] : Value();
}

TableMark TMariaDBDataSource::ChangeMarkOf(std::string_view cTable) {
  // NOTE: the server keeps the time of a table's last change (to the second, in memory): it
  // costs nothing to ask, unlike any sum over the rows. A change within the second the mark
  // was taken in could hide behind that time, so a mark also counts the rows that the
  // server's other connections have written (all of them, on any table: this connection's
  // own writes are the session's and drop out), and names the connection it was counted on.
  // While that count stands still on one connection, nobody else changed anything; when it
  // moves, the table is read again, even if it was another table that changed.
  const std::string sql =
      "SELECT IFNULL(CAST(UPDATE_TIME AS CHAR), 'none'), "
      "IFNULL(UPDATE_TIME >= NOW() - INTERVAL 1 SECOND, 0), "
      "CAST((SELECT SUM(CAST(VARIABLE_VALUE AS SIGNED)) FROM information_schema.GLOBAL_STATUS "
      "WHERE VARIABLE_NAME IN ('HANDLER_WRITE', 'HANDLER_UPDATE', 'HANDLER_DELETE')) - "
      "(SELECT SUM(CAST(VARIABLE_VALUE AS SIGNED)) FROM information_schema.SESSION_STATUS "
      "WHERE VARIABLE_NAME IN ('HANDLER_WRITE', 'HANDLER_UPDATE', 'HANDLER_DELETE')) AS CHAR), "
      "CONCAT(@@hostname, ':', @@port, ':', CONNECTION_ID()) "
      "FROM information_schema.tables WHERE TABLE_NAME=" +
      SqlTextLiteral(cTable) + " and TABLE_SCHEMA=DATABASE()";
  TableMark mark;
  const Value row = QueryRow(sql);
  if (!row.IsArray() || row.Len() < 4 || !row[1].IsText() || !row[3].IsText() || !row[4].IsText())
    return mark;
  mark.cChanged = row[1].Text();
  mark.lRecent = row[2].AsInteger() != 0;
  mark.cOthers = row[3].Text();
  mark.cConnection = row[4].Text();
  return mark;
}

void TMariaDBDataSource::ForgetConnection() {
  collations_.clear();
  readsWait_ = -1;
}

std::string TMariaDBDataSource::OwnWriteRead(std::string_view cSelect) {
  if (readsWait_ < 0 && handle_ != nullptr) {
    // SHOW, not SELECT @@: a server without the cluster's variables answers no rows.
    Value rows;
    bool on = false, waits = false;
    if (Execute("SHOW SESSION VARIABLES WHERE Variable_name IN ('wsrep_on', 'wsrep_sync_wait')", {},
                &rows)) {
      for (const Value& row : rows.Elements()) {
        const std::string name = row[1].Text();
        const std::string value = row[2].Text();
        if (name == "wsrep_on") on = value == "ON" || value == "1";
        if (name == "wsrep_sync_wait") waits = !value.empty() && value != "0";
      }
      readsWait_ = on && waits ? 1 : 0;
    }
  }
  if (readsWait_ != 1) return std::string(cSelect);
  return "SET STATEMENT wsrep_sync_wait = 0 FOR " + std::string(cSelect);
}

std::shared_ptr<const ByteCollation> TMariaDBDataSource::CollationOf(std::string_view cCollation) {
  if (const auto known = collations_.find(cCollation); known != collations_.end())
    return known->second;
  // Only a plain collation name of the connection's character set reaches the statement.
  const bool named = cCollation.size() > 7 && cCollation.substr(0, 7) == "latin1_" &&
                     std::all_of(cCollation.begin(), cCollation.end(), [](char c) {
                       return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
                     });
  std::shared_ptr<const ByteCollation> found;
  const std::string name(cCollation);
  if (named && handle_ != nullptr) {
    // NOTE: the weights are the server's own: every byte's (followed by a letter, so that
    // the blank is not taken for padding), and whether trailing blanks count. A collation
    // that gives some byte no weight or several (one that expands a letter into two)
    // cannot be compared byte by byte and is left to the server.
    const long long known =
        QueryValue("SELECT COUNT(*) FROM information_schema.COLLATIONS WHERE COLLATION_NAME=" +
                   SqlTextLiteral(name) + " AND CHARACTER_SET_NAME='latin1'")
            .AsInteger();
    Value rows = Value::NewArray();
    if (known == 1 &&
        Execute("WITH RECURSIVE b(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM b WHERE n < 255) "
                "SELECT GROUP_CONCAT(HEX(WEIGHT_STRING(CONCAT(CHAR(n USING latin1), 'a') "
                "COLLATE " +
                    name + ")) ORDER BY n SEPARATOR ','), MAX('a' = 'a ' COLLATE " + name +
                    ") FROM b",
                {}, &rows) &&
        rows.Len() == 1 && rows[1].Len() == 2) {
      std::array<std::uint8_t, 256> weights{};
      const std::string all = rows[1][1].Text();
      // The byte's weight, then the letter's, for each byte: a byte of no weight or of
      // several shows in the length.
      bool whole = all.size() == 256 * 5 - 1;
      for (std::size_t i = 0; i < 256 && whole; ++i) {
        const std::string_view hex = std::string_view(all).substr(i * 5, 4);
        unsigned weight = 0;
        whole = hex.substr(2) == std::string_view(all).substr(2, 2) &&
                (i == 255 || all[i * 5 + 4] == ',') &&
                std::from_chars(hex.data(), hex.data() + 2, weight, 16).ec == std::errc{};
        weights[i] = static_cast<std::uint8_t>(weight);
      }
      if (whole) {
        found = std::make_shared<const ByteCollation>(name, weights, rows[1][2].AsInteger() == 1);
      }
    }
  }
  if (handle_ != nullptr) collations_.emplace(name, found);
  return found;
}

std::string TMariaDBDataSource::InsertRowsText(std::string_view cTable,
                                               const std::vector<std::string>& aColumns,
                                               std::string_view cRows,
                                               const std::vector<std::string>& aReplaced) const {
  std::string sql = TDataSource::InsertRowsText(cTable, aColumns, cRows);
  for (std::size_t i = 0; i < aReplaced.size(); ++i) {
    sql += i == 0 ? " ON DUPLICATE KEY UPDATE " : ", ";
    sql += aReplaced[i] + " = VALUES(" + aReplaced[i] + ")";
  }
  return sql;
}

std::string TMariaDBDataSource::ReturnedText(std::string_view cColumn) const {
  return " RETURNING " + std::string(cColumn);
}

std::string TMariaDBDataSource::Utf8Literal(std::string_view cText) const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "_utf8mb4 X'";
  out.reserve(out.size() + cText.size() * 2 + 1);
  for (const char c : cText) {
    const auto byte = static_cast<unsigned char>(c);
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
  out += '\'';
  return out;
}

std::string TMariaDBDataSource::Utf8Column(std::string_view cColumn) const {
  return "CAST(" + std::string(cColumn) + " AS BINARY)";
}

std::int64_t TMariaDBDataSource::InsertKeyStep() {
  const Value row = QueryRow("SELECT @@auto_increment_increment, @@innodb_autoinc_lock_mode");
  if (!row.IsArray() || row.Len() < 2 || row[1].IsNil() || row[2].IsNil()) return 0;
  const std::int64_t mode = row[2].AsInteger();
  const std::int64_t step = row[1].AsInteger();
  return mode == 0 || mode == 1 ? std::max<std::int64_t>(step, 1) : 0;
}

std::string TMariaDBDataSource::DigitsOnly(std::string_view cExpr) const {
  return "REGEXP_REPLACE(" + std::string(cExpr) + ", '[^0-9]', '')";
}

// --- Catalogue -----------------------------------------------------------------------------

Value TMariaDBDataSource::GetCatalogs() {
  Value names = Value::NewArray();
  Value rows;
  if (Execute("SHOW databases", {}, &rows)) {
    for (const Value& row : rows.Items())
      names.Append(row[1]);
  }
  return names;
}

Value TMariaDBDataSource::GetTables(std::optional<std::string_view> cLike, bool lViews) {
  std::string sql = "SHOW FULL TABLES";
  if (cLike) {
    LikeOptions names;
    names.lStarAsAny = true;
    sql += " LIKE " + LikeLiteral(*cLike, names);
  }
  Value names = Value::NewArray();
  Value rows;
  if (Execute(sql, {}, &rows)) {
    for (const Value& row : rows.Items()) {
      if (!lViews && UpperAscii(row[2].AsText()).find("VIEW") != std::string::npos) continue;
      names.Append(row[1]);
    }
  }
  return names;
}

bool TMariaDBDataSource::File(std::string_view cTableName) {
  if (cTableName.empty()) return false;
  return GetTables(cTableName, true).Len() > 0;
}

bool TMariaDBDataSource::CreateTable(std::string_view cTableName, const Value& aColumns,
                                     std::string_view cEngine) {
  std::string definitions;
  std::string keys;
  for (const Value& column : aColumns.Items()) {
    std::string type = column[2].Text();
    const bool key = type.find('*') != std::string::npos;
    type.erase(std::remove(type.begin(), type.end(), '*'), type.end());
    const std::string name = column[1].Text();
    if (key) keys += (keys.empty() ? "" : ",") + name;
    if (!definitions.empty()) definitions += ", ";
    definitions += name + " " + ColumnTypeText(type, column[3].AsInteger(), column[4].AsInteger());
    if (column.Len() >= 5) definitions += " DEFAULT " + SqlValueText(column[5], DefaultRules());
  }
  std::string sql = "CREATE TABLE " + std::string(cTableName) + "( " + definitions;
  if (!keys.empty()) sql += ", PRIMARY KEY (" + keys + ")";
  sql += " )";
  if (!cEngine.empty()) sql += " ENGINE=" + std::string(cEngine);
  return Execute(sql);
}

bool TMariaDBDataSource::DelTable(std::string_view cTableName) {
  return Execute("DROP TABLE " + std::string(cTableName));
}

// --- Datasets ----------------------------------------------------------------------------------

namespace {
TDataSet* MakeSqlDataSet(TDataSource* source, TComponent* owner,
                         const SqlDataSetMakers::DataSetMaker& maker, std::string_view cWhat,
                         std::string_view cName, std::string cProcess) {
  if (!maker) {
    TError e = DataError("QUINTOR:" + std::string(cWhat), 0,
                         std::string(cWhat) + " is not available in this program");
    static_cast<void>(RaiseDataError(e));
    return nullptr;
  }
  std::unique_ptr<TDataSet> ds = maker(source, std::string(cName), cProcess);
  return ds ? owner->Adopt(std::move(ds)) : nullptr;
}
}  // namespace

TDataSet* TMariaDBDataSource::Table(std::string_view cTableName, std::string_view cProcess) {
  return MakeSqlDataSet(
      this, DataSetOwner(), SqlMakers().table, "TSqlTable", cTableName,
      UpperAscii(cProcess.empty() ? std::string_view(TDataSource::cProcess()) : cProcess));
}

TDataSet* TMariaDBDataSource::Query(std::string_view cSelect, std::string_view cProcess) {
  return MakeSqlDataSet(
      this, DataSetOwner(), SqlMakers().query, "TSqlQuery", cSelect,
      UpperAscii(cProcess.empty() ? std::string_view(TDataSource::cProcess()) : cProcess));
}

std::unique_ptr<TRecords> TMariaDBDataSource::GetRecords(TDataSet* oDataSet, bool lIsTable) {
  return SqlMakers().records ? SqlMakers().records(oDataSet, lIsTable) : nullptr;
}

// --- SQL text ------------------------------------------------------------------------------------

std::string TMariaDBDataSource::DToSql(const Value& dDate) const {
  return dDate.AsDate() == 0 ? std::string("0000-00-00") : DTOSQL(dDate.AsDate());
}

std::string TMariaDBDataSource::GetDateSql(const Value& tDateTime) const {
  return tDateTime.AsDateTime() == 0 ? std::string("0000-00-00") : DTTOSQL(tDateTime.AsDateTime());
}

}  // namespace velmor
