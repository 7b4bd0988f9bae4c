#pragma once
// How the server reads one HTTP request off a connection: the parser's bounds, the read
// buffer's bound, and what a failed read is answered. Shared by the HTTP session and the fuzz
// target of the HTTP front, so the fuzzer runs what the server runs.
//
// The parser needs a request's header, and a chunked body's trailer, whole in the read buffer,
// so the buffer's bound is theirs. Beast itself bounds only the header; a trailer field past
// 64 KiB would make it throw.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

namespace zx::server::net {

constexpr std::size_t kMaxHeaderBytes = 16 * 1024;  // the header, and the trailer, each

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

inline boost::beast::flat_buffer boundedReadBuffer() {
  return boost::beast::flat_buffer(kMaxHeaderBytes);
}
void applyRequestLimits(RequestParser& parser, std::uint64_t maxBodyBytes);

// What a failed read gets: an answer after which the connection closes, or just the close
// (the peer left or went silent).
struct ReadRefusal {
  int status = 400;
  std::string message;
};
struct CloseQuietly {};
std::variant<CloseQuietly, ReadRefusal> refusalFor(boost::beast::error_code ec,
                                                   std::uint64_t maxBodyBytes);

}  // namespace zx::server::net
