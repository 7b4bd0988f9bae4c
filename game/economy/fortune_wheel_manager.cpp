/*
 * Runs the fortune wheel: it decides which of the free, video and paid buttons is offered, asks
 * the backend for a spin and animates the answer. A press goes through TurnWheel to askSpin, and
 * the reply enters startTurn or spinRefused. onUpdate then moves the wheel until finishTurn runs
 * the sector's callbacks; RewardCoins shows and books a coin prize. _isAsking covers the wait for
 * the reply and _isStarted the rotation, so one spin runs at a time. The free period and the
 * counters live in the device's preferences and so outlast the window.
 */
#include "game/economy/fortune_wheel_manager.h"

#include <spdlog/spdlog.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "game/config/coin_text.h"
#include "game/config/prefs_keys.h"
#include "game/economy/message_dialog.h"
#include "game/economy/profile_change.h"
#include "game/economy/wheel_math.h"
#include "game/session/game_manager.h"
#include "game/session/free_spin_reminder.h"
#include "game/session/profile_requests.h"
#include "game/session/scene_refs.h"

namespace zx::economy {

namespace {

struct WheelSlot {
  Ref<FortuneWheelManager> live;
};

constexpr const char* NoVideoText = "No video right now. Try again in a moment.";

void setShown(Button* button, bool shown) {
  if (button) button->object().setActive(shown);
}
MyPlayerData& myData() { return GameManager::Instance().myPlayerData; }

}  // namespace

FortuneWheelManager* FortuneWheelManager::instance(Device& device) {
  return device.slot<WheelSlot>().live.get();
}

int64_t FortuneWheelManager::nowTicks() const { return device().time().localNowTicks(); }

// The hours and minutes are widened to 64 bits before multiplying, so a long period in ticks does
// not overflow an int. For example, 1 h 30 min is 5400 s, times TicksPerSecond.
int64_t FortuneWheelManager::periodTicks() const {
  return (static_cast<int64_t>(TimerMaxHours) * 3600 + static_cast<int64_t>(TimerMaxMinutes) * 60 +
          TimerMaxSeconds) *
         wheel::TicksPerSecond;
}

namespace {
// Accepts only a whole decimal number: an empty text, "12a", a leading space or a value beyond 64
// bits gives nullopt rather than a partial number.
std::optional<int64_t> parseTicks(const std::string& text) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}
}  // namespace

// A missing or unreadable time counts as now, so the player waits a full period instead of getting
// a free turn at once.
int64_t FortuneWheelManager::lastFreeTicks() const {
  return parseTicks(device().prefs().getString(LAST_FREE_TURN_TIME_NAME, "")).value_or(nowTicks());
}

void FortuneWheelManager::storeLastFreeTicks(int64_t ticks) {
  const std::string text = std::to_string(ticks);
  // The backend's copy is its own: written by its free spins only.
  device().prefs().setString(LAST_FREE_TURN_TIME_NAME, text);
}

AdsManager* FortuneWheelManager::ads() const { return AdsManager::instance(device()); }

// --- lifecycle ----------------------------------------------------------------------------------

void FortuneWheelManager::onCreate() {
  auto& slot = device().slot<WheelSlot>();
  if (!slot.live) {
    slot.live = this;
    owner_ = true;
  }
  // The backend's copy of the last free spin is the one that counts (it survives reinstalls).
  const std::string last = myData().GetLastFortuneTime();
  if (parseTicks(last)) {
    device().prefs().setString(LAST_FREE_TURN_TIME_NAME, last);
  } else {
    spdlog::warn("wheel: last free spin '{}' is no time; the period starts now", last);
    storeLastFreeTicks(nowTicks());
  }
  _currentCoinsAmount = myData().GetCoins();
  _previousCoinsAmount = _currentCoinsAmount;
  setText(CurrentCoinsText, coinText(_currentCoinsAmount));
  for (auto& sector : Sectors) setText(sector.ValueTextObject, sector.RewardValue);
  if (IsFreeTurnEnabled) {
    SetNextFreeTime();
    if (!device().prefs().hasKey(LAST_FREE_TURN_TIME_NAME))
      device().prefs().setString(LAST_FREE_TURN_TIME_NAME, std::to_string(nowTicks()));
  } else {
    setShown(NextTurnTimerWrapper, false);
  }
}

void FortuneWheelManager::onEnable() {
  if (DeltaCoinsText) DeltaCoinsText->object().setActive(false);
  // While the wheel turns or the counter runs, the two amounts belong to the animation; reading
  // the profile here would make the shown number jump.
  if (!_isStarted && !counterRunning_) {
    _currentCoinsAmount = myData().GetCoins();
    _previousCoinsAmount = _currentCoinsAmount;
    setText(CurrentCoinsText, coinText(_currentCoinsAmount));
  }
}

void FortuneWheelManager::onStart() {
  Preferences& prefs = device().prefs();
  TurnCost = DefaultTurnCost;
  if (prefs.hasKey(PrefsKeys::TurnCost))
    TurnCost = prefs.getInt(PrefsKeys::TurnCost, DefaultTurnCost);
  else
    prefs.setInt(PrefsKeys::TurnCost, TurnCost);
  if (prefs.hasKey(PrefsKeys::turnwheelcount))
    turnwheelcount = prefs.getInt(PrefsKeys::turnwheelcount, 0);
  else
    prefs.setInt(PrefsKeys::turnwheelcount, turnwheelcount);
  if (prefs.hasKey(PrefsKeys::WheelRewardedAds)) {
    WheelRewardAdsCount = prefs.getInt(PrefsKeys::WheelRewardedAds, 0);
  } else {
    WheelRewardAdsCount = 0;
    prefs.setInt(PrefsKeys::WheelRewardedAds, 0);
  }
  setText(TurnCostText, coinText(TurnCost));
  ShowTurnButtons();
}

void FortuneWheelManager::onUpdate(float dt) {
  if (IsFreeTurnEnabled) UpdateFreeTurnTimer();
  if (_isStarted) advanceTurn(dt);
  advanceCounter(dt);
}

void FortuneWheelManager::onDestroy() {
  // The handler captures this, so it has to leave the event before the wheel is gone. Token 0
  // means not joined, as the event's tokens start at 1.
  if (spinToken_)
    if (auto* a = ads()) a->CompleteRewardedAdToEarnSpin.remove(spinToken_);
  spinToken_ = 0;
  if (owner_) {
    auto& slot = device().slot<WheelSlot>();
    if (slot.live.get() == this) slot.live = nullptr;
  }
}

// --- the free period ----------------------------------------------------------------------------

void FortuneWheelManager::SetNextFreeTime() {
  // Works from the stored time, so a new time must be stored before this call. Clearing the flag
  // lets UpdateFreeTurnTimer count down again.
  _nextFreeTurnTime = lastFreeTicks() + periodTicks();
  _isFreeTurnAvailable = false;
}

void FortuneWheelManager::UpdateFreeTurnTimer() {
  // Once a turn is available the timer rests until the flag is cleared, so the switch to "Ready!"
  // and the counter reset below run once, not every frame.
  if (_isFreeTurnAvailable) return;
  const int64_t now = nowTicks();
  if (lastFreeTicks() > now) {
    // The clock was set back: the period starts again from now rather than running long.
    spdlog::info("wheel: last free spin lies in the future; the period restarts now");
    storeLastFreeTicks(now);
    SetNextFreeTime();
  }
  const int64_t remaining = _nextFreeTurnTime - now;
  if (remaining <= 0) {
    setShown(FreeTurnIndicator, true);
    setShown(TimeToFreeTurnIndicator, false);
    setText(NextFreeTurnTimerText, "Ready!");
    _isFreeTurnAvailable = true;
    setShown(watchAd, false);
    ResetCounters();
    ShowTurnButtons();
    return;
  }
  setShown(FreeTurnIndicator, false);
  setShown(TimeToFreeTurnIndicator, true);
  const std::string text = wheel::countdownText(remaining);
  setText(NextFreeTurnTimerText, text);
  setText(timeToFreeText, text);
}

void FortuneWheelManager::ResetCounters() {
  TurnCost = DefaultTurnCost;
  turnwheelcount = 0;
  WheelRewardAdsCount = 0;
  writeCounters();
  device().prefs().setInt(PrefsKeys::WheelRewardedAds, 0);
}

void FortuneWheelManager::ResetTimer() { device().prefs().deleteKey(LAST_FREE_TURN_TIME_NAME); }

void FortuneWheelManager::writeCounters() {
  device().prefs().setInt(PrefsKeys::TurnCost, TurnCost);
  device().prefs().setInt(PrefsKeys::turnwheelcount, turnwheelcount);
}

// --- buttons ------------------------------------------------------------------------------------

void FortuneWheelManager::EnableButton(Button* button) {
  if (!button) return;
  button->interactable = true;
  if (auto* image = button->object().get<Image>()) image->tint = Color{1, 1, 1, 1};
}

void FortuneWheelManager::DisableButton(Button* button) {
  if (!button) return;
  button->interactable = false;
  if (auto* image = button->object().get<Image>()) image->tint = Color{1, 1, 1, 0.5f};
}

void FortuneWheelManager::ShowFreeTurnButton() {
  setShown(FreeTurnButton, true);
  setShown(PaidTurnButton, false);
  setShown(watchAd, false);
}
void FortuneWheelManager::ShowPaidTurnButton() {
  setShown(FreeTurnButton, false);
  setShown(PaidTurnButton, true);
  setShown(watchAd, false);
}
void FortuneWheelManager::enablewatchAD() {
  setShown(FreeTurnButton, false);
  setShown(PaidTurnButton, false);
  setShown(watchAd, true);
}
void FortuneWheelManager::disablewatchad() { setShown(watchAd, false); }
void FortuneWheelManager::disableallbuttons() {
  DisableButton(FreeTurnButton);
  DisableButton(PaidTurnButton);
  DisableButton(watchAd);
}

void FortuneWheelManager::ShowTurnButtons() {
  // The order of preference is a free turn, then a video, then a paid turn. A turn earned by a
  // video sets the same flag, so it too appears on the free button.
  if (_isFreeTurnAvailable) {
    ShowFreeTurnButton();
    EnableFreeTurnButton();
    DisablePaidTurnButton();
  } else if (WheelRewardAdsCount <= MaxDailyRewardAdsForWheel) {
    enablewatchAD();
    EnableButton(watchAd);
  } else {
    ShowPaidTurnButton();
    DisableFreeTurnButton();
    setText(TurnCostText, coinText(TurnCost));
    // Pressable while the period's allowance lasts, also when the coins fall short: the press
    // then says so instead of doing nothing.
    if (turnwheelcount <= MaxDailyPaidWheel)
      EnablePaidTurnButton();
    else
      DisablePaidTurnButton();
  }
  // Comes last to override the enabling above while the wheel turns. finishTurn therefore clears
  // _isStarted before it calls this method to release the buttons.
  if (_isStarted) disableallbuttons();
}

void FortuneWheelManager::FreeTurnWheelButtonClick() {
  if (_isStarted || !_isFreeTurnAvailable) return;
  DisablePaidTurnButton();
  disablewatchad();
  DisableFreeTurnButton();
  // Withdrawn before the backend has answered, so the turn can't be pressed again meanwhile;
  // spinRefused gives it back when a "free" spin is refused.
  _isFreeTurnAvailable = false;
  TurnWheel(true);
}

void FortuneWheelManager::PaidTurnWheelButtonClick() {
  if (_isStarted) return;
  if (turnwheelcount > MaxDailyPaidWheel) {
    DisablePaidTurnButton();
    return;
  }
  if (!coinsCover(TurnCost)) {
    showMessageDialog(NotEnoughCoinsText);
    return;
  }
  TurnWheel(false);
  DisablePaidTurnButton();
}

void FortuneWheelManager::WatchAdTospin() {
  AdsManager* a = ads();
  if (!a || !a->IsRewardedVideoAvailable()) {
    if (a) a->showRewardedVideoForTurnWheel();  // not ready: it loads again
    showMessageDialog(NoVideoText);
    return;
  }
  // Joined at most once, however many videos are started before one pays; a second handler would
  // count and grant the same video twice.
  if (!spinToken_)
    spinToken_ = a->CompleteRewardedAdToEarnSpin.add([this] { OnCompleteRewarededToEarnSpin(); });
  a->showRewardedVideoForTurnWheel();
}

void FortuneWheelManager::OnCompleteRewarededToEarnSpin() {
  // The event calls a copy of its handler list, so leaving from inside the handler does not
  // disturb the loop. The next video joins again.
  if (auto* a = ads(); a && spinToken_) a->CompleteRewardedAdToEarnSpin.remove(spinToken_);
  spinToken_ = 0;
  Preferences& prefs = device().prefs();
  WheelRewardAdsCount =
      (prefs.hasKey(PrefsKeys::WheelRewardedAds) ? prefs.getInt(PrefsKeys::WheelRewardedAds, 0)
                                                 : WheelRewardAdsCount) +
      1;
  prefs.setInt(PrefsKeys::WheelRewardedAds, WheelRewardAdsCount);
  // Collected before the free button is enabled, because TurnWheel tells a video's turn from a
  // free one by this ticket.
  if (auto* a = ads()) spinTicket_ = a->takeSpinTicket();
  _isFreeTurnAvailable = true;
  disablewatchad();
  DisablePaidTurnButton();
  EnableFreeTurnButton();
  ShowTurnButtons();
}

// --- the turn -----------------------------------------------------------------------------------

// The backend draws the sector and books the spin (its cost and its prize); the wheel turns to
// the sector it answers with. Until then no button takes a press.
void FortuneWheelManager::TurnWheel(bool isFree) {
  if (Sectors.empty()) {
    spdlog::warn("wheel: no sectors; nothing to turn");
    return;
  }
  if (_isStarted || _isAsking) return;
  // The ticket moves out of the member, so it serves one spin. Having one turns a press of the
  // free button into "advert"; without one the mode stays "free".
  const std::string ticket = isFree ? std::exchange(spinTicket_, {}) : std::string();
  const std::string mode = !isFree ? "paid" : ticket.empty() ? "free" : "advert";
  _isAsking = true;
  disableallbuttons();
  askSpin(mode, ticket, 1);
}

// Repeats itself with the same mode and ticket. Attempts count from 1, so an advert spin makes at
// most five requests with four waits of 5 s. _isAsking stays set throughout, since only startTurn
// and spinRefused clear it.
void FortuneWheelManager::askSpin(const std::string& mode, const std::string& ticket, int attempt) {
  Ref<FortuneWheelManager> self = this;
  profile::spinWheel(
      mode, ticket,
      [self, mode](const WheelResult& r) {
        if (self) self->startTurn(mode != "paid", r);
      },
      [self, mode, ticket, attempt](const BackendError& e) {
        if (!self) return;
        // A video's ticket spins only after the advert's full length on the backend's clock,
        // which a shorter video may not have reached: asked again a few times.
        if (mode == "advert" && e.code == "Forbidden" && attempt < AdsManager::RedeemAttempts) {
          self->after(AdsManager::RedeemRetrySeconds, [self, mode, ticket, attempt] {
            if (self) self->askSpin(mode, ticket, attempt + 1);
          });
          return;
        }
        self->spinRefused(mode, e);
      });
}

void FortuneWheelManager::startTurn(bool isFree, const WheelResult& answer) {
  _isAsking = false;
  const int sector = answer.sector;
  if (sector < 0 || static_cast<size_t>(sector) >= Sectors.size()) {
    spdlog::warn("wheel: the backend drew sector {} of {}; nothing to turn to", sector,
                 Sectors.size());
    ShowTurnButtons();
    return;
  }
  _currentLerpRotationTime = 0;
  const auto angles = wheel::sectorAngles(static_cast<int>(Sectors.size()));
  _finalSectorIndex = sector;
  _finalAngle =
      static_cast<float>(angles[static_cast<size_t>(_finalSectorIndex)] + FullTurnsDegrees);
  _isStarted = true;
  answer_ = answer;
  _previousCoinsAmount = _currentCoinsAmount;
  if (isFree) {
    // The order matters: SetNextFreeTime reads back the time stored here, and the reminder needs
    // the _nextFreeTurnTime it computes.
    storeLastFreeTicks(nowTicks());
    SetNextFreeTime();
    scheduleFreeSpinReminder(device(), _nextFreeTurnTime);
  } else {
    ++turnwheelcount;
    writeCounters();
    // The backend's balance before the prize: what the spin cost, as it booked it.
    _currentCoinsAmount = static_cast<int>(answer.coins - answer.prize);
    showDelta("-" + std::to_string(TurnCost));
    startDeltaHiding();
    startCounterAnimation();
  }
  disableallbuttons();
}

// Nothing was booked: a paid spin keeps its allowance, a free one stays free (a video's ticket
// is spent either way).
void FortuneWheelManager::spinRefused(const std::string& mode, const BackendError& e) {
  _isAsking = false;
  if (mode == "paid")
    showMessageDialog(e.code == "NotEnoughCoins" ? NotEnoughCoinsText : PurchaseFailedText);
  else
    showMessageDialog(SpinFailedText);
  if (mode == "free") _isFreeTurnAvailable = true;
  if (mode == "advert") _isFreeTurnAvailable = false;
  ShowTurnButtons();
}

void FortuneWheelManager::advanceTurn(float dt) {
  _currentLerpRotationTime += dt;
  // The turn ends by time or by reaching the final angle. Without a Circle only the time counts,
  // so the sector's callbacks still run.
  if (_currentLerpRotationTime > SpinSeconds || (Circle && Circle->rotation() == _finalAngle)) {
    finishTurn();
    return;
  }
  const float s = wheel::smootherStep(_currentLerpRotationTime / SpinSeconds);
  if (Circle) Circle->setRotation(_startAngle + (_finalAngle - _startAngle) * s);
}

void FortuneWheelManager::finishTurn() {
  _currentLerpRotationTime = SpinSeconds;
  _isStarted = false;
  // Keeps only the part within one turn: a final angle of 845 becomes 125, the same position on
  // the wheel. The next spin starts there, so its full turns are not shortened by those already
  // made.
  _startAngle = std::fmod(_finalAngle, 360.f);
  ShowTurnButtons();
  if (_finalSectorIndex >= 0 && static_cast<size_t>(_finalSectorIndex) < Sectors.size()) {
    // A copy, so a callback that changes Sectors can't disturb the loop. Empty callbacks are
    // skipped.
    auto callbacks = Sectors[static_cast<size_t>(_finalSectorIndex)].RewardCallback;
    for (auto& cb : callbacks)
      if (cb) cb();
  }
  startDeltaHiding();
}

// The backend booked the prize with the spin: its answer's balance is shown and kept now, at
// rest, and only once.
void FortuneWheelManager::RewardCoins(int awardCoins) {
  showDelta("+" + std::to_string(awardCoins));
  // Taking the answer out leaves none for a further call in the same turn. Without an answer the
  // coins are added locally and requested through the profile.
  if (auto answer = std::exchange(answer_, std::nullopt)) {
    _currentCoinsAmount = static_cast<int>(answer->coins);
    profile::takeBalance(answer->coins);
  } else {
    _currentCoinsAmount += awardCoins;
    profile::addCoinsRequest(awardCoins);
  }
  startCounterAnimation();
}

void FortuneWheelManager::showDelta(const std::string& text) {
  if (!DeltaCoinsText) return;
  DeltaCoinsText->text = text;
  DeltaCoinsText->object().setActive(true);
}

void FortuneWheelManager::startDeltaHiding() {
  // An earlier timer is cancelled so that the one started for a spin's cost can't hide the prize
  // text, which finishTurn times afresh.
  deltaHiding_.cancel();
  deltaHiding_ = after(DeltaSeconds, [this] {
    if (DeltaCoinsText) DeltaCoinsText->object().setActive(false);
  });
}

void FortuneWheelManager::startCounterAnimation() {
  counterElapsed_ = 0;
  counterRunning_ = true;
}

void FortuneWheelManager::advanceCounter(float dt) {
  if (!counterRunning_) return;
  if (counterElapsed_ < CounterSeconds) {
    // Moves by twice the difference per second, so half the change is shown after 0.25 s: from
    // 1000 to 700 the text then reads 850. The double keeps the fractions until floor.
    const double shown =
        std::floor(_previousCoinsAmount +
                   (_currentCoinsAmount - _previousCoinsAmount) * 2.0 * counterElapsed_);
    setText(CurrentCoinsText, coinText(static_cast<int64_t>(shown)));
    counterElapsed_ += dt;
    return;
  }
  counterRunning_ = false;
  // The last frame may have stopped short of the target, so the exact amount is written here. It
  // also becomes the starting point of the next animation.
  _previousCoinsAmount = _currentCoinsAmount;
  setText(CurrentCoinsText, coinText(_currentCoinsAmount));
}

}  // namespace zx::economy
