/*
 * Keeps secrets by key, in memory or in a JSON file, and chooses the store a device gets. The file
 * store holds no copy of its own: a change reads the whole file into a map, alters the map and
 * writes the whole file back.
 */
#include "services/credential_store.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "services/keyring_store.h"
#include "services/private_file.h"

namespace zx::services {

bool MemoryCredentialStore::store(const std::string& key, const std::string& secret) {
  secrets_[key] = secret;
  return true;
}

std::optional<std::string> MemoryCredentialStore::load(const std::string& key) const {
  auto it = secrets_.find(key);
  if (it == secrets_.end()) return std::nullopt;
  return it->second;
}

void MemoryCredentialStore::remove(const std::string& key) { secrets_.erase(key); }

FileCredentialStore::FileCredentialStore(std::string dataDir)
    : path_((std::filesystem::path(dataDir) / "credentials.json").string()) {}

// File: {"version": 1, "secrets": {"key": "secret"}}.
std::map<std::string, std::string> FileCredentialStore::read() const {
  std::map<std::string, std::string> out;
  auto text = readPrivateFile(path_);
  // No readable file, as on a first start, counts as no secrets and is not worth a warning.
  if (!text) return out;
  // The last argument turns parse exceptions off; broken text gives a discarded value, caught by
  // the check below.
  const auto doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("secrets") ||
      !doc["secrets"].is_object()) {
    spdlog::warn("credentials: {} is not a credentials file; read as empty", path_);
    return out;
  }
  // Entries that are not strings are skipped here, so the next write leaves them out of the file.
  for (const auto& [key, value] : doc["secrets"].items())
    if (value.is_string()) out[key] = value.get<std::string>();
  return out;
}

bool FileCredentialStore::write(const std::map<std::string, std::string>& secrets) {
  // "secrets" starts as an explicit empty object: when the last secret is removed the file still
  // holds {}, which read() accepts, where a null would be reported as damaged.
  nlohmann::json doc{{"version", 1}, {"secrets", nlohmann::json::object()}};
  for (const auto& [key, value] : secrets) doc["secrets"][key] = value;
  return writePrivateFile(path_, doc.dump());
}

bool FileCredentialStore::store(const std::string& key, const std::string& secret) {
  auto secrets = read();
  secrets[key] = secret;
  return write(secrets);
}

std::optional<std::string> FileCredentialStore::load(const std::string& key) const {
  auto secrets = read();
  auto it = secrets.find(key);
  if (it == secrets.end()) return std::nullopt;
  return it->second;
}

void FileCredentialStore::remove(const std::string& key) {
  auto secrets = read();
  // An unknown key ends here, so the file is neither rewritten nor created for nothing.
  if (secrets.erase(key) == 0) return;
  if (!write(secrets)) spdlog::error("credentials: the secret '{}' could not be removed", key);
}

std::shared_ptr<CredentialStore> makeCredentialStore(const std::string& dataDir) {
  if (dataDir.empty()) return std::make_shared<MemoryCredentialStore>();
  if (auto keyring = openKeyringStore(dataDir)) {
    spdlog::info("credentials: kept in the user's keyring");
    return keyring;
  }
  return std::make_shared<FileCredentialStore>(dataDir);
}

}  // namespace zx::services
