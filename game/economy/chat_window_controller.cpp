/*
 * Builds the match's chat buttons from the player's unlocked phrases and emoji and handles a press
 * on them. Each button's handler calls one of the two send methods, which passes the message to
 * the match's outbox, closes the window and puts the same content into the player's own bubble.
 * The phrase and the picture share that bubble, so showing one hides the other.
 */
#include "game/economy/chat_window_controller.h"

#include <spdlog/spdlog.h>

#include "game/economy/owned_packs.h"
#include "game/match/game_gui_controller.h"
#include "game/session/game_manager.h"
#include "game/session/static_game_variables_controller.h"
#include "platform/room.h"
#include "rules/match_commands.h"

namespace zx::economy {

namespace {
constexpr const char* BubbleAnimation = "MessageBubbleAnimation";
}

void ChatWindowController::onCreate() { build(); }

// Runs once, from onCreate; a second run would add another set of buttons under the same views.
void ChatWindowController::build() {
  if (auto* vars = StaticGameVariablesController::find()) {
    emojiSprites = vars->emoji;
    emojiPerPack = vars->emojiPerPack;
    packsCount = vars->packsCount;
  }
  const MyPlayerData& data = GameManager::Instance().myPlayerData;
  phrases_ = unlockedPhrases(data.hasKey(MyPlayerData::ChatsKey) ? data.GetChats() : "");
  emoji_ = unlockedEmoji(data.GetEmoji(), packsCount, emojiPerPack);
  if (gridView && phraseButton)
    for (const std::string& phrase : phrases_) {
      Button& b = phraseButton(*gridView, phrase);
      // The handler keeps its own copy of the phrase, so it doesn't depend on phrases_ staying
      // unchanged.
      b.addClickHandler([this, phrase] { SendMessageEvent(phrase); });
    }
  if (horizontalEmojiView && emojiButton)
    for (int number : emoji_) {
      // A number without a loaded picture gets no button; indexing emojiSprites with it would read
      // past the end.
      if (number < 0 || static_cast<size_t>(number) >= emojiSprites.size()) continue;
      Button& b = emojiButton(*horizontalEmojiView, emojiSprites[static_cast<size_t>(number)]);
      b.addClickHandler([this, number] { SendMessageEventEmoji(number); });
    }
}

std::string ChatWindowController::nickname() const {
  if (auto* room = device().service<RoomClient>()) return room->memberName();
  return {};
}

void ChatWindowController::SendMessageEvent(const std::string& text) {
  if (!GameManager::Instance().offlineMode && gui)
    gui->outbox().send(rules::EventCode::SendChatMessage,
                       rules::encode(rules::ChatText{text, nickname()}));
  close();
  if (myChatBubbleText) {
    myChatBubbleText->setActive(true);
    if (auto* t = myChatBubbleText->get<Text>()) t->text = text;
  }
  showOwnBubble(false);
}

void ChatWindowController::SendMessageEventEmoji(int number) {
  if (number < 0 || static_cast<size_t>(number) >= emojiSprites.size()) {
    spdlog::warn("chat: emoji {} is not in the set", number);
    return;
  }
  // The emoji travels as its number in text form, 17 as "17", and the event code sets it apart
  // from a phrase.
  if (!GameManager::Instance().offlineMode && gui)
    gui->outbox().send(rules::EventCode::SendChatEmojiMessage,
                       rules::encode(rules::ChatText{std::to_string(number), nickname()}));
  close();
  if (myChatBubbleImage) {
    myChatBubbleImage->setActive(true);
    if (auto* img = myChatBubbleImage->get<Image>())
      img->picture = emojiSprites[static_cast<size_t>(number)];
  }
  showOwnBubble(true);
}

void ChatWindowController::close() {
  if (chatWindow) chatWindow->setActive(false);
  if (ChatButton)
    if (auto* label = ChatButton->getInChildren<Text>(true)) label->text = "CHAT";
}

void ChatWindowController::showOwnBubble(bool emoji) {
  if (emoji && myChatBubbleText) myChatBubbleText->setActive(false);
  if (!emoji && myChatBubbleImage) myChatBubbleImage->setActive(false);
  if (!myChatBubble) return;
  myChatBubble->setActive(true);
  if (auto* anim = myChatBubble->get<Animator>()) {
    // The Ref guards against the bubble being destroyed before the animation's callback runs.
    // Without an Animator nothing here hides the bubble again.
    Ref<SceneObject> bubble = myChatBubble;
    anim->play(BubbleAnimation, [bubble] {
      if (SceneObject* b = bubble.get()) b->setActive(false);
    });
  }
}

}  // namespace zx::economy
