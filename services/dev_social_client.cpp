/*
 * Gives the game a social login backed by a development token service, and keeps the session
 * between starts. initialise() loads the identity and token and has the token checked; logIn() and
 * that check both get new tokens through issueToken(), and graphQuery() needs the token they leave
 * in accessToken_. An empty accessToken_ means logged out. Results return through link_, because a
 * transport may answer on another thread.
 */
#include "services/dev_social_client.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>

#include "services/private_file.h"

namespace zx::services {

namespace {

using nlohmann::json;

constexpr const char* kIdentityFile = "social-identity.json";
constexpr std::size_t kMaxNameBytes = 128;

// "dev-" and 32 hex digits, 36 characters in all; at 4 bits a digit that is 128 bits, so two
// installs are not expected to draw the same subject.
std::string randomSubject() {
  std::random_device rd;
  std::string out = "dev-";
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) out += kHex[rd() % 16];
  return out;
}

// Graph paths come from the game's own code, but a path that would bend the request line is
// refused rather than sent.
bool isPlainPath(const std::string& path) {
  // Spaces, control characters, non-ASCII bytes, '#' and ".." are refused. '?' passes, since
  // queries such as "me?fields=id" need it.
  if (path.empty() || path.size() > 1024) return false;
  for (unsigned char c : path)
    if (c <= 0x20 || c >= 0x7F || c == '#') return false;
  return path.find("..") == std::string::npos;
}

}  // namespace

// Builds one line for logs and results. Status 403 with {"error":"denied","message":"no access"}
// gives "status 403 denied: no access"; a body that is not JSON leaves just "status 403". The
// message part is cut to 200 bytes.
std::string describeFailure(const BackendReply& reply) {
  if (reply.status == 0) return "no answer: " + reply.error;
  const auto body = json::parse(reply.body, nullptr, false);
  std::string text = "status " + std::to_string(reply.status);
  if (body.is_object() && body.contains("error") && body["error"].is_string())
    text += " " + body["error"].get<std::string>();
  if (body.is_object() && body.contains("message") && body["message"].is_string())
    text += ": " + body["message"].get<std::string>().substr(0, 200);
  return text;
}

DevSocialClient::DevSocialClient(Device& device, DevSocialSetup setup)
    : link_(DeviceLink::create(device)), setup_(std::move(setup)) {}

DevSocialClient::~DevSocialClient() { link_->detach(); }

std::function<void(BackendReply)> DevSocialClient::onFrame(
    std::function<void(DevSocialClient&, const BackendReply&)> fn) {
  // The request holds a weak pointer, so it does not keep the client alive; if the client is gone
  // when the posted call runs, fn is dropped. This needs the client to be owned by a shared_ptr.
  // fn is moved out on the first reply, so the callback is good for one call.
  return [weak = weak_from_this(), link = link_, fn = std::move(fn)](BackendReply reply) mutable {
    link->post([weak, fn = std::move(fn), reply = std::move(reply)] {
      if (auto self = weak.lock()) fn(*self, reply);
    });
  };
}

void DevSocialClient::loadIdentity() {
  if (setup_.dataDir.empty()) return;
  auto text = readPrivateFile((std::filesystem::path(setup_.dataDir) / kIdentityFile).string());
  if (!text) return;
  const auto doc = json::parse(*text, nullptr, false);
  if (!doc.is_object() || !doc.contains("subject") || !doc["subject"].is_string()) {
    spdlog::warn("social: the kept identity is unreadable; a new one is made at the next login");
    return;
  }
  identity_.subject = doc["subject"].get<std::string>();
  if (doc.contains("name") && doc["name"].is_string())
    identity_.name = doc["name"].get<std::string>();
}

void DevSocialClient::saveIdentity() {
  if (setup_.dataDir.empty()) return;
  writePrivateFile((std::filesystem::path(setup_.dataDir) / kIdentityFile).string(),
                   json{{"subject", identity_.subject}, {"name", identity_.name}}.dump());
}

void DevSocialClient::initialise(std::function<void()> initialised,
                                 std::function<void(bool)> /*gameShown*/) {
  // Early exits use this too, so the caller is answered the same way on each path. It captures the
  // link and not the client.
  auto finished = [link = link_, initialised = std::move(initialised)] {
    link->post([initialised] {
      if (initialised) initialised();
    });
  };
  if (initialised_ || initialising_) return finished();
  if (setup_.appId.empty() || !setup_.tokens || !setup_.graph) {
    // initialised_ stays false here, which makes a later logIn() answer with an error.
    spdlog::error("social: no application id or provider address; social login is off");
    return finished();
  }
  initialising_ = true;
  loadIdentity();
  // A token without a kept subject is not used: currentToken() would hand it out with an empty
  // user id, and it could not be renewed for the same user.
  if (auto token = setup_.credentials ? setup_.credentials->load(kTokenKey) : std::nullopt;
      token && !identity_.subject.empty())
    accessToken_ = *token;
  restore(std::move(finished));
}

// A kept token is checked once; when the provider refuses it (expired), the kept identity gets
// a new one. Without an answer the token is kept: the backend login will tell.
void DevSocialClient::restore(std::function<void()> finished) {
  auto done = [finished = std::move(finished)](DevSocialClient& self) {
    self.initialising_ = false;
    self.initialised_ = true;
    finished();
  };
  // With no token there is nothing to check, so the client is ready without a request.
  if (accessToken_.empty()) return done(*this);
  setup_.graph(
      std::string(kGraphPrefix) + "me?fields=id", accessToken_,
      onFrame([done](DevSocialClient& self, const BackendReply& reply) {
        // 401 alone starts a renewal; 200, 500 or 0 (no answer) finish with the token as it is.
        if (reply.status != 401) return done(self);
        spdlog::info("social: the kept session ended; renewing it");
        self.issueToken([done, weak = self.weak_from_this()](bool ok, const std::string& error) {
          // A failed renewal still completes the initialisation. issueToken() has cleared the
          // token by then, so the client starts logged out.
          if (!ok) spdlog::warn("social: session not renewed: {}", error);
          if (auto alive = weak.lock()) done(*alive);
        });
      }));
}

// Shared by login and renewal. Success needs status 200 and a non-empty "accessToken" string; the
// token is then kept before done(true) runs.
void DevSocialClient::issueToken(std::function<void(bool, const std::string&)> done) {
  const std::string body = json{
      {"subject", identity_.subject},
      {"name", identity_.name},
      {"appId", setup_.appId}}.dump();
  setup_.tokens->post(
      "/v1/dev/social-token", "", body,
      onFrame([done = std::move(done)](DevSocialClient& self, const BackendReply& reply) {
        // Cleared ahead of both outcomes; if it stayed set, later logins would be refused as
        // already under way.
        self.loggingIn_ = false;
        const auto doc = json::parse(reply.body, nullptr, false);
        const bool ok = reply.status == 200 && doc.is_object() && doc.contains("accessToken") &&
                        doc["accessToken"].is_string() &&
                        !doc["accessToken"].get<std::string>().empty();
        if (!ok) {
          // Memory and store are cleared together, or the next start would load the old token
          // again.
          self.accessToken_.clear();
          if (self.setup_.credentials) self.setup_.credentials->remove(kTokenKey);
          return done(false, reply.status == 200 ? "answer without an access token"
                                                 : describeFailure(reply));
        }
        self.accessToken_ = doc["accessToken"].get<std::string>();
        // Not being able to store the token does not fail the login: it works until the program
        // ends.
        if (self.setup_.credentials &&
            !self.setup_.credentials->store(kTokenKey, self.accessToken_))
          spdlog::warn("social: the session is not kept for the next start");
        // Written after success, so a refused name or subject does not reach the file.
        self.saveIdentity();
        done(true, {});
      }));
}

void DevSocialClient::logIn(const std::vector<std::string>& /*permissions*/,
                            std::function<void(const SocialLoginResult&)> done) {
  auto answer = [link = link_, done = std::move(done)](bool ok, std::string error) {
    link->post([done, ok, error = std::move(error)] {
      if (done) done(SocialLoginResult{ok, error});
    });
  };
  if (!initialised_) return answer(false, "the social client is not initialised");
  if (loggingIn_) return answer(false, "a login is already under way");
  // A set loginName_ wins over the kept name. The limit counts bytes: 64 two-byte letters make 128
  // and pass, 65 make 130 and are refused.
  const std::string name = loginName_.empty() ? identity_.name : loginName_;
  if (name.empty() || name.size() > kMaxNameBytes)
    return answer(false, "a name of 1 to 128 bytes is needed");
  // Made once and then reused, so a later login, even under another name, stays the same user.
  if (identity_.subject.empty()) identity_.subject = randomSubject();
  identity_.name = name;
  loggingIn_ = true;
  issueToken([answer](bool ok, const std::string& error) { answer(ok, error); });
}

std::optional<SocialAccessToken> DevSocialClient::currentToken() const {
  if (accessToken_.empty()) return std::nullopt;
  return SocialAccessToken{identity_.subject, accessToken_};
}

void DevSocialClient::graphQuery(const std::string& path,
                                 std::function<void(const GraphResult&)> done) {
  auto answer = [link = link_, done = std::move(done)](GraphResult result) {
    link->post([done, result = std::move(result)] {
      if (done) done(result);
    });
  };
  if (accessToken_.empty()) return answer(GraphResult{"not logged in", {}, nullptr});
  // Leading slashes go because the prefix is put straight in front: "/me" and "me" ask for the
  // same thing.
  std::string relative = path;
  while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
  if (!isPlainPath(relative))
    return answer(GraphResult{"graph path not sent: " + relative.substr(0, 80), {}, nullptr});
  // Uses neither the client nor its members, so it may run on the transport's thread or after the
  // client is gone.
  setup_.graph(kGraphPrefix + relative, accessToken_, [answer, relative](BackendReply reply) {
    if (reply.status == 200) return answer(GraphResult{{}, std::move(reply.body), nullptr});
    answer(GraphResult{"graph " + relative + ": " + describeFailure(reply), {}, nullptr});
  });
}

void DevSocialClient::logOut() {
  // The identity and its file stay, so the next login comes back as the same subject.
  accessToken_.clear();
  if (setup_.credentials) setup_.credentials->remove(kTokenKey);
}

}  // namespace zx::services
