/*
 * Orders heroes for lists, with one comparer for owned hero items and one for hero descriptions.
 * The first looks up stars and cached power during each comparison; the second gathers them into
 * keys first, sorts the keys and copies the descriptions back in that order. Both read the current
 * rules database and inventory, and a value that cannot be found counts as 0.
 */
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

// A hero without a cached power ranks as 0, the same as one whose power is really 0; nothing is
// computed here.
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

// Negating the result also turns the NaN rule round: a NaN Order comes before every number, where
// a NaN power comes after.
int32_t SmallerFirst(float a, float b) { return -HigherFirst(a, b); }

template <class T>
int32_t Smaller(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

const HeroItemsComparer HeroItemsComparer::Instance{};

int32_t HeroItemsComparer::Compare(const Inventory::HeroItem& a, const Inventory::HeroItem& b) {
  // The arguments are swapped so that more stars come first: 5 stars against 3 gives Smaller(3, 5)
  // = -1.
  if (int32_t c = Smaller(StarsOf(b.heroItemDescription), StarsOf(a.heroItemDescription))) return c;
  if (int32_t c = HigherFirst(CachedPower(a.ItemId), CachedPower(b.ItemId))) return c;
  const float orderA = a.heroItemDescription != nullptr ? a.heroItemDescription->Order : 0.0f;
  const float orderB = b.heroItemDescription != nullptr ? b.heroItemDescription->Order : 0.0f;
  if (int32_t c = SmallerFirst(orderA, orderB)) return c;
  if (int32_t c = Smaller(a.DescId, b.DescId)) return c;
  return Smaller(a.ItemId.mId, b.ItemId.mId);
}

bool HeroItemsComparer::operator()(const Inventory::HeroItem* a, const Inventory::HeroItem* b) const {
  // Null entries go after all heroes, and two nulls are equal, which keeps the ordering strict as
  // std::sort requires.
  if (a == nullptr || b == nullptr) return a != nullptr && b == nullptr;
  return Compare(*a, *b) < 0;
}

namespace {

// HeroItemDescriptionComparer::Less, written out for the sort to inline:
// the same branches as HigherFirst and SmallerFirst, where NaN is the lowest
// power and the smallest Order.
[[gnu::always_inline]] inline bool KeyLess(const HeroItemDescriptionComparer::Key& a,
                                           const HeroItemDescriptionComparer::Key& b) {
  if (a.owned != b.owned) return a.owned;
  if (a.stars != b.stars) return a.stars > b.stars;
  // Equal numbers skip the block at once, while NaN differs from everything and enters it. Two NaN
  // values fall through to Order.
  if (a.owned && a.power != b.power) {
    if (a.power > b.power) return true;
    if (a.power < b.power) return false;
    const bool nanA = std::isnan(a.power), nanB = std::isnan(b.power);
    if (nanA != nanB) return nanB;
  }
  if (a.order != b.order) {
    if (a.order < b.order) return true;
    if (a.order > b.order) return false;
    const bool nanA = std::isnan(a.order), nanB = std::isnan(b.order);
    if (nanA != nanB) return nanA;
  }
  return a.id < b.id;
}

}  // namespace

bool HeroItemDescriptionComparer::Less(const Key& a, const Key& b) { return KeyLess(a, b); }

namespace {

// The list's stars by rarity, read from the database once per rarity a sort
// meets (a handful).
class StarsByRarity {
 public:
  int32_t Of(const Yal::HeroItemDescription* description) {
    for (int32_t i = 0; i < mCount; ++i) {
      if (mRarity[i] == description->HeroRarityDescId) return mStars[i];
    }
    // A rarity met after the eight places are full is still answered correctly, only looked up
    // again each time.
    const int32_t stars = StarsOf(description);
    if (mCount < KEPT) {
      mRarity[mCount] = description->HeroRarityDescId;
      mStars[mCount++] = stars;
    }
    return stars;
  }

 private:
  static constexpr int32_t KEPT = 8;
  int16_t mRarity[KEPT] = {};
  int32_t mStars[KEPT] = {};
  int32_t mCount = 0;
};

// Description id (as 16 unsigned bits) -> the index of its key, for the
// walk over the owned heroes: entries are set for the sort's descriptions
// and cleared after.
std::vector<int32_t>& KeyIndexByDescription() {
  static std::vector<int32_t> index;
  return index;
}

}  // namespace

// Three passes: build a key per description, mark the owned ones by walking the heroes once, then
// sort. The id-to-key index spares a search per hero. Ids are used as unsigned 16-bit slots, so -1
// lands in slot 65535 rather than before the start.
void HeroItemDescriptionComparer::Sort(std::vector<const HeroItemDescription*>& descriptions, std::vector<Key>& keys) {
  keys.clear();
  StarsByRarity stars;
  std::vector<int32_t>& index = KeyIndexByDescription();
  for (const HeroItemDescription* description : descriptions) {
    keys.push_back(Key{description, false, stars.Of(description), 0.0f, description->Order, description->Id});
    const size_t slot = uint16_t(description->Id);
    if (slot >= index.size()) index.resize(slot + 1, -1);
    // The first key of a description stands for it.
    if (index[slot] < 0) index[slot] = int32_t(keys.size() - 1);
  }
  if (const PlayerInventory* inventory = RulesInventory()) {
    for (const auto& [id, hero] : inventory->Heroes) {
      if (hero == nullptr || size_t(uint16_t(hero->DescId)) >= index.size()) continue;
      const int32_t at = index[uint16_t(hero->DescId)];
      // The first owned hero of a description stands for it.
      if (at < 0 || keys[size_t(at)].owned) continue;
      keys[size_t(at)].owned = true;
      keys[size_t(at)].power = CachedPower(id);
    }
  }
  // The index outlives the call, so each used entry must return to -1; a leftover would point a
  // later sort at the wrong key. This uses key.id and needs no particular key order.
  for (const Key& key : keys) index[uint16_t(key.id)] = -1;
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return KeyLess(a, b); });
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
  // The empty entry is added after sorting because Sort dereferences every description.
  Sort(list, keys);
  list.push_back(nullptr);
}

}  // namespace ArvMeta
