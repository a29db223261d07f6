/*
 * Serves store purchases, accepted offers, and purchases and paid rerolls in shop buildings. The
 * handlers share one order: find the goods in the static data and the player's state, run the
 * checks that can refuse, and only then pay and give, since nothing here undoes a payment. A
 * shop's drawn goods live in the player's state as slots, while their prices stay in the shop's
 * description, so a purchase needs both. ShopRestock draws those slots, either because their time
 * has passed (seen on connecting or before a purchase) or at once for a paid reroll.
 */
#include "servers/game/StoreRules.h"

#include <random>

#include "core/time/UnixTime.h"
#include "log/Log.h"
#include "meta/models/OfferModels.h"
#include "meta/models/ShopModels.h"
#include "net/models/EmptyModels.h"
#include "servers/game/EventRules.h"
#include "servers/game/Grants.h"

namespace Servers::Game {

namespace {

namespace Yal = Shared::CommonData::Yal;
using Shared::Meta::Common::Shop::ShopBuildingClient;
using Shared::Meta::Common::Shop::ShopBuildingSlotClient;
using ShopSlotItem = Yal::ShopBuildingStageDescription::SlotDescription::SlotItemDescription;

// A refusal is a reply with no response object and a text; the successful replies below carry an
// object and an empty text.
Meta::RuleReply RefusePurchase(std::string text) { return Meta::RuleReply{nullptr, std::move(text)}; }

// Unix seconds in UTC, the same unit as a shop's NextRerollTime.
int64_t ShopNowSeconds() { return Shared::UnixTime::DateTimeToUnixTime(Shared::DateTime::UtcNow()); }

// Whether a shelf of the store sells the store item.
bool Shelved(const Yal::StoreDescriptions& store, int16_t storeItemId) {
  // Shelves hold cards of several kinds; the cast passes over those that are not store items.
  for (const auto& [id, shelf] : store.Shelfs) {
    if (shelf == nullptr) continue;
    for (const auto& card : shelf->ShelfItems) {
      const auto* sold = dynamic_cast<const Yal::StoreShelfItemDescription*>(card.get());
      if (sold != nullptr && sold->StoreItem == storeItemId) return true;
    }
  }
  return false;
}

// Buys request->Count pieces of one store item: the same count goes to the checks, the payment and
// the drop, so they must stay in step.
std::optional<Meta::RuleReply> StorePurchase(const Yal::StoreDescriptions* store, RuleContext& context,
                                                   const Serializer::IDataStruct& model) {
  const auto* request = dynamic_cast<const Shared::ArvMeta::Store::PurchaseItemInStoreRequest*>(&model);
  if (request == nullptr) return RefusePurchase("a store purchase without its request");
  if (store == nullptr) return RefusePurchase("the store is not open on this server");
  const Yal::StoreItemDescription* item = nullptr;
  if (!store->StoreItems.TryGetValue(request->StoreItemId, item) || item == nullptr) {
    return RefusePurchase("no store item " + std::to_string(request->StoreItemId));
  }
  // An empty text means there is no objection; any other text becomes the refusal.
  if (std::string closed = StoreEventRefusal(context, request->StoreItemId, Shelved(*store, request->StoreItemId));
      !closed.empty()) {
    return RefusePurchase(closed);
  }
  std::string failure;
  const Yal::Price& price = item->Price != nullptr ? *item->Price : Yal::Price::Free();
  if (!CanPay(context, price, request->Count, failure)) return RefusePurchase(failure);
  // Static, so that the reference below has a lasting empty list to bind to when the item has no
  // drop.
  static const Yal::RecordList<Yal::DropItem> NOTHING;
  const auto& drop = item->DropItems != nullptr ? item->DropItems->Items : NOTHING;
  // Also guards the next check: a missing DropItems ends here as an empty list, so it can be
  // dereferenced below.
  if (drop.empty()) return RefusePurchase("store item " + std::to_string(request->StoreItemId) + " gives nothing");
  // Only the listed items are handed out, so an item that also holds loot tables or actions is
  // refused rather than given in part.
  if (item->DropItems->HasLootTables() || item->DropItems->HasActions()) {
    return RefusePurchase("store item " + std::to_string(request->StoreItemId) + " rolls a loot the offline server does not roll");
  }
  // Must come before Pay: a drop that cannot be given would otherwise cost the player the price.
  if (!CanGiveDrop(context, drop, request->Count, failure)) return RefusePurchase(failure);
  Pay(context, price, request->Count);
  auto given = std::make_unique<Shared::ArvMeta::ItemsDropData>();
  GiveDrop(context, drop, request->Count, *given);
  return Meta::RuleReply{std::move(given), {}};
}

// The player accepts one of their offers: its first stage's price is paid
// and its content given, and the offer goes to Accepted.
std::optional<Meta::RuleReply> AcceptOffer(RuleContext& context, const Serializer::IDataStruct& model) {
  using Shared::Meta::Common::Offers::OfferClientItem;
  const auto* request = dynamic_cast<const Shared::Meta::Common::Offers::OfferAcceptRequest*>(&model);
  if (request == nullptr) return RefusePurchase("an offer's acceptance without its request");
  OfferClientItem* offer = nullptr;
  for (auto& entry : context.State.Items) {
    // Items of other kinds share this list, so an id that belongs to something other than an offer
    // ends as "no offer".
    auto* candidate = entry != nullptr ? dynamic_cast<OfferClientItem*>(entry->Item.get()) : nullptr;
    if (candidate != nullptr && candidate->ItemId == request->ItemId) offer = candidate;
  }
  const std::string named = "offer " + request->ItemId.ToString();
  if (offer == nullptr) return RefusePurchase("no " + named);
  if (!offer->IsActive()) return RefusePurchase(named + " is no longer active");
  if (offer->Stages.empty() || offer->Stages.front() == nullptr) return RefusePurchase(named + " has no stage");
  const auto& stage = *offer->Stages.front();
  // The price sits one level down in the stage's holder; if either level is missing, the offer is
  // free.
  const Yal::Price* asked = stage.Price != nullptr ? stage.Price->ItemWithCounts.get() : nullptr;
  const Yal::Price& price = asked != nullptr ? *asked : Yal::Price::Free();
  static const Yal::RecordList<Yal::DropItem> NOTHING;
  const auto& drop = stage.Content != nullptr ? stage.Content->Items : NOTHING;
  if (drop.empty()) return RefusePurchase(named + " gives nothing");
  // Content is not null here, because a missing one gave the empty list refused above.
  if (stage.Content->HasLootTables() || stage.Content->HasActions()) {
    return RefusePurchase(named + " rolls a loot the offline server does not roll");
  }
  std::string failure;
  if (!CanPay(context, price, 1, failure) || !CanGiveDrop(context, drop, 1, failure)) return RefusePurchase(failure);
  Pay(context, price, 1);
  // GiveDrop needs a list to fill, but it is not sent: this request is answered with an empty
  // response.
  Shared::ArvMeta::ItemsDropData given;
  GiveDrop(context, drop, 1, given);
  // The status is set only after the payment and the drop, so a refused offer stays as it was;
  // Changed then reports the new status.
  offer->SetStatus(OfferClientItem::OfferStatus::Accepted);
  context.Changed(*offer);
  return Meta::RuleReply{std::make_unique<Shared::ArvMeta::EmptyResponse>(), {}};
}

// Gives null when the data has no such building or when it is not a shop; callers then treat the
// stage as missing.
const Yal::ShopBuildingItemDescription* ShopDescriptionOf(const Yal::ItemsDescriptions& items, const ShopBuildingClient& shop) {
  const Yal::BuildingItemDescription* building = nullptr;
  if (!items.Buildings.TryGetValue(shop.DescId, building)) return nullptr;
  return dynamic_cast<const Yal::ShopBuildingItemDescription*>(building);
}

// Stages are found by their Id and not by their position in the list.
const Yal::ShopBuildingStageDescription* ShopStageOf(const Yal::ShopBuildingItemDescription& description, int16_t stageId) {
  for (const Yal::ShopBuildingStageDescription* stage : description.TypedStages()) {
    if (stage != nullptr && stage->Id == stageId) return stage;
  }
  return nullptr;
}

// Both ids must match: an offer id is looked for only inside the slot with the given id.
const ShopSlotItem* ShopOfferOf(const Yal::ShopBuildingStageDescription& stage, int16_t slotId, int16_t offerId) {
  for (const auto& slot : stage.Slots) {
    if (slot == nullptr || slot->Id != slotId) continue;
    for (const auto& offer : slot->Items) {
      if (offer != nullptr && offer->Id == offerId) return offer.get();
    }
  }
  return nullptr;
}

// The reroll step for the rerolls made: the last one whose least count
// they reach.
const Yal::Price* ShopRerollPriceOf(const Yal::ShopBuildingItemDescription& description, int32_t rerolls) {
  const Yal::Price* price = nullptr;
  if (description.ReRollDescription == nullptr) return nullptr;
  // Starts below zero so that a step with least count 0 can be taken. The steps may come in any
  // order: with steps at 0, 3 and 10 and 5 rerolls made, 0 and 3 qualify and 3 wins. If no step is
  // reached the price stays null, which refuses a forced reroll.
  int32_t reached = -1;
  for (const auto& step : description.ReRollDescription->ReRollTries) {
    if (step == nullptr || step->Price == nullptr) continue;
    if (step->MinReRollCount <= rerolls && step->MinReRollCount > reached) {
      reached = step->MinReRollCount;
      price = step->Price.get();
    }
  }
  return price;
}

// The shop item owns its price, so it gets a deep copy and the shared description is left alone.
// Null stays null, meaning that no reroll is on sale.
std::unique_ptr<Yal::Price> ShopPriceCopy(const Yal::Price* price) {
  if (price == nullptr) return nullptr;
  Yal::RecordList<Yal::ItemWithCount> items;
  for (const auto& entry : price->Items()) {
    if (entry != nullptr) items.push_back(std::make_unique<Yal::ItemWithCount>(entry->ItemDescId, entry->Count));
  }
  return std::make_unique<Yal::Price>(std::move(items));
}

// New goods: each slot of the stage an offer drawn by weight, with its
// full count; the next draw after the stage's period.
void ShopRestock(const Yal::ShopBuildingItemDescription& description, const Yal::ShopBuildingStageDescription& stage,
             ShopBuildingClient& shop, std::mt19937& random) {
  // This destroys the old slots, so a pointer to one taken before a restock must not be used after
  // it.
  shop.Slots.clear();
  for (const auto& slot : stage.Slots) {
    if (slot == nullptr) continue;
    int64_t total = 0;
    for (const auto& offer : slot->Items) {
      // Offers without a drop are left out of the total and of the draw below; the two loops must
      // skip the same ones or the odds shift. A negative weight counts as 0.
      if (offer != nullptr && offer->DropItems != nullptr) total += std::max<int32_t>(offer->Weight, 0);
    }
    const ShopSlotItem* pick = nullptr;
    // The roll lies in 0 to total - 1. The distribution is not built for a total of 0, where its
    // upper bound would fall below its lower one.
    int64_t roll = total > 0 ? std::uniform_int_distribution<int64_t>(0, total - 1)(random) : 0;
    for (const auto& offer : slot->Items) {
      if (offer == nullptr || offer->DropItems == nullptr) continue;
      // When no offer has any weight, the first one with a drop is taken.
      if (pick == nullptr && total == 0) pick = offer.get();
      const int32_t weight = std::max<int32_t>(offer->Weight, 0);
      // Walks the weights until the roll falls inside one. With weights 10, 30 and 60 and a roll
      // of 25, the first fails (25 < 10) and leaves 15, then 15 < 30 picks the second. An offer of
      // weight 0 cannot win here, since the roll is never negative before a pick.
      if (total > 0 && pick == nullptr && roll < weight) pick = offer.get();
      roll -= weight;
    }
    // A slot with nothing to sell is left out of the shop, so shop.Slots may be shorter than
    // stage.Slots and is searched by id.
    if (pick == nullptr) continue;
    auto goods = std::make_unique<ShopBuildingSlotClient>();
    goods->SlotDescId = slot->Id;
    goods->SlotItemId = pick->Id;
    // A count of 0 or less means no limit; INT32_MAX stands in for it and ShopPurchase does not
    // count it down.
    goods->RemainingCount = pick->Count > 0 ? pick->Count : INT32_MAX;
    goods->DropItems = std::make_unique<Yal::GeneratedDropItems>();
    // The list is optional inside the drop, so it has to be created before entries can be added.
    goods->DropItems->DropItems.emplace();
    for (const auto& drop : pick->DropItems->Items) {
      if (drop != nullptr) goods->DropItems->DropItems->push_back(std::make_unique<Yal::DropItem>(drop->ItemDescId, drop->Count));
    }
    shop.Slots.push_back(std::move(goods));
  }
  if (stage.GenerateMinutes > 0) {
    // Worked out in 64 bits and capped to fit the 32-bit field: a period of 90 minutes adds 5400
    // seconds to now.
    shop.NextRerollTime = int32_t(std::min<int64_t>(ShopNowSeconds() + int64_t(stage.GenerateMinutes) * 60, INT32_MAX));
  } else {
    // Without a period no time is set, and ShopRestockWhenDue then leaves the shop alone.
    shop.NextRerollTime.reset();
  }
  // The price shown is for the next reroll, so a caller that counts a reroll must raise
  // RerollCount before restocking.
  shop.ReRollPrice = ShopPriceCopy(ShopRerollPriceOf(description, shop.RerollCount));
}

// Each restock gets a fresh generator seeded by the system, so no random state is shared or kept
// between requests.
std::mt19937 ShopRandom() {
  std::random_device device;
  return std::mt19937(device());
}

// The stage's period has passed: new goods.
bool ShopRestockWhenDue(RuleContext& context, ShopBuildingClient& shop) {
  // A shop with no time set is never due. At the exact second of NextRerollTime it is.
  if (!shop.NextRerollTime || ShopNowSeconds() < *shop.NextRerollTime) return false;
  const Yal::ShopBuildingItemDescription* description = ShopDescriptionOf(context.ItemsDb, shop);
  const Yal::ShopBuildingStageDescription* stage = description != nullptr ? ShopStageOf(*description, shop.StageId()) : nullptr;
  // Without a stage to draw from, the old goods and the passed time stay as they are.
  if (stage == nullptr) return false;
  std::mt19937 random = ShopRandom();
  ShopRestock(*description, *stage, shop, random);
  context.Changed(shop);
  return true;
}

// Null both for an unknown id and for an item of the player's that is not a shop.
ShopBuildingClient* ShopItemOf(RuleContext& context, Shared::ArvMeta::Items::ItemID id) {
  return dynamic_cast<ShopBuildingClient*>(context.State.Find(id));
}

// Sells one piece of a drawn slot. A refusal takes nothing from the player, though a restock that
// was due still stands.
std::optional<Meta::RuleReply> ShopPurchase(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto* request = dynamic_cast<const Shared::Meta::Common::Shop::PurchaseItemInShopRequest*>(&model);
  if (request == nullptr) return RefusePurchase("a shop purchase without its request");
  ShopBuildingClient* shop = ShopItemOf(context, request->ShopBuildingItemId);
  if (shop == nullptr) return RefusePurchase("the player has no shop " + request->ShopBuildingItemId.ToString());
  // Goods past their time are replaced first: the offer must be among the new ones.
  ShopRestockWhenDue(context, *shop);
  // Looked up only after the restock, which replaces the slots.
  ShopBuildingSlotClient* goods = nullptr;
  for (auto& slot : shop->Slots) {
    // The client names the slot and the offer it saw; if a restock has drawn another offer since,
    // the purchase is refused instead of selling something else.
    if (slot != nullptr && slot->SlotDescId == request->SlotDescId && slot->SlotItemId == request->SlotItemDescId) {
      goods = slot.get();
    }
  }
  if (goods == nullptr) {
    return RefusePurchase("the shop offers no item " + std::to_string(request->SlotItemDescId) + " in slot " +
                  std::to_string(request->SlotDescId));
  }
  if (goods->SoldOut()) return RefusePurchase("the offer is sold out");
  const Yal::ShopBuildingItemDescription* description = ShopDescriptionOf(context.ItemsDb, *shop);
  const Yal::ShopBuildingStageDescription* stage = description != nullptr ? ShopStageOf(*description, shop->StageId()) : nullptr;
  // The slot holds no price and no original count, so the offer is found again in the description
  // by the ids stored when it was drawn.
  const ShopSlotItem* offer = stage != nullptr ? ShopOfferOf(*stage, goods->SlotDescId, goods->SlotItemId) : nullptr;
  if (offer == nullptr) return RefusePurchase("the shop's stage has no such offer");
  static const Yal::RecordList<Yal::DropItem> NOTHING;
  const auto& drop = goods->DropItems != nullptr && goods->DropItems->DropItems ? *goods->DropItems->DropItems : NOTHING;
  std::string failure;
  const Yal::Price& price = offer->Price != nullptr ? *offer->Price : Yal::Price::Free();
  if (!CanPay(context, price, 1, failure) || !CanGiveDrop(context, drop, 1, failure)) return RefusePurchase(failure);
  Pay(context, price, 1);
  auto given = std::make_unique<Shared::ArvMeta::ItemsDropData>();
  GiveDrop(context, drop, 1, *given);
  // The original count decides, not the remaining one: an offer of count 3 goes down 3, 2, 1, 0,
  // while an unlimited one keeps its INT32_MAX.
  if (offer->Count > 0) --goods->RemainingCount;
  context.Changed(*shop);
  return Meta::RuleReply{std::move(given), {}};
}

std::optional<Meta::RuleReply> ShopForceReroll(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto* request = dynamic_cast<const Shared::Meta::Common::Shop::ForceRerollShopSlotsRequest*>(&model);
  if (request == nullptr) return RefusePurchase("a shop reroll without its request");
  ShopBuildingClient* shop = ShopItemOf(context, request->ShopBuildingItemId);
  if (shop == nullptr) return RefusePurchase("the player has no shop " + request->ShopBuildingItemId.ToString());
  const Yal::ShopBuildingItemDescription* description = ShopDescriptionOf(context.ItemsDb, *shop);
  const Yal::ShopBuildingStageDescription* stage = description != nullptr ? ShopStageOf(*description, shop->StageId()) : nullptr;
  if (stage == nullptr) return RefusePurchase("the shop's stage " + std::to_string(shop->StageId()) + " is not in its description");
  // Priced by the rerolls made before this one, which matches the price the last restock put on
  // the shop.
  const Yal::Price* price = ShopRerollPriceOf(*description, shop->RerollCount);
  if (price == nullptr) return RefusePurchase("this shop has no paid reroll");
  std::string failure;
  if (!CanPay(context, *price, 1, failure)) return RefusePurchase(failure);
  Pay(context, *price, 1);
  // Raised before ShopRestock so that the new ReRollPrice is the following reroll's. With steps at
  // 0 and 3, the third reroll is paid at step 0 (count 2) and leaves step 3's price on the shop.
  ++shop->RerollCount;
  std::mt19937 random = ShopRandom();
  ShopRestock(*description, *stage, *shop, random);
  context.Changed(*shop);
  return Meta::RuleReply{std::make_unique<Shared::ArvMeta::EmptyResponse>(), {}};
}

// Run when the player connects, so goods whose time passed while they were away are replaced then.
void ShopRestockAll(RuleContext& context) {
  for (auto& entry : context.State.Items) {
    if (auto* shop = dynamic_cast<ShopBuildingClient*>(entry->Item.get())) ShopRestockWhenDue(context, *shop);
  }
}

}  // namespace

// The rule keeps the bare pointer, so the store must outlive the rule table. The other handlers
// find their data through the context and need no capture.
void RegisterStoreRules(RuleTable& rules, const Yal::StoreDescriptions* store) {
  rules.OnRequest("PurchaseItemInStore", [store](RuleContext& context, const Serializer::IDataStruct& request) {
    return StorePurchase(store, context, request);
  });
  rules.OnRequest("AcceptOffer", AcceptOffer);
  rules.OnRequest("AsyncPvpArena.PurchaseItemInShop", ShopPurchase);
  rules.OnRequest("AsyncPvpArena.ForceRerollShopSlots", ShopForceReroll);
  rules.OnConnect("shops", ShopRestockAll);
}

}  // namespace Servers::Game
