#pragma once
// A contact-table fixture for tests that stop, kill or start the suite's own private server
// (scripts/db with VELMOR_DB_DIR). Such a test runs alone, and only where that server is
// the one under test; elsewhere it is skipped. VELMOR_SOURCE_DIR names the source tree.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/data/mariadb/SqlTestSupport.h"

namespace velmor::testing {

class PrivateServerTest : public ContatosTest {
 protected:
  void SetUp() override {
    if (std::getenv("VELMOR_DB_DIR") == nullptr) {
      GTEST_SKIP() << "needs the test suite's private server (scripts/test)";
    }
    ContatosTest::SetUp();
  }

  // The private server's process, from its pid file.
  static pid_t ServerPid() {
    std::ifstream in(std::string(std::getenv("VELMOR_DB_DIR")) + "/mariadb.pid");
    long pid = 0;
    in >> pid;
    return static_cast<pid_t>(pid);
  }

  // Runs "scripts/db command" (start, stop) on the private server; true when it succeeded.
  static bool Db(const char* command) {
    const std::string line =
        std::string(VELMOR_SOURCE_DIR "/scripts/db ") + command + " >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
  }
};

}  // namespace velmor::testing
