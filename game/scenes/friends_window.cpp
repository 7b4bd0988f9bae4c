// The friends window over the menu: a filter field, the list of friends (picture, name, online
// status, a challenge and a remove button each), the confirmation before a removal, and the
// invite reward line of the invitation row, which stays hidden while inviting is not offered.
//
// Pictures: dialog_dim, friends_panel, friend_entry, status_dot, avatar_default, avatar_frame,
// button_yes, button_no, button_exit, text_field, search_icon
#include <spdlog/spdlog.h>

#include "game/config/static_strings.h"
#include "game/friends/backend_friend_entry.h"
#include "game/friends/chat_service_listener.h"
#include "game/friends/facebook_friends_menu.h"
#include "game/friends/invite_reward_text_script.h"
#include "game/menu/back_key_actions.h"
#include "game/online/invitation_message.h"
#include "game/online/match_finding.h"
#include "game/online/online_manager.h"
#include "game/scenes/friends_layout.h"
#include "game/scenes/online_widgets.h"
#include "game/session/game_manager.h"

namespace zx::scenes {

namespace {

using friends::BackendFriendEntry;
using friends::FacebookFriendsMenu;
using namespace online_ui;

constexpr Vec2 kEntry{900, 170};

Text& leftLabel(SceneObject& parent, std::string name, std::string text, Vec2 at, Vec2 size,
                float fontSize) {
  Text& t = label(parent, std::move(name), std::move(text), at, size, fontSize);
  t.align = TextAlign::Left;
  t.wrap = false;
  return t;
}

BackendFriendEntry& makeEntry(SceneObject& list, FacebookFriendsMenu& menu) {
  auto& row = picture(list, "FriendEntry", "friend_entry", {0, 0}, kEntry);
  auto& entry = row.add<BackendFriendEntry>();
  auto& frame = picture(row, "Avatar", "avatar_frame", {-360, 0}, {136, 136});
  entry.avatar = picture(frame, "FriendAvatar", "avatar_default", {0, 0}, {116, 116}).get<Image>();
  entry.nameText = &leftLabel(row, "FriendName", "", {-90, 32}, {380, 70}, 44);
  entry.nameText->bold = true;
  auto& dot = picture(row, "StatusIndicator", "status_dot", {-262, -36}, {36, 36});
  entry.statusIndicator = dot.get<Image>();
  entry.statusIndicator->tint = FacebookFriendsMenu::OfflineColor;
  entry.statusIndicatorText =
      &leftLabel(row, "StatusText", FacebookFriendsMenu::OfflineText, {-110, -36}, {260, 56}, 34);
  Ref<BackendFriendEntry> self = &entry;
  Ref<FacebookFriendsMenu> owner = &menu;
  button(row, "ChallengeButton", "button_yes", "PLAY", {205, 0}, {200, 110}, [self, owner] {
    if (self && owner) owner->ChallengeFriend(self->backendFriendID);
  });
  button(row, "RemoveButton", "button_exit", "", {375, 0}, {100, 100}, [self, owner] {
    if (self && owner) owner->RemoveFriend(self->backendFriendID, self->shownName, &self->object());
  });
  // Inviting through the social network is not offered: the button stays hidden.
  auto& invite =
      button(row, "InviteFriendButton", "button", "INVITE", {205, 0}, {200, 100}, [self, owner] {
        if (self && owner) owner->InviteFriend(self->backendFriendID);
      }).object();
  invite.setActive(false);
  return entry;
}

// The stake of a challenge: the table's when the game offers it and the coins cover it, else the
// highest offered stake the coins cover; -1 when none is covered.
int challengeStake() {
  auto& gm = GameManager::Instance();
  const int coins = gm.myPlayerData.GetCoins();
  if (online::isOfferedStake(gm.payoutCoins) && gm.payoutCoins <= coins) return gm.payoutCoins;
  int best = -1;
  for (int stake : StaticStrings::bidValues)
    if (stake <= coins) best = stake;
  return best;
}

// The challenge: a private room first; the friend gets its code once it exists.
void challenge(const std::string& friendId) {
  Device& device = currentDevice();
  auto& gm = GameManager::Instance();
  auto* online = online::OnlineManager::Instance(device);
  const int stake = challengeStake();
  if (!online || stake < 0) {
    gm.challengedFriendID.clear();
    if (auto* messages = friends::ChatServiceListener::Instance(device))
      messages->showMessage(friends::ChatServiceListener::NotEnoughCoinsText);
    return;
  }
  spdlog::info("{}: challenging {} at {}", device.name(), friendId, stake);
  gm.type = MyGameType::Private;
  gm.payoutCoins = stake;
  gm.requiredPlayers = 4;
  online::SetMyData& screen = online::ensureMatchFinding(device);
  screen.MatchPlayer();
  screen.setBackButton(true);
  online->CreatePrivateRoom();
}

void buildConfirm(SceneObject& root, FacebookFriendsMenu& menu) {
  auto& panel = dialog(root, "FriendsConfirmDialog", "Remove friend", 640);
  menu.confirmDialogText = &label(panel, "Text", "", {0, 50}, {860, 200}, 44);
  menu.confirmDialogButton =
      &button(panel, "FriendsConfirmYes", "button_yes", "REMOVE", {-180, -190}, {320, 130}, [] {});
  Ref<FacebookFriendsMenu> owner = &menu;
  button(panel, "FriendsConfirmNo", "button_no", "KEEP", {180, -190}, {320, 130}, [owner] {
    if (owner) owner->hideConfirmDialog();
  });
  menu.confirmDialog = panel.parent();
  menu::pressOnBack(*panel.parent(), {"FriendsConfirmNo"});
  panel.parent()->setActive(false);
}

FacebookFriendsMenu& buildWindow(Device& device) {
  auto& root = device.scene().create("FriendsCanvas");
  root.setSize(kCanvas);
  auto& menu = root.add<FacebookFriendsMenu>();
  auto& layer = picture(root, "FriendsMenu", "dialog_dim", {0, 0}, kCanvas);
  menu::pressOnBack(layer, {"FriendsClose"});
  auto& panel = picture(layer, "Panel", "friends_panel", {0, 0}, {980, 1500});
  label(panel, "Title", "FRIENDS", {0, 660}, {700, 100}, 64).bold = true;
  Ref<FacebookFriendsMenu> owner = &menu;
  button(panel, "FriendsClose", "button_exit", "", {405, 660}, {110, 110}, [owner] {
    if (owner) owner->hideFriends();
  });
  TextInput& filter = field(panel, "FriendsFilter", "Search by name", {0, 510});
  filter.characterLimit = 40;
  filter.addValueChangedHandler([owner](const std::string&) {
    if (owner) owner->FilterFriends();
  });
  picture(panel, "SearchIcon", "search_icon", {350, 510}, {64, 64});
  menu.filterInputField = &filter;
  auto& list = panel.createChild("FriendsList");
  list.setPosition({0, -150});
  list.setSize({920, 1160});
  list.add<ScrollList>().spacing = 14;
  menu.list = &list;
  menu.entryTemplate = makeEntry;
  menu.challenge = challenge;
  menu.emptyText = &label(panel, "EmptyText", "No friends yet. Add a player from a match.",
                          {0, 200}, {820, 200}, 44);
  menu.emptyText->object().setActive(false);
  // The invitation row of the social network, with its reward line: hidden with the invite
  // buttons.
  auto& inviteRow = panel.createChild("InviteRow");
  inviteRow.setPosition({0, -690});
  inviteRow.setSize({900, 60});
  auto& reward = inviteRow.createChild("InviteRewardText");
  reward.setSize({900, 60});
  reward.add<Text>().fontSize = 36;
  reward.add<friends::InviteRewardTextScript>();
  inviteRow.setActive(false);
  buildConfirm(root, menu);
  menu.friendsMenu = &layer;
  if (SceneObject* main = device.scene().find("MenuCanvas")) menu.mainMenu = main;
  layer.setActive(false);
  return menu;
}

}  // namespace

void openFriendsWindow(Device& device) {
  DeviceScope scope(device);
  FacebookFriendsMenu* menu = FacebookFriendsMenu::Instance(device);
  if (!menu) menu = &buildWindow(device);
  menu->hideFriends();
  menu->object().setAsLastSibling();
  // Shown at once, filled when the list is in.
  if (menu->friendsMenu) menu->friendsMenu->setActive(true);
  auto* online = online::OnlineManager::Instance(device);
  if (!online) {
    spdlog::warn("{}: friends window without an online manager", device.name());
    return;
  }
  Ref<FacebookFriendsMenu> target = menu;
  online->GetBackendFriendsWithPictures([target](const std::vector<std::string>& names,
                                                 const std::vector<std::string>& ids,
                                                 const std::vector<std::string>& pictures) {
    if (target) target->showFriends(names, ids, pictures);
  });
}

}  // namespace zx::scenes
