#include "match_room.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "engine/headless/headless.h"
#include "game/match/game_dice_controller.h"
#include "game/match/game_gui_controller.h"
#include "game/match/ludo_game_controller.h"
#include "game/match/ludo_pawn_controller.h"
#include "game/online/connection_lost_controller.h"
#include "game/online/control_avatars.h"
#include "game/online/match_finding.h"
#include "game/online/online_manager.h"
#include "game/scenes/screens.h"
#include "game/session/game_manager.h"
#include "platform/backend.h"
#include "platform/room.h"
#include "real_time_pace.h"
#include "rules/match_rules.h"
#include "server/core/match_record.h"
#include "server_books.h"
#include "services/local/local_network.h"
#include "services/local/local_services.h"
#include "services/room_client.h"
#include "services/services.h"

namespace zx::sim {

namespace {
constexpr const char* kAppId = "zandorix";
constexpr double kNever = std::numeric_limits<double>::infinity();

// Counts the events the phone hears.
struct RoomEars : RoomListener {
  int events = 0;
  void onEvent(uint8_t, const EventContent&, int) override { ++events; }
};

struct Phone {
  EngineDevice* device = nullptr;
  RoomEars ears;
  std::string playerId;
  std::string ticket;                       // the backend session
  std::optional<std::int64_t> coinsBefore;  // the balance once the starting coins are in
  std::mt19937_64 rng;
  double leaveAt = kNever;
  double dropAt = kNever;  // the connection breaks then, once; the phone comes back
  int drops = 0;
  bool toldMatchLost = false;  // the notice that the match ended with the connection showed
  double startedAt = kNever;   // when matchmaking loaded the match screen
  bool lost = false;           // never showed the match; leaves the room at leaveAt
  bool gone = false;
  enum class Want { None, Throw, Pawn } want = Want::None;
  double actAt = kNever;
  Ref<GameGUIController> guiController;  // looked up once per match screen
  std::vector<LudoPawnController*> lit;  // reused every frame
  std::vector<uint64_t> hashes;          // kept from the screen when the phone leaves

  RoomClient& room() { return *device->service<RoomClient>(); }
  GameGUIController* gui() {
    if (GameGUIController* cached = guiController.get()) return cached;
    SceneObject* o = device->scene().find("GameGUI");
    if (!o) return nullptr;
    guiController = o->get<GameGUIController>();
    return guiController.get();
  }
  double uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  }
};

// The network gets the match's own seed, so its delays belong to the match and do not depend on
// the other rooms of the run.
services::LocalNetworkConfig networkConfig(const MatchRoomConfig& c) {
  services::LocalNetworkConfig n;
  n.minLatencyMs = c.minLatencyMs;
  n.maxLatencyMs = c.maxLatencyMs;
  n.seed = c.seed;
  return n;
}

class Room {
 public:
  explicit Room(const MatchRoomConfig& c) : config_(c) {
    if (c.serverUrl.empty()) {
      net_ = std::make_unique<services::LocalNetwork>(networkConfig(c));
      runtime_.addStepHook(net_->stepHook());
    } else {
      runtime_.addStepHook([this](double now) { pace_(now); });
      books_ = std::make_unique<ServerBooks>(c.serverUrl);
    }
    phones_.resize(static_cast<size_t>(c.humans));
    for (int i = 0; i < c.humans; ++i) {
      Phone& p = phones_[i];
      p.device = &runtime_.add(
          DeviceConfig{"phone" + std::to_string(i), "", c.seed * 7919 + static_cast<uint64_t>(i)});
      p.rng.seed(c.seed * 104729 + static_cast<uint64_t>(i));
      if (net_) {
        services::provideLocalServices(*p.device, *net_);
      } else if (!services::provideNetworkServices(*p.device, c.serverUrl)) {
        failure_ = "cannot read the server address";
        return;
      }
      DeviceScope scope(*p.device);
      scenes::registerAllScreens(*p.device);
      // A phone that stops while loading: its match screen never comes up.
      if (i == c.lostWhileLoading) p.device->screens().registerScreen("GameScene", [](Device&) {});
      scenes::ensureOnlineControllers(*p.device);
      p.room().addListener(p.ears);
    }
    runtime_.addStepHook([this](double now) { drive(now); });
  }

  MatchRoomResult play() {
    const auto wallStart = std::chrono::steady_clock::now();
    MatchRoomResult r = playOnce();
    r.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return r;
  }

 private:
  MatchRoomResult playOnce() {
    MatchRoomResult r;
    // Log-in waits for real answers in real time; the table's waits and the match run on the
    // faster clock.
    const bool connected = failure_.empty() && connect();
    if (connected && !net_) pace_.setScale(config_.timeScale, runtime_.now());
    if (!connected || !meetInTurn()) {
      r.failure = "set-up: " + failure_;
      r.virtualSeconds = runtime_.now();
      return r;
    }
    startMatch();
    r.started = true;
    r.finished = runtime_.runUntil([this] { return allDone(); }, config_.maxSeconds);
    if (!r.finished) r.failure = "timed out: " + describePhones();
    collect(r);
    return r;
  }

  bool connect() {
    for (size_t i = 0; i < phones_.size(); ++i) {
      Phone& p = phones_[i];
      DeviceScope scope(*p.device);
      Backend* backend = p.device->service<Backend>();
      const std::string customId = "sim-" + std::to_string(config_.seed) + "-" + std::to_string(i);
      backend->loginWithCustomId(
          customId, true,
          [&p, backend](const LoginResult& login) {
            p.playerId = login.playerId;
            p.ticket = login.sessionTicket;
            // A new account's coins, as the game's login books them: tables seat only payers.
            backend->initialCoins(
                [&p](std::int64_t coins) { p.coinsBefore = coins; },
                [](const BackendError& e) { spdlog::error("sim: initial coins: {}", e.message); });
            backend->getRealtimeToken(
                kAppId,
                [&p, id = login.playerId](const std::string& token) {
                  p.room().connect(kAppId, "1.4",
                                   AuthValues{id, {{"username", id}, {"Token", token}}});
                  p.room().setMemberName(id);
                },
                [](const BackendError& e) { spdlog::error("sim: realtime token: {}", e.message); });
          },
          [](const BackendError& e) { spdlog::error("sim: login: {}", e.message); });
    }
    if (!runtime_.runUntil(
            [this] {
              for (auto& p : phones_)
                if (!p.room().isConnectedAndReady() || (books_ && !p.coinsBefore)) return false;
              return true;
            },
            60)) {
      failure_ = "phones did not connect";
      return false;
    }
    return !books_ || noteLastMatch();
  }

  // Over a server: the first phone's newest match before this one (a rerun of a seed plays
  // with the same accounts), so that this match's record is told from it.
  bool noteLastMatch() {
    auto text = await(books_->newestRecord(phones_[0].ticket));
    if (!text) {
      failure_ = "the server lists no match records";
      return false;
    }
    std::string why;
    if (auto record = server::parseMatchRecord(*text, why)) lastMatchBefore_ = record->matchId;
    return true;
  }

  // Runs the phones until the answer is in; nullopt when it is not in time.
  template <class T>
  std::optional<T> await(std::future<std::optional<T>> answer) {
    const bool in = runtime_.runUntil(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        answerSeconds());
    return in ? answer.get() : std::nullopt;
  }

  // The table every phone chooses.
  void chooseTable(bool privateRoom, bool joinedByCode) {
    auto& gm = GameManager::Instance();
    gm.type = privateRoom            ? MyGameType::Private
              : config_.players == 2 ? MyGameType::TwoPlayer
                                     : MyGameType::FourPlayer;
    gm.JoinedByID = joinedByCode;
    gm.mode = config_.mode;
    gm.payoutCoins = config_.stake;
    online::ensureMatchFinding(currentDevice()).MatchPlayer();
  }

  // Over one shared server, rooms of the same table that search at once would take each
  // other's phones: they meet one after another (a started room is closed and hidden).
  std::unique_lock<std::mutex> meetingTurn() {
    static std::mutex sharedServer;
    if (net_) return {};
    return std::unique_lock<std::mutex>(sharedServer);
  }

  bool meetInTurn() {
    auto turn = meetingTurn();
    return meet();
  }

  // Matchmaking as the client does it: the first phone opens the table (a public one, or a
  // private room for three), the others join it; the room starts with bots in the empty seats.
  bool meet() {
    const bool privateRoom = config_.players == 3;  // three players only meet in a private room
    Phone& host = phones_[0];
    {
      DeviceScope scope(*host.device);
      chooseTable(privateRoom, false);
      auto* om = online::OnlineManager::Instance(*host.device);
      if (privateRoom)
        om->CreatePrivateRoom();
      else
        om->JoinRoomAndStartGame();
    }
    // The others may only join after this: a private room has no code to join by until the host is
    // in it, and a public table should already be open when they look for one.
    if (!runtime_.runUntil([&] { return host.room().inRoom(); }, meetingSeconds())) {
      failure_ = "no room";
      return false;
    }
    const std::string code = host.room().roomName();
    for (size_t i = 1; i < phones_.size(); ++i) {
      DeviceScope scope(*phones_[i].device);
      chooseTable(privateRoom, true);
      auto* om = online::OnlineManager::Instance(*phones_[i].device);
      if (privateRoom)
        om->JoinByRoomID(code);
      else
        om->JoinRoomAndStartGame();
    }
    bool startAsked = false;
    const bool met = runtime_.runUntil(
        [&] {
          // The loop goes through all phones even after one that has not started, because it also
          // notes each phone's start time, which startMatch() builds on.
          bool all = true;
          for (auto& p : phones_) {
            DeviceScope scope(*p.device);
            if (GameManager::Instance().gameSceneStarted) {
              if (p.startedAt == kNever) p.startedAt = runtime_.now();
            } else {
              all = false;
            }
          }
          // The creator of a private room starts it once everybody is in.
          if (privateRoom && !startAsked) {
            // The host's own count of players decides. startAsked is needed because this condition
            // is evaluated again and again while the phones load.
            DeviceScope scope(*host.device);
            if (GameManager::Instance().currentPlayersCount == config_.humans) {
              startAsked = true;
              if (auto* screen = online::ControlAvatars::Instance(*host.device))
                screen->StartGamePrivate();
            }
          }
          return all;
        },
        meetingSeconds());
    if (!met) {
      failure_ = "phones did not meet:" + meetingReport();
      return false;
    }
    return true;
  }

  // Over a real server the meeting is bounded in real seconds: on a loaded machine each round
  // trip of the joins and the arrivals costs many virtual seconds at the fast clock.
  double meetingSeconds() const {
    constexpr double kVirtual = 60, kRealOverServer = 30;
    return net_ ? kVirtual : std::max(kVirtual, kRealOverServer * config_.timeScale);
  }
  double answerSeconds() const { return meetingSeconds(); }

  // Where each phone stood when the meeting timed out.
  std::string meetingReport() {
    std::string out;
    for (size_t i = 0; i < phones_.size(); ++i) {
      Phone& p = phones_[i];
      DeviceScope scope(*p.device);
      RoomClient& r = p.room();
      out += " phone" + std::to_string(i) + ": ";
      out += GameManager::Instance().gameSceneStarted ? "started" : "waiting";
      out += r.inRoom() ? " in " + r.roomName() + " with " + std::to_string(r.memberCount())
                        : std::string(" in no room");
      out += ";";
    }
    return out;
  }

  void startMatch() {
    for (size_t i = 0; i < phones_.size(); ++i) {
      Phone& p = phones_[i];
      if (p.uniform(0, 1) < config_.leaveRate) p.leaveAt = p.startedAt + p.uniform(20, 900);
      // Drawn only when asked for, so that runs without drops replay as before.
      if (config_.dropRate > 0 && p.uniform(0, 1) < config_.dropRate)
        p.dropAt = p.startedAt + p.uniform(20, 600);
      if (static_cast<int>(i) == config_.lostWhileLoading) {
        p.lost = true;
        p.leaveAt = p.startedAt + 1;
        continue;
      }
      if (i == 1 && config_.secondLeavesAfter >= 0)
        p.leaveAt = p.startedAt + config_.secondLeavesAfter;
    }
  }

  // The automated humans.
  void drive(double now) {
    for (auto& p : phones_) {
      if (p.gone) continue;
      if (p.lost) {
        if (now < p.leaveAt) continue;
        DeviceScope scope(*p.device);
        p.room().leaveRoom();
        p.gone = true;
        continue;
      }
      GameGUIController* gui = p.gui();
      if (!gui || !gui->ludo) continue;
      DeviceScope scope(*p.device);
      p.toldMatchLost = p.toldMatchLost || matchLostShown(*p.device);
      if (now >= p.dropAt && !gui->FinishWindowActive) {
        p.dropAt = kNever;
        if (auto* client = dynamic_cast<services::NetworkRoomClient*>(&p.room())) {
          ++p.drops;
          client->loseConnection();
        }
        continue;
      }
      if (now >= p.leaveAt && !gui->FinishWindowActive) {
        p.leaveAt = kNever;
        p.hashes = gui->turnHashes;
        gui->LeaveGame(false);
        if (!gui->iFinished) p.gone = true;
        continue;
      }
      if (&p == &phones_[1 % phones_.size()] &&
          static_cast<int>(gui->turnHashes.size()) == config_.tamperAtTurn) {
        config_.tamperAtTurn = -1;
        gui->ludo->board().place(rules::pawnCode(0, 0), 5);
      }
      GameDiceController& dice = *gui->ludo->dice[0];
      std::vector<LudoPawnController*>& lit = p.lit;
      lit.clear();
      for (auto* pawn : gui->ludo->Pawns[0])
        if (pawn->button && pawn->button->canBePressed()) lit.push_back(pawn);
      const Phone::Want want = dice.button && dice.button->canBePressed() ? Phone::Want::Throw
                               : !lit.empty()                             ? Phone::Want::Pawn
                                                                          : Phone::Want::None;
      if (want != p.want) {
        p.want = want;
        p.actAt = want == Phone::Want::None || p.uniform(0, 1) < config_.timeoutRate
                      ? kNever
                      : now + p.uniform(config_.minThink, config_.maxThink);
      }
      if (p.want == Phone::Want::None || now < p.actAt) continue;
      p.want = Phone::Want::None;
      p.actAt = kNever;
      if (want == Phone::Want::Throw)
        dice.button->press();
      else
        lit[std::uniform_int_distribution<size_t>(0, lit.size() - 1)(p.rng)]->button->press();
    }
  }

  static bool matchLostShown(Device& device) {
    auto* dialog = online::ConnectionLostController::Instance(device);
    return dialog && dialog->matchLostCanvas && dialog->matchLostCanvas->activeSelf();
  }

  // Phones that left do not hold the match up, so it is true at once when everybody has gone. A
  // phone that is present but has no match screen keeps it false.
  bool allDone() {
    for (auto& p : phones_) {
      if (p.gone) continue;
      GameGUIController* gui = p.gui();
      if (!gui || !gui->FinishWindowActive) return false;
    }
    return true;
  }

  // Where each phone stands, for the report of a match that did not finish.
  std::string describePhones() {
    std::string text;
    for (size_t i = 0; i < phones_.size(); ++i) {
      Phone& p = phones_[i];
      text += "phone" + std::to_string(i) + ": ";
      GameGUIController* gui = p.gone ? nullptr : p.gui();
      if (p.gone) {
        text += "left after " + std::to_string(p.hashes.size()) + " turns";
      } else if (!gui) {
        text += "no match screen";
      } else {
        text += std::to_string(gui->turnHashes.size()) + " turns, " +
                (gui->FinishWindowActive ? "results" : "playing");
        if (p.want != Phone::Want::None)
          text += p.want == Phone::Want::Throw ? ", may throw" : ", may move";
        text += " (" + gui->describeWaiting() + ")";
      }
      if (!p.gone)
        text += std::string(p.room().isConnectedAndReady() ? ", connected" : ", disconnected") +
                ", " + std::to_string(p.room().inRoom() ? p.room().memberCount() : 0) +
                " in the room";
      text += "; ";
    }
    return text;
  }

  // A dash stands for a phone that did not reach the turn. At turn 3, lists of 10 and 3 hashes
  // read "turn 3: phone0 of 10 turns H phone1 (left) of 3 turns -", with H the hash in decimal.
  static std::string describeTurn(size_t turn,
                                  const std::vector<const std::vector<uint64_t>*>& lists,
                                  const std::vector<std::string>& owners) {
    std::string text = "turn " + std::to_string(turn) + ":";
    for (size_t i = 0; i < lists.size(); ++i) {
      text += " " + owners[i] + " of " + std::to_string(lists[i]->size()) + " turns ";
      text += turn < lists[i]->size() ? std::to_string((*lists[i])[turn]) : std::string("-");
    }
    return text;
  }

  void collect(MatchRoomResult& r) {
    std::vector<const std::vector<uint64_t>*> lists;
    std::vector<std::string> owners;
    std::optional<std::vector<std::string>> places;
    for (auto& p : phones_) {
      GameGUIController* gui = p.gone ? nullptr : p.gui();
      if (!gui) continue;
      DeviceScope scope(*p.device);
      auto mine = gui->finalPlaces();
      if (!places) places = mine;
      r.placesDisagree += mine != *places;
    }
    for (size_t i = 0; i < phones_.size(); ++i) {
      Phone& p = phones_[i];
      r.events += p.ears.events;
      r.drops += p.drops;
      r.toldMatchLost += p.toldMatchLost;
      if (p.gone) {
        ++r.leavers;
        lists.push_back(&p.hashes);
        owners.push_back("phone" + std::to_string(i) + " (left)");
      } else if (GameGUIController* gui = p.gui()) {
        r.rejoins += gui->rejoined();
        lists.push_back(&gui->turnHashes);
        owners.push_back("phone" + std::to_string(i));
        if (!gui->revealedSeed.empty()) (gui->diceVerified ? r.seedsVerified : r.seedsRefuted) += 1;
      }
    }
    size_t longest = 0;
    for (auto* l : lists)
      if (l->size() > longest) {
        longest = l->size();
        r.turnHashes = *l;
      }
    r.turns = static_cast<int>(longest);
    for (size_t t = 0; t < longest; ++t) {
      const uint64_t* first = nullptr;
      bool differ = false;
      for (auto* l : lists) {
        if (t >= l->size()) continue;
        if (!first)
          first = &(*l)[t];
        else if (*first != (*l)[t])
          differ = true;
      }
      if (differ && !r.desyncs) r.firstDesync = describeTurn(t, lists, owners);
      r.desyncs += differ;
    }
    r.virtualSeconds = runtime_.now();
    if (net_) {
      const auto rooms = net_->core().rooms().stats();
      r.refereed = rooms.matchesRefereed > 0;
      r.refusedMoves = static_cast<long>(rooms.movesRefused);
      r.refereeSeconds = static_cast<double>(rooms.refereeNanos) * 1e-9;
      if (auto record = storedRecord()) compareWithReferee(r, lists, *record);
    } else if (r.finished) {
      if (auto record = serverRecord()) {
        r.refereed = true;
        compareWithReferee(r, lists, *record);
      } else {
        r.ledgerMismatches = static_cast<int>(phones_.size());
        r.failure += "the server kept no record of the match; ";
      }
    }
  }

  std::optional<server::MatchRecord> storedRecord() {
    auto kept = net_->store().matchesOf(phones_[0].playerId, 1);
    if (!kept.ok() || kept.value.empty()) return std::nullopt;
    std::string why;
    return server::parseMatchRecord(kept.value.front().record, why);
  }

  // Over a server the record comes once the referee has settled the match, after its stake
  // and prizes are booked (the backend does both in the order the referee saw them): asked
  // again until it is there, the phones playing on meanwhile.
  std::optional<server::MatchRecord> serverRecord() {
    constexpr double kRealPause = 0.05;
    const double until = runtime_.now() + answerSeconds();
    while (runtime_.now() < until) {
      if (auto text = await(books_->newestRecord(phones_[0].ticket))) {
        std::string why;
        auto record = server::parseMatchRecord(*text, why);
        if (record && record->matchId != lastMatchBefore_) return record;
      }
      runtime_.advance(kRealPause * config_.timeScale);
    }
    return std::nullopt;
  }

  // The referee's board at every turn start, from the match's record, against the phones':
  // a turn where the referee's hash differs from a phone's counts as a referee desync.
  void compareWithReferee(MatchRoomResult& r,
                          const std::vector<const std::vector<uint64_t>*>& lists,
                          const server::MatchRecord& record) {
    r.refereeTurns = static_cast<int>(record.turnHashes.size());
    compareLedgers(r, record);
    for (auto* phone : lists)
      for (size_t t = 0; t < record.turnHashes.size() && t < phone->size(); ++t)
        if ((*phone)[t] != record.turnHashes[t]) {
          ++r.refereeDesyncs;
          break;
        }
  }

  // Every phone's coins for the match, as the server booked them, against what the referee's
  // places pay: the stake and the prize of its place (nothing for a phone not seated in it).
  void compareLedgers(MatchRoomResult& r, const server::MatchRecord& record) {
    const rules::Prizes prizes = rules::prizesFor(record.seats, config_.stake);
    for (size_t i = 0; i < phones_.size(); ++i) {
      const Phone& p = phones_[i];
      const bool played = std::find(record.players.begin(), record.players.end(), p.playerId) !=
                          record.players.end();
      std::int64_t expected = played ? -config_.stake : 0;
      for (size_t place = 0; place < record.places.size(); ++place)
        if (record.places[place] == p.playerId)
          expected += place == 0 ? prizes.first : place == 1 ? prizes.second : 0;
      const std::optional<std::int64_t> booked = bookedFor(p, record.matchId);
      if (booked == expected) continue;
      ++r.ledgerMismatches;
      r.failure += "phone" + std::to_string(i) + " booked " +
                   (booked ? std::to_string(*booked) : std::string("?")) + " for " +
                   std::to_string(expected) + "; ";
    }
  }

  // In memory the ledger's rows of the match; over a server the change of the balance since
  // the starting coins (accounts are the match's own, nothing else books for them meanwhile).
  std::optional<std::int64_t> bookedFor(const Phone& p, const std::string& matchId) {
    if (net_) {
      auto rows = net_->store().ledgerOf(p.playerId);
      if (!rows.ok()) return std::nullopt;
      std::int64_t booked = 0;
      for (const auto& row : rows.value)
        if (row.ref == matchId) booked += row.amount;
      return booked;
    }
    auto after = await(books_->balance(p.ticket));
    if (!after || !p.coinsBefore) return std::nullopt;
    return *after - *p.coinsBefore;
  }

  MatchRoomConfig config_;
  std::unique_ptr<services::LocalNetwork> net_;  // null over a server; outlives the devices
  std::unique_ptr<ServerBooks> books_;           // over a server
  std::string lastMatchBefore_;                  // over a server: see noteLastMatch()
  RealTimePace pace_;
  headless::Runtime runtime_;
  std::vector<Phone> phones_;
  std::string failure_;
};
}  // namespace

MatchRoomResult playMatchRoom(const MatchRoomConfig& config) {
  Room room(config);
  return room.play();
}

std::vector<MatchRoomResult> playMatchRooms(const std::vector<MatchRoomConfig>& configs,
                                            int concurrently) {
  std::vector<MatchRoomResult> results(configs.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic counter hands each index to one thread, and each thread writes only the results
    // of its own indices. That needs no lock and keeps the order of configs.
    for (size_t i; (i = next++) < configs.size();) results[i] = playMatchRoom(configs[i]);
  };
  // Three configs with concurrently 16 make three threads; zero or less counts as one. An empty
  // list gives zero threads and falls into the branch below, where work() finds nothing to do.
  const size_t threads = std::min(configs.size(), static_cast<size_t>(std::max(concurrently, 1)));
  if (threads <= 1) {
    work();
    return results;
  }
  std::vector<std::thread> pool;
  for (size_t t = 0; t < threads; ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();
  return results;
}

}  // namespace zx::sim
