// The pawns a player may move, on both boards and at the smallest and the reference window:
// a ring well clear of the pawn that breathes, on those pawns only.
#include <gtest/gtest.h>

#include <cmath>

#include "game/match/game_gui_controller.h"
#include "game/match/ludo_game_controller.h"
#include "game/match/ludo_pawn_controller.h"
#include "game/offline/game_script.h"
#include "game/session/game_manager.h"
#include "tests/ui/ui_fixture.h"

namespace zx::uitest {
namespace {

struct Window {
  int width, height;
};
constexpr Window kWindows[] = {{540, 960}, {1080, 1920}};

const view::DrawItem* pictureOf(const UiDevice& ui, const SceneObject* o) {
  for (const auto& it : ui.list().items())
    if (it.object == o && it.kind == view::DrawItem::Kind::Picture) return &it;
  return nullptr;
}
// The drawn width in the window's pixels.
float pixelWidth(const UiDevice& ui, const view::DrawItem& it) {
  const Vec2 a = it.world.apply({-it.size.x / 2, 0}), b = it.world.apply({it.size.x / 2, 0});
  return std::hypot(b.x - a.x, b.y - a.y) * ui.mapping().scale();
}

// Each offered pawn's ring: drawn, at least half again the pawn's width and 40 pixels wide, and
// it changes size within a second; `others` show no ring.
void expectUnmistakable(UiDevice& ui,
                        const std::vector<std::pair<SceneObject*, SceneObject*>>& offered,
                        const std::vector<SceneObject*>& othersRings, const std::string& what) {
  for (auto [pawn, ring] : offered) {
    const auto* r = pictureOf(ui, ring);
    const auto* p = pictureOf(ui, pawn);
    ASSERT_NE(r, nullptr) << what << ": " << pawn->name() << " shows its ring";
    ASSERT_NE(p, nullptr) << pawn->name();
    EXPECT_GE(pixelWidth(ui, *r), 1.5f * pixelWidth(ui, *p)) << what << ": " << pawn->name();
    EXPECT_GE(pixelWidth(ui, *r), 40.f) << what << ": " << pawn->name();
  }
  for (auto* ring : othersRings) EXPECT_FALSE(ui.drawn(ring)) << what << ": " << ring->name();
  ASSERT_FALSE(offered.empty());
  const SceneObject* ring = offered[0].second;
  float smallest = 1e9f, largest = 0;
  for (int f = 0; f < 30; ++f) {
    ui.frames(1);
    const float w = pixelWidth(ui, *pictureOf(ui, ring));
    smallest = std::min(smallest, w), largest = std::max(largest, w);
  }
  EXPECT_GE(largest, smallest * 1.1f) << what << ": the ring pulses";
}

TEST(MovablePawns, MatchBoardMarksEveryPawnThatMayLeaveTheYard) {
  for (const Window w : kWindows) {
    UiDevice ui(7, w.width, w.height);
    ui.open("GameScene", 3);
    DeviceScope scope(ui.device());
    auto& gui = *ui.find("GameGUI")->get<GameGUIController>();
    auto& ludo = *ui.find("GameSpecific")->get<LudoGameController>();
    GameManager::Instance().currentPlayer = gui.playerObjects[gui.myIndex];
    // A six with four pawns in the yard: all four may move; the other seats' pawns may not.
    ludo.Unhighlight();
    std::vector<std::pair<SceneObject*, SceneObject*>> offered;
    for (auto* p : ludo.Pawns[0]) {
      p->Highlight(true);
      offered.push_back({&p->object(), p->highlight});
    }
    std::vector<SceneObject*> others;
    for (int s = 1; s < 4; ++s)
      for (auto* p : ludo.Pawns[s]) others.push_back(p->highlight);
    ui.refresh();
    ui.screenshot("movable_match_" + std::to_string(w.width));
    expectUnmistakable(ui, offered, others, "match " + std::to_string(w.width));
  }
}

int pawnOf(const offline::GameScript& game, const SceneObject* pawn) {
  for (int p = 0; p < offline::kPawns; ++p)
    if (game.players[p] == pawn) return p;
  return -1;
}

TEST(MovablePawns, PassAndPlayBoardMarksEveryPawnThatMayLeaveTheYard) {
  for (const Window w : kWindows) {
    UiDevice ui(7, w.width, w.height);
    ui.open("Offline_Menu");
    ASSERT_TRUE(ui.tap(*ui.find("TwoPlayerButton")));
    ui.frames(3);
    auto& game = *ui.find("GameController")->get<offline::GameScript>();
    auto offeredNow = [&] {
      std::vector<std::pair<SceneObject*, SceneObject*>> out;
      for (int p = 0; p < offline::kPawns; ++p)
        if (game.playerBorders[p]->activeInHierarchy())
          out.push_back({game.players[p], game.playerBorders[p]});
      return out;
    };
    // The first six of the game: every pawn of that colour is still in its yard.
    bool six = false;
    for (int f = 0; f < 30 * 600 && !six; ++f) {
      ui.frames(1);
      const auto now = offeredNow();
      six = game.selectDiceNumAnimation == 6 && !now.empty();
      if (six) break;
      DeviceScope scope(ui.device());
      if (!now.empty())
        game.playerButtons[pawnOf(game, now[0].first)]->press();
      else if (game.DiceRollButton && game.DiceRollButton->canBePressed())
        game.DiceRollButton->press();
    }
    ASSERT_TRUE(six);
    const auto offered = offeredNow();
    ASSERT_EQ(offered.size(), 4u);
    std::vector<SceneObject*> others;
    for (int p = 0; p < offline::kPawns; ++p)
      if (!game.playerBorders[p]->activeInHierarchy()) others.push_back(game.playerBorders[p]);
    ui.screenshot("movable_ludo_" + std::to_string(w.width));
    expectUnmistakable(ui, offered, others, "pass and play " + std::to_string(w.width));
  }
}

}  // namespace
}  // namespace zx::uitest
