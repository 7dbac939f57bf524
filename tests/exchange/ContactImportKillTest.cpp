// The server is killed in the middle of an import: after it comes back the table holds
// none of the file's contacts, never some of them. It kills and starts the suite's own
// private server, so it runs alone.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "exchange/ContactImport.h"
#include "tests/support/PrivateServer.h"

namespace velmor {
namespace {

using ServerKilled = testing::PrivateServerTest;

TEST_F(ServerKilled, MidImportLeavesNoneOfTheContacts) {
  Fill({"KEPT"});
  std::vector<FileContact> contacts;
  for (int i = 0; i < 150000; ++i)
    contacts.push_back({i + 1, "CONTATO " + std::to_string(i), 0});
  ImportOptions options;
  int calls = 0;
  std::int64_t written = 0;
  options.bProgress = [&](std::int64_t nDone, std::int64_t) {
    // After the first statement went in, the server dies without a chance to tidy up.
    if (++calls == 2) {
      written = nDone;
      const pid_t pid = ServerPid();
      EXPECT_GT(pid, 0);
      EXPECT_EQ(::kill(pid, SIGKILL), 0);
      for (int i = 0; i < 200 && ::kill(pid, 0) == 0; ++i)
        ::usleep(50000);
    }
    return true;
  };
  const ImportResult result = ImportContacts(ds, contacts, {}, options);
  EXPECT_EQ(result.nStatus, ImportResult::kFailed);
  EXPECT_FALSE(result.cError.empty());
  EXPECT_GT(written, 0);

  ASSERT_TRUE(Db("start"));
  admin.Disconnect();
  ASSERT_SQL(admin, admin.Connect());
  ASSERT_SQL(admin, admin.SetDatabase(database));
  EXPECT_EQ(admin.QueryValue("SELECT COUNT(*) FROM contatos").AsInteger(), 1)
      << "the rows written before the kill were rolled back";

  // And the same import, left alone, stores every contact.
  ds.Disconnect();
  ASSERT_SQL(ds, ds.Connect({.cDatabase = database}));
  ASSERT_EQ(ImportContacts(ds, contacts, {}, {}).nStatus, ImportResult::kDone);
  EXPECT_EQ(admin.QueryValue("SELECT COUNT(*) FROM contatos").AsInteger(), 150001);
}

}  // namespace
}  // namespace velmor
