#pragma once
// Profile pictures of the development social provider: a small generated PNG per picture id
// (a head and shoulders on a coloured ground), so clients can exercise their picture download
// without any outside service. Four palette colours, two bits a pixel, stored deflate blocks:
// a 200 x 200 picture is about 10 KiB.

#include <cstdint>
#include <string>
#include <string_view>

namespace zx::server {

inline constexpr int kDevAvatarMinSize = 16;
inline constexpr int kDevAvatarMaxSize = 512;

// A square PNG of `size` pixels (clamped to the bounds above); colours follow `seed`.
std::string devAvatarPng(std::string_view seed, int size);

}  // namespace zx::server
