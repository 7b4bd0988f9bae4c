#pragma once
// A headless device with the pass-and-play screens, and the presses a player makes on them.

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "engine/headless/headless.h"
#include "game/offline/game_script.h"
#include "game/offline/main_menu_script.h"
#include "game/offline/pawn_tracker.h"
#include "game/scenes/screens.h"

namespace zx::offline::testing {

// A die that shows the faces it is told to, in order.
class ScriptedDie : public Random {
 public:
  std::deque<int> faces;
  int range(int min, int maxExclusive) override {
    if (faces.empty()) {
      ADD_FAILURE() << "the die was rolled with no face scripted";
      return min;
    }
    int face = faces.front();
    faces.pop_front();
    EXPECT_GE(face, min);
    EXPECT_LT(face, maxExclusive);
    return face;
  }
  float range(float min, float) override { return min; }
  void seed(uint64_t) override {}
};

class BoardTest : public ::testing::Test {
 protected:
  explicit BoardTest(float frameSeconds = 1.f / 60) : runtime_(frameSeconds) {}

  void SetUp() override {
    DeviceConfig config;
    config.name = "table";
    config.seed = 7;
    device_ = &runtime_.add(config);
    DeviceScope scope(*device_);
    scenes::registerAllScreens(*device_);
  }

  EngineDevice& device() { return *device_; }
  headless::Runtime& runtime() { return runtime_; }
  headless::HeadlessAudio& audio() { return headless::audioOf(*device_); }
  int sounds(std::string_view name) { return audio().count(name); }

  SceneObject* find(std::string_view name) { return device_->scene().find(name); }
  // A tap on a named button; false when it did not react.
  bool press(std::string_view name) {
    SceneObject* object = find(name);
    EXPECT_NE(object, nullptr) << name;
    if (!object) return false;
    auto* button = object->get<Button>();
    EXPECT_NE(button, nullptr) << name;
    DeviceScope scope(*device_);
    return button && button->press();
  }
  bool pressButton(Button* button) {
    DeviceScope scope(*device_);
    return button && button->press();
  }
  const std::string& screen() { return device_->screens().current(); }

  // Opens the board from the offline menu with `players` players; the die is scripted unless
  // `seededDie` keeps the device's own.
  void openBoard(int players, bool seededDie = false) {
    device_->screens().load("Offline_Menu");
    runtime_.step();
    const char* buttons[] = {"", "", "TwoPlayerButton", "ThreePlayerButton", "FourPlayerButton"};
    ASSERT_TRUE(press(buttons[players]));
    runtime_.step();  // the board loads
    runtime_.step();  // and sets itself up
    attachBoard(seededDie);
  }
  void attachBoard(bool seededDie = false) {
    SceneObject* controller = find("GameController");
    ASSERT_NE(controller, nullptr);
    game_ = controller->get<GameScript>();
    ASSERT_NE(game_, nullptr);
    if (!seededDie) game_->randomNo = &die_;
  }
  GameScript& game() { return *game_; }

  // --- A player's turn -----------------------------------------------------------------------
  bool anyHighlighted() {
    for (auto* border : game_->playerBorders)
      if (border->activeSelf()) return true;
    return false;
  }
  bool dieReady() { return game_->DiceRollButton->canBePressed(); }
  // Rolls `face` and waits until pawns are offered or the turn has passed.
  void roll(int face) {
    die_.faces.push_back(face);
    ASSERT_TRUE(pressButton(game_->DiceRollButton)) << "the die was not ready";
    ASSERT_TRUE(runtime_.runUntil([&] { return anyHighlighted() || dieReady(); }, 3))
        << "no choice, no pass";
  }
  // Presses a pawn and waits for its movement to end (the next turn start).
  void choose(int pawn) {
    ASSERT_TRUE(pressButton(game_->playerButtons[pawn])) << pawnLabel(pawn) << " was not offered";
    ASSERT_TRUE(runtime_.runUntil([&] { return dieReady(); }, 5)) << "the movement did not end";
  }
  void move(int face, int pawn) {
    roll(face);
    choose(pawn);
  }
  // Brings a yard pawn of the colour in turn home: out on a 6, nine sixes, then the last 2.
  void bringHome(int pawn) {
    move(6, pawn);
    for (int i = 0; i < 9; ++i) move(6, pawn);
    move(2, pawn);
  }
  void finishColour(Turn colour) {
    for (int n = 0; n < kPawnsPerColour; ++n) bringHome(pawnIndex(colour, n));
  }

  std::string square(int pawn) { return PawnTracker::colName(pawn, *device_); }
  Vec2 pathPosition(Turn colour, int entry) {
    return game_->movementBlocks(colour)[entry]->position();
  }
  std::string turn() { return std::string(turnValue(game_->playerTurn)); }

  static constexpr int red(int n) { return pawnIndex(Turn::Red, n); }
  static constexpr int green(int n) { return pawnIndex(Turn::Green, n); }
  static constexpr int blue(int n) { return pawnIndex(Turn::Blue, n); }
  static constexpr int yellow(int n) { return pawnIndex(Turn::Yellow, n); }

  ScriptedDie die_;

 private:
  headless::Runtime runtime_;
  EngineDevice* device_ = nullptr;
  GameScript* game_ = nullptr;
};

}  // namespace zx::offline::testing
