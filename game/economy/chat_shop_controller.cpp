/*
 * Fills the shop's pack offers from the static name, price and phrase tables and starts their
 * purchases. The two list builders make offers from a template and call fillData on each; that
 * stores the pack's index and price, and a later press buys with those stored values, so fillData
 * has to come first. Both kinds of offer share markOwned for the button's state and buyFrom for
 * the purchase.
 */
#include "game/economy/chat_shop_controller.h"

#include "game/config/static_strings.h"
#include "game/economy/pack_purchase.h"
#include "game/session/pack_list.h"
#include "game/session/static_game_variables_controller.h"
#include "game/session/scene_refs.h"

namespace zx::economy {

namespace {

void markOwned(Button* button, Text* label, bool owned) {
  if (button) {
    button->interactable = !owned;
    if (auto* image = button->object().get<Image>())
      image->tint = owned ? Color{0.7f, 0.7f, 0.7f, 1} : Color{1, 1, 1, 1};
  }
  if (label) label->text = owned ? OwnedLabel : BuyLabel;
}

// The offer reads "Owned" at once; a refused purchase makes it buyable again.
void buyFrom(PackKind kind, int index, int price, Button* button, Text* label) {
  // The answer may come after the shop is gone, so the callback holds Refs, and markOwned accepts
  // null for either part.
  if (buyPack(kind, index, price, [b = Ref<Button>(button), l = Ref<Text>(label)](bool bought) {
        if (!bought) markOwned(b.get(), l.get(), false);
      }) == PurchaseStart::Sent)
    markOwned(button, label, true);
}

}  // namespace

void ChatShopController::fillData(int i) {
  // chatPrices and chatMessagesExtended are read with the same index, so they need at least as
  // many entries as chatNames.
  if (i < 0 || static_cast<size_t>(i) >= StaticStrings::chatNames.size()) return;
  index = i;
  price = StaticStrings::chatPrices[static_cast<size_t>(i)];
  setText(priceText, economy::priceText(price));
  setText(chatName, StaticStrings::chatNames[static_cast<size_t>(i)]);
  const auto& phrases = StaticStrings::chatMessagesExtended[static_cast<size_t>(i)];
  // A pack with four phrases fills four bubbles and hides the others; phrases beyond the last
  // bubble are not shown.
  for (size_t j = 0; j < bubbles.size(); ++j) {
    SceneObject* bubble = bubbles[j];
    if (!bubble) continue;
    const bool used = j < phrases.size();
    bubble->setActive(used);
    if (used && bubble->childCount() > 0)
      if (auto* t = bubble->child(0)->get<Text>()) t->text = phrases[j];
  }
  const std::string list = ownedPackList(PackKind::Chat);
  markOwned(button, buttonText, !list.empty() && packListOwns(list, i));
}

void ChatShopController::buyChat() { buyFrom(PackKind::Chat, index, price, button, buttonText); }
void ChatShopController::buyEmoji() { buyFrom(PackKind::Emoji, index, price, button, buttonText); }

void EmojiShopController::fillData(int i) {
  if (auto* vars = StaticGameVariablesController::find()) {
    emojiSprites = vars->emoji;
    emojiPerPack = vars->emojiPerPack;
    packsCount = vars->packsCount;
  }
  if (i < 0 || static_cast<size_t>(i) >= StaticStrings::emojisPrices.size()) return;
  index = i;
  price = StaticStrings::emojisPrices[static_cast<size_t>(i)];
  setText(priceText, economy::priceText(price));
  if (parent && picture)
    for (int e = 0; e < emojiPerPack; ++e) {
      // Offer i shows pack i + 1 of the set: with 10 emoji per pack, offer 0 takes numbers 10 to
      // 19.
      const size_t number = static_cast<size_t>((i + 1) * emojiPerPack + e);
      if (number < emojiSprites.size()) picture(*parent, emojiSprites[number]);
    }
  const std::string list = ownedPackList(PackKind::Emoji);
  markOwned(button, buttonText, !list.empty() && packListOwns(list, i));
}

void EmojiShopController::buyEmoji() { buyFrom(PackKind::Emoji, index, price, button, buttonText); }

void AddChatBubbles::onCreate() {
  if (!offer || !parent) return;
  for (size_t i = 0; i < StaticStrings::chatNames.size(); ++i)
    offer(*parent).fillData(static_cast<int>(i));
}

void AddEmojiBubbles::onCreate() {
  if (!offer || !parent) return;
  int packs = 0;
  if (auto* vars = StaticGameVariablesController::find()) packs = vars->packsCount;
  // Stops one short of the pack count, as offer i stands for pack i + 1: 6 packs give offers 0 to
  // 4.
  for (int i = 0; i + 1 < packs && static_cast<size_t>(i) < StaticStrings::emojisPrices.size(); ++i)
    offer(*parent).fillData(i);
}

}  // namespace zx::economy
