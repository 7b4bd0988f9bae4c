#pragma once
// Opens the match-finding screen: the own avatar and name, then the screen's reset for the
// table in GameManager. Called by the table start before the search begins.

#include "platform/engine.h"

namespace zx::online {

class ControlAvatars;

class SetMyData : public Component {
 public:
  // --- Screen pieces (set by the layout; may be null)
  Ref<Image> avatar;
  Ref<Text> name;
  Ref<SceneObject> matchCanvas;
  Ref<ControlAvatars> controlAvatars;
  Ref<SceneObject> backButton;

  // The device's instance (through GameManager.matchPlayerObject), or null.
  static SetMyData* Instance(Device& device = currentDevice());

  // Shows the own avatar (GameManager.avatarMy when there is one) and resets the screen.
  void MatchPlayer();
  void setBackButton(bool active);

  void onCreate() override;
};

}  // namespace zx::online
