/*
 * Sets the parser's limits on a request and sorts the error of a failed read into a silent close
 * or an error status to send.
 */
#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include "server/net/http_request_reader.h"

#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>

namespace zx::server::net {

namespace http = boost::beast::http;

// Call it before reading starts, since the limits act while bytes are parsed.
void applyRequestLimits(RequestParser& parser, std::uint64_t maxBodyBytes) {
  parser.body_limit(maxBodyBytes);
  parser.header_limit(kMaxHeaderBytes);
}

std::variant<CloseQuietly, ReadRefusal> refusalFor(boost::beast::error_code ec,
                                                   std::uint64_t maxBodyBytes) {
  // A timeout is among these, so a client that stalls halfway through a request gets no reply.
  if (ec == http::error::end_of_stream || ec == boost::beast::error::timeout ||
      ec == boost::asio::error::operation_aborted || ec == boost::asio::error::connection_reset ||
      ec == boost::asio::error::eof)
    return CloseQuietly{};
  if (ec == http::error::body_limit)
    return ReadRefusal{413, "body larger than " + std::to_string(maxBodyBytes) + " bytes"};
  // buffer_overflow means a header or trailer did not fit boundedReadBuffer(), whose size is the
  // same kMaxHeaderBytes.
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
    return ReadRefusal{
        431, "header or trailer larger than " + std::to_string(kMaxHeaderBytes) + " bytes"};
  return ReadRefusal{400, "malformed HTTP request: " + ec.message()};
}

}  // namespace zx::server::net
