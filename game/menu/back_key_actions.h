#pragma once
// What the back key (Escape) does, the same on every screen: the topmost window closes (as its
// close or negative button would), a board asks before leaving, the other screens go back one
// screen, and only the bare menu quits, after asking.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace zx::menu {

// The main menu: its topmost window closes; with none open it asks whether to quit.
class MenuBackKey : public BackKeyListener {
 public:
  Ref<SceneObject> quitQuestion;  // set by the layout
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

// A window whose buttons close it: the back key presses the first of `buttons` (names of
// descendants) that takes a tap, as a tap would; while the window shows, the key goes no
// further even when none does (a wait that cannot be cut short).
class PressOnBack : public BackKeyListener {
 public:
  std::vector<std::string> buttons;
  bool onBackKey() override;
};
PressOnBack& pressOnBack(SceneObject& window, std::vector<std::string> buttons);

// The screen before the pass-and-play menu: the main menu when logged in, else the login.
std::string screenBeforeOfflineMenu();

}  // namespace zx::menu
