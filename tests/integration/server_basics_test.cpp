// Health, chat over the wire, secrets kept out of the logs, clean shutdown.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "protocol/chat_codec.h"
#include "protocol/room_codec.h"
#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"

namespace zx::itest {
namespace {

namespace ch = protocol::chat;

// The exact counts hold only if the room client stays connected while the request is answered and
// no HTTP connection but the asking one is open, so a login connection that lingered would fail
// this test.
TEST(ServerBasics, HealthReportsMemoryAndConnections) {
  ServerProcess server;
  ASSERT_TRUE(server.start()) << server.log();
  auto p = loginPlayer(server.port(), "healthy");
  ASSERT_TRUE(p);
  auto room = connectRoom(server.port(), *p);
  ASSERT_TRUE(room);
  HttpClient http(server.port());
  auto r = http.request("GET", "/health", "");
  ASSERT_EQ(r.status, 200);
  EXPECT_GT(r.body["rss_kb"].get<long>(), 0);
  EXPECT_EQ(r.body["connections"]["room"], 1);
  EXPECT_EQ(r.body["connections"]["http"], 1);
  EXPECT_EQ(r.body["room"]["authenticated"], 1);
  // These fields depend on load, so only their presence is checked; the streamed name tells which
  // one is missing.
  for (const char* field : {"late_probes", "held_writes", "pace_ms", "budget_readers_closed"})
    EXPECT_TRUE(r.body["overload"].contains(field)) << field;
  EXPECT_EQ(r.body["overload"]["held_writes"], 0);  // one quiet connection is never held
}

// Presence runs from b to a and the private message from a to b, so the friend entry made with b's
// ticket must be in place before a subscribes.
TEST(ServerBasics, ChatDeliversStatusToWatchersAndPrivateMessagesToBoth) {
  ServerProcess server;
  ASSERT_TRUE(server.start()) << server.log();
  auto a = loginPlayer(server.port(), "chat-a");
  auto b = loginPlayer(server.port(), "chat-b");
  ASSERT_TRUE(a && b);
  HttpClient http(server.port());  // b lets a see its presence
  ASSERT_EQ(http.post("/v1/friends/add", {{"playerId", a->playerId}}, b->ticket).status, 200);
  auto ca = connectChat(server.port(), *a);
  auto cb = connectChat(server.port(), *b);
  ASSERT_TRUE(ca && cb);
  ASSERT_TRUE(ca->send(ch::AddFriends{{b->playerId}}));
  // This first status has to be taken off before b changes its own, or the next wait would return
  // it in place of Playing.
  auto initial = ca->waitChat<ch::StatusUpdate>();
  ASSERT_TRUE(initial);
  ASSERT_TRUE(cb->send(ch::SetStatus{ch::Status::Playing, false, ""}));
  auto playing = ca->waitChat<ch::StatusUpdate>();
  ASSERT_TRUE(playing);
  EXPECT_EQ(playing->userId, b->playerId);
  EXPECT_EQ(playing->status, ch::Status::Playing);

  ASSERT_TRUE(ca->send(ch::SendPrivate{b->playerId, "INVITE_TO_PLAY_PRIVATE;room;100;12345678"}));
  auto got = cb->waitChat<ch::PrivateMessage>();
  // The sender gets its own message back as well, so both sides wait for the same frame type on
  // their own connections.
  auto echo = ca->waitChat<ch::PrivateMessage>();
  ASSERT_TRUE(got && echo);
  EXPECT_EQ(got->sender, a->playerId);
  EXPECT_EQ(echo->text, got->text);

  // b announces nothing before it goes, so the Offline status has to come from the server noticing
  // the lost connection.
  cb->abort();
  auto offline = ca->waitChat<ch::StatusUpdate>();
  ASSERT_TRUE(offline);
  EXPECT_EQ(offline->status, ch::Status::Offline);
}

// The secrets are gathered while the server runs, and the log is searched only after it has
// exited, so lines written during shutdown are covered too.
TEST(ServerBasics, SecretIsGeneratedPrivateAndNoSecretReachesTheLog) {
  ServerProcess server;
  ASSERT_TRUE(server.start()) << server.log();
  auto p = loginPlayer(server.port(), "secretive");
  ASSERT_TRUE(p);
  HttpClient http(server.port());
  ASSERT_EQ(
      http.post("/v1/register", {{"email", "someone@example.com"}, {"password", "hunter22-secret"}})
          .status,
      200);
  // No ticket is sent with this request; together with the registration above it must leave
  // exactly one mail in the outbox.
  ASSERT_EQ(http.post("/v1/account/recovery-email", {{"email", "someone@example.com"}}).status,
            200);

  const auto secretPath = std::filesystem::path(server.dir()) / "realtime-token.secret";
  struct stat st {};
  ASSERT_EQ(::stat(secretPath.c_str(), &st), 0);
  // stat also reports the file type in st_mode, so the mask keeps just the permission bits:
  // 0100600 & 0777 gives 0600, while a group-readable 0640 would fail.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(secretPath);
  std::string secret;
  in >> secret;
  EXPECT_GE(secret.size(), 32u);

  // Without an SMTP server the mail lands in the outbox.
  std::size_t mails = 0;
  // The iterator throws if the outbox folder does not exist, which fails the test as well; each
  // comparison adds 1 for an .eml file and 0 for anything else.
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(server.dir()) / "outbox"))
    mails += entry.path().extension() == ".eml";
  EXPECT_EQ(mails, 1u);

  server.kill(SIGTERM);
  EXPECT_EQ(server.wait(std::chrono::seconds(10)), 0) << "clean exit on SIGTERM";
  const std::string log = server.log();
  // The password is the one registered above, while the ticket and token come from the guest
  // login, so both ways into an account are covered.
  for (const std::string& s : {secret, p->ticket, p->token, std::string("hunter22-secret")})
    EXPECT_EQ(log.find(s), std::string::npos) << "a secret reached the log";
  // Finding the last event shows that the log was really captured up to the end; without it an
  // empty log would pass the search above.
  EXPECT_NE(log.find("event=stopped"), std::string::npos);
}

// The order matters to a client: first an error frame that gives the reason, then the close with
// WebSocket code 1001 (going away), and only then the end of the process.
TEST(ServerBasics, SigtermClosesRealtimeSessionsWithAReason) {
  ServerProcess server;
  ASSERT_TRUE(server.start()) << server.log();
  auto p = loginPlayer(server.port(), "leaving");
  ASSERT_TRUE(p);
  auto room = connectRoom(server.port(), *p);
  ASSERT_TRUE(room);
  server.kill(SIGTERM);
  auto error = room->waitRoom<protocol::room::Error>();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, protocol::room::Errc::ServerShutdown);
  EXPECT_TRUE(error->closing);
  EXPECT_EQ(room->waitClosed().code, 1001);
  EXPECT_EQ(server.wait(std::chrono::seconds(10)), 0);
}

TEST(ServerBasics, APeerThatAnswersNoPingIsDropped) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--idle-timeout-s", "1"})) << server.log();
  auto p = loginPlayer(server.port(), "silent");
  ASSERT_TRUE(p);
  // The client reads nothing for a while, so its WebSocket layer answers no ping.
  WsClient silent;
  ASSERT_TRUE(silent.connect(server.port(), "/v1/room"));
  ASSERT_TRUE(silent.send(roomConnect(*p)));
  HttpClient http(server.port());
  nlohmann::json health;
  // The limit is 1 s of idle time, so 10 s leaves ample room for a slow machine.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polling the server's own count: waiting for its I/O, bounded by a deadline.
  for (;;) {
    health = http.request("GET", "/health", "").body;
    // The idle count goes up as the close starts; the connection count falls once it is done.
    const bool dropped = health["limits"]["idle_closed"] != 0 && health["connections"]["room"] == 0;
    // Running out of time only ends the loop; the expectations below then fail and print the last
    // counts seen.
    if (dropped || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Exactly one close also shows that the HTTP connection used for polling was not counted as
  // idle.
  EXPECT_EQ(health["limits"]["idle_closed"], 1);
  EXPECT_EQ(health["connections"]["room"], 0);
}

// With a limit of 4 s the first ping is due after 2 s. The accepted window of 1.5 to 3 s allows
// for timer delay and for the gap between the last traffic and the moment quietSince is taken.
TEST(ServerBasics, TheFirstPingComesAfterHalfTheIdleTimeOfSilence) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--idle-timeout-s", "4"})) << server.log();
  auto p = loginPlayer(server.port(), "quiet");
  ASSERT_TRUE(p);
  auto room = connectRoom(server.port(), *p);
  ASSERT_TRUE(room);
  const auto quietSince = std::chrono::steady_clock::now();
  // The wait has to outlast the 3 s upper bound yet end before the 4 s limit, and it must time
  // out, since a room message would mean the connection was not silent.
  EXPECT_FALSE(room->nextRoom(std::chrono::milliseconds(3500))) << "nothing but pings";
  ASSERT_FALSE(room->pings().empty()) << "no ping within 3.5 s of silence";
  const auto first = room->pings().front() - quietSince;
  EXPECT_GE(first, std::chrono::milliseconds(1500));
  EXPECT_LE(first, std::chrono::milliseconds(3000));
}

// Each silence that follows an answered ping is pinged again: the check armed during the last
// one finds the new silence already half over, just after the answer on loopback.
TEST(ServerBasics, APeerThatAnswersEveryPingStaysThroughLongSilence) {
  // Half of 2 s is 1 s, so pings fall at roughly 1, 2, 3 and 4 s of the 5 s wait; asking for three
  // leaves one to spare. The wait is two and a half times the limit, so a peer whose answers did
  // not count would be closed within it.
  ServerProcess server;
  ASSERT_TRUE(server.start({"--idle-timeout-s", "2"})) << server.log();
  auto p = loginPlayer(server.port(), "patient");
  ASSERT_TRUE(p);
  auto room = connectRoom(server.port(), *p);
  ASSERT_TRUE(room);
  EXPECT_FALSE(room->nextRoom(std::chrono::milliseconds(5000))) << "nothing but pings";
  EXPECT_GE(room->pings().size(), 3u);
  HttpClient http(server.port());
  const auto health = http.request("GET", "/health", "").body;
  EXPECT_EQ(health["limits"]["idle_closed"], 0);
  EXPECT_EQ(health["connections"]["room"], 1);
}

TEST(ServerBasics, DatabaseFilesAreOwnerOnlyInAFolderMadeBeforehand) {
  ServerProcess server;
  namespace fs = std::filesystem;
  // Packagers and mkdir usually leave 0755; the server must not rely on the folder's mode.
  fs::permissions(server.dir(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
  // The permissions are widened before the start, so the files are created inside a folder that
  // others can already list.
  ASSERT_TRUE(server.start()) << server.log();
  ASSERT_TRUE(loginPlayer(server.port(), "private-files"));
  std::size_t checked = 0;
  for (const auto& entry : fs::directory_iterator(server.dir())) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 is a prefix test, so it also takes in the files SQLite puts beside the
    // database, such as those ending in -wal and -shm, when they exist.
    if (name.rfind("zandorix.sqlite3", 0) != 0 && name != "realtime-token.secret") continue;
    struct stat st {};
    ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
    // The mask 077 keeps the group and other bits: 0600 gives 0, while 0644 would give 044 and
    // fail.
    EXPECT_EQ(st.st_mode & 077, 0u) << name;
    ++checked;
  }
  // At least the database and the token secret must have been looked at, or a renamed file would
  // let the loop pass without checking it.
  EXPECT_GE(checked, 2u);
}

TEST(ServerBasics, CoreLimitFlagsReachTheCore) {
  ServerProcess server;
  // A new account holds eight keys already: its coins, pack lists, wheel time and statistics.
  ASSERT_TRUE(server.start({"--max-keys-per-player", "10"})) << server.log();
  auto p = loginPlayer(server.port(), "few-keys");
  ASSERT_TRUE(p);
  HttpClient http(server.port());
  // Eight keys plus these two make exactly 10, so the limit itself is still allowed.
  EXPECT_EQ(
      http.post("/v1/user-data/update", {{"data", {{"a", "1"}, {"b", "2"}}}}, p->ticket).status,
      200);
  // The eleventh key goes over. A refusal here shows that the value came from the flag and was
  // carried through to the check.
  auto over = http.post("/v1/user-data/update", {{"data", {{"c", "3"}}}}, p->ticket);
  EXPECT_EQ(over.status, 400);
  EXPECT_EQ(over.body["error"], "TooManyKeys");
}

}  // namespace
}  // namespace zx::itest
