#pragma once
// The fortune wheel window: a free spin once per period, paid spins and spins earned with a
// rewarded video (both counted per period), a weighted draw before the wheel turns for 4 s on a
// smoother-step curve, and the prize paid by the winning sector's action.
//
// Where this wheel differs from a plain reading of its rules, on purpose:
// - the countdown counts days and never runs longer than one period: a clock set back (the last
//   free spin then lies in the future) starts the period again from now;
// - the wheel's coin counter starts from the player's balance;
// - opening the wheel leaves the notification setting alone;
// - a paid spin the coins do not cover shows the message dialog and charges nothing;
// - the backend draws the sector and books the cost and the prize: the wheel waits for its answer
//   and then turns to the sector it drew; a spin it refuses books nothing and says so.

#include <cstdint>
#include <optional>
#include <vector>

#include "game/economy/ads_manager.h"
#include "game/economy/fortune_wheel_sector.h"
#include "platform/backend.h"
#include "platform/engine.h"

namespace zx::economy {

class FortuneWheelManager : public Component {
 public:
  static constexpr const char* LAST_FREE_TURN_TIME_NAME = "LastFreeTurnTimeTicks";
  static constexpr float SpinSeconds = 4.0f;
  static constexpr float CounterSeconds = 0.5f;
  static constexpr float DeltaSeconds = 1.0f;
  static constexpr int FullTurnsDegrees = 1800;
  static constexpr int DefaultTurnCost = 1000;

  // The device's live wheel, or null.
  static FortuneWheelManager* instance(Device& device = currentDevice());

  // --- set in the layout
  std::vector<FortuneWheelSector> Sectors;
  SceneObject* Circle = nullptr;
  Button *FreeTurnButton = nullptr, *PaidTurnButton = nullptr, *watchAd = nullptr;
  Text* TurnCostText = nullptr;
  Text *DeltaCoinsText = nullptr, *CurrentCoinsText = nullptr;
  SceneObject *FreeTurnIndicator = nullptr, *TimeToFreeTurnIndicator = nullptr;
  SceneObject* NextTurnTimerWrapper = nullptr;
  Text* NextFreeTurnTimerText = nullptr;
  Text* timeToFreeText = nullptr;
  int TurnCost = DefaultTurnCost;
  int MaxDailyPaidWheel = 1;          // paid spins while turnwheelcount <= this: two per period
  int MaxDailyRewardAdsForWheel = 4;  // video spins while the count <= this: five per period
  int TimerMaxHours = 0, TimerMaxMinutes = 0, TimerMaxSeconds = 10;
  bool IsFreeTurnEnabled = true;
  bool IsPaidTurnEnabled = true;

  // --- state
  int turnwheelcount = 0;
  int WheelRewardAdsCount = 0;

  // Button handlers.
  void FreeTurnWheelButtonClick();
  void PaidTurnWheelButtonClick();
  void WatchAdTospin();
  // The prize action of a sector.
  void RewardCoins(int awardCoins);

  void TurnWheelForFree() { TurnWheel(true); }
  void TurnWheelForCoins() { TurnWheel(false); }
  void ShowTurnButtons();
  void ShowFreeTurnButton();
  void ShowPaidTurnButton();
  void enablewatchAD();
  void disablewatchad();
  void disableallbuttons();
  static void EnableButton(Button* button);
  static void DisableButton(Button* button);
  void EnableFreeTurnButton() { EnableButton(FreeTurnButton); }
  void DisableFreeTurnButton() { DisableButton(FreeTurnButton); }
  void EnablePaidTurnButton() { EnableButton(PaidTurnButton); }
  void DisablePaidTurnButton() { DisableButton(PaidTurnButton); }
  void ResetCounters();
  void ResetTimer();
  void SetNextFreeTime();
  void UpdateFreeTurnTimer();
  void OnCompleteRewarededToEarnSpin();

  // Tests and the scene dump.
  bool isFreeTurnAvailable() const { return _isFreeTurnAvailable; }
  bool isTurning() const { return _isStarted; }
  bool isAsking() const { return _isAsking; }
  float finalAngle() const { return _finalAngle; }
  int finalSectorIndex() const { return _finalSectorIndex; }
  int currentCoinsAmount() const { return _currentCoinsAmount; }
  int64_t periodTicks() const;

  void onCreate() override;
  void onEnable() override;
  void onStart() override;
  void onUpdate(float dt) override;
  void onDestroy() override;

 private:
  void TurnWheel(bool isFree);
  void askSpin(const std::string& mode, const std::string& ticket, int attempt);
  void startTurn(bool isFree, const WheelResult& answer);
  void spinRefused(const std::string& mode, const BackendError& e);
  void advanceTurn(float dt);
  void finishTurn();
  void startDeltaHiding();
  void startCounterAnimation();
  void advanceCounter(float dt);
  void showDelta(const std::string& text);
  int64_t nowTicks() const;
  int64_t lastFreeTicks() const;
  void storeLastFreeTicks(int64_t ticks);
  void writeCounters();
  AdsManager* ads() const;

  bool _isFreeTurnAvailable = false;
  bool _isStarted = false;
  bool _isAsking = false;   // a spin waits for the backend's draw
  std::string spinTicket_;  // the video spin's reward ticket, until spent
  float _finalAngle = 0, _startAngle = 0;
  float _currentLerpRotationTime = 0;
  int _finalSectorIndex = -1;
  std::optional<WheelResult> answer_;  // the backend's spin, until the wheel rests on it
  int _currentCoinsAmount = 1000, _previousCoinsAmount = 0;
  int64_t _nextFreeTurnTime = 0;  // ticks
  bool counterRunning_ = false;
  float counterElapsed_ = 0;
  CallHandle deltaHiding_;
  AdEvent::Token spinToken_ = 0;
  bool owner_ = false;
};

}  // namespace zx::economy
