/*
 * Checks that an oversized room list is refused whole by encodeFrame and appendFrame, and that
 * splitRoomList cuts one into messages that fit. bigRoom sets the encoded size through its values
 * and names rooms by index, so their order can be followed. Each message of a split is encoded and
 * decoded again, which tests the limits on real frames.
 */
#include <gtest/gtest.h>

#include <string>

#include "protocol/room_codec.h"

namespace zx::protocol::room {
namespace {

using Bytes = std::vector<std::uint8_t>;

RoomInfo bigRoom(int i, std::size_t valueBytes) {
  RoomInfo r{"room" + std::to_string(i), {}, 1, 4, true, true, false};
  for (int k = 0; k < 15; ++k) r.listed["k" + std::to_string(k)] = std::string(valueBytes, 'v');
  return r;
}

std::vector<RoomInfo> bigRooms(int n, std::size_t valueBytes) {
  std::vector<RoomInfo> rooms;
  for (int i = 0; i < n; ++i) rooms.push_back(bigRoom(i, valueBytes));
  return rooms;
}

TEST(RoomListEncoding, AMessageOverTheFrameCeilingIsNotWritten) {
  // 20 rooms of 15 x 4000-byte values: about 1.2 MB, over the 1 MiB ceiling.
  const ServerMessage list = RoomListUpdate{true, bigRooms(20, 4000)};
  EXPECT_TRUE(encodeFrame(list).empty());
  Bytes out = encodeFrame(ServerMessage{Left{}});
  const Bytes before = out;
  EXPECT_FALSE(appendFrame(out, list));
  EXPECT_EQ(out, before) << "the frames already in the buffer stay whole";
  EXPECT_TRUE(appendFrame(out, ServerMessage{Left{}}));
}

struct SplitCase {
  const char* what;
  bool reset;
  int rooms;
  std::size_t valueBytes;
  std::size_t maxRooms;
  std::size_t maxFrameBytes;
  std::size_t expectedMessages;
};

TEST(RoomListEncoding, SplitKeepsEveryFrameUnderItsLimitsAndTheRoomsInOrder) {
  // A room of 15 values of 4000 bytes takes about 60 kB, so 17 fit in 1 MiB and 40 need three
  // messages. With 100-byte values a room is just over 1500 bytes, two fit in 4000, and ten need
  // five.
  const std::vector<SplitCase> cases = {
      {"by size, at the real ceiling", true, 40, 4000, 256, kMaxFrameSize, 3},
      {"by size, a lower limit", true, 10, 100, 256, 4000, 5},
      {"by count", false, 10, 1, 3, kMaxFrameSize, 4},
      {"reset with no rooms is one empty list", true, 0, 0, 256, kMaxFrameSize, 1},
      {"no rooms and no reset is nothing", false, 0, 0, 256, kMaxFrameSize, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto parts =
        splitRoomList(c.reset, bigRooms(c.rooms, c.valueBytes), c.maxRooms, c.maxFrameBytes);
    EXPECT_EQ(parts.size(), c.expectedMessages);
    // Runs on across the messages, so a lost, repeated or swapped room shows up as a wrong name.
    int next = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i].reset, c.reset && i == 0) << "only the first message resets";
      EXPECT_LE(parts[i].rooms.size(), c.maxRooms);
      const Bytes frame = encodeFrame(ServerMessage{parts[i]});
      ASSERT_FALSE(frame.empty());
      // The limit does not count 4 bytes of the written frame.
      EXPECT_LE(frame.size() - 4, c.maxFrameBytes);
      std::vector<ServerMessage> decoded;
      ASSERT_FALSE(decodeServerFrames(frame, decoded));
      for (const auto& r : std::get<RoomListUpdate>(decoded.at(0)).rooms)
        EXPECT_EQ(r.name, "room" + std::to_string(next++));
    }
    EXPECT_EQ(next, c.rooms) << "no room lost";
  }
}

TEST(RoomListEncoding, ARoomTooLargeForAnyFrameIsLeftOut) {
  // The middle room holds 15 * 1000 bytes against a limit of 2000, so no message can carry it.
  std::vector<RoomInfo> rooms = {bigRoom(0, 10), bigRoom(1, 1000), bigRoom(2, 10)};
  const auto parts = splitRoomList(true, rooms, 256, 2000);
  ASSERT_EQ(parts.size(), 1u);
  ASSERT_EQ(parts[0].rooms.size(), 2u);
  EXPECT_EQ(parts[0].rooms[1].name, "room2");
}

}  // namespace
}  // namespace zx::protocol::room
