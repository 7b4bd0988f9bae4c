#pragma once
// How coin amounts read on every screen: digits grouped by three with a space ("45 000 000"),
// "0" for none, one to nine with a leading zero ("05"), a minus sign before debts.

#include <cstdint>
#include <string>

namespace zx {

std::string coinText(int64_t coins);

}  // namespace zx
