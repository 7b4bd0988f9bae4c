/*
 * Calls DevGraph::get with request targets and Authorization values and checks the status, content
 * type and body, with no HTTP server around it. Requests for `me` need an unexpired token made
 * with the graph's own secret. Their answers hold absolute picture addresses built from the host
 * passed as third argument, and those addresses are served without a token. The tests follow that
 * path from profile to address to PNG, and also cover refused requests and the limits of the
 * avatar size.
 */
#include "server/core/dev_graph.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "server/core/dev_avatar.h"

namespace zx::server {
namespace {

using nlohmann::json;

constexpr const char* kSecret = "dev-secret-for-graph-tests";
// A fixed time, so that a token's expiry can be placed just before or after it.
constexpr std::int64_t kNow = 1'800'000'000;

struct DevGraphTest : ::testing::Test {
  DevGraph graph{kSecret, [] { return kNow; }};
  std::string token =
      "Bearer " + makeDevSocialToken(kSecret, "subject-1", "Ada Lovelace", kNow + 60);

  // Fetches with the valid token. Parsing runs without exceptions: a broken body becomes a
  // discarded value, which then fails the caller's comparison.
  json getJson(const std::string& target, int status = 200) {
    auto r = graph.get(target, token, "127.0.0.1:7350");
    EXPECT_EQ(r.status, status) << target << ": " << r.body;
    EXPECT_EQ(r.contentType, "application/json");
    return json::parse(r.body, nullptr, false);
  }
};

TEST_F(DevGraphTest, NameAndPictureOfTheTokensOwner) {
  // Comparing the whole object shows that `id` comes without being asked for, and that nothing
  // else is added.
  EXPECT_EQ(getJson("/v1/dev/graph/me?fields=name"),
            (json{{"id", "subject-1"}, {"name", "Ada Lovelace"}}));
  // Leading slash and percent-encoded modifiers as clients send them.
  for (const char* target : {"/v1/dev/graph//me?fields=picture.width(200).height(200)",
                             "/v1/dev/graph/me?fields=picture.width%28200%29.height%28200%29"}) {
    auto j = getJson(target);
    ASSERT_TRUE(j.contains("picture")) << target;
    const std::string url = j["picture"]["data"]["url"];
    EXPECT_TRUE(url.starts_with("http://127.0.0.1:7350/v1/dev/picture/")) << url;
    EXPECT_TRUE(url.ends_with(".png?size=200")) << url;
    // A field that was not asked for stays out.
    EXPECT_FALSE(j.contains("name"));
  }
}

TEST_F(DevGraphTest, InvitableFriendsAreStableForOneSubjectAndHonourTheLimit) {
  auto all = getJson(
      "/v1/dev/graph/me/"
      "invitable_friends?limit=5000&fields=id,name,picture.width(100).height(100)");
  // A limit above the number of friends returns them all and is not an error.
  ASSERT_EQ(all["data"].size(), static_cast<size_t>(DevGraph::kFriendCount));
  for (const auto& f : all["data"]) {
    EXPECT_FALSE(f["name"].get<std::string>().empty());
    EXPECT_TRUE(f["picture"]["data"]["url"].get<std::string>().ends_with("size=100"));
  }
  // The whole answer is compared, so ids, names, picture addresses and their order must all
  // repeat.
  EXPECT_EQ(getJson("/v1/dev/graph/me/"
                    "invitable_friends?limit=5000&fields=id,name,picture.width(100).height(100)"),
            all);
  EXPECT_EQ(getJson("/v1/dev/graph/me/invitable_friends?limit=2")["data"].size(), 2u);
  getJson("/v1/dev/graph/me/invitable_friends?limit=-1", 400);
  getJson("/v1/dev/graph/me/invitable_friends?limit=lots", 400);
}

TEST_F(DevGraphTest, RefusesMissingForeignExpiredAndUnknown) {
  struct Case {
    std::string target, authorization;
    int status;
  };
  // The 401 cases fail on the token: missing, made with another secret, expired one second ago,
  // malformed. The graph paths with 404 carry a valid token, so the path is what is refused. The
  // picture paths have none and still get 404, as pictures ask for no token; their names break the
  // form of 16 hex digits and .png.
  const Case cases[] = {
      {"/v1/dev/graph/me?fields=name", "", 401},
      {"/v1/dev/graph/me?fields=name",
       "Bearer " + makeDevSocialToken("other-secret", "s", "n", kNow + 60), 401},
      {"/v1/dev/graph/me?fields=name", "Bearer " + makeDevSocialToken(kSecret, "s", "n", kNow - 1),
       401},
      {"/v1/dev/graph/me?fields=name", "Bearer not-a-token", 401},
      {"/v1/dev/graph/someone-else", token, 404},
      {"/v1/dev/graph/me/../../etc/passwd", token, 404},
      {"/v1/dev/picture/../../etc/passwd", "", 404},
      {"/v1/dev/picture/0123456789abcdeX.png", "", 404},
      {"/v1/dev/picture/0123456789abcdef.gif", "", 404},
  };
  for (const auto& c : cases) {
    auto r = graph.get(c.target, c.authorization, "h");
    EXPECT_EQ(r.status, c.status) << c.target;
    // Refusals must carry JSON as well, so that a client can parse whatever it gets.
    EXPECT_FALSE(json::parse(r.body, nullptr, false).is_discarded()) << c.target;
  }
}

TEST_F(DevGraphTest, PictureAddressServesAPngOfTheAskedSize) {
  const std::string url =
      getJson("/v1/dev/graph/me?fields=picture.width(64).height(64)")["picture"]["data"]["url"];
  // Cuts off the scheme and host, leaving the target as a server would see it, and sends no token.
  auto r = graph.get(url.substr(url.find("/v1/")), "", "h");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.contentType, "image/png");
  // The 8-byte signature, 4 bytes of chunk length, 4 of chunk type and 4 each for width and height
  // make 24, so the reads below stay inside the body.
  ASSERT_GT(r.body.size(), 24u);
  EXPECT_EQ(r.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // PNG numbers are big-endian: bytes 0, 0, 0, 0x40 give 64. Without the cast to uint8_t, a byte
  // above 0x7F could turn negative where char is signed and spoil the upper bits.
  auto be32 = [&](size_t at) {
    return (static_cast<uint8_t>(r.body[at]) << 24) | (static_cast<uint8_t>(r.body[at + 1]) << 16) |
           (static_cast<uint8_t>(r.body[at + 2]) << 8) | static_cast<uint8_t>(r.body[at + 3]);
  };
  EXPECT_EQ(be32(16), 64);  // IHDR width
  EXPECT_EQ(be32(20), 64);
}

TEST(DevAvatar, SizeIsClampedAndTheHostHeaderCannotInjectAnAddress) {
  // A size outside the range gives the same bytes as the nearest limit, so a huge request cannot
  // ask for a huge image.
  EXPECT_EQ(devAvatarPng("a", 1), devAvatarPng("a", kDevAvatarMinSize));
  EXPECT_EQ(devAvatarPng("a", 1 << 30), devAvatarPng("a", kDevAvatarMaxSize));
  EXPECT_LT(devAvatarPng("a", kDevAvatarMaxSize).size(), 80'000u);
  // Different seeds give different pictures at the same size.
  EXPECT_NE(devAvatarPng("a", 100), devAvatarPng("b", 100));

  DevGraph graph{kSecret, [] { return kNow; }};
  const std::string token = "Bearer " + makeDevSocialToken(kSecret, "s", "n", kNow + 60);
  auto r = graph.get("/v1/dev/graph/me?fields=picture", token, "evil.example/\"><script>");
  const std::string url = json::parse(r.body)["picture"]["data"]["url"];
  EXPECT_TRUE(url.starts_with("http://127.0.0.1/v1/dev/picture/")) << url;
}

}  // namespace
}  // namespace zx::server
