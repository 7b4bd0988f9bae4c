// The published derivation of throws and the bots' script from a match's seed: a phone or anyone
// with the revealed seed recomputes them, so the values are pinned (computed independently).
#include <gtest/gtest.h>

#include "rules/dice_seed.h"

namespace {

using zx::rules::DiceSeed;

DiceSeed countingSeed() {
  auto seed =
      zx::rules::parseDiceSeed("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  EXPECT_TRUE(seed);
  return seed.value_or(DiceSeed{});
}

TEST(DiceSeed, ThrowsOneByOneAndInOnePassFollowTheHmacOfTheSeed) {
  const DiceSeed seed = countingSeed();
  const std::vector<int> expected{2, 5, 4, 4, 2, 4, 2, 2, 5, 4, 4, 4};
  EXPECT_EQ(seed.throwValues(expected.size()), expected);
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(seed.throwValue(k), expected[k]);
  EXPECT_TRUE(seed.throwValues(0).empty());
}

TEST(DiceSeed, TheBotsPausesFollowTheHmacOfTheSeedAndTheirDiceAreLeftToTheDealing) {
  const auto script = countingSeed().botPauses(6);
  EXPECT_TRUE(script.dice.empty());
  ASSERT_EQ(script.delays.size(), 6u);
  EXPECT_FLOAT_EQ(script.delays[0], 2.102f);
  EXPECT_FLOAT_EQ(script.delays[1], 2.192f);
  EXPECT_FLOAT_EQ(script.delays[2], 2.389f);
}

}  // namespace
