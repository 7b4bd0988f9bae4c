// The menu's buttons into the economy: the wheel and the shop open over the menu, the back key
// closes them, and the economy's messages show in the menu's dialog above them.
#include <gtest/gtest.h>

#include "engine/view/draw_list.h"
#include "engine/view/gesture_router.h"
#include "game/economy/message_dialog.h"
#include "game/scenes/economy_windows.h"
#include "tests/menu/menu_fixture.h"

namespace zx::testing {
namespace {

class MenuEconomyTest : public MenuTest {
 protected:
  void back() {
    list.build(device.scene());
    router.backKey();
    frames(1);
  }
  view::DrawList list;
  view::GestureRouter router{device};
};

TEST_F(MenuEconomyTest, TheWheelAndTheShopOpenFromTheMenuAndCloseOnTheBackKey) {
  device.prefs().setInt("GamesPlayed", 1);
  openMenu();
  press("WheelButton");
  frames(2);
  ASSERT_TRUE(shown(scenes::FortuneWheelWindowName));
  back();
  EXPECT_FALSE(shown(scenes::FortuneWheelWindowName));
  EXPECT_FALSE(headless::systemOf(device).quitRequested);
  press("ShopButton");
  frames(2);
  ASSERT_TRUE(shown(scenes::ShopWindowName));
  economy::showMessageDialog(economy::NotEnoughCoinsText);
  frames(1);
  ASSERT_TRUE(shown(menu().dialog));
  EXPECT_EQ(menu().dialogText->text, economy::NotEnoughCoinsText);
  // The message is drawn above the shop, and the back key closes it first.
  list.build(device.scene());
  int shopAt = -1, messageAt = -1, k = 0;
  for (const auto& item : list.items()) {
    for (const SceneObject* o = item.object; o; o = o->parent()) {
      if (o->name() == scenes::ShopWindowName) shopAt = k;
      if (o == menu().dialog.get()) messageAt = k;
    }
    ++k;
  }
  EXPECT_GT(messageAt, shopAt);
  back();
  EXPECT_FALSE(shown(menu().dialog));
  EXPECT_TRUE(shown(scenes::ShopWindowName));
}

}  // namespace
}  // namespace zx::testing
