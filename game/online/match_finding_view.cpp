/*
 * Redraws the match-finding screen every frame from the controller's progress. onUpdate() takes
 * one snapshot and passes it to the drawing steps, so title, status, countdown and bubble agree
 * within a frame. What a snapshot can't tell is kept here between frames: how long the table has
 * been short, where the current countdown began, how long the share notice stays, and which room's
 * bubble was dismissed. The share notice also needs shareNoticeShown() to be called after its text
 * is written, as that starts its time.
 */
#include "game/online/match_finding_view.h"

#include <algorithm>
#include <cmath>

#include "game/config/coin_text.h"
#include "game/config/enums.h"
#include "game/session/game_manager.h"

namespace zx::online {

namespace {

// Runs every frame, so it writes only when the text differs.
void setText(const Ref<Text>& t, const std::string& value) {
  if (t && t->text != value) t->text = value;
}

// Compares the object's own flag, not its visibility through its parents, since the own flag is
// what setActive() changes.
void setActive(const Ref<SceneObject>& o, bool on) {
  if (o && o->activeSelf() != on) o->setActive(on);
}

// A full public table starts within moments on every device, whether or not it is the host that
// raises the start: all of them say so, and none counts down to bots any more.
bool startingSoon(const MatchFindingProgress& p) {
  // A public table with 4 of 4 seated is starting; a private one with 4 of 4 is not until the
  // start is pending, because its creator presses the button. The check on `required` keeps an
  // unprepared table, 0 of 0, from counting as full.
  return p.starting || (!p.privateRoom && p.required > 0 && p.seated >= p.required);
}

// The own seat is counted even before `seated` includes it, so the text begins at "1 of 4 seated",
// not 0.
std::string seatsText(const MatchFindingProgress& p) {
  return std::to_string(std::max(p.seated, 1)) + " of " + std::to_string(p.required) + " seated";
}

}  // namespace

// Forgets the previous search's wait and ring, then draws once with no time passed so that old
// texts don't show until the next frame.
void MatchFindingView::onEnable() {
  waited_ = 0;
  countdownFrom_ = -1;
  onUpdate(0);
}

void MatchFindingView::onUpdate(float dt) {
  // showLongWait() and showBubble() use the controller without checking it and rely on this
  // return.
  if (!controller) return;
  const MatchFindingProgress p = controller->progress();
  showTable(p);
  showStatus(p);
  showCountdown(p);
  showLongWait(p, dt);
  placeCancelButtons();
  expireShareNotice(dt);
  showBubble(p);
}

void MatchFindingView::onApplicationPause(bool paused) {
  if (controller) controller->OnApplicationPause(paused);
}

void MatchFindingView::shareNoticeShown() {
  if (!controller || !controller->shareNotice) return;
  Text& notice = *controller->shareNotice;
  noticeLeft_ = notice.text.empty() ? 0 : ShareNoticeSeconds;
  notice.object().setActive(!notice.text.empty());
}

void MatchFindingView::showTable(const MatchFindingProgress& p) {
  const auto& gm = GameManager::Instance();
  setText(title, p.privateRoom ? "PRIVATE ROOM" : "FINDING PLAYERS");
  std::string table =
      p.privateRoom ? std::string("Private table") : std::string(toString(gm.mode)) + " table";
  if (!p.privateRoom) table += ", " + std::to_string(gm.requiredPlayers) + " players";
  setText(tableText, table + ", stake " + coinText(gm.payoutCoins));
}

// The first matching case wins, so the order matters. "Everyone is here" is reached by full
// private tables only, as startingSoon() has taken the public ones. A running bot wait goes before
// the room texts. Comparing with exactly 0 works because progress() clamps a due wait to 0.
// Seconds are rounded up, so 11.2 reads as 12.
void MatchFindingView::showStatus(const MatchFindingProgress& p) {
  if (startingSoon(p))
    status_ = "The match is starting...";
  else if (p.required > 0 && p.seated >= p.required)
    status_ = "Everyone is here";
  else if (p.secondsUntilBots > 0)
    status_ = "Bots join in " + std::to_string(static_cast<int>(std::ceil(p.secondsUntilBots))) +
              " s, " + seatsText(p);
  else if (p.secondsUntilBots == 0)
    status_ = "Bots are taking their seats...";
  else if (p.privateRoom && p.roomCode.empty() && !GameManager::Instance().JoinedByID)
    status_ = "Creating your room...";
  else if (p.privateRoom && !GameManager::Instance().JoinedByID)
    status_ = p.seated >= 2 ? "Press START when your friends are in"
                            : "Waiting for friends, " + seatsText(p);
  else if (p.privateRoom)
    status_ = "Waiting for the host to start";
  else if (!p.inRoom)
    status_ = "Looking for a table...";
  else
    status_ = "Waiting for players, " + seatsText(p);
  setText(statusText, status_);
}

void MatchFindingView::showCountdown(const MatchFindingProgress& p) {
  const bool running = p.botsAt >= 0 && p.secondsUntilBots >= 0 && !startingSoon(p);
  setActive(countdown, running);
  if (!running) {
    countdownSeconds_ = -1;
    // Forgetting the start makes the next wait measure its ring afresh.
    countdownFrom_ = -1;
    return;
  }
  // A restarted wait (someone joined) measures the ring from its own start.
  if (p.botsAt != countdownFrom_) {
    countdownFrom_ = p.botsAt;
    // The time left when a wait is first seen counts as the full ring: first seen at 20 s, it
    // stands at a quarter with 5 s left. The small minimum avoids dividing by zero when the wait
    // is already due.
    countdownLength_ = std::max(p.secondsUntilBots, 0.001);
  }
  countdownSeconds_ = static_cast<int>(std::ceil(p.secondsUntilBots));
  if (countdownRing)
    countdownRing->fillAmount =
        static_cast<float>(std::clamp(p.secondsUntilBots / countdownLength_, 0.0, 1.0));
  setText(countdownText, std::to_string(countdownSeconds_));
}

void MatchFindingView::showLongWait(const MatchFindingProgress& p, float dt) {
  const bool stillShort = p.required > 0 && p.seated < p.required && !startingSoon(p);
  // An arrival that leaves the table short doesn't restart this time; a full or starting table
  // sets it back to 0, so a later departure begins a new wait.
  waited_ = stillShort ? waited_ + dt : 0;
  setText(longWaitText, p.privateRoom
                            ? "Your friends join with the code. You can also cancel and play a "
                              "public table."
                            : "This takes longer than usual. Keep waiting, or cancel and try "
                              "another table.");
  // Reading the object's own flag limits the calls to changes. If the controller declines to show
  // the message, the flag stays off and the next frame asks again.
  const bool shown = controller->longTimeMessage && controller->longTimeMessage->activeSelf();
  if (stillShort && waited_ >= LongWaitAfter && !shown)
    controller->showLongTimeMessage();
  else if (!stillShort && shown)
    controller->hideLongTimeMessage();
}

// The cancel buttons stand beside the start button when it shows, else in the middle; the start
// button is dimmed while it cannot be pressed.
void MatchFindingView::placeCancelButtons() {
  const float x = startButton && startButton->activeSelf() ? cancelBesideStartX : 0;
  if (auto* start = startButton ? startButton->get<Button>() : nullptr)
    if (auto* image = startButton->get<Image>()) image->tint.a = start->interactable ? 1.f : 0.45f;
  for (auto& b : cancelButtons)
    if (b && b->position().x != x) b->setPosition({x, b->position().y});
}

void MatchFindingView::expireShareNotice(float dt) {
  if (!controller || !controller->shareNotice) return;
  noticeLeft_ -= dt;
  // An emptied text hides the notice before its time is up, which is how the controller's reset()
  // removes it.
  if (noticeLeft_ <= 0 || controller->shareNotice->text.empty())
    controller->shareNotice->object().setActive(false);
}

// The creator of a private room is told to share its code until the bubble's hide animation
// starts (the share button plays it) or a friend is in; a new room brings it back.
void MatchFindingView::showBubble(const MatchFindingProgress& p) {
  SceneObject* bubble = controller->messageBubble.get();
  if (!bubble) return;
  auto* animator = bubble->get<Animator>();
  // Remembers the room whose bubble was dismissed. While the code stays the same `wanted` is
  // false, so the bubble goes in this same frame and stays away even if a friend joins and leaves.
  if (bubble->activeSelf() && animator && animator->currentState() == HideBubbleState)
    bubbleCode_ = p.roomCode;
  const bool creator = p.privateRoom && !GameManager::Instance().JoinedByID;
  const bool wanted = creator && !p.roomCode.empty() && p.seated < 2 && bubbleCode_ != p.roomCode;
  // Returning when nothing changes lets the show animation start once per appearance instead of
  // every frame.
  if (bubble->activeSelf() == wanted) return;
  bubble->setActive(wanted);
  if (wanted && animator) animator->play(ShowBubbleState);
}

}  // namespace zx::online
