// The development social client over the in-memory network (virtual time) and the protected
// credential stores it keeps its session in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/headless/headless.h"
#include "platform/backend.h"
#include "platform/credentials.h"
#include "platform/social.h"
#include "services/credential_store.h"
#include "services/dev_social_client.h"
#include "services/local/local_network.h"
#include "services/local/local_services.h"

namespace zx::services {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A folder that lasts as long as the test. The process id in its name keeps test processes running
// side by side apart, and clearing it first removes what an earlier process with the same id left.
struct TempDir {
  fs::path path;
  explicit TempDir(const std::string& name) {
    path = fs::temp_directory_path() / ("zx-social-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string str() const { return path.string(); }
};

std::string fileText(const fs::path& p) {
  // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
  // string.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Plays several runs of the game against one network. `start` replaces the device but keeps `net`,
// so what carries over between runs is the data folder and the server's state.
class SocialRig : public ::testing::Test {
 protected:
  SocialRig() { runtime.addStepHook(net.stepHook()); }

  // One run of the game on a device whose data folder is `dir`.
  EngineDevice& start(const std::string& dir, const std::string& appId = "") {
    // The old device must be gone before the new one opens the same folder. References and tokens
    // read through the old client have to be copied before this call.
    if (device) runtime.remove(*device);
    DeviceConfig config;
    config.name = "phone";
    config.dataDir = dir;
    device = &runtime.add(config);
    provideLocalServices(*device, net, {.dataDir = dir, .socialUrl = {}, .socialAppId = appId});
    return *device;
  }
  SocialClient& social() { return *device->service<SocialClient>(); }

  // Must follow each `start`, because a new client takes up a kept session only here.
  void initialise() {
    bool done = false;
    social().initialise([&] { done = true; }, nullptr);
    ASSERT_TRUE(runtime.runUntil([&] { return done; }, 10));
  }
  SocialLoginResult logIn(const std::string& name) {
    std::optional<SocialLoginResult> result;
    social().setLoginName(name);
    social().logIn({"public_profile", "email"}, [&](const SocialLoginResult& r) { result = r; });
    EXPECT_TRUE(runtime.runUntil([&] { return result.has_value(); }, 10));
    // If no answer came, the failure is already recorded and the caller gets an ordinary failed
    // result instead of reading an empty optional.
    return result.value_or(SocialLoginResult{false, "no answer"});
  }
  GraphResult query(const std::string& path) {
    std::optional<GraphResult> result;
    social().graphQuery(path, [&](const GraphResult& r) { result = r; });
    EXPECT_TRUE(runtime.runUntil([&] { return result.has_value(); }, 10));
    return result.value_or(GraphResult{"no answer", {}, nullptr});
  }

  LocalNetwork net;
  // Steps of half a second keep long waits cheap: two hours take 14,400 steps.
  headless::Runtime runtime{0.5f};
  EngineDevice* device = nullptr;
};

TEST_F(SocialRig, LogsInByTheGivenNameAndAnswersTheGamesThreeQueries) {
  TempDir dir("login");
  start(dir.str());
  initialise();
  EXPECT_TRUE(social().isInitialised());
  EXPECT_TRUE(social().asksForName());
  EXPECT_FALSE(social().isLoggedIn());
  ASSERT_TRUE(logIn("Ada Lovelace").loggedIn);
  const auto token = social().currentToken();
  ASSERT_TRUE(token);

  auto name = json::parse(query("me?fields=name").rawText);
  EXPECT_EQ(name["name"], "Ada Lovelace");
  // The answer's id must be the one in the token, as both stand for the same identity.
  EXPECT_EQ(name["id"], token->userId);
  // This path starts with a slash and the one before does not; both forms must work. The requested
  // width of 200 comes back at the end of the picture's address.
  auto picture = json::parse(query("/me?fields=picture.width(200).height(200)").rawText);
  EXPECT_TRUE(picture["picture"]["data"]["url"].get<std::string>().ends_with("size=200"));
  auto friends = json::parse(
      query("/me/invitable_friends?limit=5000&fields=id,name,picture.width(100).height(100)")
          .rawText);
  EXPECT_FALSE(friends["data"].empty());

  // The backend takes the token: the social login creates an account for this identity.
  std::string playerId;
  device->service<Backend>()->loginWithSocialToken(
      token->accessToken, true, [&](const LoginResult& r) { playerId = r.playerId; },
      [](const BackendError& e) { ADD_FAILURE() << e.code; });
  // Login goes through the same network as the social client, so the account id arrives only after
  // some steps.
  EXPECT_TRUE(runtime.runUntil([&] { return !playerId.empty(); }, 10));
}

TEST_F(SocialRig, TheSessionAndTheSubjectSurviveARestartButNotALogOut) {
  TempDir dir("restore");
  start(dir.str());
  initialise();
  ASSERT_TRUE(logIn("Grace").loggedIn);
  // Copied by value, because the restart below removes the client it came from.
  const auto first = *social().currentToken();

  start(dir.str());  // the next run
  // The new client holds no session until `initialise` has read the store.
  EXPECT_FALSE(social().currentToken());
  initialise();
  ASSERT_TRUE(social().isLoggedIn());
  EXPECT_EQ(social().currentToken()->userId, first.userId);
  EXPECT_EQ(json::parse(query("me?fields=name").rawText)["name"], "Grace");

  // The token sits in the protected store, not beside the identity in the clear.
  EXPECT_EQ(fileText(dir.path / "social-identity.json").find(first.accessToken), std::string::npos);
  auto stored = device->service<CredentialStore>()->load(DevSocialClient::kTokenKey);
  EXPECT_TRUE(stored && !stored->empty());

  social().logOut();
  // The entry must be gone as soon as `logOut` returns; no step runs in between.
  EXPECT_FALSE(device->service<CredentialStore>()->load(DevSocialClient::kTokenKey));
  start(dir.str());
  initialise();
  EXPECT_FALSE(social().isLoggedIn());
  ASSERT_TRUE(logIn("Grace Again").loggedIn);
  // The name differs, but the user id is the same: the subject is kept in the data folder apart
  // from the token, so logging out does not drop it.
  EXPECT_EQ(social().currentToken()->userId, first.userId);  // the same person on this device
}

TEST_F(SocialRig, AnExpiredKeptSessionIsRenewedAtStart) {
  TempDir dir("expired");
  start(dir.str());
  initialise();
  ASSERT_TRUE(logIn("Linus").loggedIn);
  const auto old = *social().currentToken();
  // 7,200 seconds against a lifetime of 3,600, so the token is well past its end.
  runtime.advance(2 * 3600);  // dev tokens last an hour
  // Within the run an expired token only makes queries fail; renewal happens at the next start.
  EXPECT_FALSE(query("me?fields=name").error.empty());

  start(dir.str());
  initialise();
  ASSERT_TRUE(social().isLoggedIn());
  // A different token for the same user shows a renewal and not a reuse of the kept token or a new
  // identity.
  EXPECT_NE(social().currentToken()->accessToken, old.accessToken);
  EXPECT_EQ(social().currentToken()->userId, old.userId);
  EXPECT_TRUE(query("me?fields=name").error.empty());
}

TEST_F(SocialRig, RefusalsAnswerOnceAndOnTheFrame) {
  // Without a data folder nothing is kept, so the test begins logged out.
  start("");
  // Before initialise, without a name, and a path that would bend the request line.
  EXPECT_FALSE(logIn("Early").loggedIn);
  initialise();
  EXPECT_FALSE(logIn("").loggedIn);
  EXPECT_FALSE(logIn(std::string(200, 'x')).loggedIn);
  EXPECT_EQ(query("me?fields=name").error, "not logged in");
  // The path checks need a valid session; otherwise each query would fail merely for want of a
  // login.
  ASSERT_TRUE(logIn("Barbara").loggedIn);
  // A line break, a climb to another path, a space and an empty path are all refused.
  // "someone/else" below is well formed but is not among the queries that get an answer.
  for (const char* path : {"me?fields=name\r\nX-Evil: 1", "../v1/login/custom-id", "me /x", ""})
    EXPECT_FALSE(query(path).error.empty()) << path;
  EXPECT_FALSE(query("someone/else").error.empty());

  int calls = 0;
  social().graphQuery("me?fields=name", [&](const GraphResult&) { ++calls; });
  EXPECT_EQ(calls, 0);  // never inside the call
  // Runs on well past the first answer, so a second call of the callback would show up in the
  // count.
  runtime.advance(5);
  EXPECT_EQ(calls, 1);
}

TEST(DevSocialClientAlone, NoAppIdOrAHostileProviderLeavesItLoggedOut) {
  headless::Runtime runtime(0.5f);
  auto& device = runtime.add({});
  // Answers from within `post` itself, with whatever the test has set, so the client also has to
  // cope with a reply that arrives before its own call has returned.
  struct Hostile final : BackendTransport {
    std::string body;
    int status = 200;
    void post(const std::string&, const std::string&, std::string,
              std::function<void(BackendReply)> done) override {
      done(BackendReply{status, body, {}});
    }
  };
  auto hostile = std::make_shared<Hostile>();
  GraphGet graph = [](const std::string&, const std::string&,
                      std::function<void(BackendReply)> done) {
    done(BackendReply{0, {}, "connect: refused"});
  };

  auto noApp =
      std::make_shared<DevSocialClient>(device, DevSocialSetup{"", "", nullptr, hostile, graph});
  bool initialised = false;
  noApp->initialise([&] { initialised = true; }, nullptr);
  runtime.step();
  // The callback comes even without an app id, so a caller waiting for it does not hang;
  // `isInitialised` is what tells the two outcomes apart.
  EXPECT_TRUE(initialised);
  EXPECT_FALSE(noApp->isInitialised());

  auto client = std::make_shared<DevSocialClient>(
      device, DevSocialSetup{"app", "", std::make_shared<MemoryCredentialStore>(), hostile, graph});
  // Both callbacks may be null.
  client->initialise(nullptr, nullptr);
  runtime.step();
  client->setLoginName("Mallory");
  // In turn: no JSON, JSON that is not an object, a token of the wrong type, an empty token, an
  // error status with a body of 1,048,576 characters, and no reply status at all.
  for (auto [status, body] :
       std::vector<std::pair<int, std::string>>{{200, "not json"},
                                                {200, "[]"},
                                                {200, R"({"accessToken": 7})"},
                                                {200, R"({"accessToken": ""})"},
                                                {500, std::string(1 << 20, '{')},
                                                {0, ""}}) {
    hostile->status = status;
    hostile->body = body;
    std::optional<SocialLoginResult> result;
    client->logIn({}, [&](const SocialLoginResult& r) { result = r; });
    runtime.runUntil([&] { return result.has_value(); }, 5);
    // Every case must answer, if only with a failure; silence would leave the login hanging.
    ASSERT_TRUE(result) << body.substr(0, 20);
    EXPECT_FALSE(result->loggedIn) << body.substr(0, 20);
    // The limit matters for the huge body: the message may quote a part of a reply but not carry
    // all of it.
    EXPECT_LT(result->error.size(), 400u);
    EXPECT_FALSE(client->isLoggedIn());
  }
}

// ---------------------------------------------------------------------------------------------

TEST(FileCredentialStore, KeepsSecretsOwnerOnlyAcrossInstancesAndSurvivesDamage) {
  TempDir dir("file");
  {
    // The inner scope ends this instance, so `again` can only know what was written to the file.
    FileCredentialStore store(dir.str());
    ASSERT_TRUE(store.store("email.password", "hunter22"));
    ASSERT_TRUE(store.store("social.accessToken", "tok"));
    store.remove("social.accessToken");
  }
  FileCredentialStore again(dir.str());
  EXPECT_EQ(again.load("email.password"), "hunter22");
  EXPECT_FALSE(again.load("social.accessToken"));
  struct stat st {};
  ASSERT_EQ(::stat(again.path().c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No temporary file may stay behind, as it could hold the secrets too.
  EXPECT_FALSE(fs::exists(again.path() + ".tmp"));

  // Widened by someone else: narrowed again at the next read.
  fs::permissions(again.path(), fs::perms(0644));
  // Reading still succeeds with the wider mode; the load itself sets the mode back.
  EXPECT_EQ(again.load("email.password"), "hunter22");
  ASSERT_EQ(::stat(again.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Damaged or foreign content reads as empty and is replaced by the next store.
  for (const char* damage : {"{\"secrets\": 5}", "garbage", ""}) {
    // The stream is a temporary that closes at the end of the statement, so the damage is on disk
    // before the next load. The three cases are JSON of the wrong shape, no JSON, and an empty
    // file.
    std::ofstream(again.path(), std::ios::trunc) << damage;
    EXPECT_FALSE(again.load("email.password")) << damage;
    EXPECT_TRUE(again.store("k", "v"));
    EXPECT_EQ(again.load("k"), "v");
  }
}

// The link leads to a well-formed file that does hold "k", so an empty load can only mean that the
// link was not followed.
TEST(FileCredentialStore, ASymlinkInPlaceOfTheFileIsNotFollowed) {
  TempDir dir("link");
  const fs::path target = dir.path / "elsewhere";
  std::ofstream(target) << R"({"version":1,"secrets":{"k":"planted"}})";
  fs::create_symlink(target, dir.path / "credentials.json");
  FileCredentialStore store(dir.str());
  EXPECT_FALSE(store.load("k"));
  // The store still works: the new file takes the place of the link, and the link's target keeps
  // its content.
  ASSERT_TRUE(store.store("k", "mine"));
  EXPECT_EQ(store.load("k"), "mine");
  EXPECT_NE(fileText(target).find("planted"), std::string::npos);  // untouched
}

TEST(CredentialStoreChoice, MemoryWithoutAFolderAndTheFileWhenNoKeyringAnswers) {
  ::setenv("ZANDORIX_KEYRING", "off", 1);
  // With the keyring switched off by the environment, the result does not depend on the machine
  // running the test. The cast tells which kind of store was chosen.
  EXPECT_NE(dynamic_cast<MemoryCredentialStore*>(makeCredentialStore("").get()), nullptr);
  TempDir dir("choice");
  EXPECT_NE(dynamic_cast<FileCredentialStore*>(makeCredentialStore(dir.str()).get()), nullptr);
  ::unsetenv("ZANDORIX_KEYRING");
}

}  // namespace
}  // namespace zx::services
