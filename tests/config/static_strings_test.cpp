/*
 * Pins the fixed tables of the game's configuration: labels, prices, phrases, enum numbers,
 * preference keys and store links. The expected values are written out again here, so a changed
 * table entry fails a test until both places agree. Sizes are asserted before elements are
 * indexed, so a shortened table stops the test and is not read past its end.
 */
#include "game/config/static_strings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/config/enums.h"
#include "game/config/prefs_keys.h"
#include "rules/table_key.h"

namespace zx {
namespace {

TEST(StaticStrings, BidLabelsMatchTheirValues) {
  const std::pair<int, const char*> expected[] = {
      {500, "500"},     {2000, "2000"},  {10000, "10k"},  {50000, "50k"},
      {250000, "250k"}, {1000000, "1M"}, {2000000, "2M"}, {5000000, "5M"}};
  // The loop below indexes both arrays by the same position, so each must have exactly the eight
  // expected entries.
  ASSERT_EQ(StaticStrings::bidValues.size(), std::size(expected));
  ASSERT_EQ(StaticStrings::bidValuesStrings.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(StaticStrings::bidValues[i], expected[i].first) << i;
    EXPECT_STREQ(StaticStrings::bidValuesStrings[i], expected[i].second) << i;
  }
}

TEST(StaticStrings, ChatPacksAreParallelAndComplete) {
  ASSERT_EQ(StaticStrings::chatNames.size(), 6u);
  ASSERT_EQ(StaticStrings::chatPrices.size(), 6u);
  ASSERT_EQ(StaticStrings::chatMessagesExtended.size(), 6u);
  const int prices[] = {1000, 5000, 10000, 50000, 100000, 250000};
  for (size_t pack = 0; pack < 6; ++pack) {
    EXPECT_EQ(StaticStrings::chatPrices[pack], prices[pack]);
    std::set<std::string> phrases;
    for (const char* p : StaticStrings::chatMessagesExtended[pack]) {
      // Checked before the insert, since a std::string must not be built from a null pointer.
      ASSERT_NE(p, nullptr);
      phrases.insert(p);
    }
    // The set drops repeats, so six entries mean six different phrases; one phrase used twice
    // would leave five.
    EXPECT_EQ(phrases.size(), 6u) << "pack " << pack << " repeats or misses a phrase";
  }
  EXPECT_STREQ(StaticStrings::chatMessagesExtended[1][3], ";D");
  EXPECT_STREQ(StaticStrings::chatMessagesExtended[5][5], "Of course");
  EXPECT_EQ(StaticStrings::emojisPrices.size(), 5u);
  EXPECT_EQ(StaticStrings::emojisPrices[4], 100000);
}

TEST(StaticStrings, FreePhrasesInOrder) {
  ASSERT_EQ(StaticStrings::chatMessages.size(), 18u);
  // The first, a middle and the last entry are enough to notice a phrase that was inserted or
  // removed between them.
  EXPECT_STREQ(StaticStrings::chatMessages[0], "Please don't kill");
  EXPECT_STREQ(StaticStrings::chatMessages[10], "Remove Blockade");
  EXPECT_STREQ(StaticStrings::chatMessages[17], "Nice move");
}

TEST(Enums, ValuesAndNames) {
  EXPECT_EQ(toString(MyGameType::TwoPlayer), "TwoPlayer");
  EXPECT_EQ(toString(MyGameType::FourPlayer), "FourPlayer");
  EXPECT_EQ(toString(MyGameType::Private), "Private");
  EXPECT_EQ(toInt(MyGameType::Private), 2);
  EXPECT_EQ(toString(MyGameMode::Classic), "Classic");
  EXPECT_EQ(toString(MyGameMode::Master), "Master");
  EXPECT_EQ(toString(MyGameMode::Quick), "Quick");
  EXPECT_EQ(toInt(MyGameMode::Quick), 2);
  EXPECT_EQ(toString(AdLocation::GamePropertiesWindow), "GamePropertiesWindow");
  EXPECT_EQ(toInt(AdLocation::GamePropertiesWindow), 7);
  // A number outside the enum gives an empty name.
  EXPECT_EQ(toString(static_cast<MyGameType>(9)), "");
}

TEST(Enums, EveryGameModeIsTheRuleModeOfItsNumber) {
  // The mode's number is used as the index into the rule table, so reordering either the enum or
  // the table breaks the match of names. A table that is too short makes at() throw.
  for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick})
    EXPECT_EQ(rules::kRuleModes.at(static_cast<size_t>(toInt(mode))).name, toString(mode));
}

TEST(Enums, EventCodesRoundTrip) {
  const std::pair<EnumRoom, int> room[] = {
      {EnumRoom::BeginPrivateGame, 171}, {EnumRoom::NextPlayerTurn, 172},
      {EnumRoom::StartWithBots, 173},    {EnumRoom::StartGame, 174},
      {EnumRoom::SendChatMessage, 175},  {EnumRoom::SendChatEmojiMessage, 176},
      {EnumRoom::AddFriend, 177},        {EnumRoom::FinishedGame, 178},
      {EnumRoom::ReadyToPlay, 179}};
  for (auto [e, code] : room) {
    EXPECT_EQ(toInt(e), code);
    // The code must lead back to the same event, not just to some event.
    EXPECT_EQ(enumRoomFromCode(code), e);
    EXPECT_FALSE(toString(e).empty());
  }
  // The room codes run from 171 to 179 without a gap; the neighbours on both sides must be
  // refused.
  EXPECT_EQ(enumRoomFromCode(170), std::nullopt);
  EXPECT_EQ(enumRoomFromCode(180), std::nullopt);
  EXPECT_EQ(enumGameFromCode(50), EnumGame::DiceRoll);
  EXPECT_EQ(enumGameFromCode(52), EnumGame::PawnRemove);
  EXPECT_EQ(enumGameFromCode(53), std::nullopt);
  EXPECT_EQ(enumGameFromCode(-1), std::nullopt);
}

TEST(PrefsKeys, AllKeysDistinctAndSettingsKeysShared) {
  std::set<std::string> keys(PrefsKeys::all.begin(), PrefsKeys::all.end());
  // A duplicate key would make the set smaller than the list.
  EXPECT_EQ(keys.size(), PrefsKeys::all.size());
  EXPECT_TRUE(keys.count("EnableFriendsRequestes"));
  // These three spellings are separate keys, so unifying them would merge separate values.
  EXPECT_TRUE(keys.count("GamesPlayed") && keys.count("GamePlayed") && keys.count("gameplayed"));
  // The stored text differs from the constant's name. Correcting the spelling would make it a
  // different key.
  EXPECT_STREQ(PrefsKeys::EnablePrivateRoomRequests, "EnablePrivateRoomRequestes");
  EXPECT_FALSE(keys.count(StaticStrings::PrefsPlayerRemovedAds)) << "no operation keeps this key";
}

TEST(StaticStrings, StoreLinksEndWithThePackage) {
  const std::string& pkg = StaticStrings::AndroidPackageName();
  EXPECT_EQ(StaticStrings::storeWebLink(), std::string(StaticStrings::StoreWebLinkPrefix) + pkg);
  EXPECT_EQ(StaticStrings::storeAppLink(), std::string(StaticStrings::StoreAppLinkPrefix) + pkg);
  // rfind from position 0 can match only at the very start, which makes this a test for the
  // prefix.
  EXPECT_EQ(StaticStrings::storeWebLink().rfind("https://", 0), 0u);
}

}  // namespace
}  // namespace zx
