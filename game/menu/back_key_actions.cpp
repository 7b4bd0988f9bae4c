/*
 * Answers the back key for the different kinds of screens and windows. Each handler either acts
 * and returns true, which uses the key up, or returns false to say it had nothing to do. Most of
 * the targets are set from outside, so a handler checks them before it acts.
 */
#include "game/menu/back_key_actions.h"

#include "game/menu/init_menu_script.h"
#include "game/online/online_manager.h"

namespace zx::menu {

bool MenuBackKey::onBackKey() {
  auto* menu = InitMenuScript::Instance(device());
  // The menu goes first, so the quit question comes up only when there was nothing to go back
  // from.
  if (menu && menu->goBack()) return true;
  if (!quitQuestion) return false;
  quitQuestion->setActive(true);
  quitQuestion->setAsLastSibling();
  return true;
}

bool PressOnBack::onBackKey() {
  for (const auto& name : buttons) {
    SceneObject* o = object().findDescendant(name);
    Button* b = o ? o->get<Button>() : nullptr;
    if (b && b->canBePressed()) {
      b->press();
      return true;
    }
  }
  return true;
}

PressOnBack& pressOnBack(SceneObject& window, std::vector<std::string> buttons) {
  auto& listener = window.add<PressOnBack>();
  listener.buttons = std::move(buttons);
  return listener;
}

bool AskBeforeLeaving::onBackKey() {
  // Tested before asking, or a second press would ask again instead of taking the question back.
  if (question && question->activeSelf()) {
    question->setActive(false);
    return true;
  }
  if (ask) {
    ask();
  } else if (question) {
    question->setActive(true);
    question->setAsLastSibling();
  }
  return true;
}

bool BackToScreen::onBackKey() {
  const std::string screen = previous ? previous() : std::string();
  // An unset function and an empty name both leave the key unused.
  if (screen.empty()) return false;
  device().screens().load(screen);
  return true;
}

bool CloseOnBack::onBackKey() {
  if (close)
    close();
  else
    object().setActive(false);
  return true;
}

std::string screenBeforeOfflineMenu() {
  auto* online = online::OnlineManager::Instance(currentDevice());
  return online && online->loggedIn() ? "MenuScene" : "LoginSplash";
}

}  // namespace zx::menu
