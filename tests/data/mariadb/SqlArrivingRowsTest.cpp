// Rows that arrive while the window works: a read hands over its first block at once and
// the rest a block at a time from the event loop, here a queue the test runs itself, so
// the server is held between blocks for as long as the test wants. The count grows, what
// needs the whole list waits for it, a statement never cuts into the rows, and a read
// that stops halfway is never taken for the whole list.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "SqlTestSupport.h"
#include "core/Platform.h"

namespace velmor {
namespace {

using testing::Contact;
using testing::ContatosTest;

constexpr long long kFirstBlock = 1024;

class ArrivingRows : public ContatosTest {
 public:
  using ContatosTest::Admin;
  using ContatosTest::ds;
  // Runs what the event loop was asked to run so far: one block more of each read.
  void Step() {
    std::deque<std::function<void()>> now;
    now.swap(soon);
    for (auto& fn : now)
      fn();
  }
  // Runs the event loop until no read asks for more (bounded, so a read that never ends
  // fails the test instead of hanging it).
  void Drain() {
    for (int i = 0; i < 10000 && !soon.empty(); ++i)
      Step();
    EXPECT_TRUE(soon.empty());
  }
  // Codes held more than once.
  std::vector<long long> Twice() {
    std::set<long long> seen;
    std::vector<long long> twice;
    for (const Contact& c : Held()) {
      if (!seen.insert(c.first).second) twice.push_back(c.first);
    }
    return twice;
  }

  std::deque<std::function<void()>> soon;
  HookOverride<std::function<void(std::function<void()>)>> loop{
      Platform().runSoon, [this](std::function<void()> fn) { soon.push_back(std::move(fn)); }};
};

TEST_F(ArrivingRows, TheCountGrowsBlockByBlockAndThePositionStays) {
  FillNumbered(3000);
  TSqlTable& t = Open();
  int arrived = 0;
  t.OnRowsArrived = [&](TDataSet*) { ++arrived; };
  EXPECT_EQ(t.RecCount(), kFirstBlock);
  EXPECT_TRUE(t.lReading());
  EXPECT_FALSE(t.lWhole());
  // The connection carries the rest, but nothing is being read at this moment.
  EXPECT_TRUE(ds.lInStatement());
  EXPECT_TRUE(ds.lRowsArriving());

  t.GoTo(3);
  Step();
  EXPECT_EQ(t.RecCount(), 2 * kFirstBlock);
  EXPECT_EQ(arrived, 1);
  EXPECT_EQ(Current(), (Contact{3, "NOME 0003"}));
  EXPECT_FALSE(t.Eof());

  // A step past the rows held waits for the next block instead of ending the list.
  t.GoTo(2 * kFirstBlock);
  t.Skip(1);
  EXPECT_FALSE(t.Eof());
  EXPECT_EQ(t.Recno(), 2 * kFirstBlock + 1);
  EXPECT_EQ(t.RecCount(), 3000);

  Drain();
  EXPECT_FALSE(t.lReading());
  EXPECT_TRUE(t.lWhole());
  EXPECT_FALSE(ds.lInStatement());
  EXPECT_EQ(t.Recno(), 2 * kFirstBlock + 1);
  EXPECT_EQ(Held().size(), 3000u);
}

// A name found among the rows arrived is the first of the list: the search does not wait
// for the rest. A sort asked for meanwhile has the server send the rows again in its
// order, so the first of them come at once; a sort of the whole list is made where it is.
TEST_F(ArrivingRows, ANameSearchAndASortDoNotWaitForTheLastRow) {
  FillNumbered(5000);
  TSqlTable& t = Open();
  ASSERT_TRUE(t.lReading());
  EXPECT_TRUE(t.Locate("NOME LIKE 'NOME 0005%'"));
  EXPECT_EQ(Current(), (Contact{5, "NOME 0005"}));
  EXPECT_TRUE(t.lReading());
  EXPECT_EQ(t.RecCount(), kFirstBlock);

  ASSERT_TRUE(t.Sort("NOME DESC"));
  EXPECT_TRUE(t.lReading());
  EXPECT_EQ(Current(), (Contact{5000, "NOME 5000"}));
  Drain();
  ASSERT_TRUE(t.lWhole());
  const long long sent = SessionStatus("Rows_sent");
  ASSERT_TRUE(t.Sort("NOME"));
  EXPECT_FALSE(t.lReading());
  EXPECT_EQ(SessionStatus("Rows_sent"), sent);  // no row sent again
  EXPECT_EQ(Held().front(), (Contact{1, "NOME 0001"}));
  EXPECT_EQ(Held().back(), (Contact{5000, "NOME 5000"}));
}

// Each command is asked for while only the first block is held; it waits for what it
// needs and answers from the whole list.
struct WholeListCase {
  const char* what;
  std::function<void(ArrivingRows&, TSqlTable&)> command;
  std::function<void(ArrivingRows&, TSqlTable&)> check;
};

class CommandsWhileRowsArrive : public ArrivingRows,
                                public ::testing::WithParamInterface<WholeListCase> {};

void PrintTo(const WholeListCase& c, std::ostream* os) {
  *os << c.what;
}

TEST_P(CommandsWhileRowsArrive, WaitForTheRowsTheyNeed) {
  const WholeListCase& c = GetParam();
  FillNumbered(5000);
  TSqlTable& t = Open();
  ASSERT_EQ(t.RecCount(), kFirstBlock);
  t.GoTo(3);
  c.command(*this, t);
  c.check(*this, t);
  Drain();
  EXPECT_TRUE(t.lWhole());
  EXPECT_EQ(Twice(), std::vector<long long>{});
  // The connection is in step afterwards.
  EXPECT_SQL(ds, ds.Execute("SELECT 1", {}, nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandsWhileRowsArrive,
    ::testing::Values(
        WholeListCase{"End lands on the last contact",
                      [](ArrivingRows&, TSqlTable& t) { t.GoBottom(); },
                      [](ArrivingRows& f, TSqlTable& t) {
                        EXPECT_FALSE(t.lReading());
                        EXPECT_EQ(t.RecCount(), 5000);
                        EXPECT_EQ(f.Current(), (Contact{5000, "NOME 5000"}));
                      }},
        WholeListCase{
            "a search finds a name not held yet",
            [](ArrivingRows&, TSqlTable& t) { EXPECT_TRUE(t.Locate("NOME LIKE 'NOME 45%'")); },
            [](ArrivingRows& f, TSqlTable& t) {
              EXPECT_TRUE(t.LastOutcome().lDone()) << t.LastOutcome().Text();
              EXPECT_EQ(f.Current(), (Contact{4500, "NOME 4500"}));
            }},
        WholeListCase{
            "a search for a name nobody has says so only after the last row",
            [](ArrivingRows&, TSqlTable& t) { EXPECT_FALSE(t.Locate("NOME = 'NINGUEM'")); },
            [](ArrivingRows&, TSqlTable& t) {
              EXPECT_TRUE(t.LastOutcome().lDone()) << t.LastOutcome().Text();
              EXPECT_EQ(t.RecCount(), 5000);
              EXPECT_TRUE(t.Eof());
            }},
        WholeListCase{"a new contact is in the list once",
                      [](ArrivingRows& f, TSqlTable&) { EXPECT_TRUE(f.Insert(Value("ZULEICA"))); },
                      [](ArrivingRows& f, TSqlTable& t) {
                        EXPECT_TRUE(t.LastOutcome().lDone()) << t.LastOutcome().Text();
                        EXPECT_EQ(t.RecCount(), 5001);
                        EXPECT_EQ(f.Current(), (Contact{5001, "ZULEICA"}));
                      }},
        WholeListCase{"a save is sent after the rows, on the same connection",
                      [](ArrivingRows& f, TSqlTable&) { EXPECT_TRUE(f.Rename("TERCEIRO")); },
                      [](ArrivingRows& f, TSqlTable& t) {
                        EXPECT_EQ(t.RecCount(), 5000);
                        EXPECT_EQ(f.Current(), (Contact{3, "TERCEIRO"}));
                        EXPECT_EQ(f.OnServer()[2], (Contact{3, "TERCEIRO"}));
                      }},
        WholeListCase{"a sort keeps the current contact by its code",
                      [](ArrivingRows&, TSqlTable& t) { EXPECT_TRUE(t.Sort("NOME DESC", false)); },
                      [](ArrivingRows& f, TSqlTable& t) {
                        EXPECT_EQ(f.Current(), (Contact{3, "NOME 0003"}));
                        EXPECT_EQ(t.Recno(), 4998);
                      }},
        WholeListCase{"a read again starts over and keeps the current contact",
                      [](ArrivingRows& f, TSqlTable& t) {
                        t.GoTo(900);
                        f.Admin({"INSERT INTO contatos (NOME) VALUES ('AAA'), ('AAB')"});
                        t.Refresh(false);
                      },
                      [](ArrivingRows& f, TSqlTable& t) {
                        EXPECT_EQ(f.Current(), (Contact{900, "NOME 0900"}));
                        f.Drain();
                        EXPECT_EQ(t.RecCount(), 5002);
                      }},
        WholeListCase{"another statement on the connection goes out after the rows",
                      [](ArrivingRows& f, TSqlTable&) {
                        EXPECT_EQ(f.ds.QueryValue("SELECT COUNT(*) FROM contatos"), Value(5000));
                      },
                      [](ArrivingRows&, TSqlTable& t) {
                        EXPECT_TRUE(t.lWhole());
                        EXPECT_EQ(t.RecCount(), 5000);
                      }},
        WholeListCase{"every key of a name",
                      [](ArrivingRows&, TSqlTable& t) {
                        EXPECT_EQ(t.KeysWith(2, Value("NOME 4999")),
                                  (std::vector<Value>{Value(4999)}));
                      },
                      [](ArrivingRows&, TSqlTable& t) { EXPECT_EQ(t.RecCount(), 5000); }}));

// The connection killed while the server still had rows to send: the read ends, says
// that it failed, and its rows are never the whole list; the next read is whole.
TEST_F(ArrivingRows, AReadThatStopsHalfwayIsNeverTheWholeList) {
  // More than the connection's buffers hold, so the server is still sending when killed.
  constexpr long long kRows = 300000;
  Admin(
      {"INSERT INTO contatos (NOME) SELECT CONCAT('NOME ', LPAD(seq, 7, '0'), ' ', "
       "REPEAT('X', 30)) FROM seq_1_to_" +
       std::to_string(kRows)});
  ds.lDisplayErrors = false;
  TSqlTable& t = Open();
  ASSERT_TRUE(t.lReading());
  const long long id = admin
                           .QueryValue(
                               "SELECT ID FROM information_schema.PROCESSLIST WHERE "
                               "INFO LIKE 'SELECT%contatos%' AND ID <> CONNECTION_ID()")
                           .AsInteger();
  ASSERT_GT(id, 0);
  Admin({"KILL CONNECTION " + std::to_string(id)});
  Drain();

  EXPECT_FALSE(t.lReading());
  EXPECT_FALSE(t.lWhole());
  EXPECT_LT(t.RecCount(), kRows);
  EXPECT_FALSE(Store().LastOutcome(true).lDone());
  EXPECT_FALSE(ds.lConnected());
  // End goes to the last row held; the list still says it is not whole.
  t.GoBottom();
  EXPECT_FALSE(t.lWhole());

  // Read again: the connection comes back, and the list is whole.
  t.Refresh(true);
  EXPECT_TRUE(t.LastOutcome().lDone()) << t.LastOutcome().Text();
  EXPECT_TRUE(t.WaitForRows());
  EXPECT_EQ(t.RecCount(), kRows);
}

// A read closed while its rows arrive leaves the connection in step, and the block asked
// for from the event loop does nothing.
TEST_F(ArrivingRows, AReadClosedMidwayStopsOnlyItself) {
  FillNumbered(3000);
  TSqlTable& t = Open();
  ASSERT_TRUE(t.lReading());
  EXPECT_TRUE(t.Close());
  EXPECT_FALSE(ds.lInStatement());
  Drain();
  EXPECT_EQ(t.RecCount(), 0);
  EXPECT_SQL(ds, ds.Execute("SELECT 1", {}, nullptr));
  // Opened again, it reads every row once.
  EXPECT_SQL(ds, t.Open());
  Drain();
  EXPECT_EQ(t.RecCount(), 3000);
  EXPECT_EQ(Twice(), std::vector<long long>{});
}

}  // namespace
}  // namespace velmor
