/*
 * Describes the match-finding screen as one JSON object for the login report. The controller found
 * for the device supplies the progress, the seats and the windows, while the status and countdown
 * come from a view on its players canvas, which may be absent. Texts that are hidden or missing
 * become null, which keeps them apart from a visible but empty text.
 */
#include "apps/zandorix/match_finding_report.h"

#include "apps/zandorix/scene_queries.h"
#include "game/online/control_avatars.h"
#include "game/online/match_finding_view.h"
#include "game/online/set_my_data.h"
#include "platform/share.h"
#include "services/recording_share.h"

namespace zx::app {

namespace {

using online::ControlAvatars;
using online::MatchFindingView;

nlohmann::json textIfShown(const Ref<Text>& t) {
  if (!t || !t->object().activeInHierarchy()) return nullptr;
  return t->text;
}

// The avatar is tested before the progress bar, so a seat showing both counts as filled.
std::string slotState(const ControlAvatars& c, int i) {
  if (visible(c.OppoAvatar[i])) return "filled";
  if (visible(c.OppoProgressBar[i])) return "waiting";
  return "unused";
}

// Unused seats are listed too, so the array has one entry per slot and an entry's index is its
// seat.
nlohmann::json slots(const ControlAvatars& c) {
  nlohmann::json out = nlohmann::json::array();
  for (int i = 0; i < ControlAvatars::Slots; ++i) {
    const std::string state = slotState(c, i);
    // A freed seat may still hold its last name, hidden with its frame.
    const bool named = state == "filled" && c.OppoName[i];
    out.push_back({{"state", state},
                   {"name", named ? c.OppoName[i]->text : std::string()},
                   {"invite", visible(c.InviteToJoinButtons[i])}});
  }
  return out;
}

// Only the recording share service keeps what was shared; with another one the cast gives null and
// the array stays empty.
nlohmann::json sharedTexts(Device& device) {
  nlohmann::json out = nlohmann::json::array();
  if (auto* rec = dynamic_cast<services::RecordingShare*>(device.service<Share>()))
    for (const auto& s : rec->shared) out.push_back(s.text);
  return out;
}

}  // namespace

nlohmann::json matchFindingReport(Device& device) {
  DeviceScope scope(device);
  ControlAvatars* c = ControlAvatars::Instance(device);
  if (!c) return nullptr;
  const MatchFindingView* view =
      c->matchPlayersCanvas ? c->matchPlayersCanvas->get<MatchFindingView>() : nullptr;
  const online::MatchFindingProgress p = c->progress();
  const bool startShown = visible(c->startButtonPrivate);
  // A countdown of 0 is reported as a number, while a negative one becomes null, as does a missing
  // view. The start button reads "waiting" when it is visible but cannot be pressed.
  nlohmann::json j = {
      {"shown", c->shown()},
      {"seated", p.seated},
      {"required", p.required},
      {"slots", slots(*c)},
      {"status", view ? nlohmann::json(view->status()) : nlohmann::json(nullptr)},
      {"countdown", view && view->countdownSeconds() >= 0 ? nlohmann::json(view->countdownSeconds())
                                                          : nlohmann::json(nullptr)},
      {"code", visible(c->RoomIDObject) ? textIfShown(c->RoomIDText) : nullptr},
      {"share_notice", textIfShown(c->shareNotice)},
      {"shared", sharedTexts(device)},
      {"long_wait", visible(c->longTimeMessage)},
      {"start_button",
       startShown ? (c->startButtonPrivateButton && c->startButtonPrivateButton->canBePressed()
                         ? "usable"
                         : "waiting")
                  : "hidden"},
      {"cancel_button", visible(c->cancelGameButton) || visible(c->CancelButton)},
      {"failed_to_join", visible(c->FailedToJoinRoomWindow)},
      {"failed_text",
       visible(c->FailedToJoinRoomWindow) ? textIfShown(c->FailedToJoinText) : nullptr},
  };
  return j;
}

}  // namespace zx::app
