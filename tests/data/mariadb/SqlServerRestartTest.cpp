// The server itself goes away in the middle of a session and comes back: while it is down
// every operation answers false and says so, nothing the program holds is damaged, and
// once it is back the next operation connects again and works, applying each change once.
// It stops and starts the suite's own private server (scripts/db with VELMOR_DB_DIR), so
// it runs alone and only where that server is the one under test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SqlTestSupport.h"

namespace velmor {
namespace {

using testing::Contact;
using testing::ContatosTest;

class ServerRestart : public ContatosTest {
 protected:
  void SetUp() override {
    if (std::getenv("VELMOR_DB_DIR") == nullptr) {
      GTEST_SKIP() << "needs the test suite's private server (scripts/test)";
    }
    ContatosTest::SetUp();
  }

  static bool Db(const char* command) {
    const std::string line =
        std::string(VELMOR_SOURCE_DIR "/scripts/db ") + command + " >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
  }
};

TEST_F(ServerRestart, OperationsFailWhileItIsDownAndWorkOnceItIsBack) {
  Fill({"ANA", "BRUNO", "CARLA"});
  TSqlTable& t = Open();
  t.GoTo(2);
  const std::vector<Contact> before = Held();

  ASSERT_TRUE(Db("stop"));
  const std::size_t errors = ds.GetErrors().Len();
  EXPECT_FALSE(Rename("BEATRIZ"));
  EXPECT_FALSE(t.lOnEdit());
  EXPECT_FALSE(Insert(Value("DANIEL")));
  EXPECT_FALSE(t.Locate("NOME = 'CARLA'"));
  EXPECT_TRUE(t.Eof()) << "a search that could not run found nothing";
  EXPECT_GE(ds.GetErrors().Len(), errors + 3) << "every failed operation is reported";
  EXPECT_FALSE(ds.lConnected());
  EXPECT_EQ(Held(), before) << "nothing held is damaged";
  t.GoTo(2);
  EXPECT_EQ(Current(), (Contact{2, "BRUNO"}));

  ASSERT_TRUE(Db("start"));
  // The admin connection of the fixture went down with the server as well.
  admin.Disconnect();
  ASSERT_SQL(admin, admin.Connect());
  ASSERT_SQL(admin, admin.SetDatabase(database));
  EXPECT_EQ(OnServer(), before) << "no failed change reached the server";

  t.GoTo(2);
  EXPECT_SQL(ds, Rename("BEATRIZ"));
  EXPECT_TRUE(ds.lConnected());
  EXPECT_SQL(ds, Insert(Value("DANIEL")));
  const std::vector<Contact> after = {{1, "ANA"}, {2, "BEATRIZ"}, {3, "CARLA"}, {4, "DANIEL"}};
  EXPECT_EQ(OnServer(), after);
  EXPECT_EQ(Held(), after);
}

}  // namespace
}  // namespace velmor
