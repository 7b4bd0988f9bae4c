// The coins kept by the server: each operation books once, at the server's prices, and the
// ledger always sums to the balance. Run over every store.
#include "server/core/coin_service.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "rules/economy_tables.h"
#include "server/core/memory_store.h"
#include "server/store/sqlite_store.h"
#include "tests/store/throwaway_postgres.h"

namespace zx::server {
namespace {

namespace fs = std::filesystem;

enum class Kind { Memory, Sqlite, Postgres };

// Runs a CoinService over a new store with four accounts. Tests control time by changing clock_
// and the wheel by changing drawn_; the service reads both through callbacks, so a change counts
// from the next call on.
class CoinServiceTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == Kind::Postgres) {
      testing::ThrowawayPostgres* pg = nullptr;
      ZX_SHARED_POSTGRES_OR_SKIP(pg);
      auto opened = testing::openInFreshSchema(*pg);
      if (auto* e = std::get_if<std::string>(&opened)) FAIL() << *e;
      store_ = std::move(std::get<std::unique_ptr<AccountStore>>(opened));
    } else if (GetParam() == Kind::Sqlite) {
      // The path depends on the process id alone, so the tests of one process reuse it one after
      // another. TearDown has to remove it, or the next test would find the accounts already
      // there.
      dir_ = fs::temp_directory_path() / ("zx-coins-" + std::to_string(::getpid()));
      fs::create_directories(dir_);
      auto opened = openSqliteStore((dir_ / "coins.db").string());
      ASSERT_TRUE(std::holds_alternative<std::unique_ptr<AccountStore>>(opened));
      store_ = std::move(std::get<std::unique_ptr<AccountStore>>(opened));
    } else {
      store_ = std::make_unique<InMemoryAccountStore>();
    }
    for (const char* id : {"P1", "P2", "P3", "P4"}) {
      NewAccount a;
      a.playerId = id;
      a.customId = std::string("c-") + id;
      ASSERT_EQ(store_->createAccount(a), StoreStatus::Ok);
    }
    // Short, round periods that the tests count with: an advert takes 15 seconds and the free spin
    // returns after 100.
    EconomySettings s;
    s.advertSeconds = 15;
    s.wheelFreePeriodSeconds = 100;
    s.namePhrase = "let me rich";
    // Ignores the upper bound and returns the lower one plus drawn_, so the test decides the
    // result and has to keep it in range.
    s.draw = [this](int lo, int) { return lo + drawn_; };
    coins_ = std::make_unique<CoinService>(*store_, s, [this] { return clock_; });
  }
  void TearDown() override {
    // The service holds a reference to the store and goes first; the store then closes its file
    // before the directory is removed. dir_ stays empty for the other two kinds.
    coins_.reset();
    store_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // An error answer makes std::get throw, which fails the test instead of passing as a balance of
  // zero.
  std::int64_t balance(const std::string& p) {
    return std::get<bk::CoinsResponse>(coins_->balance(p)).coins;
  }
  // The player's user-data values of `keys`, "-" for a missing one, joined by " ".
  std::string values(const std::string& p, std::initializer_list<const char*> keys) {
    auto data = store_->getUserData(p).value;
    std::string out;
    for (const char* k : keys) {
      auto it = data.find(k);
      out += (out.empty() ? "" : " ") + (it == data.end() ? std::string("-") : it->second.value);
    }
    return out;
  }
  // The ledger of every player sums to their balance.
  void expectLedgerSums() {
    // Compares the rows in the store with the balance the service reports. Players who never
    // received coins are included and have to come out as 0 on both sides.
    for (const char* p : {"P1", "P2", "P3", "P4"}) {
      std::int64_t sum = 0;
      for (const auto& row : store_->ledgerOf(p).value) sum += row.amount;
      EXPECT_EQ(sum, balance(p)) << p;
    }
  }
  template <class T>
  static bk::Errc code(const CoinService::Outcome<T>& o) {
    return std::holds_alternative<bk::Error>(o) ? std::get<bk::Error>(o).code
                                                : bk::Errc::InvalidRequest;
  }

  fs::path dir_;
  std::unique_ptr<AccountStore> store_;
  std::unique_ptr<CoinService> coins_;
  std::int64_t clock_ = 1'800'000'000;
  int drawn_ = 0;
};

TEST_P(CoinServiceTest, StartingCoinsComeOncePerAccount) {
  EXPECT_EQ(std::get<bk::CoinsResponse>(coins_->initial("P1")).coins, 5000);
  // The repeated call answers with the current balance and books nothing, which the single ledger
  // row below confirms. P2 gets 20000 because a social identity was linked beforehand.
  EXPECT_EQ(std::get<bk::CoinsResponse>(coins_->initial("P1")).coins, 5000);
  ASSERT_EQ(store_->linkSocial("P2", "dev", "s2", false), StoreStatus::Ok);
  EXPECT_EQ(std::get<bk::CoinsResponse>(coins_->initial("P2")).coins, 20000);
  EXPECT_EQ(store_->ledgerOf("P1").value.size(), 1u);
  expectLedgerSums();
}

TEST_P(CoinServiceTest, TheWheelDrawsOnTheServerAndTheFreeSpinWaitsForItsPeriod) {
  coins_->initial("P1");
  drawn_ = 0;  // r = 1: the first sector
  auto first = coins_->spinWheel("P1", {"free", ""});
  ASSERT_TRUE(std::holds_alternative<bk::WheelSpinResponse>(first))
      << "a new account's first visit finds its free spin";
  auto spin = std::get<bk::WheelSpinResponse>(first);
  EXPECT_EQ(spin.sector, 0);
  EXPECT_EQ(spin.coins, 5000 + rules::kWheelSectors[0].coins);
  EXPECT_EQ(code(coins_->spinWheel("P1", {"free", ""})), bk::Errc::Forbidden);
  // Exactly one period later the free spin is available again, so the bound is inclusive.
  clock_ += 100;
  // The draw starts at 1, so r = 1 + (total - 2) = total - 1.
  drawn_ = rules::wheelTotalWeight() - 2;  // r = total - 1: the last sector
  spin = std::get<bk::WheelSpinResponse>(coins_->spinWheel("P1", {"free", ""}));
  EXPECT_EQ(spin.sector, static_cast<int>(rules::kWheelSectors.size()) - 1);
  spin = std::get<bk::WheelSpinResponse>(coins_->spinWheel("P1", {"paid", ""}));
  // The free spin was taken at this same clock value, so the full 100 seconds remain; the paid
  // spin must not restart or shorten them.
  EXPECT_EQ(spin.secondsToFreeSpin, 100) << "a paid spin leaves the free period as it was";
  // P3 was never given its starting coins and cannot pay.
  EXPECT_EQ(code(coins_->spinWheel("P3", {"paid", ""})), bk::Errc::NotEnoughCoins);
  EXPECT_EQ(code(coins_->spinWheel("P1", {"lucky", ""})), bk::Errc::InvalidRequest);
  expectLedgerSums();
}

TEST_P(CoinServiceTest, ARewardTicketPaysOnceAfterTheAdvertsLength) {
  coins_->initial("P1");
  const auto t = std::get<bk::AdvertTicketResponse>(coins_->advertTicket("P1", {"coins"}));
  EXPECT_EQ(t.redeemableAt, clock_ + 15);
  EXPECT_EQ(code(coins_->advertReward("P1", {t.ticket})), bk::Errc::Forbidden) << "too early";
  // The ticket becomes valid at exactly redeemableAt. The early try and the other player's try
  // must not use it up, because P1 redeems it next: 5000 + 200 = 5200.
  clock_ += 15;
  EXPECT_EQ(code(coins_->advertReward("P2", {t.ticket})), bk::Errc::InvalidRequest)
      << "another player's ticket";
  EXPECT_EQ(std::get<bk::CoinsResponse>(coins_->advertReward("P1", {t.ticket})).coins, 5200);
  EXPECT_EQ(code(coins_->advertReward("P1", {t.ticket})), bk::Errc::AlreadyUsed);
  std::string forged = t.ticket;
  // Picks a letter that differs from the one present, so the ticket is altered whatever it
  // contained.
  forged[5] = forged[5] == 'A' ? 'B' : 'A';
  EXPECT_EQ(code(coins_->advertReward("P1", {forged})), bk::Errc::InvalidRequest);
  // A ticket is bound to its purpose. The refused attempt to turn it into coins has to leave it
  // valid for the spin that follows.
  const auto spin = std::get<bk::AdvertTicketResponse>(coins_->advertTicket("P1", {"spin"}));
  clock_ += 15;
  EXPECT_EQ(code(coins_->advertReward("P1", {spin.ticket})), bk::Errc::InvalidRequest)
      << "a spin ticket pays a spin, not coins";
  EXPECT_TRUE(std::holds_alternative<bk::WheelSpinResponse>(
      coins_->spinWheel("P1", {"advert", spin.ticket})));
  EXPECT_EQ(code(coins_->spinWheel("P1", {"advert", spin.ticket})), bk::Errc::AlreadyUsed);
  expectLedgerSums();
}

TEST_P(CoinServiceTest, APlayerHoldsOneOpenTicketAtATime) {
  coins_->initial("P1");  // 5000
  std::vector<std::string> held;
  // Alternates between coin and spin tickets to show that a new ticket voids the previous one
  // whatever its purpose.
  for (int i = 0; i < 100; ++i)
    held.push_back(
        std::get<bk::AdvertTicketResponse>(coins_->advertTicket("P1", {i % 2 ? "spin" : "coins"}))
            .ticket);
  const auto last = std::get<bk::AdvertTicketResponse>(coins_->advertTicket("P1", {"coins"}));
  // By now every ticket is old enough, so a refusal below can only mean that the ticket was
  // replaced.
  clock_ += 15;
  for (const auto& t : held) {
    EXPECT_EQ(code(coins_->advertReward("P1", {t})), bk::Errc::Forbidden) << "replaced";
    EXPECT_EQ(code(coins_->spinWheel("P1", {"advert", t})), bk::Errc::Forbidden) << "replaced";
  }
  EXPECT_EQ(std::get<bk::CoinsResponse>(coins_->advertReward("P1", {last.ticket})).coins, 5200)
      << "only the newest pays";
  // A replaced ticket stays Forbidden, while the one that was paid answers AlreadyUsed; redeeming
  // the newest must not bring older ones back.
  for (const auto& t : held)
    EXPECT_EQ(code(coins_->advertReward("P1", {t})), bk::Errc::Forbidden)
        << "still void once the newest has paid";
  EXPECT_EQ(code(coins_->advertReward("P1", {last.ticket})), bk::Errc::AlreadyUsed);
  expectLedgerSums();
}

TEST_P(CoinServiceTest, PaidAndVideoSpinsKeepTheirAllowancePerPeriodOnTheServer) {
  coins_->initial("P1");  // 5000
  auto spins = [&](const char* mode) {
    return std::holds_alternative<bk::WheelSpinResponse>(coins_->spinWheel("P1", {mode, ""}));
  };
  // Each video spin needs a ticket of its own and moves the clock by the advert's 15 seconds.
  auto videoSpin = [&] {
    const auto t = std::get<bk::AdvertTicketResponse>(coins_->advertTicket("P1", {"spin"}));
    clock_ += 15;
    return coins_->spinWheel("P1", {"advert", t.ticket});
  };
  ASSERT_TRUE(spins("free"));
  // The paid spins start 50 seconds into the period. They are still refused at 99 and come back at
  // 100, so the period is counted from the free spin and not from the first paid one.
  clock_ += 50;
  for (int i = 0; i < rules::kWheelPaidSpinsPerPeriod; ++i) ASSERT_TRUE(spins("paid")) << i;
  EXPECT_EQ(code(coins_->spinWheel("P1", {"paid", ""})), bk::Errc::Forbidden);
  clock_ += 49;
  EXPECT_EQ(code(coins_->spinWheel("P1", {"paid", ""})), bk::Errc::Forbidden) << "same period";
  clock_ += 1;  // the wheel's next period starts with its free spin, paid spins with it
  ASSERT_TRUE(spins("free"));
  EXPECT_TRUE(spins("paid"));

  for (int i = 0; i < rules::kWheelVideoSpinsPerPeriod; ++i)
    ASSERT_TRUE(std::holds_alternative<bk::WheelSpinResponse>(videoSpin())) << i;
  // Taken after the last allowed video spin, so that the refused one can be shown to leave the
  // balance alone.
  const auto coinsAtLimit = balance("P1");
  EXPECT_EQ(code(videoSpin()), bk::Errc::Forbidden);
  EXPECT_EQ(balance("P1"), coinsAtLimit) << "a refused spin books nothing";
  clock_ += 100;
  EXPECT_TRUE(std::holds_alternative<bk::WheelSpinResponse>(videoSpin())) << "a period later";
  expectLedgerSums();
}

TEST_P(CoinServiceTest, PacksCostTheServersPriceAndAreBoughtOnce) {
  coins_->initial("P1");  // 5000
  // Pack 1 costs the whole 5000. The second purchase then answers AlreadyUsed although the balance
  // is 0, so ownership takes precedence over the price.
  auto bought = std::get<bk::PackPurchaseResponse>(coins_->buyPack("P1", {"chat", 1}));
  EXPECT_EQ(bought.coins, 0) << "exactly the price";
  EXPECT_EQ(bought.packs, ";'1'");
  EXPECT_EQ(code(coins_->buyPack("P1", {"chat", 1})), bk::Errc::AlreadyUsed);
  EXPECT_EQ(code(coins_->buyPack("P1", {"emoji", 0})), bk::Errc::NotEnoughCoins);
  // An index past the last emoji pack and an unknown kind of pack are both invalid requests, not
  // matters of money.
  EXPECT_EQ(code(coins_->buyPack("P1", {"emoji", 5})), bk::Errc::InvalidRequest);
  EXPECT_EQ(code(coins_->buyPack("P1", {"hats", 0})), bk::Errc::InvalidRequest);
  EXPECT_EQ(code(coins_->namePhrase("P1", {"wrong"})), bk::Errc::Forbidden);
  // The balance was 0 after the purchase, so the answer equals the reward itself.
  EXPECT_EQ(std::get<bk::CoinsResponse>(coins_->namePhrase("P1", {"let me rich"})).coins,
            rules::kNamePhraseCoins);
  expectLedgerSums();
}

TEST_P(CoinServiceTest, StakeAndPrizesOfAMatchLandOnceAndTheLinkRewardOncePerIdentity) {
  for (const char* p : {"P1", "P2", "P3", "P4"}) coins_->initial(p);
  // Stake 500, four seats, the players, then the finishing order. The empty name in second place
  // is a bot: its prize goes to nobody and does not move down to P1 in third place.
  MatchSettlement m{"m1",
                    500,
                    4,
                    {"P1", "P2", "P3", "P4"},
                    {"P3", "", "P1", "P2"},
                    rules::TableKey::Kind::FourPlayer};
  // Repeating a settlement has to report success and still book nothing, so that it can be sent
  // again after an unclear result.
  for (int twice = 0; twice < 2; ++twice) {
    EXPECT_TRUE(coins_->chargeStake(m));
    EXPECT_TRUE(coins_->payPrizes(m));
  }
  EXPECT_EQ(balance("P3"), 5000 - 500 + 1500);
  EXPECT_EQ(balance("P1"), 4500) << "second place went to a bot";
  EXPECT_EQ(balance("P4"), 4500);
  // The statistics come with the stake and the prizes, also once: games played, the wins at
  // this kind of table and the earnings.
  const auto stats = {"GamesPlayed", "FourPlayerWins", "TwoPlayerWins", "TotalEarnings"};
  // Earnings count the prize without subtracting the stake: 1500, although P3 gained only 1000.
  EXPECT_EQ(values("P3", stats), "1 1 0 1500");
  EXPECT_EQ(values("P1", stats), "1 0 0 0");
  EXPECT_EQ(values("P2", stats), "1 0 0 0");
  // A two-player table's win counts there; a private table's in neither.
  MatchSettlement two{"m2", 500, 2, {"P1", "P2"}, {"P1", "P2"}, rules::TableKey::Kind::TwoPlayer};
  MatchSettlement privateTable{"m3",         500,          2,
                               {"P1", "P2"}, {"P1", "P2"}, rules::TableKey::Kind::Private};
  for (const auto& match : {two, privateTable}) {
    EXPECT_TRUE(coins_->chargeStake(match));
    EXPECT_TRUE(coins_->payPrizes(match));
  }
  // P1 won both two-seat matches for 1000 each, hence 2000 in earnings. Only the one at the
  // TwoPlayer table counts as a win; the private one still counts as a game played.
  EXPECT_EQ(values("P1", stats), "3 0 1 2000");
  EXPECT_EQ(values("P2", stats), "3 0 0 0");
  // P4 stands at 4500 after one stake, and the link reward of 15000 makes 19500. The same identity
  // again pays nothing and returns the same balance.
  EXPECT_EQ(std::get<bk::CoinsResponse>(coins_->linkReward("P4", "dev:x")).coins, 19500);
  EXPECT_EQ(std::get<bk::CoinsResponse>(coins_->linkReward("P4", "dev:x")).coins, 19500);
  expectLedgerSums();
}

INSTANTIATE_TEST_SUITE_P(Stores, CoinServiceTest,
                         ::testing::Values(Kind::Memory, Kind::Sqlite, Kind::Postgres),
                         [](const auto& info) {
                           // Gives the test instances readable names instead of index numbers;
                           // GoogleTest accepts only letters, digits and underscores here.
                           switch (info.param) {
                             case Kind::Memory:
                               return "Memory";
                             case Kind::Sqlite:
                               return "Sqlite";
                             default:
                               return "Postgres";
                           }
                         });

}  // namespace
}  // namespace zx::server
