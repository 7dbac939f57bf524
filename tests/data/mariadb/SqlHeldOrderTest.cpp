// Sorting and locating in the rows held: the order the client gives the rows is the one the
// server's ORDER BY gives (its collation's weights, case, accents, trailing blanks, ties
// by code), and a locate finds the rows the server's condition matches, in the order held.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SqlTestSupport.h"
#include "data/mariadb/ByteCollation.h"
#include "data/mariadb/MariaDBDataSource.h"

namespace velmor {
namespace {

using testing::Contact;
using testing::ContatosTest;

// Names in Windows-1252 that the Swedish collation orders in its own way: letters alike in
// either case and with most accents, Æ/Ä, Ø/Ö and Å apart after Z, Ü and Ý with Y, the
// characters Windows-1252 adds, blanks at either end, and long names alike in their first
// sixteen letters.
const std::vector<std::string> kTrickyNames = {
    "ANA",
    "ana",
    "\xC1na",
    "ANA   ",
    "  ANA",
    "ANA!",
    "Ana Maria",
    "\xC6sa",
    "\xC4sa",
    "\xC5sa",
    "\xD6sa",
    "\xD8sa",
    "Osa",
    "\xDCla",
    "Yla",
    "yla",
    "\xDDla",
    "Zed",
    "\xFF"
    "da",
    "\xDF"
    "en",
    "Sen",
    "\xD0"
    "an",
    "Dan",
    "\xDEor",
    "Tor",
    "\xD1"
    "andu",
    "Nandu",
    "\xC7"
    "al",
    "Cal",
    "\x8Cuvre",
    "\x8Aimon",
    "\x8E"
    "ana",
    "\x80uro",
    "Jos\xE9",
    "JOSE",
    "jose",
    "Jos\xE9",
    "O'Brien",
    "100%",
    "_under",
    "a_b",
    "Maria da Concei\xE7\xE3o B",
    "Maria da Conceicao a",
    "Maria da Concei\xE7\xE3o",
    "MARIA DA CONCEI\xC7\xC3O A",
    "Maria da Concei\xE7\xE3o  b",
    "",
    "Mar\xEDlia",
    "MARCOS",
    "mariana",
    "M\xC1RCIA",
};

class HeldOrderTest : public ContatosTest {
 protected:
  void SetUp() override {
    ContatosTest::SetUp();
    if (HasFatalFailure()) return;
    Fill(kTrickyNames);
    Admin({"INSERT INTO contatos (NOME) VALUES (NULL), (NULL)"});
  }

  // The rows as the server orders them, ties by code (lByCode), else as the server's own
  // read gives them.
  std::vector<Contact> ServerOrder(const std::string& table, const std::string& order,
                                   bool lByCode = true) {
    std::vector<Contact> out;
    const Value rows = admin.QueryArray("SELECT * FROM " + table + " ORDER BY " + order +
                                        (lByCode ? ", CODIGO" : ""));
    for (std::size_t i = 1; i <= rows.Len(); ++i)
      out.emplace_back(rows[i][1].AsInteger(), testing::NameOf(rows[i][2]));
    return out;
  }
  // What op had the server do on the store's connection: statements, and rows sent back
  // (less what asking for them costs).
  struct Sent {
    long long statements{0};
    long long rows{0};
  };
  Sent SentBy(const std::function<void()>& op) {
    const auto now = [this] {
      return Sent{SessionStatus("Questions"), SessionStatus("Rows_sent")};
    };
    const Sent first = now();
    const Sent asking = now();
    op();
    const Sent last = now();
    const long long questions = asking.statements - first.statements;
    const long long rows = asking.rows - first.rows;
    return {last.statements - asking.statements - questions, last.rows - asking.rows - rows};
  }
};

TEST_F(HeldOrderTest, TheRowsHeldSortAsTheServerOrdersThemAndKeepTheCurrentContact) {
  TSqlTable& t = Open();
  ASSERT_TRUE(t.Sort("NOME"));  // the collation is asked for once
  for (const char* order :
       {"NOME", "NOME DESC", "nome desc", "`NOME` ASC", "contatos.NOME", "CODIGO DESC",
        "NOME, CODIGO DESC", "NOME DESC, CODIGO DESC", "CODIGO"}) {
    SCOPED_TRACE(order);
    t.GoTo(7);
    const long long current = Current().first;
    // One statement the server checks, and no row read again.
    const Sent sent = SentBy([&] { ASSERT_TRUE(t.Sort(order, false)); });
    EXPECT_EQ(sent.statements, 1);
    EXPECT_EQ(sent.rows, 0);
    EXPECT_EQ(Held(), ServerOrder("contatos", order));
    EXPECT_EQ(Store().cOrder, order);
    EXPECT_EQ(Current().first, current);
  }
}

TEST_F(HeldOrderTest, OrdersTheClientCannotGiveAreReadFromTheServer) {
  TSqlTable& t = Open();
  for (const char* order :
       {"LENGTH(NOME)", "NOME COLLATE latin1_bin", "NOME DESC LIMIT 2", "RAND()"}) {
    SCOPED_TRACE(order);
    EXPECT_GT(SentBy([&] { static_cast<void>(t.Sort(order)); }).rows, 0);
  }
  ASSERT_TRUE(t.Sort("LENGTH(NOME) DESC"));
  EXPECT_EQ(Held(), ServerOrder("contatos", "LENGTH(NOME) DESC", false));
}

// Other collations and character sets, over a VARCHAR column that keeps trailing blanks.
TEST_F(HeldOrderTest, EachCollationSortsAsTheServerOrOnTheServer) {
  struct Case {
    const char* column;
    bool held;  // the client reproduces the collation
  };
  const std::vector<Case> cases = {
      {"VARCHAR(50) CHARACTER SET latin1 COLLATE latin1_swedish_ci", true},
      {"VARCHAR(50) CHARACTER SET latin1 COLLATE latin1_general_ci", true},
      {"VARCHAR(50) CHARACTER SET latin1 COLLATE latin1_bin", true},
      {"VARCHAR(50) CHARACTER SET latin1 COLLATE latin1_swedish_nopad_ci", true},
      {"VARCHAR(50) CHARACTER SET latin1 COLLATE latin1_german2_ci", false},
      {"VARCHAR(50) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci", false},
  };
  std::vector<std::string> names = kTrickyNames;
  for (const char* n : {"ANA\t", "ANA  ", "ana ", "\xC4rger", "Aerger", "Ahorn"})
    names.emplace_back(n);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    Admin(
        {"DROP TABLE IF EXISTS gente",
         std::string("CREATE TABLE gente (CODIGO INT NOT NULL AUTO_INCREMENT PRIMARY KEY, NOME ") +
             c.column + ")"});
    for (const std::string& n : names)
      Admin({"INSERT INTO gente (NOME) VALUES (" + SqlTextLiteral(n) + ")"});
    Admin({"INSERT INTO gente (NOME) VALUES (NULL)"});
    TSqlTable& t = Open("gente");
    ASSERT_TRUE(t.Sort("NOME"));
    for (const char* order : {"NOME DESC", "NOME"}) {
      const Sent sent = SentBy([&] { ASSERT_TRUE(t.Sort(order)); });
      EXPECT_EQ(sent.rows == 0, c.held) << order;
      // Ties come as the server sends them when it sorts.
      EXPECT_EQ(Held(), ServerOrder("gente", order, c.held)) << order;
    }
  }
}

// The collation's weights as the server gives them compare and match texts as the server's
// own comparison and LIKE do, escapes and wildcards included.
TEST_F(HeldOrderTest, TheClientComparesAndMatchesAsTheServer) {
  for (const char* name : {"latin1_swedish_ci", "latin1_bin", "latin1_swedish_nopad_ci"}) {
    SCOPED_TRACE(name);
    const std::shared_ptr<const ByteCollation> collation = ds.CollationOf(name);
    ASSERT_NE(collation, nullptr);
    const std::string as = std::string(" COLLATE ") + name;
    std::vector<std::string> texts = kTrickyNames;
    for (const char* t : {"ANA\t", "ANA  ", "a_b", "a%b", "a\\b", "AAA", "A"})
      texts.emplace_back(t);
    for (const char* pattern :
         {"MAR%",    "%ar%",   "_NA",  "%a_a%", "A%A",    "%",     "",    "a\\_b", "a\\%", "%\\%%",
          "J_S\xC9", "%\xC5%", "ANA ", "%%sa",  "M%C%O%", "%A%A%", "A__", "__",    "%a",   "a\\"}) {
      const LikePattern like(*collation, pattern);
      for (const std::string& text : texts) {
        SCOPED_TRACE(text + " LIKE " + pattern);
        const Value server = admin.QueryValue("SELECT " + SqlTextLiteral(text) + as + " LIKE " +
                                              SqlTextLiteral(pattern));
        EXPECT_EQ(like.Matches(text), server.AsInteger() == 1);
      }
    }
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
      const std::string& a = texts[i];
      const std::string& b = texts[i + 1];
      SCOPED_TRACE(a + " against " + b);
      const Value server = admin.QueryValue("SELECT STRCMP(" + SqlTextLiteral(a) + as + ", " +
                                            SqlTextLiteral(b) + as + ")");
      const int order = collation->Compare(a, b);
      EXPECT_EQ((order > 0) - (order < 0), server.AsInteger());
    }
  }
}

// The rows found, in turn, are those the server's condition matches, in the order held.
TEST_F(HeldOrderTest, LocateFindsWhatTheServerMatchesInTheOrderHeld) {
  const std::vector<std::string> conditions = {"NOME LIKE 'MAR%'",
                                               "NOME LIKE 'mar%'",
                                               "NOME like 'm\xC1R%'",
                                               "NOME LIKE '\xC5S%'",
                                               "NOME LIKE '\xC4%'",
                                               "NOME LIKE 'Y%'",
                                               "NOME LIKE '%a'",
                                               "NOME LIKE '%CONCEI%O%'",
                                               "NOME LIKE '_NA'",
                                               "NOME LIKE 'ANA'",
                                               "NOME LIKE 'ANA '",
                                               "NOME LIKE ''",
                                               "NOME LIKE '%'",
                                               "NOME LIKE 'O''B%'",
                                               "NOME LIKE '%!_%'",
                                               "NOME LIKE 'a\\_b'",
                                               "NOME = 'jose'",
                                               "NOME = 'ANA   '",
                                               "NOME='\xC1NA'",
                                               "NOME = ''",
                                               "NOME LIKE 'Maria da Concei%'",
                                               "NOME LIKE 'Zz%'",
                                               "CODIGO > 40",
                                               "CODIGO IN (2, 5, 9)",
                                               "LENGTH(NOME) > 18",
                                               "NOME LIKE 'ANA' OR NOME LIKE 'Y%'",
                                               "NOME IS NULL"};
  for (const char* order : {"", "NOME", "NOME DESC", "CODIGO DESC"}) {
    TSqlTable& t = Open();
    if (*order != '\0') {
      ASSERT_TRUE(t.Sort(order));
    }
    const std::vector<Contact> held = Held();
    for (const std::string& condition : conditions) {
      SCOPED_TRACE(std::string(order) + " / " + condition);
      std::set<long long> matching;
      const Value keys = admin.QueryArray("SELECT CODIGO FROM contatos WHERE " + condition);
      for (std::size_t i = 1; i <= keys.Len(); ++i)
        matching.insert(keys[i][1].AsInteger());
      std::vector<long long> expected, found;
      for (const Contact& row : held)
        if (matching.count(row.first) != 0) expected.push_back(row.first);
      for (bool more = t.Locate(condition); more; more = t.Locate(condition, true))
        found.push_back(Current().first);
      EXPECT_EQ(found, expected);
      EXPECT_TRUE(t.Eof());
      EXPECT_EQ(Held(), held);
    }
  }
}

// A condition the rows held answer costs one statement the server checks without reading a
// row; any other has the server find the first match in the order held, one key.
TEST_F(HeldOrderTest, ALocateTheRowsHeldAnswerReadsNoRowFromTheServer) {
  TSqlTable& t = Open();
  ASSERT_TRUE(t.Sort("NOME"));
  struct Case {
    const char* condition;
    long long rows;
  };
  for (const Case& c :
       {Case{"NOME LIKE 'MAR%'", 0}, Case{"NOME LIKE '%sa'", 0}, Case{"NOME = 'ana'", 0},
        Case{"NOME LIKE 'nobody%'", 0}, Case{"CODIGO = 3", 1}, Case{"NOME LIKE 'a\\_b'", 1}}) {
    SCOPED_TRACE(c.condition);
    const Sent sent = SentBy([&] { static_cast<void>(t.Locate(c.condition)); });
    EXPECT_EQ(sent.statements, 1);
    EXPECT_EQ(sent.rows, c.rows);
  }
}

// A search or a sort answered from the rows held still has the server's answer when the
// table is gone: what the server said, the rows and their order as they were.
TEST_F(HeldOrderTest, WithTheTableGoneTheServersRefusalIsTheAnswer) {
  TSqlTable& t = Open();
  ASSERT_TRUE(t.Locate("NOME LIKE 'MAR%'"));
  const std::vector<Contact> before = Held();
  Admin({"RENAME TABLE contatos TO guardados"});
  EXPECT_FALSE(t.Locate("NOME LIKE 'MAR%'"));
  EXPECT_EQ(t.LastOutcome().nCode, 1146);
  EXPECT_TRUE(t.Eof());
  EXPECT_FALSE(t.Sort("NOME"));
  EXPECT_EQ(ds.nLastError, 1146);
  EXPECT_EQ(Store().cOrder, "");
  EXPECT_EQ(Held(), before);
  Admin({"RENAME TABLE guardados TO contatos"});
}

// A row another desktop added is not among the rows held: the first match the server
// names is then not held, and the search goes on among the rows held.
TEST_F(HeldOrderTest, AFirstMatchThatIsNotHeldLeavesTheSearchToTheRowsHeld) {
  TSqlTable& t = Open();
  ASSERT_TRUE(t.Sort("CODIGO DESC"));
  Admin({"INSERT INTO contatos (NOME) VALUES ('Novo')"});
  ASSERT_TRUE(t.Locate("CODIGO > 50"));
  EXPECT_EQ(t.Recno(), 1);
  EXPECT_EQ(Current().first, Held().front().first);
  EXPECT_TRUE(t.Locate("CODIGO > 50", true));
  EXPECT_EQ(t.Recno(), 2);
}

}  // namespace
}  // namespace velmor
