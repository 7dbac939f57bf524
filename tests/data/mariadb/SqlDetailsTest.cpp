// Contacts' details in their table beside the contact table: made when missing, every
// text kept byte for byte in UTF-8 through the Windows-1252 connection, replaced whole, and
// gone with their contact whoever deletes it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SqlTestSupport.h"
#include "data/dataset/ContactDetails.h"

namespace velmor {
namespace {

using contact::Detail;
using testing::ContatosTest;

class DetailsTest : public ContatosTest {
 public:
  void SetUp() override {
    ContatosTest::SetUp();
    if (HasFatalFailure()) return;
    std::string reason;
    ASSERT_TRUE(EnsureDetailsTable(ds, &reason)) << reason;
  }
  std::vector<Detail> Read(long long nCode) {
    DetailsByCode all;
    const long long codes[] = {nCode};
    EXPECT_TRUE(ReadDetails(ds, codes, &all)) << ds.LastOutcome().Text();
    return all[nCode];
  }
  long long Rows() {
    return admin.QueryValue(std::string("SELECT COUNT(*) FROM ") + contact::kDetailsTable)
        .AsInteger();
  }
};

TEST_F(DetailsTest, EveryTextComesBackAsWritten) {
  Fill({"LUKASZ ZOLC", "LI XIAO LONG"});
  const std::vector<Detail> details = {
      {"FN", "", "Łukasz Żółć"},
      {"TEL", "cell", "(11) 3333-4444"},
      {"EMAIL", "work", "lukasz@example.com"},
      {"NOTE", "", "李小龍 😀 a'b\\c %_ \"quoted\"\r\nsecond line"},
      {"item1.X-ABLabel", "", "Büro"},
      {"ADR", "家", ";;Rua das Flores, 10;São Paulo;SP;01000-000;Brasil"},
      {"X-EMPTY", "", ""},
  };
  ASSERT_TRUE(WriteDetails(ds, 1, details)) << ds.LastOutcome().Text();
  EXPECT_EQ(Read(1), details);
  EXPECT_TRUE(Read(2).empty());
  // The server holds the very letters, not "?" for those Windows-1252 lacks.
  EXPECT_EQ(admin.QueryValue(std::string("SELECT HEX(VALOR) FROM ") + contact::kDetailsTable +
                             " WHERE CODIGO = 1 AND POSICAO = 1"),
            Value("C581756B61737A20C5BBC3B3C582C487"));
}

TEST_F(DetailsTest, AWriteReplacesTheContactsDetailsWhole) {
  Fill({"ANA", "BIA"});
  ASSERT_TRUE(WriteDetails(ds, 1, {{"TEL", "cell", "1"}, {"TEL", "home", "2"}}));
  ASSERT_TRUE(WriteDetails(ds, 2, {{"EMAIL", "", "bia@example.com"}}));
  ASSERT_TRUE(WriteDetails(ds, 1, {{"NOTE", "", "only this"}}));
  EXPECT_EQ(Read(1), (std::vector<Detail>{{"NOTE", "", "only this"}}));
  EXPECT_EQ(Read(2), (std::vector<Detail>{{"EMAIL", "", "bia@example.com"}}));
  ASSERT_TRUE(WriteDetails(ds, 1, {}));
  EXPECT_TRUE(Read(1).empty());
  EXPECT_EQ(Rows(), 1);
}

// Any program that deletes a contact takes its details with it; a detail of no contact
// cannot be stored.
TEST_F(DetailsTest, DetailsGoWithTheirContact) {
  Fill({"ANA", "BIA"});
  ASSERT_TRUE(WriteDetails(ds, 1, {{"TEL", "", "1"}}));
  ASSERT_TRUE(WriteDetails(ds, 2, {{"TEL", "", "2"}}));
  Admin({"DELETE FROM contatos WHERE CODIGO = 1"});
  EXPECT_TRUE(Read(1).empty());
  EXPECT_EQ(Rows(), 1);
  ds.lDisplayErrors = false;
  EXPECT_FALSE(WriteDetails(ds, 99, {{"TEL", "", "9"}}));
  EXPECT_EQ(ds.LastOutcome().eKind, Outcome::kRefused);
}

// A database made before the details existed gets their table once; the contact table
// stays exactly as it was.
TEST_F(ContatosTest, TheDetailsTableIsMadeWhenMissingAndOnlyThen) {
  const Value before = admin.QueryRow("SHOW CREATE TABLE contatos");
  std::string reason;
  ASSERT_FALSE(ds.HasTable(contact::kDetailsTable));
  ASSERT_TRUE(EnsureDetailsTable(ds, &reason)) << reason;
  EXPECT_TRUE(ds.HasTable(contact::kDetailsTable));
  ASSERT_TRUE(EnsureDetailsTable(ds, &reason)) << reason;
  EXPECT_EQ(admin.QueryRow("SHOW CREATE TABLE contatos")[2], before[2]);
}

}  // namespace
}  // namespace velmor
