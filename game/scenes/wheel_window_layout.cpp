// The fortune wheel window: eight sectors of coin prizes under a pointer, the coin counter with
// its change, the free-spin countdown and the three spin buttons (one shows at a time).
//
// Pictures: dialog_dim, economy_panel, wheel_disc, wheel_hub, wheel_pointer, coin, button_yes,
//   button_menu, button_social, button_exit
#include <cmath>

#include "game/config/coin_text.h"
#include "game/economy/fortune_wheel_manager.h"
#include "game/scenes/art/art.h"
#include "game/scenes/economy_windows.h"
#include "game/scenes/online_widgets.h"
#include "rules/economy_tables.h"

namespace zx::scenes {

namespace {

using economy::FortuneWheelManager;
using economy::FortuneWheelSector;
using namespace online_ui;

// In wheel order, the backend's own table: it draws the sector and pays its prize, and the wheel
// shows what it pays.
constexpr auto& kPrizes = rules::kWheelSectors;
constexpr float kWheelSize = 760;
constexpr float kPi = 3.14159265f;
// Free spins come back after this long.
constexpr int kPeriodHours = 6;

void buildSectors(FortuneWheelManager& wheel, SceneObject& circle) {
  const int n = static_cast<int>(std::size(kPrizes));
  for (int k = 0; k < n; ++k) {
    FortuneWheelSector sector;
    const auto& prize = kPrizes[static_cast<size_t>(k)];
    sector.RewardValue = coinText(prize.coins);
    sector.Probability = prize.weight;
    // The middle of sector k lies (360 / n) x (k + 1) degrees clockwise from the top.
    const float degrees = (360.f / n) * (k + 1);
    const float a = degrees * kPi / 180.f, r = kWheelSize * 0.34f;
    Text& label = offline_ui::label(circle, "Sector" + std::to_string(k), "",
                                    {r * std::sin(a), r * std::cos(a)}, {170, 64}, 44);
    label.bold = true;
    label.wrap = false;
    label.object().setRotation(-degrees);  // upright when its sector is under the pointer
    sector.ValueTextObject = &label;
    const int coins = static_cast<int>(prize.coins);
    sector.RewardCallback.push_back([&wheel, coins] { wheel.RewardCoins(coins); });
    wheel.Sectors.push_back(std::move(sector));
  }
}

void buildCoins(FortuneWheelManager& wheel, SceneObject& panel) {
  picture(panel, "CoinIcon", "coin", {-120, 560}, {90, 90});
  wheel.CurrentCoinsText = &label(panel, "CurrentCoins", "", {40, 560}, {300, 90}, 56);
  wheel.CurrentCoinsText->bold = true;
  wheel.CurrentCoinsText->wrap = false;
  wheel.DeltaCoinsText = &label(panel, "DeltaCoins", "", {300, 560}, {220, 80}, 48);
  wheel.DeltaCoinsText->color = Color::rgb(0xFFC531);
  wheel.DeltaCoinsText->bold = true;
  wheel.DeltaCoinsText->object().setActive(false);
}

void buildCountdown(FortuneWheelManager& wheel, SceneObject& panel) {
  SceneObject& wrapper = panel.createChild("NextTurnTimer");
  wrapper.setPosition({0, -390});
  wrapper.setSize({800, 160});
  wheel.NextTurnTimerWrapper = &wrapper;
  SceneObject& waiting = wrapper.createChild("TimeToFreeTurn");
  waiting.setSize({800, 160});
  label(waiting, "Caption", "Next free spin in", {0, 45}, {700, 60}, 40);
  wheel.timeToFreeText = &label(waiting, "Countdown", "", {0, -25}, {600, 80}, 60);
  wheel.timeToFreeText->bold = true;
  wheel.TimeToFreeTurnIndicator = &waiting;
  SceneObject& ready = wrapper.createChild("FreeTurnReady");
  ready.setSize({800, 160});
  wheel.NextFreeTurnTimerText = &label(ready, "Status", "", {0, 10}, {600, 90}, 60);
  wheel.NextFreeTurnTimerText->bold = true;
  wheel.NextFreeTurnTimerText->color = Color::rgb(0x7CF29A);
  ready.setActive(false);
  wheel.FreeTurnIndicator = &ready;
}

void buildSpinButtons(FortuneWheelManager& wheel, SceneObject& panel) {
  const Vec2 at{0, -575}, size{600, 150};
  wheel.FreeTurnButton = &button(panel, "FreeTurnButton", "button_yes", "SPIN FREE", at, size,
                                 [&wheel] { wheel.FreeTurnWheelButtonClick(); });
  wheel.PaidTurnButton = &button(panel, "PaidTurnButton", "button_menu", "", at, size,
                                 [&wheel] { wheel.PaidTurnWheelButtonClick(); });
  SceneObject& paid = wheel.PaidTurnButton->object();
  label(paid, "Caption", "SPIN", {-120, 0}, {240, 90}, 56).bold = true;
  picture(paid, "Coin", "coin", {40, 0}, {70, 70});
  wheel.TurnCostText = &label(paid, "Cost", "", {170, 0}, {200, 80}, 52);
  wheel.TurnCostText->bold = true;
  wheel.watchAd = &button(panel, "WatchAdButton", "button_social", "", at, size,
                          [&wheel] { wheel.WatchAdTospin(); });
  Text& videoCaption =
      label(wheel.watchAd->object(), "Caption", "WATCH A VIDEO TO SPIN", {0, 4}, {540, 100}, 44);
  videoCaption.bold = true;
  videoCaption.wrap = false;
  wheel.PaidTurnButton->object().setActive(false);
  wheel.watchAd->object().setActive(false);
}

}  // namespace

SceneObject& buildFortuneWheelWindow(Device& device) {
  SceneObject& window = device.scene().create(FortuneWheelWindowName);
  window.setSize(kCanvas);
  // Hidden while it is built: the wheel starts when it first opens, with its layout complete.
  window.setActive(false);
  window.add<Image>().picture = art::picture("dialog_dim");
  window.add<Button>();  // the screen below takes no taps while the wheel is open
  SceneObject& panel = picture(window, "Panel", "economy_panel", {0, 0}, {1000, 1500});
  Text& title = label(panel, "Title", "FORTUNE WHEEL", {0, 665}, {700, 90}, 64);
  title.bold = true;
  auto& wheel = window.add<FortuneWheelManager>();
  // Closed only at rest, so a prize is never left turning in a hidden window.
  button(panel, "CloseWheel", "button_exit", "", {420, 665}, {120, 120}, [&window, &wheel] {
    if (!wheel.isTurning()) window.setActive(false);
  });
  wheel.TimerMaxHours = kPeriodHours;
  wheel.TimerMaxMinutes = 0;
  wheel.TimerMaxSeconds = 0;
  SceneObject& stand = panel.createChild("Wheel");
  stand.setPosition({0, 60});
  stand.setSize({kWheelSize, kWheelSize});
  SceneObject& circle = picture(stand, "Circle", "wheel_disc", {0, 0}, {kWheelSize, kWheelSize});
  wheel.Circle = &circle;
  buildSectors(wheel, circle);
  picture(stand, "Hub", "wheel_hub", {0, 0}, {150, 150});
  picture(stand, "Pointer", "wheel_pointer", {0, kWheelSize / 2 - 10}, {96, 120});
  buildCoins(wheel, panel);
  buildCountdown(wheel, panel);
  buildSpinButtons(wheel, panel);
  return window;
}

}  // namespace zx::scenes
