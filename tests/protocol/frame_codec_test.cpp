/*
 * Holds the room and chat codecs to their wire format from both ends. Sample messages are encoded,
 * decoded and encoded again, then the same frames are cut short or altered byte by byte to show
 * that damage comes back as an error value. Frames that no encoder would produce are put together
 * by hand with `frameOf` and matched against the exact error they must give. The `decode...Frames`
 * calls take a whole buffer, fill a vector and return an error or nothing, which is why success is
 * asserted as false here.
 */
#include <gtest/gtest.h>

#include "tests/protocol/frame_samples.h"

namespace zx::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Decodes with `decode`, re-encodes and compares bytes: equal bytes mean every field survived.
template <class Msg, class Decode>
void expectRoundTrips(const std::vector<Msg>& samples, Decode decode) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    SCOPED_TRACE("sample " + std::to_string(i));
    const Bytes bytes = room::encodeFrame(samples[i]);
    // `nextFrame` takes the span by reference and moves it past the frame it cuts off, so an empty
    // span afterwards proves that the size field covered the whole encoding. The span only views
    // `bytes`, which must therefore outlive it.
    std::span<const std::uint8_t> in(bytes);
    auto frame = nextFrame(in);
    ASSERT_TRUE(frame.ok());
    EXPECT_TRUE(in.empty());
    auto decoded = decode(frame.value());
    ASSERT_TRUE(decoded.ok()) << describe(decoded.error());
    // The index tells which message type came back, so two types with the same body layout cannot
    // be mistaken for each other unnoticed.
    EXPECT_EQ(decoded.value().index(), samples[i].index());
    EXPECT_EQ(room::encodeFrame(decoded.value()), bytes);
  }
}
// The chat codec has its own `encodeFrame` in another namespace, hence a second helper; the
// framing step `nextFrame` is shared by both protocols.
template <class Msg, class Decode>
void expectChatRoundTrips(const std::vector<Msg>& samples, Decode decode) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    SCOPED_TRACE("sample " + std::to_string(i));
    const Bytes bytes = chat::encodeFrame(samples[i]);
    std::span<const std::uint8_t> in(bytes);
    auto frame = nextFrame(in);
    ASSERT_TRUE(frame.ok());
    auto decoded = decode(frame.value());
    ASSERT_TRUE(decoded.ok()) << describe(decoded.error());
    EXPECT_EQ(chat::encodeFrame(decoded.value()), bytes);
  }
}

// Each direction has its own decoder because client and server messages use separate opcodes. Only
// kinds listed in the samples are covered, so a new message needs a sample there too.
TEST(FrameCodec, EveryMessageRoundTrips) {
  expectRoundTrips(testing::roomClientSamples(), room::decodeClient);
  expectRoundTrips(testing::roomServerSamples(), room::decodeServer);
  expectChatRoundTrips(testing::chatClientSamples(), chat::decodeClient);
  expectChatRoundTrips(testing::chatServerSamples(), chat::decodeServer);
}

// An event carries nothing, a number or a text. Comparing the variants checks the alternative as
// well as the value, so -7 may not come back as the text "-7", and the ';' in "a;b" must pass
// untouched.
TEST(FrameCodec, EventContentKeepsItsKind) {
  for (const room::EventContent& content :
       {room::EventContent{}, room::EventContent{std::int32_t{-7}},
        room::EventContent{std::string("a;b")}}) {
    const Bytes bytes = room::encodeFrame(room::ServerMessage{room::Event{50, content, 3}});
    std::vector<room::ServerMessage> out;
    ASSERT_FALSE(room::decodeServerFrames(bytes, out));
    const auto& ev = std::get<room::Event>(out.at(0));
    EXPECT_EQ(ev.content, content);
    EXPECT_EQ(ev.senderActor, 3);
  }
}

// Five frames are laid end to end in one buffer without any separator; the size fields alone tell
// the decoder where the next one starts. The contents 0 to 4 reveal a lost or swapped frame.
TEST(FrameCodec, BatchedFramesDecodeInOrder) {
  Bytes batch;
  for (std::int32_t i = 0; i < 5; ++i)
    room::appendFrame(batch, room::ServerMessage{room::Event{50, i, 1}});
  std::vector<room::ServerMessage> out;
  ASSERT_FALSE(room::decodeServerFrames(batch, out));
  ASSERT_EQ(out.size(), 5u);
  for (std::int32_t i = 0; i < 5; ++i)
    EXPECT_EQ(std::get<std::int32_t>(std::get<room::Event>(out[i]).content), i);
}

// Every proper prefix of every frame is an error value, never a crash or a message.
TEST(FrameCodec, TruncatedAtEveryByteIsAnError) {
  std::vector<Bytes> frames;
  for (const auto& m : testing::roomClientSamples()) frames.push_back(room::encodeFrame(m));
  for (const auto& m : testing::roomServerSamples()) frames.push_back(room::encodeFrame(m));
  for (const auto& m : testing::chatClientSamples()) frames.push_back(chat::encodeFrame(m));
  for (const auto& m : testing::chatServerSamples()) frames.push_back(chat::encodeFrame(m));
  for (const Bytes& f : frames) {
    // Starts at 0 because an empty buffer counts as truncated too, and stops before `f.size()`,
    // where the frame would be whole.
    for (std::size_t n = 0; n < f.size(); ++n) {
      const std::span<const std::uint8_t> prefix(f.data(), n);
      std::vector<room::ClientMessage> rc;
      std::vector<room::ServerMessage> rs;
      std::vector<chat::ClientMessage> cc;
      std::vector<chat::ServerMessage> cs;
      // Each prefix goes to all four decoders, also those of the other protocol and direction:
      // none may report success or leave a half-read message in its output.
      EXPECT_TRUE(room::decodeClientFrames(prefix, rc));
      EXPECT_TRUE(room::decodeServerFrames(prefix, rs));
      EXPECT_TRUE(chat::decodeClientFrames(prefix, cc));
      EXPECT_TRUE(chat::decodeServerFrames(prefix, cs));
      EXPECT_TRUE(rc.empty() && rs.empty() && cc.empty() && cs.empty());
    }
  }
}

// A frame whose size field is cut short at the field level (size patched to match) must also
// fail: the body itself is short, not the frame.
TEST(FrameCodec, ShortBodyWithConsistentSizeIsTruncated) {
  Bytes f =
      room::encodeFrame(room::ClientMessage{room::Connect{"app", "1.4", "P1", "P1", "token"}});
  f.erase(f.end() - 3, f.end());
  // The size counts what follows it, so its own four bytes are taken off. Without this rewrite the
  // decoder would stop at the frame boundary and the check inside the body would never be reached.
  const std::uint32_t size = static_cast<std::uint32_t>(f.size() - 4);
  // Writes the size back with the lowest byte first, as the wire has it.
  for (int i = 0; i < 4; ++i) f[i] = static_cast<std::uint8_t>(size >> (8 * i));
  std::vector<room::ClientMessage> out;
  EXPECT_EQ(room::decodeClientFrames(f, out), DecodeError::Truncated);
}

// Builds a frame from raw parts without the encoder, so a test can send versions, opcodes and
// bodies that the encoder would not write.
Bytes frameOf(std::uint8_t version, std::uint8_t opcode, Bytes body) {
  Bytes f;
  // Version and opcode belong to the counted size: an empty body gives size 2 and a frame of six
  // bytes.
  const std::uint32_t size = static_cast<std::uint32_t>(body.size() + 2);
  for (int i = 0; i < 4; ++i) f.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
  f.push_back(version);
  f.push_back(opcode);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

struct Malformed {
  const char* what;
  Bytes bytes;
  DecodeError expected;
};

TEST(FrameCodec, MalformedRoomClientInputTable) {
  // Numbers are little-endian: `{0x01, 0x00, 0x10, 0x00}` is 0x00100001, one byte more than 1 MiB.
  // Oversize has to win over Truncated there, since only two bytes follow. In the maps a 16-bit
  // count comes first, then each key and value with a 16-bit length, so `{2, 0, 1, 0, 'b', 0, 0,
  // ...}` is two entries, the first being "b" with an empty value. Keys must rise strictly, which
  // rules out both the wrong order and a repeat.
  const std::vector<Malformed> cases = {
      {"empty input", {}, DecodeError::Truncated},
      {"size below header", {1, 0, 0, 0, 1}, DecodeError::Truncated},
      {"size over the limit", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2}, DecodeError::Oversize},
      {"size just over 1 MiB", {0x01, 0x00, 0x10, 0x00, 1, 2}, DecodeError::Oversize},
      {"unknown version", frameOf(2, 0x02, {}), DecodeError::BadVersion},
      {"opcode zero", frameOf(1, 0x00, {}), DecodeError::UnknownOpcode},
      {"opcode past the last", frameOf(1, 0x0C, {}), DecodeError::UnknownOpcode},
      {"server opcode to the client decoder", frameOf(1, 0x41, {0, 0}), DecodeError::UnknownOpcode},
      {"chat opcode to the room decoder", frameOf(1, 0x81, {}), DecodeError::UnknownOpcode},
      {"bool of 2", frameOf(1, 0x04, {0, 0, 4, 0, 0, 0, 0, 2, 1}), DecodeError::BadValue},
      {"optional bool of 3", frameOf(1, 0x08, {3, 2}), DecodeError::BadValue},
      {"unknown content kind", frameOf(1, 0x09, {50, 3}), DecodeError::BadValue},
      {"unsorted property map", frameOf(1, 0x03, {2, 0, 1, 0, 'b', 0, 0, 1, 0, 'a', 0, 0}),
       DecodeError::BadValue},
      {"duplicate property key", frameOf(1, 0x03, {2, 0, 1, 0, 'a', 0, 0, 1, 0, 'a', 0, 0}),
       DecodeError::BadValue},
      {"map count larger than the body", frameOf(1, 0x03, {0xFF, 0xFF}), DecodeError::Truncated},
      {"text length past the end", frameOf(1, 0x05, {9, 0, 'a'}), DecodeError::Truncated},
      {"trailing byte", frameOf(1, 0x02, {0}), DecodeError::TrailingBytes},
      {"second frame truncated",
       [] {
         // A complete six-byte frame is followed by a single byte of the next size field. The good
         // first frame must not hide the broken rest.
         Bytes b = frameOf(1, 0x02, {});
         b.push_back(9);
         return b;
       }(),
       DecodeError::Truncated},
  };
  for (const auto& c : cases) {
    std::vector<room::ClientMessage> out;
    EXPECT_EQ(room::decodeClientFrames(c.bytes, out), c.expected) << c.what;
  }
}

TEST(FrameCodec, MalformedChatInputTable) {
  // The list case announces 0x0010, that is 16 entries, with only two bytes left to hold them.
  const std::vector<Malformed> cases = {
      {"status above playing", frameOf(1, 0x83, {7, 0, 0, 0}), DecodeError::BadValue},
      {"room opcode to the chat decoder", frameOf(1, 0x01, {}), DecodeError::UnknownOpcode},
      {"opcode past the last", frameOf(1, 0x87, {}), DecodeError::UnknownOpcode},
      {"list count larger than the body", frameOf(1, 0x85, {0x10, 0x00, 0, 0}),
       DecodeError::Truncated},
  };
  for (const auto& c : cases) {
    std::vector<chat::ClientMessage> out;
    EXPECT_EQ(chat::decodeClientFrames(c.bytes, out), c.expected) << c.what;
  }
  // The unknown error code travels from server to client, so it needs the other decoder and stands
  // outside the table.
  std::vector<chat::ServerMessage> out;
  EXPECT_EQ(chat::decodeServerFrames(frameOf(1, 0xC5, {99, 0, 0, 0}), out), DecodeError::BadValue)
      << "unknown error code";
}

TEST(FrameCodec, LowerFrameLimitOfTheNetLayerApplies) {
  const Bytes f =
      room::encodeFrame(room::ClientMessage{room::RaiseEvent{50, std::string(200, 'x')}});
  std::vector<room::ClientMessage> out;
  // The text alone takes 200 bytes, so a limit of 100 must refuse the frame, while 300 leaves room
  // for the header and the length fields.
  EXPECT_EQ(room::decodeClientFrames(f, out, 100), DecodeError::Oversize);
  EXPECT_FALSE(room::decodeClientFrames(f, out, 300));
}

// Every single-byte change of every sample decodes to a message or an error value; run under
// the sanitizers this shows no read past the input and no undefined behaviour.
TEST(FrameCodec, SingleByteMutationsNeverMisbehave) {
  std::vector<std::vector<std::uint8_t>> frames;
  for (const auto& m : testing::roomClientSamples()) frames.push_back(room::encodeFrame(m));
  for (const auto& m : testing::roomServerSamples()) frames.push_back(room::encodeFrame(m));
  for (const auto& m : testing::chatClientSamples()) frames.push_back(chat::encodeFrame(m));
  for (const auto& m : testing::chatServerSamples()) frames.push_back(chat::encodeFrame(m));
  std::size_t decoded = 0, refused = 0;
  for (const auto& original : frames) {
    for (std::size_t i = 0; i < original.size(); ++i) {
      // Five values are tried at each position rather than all 256. Where one equals the byte
      // already there, the frame stays whole and simply decodes.
      for (std::uint8_t v : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{0x7F},
                             std::uint8_t{0xFF}}) {
        auto f = original;
        f[i] = v;
        std::vector<room::ClientMessage> a;
        std::vector<room::ServerMessage> b;
        std::vector<chat::ClientMessage> c;
        std::vector<chat::ServerMessage> d;
        // The single `|` is deliberate: `||` would stop at the first decoder that succeeds, and
        // the others would never see this input.
        const bool any = !room::decodeClientFrames(f, a) | !room::decodeServerFrames(f, b) |
                         !chat::decodeClientFrames(f, c) | !chat::decodeServerFrames(f, d);
        (any ? decoded : refused)++;
      }
    }
  }
  // Both outcomes must occur, otherwise the loop ran over nothing or the decoders gave one answer
  // to everything.
  EXPECT_GT(decoded, 0u);
  EXPECT_GT(refused, 0u);
}

}  // namespace
}  // namespace zx::protocol
