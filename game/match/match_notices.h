#pragma once
// The match's turn banner ("Your turn", or whose turn it is) and its short notices (a turn
// passed with nothing to move, time ran out, a capture, a pawn home). They only show: they hold
// up nothing, take no taps and never touch the match state.

#include <string>

#include "platform/engine.h"

namespace zx {

class MatchNotices : public Component {
 public:
  SceneObject* banner = nullptr;
  Text* bannerText = nullptr;
  SceneObject* notice = nullptr;
  Text* noticeText = nullptr;
  float noticeSeconds = 2.2f;  // scaled time: a notice does not outlast a skipped-through turn

  void showTurn(const std::string& text, Color colour);
  void notify(const std::string& text, Color colour = Color{1, 1, 1, 1});
  void hideAll();
  const std::string& lastNotice() const { return last_; }

 private:
  CallHandle hide_;
  std::string last_;
};

// The texts, one place for their wording.
namespace notice_text {
std::string turnOf(const std::string& name, bool mine);
std::string noMove(const std::string& name, bool mine);
std::string thirdSix(const std::string& name, bool mine);
std::string timesUp(const std::string& name, bool mine);
std::string capture(const std::string& mover, bool moverMine, const std::string& victim,
                    bool victimMine, int pawns);
std::string home(const std::string& name, bool mine);
std::string wins(const std::string& name, bool mine);
std::string friendRequest(const std::string& name);
}  // namespace notice_text

}  // namespace zx
