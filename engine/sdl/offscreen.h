#pragma once
// The frame a window would show, drawn into a memory surface with SDL's software renderer: the
// headless screenshots, the engine's screenshot call and the drawing benchmark.

#include <memory>
#include <string>

#include "engine/sdl/fonts.h"
#include "engine/sdl/scene_renderer.h"
#include "engine/sdl/sdl_libraries.h"
#include "engine/view/draw_list.h"
#include "engine/view/view_mapping.h"

struct SDL_Surface;

namespace zx::sdl {

class OffscreenRenderer {
 public:
  // Throws std::runtime_error when SDL or the font cannot be had.
  explicit OffscreenRenderer(int width = static_cast<int>(view::kReferenceWidth),
                             int height = static_cast<int>(view::kReferenceHeight));
  ~OffscreenRenderer();
  OffscreenRenderer(const OffscreenRenderer&) = delete;
  OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

  // Reads the scene into the draw list and draws it.
  void render(const Scene& scene);
  // Draws what the list already holds.
  void draw();
  // Writes the last frame as PNG; false (logged) on failure.
  bool savePng(const std::string& path) const;
  // render() then savePng().
  bool capture(const Scene& scene, const std::string& path);

  const view::DrawList& drawList() const { return list_; }
  view::DrawList& drawList() { return list_; }
  const view::ViewMapping& mapping() const { return mapping_; }
  SceneRenderer& renderer() { return *renderer_; }
  SDL_Surface* surface() const { return surface_; }
  uint32_t pixelAt(int x, int y) const;  // 0xRRGGBB of the last frame

 private:
  std::shared_ptr<SdlLibraries> libs_;
  FontLibrary fonts_;
  view::ViewMapping mapping_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  std::unique_ptr<SceneRenderer> renderer_;
  view::DrawList list_;
};

}  // namespace zx::sdl
