// A server that takes the connection and then never answers: the data source gives up
// within its time limits with the usual cannot-connect error instead of hanging.

#include <gtest/gtest.h>

#include <chrono>

#include "tests/data/mariadb/SourceTestSupport.h"
#include "tests/support/SilentListener.h"

namespace velmor {
namespace {

using testing::OutputRecorder;
using testing::SilentListener;
using testing::UseTestServer;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(SilentServer, ConnectGivesUpWithinItsLimitAndSaysSo) {
  SetMessageLanguage("pt");
  OutputRecorder recorder;
  SilentListener listener;
  ASSERT_NE(listener.Port(), 0);
  TMariaDBDataSource ds;
  UseTestServer(ds);
  ds.cHost = "127.0.0.1";
  ds.nPort = listener.Port();
  ds.lDisplayErrors = false;

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ds.Connect());
  const double took = SecondsSince(start);
  EXPECT_GE(took, kConnectTimeoutSeconds - 1.0) << "gave up before the limit";
  EXPECT_LE(took, kConnectTimeoutSeconds + 5.0) << "hung past the limit";
  EXPECT_FALSE(ds.lConnected());
  // The client library's cannot-connect / lost-connection family, reported as usual.
  EXPECT_GE(ds.nLastError, 2000);
  EXPECT_LT(ds.nLastError, 3000);
  EXPECT_EQ(ds.GetErrors().Len(), 1u);
  SetMessageLanguage("");
}

}  // namespace
}  // namespace velmor
