#include "ContactTable.h"

#include <unistd.h>

#include <QSqlQuery>
#include <QVariant>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <utility>

#include "core/Cp1252.h"
#include "core/FirstRunDefaults.h"
#include "data/dataset/ContactTable.h"
#include "data/dataset/SqlText.h"
#include "data/mariadb/MariaDBDataSource.h"

namespace velmor::bench {

std::vector<std::string> ContactNames(int nRows, std::initializer_list<const char*> extraFirst) {
  std::vector<const char*> first = {
      "José",   "João",    "Antônio", "Maria",   "Conceição", "Inês",    "Luíza", "Márcia",
      "Sérgio", "Ângela",  "Cecília", "Flávio",  "Vinícius",  "Lúcia",   "Fábio", "Tânia",
      "Mônica", "Cláudio", "Aurélio", "Letícia", "Otávio",    "Beatriz", "Raí",   "Zélia"};
  first.insert(first.end(), extraFirst.begin(), extraFirst.end());
  const char* rest[] = {"da Silva", "Gonçalves", "Araújo",  "da Conceição", "Magalhães",
                        "Brandão",  "Guimarães", "Ribeiro", "Simões",       "Assunção",
                        "Lopes",    "Peçanha",   "Falcão",  "Damião",       "de Assis",
                        "Patrício", "Sá",        "Lemos",   "Veríssimo",    "Estêvão",
                        "Gusmão",   "Cortês"};
  std::mt19937 rng(20130305);
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(nRows));
  for (int i = 0; i < nRows; ++i) {
    const unsigned kind = rng() % 100;
    if (kind < 5) {
      names.emplace_back();  // NULL
      continue;
    }
    std::string name = first[rng() % first.size()];
    const int parts = kind < 10 ? 8 : 1 + static_cast<int>(rng() % 3);
    for (int p = 0; p < parts; ++p)
      name += std::string(" ") + rest[rng() % std::size(rest)];
    std::string cp = Utf8ToCp1252(name);
    if (cp.size() > 50) cp.resize(50);
    while (!cp.empty() && cp.back() == ' ')
      cp.pop_back();
    names.push_back(std::move(cp));
  }
  return names;
}

void UseBenchServer(TMariaDBDataSource& ds) {
  ds.cHost = firstrun::kHost;
  ds.cUser = firstrun::kUser;
  ds.cPassword = firstrun::kPassword;
  ds.lDisplayErrors = false;
}

bool ConnectBenchServer(TMariaDBDataSource& ds) {
  UseBenchServer(ds);
  if (ds.Connect()) return true;
  std::fprintf(stderr, "no server on %s: %s\n", firstrun::kHost, ds.cLastError.c_str());
  return false;
}

bool CreateContactTable(TMariaDBDataSource& ds, const std::string& cDatabase,
                        const std::vector<std::string>& aNames) {
  if (!ds.Execute("CREATE DATABASE " + cDatabase + " CHARACTER SET latin1") ||
      !ds.SetDatabase(cDatabase) || !ds.Execute(contact::CreateTableStatement())) {
    return false;
  }
  const std::size_t nRows = aNames.size();
  std::string sql;
  for (std::size_t i = 0; i < nRows; ++i) {
    sql += sql.empty() ? "INSERT INTO contatos (NOME) VALUES " : ",";
    if (aNames[i].empty()) {
      sql += "(NULL)";
    } else {
      sql.append("(").append(SqlTextLiteral(aNames[i])).append(")");
    }
    if ((i + 1) % 20000 == 0 || i + 1 == nRows) {
      if (!ds.Execute(sql)) return false;
      sql.clear();
    }
  }
  return ds.QueryValue("SELECT COUNT(*) FROM contatos WHERE NOME IS NULL OR NOME <> ''")
             .AsInteger() == static_cast<long long>(nRows);
}

ScratchContactTable::ScratchContactTable(const std::string& cPrefix,
                                         const std::vector<std::string>& aNames)
    : admin_(std::make_unique<TMariaDBDataSource>()),
      database_(cPrefix + std::to_string(::getpid())) {
  if (!ConnectBenchServer(*admin_)) return;
  ready_ = CreateContactTable(*admin_, database_, aNames);
  if (!ready_)
    std::fprintf(stderr, "could not prepare the table: %s\n", admin_->cLastError.c_str());
}

ScratchContactTable::~ScratchContactTable() {
  if (admin_->lConnected())
    static_cast<void>(admin_->Execute("DROP DATABASE IF EXISTS " + database_));
}

MYSQL* ConnectFloor(const std::string& cDatabase) {
  MYSQL* m = mysql_init(nullptr);
  const unsigned protocol = MYSQL_PROTOCOL_TCP;
  mysql_options(m, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_options(m, MYSQL_SET_CHARSET_NAME, "latin1");
  if (mysql_real_connect(m, firstrun::kHost, firstrun::kUser, firstrun::kPassword,
                         cDatabase.c_str(), 3306, nullptr, 0) == nullptr) {
    std::fprintf(stderr, "floor: %s\n", mysql_error(m));
    mysql_close(m);
    return nullptr;
  }
  return m;
}

FloorRows FloorRead(MYSQL* m, const char* cSql, std::size_t nReserve) {
  FloorRows out;
  out.rows.reserve(nReserve);
  if (mysql_real_query(m, cSql, std::strlen(cSql)) != 0) return out;
  MYSQL_RES* res = mysql_use_result(m);
  if (res == nullptr) return out;
  while (MYSQL_ROW row = mysql_fetch_row(res)) {
    const unsigned long* len = mysql_fetch_lengths(res);
    std::int32_t codigo = 0;
    std::from_chars(row[0], row[0] + len[0], codigo);
    const auto offset = static_cast<std::uint32_t>(out.names.size());
    if (row[1] != nullptr) out.names.insert(out.names.end(), row[1], row[1] + len[1]);
    out.rows.push_back(
        {codigo, offset, row[1] != nullptr ? static_cast<std::int32_t>(len[1]) : -1});
  }
  mysql_free_result(res);
  return out;
}

QSqlDatabase ConnectQt(const QString& cName, const std::string& cDatabase) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), cName);
  db.setHostName(QStringLiteral("127.0.0.1"));
  db.setPort(3306);
  db.setUserName(QString::fromUtf8(firstrun::kUser));
  db.setPassword(QString::fromUtf8(firstrun::kPassword));
  db.setDatabaseName(QString::fromStdString(cDatabase));
  // NOTE: the fairest connection QMYSQL allows: TCP to 127.0.0.1 as the program's, no
  // compression and no TLS (both cost time on a local link), the program's own time limits.
  // Its character set is not ours to choose: the driver always asks for utf8mb4, and the
  // output prints it.
  db.setConnectOptions(QStringLiteral(
      "MYSQL_OPT_CONNECT_TIMEOUT=10;MYSQL_OPT_READ_TIMEOUT=30;MYSQL_OPT_WRITE_TIMEOUT=30"));
  static_cast<void>(db.open());  // the caller asks isOpen()
  return db;
}

void PrintQtNature(QSqlDatabase& db) {
  std::string charset = "(not connected)";
  QSqlQuery query(db);
  if (db.isOpen()) {
    charset = "(unknown)";
    if (query.exec(QStringLiteral("SELECT @@character_set_connection, @@character_set_results")) &&
        query.next()) {
      charset = query.value(0).toString().toStdString() + " (results " +
                query.value(1).toString().toStdString() + ")";
    }
  }
  std::printf(
      "qsqlquery connection character set: %s; each row kept as two QVariants, an int "
      "and a UTF-16 QString\n",
      charset.c_str());
}

}  // namespace velmor::bench
