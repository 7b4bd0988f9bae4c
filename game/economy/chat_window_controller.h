#pragma once
// The in-match chat window: the free phrases, then the phrases of the owned packs, and the
// emoji of the free pack and the owned packs. Choosing one sends it to the room (not in a match
// against the computer, which has no room) and shows it in the local player's own bubble.
// Built from the profile when the window first opens; packs bought later show in the next match.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace zx {
class GameGUIController;
}

namespace zx::economy {

class ChatWindowController : public Component {
 public:
  // Makes one phrase or emoji button under `parent`; the controller adds what a press does.
  using PhraseButtonMaker = std::function<Button&(SceneObject& parent, const std::string& text)>;
  using EmojiButtonMaker = std::function<Button&(SceneObject& parent, const PictureRef& picture)>;

  // --- set in the layout
  SceneObject *gridView = nullptr, *horizontalEmojiView = nullptr;
  PhraseButtonMaker phraseButton;
  EmojiButtonMaker emojiButton;
  SceneObject *ChatButton = nullptr, *chatWindow = nullptr;
  SceneObject *myChatBubble = nullptr, *myChatBubbleText = nullptr, *myChatBubbleImage = nullptr;
  GameGUIController* gui = nullptr;  // the match's outbox

  // --- loaded from the emoji holder
  std::vector<PictureRef> emojiSprites;
  int emojiPerPack = 0;
  int packsCount = 6;

  void SendMessageEvent(const std::string& text);
  void SendMessageEventEmoji(int number);

  // Tests: what the window offers.
  const std::vector<std::string>& phrases() const { return phrases_; }
  const std::vector<int>& emoji() const { return emoji_; }

  void onCreate() override;

 private:
  void build();
  void close();
  void showOwnBubble(bool emoji);
  std::string nickname() const;

  std::vector<std::string> phrases_;
  std::vector<int> emoji_;
};

}  // namespace zx::economy
