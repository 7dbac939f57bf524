// A contact saved with its details: both in one transaction, never half of it; another
// desktop's change of the details or deletion of the contact in between is found before
// anything is written; and a contact found by the phone or e-mail it holds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SqlTestSupport.h"
#include "data/dataset/ContactDetails.h"
#include "data/dataset/ContactSave.h"
#include "data/dataset/ContactSearch.h"

namespace velmor {
namespace {

using contact::Detail;
using testing::Contact;
using testing::ContatosTest;
using Details = std::vector<Detail>;

const Detail kPhone{"TEL", "cell", "(11) 3333-4444"};
const Detail kNewPhone{"TEL", "cell", "(11) 5555-6666"};
const Detail kMail{"EMAIL", "work", "bia@example.com"};
const Detail kNewMail{"EMAIL", "work", "bia@velmor.example"};

class ContactSaveTest : public ContatosTest {
 protected:
  void SetUp() override {
    ContatosTest::SetUp();
    if (HasFatalFailure()) return;
    ds.lDisplayErrors = false;
    std::string reason;
    ASSERT_TRUE(EnsureDetailsTable(ds, &reason)) << reason;
  }
  void TearDown() override {
    other_.reset();
    ContatosTest::TearDown();
  }
  Details OnServerDetails(long long nCode) {
    DetailsByCode all;
    const long long codes[] = {nCode};
    EXPECT_TRUE(ReadDetails(admin, codes, &all)) << admin.LastOutcome().Text();
    return all[nCode];
  }
  void Seed(long long nCode, const Details& aDetails) {
    ASSERT_TRUE(WriteDetails(admin, nCode, aDetails)) << admin.LastOutcome().Text();
  }
  // The other desktop: a connection and a table dataset of its own, open.
  TSqlTable& Other() {
    testing::UseTestServer(otherSource_);
    otherSource_.lDisplayErrors = false;
    EXPECT_SQL(otherSource_, otherSource_.Connect({.cDatabase = database}));
    other_ = std::make_unique<TSqlTable>();
    other_->Create(&otherSource_, "contatos");
    EXPECT_SQL(otherSource_, other_->Open());
    return *other_;
  }
  // Edits the current row of t: its name (unless empty) and its details.
  static ContactSaveResult Save(TSqlTable& t, TDataSource& oDS, const std::string& cName,
                                const Details& aRead, const Details& aWritten) {
    EXPECT_TRUE(t.Edit());
    if (!cName.empty()) t.Put("NOME", Value(cName));
    return SaveContactWithDetails(t, oDS, aRead, aWritten);
  }

  TMariaDBDataSource otherSource_;
  std::unique_ptr<TSqlTable> other_;
};

TEST_F(ContactSaveTest, NameAndDetailsAreStoredTogetherOrNotAtAll) {
  Fill({"ANA"});
  TSqlTable& t = Open();

  // A new contact: its code comes from the server, its details go with it.
  ASSERT_TRUE(t.AddNew());
  t.Put("NOME", Value("BIA"));
  ContactSaveResult saved = SaveContactWithDetails(t, ds, {}, {kPhone, kMail});
  ASSERT_TRUE(saved.oOutcome.lDone()) << saved.oOutcome.Text();
  EXPECT_EQ(OnServer(), (std::vector<Contact>{{1, "ANA"}, {2, "BIA"}}));
  EXPECT_EQ(OnServerDetails(2), (Details{kPhone, kMail}));

  // A change of both.
  t.GoTo(*t.RowWith(1, Value(2LL)));
  saved = Save(t, ds, "BEATRIZ", {kPhone, kMail}, {kNewPhone});
  ASSERT_TRUE(saved.oOutcome.lDone()) << saved.oOutcome.Text();
  EXPECT_EQ(OnServer(), (std::vector<Contact>{{1, "ANA"}, {2, "BEATRIZ"}}));
  EXPECT_EQ(OnServerDetails(2), (Details{kNewPhone}));

  // A detail the server refuses (a kind longer than its column) takes the name with it:
  // neither is stored, and the rows held, which show the name, must be read again.
  const Detail tooLong{std::string(contact::kDetailKind.nLength + 1, 'X'), "", "1"};
  saved = Save(t, ds, "BEA", {kNewPhone}, {kNewPhone, tooLong});
  EXPECT_EQ(saved.oOutcome.eKind, Outcome::kRefused) << saved.oOutcome.Text();
  EXPECT_TRUE(saved.lReadAgain);
  EXPECT_FALSE(t.lOnEdit());
  EXPECT_EQ(OnServer(), (std::vector<Contact>{{1, "ANA"}, {2, "BEATRIZ"}}));
  EXPECT_EQ(OnServerDetails(2), (Details{kNewPhone}));

  // The same for a new contact: no row without its details.
  ASSERT_TRUE(t.AddNew());
  t.Put("NOME", Value("CIDA"));
  saved = SaveContactWithDetails(t, ds, {}, {tooLong});
  EXPECT_EQ(saved.oOutcome.eKind, Outcome::kRefused);
  EXPECT_TRUE(saved.lReadAgain);
  EXPECT_EQ(OnServer(), (std::vector<Contact>{{1, "ANA"}, {2, "BEATRIZ"}}));
  EXPECT_EQ(admin.QueryValue("SELECT COUNT(*) FROM contatos_detalhes").AsInteger(), 1);
}

TEST_F(ContactSaveTest, AnotherDesktopsChangeOfTheDetailsIsNeverOverwrittenInSilence) {
  struct Case {
    const char* label;
    std::string otherName;  // what the other desktop does first
    Details otherDetails;
    std::string name;  // then this one, from what both read
    Details details;
    Outcome outcome;         // this one's answer
    std::string serverName;  // afterwards
    Details serverDetails;
  };
  const Details read = {kPhone, kMail};
  const std::vector<Case> cases = {
      {"phone there, e-mail here: told",
       "",
       {kNewPhone, kMail},
       "",
       {kPhone, kNewMail},
       Outcome::kChanged,
       "ANA",
       {kNewPhone, kMail}},
      {"details there, only the name here",
       "",
       {kNewPhone, kMail},
       "ANA MARIA",
       read,
       Outcome::kDone,
       "ANA MARIA",
       {kNewPhone, kMail}},
      {"name there, details here",
       "ANINHA",
       read,
       "",
       {kPhone, kNewMail},
       Outcome::kDone,
       "ANINHA",
       {kPhone, kNewMail}},
      {"the same change on both",
       "",
       {kNewPhone, kMail},
       "",
       {kNewPhone, kMail},
       Outcome::kDone,
       "ANA",
       {kNewPhone, kMail}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Admin({"DELETE FROM contatos", "ALTER TABLE contatos AUTO_INCREMENT = 1"});
    Fill({"ANA"});
    Seed(1, read);
    TSqlTable& here = Open();
    TSqlTable& there = Other();

    const ContactSaveResult first = Save(there, otherSource_, c.otherName, read, c.otherDetails);
    ASSERT_TRUE(first.oOutcome.lDone()) << first.oOutcome.Text();
    const ContactSaveResult second = Save(here, ds, c.name, read, c.details);
    EXPECT_EQ(second.oOutcome.eKind, c.outcome) << second.oOutcome.Text();
    EXPECT_EQ(OnServer(), (std::vector<Contact>{{1, c.serverName}}));
    EXPECT_EQ(OnServerDetails(1), c.serverDetails);
    if (c.outcome == Outcome::kChanged) {
      // What the user is shown, and what a second "Gravar" is compared with.
      ASSERT_TRUE(second.aDetailsNow.has_value());
      EXPECT_EQ(*second.aDetailsNow, c.serverDetails);
      EXPECT_FALSE(here.lOnEdit());
      const ContactSaveResult again =
          Save(here, ds, "", *second.aDetailsNow, {kNewPhone, kNewMail});
      EXPECT_TRUE(again.oOutcome.lDone()) << again.oOutcome.Text();
      EXPECT_EQ(OnServerDetails(1), (Details{kNewPhone, kNewMail}));
    }
    other_.reset();
    otherSource_.Disconnect();
  }
}

TEST_F(ContactSaveTest, AContactDeletedElsewhereTakesItsDetailsAndIsNotWrittenAgain) {
  Fill({"ANA", "BIA"});
  Seed(1, {kPhone, kMail});
  Seed(2, {kMail});
  TSqlTable& here = Open();
  ASSERT_TRUE(here.Edit());
  Admin({"DELETE FROM contatos WHERE CODIGO = 1"});
  // The server's key takes the details with their contact, whoever deletes it.
  EXPECT_EQ(admin.QueryValue("SELECT COUNT(*) FROM contatos_detalhes WHERE CODIGO = 1").AsInteger(),
            0);

  const ContactSaveResult saved = SaveContactWithDetails(here, ds, {kPhone, kMail}, {kNewPhone});
  EXPECT_EQ(saved.oOutcome.eKind, Outcome::kGone);
  EXPECT_FALSE(here.lOnEdit());
  EXPECT_EQ(OnServer(), (std::vector<Contact>{{2, "BIA"}}));
  EXPECT_EQ(admin.QueryValue("SELECT COUNT(*) FROM contatos_detalhes").AsInteger(), 1);
  EXPECT_EQ(OnServerDetails(2), (Details{kMail}));
}

TEST_F(ContactSaveTest, APhoneByItsDigitsOrAPieceOfAnEmailFindsItsContact) {
  Fill({"ANA", "BIA", "CIDA", "DORA"});
  Seed(1, {{"NOTE", "", "ligar (11) 3333-4444"}, {"EMAIL", "", "ana%1@example.com"}});
  Seed(2, {{"TEL", "home", "+55 (11) 3333-4444"}});
  Seed(3, {{"TEL", "cell", "(21) 9876.5432"}, {"EMAIL", "work", "Cida.O'Hara@Example.COM"}});
  Seed(4, {{"EMAIL", "", "dora@exemplo.com.br"}});
  struct Case {
    const char* text;
    long long found;  // 0: none
  };
  const std::vector<Case> cases = {
      {"11 3333-4444", 2},     // digits only, and a number without its country code
      {"(11)33334444", 2},     //
      {"21 98765432", 3},      //
      {"3333-4445", 0},        // another number
      {"4444 3333", 0},        // the digits in another order
      {"o'hara@example", 3},   // a quote in the text, letter case ignored
      {"@exemplo.com.br", 4},  //
      {"%1@", 1},              // "%" stands for itself
      {"%@%", 0},              //
      {"_ana@", 0},            //
      {"ANA", 0},              // neither a phone nor an e-mail: not searched in the details
  };
  TSqlTable& t = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string condition = DetailSearchCondition(ds, c.text);
    if (c.found == 0 && condition.empty()) continue;
    ASSERT_FALSE(condition.empty());
    EXPECT_EQ(t.Locate(condition), c.found != 0);
    EXPECT_TRUE(t.LastOutcome().lDone()) << t.LastOutcome().Text();
    if (c.found != 0) {
      EXPECT_EQ(Current().first, c.found);
    }
  }
  // A source that cannot compare digits does not search phones at all.
  EXPECT_EQ(DetailSearchCondition(TDataSource(), "11 3333-4444"), "");
}

}  // namespace
}  // namespace velmor
