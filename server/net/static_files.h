#pragma once
// The browser client's files, read once at start from the web root and kept in memory with a
// gzipped copy of each compressible one. Only the files found there can ever be served, so no
// request target reaches outside the folder.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace zx::server::net {

class StaticFiles {
 public:
  struct File {
    std::string body;
    std::string gzipped;  // empty when compressing would not pay
    std::string contentType;
    std::string etag;        // quoted
    bool revalidate = true;  // asked again on every load (pages, scripts, wasm) or kept a day
  };

  // The files under `root` (names starting with a dot are left out), or why they cannot be read.
  static std::variant<StaticFiles, std::string> load(const std::string& root);
  // The file a GET target names ("/" and "dir/" mean their index.html), or null.
  const File* find(std::string_view target) const;
  std::size_t count() const { return files_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  std::map<std::string, File, std::less<>> files_;  // by "/relative/path"
  std::size_t bytes_ = 0;
};

// Whether an Accept-Encoding header value accepts gzip.
bool acceptsGzip(std::string_view acceptEncoding);
// Whether an If-None-Match header value names `etag` (or is "*").
bool matchesEtag(std::string_view ifNoneMatch, std::string_view etag);

}  // namespace zx::server::net
