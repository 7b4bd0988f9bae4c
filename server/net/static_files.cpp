/*
 * Loads a web folder into memory once and then answers lookups from there, so a request never
 * touches the disk and later changes to the folder stay unseen until the next load. load() walks
 * the tree and stores, for each file, its bytes, content type, entity tag and, where it pays, a
 * gzipped copy, under its URL path. find() maps a request target to such an entry. acceptsGzip()
 * and matchesEtag() read the request headers that decide whether the compressed copy or no body at
 * all will do.
 */
#include "server/net/static_files.h"

#include <zlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace zx::server::net {

namespace fs = std::filesystem;

namespace {

// Counts the plain bodies only; gzipped copies come on top of it.
constexpr std::size_t kMaxTotalBytes = 256u << 20;

struct FileKind {
  std::string_view extension;
  std::string_view contentType;
  bool compress;
  bool revalidate;
};

// Extensions are compared with their dot and by exact case, so ".PNG" gets the fallback in kindOf.
// Formats that are already compressed, such as .png, .woff2 and .ogg, skip gzip.
constexpr std::array kKinds = {
    FileKind{".html", "text/html; charset=utf-8", true, true},
    FileKind{".js", "text/javascript; charset=utf-8", true, true},
    FileKind{".mjs", "text/javascript; charset=utf-8", true, true},
    FileKind{".wasm", "application/wasm", true, true},
    FileKind{".css", "text/css; charset=utf-8", true, true},
    FileKind{".json", "application/json", true, true},
    FileKind{".webmanifest", "application/manifest+json", true, true},
    FileKind{".data", "application/octet-stream", true, true},
    FileKind{".txt", "text/plain; charset=utf-8", true, true},
    FileKind{".svg", "image/svg+xml", true, false},
    FileKind{".ttf", "font/ttf", true, false},
    FileKind{".woff2", "font/woff2", false, false},
    FileKind{".png", "image/png", false, false},
    FileKind{".jpg", "image/jpeg", false, false},
    FileKind{".ico", "image/x-icon", true, false},
    FileKind{".ogg", "audio/ogg", false, false},
    FileKind{".wav", "audio/wav", true, false},
};

FileKind kindOf(const fs::path& path) {
  const std::string extension = path.extension().string();
  for (const FileKind& k : kKinds)
    if (extension == k.extension) return k;
  return {"", "application/octet-stream", false, true};
}

// Returns an empty string on failure, which load() stores just like "no compressed copy".
std::string gzip(const std::string& data) {
  z_stream z{};
  // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
  // own format.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    return {};
  // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can complete, with
  // no output loop. load() checks the total size before compressing, so the length fits zlib's
  // uInt.
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return result == Z_STREAM_END ? out : std::string{};
}

// Joins size and hash in hex, so a 255-byte body starts with "ff-. The quotes belong to the tag,
// and they keep matchesEtag from matching part of a longer one. std::hash is only guaranteed to
// repeat within one run of the program.
std::string etagOf(const std::string& body) {
  std::ostringstream out;
  out << '"' << std::hex << body.size() << '-' << std::hash<std::string>{}(body) << '"';
  return out.str();
}

// Needs the path relative to the root: a dot folder above the root would otherwise hide
// everything.
bool hidden(const fs::path& relative) {
  for (const auto& part : relative)
    if (part.string().starts_with(".")) return true;
  return false;
}

}  // namespace

std::variant<StaticFiles, std::string> StaticFiles::load(const std::string& root) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return "not a folder: " + root;
  StaticFiles files;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(root);
    if (hidden(relative)) {
      // Without this the walk would still descend into the hidden folder.
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    // An empty file sets the fail bit on content, not on in, so it loads with an empty body. A
    // file that can't be opened fails the whole load.
    if (!in) return "cannot read " + it->path().string();
    File file;
    file.body = std::move(content).str();
    files.bytes_ += file.body.size();
    if (files.bytes_ > kMaxTotalBytes) return "more than 256 MiB in " + root;
    const FileKind kind = kindOf(relative);
    file.contentType = kind.contentType;
    file.revalidate = kind.revalidate;
    file.etag = etagOf(file.body);
    if (kind.compress) {
      file.gzipped = gzip(file.body);
      // Keeps the copy only if it saves at least a tenth: for 1000 bytes, 900 is kept and 901
      // dropped.
      if (file.gzipped.size() * 10 > file.body.size() * 9) file.gzipped.clear();
    }
    files.files_.emplace("/" + relative.generic_string(), std::move(file));
  }
  // A failed increment ends the loop with ec set, so a partial listing is reported and not served.
  if (ec) return "cannot list " + root + ": " + ec.message();
  return files;
}

// "/?v=2" loses its query, becomes "/" and finds "/index.html". The pointer belongs to this object
// and must not outlive it.
const StaticFiles::File* StaticFiles::find(std::string_view target) const {
  target = target.substr(0, target.find_first_of("?#"));
  std::string path(target);
  if (path.empty() || path.back() == '/') path += "index.html";
  const auto it = files_.find(path);
  return it == files_.end() ? nullptr : &it->second;
}

bool acceptsGzip(std::string_view acceptEncoding) {
  std::string_view rest = acceptEncoding;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    // Without the npos case, npos + 1 would wrap to 0 and the loop would never end.
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    while (item.starts_with(' ')) item.remove_prefix(1);
    const auto semicolon = item.find(';');
    std::string_view name = item.substr(0, semicolon);
    while (name.ends_with(' ')) name.remove_suffix(1);
    if (name != "gzip" && name != "*") continue;
    // "q=0" refuses it.
    const std::string_view params =
        semicolon == std::string_view::npos ? std::string_view{} : item.substr(semicolon + 1);
    const auto q = params.find("q=");
    if (q == std::string_view::npos) return true;
    const std::string_view value = params.substr(q + 2);
    // True when a character other than "0" and "." comes before the value ends: "0.5" has one at
    // index 2, "0.0" has none.
    return value.find_first_not_of("0.") < value.find_first_of(" ;,");
  }
  return false;
}

// Searching for the tag as a substring covers comma-separated lists and the weak form W/"...".
bool matchesEtag(std::string_view ifNoneMatch, std::string_view etag) {
  return ifNoneMatch == "*" || ifNoneMatch.find(etag) != std::string_view::npos;
}

}  // namespace zx::server::net
