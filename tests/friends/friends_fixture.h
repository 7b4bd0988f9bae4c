/*
 * Puts a logged-in player on the menu screen and lets tests drive the friends window and the chat
 * around it. SetUp makes the account, then the shared variables, then opens the menu; befriend and
 * openWindow build on that state, and the lookups read the window's entries back. Chat traffic is
 * fed straight to the listeners registered on chat, so status and privateMessage have taken effect
 * on a listener when they return, unless it defers work itself.
 */
#pragma once
// One phone on the menu, logged in as ME, with friends on the in-memory backend.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/friends/backend_friend_entry.h"
#include "game/friends/chat_service_listener.h"
#include "game/friends/friend_request_dialog.h"
#include "game/friends/facebook_friends_menu.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_sets.h"
#include "game/scenes/friends_layout.h"
#include "game/session/static_game_variables_controller.h"
#include "tests/online/online_fixture.h"

namespace zx::testing {

class FriendsTest : public OnlineTest {
 protected:
  void SetUp() override {
    backend->addPlayer("ME", {{"Coins", "5000"}}).displayName = "ME";
    backend->loginAs("ME");
    {
      DeviceScope scope(device);
      // Made before the menu opens and kept across screens, so that opening MenuScene does not
      // take the shared variables away.
      auto& holder = device.scene().create(std::string(StaticGameVariablesController::ObjectName));
      holder.keepAcrossScreens();
      auto& vars = holder.add<StaticGameVariablesController>();
      for (int i = 0; i < art::kAvatarCount; ++i)
        vars.avatars.push_back(art::picture(art::avatarName(i)));
    }
    open("MenuScene");
    gm().myPlayerData.data = UserData{{"Coins", {"5000"}}};
    online()->backendPlayerId = "ME";
  }
  // A friend of ME with this shown name.
  void befriend(const std::string& id, const std::string& name) {
    // The shown name goes into PlayerName while the display name stays the id, so a test can tell
    // which of the two an entry shows.
    backend->addPlayer(id, {{"PlayerName", name}, {"AvatarIndex", "3"}}).displayName = id;
    DeviceScope scope(device);
    backend->addFriend(
        id, [] {}, [](const BackendError&) {});
    frames(1);
  }
  friends::FacebookFriendsMenu& openWindow() {
    scenes::openFriendsWindow(device);
    frames(3);
    auto* menu = friends::FacebookFriendsMenu::Instance(device);
    EXPECT_TRUE(menu);
    return *menu;
  }
  // Null when there is no menu instance, so the helpers below test the result before reading it.
  friends::BackendFriendEntry* entry(const std::string& id) {
    auto* menu = friends::FacebookFriendsMenu::Instance(device);
    return menu ? menu->entryOf(id) : nullptr;
  }
  bool entryShown(const std::string& id) {
    auto* e = entry(id);
    return e && e->object().activeInHierarchy();
  }
  std::string shownName(const std::string& id) {
    auto* e = entry(id);
    return e && e->nameText ? e->nameText->text : std::string("<none>");
  }
  std::string statusText(const std::string& id) {
    auto* e = entry(id);
    return e && e->statusIndicatorText ? e->statusIndicatorText->text : std::string("<none>");
  }
  void filter(const std::string& text) {
    DeviceScope scope(device);
    auto* menu = friends::FacebookFriendsMenu::Instance(device);
    ASSERT_TRUE(menu && menu->filterInputField);
    menu->filterInputField->type(text);
  }
  // The chat service reporting a watched friend's status.
  void status(const std::string& id, int code) {
    DeviceScope scope(device);
    // Walks a copy of the list, so a listener that registers or unregisters during its call does
    // not upset the loop.
    for (auto* l : std::vector<ChatListener*>(chat->listeners))
      l->onStatusUpdate(id, code, false, "");
  }
  void privateMessage(const std::string& sender, const std::string& text) {
    DeviceScope scope(device);
    for (auto* l : std::vector<ChatListener*>(chat->listeners))
      l->onPrivateMessage(sender, text, "");
  }
};

}  // namespace zx::testing
