#include "server/core/backend_service.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace zx::server {

namespace {

bk::Error err(bk::Errc code, std::string message) { return bk::Error{code, std::move(message)}; }

bk::Error storeError(StoreStatus s, const char* what) {
  spdlog::error("backend: store failed during {}: {}", what, describe(s));
  return err(bk::Errc::ServiceUnavailable, "storage unavailable, nothing was changed");
}

std::size_t codePoints(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

bool hasControlChars(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

constexpr int kCreateAttempts = 4;
constexpr std::uint64_t kSweepEveryLogins = 1024;

}  // namespace

BackendService::BackendService(AccountStore& store, SocialIdentityProvider* social, Mailer& mailer,
                               const TokenSigner& tokens, AccountSettings settings, NowFn now)
    : store_(store),
      social_(social),
      mailer_(mailer),
      tokens_(tokens),
      settings_(std::move(settings)),
      now_(std::move(now)),
      hasher_(settings_.pwhashOpsLimit, settings_.pwhashMemLimit),
      recovery_(settings_.recoveryCooldownSeconds) {}

Outcome<std::string> BackendService::authenticate(std::string_view ticket) {
  if (ticket.empty()) return err(bk::Errc::NotAuthenticated, "missing session ticket");
  auto session = store_.findSession(ticketDigest(ticket));
  if (session.status == StoreStatus::NotFound) return err(bk::Errc::NotAuthenticated, "unknown session ticket");
  if (!session.ok()) return storeError(session.status, "session lookup");
  if (session.value.expiresAt <= now_()) return err(bk::Errc::SessionExpired, "session expired, log in again");
  return session.value.playerId;
}

Outcome<bk::LoginResponse> BackendService::startSession(const std::string& playerId, bool newlyCreated) {
  const std::string ticket = newSessionTicket();
  const std::int64_t now = now_();
  if (auto s = store_.putSession(ticketDigest(ticket), Session{playerId, now + settings_.sessionTtlSeconds});
      s != StoreStatus::Ok)
    return storeError(s, "session start");
  if (++logins_ % kSweepEveryLogins == 0) store_.removeExpiredSessions(now);
  return bk::LoginResponse{playerId, ticket, newlyCreated};
}

Outcome<std::string> BackendService::createAccount(NewAccount account) {
  account.createdAt = now_();
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    account.playerId = settings_.playerIdSource ? settings_.playerIdSource() : newPlayerId();
    const StoreStatus s = store_.createAccount(account);
    if (s == StoreStatus::Ok) {
      spdlog::info("backend: created player {}", account.playerId);
      return account.playerId;
    }
    if (s != StoreStatus::Conflict) return storeError(s, "account creation");
    if (!store_.findAccount(account.playerId).ok()) break;  // the conflict is not the new id
  }
  return err(bk::Errc::ServiceUnavailable, "could not create the account");
}

Outcome<bk::LoginResponse> BackendService::handle(std::string_view, const bk::LoginWithCustomIdRequest& r) {
  if (r.customId.empty() || r.customId.size() > settings_.maxCustomIdLength)
    return err(bk::Errc::InvalidRequest, "customId must be 1 to " + std::to_string(settings_.maxCustomIdLength) +
                                             " bytes");
  auto found = store_.findByCustomId(r.customId);
  if (found.ok()) return startSession(found.value, false);
  if (found.status != StoreStatus::NotFound) return storeError(found.status, "custom id lookup");
  if (!r.createAccount) return err(bk::Errc::AccountNotFound, "no account for this custom id");
  NewAccount a;
  a.customId = r.customId;
  auto created = createAccount(std::move(a));
  if (auto* e = std::get_if<bk::Error>(&created)) return *e;
  return startSession(std::get<std::string>(created), true);
}

std::optional<bk::Error> BackendService::checkEmailAndPassword(const std::string& email,
                                                               const std::string& password) const {
  if (email.size() > settings_.maxEmailLength || !isValidEmail(email))
    return err(bk::Errc::InvalidEmail, "invalid e-mail address");
  if (codePoints(password) < settings_.minPasswordLength || password.size() > settings_.maxPasswordLength)
    return err(bk::Errc::InvalidPassword, "password must have " + std::to_string(settings_.minPasswordLength) +
                                              " to " + std::to_string(settings_.maxPasswordLength) + " characters");
  return std::nullopt;
}

Outcome<bk::LoginResponse> BackendService::handle(std::string_view, const bk::RegisterRequest& r) {
  if (auto e = checkEmailAndPassword(r.email, r.password)) return *e;
  if (r.username.size() > settings_.maxUsernameLength || hasControlChars(r.username))
    return err(bk::Errc::InvalidUsername, "username too long or not printable");
  auto found = store_.findByEmail(r.email);
  if (found.ok()) return err(bk::Errc::EmailTaken, "an account with this e-mail exists");
  if (found.status != StoreStatus::NotFound) return storeError(found.status, "e-mail lookup");
  auto hash = hasher_.hash(r.password);
  if (!hash) return err(bk::Errc::ServiceUnavailable, "password hashing failed");
  NewAccount a;
  a.email = r.email;
  a.passwordHash = *hash;
  a.username = r.username;
  auto created = createAccount(std::move(a));
  if (auto* e = std::get_if<bk::Error>(&created)) return *e;
  return startSession(std::get<std::string>(created), true);
}

Outcome<bk::LoginResponse> BackendService::handle(std::string_view, const bk::LoginWithEmailRequest& r) {
  if (r.email.size() > settings_.maxEmailLength || r.password.size() > settings_.maxPasswordLength)
    return err(bk::Errc::InvalidCredentials, "wrong e-mail or password");
  auto found = store_.findByEmail(r.email);
  if (found.status == StoreStatus::NotFound || (found.ok() && !hasher_.verify(found.value.passwordHash, r.password)))
    return err(bk::Errc::InvalidCredentials, "wrong e-mail or password");
  if (!found.ok()) return storeError(found.status, "e-mail lookup");
  return startSession(found.value.playerId, false);
}

std::variant<SocialIdentity, bk::Error> BackendService::socialIdentity(const std::string& accessToken) {
  if (!social_) return err(bk::Errc::InvalidSocialToken, "social login is not available");
  auto id = social_->verify(accessToken);
  if (auto* e = std::get_if<SocialError>(&id)) {
    if (*e == SocialError::Expired) return err(bk::Errc::InvalidSocialToken, "social access token expired");
    if (*e == SocialError::Unavailable) return err(bk::Errc::ServiceUnavailable, "social network unavailable");
    return err(bk::Errc::InvalidSocialToken, "social access token not valid");
  }
  return std::get<SocialIdentity>(id);
}

Outcome<bk::LoginResponse> BackendService::handle(std::string_view, const bk::LoginWithSocialRequest& r) {
  auto id = socialIdentity(r.accessToken);
  if (auto* e = std::get_if<bk::Error>(&id)) return *e;
  const auto& identity = std::get<SocialIdentity>(id);
  auto found = store_.findBySocial(identity.provider, identity.subject);
  if (found.ok()) return startSession(found.value, false);
  if (found.status != StoreStatus::NotFound) return storeError(found.status, "social lookup");
  if (!r.createAccount) return err(bk::Errc::AccountNotFound, "no account for this social identity");
  NewAccount a;
  a.socialProvider = identity.provider;
  a.socialSubject = identity.subject;
  auto created = createAccount(std::move(a));
  if (auto* e = std::get_if<bk::Error>(&created)) return *e;
  return startSession(std::get<std::string>(created), true);
}

Outcome<bk::Empty> BackendService::handle(std::string_view, const bk::SendRecoveryEmailRequest& r) {
  if (r.email.size() > settings_.maxEmailLength || !isValidEmail(r.email))
    return err(bk::Errc::InvalidEmail, "invalid e-mail address");
  auto found = store_.findByEmail(r.email);
  if (found.status == StoreStatus::NotFound) return err(bk::Errc::AccountNotFound, "no account with this e-mail");
  if (!found.ok()) return storeError(found.status, "e-mail lookup");
  const std::int64_t now = now_();
  const auto issued = recovery_.issue(r.email, now);
  if (!issued)
    return err(bk::Errc::RateLimited, "a recovery e-mail was sent to this address recently; try again in " +
                                          std::to_string(recovery_.retryAfter(r.email, now)) + " s");
  const std::string& code = *issued;
  MailMessage mail{r.email, "Zandorix account recovery",
                   "Someone asked to reset the password of your Zandorix account.\n"
                   "Your recovery code is " + code + " (valid for one hour).\n"
                   "If it was not you, ignore this message.\n"};
  if (!mailer_.send(mail)) {
    recovery_.withdraw(r.email, code);
    spdlog::error("backend: recovery mail could not be handed over");
    return err(bk::Errc::ServiceUnavailable, "could not send the e-mail");
  }
  return bk::Empty{};
}

Outcome<bk::LinkSocialResponse> BackendService::handle(std::string_view ticket, const bk::LinkSocialRequest& r) {
  auto who = authenticate(ticket);
  if (auto* e = std::get_if<bk::Error>(&who)) return *e;
  auto id = socialIdentity(r.accessToken);
  if (auto* e = std::get_if<bk::Error>(&id)) return *e;
  const auto& identity = std::get<SocialIdentity>(id);
  // Requests are handled one at a time, so nothing links the identity between this read and the link.
  const StoreResult<std::string> holder = store_.findBySocial(identity.provider, identity.subject);
  if (holder.status != StoreStatus::Ok && holder.status != StoreStatus::NotFound)
    return storeError(holder.status, "social link");
  const StoreStatus s = store_.linkSocial(std::get<std::string>(who), identity.provider, identity.subject, r.forceLink);
  if (s == StoreStatus::Conflict)
    return err(bk::Errc::SocialLinkedElsewhere, "this social account is linked to another player");
  if (s != StoreStatus::Ok) return storeError(s, "social link");
  return bk::LinkSocialResponse{holder.status == StoreStatus::NotFound};
}

Outcome<bk::Empty> BackendService::handle(std::string_view ticket, const bk::UpdateDisplayNameRequest& r) {
  auto who = authenticate(ticket);
  if (auto* e = std::get_if<bk::Error>(&who)) return *e;
  if (r.displayName.empty() || r.displayName.size() > settings_.maxDisplayNameLength || hasControlChars(r.displayName))
    return err(bk::Errc::InvalidDisplayName,
               "display name must be 1 to " + std::to_string(settings_.maxDisplayNameLength) + " printable bytes");
  if (auto s = store_.setDisplayName(std::get<std::string>(who), r.displayName); s != StoreStatus::Ok)
    return storeError(s, "display name");
  return bk::Empty{};
}

Outcome<bk::UserDataResponse> BackendService::handle(std::string_view ticket, const bk::GetUserDataRequest& r) {
  auto who = authenticate(ticket);
  if (auto* e = std::get_if<bk::Error>(&who)) return *e;
  const std::string& self = std::get<std::string>(who);
  const std::string target = r.playerId.empty() ? self : r.playerId;
  auto data = store_.getUserData(target);
  if (data.status == StoreStatus::NotFound) return err(bk::Errc::PlayerNotFound, "no such player");
  if (!data.ok()) return storeError(data.status, "user data read");
  bk::UserDataResponse out{target, {}};
  for (auto& [k, rec] : data.value)
    if (target == self || rec.isPublic) out.data[k] = bk::UserDataRecord{std::move(rec.value), rec.lastUpdated, rec.isPublic};
  return out;
}

std::optional<bk::Error> BackendService::checkUserDataUpdate(const bk::UpdateUserDataRequest& r) const {
  if (r.data.size() > settings_.maxKeysPerUpdate)
    return err(bk::Errc::TooManyKeys, "at most " + std::to_string(settings_.maxKeysPerUpdate) + " keys per update");
  for (const auto& [k, v] : r.data) {
    if (k.empty()) return err(bk::Errc::InvalidRequest, "empty key");
    if (k.size() > settings_.maxKeyBytes)
      return err(bk::Errc::KeyTooLong, "key longer than " + std::to_string(settings_.maxKeyBytes) + " bytes");
    if (v.size() > settings_.maxValueBytes)
      return err(bk::Errc::ValueTooLong, "value of " + k.substr(0, 64) + " longer than " +
                                             std::to_string(settings_.maxValueBytes) + " bytes");
  }
  return std::nullopt;
}

Outcome<bk::Empty> BackendService::handle(std::string_view ticket, const bk::UpdateUserDataRequest& r) {
  auto who = authenticate(ticket);
  if (auto* e = std::get_if<bk::Error>(&who)) return *e;
  if (auto e = checkUserDataUpdate(r)) return *e;
  if (r.data.empty()) return bk::Empty{};
  // Only the ticket's own player is ever written: there is no target field to abuse.
  const UserDataLimits limits{settings_.maxKeysPerPlayer, settings_.maxUserDataBytesPerPlayer};
  const StoreStatus s = store_.updateUserData(std::get<std::string>(who), r.data, r.isPublic, now_(), limits);
  if (s == StoreStatus::LimitExceeded)
    return err(bk::Errc::TooManyKeys, "a player keeps at most " + std::to_string(limits.maxKeys) + " keys and " +
                                          std::to_string(limits.maxBytes) + " bytes of data; nothing was written");
  if (s != StoreStatus::Ok) return storeError(s, "user data update");
  return bk::Empty{};
}

Outcome<bk::FriendsResponse> BackendService::handle(std::string_view ticket, const bk::GetFriendsRequest&) {
  auto who = authenticate(ticket);
  if (auto* e = std::get_if<bk::Error>(&who)) return *e;
  auto ids = store_.friendsOf(std::get<std::string>(who));
  if (!ids.ok()) return storeError(ids.status, "friends list");
  bk::FriendsResponse out;
  for (const auto& id : ids.value) {
    auto account = store_.findAccount(id);
    out.friends.push_back({id, account.ok() ? account.value.displayName : id});
  }
  return out;
}

Outcome<bk::Empty> BackendService::handle(std::string_view ticket, const bk::AddFriendRequest& r) {
  auto who = authenticate(ticket);
  if (auto* e = std::get_if<bk::Error>(&who)) return *e;
  const std::string& self = std::get<std::string>(who);
  if (r.playerId == self) return err(bk::Errc::InvalidRequest, "cannot befriend oneself");
  auto list = store_.friendsOf(self);
  if (!list.ok()) return storeError(list.status, "friends list");
  if (std::find(list.value.begin(), list.value.end(), r.playerId) != list.value.end()) return bk::Empty{};
  if (list.value.size() >= settings_.maxFriends)
    return err(bk::Errc::InvalidRequest, "at most " + std::to_string(settings_.maxFriends) + " friends");
  const StoreStatus s = store_.addFriend(self, r.playerId);
  if (s == StoreStatus::NotFound) return err(bk::Errc::PlayerNotFound, "no such player");
  if (s != StoreStatus::Ok) return storeError(s, "add friend");
  return bk::Empty{};
}

Outcome<bk::Empty> BackendService::handle(std::string_view ticket, const bk::RemoveFriendRequest& r) {
  auto who = authenticate(ticket);
  if (auto* e = std::get_if<bk::Error>(&who)) return *e;
  if (auto s = store_.removeFriend(std::get<std::string>(who), r.playerId); s != StoreStatus::Ok)
    return storeError(s, "remove friend");
  return bk::Empty{};
}

Outcome<bk::RealtimeTokenResponse> BackendService::handle(std::string_view ticket, const bk::GetRealtimeTokenRequest& r) {
  auto who = authenticate(ticket);
  if (auto* e = std::get_if<bk::Error>(&who)) return *e;
  const auto& allowed = settings_.realtimeAppIds;
  if (r.appId.empty() || r.appId.size() > 64 ||
      (!allowed.empty() && std::find(allowed.begin(), allowed.end(), r.appId) == allowed.end()))
    return err(bk::Errc::InvalidAppId, "unknown application id");
  const std::int64_t expiresAt = now_() + settings_.realtimeTokenTtlSeconds;
  return bk::RealtimeTokenResponse{tokens_.sign({std::get<std::string>(who), r.appId, expiresAt}), expiresAt};
}

Outcome<bk::DevSocialTokenResponse> BackendService::handle(std::string_view, const bk::DevSocialTokenRequest& r) {
  if (settings_.devSocialSecret.empty()) return err(bk::Errc::RouteNotFound, "development social provider is off");
  if (r.subject.empty() || r.subject.size() > 128 || r.name.size() > 128)
    return err(bk::Errc::InvalidRequest, "subject must be 1 to 128 bytes, name at most 128");
  constexpr std::int64_t kDevTokenTtl = 3600;
  return bk::DevSocialTokenResponse{makeDevSocialToken(settings_.devSocialSecret, r.subject, r.name, now_() + kDevTokenTtl)};
}

Outcome<bk::Empty> BackendService::handle(std::string_view, const bk::ResetPasswordRequest& r) {
  if (auto e = checkEmailAndPassword(r.email, r.newPassword)) return *e;
  if (r.code.size() > 64 || !recovery_.redeem(r.email, r.code, now_()))
    return err(bk::Errc::InvalidCredentials, "wrong or expired recovery code");
  auto hash = hasher_.hash(r.newPassword);
  if (!hash) return err(bk::Errc::ServiceUnavailable, "password hashing failed");
  const StoreStatus s = store_.setPasswordHash(r.email, *hash);
  if (s == StoreStatus::NotFound) return err(bk::Errc::AccountNotFound, "no account with this e-mail");
  if (s != StoreStatus::Ok) return storeError(s, "password reset");
  return bk::Empty{};
}

}  // namespace zx::server
