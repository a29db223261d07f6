#include "client/app/inventory/HeroItemsComparer.h"

#include <algorithm>
#include <cmath>

#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "meta/database/ItemsDescriptions.h"

namespace ArvMeta {

namespace {

namespace Yal = Shared::CommonData::Yal;

int32_t StarsOf(const Yal::HeroItemDescription* description) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  if (description == nullptr || db == nullptr) return 0;
  const Yal::HeroRarityDescription* const* rarity = db->HeroRarities.TryGet(description->HeroRarityDescId);
  return rarity != nullptr && *rarity != nullptr ? int32_t((*rarity)->StarsCount) : 0;
}

float CachedPower(ItemID heroItemId) {
  const PlayerInventory* inventory = RulesInventory();
  const float* power = inventory != nullptr ? inventory->HeroItemIdToPower.TryGet(heroItemId) : nullptr;
  return power != nullptr ? *power : 0.0f;
}

// Negative when a higher power comes first; NaN is the lowest of all.
int32_t HigherFirst(float a, float b) {
  const bool nanA = std::isnan(a);
  const bool nanB = std::isnan(b);
  if (nanA || nanB) return nanA == nanB ? 0 : (nanA ? 1 : -1);
  if (a > b) return -1;
  if (a < b) return 1;
  return 0;
}

int32_t SmallerFirst(float a, float b) { return -HigherFirst(a, b); }

template <class T>
int32_t Smaller(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

const HeroItemsComparer HeroItemsComparer::Instance{};

int32_t HeroItemsComparer::Compare(const Inventory::HeroItem& a, const Inventory::HeroItem& b) {
  if (int32_t c = Smaller(StarsOf(b.heroItemDescription), StarsOf(a.heroItemDescription))) return c;
  if (int32_t c = HigherFirst(CachedPower(a.ItemId), CachedPower(b.ItemId))) return c;
  const float orderA = a.heroItemDescription != nullptr ? a.heroItemDescription->Order : 0.0f;
  const float orderB = b.heroItemDescription != nullptr ? b.heroItemDescription->Order : 0.0f;
  if (int32_t c = SmallerFirst(orderA, orderB)) return c;
  if (int32_t c = Smaller(a.DescId, b.DescId)) return c;
  return Smaller(a.ItemId.mId, b.ItemId.mId);
}

bool HeroItemsComparer::operator()(const Inventory::HeroItem* a, const Inventory::HeroItem* b) const {
  if (a == nullptr || b == nullptr) return a != nullptr && b == nullptr;
  return Compare(*a, *b) < 0;
}

bool HeroItemDescriptionComparer::Less(const Key& a, const Key& b) {
  if (a.owned != b.owned) return a.owned;
  if (a.stars != b.stars) return a.stars > b.stars;
  if (a.owned && b.owned) {
    if (int32_t c = HigherFirst(a.power, b.power)) return c < 0;
  }
  if (int32_t c = SmallerFirst(a.description->Order, b.description->Order)) return c < 0;
  return a.description->Id < b.description->Id;
}

void HeroItemDescriptionComparer::Sort(std::vector<const HeroItemDescription*>& descriptions, std::vector<Key>& keys) {
  keys.clear();
  for (const HeroItemDescription* description : descriptions) {
    keys.push_back(Key{description, false, StarsOf(description), 0.0f});
  }
  // The owned heroes are found by walking the inventory once against the
  // keys in id order.
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.description->Id < b.description->Id; });
  if (const PlayerInventory* inventory = RulesInventory()) {
    for (const auto& [id, hero] : inventory->Heroes) {
      if (hero == nullptr) continue;
      auto it = std::lower_bound(keys.begin(), keys.end(), hero->DescId,
                                 [](const Key& key, int16_t descId) { return key.description->Id < descId; });
      // The first owned hero of a description stands for it.
      if (it == keys.end() || it->description->Id != hero->DescId || it->owned) continue;
      it->owned = true;
      it->power = CachedPower(id);
    }
  }
  std::sort(keys.begin(), keys.end(), Less);
  for (size_t i = 0; i < keys.size(); ++i) descriptions[i] = keys[i].description;
}

void HeroItemDescriptionComparer::FillHeroesList(std::vector<const HeroItemDescription*>& list,
                                                 std::vector<Key>& keys) {
  list.clear();
  if (const Yal::ItemsDescriptions* db = RulesDatabase()) {
    for (const auto& [id, description] : db->Heroes) {
      if (description != nullptr) list.push_back(description);
    }
  }
  Sort(list, keys);
  list.push_back(nullptr);
}

}  // namespace ArvMeta
