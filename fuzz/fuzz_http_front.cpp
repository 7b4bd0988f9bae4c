// The HTTP front from the network: request line, header, chunked and sized bodies and
// trailers, read in socket-sized pieces through the server's own read buffer and parser
// limits, several requests back to back. Nothing throws, nothing crashes, a read ends in a
// request within the limits or in one of the refusals the server answers.
//
// Input: a byte for the read size, then the bytes on the wire, where 0xFF n stands for the
// byte before it repeated (n + 1) * 256 times, so that short inputs reach the limits.
#include <utility>  // before asio: Boost 1.74 needs std::exchange declared

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>

#include <boost/beast/http/error.hpp>

#include "server/net/http_request_reader.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = zx::server::net;

constexpr std::uint64_t kBodyLimit = 256 * 1024;
constexpr int kMaxRequests = 8;

std::string expand(const std::uint8_t* data, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && i + 1 < size && !out.empty()) {
      out.append(std::size_t(data[i + 1] + 1) * 256, out.back());
      ++i;
    } else {
      out.push_back(static_cast<char>(data[i]));
    }
  }
  return out;
}

class Wire {
 public:
  Wire(std::string bytes, std::size_t readSize) : bytes_(std::move(bytes)), readSize_(readSize) {}
  bool empty() const { return fed_ == bytes_.size(); }
  // One socket read into what the buffer has room for; false when it has none.
  bool readInto(beast::flat_buffer& buffer) {
    const std::size_t room = buffer.max_size() - buffer.size();
    if (room == 0) return false;
    const std::size_t n = std::min({readSize_, room, bytes_.size() - fed_});
    auto space = buffer.prepare(n);
    std::memcpy(space.data(), bytes_.data() + fed_, n);
    buffer.commit(n);
    fed_ += n;
    return true;
  }

 private:
  std::string bytes_;
  std::size_t readSize_;
  std::size_t fed_ = 0;
};

// Reads one request as http::async_read does; the error it ends with, if any.
beast::error_code readOne(Wire& wire, beast::flat_buffer& buffer, net::RequestParser& parser) {
  beast::error_code ec;
  while (!parser.is_done()) {
    if (buffer.size() > 0) {
      buffer.consume(parser.put(buffer.data(), ec));
      if (ec && ec != http::error::need_more) return ec;
      ec = {};
      if (parser.is_done()) break;
    }
    if (wire.empty()) {
      parser.put_eof(ec);
      if (!ec) continue;
      return parser.got_some() ? ec : beast::error_code(http::error::end_of_stream);
    }
    if (!wire.readInto(buffer)) return http::error::buffer_overflow;
  }
  return ec;
}

void checkRequest(const net::RequestParser::value_type& request) {
  if (request.body().size() > kBodyLimit) std::abort();
  for (const auto& field : request)
    if (field.name_string().size() + field.value().size() > net::kMaxHeaderBytes) std::abort();
  (void)request.target();
  (void)request.keep_alive();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Wire wire(expand(data + 1, size - 1), 1 + std::size_t(data[0]) * 64);
  beast::flat_buffer buffer = net::boundedReadBuffer();
  for (int i = 0; i < kMaxRequests; ++i) {
    net::RequestParser parser;
    net::applyRequestLimits(parser, kBodyLimit);
    const beast::error_code ec = readOne(wire, buffer, parser);
    if (ec) {
      auto refusal = net::refusalFor(ec, kBodyLimit);
      if (auto* r = std::get_if<net::ReadRefusal>(&refusal))
        if (r->status != 400 && r->status != 413 && r->status != 431) std::abort();
      return 0;
    }
    checkRequest(parser.get());
    if (!parser.get().keep_alive()) return 0;
  }
  return 0;
}
