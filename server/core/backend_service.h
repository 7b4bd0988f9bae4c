#pragma once
// The game backend's operations, one `handle` per request type of protocol/backend_messages.h.
// server/net reaches it through routeBackend() (backend_router.h); the in-memory transport of
// the harness may call `handle` directly. `ticket` is the bearer session ticket; it is ignored
// by the login, register, recovery and dev-token requests and checked by every other one
// (NotAuthenticated when unknown, SessionExpired when past its time).
// Single-threaded like the rest of the core (see connection.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/backend_messages.h"
#include "server/core/account_store.h"
#include "server/core/coin_service.h"
#include "server/core/match_record.h"
#include "server/core/connection.h"
#include "server/core/credentials.h"
#include "server/core/mailer.h"
#include "server/core/realtime_token.h"
#include "server/core/recovery_codes.h"
#include "server/core/settings.h"
#include "server/core/social.h"
#include "server/core/token_epochs.h"

namespace zx::server {

namespace bk = protocol::backend;

template <class T>
using Outcome = std::variant<T, bk::Error>;

class BackendService {
 public:
  // `social` may be null: social login and link then answer InvalidSocialToken. `epochs`
  // (may be null) is what `tokens` checks; logout and password resets raise it.
  BackendService(AccountStore& store, SocialIdentityProvider* social, Mailer& mailer,
                 const TokenSigner& tokens, AccountSettings settings, NowFn now,
                 TokenEpochs* epochs = nullptr);

  Outcome<bk::LoginResponse> handle(std::string_view ticket, const bk::LoginWithCustomIdRequest& r);
  Outcome<bk::LoginResponse> handle(std::string_view ticket, const bk::RegisterRequest& r);
  Outcome<bk::LoginResponse> handle(std::string_view ticket, const bk::LoginWithEmailRequest& r);
  Outcome<bk::LoginResponse> handle(std::string_view ticket, const bk::LoginWithSocialRequest& r);
  Outcome<bk::Empty> handle(std::string_view ticket, const bk::SendRecoveryEmailRequest& r);
  Outcome<bk::LinkSocialResponse> handle(std::string_view ticket, const bk::LinkSocialRequest& r);
  Outcome<bk::Empty> handle(std::string_view ticket, const bk::UpdateDisplayNameRequest& r);
  Outcome<bk::UserDataResponse> handle(std::string_view ticket, const bk::GetUserDataRequest& r);
  Outcome<bk::Empty> handle(std::string_view ticket, const bk::UpdateUserDataRequest& r);
  Outcome<bk::FriendsResponse> handle(std::string_view ticket, const bk::GetFriendsRequest& r);
  Outcome<bk::Empty> handle(std::string_view ticket, const bk::AddFriendRequest& r);
  Outcome<bk::Empty> handle(std::string_view ticket, const bk::RemoveFriendRequest& r);
  Outcome<bk::RealtimeTokenResponse> handle(std::string_view ticket,
                                            const bk::GetRealtimeTokenRequest& r);
  Outcome<bk::DevSocialTokenResponse> handle(std::string_view ticket,
                                             const bk::DevSocialTokenRequest& r);
  Outcome<bk::Empty> handle(std::string_view ticket, const bk::ResetPasswordRequest& r);
  Outcome<bk::Empty> handle(std::string_view ticket, const bk::LogoutRequest& r);
  Outcome<bk::CoinsResponse> handle(std::string_view ticket, const bk::InitialCoinsRequest& r);
  Outcome<bk::WheelSpinResponse> handle(std::string_view ticket, const bk::WheelSpinRequest& r);
  Outcome<bk::AdvertTicketResponse> handle(std::string_view ticket,
                                           const bk::AdvertTicketRequest& r);
  Outcome<bk::CoinsResponse> handle(std::string_view ticket, const bk::AdvertRewardRequest& r);
  Outcome<bk::PackPurchaseResponse> handle(std::string_view ticket,
                                           const bk::PackPurchaseRequest& r);
  Outcome<bk::CoinsResponse> handle(std::string_view ticket, const bk::NamePhraseRequest& r);
  Outcome<bk::MatchRecordsResponse> handle(std::string_view ticket,
                                           const bk::MatchRecordsRequest& r);
  // The coins of matches the referee followed (stake and prizes).
  CoinService& coins() { return coins_; }
  // Keeps a refereed match's record (and drops those past the retention). False when the
  // store failed.
  bool keepMatch(const MatchRecord& record);

  // The player id a ticket belongs to.
  Outcome<std::string> authenticate(std::string_view ticket);
  // A player's friends list (empty when unreadable: nobody then sees its presence).
  std::vector<std::string> friendIds(const std::string& playerId);
  // Called with the whole list after every change of a player's friends list.
  using FriendsObserver =
      std::function<void(const std::string& playerId, std::vector<std::string> friends)>;
  void onFriendsChanged(FriendsObserver observer);
  const AccountSettings& settings() const { return settings_; }
  // Password hashes checked so far.
  std::uint64_t passwordChecks() const { return hasher_.checks(); }

 private:
  Outcome<bk::LoginResponse> startSession(const std::string& playerId, bool newlyCreated);
  Outcome<std::string> createAccount(NewAccount account);
  std::optional<bk::Error> checkUserDataUpdate(const bk::UpdateUserDataRequest& r) const;
  std::optional<bk::Error> checkEmailAndPassword(const std::string& email,
                                                 const std::string& password) const;
  std::variant<SocialIdentity, bk::Error> socialIdentity(const std::string& accessToken);
  void friendsChanged(const std::string& playerId);
  // The credential of an e-mail as typed, and the spelling it is stored under.
  struct EmailAccount {
    StoreResult<EmailCredential> found;
    std::string storedAs;
  };
  EmailAccount findEmail(const std::string& typed);
  Outcome<bk::Empty> sendRecoveryMail(const std::string& email, bool accountExists);
  std::optional<bk::Error> checkDisplayName(const std::string& self, const std::string& name);
  void raiseEpoch(const TokenEpoch& epoch);

  AccountStore& store_;
  SocialIdentityProvider* social_;
  Mailer& mailer_;
  const TokenSigner& tokens_;
  AccountSettings settings_;
  NowFn now_;
  TokenEpochs* epochs_;
  std::uint64_t epochsRaised_ = 0;
  PasswordHasher hasher_;
  std::string dummyHash_;  // checked for unknown e-mails, so a login takes as long either way
  RecoveryCodes recovery_;
  std::uint64_t logins_ = 0;
  FriendsObserver friendsObserver_;
  CoinService coins_;
};

}  // namespace zx::server
