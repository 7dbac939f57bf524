#pragma once
// The contact table of the SQL benchmarks, CODIGO (AUTO_INCREMENT key) and NOME CHAR(50)
// with an index, filled on the benchmark server with generated names; and the floor every
// SQL benchmark is measured against, a plain loop on the client library.

#include <mysql.h>

#include <QSqlDatabase>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {
class TMariaDBDataSource;
}

namespace velmor::bench {

// nRows Brazilian names with their accents, in Windows-1252 as the program keeps them; some
// are empty (written as NULL) and some fill all 50 characters. The first names are drawn
// from a fixed list followed by extraFirst, so the same call gives the same names on every
// run.
std::vector<std::string> ContactNames(int nRows,
                                      std::initializer_list<const char*> extraFirst = {});

// The first-run connection settings, with error display off.
void UseBenchServer(TMariaDBDataSource& ds);
// Those settings, connected without a database; false (the reason on stderr) when no
// server answers.
bool ConnectBenchServer(TMariaDBDataSource& ds);

// Creates cDatabase with the contact table in it, makes it ds's database and fills the
// table with one row per name (an empty name as NULL). Reads every row once, so the
// server's buffer pool holds every page before anything is timed. True when all rows are
// there.
bool CreateContactTable(TMariaDBDataSource& ds, const std::string& cDatabase,
                        const std::vector<std::string>& aNames);

// A database of its own on the benchmark server for one run, named cPrefix and the process
// id, holding the contact table with one row per name (CreateContactTable); dropped when
// this goes. Ready() is false, the reason on stderr, when no server answered or the table
// could not be filled.
class ScratchContactTable {
 public:
  ScratchContactTable(const std::string& cPrefix, const std::vector<std::string>& aNames);
  ~ScratchContactTable();
  ScratchContactTable(const ScratchContactTable&) = delete;
  ScratchContactTable& operator=(const ScratchContactTable&) = delete;
  bool Ready() const { return ready_; }
  const std::string& Database() const { return database_; }

 private:
  std::unique_ptr<TMariaDBDataSource> admin_;
  std::string database_;
  bool ready_{false};
};

// The rows as the floor keeps them, as a C++ programmer who wants them fast and small
// would: the codes and where each name lies in one vector reserved for every row, the names
// one after the other in one byte arena; nothing allocated per row.
struct FloorRows {
  struct Row {
    std::int32_t codigo;
    std::uint32_t offset;  // of the name in names
    std::int32_t length;   // of the name; -1 for NULL
  };
  std::vector<Row> rows;
  std::vector<char> names;

  std::size_t size() const { return rows.size(); }
  std::string_view Name(std::size_t i) const {
    const Row& r = rows[i];
    return r.length < 0
               ? std::string_view()
               : std::string_view(names.data() + r.offset, static_cast<std::size_t>(r.length));
  }
};

// A client library connection to cDatabase over TCP with the latin1 character set; nullptr
// (the reason on stderr) when it fails. The caller closes it with mysql_close.
MYSQL* ConnectFloor(const std::string& cDatabase);

// Every row of cSql (CODIGO and NOME first) read through mysql_use_result, room for nReserve
// rows made before the first one arrives.
FloorRows FloorRead(MYSQL* m, const char* cSql, std::size_t nReserve = 1000000);

// A QMYSQL connection to cDatabase registered as cName, opened; isOpen() tells whether
// that worked.
QSqlDatabase ConnectQt(const QString& cName, const std::string& cDatabase);

// Prints what the QMYSQL side reads and keeps: the character set of the connection and of its
// results as the server sees them, and that each row is two QVariants holding an int and a
// QString.
void PrintQtNature(QSqlDatabase& db);

}  // namespace velmor::bench
