/*
 * Keeps typed values in a map and mirrors them to a JSON file. The constructor loads that file
 * once; after that reads and writes touch just the map, and a change sets changed_ until a save
 * succeeds. save() builds the whole document anew and hands it to writeFile, which replaces the
 * old file in one step. A file that load() cannot use is renamed out of the way, so the next save
 * does not overwrite it.
 */
#include "engine/preferences_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

namespace zx {
namespace fs = std::filesystem;

PreferencesStore::PreferencesStore(std::string dataDir) : dir_(std::move(dataDir)) {
  // path_ stays empty too, which save() takes as the sign to write nothing.
  if (dir_.empty()) return;
  path_ = (fs::path(dir_) / "prefs.json").string();
  load();
}

int PreferencesStore::getInt(std::string_view key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  // A key holding the other kind counts as missing: after setString("n", "5"), getInt("n", 7)
  // gives 7.
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : fallback;
}

void PreferencesStore::setInt(std::string_view key, int value) {
  values_.insert_or_assign(std::string(key), Value{value});
  changed_ = true;
}

std::string PreferencesStore::getString(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(fallback);
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string(fallback);
}

void PreferencesStore::setString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), Value{std::string(value)});
  changed_ = true;
}

bool PreferencesStore::hasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

void PreferencesStore::deleteKey(std::string_view key) {
  auto it = values_.find(key);
  // Deleting a missing key leaves changed_ alone, so it causes no write at shutdown.
  if (it == values_.end()) return;
  values_.erase(it);
  changed_ = true;
}

void PreferencesStore::deleteAll() {
  values_.clear();
  changed_ = true;
}

void PreferencesStore::saveIfChanged() {
  if (changed_) save();
}

// File: {"version": 1, "values": {"key": 5, "other": "text"}}; a number is an int, a string a text.
void PreferencesStore::load() {
  std::error_code ec;
  // No file yet is a normal first run, so nothing is moved aside or logged.
  if (!fs::exists(path_, ec)) return;
  std::ifstream in(path_, std::ios::binary);
  if (!in) return moveAside("cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  // Without exceptions a syntax error yields a discarded value, which the next check catches.
  const auto doc = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("values") ||
      !doc["values"].is_object())
    return moveAside("is not a preferences file");
  for (const auto& [key, v] : doc["values"].items()) {
    // The range is checked in 64 bits before narrowing: 2147483648 is one too many for an int, so
    // the key is dropped with a warning instead of turning negative.
    if (v.is_number_integer() && v.get<int64_t>() >= std::numeric_limits<int>::min() &&
        v.get<int64_t>() <= std::numeric_limits<int>::max())
      values_[key] = Value{static_cast<int>(v.get<int64_t>())};
    else if (v.is_string())
      values_[key] = Value{v.get<std::string>()};
    else
      spdlog::warn("preferences: dropping key '{}' of an unknown kind", key);
  }
}

// Keeps the unreadable file for inspection and starts empty rather than refusing to run.
void PreferencesStore::moveAside(const std::string& why) {
  std::error_code ec;
  std::string aside;
  // Takes the first free number, so with .corrupt-1 present the file becomes .corrupt-2 and the
  // earlier one is kept.
  for (int n = 1; n < 1000; ++n) {
    aside = path_ + ".corrupt-" + std::to_string(n);
    if (!fs::exists(aside, ec)) break;
  }
  fs::rename(path_, aside, ec);
  if (ec)
    spdlog::warn("preferences: {} {}, and moving it aside failed ({}); starting empty", path_, why,
                 ec.message());
  else
    spdlog::warn("preferences: {} {}; moved to {} and starting empty", path_, why, aside);
  values_.clear();
}

void PreferencesStore::save() {
  changed_ = false;
  if (path_.empty()) return;
  nlohmann::json values = nlohmann::json::object();
  for (const auto& [key, v] : values_) {
    if (const int* i = std::get_if<int>(&v))
      values[key] = *i;
    else
      values[key] = std::get<std::string>(v);
  }
  const nlohmann::json doc = {{"version", 1}, {"values", values}};
  // The replace handler swaps invalid UTF-8 for a replacement character; the default one would
  // throw and lose the save.
  lastSaveOk_ = writeFile(doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace));
  if (!lastSaveOk_) changed_ = true;  // try again at the next save
}

bool PreferencesStore::writeFile(const std::string& text) {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  const std::string tmp = path_ + ".tmp";
  auto fail = [&](const char* step) {
    spdlog::error("preferences: {} {} failed: {}; the previous file is kept", step, tmp,
                  std::strerror(errno));
    ::unlink(tmp.c_str());
    return false;
  };
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail("opening");
  size_t done = 0;
  // write() may take just part of the text: if 400 of 1000 bytes went out, the next call starts at
  // 400. An interrupted call is simply repeated.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return fail("writing");
    }
    done += static_cast<size_t>(n);
  }
  // Must come before the rename, or a power cut could leave the new name on contents that never
  // reached the disk.
  if (::fsync(fd) != 0) {
    ::close(fd);
    return fail("flushing");
  }
  // close() can still report a late write error, so it is checked while the old file is in place.
  if (::close(fd) != 0) return fail("closing");
  if (::rename(tmp.c_str(), path_.c_str()) != 0) return fail("renaming");
  // The rename itself lives in the folder; flush that too so it survives a power cut.
  const int dirFd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: the new file is already in place, so a failure here does not fail the save.
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

}  // namespace zx
