#pragma once
// The small enumerations shared by the match, matchmaking and the menus. All are 32-bit on the
// wire and in storage; the name functions give the member name, which matchmaking puts into room
// properties ("TwoPlayer", "Classic", ...).

#include <cstdint>
#include <optional>
#include <string_view>

namespace zx {

// Advert placements; declared for completeness, no operation takes one.
enum class AdLocation : int32_t {
  GameStart = 0,
  GameOver = 1,
  LevelComplete = 2,
  Pause = 3,
  FacebookFriends = 4,
  GameFinishWindow = 5,
  StoreWindow = 6,
  GamePropertiesWindow = 7,
};

// Kind of online table.
enum class MyGameType : int32_t { TwoPlayer = 0, FourPlayer = 1, Private = 2 };

// Rule variant of a match.
enum class MyGameMode : int32_t { Classic = 0, Master = 1, Quick = 2 };

// Room-level event codes. ReadyToPlay is declared first on purpose; only the values travel.
enum class EnumRoom : int32_t {
  ReadyToPlay = 179,
  BeginPrivateGame = 171,
  NextPlayerTurn = 172,
  StartWithBots = 173,
  StartGame = 174,
  SendChatMessage = 175,
  SendChatEmojiMessage = 176,
  AddFriend = 177,
  FinishedGame = 178,
};

// In-match event codes.
enum class EnumGame : int32_t { DiceRoll = 50, PawnMove = 51, PawnRemove = 52 };

// Member names; an out-of-range value gives "".
std::string_view toString(AdLocation v);
std::string_view toString(MyGameType v);
std::string_view toString(MyGameMode v);
std::string_view toString(EnumRoom v);
std::string_view toString(EnumGame v);

// Event codes read from the network: nullopt for a code that is not a member.
std::optional<EnumRoom> enumRoomFromCode(int code);
std::optional<EnumGame> enumGameFromCode(int code);

template <class E>
constexpr int32_t toInt(E v) {
  return static_cast<int32_t>(v);
}

}  // namespace zx
