#pragma once
// zx::SocialClient against a development identity provider (zandorix-server with
// --dev-social-secret, or the in-memory network): there is no login screen of the network's
// own, so the player types the name to log in with (asksForName()). The device keeps one
// stable subject in <dataDir>/social-identity.json (a random id made at the first login) and
// the access token in the protected credential store, so the session survives restarts: after
// initialise() a stored token that the provider no longer takes is exchanged for a fresh one.
//
// Requests: POST /v1/dev/social-token {"subject", "name", "appId"} through the token
// transport, and GET /v1/dev/graph/<path> with the token as bearer through `graph`.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/credentials.h"
#include "platform/social.h"
#include "services/backend_transport.h"
#include "services/device_link.h"

namespace zx::services {

// One GET of `target` (path and query) with `bearer`; `done` once, on any thread.
using GraphGet = std::function<void(const std::string& target, const std::string& bearer,
                                    std::function<void(BackendReply)> done)>;

struct DevSocialSetup {
  std::string appId;    // the application's id at the network; empty: the client never initialises
  std::string dataDir;  // where the identity is kept; empty: a new identity every run
  std::shared_ptr<CredentialStore> credentials;
  std::shared_ptr<BackendTransport> tokens;
  GraphGet graph;
};

class DevSocialClient final : public SocialClient,
                              public std::enable_shared_from_this<DevSocialClient> {
 public:
  DevSocialClient(Device& device, DevSocialSetup setup);
  ~DevSocialClient() override;

  void initialise(std::function<void()> initialised,
                  std::function<void(bool shown)> gameShown) override;
  bool isInitialised() const override { return initialised_; }
  bool isLoggedIn() const override { return !accessToken_.empty(); }
  void activateApp() override {}
  void logIn(const std::vector<std::string>& permissions,
             std::function<void(const SocialLoginResult&)> done) override;
  std::optional<SocialAccessToken> currentToken() const override;
  void graphQuery(const std::string& path, std::function<void(const GraphResult&)> done) override;
  void logOut() override;
  bool asksForName() const override { return true; }
  void setLoginName(const std::string& name) override { loginName_ = name; }

  static constexpr const char* kTokenKey = "social.accessToken";
  static constexpr const char* kGraphPrefix = "/v1/dev/graph/";

 private:
  struct Identity {
    std::string subject, name;
  };
  void loadIdentity();
  void saveIdentity();
  // Asks the provider for a token for the kept identity; `done(ok, error)` on the device frame.
  void issueToken(std::function<void(bool ok, const std::string& error)> done);
  void restore(std::function<void()> finished);
  // Runs `fn(reply)` on the device frame while this client lives.
  std::function<void(BackendReply)> onFrame(
      std::function<void(DevSocialClient&, const BackendReply&)> fn);

  std::shared_ptr<DeviceLink> link_;
  DevSocialSetup setup_;
  bool initialised_ = false, initialising_ = false, loggingIn_ = false;
  Identity identity_;
  std::string loginName_;
  std::string accessToken_;
};

// The reason of a failed reply, for logs and GraphResult::error (never the body's secrets:
// only the error code and message of our JSON error form).
std::string describeFailure(const BackendReply& reply);

}  // namespace zx::services
