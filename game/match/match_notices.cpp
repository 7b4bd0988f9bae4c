/*
 * Shows the turn banner and the short notices, and builds their wording. The banner stays until
 * the next turn replaces its text or hideAll hides it, while a notice hides itself after
 * noticeSeconds. The text functions hold no state: they take names, with flags for whether the
 * local player is meant, and return the sentence.
 */
#include "game/match/match_notices.h"

namespace zx {

void MatchNotices::showTurn(const std::string& text, Color colour) {
  if (!banner || !bannerText) return;
  bannerText->text = text;
  bannerText->color = colour;
  banner->setActive(true);
}

void MatchNotices::notify(const std::string& text, Color colour) {
  // Recorded before the widget check, so lastNotice() gives the text even where no notice widget
  // is set.
  last_ = text;
  if (!notice || !noticeText) return;
  noticeText->text = text;
  noticeText->color = colour;
  notice->setActive(true);
  // Without this cancel the timer of an earlier notice would hide the new one too soon.
  hide_.cancel();
  hide_ = after(noticeSeconds, [this] { notice->setActive(false); });
}

void MatchNotices::hideAll() {
  hide_.cancel();
  if (banner) banner->setActive(false);
  if (notice) notice->setActive(false);
}

namespace notice_text {

std::string turnOf(const std::string& name, bool mine) {
  return mine ? "Your turn" : name + "'s turn";
}
std::string noMove(const std::string& name, bool mine) {
  // The parentheses matter: + binds tighter than ?:, so without them the local player's text would
  // end at "You have".
  return (mine ? std::string("You have") : name + " has") + " no move: the turn passes";
}
std::string thirdSix(const std::string& name, bool mine) {
  return (mine ? std::string("Your") : name + "'s") + " third six: the turn passes";
}
std::string timesUp(const std::string& name, bool mine) {
  return mine ? "Time's up: the turn passes" : "Time's up for " + name;
}
std::string capture(const std::string& mover, bool moverMine, const std::string& victim,
                    bool victimMine, int pawns) {
  const std::string who = moverMine ? "You" : mover;
  const std::string whose = victimMine ? "your" : victim + "'s";
  return who + " captured " + (pawns > 1 ? "two of " + whose + " pawns" : whose + " pawn");
}
std::string home(const std::string& name, bool mine) {
  return (mine ? std::string("Your") : name + "'s") + " pawn reached home";
}
std::string wins(const std::string& name, bool mine) { return mine ? "You win!" : name + " wins!"; }
std::string friendRequest(const std::string& name) {
  return name + " wants to add you to Friends: answer after the match";
}

}  // namespace notice_text

}  // namespace zx
