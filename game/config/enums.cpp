/*
 * Converts the enumerations to their member names and raw event codes back to enumeration values.
 * The name switches have no default branch, so a value that matches no member, which a cast can
 * produce, leaves the switch and gives the empty text after it. The two code readers check a range
 * and then cast, which works because the members of each event enumeration fill one unbroken run
 * of numbers.
 */
#include "game/config/enums.h"

namespace zx {

// The view points at a string literal, so a caller may keep it for the whole run.
std::string_view toString(AdLocation v) {
  switch (v) {
    case AdLocation::GameStart:
      return "GameStart";
    case AdLocation::GameOver:
      return "GameOver";
    case AdLocation::LevelComplete:
      return "LevelComplete";
    case AdLocation::Pause:
      return "Pause";
    case AdLocation::FacebookFriends:
      return "FacebookFriends";
    case AdLocation::GameFinishWindow:
      return "GameFinishWindow";
    case AdLocation::StoreWindow:
      return "StoreWindow";
    case AdLocation::GamePropertiesWindow:
      return "GamePropertiesWindow";
  }
  return "";
}

std::string_view toString(MyGameType v) {
  switch (v) {
    case MyGameType::TwoPlayer:
      return "TwoPlayer";
    case MyGameType::FourPlayer:
      return "FourPlayer";
    case MyGameType::Private:
      return "Private";
  }
  return "";
}

std::string_view toString(MyGameMode v) {
  switch (v) {
    case MyGameMode::Classic:
      return "Classic";
    case MyGameMode::Master:
      return "Master";
    case MyGameMode::Quick:
      return "Quick";
  }
  return "";
}

std::string_view toString(EnumRoom v) {
  switch (v) {
    case EnumRoom::ReadyToPlay:
      return "ReadyToPlay";
    case EnumRoom::BeginPrivateGame:
      return "BeginPrivateGame";
    case EnumRoom::NextPlayerTurn:
      return "NextPlayerTurn";
    case EnumRoom::StartWithBots:
      return "StartWithBots";
    case EnumRoom::StartGame:
      return "StartGame";
    case EnumRoom::SendChatMessage:
      return "SendChatMessage";
    case EnumRoom::SendChatEmojiMessage:
      return "SendChatEmojiMessage";
    case EnumRoom::AddFriend:
      return "AddFriend";
    case EnumRoom::FinishedGame:
      return "FinishedGame";
  }
  return "";
}

std::string_view toString(EnumGame v) {
  switch (v) {
    case EnumGame::DiceRoll:
      return "DiceRoll";
    case EnumGame::PawnMove:
      return "PawnMove";
    case EnumGame::PawnRemove:
      return "PawnRemove";
  }
  return "";
}

// The bounds are the lowest and highest values, not the first and last declared. 175 gives
// SendChatMessage, 180 gives nullopt. A new member beyond the bounds needs them widened.
std::optional<EnumRoom> enumRoomFromCode(int code) {
  if (code < 171 || code > 179) return std::nullopt;
  return static_cast<EnumRoom>(code);
}

std::optional<EnumGame> enumGameFromCode(int code) {
  if (code < 50 || code > 52) return std::nullopt;
  return static_cast<EnumGame>(code);
}

}  // namespace zx
