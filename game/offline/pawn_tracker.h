#pragma once
// The sixteen pawn trackers: each records the name of the last square its pawn's trigger area
// entered. The names are per-device values (the game treats them as process-wide), read by the
// board controller for captures and reset by it when a pawn is captured.

#include <array>
#include <string>

#include "game/offline/offline_rules.h"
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
using RedPlayerI_Script = PawnScript<0>;
using RedPlayerII_Script = PawnScript<1>;
using RedPlayerIII_Script = PawnScript<2>;
using RedPlayerIV_Script = PawnScript<3>;
using GreenPlayerI_Script = PawnScript<4>;
using GreenPlayerII_Script = PawnScript<5>;
using GreenPlayerIII_Script = PawnScript<6>;
using GreenPlayerIV_Script = PawnScript<7>;
using BluePlayerI_Script = PawnScript<8>;
using BluePlayerII_Script = PawnScript<9>;
using BluePlayerIII_Script = PawnScript<10>;
using BluePlayerIV_Script = PawnScript<11>;
using YellowPlayerI_Script = PawnScript<12>;
using YellowPlayerII_Script = PawnScript<13>;
using YellowPlayerIII_Script = PawnScript<14>;
using YellowPlayerIV_Script = PawnScript<15>;

// Adds the named tracker of `pawn` (0..15) to its pawn object.
PawnTracker& addPawnTracker(SceneObject& pawnObject, int pawn);

}  // namespace zx::offline
