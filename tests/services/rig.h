/*
 * Sets up simulated phones that share one in-memory network and one stepped clock, so that a test
 * can drive several clients in a single thread. A test adds phones to a `Rig`, logs them in or
 * connects them, makes client calls, and then steps the runtime until a condition on the clients
 * or the recorders holds. Callbacks land in each phone's room and chat recorders, which share that
 * phone's `FrameCheck`; the rig sums its counts at the end. Connecting logs a phone in first if it
 * has no player id yet, and `meet` needs phones whose rooms are already connected.
 */
#pragma once
// Phones on one in-memory network and one virtual clock, with listeners that record every
// callback and whether it ran inside its own device's frame.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/headless/headless.h"
#include "platform/backend.h"
#include "platform/chat.h"
#include "platform/room.h"
#include "services/local/local_network.h"
#include "services/local/local_services.h"

namespace zx::services::testing {

inline constexpr const char* kAppId = "ludo-realtime";
inline constexpr const char* kChatAppId = "ludo-chat";

// Counts callbacks that did not run inside `device`'s frame or ran inside a client call.
struct FrameCheck {
  Device* device = nullptr;
  bool insideCall = false;
  int misplaced = 0;
  void check() {
    // The order of the tests matters: `hasCurrentDevice` guards the `currentDevice` call after it.
    // A callback in another phone's frame counts as misplaced just like one outside any frame.
    if (insideCall || !hasCurrentDevice() || &currentDevice() != device) ++misplaced;
  }
};

// Events compare by sender, code and content together, so a test can compare a whole received
// sequence with the sent one. The recorder fills the fields by position, so their order counts.
struct ReceivedEvent {
  int sender;
  uint8_t code;
  EventContent content;
  bool operator==(const ReceivedEvent&) const = default;
};

// Turns room callbacks into short text entries such as "joined" or "memberLeft:<name>", in the
// order they came, so tests can check both presence and order. `frame` and `device` must be set
// before it is registered, because the callbacks use them without a null check.
struct RoomRecorder : RoomListener {
  FrameCheck* frame = nullptr;
  std::vector<std::string> log;
  std::vector<ReceivedEvent> events;
  std::vector<RoomMember> left;
  std::vector<DisconnectCause> disconnects;
  // Stays -1 until a disconnect; afterwards it holds the device's own real time at the latest one.
  double disconnectedAt = -1;
  Device* device = nullptr;

  void note(std::string entry) {
    frame->check();
    log.push_back(std::move(entry));
  }
  bool saw(const std::string& entry) const {
    return std::find(log.begin(), log.end(), entry) != log.end();
  }

  void onConnectedToMaster() override { note("connected"); }
  void onJoinedLobby() override { note("lobby"); }
  void onRoomListUpdate(const std::vector<RoomInfo>&) override { note("roomlist"); }
  void onJoinRandomFailed(RoomError e, const std::string&) override {
    note(std::string("randomFailed:") + toString(e));
  }
  void onCreatedRoom() override { note("created"); }
  void onCreateRoomFailed(RoomError e, const std::string&) override {
    note(std::string("createFailed:") + toString(e));
  }
  void onJoinedRoom() override { note("joined"); }
  void onJoinRoomFailed(RoomError e, const std::string&) override {
    note(std::string("joinFailed:") + toString(e));
  }
  void onLeftRoom() override { note("leftRoom"); }
  void onMemberEntered(const RoomMember& m) override { note("entered:" + m.name); }
  void onMemberLeft(const RoomMember& m) override {
    left.push_back(m);
    note("memberLeft:" + m.name);
  }
  void onHostChanged(const RoomMember& m) override { note("host:" + m.name); }
  void onRoomPropertiesChanged(const RoomProperties&) override { note("properties"); }
  void onEvent(uint8_t code, const EventContent& content, int sender) override {
    // Events are kept out of `log`, so game traffic does not disturb tests that compare the log
    // entry by entry. That is why the frame check is made here and not through `note`.
    frame->check();
    events.push_back({sender, code, content});
  }
  void onDisconnected(DisconnectCause cause) override {
    disconnects.push_back(cause);
    disconnectedAt = device->time().realtime();
    note(std::string("disconnected:") + toString(cause));
  }
};

struct ChatRecorder : ChatListener {
  FrameCheck* frame = nullptr;
  struct Status {
    std::string user;
    int status;
    std::string message;
  };
  struct Private {
    std::string sender, text, channel;
  };
  bool connected = false;
  // One inner list per answer, with the results in the order the client reported them.
  std::vector<std::vector<bool>> subscribed;
  std::vector<Status> statuses;
  std::vector<Private> privates;
  std::vector<DisconnectCause> disconnects;

  void onChatConnected() override {
    frame->check();
    connected = true;
  }
  void onSubscribed(const std::vector<std::string>&, const std::vector<bool>& results) override {
    frame->check();
    subscribed.push_back(results);
  }
  void onPrivateMessage(const std::string& sender, const std::string& message,
                        const std::string& channel) override {
    frame->check();
    privates.push_back({sender, message, channel});
  }
  void onStatusUpdate(const std::string& user, int status, bool,
                      const std::string& message) override {
    frame->check();
    statuses.push_back({user, status, message});
  }
  void onChatDisconnected(DisconnectCause cause) override {
    frame->check();
    // Cleared here so that a later `connectChat` waits for the new connection and does not take
    // the old one for it.
    connected = false;
    disconnects.push_back(cause);
  }
  // Searches from the newest entry back, so after Online and then Playing for one user it returns
  // Playing. -1 means that nothing was reported for this user.
  int lastStatusOf(const std::string& user) const {
    for (auto it = statuses.rbegin(); it != statuses.rend(); ++it)
      if (it->user == user) return it->status;
    return -1;
  }
};

struct Phone {
  EngineDevice* device = nullptr;
  FrameCheck frame;
  RoomRecorder roomLog;
  ChatRecorder chatLog;
  std::string playerId, token;

  // The clients are looked up on the device at each call, so these accessors may not be used once
  // the device has been removed from the runtime.
  RoomClient& room() { return *device->service<RoomClient>(); }
  ChatClient& chat() { return *device->service<ChatClient>(); }
  Backend& backend() { return *device->service<Backend>(); }
  // Runs a client call, counting any callback that fires inside it.
  template <class Fn>
  void call(Fn fn) {
    // While the flag is up, `check` counts every callback of this phone as misplaced, even one in
    // the right frame. This is how tests prove that clients answer later and not from within the
    // request.
    frame.insideCall = true;
    fn();
    frame.insideCall = false;
  }
};

class Rig {
 public:
  explicit Rig(LocalNetworkConfig config = {}) : net(config) {
    // Ties the network to the runtime's steps, so messages move only when a test steps or advances
    // the clock.
    runtime.addStepHook(net.stepHook());
  }

  Phone& add(const std::string& name) {
    // Held by pointer, so the returned references and the recorders' pointers to `frame` survive
    // growth of `phones`.
    auto phone = std::make_unique<Phone>();
    DeviceConfig config;
    config.name = name;
    phone->device = &runtime.add(config);
    // The services must be in place before `room()` and `chat()` are looked up below, and the
    // recorders need their pointers before they are registered.
    provideLocalServices(*phone->device, net);
    phone->frame.device = phone->device;
    phone->roomLog.frame = phone->chatLog.frame = &phone->frame;
    phone->roomLog.device = phone->device;
    phone->room().addListener(phone->roomLog);
    phone->chat().addListener(phone->chatLog);
    phones.push_back(std::move(phone));
    return *phones.back();
  }

  // The limit is in virtual seconds; false means that the condition did not come true in time.
  bool runUntil(const std::function<bool()>& pred, double seconds = 10) {
    return runtime.runUntil(pred, seconds);
  }

  // Backend login with the phone's name as custom id, then a realtime token.
  void login(Phone& p) {
    // Two requests in sequence: the id first, then the token. An error callback only records the
    // failure; the wait then runs out and the ASSERT leaves this helper, not the calling test.
    bool done = false;
    p.backend().loginWithCustomId(
        "device-" + p.device->name(), true, [&](const LoginResult& r) { p.playerId = r.playerId; },
        [&](const BackendError& e) { ADD_FAILURE() << "login: " << e.code << " " << e.message; });
    ASSERT_TRUE(runUntil([&] { return !p.playerId.empty(); }));
    p.backend().getRealtimeToken(
        kAppId,
        [&](const std::string& token) {
          p.token = token;
          done = true;
        },
        [&](const BackendError& e) { ADD_FAILURE() << "token: " << e.code << " " << e.message; });
    ASSERT_TRUE(runUntil([&] { return done; }));
  }

  // Needs a finished `login`, since both the id and the token come from it.
  AuthValues auth(const Phone& p) const {
    return {p.playerId, {{"username", p.playerId}, {"Token", p.token}}};
  }

  void connectRoom(Phone& p) {
    if (p.playerId.empty()) login(p);
    p.call([&] {
      p.room().connect(kAppId, "1.4", auth(p));
      // Members go by their player id, so room log entries read "entered:" plus the id and not the
      // phone's short name.
      p.room().setMemberName(p.playerId);
    });
    ASSERT_TRUE(runUntil([&] { return p.room().isConnectedAndReady(); }));
  }

  void connectChat(Phone& p) {
    if (p.playerId.empty()) login(p);
    p.call([&] { p.chat().connect(kChatAppId, "1.4", auth(p)); });
    ASSERT_TRUE(runUntil([&] { return p.chatLog.connected; }));
  }

  // Creates a room on `host` (listed property "g", no table) and has every guest join it at
  // random.
  void meet(Phone& host, std::vector<Phone*> guests, const std::string& key = "room") {
    RoomOptions options;
    // The host takes a seat too: two guests make a room for three, which is full when `meet`
    // returns.
    options.maxMembers = static_cast<int>(guests.size()) + 1;
    options.properties = {{"g", key}};
    options.lobbyProperties = {"g", "v"};
    host.call([&] { host.room().createRoom("", options); });
    ASSERT_TRUE(runUntil([&] { return host.room().inRoom(); }));
    for (Phone* g : guests) {
      g->call([&] { g->room().joinRandomRoom({{"g", key}}); });
      // Each guest is waited for before the next one asks, so guests enter in the order of the
      // list. Tests about who becomes host next rely on that.
      ASSERT_TRUE(runUntil([&] { return g->room().inRoom(); }));
    }
    // A guest can be inside before the host has heard of it, so the host's own count is waited for
    // as well.
    ASSERT_TRUE(runUntil([&] { return host.room().memberCount() == options.maxMembers; }));
  }

  int misplacedCallbacks() const {
    int n = 0;
    for (const auto& p : phones) n += p->frame.misplaced;
    return n;
  }

  // Members are destroyed in reverse order, so the network goes last, after the devices whose
  // services were given a reference to it.
  LocalNetwork net;
  std::vector<std::unique_ptr<Phone>> phones;  // before the runtime: outlive the devices
  headless::Runtime runtime;
};

}  // namespace zx::services::testing
