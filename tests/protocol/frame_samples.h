/*
 * Supplies ready-made messages for both protocols, one list for each direction, as values of the
 * codec's own variant types. The codec tests encode them for round trips and then cut or alter the
 * resulting bytes. A message kind left out of these lists is passed over by those tests without
 * any failure.
 */
#pragma once
// One sample of every frame kind, for round-trip and malformed-input tests.

#include <vector>

#include "protocol/chat_codec.h"
#include "protocol/room_codec.h"

namespace zx::protocol::testing {

// `inline` lets several test sources include this header without defining the function twice.
inline std::vector<room::ClientMessage> roomClientSamples() {
  using namespace room;
  // `RaiseEvent` appears with a text, a number and no content, because each kind is written
  // differently. `SetFlags` leaves one flag unset to cover the optional bool. Property keys are
  // listed in rising order, the only order the decoder accepts.
  return {Connect{"app", "1.4", "P1", "P1", "tok.en"},
          JoinLobby{},
          JoinRandom{{{"m", "ClassicTwoPlayer500"}}},
          Create{"", 4, {{"bt", "1,2;2.0"}, {"m", "k"}}, {"m", "v"}, true, false},
          Join{"01234567"},
          Leave{},
          SetProperties{{{"pc", "1000"}}},
          SetFlags{false, std::nullopt},
          RaiseEvent{50, std::string("6;1")},
          RaiseEvent{172, std::int32_t{-3}},
          RaiseEvent{174, std::monostate{}},
          JoinOrCreate{{{"m", "k"}}, 2, {{"fp", "1"}, {"m", "k"}}, {"m", "v"}},
          Rejoin{"r1", 2}};
}

inline std::vector<room::ServerMessage> roomServerSamples() {
  using namespace room;
  // Named first because the nested lists are hard to read inside `Joined`, which is its one user.
  RoomState st{"r1", {{"m", "x"}}, {"m"}, 4, true, true, {{1, "A"}, {2, "B"}}, 1, 2};
  return {Connected{"P1"},
          LobbyJoined{},
          RoomListUpdate{true,
                         {RoomInfo{"r1", {{"m", "x"}}, 1, 4, true, true, false},
                          RoomInfo{"r2", {}, 0, 2, false, true, true}}},
          JoinRandomFailed{Errc::NoMatch, "none"},
          Created{"r1"},
          CreateFailed{Errc::NameTaken, "taken"},
          Joined{st},
          JoinFailed{Errc::RoomFull, "full"},
          MemberEntered{{3, "C"}},
          MemberLeft{2},
          HostChanged{3},
          PropertiesChanged{{{"a", "b"}}},
          FlagsChanged{false, false},
          Left{},
          Event{51, std::string("3;1;6"), 2},
          Error{Errc::BadToken, "bad", true},
          SeatHeld{"r1", 2, 57},
          Redirect{"ws://127.0.0.3:7350"}};
}

// The private message holds several ';' characters: to the codec they are plain text and must come
// back unchanged.
inline std::vector<chat::ClientMessage> chatClientSamples() {
  using namespace chat;
  return {Connect{"chat", "1.4", "P1", "P1", "t"},
          Subscribe{{"invitationsChannel"}},
          SetStatus{Status::Playing, true, "in a match"},
          SendPrivate{"P2", "INVITE_TO_PLAY_PRIVATE;me;500;01234567"},
          AddFriends{{"P2", "P3"}},
          RemoveFriends{{"P3"}}};
}

inline std::vector<chat::ServerMessage> chatServerSamples() {
  using namespace chat;
  return {Connected{"P1"}, Subscribed{{"invitationsChannel"}}, PrivateMessage{"P1", "hi", "P1:P2"},
          StatusUpdate{"P2", Status::Online, false, ""}, Error{Errc::BadToken, "bad", true}};
}

}  // namespace zx::protocol::testing
