#pragma once
// Little-endian field writer and bounds-checked reader used by the frame codecs.
// The reader records the first error and then fails every later read, so a decoder can read
// all fields and check once at the end.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/wire.h"

namespace zx::protocol {

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  // Starts a frame; endFrame() writes its size. Frames may not nest.
  void beginFrame(std::uint8_t opcode);
  // False when the frame came out over kMaxFrameSize: it is taken back out of the buffer,
  // since no peer would accept it.
  bool endFrame();

  void u8(std::uint8_t v) { out_.push_back(v); }
  void boolean(bool v) { out_.push_back(v ? 1 : 0); }
  void optBool(const std::optional<bool>& v) { out_.push_back(v ? (*v ? 1 : 0) : 2); }
  void u16(std::uint16_t v);
  void u32(std::uint32_t v);
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void i64(std::int64_t v);
  void text(const std::string& s);  // longer than kMaxTextBytes is cut; encoders check limits first
  void textList(const std::vector<std::string>& items);
  void map(const std::map<std::string, std::string>& m);

 private:
  std::vector<std::uint8_t>& out_;
  std::size_t frameStart_ = 0;
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> in) : in_(in) {}
  std::uint8_t u8();
  bool boolean();
  std::optional<bool> optBool();
  std::uint16_t u16();
  std::uint32_t u32();
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::int64_t i64();
  std::string text();
  std::vector<std::string> textList();
  std::map<std::string, std::string> map();

  bool failed() const { return error_.has_value(); }
  void fail(DecodeError e) {
    if (!error_) error_ = e;
  }
  // The first error, or TrailingBytes when fields are left unread.
  std::optional<DecodeError> finish() const;

 private:
  bool need(std::size_t n);
  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
  std::optional<DecodeError> error_;
};

}  // namespace zx::protocol
