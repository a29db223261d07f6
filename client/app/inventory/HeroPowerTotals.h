#pragma once

// Each owned hero's parameter sums, kept from one inventory batch to the
// next in flat arrays indexed by parameter id: the hero's own part and the
// sum over its sources (its grade and level tables, its skin, each worn piece
// followed by the runes in it), added in the order of HeroStatistics'
// Combine, so that a total read from them is the float the parameter
// providers give. A hero's sums are taken again only when an item they read
// changed (the hero, its skin, a worn piece, a rune in one, or an id they
// looked for and did not find), or the item database did; a refresh of the
// rest reads their kept totals.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"

namespace ArvMeta {

class PlayerInventory;

class HeroPowerTotals {
 public:
  // The heroes whose sums read `id` must take them again.
  void ItemChanged(ItemID id);
  // Every hero must take its sums again.
  void Clear();
  // Whether the hero's kept sums are still those of its items.
  bool IsFresh(ItemID heroId) const;
  // The hero's POWER total over the items of `inventory` and the loaded
  // database, from its kept sums or, when stale, from sums taken anew.
  float Power(const Inventory::HeroItem& hero, const PlayerInventory& inventory);
  // The hero's total of a parameter the same way (depth: the links' budget).
  float Total(const Inventory::HeroItem& hero, const PlayerInventory& inventory, int16_t rpgParamDescId,
              int32_t depth);

 private:
  struct Sums {
    bool fresh = false;
    // Indexed by parameter id, [0, mParameters).
    std::vector<float> own;
    std::vector<float> sum;
    // Every item id the sums looked up.
    std::vector<ItemID> reads;
  };
  // A value row: its parameter and its values added up level by level
  // (entry k is what RpgParamValueDescription::ValueAt(k) gives).
  struct Row {
    int16_t parameter = -1;
    uint32_t first = 0;
    uint32_t count = 0;
  };
  // A table set: its tables [first, first + count) of mTables; a table:
  // its alternatives [first, first + count) of mAlternatives, each a row
  // index of mRows or -1.
  struct Span {
    uint32_t first = 0;
    uint32_t count = 0;
  };

  // The database's tables as flat arrays; false when they do not fit them.
  bool Prepare(const Shared::CommonData::Yal::ItemsDescriptions* db);
  bool Resolve(const Shared::CommonData::Yal::ItemsDescriptions& db);
  Sums& Fresh(const Inventory::HeroItem& hero, const PlayerInventory& inventory);
  void Take(Sums& sums, const Inventory::HeroItem& hero, const PlayerInventory& inventory);
  // One source's value of each parameter (its tables added in their order)
  // into mSource, the parameters it has listed in mTouched.
  void SumSource(int16_t tableSetId, int32_t level, const std::vector<int32_t>* rows);
  void Touch(int16_t parameter);
  void AddSource(std::vector<float>& into);

  const Shared::CommonData::Yal::ItemsDescriptions* mDb = nullptr;
  bool mFlat = false;
  // Per parameter id: the linked parameter (-1 for none) and the cap (0 for
  // none), over [0, mParameters).
  int32_t mParameters = 0;
  std::vector<int16_t> mLinked;
  std::vector<float> mCap;
  std::vector<Row> mRows;
  std::vector<float> mLevelSums;
  // Table set id -> its tables; value row id -> index into mRows.
  std::vector<Span> mSets;
  std::vector<Span> mTables;
  std::vector<int32_t> mAlternatives;
  std::unordered_map<ItemID, Sums> mHeroes;
  // Item id -> the heroes whose sums read it.
  std::unordered_map<ItemID, std::vector<ItemID>> mReaders;
  std::vector<float> mSource;
  std::vector<uint8_t> mInSource;
  std::vector<int16_t> mTouched;
  std::vector<ItemID> mReads;
};

}  // namespace ArvMeta
