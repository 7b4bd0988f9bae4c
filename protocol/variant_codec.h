#pragma once
// Shared machinery of the frame codecs: a message variant's alternative i has opcode
// base + i; each alternative T has `write(ByteWriter&, const T&)` and `read(ByteReader&, T&)`
// overloads found by argument-dependent lookup. Internal to protocol/.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "protocol/byte_io.h"
#include "protocol/wire.h"

namespace zx::protocol::detail {

template <class Variant>
bool appendVariant(std::vector<std::uint8_t>& out, std::uint8_t base, const Variant& message) {
  ByteWriter w(out);
  w.beginFrame(static_cast<std::uint8_t>(base + message.index()));
  std::visit([&](const auto& m) { write(w, m); }, message);
  return w.endFrame();
}

// One frame in a vector of its own, reserved up front: byte-by-byte appends would regrow a
// small vector several times.
template <class Variant>
std::vector<std::uint8_t> encodeVariant(std::uint8_t base, const Variant& message) {
  std::vector<std::uint8_t> out;
  out.reserve(kTypicalFrameBytes);
  appendVariant(out, base, message);
  return out;
}

template <class Variant, std::size_t... I>
Variant readAlternative(std::size_t index, ByteReader& r, std::index_sequence<I...>) {
  using Fn = Variant (*)(ByteReader&);
  static constexpr Fn table[] = {[](ByteReader& rd) -> Variant {
    std::variant_alternative_t<I, Variant> m{};
    read(rd, m);
    return Variant(std::in_place_index<I>, std::move(m));
  }...};
  return table[index](r);
}

template <class Variant>
Decoded<Variant> decodeVariant(std::uint8_t base, const FrameView& frame) {
  constexpr std::size_t count = std::variant_size_v<Variant>;
  if (frame.opcode < base || std::size_t(frame.opcode - base) >= count)
    return DecodeError::UnknownOpcode;
  ByteReader r(frame.body);
  Variant v = readAlternative<Variant>(frame.opcode - base, r, std::make_index_sequence<count>{});
  if (auto err = r.finish()) return *err;
  return v;
}

template <class Variant>
std::optional<DecodeError> decodeAll(std::uint8_t base, std::span<const std::uint8_t> input,
                                     std::vector<Variant>& out, std::uint32_t maxFrameSize) {
  if (input.empty()) return DecodeError::Truncated;
  while (!input.empty()) {
    auto frame = nextFrame(input, maxFrameSize);
    if (!frame) return frame.error();
    auto message = decodeVariant<Variant>(base, frame.value());
    if (!message) return message.error();
    out.push_back(std::move(message).value());
  }
  return std::nullopt;
}

// Enumerations travel as one byte; values above `max` are BadValue.
template <class E>
E readEnum(ByteReader& r, std::uint8_t max) {
  const std::uint8_t v = r.u8();
  if (v > max) r.fail(DecodeError::BadValue);
  return static_cast<E>(v > max ? 0 : v);
}

}  // namespace zx::protocol::detail
