#pragma once

// The logic records of statuses, impact holders, impacts and the behaviour
// strategies an impact forces on a unit. Impacts without parameters share
// ImpactSData; only their type id tells them apart. Fields are stored in the
// order they are declared here unless a comment says otherwise.
//
// Stored forms: a record reference (AlgorithmID) is compact, 3 bytes; a dd
// index is an Int32 into the providers of the running algorithm's context
// (negative: none, where the field says so); a formula id is an Int32 index
// into the owning ability's compiled formulas (INT32_MIN: none); nested
// records (rune values, InitRestrictions) sit behind a presence byte.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/abilitydata/AlgorithmRecords.h"
#include "battle/common/abilitydata/RecordEnums.h"
#include "battle/common/abilitydata/RuneValues.h"
#include "battle/common/abilitydata/StaticData.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/data/AlgorithmID.h"
#include "battle/common/data/UnitResourcesType.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MapData.h"
#include "core/ids/ID.h"
#include "core/time/Time.h"

namespace Shared::Battle::Common {

// The kinds of impact (the values an immunity lists), 32-bit.
enum class ImpactType : int32_t {
  TeleportBlink = 0,
  SingularityWind = 1,
  DashPushPull = 2,
  Jump = 3,
  Knockback = 4,
  Knockup = 5,
  Stasis = 6,
  Root = 7,
  Stun = 8,
  Silence = 9,
  Disarm = 10,
  Charm = 11,
  Panic = 12,
  Fear = 13,
  Taunt = 14,
  Polymorph = 15,
  CatchLethalDamage = 16,
  DamageAmplify = 17,
  DamageReduce = 18,
  HealAmplify = 19,
  HealReduce = 20,
  RpgParameterModifier = 21,
  Hide = 22,
  Uncontrollable = 23,
  Invisibility = 24,
  Invulnerability = 25,
  Untargetable = 26,
  Unaffectable = 27,
  Shield = 28,
  Terminate = 29,
  ImpactImmunity = 30,
  _COUNT = 30,
  StatusImmunity = 31,
  CustomAnimState = 32,
  AbilityCast = 33,
  Death = 34,
  Revive = 35,
  KillExpModifier = 36,
  KillGoldModifier = 37,
  CustomStrategy = 38,
  InitRestrictions = 39,
  SpawnProtection = 40,
  MAX = 41,
};

// Bit numbers of a status's flag word. Bits 0 to 14 are its tags, which
// tag masks are tested against; bits 16 to 19 set how stacks behave.
enum class StatusFlags : uint8_t {
  Control = 0,
  RootAndSlow = 1,
  StunAndKnock = 2,
  FearCharmTaunt = 3,
  PullAndPush = 4,
  Silence = 5,
  Disarm = 6,
  Weakness = 7,
  Shield = 8,
  NoAggro = 9,
  AlwaysAlive = 10,
  Undispellable = 11,
  ApplyOnUnaffectable = 12,
  IgnoreStatusImmunity = 13,
  Move = 14,
  _TAGS = 15,
  Stack_RefreshLifeTime = 16,
  Stack_RemoveBy1 = 17,
  Stack_UniqueStatus = 18,
  Stack_AlwaysChanged = 19,
};

enum class UnitMoveType : int32_t { Unknown = 0, DashPushPull = 1, TeleportBlink = 2, Jump = 3, Knockback = 4 };

// Which way a summoned unit faces.
enum class SpawnViewDirection : uint8_t {
  Ignore = 0,
  ViewOnCamera = 1,
  Random = 2,
  ToCaster = 3,
  FromCaster = 4,
  AsCaster = 5,
  ByTrajectory = 6,
};

// The side a spawned unit joins.
enum class SpawnSide : uint8_t {
  Ally = 0,
  Enemy = 1,
  Neutral = 2,
  Left = 3,
  Right = 4,
  Special = 5,
  PvE_Player = 6,
  PvE_Environment = 7,
};

// --- Impacts ---------------------------------------------------------------------

// Health changed by a formula's value, scaled per stack of the status.
class ChangeHPSData final : public ImpactSData {
 public:
  float ModifyValueByStatusStack = 0.0f;
  bool RestrictNotyfy = false;
  CompiledFunctionId FormulaId = CompiledFunctionId::Invalid;
  Common::ChangeHPType ChangeType = Common::ChangeHPType::None;
  Common::ChangeHPMode ChangeMode = Common::ChangeHPMode::None;
  bool AllowCriticalHit = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Removes the target's statuses that match the filter, or lowers their
// stacks by a formula's value.
class DispellSData final : public ImpactSData {
 public:
  std::unique_ptr<StatusCheckParamsData> StatusParams;
  // Not negative: only statuses cast by this provider's unit.
  int32_t FromCasterId = -1;
  bool DecreaseStacks = false;
  CompiledFunctionId DecreaseStacksFunctionId = CompiledFunctionId::Invalid;
  // Passed to the cancelled statuses.
  std::optional<std::string> Signal;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class StatusImmunitySData final : public ImpactSData {
 public:
  std::unique_ptr<StatusCheckParamsData> ImmunityParams;
  bool Dispell = false;
  int32_t BlockLimit = 0;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// After the two fields of its base (FunctionId, IsPercent).
class SetResourceValueSData final : public SetValueInstantaneousSData {
 public:
  UnitResourcesType ResourceType = UnitResourcesType::Unknown;
  bool SendNotify = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ImmunitySData final : public ImpactSData {
 public:
  bool Dispell = false;
  // ImpactType values; absent when the data has none.
  std::optional<std::vector<int32_t>> ImpactTypes;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ShieldSData final : public ImpactSData {
 public:
  CompiledFunctionId ShieldFormulaId = CompiledFunctionId::Invalid;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class PolymorphSData final : public ImpactSData {
 public:
  int16_t UnitDescriptionID = 0;
  uint8_t StartAnimationID = 0;
  uint8_t DeathAnimationID = 0;
  bool LockUseAbilities = false;
  std::unique_ptr<Common::InitRestrictions> Restrictions;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Stored: UnitDescriptionID, SkinID, ImportRpgFromOwner, Strategy,
// ViewDirection, TimeToLife, TimeoutDeathAnim, TrajectoryProviderId,
// Restrictions, StrategyTemplateId, Tag, SpawnWayPoints, Side,
// DestroyDeadImmidiately (StrategyTemplateId after Restrictions).
class SummonSData final : public ImpactSData {
 public:
  int16_t UnitDescriptionID = 0;
  // Negative: the caster's skin.
  int16_t SkinID = 0;
  bool ImportRpgFromOwner = false;
  StrategyType Strategy = StrategyType::Undefined;
  int32_t StrategyTemplateId = 0;
  SpawnViewDirection ViewDirection = SpawnViewDirection::Ignore;
  std::unique_ptr<DeltaTimeRuneStaticData> TimeToLife;
  uint8_t TimeoutDeathAnim = 0;
  int32_t TrajectoryProviderId = 0;
  std::unique_ptr<Common::InitRestrictions> Restrictions;
  std::optional<std::string> Tag;
  std::optional<std::string> SpawnWayPoints;
  SpawnSide Side = SpawnSide::Ally;
  bool DestroyDeadImmidiately = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Singularity: a field around the position of a trajectory.
class PositionForceFieldSData final : public ImpactSData {
 public:
  int32_t TrajectoryProviderId = 0;
  std::unique_ptr<FloatRuneStaticData> Velocity;
  std::unique_ptr<FloatRuneStaticData> Border;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Wind: a push in one direction.
class DirectionForceFieldSData final : public ImpactSData {
 public:
  std::unique_ptr<IntRuneStaticData> Direction;
  std::unique_ptr<FloatRuneStaticData> Velocity;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class TerminateSData final : public ImpactSData {
 public:
  uint8_t DeathAnimationId = 0;
  std::optional<std::string> Signal;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class PlayAnimationSData final : public ImpactSData {
 public:
  uint8_t Animation = 0;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class RotateSData final : public ImpactSData {
 public:
  int32_t TrajectoryProviderId = 0;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class AddItemSData final : public ImpactSData {
 public:
  int16_t ItemId = -1;
  bool PrimarySlot = false;
  bool SelectSlot = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// --- Behaviour strategies ------------------------------------------------------------

class BehaviourStrategySData : public ImpactSData {
 public:
  int32_t ControllerProviderId = 0;
  CompiledFunctionId SpeedFunctionId = CompiledFunctionId::Invalid;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class PanicStrategySData final : public BehaviourStrategySData {
 public:
  int32_t OriginProviderId = 0;
  float MovingZoneRadius = 0.0f;
  float StepDistance = 0.0f;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Charm, Fear and Taunt.
class ControllerSlaveStrategySData final : public BehaviourStrategySData {
 public:
  float Distance = 0.0f;
  bool IgnoreUnitSize = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// --- Impact holders ---------------------------------------------------------------------

class ImpactHolderSData : public StaticData {
 public:
  AlgorithmID Predicate;
  AlgorithmID Impact;
  DeltaTime Offset;
  bool OneTime = false;
  // Only with OneTime: once more when the status's stack count changes.
  bool RestartOnChangeStack = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class InstantaneousImpactHolderSData final : public ImpactHolderSData {
 public:
  std::unique_ptr<DeltaTimeRuneStaticData> Period;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ContinuousImplactHolderSData final : public ImpactHolderSData {
 public:
  std::unique_ptr<DeltaTimeRuneStaticData> ImpactActiveTime;
  std::unique_ptr<DeltaTimeRuneStaticData> ImpactPeriod;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// --- Statuses ------------------------------------------------------------------------------

class BaseStatusSData : public FatAlgorithmSData {
 public:
  // Negative: the caster.
  int32_t AffectorDData = -1;
  int32_t TargetDData = 0;
  int32_t SharedStatusId = 0;
  // Used when TtlSourceId is negative.
  std::unique_ptr<DeltaTimeRuneStaticData> Ttl;
  int32_t TtlSourceId = -1;
  // Unlike other reference lists, each id in its model form: two Int32.
  std::optional<std::vector<AlgorithmID>> ImpactsHolders;
  AlgorithmID ResourceActions;
  std::unique_ptr<ByteRuneStaticData> MaxStackCount;
  AlgorithmID Triggers;
  // StatusFlags bits.
  uint32_t Flags = 0;

  bool IsStackRefreshLifeTime() const { return HasFlag(StatusFlags::Stack_RefreshLifeTime); }
  bool IsStackRemoveBy1() const { return HasFlag(StatusFlags::Stack_RemoveBy1); }
  bool IsStackUniqueStatus() const { return HasFlag(StatusFlags::Stack_UniqueStatus); }
  bool IsStackAlwaysChanged() const { return HasFlag(StatusFlags::Stack_AlwaysChanged); }
  bool IsIgnoreStatusImmunity() const { return HasFlag(StatusFlags::IgnoreStatusImmunity); }

  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  bool HasFlag(StatusFlags bit) const;
};

// A status that moves its unit along a trajectory.
class MoveStatusSData final : public BaseStatusSData {
 public:
  int32_t TrajectoryProviderId = 0;
  uint8_t Animaton = 0;
  bool DontRotate = false;
  // Delay before the move.
  DeltaTime Offset;
  // The move goes before the status's other impact holders.
  bool FirstImpact = false;

  UnitMoveType MoveType() const { return mMoveType; }
  void SetMoveType(UnitMoveType moveType) { mMoveType = moveType; }

  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  UnitMoveType mMoveType = UnitMoveType::Unknown;
};

}  // namespace Shared::Battle::Common
