#pragma once
// The picture and sound catalogue: each art file adds its entries by name. Entries are recipes;
// nothing is painted or synthesised until a renderer or a mixer asks for it.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/scenes/art/canvas.h"

namespace zx::art {

struct PictureSpec {
  int width = 64, height = 64;
  std::function<void(Canvas&)> paint;
};
using PictureBook = std::map<std::string, PictureSpec, std::less<>>;

struct SoundSpec {
  float seconds = 0.2f;
  std::function<void(int rate, std::vector<int16_t>& out)> synth;
};
using SoundBook = std::map<std::string, SoundSpec, std::less<>>;

void addMatchFindingArt(PictureBook& book);  // match_finding.cpp: table, empty seat, code plate
void addBoardArt(PictureBook& book);   // board.cpp: the match board and the offline board's pieces
void addPawnArt(PictureBook& book);    // pawns.cpp
void addDiceArt(PictureBook& book);    // dice.cpp
void addAvatarArt(PictureBook& book);  // avatars.cpp: frames, the built-in avatars, badges, crown
void addEmojiArt(PictureBook& book);   // emoji.cpp
void addUiArt(PictureBook& book);      // ui.cpp: buttons, panels, dialogs, icons
void addBackgroundArt(PictureBook& book);  // backgrounds.cpp: screen backgrounds and the title
void addMarkArt(
    PictureBook& book);           // marks.cpp: colour letters, count badge, banner plates, sparks
void addSounds(SoundBook& book);  // sounds.cpp
void addMenuArt(PictureBook& book);     // menu_art.cpp: menu, table cards, settings, profile
void addEconomyArt(PictureBook& book);  // economy_art.cpp: wheel, shop, chat window, adverts
void addFriendsArt(PictureBook& book);  // friends.cpp: the friends window and its dialogs' icons

const PictureBook& pictureBook();
const SoundBook& soundBook();

}  // namespace zx::art
