// The chat and emoji shop: two tabs, each a scrolling list of pack offers with their price, a
// sample of what the pack holds and a buy button; the player's coins at the top.
//
// Pictures: dialog_dim, economy_panel, shop_tab, shop_tab_active, shop_offer, chat_bubble, coin,
//   button_yes, button_exit, and the emoji of the packs on sale
#include "game/economy/chat_shop_controller.h"
#include "game/economy/coins_balance_text.h"
#include "game/scenes/art/art.h"
#include "game/scenes/economy_windows.h"
#include "game/scenes/online_widgets.h"

namespace zx::scenes {

namespace {

using economy::AddChatBubbles;
using economy::AddEmojiBubbles;
using economy::ChatShopController;
using economy::EmojiShopController;
using namespace online_ui;

// Chat offers are taller because they hold two rows of sample bubbles, where emoji offers have a
// single strip.
constexpr Vec2 kOffer{940, 380};
constexpr Vec2 kEmojiOffer{940, 300};

// The top line of an offer: its name, the price with a coin, the buy button.
template <class Offer>
void offerTopLine(Offer& offer, SceneObject& row, float y, const std::string& name,
                  std::function<void()> buy) {
  // Here y is measured from the row's centre, so each kind of offer passes a value that suits its
  // own height: 120 for chat, 85 for emoji.
  Text& title = label(row, "Name", name, {-240, y}, {400, 70}, 46);
  title.bold = true;
  title.align = TextAlign::Left;
  picture(row, "Coin", "coin", {10, y}, {64, 64});
  offer.priceText = &label(row, "Price", "", {145, y}, {180, 64}, 44);
  offer.priceText->bold = true;
  offer.priceText->wrap = false;
  offer.button = &button(row, "Buy", "button_yes", "", {360, y}, {190, 90}, std::move(buy));
  // The button was made with an empty caption because button() does not hand its caption back;
  // this label takes its place so that the offer can keep it in buttonText.
  offer.buttonText =
      &label(offer.button->object(), "Caption", economy::BuyLabel, {0, 0}, {170, 70}, 38);
  offer.buttonText->bold = true;
}

// The controller sits on the row that also holds its buy button, which is why the click handler
// can refer to it directly. The name is left empty here and its text is handed to the controller
// as chatName.
ChatShopController& chatOffer(SceneObject& list) {
  SceneObject& row =
      picture(list, "ChatOffer" + std::to_string(list.childCount()), "shop_offer", {0, 0}, kOffer);
  auto& offer = row.add<ChatShopController>();
  offerTopLine(offer, row, 120, "", [&offer] { offer.buyChat(); });
  offer.chatName = row.findChild("Name")->get<Text>();
  for (int j = 0; j < 6; ++j) {
    // Three columns and two rows, in reading order: j = 4 gives column 1, so x = 0, and the lower
    // row at y = -115.
    const Vec2 at{-300.f + 300.f * (j % 3), j < 3 ? 5.f : -115.f};
    SceneObject& bubble = picture(row, "Sample" + std::to_string(j), "chat_bubble", at, {280, 100});
    label(bubble, "Text", "", {0, 8}, {240, 64}, 28);
    offer.bubbles.push_back(&bubble);
  }
  return offer;
}

EmojiShopController& emojiOffer(SceneObject& list) {
  // Read before the row is created, since the new row raises the count. The first offer is
  // therefore object EmojiOffer0 with the title "Emoji pack 1".
  const int number = static_cast<int>(list.childCount());
  SceneObject& row =
      picture(list, "EmojiOffer" + std::to_string(number), "shop_offer", {0, 0}, kEmojiOffer);
  auto& offer = row.add<EmojiShopController>();
  offerTopLine(offer, row, 85, "Emoji pack " + std::to_string(number + 1),
               [&offer] { offer.buyEmoji(); });
  SceneObject& samples = row.createChild("Samples");
  samples.setPosition({0, -55});
  samples.setSize({880, 110});
  offer.parent = &samples;
  offer.picture = [](SceneObject& parent, const PictureRef& pic) {
    // The count is taken before the new child exists, so the first emoji lands at -385 and the
    // eighth at 385. Eight fill the strip of 880; a ninth would start beyond its right edge.
    const float x = -385.f + 110.f * static_cast<float>(parent.childCount());
    SceneObject& o = parent.createChild("Emoji" + std::to_string(parent.childCount()));
    o.setPosition({x, 0});
    o.setSize({96, 96});
    o.add<Image>().picture = pic;
  };
  return offer;
}

// The list spans y = 460 to -680 in the panel, below the tabs, which end at 490, and is slightly
// wider than the 940 of an offer.
SceneObject& offerList(SceneObject& panel, const char* name) {
  SceneObject& list = panel.createChild(name);
  list.setPosition({0, -110});
  list.setSize({960, 1140});
  auto& scroll = list.add<ScrollList>();
  scroll.spacing = 16;
  return list;
}

}  // namespace

// Sets both tabs on each call, so one list is shown and the other hidden whatever the state
// before. Objects are found by the names buildShopWindow() gives them; a name that is not found is
// skipped silently, so renames must be made in both places.
void selectShopTab(SceneObject& window, ShopTab tab) {
  auto show = [&](const char* list, const char* tabName, bool on) {
    if (SceneObject* l = window.findDescendant(list)) l->setActive(on);
    if (SceneObject* t = window.findDescendant(tabName))
      if (auto* img = t->get<Image>())
        img->picture = art::picture(on ? "shop_tab_active" : "shop_tab");
  };
  show("ChatOffers", "ChatTab", tab == ShopTab::Chat);
  show("EmojiOffers", "EmojiTab", tab == ShopTab::Emoji);
}

SceneObject& buildShopWindow(Device& device) {
  SceneObject& window = device.scene().create(ShopWindowName);
  window.setSize(kCanvas);
  window.setActive(false);  // the offers are filled when it first opens
  window.add<Image>().picture = art::picture("dialog_dim");
  // Has no click handler, so a tap on the dimmed layer does not close the window; CloseShop does
  // that.
  window.add<Button>();
  SceneObject& panel = picture(window, "Panel", "economy_panel", {0, 0}, {1000, 1500});
  label(panel, "Title", "SHOP", {-250, 665}, {400, 90}, 64).bold = true;
  button(panel, "CloseShop", "button_exit", "", {420, 665}, {120, 120},
         [&window] { window.setActive(false); });
  picture(panel, "CoinIcon", "coin", {60, 665}, {80, 80});
  Text& balance = label(panel, "Coins", "", {215, 665}, {210, 80}, 50);
  balance.bold = true;
  balance.wrap = false;
  balance.object().add<economy::CoinsBalanceText>().text = &balance;
  // The pictures chosen here for the two tabs must agree with the lists' first state: phrases
  // shown, emoji hidden by the setActive call at the end. That is the same state selectShopTab()
  // gives for ShopTab::Chat.
  button(panel, "ChatTab", "shop_tab_active", "PHRASES", {-160, 545}, {300, 110},
         [&window] { selectShopTab(window, ShopTab::Chat); });
  button(panel, "EmojiTab", "shop_tab", "EMOJI", {160, 545}, {300, 110},
         [&window] { selectShopTab(window, ShopTab::Emoji); });
  SceneObject& chats = offerList(panel, "ChatOffers");
  // The list starts without offers. This component is given the list to fill and chatOffer() as
  // the function that makes a row.
  auto& addChats = chats.add<AddChatBubbles>();
  addChats.parent = &chats;
  addChats.offer = chatOffer;
  SceneObject& emoji = offerList(panel, "EmojiOffers");
  auto& addEmoji = emoji.add<AddEmojiBubbles>();
  addEmoji.parent = &emoji;
  addEmoji.offer = emojiOffer;
  emoji.setActive(false);
  return window;
}

}  // namespace zx::scenes
