// The in-match chat window: what it offers by the pack lists, the own bubble, and phrases and
// emoji reaching the other device of a room match (not sent in a match against the computer).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/economy/chat_window_controller.h"
#include "tests/economy/economy_fixture.h"
#include "tests/match/match_fixture.h"

namespace zx::testing {
namespace {

using economy::ChatWindowController;

constexpr uint8_t kChat = 175, kEmoji = 176;

ChatWindowController& openChat(MatchDevice& m) {
  DeviceScope scope(m.device);
  m.device.scene().find("ChatButton")->get<Button>()->press();
  return *m.device.scene().find("ChatWindow")->get<ChatWindowController>();
}

SceneObject* part(MatchDevice& m, std::string_view name) {
  return m.device.scene().find("ChatWindow")->findChild(name);
}

// The button of a phrase (or emoji number) in the open window.
Button* phraseButton(MatchDevice& m, const std::string& phrase) {
  SceneObject* grid = part(m, "Phrases");
  for (Button* b : grid->getAllInChildren<Button>(true))
    if (b->object().findChild("Text")->get<Text>()->text == phrase) return b;
  return nullptr;
}
Button* emojiButton(MatchDevice& m, size_t position) {
  auto buttons = part(m, "EmojiStrip")->getAllInChildren<Button>(true);
  return position < buttons.size() ? buttons[position] : nullptr;
}

void setPacks(MatchDevice& m, const std::string& chats, const std::string& emoji) {
  auto& data = *m.gm().myPlayerData.data;
  data["Chats"].value = chats;
  data["Emoji"].value = emoji;
}

std::string bubbleText(MatchDevice& m, int playerIndex) {
  return m.gui().playerObjects[static_cast<size_t>(playerIndex)]->ChatBubbleText->get<Text>()->text;
}

TEST(ChatWindow, OffersTheFreePhrasesAndTheOwnedPacks) {
  MatchDevice m(1, "me");
  addEmojiHolder(m.device);
  setPacks(m, ";'5'", ";'0'");
  m.startOffline(1, MyGameMode::Classic);
  ChatWindowController& chat = openChat(m);
  EXPECT_TRUE(chat.chatWindow->activeSelf());
  EXPECT_EQ(chat.phrases().size(), 24u);
  EXPECT_EQ(chat.emoji().size(), 16u);
  EXPECT_EQ(part(m, "Phrases")->getAllInChildren<Button>(true).size(), 24u);
  EXPECT_EQ(part(m, "EmojiStrip")->getAllInChildren<Button>(true).size(), 16u);
  EXPECT_NE(phraseButton(m, "Of course"), nullptr);
  EXPECT_EQ(phraseButton(m, "Never give up"), nullptr);
}

TEST(ChatWindow, AgainstTheComputerOnlyTheOwnBubbleShowsIt) {
  MatchDevice m(1, "me");
  addEmojiHolder(m.device);
  setPacks(m, "", "");
  m.startOffline(3, MyGameMode::Classic);
  ChatWindowController& chat = openChat(m);
  EXPECT_EQ(chat.phrases().size(), 18u);
  EXPECT_EQ(chat.emoji().size(), 8u);
  {
    DeviceScope scope(m.device);
    ASSERT_TRUE(phraseButton(m, "Nice move")->press());
  }
  EXPECT_FALSE(chat.chatWindow->activeSelf());
  EXPECT_EQ(m.device.scene().find("ChatButton")->getInChildren<Text>(true)->text, "CHAT");
  EXPECT_EQ(bubbleText(m, m.gui().myIndex), "Nice move");
  EXPECT_TRUE(chat.myChatBubble->activeSelf());
  // The bubble goes once its animation has played.
  m.runtime.advance(3.5);
  EXPECT_FALSE(chat.myChatBubble->activeSelf());
}

TEST(ChatWindow, PhrasesAndEmojiReachTheOtherDeviceOfTheRoom) {
  MatchDevice a(1, "me"), b(2, "alice");
  addEmojiHolder(a.device);
  addEmojiHolder(b.device);
  setPacks(a, ";'0'", ";'2'");
  a.start({"alice"}, 0, MyGameMode::Classic);
  b.start({"me"}, 0, MyGameMode::Classic);
  // Whatever a raises reaches b, as the room relays it.
  auto relay = [&] {
    for (auto& r : a.room->raised)
      if (r.code == kChat || r.code == kEmoji) b.deliver(r.code, r.content, "me");
    a.room->raised.clear();
  };
  openChat(a);
  {
    DeviceScope scope(a.device);
    ASSERT_TRUE(phraseButton(a, "You can do it")->press());
  }
  ASSERT_EQ(a.room->count(kChat), 1);
  EXPECT_EQ(std::get<std::string>(a.room->raised.back().content), "You can do it;me");
  relay();
  const int meOnB = b.index("me");
  EXPECT_EQ(bubbleText(b, meOnB), "You can do it");
  EXPECT_EQ(bubbleText(a, a.gui().myIndex), "You can do it");
  // The ninth emoji button is the first of the bought pack: emoji pack 3 (list item 2).
  openChat(a);
  {
    DeviceScope scope(a.device);
    ASSERT_TRUE(emojiButton(a, 8)->press());
  }
  ASSERT_EQ(a.room->count(kEmoji), 1);
  EXPECT_EQ(std::get<std::string>(a.room->raised.back().content), "24;me");
  relay();
  auto& seat = *b.gui().playerObjects[static_cast<size_t>(meOnB)];
  EXPECT_TRUE(seat.ChatbubbleImage->activeSelf());
  EXPECT_FALSE(seat.ChatBubbleText->activeSelf());
  EXPECT_EQ(seat.ChatbubbleImage->get<Image>()->picture->name(), "emoji_24");
}

}  // namespace
}  // namespace zx::testing
