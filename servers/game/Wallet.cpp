/*
 * Counts, adds and takes the player's currencies, which are items in the player's state. Several
 * items may hold the same currency, so counting and paying go over them together, while giving
 * tops up the first one found. Pay asks Shortfall before taking anything, and GiveDrop hands its
 * entries to GiveCurrency.
 */
#include "servers/game/Wallet.h"

#include <algorithm>
#include <climits>

#include "log/Log.h"
#include "meta/models/CurrencyModels.h"

namespace Servers::Game {

using Shared::ArvMeta::Items::CurrencyItem;

// Summed in 64 bits, as several full items would overflow 32; a negative count adds nothing.
int64_t Owned(const PlayerState& state, int16_t descId) {
  int64_t sum = 0;
  for (const auto& entry : state.Items) {
    const auto* currency = dynamic_cast<const CurrencyItem*>(entry->Item.get());
    if (currency != nullptr && currency->DescId == descId) sum += std::max(0, currency->Count());
  }
  return sum;
}

std::optional<ItemID> GiveCurrency(RuleContext& context, int16_t descId, int32_t count) {
  for (auto& entry : context.State.Items) {
    auto* currency = dynamic_cast<CurrencyItem*>(entry->Item.get());
    if (currency == nullptr || currency->DescId != descId) continue;
    const int64_t sum = int64_t(currency->Count()) + count;
    // Held between 0 and INT32_MAX, so a gain past the top is cut off instead of wrapping.
    currency->SetCount(int32_t(std::clamp<int64_t>(sum, 0, INT32_MAX)));
    context.Changed(*currency);
    return currency->ItemId;
  }
  Item& made = context.State.Add(std::make_unique<CurrencyItem>(ItemID::Invalid, descId, count, int16_t(1)));
  context.Changed(made);
  return made.ItemId;
}

// Gives the text of the first currency that falls short, or nothing when the price can be paid.
std::optional<std::string> Shortfall(const PlayerState& state, const Shared::CommonData::Yal::Price& price) {
  for (const auto& entry : price.Items()) {
    if (entry == nullptr || entry->Count <= 0) continue;
    // Entries of one currency add up.
    int64_t asked = 0;
    // Entries of 60 and 50 of one currency ask for 110; checked singly, both would pass for a
    // player with 100.
    for (const auto& other : price.Items()) {
      if (other != nullptr && other->ItemDescId == entry->ItemDescId && other->Count > 0) asked += other->Count;
    }
    const int64_t owned = Owned(state, entry->ItemDescId);
    if (owned < asked) {
      return "costs " + std::to_string(asked) + " of item " + std::to_string(entry->ItemDescId) + "; the player has " +
             std::to_string(owned);
    }
  }
  return std::nullopt;
}

bool Pay(RuleContext& context, const Shared::CommonData::Yal::Price& price) {
  // The whole price is checked first, so a refused payment takes nothing, not even the entries the
  // player could afford.
  if (Shortfall(context.State, price)) return false;
  for (const auto& entry : price.Items()) {
    if (entry == nullptr || entry->Count <= 0) continue;
    int64_t left = entry->Count;
    for (auto& item : context.State.Items) {
      auto* currency = dynamic_cast<CurrencyItem*>(item->Item.get());
      if (currency == nullptr || currency->DescId != entry->ItemDescId || currency->Count() <= 0) continue;
      // Drains the items in turn: a price of 70 against items of 50 and 40 leaves 0 and 20. An
      // emptied item stays in the state.
      const int64_t taken = std::min<int64_t>(left, currency->Count());
      currency->SetCount(int32_t(currency->Count() - taken));
      context.Changed(*currency);
      left -= taken;
      if (left == 0) break;
    }
  }
  return true;
}

std::unique_ptr<Shared::ArvMeta::ItemsDropData> GiveDrop(RuleContext& context,
                                                          const Shared::CommonData::Yal::DropItems* drop,
                                                          const std::string& what) {
  auto given = std::make_unique<Shared::ArvMeta::ItemsDropData>();
  if (drop == nullptr) return given;
  for (const auto& item : drop->Items) {
    if (item == nullptr || item->Count <= 0) continue;
    // Anything but a currency is logged and skipped, and the rest of the drop is still given.
    if (!context.ItemsDb.Currencies.ContainsKey(item->ItemDescId)) {
      Shared::Log::w("MetaGame: the drop of {0} holds item {1}, which is no currency: left out", what,
                     item->ItemDescId);
      continue;
    }
    if (std::optional<ItemID> id = GiveCurrency(context, item->ItemDescId, item->Count)) {
      // Lists the drop's own count, one line per entry, so two entries of one currency appear as
      // two lines with the same id.
      given->Items.emplace_back(*id, item->Count);
    }
  }
  return given;
}

}  // namespace Servers::Game
