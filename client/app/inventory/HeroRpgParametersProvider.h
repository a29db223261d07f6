#pragma once

// The one computation of a hero's parameter totals. A provider answers the
// value of each source (the hero's own grade and level tables, its skin,
// each piece of equipment and each rune in it, the linked parameter and the
// cap); IHeroRpgParametersProviderExtensions adds them up. Hero power is the
// POWER total of an owned hero with its current skin and worn equipment:
// the screens, the inventory's power cache and the arena's enemies all ask
// it here.

#include <cstdint>
#include <vector>

#include "client/app/collections/NanoPool.h"
#include "client/app/inventory/InventoryTypes.h"
#include "core/collections/HashDictionary.h"

namespace Shared::CommonData::Yal {
class HeroItemDescription;
class HeroSkinItemDescription;
class ItemsDescriptions;
}  // namespace Shared::CommonData::Yal

namespace ArvMeta {

class ItemWithCountNanoPoolObject;

class IHeroRpgParametersProvider {
 public:
  virtual ~IHeroRpgParametersProvider() = default;
  virtual float GetHeroRpgParameter(int16_t rpgParameterDescriptionId) const = 0;
  virtual float GetSkinRpgParameter(int16_t rpgParameterDescriptionId) const = 0;
  virtual int32_t GetEquipmentCount() const = 0;
  virtual float GetEquipmentRpgParameter(int16_t rpgParameterDescriptionId, int32_t equipmentIndex) const = 0;
  virtual int32_t GetRunesCount(int32_t equipmentIndex) const = 0;
  virtual float GetRuneRpgParameter(int16_t rpgParameterDescriptionId, int32_t equipmentIndex,
                                    int32_t runeIndex) const = 0;
  // The linked parameter that multiplies this one, or -1.
  virtual int16_t GetAdditionalRpgParameter(int16_t rpgParameterDescriptionId) const = 0;
  virtual float CropValue(int16_t rpgParameterDescriptionId, float value) const = 0;
};

class IHeroRpgParametersProviderExtensions {
 public:
  static constexpr int32_t DEFAULT_DEPTH = 10;

  // The item database's one rule over the provider's sources
  // (HeroStatistics::Combine): hero part H, plus the skin, plus each piece
  // followed by its runes, times (1 + the linked total at depth - 1); POWER
  // also gains H times the ADDITIONAL_ITEM_POWER_PERCENT total; then the
  // cap. A depth of 0 gives 0, which ends cycles of links.
  static float GetRpgParameter(const IHeroRpgParametersProvider& provider, int16_t rpgParameterDescriptionId,
                               int32_t maxRecursionDepth);
  // Clears result, then stores each id's total (depth 10) that is above 0.
  static void AccumulateRpgParameters(const IHeroRpgParametersProvider& provider,
                                      const std::vector<int16_t>& rpgParameterIds,
                                      Shared::HashDictionary<int16_t, float>& result);
};

// Describes a hero as it would be through a tree of pooled item views: the
// root (hero description or none, grade, level) with a skin child and one
// child per piece of equipment, whose children are its rune slots (null for
// an empty slot). Retain it from Pool(), set it up, ask and release it.
// The first total after a change sums every source's tables once per
// parameter (the table sums of RpgParamExtensions) into flat lists that
// later totals read, so one total costs a walk over a few floats.
class HeroRpgParametersProvider final : public Client::Collections::NanoPoolObject, public IHeroRpgParametersProvider {
 public:
  using HeroItemDescription = Shared::CommonData::Yal::HeroItemDescription;
  using HeroSkinItemDescription = Shared::CommonData::Yal::HeroSkinItemDescription;

  HeroRpgParametersProvider() = default;
  ~HeroRpgParametersProvider() override;
  HeroRpgParametersProvider(const HeroRpgParametersProvider&) = delete;
  HeroRpgParametersProvider& operator=(const HeroRpgParametersProvider&) = delete;

  static Client::Collections::NanoPool<HeroRpgParametersProvider>& Pool();
  static HeroRpgParametersProvider* Retain() { return Pool().Retain(); }
  static void Release(HeroRpgParametersProvider* provider) { Pool().Release(provider); }

  HeroRpgParametersProvider& InitWithHeroItemDescription(const HeroItemDescription* heroItemDescription, int16_t grade,
                                                         int16_t level);
  HeroRpgParametersProvider& InitWithHeroItem(const Inventory::HeroItem& heroItem);
  // Another player's recorded hero; a hero id the database lacks leaves no
  // hero part.
  HeroRpgParametersProvider& InitWithHero(const Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero& hero);
  HeroRpgParametersProvider& InitWithEquipmentItem(const Inventory::BaseEquipmentItemClient& equipmentItem,
                                                   int16_t level);
  // A copy of the view when it shows a piece of equipment; else no source.
  HeroRpgParametersProvider& InitWithEquipmentItem(const ItemWithCountNanoPoolObject& equipmentItemWithCount);
  // A deep copy into the slot of that equipment type: the worn piece of the
  // type is overwritten in place, else the copy is appended.
  HeroRpgParametersProvider& ChangeEquipment(const ItemWithCountNanoPoolObject& equipmentItemWithCount,
                                             int16_t equipmentTypeDescriptionId);
  HeroRpgParametersProvider& ChangeEquipment(const Inventory::BaseEquipmentItemClient& equipmentItem, int16_t level);
  HeroRpgParametersProvider& ChangeEquipment(const Inventory::BaseEquipmentItemClient& equipmentItem);
  // A deep copy of the rune view appended to the slots of the first weapon
  // or piece of equipment; false, nothing added, when there is none.
  bool AddRuneToFirstEquipment(const ItemWithCountNanoPoolObject& rune);
  // Null removes the skin.
  HeroRpgParametersProvider& ChangeSkin(const HeroSkinItemDescription* skinItemDescription);
  // The hero's grade and level in place (the list screens' what-if rows).
  HeroRpgParametersProvider& SetGradeAndLevel(int16_t grade, int16_t level);
  void Reset();

  // The root view; null before an Init.
  const ItemWithCountNanoPoolObject* ItemWithCount() const { return itemWithCount; }

  float GetHeroRpgParameter(int16_t rpgParameterDescriptionId) const override;
  float GetSkinRpgParameter(int16_t rpgParameterDescriptionId) const override;
  int32_t GetEquipmentCount() const override;
  float GetEquipmentRpgParameter(int16_t rpgParameterDescriptionId, int32_t equipmentIndex) const override;
  int32_t GetRunesCount(int32_t equipmentIndex) const override;
  float GetRuneRpgParameter(int16_t rpgParameterDescriptionId, int32_t equipmentIndex, int32_t runeIndex) const override;
  int16_t GetAdditionalRpgParameter(int16_t rpgParameterDescriptionId) const override;
  float CropValue(int16_t rpgParameterDescriptionId, float value) const override;

  void OnRelease() override { Reset(); }

  // The parameter description's link (-1 without one) and cap, for every
  // provider of the loaded database.
  static int16_t LinkedParameter(int16_t rpgParameterDescriptionId);
  static float Crop(int16_t rpgParameterDescriptionId, float value);

 private:
  // One source's parameters: entries [first, end) of mValues.
  struct Source {
    uint32_t first = 0;
    uint32_t end = 0;
  };
  struct Piece {
    Source piece;
    // Runes in slot order, empty slots left out: sources [firstRune, endRune).
    uint32_t firstRune = 0;
    uint32_t endRune = 0;
  };
  struct Value {
    int16_t parameter = 0;
    float value = 0;
  };

  ItemWithCountNanoPoolObject& FreshRoot();
  ItemWithCountNanoPoolObject& Root();
  void Changed() { mSummed = nullptr; }
  // The flat lists for the current views and database.
  void Sum() const;
  Source SumTables(int16_t rpgParamTableSetDescId, int32_t level, const std::vector<int32_t>* rows) const;
  static float Find(const std::vector<Value>& values, Source source, int16_t parameter);
  bool Ready() const;

  ItemWithCountNanoPoolObject* itemWithCount = nullptr;
  // The database the lists were summed over; null when they must be redone.
  mutable const Shared::CommonData::Yal::ItemsDescriptions* mSummed = nullptr;
  mutable std::vector<Value> mValues;
  mutable Source mHeroGrades;
  mutable Source mHeroLevels;
  mutable const HeroSkinItemDescription* mSkin = nullptr;
  mutable std::vector<Piece> mPieces;
  mutable std::vector<Source> mRunes;
  mutable Shared::HashDictionary<int16_t, float> mScratch;
};

// Releases a retained provider at the end of a scope.
class HeroRpgParametersProviderHolder {
 public:
  HeroRpgParametersProviderHolder() : mProvider(HeroRpgParametersProvider::Retain()) {}
  ~HeroRpgParametersProviderHolder() { HeroRpgParametersProvider::Release(mProvider); }
  HeroRpgParametersProviderHolder(const HeroRpgParametersProviderHolder&) = delete;
  HeroRpgParametersProviderHolder& operator=(const HeroRpgParametersProviderHolder&) = delete;
  HeroRpgParametersProvider& operator*() const { return *mProvider; }
  HeroRpgParametersProvider* operator->() const { return mProvider; }

 private:
  HeroRpgParametersProvider* mProvider;
};

}  // namespace ArvMeta
