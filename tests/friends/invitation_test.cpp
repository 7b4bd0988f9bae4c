// Private-room invitations as they arrive: what is an invitation, and what the dialog does.
#include "game/config/prefs_keys.h"
#include "game/online/invitation_message.h"
#include "tests/friends/friends_fixture.h"

namespace zx::testing {
namespace {

using online::parseInvitation;

// The table pairs near misses with good messages. 0500 and " 500" would both read as 500 with a
// lenient number parser, yet are refused. In "A;n;na" the name keeps its separators, which works
// only if the stake and the code are taken as the last two fields. A control character is dropped
// from a name, and an empty name becomes "A friend".
TEST(InvitationMessage, OnlyOfferedStakesAndEightDigitCodesAreInvitations) {
  struct Case {
    std::string text;
    bool ok;
    std::string name;
    int stake;
  } cases[] = {
      {"INVITE_TO_PLAY_PRIVATE;Anna;500;01234567", true, "Anna", 500},
      {"INVITE_TO_PLAY_PRIVATE;A;n;na;2000;99999999", true, "A;n;na", 2000},  // ";" in a name
      {"INVITE_TO_PLAY_PRIVATE;An\x01na\n;500;01234567", true, "Anna", 500},
      {"INVITE_TO_PLAY_PRIVATE;;500;01234567", true, "A friend", 500},
      {"INVITE_TO_PLAY_PRIVATE;Anna;500", false, "", 0},
      {"INVITE_TO_PLAY_PRIVATE;Anna;501;01234567", false, "", 0},
      {"INVITE_TO_PLAY_PRIVATE;Anna;2147483647;01234567", false, "", 0},
      {"INVITE_TO_PLAY_PRIVATE;Anna;-500;01234567", false, "", 0},
      {"INVITE_TO_PLAY_PRIVATE;Anna;0500;01234567", false, "", 0},
      {"INVITE_TO_PLAY_PRIVATE;Anna; 500;01234567", false, "", 0},
      {"INVITE_TO_PLAY_PRIVATE;Anna;500;1234567", false, "", 0},
      {"INVITE_TO_PLAY_PRIVATE;Anna;500;123456789", false, "", 0},
      {"INVITE_TO_PLAY_PRIVATE;Anna;500;1234567x", false, "", 0},
      {"HELLO;INVITE_TO_PLAY_PRIVATE;500;01234567", false, "", 0},
      {"INVITE_TO_PLAY_PRIVATE;" + std::string(600, 'a') + ";500;01234567", false, "", 0},
  };
  for (const auto& c : cases) {
    std::string why;
    auto inv = parseInvitation(c.text, why);
    // Must hold before the fields are read: a refused case carries no invitation, so its name and
    // stake in the table are only fillers and the loop moves on.
    ASSERT_EQ(inv.has_value(), c.ok) << c.text << ": " << why;
    if (!inv) continue;
    EXPECT_EQ(inv->inviterName, c.name);
    EXPECT_EQ(inv->stake, c.stake);
  }
  std::string why;
  // A name of 100 bytes is cut to the limit rather than refused, unlike the 600-byte one in the
  // table, where the whole message is turned down.
  auto longName =
      parseInvitation("INVITE_TO_PLAY_PRIVATE;" + std::string(100, 'b') + ";500;01234567", why);
  ASSERT_TRUE(longName);
  EXPECT_EQ(longName->inviterName.size(), online::kMaxInviterNameBytes);
}

using InvitationDialog = FriendsTest;

TEST_F(InvitationDialog, ShowsTheSenderAndChangesNothingUntilAccepted) {
  // The stake chosen before the message, compared again after it arrives and after the refusal; an
  // invitation for 2000 must not leak into it.
  const int stake = gm().payoutCoins;
  privateMessage("P7", "INVITE_TO_PLAY_PRIVATE;Anna;2000;01234567");
  auto* dialog = friends::ChatServiceListener::Instance(device);
  ASSERT_TRUE(dialog && dialog->showing());
  EXPECT_EQ(dialog->text->text, "Anna invites you to a private room.");
  EXPECT_EQ(dialog->senderID, "P7") << "the chat sender, not a field of the message";
  EXPECT_EQ(dialog->roomName, "01234567");
  EXPECT_EQ(gm().payoutCoins, stake);
  // A flood: the next ones are dropped while this one is open; so is one's own echo.
  privateMessage("P8", "INVITE_TO_PLAY_PRIVATE;Bob;500;76543210");
  EXPECT_EQ(dialog->senderID, "P7");
  // Closing the dialog first matters for the next step: with nothing open, the message from ME can
  // only be dropped because of its sender.
  press(Ref<Button>(device.scene().find("InvitationReject")->get<Button>()));
  EXPECT_FALSE(dialog->showing());
  privateMessage("ME", "INVITE_TO_PLAY_PRIVATE;Me;500;76543210");
  EXPECT_FALSE(dialog->showing());
  EXPECT_EQ(gm().payoutCoins, stake);
  EXPECT_EQ(gm().type, MyGameType::TwoPlayer);
}

// The stake of 10000 is above the 5000 coins given in SetUp, so accepting has to end in the
// message and not in a search.
TEST_F(InvitationDialog, AcceptingLeavesTheRoomFirstThenWithTooFewCoinsShowsTheMessage) {
  privateMessage("P7", "INVITE_TO_PLAY_PRIVATE;Anna;10000;01234567");
  press(Ref<Button>(device.scene().find("InvitationAccept")->get<Button>()));
  frames(2);
  EXPECT_TRUE(room->left) << "still in a room: left first";
  // The menu's message dialog when there is a menu, else the invitation's own.
  auto messageShown = [&] {
    return shown(device.scene().find("InvitationMessageDialog")) || shown(gm().dialog.get());
  };
  // Pins the order: no message while the old room is still being left, and it appears only after
  // readyRoom.
  EXPECT_FALSE(messageShown());
  readyRoom();
  frames(2);
  EXPECT_TRUE(messageShown());
  EXPECT_FALSE(online()->matchmaking());
}

TEST_F(InvitationDialog, WithRequestsOffNothingShows) {
  // The value 1 switches the requests off, the reverse of what the key's name suggests.
  device.prefs().setInt(PrefsKeys::EnablePrivateRoomRequests, 1);
  privateMessage("P7", "INVITE_TO_PLAY_PRIVATE;Anna;500;01234567");
  EXPECT_FALSE(friends::ChatServiceListener::Instance(device)->showing());
}

using FriendRequestDialog = FriendsTest;

// Requests that come while one is open wait, one per requester, and each answer is for the
// request it was shown with.
TEST_F(FriendRequestDialog, TheNextRequestWaitsAndEachAnswerIsForItsOwn) {
  backend->addPlayer("P7");
  backend->addPlayer("P8");
  auto* requests = friends::FriendRequestDialog::Instance(device);
  ASSERT_TRUE(requests);
  {
    // Four calls leave two requests. P7 is shown at once and P8 waits; the second P8 repeats a
    // waiting request and the second P7 repeats the one on screen, so both are dropped.
    DeviceScope scope(device);
    requests->showInvitationDialog("Anna", "P7");
    requests->showInvitationDialog("Bob", "P8");
    requests->showInvitationDialog("Bob", "P8");
    requests->showInvitationDialog("Anna", "P7");
  }
  EXPECT_EQ(requests->text->text, "Anna wants to add you to Friends");
  press(Ref<Button>(device.scene().find("FriendRequestAccept")->get<Button>()));
  frames(2);
  EXPECT_TRUE(shown(requests->dialog)) << "Bob's request follows";
  EXPECT_EQ(requests->text->text, "Bob wants to add you to Friends");
  // P8 called after P7 did, so a dialog that remembered only the latest requester would have added
  // P8 here.
  EXPECT_EQ(backend->store().find("ME")->friends, std::vector<std::string>{"P7"});
  press(Ref<Button>(device.scene().find("FriendRequestReject")->get<Button>()));
  frames(1);
  // A repeated request kept in the queue would open a third dialog at this point.
  EXPECT_FALSE(shown(requests->dialog)) << "each requester once";
  EXPECT_EQ(backend->store().find("ME")->friends, std::vector<std::string>{"P7"});
}

}  // namespace
}  // namespace zx::testing
