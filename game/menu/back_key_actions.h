#pragma once
// What the back key (Escape) does on each screen: on the menu it closes the topmost window and
// quits when none is open; on a board it asks before leaving; on the other screens it goes back
// one screen; an open dialog closes first.

#include <functional>
#include <string>

#include "platform/engine.h"

namespace zx::menu {

// The main menu.
class MenuBackKey : public BackKeyListener {
 public:
  bool onBackKey() override;
};

// A board (the match, the pass-and-play board): the first press asks whether to leave, a press
// while the question shows takes it back.
class AskBeforeLeaving : public BackKeyListener {
 public:
  Ref<SceneObject> question;  // the dialog that asks; set by the layout
  // Shows the question; unset: shows `question`.
  std::function<void()> ask;
  bool onBackKey() override;
};

// A screen reached from another one: goes back there.
class BackToScreen : public BackKeyListener {
 public:
  std::function<std::string()> previous;  // the screen to load; set by the layout
  bool onBackKey() override;
};

// A dialog: the back key closes it while it shows (through `close` when set).
class CloseOnBack : public BackKeyListener {
 public:
  std::function<void()> close;
  bool onBackKey() override;
};

// The screen before the pass-and-play menu: the main menu when logged in, else the login.
std::string screenBeforeOfflineMenu();

}  // namespace zx::menu
