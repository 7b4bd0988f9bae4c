#pragma once
// Small files only this user may read (mode 0600), written atomically: a temporary file beside
// the target, flushed to the disk, renamed over it and the folder flushed, so a crash leaves
// the old content or the new one, never a mix.

#include <optional>
#include <string>

namespace zx::services {

// False (logged without the content) when the file cannot be written.
bool writePrivateFile(const std::string& path, const std::string& content);
// nullopt when absent or unreadable. A file others may read is narrowed to 0600 first.
std::optional<std::string> readPrivateFile(const std::string& path);

}  // namespace zx::services
