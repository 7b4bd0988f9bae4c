#pragma once
// Buying a chat phrase pack or an emoji pack: one profile update carrying both the new balance
// and the new pack list, so a refused update leaves coins and packs as they were. A price the
// coins do not cover shows the message dialog and charges nothing.

#include <functional>
#include <string>

namespace zx::economy {

enum class PackKind { Chat, Emoji };

enum class PurchaseStart { Sent, NotEnoughCoins, AlreadyOwned, BadOffer };

// `done` hears the backend's answer (true: bought); it is not called unless the update was sent.
PurchaseStart buyPack(PackKind kind, int index, int price, std::function<void(bool)> done = {});

// The pack list of a kind as the local profile holds it ("" when the profile has none).
std::string ownedPackList(PackKind kind);

// Prices as every coin text reads: grouped by three with a space, at least two digits.
std::string priceText(int price);

}  // namespace zx::economy
