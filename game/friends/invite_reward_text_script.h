#pragma once
// The invite reward line: "Earn <reward> coins".

#include "platform/engine.h"

namespace zx::friends {

class InviteRewardTextScript : public Component {
 public:
  void onCreate() override;
};

}  // namespace zx::friends
