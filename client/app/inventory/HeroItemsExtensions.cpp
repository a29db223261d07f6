/*
 * Answers the hero screens' questions about parameters, equipment, skins and whether a hero is
 * busy. The functions look up the current inventory and item database on each call and hand back
 * null, zero, false or empty text when these are missing. Changes of equipment and skin go to the
 * heroes sub-service, while messages, dialogs and windows go through the screen hooks. The search
 * for better equipment is the heavy part: SwapPower reads the worn set once, then totals the
 * hero's power for each candidate. The marks of new skins live in a preferences record loaded at
 * first use and shared by the skin functions.
 */
#include "client/app/inventory/HeroItemsExtensions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "client/app/account/PlayerPrefsDictionary.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PrefsRecords.h"
#include "client/app/inventory/HeroRpgParametersProvider.h"
#include "client/app/inventory/RpgParameters.h"
#include "client/app/inventory/RunesExtensions.h"
#include "client/app/inventory/SubServices.h"
#include "log/Log.h"
#include "meta/items/HeroStatistics.h"

namespace ArvMeta {

namespace {

namespace Yal = Shared::CommonData::Yal;
using Shared::CommonData::Yal::RpgParam;
// The equipment type under which GetRpgParameter puts in its substitute weapon; it is also the
// first of the HeroEquipmentSlots.
constexpr int16_t WEAPON_TYPE = 1;

// The quiet lookup, for ids that may be absent: null is the only sign of a miss.
template <class T>
const T* Find(const Yal::IdMap<T>& map, int16_t id) {
  const T* found = nullptr;
  return map.TryGetValue(id, found) ? found : nullptr;
}

// The lookup for ids the data is expected to hold. A miss is logged but still returns null, so
// callers have to handle it.
template <class T>
const T* Must(const Yal::IdMap<T>& map, int16_t id, const char* what) {
  const T* found = Find(map, id);
  if (found == nullptr) Shared::Log::e("{0} {1} not found", what, id);
  return found;
}

// No positive float is below denorm_min, so this holds only when the difference is exactly zero.
// Any NaN gives false.
bool NearlyEqual(float a, float b) { return std::abs(a - b) < std::numeric_limits<float>::denorm_min(); }

// A piece worn by any hero is not free, so the searches below never take equipment off another
// hero.
bool IsFree(const Inventory::BaseEquipmentItemClient& item) { return !item.EquippedOnHeroItemId.IsValid(); }

// Type 0 stands for a piece without a description; it matches none of the HeroEquipmentSlots,
// which run from 1 to 6.
int16_t TypeOf(const Inventory::BaseEquipmentItemClient& item) {
  return item.equipmentItemDescription != nullptr ? item.equipmentItemDescription->EquipmentTypeDescId : int16_t(0);
}

// Null without an inventory, in which case the equip and skin calls below do nothing.
Items::HeroesSubService* Heroes() {
  PlayerInventory* inventory = RulesInventory();
  return inventory != nullptr ? inventory->ItemsService().Heroes() : nullptr;
}

// Kept optional so that Forget can empty it and the next NewSkins call loads the record again.
std::optional<Client::PlayerPrefsDictionary>& NewSkinsRecord() {
  static std::optional<Client::PlayerPrefsDictionary> record;
  return record;
}

// Loaded at first use.
Client::PlayerPrefsDictionary& NewSkins() {
  std::optional<Client::PlayerPrefsDictionary>& record = NewSkinsRecord();
  if (!record) record = Client::PlayerPrefsDictionary::Load(HeroesSkinsExtensions::NEW_HEROES_SKINS_KEY);
  return *record;
}

// The localized name of an item description (its name term).
std::string LocalizedName(const Shared::CommonData::ItemBaseDescription& description) {
  return Client::Hooks::Localize(description.Name().value_or(""));
}

// The building's name for the busy dialog; empty without a building.
std::string BuildingName(const Inventory::BuildingItem* building) {
  if (building == nullptr || building->itemDescription == nullptr) return std::string();
  return LocalizedName(*building->itemDescription);
}


// The hero's POWER with one slot's piece swapped for a candidate. The
// parameters the POWER total reads (POWER, the extra power share and the
// links below them) and every worn source's value of each are taken once;
// a candidate then costs one pass over its own tables, and candidates with
// the same description, level and rolls and no runes share one total. The
// totals are HeroStatistics::Combine over the same floats as the worn set
// with the piece replaced, so they equal RpgParameters::Total of that set.
class SwapPower {
 public:
  // Bounds the fixed arrays below. When the links reach a ninth parameter, Prepare fails and
  // TryFindBetter totals the full set for each candidate instead.
  static constexpr size_t MAX_PARAMETERS = 8;

  // False when the totals read more parameters than this keeps.
  bool Prepare(const Yal::HeroStatistics& statistics, const RpgParameters::Set& set, int16_t equipmentTypeId) {
    // Only the address is kept, so the statistics object must live through the Worn and With calls
    // that follow. Each Prepare replaces it.
    mStatistics = &statistics;
    mCount = 0;
    if (!Reach(RpgParam::POWER)) return false;
    // mCount grows while this loop runs, so links of links are followed too. If POWER is entry 0,
    // the extra share becomes entry 1 and their links are visited in turn. Reach stores an id
    // once, so a cycle of links still ends.
    for (size_t k = 0; k < mCount; ++k) {
      if (mIds[k] == RpgParam::POWER && !Reach(RpgParam::ADDITIONAL_ITEM_POWER_PERCENT)) return false;
      const int16_t linked = statistics.LinkedParameter(mIds[k]);
      if (linked != -1 && !Reach(linked)) return false;
    }
    // From here on the set of parameters is fixed; the rows below are laid out by mCount and would
    // be misread if it changed.
    const Yal::HeroStatistics::HeroSources worn(statistics, set);
    for (size_t k = 0; k < mCount; ++k) {
      mHero[k] = worn.GetHeroRpgParameter(mIds[k]);
      mSkin[k] = worn.GetSkinRpgParameter(mIds[k]);
    }
    mPieces = worn.GetEquipmentCount();
    // An index one past the last piece means that no worn piece has the wanted type; the loop
    // lowers it to the first that does.
    mSlot = mPieces;
    // One row of mCount values per piece: with 3 parameters, parameter 1 of piece 2 is at 2 * 3 +
    // 1 = 7.
    mPieceValues.resize(size_t(mPieces) * mCount);
    mRuneFirst.resize(size_t(mPieces) + 1);
    mRuneValues.clear();
    for (int32_t i = 0; i < mPieces; ++i) {
      if (mSlot == mPieces && TypeOf(set.Equipments[size_t(i)]) == equipmentTypeId) mSlot = i;
      for (size_t k = 0; k < mCount; ++k) mPieceValues[size_t(i) * mCount + k] = worn.GetEquipmentRpgParameter(mIds[k], i);
      // Records where the piece's runes begin, counted in runes. Pieces with 2, 0 and 1 runes give
      // 0, 2, 2 and, with the closing entry after the loop, 3, so that neighbouring entries
      // subtract to a count.
      mRuneFirst[size_t(i)] = uint32_t(mRuneValues.size() / mCount);
      for (int32_t r = 0; r < worn.GetRunesCount(i); ++r) {
        for (size_t k = 0; k < mCount; ++k) mRuneValues.push_back(worn.GetRuneRpgParameter(mIds[k], i, r));
      }
    }
    mRuneFirst[size_t(mPieces)] = uint32_t(mRuneValues.size() / mCount);
    // Makes all remembered totals stale without clearing them, since they belong to the former
    // hero, set or slot. Counting starts from 0, like the untouched entries, so the first Prepare
    // reaches 1 and an unfilled entry cannot pass for a current one.
    ++mGeneration;
    return true;
  }

  // The worn set's total.
  float Worn() {
    // With the swap off, the getters below serve only the worn values. This has to be reset
    // because With leaves it on.
    mSwapped = false;
    return Yal::HeroStatistics::Combine(*this, RpgParam::POWER, RpgParameters::DEPTH);
  }

  // The total with `item` (at `level`, read once by the caller) in the
  // slot, and the item's rarity stars.
  float With(const Inventory::BaseEquipmentItemClient& item, int16_t level, int32_t& stars) {
    Key key;
    Remembered* remembered = RememberedFor(item, level, key);
    // A null means this piece cannot be shared or has no room; an older generation means the place
    // is free but its total is not valid. Both are summed anew.
    if (remembered != nullptr && remembered->generation == mGeneration) {
      stars = remembered->stars;
      return remembered->power;
    }
    // The candidate's values must be in place before Combine, which reads them back through the
    // getters as soon as mSwapped is set.
    SumCandidate(item);
    mSwapped = true;
    const float power = Yal::HeroStatistics::Combine(*this, RpgParam::POWER, RpgParameters::DEPTH);
    stars = EquipmentExtensions::GetStars(item);
    if (remembered != nullptr) {
      // The whole entry is written together: a current generation promises that key, power and
      // stars all belong to the present Prepare.
      remembered->generation = mGeneration;
      remembered->key = key;
      remembered->power = power;
      remembered->stars = stars;
    }
    return power;
  }

  // --- the sources HeroStatistics::Combine reads ---
  float GetHeroRpgParameter(int16_t id) const { return mHero[Index(id)]; }
  float GetSkinRpgParameter(int16_t id) const { return mSkin[Index(id)]; }
  // With an empty slot the candidate is added instead of replacing a piece: for 4 worn pieces none
  // of which has the type, the count is 5 and index 4, equal to mSlot, reads the candidate.
  int32_t GetEquipmentCount() const { return mSwapped && mSlot == mPieces ? mPieces + 1 : mPieces; }
  float GetEquipmentRpgParameter(int16_t id, int32_t i) const {
    if (mSwapped && i == mSlot) return mCandidate[Index(id)];
    return mPieceValues[size_t(i) * mCount + Index(id)];
  }
  int32_t GetRunesCount(int32_t i) const {
    // Each rune adds exactly mCount values, so the division gives whole runes: 6 values for 3
    // parameters are 2 runes. After a successful Prepare mCount is at least 1.
    if (mSwapped && i == mSlot) return int32_t(mCandidateRunes.size() / mCount);
    return int32_t(mRuneFirst[size_t(i) + 1] - mRuneFirst[size_t(i)]);
  }
  float GetRuneRpgParameter(int16_t id, int32_t i, int32_t r) const {
    if (mSwapped && i == mSlot) return mCandidateRunes[size_t(r) * mCount + Index(id)];
    // The piece's first rune plus r picks the row. If the piece starts at rune 2, its rune 1 with
    // 3 parameters begins at (2 + 1) * 3 = 9.
    return mRuneValues[(size_t(mRuneFirst[size_t(i)]) + size_t(r)) * mCount + Index(id)];
  }
  // Served from the copy Reach made, so Combine does not look up the links again for each
  // candidate.
  int16_t GetAdditionalRpgParameter(int16_t id) const { return mLinked[Index(id)]; }
  float CropValue(int16_t id, float value) const { return mStatistics->Crop(id, value); }

 private:
  // Limits what fits in Key::rolls, two rolls to a 64-bit word. Pieces with more rolls are summed
  // every time.
  static constexpr size_t MAX_ROLLS = 4;
  // Sets chosen by description and level, ways told apart by the rolls: the
  // set's place does not wait for the rolls, which lie apart from the piece.
  static constexpr size_t SETS = 32;
  static constexpr size_t WAYS = 4;
  // What a shareable total rests on: the description, and the level, the
  // count of rolls and the rolls (zero past the count) packed in words.
  struct Key {
    const Yal::EquipmentItemDescription* description = nullptr;
    // The roll count belongs to the key because unused roll places are zero: without it, no rolls
    // and a single roll of 0 would look the same.
    uint64_t levelAndCount = 0;
    uint64_t rolls[MAX_ROLLS / 2] = {};
    bool operator==(const Key& other) const {
      // One branch for the whole key: the parts are compared without one.
      return ((description == other.description) & (levelAndCount == other.levelAndCount) &
              (rolls[0] == other.rolls[0]) & (rolls[1] == other.rolls[1])) != 0;
    }
  };
  struct Remembered {
    // The rest of the entry counts only while this equals mGeneration.
    uint64_t generation = 0;
    Key key;
    float power = 0;
    int32_t stars = 0;
  };

  // Hides the outer TypeOf inside this class and keeps its rule that a missing description is type
  // 0.
  static int16_t TypeOf(const Yal::HeroStatistics::Equipment& entry) {
    return entry.Description != nullptr ? entry.Description->EquipmentTypeDescId : int16_t(0);
  }

  // An id already gathered is a success, so false has one meaning: a new id found no room. The
  // link is stored alongside, in the same position as the id.
  bool Reach(int16_t id) {
    for (size_t k = 0; k < mCount; ++k) {
      if (mIds[k] == id) return true;
    }
    if (mCount == MAX_PARAMETERS) return false;
    mIds[mCount] = id;
    mLinked[mCount] = mStatistics->LinkedParameter(id);
    ++mCount;
    return true;
  }

  // Expects an id that Reach gathered. The search stops at the last entry without comparing it, so
  // it does not report an unknown id.
  size_t Index(int16_t id) const {
    size_t k = 0;
    while (k + 1 < mCount && mIds[k] != id) ++k;
    return k;
  }

  // The slot of `item` when its total can be shared (no runes, few rolls):
  // the way of its set holding its key this time, else a way not used this
  // time; null when its set is full of other keys (summed every time).
  Remembered* RememberedFor(const Inventory::BaseEquipmentItemClient& item, int16_t level, Key& key) {
    // Runes add to the total but are not part of the key, so a piece with even one inserted rune
    // must not share its result.
    for (const std::optional<ItemID>& rune : item.InsertedRunes) {
      if (rune) return nullptr;
    }
    const std::vector<int32_t>& rolls = item.LevelRpgParamInfoIndexes;
    const size_t count = rolls.size();
    if (count > MAX_ROLLS) return nullptr;
    key.description = item.equipmentItemDescription;
    // Level 10 with 2 rolls packs to 10 * 256 + 2 = 2562. The count is at most 4 here and cannot
    // run into the level's bits.
    key.levelAndCount = uint64_t(uint16_t(level)) << 8 | uint64_t(count);
    // Rolls 0 and 1 fill the low and high halves of word 0, rolls 2 and 3 those of word 1. Going
    // through uint32_t keeps a negative roll from spreading its sign into the other half. The
    // words must start at zero, as they do in a fresh Key.
    for (size_t i = 0; i < count; ++i) key.rolls[i / 2] |= uint64_t(uint32_t(rolls[i])) << (32 * (i % 2));
    uint64_t hash = uint64_t(reinterpret_cast<uintptr_t>(key.description)) >> 4;
    hash = hash * 31 + uint64_t(uint16_t(level));
    // The hash only selects the set, and collisions are settled by the full key. Sets lie four
    // entries apart, so set 5 covers entries 20 to 23.
    Remembered* set = &mRemembered[((hash ^ (hash >> 7)) % SETS) * WAYS];
    Remembered* unused = nullptr;
    for (size_t way = 0; way < WAYS; ++way) {
      Remembered& slot = set[way];
      // An entry of an earlier generation counts as empty. The first one is kept as the place for
      // a new total while the remaining ways are still checked for a match.
      if (slot.generation != mGeneration) {
        if (unused == nullptr) unused = &slot;
        continue;
      }
      if (slot.key == key) return &slot;
    }
    return unused;
  }

  void SumCandidate(const Inventory::BaseEquipmentItemClient& item) {
    const Yal::EquipmentItemDescription* description = item.equipmentItemDescription;
    // A candidate without a description contributes zeros but still fills its row, so no value of
    // the previous candidate remains.
    for (size_t k = 0; k < mCount; ++k) {
      mCandidate[k] = description != nullptr
                          ? mStatistics->TableValue(description->LevelsRpgParamTableDescId, mIds[k], item.Level(),
                                                    &item.LevelRpgParamInfoIndexes)
                          : 0.0f;
    }
    mCandidateRunes.clear();
    const PlayerInventory* inventory = RulesInventory();
    if (inventory == nullptr) return;
    for (const std::optional<ItemID>& runeId : item.InsertedRunes) {
      // Empty places and runes the inventory cannot resolve add no row, so GetRunesCount leaves
      // them out. A rune whose grade is missing does add a row, filled with zeros.
      if (!runeId) continue;
      Inventory::RuneClientItem* const* rune = inventory->Runes.TryGet(*runeId);
      if (rune == nullptr || *rune == nullptr || (*rune)->runeItemDescription == nullptr) continue;
      const Yal::RuneGradeDescription* grade = (*rune)->runeItemDescription->GetGrade((*rune)->Grade);
      for (size_t k = 0; k < mCount; ++k) {
        mCandidateRunes.push_back(grade != nullptr ? mStatistics->TableValue(grade->RarityRpgParamTableDescId, mIds[k],
                                                                             (*rune)->Level, &(*rune)->RpgParamsIndexes)
                                                   : 0.0f);
      }
    }
  }

  // Borrowed from the caller of Prepare, never owned.
  const Yal::HeroStatistics* mStatistics = nullptr;
  // The number of gathered parameters, which is also the row width of every value table below.
  size_t mCount = 0;
  int16_t mIds[MAX_PARAMETERS] = {};
  int16_t mLinked[MAX_PARAMETERS] = {};
  float mHero[MAX_PARAMETERS] = {};
  float mSkin[MAX_PARAMETERS] = {};
  float mCandidate[MAX_PARAMETERS] = {};
  int32_t mPieces = 0;
  // The position the candidate takes: the worn piece of the type, or mPieces when there is none.
  int32_t mSlot = 0;
  bool mSwapped = false;
  std::vector<float> mPieceValues;
  std::vector<uint32_t> mRuneFirst;
  std::vector<float> mRuneValues;
  std::vector<float> mCandidateRunes;
  // Identifies the current Prepare; it only ever goes up, so older totals are told apart by number
  // alone.
  uint64_t mGeneration = 0;
  Remembered mRemembered[SETS * WAYS];
};

}  // namespace

// AutoEquip and IsBetterEquipmentAvailable go through the types in this order. The list is built
// once, and the returned reference stays valid.
const std::vector<int16_t>& HeroItemsExtensions::HeroEquipmentSlots() {
  static const std::vector<int16_t> slots = {1, 2, 3, 4, 5, 6};
  return slots;
}

// ---------------------------------------------------------------- descriptions

const Shared::Battle::Common::UnitDescription* HeroItemsExtensions::GetUnitDescription(const HeroItemDescription& hero) {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  if (data == nullptr || data->HeroDescriptions() == nullptr) return nullptr;
  return data->HeroDescriptions()->GetUnitDescription(hero.HeroDescId);
}

// Takes the first class only, even for a hero with several; CanEquip, by contrast, accepts any of
// them.
const Yal::HeroClassDescription* HeroItemsExtensions::GetFirstClassDescription(const HeroItemDescription& hero) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  if (db == nullptr || hero.HeroClassDescIds.empty()) return nullptr;
  return Must(db->HeroClasses, hero.HeroClassDescIds.front(), "HeroClassDescription");
}

const Yal::HeroRarityDescription* HeroItemsExtensions::GetRarityDescription(const HeroItemDescription& hero) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  return db != nullptr ? Must(db->HeroRarities, hero.HeroRarityDescId, "HeroRarityDescription") : nullptr;
}

const Yal::RpgParamTableSetDescription* HeroItemsExtensions::GetGradesRpgParamTableSetDescription(
    const HeroItemDescription& hero) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  return db != nullptr ? Must(db->RpgParamTableSetDescriptions, hero.GradesRpgParamTableDescId, "RpgParamTableSetDescription")
                       : nullptr;
}

const Yal::RpgParamTableSetDescription* HeroItemsExtensions::GetLevelsRpgParamTableSetDescription(
    const HeroItemDescription& hero) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  return db != nullptr ? Must(db->RpgParamTableSetDescriptions, hero.LevelsRpgParamTableDescId, "RpgParamTableSetDescription")
                       : nullptr;
}

// Uses the quiet lookup, so a hero without a default weapon in the database gives null and no log
// line.
const Yal::WeaponItemDescription* HeroItemsExtensions::GetDefaultWeaponItemDescription(const HeroItemDescription& hero) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  return db != nullptr ? Find(db->Weapons, hero.DefaultWeaponItemDescriptionId) : nullptr;
}

std::optional<std::vector<uint8_t>> HeroItemsExtensions::GetRunesData(const Inventory::HeroItem& heroItem) {
  if (heroItem.heroItemDescription == nullptr) return std::nullopt;
  return heroItem.heroItemDescription->GetRunesData(heroItem.Grade());
}

// ---------------------------------------------------------------- parameters

float HeroItemsExtensions::GetRpgParameter(const Inventory::HeroItem& heroItem, int16_t rpgParameterDescriptionId,
                                           int32_t grade, int32_t level, const HeroSkinItemDescription* skinItemDescription,
                                           const ItemWithCountNanoPoolObject* weapon) {
  // The hero's own state goes in first and the requested grade, level and skin are laid over it,
  // so a screen can show values the hero has not reached. Grade and level are narrowed to 16 bits
  // and must fit.
  HeroRpgParametersProviderHolder provider;
  provider->InitWithHeroItem(heroItem).SetGradeAndLevel(int16_t(grade), int16_t(level)).ChangeSkin(skinItemDescription);
  // Without a substitute weapon this step is skipped and the provider keeps what the hero item
  // gave it.
  if (weapon != nullptr) provider->ChangeEquipment(*weapon, WEAPON_TYPE);
  return IHeroRpgParametersProviderExtensions::GetRpgParameter(*provider, rpgParameterDescriptionId,
                                                               IHeroRpgParametersProviderExtensions::DEFAULT_DEPTH);
}

// Works from the description alone, so it also serves heroes the player does not own.
float HeroItemsExtensions::GetRpgParameter(const HeroItemDescription& heroItemDescription, int16_t rpgParamDescId,
                                           int32_t currentGrade, int32_t currentLevel,
                                           const HeroSkinItemDescription* skinItemDescription) {
  HeroRpgParametersProviderHolder provider;
  provider->InitWithHeroItemDescription(&heroItemDescription, int16_t(currentGrade), int16_t(currentLevel))
      .ChangeSkin(skinItemDescription);
  return IHeroRpgParametersProviderExtensions::GetRpgParameter(*provider, rpgParamDescId,
                                                               IHeroRpgParametersProviderExtensions::DEFAULT_DEPTH);
}

// Applies no overrides: the provider is asked with the hero exactly as the item describes it.
float HeroItemsExtensions::GetCurrentRpgParameterPlusEquipment(const Inventory::HeroItem& heroItem,
                                                               int16_t rpgParameterDescriptionId) {
  HeroRpgParametersProviderHolder provider;
  provider->InitWithHeroItem(heroItem);
  return IHeroRpgParametersProviderExtensions::GetRpgParameter(*provider, rpgParameterDescriptionId,
                                                               IHeroRpgParametersProviderExtensions::DEFAULT_DEPTH);
}

void HeroItemsExtensions::AccumulateRpgParams(const Inventory::HeroItem& heroItem,
                                              Shared::HashDictionary<int16_t, float>& result) {
  // Cleared before the database check, so a caller that reuses its dictionary never sees the
  // previous hero's values, even when nothing can be computed.
  result.Clear();
  const Yal::ItemsDescriptions* db = RulesDatabase();
  if (db == nullptr) return;
  HeroRpgParametersProviderHolder provider;
  provider->InitWithHeroItem(heroItem);
  IHeroRpgParametersProviderExtensions::AccumulateRpgParameters(*provider, db->RpgParameterIds, result);
}

// Reads the inventory's stored power and computes nothing. A result of 0 can also mean that no
// power is stored for this hero.
float HeroItemsExtensions::GetCachedPower(const Inventory::HeroItem& heroItem) {
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return 0;
  const float* power = inventory->HeroItemIdToPower.TryGet(heroItem.ItemId);
  return power != nullptr ? *power : 0;
}

// ---------------------------------------------------------------- equipment

const Inventory::WeaponItem* HeroItemsExtensions::GetEquippedWeaponPlayerItem(const Inventory::HeroItem& heroItem) {
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return nullptr;
  // The hero's list mixes ids of all equipment kinds; the one that is also a key of Weapons is the
  // weapon. Other ids simply miss.
  for (const ItemID& id : heroItem.Equipments) {
    Inventory::WeaponItem* const* weapon = inventory->Weapons.TryGet(id);
    if (weapon != nullptr && *weapon != nullptr) return *weapon;
  }
  return nullptr;
}

const Yal::WeaponItemDescription* HeroItemsExtensions::GetEquippedOrDefaultWeaponPlayerItemDesc(
    const Inventory::HeroItem& heroItem) {
  const Inventory::WeaponItem* weapon = GetEquippedWeaponPlayerItem(heroItem);
  // The default is used both when no weapon is worn and when the worn one has no description.
  if (weapon != nullptr && weapon->weaponItemDescription != nullptr) return weapon->weaponItemDescription;
  return heroItem.defaultWeaponItemDescription;
}

const Inventory::BaseEquipmentItemClient* HeroItemsExtensions::TryGetEquippedItem(const Inventory::HeroItem& heroItem,
                                                                                  int16_t equipmentTypeId) {
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return nullptr;
  // The first worn piece of the type wins, and ids the inventory does not hold are passed over.
  for (const ItemID& id : heroItem.Equipments) {
    Inventory::BaseEquipmentItemClient* const* item = inventory->Equipment.TryGet(id);
    if (item != nullptr && *item != nullptr && TypeOf(**item) == equipmentTypeId) return *item;
  }
  return nullptr;
}

bool HeroItemsExtensions::IsEquipped(const Inventory::HeroItem& heroItem, ItemID itemId) {
  return std::find(heroItem.Equipments.begin(), heroItem.Equipments.end(), itemId) != heroItem.Equipments.end();
}

bool HeroItemsExtensions::CanEquip(const Inventory::HeroItem& heroItem,
                                   const Inventory::BaseEquipmentItemClient& equipmentItem, bool showAlertIfFail) {
  // Checked before the class so that a worn piece gets its own short message instead of the class
  // alert.
  if (IsEquipped(heroItem, equipmentItem.ItemId)) {
    if (showAlertIfFail) Client::Hooks::MetaScreens().ShowInfoMessage(Client::Hooks::Localize("window/already_equipped"));
    return false;
  }
  // A missing description refuses the piece without any message, even when alerts were asked for.
  if (heroItem.heroItemDescription == nullptr || equipmentItem.equipmentItemDescription == nullptr) return false;
  return CanEquip(*heroItem.heroItemDescription, *equipmentItem.equipmentItemDescription, showAlertIfFail);
}

bool HeroItemsExtensions::CanEquip(const HeroItemDescription& heroItemDescription,
                                   const Yal::EquipmentItemDescription& equipmentItemDescription, bool showAlertIfFail) {
  const auto& classes = heroItemDescription.HeroClassDescIds;
  // One shared class is enough: a hero with classes 2 and 5 can wear a piece of class 5.
  if (std::find(classes.begin(), classes.end(), equipmentItemDescription.HeroClassDescId) != classes.end()) return true;
  if (!showAlertIfFail) return false;
  const Yal::HeroClassDescription* itemClass = EquipmentExtensions::GetHeroClassDescription(equipmentItemDescription);
  const Yal::HeroClassDescription* heroClass = GetFirstClassDescription(heroItemDescription);
  // Header and text take the same four arguments: 0 the piece, 1 its class, 2 the hero, 3 the
  // hero's first class. A class that cannot be found becomes empty text, so the alert still
  // appears.
  auto fill = [&](std::string text) {
    text = Client::Hooks::ReplaceArgument(std::move(text), 0, LocalizedName(equipmentItemDescription));
    text = Client::Hooks::ReplaceArgument(std::move(text), 1,
                                          itemClass != nullptr ? HeroClassesExtensions::GetLocalizedName(*itemClass) : "");
    text = Client::Hooks::ReplaceArgument(std::move(text), 2, LocalizedName(heroItemDescription));
    return Client::Hooks::ReplaceArgument(std::move(text), 3,
                                          heroClass != nullptr ? HeroClassesExtensions::GetLocalizedName(*heroClass) : "");
  };
  Client::Hooks::MetaScreens().ShowAlert(fill(Client::Hooks::Localize("window/wrong_weapon_class_for_hero_header")),
                                         fill(Client::Hooks::Localize("window/wrong_weapon_class_for_hero_text")),
                                         Client::Hooks::Localize("button/ok"));
  return false;
}

bool HeroItemsExtensions::TryEquip(const Inventory::HeroItem& heroItem,
                                   const Inventory::BaseEquipmentItemClient& equipmentItem) {
  // Alerts are on, so the player is told about an already worn piece or a wrong class; the result
  // only says whether Equip was called.
  if (!CanEquip(heroItem, equipmentItem, true)) return false;
  Equip(heroItem, equipmentItem);
  return true;
}

void HeroItemsExtensions::Equip(const Inventory::HeroItem& heroItem,
                                const Inventory::BaseEquipmentItemClient& equipmentItem) {
  // The piece's id and the hero's are read before marking it seen: marking
  // tells the screens, which may refresh their items.
  const ItemID id = equipmentItem.ItemId;
  EquipmentExtensions::MarkAsWatched(equipmentItem);
  if (Items::HeroesSubService* heroes = Heroes()) heroes->Equip(heroItem, id);
}

void HeroItemsExtensions::UnEquip(const Inventory::HeroItem& heroItem,
                                  const Inventory::BaseEquipmentItemClient& equipmentItem) {
  if (Items::HeroesSubService* heroes = Heroes()) heroes->UnEquip(heroItem, equipmentItem.ItemId);
}

void HeroItemsExtensions::AutoEquip(const Inventory::HeroItem& heroItem) {
  // TryFindBetter reads the hero anew for each slot, so any change already visible after one Equip
  // counts in the next slot's totals. Its walk over the inventory has ended before Equip runs, so
  // Equip cannot disturb it.
  for (int16_t type : HeroEquipmentSlots()) {
    if (const Inventory::BaseEquipmentItemClient* better = TryFindBetter(heroItem, type)) Equip(heroItem, *better);
  }
}

// Judges a piece by the hero's whole POWER with it in the slot, not by the piece's own numbers, so
// shared bonuses count. Equal power is decided by more stars. Null means that no free piece beats
// the worn one, or that data is missing.
const Inventory::BaseEquipmentItemClient* HeroItemsExtensions::TryFindBetter(const Inventory::HeroItem& heroItem,
                                                                             int16_t equipmentTypeId) {
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return nullptr;
  const Yal::ItemsDescriptions* db = RulesDatabase();
  if (db == nullptr) return nullptr;
  const Inventory::BaseEquipmentItemClient* equipped = TryGetEquippedItem(heroItem, equipmentTypeId);
  // One set and one evaluator per thread, refilled: the list screens call
  // this per row.
  thread_local RpgParameters::Set set;
  thread_local SwapPower swap;
  // The thread's set still holds the last hero asked about, so it must be refilled before Prepare
  // reads it.
  RpgParameters::RefillWithHeroItem(set, heroItem);
  const Yal::HeroStatistics statistics(*db);
  const bool swapping = swap.Prepare(statistics, set, equipmentTypeId);
  // The worn total is the bar to pass. It has to be taken before the loop, because the path
  // without swapping alters the set.
  float bestPower = swapping ? swap.Worn() : RpgParameters::Total(set, RpgParam::POWER);
  // An empty slot starts at 0 stars, so a piece that adds no power can still win it if it has at
  // least one star.
  int32_t bestStars = equipped != nullptr ? EquipmentExtensions::GetStars(*equipped) : 0;
  const Inventory::BaseEquipmentItemClient* best = nullptr;
  // CanEquip's quiet answer with the hero's side read once: a piece the
  // hero wears, or one of a class the hero lacks, is no candidate.
  if (heroItem.heroItemDescription == nullptr) return nullptr;
  const std::vector<int16_t>& classes = heroItem.heroItemDescription->HeroClassDescIds;
  const int16_t* const classesBegin = classes.data();
  const int16_t* const classesEnd = classesBegin + classes.size();
  const bool wearsAny = !heroItem.Equipments.empty();
  for (const auto& [id, item] : inventory->Equipment) {
    if (item == nullptr) continue;
    // The type first: most pieces are of another slot, and it sits beside
    // the description on the piece.
    const Yal::EquipmentItemDescription* description = item->equipmentItemDescription;
    // IsFree also drops pieces worn by other heroes, so the answer never depends on undressing
    // someone.
    if (description == nullptr || description->EquipmentTypeDescId != equipmentTypeId || !IsFree(*item)) continue;
    if (std::find(classesBegin, classesEnd, description->HeroClassDescId) == classesEnd) continue;
    if (wearsAny && IsEquipped(heroItem, item->ItemId)) continue;
    int32_t stars = 0;
    float power = 0;
    if (swapping) {
      // Both kinds of piece keep the base's level: no dispatch per piece.
      power = swap.With(*item, item->Inventory::BaseEquipmentItemClient::Level(), stars);
    } else {
      // Each candidate overwrites the same slot of the set, so the previous one needs no removal.
      RpgParameters::ReplaceEquipment(set, equipmentTypeId, *item);
      power = RpgParameters::Total(set, RpgParam::POWER);
      stars = EquipmentExtensions::GetStars(*item);
    }
    // Starting from 500 power and 3 stars, a piece of 510 with 1 star wins, then one of 510 with 4
    // stars wins the tie, while 509 with 5 stars loses. The stars follow the new best even when
    // they drop, so that later ties are judged against that piece.
    if (bestPower < power && !NearlyEqual(bestPower, power)) {
      best = item;
      bestPower = power;
      bestStars = stars;
    } else if (NearlyEqual(bestPower, power) && bestStars < stars) {
      best = item;
      bestStars = stars;
    }
  }
  return best;
}

// Compares the two pieces through EquipmentExtensions rather than by the hero's total, so its
// answer may differ from TryFindBetter's.
bool HeroItemsExtensions::IsBetterThenCurrent(const Inventory::HeroItem& heroItem,
                                              const Inventory::BaseEquipmentItemClient& anotherEquipmentItem) {
  if (!CanEquip(heroItem, anotherEquipmentItem, false)) return false;
  const Inventory::BaseEquipmentItemClient* equipped = TryGetEquippedItem(heroItem, TypeOf(anotherEquipmentItem));
  // For an empty slot, any piece the hero can wear is better.
  if (equipped == nullptr) return true;
  return EquipmentExtensions::IsBetterThen(anotherEquipmentItem, *equipped);
}

bool HeroItemsExtensions::IsBetterEquipmentAvailable(const Inventory::HeroItem& heroItem) {
  for (int16_t type : HeroEquipmentSlots()) {
    // Stops at the first slot with an improvement. When there is none, it runs a full inventory
    // search for all six slots.
    if (TryFindBetter(heroItem, type) != nullptr) return true;
  }
  return false;
}

// Needs only a description, so it also works for a hero the player does not own. Pieces in use are
// left out and alerts stay off, as this may test many pieces in a row.
int32_t HeroItemsExtensions::CountAnotherEquipment(const HeroItemDescription& heroItemDescription, int16_t equipmentTypeId) {
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return 0;
  int32_t count = 0;
  for (const auto& [id, item] : inventory->Equipment) {
    if (item == nullptr || !IsFree(*item) || TypeOf(*item) != equipmentTypeId || item->equipmentItemDescription == nullptr) {
      continue;
    }
    if (CanEquip(heroItemDescription, *item->equipmentItemDescription, false)) ++count;
  }
  return count;
}

bool HeroItemsExtensions::IsAnotherEquipmentAvailable(const Inventory::HeroItem& heroItem, int16_t equipmentTypeId,
                                                      bool checkCanEquip) {
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return false;
  for (const auto& [id, item] : inventory->Equipment) {
    if (item == nullptr || !IsFree(*item) || TypeOf(*item) != equipmentTypeId) continue;
    // Both ways demand a class the hero has. The stricter one also refuses a piece already listed
    // in the hero's equipment.
    if (checkCanEquip) {
      if (CanEquip(heroItem, *item, false)) return true;
    } else if (heroItem.heroItemDescription != nullptr && item->equipmentItemDescription != nullptr &&
               CanEquip(*heroItem.heroItemDescription, *item->equipmentItemDescription, false)) {
      return true;
    }
  }
  return false;
}

bool HeroItemsExtensions::TryOpenEquipWindow(const Inventory::HeroItem& heroItem, int16_t equipmentTypeId,
                                             bool checkCanEquip) {
  // Checked first so that the selection window never opens without a suitable piece; the player
  // gets a short message instead.
  if (!IsAnotherEquipmentAvailable(heroItem, equipmentTypeId, checkCanEquip)) {
    Client::Hooks::MetaScreens().ShowInfoMessage(Client::Hooks::Localize("window/no_suitable_items"));
    return false;
  }
  Client::Hooks::MetaScreens().OpenEquipmentSelection(heroItem, equipmentTypeId);
  return true;
}

bool HeroItemsExtensions::IsCompletelyEqualEquipment(const Inventory::HeroItem& a, const Inventory::HeroItem& b) {
  return IsCompletelyEqualEquipment(&a.Equipments, &b.Equipments);
}

// Two null lists are equal, a null and an empty one are not. Order counts too: the same two ids in
// swapped places compare as different.
bool HeroItemsExtensions::IsCompletelyEqualEquipment(const std::vector<ItemID>* a, const std::vector<ItemID>* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return *a == *b;
}

// ---------------------------------------------------------------- skins

const Inventory::HeroSkinClientItem* HeroItemsExtensions::GetCurrentSkinItem(const Inventory::HeroItem& heroItem) {
  const PlayerInventory* inventory = RulesInventory();
  // Only a hero with an equipped skin id is looked up; an id the inventory does not hold also
  // gives null.
  if (inventory == nullptr || !heroItem.EquippedSkinId) return nullptr;
  Inventory::HeroSkinClientItem* const* skin = inventory->HeroSkins.TryGet(*heroItem.EquippedSkinId);
  return skin != nullptr ? *skin : nullptr;
}

const Yal::HeroSkinItemDescription* HeroItemsExtensions::GetCurrentSkinItemDescription(const Inventory::HeroItem& heroItem) {
  const Inventory::HeroSkinClientItem* skin = GetCurrentSkinItem(heroItem);
  return skin != nullptr ? skin->heroSkinItemDescription : nullptr;
}

// -1 stands for no skin, or for one whose item or description cannot be found.
int32_t HeroItemsExtensions::GetUnitSkinId(const Inventory::HeroItem& heroItem) {
  const HeroSkinItemDescription* skin = GetCurrentSkinItemDescription(heroItem);
  return skin != nullptr ? skin->UnitSkinId : -1;
}

// A null skin item means taking the current skin off.
void HeroItemsExtensions::SetSkin(const Inventory::HeroItem& heroItem, const Inventory::HeroSkinClientItem* skinItem) {
  Items::HeroesSubService* heroes = Heroes();
  if (heroes == nullptr) return;
  if (skinItem != nullptr) {
    heroes->EquipSkin(heroItem, skinItem->ItemId);
  } else {
    heroes->UnEquipSkin(heroItem);
  }
}

const Yal::HeroSkinItemDescription* HeroItemsExtensions::TryGetSkinByUnitSkinId(const HeroItemDescription& heroItemDescription,
                                                                                int16_t unitSkinId) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  if (db == nullptr) return nullptr;
  // Searches this hero's own skins only, so an equal UnitSkinId on another hero's skin is not
  // picked up.
  for (int16_t id : heroItemDescription.HeroesSkinsDescIds) {
    const HeroSkinItemDescription* skin = Find(db->HeroesSkins, id);
    if (skin != nullptr && skin->UnitSkinId == unitSkinId) return skin;
  }
  return nullptr;
}

// A given skin replaces the hero as the source entirely: if it has no icon the result is empty,
// not the hero's icon.
std::string HeroItemsExtensions::GetHeroIcon(const HeroItemDescription& hero, const HeroSkinItemDescription* skin) {
  const Shared::CommonData::ItemBaseDescription& source =
      skin != nullptr ? static_cast<const Shared::CommonData::ItemBaseDescription&>(*skin) : hero;
  return source.Icon().value_or("");
}

std::string HeroItemsExtensions::GetHeroSmallIcon(const HeroItemDescription& hero, const HeroSkinItemDescription* skin) {
  const Shared::CommonData::ItemBaseDescription& source =
      skin != nullptr ? static_cast<const Shared::CommonData::ItemBaseDescription&>(*skin) : hero;
  // An empty small icon falls back to the icon.
  const std::string small = source.SmallIcon().value_or("");
  // The fallback stays with the same source, so a skin without a small icon shows its own large
  // one, not the hero's small one.
  return small.empty() ? source.Icon().value_or("") : small;
}

std::string HeroItemsExtensions::GetHeroIcon(const Inventory::HeroItem& heroItem) {
  if (heroItem.heroItemDescription == nullptr) return std::string();
  return GetHeroIcon(*heroItem.heroItemDescription, GetCurrentSkinItemDescription(heroItem));
}

std::string HeroItemsExtensions::GetHeroSmallIcon(const Inventory::HeroItem& heroItem) {
  if (heroItem.heroItemDescription == nullptr) return std::string();
  return GetHeroSmallIcon(*heroItem.heroItemDescription, GetCurrentSkinItemDescription(heroItem));
}

// One skin that is new or affordable is enough to mark the hero, and ids the database lacks are
// skipped.
bool HeroItemsExtensions::IsNeedToShowIndicatorForSkin(const HeroItemDescription& heroItemDescription) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  if (db == nullptr) return false;
  for (int16_t id : heroItemDescription.HeroesSkinsDescIds) {
    const HeroSkinItemDescription* skin = Find(db->HeroesSkins, id);
    if (skin != nullptr && HeroesSkinsExtensions::IsNeedToShowIndicator(*skin)) return true;
  }
  return false;
}

// ---------------------------------------------------------------- busy

const Inventory::MineBuildingClient* HeroItemsExtensions::TryGetMineBuildingItem(const Inventory::HeroItem& heroItem) {
  const PlayerInventory* inventory = RulesInventory();
  // The hero's own flag is tested first, which saves the walk over the buildings for heroes that
  // are not mining.
  if (inventory == nullptr || !heroItem.IsMining()) return nullptr;
  for (const auto& [id, building] : inventory->Buildings) {
    // The type test is cheap and filters out other buildings before the dynamic_cast.
    if (building == nullptr || building->ItemDescType() != Shared::CommonData::ItemType::MineBuildingId) continue;
    const auto* mine = dynamic_cast<const Inventory::MineBuildingClient*>(building);
    if (mine == nullptr) continue;
    for (const auto& slot : mine->Slots) {
      if (slot && slot->HeroId && *slot->HeroId == heroItem.ItemId) return mine;
    }
  }
  return nullptr;
}

// The states are tested in a fixed order and the first that holds names the building: task,
// upgrade, mining, crafting. The dialog is optional and does not change the result.
bool HeroItemsExtensions::IsBusy(const Inventory::HeroItem& heroItem, bool showAlertIfBusy) {
  const PlayerInventory* inventory = RulesInventory();
  const Inventory::BuildingItem* building = nullptr;
  bool mining = false;
  if (heroItem.IsOnTask()) {
    // The building may be null here. The hero is still busy, and the dialog then shows an empty
    // name and opens nothing on confirm.
    building = inventory != nullptr ? inventory->TaskBuildingItem : nullptr;
  } else if (heroItem.IsOnUpgrade()) {
    building = inventory != nullptr ? inventory->HeroBuildingItem : nullptr;
  } else if (heroItem.IsMining()) {
    building = TryGetMineBuildingItem(heroItem);
    // A hero no mine lists is busy all the same, without a dialog.
    if (building == nullptr) return true;
    mining = true;
  } else if (heroItem.IsCrafting()) {
    building = inventory != nullptr ? inventory->CraftBuildingItem : nullptr;
  } else {
    return false;
  }
  if (!showAlertIfBusy) return true;
  Client::Hooks::DialogRequest dialog;
  dialog.Title = Client::Hooks::Localize("window/hero_busy_task_text");
  dialog.Text = Client::Hooks::ReplaceArgument(Client::Hooks::Localize("window/hero_busy_goto"), 0, BuildingName(building));
  dialog.ConfirmCaption = Client::Hooks::Localize("button/go_to");
  dialog.CancelCaption = Client::Hooks::Localize("button/cancel");
  // The callback runs after this function has returned, so it takes ids by value; references to
  // the hero or building might no longer be valid by then.
  const ItemID heroId = heroItem.ItemId;
  const ItemID buildingId = building != nullptr ? building->ItemId : ItemID::Invalid;
  dialog.OnConfirm = [heroId, buildingId, mining] {
    // The building is found again at the moment of the click; nothing opens
    // when it is gone (a mine that no longer holds the hero).
    PlayerInventory* now = RulesInventory();
    if (now == nullptr) return;
    const Inventory::BuildingItem* target = nullptr;
    // Finding the mine through the hero again means that a hero moved to another mine leads to the
    // new one.
    if (mining) {
      Inventory::HeroItem* const* hero = now->Heroes.TryGet(heroId);
      if (hero != nullptr && *hero != nullptr) target = TryGetMineBuildingItem(**hero);
    } else if (buildingId.IsValid()) {
      Inventory::BuildingItem* const* held = now->Buildings.TryGet(buildingId);
      if (held != nullptr) target = *held;
    }
    if (target != nullptr) Client::Hooks::MetaScreens().OpenBuildingWindow(*target);
  };
  Client::Hooks::MetaScreens().ShowDialog(dialog);
  return true;
}

// ---------------------------------------------------------------- skins rules

bool HeroesSkinsExtensions::IsPurchased(const HeroSkinItemDescription& skin) {
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return false;
  // Owned skins are keyed by item id, so the description id has to be searched for; one owned copy
  // is enough.
  for (const auto& [id, owned] : inventory->HeroSkins) {
    if (owned != nullptr && owned->DescId == skin.Id) return true;
  }
  return false;
}

// A missing store item is null without a log line here; GetPrice is the one that reports it.
const Yal::StoreItemDescription* HeroesSkinsExtensions::GetStoreItemDescription(const HeroSkinItemDescription& skin) {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  if (data == nullptr || data->StoreDescriptions() == nullptr) return nullptr;
  const Yal::StoreItemDescription* item = nullptr;
  return data->StoreDescriptions()->StoreItems.TryGetValue(skin.StoreItemId, item) ? item : nullptr;
}

const Yal::Price* HeroesSkinsExtensions::GetPrice(const HeroSkinItemDescription& skin) {
  const Yal::StoreItemDescription* item = GetStoreItemDescription(skin);
  if (item == nullptr) {
    Shared::Log::e("HeroesSkinsExtensions.GetPrice() store item {0} of skin {1} not found", skin.StoreItemId, skin.Id);
    return nullptr;
  }
  return item->Price.get();
}

const Yal::ItemWithCount* HeroesSkinsExtensions::GetShardsFromPrice(const HeroSkinItemDescription& skin) {
  // Tested before GetPrice, so a skin without shards does not cause a log entry about its store
  // item.
  if (!skin.ShardItemDescId) return nullptr;
  const Yal::Price* price = GetPrice(skin);
  if (price == nullptr) return nullptr;
  for (const auto& element : price->Items()) {
    if (element && element->ItemDescId == *skin.ShardItemDescId) return element.get();
  }
  return nullptr;
}

// A skin without a record reads as the default 0 and is not new; MarkAsNew stores 1.
bool HeroesSkinsExtensions::IsNewSkin(const HeroSkinItemDescription& skin) { return NewSkins().Get(skin.Id, 0) > 0; }

bool HeroesSkinsExtensions::CanBuySkin(const HeroSkinItemDescription& skin) {
  if (IsPurchased(skin)) return false;
  const Yal::Price* price = GetPrice(skin);
  const PlayerInventory* inventory = RulesInventory();
  if (price == nullptr || inventory == nullptr) return false;
  // Every part of the price must be covered: for 100 of one item and 20 of another, holding 150
  // and 19 is not enough. A price with no parts passes.
  for (const auto& element : price->Items()) {
    if (element && inventory->GetItemsCount(element->ItemDescId, 0) < element->Count) return false;
  }
  return true;
}

bool HeroesSkinsExtensions::IsNeedToShowIndicator(const HeroSkinItemDescription& skin) {
  // The record is asked first, so a new skin skips the price check and any log entry it might
  // make.
  return IsNewSkin(skin) || CanBuySkin(skin);
}

// Gives the skin's own change to the parameter, not the hero's total; 0 when the skin does not
// touch it.
float HeroesSkinsExtensions::GetCurrentRpgParameter(const HeroSkinItemDescription& skin, int16_t rpgParameterDescriptionId) {
  return RpgParamsExtensions::GetByDescriptionId(skin.RpgParamsChange, rpgParameterDescriptionId);
}

const Yal::HeroItemDescription* HeroesSkinsExtensions::GetHeroItemDescription(const HeroSkinItemDescription& skin) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  if (db == nullptr) return nullptr;
  // Skins do not name their hero here, so every hero's skin list is searched and the first that
  // contains the id is returned.
  for (const auto& [id, hero] : db->Heroes) {
    if (hero == nullptr) continue;
    const auto& skins = hero->HeroesSkinsDescIds;
    if (std::find(skins.begin(), skins.end(), skin.Id) != skins.end()) return hero;
  }
  return nullptr;
}

const Yal::HeroSkinRarityDescription* HeroesSkinsExtensions::GetRarityDescription(const HeroSkinItemDescription& skin) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  return db != nullptr ? Must(db->HeroesSkinsRarities, skin.RarityDescId, "HeroSkinRarityDescription") : nullptr;
}

void HeroesSkinsExtensions::MarkAsNew(const HeroSkinItemDescription& skin) { NewSkins().Set(skin.Id, 1); }

void HeroesSkinsExtensions::MarkAsOld(const HeroSkinItemDescription& skin) {
  Client::PlayerPrefsDictionary& record = NewSkins();
  const PlayerInventory* inventory = RulesInventory();
  auto owned = [&](int32_t descId) {
    if (inventory == nullptr) return false;
    for (const auto& [id, item] : inventory->HeroSkins) {
      if (item != nullptr && item->DescId == descId) return true;
    }
    return false;
  };
  // Besides this skin's mark, it drops the marks of skins the player does not own. Without an
  // inventory nothing counts as owned, so all marks go.
  RemoveRecords(record, [&](const Client::PlayerPrefsDictionary::Record& r) { return r.id == skin.Id || !owned(r.id); });
}

// Discards the loaded record only in memory; the next use loads it again from the preferences.
void HeroesSkinsExtensions::Forget() { NewSkinsRecord().reset(); }

std::string HeroClassesExtensions::GetLocalizedName(const Yal::HeroClassDescription& heroClassDescription) {
  return Client::Hooks::Localize(heroClassDescription.Name);
}

float RpgParamsExtensions::GetByDescriptionId(const Yal::RecordList<Yal::RpgParam>& rpgParams,
                                              int16_t rpgParameterDescriptionId) {
  // The first entry with the id decides, and later duplicates are not added up. A result of 0 can
  // mean an absent entry or a stored zero.
  for (const auto& param : rpgParams) {
    if (param && param->RpgParamDescId == rpgParameterDescriptionId) return param->Value;
  }
  return 0;
}

const Yal::RpgParamDescription* RpgParamsExtensions::TryGetDescription(const Yal::RpgParam& rpgParam) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  return db != nullptr ? Find(db->RpgParameters, rpgParam.RpgParamDescId) : nullptr;
}

}  // namespace ArvMeta
