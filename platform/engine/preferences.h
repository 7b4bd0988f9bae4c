#pragma once
// The on-device preferences store.

#include <string>
#include <string_view>

namespace zx {

class Preferences {
 public:
  virtual ~Preferences() = default;
  // Match and menu code reading and counting settings (vibration, friend requests, games
  // played).
  virtual int getInt(std::string_view key, int fallback = 0) const = 0;
  virtual void setInt(std::string_view key, int value) = 0;
  // No game caller yet, tests: texts by key.
  virtual std::string getString(std::string_view key, std::string_view fallback = "") const = 0;
  virtual void setString(std::string_view key, std::string_view value) = 0;
  // No game caller yet, tests.
  virtual bool hasKey(std::string_view key) const = 0;
  virtual void deleteKey(std::string_view key) = 0;
  virtual void deleteAll() = 0;
  // The offline board at the end of a game, and the device when it shuts down. Writes the store
  // to disk.
  virtual void save() = 0;
};

}  // namespace zx
