// Two desktops over one contact table: each on its own connection with its own rows read,
// one acting between the other's read and its write. No write may undo the other's
// change without a word, and what the store then holds is what the server holds.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "SqlTestSupport.h"

namespace velmor {
namespace {

using testing::Contact;
using testing::ContatosTest;

constexpr const char* kDelete = "-";

class TwoDesktopsTest : public ContatosTest {
 protected:
  void TearDown() override {
    first_.reset();
    ContatosTest::TearDown();
  }
  // The first desktop: a connection and a table dataset of its own, open.
  TSqlTable& First() {
    testing::UseTestServer(firstSource_);
    firstSource_.lDisplayErrors = false;
    EXPECT_SQL(firstSource_, firstSource_.Connect({.cDatabase = database}));
    first_ = std::make_unique<TSqlTable>();
    first_->Create(&firstSource_, "contatos");
    EXPECT_SQL(firstSource_, first_->Open());
    return *first_;
  }
  // Renames the current row of t (or deletes it, for kDelete).
  static bool Act(TSqlTable& t, const char* cWhat) {
    if (std::string(cWhat) == kDelete) return t.Delete();
    if (!t.Edit()) return false;
    t.Put("NOME", Value(cWhat));
    return t.Update();
  }

  TMariaDBDataSource firstSource_;
  std::unique_ptr<TSqlTable> first_;
};

TEST_F(TwoDesktopsTest, TheLaterWriteNeverOverwritesTheEarlierInSilence) {
  struct Case {
    const char* label;
    std::optional<std::string> initial;  // the one contact both desktops read
    const char* first;                   // what the first desktop does: a name, kDelete, ""
    const char* second;                  // what the second does then
    bool ok;                             // the second's answer
    long long report;                    // the number of its report; 0 none
    std::vector<Contact> server;         // the table afterwards
    std::optional<std::string> held;     // the second's row afterwards; none when dropped
  };
  using V = std::vector<Contact>;
  const std::vector<Case> cases = {
      {"alone", "XAVIER", "", "BRAVO", true, 0, V{{1, "BRAVO"}}, "BRAVO"},
      {"change/change", "XAVIER", "ALFA", "BRAVO", false, rowerror::kChanged, V{{1, "ALFA"}},
       "ALFA"},
      {"change/delete", "XAVIER", "ALFA", kDelete, false, rowerror::kChanged, V{{1, "ALFA"}},
       "ALFA"},
      {"delete/change", "XAVIER", kDelete, "BRAVO", false, rowerror::kGone, V{}, "XAVIER"},
      {"delete/delete", "XAVIER", kDelete, kDelete, true, rowerror::kGone, V{}, std::nullopt},
      {"no name, alone", std::nullopt, "", "BRAVO", true, 0, V{{1, "BRAVO"}}, "BRAVO"},
      {"no name, change/change", std::nullopt, "ALFA", "BRAVO", false, rowerror::kChanged,
       V{{1, "ALFA"}}, "ALFA"},
      {"a name given, then none", "XAVIER", "", "", true, 0, V{{1, "<null>"}}, "<null>"},
      // The collation takes "Xavier" for "XAVIER"; the first desktop's change must still
      // stop the second's.
      {"change of case only", "XAVIER", "Xavier", "BRAVO", false, rowerror::kChanged,
       V{{1, "Xavier"}}, "Xavier"},
      // Both wrote the same: nothing was lost.
      {"the same name", "XAVIER", "ALFA", "ALFA", true, 0, V{{1, "ALFA"}}, "ALFA"},
      // "ALFA" is not what the second wrote, though the collation says it is.
      {"the same name in other case", "XAVIER", "ALFA", "alfa", false, rowerror::kChanged,
       V{{1, "ALFA"}}, "ALFA"},
      // A CHAR column keeps no trailing blanks: these are the same name.
      {"trailing blanks first", "XAVIER", "ALFA  ", "ALFA", true, 0, V{{1, "ALFA"}}, "ALFA"},
      {"trailing blanks second", "XAVIER", "ALFA", "ALFA  ", true, 0, V{{1, "ALFA"}}, "ALFA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Admin({"DELETE FROM contatos", "ALTER TABLE contatos AUTO_INCREMENT = 1",
           "INSERT INTO contatos (NOME) VALUES (" +
               (c.initial ? SqlTextLiteral(*c.initial) : std::string("NULL")) + ")"});
    TSqlTable& second = Open();
    TSqlTable& first = First();
    second.GoTo(1);
    first.GoTo(1);
    if (*c.first != '\0') {
      ASSERT_TRUE(Act(first, c.first)) << firstSource_.cLastError;
    }

    second.DelError();
    bool ok = false;
    if (*c.second == '\0') {
      // No name at all.
      ASSERT_TRUE(second.Edit());
      second.Put("NOME", Value());
      ok = second.Update();
    } else {
      ok = Act(second, c.second);
    }
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(second.nLastError, c.report) << second.cLastError;
    EXPECT_FALSE(second.lOnEdit());
    EXPECT_EQ(OnServer(), c.server);
    if (c.held) {
      ASSERT_EQ(second.RecCount(), 1);
      EXPECT_EQ(Current(), (Contact{1, *c.held}));
    } else {
      EXPECT_EQ(second.RecCount(), 0);
    }

    // After a conflict the second desktop holds the server's values: saving again on
    // purpose compares with them, and goes through.
    if (c.report == rowerror::kChanged && std::string(c.second) != kDelete) {
      EXPECT_SQL(ds, Act(second, c.second));
      EXPECT_EQ(OnServer(), (V{{1, c.second}}));
    }
  }
}

// Every column read takes part in the condition: a date and an empty city must still match
// their own row, or no row with them could ever be changed.
TEST_F(TwoDesktopsTest, ARowWithADateAndNoCityStillMatchesItself) {
  Admin({"ALTER TABLE contatos ADD CIDADE CHAR(30) NULL, ADD NASCIDO DATE NULL",
         "INSERT INTO contatos (NOME, NASCIDO) VALUES ('ANA', '1990-05-01')"});
  TSqlTable& t = Open();
  t.GoTo(1);
  EXPECT_SQL(ds, Act(t, "ANITA"));
  EXPECT_EQ(t.nLastError, 0);
  EXPECT_EQ(admin.QueryValue("SELECT NOME FROM contatos"), Value("ANITA"));
  EXPECT_SQL(ds, Act(t, kDelete));
  EXPECT_EQ(t.nLastError, 0);
  EXPECT_EQ(OnServer(), (std::vector<Contact>{}));
}

}  // namespace
}  // namespace velmor
