// The offered tables: every mode, kind and stake the menu shows is a table, anything else is none.
#include <gtest/gtest.h>

#include "rules/offered_tables.h"

namespace zx::rules {
namespace {

TEST(OfferedTables, EveryModeKindAndStakeOfTheMenuIsATableInItsOneSpelling) {
  int tables = 0;
  for (const auto& mode : kRuleModes)
    for (auto kind : kMatchmakingKinds)
      for (auto stake : kTableStakes) {
        const std::string key = matchmakingKey(mode.name, kind, stake);
        auto table = offeredTable(key);
        // The lines below read through table, so a missing one must end the test here instead of
        // dereferencing an empty result.
        ASSERT_TRUE(table) << key;
        EXPECT_EQ(table->stake, stake) << key;
        EXPECT_EQ(table->kind == TableKey::Kind::FourPlayer, kind == "FourPlayer") << key;
        EXPECT_EQ(table->mode, mode.name) << key;
        EXPECT_EQ(table->rules.quick, mode.rules.quick) << key;
        EXPECT_EQ(table->rules.canMakeJoint, mode.rules.canMakeJoint) << key;
        ++tables;
      }
  // 48 is the product of the three list lengths, so a mode, kind or stake added to the menu fails
  // here until the number is changed on purpose.
  EXPECT_EQ(tables, 48);
  EXPECT_EQ(matchmakingKey("Classic", "TwoPlayer", 500), "ClassicTwoPlayer500");
}

TEST(OfferedTables, AKeyOrStakeTheMenuNeverShowsIsNoTable) {
  // Near misses of a valid key: "ClassicTwoPlayer0500" holds the number 500 and still names no
  // table, because the spelling has to match exactly and not just the value.
  for (const char* key : {"ClassicTwoPlayer999999999", "ClassicTwoPlayer501", "ClassicTwoPlayer0",
                          "ClassicTwoPlayer0500", "ClassicTwoPlayer500 ", "ClassicTwoPlayer-500",
                          "ClassicPrivate500", "ClassicThreePlayer500", "BlitzTwoPlayer500",
                          "classictwoplayer500", "ClassicTwoPlayer", ""})
    EXPECT_FALSE(offeredTable(key)) << key;
  for (const char* stake : {"999999999", "0", "1", "0500", "500.0", "+500", "", "5000001"})
    EXPECT_FALSE(offeredPrivateStake(stake)) << stake;
  EXPECT_EQ(offeredPrivateStake("5000000"), 5000000);
  EXPECT_FALSE(privateTableMode("Blitz"));
  // An empty name is a name that matches no mode; an absent one, as below, falls back to Classic.
  EXPECT_FALSE(privateTableMode(""));
  ASSERT_TRUE(privateTableMode(std::nullopt)) << "no \"pr\": Classic";
  EXPECT_EQ(privateTableMode(std::nullopt)->name, "Classic");
  EXPECT_FALSE(privateTableMode(std::nullopt)->rules.quick);
  EXPECT_TRUE(privateTableMode("Quick")->rules.quick);
}

}  // namespace
}  // namespace zx::rules
