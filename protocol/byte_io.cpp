/*
 * Packs integers, texts, lists and maps into a byte buffer and reads them back in the same order.
 * The writer appends to the caller's buffer and wraps fields in a frame between beginFrame and
 * endFrame. On the reading side every multi-byte step goes through need(), which guards the shared
 * position and error, and finish() gives the verdict.
 */
#include "protocol/byte_io.h"

#include <algorithm>

namespace zx::protocol {

void ByteWriter::beginFrame(std::uint8_t opcode) {
  frameStart_ = out_.size();
  u32(0);  // size, patched by endFrame
  u8(kWireVersion);
  u8(opcode);
}

bool ByteWriter::endFrame() {
  // The size leaves out its own four bytes but counts version and opcode. A frame without fields
  // has size 2, stored as 02 00 00 00.
  const std::size_t size = out_.size() - frameStart_ - 4;
  if (size > kMaxFrameSize) {
    // Cuts back to the start of this frame only; frames written earlier to the same buffer stay.
    out_.resize(frameStart_);
    return false;
  }
  for (int i = 0; i < 4; ++i) out_[frameStart_ + i] = static_cast<std::uint8_t>(size >> (8 * i));
  return true;
}

void ByteWriter::u16(std::uint16_t v) {
  out_.push_back(static_cast<std::uint8_t>(v));
  out_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::u32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::i64(std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) out_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void ByteWriter::text(const std::string& s) {
  const std::size_t n = std::min(s.size(), kMaxTextBytes);
  u16(static_cast<std::uint16_t>(n));
  out_.insert(out_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

void ByteWriter::textList(const std::vector<std::string>& items) {
  const std::size_t n = std::min<std::size_t>(items.size(), 0xFFFF);
  u16(static_cast<std::uint16_t>(n));
  for (std::size_t i = 0; i < n; ++i) text(items[i]);
}

void ByteWriter::map(const std::map<std::string, std::string>& m) {
  const std::size_t n = std::min<std::size_t>(m.size(), 0xFFFF);
  u16(static_cast<std::uint16_t>(n));
  std::size_t i = 0;
  for (const auto& [k, v] : m) {
    if (i++ == n) break;
    text(k);
    text(v);
  }
}

bool ByteReader::need(std::size_t n) {
  if (error_) return false;
  // Compares with what is left instead of computing pos_ + n, which could wrap. pos_ never passes
  // the end, so the subtraction can't go below zero.
  if (in_.size() - pos_ < n) {
    fail(DecodeError::Truncated);
    return false;
  }
  return true;
}

std::uint8_t ByteReader::u8() {
  if (!need(1)) return 0;
  return in_[pos_++];
}

bool ByteReader::boolean() {
  const std::uint8_t v = u8();
  if (v > 1) fail(DecodeError::BadValue);
  return v == 1;
}

std::optional<bool> ByteReader::optBool() {
  const std::uint8_t v = u8();
  if (v > 2) fail(DecodeError::BadValue);
  // A failed u8() returns 0, which would otherwise read as false, so error_ is checked too.
  if (v == 2 || error_) return std::nullopt;
  return v == 1;
}

std::uint16_t ByteReader::u16() {
  if (!need(2)) return 0;
  const std::uint16_t v = static_cast<std::uint16_t>(in_[pos_] | in_[pos_ + 1] << 8);
  pos_ += 2;
  return v;
}

std::uint32_t ByteReader::u32() {
  if (!need(4)) return 0;
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(in_[pos_ + i]) << (8 * i);
  pos_ += 4;
  return v;
}

std::int64_t ByteReader::i64() {
  if (!need(8)) return 0;
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= std::uint64_t(in_[pos_ + i]) << (8 * i);
  pos_ += 8;
  return static_cast<std::int64_t>(v);
}

std::string ByteReader::text() {
  const std::uint16_t n = u16();
  if (!need(n)) return {};
  std::string s(reinterpret_cast<const char*>(in_.data() + pos_), n);
  pos_ += n;
  return s;
}

std::vector<std::string> ByteReader::textList() {
  const std::uint16_t n = u16();
  std::vector<std::string> items;
  // Each item takes at least two bytes, so a count beyond what is left is a lie.
  if (!error_ && std::size_t(n) * 2 > in_.size() - pos_) fail(DecodeError::Truncated);
  // A text that fails midway still adds an empty string before the loop stops, so the list counts
  // only if the reader has not failed.
  for (std::uint16_t i = 0; i < n && !error_; ++i) items.push_back(text());
  return items;
}

std::map<std::string, std::string> ByteReader::map() {
  const std::uint16_t n = u16();
  std::map<std::string, std::string> m;
  // A pair takes at least four bytes, two for each length. A count of 10 with 39 bytes left is
  // refused before any entry is read.
  if (!error_ && std::size_t(n) * 4 > in_.size() - pos_) fail(DecodeError::Truncated);
  for (std::uint16_t i = 0; i < n && !error_; ++i) {
    std::string k = text();
    std::string v = text();
    if (error_) break;
    // Keys must rise strictly, as the writer's walk over a std::map yields them. Each new key thus
    // belongs at the end, which makes the hint below exact.
    if (!m.empty() && !(m.rbegin()->first < k)) {
      fail(DecodeError::BadValue);  // unsorted or duplicate key: not our encoding
      break;
    }
    m.emplace_hint(m.end(), std::move(k), std::move(v));
  }
  return m;
}

std::optional<DecodeError> ByteReader::finish() const {
  if (error_) return error_;
  if (pos_ != in_.size()) return DecodeError::TrailingBytes;
  return std::nullopt;
}

}  // namespace zx::protocol
