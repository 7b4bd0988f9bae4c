/*
 * Opens one named menu window and reports what it shows. A static table maps each name to a
 * function that opens the window and one that finds the object to read, and both the opener and
 * the report go through it. openMenuWindowWhenReady() leaves a small component in the scene that
 * waits for the menu, opens the window, sets a flag on the device and removes itself.
 * menuWindowOpened() reads that flag, so the report is best taken after it turns true.
 */
#include "apps/zandorix/menu_window.h"

#include <spdlog/spdlog.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "game/menu/game_configuration_controller.h"
#include "game/menu/init_menu_script.h"
#include "game/session/game_manager.h"

namespace zx::app {

namespace {

using menu::InitMenuScript;

// Both functions receive the menu when they are called, so the static table keeps no pointer to a
// menu that may since have been replaced.
struct Window {
  std::function<void(InitMenuScript&)> open;
  // What the report reads: the open window, or the whole menu.
  std::function<SceneObject*(InitMenuScript&)> root;
};

SceneObject* canvasOf(InitMenuScript& m) { return &m.object(); }

// The keys decide which names are accepted. menuWindowNames() repeats them by hand, so a new entry
// has to be added there as well.
const std::map<std::string, Window>& windows() {
  static const std::map<std::string, Window> all = {
      {"main", {[](InitMenuScript&) {}, canvasOf}},
      {"tables",
       {[](InitMenuScript& m) { m.showSelectTableScene(false); },
        [](InitMenuScript& m) { return m.tablesCanvas.get(); }}},
      {"vs-computer",
       {[](InitMenuScript& m) { m.playOffline(); },
        [](InitMenuScript& m) { return m.tablesCanvas.get(); }}},
      {"config-2",
       {[](InitMenuScript& m) { m.ShowGameConfiguration(0); },
        [](InitMenuScript& m) { return m.GameConfigurationScreen.get(); }}},
      {"config-4",
       {[](InitMenuScript& m) { m.ShowGameConfiguration(1); },
        [](InitMenuScript& m) { return m.GameConfigurationScreen.get(); }}},
      {"private",
       {[](InitMenuScript& m) { m.ShowGameConfiguration(2); },
        [](InitMenuScript& m) { return m.GameConfigurationScreen.get(); }}},
      {"settings",
       {[](InitMenuScript& m) { m.openSettings(); },
        [](InitMenuScript& m) { return m.settingsWindow.get(); }}},
      {"profile",
       {[](InitMenuScript& m) { m.openProfile(); },
        [](InitMenuScript& m) { return m.playerInfoWindow.get(); }}},
      {"edit-profile",
       {[](InitMenuScript& m) {
          // The profile opens first; the edit window is then activated and moved to the last place
          // among its siblings, so that it is drawn after them.
          m.openProfile();
          if (SceneObject* w = m.editProfileWindow.get()) {
            w->setActive(true);
            w->setAsLastSibling();
          }
        },
        [](InitMenuScript& m) { return m.editProfileWindow.get(); }}},
      {"nickname",
       {[](InitMenuScript& m) { m.showChangeDialog(); },
        [](InitMenuScript& m) { return m.changeDialog.get(); }}},
      {"rate",
       {[](InitMenuScript& m) {
          if (SceneObject* w = m.rateWindow.get()) {
            w->setActive(true);
            w->setAsLastSibling();
          }
        },
        [](InitMenuScript& m) { return m.rateWindow.get(); }}},
      {"quit",
       {[](InitMenuScript& m) {
          // The window is switched on directly here. If the menu has none, nothing opens and the
          // report gives "shown" as false.
          if (SceneObject* w = m.quitQuestion.get()) {
            w->setActive(true);
            w->setAsLastSibling();
          }
        },
        [](InitMenuScript& m) { return m.quitQuestion.get(); }}},
      {"message",
       {[](InitMenuScript& m) { m.showMessage(menu::kNotEnoughCoinsMessage); },
        [](InitMenuScript& m) { return m.dialog.get(); }}},
  };
  return all;
}

// Kept in a slot of the device because the opener destroys its own object, and the flag must still
// be readable afterwards.
struct OpenerState {
  bool opened = false;
};

// Opens the window a few frames after the menu started (its controllers have run their start).
class MenuWindowOpener : public Component {
 public:
  std::string window;
  // Counts updates in a row with the menu present: the first two return, the third opens the
  // window. Leaving MenuScene in between sets the count back to 0.
  void onUpdate(float) override {
    auto* menu = InitMenuScript::Instance(device());
    if (device().screens().current() != "MenuScene" || !menu) {
      onMenu_ = 0;
      return;
    }
    if (++onMenu_ < 3) return;
    // at() throws for an unknown name, so the name must have passed isMenuWindow() before the
    // opener was created.
    windows().at(window).open(*menu);
    device().slot<OpenerState>().opened = true;
    spdlog::info("--menu {}: shown", window);
    // Without this the window would be opened again on every later update.
    object().destroy();
  }

 private:
  int onMenu_ = 0;
};

struct Shown {
  nlohmann::json texts = nlohmann::json::array(), buttons = nlohmann::json::array();
  nlohmann::json levels = nlohmann::json::object();  // sliders, in percent
};

// Visits a parent before its children, and the children in order, which gives the texts their
// drawing order. An inactive object ends the walk for everything below it.
void collect(const SceneObject& o, Shown& shown) {
  if (!o.activeInHierarchy()) return;
  if (const Text* t = o.get<Text>(); t && t->enabled() && !t->text.empty())
    shown.texts.push_back(t->text);
  if (const Button* b = o.get<Button>(); b && b->canBePressed()) shown.buttons.push_back(o.name());
  // Adding 0.5 before the cast rounds to the nearest percent: 0.426 becomes 43.1 and is stored as
  // 43. Levels are keyed by object name, so of two sliders with the same name the later one stays.
  if (const Slider* s = o.get<Slider>(); s && s->canBeMoved())
    shown.levels[o.name()] = static_cast<int>(s->value() * 100 + 0.5f);
  for (size_t k = 0; k < o.childCount(); ++k) collect(*o.child(k), shown);
}

}  // namespace

bool isMenuWindow(const std::string& name) { return windows().count(name) != 0; }

const char* menuWindowNames() {
  return "main, tables, vs-computer, config-2, config-4, private, settings, profile, "
         "edit-profile, nickname, rate, quit, message";
}

void openMenuWindowWhenReady(Device& device, const std::string& name) {
  auto& root = device.scene().create("OpenMenuWindow");
  // After --login the menu is a later screen than the one this object is created on, so it has to
  // survive the change.
  root.keepAcrossScreens();
  root.add<MenuWindowOpener>().window = name;
}

bool menuWindowOpened(Device& device) { return device.slot<OpenerState>().opened; }

std::string menuWindowReport(Device& device, const std::string& name) {
  DeviceScope scope(device);
  auto* menu = InitMenuScript::Instance(device);
  // With no menu or an unknown name root stays null, and the report still comes out, with empty
  // lists.
  SceneObject* root = menu && isMenuWindow(name) ? windows().at(name).root(*menu) : nullptr;
  Shown shown;
  if (root) collect(*root, shown);
  auto& gm = GameManager::Instance();
  nlohmann::json j = {
      {"screen", device.screens().current()},
      {"window", name},
      {"shown", root && root->activeInHierarchy()},
      {"texts", shown.texts},
      {"buttons", shown.buttons},
      {"levels", shown.levels},
      {"coins", gm.myPlayerData.hasData() ? gm.myPlayerData.GetCoins() : 0},
      {"name", gm.nameMy},
  };
  return j.dump();
}

}  // namespace zx::app
