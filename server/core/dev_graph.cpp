/*
 * Answers a small imitation of a social graph: the caller's own profile, a fixed list of invitable
 * friends, and the pictures both refer to. get() routes a request; graph paths need a bearer token
 * that the verifier accepts, while picture paths are answered before the token is read. me() and
 * invitableFriends() parse the requested fields and build picture URLs that lead back to
 * picture(). No friend or picture is stored: ids are derived by HMAC from the subject, and a
 * picture's colours from its id, so repeated requests agree.
 */
#include "server/core/dev_graph.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "server/core/backend_router.h"
#include "server/core/crypto_util.h"
#include "server/core/dev_avatar.h"

namespace zx::server {

namespace {

using nlohmann::json;

constexpr std::string_view kGraphPrefix = "/v1/dev/graph/";
constexpr std::string_view kPicturePrefix = "/v1/dev/picture/";
constexpr std::string_view kPictureSuffix = ".png";
constexpr std::size_t kPictureIdChars = 16;
constexpr int kDefaultPictureSize = 50;
constexpr std::size_t kMaxFriendsLimit = 5000;

DevGraphReply error(int status, const char* code, const std::string& message) {
  return {status, "application/json", json{{"error", code}, {"message", message}}.dump()};
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// %XX and '+' decoded; a broken escape is kept as it is.
std::string percentDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 &&
               hexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Returns the first match. nullopt means the key is absent, while "key" and "key=" both give an
// empty string, so callers can tell missing from empty. Keys are compared as sent, without
// decoding; only the value is decoded.
std::optional<std::string> queryValue(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const auto eq = pair.find('=');
    if (pair.substr(0, eq) == key)
      return eq == std::string_view::npos ? "" : percentDecode(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

// The whole text must be a decimal number that fits a long: "", "12px", "+5" and an overflowing
// value all give nullopt. A minus sign is accepted, so callers check or clamp the range.
std::optional<long> number(std::string_view s) {
  long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// One requested field, e.g. "picture.width(200).height(200)".
struct Field {
  std::string name;
  int width = kDefaultPictureSize, height = kDefaultPictureSize;
};

// Splits at commas outside parentheses, then reads each item as a name followed by modifiers.
// "id,picture.width(200)" gives "id" with default sizes and "picture" with width 200. Unknown
// modifiers and values that are not numbers are skipped, and a modifier without proper parentheses
// ends that item's list.
std::vector<Field> parseFields(std::string_view text) {
  std::vector<Field> fields;
  int depth = 0;
  std::size_t start = 0;
  auto take = [&](std::string_view item) {
    Field f;
    const auto dot = item.find('.');
    f.name = std::string(item.substr(0, dot));
    std::string_view mods =
        dot == std::string_view::npos ? std::string_view{} : item.substr(dot + 1);
    while (!mods.empty()) {
      const auto open = mods.find('('), close = mods.find(')');
      if (open == std::string_view::npos || close == std::string_view::npos || close < open) break;
      const auto key = mods.substr(0, open);
      const auto value = number(mods.substr(open + 1, close - open - 1));
      if (value && key == "width")
        f.width = static_cast<int>(std::clamp<long>(*value, 1, kDevAvatarMaxSize));
      if (value && key == "height")
        f.height = static_cast<int>(std::clamp<long>(*value, 1, kDevAvatarMaxSize));
      // Drops "width(200)" and then the dot before the next modifier. At least the ')' is removed
      // each time, so the loop ends.
      mods.remove_prefix(close + 1);
      if (!mods.empty() && mods.front() == '.') mods.remove_prefix(1);
    }
    // Empty items vanish: "id,,name" gives two fields.
    if (!f.name.empty()) fields.push_back(std::move(f));
  };
  // Runs one step past the end so that the last item, which no comma follows, is taken too.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] == '(') ++depth;
    // Held at 0, since a stray ')' would otherwise make the depth negative and stop later commas
    // from splitting.
    if (i < text.size() && text[i] == ')') depth = std::max(0, depth - 1);
    if (i == text.size() || (text[i] == ',' && depth == 0)) {
      take(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return fields;
}

// The first of several equal names wins. The pointer refers into `fields` and is valid only while
// that vector lives unchanged.
const Field* findField(const std::vector<Field>& fields, std::string_view name) {
  for (const Field& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

// "host[:port]" of letters, digits, '.', '-', ':', '[' and ']' only; loopback otherwise.
std::string origin(std::string_view host) {
  const bool plain =
      !host.empty() && host.size() <= 255 && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ||
               c == '[' || c == ']';
      });
  return "http://" + std::string(plain ? host : "127.0.0.1");
}

json pictureJson(const std::string& url, const Field& f) {
  return {
      {"data", {{"url", url}, {"width", f.width}, {"height", f.width}, {"is_silhouette", false}}}};
}

// Keep as many names as kFriendCount: with fewer, the remaining entries would be null pointers,
// and invitableFriends() reads every index below the count.
constexpr const char* kFriendNames[DevGraph::kFriendCount] = {
    "Amara Quill", "Bastien Roe", "Chiara Vell", "Dmitri Oake", "Esme Thorn"};

}  // namespace

// Members are initialised in declaration order, so secret_ has to be declared before verifier_;
// otherwise it could copy a string already moved from.
DevGraph::DevGraph(std::string secret, NowFn now)
    : secret_(secret), verifier_(std::move(secret), std::move(now)) {}

bool DevGraph::handles(std::string_view target) {
  return target.starts_with(kGraphPrefix) || target.starts_with(kPicturePrefix);
}

DevGraphReply DevGraph::get(std::string_view target, std::string_view authorization,
                            std::string_view host) {
  const auto q = target.find('?');
  const std::string_view path = target.substr(0, q);
  const std::string_view query =
      q == std::string_view::npos ? std::string_view{} : target.substr(q + 1);
  if (path.starts_with(kPicturePrefix)) return picture(path.substr(kPicturePrefix.size()), query);

  // Cuts the prefix off by length without comparing it, so handles() must have accepted the
  // target. The min keeps substr from throwing on a shorter path, and extra slashes before "me"
  // are tolerated.
  std::string_view graphPath = path.substr(std::min(path.size(), kGraphPrefix.size()));
  while (!graphPath.empty() && graphPath.front() == '/') graphPath.remove_prefix(1);
  if (graphPath != "me" && graphPath != "me/invitable_friends")
    return error(404, "RouteNotFound", "the development graph knows me and me/invitable_friends");

  const std::string_view token = bearerTicket(authorization);
  if (token.empty())
    return error(401, "NotAuthenticated", "missing header Authorization: Bearer <accessToken>");
  auto verified = verifier_.verify(token);
  // Once the error case has returned, the variant holds an identity and std::get below cannot
  // throw.
  if (auto* e = std::get_if<SocialError>(&verified))
    return error(401, "InvalidSocialToken",
                 *e == SocialError::Expired ? "access token expired" : "access token not valid");
  const auto& who = std::get<SocialIdentity>(verified);
  return graphPath == "me" ? me(who, query, origin(host))
                           : invitableFriends(who, query, origin(host));
}

// Takes the first 8 bytes of the HMAC as 16 lower-case hex characters, exactly the form picture()
// accepts. The same subject and secret give the same id, so URLs stay valid across restarts while
// the secret is unchanged.
std::string DevGraph::pictureId(std::string_view subject) const {
  const auto mac =
      crypto::hmacSha256(secret_, std::vector<std::uint8_t>(subject.begin(), subject.end()));
  return crypto::hex(mac.data(), kPictureIdChars / 2);
}

DevGraphReply DevGraph::me(const SocialIdentity& who, std::string_view query,
                           const std::string& origin) const {
  // The default applies only when "fields" is absent; "fields=" is present but empty and gives
  // just the id, which is sent whatever was asked for.
  const auto fields = parseFields(queryValue(query, "fields").value_or("id,name"));
  json out{{"id", who.subject}};
  if (findField(fields, "name")) out["name"] = who.name;
  if (const Field* f = findField(fields, "picture"))
    out["picture"] = pictureJson(origin + std::string(kPicturePrefix) + pictureId(who.subject) +
                                     ".png?size=" + std::to_string(f->width),
                                 *f);
  return {200, "application/json", out.dump()};
}

DevGraphReply DevGraph::invitableFriends(const SocialIdentity& who, std::string_view query,
                                         const std::string& origin) const {
  const auto fields = parseFields(queryValue(query, "fields").value_or("id,name"));
  std::size_t limit = kFriendCount;
  // An absent limit means the full list, 0 an empty one. A negative or unreadable limit is a 400,
  // and a large one is cut down, first here and then to kFriendCount in the loop.
  if (auto text = queryValue(query, "limit")) {
    auto n = number(*text);
    if (!n || *n < 0) return error(400, "InvalidRequest", "limit must be a number from 0");
    limit = std::min<std::size_t>(static_cast<std::size_t>(*n), kMaxFriendsLimit);
  }
  json data = json::array();
  for (std::size_t i = 0; i < std::min<std::size_t>(limit, kFriendCount); ++i) {
    // Mixing the subject with the index gives each user a separate set of friend ids that stays
    // the same between calls. The picture id is derived in turn from this id.
    const std::string id = "inv-" + pictureId(who.subject + "/" + std::to_string(i));
    json friendJson{{"id", id}};
    if (findField(fields, "name")) friendJson["name"] = kFriendNames[i];
    if (const Field* f = findField(fields, "picture"))
      friendJson["picture"] = pictureJson(origin + std::string(kPicturePrefix) + pictureId(id) +
                                              ".png?size=" + std::to_string(f->width),
                                          *f);
    data.push_back(std::move(friendJson));
  }
  return {200, "application/json", json{{"data", std::move(data)}}.dump()};
}

DevGraphReply DevGraph::picture(std::string_view rest, std::string_view query) const {
  // The size test comes first, so begin() + kPictureIdChars stays inside the text. Upper-case hex
  // is refused, as pictureId() never produces it.
  const bool wellFormed =
      rest.size() == kPictureIdChars + kPictureSuffix.size() && rest.ends_with(kPictureSuffix) &&
      std::all_of(rest.begin(), rest.begin() + kPictureIdChars, [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f');
      });
  if (!wellFormed) return error(404, "RouteNotFound", "no such picture");
  // A missing or unreadable size leaves the default of 50; a number out of range is clamped, so
  // size=9999 gives 512.
  int size = kDefaultPictureSize;
  if (auto text = queryValue(query, "size"))
    if (auto n = number(*text))
      size = static_cast<int>(std::clamp<long>(*n, kDevAvatarMinSize, kDevAvatarMaxSize));
  return {200, "image/png", devAvatarPng(rest.substr(0, kPictureIdChars), size)};
}

}  // namespace zx::server
