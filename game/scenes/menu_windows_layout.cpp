// The menu's windows: settings, player information, profile editor, the nickname dialog, the
// rating prompt and the message dialog.
//
// Pictures: dialog_dim, dialog_panel, switch_on, switch_off, button_menu, button_no,
// button_yes, button_guest, button_exit, stat_row, avatar_frame, avatar_choice_frame,
// rate_stars, text_field
#include "game/menu/back_key_actions.h"
#include "game/menu/edit_profile_controller.h"
#include "game/menu/player_info_controller.h"
#include "game/menu/settings_window_controller.h"
#include "game/scenes/art/art.h"
#include "game/scenes/menu_layout.h"
#include "game/scenes/menu_widgets.h"

namespace zx::scenes::menu_layout {

namespace {

using menu::InitMenuScript;
using namespace online_ui;
using namespace menu_ui;

// Pairs the method with the InitMenuScript::Instance lookup, so a handler can be made without
// capturing the `menu` reference that the builders receive.
std::function<void()> onMenu(void (InitMenuScript::*op)()) {
  return callOn<InitMenuScript>(&InitMenuScript::Instance, op);
}

// Shared by the name rule in the profile editor and the one in the nickname dialog.
constexpr Color kWarning = Color::rgb(0xFFD166);

}  // namespace

// The switches come from a table, and the loop stores each one in the controller through a pointer
// to member. The controller sits on the window's layer, beside the transition.
void buildSettingsWindow(SceneObject& canvas, InitMenuScript& menu) {
  constexpr float kHeight = 1300;
  SceneObject& panel = window(canvas, "SettingsWindow", "Settings", kHeight);
  closeButton(panel, kHeight);
  auto& settings = panel.parent()->add<menu::SettingsWindowController>();
  struct Row {
    const char* name;
    const char* caption;
    // Says which controller field receives the row's switch. A new setting therefore needs a field
    // there and a row here, with no change to the loop.
    Ref<Toggle> menu::SettingsWindowController::*field;
  };
  const Row rows[] = {
      {"Sounds", "Sounds", &menu::SettingsWindowController::Sounds},
      {"Vibrations", "Vibration", &menu::SettingsWindowController::Vibrations},
      {"Notifications", "Notifications", &menu::SettingsWindowController::Notifications},
      {"FriendsRequests", "Friend requests", &menu::SettingsWindowController::FriendsRequests},
      {"PrivateRoomRequests", "Private room invitations",
       &menu::SettingsWindowController::PrivateRoomRequests},
  };
  // Each line takes 125, and the volume uses one of its own: sounds 400, volume 275, vibration
  // 150, notifications 25, friend requests -100, invitations -225. Another row would land at -350
  // and run into the button, whose top edge is at -355.
  float y = 400;
  for (const Row& r : rows) {
    Text& caption = label(panel, std::string(r.name) + "Text", r.caption, {-120, y}, {600, 90}, 44);
    caption.align = TextAlign::Left;
    settings.*r.field = &switchToggle(panel, std::string(r.name) + "Toggle", {320, y});
    y -= 125;
    // Only the sound row continues to the slider. The test is on the field and not on the name, so
    // the caption and object name can change freely.
    if (r.field != &menu::SettingsWindowController::Sounds) continue;
    // The level beside the switch, on the row below it.
    label(panel, "VolumeText", "Volume", {-300, y}, {240, 90}, 44).align = TextAlign::Left;
    // The track runs from -110 to 190, and the percent text that levelSlider() adds fills 225 to
    // 375, so a wider track would push it towards the panel's edge.
    settings.Volume = &levelSlider(panel, "VolumeSlider", {40, y}, 300);
    y -= 125;
  }
  button(panel, "SwitchUserButton", "button_no", "SWITCH USER", {0, -420}, {560, 130},
         onMenu(&InitMenuScript::switchUser));
  // The layer is kept, not the panel, so showing or hiding it takes the dimmed background along.
  menu.settingsWindow = panel.parent();
}

// Builds the information window first, because the editor needs its controller, and then adds the
// buttons that need the editor's layer. menu.playerName and menu.playerAvatar must be set before
// this runs, since the editor takes them over here.
void buildProfileWindows(SceneObject& canvas, InitMenuScript& menu) {
  // Player information.
  constexpr float kInfoHeight = 1500;
  SceneObject& info = window(canvas, "PlayerInfoWindow", "Profile", kInfoHeight);
  closeButton(info, kInfoHeight);
  auto& controller = info.parent()->add<menu::PlayerInfoController>();
  controller.window = info.parent();
  // Frame and avatar share one centre; 250 against 210 leaves a border of 20 on each side.
  picture(info, "AvatarFrame", "avatar_frame", {0, 470}, {250, 250});
  auto& avatar = picture(info, "Avatar", "avatar_default", {0, 470}, {210, 210});
  controller.avatar = avatar.get<Image>();
  Text& name = label(info, "PlayerName", "", {0, 320}, {820, 90}, 54);
  name.bold = true;
  controller.playername = &name;
  // The seven rows are 90 apart and 80 high, from 220 down to -320.
  controller.TotalEarningsValue = &statRow(info, "TotalEarnings", "Total earnings", 220);
  controller.CurrentMoneyValue = &statRow(info, "CurrentMoney", "Coins", 130);
  controller.GamesPlayedValue = &statRow(info, "GamesPlayed", "Games played", 40);
  controller.GamesWonValue = &statRow(info, "GamesWon", "Games won", -50);
  controller.WinRateValue = &statRow(info, "WinRate", "Win rate", -140);
  controller.TwoPlayerWinsValue = &statRow(info, "TwoPlayerWins", "2-player wins", -230);
  controller.FourPlayerWinsValue = &statRow(info, "FourPlayerWins", "4-player wins", -320);
  // Found by the names statRow() builds from "FourPlayerWins", so renaming that row means changing
  // this path too. It is the label's object, kept besides the value set above.
  controller.FourPlayerWinsText = info.findChild("FourPlayerWinsRow/FourPlayerWinsText");

  // Profile editor, opened from the information window.
  constexpr float kEditHeight = 1640;
  SceneObject& edit = window(canvas, "EditProfileWindow", "Edit profile", kEditHeight);
  closeButton(edit, kEditHeight);
  auto& editor = edit.parent()->add<menu::EditProfileController>();
  editor.changeName = &field(edit, "ChangeName", "Your name", {0, 570});
  // The limit of 64 is also written out in the rule text below and repeated in the nickname
  // dialog; change all of them together.
  editor.changeName->characterLimit = 64;
  editor.changeName->object().add<FocusWhenShown>();
  Text& rule = message(edit, "NameRuleText", {0, 470}, kWarning);
  rule.text = "1 to 64 letters, digits or signs";
  editor.nameRuleText = &rule;
  auto& grid = edit.createChild("AvatarGrid");
  grid.setPosition({0, -90});
  editor.gridView = &grid;
  // The template: a picture with a border, placed in rows of four.
  editor.makeAvatarButton = [](SceneObject& g,
                               const std::string& n) -> menu::ProfilePictureController& {
    // Counted before the new button is added, so the first gets 0. The grid must hold nothing but
    // these buttons, or places are left empty. With k = 5 the column is 1 and the row 1, which
    // gives x = -100 and y = 220; k / 4 is a whole-number division on purpose of the row.
    const size_t k = g.childCount();
    const Vec2 at{-300.f + 200.f * static_cast<float>(k % 4),
                  420.f - 200.f * static_cast<float>(k / 4)};
    Button& b = button(g, n, "avatar_default", "", at, {170, 170}, [] {});
    auto& pic = b.object().add<menu::ProfilePictureController>();
    // The avatar is the button's own image, while the border is a separate child image, so each
    // can be changed without the other.
    pic.picture = b.object().get<Image>();
    pic.frame =
        picture(b.object(), "Frame", "avatar_choice_frame", {0, 0}, {185, 185}).get<Image>();
    return pic;
  };
  // Read at this moment: a value given to the menu's fields later does not reach the editor
  // through these lines.
  editor.PlayerNameMain = menu.playerName;
  editor.playerInfo = &controller;
  editor.PlayerAvatarMain = menu.playerAvatar;
  // Capturing the editor by reference relies on the button living under the layer that owns the
  // editor component.
  button(edit, "SaveButton", "button_guest", "SAVE", {0, -690}, {500, 130},
         [&editor] { editor.Save(); });

  // Held as a Ref and checked at the tap, because the button belongs to the information window and
  // the layer to another one. Being moved to last sibling puts the editor after the information
  // window it was opened from.
  auto openEditor = [layer = Ref<SceneObject>(edit.parent())] {
    if (!layer) return;
    layer->setActive(true);
    layer->setAsLastSibling();
  };
  Button& editButton = button(info, "EditProfileButton", "button_menu", "EDIT", {-220, -490},
                              {380, 120}, openEditor);
  // Two controller fields refer to the same button object, so switching it through either one
  // affects both.
  controller.editProfileButton = &editButton.object();
  controller.EditButton = &editButton.object();
  Button& link = button(info, "FacebookButton", "button_social", "LINK", {220, -490}, {380, 120},
                        [&controller] { controller.LoginFacebook(); });
  controller.FacebookButton = &link.object();
  Button& add = button(info, "AddFriendButton", "button_yes", "ADD FRIEND", {0, -620}, {500, 110},
                       [&controller] {
                         // The callback may be empty, in which case the tap does nothing. `index`
                         // is read at the tap and not now, so it has to match the player on show
                         // by then.
                         if (controller.addFriend) controller.addFriend(controller.index);
                       });
  // Hidden at first; the controller gets the object and can switch it on.
  add.object().setActive(false);
  controller.addFriendButton = &add.object();

  menu.playerInfoWindow = info.parent();
  menu.editProfileWindow = edit.parent();
}

// The first three dialogs hang under `canvas`, the message dialog under a root created here. The
// menu keeps the layer of each, so it can show and hide them whole.
void buildSmallDialogs(SceneObject& canvas, InitMenuScript& menu) {
  // Nickname.
  constexpr float kNameHeight = 820;
  SceneObject& names = window(canvas, "ChangeNameDialog", "Change name", kNameHeight);
  closeButton(names, kNameHeight);
  menu.inputNewName = &field(names, "InputNewName", "New name", {0, 90});
  menu.inputNewName->characterLimit = 64;
  menu.inputNewName->object().add<FocusWhenShown>();
  Text& tooShort = message(names, "TooShortText", {0, -30}, kWarning);
  tooShort.text = "Use 1 to 64 letters, digits or signs";
  menu.tooShortText = &tooShort;
  button(names, "ChangeNameButton", "button_guest", "CHANGE", {0, -190}, {500, 130},
         onMenu(&InitMenuScript::changeUserName));
  menu.changeDialog = names.parent();

  // Rating prompt.
  constexpr float kRateHeight = 880;
  SceneObject& rate = window(canvas, "RateWindow", "Enjoying Zandorix?", kRateHeight);
  picture(rate, "Stars", "rate_stars", {0, 170}, {500, 100});
  label(rate, "Text", "Tell others with a rating in the store.", {0, 30}, {820, 120}, 42);
  button(rate, "RateButton", "button_yes", "RATE", {-180, -200}, {320, 130},
         onMenu(&InitMenuScript::QuitApp));
  button(rate, "LaterButton", "button_no", "LATER", {180, -200}, {320, 130},
         onMenu(&InitMenuScript::closeRateWindow));
  menu.rateWindow = rate.parent();

  // The bare menu's back key asks before the game closes.
  constexpr float kQuitHeight = 720;
  SceneObject& quit = window(canvas, "QuitDialog", "Leave Zandorix?", kQuitHeight);
  label(quit, "Text", "The game closes. Your coins stay with your account.", {0, 60}, {820, 140},
        42);
  // Both handlers capture this plain pointer; the layer is an ancestor of their buttons. The
  // device is reached through it as well, without asking for the current one.
  SceneObject* quitLayer = quit.parent();
  // The pictures are crossed on purpose of meaning: QUIT wears button_no and STAY button_yes, so
  // staying looks like the favoured answer.
  button(quit, "QuitYes", "button_no", "QUIT", {-180, -180}, {320, 130},
         [quitLayer] { quitLayer->device().system().quit(); });
  button(quit, "QuitNo", "button_yes", "STAY", {180, -180}, {320, 130},
         [quitLayer] { hideWindow(quitLayer); });
  menu.quitQuestion = quitLayer;

  // Message dialog, on a root of its own: it shows over the economy's windows too, and the back
  // key closes it first.
  constexpr float kMessageHeight = 760;
  SceneObject& messages = canvas.device().scene().create("MenuMessages");
  messages.setSize(kCanvas);
  SceneObject& msg = window(messages, "MessageDialog", "Zandorix", kMessageHeight);
  // The back key and the OK button run the same closeMessage(), so whatever it does on closing
  // happens either way.
  msg.parent()->add<menu::CloseOnBack>().close = onMenu(&InitMenuScript::closeMessage);
  // Built empty: the menu holds this one text and fills it for the message to show.
  menu.dialogText = &label(msg, "Text", "", {0, 60}, {820, 240}, 44);
  button(msg, "OkButton", "button_guest", "OK", {0, -200}, {360, 130},
         onMenu(&InitMenuScript::closeMessage));
  menu.dialog = msg.parent();
}

}  // namespace zx::scenes::menu_layout
