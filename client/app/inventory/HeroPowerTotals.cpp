/*
 * Answers a hero's parameter totals from sums kept per hero, and takes them anew only when they
 * are stale. A request goes from Total through Prepare, which flattens the item database once into
 * index arrays, to Fresh, which runs Take if needed; CombineTotals then works on the kept sums.
 * Take handles one source at a time: SumSource gathers it in the shared mSource buffer and
 * AddSource moves it into the hero's sums, leaving the buffer zeroed for the next. ItemChanged
 * only marks heroes stale, by the index of readers that Take maintains. A database that does not
 * fit the arrays is served by the parameter providers instead.
 */
#include "client/app/inventory/HeroPowerTotals.h"

#include <algorithm>

#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/HeroStatistics.h"
#include "meta/items/RuneDescriptions.h"
#include "meta/items/StatisticDescriptions.h"

namespace ArvMeta {

namespace {

namespace Yal = Shared::CommonData::Yal;
using Kind = Shared::CommonData::ItemType;

// Ids past this (parameters, value rows, table sets) take the providers'
// way: flat arrays would waste their room.
constexpr int32_t MAX_IDS = 4096;

// Gives 0 for a missing description. Callers follow the pointer once the kind matches, which
// relies on the kinds they test for not being 0.
uint8_t KindOf(const Shared::CommonData::ItemBaseDescription* description) {
  return description != nullptr ? description->ItemDescType() : uint8_t(0);
}

// The kept sums of one hero as HeroStatistics::CombineTotals reads them.
struct FlatTotals {
  const std::vector<float>& own;
  const std::vector<float>& sum;
  const std::vector<int16_t>& linked;
  const std::vector<float>& cap;
  // One test serves all four arrays, because each is sized to mParameters: two by Take, two by
  // Resolve.
  bool In(int16_t p) const { return p >= 0 && size_t(p) < sum.size(); }
  // A parameter no table has adds nothing anywhere.
  float Own(int16_t p) const { return In(p) ? own[size_t(p)] : 0.0f; }
  float Sum(int16_t p) const { return In(p) ? sum[size_t(p)] : 0.0f; }
  int16_t Linked(int16_t p) const { return In(p) ? linked[size_t(p)] : int16_t(-1); }
  // Only an upper bound, and a cap of 0 means none: with a cap of 50 a value of 70 becomes 50,
  // while 30 or -5 passes unchanged.
  float Crop(int16_t p, float value) const {
    if (!In(p)) return value;
    const float max = cap[size_t(p)];
    return max > 0 && max < value ? max : value;
  }
};

}  // namespace

// Only the flag is cleared. The old sums and their list of reads must stay, because the next Take
// compares against that list to update mReaders. An id no hero has read is ignored.
void HeroPowerTotals::ItemChanged(ItemID id) {
  auto readers = mReaders.find(id);
  if (readers == mReaders.end()) return;
  for (const ItemID hero : readers->second) {
    auto sums = mHeroes.find(hero);
    if (sums != mHeroes.end()) sums->second.fresh = false;
  }
}

void HeroPowerTotals::Clear() {
  mHeroes.clear();
  mReaders.clear();
  mDb = nullptr;
  mFlat = false;
}

// Compares the database without preparing it. While a database has no flat form no sums are kept,
// so the answer is then false for each hero.
bool HeroPowerTotals::IsFresh(ItemID heroId) const {
  const auto sums = mHeroes.find(heroId);
  return sums != mHeroes.end() && sums->second.fresh && mDb == RulesDatabase() && mDb != nullptr;
}

bool HeroPowerTotals::Prepare(const Yal::ItemsDescriptions* db) {
  // Databases are told apart by address alone. A failed Resolve is remembered too: mFlat stays
  // false and the tables are not walked again on each request.
  if (db == mDb) return mFlat;
  // Another database: every kept sum is of the old one.
  Clear();
  mDb = db;
  mFlat = db != nullptr && Resolve(*db);
  return mFlat;
}

bool HeroPowerTotals::Resolve(const Yal::ItemsDescriptions& db) {
  // Starting from these two ids gives them a place in the arrays even if no table mentions them.
  // Ids up to 120 make mParameters 121.
  int32_t top = std::max<int32_t>(Yal::RpgParam::POWER, Yal::RpgParam::ADDITIONAL_ITEM_POWER_PERCENT);
  int32_t topRow = -1, topSet = -1;
  bool fits = true;
  // A single id outside [0, MAX_IDS) rejects the flat form as a whole, before any array is sized
  // or indexed by it.
  auto see = [&](int32_t id, int32_t& into) {
    if (id < 0 || id >= MAX_IDS) fits = false;
    into = std::max(into, id);
  };
  for (const auto& [id, value] : db.RpgParamValueDescriptions) {
    see(id, topRow);
    if (value != nullptr) see(value->rpgParamDescId, top);
  }
  for (const auto& [id, description] : db.RpgParameters) {
    see(id, top);
    if (description != nullptr && description->AdditionalRpgParameter) see(*description->AdditionalRpgParameter, top);
  }
  for (const auto& [id, skin] : db.HeroesSkins) {
    if (skin == nullptr) continue;
    for (const auto& change : skin->RpgParamsChange) {
      if (change) see(change->RpgParamDescId, top);
    }
  }
  for (const auto& [id, set] : db.RpgParamTableSetDescriptions) see(id, topSet);
  if (!fits) return false;
  mParameters = top + 1;
  mLinked.assign(size_t(mParameters), int16_t(-1));
  mCap.assign(size_t(mParameters), 0.0f);
  for (const auto& [id, description] : db.RpgParameters) {
    if (description == nullptr) continue;
    mLinked[size_t(id)] = description->AdditionalRpgParameter ? *description->AdditionalRpgParameter : int16_t(-1);
    mCap[size_t(id)] = description->MaxValue;
  }
  // Each value row's running sums, added in ValueAt's order.
  std::vector<int32_t> rowOf(size_t(topRow + 1), -1);
  mRows.clear();
  mLevelSums.clear();
  for (const auto& [id, value] : db.RpgParamValueDescriptions) {
    if (value == nullptr) continue;
    Row row;
    row.parameter = value->rpgParamDescId;
    row.first = uint32_t(mLevelSums.size());
    // Running sums turn a lookup by level into one read: values 10, 5, 5 are stored as 10, 15, 20.
    // Adding in the same order as ValueAt also keeps the same float rounding.
    float sum = 0;
    for (const float v : value->valuesByLevels) {
      sum += v;
      mLevelSums.push_back(sum);
    }
    row.count = uint32_t(value->valuesByLevels.size());
    rowOf[size_t(id)] = int32_t(mRows.size());
    mRows.push_back(row);
  }
  mSets.assign(size_t(topSet + 1), Span{});
  mTables.clear();
  mAlternatives.clear();
  for (const auto& [id, set] : db.RpgParamTableSetDescriptions) {
    if (set == nullptr) continue;
    Span& tables = mSets[size_t(id)];
    tables.first = uint32_t(mTables.size());
    tables.count = uint32_t(set->rpgParamTables.size());
    for (const auto& table : set->rpgParamTables) {
      // A missing table still gets an empty span, and a missing alternative a -1, because the
      // rolled indexes of an item address both by position. Leaving one out would shift those
      // after it.
      Span alternatives;
      alternatives.first = uint32_t(mAlternatives.size());
      if (table) {
        alternatives.count = uint32_t(table->rpgParams.size());
        for (const auto& info : table->rpgParams) {
          const int32_t row = info != nullptr && info->RpgParamValueDescId >= 0 && info->RpgParamValueDescId <= topRow
                                  ? rowOf[size_t(info->RpgParamValueDescId)]
                                  : -1;
          mAlternatives.push_back(row);
        }
      }
      mTables.push_back(alternatives);
    }
  }
  mSource.assign(size_t(mParameters), 0.0f);
  mInSource.assign(size_t(mParameters), 0);
  mTouched.clear();
  return true;
}

// Lists a parameter once per source however many tables add to it, so that AddSource adds it once.
// The id must lie in [0, mParameters), which Resolve checked for the ids it saw.
void HeroPowerTotals::Touch(int16_t parameter) {
  if (mInSource[size_t(parameter)] != 0) return;
  mInSource[size_t(parameter)] = 1;
  mTouched.push_back(parameter);
}

// Needs mSource zeroed, so an AddSource must follow each call. Without `rows`, or past its end, a
// table uses alternative 0; an index the table lacks skips that table. A level past the row's end
// takes the last sum: level 7 in a row of 3 reads entry 2.
void HeroPowerTotals::SumSource(int16_t tableSetId, int32_t level, const std::vector<int32_t>* rows) {
  if (tableSetId < 0 || size_t(tableSetId) >= mSets.size()) return;
  const Span set = mSets[size_t(tableSetId)];
  // Table by table as RpgParamTableExtensions::GetValue adds them, from 0;
  // a missing table has no alternatives.
  for (uint32_t i = 0; i < set.count; ++i) {
    const Span table = mTables[set.first + i];
    const int32_t index = rows != nullptr && i < rows->size() ? (*rows)[i] : 0;
    if (index < 0 || uint32_t(index) >= table.count) continue;
    const int32_t at = mAlternatives[table.first + uint32_t(index)];
    if (at < 0) continue;
    const Row& row = mRows[size_t(at)];
    Touch(row.parameter);
    if (row.count == 0 || level < 0) continue;
    const uint32_t last = std::min(uint32_t(level), row.count - 1);
    mSource[size_t(row.parameter)] += mLevelSums[row.first + last];
  }
}

void HeroPowerTotals::AddSource(std::vector<float>& into) {
  // A source that lacks a parameter adds 0 there, which changes no sum: a
  // sum that starts from 0 is never -0.
  for (const int16_t p : mTouched) {
    into[size_t(p)] += mSource[size_t(p)];
    mSource[size_t(p)] = 0.0f;
    mInSource[size_t(p)] = 0;
  }
  mTouched.clear();
}

void HeroPowerTotals::Take(Sums& sums, const Inventory::HeroItem& hero, const PlayerInventory& inventory) {
  sums.own.assign(size_t(mParameters), 0.0f);
  sums.sum.assign(size_t(mParameters), 0.0f);
  mReads.clear();
  mReads.push_back(hero.ItemId);
  // The hero's own part: its grade tables plus its level tables.
  const Yal::HeroItemDescription* description = hero.heroItemDescription;
  if (description != nullptr && KindOf(description) == Kind::HeroId) {
    SumSource(description->GradesRpgParamTableDescId, hero.Grade(), nullptr);
    AddSource(sums.own);
    SumSource(description->LevelsRpgParamTableDescId, hero.Level(), nullptr);
    AddSource(sums.sum);
    // `sum` has served as a temporary place for the level part. With 100 from the grade and 40
    // from the levels, both arrays hold 140 after this, and the later sources are added to `sum`
    // only.
    for (int32_t p = 0; p < mParameters; ++p) {
      sums.own[size_t(p)] += sums.sum[size_t(p)];
      sums.sum[size_t(p)] = sums.own[size_t(p)];
    }
  }
  // The skin.
  if (hero.EquippedSkinId) {
    // Noted before the lookup, as are the piece and rune ids below, so that an item arriving later
    // under this id makes the sums stale.
    mReads.push_back(*hero.EquippedSkinId);
    Inventory::HeroSkinClientItem* const* skin = inventory.HeroSkins.TryGet(*hero.EquippedSkinId);
    const Shared::CommonData::ItemBaseDescription* skinDescription =
        skin != nullptr && *skin != nullptr ? (*skin)->itemDescription : nullptr;
    if (KindOf(skinDescription) == Kind::HeroSkinId) {
      if (const auto* look = dynamic_cast<const Yal::HeroSkinItemDescription*>(skinDescription)) {
        // The first change of a parameter is the skin's.
        for (const auto& change : look->RpgParamsChange) {
          if (!change || mInSource[size_t(change->RpgParamDescId)] != 0) continue;
          Touch(change->RpgParamDescId);
          mSource[size_t(change->RpgParamDescId)] = change->Value;
        }
        AddSource(sums.sum);
      }
    }
  }
  // Each worn piece, then the runes in its slots.
  for (const ItemID pieceId : hero.Equipments) {
    mReads.push_back(pieceId);
    Inventory::BaseEquipmentItemClient* const* found = inventory.Equipment.TryGet(pieceId);
    if (found == nullptr || *found == nullptr) continue;
    const Inventory::BaseEquipmentItemClient& piece = **found;
    const uint8_t kind = KindOf(piece.equipmentItemDescription);
    // Skipping a piece skips its runes as well. Their ids need no note, because a change of the
    // piece already brings the hero back here.
    if (kind != Kind::WeaponId && kind != Kind::EquipmentId) continue;
    SumSource(piece.equipmentItemDescription->LevelsRpgParamTableDescId, piece.Level(), &piece.LevelRpgParamInfoIndexes);
    AddSource(sums.sum);
    for (const std::optional<ItemID>& runeId : piece.InsertedRunes) {
      if (!runeId) continue;
      mReads.push_back(*runeId);
      Inventory::RuneClientItem* const* rune = inventory.Runes.TryGet(*runeId);
      if (rune == nullptr || *rune == nullptr || KindOf((*rune)->runeItemDescription) != Kind::RuneId) continue;
      // A rune without its grade counts and adds nothing.
      const Yal::RuneGradeDescription* grade = (*rune)->runeItemDescription->GetGrade((*rune)->Grade);
      if (grade == nullptr) continue;
      SumSource(grade->RarityRpgParamTableDescId, (*rune)->Level, &(*rune)->RpgParamsIndexes);
      AddSource(sums.sum);
    }
  }
  // Sorted and without repeats, so that the comparison below sees equal sets as equal and the hero
  // enters each reader list once.
  std::sort(mReads.begin(), mReads.end());
  mReads.erase(std::unique(mReads.begin(), mReads.end()), mReads.end());
  // The readers' index changes only when the hero reads other ids.
  if (mReads != sums.reads) {
    for (const ItemID id : sums.reads) {
      auto readers = mReaders.find(id);
      if (readers == mReaders.end()) continue;
      // An emptied list stays with its room.
      std::vector<ItemID>& list = readers->second;
      list.erase(std::remove(list.begin(), list.end(), hero.ItemId), list.end());
    }
    // The hero has just been taken off the lists of its old reads, so ids present in both sets do
    // not get it twice.
    for (const ItemID id : mReads) mReaders[id].push_back(hero.ItemId);
    sums.reads.assign(mReads.begin(), mReads.end());
  }
  sums.fresh = true;
}

HeroPowerTotals::Sums& HeroPowerTotals::Fresh(const Inventory::HeroItem& hero, const PlayerInventory& inventory) {
  // A hero met for the first time gets an entry that is not fresh and so is taken at once. Prepare
  // must have succeeded before, since Take sizes the sums by mParameters.
  Sums& sums = mHeroes[hero.ItemId];
  if (!sums.fresh) Take(sums, hero, inventory);
  return sums;
}

float HeroPowerTotals::Total(const Inventory::HeroItem& hero, const PlayerInventory& inventory,
                             int16_t rpgParamDescId, int32_t depth) {
  // The kept sums are keyed by hero id alone, so they can stand for one inventory only, the one
  // the rules use.
  if (!Prepare(RulesDatabase()) || &inventory != RulesInventory()) {
    // No flat form: the providers' walk over the same sources.
    return HeroItemsExtensions::GetCurrentRpgParameterPlusEquipment(hero, rpgParamDescId);
  }
  const Sums& sums = Fresh(hero, inventory);
  return Yal::HeroStatistics::CombineTotals(FlatTotals{sums.own, sums.sum, mLinked, mCap}, rpgParamDescId, depth);
}

float HeroPowerTotals::Power(const Inventory::HeroItem& hero, const PlayerInventory& inventory) {
  return Total(hero, inventory, Yal::RpgParam::POWER, Yal::HeroStatistics::RECURSION_BUDGET);
}

}  // namespace ArvMeta
