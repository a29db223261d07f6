/*
 * Takes prices from the player's items and hands out purchases and drops. Prices gather in a Bill,
 * whose Lacking checks the whole sum before Take removes anything; Charge does both, while CanPay
 * and Pay let a caller make other checks in between. Giving is split alike: CanGive names the
 * reason for a refusal, and Give changes the player's state with few checks of its own. Counts are
 * read and written through GrantCountOf and GrantSetCount, and each changed item is reported with
 * context.Changed.
 */
#include "servers/game/Grants.h"

#include <algorithm>
#include <climits>

#include "log/Log.h"

#include "meta/database/ItemsDescriptions.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"

namespace Servers::Game {

namespace {

namespace Yal = Shared::CommonData::Yal;
using Shared::ArvMeta::ItemIdWithCount;
using Shared::ArvMeta::Items::CurrencyItem;
using Shared::ArvMeta::Items::ShardItem;

const Shared::CommonData::ItemBaseDescription* GrantDescriptionOf(const Yal::ItemsDescriptions& items, int16_t descId) {
  const Shared::CommonData::ItemBaseDescription* description = nullptr;
  if (!items.Items.TryGetValue(descId, description)) return nullptr;
  return description;
}

// Used in refusals, so it needs an answer for an unknown or unnamed item too: the id then stands
// in for the name.
std::string GrantNameOf(const Shared::CommonData::ItemBaseDescription* description, int16_t descId) {
  if (description != nullptr && description->Name()) return "'" + *description->Name() + "'";
  return "item " + std::to_string(descId);
}

// The player's one counted item of `descId` (a currency or a shard).
Item* GrantCountedItem(PlayerState& state, int16_t descId) {
  for (auto& entry : state.Items) {
    Item* item = entry->Item.get();
    if (item == nullptr || item->DescId != descId) continue;
    // The kind is tested as well as the id, so an item that has no count is passed over.
    if (dynamic_cast<CurrencyItem*>(item) != nullptr || dynamic_cast<ShardItem*>(item) != nullptr) return item;
  }
  return nullptr;
}

// A negative stored count reads as 0, and so does an item of any other kind, which therefore can
// never pay for anything.
int64_t GrantCountOf(const Item& item) {
  if (const auto* currency = dynamic_cast<const CurrencyItem*>(&item)) return std::max(currency->Count(), 0);
  if (const auto* shard = dynamic_cast<const ShardItem*>(&item)) return std::max(shard->Count, 0);
  return 0;
}

void GrantSetCount(Item& item, int64_t count) {
  // A total above the largest int32_t is held there, so a caller that reports what was added has
  // to read the count back.
  const int32_t clamped = int32_t(std::clamp<int64_t>(count, 0, INT32_MAX));
  if (auto* currency = dynamic_cast<CurrencyItem*>(&item)) currency->SetCount(clamped);
  if (auto* shard = dynamic_cast<ShardItem*>(&item)) shard->Count = clamped;
}

// The most of a currency its stage holds; 0 for no limit.
int64_t GrantMaxCountOf(const Yal::CurrencyItemDescription& description, int16_t stageId) {
  for (const Yal::StageDescription* stage : description.Stages()) {
    const auto* currencyStage = dynamic_cast<const Yal::CurrencyStageDescription*>(stage);
    // A stage limit of 0 or less, like a stage that is not found, reads as no limit.
    if (currencyStage != nullptr && currencyStage->Id == stageId) return std::max<int32_t>(currencyStage->MaxCount, 0);
  }
  return 0;
}

bool GrantOwnsSkin(const PlayerState& state, int16_t descId) {
  for (const auto& entry : state.Items) {
    const auto* skin = dynamic_cast<const ::Meta::Common::Yal::HeroSkins::HeroSkinClientItem*>(entry->Item.get());
    if (skin != nullptr && skin->DescId == descId) return true;
  }
  return false;
}

// A new piece of equipment at level 1, each statistic table at its first entry.
std::unique_ptr<Item> GrantNewEquipment(const Yal::ItemsDescriptions& items, const Yal::EquipmentItemDescription& description) {
  std::unique_ptr<Shared::ArvMeta::Items::BaseEquipmentItemClient> piece;
  // A start grade of 0 or less becomes 1.
  const int16_t grade = std::max<int16_t>(description.StartGrade(), 1);
  if (dynamic_cast<const Yal::WeaponItemDescription*>(&description) != nullptr) {
    piece = std::make_unique<Shared::ArvMeta::Items::WeaponItem>(ItemID::Invalid, description.Id, int16_t(1), grade,
                                                                 ItemID::Invalid, std::nullopt, 0);
  } else {
    piece = std::make_unique<Shared::ArvMeta::Items::DefaultEquipmentItemClient>(
        ItemID::Invalid, description.Id, int16_t(1), grade, ItemID::Invalid, std::nullopt, 0);
  }
  const Yal::RpgParamTableSetDescription* set = nullptr;
  if (items.RpgParamTableSetDescriptions.TryGetValue(description.LevelsRpgParamTableDescId, set) && set != nullptr) {
    // One index per table of the set, all 0. If the set is not found, the indexes stay as the
    // constructor left them.
    piece->LevelRpgParamInfoIndexes.assign(set->rpgParamTables.size(), 0);
  }
  return piece;
}

}  // namespace

// Sums over all items of the id, in 64 bits, as Take may also draw on several of them.
int64_t HeldCount(const PlayerState& state, int16_t descId) {
  int64_t sum = 0;
  for (const auto& entry : state.Items) {
    if (entry->Item != nullptr && entry->Item->DescId == descId) sum += GrantCountOf(*entry->Item);
  }
  return sum;
}

// May be called several times to gather prices into one bill; a null price adds nothing.
void Bill::Add(const Yal::Price* price, int32_t times) {
  if (price == nullptr) return;
  for (const auto& entry : price->Items()) {
    if (entry == nullptr || entry->Count == 0) continue;
    // A negative count would make Take add to the player's items. It is noted instead, and Lacking
    // then refuses the whole bill, naming the first such item.
    if (entry->Count < 0) {
      if (!mHasNegative) mNegative = entry->ItemDescId;
      mHasNegative = true;
      continue;
    }
    // Multiplied in 64 bits: 30 asked 4 times is 120. A negative number of times asks for nothing.
    const int64_t count = int64_t(entry->Count) * std::max(times, 0);
    // Entries for the same item are merged. Two entries of 60 against 100 held ask 120 and are
    // refused, though each alone would pass.
    auto it = std::find_if(mAsked.begin(), mAsked.end(), [&](const auto& a) { return a.first == entry->ItemDescId; });
    if (it == mAsked.end()) {
      mAsked.emplace_back(entry->ItemDescId, count);
    } else {
      it->second += count;
    }
  }
}

// Changes nothing and stops at the first item that falls short; an empty text means the bill can
// be paid.
std::string Bill::Lacking(RuleContext& context) const {
  if (mHasNegative) return "the price asks a negative count of item " + std::to_string(mNegative);
  for (const auto& [descId, asked] : mAsked) {
    const int64_t held = HeldCount(context.State, descId);
    if (held < asked) {
      std::string name = "item " + std::to_string(descId);
      const auto* description = GrantDescriptionOf(context.ItemsDb, descId);
      if (description != nullptr && description->Name()) name += " ('" + *description->Name() + "')";
      return "not enough of " + name + ": " + std::to_string(asked) + " asked, " + std::to_string(held) + " held";
    }
  }
  return {};
}

// Expects that Lacking has just answered with an empty text. It does not check by itself, and
// would take what there is from a player who holds too little.
void Bill::Take(RuleContext& context) const {
  for (const auto& [descId, asked] : mAsked) {
    int64_t left = asked;
    for (auto& entry : context.State.Items) {
      Item* item = entry->Item.get();
      if (left == 0) break;
      if (item == nullptr || item->DescId != descId) continue;
      const int64_t held = GrantCountOf(*item);
      if (held <= 0) continue;
      if (dynamic_cast<CurrencyItem*>(item) == nullptr && dynamic_cast<ShardItem*>(item) == nullptr) continue;
      // A bill of 50 against items of 30 and 40 takes 30 from the first and 20 from the second,
      // which keeps 20.
      const int64_t taken = std::min(left, held);
      GrantSetCount(*item, held - taken);
      context.Changed(*item);
      left -= taken;
    }
  }
}

// All or nothing: the items are touched only if the whole bill is covered. The text returned is
// empty on success.
std::string Charge(RuleContext& context, const Bill& bill) {
  std::string lacking = bill.Lacking(context);
  if (lacking.empty()) bill.Take(context);
  return lacking;
}

bool CanPay(RuleContext& context, const Yal::Price& price, int32_t times, std::string& failure) {
  // The range is tested before the bill is made, because Add would turn a count below 1 into a
  // bill that asks for nothing.
  if (times < 1 || times > MAX_PURCHASE_COUNT) {
    failure = "a purchase count of " + std::to_string(times) + " is outside 1 to " + std::to_string(MAX_PURCHASE_COUNT);
    return false;
  }
  failure = Bill(&price, times).Lacking(context);
  return failure.empty();
}

// Only valid after CanPay has passed for the same price and times, with nothing taken from the
// player in between.
void Pay(RuleContext& context, const Yal::Price& price, int32_t times) { Bill(&price, times).Take(context); }

bool CanGive(RuleContext& context, int16_t descId, int64_t count, std::string& failure) {
  const Shared::CommonData::ItemBaseDescription* description = GrantDescriptionOf(context.ItemsDb, descId);
  if (description == nullptr) {
    failure = "item " + std::to_string(descId) + " is not in the item database";
    return false;
  }
  // The upper bound is what Give can take, as its count is an int32_t; callers multiply in 64 bits
  // and test here before narrowing.
  if (count < 1 || count > INT32_MAX) {
    failure = "a count of " + std::to_string(count) + " of " + GrantNameOf(description, descId) + " cannot be given";
    return false;
  }
  if (dynamic_cast<const Yal::CurrencyItemDescription*>(description) != nullptr ||
      dynamic_cast<const Yal::HeroShardItemDescription*>(description) != nullptr ||
      dynamic_cast<const Yal::WeaponShardItemDescription*>(description) != nullptr) {
    return true;
  }
  if (dynamic_cast<const Yal::HeroSkinItemDescription*>(description) != nullptr) {
    // A skin is owned once, so a count of 2 is refused even if the player has none yet.
    if (count > 1 || GrantOwnsSkin(context.State, descId)) {
      failure = "the player owns " + GrantNameOf(description, descId) + " already";
      return false;
    }
    return true;
  }
  if (dynamic_cast<const Yal::EquipmentItemDescription*>(description) != nullptr) {
    // Pieces are items of their own: a bound on what one request makes.
    if (count > MAX_PURCHASE_COUNT) {
      failure = std::to_string(count) + " pieces of " + GrantNameOf(description, descId) + " at once are too many";
      return false;
    }
    return true;
  }
  failure = GrantNameOf(description, descId) + " is of a kind the offline server does not hand out";
  return false;
}

// Returns what was really added for each item touched. An unknown id or a count below 1 gives an
// empty list; ownership of a skin is not looked at, which is left to CanGive.
std::vector<ItemIdWithCount> Give(RuleContext& context, int16_t descId, int32_t count) {
  std::vector<ItemIdWithCount> given;
  const Shared::CommonData::ItemBaseDescription* description = GrantDescriptionOf(context.ItemsDb, descId);
  if (description == nullptr || count < 1) return given;
  if (Item* held = GrantCountedItem(context.State, descId)) {
    int64_t total = GrantCountOf(*held) + count;
    const auto* currency = dynamic_cast<const Yal::CurrencyItemDescription*>(description);
    auto* currencyItem = dynamic_cast<CurrencyItem*>(held);
    if (currency != nullptr && currencyItem != nullptr) {
      const int64_t max = GrantMaxCountOf(*currency, currencyItem->StageId());
      // With a limit of 100, 90 held and 20 given end at 100. A player already above it, at 120,
      // keeps 120: giving never lowers a count.
      if (max > 0) total = std::max<int64_t>(std::min<int64_t>(total, max), GrantCountOf(*held));
    }
    const int64_t before = GrantCountOf(*held);
    GrantSetCount(*held, total);
    context.Changed(*held);
    // The difference is read back after the limits were applied, so the example above reports 10
    // and 0, not 20.
    given.emplace_back(held->ItemId, int32_t(GrantCountOf(*held) - before));
    return given;
  }
  std::unique_ptr<Item> made;
  if (const auto* currency = dynamic_cast<const Yal::CurrencyItemDescription*>(description)) {
    const int16_t stage = currency->StartStageId();
    const int64_t max = GrantMaxCountOf(*currency, stage);
    // The first grant of a currency obeys the limit of its starting stage too.
    made = std::make_unique<CurrencyItem>(ItemID::Invalid, descId, int32_t(max > 0 ? std::min<int64_t>(count, max) : count),
                                          stage);
  } else if (const auto* heroShard = dynamic_cast<const Yal::HeroShardItemDescription*>(description)) {
    made = std::make_unique<Shared::ArvMeta::Items::HeroShardItem>(ItemID::Invalid, descId, count,
                                                                   heroShard->HeroItemDescId);
  } else if (const auto* weaponShard = dynamic_cast<const Yal::WeaponShardItemDescription*>(description)) {
    made = std::make_unique<Shared::ArvMeta::Items::WeaponShardItem>(ItemID::Invalid, descId, count,
                                                                     weaponShard->WeaponItemDescId);
  }
  if (made != nullptr) {
    Item& kept = context.State.Add(std::move(made));
    context.Changed(kept);
    // The id is read from the item the state keeps, since the new one was built with
    // ItemID::Invalid.
    given.emplace_back(kept.ItemId, int32_t(GrantCountOf(kept)));
    return given;
  }
  // Skins and equipment have no count to raise, so each one becomes an item of its own with its
  // own entry in the answer.
  for (int32_t i = 0; i < count; ++i) {
    std::unique_ptr<Item> piece;
    if (dynamic_cast<const Yal::HeroSkinItemDescription*>(description) != nullptr) {
      piece = std::make_unique<::Meta::Common::Yal::HeroSkins::HeroSkinClientItem>(ItemID::Invalid, descId, std::nullopt);
    } else if (const auto* equipment = dynamic_cast<const Yal::EquipmentItemDescription*>(description)) {
      piece = GrantNewEquipment(context.ItemsDb, *equipment);
    }
    // A description of any other kind makes nothing, and the answer stays empty.
    if (piece == nullptr) break;
    Item& kept = context.State.Add(std::move(piece));
    context.Changed(kept);
    given.emplace_back(kept.ItemId, 1);
  }
  return given;
}

// Changes nothing and stops at the first entry that cannot be given. A negative count is not
// skipped like 0: it reaches CanGive and is refused there.
bool CanGiveDrop(RuleContext& context, const Yal::RecordList<Yal::DropItem>& items, int32_t times, std::string& failure) {
  for (const auto& item : items) {
    if (item == nullptr || item->Count == 0) continue;
    if (!CanGive(context, item->ItemDescId, int64_t(item->Count) * times, failure)) return false;
  }
  return true;
}

// Does not ask CanGive, so CanGiveDrop has to pass first for the same items and times. New entries
// are appended to what the answer already holds.
void GiveDrop(RuleContext& context, const Yal::RecordList<Yal::DropItem>& items, int32_t times,
              Shared::ArvMeta::ItemsDropData& given) {
  for (const auto& item : items) {
    if (item == nullptr || item->Count <= 0) continue;
    const int64_t count = int64_t(item->Count) * times;
    for (const ItemIdWithCount& entry : Give(context, item->ItemDescId, int32_t(std::min<int64_t>(count, INT32_MAX)))) {
      given.Items.push_back(entry);
    }
  }
}

void GiveDrop(RuleContext& context, const Yal::DropItems* drop, const std::string& what,
              Shared::ArvMeta::ItemsDropData& given) {
  if (drop == nullptr) return;
  for (const auto& item : drop->Items) {
    if (item == nullptr || item->Count <= 0) continue;
    std::string failure;
    // Asked right before each entry is given, so it sees what the entries before it added: a
    // second copy of the same skin in one drop is left out. The rest of the drop still goes out.
    if (!CanGive(context, item->ItemDescId, item->Count, failure)) {
      Shared::Log::w("MetaGame: the drop of {0} holds what cannot be given ({1}): left out", what, failure);
      continue;
    }
    for (const ItemIdWithCount& entry : Give(context, item->ItemDescId, item->Count)) given.Items.push_back(entry);
  }
}

// Never returns null: a missing drop gives an empty answer object.
std::unique_ptr<Shared::ArvMeta::ItemsDropData> GiveDrop(RuleContext& context, const Yal::DropItems* drop,
                                                          const std::string& what) {
  auto given = std::make_unique<Shared::ArvMeta::ItemsDropData>();
  GiveDrop(context, drop, what, *given);
  return given;
}

}  // namespace Servers::Game
