/*
 * Writes and searches quoted pack numbers; the quotes stop 1 from matching inside '12'.
 */
#include "game/session/pack_list.h"

namespace zx {

std::string packListItem(int index) { return ";'" + std::to_string(index) + "'"; }

bool packListOwns(std::string_view list, int index) {
  return list.find("'" + std::to_string(index) + "'") != std::string_view::npos;
}

}  // namespace zx
