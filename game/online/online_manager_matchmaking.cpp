// The online manager's matchmaking: finding or creating the room of a table, seating the
// opponents as their profiles arrive, the wait for bots, private rooms and the common start of
// the match screen on every device of the room.
#include <spdlog/spdlog.h>

#include <algorithm>

#include "game/config/static_strings.h"
#include "game/match/offline_match.h"
#include "game/online/control_avatars.h"
#include "game/online/matchmaking_rules.h"
#include "game/online/online_manager.h"
#include "game/online/set_my_data.h"
#include "game/session/device_backend.h"
#include "game/session/game_manager.h"
#include "game/session/profile_requests.h"
#include "game/session/static_game_variables_controller.h"
#include "game/session/round_picture.h"
#include "rules/match_commands.h"
#include "rules/bot_script.h"
#include "rules/table_key.h"

namespace zx::online {

namespace {
// The interval at which waitUntilReady looks again whether the lobby can be used.
constexpr float kPollSeconds = 0.05f;
constexpr float kStartDelay = 3.0f;
constexpr int kPrivateCodeAttempts = 10;
// Failed searches that are retried; the failure after the fifth retry is shown to the player by
// searchFailed.
constexpr int kSearchAttempts = 5;

const char* const kKey = "m";
const char* const kBotScript = "bt";
const char* const kFirstSeat = "fp";
const char* const kPrivateStake = "pc";
// The private table's rules, so that the joiners and the server's referee play the creator's.
const char* const kPrivateMode = "pr";
const char* const kUnused = "v";

// Goes by the game type chosen on this device, not by any property of the room.
bool isPrivate() { return GameManager::Instance().type == MyGameType::Private; }
}  // namespace

std::string OnlineManager::matchmakingKey(MyGameMode mode, MyGameType type, int stake) {
  // Mode, type and stake all go into the key, so a search only meets tables that agree on all
  // three.
  return rules::matchmakingKey(toString(mode), toString(type), stake);
}

const std::vector<PictureRef>& OnlineManager::builtInAvatars() {
  // Without the holder (a simulator's phone) seats go without pictures, quietly.
  if (avatarSprites.empty())
    if (SceneObject* holder = device().scene().find(StaticGameVariablesController::ObjectName))
      if (auto* vars = holder->get<StaticGameVariablesController>()) avatarSprites = vars->avatars;
  // The list is filled on first use and looked for again on each call while it is empty. Callers
  // that index avatarSprites directly rely on having called this first and found it non-empty.
  return avatarSprites;
}

// --- Search ----------------------------------------------------------------------------------

void OnlineManager::resetMatchmaking() {
  mm_.poll.cancel();
  mm_.botStart.cancel();
  mm_.start.cancel();
  for (auto& b : mm_.bots) b.cancel();
  // The generation is the one value that outlives the reset, raised by one. Callbacks keep the
  // number they were started under: a profile asked for in generation 4 and answered in generation
  // 5 is dropped, so an old search cannot seat anybody in a new one.
  const int generation = mm_.generation + 1;
  mm_ = Matchmaking{};
  mm_.generation = generation;
}

// Polls until the client is both on the master server and in the lobby, then runs the request
// once. The first look comes only after one interval, never inside the call, and each look arms
// the next through the same handle. A reset ends the chain by cancelling the handle or changing
// the generation.
void OnlineManager::waitUntilReady(int generation, std::function<void()> then) {
  mm_.poll.cancel();
  mm_.poll = after(kPollSeconds, [this, generation, then = std::move(then)] {
    if (generation != mm_.generation) return;
    if (isInLobby && isInMaster) return then();
    waitUntilReady(generation, then);
  });
}

void OnlineManager::JoinRoomAndStartGame() {
  // A retry from searchFailed arrives with the search still active and keeps its count of
  // failures; a new search, started while none is active, begins at zero. The value has to be read
  // before the reset wipes it.
  const int attempts = mm_.active ? mm_.privateAttempts : 0;
  resetMatchmaking();
  mm_.active = true;
  mm_.privateAttempts = attempts;
  auto& gm = GameManager::Instance();
  gm.resetAllData();
  const std::string key = matchmakingKey(gm.mode, gm.type, gm.payoutCoins);
  spdlog::info("{}: looking for a table {}", device().name(), key);
  // The random join and the room of one's own are one request: two separate ones let players
  // who search together each miss the other's room and each play bots.
  waitUntilReady(mm_.generation, [this, key, options = publicRoomOptions(key)] {
    if (auto* r = rooms()) r->joinOrCreateRoom({{kKey, key}}, options);
  });
}

void OnlineManager::searchFailed(const std::string& message) {
  // The count goes up before the comparison: failures one to five each schedule another search,
  // and the sixth reports the message and ends matchmaking.
  if (++mm_.privateAttempts > kSearchAttempts) {
    if (auto* ca = ControlAvatars::Instance(device())) ca->ShowJoinFailed(message);
    return resetMatchmaking();
  }
  // The search stays active during the one-second pause, which is how JoinRoomAndStartGame
  // recognises a retry. Leaving or starting something else in that second changes the generation
  // and drops it.
  const int generation = mm_.generation;
  mm_.poll = after(1.0f, [this, generation] {
    if (generation == mm_.generation) JoinRoomAndStartGame();
  });
}

// The server keeps the coins: what it refuses for them, no retry changes. The device's own
// check (the menu's) passed, so the server's reason is what the player needs to see.
void OnlineManager::refusedForCoins(const std::string& message) {
  if (auto* ca = ControlAvatars::Instance(device())) ca->ShowSeatRefused(asSentence(message));
  resetMatchmaking();
}

void OnlineManager::onRequestRefused(RoomError error, const std::string& message) {
  RoomClient* r = rooms();
  // Other refusals are ignored here, and so is one that arrives after the room has been left.
  if (error != RoomError::NotEnoughCoins || !r || !r->inRoom()) return;
  // Only a start is refused for coins: the match did not begin and nothing was charged.
  spdlog::warn("{}: the server did not start {}: {}", device().name(), r->roomName(), message);
  backToMenuWith(StartRefusedMessage);
}

void OnlineManager::backToMenuWith(const std::string& text) {
  auto& gm = GameManager::Instance();
  // Read before LeaveRoom, which resets the game manager's data. The message below is stored after
  // it for the same reason.
  const bool onMatchScreen = gm.gameSceneStarted;
  LeaveRoom();
  gm.menuMessage = text;
  if (onMatchScreen) {
    // The match screen took the stake off the shown coins; the server charged nothing.
    profile::getPlayerDataRequest();
    return device().screens().load("MenuScene");
  }
  // Still on the menu, so no scene is loaded: the matchmaking canvas is hidden and the message
  // shown at once through the callback.
  if (auto* screen = SetMyData::Instance(device()))
    if (auto* canvas = screen->matchCanvas.get()) canvas->setActive(false);
  if (showMenuMessage) showMenuMessage();
}

RoomOptions OnlineManager::publicRoomOptions(const std::string& key) {
  // The bot script and the first seat are drawn once, by the device offering the room, and travel
  // as room properties. Each member reads them back in readRoomProperties, so all agree on them.
  // The upper bound of the draw is exclusive: four players give seats 0 to 3.
  auto& gm = GameManager::Instance();
  RoomOptions options;
  options.maxMembers = gm.requiredPlayers;
  options.lobbyProperties = {kKey, kUnused};
  options.properties = {
      {kKey, key},
      {kBotScript, generateBotMoves()},
      {kFirstSeat, std::to_string(device().random().range(0, gm.requiredPlayers))}};
  return options;
}

std::string OnlineManager::generateBotMoves() {
  return rules::formatBotScript(
      match::makeBotScript(device().random(), GameManager::Instance().playerTime));
}

// Fills the game manager's bot lists from the room's script. On false neither list has been
// touched. With three pauses, a script with three dice or none is accepted, and one with two dice
// is refused.
bool OnlineManager::extractBotMoves(const std::string& text) {
  rules::BotScript script;
  // A table whose dice the server deals shares only the bots' pauses.
  if (!rules::parseBotScript(text, script) ||
      (!script.dice.empty() && script.dice.size() != script.delays.size()))
    return false;
  auto& gm = GameManager::Instance();
  gm.botDiceValues = std::move(script.dice);
  gm.botDelays = std::move(script.delays);
  return true;
}

// --- Against the computer --------------------------------------------------------------------

void OnlineManager::playAgainstComputer(int bots) {
  resetMatchmaking();
  // Both flags must follow the reset, which clears them. The computer flag sends onJoinedRoom to
  // startComputerMatch and makes a failed creation return to the menu instead of searching again.
  mm_.active = true;
  mm_.computer = true;
  auto& gm = GameManager::Instance();
  gm.resetAllData();  // a table's match: no longer one of this device alone
  // Only two table sizes exist here: a request for 0 or 1 bots gives one bot and two players, a
  // request for 2 or more gives three bots and four players.
  bots = bots >= 2 ? 3 : 1;
  gm.requiredPlayers = bots + 1;
  gm.type = bots == 1 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
  RoomOptions options;
  options.maxMembers = gm.requiredPlayers;
  options.lobbyProperties = {kKey, kUnused};
  options.properties = {
      {kKey, matchmakingKey(gm.mode, gm.type, gm.payoutCoins)},
      {kFirstSeat, std::to_string(device().random().range(0, gm.requiredPlayers))}};
  // Closed and hidden from the start: nobody else sits down.
  options.isOpen = false;
  options.isVisible = false;
  spdlog::info("{}: a table against the computer {}", device().name(), options.properties[kKey]);
  waitUntilReady(mm_.generation, [this, options] {
    if (auto* r = rooms()) r->createRoom("", options);
  });
}

void OnlineManager::startComputerMatch() {
  auto& gm = GameManager::Instance();
  // readRoomProperties returns nothing; when a property is malformed it leaves the room, and that
  // raises the generation. Comparing the number before and after is how the caller learns that it
  // must stop.
  const int generation = mm_.generation;
  readRoomProperties();
  if (generation != mm_.generation) return;  // left it
  gm.roomOwner = true;
  // The bots are seated in one step, without the staggered timers of AddBots, because nobody else
  // is being waited for.
  match::seatBots(gm.requiredPlayers - 1);
  // The server's referee starts the match now: the stake is charged, the bots' seats are its.
  rooms()->raiseEvent(toInt(EnumRoom::StartWithBots), std::monostate{});
  LoadGameScene();
}

// --- Private rooms ---------------------------------------------------------------------------

void OnlineManager::CreatePrivateRoom() {
  // Counts the codes tried, this one included. It is carried over the reset so that repeated name
  // clashes come to an end in onCreateRoomFailed.
  const int attempts = mm_.privateAttempts;
  resetMatchmaking();
  mm_.active = true;
  mm_.privateAttempts = attempts + 1;
  auto& gm = GameManager::Instance();
  // Marks this device as the one that sets the rules: readRoomProperties takes stake and mode from
  // the room only when this flag is true.
  gm.JoinedByID = false;
  gm.resetAllData();
  std::string code;
  // Each draw gives a digit from 0 to 9. The code stays text, so leading zeros count and 00412345
  // is a full eight-digit code.
  for (int i = 0; i < 8; ++i) code += static_cast<char>('0' + device().random().range(0, 10));
  RoomOptions options;
  options.maxMembers = 4;
  options.lobbyProperties = {kPrivateStake};
  // Stake and mode go with the room because a joiner knows nothing but the code; it takes both
  // over in readRoomProperties.
  options.properties = {{kPrivateStake, std::to_string(gm.payoutCoins)},
                        {kPrivateMode, std::string(toString(gm.mode))}};
  // Out of the lobby's list: the code reaches only those it is shared with.
  options.isVisible = false;
  waitUntilReady(mm_.generation, [this, code, options] {
    if (auto* r = rooms()) r->createRoom(code, options);
  });
}

void OnlineManager::JoinByRoomID(const std::string& code) {
  // Any search under way ends here, even if the code then turns out to be malformed.
  resetMatchmaking();
  auto& gm = GameManager::Instance();
  gm.type = MyGameType::Private;
  gm.JoinedByID = true;
  gm.resetAllData();
  if (!isPrivateCode(code)) {
    // The debug format quotes and escapes the typed text, so control characters in it cannot break
    // up the log line.
    spdlog::info("{}: private code {:?} is not eight digits", device().name(), code);
    if (auto* ca = ControlAvatars::Instance(device())) ca->ShowJoinFailed("not a room code");
    return;
  }
  // Set only once the code has passed, so a refused code leaves matchmaking inactive.
  mm_.active = true;
  waitUntilReady(mm_.generation, [this, code] {
    if (auto* r = rooms()) r->joinRoom(code);
  });
}

void OnlineManager::onCreateRoomFailed(RoomError error, const std::string& message) {
  // The order of the checks matters. An answer to a search already given up is ignored, a computer
  // table goes back to the menu for any error, and a refusal for coins ends the attempt before the
  // retries for private and public rooms are considered.
  if (!mm_.active) return;
  spdlog::warn("{}: room creation failed: {} {}", device().name(), toString(error), message);
  // The menu stays and says why; the player may try again.
  if (mm_.computer) return backToMenuWith(ComputerTableRefusedMessage + asSentence(message));
  if (error == RoomError::NotEnoughCoins) return refusedForCoins(message);
  if (isPrivate()) {
    // Only a taken name is worth a new code. The count is 1 after the first code, so nine clashes
    // lead to another try and the tenth is shown to the player.
    if (error == RoomError::NameTaken && mm_.privateAttempts < kPrivateCodeAttempts)
      return CreatePrivateRoom();
    if (auto* ca = ControlAvatars::Instance(device())) ca->ShowJoinFailed(message);
    return resetMatchmaking();
  }
  searchFailed(message);
}

void OnlineManager::onJoinRoomFailed(RoomError error, const std::string& message) {
  // Checked before the active flag, because a return to a running match is not a search and may
  // fail while none is active.
  if (rejoin_.asked) return rejoinFailed(message);
  if (!mm_.active) return;
  spdlog::info("{}: joining the room failed: {} {}", device().name(), toString(error), message);
  if (error == RoomError::NotEnoughCoins) return refusedForCoins(message);
  if (isPrivate()) {
    if (auto* ca = ControlAvatars::Instance(device())) ca->ShowJoinFailed(message);
    return resetMatchmaking();
  }
  searchFailed(message);
}

// --- In the room -----------------------------------------------------------------------------

void OnlineManager::onCreatedRoom() {
  if (!mm_.active) return;
  // onJoinedRoom tests this flag to tell the creator from those who join, so it has to be set
  // before that runs.
  roomOwner = true;
  auto& gm = GameManager::Instance();
  gm.roomOwner = true;
  gm.currentPlayersCount = 1;
  spdlog::info("{}: created room {}", device().name(), rooms()->roomName());
  if (auto* ca = ControlAvatars::Instance(device())) ca->updateRoomID(rooms()->roomName());
}

void OnlineManager::leaveBadRoom(const std::string& why) {
  // The room's name is logged first, while the device is still in it.
  spdlog::warn("{}: leaving room {}: {}", device().name(), rooms()->roomName(), why);
  // Leaving resets matchmaking and so raises the generation, which callers of readRoomProperties
  // check for.
  LeaveRoom();
  if (auto* ca = ControlAvatars::Instance(device())) ca->ShowJoinFailed(why);
}

void OnlineManager::readRoomProperties() {
  auto& gm = GameManager::Instance();
  const RoomProperties& props = rooms()->roomProperties();
  // Without a script every device falls back on the same fixed one, never on an old room's.
  gm.botDiceValues.clear();
  gm.botDelays.clear();
  // A missing script is accepted and leaves both lists empty; only one that is present and
  // malformed makes the device leave.
  if (auto bt = props.find(kBotScript); bt != props.end() && !extractBotMoves(bt->second))
    return leaveBadRoom("malformed bot script");
  gm.firstPlayerInGame = 0;
  if (auto fp = props.find(kFirstSeat); fp != props.end()) {
    // The lower limit of 1 keeps the range of seats from being empty when the number of players is
    // not set.
    auto seat = parseFirstSeat(fp->second, std::max(gm.requiredPlayers, 1));
    if (!seat) return leaveBadRoom("malformed first seat \"" + fp->second + "\"");
    gm.firstPlayerInGame = *seat;
  }
  // Only a device that came by code takes the room's stake and mode; the creator already has them.
  // The stake is required, whereas a room without a mode leaves the current one in place.
  if (gm.type == MyGameType::Private && gm.JoinedByID) {
    auto pc = props.find(kPrivateStake);
    auto stake = pc == props.end() ? std::nullopt : parseStake(pc->second);
    if (!stake) return leaveBadRoom("the private room has no valid stake");
    gm.payoutCoins = *stake;
    if (auto pr = props.find(kPrivateMode); pr != props.end()) {
      auto mode = parseMode(pr->second);
      if (!mode) return leaveBadRoom("the private room has no valid rule mode");
      gm.mode = *mode;
    }
  }
}

void OnlineManager::onJoinedRoom() {
  // Makes the next waitUntilReady hold its request back until the lobby has been entered again.
  isInLobby = false;
  // Ready reports are remembered by actor number, so those of an earlier room must not be mistaken
  // for members of this one.
  readyActors_.clear();
  RoomClient* r = rooms();
  if (rejoin_.asked) return;  // back in a match: its account comes next
  if (!mm_.active) {
    // A join answered after the search was cancelled.
    if (!GameManager::Instance().gameSceneStarted) {
      spdlog::info("{}: joined {} after the search ended; leaving", device().name(), r->roomName());
      r->leaveRoom();
    }
    return;
  }
  if (mm_.computer) return startComputerMatch();
  auto& gm = GameManager::Instance();
  const int generation = mm_.generation;
  readRoomProperties();
  if (generation != mm_.generation) return;  // left it
  gm.avatarOpponent = nullptr;
  // This device counts itself; each opponent is added by countArrival once its seat is ready.
  gm.currentPlayersCount = 1;
  auto* ca = ControlAvatars::Instance(device());
  if (ca) ca->setCancelButton();
  if (r->memberCount() == 1) {
    gm.roomOwner = true;
    WaitForNewPlayer();
  } else if (r->memberCount() >= gm.requiredPlayers && r->isHost()) {
    r->setOpen(false);
    r->setVisible(false);
  }
  // Whoever joins seats the members already present. The creator has none yet and hears of each
  // one through onMemberEntered.
  if (!roomOwner) {
    if (auto* back = gm.backButtonMatchPlayers.get()) back->setActive(false);
    for (const RoomMember& m : r->otherMembers()) seatMember(m);
  }
  // Only the host runs the timer that brings in bots. The others merely note when to expect them.
  if (!isPrivate() && !r->isHost()) noteBotWait(StaticStrings::WaitTimeUntilStartWithBots);
}

// Returns 0 both when the first slot is free and when none is, so the caller must check that the
// slot is really empty, as seatMember does.
int OnlineManager::GetFirstFreeSlot() const {
  const auto& ids = GameManager::Instance().opponentsIDs;
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i].empty()) return static_cast<int>(i);
  return 0;
}

void OnlineManager::seatMember(const RoomMember& member) {
  auto& gm = GameManager::Instance();
  const int slot = GetFirstFreeSlot();
  if (!gm.opponentsIDs[slot].empty()) {
    spdlog::warn("{}: no free seat for {}", device().name(), member.name);
    return;
  }
  // The slot is taken before the profile is asked for, so a second member entering meanwhile gets
  // the next one.
  gm.opponentsIDs[slot] = member.name;
  const int generation = mm_.generation;
  const std::string id = member.name;
  // The generation alone is not enough: within one search a member may leave and another take the
  // slot. If A's profile arrives when slot 1 already belongs to B, the names differ and the answer
  // is dropped.
  auto stillWanted = [this, generation, slot, id] {
    return generation == mm_.generation && GameManager::Instance().opponentsIDs[slot] == id;
  };
  Backend* b = deviceBackend("opponent's profile");
  if (!b) return opponentReady(slot, id, nullptr);
  Ref<OnlineManager> self = this;
  b->getUserData(
      id,
      [self, stillWanted, slot, id](const UserData& data) {
        if (self && stillWanted()) self->loadOpponent(slot, id, data);
      },
      [self, stillWanted, slot, id](const BackendError& e) {
        if (!self || !stillWanted()) return;
        spdlog::info("{}: profile of {} not readable ({}); seated as a guest",
                     self->device().name(), id, e.message);
        // Empty data takes the usual path through loadOpponent, which fills in the fallback name.
        self->loadOpponent(slot, id, {});
      });
}

// Every device gives an unreadable profile the same fallback, so the seat still counts.
void OnlineManager::loadOpponent(int index, const std::string& id, const UserData& data) {
  auto& gm = GameManager::Instance();
  auto text = [&data](const char* key) -> std::string {
    auto it = data.find(key);
    return it == data.end() ? std::string() : it->second.value;
  };
  const std::string name = text(MyPlayerData::PlayerName);
  gm.opponentsNames[index] = name.empty() ? FallbackOpponentName : name;
  if (data.count("LoggedType") == 0)
    spdlog::info("{}: profile of {} has no login type", device().name(), id);
  const std::string avatar = text(MyPlayerData::AvatarIndexKey);
  const std::string url = text("PlayerAvatarUrl");
  if (avatar == MyPlayerData::FacebookAvatarIndex && !url.empty()) {
    // The download is a second wait after the profile, so the generation and the slot's owner are
    // checked once more when the picture arrives.
    const int generation = mm_.generation;
    Ref<OnlineManager> self = this;
    device().system().downloadPicture(url, [self, generation, index, id](PictureRef picture) {
      if (!self || generation != self->mm_.generation ||
          GameManager::Instance().opponentsIDs[index] != id)
        return;
      self->opponentReady(index, id, roundPicture(std::move(picture)));
    });
    return;
  }
  const auto& pictures = builtInAvatars();
  const int k = avatarIndexOr0(avatar, static_cast<int>(pictures.size()));
  opponentReady(index, id, pictures.empty() ? nullptr : pictures[k]);
}

void OnlineManager::opponentReady(int index, const std::string& id, PictureRef picture) {
  auto& gm = GameManager::Instance();
  // Replaces any missing picture with the first built-in one. The call in the condition is also
  // what fills avatarSprites, so indexing it is valid here.
  if (!picture && !builtInAvatars().empty()) picture = avatarSprites[0];
  gm.opponentsAvatars[index] = picture;
  // From now on the seat is part of the player count, and a departure must take it off again;
  // onMemberLeft decides by this flag.
  mm_.counted[index] = true;
  // With the avatar screen up the seat is handed to it; without one the arrival is counted
  // directly, so matchmaking also goes on where there is no such screen.
  if (auto* ca = ControlAvatars::Instance(device()))
    ca->PlayerJoined(index, id);
  else
    countArrival();
}

void OnlineManager::countArrival() {
  auto& gm = GameManager::Instance();
  // Every device keeps the count, but only the host acts on it. At a table for four the count goes
  // from 1 to 2 and 3, each time restarting the wait for bots, and at 4 the match is started.
  ++gm.currentPlayersCount;
  RoomClient* r = rooms();
  if (!r || !r->isHost()) return;
  if (gm.currentPlayersCount < gm.requiredPlayers)
    WaitForNewPlayer();
  else
    StartGame();
}

void OnlineManager::freeSlot(int index) {
  auto& gm = GameManager::Instance();
  if (index < 0 || index >= 3) return;
  mm_.counted[index] = false;
  // Undoes one counted arrival, so it may be called only for a seat that was counted; otherwise
  // the count falls below the number of players seated.
  --gm.currentPlayersCount;
  gm.opponentsIDs[index].clear();
  gm.opponentsNames[index].clear();
  gm.opponentsAvatars[index] = nullptr;
}

void OnlineManager::onMemberEntered(const RoomMember& member) {
  auto& gm = GameManager::Instance();
  if (!mm_.active || gm.gameSceneStarted) return;
  // Holds the bots back while the newcomer's profile loads; countArrival starts the wait again if
  // places are still open.
  mm_.botStart.cancel();
  RoomClient* r = rooms();
  // Uses the room's own member count, because currentPlayersCount lags until the profiles are in.
  // Closing the room now keeps further players out during that time.
  if (r->memberCount() >= gm.requiredPlayers && r->isHost()) {
    r->setOpen(false);
    r->setVisible(false);
  }
  if (auto* ca = ControlAvatars::Instance(device()))
    if (auto* start = ca->startButtonPrivateButton.get()) start->interactable = true;
  seatMember(member);
  if (!isPrivate() && !r->isHost()) noteBotWait(StaticStrings::WaitTimeUntilStartWithBots);
}

void OnlineManager::onMemberLeft(const RoomMember& member) {
  auto& gm = GameManager::Instance();
  // While a match is being restored the departure joins the same queue as the events, so that both
  // keep their order. The true flag marks the entry as a departure rather than an event.
  if (!gm.matchRestore.empty()) return gm.eventsSinceRestore.push_back({0, {}, 0, true, member});
  if (!mm_.active || gm.gameSceneStarted) return;
  gm.opponentDisconnected = true;
  gm.invitationID.clear();
  auto* ca = ControlAvatars::Instance(device());
  if (ca)
    if (auto* start = ca->startButtonPrivateButton.get())
      start->interactable = rooms()->memberCount() >= 2;
  auto it = std::find(gm.opponentsIDs.begin(), gm.opponentsIDs.end(), member.name);
  if (it == gm.opponentsIDs.end()) return;
  const int slot = static_cast<int>(it - gm.opponentsIDs.begin());
  // A member whose profile (or picture) was still on its way has not been counted yet.
  if (!mm_.counted[slot]) {
    gm.opponentsIDs[slot].clear();
    gm.opponentsNames[slot].clear();
    return;
  }
  if (ca)
    ca->PlayerDisconnected(slot);
  else
    freeSlot(slot);
}

void OnlineManager::onHostChanged(const RoomMember& newHost) {
  auto& gm = GameManager::Instance();
  if (!mm_.active || gm.gameSceneStarted) return;
  // A private room does not pass to another host: the members who remain leave it.
  if (isPrivate()) return leaveBadRoom("the private room's host left");
  RoomClient* r = rooms();
  if (newHost.name != r->memberName() && !r->isHost()) return;
  spdlog::info("{}: now the host of {}", device().name(), r->roomName());
  // The old host may have left during its start delay: the full room starts from here.
  if (gm.currentPlayersCount >= gm.requiredPlayers)
    StartGame();
  else
    WaitForNewPlayer();
}

// --- Bots ------------------------------------------------------------------------------------

void OnlineManager::noteBotWait(double seconds) {
  // The expected moment of the bots: the wait still to run plus the start delay. LoadBots passes 0
  // when only that delay is left, AddBots sets the current time, and StartGame sets -1 once bots
  // are no longer awaited.
  mm_.botsAt = device().time().time() + seconds + kStartDelay;
}

void OnlineManager::WaitForNewPlayer() {
  RoomClient* r = rooms();
  if (!r || !r->isHost() || isPrivate()) return;
  // One timer at a time: each call begins the full wait anew, so every counted arrival postpones
  // the bots.
  mm_.botStart.cancel();
  mm_.botStart = after(StaticStrings::WaitTimeUntilStartWithBots, [this] { StartGameWithBots(); });
  noteBotWait(StaticStrings::WaitTimeUntilStartWithBots);
}

void OnlineManager::StartGameWithBots() {
  RoomClient* r = rooms();
  // Checked again when the timer fires, since the room may have been left or the host changed
  // during the wait.
  if (!r || !r->isHost()) return;
  if (r->memberCount() < GameManager::Instance().requiredPlayers) LoadBots();
}

void OnlineManager::LoadBots() {
  RoomClient* r = rooms();
  if (!r || isPrivate()) return;
  mm_.botStart.cancel();
  // The host closes the room and waits once more; a member who still gets in during that delay
  // cancels the timer through onMemberEntered. The others come here on the host's event, after
  // that delay, and add their bots at once.
  if (r->isHost()) {
    r->setOpen(false);
    r->setVisible(false);
    noteBotWait(0);
    mm_.botStart = after(kStartDelay, [this] { AddBots(); });
  } else {
    AddBots();
  }
}

void OnlineManager::AddBots() {
  RoomClient* r = rooms();
  auto& gm = GameManager::Instance();
  if (!r || r->memberCount() >= gm.requiredPlayers) return;
  // The host's event makes the other devices run LoadBots, so each one seats the bots for itself.
  if (r->isHost()) r->raiseEvent(toInt(EnumRoom::StartWithBots), std::monostate{});
  mm_.botsLoading = true;
  mm_.botsAt = device().time().time();
  // There is one opponent slot fewer than players: a table for four goes through slots 0 to 2, a
  // table for two only through slot 0.
  for (int i = 0; i <= gm.requiredPlayers - 2 && i < 3; ++i) {
    if (!gm.opponentsIDs[i].empty()) continue;
    // The bots come in one after another: slot 0 within 0.9 seconds, slot 2 between 2 and 2.9
    // seconds from now.
    const float wait = static_cast<float>(i) + device().random().range(0.f, 0.9f);
    mm_.bots.push_back(after(wait, [this, i] { AddBot(i); }));
  }
}

void OnlineManager::AddBot(int index) {
  auto& gm = GameManager::Instance();
  // The slot is looked at again because completePendingBots may have filled it before this timer
  // fired.
  if (index < 0 || index >= 3 || !gm.opponentsIDs[index].empty()) return;
  Random& random = device().random();
  // The last picture is never a bot's.
  const int pictures = static_cast<int>(builtInAvatars().size());
  if (pictures >= 2) gm.opponentsAvatars[index] = avatarSprites[random.range(0, pictures - 1)];
  // From the slot: "_BOT" sorts after every player id (16 upper-case hex digits), so all
  // devices order the seats alike even when their bots sit in different slots.
  const std::string id = "_BOT" + std::to_string(index);
  gm.opponentsIDs[index] = id;
  random.range(100000, 999999);  // the draw that once made a guest-like name: the stream stays
  gm.opponentsNames[index] = StaticStrings::botName(index);
  mm_.counted[index] = true;
  if (auto* ca = ControlAvatars::Instance(device()))
    ca->PlayerJoined(index, id);
  else
    countArrival();
}

// Bots this device has still to seat when the host's start comes first (a slow 173).
void OnlineManager::completePendingBots() {
  // Set by AddBots, so nothing happens in a match that starts without bots.
  if (!mm_.botsLoading) return;
  auto& gm = GameManager::Instance();
  for (int i = 0; i <= gm.requiredPlayers - 2 && i < 3; ++i)
    if (gm.opponentsIDs[i].empty()) AddBot(i);
}

// --- Start -----------------------------------------------------------------------------------

void OnlineManager::StartGame() {
  RoomClient* r = rooms();
  if (!r || !r->inRoom()) return;
  if (r->isHost()) {
    r->setOpen(false);
    r->setVisible(false);
  }
  mm_.botStart.cancel();
  mm_.botsAt = -1;
  mm_.start.cancel();
  // A second call within the delay replaces the timer instead of adding one, so the scene is
  // started once.
  mm_.start = after(kStartDelay, [this] { startGameScene(); });
}

void OnlineManager::startGameScene() {
  auto& gm = GameManager::Instance();
  RoomClient* r = rooms();
  if (!r || !r->inRoom()) return;
  // The count is checked again because someone may have left during the delay; the host of a
  // public table then goes back to waiting. A private match begins with whoever is there.
  if (gm.currentPlayersCount >= gm.requiredPlayers || isPrivate()) {
    LoadGameScene();
    r->raiseEvent(toInt(isPrivate() ? EnumRoom::BeginPrivateGame : EnumRoom::StartGame),
                  std::monostate{});
  } else if (r->isHost()) {
    WaitForNewPlayer();
  }
}

void OnlineManager::LoadGameScene() {
  auto& gm = GameManager::Instance();
  gm.GameScene = "GameScene";
  if (gm.gameSceneStarted) return;
  // Must come before the reset below, which cancels the remaining bot timers and clears
  // botsLoading; the seats still empty would otherwise stay so.
  completePendingBots();
  gm.gameSceneStarted = true;
  // Also cancels a pending start timer, and makes profile answers still on their way come too late
  // to change a seat.
  resetMatchmaking();
  spdlog::info("{}: starting the match", device().name());
  device().screens().load(gm.GameScene);
}

bool OnlineManager::fromHost(int senderActor) {
  RoomClient* r = rooms();
  if (r && senderActor == r->hostActor()) return true;
  spdlog::warn("{}: start event from actor {}, who is not the host; ignored", device().name(),
               senderActor);
  return false;
}

void OnlineManager::onEvent(uint8_t code, const EventContent& content, int senderActor) {
  auto& gm = GameManager::Instance();
  // The match screen that takes the server's account over is not up yet: it hears these then.
  if (!gm.matchRestore.empty())
    return gm.eventsSinceRestore.push_back({code, content, senderActor, false, {}});
  switch (code) {
    case rules::code(rules::EventCode::MatchRestored):
      if (!rejoin_.asked || senderActor != 0 || !std::holds_alternative<std::string>(content))
        return;
      // Cleared before the account is taken over, so a second one is ignored and a later failed
      // join is no longer treated as part of this return.
      rejoin_.asked = false;
      if (!takeMatchOver(std::get<std::string>(content)))
        return rejoinFailed("the server's account of the match did not fit");
      // A login waits for it to open the match instead of the menu.
      rejoin_.tookOver = attempt_.active;
      return;
    // Does not depend on an active search: LoadGameScene has already reset matchmaking by the time
    // the members report.
    case toInt(EnumRoom::ReadyToPlay):
      // Once per member: a repeated report cannot start the match before everyone is ready.
      if (std::find(readyActors_.begin(), readyActors_.end(), senderActor) != readyActors_.end())
        return;
      readyActors_.push_back(senderActor);
      ++gm.readyPlayersCount;
      return;
    case toInt(EnumRoom::StartWithBots):
      // The host is left out because it has already run AddBots, which sent this event. fromHost
      // is true only if there is a room client, so the call after it needs no check of its own.
      if (mm_.active && !gm.gameSceneStarted && fromHost(senderActor) && !rooms()->isHost())
        LoadBots();
      return;
    case toInt(EnumRoom::StartGame):
    case toInt(EnumRoom::BeginPrivateGame):
      // LoadGameScene sets gameSceneStarted, so a repeated start event has no effect.
      if (mm_.active && !gm.gameSceneStarted && fromHost(senderActor)) LoadGameScene();
      return;
    default:
      return;
  }
}

// --- Leaving ---------------------------------------------------------------------------------

void OnlineManager::LeaveRoom() {
  // Comes first so that timers and late answers of the search are void before the room is left.
  // The data below is reset even if the device was in no room.
  resetMatchmaking();
  if (auto* r = rooms(); r && r->inRoom()) r->leaveRoom();
  roomOwner = false;
  auto& gm = GameManager::Instance();
  gm.roomOwner = false;
  gm.resetAllData();
}

void OnlineManager::onLeftRoom() {
  // Resetting the game manager here would wipe what the new search has already set up.
  if (mm_.active) return;  // a new search is already under way
  roomOwner = false;
  auto& gm = GameManager::Instance();
  gm.roomOwner = false;
  gm.resetAllData();
}

}  // namespace zx::online
