/*
 * Writes and reads small owner-only files through POSIX descriptors, logging paths and error texts
 * but not the content. A write goes through a sibling ".tmp" file whose data reaches the disk
 * before the rename makes it visible; a read checks the opened descriptor before it takes any
 * bytes.
 */
#include "services/private_file.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace zx::services {

namespace {

// Limit for reading: 1048576 bytes are accepted, one more is refused.
constexpr std::size_t kMaxPrivateFileBytes = 1u << 20;

// write() may take only part of the data, so the loop goes on from what was taken; an interrupted
// call is repeated.
bool writeAll(int fd, const std::string& content) {
  std::size_t at = 0;
  while (at < content.size()) {
    const ssize_t n = ::write(fd, content.data() + at, content.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// Makes the rename itself durable. Failures are ignored, as the new file is already in place.
void syncFolder(const std::string& path) {
  const std::string dir = std::filesystem::path(path).parent_path().string();
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool writePrivateFile(const std::string& path, const std::string& content) {
  const std::string temp = path + ".tmp";
  ::unlink(temp.c_str());  // a leftover of a crash, possibly with other permissions
  const int fd =
      ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    spdlog::error("private file {}: cannot create: {}", temp, std::strerror(errno));
    return false;
  }
  // fchmod sets the exact mode, since the umask can take bits from the one given to open().
  const bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
  // Kept because close() may overwrite errno before it is logged.
  const int savedErrno = errno;
  ::close(fd);
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    spdlog::error("private file {}: not written: {}", path, std::strerror(ok ? errno : savedErrno));
    ::unlink(temp.c_str());
    return false;
  }
  syncFolder(path);
  return true;
}

std::optional<std::string> readPrivateFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno != ENOENT)
      spdlog::warn("private file {}: cannot open: {}", path, std::strerror(errno));
    return std::nullopt;
  }
  struct stat st {};
  // Checked on the descriptor, not the path, so the file examined is the one read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::size_t>(st.st_size) > kMaxPrivateFileBytes) {
    spdlog::warn("private file {}: not a small regular file; ignored", path);
    ::close(fd);
    return std::nullopt;
  }
  if ((st.st_mode & 077) != 0) {
    spdlog::warn("private file {}: others could read it; narrowed to the owner", path);
    ::fchmod(fd, 0600);
  }
  std::string content(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t at = 0;
  while (at < content.size()) {
    const ssize_t n = ::read(fd, content.data() + at, content.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // Fewer bytes than fstat reported are returned as they are.
  content.resize(at);
  return content;
}

}  // namespace zx::services
