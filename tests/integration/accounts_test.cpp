// Accounts over the real sockets: what strangers from other addresses cannot do to an owner.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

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
    // Guesses 0 to 4 are answered as wrong passwords and the sixth is held back. This is an ASSERT
    // because the checks below mean nothing unless the hold is in place.
    ASSERT_EQ(status, i < 5 ? 401 : 429) << i;
  }
  // This address has not guessed before, so a 429 on its first try cannot come from a count kept
  // per address.
  HttpClient otherStranger(server.port(), "127.0.0.4");
  EXPECT_EQ(
      otherStranger.post("/v1/login/email", {{"email", "owner@example.com"}, {"password", "guess"}})
          .status,
      429)
      << "the account is held for every stranger";
  // The owner has to come after the refusals: only while the hold is on does a 200 show that the
  // registering address gets past it.
  HttpClient ownerAgain(server.port(), "127.0.0.2");
  EXPECT_EQ(ownerAgain.post("/v1/login/email", owner).status, 200) << server.log();
}

TEST(ServerAccounts, LogoutEndsTheTicketAndTheRealtimeTokensIssuedBefore) {
  ServerProcess server;
  ASSERT_TRUE(server.start()) << server.log();
  auto player = loginPlayer(server.port(), "leaving-device");
  ASSERT_TRUE(player);
  HttpClient http(server.port());
  ASSERT_EQ(http.post("/v1/logout", nlohmann::json::object(), player->ticket).status, 200);
  EXPECT_EQ(http.post("/v1/friends/list", nlohmann::json::object(), player->ticket).status, 401);
  // The socket itself opens, since the token travels only in the first message; the refusal then
  // arrives as a close with a reason.
  for (const char* path : {"/v1/room", "/v1/chat"}) {
    WsClient ws;
    ASSERT_TRUE(ws.connect(server.port(), path)) << path;
    const bool sent = std::string(path) == "/v1/room"
                          ? ws.send(roomConnect(*player))
                          : ws.send(protocol::chat::Connect{kAppId, "1.4", player->playerId,
                                                            player->playerId, player->token});
    ASSERT_TRUE(sent);
    const WsClosed closed = ws.waitClosed();
    EXPECT_TRUE(closed.closed) << path;
    EXPECT_NE(closed.reason.find("token ended"), std::string::npos)
        << path << ": " << closed.reason;
  }
  // The same device id logs in again, so ending the old tokens must not bar the account itself.
  auto again = loginPlayer(server.port(), "leaving-device");
  ASSERT_TRUE(again);
  EXPECT_TRUE(connectRoom(server.port(), *again)) << "a new login gets tokens that work";
}

TEST(ServerAccounts, RecoveryMailsAreCappedPerClientAddressADay) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--recovery-mails-per-ip-per-day", "2"})) << server.log();
  HttpClient asker(server.port(), "127.0.0.5");
  EXPECT_EQ(asker.post("/v1/account/recovery-email", {{"email", "one@example.com"}}).status, 200);
  EXPECT_EQ(asker.post("/v1/account/recovery-email", {{"email", "two@example.com"}}).status, 200);
  // A new client on the same address, with a mailbox not yet asked for: only the address can
  // account for the refusal.
  HttpClient again(server.port(), "127.0.0.5");
  const auto refused = again.post("/v1/account/recovery-email", {{"email", "three@example.com"}});
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.body["error"], "RateLimited");
  // The mailbox just refused is accepted from another address.
  HttpClient other(server.port(), "127.0.0.6");
  EXPECT_EQ(other.post("/v1/account/recovery-email", {{"email", "three@example.com"}}).status, 200);
}

TEST(ServerAccounts, RecoveryMailsAreCappedPerMailboxAndForTheWholeServerADay) {
  ServerProcess server;
  // With the cooldown at 0, a second request for one mailbox straight after the first can only
  // meet the daily caps.
  ASSERT_TRUE(server.start({"--recovery-cooldown-s", "0", "--recovery-mails-per-email-per-day", "2",
                            "--recovery-mails-per-day", "4"}))
      << server.log();
  int address = 10;
  auto ask = [&](const std::string& email) {  // each from an address of its own
    HttpClient http(server.port(), "127.0.0." + std::to_string(address++));
    return http.post("/v1/account/recovery-email", {{"email", email}});
  };
  EXPECT_EQ(ask("victim@example.com").status, 200);
  EXPECT_EQ(ask("victim@example.com").status, 200);
  const auto refused = ask("Victim@EXAMPLE.com");
  EXPECT_EQ(refused.status, 429) << "one mailbox, whatever the spelling";
  EXPECT_EQ(refused.body["error"], "RateLimited");
  // Refused requests must not use up the server's four: two for the first mailbox, then this one
  // and the next make four. Had the refusal counted, the next would already get 429.
  EXPECT_EQ(ask("other@example.com").status, 200);
  EXPECT_EQ(ask("third@example.com").status, 200);
  EXPECT_EQ(ask("fourth@example.com").status, 429) << "the server's four for the day are gone";
}

TEST(ServerAccounts, ADamagedDatabaseStopsTheStartWithAClearError) {
  ServerProcess server;
  // The 300 logins below come in a tight loop, so the request limit must not stop them.
  ASSERT_TRUE(server.start({"--max-http-per-s-per-ip", "0"})) << server.log();
  // The padding makes the ids alone over 30,000 bytes, so the file spans many pages.
  for (int i = 0; i < 300; ++i)
    ASSERT_TRUE(loginPlayer(server.port(), "device-" + std::to_string(i) + std::string(100, 'x')));
  // The server must have exited before the file is changed, or it could still write to it.
  server.kill(SIGTERM);
  ASSERT_EQ(server.wait(std::chrono::seconds(10)), 0);
  const std::string file = server.dir() + "/zandorix.sqlite3";
  {
    // Opening with both in and out keeps the contents; out alone would empty the file.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(0, std::ios::end);
    const auto size = static_cast<std::streamoff>(f.tellg());
    // Only the second half is hit, so the SQLite header at the start stays whole. For a size of
    // 40960 the writes start at 20480 and end with 36864, five in all, and the bound keeps the
    // file from growing.
    for (std::streamoff at = size / 2; at + 512 < size; at += 4096) {
      f.seekp(at);
      f << std::string(512, '\x5a');
    }
  }
  EXPECT_FALSE(server.start());
  EXPECT_NE(server.log().find("restore it from a backup"), std::string::npos) << server.log();
}

}  // namespace
}  // namespace zx::itest
