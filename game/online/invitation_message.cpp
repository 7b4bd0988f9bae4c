/*
 * Writes and reads the private room invitation text. Formatting joins four fields with semicolons;
 * parsing splits them again, finds the name by position, and checks the stake and room code before
 * it returns anything. The first failed check ends parsing with its reason in why, which stays
 * untouched on success.
 */
#include "game/online/invitation_message.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "game/config/static_strings.h"

namespace zx::online {

namespace {

// Keeps empty fields, so the result has one more entry than there are semicolons, and empty input
// gives one empty field. The views point into s and must not outlive it.
std::vector<std::string_view> splitFields(std::string_view s) {
  std::vector<std::string_view> out;
  size_t from = 0;
  for (;;) {
    const size_t at = s.find(';', from);
    out.push_back(
        s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return out;
    from = at + 1;
  }
}

// Printable text only, cut at a character boundary.
std::string cleanName(std::string_view name) {
  std::string out;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, which keeps UTF-8 names intact.
    if (u < 0x20 || u == 0x7F) continue;
    out.push_back(c);
  }
  if (out.size() > kMaxInviterNameBytes) {
    // Steps back while the first byte to be dropped is a UTF-8 continuation byte. If a three-byte
    // character fills bytes 47 to 49, the cut moves from 48 to 47 and the whole character goes.
    size_t cut = kMaxInviterNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  return out;
}

}  // namespace

std::string formatInvitation(const std::string& inviterName, int stake,
                             const std::string& roomCode) {
  // The name is not escaped; parseInvitation copes with semicolons in it by counting fields from
  // the end.
  return std::string(kInvitationTag) + ";" + inviterName + ";" + std::to_string(stake) + ";" +
         roomCode;
}

bool isRoomCode(std::string_view code) {
  return code.size() == 8 &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isOfferedStake(int stake) {
  const auto& bids = StaticStrings::bidValues;
  return std::find(bids.begin(), bids.end(), stake) != bids.end();
}

std::optional<Invitation> parseInvitation(std::string_view message, std::string& why) {
  if (message.size() > kMaxInvitationBytes) return why = "too long", std::nullopt;
  auto fields = splitFields(message);
  if (fields.size() < 4 || fields.front() != kInvitationTag)
    return why = "not an invitation of four fields", std::nullopt;
  // A name may itself hold ";": the stake and the code are the last two fields.
  const std::string_view code = fields[fields.size() - 1];
  const std::string_view stakeText = fields[fields.size() - 2];
  const size_t nameFrom = fields[0].size() + 1;
  // The 2 stands for the separators before the stake and the code. With the name A;B, stake 100
  // and an eight-digit code the message has 39 bytes, so the name runs from 23 to 26.
  const size_t nameTo = message.size() - code.size() - stakeText.size() - 2;
  Invitation inv;
  inv.inviterName = cleanName(message.substr(nameFrom, nameTo - nameFrom));
  const auto r = std::from_chars(stakeText.data(), stakeText.data() + stakeText.size(), inv.stake);
  // The number has to use up the whole field, so 100x fails, as do a leading zero and a value too
  // large for int. The logged excerpt is capped at 16 characters because the text comes from the
  // sender.
  if (stakeText.empty() || stakeText[0] == '0' || r.ec != std::errc() ||
      r.ptr != stakeText.data() + stakeText.size() || !isOfferedStake(inv.stake))
    return why = "stake '" + std::string(stakeText.substr(0, 16)) + "' is not offered",
           std::nullopt;
  if (!isRoomCode(code)) return why = "room code is not eight digits", std::nullopt;
  inv.roomCode = code;
  // Applied after cleaning, so a name made only of control characters gets this text too.
  if (inv.inviterName.empty()) inv.inviterName = "A friend";
  return inv;
}

}  // namespace zx::online
