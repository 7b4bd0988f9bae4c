#pragma once
// The store's tabs: the selected one in its own colour, the others in a deep blue.

#include <vector>

#include "platform/engine.h"

namespace zx::menu {

class ChangeStoreTabsColor : public Component {
 public:
  static constexpr Color OtherColor{0.f, 0.2f, 0.47058824f, 1.f};  // 0, 51, 120

  std::vector<Ref<Image>> tabs;  // at least 3; set by the layout
  Color normalColor{1, 1, 1, 1};
  Color otherColor = OtherColor;

  void SetSelectectedTab(size_t index);

  void onStart() override;
};

}  // namespace zx::menu
