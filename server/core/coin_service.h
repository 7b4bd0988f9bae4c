#pragma once
// The coins, kept by the server. A player's balance (the user-data value "Coins"), their pack
// lists and the wheel's last free time change only through these operations, each one store
// transaction with a ledger row (AccountStore::bookCoins); clients cannot write them with a
// user-data merge. Prices, prizes and the wheel's sectors are rules/economy_tables.h.
//
// Called on the backend's thread only, like BackendService, which owns it.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "protocol/backend_messages.h"
#include "rules/table_key.h"
#include "server/core/account_store.h"
#include "server/core/balance_board.h"
#include "server/core/connection.h"
#include "server/core/settings.h"

namespace zx::server {

namespace bk = protocol::backend;

// User-data keys only the server writes: the coins, the pack lists, the wheel's time and the
// statistics of matches (games played, wins, earnings).
bool isServerKeptKey(const std::string& key);

// The places of a match the referee followed, for its stake and prizes.
struct MatchSettlement {
  std::string matchId;
  std::int64_t stake = 0;
  int players = 0;                  // seats at the table, bots included
  std::vector<std::string> humans;  // charged the stake
  // Players by place, first place first; "" for a bot (paid nothing).
  std::vector<std::string> byPlace;
  // Where a first place's win counts.
  rules::TableKey::Kind kind = rules::TableKey::Kind::TwoPlayer;
};

class CoinService {
 public:
  template <class T>
  using Outcome = std::variant<T, bk::Error>;

  CoinService(AccountStore& store, EconomySettings settings, NowFn now);

  // A new account's coins (more for one made by social login); booked once per account.
  Outcome<bk::CoinsResponse> initial(const std::string& player);
  // The balance now.
  Outcome<bk::CoinsResponse> balance(const std::string& player);
  Outcome<bk::WheelSpinResponse> spinWheel(const std::string& player,
                                           const bk::WheelSpinRequest& r);
  Outcome<bk::AdvertTicketResponse> advertTicket(const std::string& player,
                                                 const bk::AdvertTicketRequest& r);
  Outcome<bk::CoinsResponse> advertReward(const std::string& player,
                                          const bk::AdvertRewardRequest& r);
  Outcome<bk::PackPurchaseResponse> buyPack(const std::string& player,
                                            const bk::PackPurchaseRequest& r);
  Outcome<bk::CoinsResponse> namePhrase(const std::string& player, const bk::NamePhraseRequest& r);
  // The link reward, once per social identity (`identity` names it); the balance after.
  Outcome<bk::CoinsResponse> linkReward(const std::string& player, const std::string& identity);

  // Every balance booked from now on, and those `publishBalance` reads, go to `board`.
  void tellBalances(BalanceBoard* board) { board_ = board; }
  void publishBalance(const std::string& player);

  // The stake of every human member, once per match. False when the store failed.
  bool chargeStake(const MatchSettlement& match);
  // First and second prize by the places the referee saw, once per match, to players whose
  // stake was charged. False when the store failed; it may be called again then.
  bool payPrizes(const MatchSettlement& match);
  // A match's record was kept: no prize follows any more (an abandoned room).
  void forgetMatch(const std::string& matchId);

 private:
  struct Ticket {
    std::string player, kind, nonce;
    std::int64_t issuedAt = 0;
  };
  std::optional<Ticket> openTicket(const std::string& text, bk::Error& why) const;
  Outcome<std::int64_t> book(std::vector<CoinEntry> entries, const char* what);
  std::int64_t ticks(std::int64_t unixSeconds) const;

  AccountStore& store_;
  BalanceBoard* board_ = nullptr;
  EconomySettings settings_;
  NowFn now_;
  std::string ticketKey_;
  // Player -> their newest ticket: the only one that may pay.
  struct NewestTicket {
    std::string nonce;
    std::int64_t issuedAt = 0;
  };
  std::unordered_map<std::string, NewestTicket> openTickets_;
  static constexpr int kTicketsPerSweep = 1024;
  int ticketsSinceSweep_ = 0;
  void forgetExpiredTickets(std::int64_t now);
  // When each player's recent paid and video spins were made, within one free-spin period: the
  // server, not the device, keeps the wheel's allowances.
  struct RecentSpins {
    std::vector<std::int64_t> paid, video;
  };
  // Nullopt when `mode` ("paid" or "advert") may spin once more now.
  std::optional<bk::Error> spinAllowanceSpent(const std::string& player, const std::string& mode);
  void noteSpin(const std::string& player, const std::string& mode);
  // Unix seconds just before the player's last free or video spin; 0 when none is known.
  std::int64_t periodStart(const std::string& player);
  std::unordered_map<std::string, RecentSpins> recentSpins_;
  // Matches started and not yet paid: who paid the stake.
  std::unordered_map<std::string, std::set<std::string>> charged_;
};

}  // namespace zx::server
