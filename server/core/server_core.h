#pragma once
// Everything of the server that is not sockets: rooms, chat and backend sharing one token
// signer. server/net owns one ServerCore and serialises every call into it (connection.h);
// the harness owns one per simulated server.

#include <memory>
#include <optional>
#include <string>

#include "server/core/account_store.h"
#include "server/core/backend_service.h"
#include "server/core/balance_board.h"
#include "server/core/chat_hub.h"
#include "server/core/connection.h"
#include "server/core/mailer.h"
#include "server/core/realtime_token.h"
#include "server/core/room_service.h"
#include "server/core/settings.h"
#include "server/core/social.h"

namespace zx::server {

// A description of what is wrong with the settings (e.g. token secret shorter than 32 bytes),
// or nullopt. Call before constructing ServerCore.
std::optional<std::string> checkSettings(const CoreSettings& settings);

class ServerCore {
 public:
  // `store` and `mailer` must outlive the core. `social` null: DevSocialProvider when
  // settings.accounts.devSocialSecret is set, else none.
  ServerCore(CoreSettings settings, AccountStore& store, Mailer& mailer, NowFn now = systemNow(),
             std::unique_ptr<SocialIdentityProvider> social = nullptr);

  RoomService& rooms() { return rooms_; }
  ChatHub& chat() { return chat_; }
  BackendService& backend() { return backend_; }
  const TokenSigner& tokens() const { return tokens_; }
  // What the rooms seat players by; the backend writes it.
  BalanceBoard& balances() { return balances_; }
  // The ends of players' realtime tokens that Connect checks; the backend raises them.
  TokenEpochs& epochs() { return epochs_; }

 private:
  TokenEpochs epochs_;     // before the signer that reads it
  BalanceBoard balances_;  // before the rooms that read it
  TokenSigner tokens_;
  std::unique_ptr<SocialIdentityProvider> social_;
  RoomService rooms_;
  ChatHub chat_;
  BackendService backend_;
};

}  // namespace zx::server
