// The offered tables: every mode, kind and stake the menu shows is a table, anything else is none.
#include <gtest/gtest.h>

#include "rules/offered_tables.h"

namespace zx::rules {
namespace {

TEST(OfferedTables, EveryModeKindAndStakeOfTheMenuIsATableInItsOneSpelling) {
  int tables = 0;
  for (auto mode : kTableModes)
    for (auto kind : kMatchmakingKinds)
      for (auto stake : kTableStakes) {
        const std::string key = matchmakingKey(mode, kind, stake);
        auto table = offeredTable(key);
        ASSERT_TRUE(table) << key;
        EXPECT_EQ(table->stake, stake) << key;
        EXPECT_EQ(table->kind == TableKey::Kind::FourPlayer, kind == "FourPlayer") << key;
        ++tables;
      }
  EXPECT_EQ(tables, 48);
  EXPECT_EQ(matchmakingKey("Classic", "TwoPlayer", 500), "ClassicTwoPlayer500");
}

TEST(OfferedTables, AKeyOrStakeTheMenuNeverShowsIsNoTable) {
  for (const char* key : {"ClassicTwoPlayer999999999", "ClassicTwoPlayer501", "ClassicTwoPlayer0",
                          "ClassicTwoPlayer0500", "ClassicTwoPlayer500 ", "ClassicTwoPlayer-500",
                          "ClassicPrivate500", "ClassicThreePlayer500", "BlitzTwoPlayer500",
                          "classictwoplayer500", "ClassicTwoPlayer", ""})
    EXPECT_FALSE(offeredTable(key)) << key;
  for (const char* stake : {"999999999", "0", "1", "0500", "500.0", "+500", "", "5000001"})
    EXPECT_FALSE(offeredPrivateStake(stake)) << stake;
  EXPECT_EQ(offeredPrivateStake("5000000"), 5000000);
  EXPECT_FALSE(privateTableRules("Blitz"));
  EXPECT_FALSE(privateTableRules(""));
  ASSERT_TRUE(privateTableRules(std::nullopt)) << "no \"pr\": Classic";
  EXPECT_FALSE(privateTableRules(std::nullopt)->quick);
  EXPECT_TRUE(privateTableRules("Quick")->quick);
}

}  // namespace
}  // namespace zx::rules
