/*
 * Vets an offer against the local profile, then hands the purchase to the backend. Each early
 * return reports its reason through PurchaseStart and leaves `done` uncalled; once sent, the
 * outcome comes through one of the two callbacks.
 */
#include "game/economy/pack_purchase.h"

#include <spdlog/spdlog.h>

#include "game/config/coin_text.h"
#include "game/economy/message_dialog.h"
#include "game/economy/profile_change.h"
#include "game/session/game_manager.h"
#include "game/session/pack_list.h"
#include "game/session/profile_requests.h"

namespace zx::economy {

namespace {
const char* listKey(PackKind kind) {
  return kind == PackKind::Chat ? MyPlayerData::ChatsKey : MyPlayerData::EmojiKey;
}
}  // namespace

std::string ownedPackList(PackKind kind) {
  const MyPlayerData& data = GameManager::Instance().myPlayerData;
  // A profile without the list counts as owning no packs, so its first purchase can go ahead.
  if (!data.hasKey(listKey(kind))) return "";
  return kind == PackKind::Chat ? data.GetChats() : data.GetEmoji();
}

std::string priceText(int price) { return coinText(price); }

PurchaseStart buyPack(PackKind kind, int index, int price, std::function<void(bool)> done) {
  if (index < 0 || price < 0) {
    spdlog::warn("shop: offer {} at {} is no pack", index, price);
    return PurchaseStart::BadOffer;
  }
  const std::string list = ownedPackList(kind);
  // Ownership is tested before coins, so an owned pack never brings up the coins message, however
  // low the balance.
  if (packListOwns(list, index)) return PurchaseStart::AlreadyOwned;
  if (!coinsCover(price)) {
    showMessageDialog(NotEnoughCoinsText);
    return PurchaseStart::NotEnoughCoins;
  }
  // The backend charges its own price and answers with the balance and the pack list, both
  // taken at once; a refusal changes neither.
  profile::buyPack(
      kind == PackKind::Chat ? "chat" : "emoji", index,
      [done](const PackResult&) {
        if (done) done(true);
      },
      [done](const BackendError& e) {
        // The coin check above used the shown price and the local balance, so the backend can
        // still refuse for coins.
        showMessageDialog(e.code == "NotEnoughCoins" ? NotEnoughCoinsText : PurchaseFailedText);
        if (done) done(false);
      });
  return PurchaseStart::Sent;
}

}  // namespace zx::economy
