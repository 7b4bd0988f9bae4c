// The server's WebSocket framing: what a client's bytes become, however the network cuts them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/net/ws_frame_reader.h"

namespace zx::server::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A client frame: masked with a fixed key, the header as given.
Bytes clientFrame(std::uint8_t first, const std::string& payload, bool masked = true) {
  // The first byte is taken as given, so a case can send what a correct client would not: 0x82 is
  // a final binary frame, 0x02 one with more to follow, 0xc2 one with a reserved bit set.
  Bytes f{first};
  const std::size_t n = payload.size();
  const std::uint8_t mask = masked ? 0x80 : 0;
  if (n < 126) {
    f.push_back(static_cast<std::uint8_t>(mask | n));
  } else if (n <= 0xffff) {
    // 126 in the length field announces two length bytes, high byte first: 300 goes out as 0x01
    // 0x2c.
    f.push_back(mask | 126);
    f.push_back(static_cast<std::uint8_t>(n >> 8));
    f.push_back(static_cast<std::uint8_t>(n));
  } else {
    f.push_back(mask | 127);
    // 127 announces eight length bytes, also high byte first: 70,000 (0x11170) ends in 0x01 0x11
    // 0x70 after five zeros.
    for (int i = 7; i >= 0; --i) f.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  }
  const std::uint8_t key[4] = {0x12, 0x34, 0x56, 0x78};
  if (masked) f.insert(f.end(), key, key + 4);
  // The key repeats every four payload bytes, counted from the start of this frame's payload, so
  // each fragment begins again at key[0].
  for (std::size_t i = 0; i < n; ++i)
    f.push_back(static_cast<std::uint8_t>(payload[i] ^ (masked ? key[i & 3] : 0)));
  return f;
}

// Joins frames without gaps, so one chunk can hold the end of a frame and the start of the next.
Bytes concat(std::vector<Bytes> parts) {
  Bytes all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// What the reader reported, one line per event.
std::vector<std::string> readAll(Bytes bytes, std::size_t chunk, std::size_t max = 1000) {
  // One reader takes all the chunks, since a frame cut between two feeds has to be remembered from
  // one to the next.
  WsFrameReader reader(max);
  std::vector<std::string> seen;
  auto sink = [&](const WsEvent& e) {
    const std::string payload(e.payload.begin(), e.payload.end());
    switch (e.kind) {
      case WsEvent::Kind::Binary:
        seen.push_back("binary " + payload);
        break;
      case WsEvent::Kind::Text:
        seen.push_back("text " + payload);
        break;
      case WsEvent::Kind::Ping:
        seen.push_back("ping " + payload);
        break;
      case WsEvent::Kind::Pong:
        seen.push_back("pong " + payload);
        break;
      case WsEvent::Kind::Close:
        seen.push_back("close " + std::to_string(e.closeCode));
        break;
      case WsEvent::Kind::ProtocolError:
        // The reader's error text is compared word for word, so rewording it there means changing
        // the table below.
        seen.push_back(std::string("error ") + e.error);
        break;
      case WsEvent::Kind::TooBig:
        seen.push_back("too big");
        break;
    }
  };
  // Feeding goes on after a close or an error, so an expected list that ends there also checks
  // that later bytes report nothing. The last piece may be shorter; chunk must be above zero or
  // the loop would not end.
  for (std::size_t pos = 0; pos < bytes.size(); pos += chunk) {
    Bytes piece(bytes.begin() + pos, bytes.begin() + std::min(bytes.size(), pos + chunk));
    reader.feed(piece, sink);
  }
  return seen;
}

TEST(WsFrameReader, ReportsEveryMessageAndControlFrameInOrderHoweverTheBytesAreCut) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::vector<std::string> expected;
  };
  // 300 is past the 125 that fit in the short length form, yet under readAll's default limit of
  // 1,000.
  const std::string big(300, 'x');
  // The close payload 0x03 0xe8 is 1000, high byte first. An empty close has no code to read and
  // is reported as 1005, the protocol's number for "no status received".
  const std::vector<Case> cases = {
      {"two messages",
       concat({clientFrame(0x82, "ab"), clientFrame(0x82, "cde")}),
       {"binary ab", "binary cde"}},
      {"16-bit length", clientFrame(0x82, big), {"binary " + big}},
      {"fragments with a ping between",
       concat({clientFrame(0x02, "ab"), clientFrame(0x89, "p"), clientFrame(0x80, "cd")}),
       {"ping p", "binary abcd"}},
      {"text and pong",
       concat({clientFrame(0x81, "t"), clientFrame(0x8a, "")}),
       {"text t", "pong "}},
      {"close ends the stream",
       concat({clientFrame(0x88, "\x03\xe8"), clientFrame(0x82, "x")}),
       {"close 1000"}},
      {"close without a code", clientFrame(0x88, ""), {"close 1005"}},
      {"unmasked", clientFrame(0x82, "a", false), {"error client frames must be masked"}},
      {"reserved bits", clientFrame(0xc2, "a"), {"error reserved bits set"}},
      {"unknown opcode", clientFrame(0x83, "a"), {"error unknown opcode"}},
      {"fragmented ping", clientFrame(0x09, "a"), {"error fragmented control frame"}},
      {"long ping",
       clientFrame(0x89, std::string(126, 'p')),
       {"error control frame over 125 bytes"}},
      {"stray continuation", clientFrame(0x80, "a"), {"error continuation without a message"}},
      {"message inside a fragmented one",
       concat({clientFrame(0x02, "a"), clientFrame(0x82, "b")}),
       {"error new message inside a fragmented one"}},
      {"one-byte close code", clientFrame(0x88, "x"), {"error close frame with a one-byte code"}},
  };
  // Whole input, single bytes and threes must all give the same events; single bytes cut inside
  // every length field and mask key.
  for (const Case& c : cases)
    for (std::size_t chunk : {c.bytes.size(), std::size_t{1}, std::size_t{3}})
      EXPECT_EQ(readAll(c.bytes, chunk), c.expected) << c.what << ", chunks of " << chunk;
}

TEST(WsFrameReader, AMessageOverTheLimitIsRefusedFromItsHeaderAlone) {
  // Only the header of a 70,000-byte frame: refused before its payload could arrive.
  Bytes header = clientFrame(0x82, std::string(70000, 'x'));
  // Two fixed bytes, eight of length and four of mask key make 14, so no payload byte is left.
  header.resize(14);
  EXPECT_EQ(readAll(header, 14, 65536), std::vector<std::string>{"too big"});
  // Fragments count together: 600 + 600 over a limit of 1,000.
  const Bytes fragments =
      concat({clientFrame(0x02, std::string(600, 'a')), clientFrame(0x80, std::string(600, 'b'))});
  EXPECT_EQ(readAll(fragments, 5, 1000), std::vector<std::string>{"too big"});
  // A message of exactly the limit is still accepted; only going over it is refused.
  EXPECT_EQ(readAll(clientFrame(0x82, std::string(1000, 'a')), 7, 1000),
            std::vector<std::string>{"binary " + std::string(1000, 'a')});
}

TEST(WsFrameReader, ServerFramesCarryTheirLengthInTheShortestForm) {
  struct Case {
    std::size_t payload;
    Bytes header;
  };
  // Both sides of each change of form: 125 is the last one-byte length, 126 the first of two
  // bytes, 65535 the last of those and 65536 the first of eight. The mask bit stays clear, as
  // server frames are not masked.
  const std::vector<Case> cases = {
      {0, {0x82, 0}},
      {125, {0x82, 125}},
      {126, {0x82, 126, 0, 126}},
      {65535, {0x82, 126, 0xff, 0xff}},
      {65536, {0x82, 127, 0, 0, 0, 0, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    // Ten bytes hold the longest header: two fixed and eight of length, with no mask key.
    std::uint8_t out[10];
    const std::size_t n = wsHeader(WsOpcode::Binary, c.payload, out);
    EXPECT_EQ(Bytes(out, out + n), c.header) << c.payload;
  }
  // 1008 is 0x03f0, and the length 4 counts the two code bytes plus "no".
  EXPECT_EQ(wsCloseFrame(1008, "no"), (Bytes{0x88, 4, 0x03, 0xf0, 'n', 'o'}));
  // A control frame carries at most 125 payload bytes, so after the code only 123 of the 200
  // reason letters fit.
  EXPECT_EQ(wsCloseFrame(1000, std::string(200, 'r')).size(), 2u + 125u);
}

}  // namespace
}  // namespace zx::server::net
