// The friends window and the friends and connection dialogs as a player sees them: drawn inside
// their panels, buttons a finger wide in the smallest window. The PNGs stay in
// build/ui-artifacts/.
#include <gtest/gtest.h>

#include <memory>

#include "engine/view/view_mapping.h"
#include "game/friends/chat_service_listener.h"
#include "game/friends/friend_request_dialog.h"
#include "game/friends/facebook_friends_menu.h"
#include "game/online/connection_lost_controller.h"
#include "game/online/match_lost_text.h"
#include "game/scenes/friends_layout.h"
#include "game/session/game_manager.h"
#include "tests/support/fake_backend.h"
#include "tests/ui/ui_fixture.h"

namespace zx::uitest {
namespace {

// Starts inverted, with the low edges at 1e9 and the high ones at -1e9, so the first point added
// sets all four edges. A box with no points would pass `inside` against an ordinary panel.
struct Box {
  float left = 1e9f, bottom = 1e9f, right = -1e9f, top = -1e9f;
  void add(Vec2 p) {
    left = std::min(left, p.x), right = std::max(right, p.x);
    bottom = std::min(bottom, p.y), top = std::max(top, p.y);
  }
  // The margin is a gap required on every side, edges included: in a panel from 0 to 100, a margin
  // of 8 accepts 8 to 92 and rejects 7 to 92.
  bool inside(const Box& o, float margin) const {
    return left >= o.left + margin && right <= o.right - margin && bottom >= o.bottom + margin &&
           top <= o.top - margin;
  }
};
Box boxOf(const view::Affine& world, Vec2 size) {
  Box b;
  for (float sx : {-0.5f, 0.5f})
    for (float sy : {-0.5f, 0.5f}) b.add(world.apply({size.x * sx, size.y * sy}));
  return b;
}
// An object counts as under itself, so callers that want only descendants must exclude the
// ancestor; a null object gives false.
bool isUnder(const SceneObject* o, const SceneObject* ancestor) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

class FriendsUi : public ::testing::Test {
 protected:
  // The backend is filled and provided before the menu scene opens, so the scene finds the friends
  // already there.
  FriendsUi() {
    backend->addPlayer("ME", {{"Coins", "5000"}}).displayName = "ME";
    for (auto [id, name, avatar] :
         {std::tuple{"P2", "Anna", "2"}, std::tuple{"P3", "Bartholomew the Second", "5"},
          std::tuple{"P4", "Joan", "7"}}) {
      // The display name is only the id; the readable name is in PlayerName, which is what the
      // friends window is later expected to show.
      backend->addPlayer(id, {{"PlayerName", name}, {"AvatarIndex", avatar}}).displayName = id;
      backend->loginAs("ME");
      DeviceScope scope(ui.device());
      backend->addFriend(
          id, [] {}, [](const BackendError&) {});
    }
    ui.device().provide<Backend>(backend);
    ui.open("MenuScene");
    DeviceScope scope(ui.device());
    // P3 gets no entry on purpose of coverage: the window must also list a friend whose status is
    // absent.
    GameManager::Instance().friendsStatuses = {{"P2", "2"}, {"P4", "0"}};
  }
  // Everything drawn under `panelObject` stays inside it; each button is a finger wide in the
  // smallest window.
  void expectInside(SceneObject* panelObject, const std::string& what, int atLeast) {
    ui.refresh();
    Box panel;
    bool found = false;
    // Text items on the panel object are skipped, since their box is not the panel's; if several
    // others match, the last one counts.
    for (const auto& it : ui.list().items())
      if (it.object == panelObject && it.kind != view::DrawItem::Kind::Text) {
        panel = boxOf(it.world, it.size);
        found = true;
      }
    ASSERT_TRUE(found) << what;
    int checked = 0;
    for (const auto& it : ui.list().items()) {
      // The panel itself is left out because it could never keep a margin of 8 from its own edges.
      if (it.object == panelObject || !isUnder(it.object, panelObject)) continue;
      const Box b = boxOf(it.world, it.size);
      EXPECT_TRUE(b.inside(panel, 8)) << what << ": " << it.object->name();
      ++checked;
    }
    // Without a minimum count, a dialog that drew nothing in its panel would pass the loop above.
    EXPECT_GE(checked, atLeast) << what;
    // Turns layout units into pixels of the smallest window: at a scale of 0.5, a button would
    // need 96 units to reach 48 pixels.
    const float scale =
        view::ViewMapping(view::kSmallestWindowWidth, view::kSmallestWindowHeight).scale();
    for (const auto& hit : ui.list().hits()) {
      if (!hit.widget || !isUnder(hit.object, panelObject)) continue;
      if (!dynamic_cast<Button*>(hit.widget)) continue;
      // Measures the area that takes the tap, not the picture drawn for it.
      const Box b = boxOf(hit.world, hit.size);
      EXPECT_GE((b.right - b.left) * scale, 48) << what << ": " << hit.object->name();
      EXPECT_GE((b.top - b.bottom) * scale, 48) << what << ": " << hit.object->name();
    }
  }
  // Saves the current scene twice, at the device's size and at the smallest window's, without
  // changing the layout between them.
  void shoot(const std::string& name) {
    ui.screenshot(name);
    sdl::OffscreenRenderer small(view::kSmallestWindowWidth, view::kSmallestWindowHeight);
    small.render(ui.device().scene());
    ASSERT_TRUE(small.savePng("ui-artifacts/" + name + "_smallest.png"));
  }
  SceneObject* panelOf(const std::string& dialog) { return ui.find(dialog)->findChild("Panel"); }

  // Declared before `ui`, so it is built first and this reference is released only after the
  // device is gone.
  std::shared_ptr<testing::FakeBackend> backend = std::make_shared<testing::FakeBackend>();
  UiDevice ui;
};

TEST_F(FriendsUi, TheFriendsWindowShowsEveryFriendInsideItsPanel) {
  scenes::openFriendsWindow(ui.device());
  ui.frames(4);
  auto* menu = friends::FacebookFriendsMenu::Instance(ui.device());
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->friendsObjects.size(), 3u);
  // The 22-character name is cut to its first 12 characters, space included, plus three dots.
  EXPECT_NE(ui.text("Bartholomew ..."), nullptr);
  EXPECT_NE(ui.text("Online"), nullptr);
  shoot("friends_window");
  expectInside(ui.find("FriendsMenu")->findChild("Panel"), "friends window", 20);
}

// The dialogs share one scene. Each check looks only at items under its own panel, and a frame
// runs after each opening before the pictures and boxes are taken.
TEST_F(FriendsUi, TheDialogsDrawInsideTheirPanels) {
  {
    DeviceScope scope(ui.device());
    friends::ChatServiceListener::Instance(ui.device())
        ->showInvitationDialog(0, "Bartholomew the Second", "P3", "01234567", 1000000);
  }
  ui.frames(1);
  shoot("private_invitation");
  expectInside(panelOf("PrivateInvitationDialog"), "invitation", 5);
  {
    DeviceScope scope(ui.device());
    friends::ChatServiceListener::Instance(ui.device())->hideDialog("no");
    friends::FriendRequestDialog::Instance(ui.device())
        ->showInvitationDialog("Bartholomew the Second", "P3");
  }
  ui.frames(1);
  shoot("friend_request");
  expectInside(panelOf("FriendRequestDialog"), "friend request", 4);
  {
    DeviceScope scope(ui.device());
    friends::FriendRequestDialog::Instance(ui.device())->hideDialog("");
    scenes::openPrivateCodeDialog(ui.device());
  }
  ui.frames(1);
  shoot("private_code");
  expectInside(panelOf("EnterPrivateCodeDialog"), "code dialog", 5);
  {
    DeviceScope scope(ui.device());
    online::ConnectionLostController::Instance(ui.device())
        ->showMatchLost(online::matchLostText({false, 5000000, 40000000}, std::nullopt), [] {});
  }
  ui.frames(1);
  shoot("match_connection_lost");
  expectInside(panelOf("MatchConnectionLostDialog"), "match lost", 3);
}

}  // namespace
}  // namespace zx::uitest
