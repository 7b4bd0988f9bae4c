#pragma once
// The menu's message dialog, for the screens that spend coins: a price or a paid spin the
// balance does not cover, a purchase or a spin the backend refused.

#include <functional>
#include <string>

namespace zx::economy {

inline constexpr const char* NotEnoughCoinsText = "Not enough coins";
inline constexpr const char* PurchaseFailedText = "The purchase did not go through. Try again.";
inline constexpr const char* SpinFailedText = "The wheel could not be turned. Try again.";

// Shows `text` in the menu's message dialog (the one the menu installs with setMessageDialog);
// without one, the text goes to the log.
void showMessageDialog(const std::string& text);
// The menu screen, when it builds its dialog; an empty function removes it.
void setMessageDialog(std::function<void(const std::string&)> show);

}  // namespace zx::economy
