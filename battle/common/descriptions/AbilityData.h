#pragma once

// A unit's static ability data as the description files hold it: the slot
// set, each slot's cooldown, charge and clip settings and its abilities,
// short and level-ranged ability references, ability-and-level pairs, cast
// anchors per shape state, and the slot upgrade settings of a map.
//
// Records keep their fields as public members under their own names; an
// interface operation that only hands out a field of the same name is
// called Get<Name> here, since C++ cannot give a member and an operation
// one name. Elements of record arrays may be null (an id of -1 in the file).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/geometry/Vector.h"
#include "core/ids/ID.h"
#include "core/time/Time.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Storage {
class StorageFolder;
}

namespace Shared::Battle::Common {

enum class AbilitySlotType : uint8_t {
  Invalid = 0,
  Active = 1,
  SummonersPower = 2,
  Passive = 3,
  WinLoose = 4,
  Special = 5,
  __COUNT = 6,
};

enum class AbilityCastAnchor : uint8_t { None = 0, UpperGrip = 1, ShoulderGrip = 2, WaistGrip = 3 };

enum class ShapeStateType : uint8_t { Base = 0, Jump = 1, Crouch = 2 };

// The tag of slot ids.
class IAbilitySlotId {};
using AbilitySlotId = IDSByte<IAbilitySlotId>;

class AbilitySlotItemData final : public Serializer::IDataStruct {
 public:
  AbilitySlotItemData() = default;
  AbilitySlotItemData(int32_t abilityId, std::string abilityName, DeltaTime activeTimeout, std::string abilityIcon)
      : AbilityId(abilityId), Name(std::move(abilityName)), ActiveTimeout(activeTimeout),
        AbilityIcon(std::move(abilityIcon)) {}

  // Negative: an empty item.
  int32_t AbilityId = -1;
  std::string Name;
  DeltaTime ActiveTimeout;
  std::string AbilityIcon;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class IAbilitySlotData {
 public:
  virtual ~IAbilitySlotData() = default;
  virtual AbilitySlotType GetSlotType() const = 0;
  virtual AbilitySlotId GetSlotTypeId() const = 0;
  virtual DeltaTime GetGlobalCooldown() const = 0;
  virtual int32_t NotEmptySlotItemsCount() const = 0;
  virtual int32_t SlotItemsCount() const = 0;
  virtual const std::vector<std::unique_ptr<AbilitySlotItemData>>& GetSlotItems() const = 0;
  virtual const std::optional<std::string>& GetOverviewHeader() const = 0;
  virtual const std::optional<std::string>& GetOverview() const = 0;
  virtual uint16_t GetCastCountLimit() const = 0;
  virtual uint8_t GetCastsInRound() const = 0;
  virtual DeltaTime GetClipReloadCooldown() const = 0;
  virtual DeltaTime GetStartBackgroundReloadOffset() const = 0;
  virtual bool GetIsAutoClipReload() const = 0;
  virtual bool GetIsAutoConsumeCast() const = 0;
  virtual uint8_t GetRechargePoints() const = 0;
  virtual uint8_t GetRechargePointsPerSec() const = 0;
  virtual bool GetZeroChargesAtStart() const = 0;
  virtual bool GetModifyClipCount() const = 0;
  virtual AbilitySlotId GetUpgradeSynonymId() const = 0;
};

class AbilitySlotData final : public IAbilitySlotData, public Serializer::IDataStruct {
 public:
  AbilitySlotData() = default;
  AbilitySlotData(AbilitySlotType slotType, int32_t slotTypeId, DeltaTime globalCooldown,
                  std::vector<std::unique_ptr<AbilitySlotItemData>> slotItems,
                  std::optional<std::string> overviewHeader, std::optional<std::string> overview, uint16_t castCountLimit, uint8_t castsInRound, DeltaTime clipReloadCooldown,
                  DeltaTime startBackgroundReloadOffset, bool isAutoClipReload, bool isAutoConsumeCast,
                  uint8_t rechargePoints, uint8_t rechargePointsPerSec, bool zeroChargesAtStart, bool modifyClipCount,
                  int32_t upgradeSynonymId);

  AbilitySlotType SlotType = AbilitySlotType::Invalid;
  // One signed byte on the wire.
  int32_t SlotTypeId = -1;
  DeltaTime GlobalCooldown;
  std::vector<std::unique_ptr<AbilitySlotItemData>> SlotItems;
  // Null until given; the wire keeps null apart from empty.
  std::optional<std::string> OverviewHeader;
  std::optional<std::string> Overview;
  uint16_t CastCountLimit = 0;
  uint8_t CastsInRound = 0;
  DeltaTime ClipReloadCooldown;
  DeltaTime StartBackgroundReloadOffset;
  bool IsAutoClipReload = false;
  bool IsAutoConsumeCast = false;
  uint8_t RechargePoints = 0;
  uint8_t RechargePointsPerSec = 0;
  bool ZeroChargesAtStart = false;
  bool ModifyClipCount = false;
  // Four bytes on the wire.
  int32_t UpgradeSynonymId = -1;

  AbilitySlotType GetSlotType() const override { return SlotType; }
  AbilitySlotId GetSlotTypeId() const override { return AbilitySlotId(int8_t(uint8_t(uint32_t(SlotTypeId)))); }
  DeltaTime GetGlobalCooldown() const override { return GlobalCooldown; }
  int32_t NotEmptySlotItemsCount() const override;
  int32_t SlotItemsCount() const override { return int32_t(SlotItems.size()); }
  const std::vector<std::unique_ptr<AbilitySlotItemData>>& GetSlotItems() const override { return SlotItems; }
  const std::optional<std::string>& GetOverviewHeader() const override { return OverviewHeader; }
  const std::optional<std::string>& GetOverview() const override { return Overview; }
  uint16_t GetCastCountLimit() const override { return CastCountLimit; }
  uint8_t GetCastsInRound() const override { return CastsInRound; }
  DeltaTime GetClipReloadCooldown() const override { return ClipReloadCooldown; }
  DeltaTime GetStartBackgroundReloadOffset() const override { return StartBackgroundReloadOffset; }
  bool GetIsAutoClipReload() const override { return IsAutoClipReload; }
  bool GetIsAutoConsumeCast() const override { return IsAutoConsumeCast; }
  uint8_t GetRechargePoints() const override { return RechargePoints; }
  uint8_t GetRechargePointsPerSec() const override { return RechargePointsPerSec; }
  bool GetZeroChargesAtStart() const override { return ZeroChargesAtStart; }
  bool GetModifyClipCount() const override { return ModifyClipCount; }
  AbilitySlotId GetUpgradeSynonymId() const override {
    return AbilitySlotId(int8_t(uint8_t(uint32_t(UpgradeSynonymId))));
  }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class AbilitySetData final : public Serializer::IDataStruct {
 public:
  std::vector<std::unique_ptr<AbilitySlotData>> Slots;
  bool Serialize(Serializer::IBinarySerializer& dst) override { return dst.Add(Slots); }
};

class IAbilityShortData {
 public:
  virtual ~IAbilityShortData() = default;
  virtual int32_t GetAbilityId() const = 0;
  virtual const std::string& GetAbilityName() const = 0;
};

class AbilityShortData : public IAbilityShortData, public Serializer::IDataStruct {
 public:
  int32_t AbilityId = 0;
  std::string AbilityName;

  int32_t GetAbilityId() const override { return AbilityId; }
  const std::string& GetAbilityName() const override { return AbilityName; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Besides IAbilityShortData.
class IAbilityLevelData {
 public:
  virtual ~IAbilityLevelData() = default;
  virtual int16_t GetStartLevel() const = 0;
  virtual int16_t GetStopLevel() const = 0;
};

class AbilityLevelData final : public AbilityShortData, public IAbilityLevelData {
 public:
  int16_t StartLevel = 0;
  int16_t StopLevel = 0;

  int16_t GetStartLevel() const override { return StartLevel; }
  int16_t GetStopLevel() const override { return StopLevel; }
  // The ability id and name, then the start and stop levels.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// An ability and its level (a player's extra passive abilities).
class AbilityLevel final : public Serializer::IDataStruct {
 public:
  AbilityLevel() = default;
  AbilityLevel(int32_t abilityId, int32_t level) : AbilityId(abilityId), Level(level) {}

  int32_t AbilityId = -1;
  int32_t Level = 0;

  bool Serialize(Serializer::IBinarySerializer& dst) override {
    dst.Add(AbilityId);
    dst.Add(Level);
    return true;
  }
};

class ICastAnchorData {
 public:
  virtual ~ICastAnchorData() = default;
  virtual AbilityCastAnchor GetAnchor() const = 0;
  virtual Geom2d::Vector GetOffset() const = 0;
};

class CastAnchorData final : public ICastAnchorData, public Serializer::IDataStruct {
 public:
  AbilityCastAnchor Anchor = AbilityCastAnchor::None;
  Geom2d::Vector Offset;

  AbilityCastAnchor GetAnchor() const override { return Anchor; }
  Geom2d::Vector GetOffset() const override { return Offset; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class IStateCastAnchorsData {
 public:
  virtual ~IStateCastAnchorsData() = default;
};

class StateCastAnchorsData final : public IStateCastAnchorsData, public Serializer::IDataStruct {
 public:
  Common::ShapeStateType ShapeStateType = Common::ShapeStateType::Base;
  std::vector<std::unique_ptr<CastAnchorData>> Anchors;

  int32_t AnchorsCount() const { return int32_t(Anchors.size()); }
  // The offset of the first anchor of that kind; zero when none. The state
  // is not looked at: the set chose this record for it.
  Geom2d::Vector GetOffset(AbilityCastAnchor anchor, Common::ShapeStateType unitShapeStateType) const;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class IAbilityCastAnchorsSet {
 public:
  virtual ~IAbilityCastAnchorsSet() = default;
  // The anchor's offset for the state, its horizontal part laid along
  // `direction`: direction * o.x + (0, o.y).
  virtual Geom2d::Vector GetOffset(AbilityCastAnchor anchor, Geom2d::Vector direction,
                                   ShapeStateType unitShapeStateType) const = 0;
};

class AbilityCastAnchorsSet final : public IAbilityCastAnchorsSet, public Serializer::IDataStruct {
 public:
  std::vector<std::unique_ptr<StateCastAnchorsData>> StateCastAnchors;

  int32_t StateAnchorsCount() const { return int32_t(StateCastAnchors.size()); }
  // From the first entry of the state, else from the first entry; zero for
  // an empty set.
  Geom2d::Vector GetOffset(AbilityCastAnchor anchor, ShapeStateType unitShapeStateType) const;
  Geom2d::Vector GetOffset(AbilityCastAnchor anchor, Geom2d::Vector direction,
                           ShapeStateType unitShapeStateType) const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override { return dst.Add(StateCastAnchors); }
};

class IAbilitySlotUpgradeSettings {
 public:
  virtual ~IAbilitySlotUpgradeSettings() = default;
  virtual const std::vector<int32_t>& GetSlotsLevels() const = 0;
  virtual const std::vector<int32_t>& GetUltimateAvailabilityLevels() const = 0;
  virtual bool HasUpgrades() const = 0;
};

// The limits of slot upgrades of a map, kept in the storage tree.
class AbiliTySlotUpgradeSettings final : public IAbilitySlotUpgradeSettings {
 public:
  static constexpr const char* SLOTS_LEVELS = "SlotsLevels";
  static constexpr const char* ULTIMATE_AVALIABILITY_LEVELS = "UltimateAvailabilityLevels";

  std::vector<int32_t> SlotsLevels;
  // Normalised: no repeats, no value of 0 or less, ascending.
  std::vector<int32_t> UltimateAvailabilityLevels;

  const std::vector<int32_t>& GetSlotsLevels() const override { return SlotsLevels; }
  const std::vector<int32_t>& GetUltimateAvailabilityLevels() const override { return UltimateAvailabilityLevels; }
  bool HasUpgrades() const override { return !SlotsLevels.empty(); }

  // Empty lists for no folder or missing sub-folders.
  static AbiliTySlotUpgradeSettings Deserialize(Shared::Storage::StorageFolder* from);
  // Normalises the ultimate levels in place, then writes both folders (also
  // when empty).
  void Serialize(Shared::Storage::StorageFolder& to);

  // First occurrence kept, values of 0 or less dropped, ascending.
  static std::vector<int32_t> Normalize(const std::vector<int32_t>& levels);
};

}  // namespace Shared::Battle::Common
