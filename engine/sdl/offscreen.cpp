/*
 * Draws scenes into a memory surface through a software renderer and reads the result back as a
 * PNG or single pixels. render() fills list_ and draw() paints it, so a caller may also change the
 * list and call draw() alone. savePng() and pixelAt() read whatever surface_ holds from the last
 * draw.
 */
#include "engine/sdl/offscreen.h"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <stdexcept>

namespace zx::sdl {

OffscreenRenderer::OffscreenRenderer(int width, int height)
    : libs_(SdlLibraries::acquire()), mapping_(width, height) {
  // No alpha in the target: SDL's fastest blend path is ARGB onto RGB.
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  if (!surface_) throw std::runtime_error(std::string("off-screen surface: ") + SDL_GetError());
  sdlRenderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!sdlRenderer_) {
    // The destructor does not run when the constructor throws, so the surface is released by hand.
    SDL_FreeSurface(surface_);
    throw std::runtime_error(std::string("software renderer: ") + SDL_GetError());
  }
  renderer_ = std::make_unique<SceneRenderer>(sdlRenderer_, fonts_);
}

OffscreenRenderer::~OffscreenRenderer() {
  // The scene renderer is built on sdlRenderer_, and that one on surface_, so they go in reverse
  // order.
  renderer_.reset();
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenRenderer::render(const Scene& scene) {
  list_.build(scene);
  draw();
}

void OffscreenRenderer::draw() {
  renderer_->draw(list_, mapping_);
  // SDL may queue drawing commands; presenting carries them out, so the surface is up to date for
  // its readers.
  SDL_RenderPresent(sdlRenderer_);
}

bool OffscreenRenderer::savePng(const std::string& path) const {
  std::error_code ec;
  const auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (IMG_SavePNG(surface_, path.c_str()) != 0) {
    spdlog::error("screenshot {}: {}", path, IMG_GetError());
    return false;
  }
  return true;
}

bool OffscreenRenderer::capture(const Scene& scene, const std::string& path) {
  render(scene);
  return savePng(path);
}

uint32_t OffscreenRenderer::pixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
  // Rows are pitch bytes apart, which may be more than four times the width.
  const auto* row =
      static_cast<const uint8_t*>(surface_->pixels) + static_cast<size_t>(y) * surface_->pitch;
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xffffffu;
}

}  // namespace zx::sdl
