/*
 * Fills the friends window and keeps its entries in step with status changes, the search text and
 * removals. Friends arrive as a batch through showFriends or singly through the callback set in
 * onCreate, and both ways end in addEntry. The entries live in friendsObjects until hideFriends
 * destroys them, while removed_ outlasts the closing, so a removed friend does not come back when
 * the window is filled again. Status, filter and empty text all work by walking friendsObjects.
 */
#include "game/friends/facebook_friends_menu.h"

#include <spdlog/spdlog.h>

#include <charconv>

#include "game/friends/backend_friend_entry.h"
#include "game/friends/friend_name.h"
#include "game/menu/facebook_manager.h"
#include "game/online/online_manager.h"
#include "game/session/game_manager.h"
#include "game/session/static_game_variables_controller.h"
#include "game/session/round_picture.h"
#include "platform/backend.h"

namespace zx::friends {

FacebookFriendsMenu* FacebookFriendsMenu::Instance(Device& device) {
  DeviceScope scope(device);
  return controllerOf<FacebookFriendsMenu>(GameManager::Instance().facebookFriendsMenu);
}

void FacebookFriendsMenu::onCreate() {
  GameManager::Instance().facebookFriendsMenu = &object();
  Ref<FacebookFriendsMenu> self = this;
  if (auto* online = online::OnlineManager::Instance(device()))
    online->friendStatusChanged = [self](const std::string& id, int status) {
      if (self) self->updateFriendStatus(status, id);
    };
  if (auto* fb = menu::FacebookManager::Instance(device()))
    fb->AddFacebookFriend = [self](const std::string& name, const std::string& id,
                                   const std::string& url) {
      if (self) self->AddFacebookFriend(name, id, url);
    };
}

void FacebookFriendsMenu::onDestroy() {
  if (auto* online = online::OnlineManager::Instance(device()))
    online->friendStatusChanged = nullptr;
  if (auto* fb = menu::FacebookManager::Instance(device())) fb->AddFacebookFriend = nullptr;
}

BackendFriendEntry* FacebookFriendsMenu::addEntry(const std::string& name, const std::string& id,
                                                  const std::string& avatar) {
  // Null means that no entry was added, also when the id is already listed, so a friend reported
  // twice appears once.
  if (!list || !entryTemplate || id.empty() || removed_.count(id) || entryOf(id)) return nullptr;
  BackendFriendEntry& entry = entryTemplate(*list, *this);
  entry.backendFriendID = id;
  entry.shownName = shortFriendName(name);
  if (entry.nameText) entry.nameText->text = entry.shownName;
  if (entry.avatar && !avatar.empty()) loadImage(avatar, *entry.avatar);
  entry.object().setScale({1, 1});
  friendsObjects.push_back(&entry.object());
  return &entry;
}

void FacebookFriendsMenu::showFriends(const std::vector<std::string>& names,
                                      const std::vector<std::string>& ids,
                                      const std::vector<std::string>& avatars) {
  if (friendsMenu) friendsMenu->setActive(true);
  auto& gm = GameManager::Instance();
  // The ids decide how many entries there are. With three ids and one name, the second and third
  // entries show their ids as names; a missing avatar becomes an empty string, which loads no
  // picture.
  for (size_t i = 0; i < ids.size(); ++i) {
    const std::string& name = i < names.size() ? names[i] : ids[i];
    if (!addEntry(name, ids[i], i < avatars.size() ? avatars[i] : std::string())) continue;
    for (const auto& record : gm.friendsStatuses) {
      // A record is an id and a status, both as text. Records of another size are skipped, and the
      // first one that matches the id settles it.
      if (record.size() != 2 || record[0] != ids[i]) continue;
      if (record[1] == "2") updateFriendStatus(2, ids[i]);
      break;
    }
  }
  showEmptyText();
  // Runs after the entries exist, so new ones obey text already in the search field.
  FilterFriends();
}

void FacebookFriendsMenu::AddFacebookFriend(const std::string& name, const std::string& id,
                                            const std::string& avatar) {
  if (friendsMenu) friendsMenu->setActive(true);
  addEntry(name, id, avatar);
  showEmptyText();
}

void FacebookFriendsMenu::updateFriendStatus(int status, const std::string& id) {
  // Only 0 (offline) and 2 (online) change the indicator; other values leave the last shown status
  // standing.
  if (status != 0 && status != 2) return;
  for (const auto& ref : friendsObjects) {
    SceneObject* o = ref.get();
    auto* entry = o ? o->get<BackendFriendEntry>() : nullptr;
    if (!entry || entry->backendFriendID != id) continue;
    if (entry->statusIndicatorText)
      entry->statusIndicatorText->text = status == 2 ? OnlineText : OfflineText;
    if (entry->statusIndicator)
      entry->statusIndicator->tint = status == 2 ? OnlineColor : OfflineColor;
  }
}

void FacebookFriendsMenu::FilterFriends() {
  const std::string f = lowerCase(filterInputField ? filterInputField->text : std::string());
  for (const auto& ref : friendsObjects) {
    SceneObject* o = ref.get();
    auto* entry = o ? o->get<BackendFriendEntry>() : nullptr;
    if (!entry) continue;
    // The search looks anywhere in the shortened name the entry shows, so "an" finds an entry
    // shown as "Hanna", but text lost in the shortening finds nothing.
    const bool match = f.empty() || lowerCase(entry->shownName).find(f) != std::string::npos;
    // A removed friend's object stays in the list, inactive, until hideFriends. Without the
    // removed_ test, clearing the search text would show it again.
    o->setActive(match && !removed_.count(entry->backendFriendID));
  }
}

void FacebookFriendsMenu::RemoveFriend(const std::string& id, const std::string& name,
                                       SceneObject* entry) {
  if (!confirmDialog) return;
  confirmDialog->setActive(true);
  if (confirmDialogText) confirmDialogText->text = "Remove " + name + " from your friends?";
  if (Button* b = confirmDialogButton.get()) {
    // One button serves every friend. Handlers left from an earlier, cancelled question would
    // otherwise remove that friend too.
    b->clearClickHandlers();
    Ref<FacebookFriendsMenu> self = this;
    Ref<SceneObject> target = entry;
    b->addClickHandler([self, id, target] {
      if (!self) return;
      self->hideConfirmDialog();
      self->removeFriendRequest(id, target.get());
    });
  }
}

void FacebookFriendsMenu::hideConfirmDialog() {
  if (confirmDialog) confirmDialog->setActive(false);
}

void FacebookFriendsMenu::removeFriendRequest(const std::string& id, SceneObject* entry) {
  Backend* b = device().service<Backend>();
  if (!b) return;
  Ref<FacebookFriendsMenu> self = this;
  Ref<SceneObject> target = entry;
  b->removeFriend(
      id,
      [self, id, target] {
        if (!self) return;
        // Recorded only once the backend confirms, so a failed removal leaves the entry as it was.
        // It must come before showEmptyText, which counts the entries not in this set.
        self->removed_.insert(id);
        // The window may have been closed before the answer came; the entry is then gone, but the
        // id is still recorded above.
        if (SceneObject* o = target.get()) o->setActive(false);
        self->showEmptyText();
        if (auto* online = online::OnlineManager::Instance(self->device()))
          online->refreshWatchedFriends();
      },
      [id](const BackendError& e) {
        spdlog::info("friends: removing {} failed: {}", id, e.message);
      });
}

void FacebookFriendsMenu::hideFriends() {
  // The next opening starts without a filter and shows the whole list.
  if (filterInputField) filterInputField->text.clear();
  // Destroy the objects while the list still refers to them; clearing it first would leave them on
  // screen with nothing to find them by.
  for (const auto& ref : friendsObjects)
    if (SceneObject* o = ref.get()) o->destroy();
  friendsObjects.clear();
  hideConfirmDialog();
  if (friendsMenu) friendsMenu->setActive(false);
}

void FacebookFriendsMenu::InviteFriend(const std::string& id) {
  spdlog::info("friends: invite {} (inviting is not offered; the button is hidden)", id);
}

void FacebookFriendsMenu::ChallengeFriend(const std::string& id) {
  hideFriends();
  auto& gm = GameManager::Instance();
  // The private room comes first; its code goes to the friend once it exists.
  gm.challengedFriendID = id;
  // Runs after challengedFriendID is set, because ChallengeSender relies on that id once the room
  // is created.
  if (challenge) challenge(id);
}

void FacebookFriendsMenu::loadImage(const std::string& url, Image& image) {
  constexpr std::string_view builtIn = "avatar:";
  // rfind with position 0 can match only at the start, so this is a prefix test.
  if (url.rfind(builtIn, 0) == 0) {
    int index = -1;
    const char* from = url.data() + builtIn.size();
    auto r = std::from_chars(from, url.data() + url.size(), index);
    auto* holder = StaticGameVariablesController::find();
    // "avatar:7" picks avatars[7]. A missing number, a negative one or one past the end leaves the
    // picture unchanged.
    if (r.ec == std::errc() && holder && index >= 0 &&
        index < static_cast<int>(holder->avatars.size()))
      image.picture = holder->avatars[index];
    return;
  }
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return;
  // The download can finish after hideFriends has destroyed the entry, so the callback holds a
  // checked reference instead of a plain pointer. An empty result keeps the present picture.
  Ref<Image> target = &image;
  device().system().downloadPicture(url, [target](PictureRef picture) {
    if (target && picture) target->picture = roundPicture(std::move(picture));
  });
}

BackendFriendEntry* FacebookFriendsMenu::entryOf(const std::string& id) const {
  for (const auto& ref : friendsObjects)
    if (SceneObject* o = ref.get())
      if (auto* entry = o->get<BackendFriendEntry>(); entry && entry->backendFriendID == id)
        return entry;
  return nullptr;
}

void FacebookFriendsMenu::showEmptyText() {
  if (!emptyText) return;
  bool any = false;
  for (const auto& ref : friendsObjects)
    if (SceneObject* o = ref.get())
      if (auto* e = o->get<BackendFriendEntry>(); e && !removed_.count(e->backendFriendID))
        any = true;
  emptyText->object().setActive(!any);
}

}  // namespace zx::friends
