#pragma once
// The table configuration screen: the stake stepped through the eight stakes, the rule variant
// (Classic, Quick, Master), the title by table kind (two players, four players, private room)
// and the play button. Every time it is shown it starts again at the first stake and Classic.
// Older notes spell it `GameConfigrationController`.

#include <array>

#include "game/config/enums.h"
#include "platform/engine.h"

namespace zx::menu {

class GameConfigurationController : public Component {
 public:
  static constexpr int LastBidIndex = 7;

  // Set by the layout.
  Ref<Text> TitleText;
  Ref<Text> bidText;
  Ref<Button> MinusButton, PlusButton;
  std::array<Ref<Toggle>, 3> Toggles;
  Ref<SceneObject> privateRoomJoin;

  void IncreaseBid();
  void DecreaseBid();
  // The play button; also the private-code dialog's after a code was entered.
  void startGame();
  void ChangeGameMode(bool isActive, MyGameMode mode);
  void UpdateBid(bool changeBidInGM);
  void setCreatedPrivateRoom();
  void HideThisScreen();

  int currentBid() const { return currentBidIndex; }

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

 private:
  bool nextBidCovered() const;
  void attachToggleHandlers();
  void keepOneToggleOn(size_t changed, bool on);
  int currentBidIndex = 0;
  std::array<MyGameMode, 3> modes{};
  bool listening_ = false;
  bool handlersAttached_ = false;  // the toggles' handlers act only while the screen is shown
};

// The menu's message dialog for a stake or a price the coins do not cover.
void showNotEnoughCoins();

}  // namespace zx::menu
