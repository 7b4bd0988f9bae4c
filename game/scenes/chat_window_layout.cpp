// The match screen's chat window: phrases two to a row in a scrolling list, the emoji in a
// scrolling strip below them. The CHAT button opens and closes it; a choice closes it too.
//
// Pictures: chat_panel, chat_phrase, chat_emoji_slot
#include "game/economy/chat_window_controller.h"
#include "game/match/game_gui_controller.h"
#include "game/scenes/economy_windows.h"
#include "game/scenes/online_widgets.h"

namespace zx::scenes {

namespace {

using economy::ChatWindowController;
using namespace online_ui;

constexpr Vec2 kPhrase{440, 92};
constexpr Vec2 kEmoji{120, 120};

// Phrase buttons fill rows of two.
Button& phraseButton(SceneObject& grid, const std::string& text) {
  SceneObject* row = grid.childCount() ? grid.child(grid.childCount() - 1) : nullptr;
  if (!row || row->childCount() >= 2) {
    row = &grid.createChild("Row" + std::to_string(grid.childCount()));
    row->setSize({920, kPhrase.y});
  }
  const float x = row->childCount() == 0 ? -235.f : 235.f;
  Button& b = button(*row, "Phrase" + std::to_string(row->childCount()), "chat_phrase", "", {x, 0},
                     kPhrase, [] {});
  Text& t = label(b.object(), "Text", text, {0, 2}, {410, 76}, 34);
  t.color = Color::rgb(0x1D2233);
  return b;
}

Button& emojiButton(SceneObject& strip, const PictureRef& pic) {
  Button& b = button(strip, "Emoji" + std::to_string(strip.childCount()), "chat_emoji_slot", "",
                     {0, 0}, kEmoji, [] {});
  SceneObject& face = b.object().createChild("Face");
  face.setSize({96, 96});
  face.add<Image>().picture = pic;
  return b;
}

}  // namespace

void buildChatWindow(SceneObject& canvas, GameGUIController& gui) {
  // Above the CHAT button, so the button still closes it.
  SceneObject& window = picture(canvas, "ChatWindow", "chat_panel", {0, -430}, {1000, 640});
  window.setActive(false);
  auto& chat = window.add<ChatWindowController>();
  SceneObject& grid = window.createChild("Phrases");
  grid.setPosition({0, 85});
  grid.setSize({940, 400});
  grid.add<ScrollList>().spacing = 12;
  SceneObject& strip = window.createChild("EmojiStrip");
  strip.setPosition({0, -215});
  strip.setSize({940, 130});
  auto& stripScroll = strip.add<ScrollList>();
  stripScroll.vertical = false;
  stripScroll.spacing = 12;
  chat.gridView = &grid;
  chat.horizontalEmojiView = &strip;
  chat.phraseButton = phraseButton;
  chat.emojiButton = emojiButton;
  chat.chatWindow = &window;
  chat.ChatButton = gui.ChatButton;
  chat.myChatBubble = gui.PlayersChatBubbles[0];
  chat.myChatBubbleText = gui.PlayersChatBubblesText[0];
  chat.myChatBubbleImage = gui.PlayersChatBubblesImage[0];
  chat.gui = &gui;
  gui.ChatWindow = &window;
}

}  // namespace zx::scenes
