// Finishing: players in order of arrival, prizes, the end of the match for this device, the
// results window and leaving to the menu.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

#include "game/config/animation_speed.h"
#include "game/config/games_played.h"
#include "game/config/static_strings.h"
#include "game/match/game_dice_controller.h"
#include "game/match/game_finish_window_controller.h"
#include "game/match/game_gui_controller.h"
#include "game/match/ludo_game_controller.h"
#include "game/match/match_hooks.h"
#include "game/match/match_notices.h"
#include "game/match/player_avatar_controller.h"
#include "game/scenes/art/motion.h"
#include "game/session/game_manager.h"

namespace zx {

int GameGUIController::PlayedGame() { return gamesPlayed(device().prefs()); }

// One count per match played on this device: when the local player finishes, or leaves first.
void GameGUIController::countMatchPlayed() {
  if (std::exchange(matchCounted_, true)) return;
  countGamePlayed(device().prefs());
}

// The match's interstitials (a place of 2 or more on a sixth match, the results of a fifth): at
// most one per match.
void GameGUIController::interstitialOnce() {
  // SetFinishGame, the results window and releaseHeld can ask in the same match; the first to
  // arrive sets the flag and the rest return.
  if (std::exchange(interstitialShown_, true)) return;
  MatchHooks::instance().callShowInterstitial();
}

void GameGUIController::FinishedGame() {
  auto& gm = GameManager::Instance();
  SetFinishGame(gm.currentPlayer->id, gm.currentPlayer->id == myId);
}

// Takes one finish through the seat, the match state, the prize and the end-of-match test. The
// place is the length of playersFinished after the push. The method can re-enter itself: in a
// match of two, the opponent's finish drops ActivePlayersInRoom from 2 to 1, StopAndFinishGame
// records the local player in place 2, the count reaches 0, and the nested StopAndFinishGame finds
// iFinished set and opens the results.
void GameGUIController::SetFinishGame(const std::string& id, bool me) {
  if (me && iFinished) return;
  const int i = GetPlayerPosition(id);
  if (i < 0) return;
  auto* av = avatarOf(i);
  if (av->finished) return;  // a finish is recorded once, however often it is reported
  // Stands below the guards because a repeated report that got this far would lower the count
  // twice and end the match early.
  --ActivePlayersInRoom;
  // Comes before the PlayedGame() tests here and in ShowGameFinishWindow, so a local finish is
  // already in the number they read.
  if (me) countMatchPlayed();
  playersFinished.push_back(playerObjects[i]);
  const int place = static_cast<int>(playersFinished.size());
  if (av->Name) av->Name->text.clear();
  av->Active = false;
  av->finished = true;
  matchState.recordFinish(i);
  if (auto* d = diceOf(i)) d->object().setActive(false);
  if (place == 1 && av->Crown) av->Crown->setActive(true);
  if (place == 1) celebrate(i);
  auto& gm = GameManager::Instance();
  if (me) {
    if (RoomClient* r = device().service<RoomClient>())
      r->setBackgroundTimeout(StaticStrings::roomDisconnectTimeoutLong);
    iFinished = true;
    if (ActivePlayersInRoom >= 0) {
      outbox_.send(rules::FinishedGame{myIndex});
      SendFinishTurn();
    }
    payOut(place);
  } else if (gm.currentPlayer && gm.currentPlayer->isBot) {
    SendFinishTurn();
  }
  if (place >= 2 && everyKthGame(PlayedGame(), 6)) {
    // An opponent can finish while the local player is still busy, so the interstitial is just
    // marked as due here and releaseHeld shows it later.
    if (stillPlaying())
      interstitialDue_ = true;
    else
      interstitialOnce();
  }
  if (me) releaseHeld();
  av->setPositionSprite(place);
  CheckPlayersIfShouldFinishGame();
}

// Sparks round the winner's seat and a notice; nothing waits for them.
void GameGUIController::celebrate(int playerIndex) {
  if (notices)
    notices->notify(notice_text::wins(shownName(playerIndex), isLocal(playerIndex)),
                    seatColour(seatOfPlayer(playerIndex)));
  if (!celebration) return;
  if (SceneObject* seat = Players[seatOfPlayer(playerIndex)])
    celebration->object().setPosition(seat->position());
  celebration->amount = animationAmount(device().prefs());
  celebration->burst();
}

// Called for the local player alone. Places after the second pay nothing, and a first place in
// offline mode plays the sound but changes no earnings or wins.
void GameGUIController::payOut(int place) {
  auto& gm = GameManager::Instance();
  auto& data = gm.myPlayerData;
  if (place == 1 && WinSound) device().audio().play(WinSound);
  if (gm.offlineMode) return;  // for no coins: nothing paid, nothing counted
  if (place == 1) {
    // The server pays the prizes of a refereed table from the places it saw and books the
    // statistics with them; both are shown at once.
    showCoins(data.GetCoins() + firstPlacePrize);
    MyPlayerData::Changes changes{{MyPlayerData::TotalEarningsKey,
                                   std::to_string(data.GetTotalEarnings() + firstPlacePrize)}};
    if (gm.type == MyGameType::TwoPlayer)
      changes[MyPlayerData::TwoPlayerWinsKey] = std::to_string(data.GetTwoPlayerWins() + 1);
    else if (gm.type == MyGameType::FourPlayer)
      changes[MyPlayerData::FourPlayerWinsKey] = std::to_string(data.GetFourPlayerWins() + 1);
    data.UpdateUserData(changes);
  } else if (place == 2) {
    showCoins(data.GetCoins() + secondPlacePrize);
    data.UpdateUserData({{MyPlayerData::TotalEarningsKey,
                          std::to_string(data.GetTotalEarnings() + secondPlacePrize)}});
  }
}

// Ranks in three groups: finishers in order of arrival, players still in, then the rest, with an
// id listed once. If C has finished, A has left and B and D are still in, the result is C, B, D,
// A.
std::vector<std::string> GameGUIController::finalPlaces() {
  std::vector<std::string> out;
  auto placed = [&](const std::string& id) {
    return std::find(out.begin(), out.end(), id) != out.end();
  };
  for (const auto& p : playersFinished)
    if (p && !placed(p->id)) out.push_back(p->id);
  for (bool stillIn : {true, false})
    for (size_t i = 0; i < playerObjects.size(); ++i) {
      const auto* av = avatarOf(static_cast<int>(i));
      const bool in = av && av->Active && !av->finished;
      if (in == stillIn && !placed(playerObjects[i]->id)) out.push_back(playerObjects[i]->id);
    }
  return out;
}

// With one player remaining, the match ends if that is the local player or a bot. A remaining
// person plays on here, and recording their finish later brings the count to 0, which opens the
// results.
void GameGUIController::CheckPlayersIfShouldFinishGame() {
  if (FinishWindowActive) return;
  if (ActivePlayersInRoom == 1 && !iFinished) {
    StopAndFinishGame();
  } else if (ActivePlayersInRoom == 1 && iFinished && CheckIfOtherPlayerIsBot()) {
    AddBotToListOfWinners();
    StopAndFinishGame();
  } else if (ActivePlayersInRoom <= 0) {
    StopAndFinishGame();
  } else if (ActivePlayersInRoom >= 2 && iFinished) {
    if (TIPButtonObject) TIPButtonObject->setActive(true);
  }
}

// More than a test: the first active bot is marked finished, so a later report of its finish stops
// at the guard in SetFinishGame. Active stays true because AddBotToListOfWinners finds the bot by
// it.
bool GameGUIController::CheckIfOtherPlayerIsBot() {
  for (size_t i = 0; i < playerObjects.size(); ++i) {
    auto* av = avatarOf(static_cast<int>(i));
    if (av->Active && playerObjects[i]->isBot) {
      av->finished = true;
      return true;
    }
  }
  return false;
}

// Gives the bot the next place without SetFinishGame, so ActivePlayersInRoom stays at 1; the
// caller opens the results right after.
void GameGUIController::AddBotToListOfWinners() {
  for (size_t i = 0; i < playerObjects.size(); ++i) {
    auto* av = avatarOf(static_cast<int>(i));
    if (av->Active && playerObjects[i]->isBot) {
      playersFinished.push_back(playerObjects[i]);
      av->Active = false;
      matchState.recordFinish(static_cast<int>(i));
      av->setPositionSprite(static_cast<int>(playersFinished.size()));
    }
  }
}

void GameGUIController::StopAndFinishGame() {
  StopTimers();
  SetFinishGame(myId, true);
  ShowGameFinishWindow();
}

void GameGUIController::ShowGameFinishWindow() {
  if (FinishWindowActive) return;
  if (everyKthGame(PlayedGame(), 5) && playersFinished.size() >= 2) interstitialOnce();
  // After a nested finish the outer StopAndFinishGame calls in a second time, and this flag makes
  // that call return.
  FinishWindowActive = true;
  StopTimers();
  if (notices) notices->hideAll();
  if (ludo) ludo->Unhighlight();
  std::vector<std::shared_ptr<PlayerObject>> others;
  for (size_t i = 0; i < playerObjects.size(); ++i) {
    auto* av = avatarOf(static_cast<int>(i));
    if (av->Active && !av->finished) others.push_back(playerObjects[i]);
  }
  if (GameFinishWindow) {
    GameFinishWindow->localId = myId;
    GameFinishWindow->showWindow(playersFinished, others, firstPlacePrize, secondPlacePrize);
  }
  releaseHeld();
}

void GameGUIController::LeaveGame(bool finishWindow) {
  if (iFinished && !finishWindow) {
    ShowGameFinishWindow();
    return;
  }
  countMatchPlayed();
  // Takes the held requests out of this controller before its screen goes; they are shown once the
  // screen is gone.
  handOverHeldRequests();
  device().screens().load("MenuScene");
  auto& gm = GameManager::Instance();
  if (RoomClient* r = device().service<RoomClient>()) {
    r->setBackgroundTimeout(StaticStrings::roomDisconnectTimeoutLong);
    if (r->inRoom()) r->leaveRoom();
  }
  gm.roomOwner = false;
  gm.resetAllData();
}

void GameGUIController::TIPButton() {
  if (TIPObject) TIPObject->setActive(!TIPObject->activeSelf());
}

}  // namespace zx
