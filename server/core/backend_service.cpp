/*
 * Carries out account, session, friends, user data, coin and match record requests against the
 * store. A login resolves an identity to an account, creating one where allowed, and ends in
 * startSession, which gives the client a ticket and the store its digest. Handlers for a logged-in
 * player start by having authenticate turn that ticket back into a player id. Expected store
 * statuses such as NotFound or Conflict get answers of their own, while other failures in a
 * handler generally go through storeError. Logout and password reset also pass the player's token
 * epoch to epochs_, if there is one, after the store has made the change.
 */
#include "server/core/backend_service.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "rules/email_rule.h"
#include "rules/text_rules.h"
#include "server/core/name_fold.h"

namespace zx::server {

namespace {

// While the store is away every request fails the same way, and the store logs the outage
// itself: these lines are held to one a second, with how many were held back.
void logStoreError(StoreStatus s, const char* what) {
  // Function statics are shared by every BackendService in the process and may be reached from
  // several threads at once, hence the atomics.
  static std::atomic<std::int64_t> lastSecond{-1};
  static std::atomic<std::uint64_t> heldBack{0};
  const std::int64_t second = std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
  std::int64_t last = lastSecond.load(std::memory_order_relaxed);
  // Only the caller that moves lastSecond on writes the line; one that finds the same second, or
  // loses the exchange to another thread, just counts itself. If 50 failures fall into one second,
  // the first is logged and the other 49 are reported by the next line written.
  if (second == last || !lastSecond.compare_exchange_strong(last, second)) {
    heldBack.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  spdlog::error("backend: store failed during {}: {} ({} more failures held back)", what,
                describe(s), heldBack.exchange(0));
}

// The status and the operation reach the log only; the client gets one fixed message whatever the
// store reported.
bk::Error storeError(StoreStatus s, const char* what) {
  logStoreError(s, what);
  return bk::makeError(bk::Errc::ServiceUnavailable, "storage unavailable, nothing was changed");
}

// Bounds the retries in createAccount when a fresh player id is already in use.
constexpr int kCreateAttempts = 4;
constexpr std::string_view kPlayerNameKey = "PlayerName";
constexpr std::uint64_t kSweepEveryLogins = 1024;

}  // namespace

// Members are initialised in the order the class declares them, not in the order written here.
// hasher_ and recovery_ read settings_, dummyHash_ uses hasher_, and coins_ takes settings_ and
// now_ after the parameters were moved from, so each must be declared after what it reads.
// dummyHash_ hashes a random password with the same cost settings as real ones, which lets the
// e-mail login spend equal time on unknown addresses.
BackendService::BackendService(AccountStore& store, SocialIdentityProvider* social, Mailer& mailer,
                               const TokenSigner& tokens, AccountSettings settings, NowFn now,
                               TokenEpochs* epochs)
    : store_(store),
      social_(social),
      mailer_(mailer),
      tokens_(tokens),
      settings_(std::move(settings)),
      now_(std::move(now)),
      epochs_(epochs),
      hasher_(settings_.pwhashOpsLimit, settings_.pwhashMemLimit),
      dummyHash_(hasher_.hash(randomHex(16)).value_or("")),
      recovery_(settings_.recoveryCooldownSeconds),
      coins_(store, settings_.economy, now_) {
  // The read below goes back one token lifetime, because a change older than that concerns tokens
  // that have expired by themselves. With a lifetime of 3600 s and a clock at 10000, changes since
  // 6400 are read.
  if (!epochs_) return;
  // Tokens issued before a restart live on: their ends must too.
  auto recent = store_.tokenEpochsChangedSince(now_() - settings_.realtimeTokenTtlSeconds);
  // A failed read is logged and does not stop construction.
  if (!recent.ok())
    spdlog::error("backend: token epochs could not be read: {}", describe(recent.status));
  for (const auto& e : recent.value) epochs_->raise(e.playerId, e.epoch, e.changedAt);
}

// Passes an epoch change on to the table given at construction, and does nothing without one. The
// store must already hold the change, as both callers ensure.
void BackendService::raiseEpoch(const TokenEpoch& epoch) {
  if (!epochs_) return;
  epochs_->raise(epoch.playerId, epoch.epoch, epoch.changedAt);
  constexpr std::uint64_t kForgetEvery = 256;
  // Every 256th raise also asks the table to forget changes older than one token lifetime, so that
  // it does not grow with each logout. The cut-off is the one the constructor reads from.
  if (++epochsRaised_ % kForgetEvery == 0)
    epochs_->forgetBefore(now_() - settings_.realtimeTokenTtlSeconds);
}

Outcome<bk::Empty> BackendService::handle(std::string_view ticket, const bk::LogoutRequest&) {
  // Run before endSession so that an expired ticket is answered with SessionExpired, like in the
  // other handlers.
  auto who = authenticate(ticket);
  if (auto* e = std::get_if<bk::Error>(&who)) return *e;
  auto ended = store_.endSession(ticketDigest(ticket), now_());
  // Possible although authenticate has just passed, if the session went away between the two store
  // calls.
  if (ended.status == StoreStatus::NotFound)
    return bk::makeError(bk::Errc::NotAuthenticated, "unknown session ticket");
  if (!ended.ok()) return storeError(ended.status, "logout");
  // The epoch comes out of endSession's own result, so the table is raised only once the store has
  // ended the session.
  raiseEpoch(ended.value);
  return bk::Empty{};
}

// Turns a ticket into its player id. The lookup goes by digest because that is the key
// startSession stored. An expired session is refused here but not deleted; the sweep in
// startSession takes care of that.
Outcome<std::string> BackendService::authenticate(std::string_view ticket) {
  if (ticket.empty()) return bk::makeError(bk::Errc::NotAuthenticated, "missing session ticket");
  auto session = store_.findSession(ticketDigest(ticket));
  if (session.status == StoreStatus::NotFound)
    return bk::makeError(bk::Errc::NotAuthenticated, "unknown session ticket");
  if (!session.ok()) return storeError(session.status, "session lookup");
  // The end is exclusive: a session with expiresAt 5000 is accepted at 4999 and refused at 5000.
  if (session.value.expiresAt <= now_())
    return bk::makeError(bk::Errc::SessionExpired, "session expired, log in again");
  return session.value.playerId;
}

// The last step of each login and registration. The plain ticket goes into the response alone and
// the store receives its digest, so a lost ticket cannot be read back and the player has to log in
// again.
Outcome<bk::LoginResponse> BackendService::startSession(const std::string& playerId,
                                                        bool newlyCreated) {
  const std::string ticket = newSessionTicket();
  const std::int64_t now = now_();
  if (auto s = store_.putSession(ticketDigest(ticket),
                                 Session{playerId, now + settings_.sessionTtlSeconds});
      s != StoreStatus::Ok)
    return storeError(s, "session start");
  // Counted after the session is stored, so failed starts do not advance it: the 1024th, 2048th
  // and so on do the sweep. Its result is ignored because authenticate checks expiresAt itself,
  // and a row left behind opens nothing.
  if (++logins_ % kSweepEveryLogins == 0) store_.removeExpiredSessions(now);
  return bk::LoginResponse{playerId, ticket, newlyCreated};
}

// Stores the account under a fresh player id and returns that id. The caller fills in the identity
// fields; createdAt and playerId are set here and overwrite what was passed.
Outcome<std::string> BackendService::createAccount(NewAccount account) {
  account.createdAt = now_();
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    // playerIdSource, when set, replaces the built-in generator. It is asked again on each
    // attempt, so it has to produce a different id after a clash.
    account.playerId = settings_.playerIdSource ? settings_.playerIdSource() : newPlayerId();
    const StoreStatus s = store_.createAccount(account);
    if (s == StoreStatus::Ok) {
      spdlog::info("backend: created player {}", account.playerId);
      // Asked again by the client's first login, should this one not have committed.
      auto coins = coins_.initial(account.playerId);
      // The account is already stored at this point, so a failed grant is logged and the creation
      // still succeeds.
      if (auto* e = std::get_if<bk::Error>(&coins))
        spdlog::warn("backend: initial coins of {}: {}", account.playerId, e->message);
      return account.playerId;
    }
    if (s != StoreStatus::Conflict) return storeError(s, "account creation");
    // Conflict does not say which unique field clashed. If an account with the generated id
    // exists, the id was taken and another attempt with a new one can work. If none exists, the
    // clash lies in another field, such as an e-mail registered meanwhile, and no new id would
    // cure it.
    if (!store_.findAccount(account.playerId).ok()) break;  // the conflict is not the new id
  }
  return bk::makeError(bk::Errc::ServiceUnavailable, "could not create the account");
}

Outcome<bk::LoginResponse> BackendService::handle(std::string_view,
                                                  const bk::LoginWithCustomIdRequest& r) {
  // The limit counts bytes, and is checked first so that an oversized id is not looked up.
  if (r.customId.empty() || r.customId.size() > settings_.maxCustomIdLength)
    return bk::makeError(
        bk::Errc::InvalidRequest,
        "customId must be 1 to " + std::to_string(settings_.maxCustomIdLength) + " bytes");
  auto found = store_.findByCustomId(r.customId);
  if (found.ok()) return startSession(found.value, false);
  if (found.status != StoreStatus::NotFound) return storeError(found.status, "custom id lookup");
  // Placed after the lookup on purpose: an account already stored under such an id can still log
  // in, and only the creation of a new one is refused.
  if (rules::hasControlChars(r.customId))
    return bk::makeError(bk::Errc::InvalidRequest, "customId must not hold control characters");
  if (!r.createAccount)
    return bk::makeError(bk::Errc::AccountNotFound, "no account for this custom id");
  NewAccount a;
  a.customId = r.customId;
  auto created = createAccount(std::move(a));
  // An account created before a later failure stays: if startSession fails, the next login with
  // the same custom id finds it and reports it as not newly created.
  if (auto* e = std::get_if<bk::Error>(&created)) return *e;
  return startSession(std::get<std::string>(created), true);
}

// Expects the e-mail already folded, as both callers pass it. The password's minimum counts code
// points while its maximum counts bytes: with a minimum of 8, eight letters of two bytes each just
// meet it and use 16 of the maximum.
std::optional<bk::Error> BackendService::checkEmailAndPassword(const std::string& email,
                                                               const std::string& password) const {
  if (email.size() > settings_.maxEmailLength || !rules::isValidEmail(email))
    return bk::makeError(bk::Errc::InvalidEmail, "invalid e-mail address");
  if (rules::codePointCount(password) < settings_.minPasswordLength ||
      password.size() > settings_.maxPasswordLength)
    return bk::makeError(bk::Errc::InvalidPassword,
                         "password must have " + std::to_string(settings_.minPasswordLength) +
                             " to " + std::to_string(settings_.maxPasswordLength) + " characters");
  return std::nullopt;
}

// Finds the account for an address and also returns the spelling it is stored under. Recovery
// codes and the password update are keyed by that spelling, so callers must go on with storedAs
// and not with what was typed.
BackendService::EmailAccount BackendService::findEmail(const std::string& typed) {
  std::string folded = foldEmail(typed);
  if (folded != typed) {
    // Kept as typed: stored before addresses were folded, while its folded form was taken.
    auto exact = store_.findByEmail(typed);
    // Also returns on a store failure. Going on to the folded form after an unanswered exact
    // lookup could pick a different account than the one stored as typed.
    if (exact.status != StoreStatus::NotFound) return {std::move(exact), typed};
  }
  // A braced list is evaluated from left to right, so the lookup reads folded before it is moved
  // from. The same two expressions as ordinary function arguments would have no such order.
  return {store_.findByEmail(folded), std::move(folded)};
}

Outcome<bk::LoginResponse> BackendService::handle(std::string_view, const bk::RegisterRequest& r) {
  // New accounts are stored under the folded address, which is why it is folded before the checks
  // and used for everything that follows.
  const std::string email = foldEmail(r.email);
  if (auto e = checkEmailAndPassword(email, r.password)) return *e;
  if (r.username.size() > settings_.maxUsernameLength || !rules::isPrintableName(r.username))
    return bk::makeError(bk::Errc::InvalidUsername, "username too long or not printable");
  // Registering cannot hide that an address is taken; the net layer counts these answers
  // against the asking address like failed logins, so probing stays slow.
  auto found = findEmail(email).found;
  if (found.ok()) return bk::makeError(bk::Errc::EmailTaken, "an account with this e-mail exists");
  if (found.status != StoreStatus::NotFound) return storeError(found.status, "e-mail lookup");
  // Hashing is costly by design, so it waits until the cheap checks and the lookup have passed.
  auto hash = hasher_.hash(r.password);
  if (!hash) return bk::makeError(bk::Errc::ServiceUnavailable, "password hashing failed");
  NewAccount a;
  a.email = email;
  a.passwordHash = *hash;
  a.username = r.username;
  auto created = createAccount(std::move(a));
  if (auto* e = std::get_if<bk::Error>(&created)) return *e;
  return startSession(std::get<std::string>(created), true);
}

Outcome<bk::LoginResponse> BackendService::handle(std::string_view,
                                                  const bk::LoginWithEmailRequest& r) {
  // Oversized input gets the same answer as a wrong password, and gets it before any lookup or
  // hash. This also bounds how much text the hasher is given.
  if (r.email.size() > settings_.maxEmailLength || r.password.size() > settings_.maxPasswordLength)
    return bk::makeError(bk::Errc::InvalidCredentials, "wrong e-mail or password");
  auto found = findEmail(r.email).found;
  if (!found.ok() && found.status != StoreStatus::NotFound)
    return storeError(found.status, "e-mail lookup");
  // An unknown e-mail costs the same hash as a known one: the time taken tells nothing.
  const bool match = hasher_.verify(found.ok() ? found.value.passwordHash : dummyHash_, r.password);
  // Both conditions are needed: a match against dummyHash_ means nothing without an account, and
  // found.value may be used only after found.ok().
  if (!found.ok() || !match)
    return bk::makeError(bk::Errc::InvalidCredentials, "wrong e-mail or password");
  return startSession(found.value.playerId, false);
}

// Has the configured provider verify an access token and translates its errors into the backend's.
// The social login and the linking of an account both go through here, so they answer alike. A
// null social_ means that the feature is off.
std::variant<SocialIdentity, bk::Error> BackendService::socialIdentity(
    const std::string& accessToken) {
  if (!social_) return bk::makeError(bk::Errc::InvalidSocialToken, "social login is not available");
  auto id = social_->verify(accessToken);
  if (auto* e = std::get_if<SocialError>(&id)) {
    // Expired and invalid tokens share one code and differ in the message, since either way the
    // client needs a new token. An unreachable network is kept apart, because the same token may
    // work later.
    if (*e == SocialError::Expired)
      return bk::makeError(bk::Errc::InvalidSocialToken, "social access token expired");
    if (*e == SocialError::Unavailable)
      return bk::makeError(bk::Errc::ServiceUnavailable, "social network unavailable");
    return bk::makeError(bk::Errc::InvalidSocialToken, "social access token not valid");
  }
  return std::get<SocialIdentity>(id);
}

Outcome<bk::LoginResponse> BackendService::handle(std::string_view,
                                                  const bk::LoginWithSocialRequest& r) {
  auto id = socialIdentity(r.accessToken);
  if (auto* e = std::get_if<bk::Error>(&id)) return *e;
  const auto& identity = std::get<SocialIdentity>(id);
  // An account is found by provider and subject together, so equal subjects from two providers are
  // two different identities.
  auto found = store_.findBySocial(identity.provider, identity.subject);
  if (found.ok()) return startSession(found.value, false);
  if (found.status != StoreStatus::NotFound) return storeError(found.status, "social lookup");
  // Without createAccount an unknown identity is reported instead of registered, which lets a
  // client ask the player first.
  if (!r.createAccount)
    return bk::makeError(bk::Errc::AccountNotFound, "no account for this social identity");
  NewAccount a;
  a.socialProvider = identity.provider;
  a.socialSubject = identity.subject;
  auto created = createAccount(std::move(a));
  if (auto* e = std::get_if<bk::Error>(&created)) return *e;
  return startSession(std::get<std::string>(created), true);
}

Outcome<bk::Empty> BackendService::handle(std::string_view, const bk::SendRecoveryEmailRequest& r) {
  // The length limit applies to the address as typed, the format check to its folded form.
  if (r.email.size() > settings_.maxEmailLength || !rules::isValidEmail(foldEmail(r.email)))
    return bk::makeError(bk::Errc::InvalidEmail, "invalid e-mail address");
  auto account = findEmail(r.email);
  if (!account.found.ok() && account.found.status != StoreStatus::NotFound)
    return storeError(account.found.status, "e-mail lookup");
  // The code is issued under storedAs. The reset handler gets its key from findEmail too, so a
  // code asked for with one spelling can be redeemed with another that leads to the same account.
  return sendRecoveryMail(account.storedAs, account.found.ok());
}

// Known and unknown addresses get the same answer, cool-down and mail failures; only the
// mailbox learns whether an account uses it.
Outcome<bk::Empty> BackendService::sendRecoveryMail(const std::string& email, bool accountExists) {
  // One clock reading serves the cool-down, the code and the waiting time in the answer, so they
  // cannot disagree.
  const std::int64_t now = now_();
  std::optional<std::string> code;
  // Both branches are subject to a cool-down, but only issue makes a code. For an unknown address
  // code stays empty, and that later selects the mail text and the way the step is undone.
  const bool issued = accountExists ? (code = recovery_.issue(email, now)).has_value()
                                    : recovery_.issueNothing(email, now);
  if (!issued)
    return bk::makeError(bk::Errc::RateLimited,
                         "a recovery e-mail was sent to this address recently; try again in " +
                             std::to_string(recovery_.retryAfter(email, now)) + " s");
  MailMessage mail{
      email, "Zandorix account recovery",
      code ? "Someone asked to reset the password of your Zandorix account.\n"
             "Your recovery code is " +
                 *code +
                 " (valid for one hour).\n"
                 "If it was not you, ignore this message.\n"
           : std::string(
                 "Someone asked to reset the password of a Zandorix account with this address,\n"
                 "but no account uses it. If it was you, register instead or try the\n"
                 "address you signed up with. If it was not you, ignore this message.\n")};
  // When the mail cannot be handed over, whichever of the two steps above was taken is undone.
  // Otherwise the cool-down would hold up a retry for a mail that never left.
  if (!mailer_.send(mail)) {
    if (code)
      recovery_.withdraw(email, *code);
    else
      recovery_.withdrawCooldown(email);
    // The address is left out of the log line.
    spdlog::error("backend: recovery mail could not be handed over");
    return bk::makeError(bk::Errc::ServiceUnavailable, "could not send the e-mail");
  }
  return bk::Empty{};
}

Outcome<bk::LinkSocialResponse> BackendService::handle(std::string_view ticket,
                                                       const bk::LinkSocialRequest& r) {
  // The ticket is checked before the access token, so the provider is not asked on behalf of a
  // caller without a session.
  auto who = authenticate(ticket);
  if (auto* e = std::get_if<bk::Error>(&who)) return *e;
  auto id = socialIdentity(r.accessToken);
  if (auto* e = std::get_if<bk::Error>(&id)) return *e;
  const auto& identity = std::get<SocialIdentity>(id);
  // Requests are handled one at a time, so nothing links the identity between this read and the
  // link.
  const StoreResult<std::string> holder = store_.findBySocial(identity.provider, identity.subject);
  // NotFound is a normal result here and means that no player holds the identity yet.
  if (holder.status != StoreStatus::Ok && holder.status != StoreStatus::NotFound)
    return storeError(holder.status, "social link");
  const StoreStatus s = store_.linkSocial(std::get<std::string>(who), identity.provider,
                                          identity.subject, r.forceLink);
  // The store decides about a clash, with forceLink telling it whether the identity may be taken
  // from another player.
  if (s == StoreStatus::Conflict)
    return bk::makeError(bk::Errc::SocialLinkedElsewhere,
                         "this social account is linked to another player");
  if (s != StoreStatus::Ok) return storeError(s, "social link");
  // Relies on the holder read before linkSocial; afterwards the identity has a holder in any case.
  // Linking it again, or moving it by force from another player, is not a first link and brings no
  // reward.
  const bool first = holder.status == StoreStatus::NotFound;
  // The -1 stays if the coin call below fails. The link is already stored then, so the request
  // still succeeds and the client sees that its balance is not known.
  bk::LinkSocialResponse out{first, -1};
  // The reward is requested under "provider:subject", which ties it to the identity as well as to
  // the player.
  auto coins = first ? coins_.linkReward(std::get<std::string>(who),
                                         identity.provider + ":" + identity.subject)
                     : coins_.balance(std::get<std::string>(who));
  if (auto* c = std::get_if<bk::CoinsResponse>(&coins)) out.coins = c->coins;
  return out;
}

Outcome<bk::Empty> BackendService::handle(std::string_view ticket,
                                          const bk::UpdateDisplayNameRequest& r) {
  auto who = authenticate(ticket);
  if (auto* e = std::get_if<bk::Error>(&who)) return *e;
  // Goes before the write, which does no name check of its own in this method.
  if (auto e = checkDisplayName(std::get<std::string>(who), r.displayName)) return *e;
  if (auto s = store_.setDisplayName(std::get<std::string>(who), r.displayName);
      s != StoreStatus::Ok)
    return storeError(s, "display name");
  return bk::Empty{};
}

// Friends lists show display names, and clients look a friend's profile up by it: a name must
// not pass for another player's id, nor hide or reorder what others see.
std::optional<bk::Error> BackendService::checkDisplayName(const std::string& self,
                                                          const std::string& name) {
  // The length is in bytes, so a name in a script with several bytes per letter reaches the limit
  // with fewer letters.
  if (name.empty() || name.size() > settings_.maxDisplayNameLength || !rules::isPrintableName(name))
    return bk::makeError(bk::Errc::InvalidDisplayName,
                         "display name must be 1 to " +
                             std::to_string(settings_.maxDisplayNameLength) + " printable bytes");
  // A player's own id is allowed as a name. It has to be let through here, because findAccount
  // below would find the player's own account and refuse it as another player's id.
  if (name == self) return std::nullopt;
  if (readsBlank(name))
    return bk::makeError(bk::Errc::InvalidDisplayName, "display name shows nothing");
  if (readsLikePlayerId(name))
    return bk::makeError(bk::Errc::InvalidDisplayName, "display name looks like a player id");
  // readsLikePlayerId judges the text alone; this lookup catches an existing id that it lets
  // through. It comes last because it is the one check that needs the store.
  auto other = store_.findAccount(name);
  if (other.ok())
    return bk::makeError(bk::Errc::InvalidDisplayName, "display name is another player's id");
  // If the store cannot answer, the name is refused rather than accepted unchecked.
  if (other.status != StoreStatus::NotFound) return storeError(other.status, "display name check");
  return std::nullopt;
}

Outcome<bk::UserDataResponse> BackendService::handle(std::string_view ticket,
                                                     const bk::GetUserDataRequest& r) {
  auto who = authenticate(ticket);
  if (auto* e = std::get_if<bk::Error>(&who)) return *e;
  const std::string& self = std::get<std::string>(who);
  // An empty playerId asks for the caller's own data.
  const std::string target = r.playerId.empty() ? self : r.playerId;
  auto data = store_.getUserData(target);
  if (data.status == StoreStatus::NotFound)
    return bk::makeError(bk::Errc::PlayerNotFound, "no such player");
  if (!data.ok()) return storeError(data.status, "user data read");
  bk::UserDataResponse out{target, {}};
  // Another player's private records are left out without a word, so the caller cannot tell that
  // they exist. One's own data comes back whole, with isPublic showing which records others can
  // see.
  for (auto& [k, rec] : data.value)
    if (target == self || rec.isPublic)
      out.data[k] = bk::UserDataRecord{std::move(rec.value), rec.lastUpdated, rec.isPublic};
  return out;
}

// Checks an update by itself, without looking at what the player already has. The totals per
// player are passed to the store as limits by the handler.
std::optional<bk::Error> BackendService::checkUserDataUpdate(
    const bk::UpdateUserDataRequest& r) const {
  if (r.data.empty())
    return bk::makeError(bk::Errc::InvalidRequest, "data must hold at least one key");
  if (r.data.size() > settings_.maxKeysPerUpdate)
    return bk::makeError(
        bk::Errc::TooManyKeys,
        "at most " + std::to_string(settings_.maxKeysPerUpdate) + " keys per update");
  for (const auto& [k, v] : r.data) {
    if (k.empty()) return bk::makeError(bk::Errc::InvalidRequest, "empty key");
    // Must stay ahead of the messages and log lines that quote a key, so that none of them carries
    // control characters.
    if (rules::hasControlChars(k))
      return bk::makeError(bk::Errc::InvalidRequest, "key with control characters");
    if (k.size() > settings_.maxKeyBytes)
      return bk::makeError(bk::Errc::KeyTooLong,
                           "key longer than " + std::to_string(settings_.maxKeyBytes) + " bytes");
    // The key is cut to 64 bytes in the message, which keeps the answer short even if maxKeyBytes
    // is set high.
    if (v.size() > settings_.maxValueBytes)
      return bk::makeError(bk::Errc::ValueTooLong, "value of " + k.substr(0, 64) + " longer than " +
                                                       std::to_string(settings_.maxValueBytes) +
                                                       " bytes");
    // Opponents' screens show it next to the board.
    if (k == kPlayerNameKey && !rules::isPrintableName(v))
      return bk::makeError(bk::Errc::InvalidRequest,
                           "PlayerName must be printable: no control, formatting or invisible "
                           "characters");
  }
  return std::nullopt;
}

Outcome<bk::Empty> BackendService::handle(std::string_view ticket,
                                          const bk::UpdateUserDataRequest& r) {
  auto who = authenticate(ticket);
  if (auto* e = std::get_if<bk::Error>(&who)) return *e;
  // Has to run before the loop below, which writes the key to the log.
  if (auto e = checkUserDataUpdate(r)) return *e;
  // All keys are looked at before anything is written, so one server-kept key refuses the whole
  // request. With "a" and a server-kept key in one update, "a" is not stored either.
  for (const auto& [k, v] : r.data)
    if (isServerKeptKey(k)) {
      spdlog::warn("event=user_data_refused player={} key={}", std::get<std::string>(who), k);
      return bk::makeError(bk::Errc::Forbidden, k + " is kept by the server; nothing was written");
    }
  // Only the ticket's own player is ever written: there is no target field to abuse.
  const UserDataLimits limits{settings_.maxKeysPerPlayer, settings_.maxUserDataBytesPerPlayer};
  const StoreStatus s =
      store_.updateUserData(std::get<std::string>(who), r.data, r.isPublic, now_(), limits);
  // These limits concern the player's stored total, unlike those in checkUserDataUpdate, so an
  // update that is small in itself can still end here.
  if (s == StoreStatus::LimitExceeded)
    return bk::makeError(bk::Errc::TooManyKeys, "a player keeps at most " +
                                                    std::to_string(limits.maxKeys) + " keys and " +
                                                    std::to_string(limits.maxBytes) +
                                                    " bytes of data; nothing was written");
  if (s != StoreStatus::Ok) return storeError(s, "user data update");
  return bk::Empty{};
}

Outcome<bk::FriendsResponse> BackendService::handle(std::string_view ticket,
                                                    const bk::GetFriendsRequest&) {
  auto who = authenticate(ticket);
  if (auto* e = std::get_if<bk::Error>(&who)) return *e;
  auto ids = store_.friendsOf(std::get<std::string>(who));
  if (!ids.ok()) return storeError(ids.status, "friends list");
  bk::FriendsResponse out;
  // Each friend costs one account lookup: a list of 50 means 51 store reads besides the session
  // lookup.
  for (const auto& id : ids.value) {
    auto account = store_.findAccount(id);
    // A friend whose account cannot be read is still listed, with the id in place of the name, so
    // one failed lookup does not cost the player the whole list.
    out.friends.push_back({id, account.ok() ? account.value.displayName : id});
  }
  return out;
}

Outcome<bk::Empty> BackendService::handle(std::string_view ticket, const bk::AddFriendRequest& r) {
  auto who = authenticate(ticket);
  if (auto* e = std::get_if<bk::Error>(&who)) return *e;
  const std::string& self = std::get<std::string>(who);
  if (r.playerId == self) return bk::makeError(bk::Errc::InvalidRequest, "cannot befriend oneself");
  auto list = store_.friendsOf(self);
  if (!list.ok()) return storeError(list.status, "friends list");
  // Adding a friend twice succeeds without a write and without calling the observer. The test
  // stands before the limit, so a player with a full list can repeat a request and still get
  // success.
  if (std::find(list.value.begin(), list.value.end(), r.playerId) != list.value.end())
    return bk::Empty{};
  // With maxFriends at 100, a list of 99 may take one more and a list of 100 may not.
  if (list.value.size() >= settings_.maxFriends)
    return bk::makeError(bk::Errc::InvalidRequest,
                         "at most " + std::to_string(settings_.maxFriends) + " friends");
  const StoreStatus s = store_.addFriend(self, r.playerId);
  if (s == StoreStatus::NotFound) return bk::makeError(bk::Errc::PlayerNotFound, "no such player");
  if (s != StoreStatus::Ok) return storeError(s, "add friend");
  // Must follow the write, because friendsChanged reads the list again from the store.
  friendsChanged(self);
  return bk::Empty{};
}

Outcome<bk::Empty> BackendService::handle(std::string_view ticket,
                                          const bk::RemoveFriendRequest& r) {
  auto who = authenticate(ticket);
  if (auto* e = std::get_if<bk::Error>(&who)) return *e;
  const std::string& self = std::get<std::string>(who);
  if (r.playerId == self) return bk::makeError(bk::Errc::InvalidRequest, "cannot unfriend oneself");
  // Looked up first so that an id belonging to nobody gets PlayerNotFound, apart from whatever
  // removeFriend reports about an existing player.
  if (auto other = store_.findAccount(r.playerId); !other.ok()) {
    if (other.status == StoreStatus::NotFound)
      return bk::makeError(bk::Errc::PlayerNotFound, "no such player");
    return storeError(other.status, "friend lookup");
  }
  if (auto s = store_.removeFriend(self, r.playerId); s != StoreStatus::Ok)
    return storeError(s, "remove friend");
  // Called after each removal the store reports as Ok, and again for the caller's list alone.
  friendsChanged(std::get<std::string>(who));
  return bk::Empty{};
}

// Returns a bare list without a status. A failed read shows up in the log only, so code that must
// tell it from an empty list has to ask the store itself.
std::vector<std::string> BackendService::friendIds(const std::string& playerId) {
  auto ids = store_.friendsOf(playerId);
  if (!ids.ok()) spdlog::warn("backend: friends of a player unreadable ({})", describe(ids.status));
  return ids.value;
}

// There is room for one observer: a second call replaces the first, and an empty function turns
// the notices off.
void BackendService::onFriendsChanged(FriendsObserver observer) {
  friendsObserver_ = std::move(observer);
}

// Hands over the complete current list, not the difference, so the observer can replace what it
// holds. Without an observer the store is not read. The call is direct, so the request waits until
// the observer returns.
void BackendService::friendsChanged(const std::string& playerId) {
  if (friendsObserver_) friendsObserver_(playerId, friendIds(playerId));
}

Outcome<bk::RealtimeTokenResponse> BackendService::handle(std::string_view ticket,
                                                          const bk::GetRealtimeTokenRequest& r) {
  auto who = authenticate(ticket);
  if (auto* e = std::get_if<bk::Error>(&who)) return *e;
  const auto& allowed = settings_.realtimeAppIds;
  // An empty list of allowed ids accepts any id of 1 to 64 bytes; otherwise the id must be on the
  // list exactly as written.
  if (r.appId.empty() || r.appId.size() > 64 ||
      (!allowed.empty() && std::find(allowed.begin(), allowed.end(), r.appId) == allowed.end()))
    return bk::makeError(bk::Errc::InvalidAppId, "unknown application id");
  const std::string& player = std::get<std::string>(who);
  auto account = store_.findAccount(player);
  // Here even NotFound counts as a storage failure, because a valid session has just named this
  // player. The account is read for its tokenEpoch, which is signed into the token so that it can
  // be compared with epochs raised later by a logout or a password reset.
  if (!account.ok()) return storeError(account.status, "token epoch");
  const std::int64_t expiresAt = now_() + settings_.realtimeTokenTtlSeconds;
  coins_.publishBalance(player);  // before the player can reach a table
  return bk::RealtimeTokenResponse{
      tokens_.sign({player, r.appId, expiresAt, account.value.tokenEpoch}), expiresAt};
}

Outcome<bk::DevSocialTokenResponse> BackendService::handle(std::string_view,
                                                           const bk::DevSocialTokenRequest& r) {
  // With no secret configured the route answers with the same code routeBackend uses for an
  // unknown path.
  if (settings_.devSocialSecret.empty())
    return bk::makeError(bk::Errc::RouteNotFound, "development social provider is off");
  if (r.subject.empty() || r.subject.size() > 128 || r.name.size() > 128)
    return bk::makeError(bk::Errc::InvalidRequest,
                         "subject must be 1 to 128 bytes, name at most 128");
  constexpr std::int64_t kDevTokenTtl = 3600;
  return bk::DevSocialTokenResponse{
      makeDevSocialToken(settings_.devSocialSecret, r.subject, r.name, now_() + kDevTokenTtl)};
}

Outcome<bk::Empty> BackendService::handle(std::string_view, const bk::ResetPasswordRequest& r) {
  // Comes before redeem, so a password that does not meet the rules is turned away without
  // touching the recovery code.
  if (auto e = checkEmailAndPassword(foldEmail(r.email), r.newPassword)) return *e;
  // An unknown e-mail has no code: it gets the wrong code's answer, which names no account.
  const auto wrongCode =
      bk::makeError(bk::Errc::InvalidCredentials, "wrong or expired recovery code");
  auto account = findEmail(r.email);
  const std::int64_t now = now_();
  // The length test spares redeem an oversized code. The key is storedAs, the same one
  // sendRecoveryMail issued the code under.
  if (r.code.size() > 64 || !recovery_.redeem(account.storedAs, r.code, now)) return wrongCode;
  // Hashed only after the code was accepted, so wrong guesses do not cost a hash.
  auto hash = hasher_.hash(r.newPassword);
  if (!hash) return bk::makeError(bk::Errc::ServiceUnavailable, "password hashing failed");
  const StoreStatus s = store_.setPasswordHash(account.storedAs, *hash, now);
  // A code was issued, yet the store no longer has an account under this address; the answer is
  // the one for a wrong code.
  if (s == StoreStatus::NotFound) return wrongCode;
  if (s != StoreStatus::Ok) return storeError(s, "password reset");
  // setPasswordHash returns a status and no epoch, so the account is read again to learn the
  // current one. The password has already changed by now, which is why a failed read is logged and
  // does not fail the request.
  if (auto changed = store_.findAccount(account.found.value.playerId); changed.ok())
    raiseEpoch(TokenEpoch{changed.value.playerId, changed.value.tokenEpoch, now});
  else
    spdlog::error("backend: token epoch after a password reset could not be read: {}",
                  describe(changed.status));
  return bk::Empty{};
}

// ---- coins ----
template <class Response, class Fn>
Outcome<Response> withPlayer(BackendService& backend, std::string_view ticket, Fn fn) {
  // The common frame of the coin handlers: ticket to player id, then fn, whose error or Response
  // is repacked into the Outcome. fn does not run when authentication fails.
  auto who = backend.authenticate(ticket);
  if (auto* e = std::get_if<bk::Error>(&who)) return *e;
  auto out = fn(std::get<std::string>(who));
  if (auto* e = std::get_if<bk::Error>(&out)) return *e;
  return std::get<Response>(out);
}

Outcome<bk::CoinsResponse> BackendService::handle(std::string_view ticket,
                                                  const bk::InitialCoinsRequest&) {
  // Calls the same coins_.initial as createAccount, which gives a client a way to ask again if the
  // grant failed there.
  return withPlayer<bk::CoinsResponse>(*this, ticket,
                                       [&](const std::string& p) { return coins_.initial(p); });
}

Outcome<bk::WheelSpinResponse> BackendService::handle(std::string_view ticket,
                                                      const bk::WheelSpinRequest& r) {
  // Capturing by reference is sound because withPlayer calls the lambda before it returns and does
  // not keep it. The other coin handlers do the same.
  return withPlayer<bk::WheelSpinResponse>(
      *this, ticket, [&](const std::string& p) { return coins_.spinWheel(p, r); });
}

Outcome<bk::AdvertTicketResponse> BackendService::handle(std::string_view ticket,
                                                         const bk::AdvertTicketRequest& r) {
  return withPlayer<bk::AdvertTicketResponse>(
      *this, ticket, [&](const std::string& p) { return coins_.advertTicket(p, r); });
}

Outcome<bk::CoinsResponse> BackendService::handle(std::string_view ticket,
                                                  const bk::AdvertRewardRequest& r) {
  return withPlayer<bk::CoinsResponse>(
      *this, ticket, [&](const std::string& p) { return coins_.advertReward(p, r); });
}

Outcome<bk::PackPurchaseResponse> BackendService::handle(std::string_view ticket,
                                                         const bk::PackPurchaseRequest& r) {
  return withPlayer<bk::PackPurchaseResponse>(
      *this, ticket, [&](const std::string& p) { return coins_.buyPack(p, r); });
}

Outcome<bk::CoinsResponse> BackendService::handle(std::string_view ticket,
                                                  const bk::NamePhraseRequest& r) {
  return withPlayer<bk::CoinsResponse>(
      *this, ticket, [&](const std::string& p) { return coins_.namePhrase(p, r); });
}

// ---- match records ----
bool BackendService::keepMatch(const MatchRecord& record) {
  // Done first and regardless of the store's answer, so what coins_ holds for this match is let go
  // even when the record cannot be kept.
  coins_.forgetMatch(record.matchId);
  StoredMatch m{record.matchId, record.startedAt, record.members, toJsonText(record)};
  // The second argument is a cut-off time for old records: with matchRecordSeconds at 86400 and a
  // clock at 100000 it is 13600. The age limit is thus applied along with each new match and needs
  // no timer here.
  const StoreStatus s = store_.putMatch(m, now_() - settings_.matchRecordSeconds);
  if (s != StoreStatus::Ok)
    spdlog::error("backend: match record {} not kept: {}", record.matchId, describe(s));
  // The caller learns from false that the record was not stored; nothing here tries again.
  return s == StoreStatus::Ok;
}

Outcome<bk::MatchRecordsResponse> BackendService::handle(std::string_view ticket,
                                                         const bk::MatchRecordsRequest& r) {
  auto who = authenticate(ticket);
  if (auto* e = std::get_if<bk::Error>(&who)) return *e;
  const auto most = static_cast<std::int64_t>(settings_.maxMatchRecordsFetched);
  // Compared as signed numbers before the cast to size_t below, so a limit of -1 is refused
  // instead of turning into a huge count.
  if (r.limit < 1 || r.limit > most)
    return bk::makeError(bk::Errc::InvalidRequest, "limit must be 1 to " + std::to_string(most));
  const auto limit = static_cast<std::size_t>(r.limit);
  auto found = store_.matchesOf(std::get<std::string>(who), limit);
  if (!found.ok()) return storeError(found.status, "match records");
  bk::MatchRecordsResponse out;
  std::size_t bytes = 0;
  for (auto& m : found.value) {
    bytes += m.record.size();
    // Caps the size of the answer as well as the number of records. With a cap of 1000 and records
    // of 400, 500 and 300 bytes, the sum runs 400, 900, 1200, and the first two are returned. The
    // first record goes out even if it exceeds the cap alone, so a player who has matches does not
    // get an empty list.
    if (!out.records.empty() && bytes > settings_.maxMatchRecordBytesFetched) break;
    out.records.push_back(std::move(m.record));
  }
  return out;
}

}  // namespace zx::server
