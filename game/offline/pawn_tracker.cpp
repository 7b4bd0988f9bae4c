/*
 * Keeps the name of the square under a pawn up to date from its trigger area's enter events. The
 * names live in a device slot, so they can be read without a tracker at hand.
 */
#include "game/offline/pawn_tracker.h"

#include <cassert>
#include <utility>

#include "game/offline/sound_manager_script.h"

namespace zx::offline {

std::string& PawnTracker::colName(int pawn, Device& device) {
  return device.slot<RecordedSquares>().colName[static_cast<size_t>(pawn)];
}

void PawnTracker::onCreate() {
  // The slot outlives this component, so a name left from an earlier board is cleared.
  colName() = kNoSquare;
  if (auto* area = object().get<TriggerArea2D>())
    area->addEnterHandler([this](TriggerArea2D& other) { enter(other.object()); });
}

void PawnTracker::enter(const SceneObject& other) {
  if (other.tag() != kSquareTag) return;
  recordSquare(other.name());
}

void PawnTracker::recordSquare(const std::string& name) {
  if (colName() == name) return;
  colName() = name;
  // Reached only when the square changed, so a repeated report does not replay the sound.
  if (name.find(kSafeHouseMark) != std::string::npos)
    SoundManagerScript::play(SoundManagerScript::safeHouseAudioSource(device()));
}

namespace {
// Turns a run-time number into a template argument: the fold tests P from 0 to 15 and adds the one
// type that matches. A number outside that range would leave `added` null, hence the assert in the
// caller.
template <int... P>
PawnTracker& addNamed(SceneObject& object, int pawn, std::integer_sequence<int, P...>) {
  PawnTracker* added = nullptr;
  ((pawn == P ? (added = &object.add<PawnScript<P>>(), 0) : 0), ...);
  return *added;
}
}  // namespace

PawnTracker& addPawnTracker(SceneObject& pawnObject, int pawn) {
  assert(pawn >= 0 && pawn < kPawns);
  return addNamed(pawnObject, pawn, std::make_integer_sequence<int, kPawns>{});
}

}  // namespace zx::offline
