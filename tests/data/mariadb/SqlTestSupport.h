#pragma once
// What the SQL dataset tests share: the data source fixture of the source tests with a
// contact table in its database, and small readers of what the server and the store hold.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/dataset/ContactTable.h"
#include "data/dataset/DataBrowse.h"
#include "data/dataset/DataField.h"
#include "data/dataset/SqlText.h"
#include "data/mariadb/MariaDBRecords.h"
#include "data/mariadb/SqlTable.h"
#include "tests/data/mariadb/SourceTestSupport.h"
#include "tests/support/FakeBrowse.h"

namespace velmor::testing {

// One row as the program holds it: the code and the name (NIL name as "<null>").
using Contact = std::pair<long long, std::string>;

inline std::string NameOf(const Value& v) {
  return v.IsNil() ? std::string("<null>") : v.Text();
}

class ContatosTest : public ServerTest {
 public:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    // The table exactly as the first run creates it, index on NOME included: the index
    // changes the order in which the server returns rows.
    Admin({contact::CreateTableStatement()});
  }

  void TearDown() override {
    // Datasets leave their data source's registry before the source goes.
    table.reset();
    ServerTest::TearDown();
  }

  // Rows with these names, codes 1, 2, ... in order.
  void Fill(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
      Admin({"INSERT INTO contatos (NOME) VALUES (" + SqlTextLiteral(n) + ")"});
    }
  }
  // Rows "NOME 0001", "NOME 0002", ...: their names sort as their codes do, so the name
  // index gives the same order as the codes.
  void FillNumbered(int count) {
    std::string sql = "INSERT INTO contatos (NOME) VALUES ";
    for (int i = 1; i <= count; ++i) {
      sql += (i > 1 ? ",('" : "('") + Numbered(i) + "')";
    }
    if (count > 0) Admin({sql});
  }
  static std::string Numbered(int i) {
    std::string digits = std::to_string(i);
    return "NOME " + std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits;
  }

  // A new table dataset over cName on ds, open (a failed open fails the test).
  TSqlTable& Open(const std::string& cName = "contatos") {
    table = std::make_unique<TSqlTable>();
    table->Create(&ds, cName);
    EXPECT_SQL(ds, table->Open());
    return *table;
  }
  TMariaDBRecords& Store() { return *dynamic_cast<TMariaDBRecords*>(table->oRecords()); }

  // What the store holds, in its order.
  std::vector<Contact> Held() {
    std::vector<Contact> out;
    const Value rows = table->GetRows();
    for (std::size_t i = 1; i <= rows.Len(); ++i)
      out.emplace_back(rows[i][1].AsInteger(), NameOf(rows[i][2]));
    return out;
  }
  // What the server holds, by code.
  std::vector<Contact> OnServer() {
    std::vector<Contact> out;
    const Value rows = admin.QueryArray("SELECT CODIGO, NOME FROM contatos ORDER BY CODIGO");
    for (std::size_t i = 1; i <= rows.Len(); ++i)
      out.emplace_back(rows[i][1].AsInteger(), NameOf(rows[i][2]));
    return out;
  }
  Contact Current() { return {table->FieldGet(1).AsInteger(), NameOf(table->FieldGet(2))}; }

  // A counter of the server's status for ds's own session ("Com_update", ...).
  long long SessionStatus(const std::string& name) {
    const Value row = ds.QueryRow("SHOW SESSION STATUS LIKE '" + name + "'");
    return std::stoll(row[2].Text());
  }

  // Edits the current row's name and saves it.
  bool Rename(const std::string& name) {
    if (!table->Edit()) return false;
    table->Put("NOME", Value(name));
    return table->Update();
  }
  bool Insert(const Value& name) {
    if (!table->AddNew()) return false;
    table->Put("NOME", name);
    return table->Update();
  }

  std::unique_ptr<TSqlTable> table;
};

}  // namespace velmor::testing
