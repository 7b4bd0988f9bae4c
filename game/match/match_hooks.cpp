/*
 * Runs the operations installed as hooks, testing each first because calling an empty
 * std::function throws. Without an owner the call is logged, or for the banner and the friends
 * list silently skipped, so the match runs on without them.
 */
#include "game/match/match_hooks.h"

#include <spdlog/spdlog.h>

#include <filesystem>

#include "platform/engine.h"

namespace zx {

MatchHooks& MatchHooks::instance() { return currentDevice().slot<MatchHooks>(); }

void MatchHooks::callShowInterstitial() const {
  if (showInterstitial)
    showInterstitial();
  else
    spdlog::debug("match: interstitial requested, no advert controller");
}
void MatchHooks::callHideBanner() const {
  if (hideBanner) hideBanner();
}
void MatchHooks::callShowInvitation(const std::string& senderId,
                                    const std::string& shownName) const {
  if (showInvitation)
    showInvitation(senderId, shownName);
  else
    spdlog::info("match: friend request from {} ({}), no invitation dialog", senderId, shownName);
}
void MatchHooks::callShareScreenshot(const std::string& picturePath,
                                     const std::string& text) const {
  if (shareScreenshot)
    shareScreenshot(picturePath, text);
  else
    spdlog::info("match: share {} with '{}', no share sheet", picturePath, text);
}

void MatchHooks::callFriendsChanged() const {
  if (friendsChanged) friendsChanged();
}

std::string MatchHooks::dataFile(const std::string& fileName) const {
  std::error_code ec;
  std::filesystem::path folder = dataFolder;
  // The error-code form keeps a failed lookup of the temporary folder from throwing; the working
  // directory then serves. The path is only composed here: nothing is created.
  if (folder.empty()) folder = std::filesystem::temp_directory_path(ec);
  if (ec) folder = ".";
  return (folder / fileName).string();
}

}  // namespace zx
