// Reading the contact table through TSqlTable and its MariaDB record store: structure from
// the result's metadata, the key, the batched read, refreshing, the row limit.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "SqlTestSupport.h"
#include "core/Platform.h"

namespace velmor {
namespace {

using testing::Contact;
using testing::ContatosTest;

TEST_F(ContatosTest, OpensWithTheColumnsTheServerDescribesAndItsCounterAsKey) {
  Fill({"ANA", "BRUNO", "CARLA"});
  TSqlTable& t = Open();
  TMariaDBRecords& s = Store();
  EXPECT_EQ(s.cTable, "contatos");
  EXPECT_EQ(s.cFrom, "contatos");
  EXPECT_EQ(s.cTableAlias, "contatos");
  EXPECT_EQ(s.aPrimaryKey(), std::vector<std::string>{"CODIGO"});
  EXPECT_EQ(s.aPKFields(), std::vector<int>{1});
  EXPECT_FALSE(t.IsReadOnly());
  EXPECT_TRUE(t.CanEdit());

  ASSERT_EQ(t.FieldCount(), 2);
  const TDataField& codigo = *t.FieldByPos(1);
  EXPECT_EQ(codigo.cName, "CODIGO");
  EXPECT_EQ(codigo.cType, "N");
  EXPECT_EQ(codigo.nSQLType, Value("INTEGER"));
  EXPECT_EQ(codigo.nLen, 10);
  EXPECT_EQ(codigo.nDec, 0);
  EXPECT_FALSE(codigo.lAllowsNull);
  EXPECT_TRUE(codigo.lAutoInc);
  EXPECT_TRUE(codigo.lPrimaryKey);
  EXPECT_TRUE(codigo.lEditable);
  EXPECT_TRUE(codigo.DefValue.IsNil());  // the server numbers a new row
  const unsigned flags = s.aColumns()[0].nFlags;
  EXPECT_EQ(flags & (1u | 2u | 512u), 1u | 2u | 512u);

  const TDataField& nome = *t.FieldByPos(2);
  EXPECT_EQ(nome.cType, "C");
  EXPECT_EQ(nome.nSQLType, Value("CHAR"));
  EXPECT_EQ(nome.nLen, 50);  // 50 characters of the connection's latin1
  EXPECT_TRUE(nome.lAllowsNull);
  EXPECT_FALSE(nome.lPrimaryKey);
  EXPECT_EQ(nome.DefValue, Value(""));

  EXPECT_EQ(t.RecCount(), 3);
  EXPECT_EQ(t.Recno(), 1);
  EXPECT_EQ(Held(), (std::vector<Contact>{{1, "ANA"}, {2, "BRUNO"}, {3, "CARLA"}}));
}

TEST_F(ContatosTest, TheDataSourceMakesTheTableDatasetWithThisStore) {
  Fill({"ANA"});
  TDataSet* made = ds.Table("contatos", "agenda");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<TSqlTable*>(made), nullptr);
  EXPECT_NE(dynamic_cast<TMariaDBRecords*>(made->oRecords()), nullptr);
  EXPECT_EQ(made->cName, "contatos");
  EXPECT_EQ(made->cProcess, "AGENDA");
  EXPECT_SQL(ds, made->Open());
  EXPECT_EQ(made->RecCount(), 1);
  made->End();
}

// The one description of the contact makes the very table the first run has always made,
// and the server's columns are the ones it describes.
TEST_F(ContatosTest, TheContactDescriptionMakesTheFirstRunsTable) {
  EXPECT_EQ(contact::CreateTableStatement(),
            "CREATE TABLE `contatos` (`CODIGO` INT(10) NOT NULL AUTO_INCREMENT, `NOME` CHAR(50) "
            "NULL, PRIMARY KEY (`CODIGO`), INDEX `NOME` (`NOME`)) COLLATE='latin1_swedish_ci' "
            "ENGINE=InnoDB AUTO_INCREMENT=1;");
  const Value columns = admin.QueryArray(
      "SELECT COLUMN_NAME, IFNULL(CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION) FROM "
      "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'contatos' "
      "ORDER BY ORDINAL_POSITION");
  ASSERT_EQ(columns.Len(), std::size(contact::kColumns));
  for (std::size_t i = 0; i < columns.Len(); ++i) {
    EXPECT_EQ(columns[i + 1][1].Text(), contact::kColumns[i].cName);
    EXPECT_EQ(columns[i + 1][2].AsInteger(), contact::kColumns[i].nLength);
  }
}

TEST_F(ContatosTest, AnEmptyTableOpensAtItsEndAndIsNotEdited) {
  TSqlTable& t = Open();
  EXPECT_EQ(t.RecCount(), 0);
  EXPECT_TRUE(t.Eof());
  // The read itself leaves no row; the dataset's move to the top makes it the end position.
  EXPECT_EQ(t.Recno(), 1);
  EXPECT_TRUE(Store().QueryAll(true));
  EXPECT_EQ(t.Recno(), 0);
  t.GoTop();
  // No row to edit: no save can claim to have stored one.
  EXPECT_FALSE(t.Edit());
  EXPECT_FALSE(t.Update());
  EXPECT_FALSE(t.LastOutcome().lDone());
  EXPECT_EQ(t.RecCount(), 0);
}

TEST_F(ContatosTest, TheKeyComesFromTheCounterElseThePrimaryKeyElseThereIsNone) {
  Admin(
      {"CREATE TABLE k1 (A INT NOT NULL, ID INT NOT NULL AUTO_INCREMENT, PRIMARY KEY (A), "
       "UNIQUE KEY (ID))",
       "INSERT INTO k1 (A) VALUES (7)",
       "CREATE TABLE k2 (A INT NOT NULL, B CHAR(5) NOT NULL, V CHAR(5), PRIMARY KEY (A, B))",
       "INSERT INTO k2 VALUES (1, 'x', 'v')", "CREATE TABLE k3 (A INT, V CHAR(5))",
       "INSERT INTO k3 VALUES (1, 'v')"});
  Fill({"ANA"});
  struct Case {
    const char* statement;
    bool isTable;
    std::vector<std::string> key;
    std::vector<int> columns;
    bool readOnly;
  };
  const std::vector<Case> cases = {
      // The counter wins over what SHOW INDEX calls the primary key.
      {"k1", true, {"ID"}, {2}, false},
      {"k2", true, {"A", "B"}, {1, 2}, false},
      // Selected in another order and letter case: still the table's key.
      {"SELECT v, b, a FROM k2", false, {"A", "B"}, {3, 2}, false},
      // Part of the key not selected: nothing identifies a row.
      {"SELECT B, V FROM k2", false, {}, {}, true},
      {"k3", true, {}, {}, true},
      // Grouped rows stand for many rows: read-only although the key is there.
      {"SELECT CODIGO, COUNT(*) FROM contatos GROUP BY CODIGO", false, {"CODIGO"}, {1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    std::unique_ptr<TDataSet> dataset;
    if (c.isTable) {
      auto t = std::make_unique<TSqlTable>();
      t->Create(&ds, c.statement);
      dataset = std::move(t);
    } else {
      auto q = std::make_unique<TSqlQuery>();
      q->Create(&ds, c.statement);
      dataset = std::move(q);
    }
    ASSERT_SQL(ds, dataset->Open());
    auto& store = dynamic_cast<TMariaDBRecords&>(*dataset->oRecords());
    EXPECT_EQ(store.aPrimaryKey(), c.key);
    EXPECT_EQ(store.aPKFields(), c.columns);
    EXPECT_EQ(dataset->IsReadOnly(), c.readOnly);
    EXPECT_EQ(dataset->RecCount(), 1);
  }
}

TEST_F(ContatosTest, RowsComeInBatchesOf1024WithMessagesLetThroughBetweenThem) {
  for (int count : {0, 1, 1023, 1024, 1025, 2048, 2500}) {
    SCOPED_TRACE(count);
    Admin({"DELETE FROM contatos", "ALTER TABLE contatos AUTO_INCREMENT = 1"});
    FillNumbered(count);
    int dispatched = 0;
    HookOverride<std::function<void()>> hook(Platform().processMessages, [&] { ++dispatched; });
    TSqlTable& t = Open();
    EXPECT_EQ(t.RecCount(), count);
    if (count > 0) {
      t.GoBottom();
      EXPECT_EQ(t.Get("NOME"), Value(Numbered(count)));
      EXPECT_EQ(t.Get("CODIGO"), Value(count));
    }
    // Once before the read, after every batch that may have more behind it, and (the data
    // source's own rule) after every 256th row of a batch.
    const int full = count / 1024;
    EXPECT_EQ(dispatched, 1 + full + 4 * full + (count % 1024) / 256);
  }
}

TEST_F(ContatosTest, AReadAskedForWhileRowsComeInIsRefusedAndTheFirstReadCompletes) {
  FillNumbered(3000);
  TSqlTable& t = Open();
  int calls = 0;
  bool nested = true;
  HookOverride<std::function<void()>> hook(Platform().processMessages, [&] {
    if (++calls == 3) nested = Store().QueryAll(true);
  });
  EXPECT_TRUE(Store().QueryAll());
  EXPECT_GE(calls, 3);
  EXPECT_FALSE(nested);
  EXPECT_EQ(t.RecCount(), 3000);
  t.GoBottom();
  EXPECT_EQ(t.Get("NOME"), Value(Numbered(3000)));
}

TEST_F(ContatosTest, AReadOvertakenByCloseDropsItsRows) {
  FillNumbered(3000);
  TSqlTable& t = Open();
  int calls = 0;
  HookOverride<std::function<void()>> hook(Platform().processMessages, [&] {
    if (++calls == 3) t.Close();
  });
  EXPECT_FALSE(Store().QueryAll(true));
  EXPECT_FALSE(t.lOpen());
  EXPECT_EQ(t.RecCount(), 0);
  EXPECT_EQ(t.GetRows().Len(), 0u);
  // The connection is in order afterwards.
  EXPECT_SQL(ds, ds.Execute("SELECT 1", {}, nullptr));
}

TEST_F(ContatosTest, RowWithFindsTheFirstRowHoldingAValueWithoutMoving) {
  FillNumbered(10);
  Admin({"UPDATE contatos SET NOME = 'NOME 0003' WHERE CODIGO = 8"});
  TSqlTable& t = Open();
  ASSERT_TRUE(t.Sort("NOME"));
  t.GoTo(5);
  struct Case {
    int field;
    Value value;
    std::optional<long long> row;
  };
  // In NOME order: 1, 2, 3, 8, 4, ... so code 8 is the fourth row, and the name it shares
  // with code 3 is found first on the third.
  for (const Case& c : {Case{1, Value(8), 4}, Case{1, Value(1), 1}, Case{2, Value("NOME 0003"), 3},
                        Case{2, Value("NOME 0010"), 10}, Case{1, Value(11), std::nullopt},
                        Case{2, Value(), std::nullopt}, Case{0, Value(1), std::nullopt},
                        Case{3, Value(1), std::nullopt}}) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(t.RowWith(c.field, c.value), c.row);
    EXPECT_EQ(t.Recno(), 5);
  }
}

TEST_F(ContatosTest, RefreshKeepsTheRowNumberWhileItIsWithinTheRows) {
  struct Case {
    int left;
    long long recno;
  };
  for (const Case c : {Case{10, 7}, Case{7, 7}, Case{5, 1}}) {
    SCOPED_TRACE(c.left);
    Admin({"DELETE FROM contatos", "ALTER TABLE contatos AUTO_INCREMENT = 1"});
    FillNumbered(10);
    TSqlTable& t = Open();
    t.GoTo(7);
    Admin({"DELETE FROM contatos WHERE CODIGO > " + std::to_string(c.left)});
    t.Refresh();
    EXPECT_EQ(t.RecCount(), c.left);
    EXPECT_EQ(t.Recno(), c.recno);
    EXPECT_EQ(Held(), OnServer());
  }
}

TEST_F(ContatosTest, ValuesOutsideTheColumnsOrAtTheEndAreNone) {
  Fill({"ANA", "BRUNO"});
  TSqlTable& t = Open();
  EXPECT_TRUE(t.FieldGet(0).IsNil());
  EXPECT_TRUE(t.FieldGet(3).IsNil());
  EXPECT_EQ(t.FieldGet(2), Value("ANA"));
  t.GoTo(4);  // beyond the end position: nothing changes
  EXPECT_EQ(t.Recno(), 1);
  t.GoTo(3);
  EXPECT_TRUE(t.Eof());
  EXPECT_TRUE(t.FieldGet(1).IsNil());
  EXPECT_EQ(t.GetRow().Len(), 0u);
  EXPECT_EQ(t.GetRow(2)[2], Value("BRUNO"));
}

TEST_F(ContatosTest, ALimitInTheStatementIsReadAgainAsTheRowLimit) {
  FillNumbered(20);
  auto q = std::make_unique<TSqlQuery>();
  q->Create(&ds, "SELECT * FROM contatos ORDER BY CODIGO LIMIT 5, 10");
  ASSERT_SQL(ds, q->Open());
  EXPECT_EQ(q->nMaxRecords, 10);
  EXPECT_EQ(q->RecCount(), 10);
  EXPECT_EQ(q->Get("CODIGO"), Value(6));
  auto& s = dynamic_cast<TMariaDBRecords&>(*q->oRecords());
  EXPECT_EQ(s.cLimit, "10");
  EXPECT_EQ(s.cOffset, "5");
  q->nMaxRecords = 3;
  q->Refresh(true);
  EXPECT_EQ(q->RecCount(), 3);
  EXPECT_EQ(q->Get("CODIGO"), Value(6));

  // A limit set on a table dataset bounds its read.
  TSqlTable& t = Open();
  t.nMaxRecords = 4;
  t.Refresh(true);
  EXPECT_EQ(t.RecCount(), 4);
}

TEST_F(ContatosTest, RefreshCurrentReadsOnlyTheCurrentRowAgainByItsKey) {
  Fill({"ANA", "BRUNO", "CARLA"});
  TSqlTable& t = Open();
  t.GoTo(2);
  EXPECT_EQ(Store().CurrentWhere(true), "contatos.CODIGO=2");
  EXPECT_EQ(Store().CurrentWhere(false), "contatos.CODIGO=2");
  Admin({"UPDATE contatos SET NOME = CONCAT(NOME, '!')"});
  t.RefreshCurrent();
  EXPECT_EQ(Held(), (std::vector<Contact>{{1, "ANA"}, {2, "BRUNO!"}, {3, "CARLA"}}));

  // Read back through the alias the result reports; changes go to the table itself.
  auto q = std::make_unique<TSqlQuery>();
  q->Create(&ds, "SELECT * FROM contatos c WHERE c.CODIGO > 1");
  ASSERT_SQL(ds, q->Open());
  auto& s = dynamic_cast<TMariaDBRecords&>(*q->oRecords());
  EXPECT_EQ(s.CurrentWhere(false), "c.CODIGO=2");
  EXPECT_EQ(s.CurrentWhere(true), "contatos.CODIGO=2");
  Admin({"UPDATE contatos SET NOME = 'BIA' WHERE CODIGO = 2"});
  q->RefreshCurrent();
  EXPECT_EQ(q->Get("NOME"), Value("BIA"));
}

TEST_F(ContatosTest, AReadThatFailsKeepsTheRowsOrderAndFilterHeld) {
  Fill({"CARLA", "ANA", "BRUNO"});
  TSqlTable& t = Open();
  t.GoTo(2);
  const std::vector<Contact> before = Held();
  const std::size_t errors = ds.GetErrors().Len();
  Admin({"DROP TABLE contatos"});

  t.Refresh(true);
  EXPECT_EQ(Held(), before);
  EXPECT_EQ(t.RecCount(), 3);
  EXPECT_EQ(t.Recno(), 2);
  EXPECT_EQ(ds.GetErrors().Len(), errors + 1);  // the server's refusal, reported once
  EXPECT_EQ(ds.nLastError, 1146);

  EXPECT_FALSE(t.Sort("NOME"));
  EXPECT_EQ(Store().cOrder, "");
  EXPECT_EQ(Held(), before);
  t.Filter("NOME LIKE 'A%'");
  EXPECT_EQ(Store().cFilter, "");
  EXPECT_EQ(Held(), before);
}

TEST_F(ContatosTest, StatementsTheGuardRejectsAreNeitherSentNorReported) {
  Fill({"ANA", "BRUNO"});
  TSqlTable& t = Open();
  const std::size_t errors = ds.GetErrors().Len();
  const long long sent = SessionStatus("Questions");
  t.Filter("1=1; DROP TABLE contatos");
  EXPECT_FALSE(t.Locate("1=1; DELETE FROM contatos"));
  EXPECT_TRUE(t.Eof());
  // Only the status query itself reached the server.
  EXPECT_EQ(SessionStatus("Questions"), sent + 1);
  EXPECT_EQ(ds.GetErrors().Len(), errors);
  EXPECT_EQ(Store().cFilter, "");
  EXPECT_EQ(OnServer().size(), 2u);
  EXPECT_EQ(t.RecCount(), 2);
}

}  // namespace
}  // namespace velmor
