#pragma once
// Bought chat and emoji packs are kept as one text: an item ;'i' per pack, in buying order,
// e.g. ;'2';'5'. Pack i is owned when the text holds i in single quotes.

#include <string>
#include <string_view>

namespace zx {

std::string packListItem(int index);
bool packListOwns(std::string_view list, int index);

}  // namespace zx
