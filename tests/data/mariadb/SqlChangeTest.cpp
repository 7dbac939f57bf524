// Changing the contact table through TSqlTable: INSERT with the new row's place and its
// read-back, UPDATE of what changed, the optimistic check, DELETE by key, names that must
// arrive byte for byte, and cloning.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SqlTestSupport.h"

namespace velmor {
namespace {

using testing::Contact;
using testing::ContatosTest;
using testing::FakeBrowse;

constexpr const char* kStoredOtherwise =
    "The fields:NOME were changed by the server while being stored";

// The description of the newest error entry of ds.
std::string LastEntry(const TMariaDBDataSource& ds) {
  return ds.LastError();
}

TEST_F(ContatosTest, ANewRowTakesItsPlaceInTheOrderAndIsReadBackByItsCode) {
  struct Case {
    const char* order;
    const char* name;
    long long place;
    std::vector<Contact> held;
    int repaints;
  };
  const std::vector<Case> cases = {
      {"", "BIA", 3, {{1, "ANA"}, {2, "CARLA"}, {3, "BIA"}}, 0},
      {"NOME", "BIA", 2, {{1, "ANA"}, {3, "BIA"}, {2, "CARLA"}}, 1},
      {"NOME", "ZECA", 3, {{1, "ANA"}, {2, "CARLA"}, {3, "ZECA"}}, 1},
      {"NOME DESC", "AARAO", 3, {{2, "CARLA"}, {1, "ANA"}, {3, "AARAO"}}, 1},
      {"NOME DESC", "BIA", 2, {{2, "CARLA"}, {3, "BIA"}, {1, "ANA"}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.order) + " " + c.name);
    Admin({"DELETE FROM contatos", "ALTER TABLE contatos AUTO_INCREMENT = 1"});
    Fill({"ANA", "CARLA"});
    TSqlTable& t = Open();
    FakeBrowse grid;
    t.oDBBrowse = &grid;
    if (*c.order != '\0') {
      ASSERT_TRUE(t.Sort(c.order));
    }
    t.GoTo(1);
    const long long inserts = SessionStatus("Com_insert");
    EXPECT_SQL(ds, Insert(Value(c.name)));
    EXPECT_EQ(SessionStatus("Com_insert"), inserts + 1);
    EXPECT_EQ(t.Recno(), c.place);
    EXPECT_EQ(Current(), (Contact{3, c.name}));
    EXPECT_EQ(t.aRecord()[1], Value(3));  // the edit buffer knows the code too
    EXPECT_EQ(Held(), c.held);
    EXPECT_EQ(grid.refreshes, c.repaints);
    EXPECT_EQ(OnServer().back(), (Contact{3, c.name}));
    t.oDBBrowse = nullptr;
  }
}

// A dataset that announces nothing (lUpdLinked false) leaves its grid alone, even when the
// new row takes its place among the others.
TEST_F(ContatosTest, ASilentDatasetDoesNotRepaintItsGridForANewRowInTheOrder) {
  Fill({"ANA", "CARLA"});
  TSqlTable& t = Open();
  FakeBrowse grid;
  t.oDBBrowse = &grid;
  ASSERT_TRUE(t.Sort("NOME"));
  t.lUpdLinked = false;
  EXPECT_SQL(ds, Insert(Value("BIA")));
  EXPECT_EQ(t.Recno(), 2);
  EXPECT_EQ(grid.refreshes, 0);
  t.oDBBrowse = nullptr;
}

TEST_F(ContatosTest, WhatTheServerMakesOfANewOrChangedValueIsWhatIsHeldAndIsReported) {
  Admin(
      {"CREATE TRIGGER up_ins BEFORE INSERT ON contatos FOR EACH ROW SET NEW.NOME = "
       "UPPER(NEW.NOME)",
       "CREATE TRIGGER up_upd BEFORE UPDATE ON contatos FOR EACH ROW SET NEW.NOME = "
       "UPPER(NEW.NOME)"});
  TSqlTable& t = Open();
  const std::size_t errors = ds.GetErrors().Len();
  EXPECT_SQL(ds, Insert(Value("ZECA")));  // already as the server stores it: nothing to say
  EXPECT_EQ(ds.GetErrors().Len(), errors);
  EXPECT_SQL(ds, Insert(Value("maria")));
  EXPECT_EQ(Current(), (Contact{2, "MARIA"}));
  EXPECT_EQ(t.cLastError, kStoredOtherwise);
  EXPECT_EQ(ds.GetErrors().Len(), errors + 1);
  t.GoTo(1);
  EXPECT_SQL(ds, Rename("jose"));
  EXPECT_EQ(Current(), (Contact{1, "JOSE"}));
  EXPECT_EQ(ds.GetErrors().Len(), errors + 2);
}

TEST_F(ContatosTest, ARefusedInsertLeavesEveryRowHeldAsBefore) {
  struct Case {
    const char* name;
    std::vector<std::string> setup;
    Value value;
    long long error;
  };
  const std::vector<Case> cases = {
      {"duplicate", {"ALTER TABLE contatos ADD UNIQUE KEY (NOME)"}, Value("BRUNO"), 1062},
      {"not null", {"ALTER TABLE contatos MODIFY NOME CHAR(50) NOT NULL"}, Value(), 1048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Admin({"DROP TABLE contatos",
           "CREATE TABLE contatos (CODIGO INT(10) NOT NULL AUTO_INCREMENT, NOME CHAR(50) NULL, "
           "PRIMARY KEY (CODIGO)) CHARACTER SET latin1"});
    for (const std::string& sql : c.setup)
      Admin({sql});
    Fill({"ANA", "BRUNO", "CARLA"});
    for (const char* order : {"", "NOME"}) {
      TSqlTable& t = Open();
      if (*order != '\0') static_cast<void>(t.Sort(order));  // Held() shows the order
      t.GoTo(2);
      const std::vector<Contact> before = Held();
      EXPECT_FALSE(Insert(c.value));
      EXPECT_EQ(ds.nLastError, c.error);
      EXPECT_FALSE(t.lOnEdit());
      EXPECT_FALSE(Store().lOnAppend());
      EXPECT_EQ(Held(), before);
      EXPECT_EQ(t.Recno(), 2);
      EXPECT_EQ(Current(), before[1]);
      EXPECT_EQ(OnServer().size(), 3u);
    }
  }
}

TEST_F(ContatosTest, AnEditSendsOnlyTheFieldsItChangedAndNothingWhenNoneChanged) {
  Admin({"ALTER TABLE contatos ADD CIDADE CHAR(30) NULL"});
  Fill({"ANA", "BRUNO"});
  TSqlTable& t = Open();
  t.GoTo(2);
  const long long updates = SessionStatus("Com_update");
  ASSERT_TRUE(t.Edit());
  EXPECT_TRUE(t.Update());
  ASSERT_TRUE(t.Edit());
  t.Put("NOME", Value("BRUNO"));  // written, but the same value
  EXPECT_TRUE(t.Update());
  EXPECT_EQ(SessionStatus("Com_update"), updates);

  // Someone else sets the city meanwhile: the rename is refused, and the row held takes
  // the server's city; renamed again, the city is not written back.
  ASSERT_TRUE(t.Edit());
  t.Put("NOME", Value("BRUNA"));
  Admin({"UPDATE contatos SET CIDADE = 'RIO' WHERE CODIGO = 2"});
  EXPECT_FALSE(t.Update());
  EXPECT_EQ(t.nLastError, rowerror::kChanged);
  EXPECT_EQ(t.Get("CIDADE"), Value("RIO"));
  EXPECT_SQL(ds, Rename("BRUNA"));
  EXPECT_EQ(SessionStatus("Com_update"), updates + 2);
  const Value onServer = admin.QueryRow("SELECT NOME, CIDADE FROM contatos WHERE CODIGO = 2");
  EXPECT_EQ(onServer[1], Value("BRUNA"));
  EXPECT_EQ(onServer[2], Value("RIO"));
}

TEST_F(ContatosTest, TheOptimisticCheckRefusesARowChangedOrGoneSinceTheEdit) {
  struct Case {
    const char* behind;  // what another connection does between Edit and Update
    const char* message;
  };
  const std::vector<Case> cases = {
      {"", nullptr},
      {"UPDATE contatos SET NOME = 'BETO' WHERE CODIGO = 2",
       "The fields:NOME have changed after the 'Edit' operation, 'Update' canceled"},
      {"DELETE FROM contatos WHERE CODIGO = 2",
       "Row deleted after the 'Edit' operation, 'Update' canceled"},
      {"DROP TABLE contatos", "Could not retrieve current row values, 'Update' canceled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behind);
    Admin({"DROP TABLE IF EXISTS contatos",
           "CREATE TABLE contatos (CODIGO INT(10) NOT NULL AUTO_INCREMENT, NOME CHAR(50) NULL, "
           "PRIMARY KEY (CODIGO)) CHARACTER SET latin1"});
    Fill({"ANA", "BRUNO", "CARLA"});
    TSqlTable& t = Open();
    t.nLockType = 3;
    t.GoTo(2);
    recorder.boxes.clear();
    ASSERT_TRUE(t.Edit());
    t.Put("NOME", Value("BRENO"));
    if (*c.behind != '\0') Admin({c.behind});
    if (c.message == nullptr) {
      EXPECT_SQL(ds, t.Update());
      EXPECT_EQ(Current(), (Contact{2, "BRENO"}));
      continue;
    }
    EXPECT_FALSE(t.Update());
    EXPECT_EQ(t.cLastError, c.message);
    EXPECT_EQ(t.nLastError, 0);
    ASSERT_FALSE(recorder.boxes.empty());
    EXPECT_NE(recorder.boxes.back().cText.find(c.message), std::string::npos);
    EXPECT_NE(recorder.boxes.back().cText.find("contatos"),
              std::string::npos);  // the dataset's name
    // The dataset cancelled: the row held is as it was loaded.
    EXPECT_FALSE(t.lOnEdit());
    EXPECT_EQ(Current(), (Contact{2, "BRUNO"}));
  }
}

TEST_F(ContatosTest, AChangeToARowSomeoneDeletedIsNotPassedOffAsSaved) {
  Fill({"ANA", "BRUNO"});
  TSqlTable& t = Open();
  t.GoTo(2);
  Admin({"DELETE FROM contatos WHERE CODIGO = 2"});
  EXPECT_FALSE(Rename("BRENO"));
  EXPECT_EQ(t.cLastError, "Row deleted after the 'Edit' operation, 'Update' canceled");
  EXPECT_EQ(Current(), (Contact{2, "BRUNO"}));
  // A change that finds its values already in place is saved.
  t.GoTo(1);
  Admin({"UPDATE contatos SET NOME = 'ANITA' WHERE CODIGO = 1"});
  EXPECT_SQL(ds, Rename("ANITA"));
}

TEST_F(ContatosTest, DeleteRemovesTheCurrentRowByItsCode) {
  Fill({"ANA", "BRUNO", "CARLA"});
  TSqlTable& t = Open();
  t.GoTo(2);
  EXPECT_SQL(ds, t.Delete());
  EXPECT_EQ(Held(), (std::vector<Contact>{{1, "ANA"}, {3, "CARLA"}}));
  EXPECT_EQ(t.Recno(), 2);  // the next row moved up into the place
  EXPECT_EQ(Current(), (Contact{3, "CARLA"}));
  EXPECT_EQ(OnServer(), Held());

  // The last row: the end position remains.
  EXPECT_SQL(ds, t.Delete());
  EXPECT_EQ(t.Recno(), 2);
  EXPECT_EQ(t.RecCount(), 1);
  EXPECT_TRUE(t.Eof());
  const long long deletes = SessionStatus("Com_delete");
  EXPECT_FALSE(t.Delete());  // at the end position there is nothing to delete
  EXPECT_EQ(SessionStatus("Com_delete"), deletes);

  // A row that someone else deleted leaves the rows held too, and that is reported.
  Admin({"DELETE FROM contatos"});
  t.GoTo(1);
  EXPECT_TRUE(t.Delete());
  EXPECT_EQ(t.nLastError, rowerror::kGone);
  EXPECT_EQ(Held(), (std::vector<Contact>{}));
}

TEST_F(ContatosTest, DeleteWhileEditingAnotherRowDeletesTheCurrentOne) {
  Fill({"ANA", "BRUNO", "CARLA"});
  TSqlTable& t = Open();
  t.GoTo(3);
  ASSERT_TRUE(t.Edit());
  t.GoTo(1);
  EXPECT_SQL(ds, t.Delete());
  EXPECT_EQ(OnServer(), (std::vector<Contact>{{2, "BRUNO"}, {3, "CARLA"}}));
  EXPECT_EQ(Held(), OnServer());
}

TEST_F(ContatosTest, NamesArriveByteForByte) {
  const std::vector<std::string> names = {
      "O'Brien",
      "D'\xC1vila ''dupla'' '",
      "barra\\ \\\\ \\' \\",
      "100% de _tudo_",
      "Jos\xE9 da Concei\xE7\xE3o Gon\xE7"
      "alves \xC2ngela",
      // Windows-1252's own letters and the five bytes it leaves undefined.
      "\x80 \x8A\x8C\x9A\x9C\x9F \x81\x8D\x8F\x90\x9D \xFF",
      std::string(50, 'W'),
      "\xC1" + std::string(48, 'x') + "\xE7",
  };
  TSqlTable& t = Open();
  for (const std::string& n : names)
    EXPECT_SQL(ds, Insert(Value(n))) << n;
  // Read back in code order (unsorted, the name index would decide the order).
  ASSERT_TRUE(t.Sort("CODIGO"));
  ASSERT_EQ(t.RecCount(), static_cast<long long>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    t.GoTo(static_cast<long long>(i) + 1);
    EXPECT_EQ(t.Get("NOME"), Value(names[i])) << i;
    EXPECT_EQ(admin.QueryValue("SELECT NOME FROM contatos WHERE CODIGO = " + std::to_string(i + 1)),
              Value(names[i]));
  }
  // Held by the server as the characters they are, not as "?".
  EXPECT_EQ(
      admin.QueryValue("SELECT HEX(CONVERT(NOME USING utf8mb4)) FROM contatos WHERE CODIGO = 6")
          .Text()
          .substr(0, 6),
      "E282AC");
  // Renamed to each other, the same holds.
  t.GoTo(1);
  EXPECT_SQL(ds, Rename(names[2]));
  ASSERT_SQL(ds, Store().QueryAll());
  t.GoTo(1);
  EXPECT_EQ(t.Get("NOME"), Value(names[2]));
}

TEST_F(ContatosTest, ANameTooLongIsRefusedOrCutAsTheServerSaysAndNeverSilently) {
  const std::string tooLong = std::string(50, 'N') + "X";
  struct Case {
    const char* mode;
    bool insert;
  };
  for (const Case c : {Case{"STRICT_ALL_TABLES", true}, Case{"STRICT_ALL_TABLES", false},
                       Case{"", true}, Case{"", false}}) {
    SCOPED_TRACE(std::string(c.mode) + (c.insert ? " insert" : " update"));
    Admin({"DELETE FROM contatos", "ALTER TABLE contatos AUTO_INCREMENT = 1"});
    Fill({"ANA"});
    TSqlTable& t = Open();
    ASSERT_SQL(ds, ds.Execute("SET SESSION sql_mode = '" + std::string(c.mode) + "'"));
    const std::vector<Contact> before = Held();
    const bool ok = c.insert ? Insert(Value(tooLong)) : Rename(tooLong);
    if (*c.mode != '\0') {
      EXPECT_FALSE(ok);
      EXPECT_EQ(ds.nLastError, 1406);  // data too long
      EXPECT_EQ(Held(), before);
      EXPECT_EQ(OnServer(), before);
    } else {
      EXPECT_TRUE(ok);
      EXPECT_EQ(t.cLastError, kStoredOtherwise);
      EXPECT_EQ(LastEntry(ds), kStoredOtherwise);
      EXPECT_EQ(Current().second, tooLong.substr(0, 50));
      EXPECT_EQ(OnServer().back().second, tooLong.substr(0, 50));
    }
  }
}

TEST_F(ContatosTest, ANameThisProgramCannotHoldIsNeverWrittenBack) {
  // A name another program stored with a letter Windows-1252 has no place for: it reaches
  // this program as "?".
  Admin({"ALTER TABLE contatos MODIFY NOME CHAR(50) CHARACTER SET utf8mb4",
         "ALTER TABLE contatos ADD CIDADE CHAR(30) NULL",
         "INSERT INTO contatos (NOME, CIDADE) VALUES (_utf8mb4 X'C581756B61737A', 'RIO')"});
  const std::string stored = "C581756B61737A";
  auto hexOnServer = [&] { return admin.QueryValue("SELECT HEX(NOME) FROM contatos").Text(); };
  for (int lock : {-1, 3}) {
    SCOPED_TRACE(lock);
    TSqlTable& t = Open();
    t.nLockType = lock;
    EXPECT_EQ(t.Get("NOME"), Value("?ukasz"));
    ASSERT_TRUE(t.Edit());
    t.Put("CIDADE", Value(lock == 3 ? "SANTOS" : "RECIFE"));
    EXPECT_SQL(ds, t.Update());
    EXPECT_EQ(hexOnServer(), stored);
  }
}

TEST_F(ContatosTest, ACloneIsANewDatasetOverTheSameRows) {
  Fill({"MARIA", "ANA", "BRUNO", "CARLA"});
  TSqlTable& t = Open();
  t.nLockType = 3;
  ASSERT_TRUE(t.Sort("NOME"));
  t.Filter("NOME <> 'BRUNO'");
  t.AddCalcField("INICIAL", [](TDataField* f) {
    return Value(f->oDataSet()->Get("NOME").Text().substr(0, 1));
  });
  t.AddUserVar("NOTA", Value(7));
  t.GoTo(2);

  std::unique_ptr<TDataSet> copy = t.Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(dynamic_cast<TSqlTable*>(copy.get()), nullptr);
  auto* store = dynamic_cast<TMariaDBRecords*>(copy->oRecords());
  ASSERT_NE(store, nullptr);
  EXPECT_NE(store, &Store());
  EXPECT_EQ(store->cFilter, "NOME <> 'BRUNO'");
  EXPECT_EQ(store->cOrder, "NOME");
  EXPECT_TRUE(copy->lOpen());
  EXPECT_EQ(copy->nLockType, 3);
  EXPECT_EQ(copy->cName, "contatos");
  EXPECT_EQ(copy->RecCount(), 3);
  EXPECT_EQ(copy->Recno(), 2);
  EXPECT_EQ(copy->Get("NOME"), Value("CARLA"));
  EXPECT_EQ(copy->Get("INICIAL"), Value("C"));
  EXPECT_EQ(copy->Get("NOTA"), Value(7));
  copy->GoTo(1);
  EXPECT_EQ(t.Recno(), 2);
  EXPECT_EQ(t.Get("NOME"), Value("CARLA"));

  t.Close();
  std::unique_ptr<TDataSet> closed = t.Clone();
  ASSERT_NE(closed, nullptr);
  EXPECT_FALSE(closed->lOpen());
}

}  // namespace
}  // namespace velmor
