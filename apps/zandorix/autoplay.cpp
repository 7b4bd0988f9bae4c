/*
 * Picks the object a player would tap next on the current screen and sends a tap to its position.
 * The choice is made afresh from the scene at each attempt, so only the time of the next attempt
 * and the two counters last between frames.
 */
#include "apps/zandorix/autoplay.h"

#include <spdlog/spdlog.h>

namespace zx::app {

namespace {

bool pressable(const SceneObject* o) {
  if (!o || !o->activeInHierarchy()) return false;
  const auto* b = o->get<Button>();
  return b && b->canBePressed();
}

bool childActive(const SceneObject& o, std::string_view name) {
  const SceneObject* c = o.findChild(name);
  return c && c->activeSelf();
}

// The match: the local seat is screen seat 0.
SceneObject* matchTarget(Scene& scene) {
  // Highlighted pawns go before the die; with several, the lowest number wins.
  for (int k = 0; k < 4; ++k) {
    SceneObject* pawn = scene.find("Pawn0" + std::to_string(k));
    if (pawn && pressable(pawn) && childActive(*pawn, "Highlight")) return pawn;
  }
  // The die counts only while neither its Shadow nor its Roll child is active, even if its button
  // could be pressed.
  SceneObject* dice = scene.find("Dice0");
  if (pressable(dice) && !childActive(*dice, "Shadow") && !childActive(*dice, "Roll")) return dice;
  return nullptr;
}

// Pass and play: every colour is played on this device.
SceneObject* offlineTarget(Scene& scene) {
  for (const char* colour : {"Red", "Green", "Blue", "Yellow"})
    for (const char* n : {"I", "II", "III", "IV"}) {
      SceneObject* pawn = scene.find(std::string(colour) + "Player" + n);
      if (pressable(pawn)) return pawn;
    }
  SceneObject* dice = scene.find("DiceRoll");
  return pressable(dice) ? dice : nullptr;
}

}  // namespace

SceneObject* nextTapTarget(Device& device) {
  const std::string& screen = device.screens().current();
  if (screen == "GameScene") return matchTarget(device.scene());
  if (screen == "Ludo") return offlineTarget(device.scene());
  return nullptr;
}

bool Autopilot::step(const view::DrawList& list, view::GestureRouter& input) {
  const double now = device_.time().time();
  if (now < next_) return false;
  SceneObject* t = nextTapTarget(device_);
  if (!t) return false;
  // Set before the tap, so a covered target is tried again after the interval and not on the next
  // frame. Finding no target leaves the time alone, and the next call looks again.
  next_ = now + interval_;
  if (input.tap(t->worldPosition(), list)) {
    ++taps_;
    return true;
  }
  ++misses_;
  spdlog::debug("autopilot: tap on {} did not reach it", t->name());
  return false;
}

}  // namespace zx::app
