#pragma once

// The presentation records of "resources.bytes" (one class per resource
// type 1 to 7, the rune values being types 8 to 14) and the nested records
// they hold: an ability's cooldown, target selector and flags, and the
// visuals of dispatches, effects, statuses, camera effects, materials and
// button locks. Text fields that the data may leave out are optional: the
// file keeps null apart from the empty text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/abilitydata/RuneValues.h"
#include "battle/common/abilitydata/StaticData.h"
#include "battle/common/data/ResourceID.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/UnitClass.h"
#include "battle/common/geometry/Vector3.h"
#include "core/Color32.h"
#include "core/storage/CFlags.h"

namespace Shared::Battle::Common {

// Bit numbers of an ability's flag word (both data files).
enum class AbilityFlags : uint8_t {
  Attack = 0,
  LastInCombo = 1,
  SelfMove = 2,
  NotInterrupt = 3,
  Passive = 4,
  ForceCast = 5,
  SetForceCastState = 6,
  AlwaysAlive = 7,
  NotIgnoreUntargetable = 8,
  IsDynamicCooldown = 9,
  // Bits 0 to 3 are the ability's tags.
  _TAGS = 4,
  _COUNT = 10,
};

constexpr bool HasAbilityFlag(uint32_t flags, AbilityFlags bit) { return Shared::CFlags::IsBit(flags, uint8_t(bit)); }

enum class AnchorType : int32_t {
  UI = 0,
  FlyOffText = 1,
  Decal = 2,
  Head = 3,
  Body = 4,
  Ground = 5,
  Cast = 6,
  Cast1 = 7,
  Cast2 = 8,
};

enum class CameraEffectType : uint8_t { Shake = 0 };
enum class StatusQuality : int32_t { Friendly = 0, Hostile = 1 };
enum class ColoringStyle : uint8_t { Solid = 0, Border = 1 };
enum class StatusType : uint8_t { Normal = 0, RecallProgress = 1 };

// Which units a selector takes, relative to the caster.
enum class UnitSide : int32_t { Ally = 1, Enemy = 2, All = 3, Self = 4 };

namespace StorageForms {
// A class set stored as Int32 (its 16-bit value widened; read back narrowed).
void AddClassAsInt32(Serializer::IBinarySerializer& dst, UnitClassValue& value);
}  // namespace StorageForms

// --- Nested target selector records -------------------------------------------

class TargetSelectorGeomResData final : public ResourceData {
 public:
  int32_t AreaOfEffectType = 0;
  std::unique_ptr<FloatRuneResourceData> AreaOfTargetRadius;
  std::unique_ptr<FloatRuneResourceData> AttackRange;
  std::unique_ptr<FloatRuneResourceData> MainAxisSize;
  std::unique_ptr<FloatRuneResourceData> SecondaryAxisSize;
  std::unique_ptr<FloatRuneResourceData> SectorAngle;
  std::unique_ptr<FloatRuneResourceData> RadialOffset;
  bool WallRotateBy90 = false;
  AbilityCastAnchor CastAnchor = AbilityCastAnchor::None;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class TargetSelectorUIResData final : public ResourceData {
 public:
  uint16_t JoysticIconTemplateId = 0;
  uint16_t AreaOfTargetTemplateId = 0;
  uint16_t SelectorTemplateId = 0;
  std::unique_ptr<FloatRuneResourceData> CircleAOERotationSpeed;
  bool UseMiniJoystick = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class TargetSelectorUnitResData final : public ResourceData {
 public:
  UnitClassValue ClassMask;
  UnitSide Side = UnitSide::Ally;
  bool Targetible = false;
  // Stored as an Int16 count and Int32 class values; absent reads as empty.
  std::vector<UnitClassValue> Priorities;
  std::unique_ptr<FloatRuneResourceData> AutoCastRange;
  std::unique_ptr<FloatRuneResourceData> AutomoveRange1;
  float AutomoveRange2 = 0.0f;
  std::unique_ptr<IntRuneResourceData> HealthWeight;
  std::unique_ptr<IntRuneResourceData> RangeWeight;

  bool Targetable() const { return Targetible; }
  // ClassMask, Side, Targetible, AutoCastRange, Priorities, AutomoveRange1,
  // AutomoveRange2, HealthWeight, RangeWeight.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  bool SerializePriorities(Serializer::IBinarySerializer& dst);
};

// Stored UI, Geom, Unit.
class TargetSelectorResData final : public ResourceData {
 public:
  std::unique_ptr<TargetSelectorGeomResData> GeomData;
  std::unique_ptr<TargetSelectorUnitResData> UnitData;
  std::unique_ptr<TargetSelectorUIResData> UIData;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class JoystickResData final : public ResourceData {
 public:
  bool IsAutoTarget = false;
  float Sensitivity = 0.0f;
};

// --- What the views read of the visual records ----------------------------------

class IButtonsLockResData {
 public:
  virtual ~IButtonsLockResData() = default;
  virtual uint16_t GetTemplateId() const = 0;
  virtual bool GetLockMove() const = 0;
  virtual bool GetLockAttack() const = 0;
  virtual bool GetLockSpells() const = 0;
};

class ICameraResData {
 public:
  virtual ~ICameraResData() = default;
  virtual uint16_t GetTemplateId() const = 0;
  virtual CameraEffectType GetEffectType() const = 0;
  // The shake priority.
  virtual int32_t GetData() const = 0;
};

class IDispatchResData {
 public:
  virtual ~IDispatchResData() = default;
  virtual uint16_t GetTemplateId() const = 0;
  virtual AnchorType GetToAnchor() const = 0;
  virtual Geom3d::Vector3 GetToLocalPosition() const = 0;
  virtual AnchorType GetFromAnchor() const = 0;
  virtual Geom3d::Vector3 GetFromLocalPosition() const = 0;
  virtual Geom3d::Vector3 GetLocalScale() const = 0;
  virtual bool GetIgnoreRotation() const = 0;
  virtual bool GetFlipOrientation() const = 0;
};

class IFxObjectResData {
 public:
  virtual ~IFxObjectResData() = default;
  virtual uint16_t GetTemplateId() const = 0;
  virtual AnchorType GetAnchor() const = 0;
  virtual bool GetFollowAnchor() const = 0;
  virtual bool GetFollowAnchorScale() const = 0;
  virtual bool GetIgnoreRotation() const = 0;
  virtual Geom3d::Vector3 GetLocalPosition() const = 0;
  virtual Geom3d::Vector3 GetLocalScale() const = 0;
};

class IMaterialResData {
 public:
  virtual ~IMaterialResData() = default;
  virtual uint16_t GetTemplateId() const = 0;
};

class IStatusResData {
 public:
  virtual ~IStatusResData() = default;
  virtual uint16_t GetIconId() const = 0;
  virtual const std::optional<std::string>& GetDescriptionTag() const = 0;
  virtual const std::optional<std::string>& GetNameTag() const = 0;
  virtual StatusQuality GetQuality() const = 0;
  virtual ColoringStyle GetColoring() const = 0;
  virtual Common::StatusType GetStatusType() const = 0;
  virtual Shared::Color32 GetCustomColor() const = 0;
};

// --- Records built by resource type ----------------------------------------------

// Type 1.
class AbilityResData final : public ResourceData {
 public:
  std::unique_ptr<DeltaTimeRuneResourceData> Cooldown;
  std::unique_ptr<BoolRuneResourceData> CISMR;
  std::unique_ptr<TargetSelectorResData> TargetSelector;
  std::optional<std::string> AnimationName;
  uint32_t Flags = 0;
  std::optional<std::string> NameLocalizeTag;
  std::optional<std::string> DescLocalizeTag;
  std::optional<std::string> BattleDescLocalizeTag;
  AbilityCastAnchor CastAnchor = AbilityCastAnchor::None;

  bool IsDynamicCooldown() const { return HasAbilityFlag(Flags, AbilityFlags::IsDynamicCooldown); }
  bool IsAttack() const { return HasAbilityFlag(Flags, AbilityFlags::Attack); }
  bool IsLastInCombo() const { return HasAbilityFlag(Flags, AbilityFlags::LastInCombo); }
  bool IsSelfMove() const { return HasAbilityFlag(Flags, AbilityFlags::SelfMove); }
  bool IsPassive() const { return HasAbilityFlag(Flags, AbilityFlags::Passive); }
  bool IsForceCast() const { return HasAbilityFlag(Flags, AbilityFlags::ForceCast); }
  bool IsSetForceCastState() const { return HasAbilityFlag(Flags, AbilityFlags::SetForceCastState); }
  bool IsAlwaysAlive() const { return HasAbilityFlag(Flags, AbilityFlags::AlwaysAlive); }
  bool IsNotIgnoreUntargetable() const { return HasAbilityFlag(Flags, AbilityFlags::NotIgnoreUntargetable); }
  bool IsNotInterrupt() const { return HasAbilityFlag(Flags, AbilityFlags::NotInterrupt); }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Type 2.
class ButtonsLockResData final : public ResourceData, public IButtonsLockResData {
 public:
  uint16_t TemplateId = 0;
  bool LockAttack = false;
  bool LockSpells = false;
  bool LockMove = false;

  uint16_t GetTemplateId() const override { return TemplateId; }
  bool GetLockMove() const override { return LockMove; }
  bool GetLockAttack() const override { return LockAttack; }
  bool GetLockSpells() const override { return LockSpells; }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Type 3.
class CameraResData final : public ResourceData, public ICameraResData {
 public:
  uint16_t TemplateId = 0;
  CameraEffectType EffectType = CameraEffectType::Shake;
  int32_t Data = 0;

  uint16_t GetTemplateId() const override { return TemplateId; }
  CameraEffectType GetEffectType() const override { return EffectType; }
  int32_t GetData() const override { return Data; }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Type 4. TemplateId names an asset of the ResourceNames table.
class DispatchResData final : public ResourceData, public IDispatchResData {
 public:
  uint16_t TemplateId = 0;
  AnchorType ToAnchor = AnchorType::UI;
  Geom3d::Vector3 ToLocalPosition;
  AnchorType FromAnchor = AnchorType::UI;
  Geom3d::Vector3 FromLocalPosition;
  Geom3d::Vector3 LocalScale;
  bool IgnoreRotation = false;
  bool FlipOrientation = false;

  uint16_t GetTemplateId() const override { return TemplateId; }
  AnchorType GetToAnchor() const override { return ToAnchor; }
  Geom3d::Vector3 GetToLocalPosition() const override { return ToLocalPosition; }
  AnchorType GetFromAnchor() const override { return FromAnchor; }
  Geom3d::Vector3 GetFromLocalPosition() const override { return FromLocalPosition; }
  Geom3d::Vector3 GetLocalScale() const override { return LocalScale; }
  bool GetIgnoreRotation() const override { return IgnoreRotation; }
  bool GetFlipOrientation() const override { return FlipOrientation; }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Type 5; FollowAnchorScale is stored last.
class FxObjectResData final : public ResourceData, public IFxObjectResData {
 public:
  uint16_t TemplateId = 0;
  AnchorType Anchor = AnchorType::UI;
  bool FollowAnchor = false;
  bool FollowAnchorScale = false;
  bool IgnoreRotation = false;
  Geom3d::Vector3 LocalPosition;
  Geom3d::Vector3 LocalScale;

  uint16_t GetTemplateId() const override { return TemplateId; }
  AnchorType GetAnchor() const override { return Anchor; }
  bool GetFollowAnchor() const override { return FollowAnchor; }
  bool GetFollowAnchorScale() const override { return FollowAnchorScale; }
  bool GetIgnoreRotation() const override { return IgnoreRotation; }
  Geom3d::Vector3 GetLocalPosition() const override { return LocalPosition; }
  Geom3d::Vector3 GetLocalScale() const override { return LocalScale; }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Type 6.
class MaterialResData final : public ResourceData, public IMaterialResData {
 public:
  uint16_t TemplateId = 0;

  uint16_t GetTemplateId() const override { return TemplateId; }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Type 7; the three enumerations are one byte each, the colour RGBA.
class StatusResData final : public ResourceData, public IStatusResData {
 public:
  uint16_t IconId = 0;
  std::optional<std::string> NameTag;
  std::optional<std::string> DescriptionTag;
  StatusQuality Quality = StatusQuality::Friendly;
  ColoringStyle Coloring = ColoringStyle::Solid;
  Common::StatusType StatusType = Common::StatusType::Normal;
  Shared::Color32 CustomColor;

  uint16_t GetIconId() const override { return IconId; }
  const std::optional<std::string>& GetDescriptionTag() const override { return DescriptionTag; }
  const std::optional<std::string>& GetNameTag() const override { return NameTag; }
  StatusQuality GetQuality() const override { return Quality; }
  ColoringStyle GetColoring() const override { return Coloring; }
  Common::StatusType GetStatusType() const override { return StatusType; }
  Shared::Color32 GetCustomColor() const override { return CustomColor; }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// --- Shared small models -------------------------------------------------------------

// One resource of a resource action for one skin (a null skin name is the
// default skin's).
class SkinnedResource final : public Serializer::IDataStruct {
 public:
  SkinnedResource() = default;
  SkinnedResource(std::optional<std::string> skinName, ResourceID effectId)
      : EffectId(effectId), SkinName(std::move(skinName)) {}

  ResourceID EffectId;
  std::optional<std::string> SkinName;

  // EffectId compact, then SkinName.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The key under which the resource data maps an ability, a skin and a link
// name to a resource id.
class AbilityLinkSkinName {
 public:
  std::optional<std::string> AbilityName;
  std::optional<std::string> SkinName;
  std::optional<std::string> LinkName;

  // Ordinal, a missing text equal only to a missing one.
  bool Equals(const AbilityLinkSkinName& other) const {
    return AbilityName == other.AbilityName && SkinName == other.SkinName && LinkName == other.LinkName;
  }
  // The three texts' hashes combined by exclusive or; a missing one adds 0.
  int32_t GetHashCode() const;
  // All three missing or empty.
  bool IsEmpty() const;
  bool Serialize(Serializer::IBinarySerializer& dst);

  friend bool operator==(const AbilityLinkSkinName& a, const AbilityLinkSkinName& b) { return a.Equals(b); }
};

}  // namespace Shared::Battle::Common

template <>
struct std::hash<Shared::Battle::Common::AbilityLinkSkinName> {
  size_t operator()(const Shared::Battle::Common::AbilityLinkSkinName& key) const noexcept {
    return static_cast<uint32_t>(key.GetHashCode());
  }
};
