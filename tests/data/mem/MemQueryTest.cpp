// A query's result copied into a memory dataset: through the SQL query dataset when the
// program has one, else through the data source's own statement.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MemTestSupport.h"
#include "data/dataset/DataField.h"
#include "data/dataset/SqlDataSetMakers.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "data/mem/MemDataSet.h"
#include "tests/data/mariadb/SourceTestSupport.h"

namespace velmor {
namespace {

using testing::Joined;
using testing::MemTest;

// Installs a query maker for the life of the object; the one before is put back.
class QueryMaker {
 public:
  explicit QueryMaker(SqlDataSetMakers::DataSetMaker maker) : saved_(SqlMakers().query) {
    SqlMakers().query = std::move(maker);
  }
  ~QueryMaker() { SqlMakers().query = saved_; }

 private:
  SqlDataSetMakers::DataSetMaker saved_;
};

// What the query dataset looked like when it was closed.
struct Seen {
  std::string cName;
  bool closed{false};
  bool lReadOnly{false};
  int nLockType{0};
};

// A stand-in for the SQL query dataset: two described columns and two rows, opened unless
// told to refuse.
SqlDataSetMakers::DataSetMaker StandIn(Seen& seen, bool lOpens) {
  return [&seen, lOpens](TDataSource*, const std::string& cName,
                         const std::string&) -> std::unique_ptr<TDataSet> {
    seen.cName = cName;
    auto query = std::make_unique<TMemDataSet>();
    query->Create();
    static_cast<void>(query->GetStructFrom(
        Value::ArrayOf({Value::ArrayOf({Value("CODIGO"), Value("N"), Value(10), Value(0)}),
                        Value::ArrayOf({Value("NOME"), Value("C"), Value(50), Value(0)})})));
    if (lOpens) {
      // The query's lOpen is what the memory dataset reads, so its answer is not needed here.
      static_cast<void>(query->Open(Value::ArrayOf(
          {Value::ArrayOf({Value(1), Value("Rui")}), Value::ArrayOf({Value(2), Value("Eva")})})));
    } else {
      query->OnOpen = [](TDataSet*) { return Value(false); };
    }
    query->OnPostClose = [&seen](TDataSet* oSender) {
      seen.closed = true;
      seen.lReadOnly = oSender->lReadOnly;
      seen.nLockType = oSender->nLockType;
    };
    return query;
  };
}

class MemQuery : public MemTest {};

TEST_F(MemQuery, CopiesTheQueryDatasetsStructureAndRowsAndEndsIt) {
  Seen seen;
  QueryMaker maker(StandIn(seen, true));
  TMariaDBDataSource source;
  TMemDataSet* mem = QueryMemDataset(source, "SELECT CODIGO, NOME FROM contatos");
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(seen.cName, "SELECT CODIGO, NOME FROM contatos");
  EXPECT_TRUE(seen.closed);
  EXPECT_TRUE(seen.lReadOnly);
  EXPECT_EQ(seen.nLockType, 1);
  // The query dataset is gone; the memory dataset belongs to the source.
  ASSERT_EQ(source.Components().size(), 1u);
  EXPECT_EQ(source.Components()[0].get(), mem);
  ASSERT_TRUE(mem->lOpen());
  ASSERT_EQ(mem->FieldCount(), 2);
  EXPECT_EQ(mem->FieldType(1), "N");
  EXPECT_EQ(mem->FieldLen(2), 50);
  EXPECT_EQ(Joined(mem->aData(), 2, ","), "Rui,Eva");
  EXPECT_FALSE(mem->lReadOnly);

  // Into a given memory dataset whose fields already describe the rows.
  TMemDataSet given;
  given.Create();
  ASSERT_TRUE(given.GetStructFrom(
      Value::ArrayOf({Value::ArrayOf({Value("ID"), Value("N"), Value(4), Value(0)}),
                      Value::ArrayOf({Value("QUEM"), Value("C"), Value(9), Value(0)})})));
  EXPECT_EQ(QueryMemDataset(source, "SELECT 1", {}, &given), &given);
  EXPECT_EQ(given.FieldName(2), "QUEM");
  EXPECT_TRUE(given.Locate("QUEM == 'Eva'"));
  EXPECT_EQ(given.Recno(), 2);
}

TEST_F(MemQuery, AQueryThatDoesNotOpenLeavesTheMemoryDatasetClosed) {
  Seen seen;
  QueryMaker maker(StandIn(seen, false));
  TMariaDBDataSource source;
  TMemDataSet* mem = QueryMemDataset(source, "SELECT nothing");
  ASSERT_NE(mem, nullptr);
  EXPECT_FALSE(mem->lOpen());
  EXPECT_EQ(mem->FieldCount(), 0);
  EXPECT_EQ(source.Components().size(), 1u);
}

// Without the SQL query dataset, the statement runs on the data source itself.
class MemQueryOnServer : public testing::ServerTest {
 protected:
  QueryMaker noMaker_{nullptr};
};

TEST_F(MemQueryOnServer, RowsOfTheStatementAreDescribedFromTheirValues) {
  Admin({"CREATE TABLE contatos (CODIGO INT(10) AUTO_INCREMENT PRIMARY KEY, NOME CHAR(50))",
         "INSERT INTO contatos (NOME) VALUES ('Z\xE9'), ('Ana'), ('M\xE1rio')"});
  TMemDataSet* mem = QueryMemDataset(ds, "SELECT CODIGO, NOME FROM contatos ORDER BY NOME");
  ASSERT_NE(mem, nullptr);
  ASSERT_TRUE(mem->lOpen());
  ASSERT_EQ(mem->FieldCount(), 2);
  EXPECT_EQ(mem->FieldName(1), "CODIGO");
  EXPECT_EQ(mem->FieldType(1), "N");
  EXPECT_EQ(mem->FieldName(2), "NOME");
  EXPECT_EQ(mem->FieldType(2), "C");
  EXPECT_EQ(Joined(mem->aData(), 2, ","), "Ana,M\xE1rio,Z\xE9");
  ASSERT_TRUE(mem->Sort("NOME DESC"));
  EXPECT_EQ(mem->FieldGet(2).Text(), "Z\xE9");
  EXPECT_TRUE(mem->Locate("CODIGO == 2"));
  EXPECT_EQ(mem->FieldGet(2).Text(), "Ana");

  // A statement the server refuses leaves a new memory dataset closed.
  ds.lDisplayErrors = false;
  TMemDataSet* failed = QueryMemDataset(ds, "SELECT nada FROM contatos");
  ASSERT_NE(failed, nullptr);
  EXPECT_FALSE(failed->lOpen());
  EXPECT_TRUE(ds.IsError());
}

}  // namespace
}  // namespace velmor
