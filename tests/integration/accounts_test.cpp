// Accounts over the real sockets: what strangers from other addresses cannot do to an owner.
#include <gtest/gtest.h>

#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"

namespace zx::itest {
namespace {

TEST(ServerAccounts, StrangersWrongPasswordsDoNotLockTheOwnerOut) {
  ServerProcess server;
  ASSERT_TRUE(server.start()) << server.log();
  const nlohmann::json owner = {{"email", "owner@example.com"}, {"password", "right-password"}};
  HttpClient ownerHome(server.port(), "127.0.0.2");
  ASSERT_EQ(ownerHome.post("/v1/register", owner).status, 200);
  for (int i = 0; i < 6; ++i) {
    HttpClient stranger(server.port(), "127.0.0.3");
    const int status =
        stranger.post("/v1/login/email", {{"email", "owner@example.com"}, {"password", "guess"}})
            .status;
    ASSERT_EQ(status, i < 5 ? 401 : 429) << i;
  }
  HttpClient otherStranger(server.port(), "127.0.0.4");
  EXPECT_EQ(
      otherStranger.post("/v1/login/email", {{"email", "owner@example.com"}, {"password", "guess"}})
          .status,
      429)
      << "the account is held for every stranger";
  HttpClient ownerAgain(server.port(), "127.0.0.2");
  EXPECT_EQ(
      ownerAgain
          .post("/v1/login/email", {{"email", "Owner@Example.com"}, {"password", "right-password"}})
          .status,
      200)
      << server.log();
}

}  // namespace
}  // namespace zx::itest
