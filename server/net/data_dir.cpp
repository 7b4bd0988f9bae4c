/*
 * Prepares the data folder, replaces files whole and keeps generated secrets across restarts.
 * Failures come back as messages, error values or false, and written data is synced before success
 * is reported.
 */
#include "server/net/data_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <openssl/rand.h>

namespace zx::server::net {

namespace {

std::string hex(const std::vector<unsigned char>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    // High half first: byte 0x3F becomes "3f", so a secret has two characters per random byte.
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

bool writeAll(int fd, const std::string& content) {
  std::size_t done = 0;
  // write() may take only part of the data or be interrupted by a signal, so the loop goes on from
  // what was accepted.
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string ensureDataDir(const std::string& dir) {
  // EEXIST also covers a plain file of that name, hence the stat below.
  if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return dir + " is not a folder";
  }
  return "cannot create " + dir + ": " + std::strerror(errno);
}

bool writeFileAtomically(const std::string& path, const std::string& content, unsigned mode) {
  // The temporary file sits beside the target because rename() cannot cross file systems; the
  // process id keeps two processes from sharing it.
  const std::string tmp = path + ".tmp" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  // Synced before the rename, so the final name does not come to point at data still unwritten
  // after a crash.
  bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
  // close() comes first in the expression so the descriptor is closed even when writing failed.
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

std::variant<std::string, SecretError> loadOrCreateSecret(const std::string& dir,
                                                          const std::string& name,
                                                          std::size_t bytes) {
  const std::string path = joinPath(dir, name);
  std::ifstream in(path);
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    // Drops the newline written below, so the first start and later ones return the same string.
    std::string secret = trimmed(text.str());
    // An empty file is an error and is not replaced with a new secret.
    if (secret.empty()) return SecretError{path + " is empty"};
    return secret;
  }
  std::vector<unsigned char> raw(bytes);
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1)
    return SecretError{"no random source"};
  const std::string secret = hex(raw);
  // O_EXCL: two servers starting on one folder must not end up with different secrets.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Another process created the file after the read attempt above; start over and use its
    // secret.
    if (errno == EEXIST) return loadOrCreateSecret(dir, name, bytes);
    return SecretError{"cannot create " + path + ": " + std::strerror(errno)};
  }
  bool ok = writeAll(fd, secret + "\n") && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) return SecretError{"cannot write " + path};
  return secret;
}

}  // namespace zx::server::net
