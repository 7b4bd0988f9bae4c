#pragma once
// The sixteen pawn trackers: each records the name of the last square its pawn's trigger area
// entered. The names are per-device values (the game treats them as process-wide), read by the
// board controller for captures and reset by it when a pawn is captured.

#include <array>
#include <string>

#include "game/offline/offline_rules.h"
#include "game/offline/pawn_names.h"
#include "platform/engine.h"

namespace zx::offline {

inline constexpr const char* kNoSquare = "none";
inline constexpr const char* kSquareTag = "blocks";
inline constexpr const char* kSafeHouseMark = "Safe House";

// The recorded square of every pawn, red I .. yellow IV (redPlayerI_ColName ...
// yellowPlayerIV_ColName).
struct RecordedSquares {
  std::array<std::string, kPawns> colName;
  RecordedSquares() { colName.fill(kNoSquare); }
};

class PawnTracker : public Component {
 public:
  explicit PawnTracker(int pawn) : pawn_(pawn) {}
  int pawn() const { return pawn_; }

  // The recorded square of a pawn on the current device.
  static std::string& colName(int pawn, Device& device = currentDevice());
  std::string& colName() const { return colName(pawn_, device()); }
  // The same by pawn name: redPlayerI_ColName() ... yellowPlayerIV_ColName().
#define ZX_COL_NAME(colour, Colour, numeral, pawn)                                          \
  static std::string& colour##Player##numeral##_ColName(Device& device = currentDevice()) { \
    return colName(pawn, device);                                                           \
  }
  ZX_OFFLINE_PAWNS(ZX_COL_NAME)
#undef ZX_COL_NAME

  // What the trigger area reports: an entered object; only squares ("blocks") count.
  void enter(const SceneObject& other);
  // Records a square unless it is already the recorded one, so that a destination recorded at the
  // movement's end and the late trigger report of the same square count as one entry.
  void recordSquare(const std::string& name);

  void onCreate() override;

 private:
  int pawn_;
};

// The named trackers, one type per pawn.
template <int Pawn>
class PawnScript : public PawnTracker {
 public:
  PawnScript() : PawnTracker(Pawn) {}
};
// RedPlayerI_Script ... YellowPlayerIV_Script.
#define ZX_PAWN_SCRIPT(colour, Colour, numeral, pawn) \
  using Colour##Player##numeral##_Script = PawnScript<pawn>;
ZX_OFFLINE_PAWNS(ZX_PAWN_SCRIPT)
#undef ZX_PAWN_SCRIPT

// Adds the named tracker of `pawn` (0..15) to its pawn object.
PawnTracker& addPawnTracker(SceneObject& pawnObject, int pawn);

}  // namespace zx::offline
