// The friends window, its entries and the friend-request and invitation dialogs' icons.
#include "game/scenes/art/catalogue.h"
#include "game/scenes/art/palette.h"

namespace zx::art {

namespace {

using namespace palette;

// A head and shoulders in `colour`, centred at (cx, cy) in a picture of size s.
void person(Canvas& cv, float cx, float cy, float s, Rgba colour) {
  // s is the figure's size, which callers scale down from the picture's. The head ends 0.01s below
  // cy and the shoulders start at 0.04s, so a thin gap parts them: about 4 pixels for
  // friendRequest, where s = 128.
  cv.circle({cx, cy - s * 0.16f}, s * 0.17f, Paint::solid(colour));
  cv.ellipse({cx, cy + s * 0.24f}, s * 0.3f, s * 0.2f, Paint::solid(colour));
}

// The common backdrop, to be painted before the picture's own figures since its disc would cover
// them. It takes its size from the width alone and so expects a square canvas.
void badge(Canvas& cv, Rgba top, Rgba bottom) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  cv.circle({c, c + s * 0.03f}, c - 2, Paint::solid(shadow));
  cv.circle({c, c}, c - 4, Paint::vertical(0, top, s, bottom));
  cv.ring({c, c}, c - 5, s * 0.035f, Paint::solid(withAlpha(white, 0.7f)));
}

void friendRequest(Canvas& cv) {
  const float s = static_cast<float>(cv.width());
  badge(cv, hex(0x4DD07A), hex(0x1F8A45));
  // Smaller and left of centre, which leaves the upper right for the plus.
  person(cv, s * 0.44f, s * 0.5f, s * 0.8f, white);
  // The plus of "add".
  cv.roundRect(s * 0.66f, s * 0.26f, s * 0.84f, s * 0.32f, s * 0.02f, Paint::solid(gold));
  cv.roundRect(s * 0.72f, s * 0.2f, s * 0.78f, s * 0.38f, s * 0.02f, Paint::solid(gold));
}

void privateInvitation(Canvas& cv) {
  const float s = static_cast<float>(cv.width());
  badge(cv, hex(0xFFCF4D), hex(0xE08A00));
  // An envelope.
  cv.roundRect(s * 0.22f, s * 0.32f, s * 0.78f, s * 0.7f, s * 0.04f, Paint::solid(white));
  // The flap is a triangle in another colour over the white body; the star then covers its tip at
  // 0.54s.
  cv.polygon({{s * 0.22f, s * 0.34f}, {s * 0.5f, s * 0.54f}, {s * 0.78f, s * 0.34f}},
             Paint::solid(line));
  cv.star({s * 0.5f, s * 0.55f}, s * 0.1f, s * 0.045f, 5, Paint::solid(cherry));
}

void friendsPanel(Canvas& cv) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  // The panel ends 8 pixels above its shadow (h - 10 against h - 2). These margins are fixed
  // pixels, so they don't scale with the canvas.
  cv.roundRect(6, 14, w - 6, h - 2, 50, Paint::solid(withAlpha(hex(0), 0.35f)), 10);
  cv.roundRect(6, 6, w - 6, h - 10, 50, Paint::vertical(0, hex(0x2A3A85), h, hex(0x121A44)));
  cv.roundRectRing(6, 6, w - 6, h - 10, 50, 6, Paint::solid(hex(0x4D9BFF)));
  // The title band.
  cv.roundRect(40, 30, w - 40, 150, 36, Paint::vertical(30, hex(0x4D9BFF), 150, hex(0x2F6BDB)));
}

void friendEntry(Canvas& cv) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  cv.roundRect(4, 6, w - 4, h - 2, 30, Paint::solid(withAlpha(hex(0), 0.3f)), 4);
  cv.roundRect(4, 4, w - 4, h - 6, 30, Paint::vertical(0, hex(0x3A4B9E), h, hex(0x28357A)));
  cv.roundRectRing(4, 4, w - 4, h - 6, 30, 3, Paint::solid(withAlpha(white, 0.18f)));
}

// White, so that the entry tints it by status.
void statusDot(Canvas& cv) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  cv.circle({c, c}, c - 2, Paint::solid(white));
  cv.ring({c, c}, c - 3, s * 0.1f, Paint::solid(withAlpha(hex(0), 0.25f)));
}

void friendsButtonIcon(Canvas& cv) {
  const float s = static_cast<float>(cv.width());
  badge(cv, hex(0x6FB6FF), hex(0x2F6BDB));
  // The fainter figure goes first so that the front one overlaps it.
  person(cv, s * 0.62f, s * 0.52f, s * 0.6f, withAlpha(white, 0.7f));
  person(cv, s * 0.42f, s * 0.54f, s * 0.75f, white);
}

void searchIcon(Canvas& cv) {
  const float s = static_cast<float>(cv.width());
  cv.ring({s * 0.42f, s * 0.42f}, s * 0.26f, s * 0.08f, Paint::solid(hex(0x8C8C8C)));
  // The handle starts 0.28s from the ring's centre, close to its 0.26s radius, so the two join.
  cv.capsule({s * 0.62f, s * 0.62f}, {s * 0.84f, s * 0.84f}, s * 0.06f,
             Paint::solid(hex(0x8C8C8C)));
}

}  // namespace

// The sizes given here are what the painters read back through cv.width() and cv.height().
void addFriendsArt(PictureBook& book) {
  book["friend_request"] = {160, 160, friendRequest};
  book["private_invitation"] = {160, 160, privateInvitation};
  book["friends_panel"] = {980, 1500, friendsPanel};
  book["friend_entry"] = {900, 170, friendEntry};
  book["status_dot"] = {48, 48, statusDot};
  book["friends_button"] = {160, 160, friendsButtonIcon};
  book["search_icon"] = {64, 64, searchIcon};
}

}  // namespace zx::art
