// The clients against a real server in this process: WebSocket rooms and chat, HTTP backend.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "server/net/server.h"
#include "tests/services/rig.h"

namespace zx::services::testing {
namespace {

namespace fs = std::filesystem;

// Runs a real server on its own thread for as long as the object lives. If creation fails, server_
// stays null and no thread starts, so a test has to check ok() before it calls url(), which
// dereferences server_.
class LoopbackServer {
 public:
  LoopbackServer() {
    // The process id keeps test processes that run side by side out of each other's data. Two of
    // these objects in one process would share the directory, so their lifetimes must not overlap.
    dir_ = fs::temp_directory_path() / ("zx-services-ws-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    server::net::NetSettings settings;
    // Port 0 lets the system pick a free port; url() asks the running server which one it got.
    settings.port = 0;
    settings.dataDir = dir_.string();
    settings.fastHashing = true;
    settings.maxEventsPerS = 0;
    auto created = server::net::Server::create(settings);
    if (auto* error = std::get_if<std::string>(&created)) {
      ADD_FAILURE() << "server: " << *error;
      return;
    }
    server_ = std::move(std::get<0>(created));
    // The thread works through this and server_, so both have to stay put until the destructor has
    // joined it.
    thread_ = std::thread([this] { server_->run(); });
  }
  ~LoopbackServer() {
    // After a failed creation nothing is running that would take the signal, and SIGTERM would by
    // default end the whole test process.
    if (thread_.joinable()) {
      // The server stops on SIGTERM, which its own signal set takes while it runs.
      ::kill(::getpid(), SIGTERM);
      thread_.join();
    }
    // The order matters: run() has returned by now, so the server can go, and its data directory
    // is removed after it.
    server_.reset();
    fs::remove_all(dir_);
  }
  bool ok() const { return server_ != nullptr; }
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(server_->port()); }

 private:
  fs::path dir_;
  std::unique_ptr<server::net::Server> server_;
  std::thread thread_;
};

// Real sockets answer in real time: step the devices until it is there or 10 s have passed.
bool waitFor(headless::Runtime& runtime, const std::function<bool()>& pred) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tested before the first step, so one that already holds costs no frame. The
  // deadline is looked at between steps and cannot cut a step short.
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    runtime.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// One device with its services and logs. setUp() comes first because it fills p.device, which
// login() uses. Both return void because ASSERT_TRUE compiles only in such functions.
struct NetPhone {
  Phone p;
  void setUp(headless::Runtime& runtime, const std::string& name, const std::string& url) {
    DeviceConfig config;
    config.name = name;
    p.device = &runtime.add(config);
    ASSERT_TRUE(provideNetworkServices(*p.device, url));
    p.frame.device = p.device;
    // The logs get their frame and device before they are registered, so no callback can reach a
    // log that is half set up.
    p.roomLog.frame = p.chatLog.frame = &p.frame;
    p.roomLog.device = p.device;
    p.room().addListener(p.roomLog);
    p.chat().addListener(p.chatLog);
  }
  // A chain in which each stage needs the one before: the custom id login yields the player id,
  // the logged-in backend then yields the token, and the two together make the AuthValues for room
  // and chat. The answers arrive during later steps, hence a wait after each stage. Device "a"
  // logs in as "ws-a".
  void login(headless::Runtime& runtime) {
    p.backend().loginWithCustomId(
        "ws-" + p.device->name(), true, [&](const LoginResult& r) { p.playerId = r.playerId; },
        [](const BackendError& e) { ADD_FAILURE() << e.code << " " << e.message; });
    ASSERT_TRUE(waitFor(runtime, [&] { return !p.playerId.empty(); }));
    p.backend().getRealtimeToken(
        kAppId, [&](const std::string& t) { p.token = t; },
        [](const BackendError& e) { ADD_FAILURE() << e.code << " " << e.message; });
    ASSERT_TRUE(waitFor(runtime, [&] { return !p.token.empty(); }));
    AuthValues auth{p.playerId, {{"username", p.playerId}, {"Token", p.token}}};
    p.room().connect(kAppId, "1.4", auth);
    p.chat().connect(kChatAppId, "1.4", auth);
    // Room and chat connect side by side, and one wait covers both.
    ASSERT_TRUE(
        waitFor(runtime, [&] { return p.room().isConnectedAndReady() && p.chat().isConnected(); }));
  }
};

TEST(OverWebSocket, TwoPhonesMeetTalkAndSeeEachOtherLeave) {
  LoopbackServer server;
  ASSERT_TRUE(server.ok());
  {
    NetPhone a, b;
    headless::Runtime runtime;
    a.setUp(runtime, "a", server.url());
    b.setUp(runtime, "b", server.url());
    a.login(runtime);
    b.login(runtime);

    RoomOptions options;
    options.maxMembers = 2;
    options.properties = {{"g", "transport"}};  // no table: its events are relayed unjudged
    options.lobbyProperties = {"g", "v"};
    a.p.room().createRoom("", options);
    ASSERT_TRUE(waitFor(runtime, [&] { return a.p.room().inRoom(); }));
    // A random join needs an existing room, so b starts only once a is inside.
    b.p.room().joinRandomRoom({{"g", "transport"}});
    // Both views are awaited: b being in the room does not yet mean that a has heard of it, and a
    // sends next.
    ASSERT_TRUE(
        waitFor(runtime, [&] { return b.p.room().inRoom() && a.p.room().memberCount() == 2; }));

    std::vector<ReceivedEvent> sent;
    for (int i = 0; i < 200; ++i) {
      // Even numbers travel as text and odd ones as integers, so the two content types alternate:
      // 0 gives "0;x", 1 gives the integer 1, 2 gives "2;x".
      EventContent content =
          i % 2 ? EventContent(int32_t(i)) : EventContent(std::to_string(i) + ";x");
      a.p.room().raiseEvent(51, content);
      sent.push_back({a.p.room().ownActor(), 51, content});
    }
    a.p.room().sendOutgoingNow();
    // The wait looks at the count alone; the comparison after it then catches an event that was
    // changed or came out of order.
    ASSERT_TRUE(waitFor(runtime, [&] { return b.p.roomLog.events.size() == sent.size(); }));
    EXPECT_EQ(b.p.roomLog.events, sent);
    EXPECT_TRUE(a.p.roomLog.events.empty());

    bool listed = false;  // a hears from players on its friends list only
    a.p.backend().addFriend(
        b.p.playerId, [&] { listed = true; },
        [](const BackendError& e) { ADD_FAILURE() << e.code << " " << e.message; });
    // The backend's answer is awaited before b writes, since a message sent earlier could arrive
    // while b is not yet on the list.
    ASSERT_TRUE(waitFor(runtime, [&] { return listed; }));
    b.p.chat().sendPrivateMessage(a.p.playerId, "INVITE_TO_PLAY_PRIVATE;b;500;12345678");
    // The sender's log has to fill as well: a private message is also reported to the one who sent
    // it.
    ASSERT_TRUE(waitFor(
        runtime, [&] { return !a.p.chatLog.privates.empty() && !b.p.chatLog.privates.empty(); }));
    EXPECT_EQ(a.p.chatLog.privates[0].sender, b.p.playerId);

    runtime.remove(*b.p.device);  // switched off: its sockets close
    ASSERT_TRUE(waitFor(runtime, [&] { return a.p.roomLog.left.size() == 1; }));
    // login() passes the player id as "username" too, so that id is the name the other members
    // see.
    EXPECT_EQ(a.p.roomLog.left[0].name, b.p.playerId);
    EXPECT_EQ(a.p.frame.misplaced, 0);
  }
}

TEST(OverWebSocket, RefusalsCarryTheirCause) {
  LoopbackServer server;
  ASSERT_TRUE(server.ok());
  headless::Runtime runtime;
  NetPhone a;
  a.setUp(runtime, "a", server.url());
  // This connects without login(), using a token that the server never issued.
  a.p.room().connect(kAppId, "1.4", {"someone", {{"username", "someone"}, {"Token", "forged"}}});
  ASSERT_TRUE(waitFor(runtime, [&] { return !a.p.roomLog.disconnects.empty(); }));
  EXPECT_EQ(a.p.roomLog.disconnects[0], DisconnectCause::AuthenticationFailed);

  std::optional<BackendError> error;
  // The data directory is new, so this account cannot exist. The success callback is empty: a
  // login accepted by mistake would leave error unset and fail the wait below.
  a.p.backend().loginWithEmail(
      "nobody@example.com", "secret1", [](const LoginResult&) {},
      [&](const BackendError& e) { error = e; });
  ASSERT_TRUE(waitFor(runtime, [&] { return error.has_value(); }));
  EXPECT_EQ(error->code, "InvalidCredentials");
  EXPECT_EQ(a.p.frame.misplaced, 0);
}

TEST(OverWebSocket, NoServerMeansConnectFailed) {
  headless::Runtime runtime;
  NetPhone a;
  // Nothing is expected to listen on port 1 of the loopback address. setUp() still has to succeed,
  // because the missing server shows only when a connection is tried.
  a.setUp(runtime, "a", "ws://127.0.0.1:1");
  a.p.room().connect(kAppId, "1.4", {"x", {{"username", "x"}, {"Token", "y"}}});
  ASSERT_TRUE(waitFor(runtime, [&] { return !a.p.roomLog.disconnects.empty(); }));
  EXPECT_EQ(a.p.roomLog.disconnects[0], DisconnectCause::ConnectFailed);
  bool failed = false;
  a.p.backend().loginWithCustomId(
      "x", true, [](const LoginResult&) {},
      [&](const BackendError& e) { failed = e.code == "NetworkError"; });
  ASSERT_TRUE(waitFor(runtime, [&] { return failed; }));
}

}  // namespace
}  // namespace zx::services::testing
