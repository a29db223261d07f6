#pragma once

// The orders of heroes in lists. Owned heroes (the slot pickers): more
// rarity stars, higher cached power, smaller Order, smaller description id,
// smaller item id. Every hero of the game (the heroes screen): owned first,
// more stars, higher cached power when both are owned, smaller Order,
// smaller description id; that list ends with one empty entry (null).
// Both are total orders (a NaN power sorts last), so a sort never depends
// on the input's order.

#include <cstdint>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "meta/items/HeroDescriptions.h"

namespace ArvMeta {

struct HeroItemsComparer {
  bool operator()(const Inventory::HeroItem* a, const Inventory::HeroItem* b) const;
  // Negative when a comes first, positive when b does, 0 for the same hero.
  static int32_t Compare(const Inventory::HeroItem& a, const Inventory::HeroItem& b);
  // The one instance the lists share.
  static const HeroItemsComparer Instance;
};

class HeroItemDescriptionComparer {
 public:
  using HeroItemDescription = Shared::CommonData::Yal::HeroItemDescription;

  // What the order reads of one description, looked up once per sort and
  // copied in, so that a comparison touches the two keys alone.
  struct Key {
    const HeroItemDescription* description = nullptr;
    bool owned = false;
    int32_t stars = 0;
    float power = 0;
    float order = 0;
    int16_t id = 0;
  };
  static bool Less(const Key& a, const Key& b);

  // Sorts the descriptions (none null) in place; `keys` is working room
  // kept by the caller, so a warm re-sort allocates nothing.
  static void Sort(std::vector<const HeroItemDescription*>& descriptions, std::vector<Key>& keys);
  // Every hero description of the item database, sorted, then the empty
  // entry.
  static void FillHeroesList(std::vector<const HeroItemDescription*>& list, std::vector<Key>& keys);
};

}  // namespace ArvMeta
