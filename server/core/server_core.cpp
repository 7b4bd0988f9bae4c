/*
 * Checks the settings and joins rooms, chat and backend into one object. Friend lists flow from
 * the backend to the chat, balances from the coins through the shared board to the rooms, and
 * match results from the rooms back to the backend. The constructor does not validate, so
 * checkSettings has to come first. The callbacks hold this, so the core must stay at one address.
 */
#include "server/core/server_core.h"

namespace zx::server {

namespace {
std::unique_ptr<SocialIdentityProvider> defaultSocial(
    const CoreSettings& s, const NowFn& now, std::unique_ptr<SocialIdentityProvider> given) {
  // A provider passed in wins even when a development secret is set.
  if (given) return given;
  if (s.accounts.devSocialSecret.empty()) return nullptr;
  return std::make_unique<DevSocialProvider>(s.accounts.devSocialSecret, now);
}
}  // namespace

std::optional<std::string> checkSettings(const CoreSettings& s) {
  if (s.realtime.tokenSecret.size() < 32)
    return "the realtime token secret must be at least 32 bytes";
  if (!s.accounts.devSocialSecret.empty() && s.accounts.devSocialSecret.size() < 16)
    return "the development social secret must be at least 16 bytes";
  if (s.realtime.maxRoomMembers == 0) return "the room member cap must be at least 1";
  if (s.realtime.roomListChunk == 0) return "the room list chunk must be at least 1";
  // The negated comparison also refuses NaN, for which every ordering test is false; a plain "< 0"
  // would let it through.
  if (!(s.realtime.rejoinGraceSeconds >= 0) || s.realtime.rejoinGraceSeconds > 86400)
    return "the rejoin grace period must be 0 to 86400 seconds";
  return std::nullopt;
}

// Members are built in the order the class declares them, not the order listed here. The signer
// and backend take the address of epochs_, and the backend a raw pointer from social_, so both
// owners must stay declared ahead of their users.
ServerCore::ServerCore(CoreSettings settings, AccountStore& store, Mailer& mailer, NowFn now,
                       std::unique_ptr<SocialIdentityProvider> social)
    : balances_(now, settings.accounts.realtimeTokenTtlSeconds),
      tokens_(settings.realtime.tokenSecret, &epochs_),
      social_(defaultSocial(settings, now, std::move(social))),
      rooms_(tokens_, settings.realtime, now),
      chat_(tokens_, settings.realtime, now),
      backend_(store, social_.get(), mailer, tokens_, settings.accounts, now, &epochs_) {
  // Everything on one thread by default; server/net replaces both with hand-overs between
  // the chat's thread and the backend's.
  chat_.onFriendsNeeded(
      [this](const std::string& userId) { chat_.setFriends(userId, backend_.friendIds(userId)); });
  backend_.onFriendsChanged([this](const std::string& userId, std::vector<std::string> friends) {
    chat_.setFriends(userId, std::move(friends));
  });
  backend_.coins().tellBalances(&balances_);
  rooms_.seatOnlyPayers(balances_);
  rooms_.observeMatches(
      MatchObserver{[this](const MatchSettlement& m) { backend_.coins().chargeStake(m); },
                    [this](const MatchSettlement& m) { backend_.coins().payPrizes(m); },
                    [this](const MatchRecord& m) { backend_.keepMatch(m); }});
}

}  // namespace zx::server
