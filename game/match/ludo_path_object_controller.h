#pragma once
// One board square: an invisible marker over the board picture. Which pawns stand on it is kept
// by the board state (LudoBoard), so that every rule reads one source.

#include "platform/engine.h"

namespace zx {

class LudoPathObjectController : public Component {
 public:
  int squareId = 0;
  bool isProtectedPlace = false;  // set in the layout
  // The screen hides the square's own picture: the board picture shows it.
  void onCreate() override {
    if (auto* image = object().get<Image>()) image->setEnabled(false);
  }
};

}  // namespace zx
