#pragma once
// The player information window: the picture, the name and the profile figures of the local
// player (with the profile editor's button) or of a seat in a match (with add friend).

#include <string>

#include "game/session/my_player_data.h"
#include "platform/engine.h"

namespace zx::menu {

// "0%" without games or wins, else won / played * 100 rounded to the nearest, a half to the
// even neighbour: 1 of 3 gives "33%", 2 of 3 "67%", 1 of 8 "12%".
std::string winRateText(int won, int played);

class PlayerInfoController : public Component {
 public:
  // Set by the layout.
  Ref<SceneObject> window;
  Ref<Image> avatar;
  Ref<Text> playername;
  Ref<Text> TotalEarningsValue, CurrentMoneyValue, GamesWonValue, WinRateValue, TwoPlayerWinsValue,
      FourPlayerWinsValue, GamesPlayedValue;
  Ref<SceneObject> FourPlayerWinsText;
  Ref<SceneObject> addFriendButton, editProfileButton, EditButton, FacebookButton;
  // The add-friend button's press, for the seat shown (set by the match screen).
  std::function<void(int index)> addFriend;

  int index = 0;
  PictureRef avatarSprite;
  PictureRef defaultAvatar;

  // Seat `index` of the match (0: the local player).
  void ShowPlayerInfo(int index);
  // A given player: the match screen's seats.
  void ShowPlayerInfo(PictureRef avatarSprite, const std::string& name, const MyPlayerData& data);
  void FillData(PictureRef avatarSprite, const std::string& name, const MyPlayerData& data);
  void LoginFacebook();
  void Close();

  void onCreate() override;

 private:
  bool prepared_ = false;
  void prepare();
};

}  // namespace zx::menu
