/*
 * Writes the configured invite reward into its object's text once, on creation, if there is one.
 */
#include "game/friends/invite_reward_text_script.h"

#include <string>

#include "game/config/static_strings.h"

namespace zx::friends {

void InviteRewardTextScript::onCreate() {
  if (auto* t = object().get<Text>())
    t->text = "Earn " + std::to_string(StaticStrings::rewardCoinsForFriendInvite) + " coins";
}

}  // namespace zx::friends
