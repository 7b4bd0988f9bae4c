// Where the server's log lines go: standard error, as the operations guide says.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/integration/server_process.h"

namespace zx::itest {
namespace {

TEST(LogOutput, LinesGoToStandardErrorAndNothingToStandardOutput) {
  ServerProcess server;
  server.separateStdout();
  ASSERT_TRUE(server.start()) << server.log();
  server.kill(SIGTERM);
  ASSERT_EQ(server.wait(std::chrono::seconds(10)), 0);
  const std::string log = server.log();
  EXPECT_NE(log.find(" info event=listening "), std::string::npos) << log;
  EXPECT_NE(log.find("event=stopped"), std::string::npos) << log;
  EXPECT_EQ(server.stdoutText(), "");
}

}  // namespace
}  // namespace zx::itest
