/*
 * Records what the login code passes in and lets a test decide what comes back and when. The room
 * does not advance on its own after connect(): the test moves it on, and each such call updates
 * the flags before it tells the listeners. The chat client only takes notes, and the credential
 * store is a plain map. The social client answers at once or parks its answers for the test to
 * run. State is mostly public, so a test can set it beforehand and read it afterwards.
 */
#pragma once
// Test doubles of the realtime clients, the social network and the protected store, each only as
// deep as the login needs.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/chat.h"
#include "platform/credentials.h"
#include "platform/social.h"
#include "tests/match/fake_room.h"

namespace zx::testing {

// A room connection whose readiness the test announces (connected, lobby, lost).
class ScriptedRoom : public FakeRoom {
 public:
  int connects = 0, disconnects = 0;
  std::string appId, appVersion;
  AuthValues auth;
  bool connected = false, lobby = false;

  // Only stores the arguments and counts the call. The connection stays not ready until the test
  // calls reachMaster().
  void connect(const std::string& app, const std::string& version, const AuthValues& a) override {
    ++connects, appId = app, appVersion = version, auth = a;
  }
  // Clears the flags without telling the listeners, unlike lose(), which reports a cause.
  void disconnect() override { ++disconnects, connected = lobby = false; }
  bool isConnectedAndReady() const override { return connected; }
  // Notes the request only. inLobby() stays false until reachLobby() is called.
  void joinLobby() override { lobbyAsked = true; }
  bool inLobby() const override { return lobby; }
  bool lobbyAsked = false;

  void reachMaster() {
    connected = true;
    // Loops over a copy, so a listener may add or remove listeners during the call without
    // breaking the loop. One removed that way is still called in this round, so it must stay alive
    // until the round ends.
    for (auto* l : std::vector<RoomListener*>(listeners)) l->onConnectedToMaster();
  }
  // Leaves connected untouched, so call reachMaster() first where the code under test needs both.
  void reachLobby() {
    lobby = true;
    for (auto* l : std::vector<RoomListener*>(listeners)) l->onJoinedLobby();
  }
  void lose(DisconnectCause cause = DisconnectCause::ConnectionLost) {
    connected = lobby = false;
    for (auto* l : std::vector<RoomListener*>(listeners)) l->onDisconnected(cause);
  }
};

class RecordingChat : public ChatClient {
 public:
  int connects = 0, disconnects = 0;
  std::string appId, appVersion;
  AuthValues auth;
  std::vector<ChatListener*> listeners;
  std::vector<std::string> watched;
  void addListener(ChatListener& l) override { listeners.push_back(&l); }
  void removeListener(ChatListener& l) override { std::erase(listeners, &l); }
  void connect(const std::string& app, const std::string& version, const AuthValues& a) override {
    ++connects, appId = app, appVersion = version, auth = a;
  }
  void disconnect() override { ++disconnects; }
  // Stays false even after connect(), so code that waits for chat to be connected gets no further
  // with this double.
  bool isConnected() const override { return false; }
  // The id from the latest connect(), or an empty string before the first.
  const std::string& userId() const override { return auth.userId; }
  void subscribe(const std::vector<std::string>&) override {}
  void setOnlineStatus(int, const std::string&) override {}
  void sendPrivateMessage(const std::string&, const std::string&) override {}
  void addFriends(const std::vector<std::string>& ids) override {
    // Ids are appended in call order and repeats are kept, so a test can see when a friend was
    // added twice.
    watched.insert(watched.end(), ids.begin(), ids.end());
  }
  void removeFriends(const std::vector<std::string>&) override {}
};

class MemoryCredentialStore : public CredentialStore {
 public:
  // Open to tests, which put a secret in before the login or check afterwards what was kept.
  std::map<std::string, std::string> secrets;
  // Overwrites an earlier secret under the same key and reports success each time.
  bool store(const std::string& key, const std::string& secret) override {
    secrets[key] = secret;
    return true;
  }
  std::optional<std::string> load(const std::string& key) const override {
    auto it = secrets.find(key);
    // A missing key gives nullopt, which callers can tell from a stored empty secret.
    if (it == secrets.end()) return std::nullopt;
    return it->second;
  }
  void remove(const std::string& key) override { secrets.erase(key); }
};

// A social network whose answers the test holds until it releases them, in any order.
class FakeSocial : public SocialClient {
 public:
  std::string accessToken = "social-token-1";
  std::string userId = "fb-1";
  std::string name = "Ada";
  std::string pictureError;  // non-empty: the picture query fails
  bool askName = false;
  bool loggedIn = false;
  bool holdAnswers = false;  // queries wait in `held` until release()
  std::string loginName;
  std::vector<std::string> queries;
  std::vector<std::function<void()>> held;

  // Calls back before returning, with the flag already set so the callback sees the client as
  // initialised. The second callback is not used.
  void initialise(std::function<void()> initialised, std::function<void(bool)>) override {
    initialised_ = true;
    initialised();
  }
  bool isInitialised() const override { return initialised_; }
  bool isLoggedIn() const override { return loggedIn; }
  void activateApp() override {}
  void logIn(const std::vector<std::string>& permissions,
             std::function<void(const SocialLoginResult&)> done) override {
    permissionsAsked = permissions;
    // Set before done() runs, so the callback can already fetch a token through currentToken().
    loggedIn = true;
    done(SocialLoginResult{true, ""});
  }
  std::optional<SocialAccessToken> currentToken() const override {
    if (!loggedIn) return std::nullopt;
    return SocialAccessToken{userId, accessToken};
  }
  void graphQuery(const std::string& path, std::function<void(const GraphResult&)> done) override {
    queries.push_back(path);
    GraphResult r;
    // The path picks the answer. An invitable-friends query may also mention pictures, so it is
    // kept out of this branch and gets the friend list below.
    if (path.find("picture") != std::string::npos && path.find("invitable") == std::string::npos) {
      if (pictureError.empty())
        r.rawText = R"({"picture":{"data":{"url":"http://pictures.test/ada.png"}}})";
      else
        r.error = pictureError;
    } else if (path.find("invitable") != std::string::npos) {
      r.rawText = R"({"data":[{"id":"f1","name":"Bo","picture":{"data":{"url":"u1"}}}]})";
    } else {
      // The name goes into the JSON unescaped, so tests should keep quotes and backslashes out of
      // it.
      r.rawText = "{\"name\":\"" + name + "\"}";
    }
    // The result is copied into the closure, so changing name or pictureError later does not alter
    // an answer already held.
    auto answer = [done, r] { done(r); };
    if (holdAnswers)
      held.push_back(answer);
    else
      answer();
  }
  void logOut() override { loggedIn = false; }
  bool asksForName() const override { return askName; }
  void setLoginName(const std::string& n) override { loginName = n; }

  std::vector<std::string> permissionsAsked;

 private:
  bool initialised_ = false;
};

}  // namespace zx::testing
