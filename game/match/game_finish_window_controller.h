#pragma once
// The results window: finished players in order, then those still playing, with the prizes.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine.h"

namespace zx {

class PlayerObject;

class GameFinishWindowController : public Component {
 public:
  SceneObject* Window = nullptr;
  SceneObject* dim = nullptr;  // darkens the board behind the window
  Text* title = nullptr;       // on the window's banner
  std::array<SceneObject*, 4> AvatarsMain{};
  std::array<Image*, 4> AvatarsImage{};
  std::array<Text*, 4> Names{};
  std::array<SceneObject*, 4> Backgrounds{};  // the local player's row
  std::array<SceneObject*, 4> placeIndicators{};
  std::array<SceneObject*, 2> PrizeMainObjects{};
  std::array<Text*, 2> prizeText{};
  std::array<Text*, 2> prizeLabels{};  // "1st prize", "2nd prize"
  std::string localId;                 // whose row is highlighted

  void showWindow(const std::vector<std::shared_ptr<PlayerObject>>& finished,
                  const std::vector<std::shared_ptr<PlayerObject>>& others, int firstPrize,
                  int secondPrize);

 private:
  void centreLonePrize();
  std::optional<float> firstPrizeX_;
};

}  // namespace zx
