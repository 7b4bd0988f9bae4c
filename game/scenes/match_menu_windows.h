#pragma once
// The match screen's pieces that come from the menu: the player information figures in the
// seat window and the question the back key asks before leaving the match.

#include "game/match/game_gui_controller.h"
#include "platform/engine.h"

namespace zx::scenes {

// Fills the seat window `info` (its "Avatar" and "Name" children) through a
// PlayerInfoController, with the figures of the tapped seat.
void addPlayerInfoFigures(SceneObject& info, GameGUIController& gui);
// The back key on the match asks first; leaving is the EXIT button's way out.
void addLeaveQuestion(SceneObject& canvas, GameGUIController& gui);

}  // namespace zx::scenes
