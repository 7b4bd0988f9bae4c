#pragma once
// CredentialStore implementations. The desktop picks the user's keyring when the build has it
// and a keyring answers, otherwise a file only the user may read in the device's data folder.
// Secrets never reach a log line.

#include <map>
#include <memory>
#include <string>

#include "platform/credentials.h"

namespace zx::services {

// For devices without a data folder and for the harness: gone with the process.
class MemoryCredentialStore final : public CredentialStore {
 public:
  bool store(const std::string& key, const std::string& secret) override;
  std::optional<std::string> load(const std::string& key) const override;
  void remove(const std::string& key) override;

 private:
  std::map<std::string, std::string> secrets_;
};

// <dataDir>/credentials.json, mode 0600, rewritten atomically on every change. A damaged file
// reads as empty and is replaced at the next store().
class FileCredentialStore final : public CredentialStore {
 public:
  explicit FileCredentialStore(std::string dataDir);
  bool store(const std::string& key, const std::string& secret) override;
  std::optional<std::string> load(const std::string& key) const override;
  void remove(const std::string& key) override;

  const std::string& path() const { return path_; }

 private:
  std::map<std::string, std::string> read() const;
  bool write(const std::map<std::string, std::string>& secrets);

  std::string path_;
};

// The store for a device whose data folder is `dataDir` (empty: memory only).
std::shared_ptr<CredentialStore> makeCredentialStore(const std::string& dataDir);

}  // namespace zx::services
