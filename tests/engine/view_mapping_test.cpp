// Where the reference canvas sits in a window of any size.
#include "engine/view/view_mapping.h"

#include <gtest/gtest.h>

namespace zx::testing {
namespace {

TEST(ViewMapping, FitsTheCanvasCentredAndMapsBothWays) {
  struct Case {
    int w, h;
    float scale, left, top;
  };
  // The canvas is 1080 by 1920, and the scale is the smaller of w / 1080 and h / 1920. For
  // 1920x1080 that is 1080 / 1920 = 0.5625, so the canvas is 607.5 pixels wide and the rest is
  // split into two side bars of 656.25.
  const Case cases[] = {{1080, 1920, 1, 0, 0},
                        {540, 960, 0.5f, 0, 0},
                        {1920, 1080, 0.5625f, (1920 - 607.5f) / 2, 0},
                        {1080, 2400, 1, 0, 240},
                        {300, 300, 0.15625f, (300 - 168.75f) / 2, 0}};
  for (const Case& c : cases) {
    const view::ViewMapping m(c.w, c.h);
    EXPECT_FLOAT_EQ(m.scale(), c.scale) << c.w << "x" << c.h;
    // Reference coordinates start at the centre with y up, while pixels start at the top left with
    // y down.
    const Vec2 topLeft = m.toPixels({-540, 960});
    EXPECT_NEAR(topLeft.x, c.left, 0.01f) << c.w << "x" << c.h;
    EXPECT_NEAR(topLeft.y, c.top, 0.01f) << c.w << "x" << c.h;
    for (Vec2 p : {Vec2{0, 0}, Vec2{-300, 700}, Vec2{539, -959}}) {
      const Vec2 back = m.toReference(m.toPixels(p));
      EXPECT_NEAR(back.x, p.x, 0.01f);
      EXPECT_NEAR(back.y, p.y, 0.01f);
    }
    EXPECT_FALSE(c.left > 1 && m.contains({c.left - 1, static_cast<float>(c.h) / 2})) << "left bar";
  }
}

}  // namespace
}  // namespace zx::testing
