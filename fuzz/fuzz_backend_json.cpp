// Backend request bodies from the network: parsing never throws or crashes, and a parsed
// request serialises to JSON that parses to the same serialisation.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/backend_json.h"

namespace {

namespace bk = zx::protocol::backend;

// Parses the body as one request type and aborts, which the fuzzer reports as a crash, when a
// parsed request does not survive the round trip. A refused body has its error serialised instead,
// so that path runs too.
template <class Request>
void check(std::string_view body) {
  auto parsed = bk::parseBody<Request>(body);
  if (auto* request = std::get_if<Request>(&parsed)) {
    const std::string once = bk::toBody(*request);
    auto again = bk::parseBody<Request>(once);
    auto* second = std::get_if<Request>(&again);
    // The comparison is between two serialisations, not with the input, whose spacing or key order
    // may differ legitimately.
    if (!second || bk::toBody(*second) != once) std::abort();
  } else {
    (void)bk::toBody(std::get<bk::Error>(parsed));
  }
}

}  // namespace

// The same bytes go through each request type in turn, so one input exercises all these parsers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  check<bk::LoginWithCustomIdRequest>(body);
  check<bk::RegisterRequest>(body);
  check<bk::LoginWithEmailRequest>(body);
  check<bk::LoginWithSocialRequest>(body);
  check<bk::SendRecoveryEmailRequest>(body);
  check<bk::ResetPasswordRequest>(body);
  check<bk::LinkSocialRequest>(body);
  check<bk::UpdateDisplayNameRequest>(body);
  check<bk::GetUserDataRequest>(body);
  check<bk::UpdateUserDataRequest>(body);
  check<bk::GetFriendsRequest>(body);
  check<bk::AddFriendRequest>(body);
  check<bk::RemoveFriendRequest>(body);
  check<bk::GetRealtimeTokenRequest>(body);
  check<bk::DevSocialTokenRequest>(body);
  return 0;
}
