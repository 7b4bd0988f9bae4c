#pragma once
// A Share that keeps every text it is given: headless runs and tests.

#include <string>
#include <vector>

#include "platform/share.h"

namespace zx::services {

class RecordingShare : public Share {
 public:
  struct Shared {
    std::string text, chooserTitle;
  };
  std::vector<Shared> shared;
  // Tests: what the next shares answer.
  ShareResult answer{true, "Shared"};

  ShareResult shareText(const std::string& text, const std::string& chooserTitle) override {
    shared.push_back({text, chooserTitle});
    return answer;
  }
};

}  // namespace zx::services
