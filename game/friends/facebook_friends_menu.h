#pragma once
// The friends window of the menu: the player's friends with their online status, a filter,
// removal after a confirmation and a challenge to a private table. Filled by the online
// manager's friends list (or by the social controller's invitable friends); the status comes
// from the chat service's presence.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace zx::friends {

class BackendFriendEntry;

class FacebookFriendsMenu : public Component {
 public:
  static constexpr const char* OnlineText = "Online";
  static constexpr const char* OfflineText = "Offline";
  static constexpr Color OnlineColor = Color::rgb(0x2ECC40);
  static constexpr Color OfflineColor = Color::rgb(0xE8413B);

  // Set in the layout.
  Ref<SceneObject> list;  // the entries' container
  // Makes one entry under `list` with its buttons wired to this menu (the entry template).
  std::function<BackendFriendEntry&(SceneObject& list, FacebookFriendsMenu& menu)> entryTemplate;
  Ref<SceneObject> friendsMenu;  // the window
  Ref<SceneObject> mainMenu;
  Ref<TextInput> filterInputField;
  Ref<SceneObject> confirmDialog;
  Ref<Text> confirmDialogText;
  Ref<Button> confirmDialogButton;
  Ref<Text> emptyText;  // shown while the list is empty
  // Opens a private table for a challenge of `friendId` (the table selection's private start);
  // the invitation follows once the room exists (ChallengeSender).
  std::function<void(const std::string& friendId)> challenge;

  // The entries now shown.
  std::vector<Ref<SceneObject>> friendsObjects;

  // The device's window, or null.
  static FacebookFriendsMenu* Instance(Device& device = currentDevice());

  void showFriends(const std::vector<std::string>& friendsNames,
                   const std::vector<std::string>& friendsIDs,
                   const std::vector<std::string>& friendsAvatars);
  // One invitable friend of the social network.
  void AddFacebookFriend(const std::string& friendsNames, const std::string& friendsIDs,
                         const std::string& friendsAvatars);
  void updateFriendStatus(int status, const std::string& id);
  // Asks for a confirmation; the confirm button then removes.
  void RemoveFriend(const std::string& id, const std::string& name, SceneObject* entry);
  void removeFriendRequest(const std::string& id, SceneObject* entry);
  void FilterFriends();
  void hideFriends();
  void hideConfirmDialog();
  void InviteFriend(const std::string& id);
  void ChallengeFriend(const std::string& id);
  // `url`: an http(s) address, or "avatar:N" for built-in avatar N.
  void loadImage(const std::string& url, Image& image);

  // Entries named by their backend id, for tests and the status.
  BackendFriendEntry* entryOf(const std::string& id) const;

  void onCreate() override;
  void onDestroy() override;

 private:
  BackendFriendEntry* addEntry(const std::string& name, const std::string& id,
                               const std::string& avatar);
  void showEmptyText();
  // Friends removed during this window's life: never shown again, whatever the filter.
  std::set<std::string> removed_;
};

}  // namespace zx::friends
