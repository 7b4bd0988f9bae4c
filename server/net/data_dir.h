#pragma once
// The data folder: the SQLite file, the generated realtime token secret, the outbox of mail
// and the port file. Files holding secrets are created with mode 0600.

#include <string>
#include <variant>

namespace zx::server::net {

// Creates DIR (mode 0700) when missing. An error message, or empty.
std::string ensureDataDir(const std::string& dir);

// The secret stored in DIR/<name>; when the file is missing, `bytes` random bytes are
// generated, hex-encoded and written there first (mode 0600). The secret or an error.
struct SecretError {
  std::string message;
};
std::variant<std::string, SecretError> loadOrCreateSecret(const std::string& dir,
                                                          const std::string& name,
                                                          std::size_t bytes);

// Writes `content` to DIR/<name> atomically (temporary file + rename), with `mode`.
bool writeFileAtomically(const std::string& path, const std::string& content, unsigned mode);

std::string joinPath(const std::string& dir, const std::string& name);

}  // namespace zx::server::net
