#pragma once
// What the data source tests share: a recorder for message boxes and debugger output, and
// a fixture that gives each test its own database on the test server.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "core/FirstRunDefaults.h"
#include "core/Messages.h"
#include "core/Platform.h"
#include "data/mariadb/MariaDBDataSource.h"
#include "tests/support/OutputRecorder.h"

namespace velmor::testing {

// A failing database step says what the server said.
#define EXPECT_SQL(ds, expr) \
  EXPECT_TRUE(expr) << "server: [" << (ds).nLastError << "] " << (ds).cLastError
#define ASSERT_SQL(ds, expr) \
  ASSERT_TRUE(expr) << "server: [" << (ds).nLastError << "] " << (ds).cLastError

// A database name no other test process uses at the same time.
inline std::string UniqueName(const char* cPrefix) {
  static int n = 0;
  return std::string(cPrefix) + std::to_string(::getpid()) + "_" + std::to_string(++n);
}

// Connection settings of the test server: the first-run defaults, over TCP.
inline void UseTestServer(TMariaDBDataSource& ds) {
  ds.cHost = firstrun::kHost;
  ds.cUser = firstrun::kUser;
  ds.cPassword = firstrun::kPassword;
}

// Each test gets a database of its own (dropped afterwards) and `ds`, connected to it
// with error display on. `admin` is a second connection for looking behind ds's back.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageLanguage("pt");
    database = UniqueName("velmor_t_");
    UseTestServer(admin);
    admin.lDisplayErrors = false;
    ASSERT_SQL(admin, admin.Connect());
    ASSERT_SQL(admin, admin.Execute("CREATE DATABASE " + database + " CHARACTER SET latin1"));
    ASSERT_SQL(admin, admin.SetDatabase(database));
    UseTestServer(ds);
    ASSERT_SQL(ds, ds.Connect({.cDatabase = database}));
  }

  void TearDown() override {
    ds.Disconnect();
    if (!admin.lConnected()) static_cast<void>(admin.Connect());
    static_cast<void>(admin.Execute("DROP DATABASE IF EXISTS " + database));
    SetMessageLanguage("");
  }

  // Runs statements on the admin connection; a failure fails the test.
  void Admin(std::initializer_list<std::string> statements) {
    for (const std::string& sql : statements)
      EXPECT_SQL(admin, admin.Execute(sql)) << sql;
  }

  std::string database;
  OutputRecorder recorder;
  // Filled by event handlers of ds; declared first, so it outlives ds and its handlers.
  std::vector<std::string> events;
  TMariaDBDataSource admin;
  TMariaDBDataSource ds;
};

}  // namespace velmor::testing
