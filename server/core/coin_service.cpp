/*
 * Turns player actions (wheel spins, adverts, pack purchases, stakes, prizes) into ledger entries
 * and books them through one funnel, book(), which maps store results to client errors and passes
 * new balances on to the board. A check that fails returns before book(), so a refusal leaves the
 * store as it was. Adverts take two calls: a signed ticket is issued first and redeemed once the
 * advert has had time to run. Matches take two as well: chargeStake notes in memory who paid, and
 * payPrizes reads that note, so stakes must come first. Open tickets, recent spins and paid stakes
 * are plain unlocked maps, which is why calls must not overlap.
 */
#include "server/core/coin_service.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <charconv>

#include "rules/economy_tables.h"
#include "rules/match_rules.h"
#include "server/core/credentials.h"
#include "server/core/crypto_util.h"

namespace zx::server {

namespace {

// These names are keys of stored user data, and isServerKeptKey compares them exactly. A new key
// written here through alsoWrite or alsoAdd belongs in that list too, or it will not be reported
// as the server's own.
constexpr const char* kCoins = "Coins";
constexpr const char* kChats = "Chats";
constexpr const char* kEmoji = "Emoji";
constexpr const char* kWheelTime = "FortuneWheelLastFreeTime";
// A match's statistics, booked with its stake and prizes from the places the referee saw.
constexpr const char* kGamesPlayed = "GamesPlayed";
constexpr const char* kEarnings = "TotalEarnings";
constexpr const char* kTwoPlayerWins = "TwoPlayerWins";
constexpr const char* kFourPlayerWins = "FourPlayerWins";
// Ticks (100 ns) from 1 January of year 1 to the Unix epoch.
constexpr std::int64_t kTicksAtUnixEpoch = 621355968000000000;
// One second is ten million ticks of 100 ns. Unix second 1 is therefore stored as
// 621355968010000000.
constexpr std::int64_t kTicksPerSecond = 10000000;

// The whole text must be one number: "12" parses, while "", "12x", " 12", "+12" and values beyond
// 64 bits give nullopt. Callers treat nullopt as if no value were stored.
std::optional<std::int64_t> parseInt(const std::string& text) {
  std::int64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

// The amount is signed: costs are negative, rewards positive. The ref tells one booking from its
// repeat, such as a ticket's nonce or a match id; wheel costs and prizes leave it empty because
// they may recur.
CoinEntry entry(const std::string& player, const char* reason, std::int64_t amount,
                std::string ref) {
  CoinEntry e;
  e.playerId = player;
  e.reason = reason;
  e.amount = amount;
  e.ref = std::move(ref);
  return e;
}

// Pack 3 becomes ;'3' and a list of packs 3 and 12 reads ;'3';'12'. The quotes let buyPack search
// for '1' without matching inside '12'.
std::string packItem(std::int64_t index) { return ";'" + std::to_string(index) + "'"; }

// Empty pieces are kept: "a||b" gives "a", "" and "b", and empty text gives one empty piece.
// openTicket relies on this, since it counts the fields.
std::vector<std::string> splitAt(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const auto at = text.find(sep, start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

}  // namespace

bool isServerKeptKey(const std::string& key) {
  return key == kCoins || key == kChats || key == kEmoji || key == kWheelTime ||
         key == kGamesPlayed || key == kEarnings || key == kTwoPlayerWins || key == kFourPlayerWins;
}

CoinService::CoinService(AccountStore& store, EconomySettings settings, NowFn now)
    : store_(store), settings_(std::move(settings)), now_(std::move(now)) {
  // Tickets live for minutes: a key that dies with the process is enough.
  ticketKey_ = randomHex(32);
  // A draw set in the settings is kept. The default includes lo and excludes hi, so draw(1, 5)
  // yields 1 to 4, evenly spread. It needs hi above lo, because a negative difference would wrap
  // to a huge unsigned bound.
  if (!settings_.draw)
    settings_.draw = [](int lo, int hi) {
      return lo + static_cast<int>(randombytes_uniform(static_cast<std::uint32_t>(hi - lo)));
    };
}

std::int64_t CoinService::ticks(std::int64_t unixSeconds) const {
  return kTicksAtUnixEpoch + unixSeconds * kTicksPerSecond;
}

// All entries go to the store in one call, and the result is the balance of the last one. Callers
// must pass at least one entry, as back() on an empty list is undefined, and must put the entry
// whose balance they want at the end. The label `what` goes into logs and error texts; the
// ledger's reason is the one inside each entry.
CoinService::Outcome<std::int64_t> CoinService::book(std::vector<CoinEntry> entries,
                                                     const char* what) {
  auto booked = store_.bookCoins(entries, now_());
  switch (booked.status) {
    case StoreStatus::Ok:
      for (const auto& b : booked.value) {
        spdlog::info("event=coins player={} reason={} amount={} balance={}", b.playerId, what,
                     b.amount, b.balance);
        // Entries are published in booking order, so a player with two of them, such as a paid
        // spin's cost and prize, ends on the final balance.
        if (board_) board_->set(b.playerId, b.balance);
      }
      return booked.value.back().balance;
    case StoreStatus::Conflict:
      return bk::makeError(bk::Errc::AlreadyUsed, std::string(what) + ": already booked");
    case StoreStatus::LimitExceeded:
      return bk::makeError(bk::Errc::NotEnoughCoins, std::string(what) + ": not enough coins");
    case StoreStatus::NotFound:
      return bk::makeError(bk::Errc::PlayerNotFound, "no such player");
    default:
      spdlog::error("coins: store failed during {}", what);
      return bk::makeError(bk::Errc::ServiceUnavailable,
                           "storage unavailable, nothing was changed");
  }
}

CoinService::Outcome<bk::CoinsResponse> CoinService::balance(const std::string& player) {
  auto data = store_.getUserData(player);
  if (data.status == StoreStatus::NotFound)
    return bk::makeError(bk::Errc::PlayerNotFound, "no such player");
  if (!data.ok()) return bk::makeError(bk::Errc::ServiceUnavailable, "storage unavailable");
  auto it = data.value.find(kCoins);
  // An account without a coins value yet counts as holding 0, not as an error.
  return bk::CoinsResponse{it == data.value.end() ? 0 : parseBalance(it->second.value)};
}

// A failed read is dropped silently and the board is not touched.
void CoinService::publishBalance(const std::string& player) {
  if (!board_) return;
  auto now = balance(player);
  if (auto* coins = std::get_if<bk::CoinsResponse>(&now)) board_->set(player, coins->coins);
}

// May be repeated: the fixed ref "account" makes a second booking a conflict, which is answered
// with the current balance instead of an error.
CoinService::Outcome<bk::CoinsResponse> CoinService::initial(const std::string& player) {
  auto social = store_.hasSocialLink(player);
  if (!social.ok()) return bk::makeError(bk::Errc::ServiceUnavailable, "storage unavailable");
  CoinEntry e =
      entry(player, "initial",
            social.value ? rules::kInitialCoinsSocial : rules::kInitialCoinsGuest, "account");
  // A new account's first visit to the wheel finds its free spin: the period counts as run.
  e.alsoWrite = {{kChats, ""},
                 {kEmoji, ""},
                 {kWheelTime, std::to_string(ticks(now_() - settings_.wheelFreePeriodSeconds))},
                 {kGamesPlayed, "0"},
                 {kEarnings, "0"},
                 {kTwoPlayerWins, "0"},
                 {kFourPlayerWins, "0"}};
  // The starting values travel with the coins in one entry. With a free period of 3600 s and a
  // clock at 10000, the wheel time stands for 6400, so the spin is due at 10000, which is now.
  auto booked = book({e}, "initial");
  if (auto* v = std::get_if<std::int64_t>(&booked)) return bk::CoinsResponse{*v};
  if (std::get<bk::Error>(booked).code == bk::Errc::AlreadyUsed) return balance(player);
  return std::get<bk::Error>(booked);
}

// Each mode first proves its right to spin and adds its own entry if it has one; then the
// allowance is checked, the sector drawn, and everything booked together. A spin refused for its
// allowance has booked nothing, so its advert ticket is not used up.
CoinService::Outcome<bk::WheelSpinResponse> CoinService::spinWheel(const std::string& player,
                                                                   const bk::WheelSpinRequest& r) {
  const std::int64_t now = now_();
  std::vector<CoinEntry> entries;
  // Free and video spins start a new free-spin period; a paid spin leaves the running one alone.
  bool restartsPeriod = true;
  if (r.mode == "free") {
    auto data = store_.getUserData(player);
    if (!data.ok()) return bk::makeError(bk::Errc::PlayerNotFound, "no such player");
    // A missing or unreadable time does not block the spin.
    if (auto it = data.value.find(kWheelTime); it != data.value.end())
      if (auto last = parseInt(it->second.value)) {
        // With a last spin at 10000 and a period of 3600 s, the next is due at 13600; asking at
        // 13000 is refused with 600 s to go.
        const std::int64_t due =
            (*last - kTicksAtUnixEpoch) / kTicksPerSecond + settings_.wheelFreePeriodSeconds;
        if (now < due)
          return bk::makeError(bk::Errc::Forbidden,
                               "the free spin is due in " + std::to_string(due - now) + " s");
      }
  } else if (r.mode == "paid") {
    restartsPeriod = false;
    // The cost goes ahead of the prize in the same booking, so the balance returned already
    // includes the win.
    entries.push_back(entry(player, "wheel_cost", -rules::kWheelSpinCost, ""));
  } else if (r.mode == "advert") {
    bk::Error why;
    auto ticket = openTicket(r.ticket, why);
    if (!ticket) return why;
    if (ticket->player != player || ticket->kind != "spin")
      return bk::makeError(bk::Errc::InvalidRequest,
                           "the ticket is not a spin ticket of this player");
    // The zero amount moves no coins; the entry exists to put the ticket's nonce into the ledger.
    // Redeeming the ticket again then conflicts, and the prize booked with it fails too.
    entries.push_back(entry(player, "advert_spin", 0, ticket->nonce));
  } else {
    return bk::makeError(bk::Errc::InvalidRequest, "mode must be free, paid or advert");
  }
  if (auto spent = spinAllowanceSpent(player, r.mode)) return *spent;
  const int sector = rules::wheelSectorFor(settings_.draw(1, rules::wheelTotalWeight()));
  const std::int64_t prize = rules::kWheelSectors[static_cast<std::size_t>(sector)].coins;
  CoinEntry win = entry(player, "wheel", prize, "");
  const std::string lastFree = std::to_string(ticks(now));
  // The new period start is written in the prize's own entry, so a failed booking does not cost
  // the player the free spin.
  if (restartsPeriod) win.alsoWrite[kWheelTime] = lastFree;
  entries.push_back(std::move(win));
  auto booked = book(std::move(entries), "wheel");
  if (auto* e = std::get_if<bk::Error>(&booked)) return *e;
  // Noted after the booking succeeded, so a failed spin does not use up the allowance.
  noteSpin(player, r.mode);
  bk::WheelSpinResponse out{sector, prize, std::get<std::int64_t>(booked), {}, 0};
  if (restartsPeriod) {
    out.lastFreeTime = lastFree;
    out.secondsToFreeSpin = settings_.wheelFreePeriodSeconds;
  } else if (auto data = store_.getUserData(player); data.ok()) {
    // A paid spin did not change the time, so the stored one is reported. The wait is cut off at
    // 0: last spin 10000, period 3600 and clock 14000 would otherwise give -400.
    auto it = data.value.find(kWheelTime);
    out.lastFreeTime = it == data.value.end() ? "" : it->second.value;
    if (auto last = parseInt(out.lastFreeTime))
      out.secondsToFreeSpin =
          std::max<std::int64_t>(0, (*last - kTicksAtUnixEpoch) / kTicksPerSecond +
                                        settings_.wheelFreePeriodSeconds - now);
  }
  return out;
}

// Returns the refusal, or nullopt when the spin may go ahead. Free spins pass straight through
// because spinWheel has already checked their due time.
std::optional<bk::Error> CoinService::spinAllowanceSpent(const std::string& player,
                                                         const std::string& mode) {
  if (mode != "paid" && mode != "advert") return std::nullopt;
  auto found = recentSpins_.find(player);
  if (found == recentSpins_.end()) return std::nullopt;
  // Paid spins count from the period's start, the last free or video spin, as the wheel's own
  // counter does; video spins restart that period, so they count over a rolling period instead.
  std::int64_t since = now_() - settings_.wheelFreePeriodSeconds;
  // With a period of 3600 s and a clock at 10000 the window opens after 6400. A free spin at 9000
  // moves that to 8999 for paid spins, so one at 8000 no longer counts and one at 9000 does.
  if (mode == "paid") since = std::max(since, periodStart(player));
  auto& times = mode == "paid" ? found->second.paid : found->second.video;
  // Old times are erased for good, which keeps the lists short. They would not be needed again,
  // since the window's start moves forward with the clock and the last spin.
  std::erase_if(times, [&](std::int64_t at) { return at <= since; });
  const int allowed =
      mode == "paid" ? rules::kWheelPaidSpinsPerPeriod : rules::kWheelVideoSpinsPerPeriod;
  if (static_cast<int>(times.size()) < allowed) return std::nullopt;
  spdlog::warn("event=spin_refused player={} mode={} reason=allowance", player, mode);
  return bk::makeError(bk::Errc::Forbidden, "no more " + mode + " spins until the period ends");
}

// One second is taken off because the caller drops times equal to the start; a paid spin in the
// same second as the period's start still counts. The 0 for an unknown start loses to the rolling
// window in the caller's max().
std::int64_t CoinService::periodStart(const std::string& player) {
  auto data = store_.getUserData(player);
  if (!data.ok()) return 0;
  auto it = data.value.find(kWheelTime);
  auto last = it == data.value.end() ? std::nullopt : parseInt(it->second.value);
  return last ? (*last - kTicksAtUnixEpoch) / kTicksPerSecond - 1 : 0;
}

void CoinService::noteSpin(const std::string& player, const std::string& mode) {
  if (mode == "paid") recentSpins_[player].paid.push_back(now_());
  if (mode == "advert") recentSpins_[player].video.push_back(now_());
}

// Kinds share the one slot per player, so asking for a coins ticket also voids an open spin
// ticket. The answer carries the time from which the ticket can be redeemed.
CoinService::Outcome<bk::AdvertTicketResponse> CoinService::advertTicket(
    const std::string& player, const bk::AdvertTicketRequest& r) {
  if (r.kind != "coins" && r.kind != "spin")
    return bk::makeError(bk::Errc::InvalidRequest, "kind must be coins or spin");
  const std::int64_t now = now_();
  const std::string nonce = randomHex(12);
  // openTicket expects exactly these four fields in this order; a player id containing the
  // separator would make its own ticket unreadable.
  const std::string payload = player + "|" + r.kind + "|" + std::to_string(now) + "|" + nonce;
  // One open ticket per player: a new one voids the last, so tickets cannot be hoarded and
  // redeemed at once, and an advert that failed to show costs nothing. The newest stays noted
  // after it paid (the ledger refuses its second use), so the ones it voided stay void; it is
  // forgotten only once every ticket of its time has expired.
  forgetExpiredTickets(now);
  openTickets_[player] = {nonce, now};
  return bk::AdvertTicketResponse{
      crypto::signedText(ticketKey_, {payload.begin(), payload.end()}, "at."),
      now + settings_.advertSeconds};
}

// Checks a ticket without spending it; booking its nonce does that. The signature comes first,
// since no field means anything before it holds. On failure `why` is filled and nullopt returned.
// Callers still have to compare the player and the kind.
std::optional<CoinService::Ticket> CoinService::openTicket(const std::string& text,
                                                           bk::Error& why) const {
  bool badSignature = false;
  auto payload = crypto::openSignedText(ticketKey_, text, badSignature, "at.");
  if (!payload) {
    spdlog::warn("event=ticket_refused reason={}", badSignature ? "forged" : "malformed");
    why = bk::makeError(bk::Errc::InvalidRequest, "not a reward ticket of this server");
    return std::nullopt;
  }
  auto fields = splitAt(std::string(payload->begin(), payload->end()), '|');
  auto issued = fields.size() == 4 ? parseInt(fields[2]) : std::nullopt;
  if (!issued) {
    why = bk::makeError(bk::Errc::InvalidRequest, "not a reward ticket of this server");
    return std::nullopt;
  }
  const std::int64_t now = now_();
  // Both ends are inclusive. A ticket issued at 1000, with an advert of 30 s and a lifetime of 600
  // s, is good from 1030 to 1600.
  if (now < *issued + settings_.advertSeconds) {
    why = bk::makeError(bk::Errc::Forbidden, "the advert has not run its full length");
    return std::nullopt;
  }
  if (now > *issued + settings_.advertTicketTtlSeconds) {
    why = bk::makeError(bk::Errc::Forbidden, "the reward ticket has expired");
    return std::nullopt;
  }
  // The newest ticket, used or not: its second use is the ledger's to refuse.
  if (auto open = openTickets_.find(fields[0]);
      open != openTickets_.end() && open->second.nonce != fields[3]) {
    why = bk::makeError(bk::Errc::Forbidden, "the reward ticket was replaced by a newer one");
    return std::nullopt;
  }
  return Ticket{fields[0], fields[1], fields[3], *issued};
}

// The map is swept on every 1024th ticket rather than on each. The expiry test must match
// openTicket's: an entry dropped sooner would let an older, voided ticket pass, because a player
// without an entry is not checked for a newer one.
void CoinService::forgetExpiredTickets(std::int64_t now) {
  if (++ticketsSinceSweep_ < kTicketsPerSweep) return;
  ticketsSinceSweep_ = 0;
  std::erase_if(openTickets_, [&](const auto& t) {
    return now > t.second.issuedAt + settings_.advertTicketTtlSeconds;
  });
}

CoinService::Outcome<bk::CoinsResponse> CoinService::advertReward(
    const std::string& player, const bk::AdvertRewardRequest& r) {
  bk::Error why;
  auto ticket = openTicket(r.ticket, why);
  if (!ticket) return why;
  if (ticket->player != player || ticket->kind != "coins")
    return bk::makeError(bk::Errc::InvalidRequest,
                         "the ticket is not a coins ticket of this player");
  auto booked = book({entry(player, "advert", rules::kAdvertCoins, ticket->nonce)}, "advert");
  if (auto* e = std::get_if<bk::Error>(&booked)) return *e;
  return bk::CoinsResponse{std::get<std::int64_t>(booked)};
}

CoinService::Outcome<bk::PackPurchaseResponse> CoinService::buyPack(
    const std::string& player, const bk::PackPurchaseRequest& r) {
  const bool chat = r.kind == "chat";
  if (!chat && r.kind != "emoji")
    return bk::makeError(bk::Errc::InvalidRequest, "kind must be chat or emoji");
  // Numbers outside 0 to 1000 are looked up as -1, so a large one is not narrowed to int and
  // mistaken for another pack.
  const int index = r.index < 0 || r.index > 1000 ? -1 : static_cast<int>(r.index);
  auto price = chat ? rules::chatPackPrice(index) : rules::emojiPackPrice(index);
  if (!price) return bk::makeError(bk::Errc::InvalidRequest, "no pack of that index");
  auto data = store_.getUserData(player);
  if (!data.ok()) return bk::makeError(bk::Errc::PlayerNotFound, "no such player");
  const char* key = chat ? kChats : kEmoji;
  auto it = data.value.find(key);
  const std::string list = it == data.value.end() ? "" : it->second.value;
  if (list.find("'" + std::to_string(index) + "'") != std::string::npos)
    return bk::makeError(bk::Errc::AlreadyUsed, "the pack is owned");
  // The ref, such as "chat:3", names the pack in the ledger. The extended list is written with the
  // charge, so the player does not pay without getting the pack.
  CoinEntry e = entry(player, "pack", -*price, r.kind + ":" + std::to_string(index));
  e.alsoWrite[key] = list + packItem(index);
  auto booked = book({e}, "pack");
  if (auto* failed = std::get_if<bk::Error>(&booked)) return *failed;
  return bk::PackPurchaseResponse{std::get<std::int64_t>(booked), e.alsoWrite[key]};
}

CoinService::Outcome<bk::CoinsResponse> CoinService::namePhrase(const std::string& player,
                                                                const bk::NamePhraseRequest& r) {
  // An empty phrase in the settings turns this reward off; without that test an empty request
  // would match it.
  if (settings_.namePhrase.empty() || r.phrase != settings_.namePhrase) {
    spdlog::warn("event=name_phrase_refused player={}", player);
    return bk::makeError(bk::Errc::Forbidden, "no coins for this name");
  }
  auto booked = book({entry(player, "phrase", rules::kNamePhraseCoins, "")}, "phrase");
  if (auto* e = std::get_if<bk::Error>(&booked)) return *e;
  return bk::CoinsResponse{std::get<std::int64_t>(booked)};
}

// The identity is the ref, so a repeated link is answered with the current balance rather than an
// error.
CoinService::Outcome<bk::CoinsResponse> CoinService::linkReward(const std::string& player,
                                                                const std::string& identity) {
  auto booked = book({entry(player, "link", rules::kLinkRewardCoins, identity)}, "link");
  if (auto* v = std::get_if<std::int64_t>(&booked)) return bk::CoinsResponse{*v};
  if (std::get<bk::Error>(booked).code == bk::Errc::AlreadyUsed) return balance(player);
  return std::get<bk::Error>(booked);
}

// May be called again after a store failure. Players charged by the earlier attempt come back as
// AlreadyUsed and are noted as paid, so the retry neither charges twice nor loses them for
// payPrizes.
bool CoinService::chargeStake(const MatchSettlement& m) {
  if (m.stake <= 0 || m.humans.empty()) return true;
  // Each in full or not at all, each on its own: one who cannot pay leaves the others charged.
  bool stored = true;
  auto& charged = charged_[m.matchId];
  for (const auto& player : m.humans) {
    CoinEntry stake = entry(player, "stake", -m.stake, m.matchId);
    // The game is counted in the stake's entry, so a stake that could not be booked adds no game
    // either.
    stake.alsoAdd[kGamesPlayed] = 1;
    auto booked = book({stake}, "stake");
    auto* e = std::get_if<bk::Error>(&booked);
    if (!e || e->code == bk::Errc::AlreadyUsed) {
      charged.insert(player);
    } else if (e->code == bk::Errc::NotEnoughCoins) {
      spdlog::warn("event=stake_unpaid match={} player={}", m.matchId, player);
    } else {
      // An unknown player is no reason to retry and leaves the result as it is; other errors make
      // it false, but the remaining players are still charged.
      stored = stored && e->code == bk::Errc::PlayerNotFound;
    }
  }
  return stored;
}

// Needs the note chargeStake left under the same match id; without it the prizes are withheld. A
// table without a stake has nothing to pay and succeeds at once.
bool CoinService::payPrizes(const MatchSettlement& m) {
  if (m.stake <= 0) return true;
  const rules::Prizes prizes = rules::prizesFor(m.players, m.stake);
  auto it = charged_.find(m.matchId);
  // Prizes only for the stakes actually charged: a player who paid none wins none.
  auto paid = [&](const std::string& player) {
    // A bot's empty place is passed over without the warning a real player gets.
    if (player.empty()) return false;
    if (it != charged_.end() && it->second.count(player)) return true;
    spdlog::warn("event=prize_withheld match={} player={} reason=\"no stake charged\"", m.matchId,
                 player);
    return false;
  };
  std::vector<CoinEntry> entries;
  if (!m.byPlace.empty() && prizes.first > 0 && paid(m.byPlace[0])) {
    CoinEntry first = entry(m.byPlace[0], "prize", prizes.first, m.matchId);
    first.alsoAdd[kEarnings] = prizes.first;
    // A private table's win counts in neither.
    if (m.kind == rules::TableKey::Kind::TwoPlayer) first.alsoAdd[kTwoPlayerWins] = 1;
    if (m.kind == rules::TableKey::Kind::FourPlayer) first.alsoAdd[kFourPlayerWins] = 1;
    entries.push_back(std::move(first));
  }
  // The second prize is judged on its own: if the winner paid no stake, the runner-up can still be
  // paid, and the first prize is not passed down.
  if (m.byPlace.size() > 1 && prizes.second > 0 && paid(m.byPlace[1])) {
    CoinEntry second = entry(m.byPlace[1], "prize", prizes.second, m.matchId);
    second.alsoAdd[kEarnings] = prizes.second;
    entries.push_back(std::move(second));
  }
  bool done = true;
  // With nobody to pay the booking is skipped, as book() needs an entry, and the match counts as
  // done.
  if (!entries.empty()) {
    auto booked = book(std::move(entries), "prize");
    auto* e = std::get_if<bk::Error>(&booked);
    // A conflict means an earlier try already paid, and an unknown player will not appear by
    // retrying, so both end the match.
    done = !e || e->code == bk::Errc::AlreadyUsed || e->code == bk::Errc::PlayerNotFound;
  }
  // Kept while the store failed: a second try must still know who paid.
  if (done && it != charged_.end()) charged_.erase(it);
  return done;
}

// Drops the note of who paid, so a later payPrizes for this match would withhold its prizes. An
// unknown id does nothing.
void CoinService::forgetMatch(const std::string& matchId) { charged_.erase(matchId); }

}  // namespace zx::server
