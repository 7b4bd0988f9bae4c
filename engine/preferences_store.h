#pragma once
// The preferences store: ints and texts by key, kept in memory and, with a data folder, in
// <dataDir>/prefs.json. Saving writes a temporary file beside it, flushes it to the disk and
// renames it over the old one, so a crash at any point leaves either the old or the new file.

#include <map>
#include <string>
#include <variant>

#include "platform/engine.h"

namespace zx {

class PreferencesStore final : public Preferences {
 public:
  explicit PreferencesStore(std::string dataDir);  // empty: memory only

  int getInt(std::string_view key, int fallback = 0) const override;
  void setInt(std::string_view key, int value) override;
  std::string getString(std::string_view key, std::string_view fallback = "") const override;
  void setString(std::string_view key, std::string_view value) override;
  bool hasKey(std::string_view key) const override;
  void deleteKey(std::string_view key) override;
  void deleteAll() override;
  void save() override;

  // Saves when something changed since the last save (device shutdown).
  void saveIfChanged();
  // Whether the last save reached the disk (always true in memory).
  bool lastSaveOk() const { return lastSaveOk_; }
  const std::string& path() const { return path_; }

 private:
  using Value = std::variant<int, std::string>;
  void load();
  void moveAside(const std::string& why);
  bool writeFile(const std::string& text);

  std::string dir_, path_;
  std::map<std::string, Value, std::less<>> values_;
  bool changed_ = false;
  bool lastSaveOk_ = true;
};

}  // namespace zx
