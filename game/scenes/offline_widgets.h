#pragma once
// Small builders shared by the two pass-and-play screens: pictures, texts, buttons and the
// sound bank.

#include <functional>
#include <string>
#include <string_view>

#include "platform/engine.h"

namespace zx::scenes::offline_ui {

SceneObject& picture(SceneObject& parent, std::string name, std::string_view art, Vec2 position,
                     Vec2 size);
Text& label(SceneObject& parent, std::string name, std::string text, Vec2 position, Vec2 size,
            float fontSize);
// A picture that answers taps, with an optional caption.
Button& button(SceneObject& parent, std::string name, std::string_view art, std::string caption,
               Vec2 position, Vec2 size, std::function<void()> onClick);
// The sound bank object with its six clips.
void addSoundBank(Device& device, SceneObject* parent);

}  // namespace zx::scenes::offline_ui
