// The main menu ("MenuScene"): the header with the player's avatar, name and coins, the title,
// the tiles to the tables, the game against the computer, pass and play, the wheel, the shop,
// the coins video and the friends, the social link, and the windows over it (menu_layout.h).
//
// Pictures: menu_background, menu_header, avatar_frame, coin, coin_pill, button_edit,
// button_plus, icon_settings, icon_wheel, icon_shop, icon_video, icon_friends, round_tile,
// menu_tile_*, offline_menu_title, menu_sparkle_*, button_social
#include "game/menu/back_key_actions.h"
#include "game/menu/facebook_manager.h"
#include "game/menu/init_menu_script.h"
#include "game/menu/menu_effect.h"
#include "game/menu/menu_hooks.h"
#include "game/menu/menu_profile_view.h"
#include "game/menu/update_coins_frame_value.h"
#include "game/scenes/art/art.h"
#include "game/scenes/friends_layout.h"
#include "game/scenes/menu_layout.h"
#include "game/scenes/menu_widgets.h"
#include "game/scenes/screens.h"
#include "game/session/game_manager.h"

namespace zx::scenes {

namespace {

using menu::InitMenuScript;
using namespace online_ui;
using namespace menu_ui;

// A button calling `op` on the menu's controller.
std::function<void()> onMenu(void (InitMenuScript::*op)()) {
  return callOn<InitMenuScript>(&InitMenuScript::Instance, op);
}
// Takes a callable for presses that need an argument, such as a table kind. The handler keeps its
// own copy of op and looks the controller up at the moment of the press, so it holds no pointer to
// a menu that may be gone by then; with no controller found, the press does nothing.
std::function<void()> onMenu(std::function<void(InitMenuScript&)> op) {
  return [op] {
    if (auto* m = InitMenuScript::Instance(currentDevice())) op(*m);
  };
}

void buildHeader(SceneObject& canvas, InitMenuScript& menu) {
  auto& bar = picture(canvas, "Header", "menu_header", {0, 820}, {1080, 300});
  // The frame first: the picture sits in its middle.
  picture(bar, "AvatarFrame", "avatar_frame", {-400, 0}, {236, 236});
  // At 200 units inside the 236-unit frame, the picture leaves an 18-unit rim on each side. The
  // button's own Image serves as the avatar picture, so tap area and picture are one object.
  auto& avatar = button(bar, "PlayerAvatar", "avatar_0", "", {-400, 0}, {200, 200},
                        onMenu(&InitMenuScript::openProfile));
  menu.playerAvatar = avatar.object().get<Image>();
  Text& name = label(bar, "PlayerName", "", {20, 50}, {540, 90}, 52);
  name.bold = true;
  name.align = TextAlign::Left;
  name.wrap = false;
  menu.playerName = &name;
  button(bar, "EditNameButton", "button_edit", "", {330, 50}, {90, 90},
         onMenu(&InitMenuScript::showChangeDialog));
  auto& pill = picture(bar, "CoinsPill", "coin_pill", {20, -55}, {420, 100});
  picture(pill, "CoinIcon", "coin", {-160, 0}, {80, 80});
  // The text spans -115 to 135 within the pill, between the coin's right edge at -120 and the plus
  // button's left edge at 135. Wrapping is off to keep a long amount on one line.
  Text& coins = label(pill, "CoinsText", "", {10, 0}, {250, 80}, 50);
  coins.bold = true;
  coins.wrap = false;
  coins.object().add<menu::UpdateCoinsFrameValue>().text = &coins;
  menu.coinsText = &coins.object();
  button(pill, "FreeCoinsButton", "button_plus", "", {175, 0}, {80, 80},
         onMenu(&InitMenuScript::ShowRewardedAd));
  button(bar, "SettingsButton", "round_tile", "", {460, 55}, {120, 120},
         onMenu(&InitMenuScript::openSettings));
  // The name must stay the one given to the button above, because the child found is dereferenced
  // directly.
  picture(*bar.findChild("SettingsButton"), "Icon", "icon_settings", {0, 4}, {84, 84});
}

// The title's top edge, 520 + 150 = 670, meets the header's lower edge, 820 - 150 = 670, so moving
// or resizing one affects the other.
void buildTitle(SceneObject& canvas, InitMenuScript& menu) {
  auto& title = picture(canvas, "GameTitle", "offline_menu_title", {0, 520}, {900, 300});
  menu.gameTitle = &title;
  const Vec2 spots[] = {{-360, 90}, {330, -60}, {120, 110}};
  for (int k = 0; k < 3; ++k) {
    auto& spark =
        picture(title, "Sparkle" + std::to_string(k), "menu_sparkle_0", spots[k], {96, 96});
    // The frames are left empty here and filled with pictures 0 to 5 below. The state is then
    // moved into the animator, so it has to be complete before addState.
    Animator::State state{menu::MenuEffect::State, 1.0f, {}, true};
    for (int f = 0; f < 6; ++f)
      state.frames.push_back(art::picture("menu_sparkle_" + std::to_string(f)));
    spark.add<Animator>().addState(std::move(state));
    spark.add<menu::MenuEffect>();
  }
}

// The tiles and the link button hang under one panel, stored as menuCanvas. The header and title
// are children of the canvas instead, so switching the panel off leaves them showing.
void buildMainPanel(SceneObject& canvas, InitMenuScript& menu) {
  auto& panel = canvas.createChild("MainPanel");
  panel.setSize(kCanvas);
  menu.menuCanvas = &panel;
  const Vec2 big{480, 250};
  // Turns a configuration index into a click handler: 0 for two players, 1 for four, 2 for a
  // private room. The index is captured by value because the handler outlives this call.
  auto kind = [](int index) {
    return onMenu([index](InitMenuScript& m) { m.ShowGameConfiguration(index); });
  };
  // Big tiles are 480 by 250 at x = ±250 with rows 270 apart, which gives 20-unit gaps both ways
  // and outer edges at ±490.
  tile(panel, "TwoPlayerMenuButton", "menu_tile_blue", "2 PLAYERS", "", {-250, 230}, big, kind(0));
  menu.FourPlayerMenuButton = &tile(panel, "FourPlayerMenuButton", "menu_tile_green", "4 PLAYERS",
                                    "", {250, 230}, big, kind(1))
                                   .object();
  tile(panel, "PrivateRoomButton", "menu_tile_purple", "PRIVATE ROOM", "", {-250, -40}, big,
       kind(2));
  tile(panel, "TablesButton", "menu_tile_orange", "TABLES", "", {250, -40}, big,
       onMenu([](InitMenuScript& m) { m.showSelectTableScene(false); }));
  tile(panel, "VsComputerButton", "menu_tile_teal", "VS COMPUTER", "", {-250, -310}, big,
       onMenu(&InitMenuScript::playOffline));
  tile(panel, "PassAndPlayButton", "menu_tile_red", "PASS & PLAY", "", {250, -310}, big,
       onMenu(&InitMenuScript::OfflineMode));

  // Four tiles 260 apart end at 390 + 100 = 490, in line with the outer edges of the big tiles.
  const Vec2 small{200, 200};
  tile(panel, "WheelButton", "round_tile", "WHEEL", "icon_wheel", {-390, -580}, small,
       onMenu(&InitMenuScript::openFortuneWheel));
  tile(panel, "ShopButton", "round_tile", "SHOP", "icon_shop", {-130, -580}, small,
       onMenu(&InitMenuScript::openShop));
  // The caption is fixed text and is not read from the amount the video grants.
  tile(panel, "VideoButton", "round_tile", "+200", "icon_video", {130, -580}, small,
       onMenu(&InitMenuScript::ShowRewardedVideo));
  tile(panel, "FriendsButton", "round_tile", "FRIENDS", "icon_friends", {390, -580}, small,
       onMenu(&InitMenuScript::showFacebookFriends));

  Button& link = button(panel, "FacebookLinkButton", "button_social", "", {0, -805}, {760, 130},
                        onMenu(&InitMenuScript::LinkToFacebook));
  label(link.object(), "Caption", "LINK ACCOUNT", {-110, 0}, {440, 90}, 50).bold = true;
  picture(link.object(), "Coin", "coin", {170, 0}, {70, 70});
  Text& reward = label(link.object(), "Reward", "", {280, 0}, {170, 70}, 38);
  reward.bold = true;
  menu.FacebookLinkReward = &reward;
  menu.FacebookLinkButton = &link.object();
}

}  // namespace

void buildMenuScreen(Device& device) {
  auto& canvas = device.scene().create("MenuCanvas");
  canvas.setSize(kCanvas);
  canvas.add<Image>().picture = art::picture("menu_background");
  // Inactive while the layout sets the references: the controllers start with everything set.
  canvas.setActive(false);
  auto& menu = canvas.add<InitMenuScript>();
  auto& back = canvas.add<menu::MenuBackKey>();
  auto& view = canvas.add<menu::MenuProfileView>();

  // Later children are drawn over earlier ones, so the main page is built first and the windows
  // that must cover it follow. Each builder also stores its objects in menu for the steps below.
  buildHeader(canvas, menu);
  buildTitle(canvas, menu);
  buildMainPanel(canvas, menu);
  menu_layout::buildTableList(canvas, menu);
  menu_layout::buildConfigurationScreen(canvas, menu);
  menu_layout::buildSettingsWindow(canvas, menu);
  menu_layout::buildProfileWindows(canvas, menu);
  menu_layout::buildSmallDialogs(canvas, menu);
  // The back key closes the topmost window first.
  menu.windowsClosedByBack = {menu.quitQuestion,      menu.dialog,
                              menu.rateWindow,        menu.changeDialog,
                              menu.editProfileWindow, menu.playerInfoWindow,
                              menu.settingsWindow,    menu.GameConfigurationScreen,
                              menu.tablesCanvas};
  // These lines, like the list above, copy pointers out of menu as they stand now. They must stay
  // after the builders that set them; a window assigned later would be missed.
  back.quitQuestion = menu.quitQuestion;
  view.playerName = menu.playerName;
  view.playerAvatar = menu.playerAvatar;
  menu_layout::connectEconomy(device);
  Device* d = &device;
  // The hook keeps a plain pointer, so the device must outlive it. Building the menu again
  // replaces the hook.
  menu::MenuHooks::instance().openFriends = [d] { openFriendsWindow(*d); };
  // The menu's start hands the match-finding screen to the session again.
  SceneObject& finding = buildMatchFindingScreen(device);
  menu.matchPlayer = &finding;
  menu.MatchPlayersCanvas = &finding;
  menu.backButtonMatchPlayers = GameManager::Instance().backButtonMatchPlayers;
  // Nothing that sets a reference in menu, back or view may move below this line, since activation
  // lets the controllers start.
  canvas.setActive(true);
  ensureLongLivedControllers(device);
}

}  // namespace zx::scenes
