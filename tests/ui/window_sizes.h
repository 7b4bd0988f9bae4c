#pragma once
// The two phone windows the screen tests run at, and the name each gives its test case.
#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace zx::uitest {

inline auto bothWindowSizes() {
  return ::testing::Values(std::pair{540, 960}, std::pair{1080, 1920});
}

inline std::string windowSizeName(const ::testing::TestParamInfo<std::pair<int, int>>& info) {
  return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
}

}  // namespace zx::uitest
