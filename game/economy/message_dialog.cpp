/*
 * Keeps one message handler in the current device's slot, so installing another replaces it, and
 * an empty one sends later messages to the log instead.
 */
#include "game/economy/message_dialog.h"

#include <spdlog/spdlog.h>

#include "platform/engine.h"

namespace zx::economy {

namespace {
struct MessageDialogSlot {
  std::function<void(const std::string&)> show;
};
}  // namespace

void showMessageDialog(const std::string& text) {
  auto& slot = currentDevice().slot<MessageDialogSlot>();
  if (slot.show)
    slot.show(text);
  else
    spdlog::info("economy: message '{}', no message dialog", text);
}

void setMessageDialog(std::function<void(const std::string&)> show) {
  currentDevice().slot<MessageDialogSlot>().show = std::move(show);
}

}  // namespace zx::economy
