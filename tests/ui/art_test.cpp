// The art catalogue: every picture paints something, every sound makes a sound, and every
// picture the screens draw is one the catalogue knows (no placeholder on any screen).
#include "game/scenes/art/art.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/scenes/art/art_sets.h"
#include "game/scenes/art/catalogue.h"
#include "tests/ui/ui_fixture.h"

namespace zx::art {
namespace {

TEST(ArtCatalogue, EveryPicturePaintsAtItsSizeAndTheSetsAreComplete) {
  for (const auto& [name, spec] : pictureBook()) {
    // Each picture is fetched by its catalogue name, the same lookup the screens can use, so a
    // spec whose painted size differs fails here. With the width equal, the pixel count below also
    // fixes the height.
    const PictureRef p = picture(name);
    ASSERT_EQ(p->width(), spec.width) << name;
    const auto& px = p->pixels();
    ASSERT_EQ(px.size(), static_cast<size_t>(spec.width) * spec.height) << name;
    size_t visible = 0;
    // The low byte is alpha. Pixels at 8 or less count as invisible, and more than a fiftieth must
    // remain: a 100 x 100 picture needs at least 201.
    for (uint32_t v : px) visible += (v & 0xffu) > 8 ? 1 : 0;
    if (name != "square") {
      EXPECT_GT(visible, px.size() / 50) << name << " is (nearly) empty";
    }
  }
  for (int i = 0; i < kAvatarCount; ++i) EXPECT_TRUE(pictureBook().count(avatarName(i))) << i;
  for (int e = 0; e < kEmojiPacks * kEmojiPerPack; ++e)
    EXPECT_TRUE(pictureBook().count(emojiName(e))) << e;
  EXPECT_GE(kAvatarCount, 12);
  // Distinct: no two avatars (nor two emoji) paint the same pixels.
  for (int i = 0; i < kAvatarCount; ++i)
    for (int j = i + 1; j < kAvatarCount; ++j)
      EXPECT_NE(picture(avatarName(i))->pixels(), picture(avatarName(j))->pixels())
          << i << " " << j;
  // Whole pixel buffers are compared, over 1128 pairs, so one differing pixel is enough to pass.
  for (int i = 0; i < 48; ++i)
    for (int j = i + 1; j < 48; ++j)
      EXPECT_NE(picture(emojiName(i))->pixels(), picture(emojiName(j))->pixels()) << i << " " << j;
}

TEST(ArtCatalogue, UnknownNamesGiveAPlaceholderAndSilenceNeverNull) {
  const PictureRef p = picture("no_such_picture");
  ASSERT_NE(p, nullptr);
  // Comparing addresses, not pixels, shows that the second lookup reuses the first placeholder.
  EXPECT_EQ(p.get(), picture("no_such_picture").get()) << "made once";
  ASSERT_NE(sound("no_such_sound"), nullptr);
}

TEST(ArtCatalogue, EverySoundIsAudibleAndEndsQuietly) {
  for (const auto& [name, spec] : soundBook()) {
    const auto& s = sound(name)->samples();
    // Must stop the test on an empty sound, since back() below needs a last sample.
    ASSERT_FALSE(s.empty()) << name;
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
    // About a quarter of the 16-bit full scale of 32767.
    EXPECT_GT(peak, 8000) << name;
    EXPECT_LT(std::abs(static_cast<int>(s.back())), 500) << name << " ends in a click";
  }
  // The loop above checks only sounds the book holds, so a missing one would go unnoticed without
  // this list.
  for (const char* name : {"dice_roll", "pawn_step", "capture", "home", "win", "turn", "warning",
                           "button", "safe_house"})
    EXPECT_TRUE(soundBook().count(name)) << name;
}

// Every picture on every screen comes from the catalogue; the sheet of all of them is kept.
TEST(ArtCatalogue, TheScreensDrawOnlyCataloguedPictures) {
  for (const char* screen : {"Offline_Menu", "Ludo", "GameScene"}) {
    uitest::UiDevice ui;
    ui.open(screen);
    ui.play(3);
    for (const auto& it : ui.list().items())
      if (it.picture) {
        EXPECT_TRUE(pictureBook().count(it.picture->name()))
            << screen << ": " << it.picture->name();
      }
  }
  uitest::UiDevice sheet;
  SceneObject& root = sheet.device().scene().create("Sheet");
  root.setSize({1080, 1920});
  root.add<Image>().tint = Color::rgb(0x5A6275);
  int i = 0;
  for (const auto& [name, spec] : pictureBook()) {
    SceneObject& cell = root.createChild(name);
    const float size = 90;
    // Eleven columns, 98 units apart, filled from the top left: picture 0 sits at (-490, 910),
    // picture 10 at (490, 910), and picture 11 starts the next row at (-490, 812). Nineteen rows,
    // or 209 pictures, fit the sheet's height.
    cell.setPosition({-540 + 50 + (i % 11) * 98.f, 960 - 50 - (i / 11) * 98.f});
    // Scales the longer side to 90 and keeps the proportions: 180 x 60 becomes 90 x 30.
    const float k = size / std::max(spec.width, spec.height);
    cell.setSize({spec.width * k, spec.height * k});
    cell.add<Image>().picture = picture(name);
    ++i;
  }
  sheet.screenshot("art_sheet");
}

}  // namespace
}  // namespace zx::art
