#pragma once
// The shop's pack offers: one ChatShopController per phrase pack, one EmojiShopController per
// emoji pack for sale, filled by AddChatBubbles and AddEmojiBubbles when the shop's lists are
// built. An offer the player owns reads "Owned" and cannot be bought again.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace zx::economy {

inline constexpr const char* OwnedLabel = "Owned";
inline constexpr const char* BuyLabel = "BUY";

class ChatShopController : public Component {
 public:
  // --- set in the layout
  Text *priceText = nullptr, *chatName = nullptr, *buttonText = nullptr;
  Button* button = nullptr;
  std::vector<SceneObject*> bubbles;  // six sample bubbles; the phrase goes in the first child

  int price = 0;
  int index = 0;

  void fillData(int i);
  void buyChat();
  void buyEmoji();
};

class EmojiShopController : public Component {
 public:
  using PictureMaker = std::function<void(SceneObject& parent, const PictureRef& picture)>;

  // --- set in the layout
  Text *priceText = nullptr, *buttonText = nullptr;
  Button* button = nullptr;
  SceneObject* parent = nullptr;  // holds the sample pictures
  PictureMaker picture;

  // --- loaded from the emoji holder
  std::vector<PictureRef> emojiSprites;
  int emojiPerPack = 0;
  int packsCount = 0;

  int price = 0;
  int index = 0;

  void fillData(int i);
  void buyEmoji();
};

// The two shop lists: offers made from a template under `parent`, filled when the list is built.
class AddChatBubbles : public Component {
 public:
  std::function<ChatShopController&(SceneObject& parent)> offer;
  SceneObject* parent = nullptr;
  void onCreate() override;
};

class AddEmojiBubbles : public Component {
 public:
  std::function<EmojiShopController&(SceneObject& parent)> offer;
  SceneObject* parent = nullptr;
  void onCreate() override;
};

// Declared by the shop's layout; buying through it does nothing.
class BuyItemControl : public Component {
 public:
  int index = 1;
  Text* priceText = nullptr;
  void buyItem() {}
};

}  // namespace zx::economy
