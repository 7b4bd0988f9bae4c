// The social client against a real server in this process, over HTTP.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/headless/headless.h"
#include "platform/social.h"
#include "server/net/server.h"
#include "services/services.h"

namespace zx::services {
namespace {

namespace fs = std::filesystem;

TEST(SocialOverHttp, LogsInRestoresAndReadsTheGraphOfARealServer) {
  const fs::path dir = fs::temp_directory_path() / ("zx-social-http-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "device");
  server::net::NetSettings settings;
  // Port 0 lets the system pick a free one; server->port() gives the real number for the address
  // below.
  settings.port = 0;
  settings.dataDir = (dir / "server").string();
  settings.fastHashing = true;
  settings.devSocialSecret = "a-development-secret-of-some-length";
  auto created = server::net::Server::create(settings);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<server::net::Server>>(created));
  auto server = std::move(std::get<0>(created));
  // run() blocks until the server stops, so it needs a thread of its own.
  std::thread thread([&] { server->run(); });
  const std::string url = "http://127.0.0.1:" + std::to_string(server->port());

  headless::Runtime runtime(1.f / 60);
  // Real sockets need real time, so the limit is ten seconds of the wall clock and not of the
  // runtime. Stepping delivers the answers, and the short sleep leaves the processor to the
  // server's thread.
  auto wait = [&](const std::function<bool()>& pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred() && std::chrono::steady_clock::now() < deadline) {
      runtime.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
  };
  // Adds another device on the same folder and leaves the earlier one in the runtime, so the
  // reference to the first client stays valid for the comparison of user ids.
  auto run = [&]() -> SocialClient& {
    auto& device = runtime.add({.name = "phone", .dataDir = (dir / "device").string()});
    EXPECT_TRUE(provideNetworkServices(
        device, url,
        {.dataDir = (dir / "device").string(), .socialUrl = {}, .socialAppId = "app"}));
    auto& social = *device.service<SocialClient>();
    bool initialised = false;
    social.initialise([&] { initialised = true; }, nullptr);
    EXPECT_TRUE(wait([&] { return initialised; }));
    return social;
  };

  ::setenv("ZANDORIX_KEYRING", "off", 1);
  auto& first = run();
  std::optional<SocialLoginResult> login;
  first.setLoginName("Katherine");
  first.logIn({"public_profile", "email"}, [&](const SocialLoginResult& r) { login = r; });
  ASSERT_TRUE(wait([&] { return login.has_value(); }));
  ASSERT_TRUE(login->loggedIn) << login->error;

  auto& second = run();  // a second run on the same data folder
  // Nothing called logIn on this client: initialise() restored the session from the folder.
  ASSERT_TRUE(second.isLoggedIn());
  EXPECT_EQ(second.currentToken()->userId, first.currentToken()->userId);
  std::optional<GraphResult> name, picture;
  // Both queries are under way at once, and each answer has to reach its own callback.
  second.graphQuery("me?fields=name", [&](const GraphResult& r) { name = r; });
  second.graphQuery("/me?fields=picture.width(200).height(200)",
                    [&](const GraphResult& r) { picture = r; });
  ASSERT_TRUE(wait([&] { return name && picture; }));
  EXPECT_EQ(nlohmann::json::parse(name->rawText)["name"], "Katherine") << name->error;
  const std::string pictureUrl = nlohmann::json::parse(picture->rawText)["picture"]["data"]["url"];
  // The picture's address carries the server's own host and the port picked at the start.
  EXPECT_TRUE(pictureUrl.starts_with(url + "/v1/dev/picture/")) << pictureUrl;

  ::unsetenv("ZANDORIX_KEYRING");
  ::kill(::getpid(), SIGTERM);
  // The signal makes run() return. The thread has to end before the server it uses is destroyed,
  // and the server before its data folder is removed.
  thread.join();
  server.reset();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zx::services
