// The match-finding screen as a player sees it, read from real off-screen frames: the seats,
// the countdown, the private room's code and its share; every text fits its box at its own size
// in every window. The PNGs stay in build/ui-artifacts/.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "apps/zandorix/match_finding_report.h"
#include "engine/view/view_mapping.h"
#include "game/online/control_avatars.h"
#include "game/online/match_finding_view.h"
#include "game/online/set_my_data.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/catalogue.h"
#include "game/session/game_manager.h"
#include "services/recording_share.h"
#include "tests/ui/match_finding_fit.h"
#include "tests/ui/ui_fixture.h"

namespace zx::uitest {
namespace {

using online::ControlAvatars;
using online::SetMyData;

// The menu with a logged-in player, and the match-finding screen opened for `type`.
class FindingScreen {
 public:
  // The player data goes into the game manager before the menu scene opens, so that the menu comes
  // up for a player who is already logged in. The table type, mode and stake are set after that,
  // just before MatchPlayer opens the finding screen, and the two closing frames let the screen
  // settle before a test reads it.
  explicit FindingScreen(MyGameType type, bool joinedByCode = false) {
    {
      DeviceScope scope(ui.device());
      auto& gm = GameManager::Instance();
      UserData data;
      data["Coins"].value = "50000";
      data["AvatarIndex"].value = "5";
      data["PlayerName"].value = "Guest01234567";
      gm.myPlayerData = MyPlayerData(data, true);
      gm.nameMy = "Guest01234567";
      gm.avatarMy = art::picture("avatar_5");
    }
    ui.open("MenuScene");
    // The fixture keeps its own pointer to the share service, so a test can set the answer
    // beforehand and read afterwards what was shared.
    ui.device().provide<Share>(share);
    DeviceScope scope(ui.device());
    auto& gm = GameManager::Instance();
    gm.type = type;
    gm.mode = MyGameMode::Classic;
    gm.payoutCoins = 2000;
    gm.JoinedByID = joinedByCode;
    SetMyData::Instance()->MatchPlayer();
    gm.currentPlayersCount = 1;  // as when the room is joined: the player's own seat
    ui.frames(2);
  }
  ControlAvatars& controller() { return *ControlAvatars::Instance(ui.device()); }
  // An opponent whose data is in, as the opponent loader hands it to the screen.
  void arrive(int slot, const std::string& id, const std::string& name, int avatar) {
    {
      DeviceScope scope(ui.device());
      auto& gm = GameManager::Instance();
      // Id, name and avatar go into the arrays under the same slot before PlayerJoined is called
      // for it, so the screen finds the data complete when it is told. Slots count the opponents
      // from 0, and the own seat has none.
      gm.opponentsIDs[slot] = id;
      gm.opponentsNames[slot] = name;
      gm.opponentsAvatars[slot] = art::picture("avatar_" + std::to_string(avatar));
      controller().PlayerJoined(slot, id);
    }
    ui.frames(2);
  }
  // The object is looked up first and then asked whether it is drawn, so a piece that exists but
  // is hidden gives false. The long-wait test relies on this before the message appears.
  bool drawnNamed(std::string_view name) { return ui.drawn(ui.find(name)); }

  UiDevice ui;
  std::shared_ptr<services::RecordingShare> share = std::make_shared<services::RecordingShare>();
};

// The piece may itself be a path: slot 1 with "Waiting/Sweep" gives
// "MatchPlayersCanvas/Seats/Slot1/Waiting/Sweep". The full path matters because the slots hold
// pieces of the same names.
SceneObject* slotPiece(UiDevice& ui, int slot, std::string_view piece) {
  return ui.find("MatchPlayersCanvas/Seats/Slot" + std::to_string(slot) + "/" + std::string(piece));
}

TEST(MatchFindingScreen, FourSeatSearchWaitsInThreeSeatsAndAnArrivalTakesItsOwn) {
  FindingScreen s(MyGameType::FourPlayer);
  UiDevice& ui = s.ui;
  ui.screenshot("match_finding_searching");
  EXPECT_NE(ui.text("FINDING PLAYERS"), nullptr);
  // The stake of 2000 set by the fixture is shown with its thousands set apart.
  EXPECT_NE(ui.text("Classic table, 4 players, stake 2 000"), nullptr);
  EXPECT_NE(ui.text("Guest01234567"), nullptr) << "the own seat";
  for (int slot = 0; slot < 3; ++slot) {
    EXPECT_TRUE(ui.drawn(slotPiece(ui, slot, "Waiting"))) << slot;
    EXPECT_FALSE(ui.drawn(slotPiece(ui, slot, "Opponent"))) << slot;
  }
  // The sweep turns while the seat waits, and the caption's dots count.
  SceneObject* sweep = slotPiece(ui, 1, "Waiting/Sweep");
  const float before = sweep->rotation();
  ui.frames(10);
  EXPECT_NE(sweep->rotation(), before);
  SceneObject* cancel = ui.find("CancelGameButton");
  // Asks which widget would take a tap at the button's centre, so the check fails if another
  // widget lies over the button, even when the button itself is drawn.
  EXPECT_EQ(ui.list().widgetAt(cancel->worldPosition()), cancel->get<Button>());

  s.arrive(1, "p-77", "Guest857643", 9);
  ui.screenshot("match_finding_one_arrived");
  EXPECT_TRUE(ui.drawn(slotPiece(ui, 1, "Opponent")));
  EXPECT_FALSE(ui.drawn(slotPiece(ui, 1, "Waiting")));
  const view::DrawItem* name = ui.text("Guest857643");
  ASSERT_NE(name, nullptr);
  // Canvas positions are measured from the centre, so a negative x is left of the middle.
  EXPECT_LT(name->center().x, -200) << "under the left seat";
  // The menu underneath has avatars of its own: only this screen's count.
  const SceneObject* screen = ui.find("MatchPlayersCanvas");
  // Climbs the parents of the item's object until it meets this screen or runs out of parents at
  // the root, which means the image belongs to something else.
  auto onScreen = [&](const view::DrawItem* item) {
    for (const SceneObject* o = item->object; o; o = o->parent())
      if (o == screen) return true;
    return false;
  };
  const auto avatars = ui.images("Avatar");
  EXPECT_EQ(std::count_if(avatars.begin(), avatars.end(), onScreen), 2)
      << "the own avatar and the arrival's";
  // An arrival in slot 1 must leave its neighbours waiting.
  for (int slot : {0, 2}) EXPECT_TRUE(ui.drawn(slotPiece(ui, slot, "Waiting"))) << slot;
}

TEST(MatchFindingScreen, TwoSeatSearchWaitsOnlyOpposite) {
  FindingScreen s(MyGameType::TwoPlayer);
  EXPECT_TRUE(s.ui.drawn(slotPiece(s.ui, 0, "Waiting")));
  // Y grows upwards from the centre of the canvas, so a value above 200 puts slot 0 in the upper
  // half.
  EXPECT_GT(slotPiece(s.ui, 0, "Waiting")->worldPosition().y, 200) << "opposite the player";
  // The side seats have no part in a two-seat game, so they must not wait for anybody.
  for (int slot : {1, 2}) EXPECT_FALSE(s.ui.drawn(slotPiece(s.ui, slot, "Waiting"))) << slot;
  EXPECT_NE(s.ui.text("Classic table, 2 players, stake 2 000"), nullptr);
}

TEST(MatchFindingScreen, PrivateRoomShowsFetchingThenItsCodeAndSharingSaysItCopied) {
  FindingScreen s(MyGameType::Private);
  UiDevice& ui = s.ui;
  // Read before updateRoomID is called, while the room has no code to show.
  EXPECT_NE(ui.text("Fetching..."), nullptr);
  EXPECT_NE(ui.text("PRIVATE ROOM"), nullptr);
  {
    DeviceScope scope(ui.device());
    // The code travels as text. Turned into a number it would come out as 4712389 and no friend
    // could join with it.
    s.controller().updateRoomID("04712389");
  }
  ui.frames(2);
  ui.screenshot("match_finding_private_code");
  ASSERT_NE(ui.text("04712389"), nullptr) << "a leading zero stays";
  EXPECT_NE(ui.text("Share the code with your friends"), nullptr);
  EXPECT_TRUE(s.drawnNamed("StartButtonPrivate"));
  // The button is drawn but must refuse a press, which is why both are checked separately.
  EXPECT_FALSE(s.ui.find("StartButtonPrivate")->get<Button>()->canBePressed())
      << "nobody to play with yet";
  for (int slot = 0; slot < 3; ++slot) EXPECT_TRUE(ui.drawn(slotPiece(ui, slot, "Invite")));

  // The answer has to be in place before the tap, because the text in it is what the screen then
  // shows as its notice.
  s.share->answer = {true, "Copied: paste it to your friends"};
  ASSERT_TRUE(ui.tap(*ui.find("ShareButton")));
  ui.frames(2);
  ASSERT_EQ(s.share->shared.size(), 1u);
  EXPECT_NE(s.share->shared[0].text.find("04712389"), std::string::npos);
  EXPECT_EQ(s.share->shared[0].chooserTitle, "Share via");
  EXPECT_NE(ui.text("Copied: paste it to your friends"), nullptr);
  EXPECT_EQ(ui.text("Share the code with your friends"), nullptr) << "the notice replaces the hint";
  ui.screenshot("match_finding_private_copied");
  // Half a second beyond the notice's own time, so the check does not fall on the very moment it
  // disappears.
  ui.play(online::MatchFindingView::ShareNoticeSeconds + 0.5);
  EXPECT_EQ(ui.text("Copied: paste it to your friends"), nullptr) << "the notice goes by itself";
  EXPECT_EQ(ui.text("Share the code with your friends"), nullptr) << "and the hint stays away";
}

TEST(MatchFindingScreen, AWaitThatGoesOnBringsTheLongWaitMessageAndAFailedJoinItsWindow) {
  FindingScreen s(MyGameType::TwoPlayer);
  UiDevice& ui = s.ui;
  // Stops one second short of the limit. The next two seconds carry the wait to about one second
  // beyond it, so the message must appear between the two checks.
  ui.play(online::MatchFindingView::LongWaitAfter - 1);
  EXPECT_FALSE(s.drawnNamed("LongTimeMessage"));
  ui.play(2);
  EXPECT_TRUE(s.drawnNamed("LongTimeMessage"));
  // With the own seat counted, one arrival makes two of two.
  s.arrive(0, "p-2", "Ada", 2);
  EXPECT_FALSE(s.drawnNamed("LongTimeMessage")) << "the table is full";
  {
    DeviceScope scope(ui.device());
    s.controller().ShowJoinFailed("test");
  }
  ui.frames(1);
  ASSERT_NE(ui.text("Could not join"), nullptr);
  // Looked up below this screen rather than in the whole scene, so that a button of the same name
  // in a menu window cannot be taken for it.
  SceneObject* ok = ui.find("MatchPlayersCanvas")->findDescendant("OkButton");
  EXPECT_EQ(ui.list().widgetAt(ok->worldPosition()), ok->get<Button>()) << "on top";
  ASSERT_TRUE(ui.tap(*ok));
  ui.frames(1);
  // The canvas is switched off rather than removed, so it can still be found and asked for its
  // state.
  EXPECT_FALSE(ui.find("MatchPlayersCanvas")->activeSelf()) << "back to the menu";
}

// The headless client's report says what the screen shows, piece by piece.
TEST(MatchFindingReport, TellsTheSeatsTheCodeTheButtonsAndWhatWasShared) {
  FindingScreen s(MyGameType::Private);
  {
    DeviceScope scope(s.ui.device());
    s.controller().updateRoomID("00123456");
  }
  s.arrive(2, "p-9", "Ada", 1);
  ASSERT_TRUE(s.ui.tap(*s.ui.find("ShareButton")));
  s.ui.frames(1);
  // The report is read from the device after a code, an arrival and a share, so each of its parts
  // has something to tell.
  const nlohmann::json r = app::matchFindingReport(s.ui.device());
  EXPECT_EQ(r["shown"], true);
  EXPECT_EQ(r["required"], 4);
  // The own seat and the arrival in slot 2; the two other slots stay waiting.
  EXPECT_EQ(r["seated"], 2);
  EXPECT_EQ(r["code"], "00123456");
  EXPECT_EQ(r["share_notice"], "Shared");
  ASSERT_EQ(r["shared"].size(), 1u);
  EXPECT_NE(r["shared"][0].get<std::string>().find("00123456"), std::string::npos);
  EXPECT_EQ(r["slots"][0]["state"], "waiting");
  EXPECT_EQ(r["slots"][0]["invite"], true);
  EXPECT_EQ(r["slots"][2]["state"], "filled");
  EXPECT_EQ(r["slots"][2]["name"], "Ada");
  EXPECT_EQ(r["start_button"], "waiting") << "no room to start yet";
  EXPECT_EQ(r["status"], "Press START when your friends are in");
  EXPECT_TRUE(r["countdown"].is_null()) << "private rooms get no bots";
  EXPECT_EQ(r["failed_to_join"], false);
}

// --- Every text fits its box at its own size, in every window ----------------------------------

TEST(MatchFindingLayout, TextsFitAtEveryWindowSizeInEveryState) {
  {
    // Each screen lives in a block of its own, so the first device is gone before the second is
    // made.
    FindingScreen s(MyGameType::FourPlayer);
    finding::expectEverythingFits(s.ui, "searching");
    s.arrive(0, "p-1", "Guest857643", 3);
    s.arrive(2, "p-2", "Guest123456", 4);
    // Two arrivals and the player fill three of four seats, so the wait goes on and the long-wait
    // message is among the texts measured.
    s.ui.play(online::MatchFindingView::LongWaitAfter + 1);
    finding::expectEverythingFits(s.ui, "two arrived, long wait");
  }
  {
    FindingScreen s(MyGameType::Private);
    {
      DeviceScope scope(s.ui.device());
      s.controller().updateRoomID("98765432");
    }
    s.ui.frames(2);
    finding::expectEverythingFits(s.ui, "private room");
    // Sharing replaces the hint with a notice of another length, which has to fit as well.
    ASSERT_TRUE(s.ui.tap(*s.ui.find("ShareButton")));
    s.ui.frames(2);
    finding::expectEverythingFits(s.ui, "code shared");
    {
      DeviceScope scope(s.ui.device());
      s.controller().ShowJoinFailed("test");
    }
    s.ui.frames(1);
    ASSERT_NE(s.ui.text("Could not join"), nullptr);
  }
}

}  // namespace
}  // namespace zx::uitest
