#pragma once

// A unit's whole description as the unit descriptions file holds it, the
// small records only it uses (skins, runes, logic shapes per state), the
// tutorial stage list, and UnitDescription, the read-only view every other
// part of the system reads a description through.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/GrowthAndEquipment.h"
#include "battle/common/descriptions/MetaRecords.h"
#include "battle/common/descriptions/UnitClass.h"
#include "battle/common/geometry/UnitShape.h"
#include "core/time/Time.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

enum class CharacterRole : uint8_t { Undefined = 0, Assault = 1, Assassin = 2, Heavy = 3, Sniper = 4 };
enum class Fraction : uint8_t { Undefined = 0, Termite = 1, Clan = 2, Lizard = 3 };
enum class UnitSkinDataKind : int32_t { Model = 0, LobbyModel = 1 };

class UnitSkinData final : public Serializer::IDataStruct {
 public:
  // The members of UnitSkinDataKind.
  static constexpr int32_t mDataTypesNumber = 2;

  UnitSkinData() : mDataList(mDataTypesNumber) {}
  UnitSkinData(int16_t skinId, std::string skinName)
      : mSkinId(skinId), mSkinName(std::move(skinName)), mDataList(mDataTypesNumber) {}

  int16_t mSkinId = 0;
  std::string mSkinName;
  // One asset path per UnitSkinDataKind, by the kind's value.
  std::vector<std::string> mDataList;

  int16_t SkinId() const { return mSkinId; }
  const std::string& SkinName() const { return mSkinName; }
  // Nothing happens for a kind outside the list.
  void SetData(UnitSkinDataKind dataType, std::string data);
  // Empty for a kind outside the list.
  const std::string& GetData(UnitSkinDataKind dataType) const;
  // Asserts afterwards that the list holds one entry per kind.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class UnitSkinSetData final : public Serializer::IDataStruct {
 public:
  UnitSkinSetData() = default;
  explicit UnitSkinSetData(std::vector<std::unique_ptr<UnitSkinData>> skins) : mSkins(std::move(skins)) {}

  std::vector<std::unique_ptr<UnitSkinData>> mSkins;

  int32_t SkinCount() const { return int32_t(mSkins.size()); }
  const std::vector<std::unique_ptr<UnitSkinData>>& Skins() const { return mSkins; }
  const UnitSkinData* FindSkinById(int16_t skinId) const;
  bool IsSkinExists(int16_t skinId) const { return FindSkinById(skinId) != nullptr; }
  // The skin's data; with defaultIfNotExist a missing skin or empty data
  // falls back once to skin 0.
  std::string GetData(UnitSkinDataKind dataType, int16_t skinId, bool defaultIfNotExist) const;
  // Empty when the skin is not found.
  std::string GetName(int16_t skinId) const;
  // The first skin of exactly that name; 0 when none.
  int16_t GetId(const std::string& skinName) const;
  bool Serialize(Serializer::IBinarySerializer& dst) override { return dst.Add(mSkins); }
};

class IBaseUnitRuneItem {
 public:
  virtual ~IBaseUnitRuneItem() = default;
  virtual uint8_t Id() const = 0;
  virtual const std::string& Tag() const = 0;
  virtual bool Enabled() const = 0;
};

class UnitRuneItem final : public IBaseUnitRuneItem, public Serializer::IDataStruct {
 public:
  UnitRuneItem() = default;
  UnitRuneItem(std::string tag, bool enabled) : mTag(std::move(tag)), mEnabled(enabled) {}

  uint8_t Id() const override { return mId; }
  const std::string& Tag() const override { return mTag; }
  bool Enabled() const override { return mEnabled; }
  void SetId(uint8_t id) { mId = id; }
  bool Serialize(Serializer::IBinarySerializer& dst) override {
    dst.Add(mId);
    dst.Add(mTag);
    dst.Add(mEnabled);
    return true;
  }

 private:
  // The item's index in its rune array.
  uint8_t mId = 0;
  std::string mTag;
  bool mEnabled = false;
};

class IUnitRunesData {
 public:
  virtual ~IUnitRunesData() = default;
  // The rune at that index; null outside the list. An item whose own id is
  // not its index is logged and handed out all the same.
  virtual const IBaseUnitRuneItem* GetRune(int32_t id) const = 0;
  virtual int32_t RunesCount() const = 0;
  virtual const std::vector<const IBaseUnitRuneItem*>& Runes() const = 0;
};

class UnitRunesData final : public IUnitRunesData, public Serializer::IDataStruct {
 public:
  UnitRunesData() = default;
  explicit UnitRunesData(std::vector<std::unique_ptr<UnitRuneItem>> runes);

  const IBaseUnitRuneItem* GetRune(int32_t id) const override;
  int32_t RunesCount() const override { return int32_t(mRunes.size()); }
  const std::vector<const IBaseUnitRuneItem*>& Runes() const override { return mIRunes; }
  // Reading refills the view with the items read.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  void RefillView();

  std::vector<std::unique_ptr<UnitRuneItem>> mRunes;
  std::vector<const IBaseUnitRuneItem*> mIRunes;
};

class UnitShapesMapData final : public Serializer::IDataStruct {
 public:
  // A signed 32-bit value on the wire.
  Common::ShapeStateType ShapeStateType = Common::ShapeStateType::Base;
  Geom2d::Shape Shape;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class UnitDescriptionData final : public Serializer::IDataStruct {
 public:
  // Four bytes on the wire.
  Common::UnitClassType UnitClassType = Common::UnitClassType::Unknown;
  Common::CharacterRole CharacterRole = Common::CharacterRole::Undefined;
  Common::Fraction Fraction = Common::Fraction::Undefined;
  int16_t DescriptionId = 0;
  std::unique_ptr<AbilitySetData> Abilities;
  std::unique_ptr<AbilityCastAnchorsSet> CastAnchors;
  std::string Name;
  std::vector<std::unique_ptr<UnitShapesMapData>> UnitLogicShapes;
  bool IsFlipLocked = false;
  int16_t BikeSkinId = 0;
  float VisibilityRadius = 0.0f;
  DeltaTime ReviveTimeout;
  std::unique_ptr<FloatGrowParameter> HealthRegenerationBase;
  std::unique_ptr<IntGrowParameter> Health;
  std::unique_ptr<FloatGrowParameter> MagicResistance;
  std::unique_ptr<FloatGrowParameter> Armor;
  std::unique_ptr<FloatGrowParameter> AttackDamage;
  std::unique_ptr<FloatGrowParameter> ArmorPenetration;
  std::unique_ptr<FloatGrowParameter> CriticalStrikeChanceBase;
  std::unique_ptr<FloatGrowParameter> CriticalStrikeDamageBase;
  std::unique_ptr<FloatGrowParameter> AttackSpeedBase;
  std::unique_ptr<FloatGrowParameter> LifeStealBase;
  std::unique_ptr<FloatGrowParameter> SpeedBase;
  std::unique_ptr<InitRPGCustomParams> CustomBase;
  std::unique_ptr<FloatGrowParameter> AbilityPower;
  std::unique_ptr<FloatGrowParameter> MagicPenetration;
  std::unique_ptr<FloatGrowParameter> SpellVampBase;
  std::unique_ptr<FloatGrowParameter> TenacityBase;
  std::unique_ptr<UnitRunesData> UnitRunes;
  // Carried in the file; nothing reads it.
  std::string FolderName;
  std::unique_ptr<UnitSkinSetData> SkinData;
  std::unique_ptr<EquipmentData> Equipment;
  std::vector<int16_t> MetaBotSparks;
  std::vector<std::unique_ptr<MetaBotRuneSet>> MetaBotRuneSets;
  std::vector<std::unique_ptr<BattleItemsPreset>> BattleItemsPresets;

  // Health before HealthRegenerationBase; the class as 32 bits.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class UnitDescriptionsContainer final : public Serializer::IDataStruct {
 public:
  std::vector<std::unique_ptr<UnitDescriptionData>> Units;
  bool Serialize(Serializer::IBinarySerializer& dst) override { return dst.Add(Units); }
};

class TutorialStage final : public Serializer::IDataStruct {
 public:
  uint8_t StageId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override {
    dst.Add(StageId);
    return true;
  }
};

class TutorialData final : public Serializer::IDataStruct {
 public:
  static constexpr const char* BLOB_PATH = "Assets/LogicResources/Runtime/Data/TutorialData.bytes";
  std::vector<std::unique_ptr<TutorialStage>> Stages;
  bool Serialize(Serializer::IBinarySerializer& dst) override { return dst.Add(Stages); }
};

class IInitUnitParams {
 public:
  virtual ~IInitUnitParams() = default;
  virtual UnitClassValue ClassType() const = 0;
  virtual const std::vector<std::unique_ptr<UnitShapesMapData>>& UnitLogicShapes() const = 0;
  virtual bool IsFlipLocked() const = 0;
  virtual float VisibilityRadius() const = 0;
  virtual DeltaTime ReviveTimeout() const = 0;
};

class IUnitDescription {
 public:
  virtual ~IUnitDescription() = default;
  virtual int16_t DescriptionId() const = 0;
  virtual const std::string& Name() const = 0;
};

// The sixteen statistics; null where the file had none.
class IInitRPGParams {
 public:
  virtual ~IInitRPGParams() = default;
  virtual const IntGrowParameter* Health() const = 0;
  virtual const FloatGrowParameter* HealthRegenerationBase() const = 0;
  virtual const FloatGrowParameter* Armor() const = 0;
  virtual const FloatGrowParameter* MagicResistance() const = 0;
  virtual const FloatGrowParameter* AttackDamage() const = 0;
  virtual const FloatGrowParameter* ArmorPenetration() const = 0;
  virtual const FloatGrowParameter* CriticalStrikeChanceBase() const = 0;
  virtual const FloatGrowParameter* CriticalStrikeDamageBase() const = 0;
  virtual const FloatGrowParameter* AttackSpeedBase() const = 0;
  virtual const FloatGrowParameter* LifeStealBase() const = 0;
  virtual const FloatGrowParameter* AbilityPower() const = 0;
  virtual const FloatGrowParameter* MagicPenetration() const = 0;
  virtual const FloatGrowParameter* SpellVampBase() const = 0;
  virtual const FloatGrowParameter* TenacityBase() const = 0;
  virtual const FloatGrowParameter* SpeedBase() const = 0;
  virtual const InitRPGCustomParams* CustomBase() const = 0;
};

class IInitParams : public IInitUnitParams, public IUnitDescription, public IInitRPGParams {};

// The read-only view of one description; descriptions never change after
// loading, so any thread may read one.
class UnitDescription final : public IInitParams {
 public:
  static constexpr const char* SKIN_BASE_NAME = "Base";

  explicit UnitDescription(std::unique_ptr<UnitDescriptionData> data);
  UnitDescription(const UnitDescription&) = delete;
  UnitDescription& operator=(const UnitDescription&) = delete;

  const UnitDescriptionData& Data() const { return *mData; }

  UnitClassValue ClassType() const override { return UnitClassValue(mData->UnitClassType); }
  const std::vector<std::unique_ptr<UnitShapesMapData>>& UnitLogicShapes() const override {
    return mData->UnitLogicShapes;
  }
  bool IsFlipLocked() const override { return mData->IsFlipLocked; }
  float VisibilityRadius() const override { return mData->VisibilityRadius; }
  DeltaTime ReviveTimeout() const override { return mData->ReviveTimeout; }
  int16_t DescriptionId() const override { return mData->DescriptionId; }
  const std::string& Name() const override { return mData->Name; }
  const IntGrowParameter* Health() const override { return mData->Health.get(); }
  const FloatGrowParameter* HealthRegenerationBase() const override { return mData->HealthRegenerationBase.get(); }
  const FloatGrowParameter* Armor() const override { return mData->Armor.get(); }
  const FloatGrowParameter* MagicResistance() const override { return mData->MagicResistance.get(); }
  const FloatGrowParameter* AttackDamage() const override { return mData->AttackDamage.get(); }
  const FloatGrowParameter* ArmorPenetration() const override { return mData->ArmorPenetration.get(); }
  const FloatGrowParameter* CriticalStrikeChanceBase() const override {
    return mData->CriticalStrikeChanceBase.get();
  }
  const FloatGrowParameter* CriticalStrikeDamageBase() const override {
    return mData->CriticalStrikeDamageBase.get();
  }
  const FloatGrowParameter* AttackSpeedBase() const override { return mData->AttackSpeedBase.get(); }
  const FloatGrowParameter* LifeStealBase() const override { return mData->LifeStealBase.get(); }
  const FloatGrowParameter* AbilityPower() const override { return mData->AbilityPower.get(); }
  const FloatGrowParameter* MagicPenetration() const override { return mData->MagicPenetration.get(); }
  const FloatGrowParameter* SpellVampBase() const override { return mData->SpellVampBase.get(); }
  const FloatGrowParameter* TenacityBase() const override { return mData->TenacityBase.get(); }
  const FloatGrowParameter* SpeedBase() const override { return mData->SpeedBase.get(); }
  const InitRPGCustomParams* CustomBase() const override { return mData->CustomBase.get(); }

  int16_t BikeSkinId() const { return mData->BikeSkinId; }
  Common::CharacterRole CharacterRole() const { return mData->CharacterRole; }
  Common::Fraction Fraction() const { return mData->Fraction; }
  const AbilitySetData* Abilities() const { return mData->Abilities.get(); }
  const IAbilityCastAnchorsSet* CastAnchors() const { return mData->CastAnchors.get(); }
  const IUnitRunesData* UnitRunes() const { return mData->UnitRunes.get(); }
  const IEquipmentData* Equipment() const { return mData->Equipment.get(); }
  const UnitSkinSetData* SkinData() const { return mData->SkinData.get(); }
  const std::vector<int16_t>& MetaBotSparks() const { return mData->MetaBotSparks; }
  const std::vector<std::unique_ptr<MetaBotRuneSet>>& MetaBotRuneSets() const { return mData->MetaBotRuneSets; }
  const std::vector<std::unique_ptr<BattleItemsPreset>>& BattleItemsPresets() const {
    return mData->BattleItemsPresets;
  }

  int32_t MetaBotSparksCount() const { return int32_t(mData->MetaBotSparks.size()); }
  // 0 outside the array.
  int16_t GetMetaBotSpark(int32_t index) const;
  // Built on the first request (thread-safe), then the same set.
  const std::unordered_set<int16_t>& MetaBotSparksSet() const;
  int32_t BattleItemsPresetsCount() const { return int32_t(mData->BattleItemsPresets.size()); }
  // The preset's item ids; null outside the array.
  const std::vector<int16_t>* GetBattleItemsPreset(int32_t presetIndex) const;
  // The icon of that item of the first slot with that slot type id; null
  // when no slot matches (or the slot has no such item).
  const std::string* GetAbilityIcon(int32_t abilityTypeId, int32_t abilityItemIndex) const;

 private:
  std::unique_ptr<UnitDescriptionData> mData;
  mutable std::once_flag mSparksOnce;
  mutable std::unordered_set<int16_t> metaBotSparksSet;
};

class UnitTagHelper {
 public:
  // Ordinal containment; with ignoreCase both texts upper-cased first.
  static bool ContainsSubstring(const std::string& source, const std::string& subString, bool ignoreCase);
};

}  // namespace Shared::Battle::Common
