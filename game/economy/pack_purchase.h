#pragma once
// Buying a chat phrase pack or an emoji pack: one purchase operation of the backend, which
// answers with both the new balance and the new pack list, so a refused purchase leaves coins and
// packs as they were. A price the coins do not cover shows the message dialog and charges nothing.

#include <functional>
#include <string>

namespace zx::economy {

enum class PackKind { Chat, Emoji };

enum class PurchaseStart { Sent, NotEnoughCoins, AlreadyOwned, BadOffer };

// `done` hears the backend's answer (true: bought); it is not called unless the purchase was sent.
// `price` is the one shown, checked against the balance here; the backend charges its own.
PurchaseStart buyPack(PackKind kind, int index, int price, std::function<void(bool)> done = {});

// The pack list of a kind as the local profile holds it ("" when the profile has none).
std::string ownedPackList(PackKind kind);

// Prices as every coin text reads: grouped by three with a space, at least two digits.
std::string priceText(int price);

}  // namespace zx::economy
