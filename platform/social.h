#pragma once
// The social network as the game sees it: a client started once per run that logs the player
// in with read permissions and answers graph queries about them. services/ implements it over
// HTTP against a graph service whose base address and application id are settings; the
// server's development identity provider answers the same paths, so the whole flow runs without
// the real network. Every answer arrives once, on the calling device's frame.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace zx {

struct SocialAccessToken {
  std::string userId;       // the network's id of the player
  std::string accessToken;  // what the backend's social login and link take
};

struct SocialLoginResult {
  bool loggedIn = false;  // false: cancelled or failed
  std::string error;      // for the log when not logged in
};

// One graph answer: an error text, or the raw text (JSON) and, for a picture, the picture.
struct GraphResult {
  std::string error;
  std::string rawText;
  PictureRef picture;
};

class SocialClient {
 public:
  virtual ~SocialClient() = default;

  // Starts the client; `initialised` follows once, `gameShown` whenever the network's own
  // screens cover (false) or uncover (true) the game. Called by the social controller at its
  // creation, once per run.
  virtual void initialise(std::function<void()> initialised,
                          std::function<void(bool shown)> gameShown) = 0;
  // Queries of the social controller, any time after initialise().
  virtual bool isInitialised() const = 0;
  virtual bool isLoggedIn() const = 0;
  // Reports that the game came to the front; called by the social controller after start-up.
  virtual void activateApp() = 0;
  // Asks the player to log in with `permissions` ("public_profile", "email"); called by the
  // social controller's login buttons.
  virtual void logIn(const std::vector<std::string>& permissions,
                     std::function<void(const SocialLoginResult&)> done) = 0;
  // The session's token: restored from an earlier run or from logIn(); none before either.
  virtual std::optional<SocialAccessToken> currentToken() const = 0;
  // A graph query such as "me?fields=name"; called by the social controller for the name, the
  // picture address and the invitable friends.
  virtual void graphQuery(const std::string& path,
                          std::function<void(const GraphResult&)> done) = 0;
  // Ends the session on this device; called by the user switch.
  virtual void logOut() = 0;

  // A development identity provider stands in for the network and has no login screen of its
  // own: the social controller then asks the player for the name to log in with and passes it
  // here before logIn().
  virtual bool asksForName() const { return false; }
  virtual void setLoginName(const std::string& /*name*/) {}
};

}  // namespace zx
