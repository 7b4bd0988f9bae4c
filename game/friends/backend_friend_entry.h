#pragma once
// One entry of the friends window: the friend's backend id and the parts that show the status.

#include <string>

#include "platform/engine.h"

namespace zx::friends {

class BackendFriendEntry : public Component {
 public:
  std::string backendFriendID;
  std::string shownName;  // as the entry writes it (shortened)
  Ref<Image> statusIndicator;
  Ref<Text> statusIndicatorText;
  Ref<Text> nameText;
  Ref<Image> avatar;
};

}  // namespace zx::friends
