/*
 * Gives a device its screens, controllers and shared pictures, stores its settings and loads a
 * screen by name. Registration has to come before the load, which is told nothing but that name.
 * What a directly opened board needs to know, such as the number of players, the local player's
 * name and the stake, is therefore written into shared state just before the load.
 */
#include "apps/zandorix/session_setup.h"

#include "apps/zandorix/house_ads_setup.h"
#include "game/config/static_strings.h"
#include "game/config/prefs_keys.h"
#include "game/match/match_hooks.h"
#include "game/match/offline_match.h"
#include "game/offline/main_menu_script.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_sets.h"
#include "game/scenes/screens.h"
#include "game/session/game_manager.h"
#include "game/session/static_game_variables_controller.h"

namespace zx::app {

bool isKnownScreen(const std::string& s) {
  return s == "Offline_Menu" || s == "Ludo" || s == "GameScene" || s == "LoginSplash" ||
         s == "MenuScene";
}

void prepareDevice(Device& device) {
  provideHouseAds(device);
  scenes::registerAllScreens(device);
  scenes::ensureOnlineControllers(device);
  // The holder outlives screen changes, so a second call on the same device finds it and stops
  // here instead of adding a duplicate.
  if (device.scene().find(StaticGameVariablesController::ObjectName)) return;
  auto& holder = device.scene().create(std::string(StaticGameVariablesController::ObjectName));
  holder.keepAcrossScreens();
  auto& vars = holder.add<StaticGameVariablesController>();
  for (int i = 0; i < art::kAvatarCount; ++i)
    vars.avatars.push_back(art::picture(art::avatarName(i)));
  // One flat list of packs times emoji per pack; the two counts set below carry its shape.
  for (int i = 0; i < art::kEmojiPacks * art::kEmojiPerPack; ++i)
    vars.emoji.push_back(art::picture(art::emojiName(i)));
  vars.emojiPerPack = art::kEmojiPerPack;
  vars.packsCount = art::kEmojiPacks;
}

void applyDeviceSettings(Device& device, const std::string& dataFolder, int animationSpeed) {
  MatchHooks::instance().dataFolder = dataFolder;
  if (animationSpeed >= 0) device.prefs().setInt(PrefsKeys::AnimationSpeed, animationSpeed);
}

void openFirstScreen(Device& device, const std::string& screen, int bots, int players) {
  if (screen == "Ludo") offline::MainMenuScript::howManyPlayers(device) = players;
  if (screen == "GameScene") {
    auto& gm = GameManager::Instance();
    gm.GameScene = "GameScene";
    // A name or avatar that is already set is kept; only a gap is filled.
    if (gm.nameMy.empty()) gm.nameMy = "You";
    if (!gm.avatarMy) gm.avatarMy = art::picture(art::avatarName(0));
    // Straight to the board, as from the menu's smallest table (the session's default stake is
    // no table's).
    gm.payoutCoins = StaticStrings::bidValues[0];
    match::prepareOfflineMatch(bots);
  }
  device.screens().load(screen);
}

}  // namespace zx::app
