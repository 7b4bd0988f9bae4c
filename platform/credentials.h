#pragma once
// The platform's protected credential storage: secrets the game keeps for an automatic login
// (the e-mail account's password or a login token), never in the preferences in the clear.
// Desktop: the user's keyring when one is reachable, otherwise a file readable only by the
// user in the device's data folder. Calls answer at once, on the calling device's thread.

#include <optional>
#include <string>

namespace zx {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // Called by the e-mail login and registration after a successful login.
  virtual bool store(const std::string& key, const std::string& secret) = 0;
  // Called by the automatic e-mail login at start-up; nothing when absent or unreadable.
  virtual std::optional<std::string> load(const std::string& key) const = 0;
  // Called by the user switch and when a stored secret stops working.
  virtual void remove(const std::string& key) = 0;
};

}  // namespace zx
