#pragma once
// A headless device with buttons and pictures placed in reference space, and its draw list:
// enough to tap at points and see which handler ran.

#include <memory>
#include <string>
#include <vector>

#include "engine/headless/headless.h"
#include "engine/view/draw_list.h"
#include "platform/engine.h"

namespace zx::testing {

struct TapBoard {
  headless::Runtime runtime{1.f / 30};
  EngineDevice& device = runtime.add({.name = "tap", .dataDir = "", .seed = 1});
  std::vector<std::string> pressed;
  view::DrawList list;

  SceneObject& button(SceneObject* parent, const std::string& name, Vec2 at, Vec2 size) {
    SceneObject& o = parent ? parent->createChild(name) : device.scene().create(name);
    o.setPosition(at);
    o.setSize(size);
    o.add<Image>();
    o.add<Button>().addClickHandler([this, name] { pressed.push_back(name); });
    return o;
  }
  SceneObject& picture(SceneObject& parent, const std::string& name, Vec2 at, Vec2 size,
                       PictureRef pic) {
    SceneObject& o = parent.createChild(name);
    o.setPosition(at);
    o.setSize(size);
    o.add<Image>().picture = std::move(pic);
    return o;
  }
  void build() { list.build(device.scene()); }
};

// 8 x 8 pixels: opaque except a transparent 4 x 4 hole in the middle (a ring).
inline PictureRef ringPicture() {
  std::vector<uint32_t> px(64, 0xffffffffu);
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) px[y * 8 + x] = 0xffffff00u;
  return std::make_shared<const Picture>("ring", 8, 8, std::move(px));
}

}  // namespace zx::testing
