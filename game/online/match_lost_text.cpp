/*
 * Joins three parts into the message for a lost match: how the connection ended, what the balance
 * says about the stake and a prize, and a fixed closing sentence.
 */
#include "game/online/match_lost_text.h"

#include "game/config/coin_text.h"

namespace zx::online {

namespace {
std::string howItEnded(const MatchLoss& loss) {
  return loss.closedByServer
             ? "The game server closed the connection, so this match has ended for you."
             : "The connection to the game server was lost and your seat could not be taken back "
               "in time, so this match has ended for you.";
}

std::string whatWasBooked(const MatchLoss& loss, std::optional<int64_t> coinsNow) {
  const std::string stake = "the stake of " + coinText(loss.stake) + " coins";
  if (!coinsNow)
    return "The server could not say what it booked: " + stake +
           " stays paid, and a prize paid by the places it saw will show in your coins after "
           "the next login.";
  const std::string balance = "Your balance on the server is " + coinText(*coinsNow) + " coins";
  // Without the balance after the stake there is nothing to compare with, so the text says nothing
  // about a prize.
  if (loss.coinsAfterStake < 0) return balance + ".";
  // With 1500 after the stake, a balance of 2500 now gives 1000, told as a prize; 1500 gives 0,
  // told as no prize; 1200 gives -300, and only the balance is told.
  const int64_t gained = *coinsNow - loss.coinsAfterStake;
  if (gained > 0)
    return balance + ", " + coinText(gained) + " more than after " + stake +
           ": a prize paid by the places the server saw.";
  if (gained == 0) return balance + ": " + stake + " stays paid, and no prize was booked.";
  return balance + ".";
}
}  // namespace

std::string matchLostText(const MatchLoss& loss, std::optional<int64_t> coinsNow) {
  return howItEnded(loss) + " " + whatWasBooked(loss, coinsNow) + " The game now logs in again.";
}

}  // namespace zx::online
