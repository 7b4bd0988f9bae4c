/*
 * Turns callback-style HTTP requests into futures. Both questions go through ask(), which posts
 * the request with the player's ticket and returns at once; the reply callback later checks the
 * status, parses the body and lets the question's own reader pick out the value. Both use
 * transport_ unchecked, so valid() must be true before either is called.
 */
#include "server_books.h"

#include <spdlog/spdlog.h>

#include <charconv>

#include "protocol/backend_json.h"
#include "services/http_backend_transport.h"
#include "services/io_thread.h"
#include "services/url.h"

namespace zx::sim {

namespace {
namespace pb = protocol::backend;

// One request; `read` turns its answer into the value wanted. Nullopt, with a log line, for
// no answer, a refusal or an unreadable body.
template <class Request, class Read>
auto ask(services::HttpBackendTransport& transport, const std::string& ticket,
         const Request& request, Read read) {
  using Response = typename Request::Response;
  using Value = typename std::invoke_result_t<Read, const Response&>::value_type;
  // ask() returns before the reply arrives, so the callback's copy of this pointer is what keeps
  // the promise alive until then.
  auto promise = std::make_shared<std::promise<std::optional<Value>>>();
  auto answer = promise->get_future();
  transport.post(Request::kPath, ticket, pb::toBody(request),
                 [promise, read](services::BackendReply reply) {
                   if (reply.status != 200) {
                     spdlog::error("sim: {} answered {} {}", Request::kPath, reply.status,
                                   reply.error.empty() ? reply.body : reply.error);
                     return promise->set_value(std::nullopt);
                   }
                   auto parsed = pb::parseBody<Response>(reply.body);
                   if (auto* e = std::get_if<pb::Error>(&parsed)) {
                     spdlog::error("sim: {} unreadable: {}", Request::kPath, e->message);
                     return promise->set_value(std::nullopt);
                   }
                   // The reader may itself give nullopt, for a well-formed answer that lacks the
                   // value wanted.
                   promise->set_value(read(std::get<Response>(parsed)));
                 });
  return answer;
}
}  // namespace

ServerBooks::ServerBooks(const std::string& serverUrl) {
  // An unreadable address leaves transport_ null, which is what valid() reports.
  if (auto address = services::parseServerUrl(serverUrl))
    transport_ =
        std::make_shared<services::HttpBackendTransport>(services::IoThread::shared(), *address);
}

ServerBooks::~ServerBooks() = default;

std::future<std::optional<std::int64_t>> ServerBooks::balance(const std::string& ticket) {
  return ask(*transport_, ticket, pb::GetUserDataRequest{},
             [](const pb::UserDataResponse& r) -> std::optional<std::int64_t> {
               auto coins = r.data.find("Coins");
               if (coins == r.data.end()) return std::nullopt;
               const std::string& text = coins->second.value;
               std::int64_t value = 0;
               auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
               // The whole text must be a number: "500" ends at the end of the text and gives 500,
               // while "500x" stops at the x and gives nullopt, as does a value too big for 64
               // bits.
               if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
               return value;
             });
}

std::future<std::optional<std::string>> ServerBooks::newestRecord(const std::string& ticket) {
  pb::MatchRecordsRequest request;
  request.limit = 1;
  return ask(*transport_, ticket, request,
             [](const pb::MatchRecordsResponse& r) -> std::optional<std::string> {
               // No records is still an answer, so it comes back as an empty text and stays
               // distinct from the nullopt of a failed request.
               return r.records.empty() ? std::string() : r.records.front();
             });
}

}  // namespace zx::sim
