// What the pack lists unlock, prices, and buying packs in the shop: one update for coins and
// pack together, nothing charged when the coins fall short, nothing changed when the update fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/config/static_strings.h"
#include "game/economy/chat_shop_controller.h"
#include "game/economy/owned_packs.h"
#include "game/economy/pack_purchase.h"
#include "tests/economy/economy_fixture.h"

namespace zx::testing {
namespace {

using economy::ChatShopController;
using economy::EmojiShopController;

TEST(OwnedPacks, PhrasesAndEmojiFollowThePackLists) {
  struct Case {
    std::string chats, emoji;
    size_t phrases;
    std::vector<int> emojiPacks;  // packs whose pictures the window offers
  };
  const Case cases[] = {
      {"", "", 18, {0}},
      {";'5'", "", 24, {0}},
      {";'0';'2'", ";'0'", 30, {0, 1}},
      {"", ";'0';'3'", 18, {0, 1, 4}},
      {"error", "error", 18, {0}},
      {"'x';'';;'9'", "garbage';'", 18, {0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(economy::unlockedPhrases(c.chats).size(), c.phrases) << c.chats;
    std::vector<int> expected;
    for (int p : c.emojiPacks)
      for (int e = 0; e < 8; ++e) expected.push_back(p * 8 + e);
    EXPECT_EQ(economy::unlockedEmoji(c.emoji, 6, 8), expected) << c.emoji;
  }
  // Bought phrases come after the free ones, in pack order.
  const auto phrases = economy::unlockedPhrases(";'5'");
  EXPECT_EQ(phrases[17], "Nice move");
  EXPECT_EQ(phrases[18], "Yes");
  EXPECT_EQ(phrases[23], "Of course");
}

TEST(Prices, GroupedByThreeWithAtLeastTwoDigits) {
  const std::pair<int, const char*> cases[] = {
      {1000, "1 000"},     {5000, "5 000"},     {10000, "10 000"}, {50000, "50 000"},
      {100000, "100 000"}, {250000, "250 000"}, {5, "05"},         {0, "0"}};
  for (auto [price, text] : cases) EXPECT_EQ(economy::priceText(price), text);
}

class ShopTest : public ::testing::Test {
 protected:
  void openShop(FakeBackend::Changes profile, scenes::ShopTab tab = scenes::ShopTab::Chat) {
    eco = std::make_unique<EconomyDevice>(std::move(profile));
    DeviceScope scope(eco->device);
    // Each tab's offers are filled when it first shows.
    scenes::openShop(eco->device, scenes::ShopTab::Emoji);
    scenes::openShop(eco->device, scenes::ShopTab::Chat);
    scenes::openShop(eco->device, tab);
  }
  ChatShopController& chatOffer(int i) {
    return *eco->find("ChatOffer" + std::to_string(i))->get<ChatShopController>();
  }
  EmojiShopController& emojiOffer(int i) {
    return *eco->find("EmojiOffer" + std::to_string(i))->get<EmojiShopController>();
  }
  void buy(ChatShopController& offer) {
    DeviceScope scope(eco->device);
    ASSERT_TRUE(offer.button->press());
  }
  std::unique_ptr<EconomyDevice> eco;
};

TEST_F(ShopTest, OffersShowNamePriceSamplesAndWhatIsOwned) {
  openShop({{"Coins", "0"}, {"Chats", ";'3'"}, {"Emoji", ";'0'"}}, scenes::ShopTab::Emoji);
  ChatShopController& gags = chatOffer(3);
  EXPECT_EQ(gags.chatName->text, "Gags");
  EXPECT_EQ(gags.priceText->text, "50 000");
  EXPECT_EQ(gags.bubbles[3]->child(0)->get<Text>()->text, "O'RLY?!");
  EXPECT_EQ(gags.buttonText->text, economy::OwnedLabel);
  EXPECT_FALSE(gags.button->interactable);
  EXPECT_EQ(chatOffer(0).buttonText->text, economy::BuyLabel);
  EXPECT_TRUE(chatOffer(0).button->interactable);
  // Five emoji packs for sale; offer 0 presents pack 1 and is owned.
  EXPECT_EQ(eco->find("EmojiOffer4") != nullptr, true);
  EXPECT_EQ(eco->find("EmojiOffer5"), nullptr);
  EXPECT_EQ(emojiOffer(0).buttonText->text, economy::OwnedLabel);
  EXPECT_EQ(emojiOffer(1).buttonText->text, economy::BuyLabel);
  EXPECT_EQ(emojiOffer(4).priceText->text, "100 000");
  EXPECT_EQ(emojiOffer(0).parent->childCount(), 8u);
}

TEST_F(ShopTest, BuyingWithExactlyThePriceIsOnePurchaseOfCoinsAndPack) {
  openShop({{"Coins", "1000"}, {"Chats", ""}, {"Emoji", ""}});
  buy(chatOffer(0));
  EXPECT_EQ(chatOffer(0).buttonText->text, economy::OwnedLabel);
  eco->runtime.step();
  EXPECT_EQ(eco->updates(), 0) << "the backend's keys are never merged";
  ASSERT_EQ(eco->backend->count("buyPack"), 1);
  EXPECT_EQ(eco->backend->last("buyPack")->args, (std::vector<std::string>{"chat", "0"}));
  EXPECT_EQ(eco->stored("Coins"), "0");
  EXPECT_EQ(eco->profile().GetCoins(), 0);
  EXPECT_EQ(eco->profile().GetChats(), ";'0'");
  EXPECT_TRUE(eco->dialogs.empty());
}

TEST_F(ShopTest, APriceTheCoinsDoNotCoverShowsTheDialogAndChargesNothing) {
  openShop({{"Coins", "4999"}, {"Chats", ""}, {"Emoji", ""}});
  buy(chatOffer(1));
  eco->runtime.step();
  EXPECT_EQ(eco->dialogs, (std::vector<std::string>{economy::NotEnoughCoinsText}));
  EXPECT_EQ(eco->updates(), 0);
  EXPECT_EQ(eco->profile().GetCoins(), 4999);
  EXPECT_EQ(chatOffer(1).buttonText->text, economy::BuyLabel);
}

TEST_F(ShopTest, APurchaseTheBackendRefusesLeavesCoinsAndPacksAsTheyWere) {
  openShop({{"Coins", "20000"}, {"Chats", ";'1'"}, {"Emoji", ""}});
  eco->backend->failOperation("buyPack", "ServiceUnavailable", 1);
  buy(chatOffer(2));
  // Nothing changes before the backend's answer, and a refusal changes nothing.
  EXPECT_EQ(eco->profile().GetCoins(), 20000);
  EXPECT_EQ(eco->profile().GetChats(), ";'1'");
  eco->runtime.step();
  EXPECT_EQ(eco->profile().GetCoins(), 20000);
  EXPECT_EQ(eco->profile().GetChats(), ";'1'");
  EXPECT_EQ(eco->stored("Coins"), "20000");
  EXPECT_EQ(eco->stored("Chats"), ";'1'");
  EXPECT_EQ(chatOffer(2).buttonText->text, economy::BuyLabel);
  EXPECT_TRUE(chatOffer(2).button->interactable);
  EXPECT_EQ(eco->dialogs, (std::vector<std::string>{economy::PurchaseFailedText}));
  // Bought again once the backend answers; the record takes both from the answer.
  buy(chatOffer(2));
  eco->runtime.step();
  EXPECT_EQ(eco->stored("Coins"), "10000");
  EXPECT_EQ(eco->stored("Chats"), ";'1';'2'");
  EXPECT_EQ(eco->profile().GetCoins(), 10000);
  EXPECT_EQ(eco->profile().GetChats(), ";'1';'2'");
}

TEST_F(ShopTest, ThePriceTheBackendFindsUncoveredShowsNotEnoughCoins) {
  // The balance shown covered the price; the backend's (spent elsewhere meanwhile) does not.
  openShop({{"Coins", "5000"}, {"Chats", ""}, {"Emoji", ""}});
  eco->backend->setValue("me", "Coins", "100");
  buy(chatOffer(1));
  eco->runtime.step();
  EXPECT_EQ(eco->dialogs, (std::vector<std::string>{economy::NotEnoughCoinsText}));
  EXPECT_EQ(eco->stored("Chats"), "");
  EXPECT_EQ(chatOffer(1).buttonText->text, economy::BuyLabel);
}

TEST_F(ShopTest, AnEmojiPackIsBoughtIntoTheEmojiList) {
  openShop({{"Coins", "6000"}, {"Chats", ""}}, scenes::ShopTab::Emoji);
  {
    DeviceScope scope(eco->device);
    ASSERT_TRUE(emojiOffer(1).button->press());
  }
  eco->runtime.step();
  EXPECT_EQ(eco->stored("Emoji"), ";'1'");
  EXPECT_EQ(eco->stored("Coins"), "1000");
  // The profile had no emoji list: the new one is there at once all the same.
  EXPECT_EQ(eco->profile().GetEmoji(), ";'1'");
}

}  // namespace
}  // namespace zx::testing
