#pragma once

// The contracts of the trusted entity domain as the trusted world calls
// them: a trusted entity (ticked, finalised, marked for destroy), the unit
// (IUnitImpl with ITrustedUnit) and the dispatch, the per-player change
// tracking they carry, the trusted components the world reads, the spawn
// point a unit comes from and the notifier a unit tells of its life. The
// domain's unit classes implement them; tests build units of their own.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/abilitydata/RecordEnums.h"
#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/commands/Commands.h"
#include "battle/common/data/EntityIds.h"
#include "battle/common/data/UnitResourcesType.h"
#include "battle/common/data/UniversalTarget.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/GrowthAndEquipment.h"
#include "battle/common/dispatches/DispatchData.h"
#include "battle/common/entities/IEntityModel.h"
#include "battle/common/events/ComponentEvents.h"
#include "battle/common/geometry/Vector.h"
#include "battle/common/sync/ICause.h"
#include "battle/common/tick/BattleTick.h"
#include "battle/common/units/IUnit.h"
#include "core/ids/ID.h"
#include "core/refcount/RefCounting.h"
#include "core/time/Time.h"

namespace Serializer {
class IBinarySerializer;
}

namespace Shared::Battle {
class IWorldView;
}

namespace Shared::Battle::Common {
class EntityCreateMessage;
class EventUnion;
class IAbilitySlotData;
class IBaseUnitImpl;
class IDispatchData;
class IUnitSelectedActiveSlotComponent;
class IUnitData;
class SpawnPointData;
enum class SpawnPointType : int32_t;
}  // namespace Shared::Battle::Common

namespace Shared::Battle::Trusted {

using Common::EntityId;
using Common::PlayerRole;
using CausePtr = std::shared_ptr<const Common::ICause>;
// Commands travel as pooled records; whoever takes one out of a queue
// releases it once.
using CommandWriter = Common::ICommandQueueWriter<Common::Commands::CommandData*>;

// A fixed order of roles (team, then index) for maps the battle walks.
struct RoleLess {
  bool operator()(PlayerRole a, PlayerRole b) const {
    return a.TeamId() != b.TeamId() ? a.TeamId() < b.TeamId() : a.PlayerIdInTeam() < b.PlayerIdInTeam();
  }
};

class IServerWorld;
class IUnitImpl;
class VisualObject;
class ISpawnPoint;
class LogicImpact;
class IStatusInfo;
namespace Events {
class LogicEvent;
}

// Who strikes a unit and with what, for the events of the hit: a peer that
// does not own the struck unit sends it to the owner with the hit, so that
// the owner's lethal-damage and killing events name the striker.
struct HitSource {
  EntityId AffectorId = EntityId::Invalid;
  Common::AbilitySlotType SlotType = Common::AbilitySlotType::Invalid;
  Common::AbilitySlotId SlotTypeId = Common::AbilitySlotId::Invalid;
  int32_t AbilityId = -1;
  // Lent for the call; none when the hit is no status's.
  IStatusInfo* Status = nullptr;
};

// The peer synchronisation facts of a unit.
struct UnitP2pSyncInfo {
  UnitP2pSyncInfo() = default;
  UnitP2pSyncInfo(bool isSummonedUnit, CausePtr creationCause, CausePtr existenceCause,
                  bool isExistenceWorldOwnerInitiated)
      : IsSummonedUnit(isSummonedUnit),
        CreationCause(std::move(creationCause)),
        ExistenceCause(std::move(existenceCause)),
        IsExistenceWorldOwnerInitiated(isExistenceWorldOwnerInitiated) {}

  bool IsSummonedUnit = false;
  CausePtr CreationCause;
  CausePtr ExistenceCause;
  bool IsExistenceWorldOwnerInitiated = false;
};

// One player's view of an entity: hidden from it, dead.
class EntityState {
 public:
  enum class StateType : int32_t { IsHidden = 0, IsDead = 1 };

  void SetState(StateType state, bool value) {
    const uint32_t bit = 1u << uint32_t(state);
    mBitSet = value ? (mBitSet | bit) : (mBitSet & ~bit);
  }
  int32_t PeekValue(StateType state, int32_t value) const {
    return (mBitSet & (1u << uint32_t(state))) != 0 ? value : 0;
  }
  // Ticks an entity may go unsent: 0 for a visible living one, 100 else.
  int32_t EvaluateSkipFrameTolerance() const {
    int32_t tolerance = 0;
    tolerance = std::max(tolerance, PeekValue(StateType::IsHidden, 100));
    tolerance = std::max(tolerance, PeekValue(StateType::IsDead, 100));
    return tolerance;
  }
  bool operator==(const EntityState&) const = default;
  uint32_t mBitSet = 0;
};

// One player role's update of the tick, as entities write into it.
class IComponentsEventsQueue {
 public:
  virtual ~IComponentsEventsQueue() = default;
  virtual bool IsFullSerialize() const = 0;
  virtual Serializer::IBinarySerializer& FullWriter() = 0;
  // The queue takes the event over.
  virtual void Enqueue(EntityId entityId, Common::ComponentId componentId, Common::EventUnion* eventData) = 0;
};

class ITrustedSynchronizerComponent {
 public:
  virtual ~ITrustedSynchronizerComponent() = default;
  virtual void BroadcastUpdates(PlayerRole role, IComponentsEventsQueue& eventsQueue, bool forcedBroadcast) = 0;
  virtual void ClearChangedComponents() = 0;
  // The role was sent the entity's full state outside the tick's update (a
  // creation message on its connect).
  virtual void OnFullStateSent(PlayerRole role) = 0;
};

class ITrustedEntity {
 public:
  virtual ~ITrustedEntity() = default;
  virtual Common::IChangeableComponentManagerEx* ChangeableComponents() const = 0;
  virtual void Tick() = 0;
  virtual void FinalizeChunk() = 0;
  virtual void MarkForDestroy() = 0;
};

// What a unit tells its creator about its life.
class IUnitEventNotifier {
 public:
  virtual ~IUnitEventNotifier() = default;
  virtual void OnCreated(IUnitImpl* unit) = 0;
  virtual void OnDie(IUnitImpl* unit, bool byTimer) = 0;
  virtual void OnRevived(IUnitImpl* unit) = 0;
};

class IUnitProvider {
 public:
  virtual ~IUnitProvider() = default;
  virtual EntityId UnitId() const = 0;
  virtual IUnitImpl* Unit() = 0;
};

class ILogicImpactOwner {
 public:
  virtual ~ILogicImpactOwner() = default;
  virtual void ImpactTerminated(LogicImpact* impact) = 0;
};

// The trusted controller of a unit: the common strategy plus the step in
// which it writes the unit's commands.
class Strategy : public Common::Strategy {
 public:
  virtual void ProcessStep(IServerWorld& world, CommandWriter& commandSet) = 0;
  // A scripted text command for the strategy to interpret.
  virtual void SendCommand(const std::string& cmd) { (void)cmd; }
  // A forced strategy that gave up for good (its controller gone, its zone
  // left).
  virtual bool GaveUp() const { return false; }
};

// The strategy that does nothing: a paused unit stands still.
class NOP final : public Strategy {
 public:
  void ProcessStep(IServerWorld&, CommandWriter&) override {}
};

// The unit a new unit is spawned on behalf of (summons, decoys).
class ISpawnOwner {
 public:
  virtual ~ISpawnOwner() = default;
  virtual EntityId OwnerId() const = 0;
  virtual bool SkinDependent() const = 0;
  virtual bool RpgDependent() const = 0;
};

// The unit's controller slot: a base strategy, strategies forced by
// impacts, paused or disabled by the world.
class ITrustedStrategyComponent {
 public:
  virtual ~ITrustedStrategyComponent() = default;
  virtual void OnNewTick(IServerWorld& world) = 0;
  virtual void ProcessStep(IServerWorld& world, CommandWriter& commandSet) = 0;
  virtual void SetBaseStrategy(Strategy* strategy) = 0;
  virtual void PushImpactStrategy(Strategy* strategy, ID<LogicImpact> impactId) = 0;
  virtual void SendCommand(const std::string& cmd) = 0;
  virtual bool Paused() const = 0;
  virtual void SetPaused(bool paused) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

// The trusted side of a unit's ability slots, in the order peers replicate
// its calls.
class ITrustedAbilitySet {
 public:
  using SlotIds = std::vector<Common::AbilitySlotId>;
  virtual ~ITrustedAbilitySet() = default;
  virtual void AutostartPassiveByCooldown(CommandWriter& commandSet) = 0;
  virtual void StartSlotCast(Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId, Time startTime,
                             DeltaTime coolDown) = 0;
  // What a running ability tells the slot it was cast from.
  virtual void StartAbilityWork(Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId) = 0;
  virtual void CompleteAbility(Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId) = 0;
  virtual void ReduceCooldown(Common::AbilitySlotType slotType, const SlotIds& slotTypeIds, float reducement,
                              bool isPercent, bool reduceReloadTimers) = 0;
  virtual void ReduceCooldownToZero(Common::AbilitySlotType slotType, const SlotIds& slotTypeIds, bool dropCombo,
                                    bool reduceReloadTimers) = 0;
  virtual void ResetAbilityToGlobalCooldown(Common::AbilitySlotType slotType, const SlotIds& slotTypeIds) = 0;
  virtual void ResetAbilityToCooldown(Common::AbilitySlotType slotType, const SlotIds& slotTypeIds,
                                      DeltaTime cooldown) = 0;
  virtual bool ReplaceSlot(Common::AbilitySlotType slotType, Common::AbilitySlotId fromSlotTypeId,
                           Common::AbilitySlotId toSlotTypeId, Time tillTime) = 0;
  virtual void ResetSlotsReplacement() = 0;
  virtual bool SetSlotAbility(const Common::IAbilitySlotData& slotData, Common::AbilitySlotId overridedSlotTypeId) = 0;
  // A passive slot's id is chosen by the set and written back.
  virtual bool SetSlotAbility(int32_t abilityId, Common::AbilitySlotType slotType,
                              Common::AbilitySlotId& slotTypeId) = 0;
  virtual bool SetSlotAbility(int32_t abilityId, Common::AbilitySlotType slotType, Common::AbilitySlotId& slotTypeId,
                              bool removeOnDeath, uint16_t castCountLimit, uint8_t castsInRound,
                              DeltaTime clipReloadCooldown, DeltaTime startBackgroundReloadOffset,
                              bool isAutoClipReload, bool removeOnCastLimit, bool isAutoConsumeCast,
                              uint8_t rechargePoints, uint8_t rechargePointsPerSec, bool modifyClipCount) = 0;
  virtual bool RemoveSlot(Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId,
                          bool terminateWorking) = 0;
  // False when the slot cannot tell.
  virtual bool GetAvailableCastCount(Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId,
                                     int32_t& castsTotal, int32_t& castsInClip) = 0;
  // Spends up to `count` casts of the clip.
  virtual bool ConsumeCastsCount(Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId, int32_t count) = 0;
  virtual bool SetAvailableCastCount(Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId, int32_t count,
                                     bool isDelta, bool canIncreaseLimit) = 0;
  virtual void ChangeSlotChargeProgress(Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId,
                                        float delta) = 0;
  virtual bool StartReloadSlotClip(Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId,
                                   bool isBackground) = 0;
  virtual bool CancelReloadSlotClip(Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId,
                                    bool backgroundOnly) = 0;
  virtual void ToggleBlockCooldown() = 0;
  virtual bool CanUpgradeSlots() const = 0;
  virtual bool HasAvailableUpgrades() const = 0;
  virtual bool IsSlotUpgradable(Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId) const = 0;
  virtual bool TryUpgradeAbilitySlot(Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId) = 0;
  virtual bool SetSlotLevel(Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId, int32_t level) = 0;
  virtual bool AutoUpgrade() = 0;
  virtual void AppendSlots(
      const std::vector<std::pair<const Common::IAbilitySlotData*, Common::AbilitySlotId>>& additionalSlots,
      bool overridePassiveId) = 0;
};

// Whether a slot of the unit can take an upgrade now (the ability set of a
// unit with slot upgrades answers it; others have no upgrades).
class ITrustedSlotUpgrades {
 public:
  virtual ~ITrustedSlotUpgrades() = default;
  virtual bool IsSlotUpgradable(Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId) = 0;
};

class ITrustedUnitPosition {
 public:
  virtual ~ITrustedUnitPosition() = default;
  virtual void TrustedSelfMove(DeltaTime duration, Geom2d::Vector position, Geom2d::Rotation rotation) = 0;
  virtual bool IsSelfMoving() const = 0;
};

class DamageModifyData;

// A unit's health changes as peers replicate them; each carries the health
// generation it was computed for.
class IHealthModifier {
 public:
  virtual ~IHealthModifier() = default;
  virtual void ChangeHp(const CausePtr& cause, int32_t hpDelta, int32_t generation) = 0;
  virtual void ClumpHeal(int64_t hpClump, int32_t generation) = 0;
  virtual void ClumpDmg(int64_t hpClump, int32_t generation) = 0;
  virtual void Kill(int32_t generation) = 0;
  virtual void Revive(int32_t startHealth, int32_t generation) = 0;
  // A hit that a peer not owning the unit asks of the owner: `damage` is
  // the amount before shields; `credit` (taken over, never null) is the
  // hit's lethal-damage event as the striker would raise it, which names
  // the striker for the owner's events of the hit.
  virtual void RequestDamage(const CausePtr& cause, int32_t damage, int32_t generation, Events::LogicEvent* credit) = 0;
};

// The unit's level-dependent values as its components read them.
class ITrustedUnitProgress {
 public:
  virtual ~ITrustedUnitProgress() = default;
  // Base value plus buffs.
  virtual float GetRPGProgressParam(Common::RpgParameter parameter) const = 0;
  // The level's value alone, and the buffs alone.
  virtual float GetBaseValue(Common::RpgParameter parameter) const = 0;
  virtual float GetBuffValue(Common::RpgParameter parameter) const = 0;
};

// One external force on a unit: its displacement in one step.
class IForce {
 public:
  virtual ~IForce() = default;
  virtual Geom2d::Vector Delta(IServerWorld& world, DeltaTime deltaTime, Geom2d::Vector position) = 0;
};

// A unit's movement and attack speeds with their modifiers, and the forces
// impacts push on it.
class ITrustedUnitSpeed {
 public:
  virtual ~ITrustedUnitSpeed() = default;
  virtual void SetSpeedModifier(ID<LogicImpact> impactId, float value) = 0;
  virtual void SetAttackSpeedModifier(ID<LogicImpact> impactId, float value) = 0;
  virtual void SetForce(ID<LogicImpact> impactId, IForce* force) = 0;
  virtual Geom2d::Vector GetForceDelta(IServerWorld& world, DeltaTime deltaTime, Geom2d::Vector position) = 0;
  virtual bool HasActiveForces() const = 0;
  virtual float Speed() const = 0;
  virtual float BaseSpeed() const = 0;
  virtual float AttackSpeed() const = 0;
  virtual uint64_t AddAttackSpeedNotifier(std::function<void()> handler) = 0;
  virtual void RemoveAttackSpeedNotifier(uint64_t subscription) = 0;
};

// A component that recomputes its bases when level or buffs change.
class IProgressClient {
 public:
  virtual ~IProgressClient() = default;
  virtual void UpdateProgress(const ITrustedUnitProgress& progress) = 0;
};

class ITrustedUnitDefense {
 public:
  virtual ~ITrustedUnitDefense() = default;
  // Minus the health lost and the shield absorbed.
  virtual int32_t ApplyDamage(const CausePtr& cause, IUnitImpl* caster, bool isAttack, bool isCritical,
                              Common::ChangeHPType changeType, Common::ChangeHPMode changeMode, float incomingDamage,
                              bool& catchedLetalDamage, bool& absorbByShield, float& deltaDamage) = 0;
  // As ApplyDamage, naming who strikes and with what (for the events the
  // unit's owner raises of a hit another peer made).
  virtual int32_t ApplyDamageBy(const HitSource& source, const CausePtr& cause, IUnitImpl* caster, bool isAttack,
                                bool isCritical, Common::ChangeHPType changeType, Common::ChangeHPMode changeMode,
                                float incomingDamage, bool& catchedLetalDamage, bool& absorbByShield,
                                float& deltaDamage) {
    (void)source;
    return ApplyDamage(cause, caster, isAttack, isCritical, changeType, changeMode, incomingDamage, catchedLetalDamage,
                       absorbByShield, deltaDamage);
  }
  virtual int32_t Heal(const CausePtr& cause, float delta, bool canModify) = 0;
  virtual int32_t HealByStealingHP(const CausePtr& cause, float incomingDamage, Common::ChangeHPMode changeMode,
                                   Common::ChangeHPType changeType, bool isAttack) = 0;
  virtual void SetMaxHealthModifier(ID<LogicImpact> impactId, float value, bool isRelative) = 0;
  virtual void AddShield(ID<LogicImpact> impactId, float value) = 0;
  virtual void SetHealthRegenerationModifier(ID<LogicImpact> impactId, float value, bool isRelative) = 0;
  virtual void SetArmorModifier(ID<LogicImpact> impactId, float value, bool isRelative) = 0;
  virtual void SetMagicResistanceModifier(ID<LogicImpact> impactId, float value, bool isRelative) = 0;
  virtual void SetIncomingDamageAmplifier(ID<LogicImpact> impactId, DamageModifyData* value, bool isRelative) = 0;
  virtual void SetIncomingDamageReduction(ID<LogicImpact> impactId, DamageModifyData* value, bool isRelative) = 0;
  virtual void SetHealAmplifier(ID<LogicImpact> impactId, float value, bool isRelative) = 0;
  virtual void SetHealReduction(ID<LogicImpact> impactId, float value, bool isRelative) = 0;
  virtual void SetLifeStealModifier(ID<LogicImpact> impactId, float value, EntityId casterId) = 0;
  virtual void SetSpellVampModifier(ID<LogicImpact> impactId, float value, EntityId casterId) = 0;
  virtual void SetTenacityModifier(ID<LogicImpact> impactId, float value, EntityId casterId) = 0;
  virtual float HealthRegeneration() const = 0;
  virtual float Armor() const = 0;
  virtual float MagicResistance() const = 0;
  virtual float LifeSteal() const = 0;
  virtual float SpellVamp() const = 0;
  virtual int32_t Health() const = 0;
  virtual int32_t MaxHealth() const = 0;
  virtual int32_t Shield() const = 0;
  virtual float Tenacity() const = 0;
  virtual float MaxHealthBase() const = 0;
  virtual float HealthCoeff() const = 0;
  virtual int32_t TotalDamage() const = 0;
  virtual int32_t TotalHeal() const = 0;
};

class ITrustedUnitAttack {
 public:
  virtual ~ITrustedUnitAttack() = default;
  virtual float GetAbilityPowerBase() const = 0;
  virtual void SetAbilityPowerModifier(ID<LogicImpact> impactId, float value, bool isRelative) = 0;
  virtual float GetAttackDamageBase() const = 0;
  virtual void SetAttackDamageModifier(ID<LogicImpact> impactId, float value, bool isRelative) = 0;
  virtual void SetMagicPenetrationModifier(ID<LogicImpact> impactId, float value, bool isRelative) = 0;
  virtual void SetArmorPenetrationModifier(ID<LogicImpact> impactId, float value, bool isRelative) = 0;
  virtual void SetCriticalStrikeChanceModifier(ID<LogicImpact> impactId, float value) = 0;
  virtual void SetCriticalStrikeDamageModifier(ID<LogicImpact> impactId, float value) = 0;
  virtual void SetOutgoingDamageAmplifier(ID<LogicImpact> impactId, DamageModifyData* value, bool isRelative) = 0;
  virtual void SetOutgoingDamageReduction(ID<LogicImpact> impactId, DamageModifyData* value, bool isRelative) = 0;
  virtual float AbilityPower() const = 0;
  virtual float AttackDamage() const = 0;
  virtual float MagicPenetration() const = 0;
  virtual float ArmorPenetration() const = 0;
  virtual float CriticalStrikeChance() const = 0;
  virtual float CriticalStrikeDamage() const = 0;
  virtual float AbilityPowerBase() const = 0;
  virtual float AttackDamageBase() const = 0;
  // The damage leaving the attacker; a random draw only for a hit that can
  // be critical.
  virtual float OutgoingDamage(IUnitImpl* target, float baseDamage, bool isAttack, Common::ChangeHPType changeType,
                               Common::ChangeHPMode changeMode, bool allowCriticalHit, bool& isCritical) = 0;
};

class ITrustedUnitAbility {
 public:
  virtual ~ITrustedUnitAbility() = default;
  virtual void SetCooldownReductionModifier(ID<LogicImpact> impactId, float value) = 0;
  virtual float CooldownReduction() const = 0;
  virtual uint64_t AddCooldownReductionNotifier(std::function<void()> handler) = 0;
  virtual void RemoveCooldownReductionNotifier(uint64_t subscription) = 0;
  virtual bool IsLocked() const = 0;
  virtual void Lock(bool locked) = 0;
};

class ITrustedResourcesComponent {
 public:
  virtual ~ITrustedResourcesComponent() = default;
  virtual int32_t SetResourceValue(EntityId target, Common::UnitResourcesType resType, int32_t value, bool append,
                                   bool sendNotify) = 0;
};

// The restriction and state operations impacts call on a unit, each under
// the impact's id; a restriction lifts when the last impact holding it ends.
class ITrustedUnitParams {
 public:
  virtual ~ITrustedUnitParams() = default;
  virtual void RestrictCasting(ID<LogicImpact> impactId, EntityId casterId, Time tillTime) = 0;
  virtual void RestrictAttacking(ID<LogicImpact> impactId, EntityId casterId, Time tillTime) = 0;
  virtual void RestrictSelfMoving(ID<LogicImpact> impactId, Time moveReadiness) = 0;
  virtual void RestrictSelfRotating(ID<LogicImpact> impactId) = 0;
  virtual void RestrictForceMoving(ID<LogicImpact> impactId) = 0;
  virtual void RestrictAffects(ID<LogicImpact> impactId) = 0;
  virtual void RestrictTargeting(ID<LogicImpact> impactId) = 0;
  virtual void RestrictTakeDamage(ID<LogicImpact> impactId) = 0;
  virtual void RestrictControl(ID<LogicImpact> impactId) = 0;
  virtual void Freeze(ID<LogicImpact> impactId) = 0;
  virtual void Hide(ID<LogicImpact> impactId) = 0;
  virtual void CatchLethalDamage(ID<LogicImpact> impactId) = 0;
  virtual void SetAnimation(ID<LogicImpact> impactId, EntityId casterId, uint8_t animId, bool isAttack) = 0;
  virtual void SetCasting(Common::AbilityCastType castType, Time tillTime) = 0;
  virtual void Silence(ID<LogicImpact> impactId) = 0;
  virtual void Disarm(ID<LogicImpact> impactId) = 0;
  virtual void ToTheSky(ID<LogicImpact> impactId, Time tillTime, bool setVisual) = 0;
  // How many times the unit has been revived; 0 for a new unit.
  virtual int32_t UnitGeneration() const = 0;
};

// The trusted components a unit hands out that the world itself never
// calls; their parts define them.
class IUnitLogicSet;
class ITrustedUnitTag;
class ITrustedLifeTime;
class ITrustedUnitMetaEquipmentComponent;
enum class CharacterRole : int32_t { Undefined = 0, Assault = 1, Assassin = 2, Heavy = 3, Sniper = 4 };
// How a forced move treats walls: dashes stop at them, teleports land all
// or nothing, jumps and knockbacks pass through.
using UnitMoveType = Common::UnitMoveType;

// Who spawned a summoned unit; the owner is found anew at every call, so a
// gone owner answers null.
class ITrustedSpawnerController {
 public:
  virtual ~ITrustedSpawnerController() = default;
  virtual EntityId SpawnOwnerId() const = 0;
  virtual IUnitImpl* SpawnOwner() const = 0;
  // The first owner up the chain of summons.
  virtual IUnitImpl* GetRootSpawnOwner() const = 0;
  virtual bool SkinDependent() const = 0;
  virtual bool RpgDependent() const = 0;
};

class ITrustedUnit : public virtual ITrustedEntity {
 public:
  virtual IServerWorld* World() const = 0;
  virtual Battle::IUnit* UnitUntrusted() = 0;
  // The unit's id in one call where the unit can read it directly.
  virtual EntityId TrustedUnitId() { return UnitUntrusted()->Id(); }
  virtual ITrustedUnitParams* TrustedUnitParams() const = 0;
  virtual IUnitLogicSet* LogicSet() const = 0;
  virtual ITrustedUnitDefense* TrustedUnitDefense() const = 0;
  virtual ITrustedUnitSpeed* TrustedUnitSpeed() const = 0;
  virtual ITrustedUnitAttack* TrustedUnitAttack() const = 0;
  virtual ITrustedUnitAbility* TrustedUnitAbility() const = 0;
  virtual ITrustedSpawnerController* TrustedSpawnerController() const = 0;
  virtual ITrustedUnitTag* TrustedUnitTag() const = 0;
  virtual ITrustedAbilitySet* TrustedAbilitySet() const = 0;
  virtual ITrustedStrategyComponent* TrustedStrategy() const = 0;
  virtual ITrustedLifeTime* LifeTime() const = 0;
  virtual ITrustedResourcesComponent* TrustedResources() const = 0;
  virtual ITrustedUnitProgress* TrustedProgress() const = 0;
  virtual ITrustedUnitPosition* TrustedPosition() const = 0;
  virtual void ApplyPolymorhp(int16_t descriptionID, uint8_t deathAnim, bool lockUseAbilities, EntityId casterId) = 0;
  virtual void ClearPolymorhp() = 0;
  virtual void Terminate(uint8_t deathAnimId) = 0;
  virtual std::string Name() const = 0;
  virtual std::string SpawnerName() const = 0;
  virtual std::string SpawnGroupName() const = 0;
  virtual std::string Tag() const = 0;
  virtual bool IsSelfMoving() const = 0;
  virtual Trusted::CharacterRole CharacterRole() const = 0;
};

// Release gives the unit up once its repository removed it.
class IUnitImpl : public virtual Shared::IReleasable,
                  public virtual Common::IEntityImpl,
                  public virtual Battle::IUnit,
                  public virtual ITrustedUnit,
                  public virtual IUnitProvider,
                  public virtual ILogicImpactOwner {
 public:
  virtual const UnitP2pSyncInfo& P2PSyncInfo() const = 0;
  virtual std::string SkinName() const = 0;
  virtual bool IsActive() const = 0;
  virtual ITrustedSynchronizerComponent* Synchronizer() = 0;
  virtual ISpawnPoint* Spawner() const = 0;
  virtual void OnConstructInit(const Common::IUnitDataProviderDynamic* unitData) = 0;
  // The unit's visual object set takes a reference of its own when it
  // accepts the object; needSync: the addition is replicated to peers.
  virtual bool AddEffect(CausePtr cause, VisualObject* visualObject, bool needSync) = 0;
  virtual bool Rotate(Geom2d::Rotation direction) = 0;
  virtual bool MoveTime(DeltaTime duration) = 0;
  virtual bool ForcedMove(DeltaTime duration, Geom2d::Vector delta, UnitMoveType moveType, bool dontRotate) = 0;
  virtual void KillMe(bool respawn) = 0;
  virtual void MarkInvulnerable(bool mark) = 0;
  virtual int32_t SetResource(EntityId targetId, Common::UnitResourcesType resourceType, int32_t value, bool append,
                              bool sendNotify) = 0;
  virtual void UpdateAggroData(float radius, std::span<const EntityId> newVisibleUnits,
                               std::span<const EntityId> newPossibleTargets, EntityId newCurrentTarget) = 0;
  virtual Common::EntityCreateMessage* SerializeStaticData() = 0;
  virtual Geom2d::Vector GeometryPosition() const = 0;
  virtual float GeometrySize() const = 0;
  virtual ITrustedUnitMetaEquipmentComponent* TrustedUnitMetaEquipment() const = 0;
  virtual bool TryChangeActiveSlot() = 0;
  virtual bool Move(DeltaTime duration, Geom2d::Vector delta, Geom2d::Rotation rotation, bool isTryJump,
                    bool isTryCrouch) = 0;
  virtual void SetCustomSpawnAnimation(const std::string& animationName) = 0;
  virtual void TurnOnCustomAnimation(const std::string& animationName, bool isLoop) = 0;
  virtual void TurnOffCustomAnimation(const std::string& animationName) = 0;
  virtual Geom2d::Rotation InitDirection() const = 0;
  virtual bool IsRaycastHit() const = 0;
  virtual Geom2d::Vector RaycastNormal() const = 0;
  // The shared unit components (position, health, control and the others).
  virtual Common::IBaseUnitImpl& BaseUnit() = 0;
};

// A dispatch's path during the current tick, as the algorithm that launched
// it computes it (the algorithm engine's trajectories implement it). Reads
// may advance a trajectory that integrates its motion, once per tick.
class ITrajectory : public virtual Shared::IMultiRef, public Serializer::IDataStruct {
 public:
  virtual Common::UniversalTarget From() = 0;
  virtual Common::UniversalTarget To() = 0;
  virtual Geom2d::Vector FromPosition() = 0;
  virtual Geom2d::Vector ToPosition() = 0;
  virtual bool IsComplete() = 0;
  virtual Geom2d::Vector Tangent() = 0;
  virtual Geom2d::Vector Position() = 0;
  virtual float CurProgressTickEnd() = 0;
  virtual Geom2d::Vector PositionTickEnd() = 0;
  virtual bool IsDeterministic() const = 0;
  // After a peer read it: the reader's world, its life placed relative to
  // the reader's clock.
  virtual void InitPostDeserialize(const Battle::IWorldView& world, DeltaTime interpolationBuffer) = 0;
};

class IDispatchImpl : public virtual Shared::IReleasable,
                      public virtual Common::IEntityImpl,
                      public virtual Battle::IDispatch,
                      public virtual ITrustedEntity {
 public:
  virtual ITrustedSynchronizerComponent* Synchronizer() = 0;
  virtual Common::EntityCreateMessage* SerializeStaticData() = 0;
};

// Where units come from; the battle script's spawn points and the summoning
// impacts' spawn points implement it (their base is SpawnPoint).
class ISpawnPoint {
 public:
  using Type = Common::SpawnPointType;
  virtual ~ISpawnPoint() = default;
  virtual Type SpawnPointType() const = 0;
  virtual ID<Common::SpawnPointData> IdData() const = 0;
  virtual PlayerRole Role() const = 0;
  virtual const std::string& Name() const = 0;
  virtual int32_t Id() const = 0;
  virtual Geom2d::Vector Position() const = 0;
  virtual bool Enable() const = 0;
  virtual void SetEnable(bool enable) = 0;
  virtual bool IsDead() const = 0;
  virtual void Tick() = 0;
  // Takes the dead unit as a corpse; the point decides when it respawns
  // (its OnConstructInit runs again) or is marked for destroy.
  virtual void PushCorpse(EntityId unitId) = 0;
  // Moves the dead unit's revival to the time; false when it is not one of
  // the point's dead units.
  virtual bool UpdateReviveTime(IUnitImpl* unit, Time time) = 0;
  virtual bool UpdateStartSpawnDelayTime(Time time, bool forceLevelUp) = 0;
  virtual void FinishBattle() = 0;
  virtual void ReadyToDie() = 0;
  virtual void Release() = 0;
};

class ISpawnGroupState;

// A spawn point whose groups may walk waypoints (map spawners, impact
// spawners); the AI reads a unit's route through it.
class ISpawnPointExt {
 public:
  using GroupWayPoints = std::vector<std::pair<std::string, std::vector<Geom2d::Vector>>>;
  virtual ~ISpawnPointExt() = default;
  // Appends (group name, its waypoint positions) for every group with at
  // least one waypoint, making the list on the first append; a list that
  // gets nothing stays as it was.
  virtual void FillWayPoints(std::optional<GroupWayPoints>& wayPoints) = 0;
  // The first group with a unit preset matching all tags; null for none.
  virtual ISpawnGroupState* GetPresetGroup(const std::vector<std::string>& tags) = 0;
};

}  // namespace Shared::Battle::Trusted
