/*
 * Turns a scene into text with two recursive walks that take parents before children.
 * describeScene prints the objects as an indented tree, inactive ones included, while visibleTexts
 * gathers just the strings that pass its visibility checks.
 */
#include <sstream>

#include "engine/headless/headless.h"

namespace zx::headless {
namespace {

void describe(const SceneObject& o, int depth, std::ostringstream& out) {
  // Two spaces per level: a grandchild of a root has depth 2 and starts after four spaces.
  out << std::string(static_cast<size_t>(depth) * 2, ' ') << o.name();
  if (!o.activeSelf()) out << " [inactive]";
  out << " (" << o.position().x << ", " << o.position().y << ")";
  if (auto* t = o.get<Text>()) out << " \"" << t->text << "\"";
  out << '\n';
  for (size_t i = 0; i < o.childCount(); ++i) describe(*o.child(i), depth + 1, out);
}

void collectTexts(const SceneObject& o, std::vector<std::string>& out) {
  // Returning here skips the children as well, so nothing below an inactive or destroyed object is
  // listed.
  if (!o.activeInHierarchy() || o.isDestroyed()) return;
  for (size_t i = 0; i < o.componentCount(); ++i)
    if (auto* t = dynamic_cast<const Text*>(o.component(i));
        t && t->enabled() && !t->text.empty() && t->color.a > 0)
      out.push_back(t->text);
  for (size_t i = 0; i < o.childCount(); ++i) collectTexts(*o.child(i), out);
}

}  // namespace

std::string describeScene(const Scene& scene) {
  std::ostringstream out;
  for (size_t i = 0; i < scene.rootCount(); ++i) describe(*scene.root(i), 0, out);
  return out.str();
}

std::vector<std::string> visibleTexts(const Scene& scene) {
  std::vector<std::string> out;
  for (size_t i = 0; i < scene.rootCount(); ++i) collectTexts(*scene.root(i), out);
  return out;
}

}  // namespace zx::headless
