/*
 * Runs the match screen: it seats the players, charges the stake, hands the turn round and handles
 * the seat window, chat and screenshot controls. onStart sets everything up in a fixed order, from
 * identity through seats to prizes, and then either takes over a running match or polls until
 * enough players are ready. From there SetTurn starts a turn, and SendFinishTurn or BotDelay ends
 * it and calls SetTurn again. Players are indexed by sorted id, and matchState.seatOfPlayer
 * translates that index into a place on this device's board. Once halted_ is set, SetTurn starts
 * no further turn.
 */
#include "game/match/add_friend_controller.h"
#include "game/match/game_gui_controller.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "game/config/animation_speed.h"
#include "game/config/coin_text.h"
#include "game/config/static_strings.h"
#include "game/match/game_dice_controller.h"
#include "game/match/ludo_game_controller.h"
#include "game/match/ludo_pawn_controller.h"
#include "game/match/match_hooks.h"
#include "game/match/match_notices.h"
#include "game/match/offline_match.h"
#include "game/match/player_avatar_controller.h"
#include "game/match/seat_avatars.h"
#include "game/match/update_player_timer.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/motion.h"
#include "game/session/game_manager.h"
#include "game/session/static_game_variables_controller.h"
#include "platform/backend.h"
#include "rules/table_key.h"

namespace zx {

using namespace rules;

// The joined room, or null when offline or outside a room. The outbox is given a call to this
// rather than a pointer, so it notices a room that has ended in the meantime.
RoomClient* GameGUIController::room() const {
  if (GameManager::Instance().offlineMode) return nullptr;
  RoomClient* r = device().service<RoomClient>();
  return r && r->inRoom() ? r : nullptr;
}

void GameGUIController::onCreate() {
  if (RoomClient* r = device().service<RoomClient>()) {
    r->addListener(*this);
    listening_ = true;
  }
}

void GameGUIController::onDestroy() {
  if (listening_)
    if (RoomClient* r = device().service<RoomClient>()) r->removeListener(*this);
  listening_ = false;
}

void GameGUIController::onStart() {
  auto& gm = GameManager::Instance();
  // Offline with three empty opponent ids means nobody has been chosen yet, so the opponents are
  // prepared here, one fewer than requiredPlayers because this player takes the remaining seat.
  if (gm.offlineMode && gm.opponentsIDs == std::vector<std::string>(3))
    match::prepareOfflineMatch(gm.requiredPlayers - 1);
  // A private table may begin with two players, whatever requiredPlayers says; other types wait
  // for the full number.
  requiredToStart = gm.type == MyGameType::Private ? 2 : gm.requiredPlayers;
  MatchHooks::instance().callHideBanner();
  // Back into a running match: the others started long ago, and the stake was paid then.
  const std::string restore = gm.offlineMode ? std::string() : std::move(gm.matchRestore);
  // Cleared in both cases: a moved-from string has no guaranteed content, and a leftover would
  // make the next match look like a rejoin.
  gm.matchRestore.clear();
  // Bound with -1 because the seats are not known yet, although the events below already go out.
  // It is bound again after seatPlayers with the real myIndex.
  outbox_.bind([this] { return room(); }, matchState, playerIds_, -1);
  if (restore.empty()) outbox_.send(EventCode::ReadyToPlay, int32_t{0});
  outbox_.send(EventCode::MatchScreenStarted, std::monostate{});
  // While it runs, a spell in the background keeps the seat as long as the server would.
  if (RoomClient* r = room()) r->setBackgroundTimeout(StaticStrings::roomDisconnectTimeoutInMatch);
  applyColours();
  // Remembered because room() is null once the connection breaks; onDisconnected halts only a
  // match that began in a room.
  online_ = room() != nullptr;
  if (restore.empty()) chargeStake();
  if (!gm.offlineMode && gm.myPlayerData.hasKey(MyPlayerData::CoinsKey))
    coinsAfterStake_ = gm.myPlayerData.GetCoins();
  currentPlayerIndex = 0;
  if (auto* vars = StaticGameVariablesController::find()) emojiSprites = vars->emoji;
  // Prefers the backend id, then the room member name, then the player's own name or "Player", so
  // it is never empty. buildSeats sorts by this id and seatPlayers looks it up, so it has to be
  // settled before both.
  if (Backend* b = device().service<Backend>(); b && !b->playerId().empty())
    myId = b->playerId();
  else if (RoomClient* r = device().service<RoomClient>(); r && !r->memberName().empty())
    myId = r->memberName();
  else
    myId = gm.nameMy.empty() ? "Player" : gm.nameMy;
  buildSeats();
  seatPlayers();
  outbox_.bind([this] { return room(); }, matchState, playerIds_, myIndex);
  mapActors();
  gm.currentPlayer = playerObjects[currentPlayerIndex];
  gm.playerObjects = playerObjects;
  const bool locked = gm.mode == MyGameMode::Quick || gm.mode == MyGameMode::Master;
  for (auto& p : playerObjects)
    if (auto* lock = p->homeLockObjects.get()) lock->setActive(locked);
  gm.needToKillOpponentToEnterHome = locked;
  // A rejoin ends here: absent players are not counted and the start is not awaited, because the
  // match is already running. If takeMatchOver reports failure, the player leaves the match.
  if (!restore.empty()) {
    computePrizes();
    if (!takeMatchOver(restore)) LeaveGame(true);
    return;
  }
  // Bots are always ready; a human missing from the room already has gone.
  std::vector<std::string> present;
  if (RoomClient* r = room())
    for (auto& m : r->members()) present.push_back(m.name);
  // Bots and missing humans count as ready, so the start is not held up by someone who will not
  // report. At a table for four with one bot and one absentee this loop adds 2, and the other two
  // have to be counted elsewhere. Without a room nobody is judged missing, because present would
  // be empty.
  for (size_t i = 0; i < playerObjects.size(); ++i) {
    auto& p = *playerObjects[i];
    if (p.isBot) {
      ++gm.readyPlayersCount;
    } else if (static_cast<int>(i) != myIndex && room() &&
               std::find(present.begin(), present.end(), p.id) == present.end()) {
      ++gm.readyPlayersCount;
      hasLeft_[i] = true;
      setPlayerDisconnected(static_cast<int>(i));
    }
  }
  computePrizes();
  CheckPlayersIfShouldFinishGame();
  waitForPlayersToStart();
}

namespace {
// Seat 0's colour when the board is not turned, then clockwise.
constexpr std::array<const char*, 4> kColourWords{"yellow", "green", "red", "blue"};
// Adding 4 keeps the remainder from going negative: seat 0 with turn 1 gives (0 - 1 + 4) % 4 = 3,
// blue, and seat 1 gives 0, yellow.
int colourSlot(int seat, int turn) { return (seat - turn + 4) % 4; }
}  // namespace

Color GameGUIController::seatColour(int seat) const {
  const std::array<Color, 4> order{colorYellow, colorGreen, colorRed, colorBlue};
  return order[colourSlot(seat, colourTurn)];
}

const char* GameGUIController::seatColourWord(int seat) const {
  return kColourWords[colourSlot(seat, colourTurn)];
}

// An unnamed player is called by the seat's colour with a capital, "green" becoming "Green"; the
// arithmetic relies on the words in kColourWords starting with a lower-case ASCII letter. An index
// outside the table gives an empty string.
std::string GameGUIController::shownName(int playerIndex) const {
  if (playerIndex < 0 || playerIndex >= static_cast<int>(playerObjects.size())) return {};
  const std::string& name = playerObjects[playerIndex]->name;
  if (!name.empty()) return name;
  std::string word = seatColourWord(seatOfPlayer(playerIndex));
  word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word;
}

void GameGUIController::applyColours() {
  colourTurn = device().random().range(0, 4);
  for (int s = 0; s < 4; ++s) {
    const Color c = seatColour(s);
    if (diceBackgrounds[s]) diceBackgrounds[s]->tint = c;
    for (auto* list : {&playersPawnsColors[s], &playersPawnsMultiple[s], &playersPawns[s]})
      for (Image* img : *list)
        if (img) img->tint = c;
    const PictureRef mark = art::picture(std::string("mark_") + seatColourWord(s));
    for (Image* img : playersPawnsMarks[s])
      if (img) img->picture = mark;
    if (yardMarks[s]) yardMarks[s]->picture = mark;
  }
  // The board turns a quarter for each step of colourTurn so that its colours follow the tinted
  // seats: a turn of 1 moves yellow from seat 0 to seat 1 and sets the rotation to -90.
  if (ludoBoard) ludoBoard->setRotation(-90.f * static_cast<float>(colourTurn));
}

void GameGUIController::chargeStake() {
  auto& gm = GameManager::Instance();
  auto& data = gm.myPlayerData;
  // Against the computer without a server nothing is at stake and nothing counts.
  if (gm.offlineMode) return;
  // The server charges the stake of a refereed table itself; the balance shows it at once (the
  // menu checked the stake; a balance that changed meanwhile still never goes below 0). The
  // games played too: the server books them with the stake, this only shows them.
  showCoins(std::max(0, data.GetCoins() - gm.payoutCoins));
  data.UpdateUserData(
      {{MyPlayerData::GamesPlayedKey, std::to_string(data.GetPlayedGamesCount() + 1)}});
}

void GameGUIController::showCoins(int coins) {
  // Once the server revealed the seed it has settled: the balance read then already holds the
  // prize, which a finish shown afterwards must not add again.
  if (!revealedSeed.empty()) return;
  auto& data = GameManager::Instance().myPlayerData;
  // Only an existing balance is overwritten; when none has been loaded, no figure is made up from
  // the stake.
  if (data.hasKey(MyPlayerData::CoinsKey))
    data.SetBackendValue(MyPlayerData::CoinsKey, std::to_string(coins));
}

void GameGUIController::buildSeats() {
  auto& gm = GameManager::Instance();
  avatars.assign(gm.opponentsAvatars.begin(), gm.opponentsAvatars.end());
  avatars.insert(avatars.begin(), gm.avatarMy);
  names.assign(gm.opponentsNames.begin(), gm.opponentsNames.end());
  names.insert(names.begin(), gm.nameMy);
  PlayersIDs = {myId};
  for (auto& id : gm.opponentsIDs)
    if (!id.empty()) PlayersIDs.push_back(id);
  playerObjects.clear();
  // Names and pictures follow the opponents' slots, so take them by the slot of each id.
  for (size_t i = 0, slot = 0; i < PlayersIDs.size(); ++i) {
    // Index 0 of names and avatars is the local player, so opponent slot k sits at k + 1. With
    // opponentsIDs {"", "b", "c"}, player 1 skips slot 0 and takes index 2, and player 2 takes
    // index 3.
    size_t at = 0;
    if (i > 0) {
      while (slot < gm.opponentsIDs.size() && gm.opponentsIDs[slot].empty()) ++slot;
      at = ++slot;
    }
    playerObjects.push_back(std::make_shared<PlayerObject>(names[at], PlayersIDs[i], avatars[at]));
  }
  if (auto* vars = StaticGameVariablesController::find())
    giveBotsFreeAvatars(playerObjects, botAvatarPool(vars->avatars));
  // Player indices travel between devices, so they must agree: sorting by id gives the same order
  // on each device that holds the same ids, whatever the order of its own opponent slots.
  const size_t n = playerObjects.size();
  for (size_t pass = 0; pass < n; ++pass)
    for (size_t j = 0; j + 1 < n; ++j)
      if (playerObjects[j]->id > playerObjects[j + 1]->id)
        std::swap(playerObjects[j], playerObjects[j + 1]);
  ActivePlayersInRoom = static_cast<int>(n);
  playerIds_.clear();
  for (auto& p : playerObjects) playerIds_.push_back(p->id);
  notAwaited_.assign(n, false);
  hasLeft_.assign(n, false);
  away_.assign(n, false);
}

void GameGUIController::seatPlayers() {
  auto& gm = GameManager::Instance();
  const int n = static_cast<int>(playerObjects.size());
  auto hideSeat = [this](int s) {
    if (Players[s]) Players[s]->setActive(false);
    for (auto* pawn : PlayersPawns[s])
      if (pawn) pawn->setActive(false);
    if (PlayersDices[s]) PlayersDices[s]->setActive(false);
  };
  if (n == 2) {
    hideSeat(1);
    hideSeat(3);
  }
  myIndex = 0;
  for (int i = 0; i < n; ++i)
    if (playerObjects[i]->id == myId) myIndex = i;
  gm.myPlayerIndex = myIndex;
  // With three or four players, player i sits i quarters after player 0 on every device (the
  // board only turns), so all devices see the same distances between start squares. Three
  // players leave the seat of a fourth empty.
  if (n == 3) hideSeat((3 - myIndex + 4) % 4);
  MatchSetup setup;
  setup.players = n;
  // An unknown mode name falls back to the first rule set, and a first player beyond the table is
  // pulled in: 3 with two players becomes 1.
  setup.rules = ruleModeNamed(toString(gm.mode)).value_or(kRuleModes[0]).rules;
  setup.firstPlayer = std::clamp(gm.firstPlayerInGame, 0, n - 1);
  setup.botScript = BotScript{gm.botDiceValues, gm.botDelays};
  for (auto& p : playerObjects) setup.bots.push_back(p->isBot);
  // The loop starts with the local player, who lands on seat 0. With three players and myIndex 1,
  // player 1 gets seat 0, player 2 seat 1 and player 0 seat 3; seat 2 is the one hidden above, (3
  // - 1 + 4) % 4.
  for (int k = 0; k < n; ++k) {
    const int i = (myIndex + k) % n;
    const int s = n == 2 ? (k == 0 ? 0 : (SecondPlayerOnDiagonal ? 2 : 1)) : (i - myIndex + 4) % 4;
    auto& p = *playerObjects[i];
    setup.seatOfPlayer[i] = s;
    p.timer = PlayersTimers[s];
    p.ChatBubble = PlayersChatBubbles[s];
    p.ChatBubbleText = PlayersChatBubblesText[s];
    p.ChatbubbleImage = PlayersChatBubblesImage[s];
    p.dice = PlayersDices[s];
    for (int j = 0; j < 4; ++j) {
      p.pawns[j] = PlayersPawns[s][j];
      // Pawns belong to seats in the layout, so each must be told which player owns it in this
      // match.
      if (auto* pc = PlayersPawns[s][j] ? PlayersPawns[s][j]->get<LudoPawnController>() : nullptr)
        pc->playerIndex = i;
    }
    p.homeLockObjects = HomeLockObjects[s];
    p.AvatarObject = Players[s];
    ActivePlayers[s] = Players[s] ? Players[s]->get<PlayerAvatarController>() : nullptr;
    if (auto* av = ActivePlayers[s]) {
      if (av->Name) av->Name->text = p.name;
      if (av->Avatar && p.avatar) av->Avatar->picture = p.avatar;
      if (av->BotMark) av->BotMark->setActive(p.isBot);
    }
    if (i != myIndex && PlayersAvatarsButton[s]) {
      const std::string id = p.id;
      PlayersAvatarsButton[s]->addClickHandler([this, id] { ButtonClick(id); });
    }
  }
  // Started last, once the seats and bot flags are filled in: avatarOf, timerOf and diceOf all go
  // through matchState.seatOfPlayer.
  matchState.start(setup);
}

void GameGUIController::computePrizes() {
  const bool forCoins = !GameManager::Instance().offlineMode;
  Prizes prizes = prizesFor(static_cast<int>(playerObjects.size()),
                            forCoins ? GameManager::Instance().payoutCoins : 0);
  firstPlacePrize = static_cast<int>(prizes.first);
  secondPlacePrize = static_cast<int>(prizes.second);
  if (firstPrizeText) firstPrizeText->text = coinText(firstPlacePrize);
  if (secondPrizeText) secondPrizeText->text = coinText(secondPlacePrize);
  // A second prize of zero is hidden and the first takes its position. Offline the stake passed
  // above is 0, and the first prize's figure is replaced by a text below.
  if (secondPlacePrize == 0 && SecondPrizeObject) {
    SecondPrizeObject->setActive(false);
    if (firstPrizeObject) firstPrizeObject->setPosition(SecondPrizeObject->position());
  }
  if (forCoins) return;
  if (firstPrizeText) firstPrizeText->text = kNoCoinsPrizeText;
  if (notices) notices->notify(kNoCoinsText);
}

// Polls readyPlayersCount every 0.1 seconds. AllPlayersReady keeps the first turn from being
// started twice, and FinishWindowActive covers a match that ended before the start, for instance
// through the check in onStart.
void GameGUIController::waitForPlayersToStart() {
  readyPoll_ = device().scheduler().every(
      0.1f, 0.1f,
      [this] {
        if (AllPlayersReady || GameManager::Instance().readyPlayersCount < requiredToStart) return;
        AllPlayersReady = true;
        readyPoll_.cancel();
        if (!FinishWindowActive) SetTurn();
      },
      &object());
}

// --- turns ------------------------------------------------------------------------------------

PlayerAvatarController* GameGUIController::avatarOf(int i) const {
  // Goes from player index to seat to component. The index is not checked, so it must be that of a
  // seated player; the result is null where the layout has nothing for the seat. timerOf and
  // diceOf work the same way.
  return ActivePlayers[matchState.seatOfPlayer[i]];
}
UpdatePlayerTimer* GameGUIController::timerOf(int i) const {
  SceneObject* t = PlayersTimers[matchState.seatOfPlayer[i]];
  return t ? t->get<UpdatePlayerTimer>() : nullptr;
}
GameDiceController* GameGUIController::diceOf(int i) const {
  SceneObject* d = PlayersDices[matchState.seatOfPlayer[i]];
  return d ? d->get<GameDiceController>() : nullptr;
}

int GameGUIController::GetPlayerPosition(const std::string& id) const {
  for (size_t i = 0; i < playerObjects.size(); ++i)
    if (playerObjects[i]->id == id) return static_cast<int>(i);
  return -1;
}

void GameGUIController::PauseTimers() {
  if (auto* t = timerOf(currentPlayerIndex)) t->Pause();
}
void GameGUIController::restartTimer() {
  // haltForLostConnection has paused the rings; a late restart would set the clock of a stopped
  // board running again.
  if (halted_) return;
  if (auto* t = timerOf(currentPlayerIndex)) t->restartTimer();
}

// Shows the current player's ring and hides those of the others, so calling it twice in one turn,
// as SetTurn does for a bot, leaves the same ring shown.
void GameGUIController::StartTimer() {
  for (size_t i = 0; i < playerObjects.size(); ++i)
    if (SceneObject* t = PlayersTimers[matchState.seatOfPlayer[i]])
      t->setActive(static_cast<int>(i) == currentPlayerIndex);
}

void GameGUIController::StopTimers() {
  for (auto* t : PlayersTimers)
    if (t) t->setActive(false);
}

void GameGUIController::setCurrentPlayerIndex(int current) {
  // The argument names the player whose turn is ending, not the next one: SendFinishTurn passes
  // myIndex and BotDelay the current player. It has to be in place before endTurn() runs.
  matchState.currentPlayer = current;
  matchState.endTurn();
  GameManager::Instance().currentPlayer = playerObjects[currentPlayerIndex];
}

void GameGUIController::SetTurn() {
  if (halted_) return;
  auto& gm = GameManager::Instance();
  for (size_t i = 0; i < playerObjects.size(); ++i)
    if (auto* d = diceOf(static_cast<int>(i))) {
      if (static_cast<int>(i) == currentPlayerIndex)
        d->DisableDiceShadow();
      else
        d->EnableDiceShadow();
    }
  gm.currentPlayer = playerObjects[currentPlayerIndex];
  // beginTurn comes before boardHash, so the recorded hash describes the board as the turn opens.
  // One hash is added per turn here, which makes the size of turnHashes the turn number in the
  // log.
  matchState.beginTurn();
  turnHashes.push_back(boardHash());
  spdlog::debug("match: {} turn {} hash {:016x}", myId, turnHashes.size(), turnHashes.back());
  if (notices)
    notices->showTurn(
        notice_text::turnOf(shownName(currentPlayerIndex), isLocal(currentPlayerIndex)),
        seatColour(seatOfPlayer(currentPlayerIndex)));
  // This player's own turn goes to ludo->setMyTurn and a bot's to ludo->BotTurn, while a remote
  // human's turn starts nothing on the board here: SetOpponentTurn only plays the sound and clears
  // isMyTurn.
  if (gm.currentPlayer->id == myId) {
    SetMyTurn();
  } else if (!gm.currentPlayer->isBot) {
    SetOpponentTurn();
  } else {
    if (oppoTurnSource) device().audio().play(oppoTurnSource);
    gm.isMyTurn = false;
    StartTimer();
    ludo->BotTurn(true);
  }
  StartTimer();
  if (!isLocal(currentPlayerIndex)) tellHeldRequest();
  onSettled();
}

void GameGUIController::SetMyTurn() {
  GameManager::Instance().isMyTurn = true;
  ludo->setMyTurn();
}

void GameGUIController::SetOpponentTurn() {
  if (oppoTurnSource) device().audio().play(oppoTurnSource);
  GameManager::Instance().isMyTurn = false;
}

void GameGUIController::SendFinishTurn() {
  if (halted_ || FinishWindowActive || ActivePlayersInRoom < 2) return;
  auto& gm = GameManager::Instance();
  if (gm.currentPlayer->isBot) {
    BotDelay();
    return;
  }
  // Sent before anything changes locally: when the outbox refuses, the turn stays where it is. The
  // event names the player who finished. A bot's turn, handled above, sends no such event from
  // here.
  if (!outbox_.send(NextPlayerTurn{myIndex})) return;
  setCurrentPlayerIndex(myIndex);
  SetTurn();
  gm.miniGame->setOpponentTurn();
}

// Despite the name nothing waits here: the bot's turn ends and the next begins at once, unless the
// results are already up.
void GameGUIController::BotDelay() {
  if (FinishWindowActive) return;
  setCurrentPlayerIndex(currentPlayerIndex);
  SetTurn();
}

// --- small controls ---------------------------------------------------------------------------

void GameGUIController::ButtonClick(const std::string& id) {
  // Stored before the checks, because AddFriendButtonClick later takes its target from here. No
  // window opens for an unknown id (index -1) or a player no longer active.
  CurrentPlayerID = id;
  const int i = GetPlayerPosition(id);
  if (i < 0 || !matchState.active[i] || !PlayerInfoWindow) return;
  // The information window shows the picture, the name and the profile figures of the seat.
  PlayerInfoWindow->setActive(true);
  if (auto* check = PlayerInfoWindow->get<CheckIfPlayerIsFriend>()) check->check(id);
  auto& p = *playerObjects[i];
  if (auto* name = PlayerInfoWindow->findDescendant("Name")) {
    if (auto* t = name->get<Text>()) t->text = p.name;
  }
  if (auto* pic = PlayerInfoWindow->findDescendant("Avatar")) {
    if (auto* img = pic->get<Image>(); img && p.avatar) img->picture = p.avatar;
  }
  if (auto* figures = PlayerInfoWindow->findDescendant("Figures")) {
    if (auto* t = figures->get<Text>(); t && p.data.hasData())
      t->text = "Games " + std::to_string(p.data.GetPlayedGamesCount()) + "  Wins " +
                std::to_string(p.data.GetTwoPlayerWins() + p.data.GetFourPlayerWins()) +
                "  Coins " + coinText(p.data.GetCoins());
  }
  if (showPlayerInfo) showPlayerInfo(p);
}

void GameGUIController::AddFriendButtonClick(std::function<void(bool sent)> answered) {
  // Sets the window's text and reports the outcome to the caller. AddFriendController hides its
  // button only after true, so a failed request can be repeated.
  auto show = [this, answered](bool sent) {
    if (addedFriendWindow) {
      if (auto* t = addedFriendWindow->getInChildren<Text>(true))
        t->text = sent ? kFriendRequestSentText : kFriendRequestFailedText;
      addedFriendWindow->setActive(true);
    }
    if (answered) answered(sent);
  };
  // A seat played by this device's bots looks like a guest: the request seems to go out.
  if (PlayerObject::isBotId(CurrentPlayerID)) return show(true);
  Backend* b = device().service<Backend>();
  if (!b || CurrentPlayerID.empty()) return show(false);
  // Copied because CurrentPlayerID changes when another avatar is tapped while the backend is
  // still answering; the event must name the player who was asked.
  const std::string target = CurrentPlayerID;
  Ref<SceneObject> self(&object());
  b->addFriend(
      target,
      [this, self, target, show] {
        // The screen may be gone by the time the answer comes, so self is tested before this is
        // used, here and on failure.
        if (!self) return;
        // The room hears of the request only after the backend accepted it. callFriendsChanged
        // then reaches the hook through which FriendRequestDialog refreshes the watched friends.
        outbox_.send(EventCode::AddFriend,
                     encode(rules::AddFriend{myId, GameManager::Instance().nameMy, target}));
        MatchHooks::instance().callFriendsChanged();
        show(true);
      },
      [self, show](const BackendError& e) {
        spdlog::info("match: add friend failed: {}", e.message);
        if (self) show(false);
      });
}

void GameGUIController::ShowHideChatWindow() {
  if (!ChatWindow) return;
  // The label names what the next tap does: X closes the open window, CHAT opens it.
  const bool open = !ChatWindow->activeSelf();
  ChatWindow->setActive(open);
  if (ChatButton)
    if (auto* label = ChatButton->getInChildren<Text>(true)) label->text = open ? "X" : "CHAT";
}

void GameGUIController::ShareScreenShot() {
  // In the device's data folder, never in whatever folder the game was started from.
  auto& hooks = MatchHooks::instance();
  // One path serves the capture, the notice and the share call, so all three name the same file.
  const std::string path = hooks.dataFile("screenshot.png");
  device().system().captureScreenshot(path);
  // With no share sheet (the desktop) the player at least learns where the picture went.
  if (!hooks.shareScreenshot && notices) notices->notify("Screenshot saved to " + path);
  hooks.callShareScreenshot(
      path, std::string(StaticStrings::ShareScreenShotText) + " " + StaticStrings::storeWebLink());
}

}  // namespace zx
