#pragma once
// Calls from the match into screens and services that other parts of the game own. Each hook
// has a default that only logs; the owner installs the real operation on the device.
//   showInterstitial    the interstitial advert after some finishes (adverts)
//   hideBanner          the banner advert, hidden when a match starts (adverts)
//   showInvitation      the friend-request dialog of the chat listener (friends)
//   shareScreenshot     the share sheet, with a picture file and a text (platform share)
//   friendsChanged      a friend was added from the match: presence watches the new list
// and the device's data folder, where the match keeps the files it writes (the app sets it).

#include <functional>
#include <string>

namespace zx {

struct MatchHooks {
  std::function<void()> showInterstitial;
  std::function<void()> hideBanner;
  std::function<void(const std::string& senderId, const std::string& shownName)> showInvitation;
  std::function<void(const std::string& picturePath, const std::string& text)> shareScreenshot;
  std::function<void()> friendsChanged;
  std::string dataFolder;  // empty: the system's folder for temporary files

  // The current device's hooks.
  static MatchHooks& instance();
  void callShowInterstitial() const;
  void callHideBanner() const;
  void callShowInvitation(const std::string& senderId, const std::string& shownName) const;
  void callShareScreenshot(const std::string& picturePath, const std::string& text) const;
  void callFriendsChanged() const;
  // `fileName` inside the data folder.
  std::string dataFile(const std::string& fileName) const;
};

}  // namespace zx
