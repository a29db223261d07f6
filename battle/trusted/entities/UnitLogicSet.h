#pragma once

// A unit's register of what acts on it, as impacts, statuses, predicates and
// the unit's own components call it: logic impacts admitted under the
// interaction rules, statuses with their queries and dispels, status
// immunities, and every modifiable parameter of the unit (filled by the
// parameter providers) that hears of removals and suppressions. Also the
// two replicated halves of the set and the wrappers factory that wraps
// them (and the other replicated unit interfaces) for peer battles.

#include <cstdint>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/data/AlgorithmID.h"
#include "battle/common/data/EntityIds.h"
#include "battle/common/units/UnitData.h"
#include "battle/trusted/entities/ImpactRules.h"
#include "battle/trusted/entities/LogicImpact.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/events/BattleEvents.h"
#include "core/ids/ID.h"

namespace Shared::Battle::Trusted {

class IUnitParameter;
class IStatusControl;
using StatusId = ID<IStatusControl>;
using UnitParameterList = std::vector<IUnitParameter*>;

// A status on a unit as the set sees it: a running status, or on the peers
// that do not run it, the decoy of its replicated description.
class IStatusControl {
 public:
  virtual ~IStatusControl() = default;
  // The status's shared description (no reference is added).
  virtual IStatusInfo* Info() const = 0;
  virtual Common::EntityId AffectorId() const = 0;
  virtual Common::PlayerRole AffectorRole() const = 0;
  virtual uint16_t NameId() const = 0;
  virtual bool HasTags(uint32_t tags) const = 0;
  virtual bool HasTag(StatusFlags tag) const = 0;
  virtual Common::AlgorithmID AlgorithmId() const = 0;
  virtual int32_t SharedStatusId() const = 0;
  // The description's status id.
  virtual StatusId GetStatusId() const = 0;
  virtual bool IsAlwaysAlive() const = 0;
  virtual bool IsUndispellable() const = 0;
  virtual bool IsStackable() const = 0;
  virtual uint8_t CurStackCount() const = 0;
  virtual bool GetVariable(const std::string& name, float& value) const = 0;
  virtual bool IsLifeComplete() const = 0;
  virtual void Prolongate() = 0;
  virtual void DecreaseStackCount(int32_t count) = 0;
  virtual void TryInvokeCustomSlot(const std::string& signalName) = 0;
  virtual void Cancel() = 0;
  virtual void RestartStatusEffects() = 0;
};

// A component that lists its modifiable parameters for the logic set.
class ITrustedUnitParamsProvider {
 public:
  virtual ~ITrustedUnitParamsProvider() = default;
  virtual void FillParameters(UnitParameterList& list) = 0;
};

// The replicated impact half: every peer adds and removes with the same ids.
class ILogicImpactSet {
 public:
  virtual ~ILogicImpactSet() = default;
  virtual bool TryAddImpact(ID<LogicImpact> impactId, LogicImpact* impact) = 0;
  virtual bool TryRemoveImpact(ID<LogicImpact> impactId) = 0;
  // Moves the unit for the movement impact it holds under the id (a dash,
  // push, pull, jump, knockback or blink): to `destination`, or with a
  // seek radius above 0 onto the passable point nearest to where it stands
  // within that radius. For a force (a wind's or singularity's impact)
  // `destination` is the push itself, from where the unit stands. False
  // when no such impact is held.
  virtual bool ForceMove(ID<LogicImpact> impactId, DeltaTime duration, Geom2d::Vector destination,
                         Common::UnitMoveType moveType, bool dontRotate, float seekRadius) = 0;
  // Turns the unit to `angle` (radians) for the status it holds under the
  // id (a rotate impact of it). False when no such status is held.
  virtual bool ForceRotate(ID<IStatusControl> statusId, float angle) = 0;
};

// The impacts this peer asked the owner of a unit it does not own to put on
// it, by id, each in the Requested state: the owner's frame puts its own
// copy on every peer's unit, and ends it there; the maker's end of one is
// asked of the owner too. Kept so that either end reaches the impact its
// maker holds.
class RequestedImpacts {
 public:
  void Hold(ID<LogicImpact> id, LogicImpact* impact) { mList.emplace_back(id, impact); }
  // The impact asked under the id, no longer kept; null when none.
  LogicImpact* Take(ID<LogicImpact> id) {
    for (size_t i = 0; i < mList.size(); ++i) {
      if (mList[i].first != id) continue;
      LogicImpact* impact = mList[i].second;
      mList.erase(mList.begin() + std::ptrdiff_t(i));
      return impact;
    }
    return nullptr;
  }
  bool Holds(ID<LogicImpact> id) const {
    for (const auto& [held, impact] : mList) {
      if (held == id) return true;
    }
    return false;
  }
  int32_t Count() const { return int32_t(mList.size()); }
  // Ends every one, in the order they were asked (the unit goes).
  void TerminateAll() {
    std::vector<std::pair<ID<LogicImpact>, LogicImpact*>> list;
    list.swap(mList);
    for (const auto& [id, impact] : list) {
      if (!impact->IsTerminated()) impact->Terminate();
    }
  }

 private:
  std::vector<std::pair<ID<LogicImpact>, LogicImpact*>> mList;
};

// The replicated status half.
class IStatusSet {
 public:
  virtual ~IStatusSet() = default;
  virtual void AddStatus(StatusId id, IStatusControl* status) = 0;
  virtual void RemoveStatus(StatusId id) = 0;
  virtual void Destroy() = 0;
};

// A value peers change with the same argument (a shield's remaining amount).
class IModifyAbleParam {
 public:
  virtual ~IModifyAbleParam() = default;
  virtual void Modify(ID<LogicImpact> impactId, float value) = 0;
};

// The active impacts of one type and caster, walked lazily over the impact
// count when the walk is made.
class ImpactsByCasterRange {
 public:
  class Iterator {
   public:
    Iterator(const ImpactsByCasterRange* range, size_t index) : mRange(range), mIndex(index) { Skip(); }
    LogicImpact* operator*() const { return (*mRange->mImpacts)[mIndex]; }
    Iterator& operator++() {
      ++mIndex;
      Skip();
      return *this;
    }
    bool operator!=(const Iterator& o) const { return mIndex != o.mIndex; }

   private:
    void Skip() {
      while (mIndex < mRange->mCount) {
        const LogicImpact* impact = (*mRange->mImpacts)[mIndex];
        if (impact->IsActive() && impact->Type() == mRange->mType && impact->CasterId() == mRange->mCasterId) break;
        ++mIndex;
      }
    }
    const ImpactsByCasterRange* mRange;
    size_t mIndex;
  };

  ImpactsByCasterRange(const std::vector<LogicImpact*>& impacts, ImpactType type, Common::EntityId casterId)
      : mImpacts(&impacts), mCount(impacts.size()), mType(type), mCasterId(casterId) {}
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, mCount); }

 private:
  const std::vector<LogicImpact*>* mImpacts;
  size_t mCount;
  ImpactType mType;
  Common::EntityId mCasterId;
};

class IUnitLogicSet {
 public:
  virtual ~IUnitLogicSet() = default;
  virtual InteractionRule CanApplyImpact(LogicImpact* impact) = 0;
  // The admitted impact's id, or the invalid id (the impact is then terminated).
  virtual ID<LogicImpact> TryApplyImpact(LogicImpact* impact) = 0;
  virtual bool RemoveImpact(ID<LogicImpact> impactId) = 0;
  virtual StatusId AddStatus(IStatusControl* status) = 0;
  virtual void RemoveStatus(StatusId id, Common::PlayerRole affector) = 0;
  virtual bool HasStatus(const Common::StatusCheckParamsData& statusParams, Common::EntityId casterId) const = 0;
  virtual IStatusControl* GetSharedStatus(int32_t sharedStatusId, Common::EntityId casterId) const = 0;
  virtual IStatusControl* GetStatus(Common::AlgorithmID id, Common::EntityId casterId) const = 0;
  virtual IStatusControl* GetStatus(uint16_t statusNameId) const = 0;
  virtual IStatusControl* GetStatus(StatusId statusId) const = 0;
  virtual bool CanApplyStatus(Common::PlayerRole casterRole, const Common::BaseStatusSData& statusData) = 0;
  virtual void CancelStatus(const Common::StatusCheckParamsData& statusParams, Common::EntityId dispellFromCasterId,
                            StatusId callerStatusId, const std::string& signalName) = 0;
  virtual void CancelAllStatuses(bool excludeAlwaysAlive) = 0;
  virtual void DecreaseStatusStacks(const Common::StatusCheckParamsData& statusParams,
                                    Common::EntityId dispellFromCasterId, StatusId callerStatusId, int32_t count) = 0;
  virtual ImpactsByCasterRange ImpactsByCaster(ImpactType type, Common::EntityId casterId) const = 0;
  // The newest active logic impact of the type on the unit, or none.
  virtual LogicImpact* LastImpactOfType(ImpactType type) const {
    (void)type;
    return nullptr;
  }
  virtual void AddUnitParamsFromProvider(ITrustedUnitParamsProvider& handler) = 0;
  virtual void SetStatusImmunity(ID<LogicImpact> id, const Common::StatusCheckParamsData* immunityParams,
                                 int32_t blockCount) = 0;
  // ILogicImpactSet::ForceMove on a unit this peer does not own: asked of
  // its owner, which moves it for every peer. False where nothing asks.
  virtual bool AskForceMove(ID<LogicImpact> impactId, DeltaTime duration, Geom2d::Vector destination,
                            Common::UnitMoveType moveType, bool dontRotate, float seekRadius) {
    (void)impactId;
    (void)duration;
    (void)destination;
    (void)moveType;
    (void)dontRotate;
    (void)seekRadius;
    return false;
  }
  // ILogicImpactSet::ForceRotate on a unit this peer does not own, asked of
  // its owner. False where nothing asks.
  virtual bool AskForceRotate(StatusId statusId, float angle) {
    (void)statusId;
    (void)angle;
    return false;
  }
};

template <class T>
class IUnitParameterCmttv;
using StatusesSyncContext = LogicSynchronizer::SyncContext<LogicSynchronizer::ByteKey, LogicSynchronizer::IDKey<IStatusControl>>;

// What a trusted unit's parts are built with: in a peer battle each
// TryWrap gives a recording wrapper (a new one per call, its streams
// registered at once, so the order of the calls fixes the stream ids of the
// unit's context); outside peer battles every TryWrap returns its argument.
class IWrappersFactoryTrusted : public virtual Common::IWrappersFactory {
 public:
  using Common::IWrappersFactory::TryWrap;
  // The unit's "Statuses" sub-context; none outside peer battles.
  virtual StatusesSyncContext* GetStatusesContext() = 0;
  virtual IUnitParameterCmttv<float>* TryWrap(IUnitParameterCmttv<float>* unitParameter) = 0;
  virtual ILogicImpactSet* TryWrap(ILogicImpactSet* impactSet) = 0;
  virtual IStatusSet* TryWrap(IStatusSet* statusSet) = 0;
  virtual ITrustedStrategyComponent* TryWrap(ITrustedStrategyComponent* strategyComponent) = 0;
  virtual IModifyAbleParam* TryWrap(IModifyAbleParam* param) = 0;
  virtual IHealthModifier* TryWrap(IHealthModifier* healthModifier) = 0;
  virtual Common::IAbilitySetComponentP2p* TryWrap(Common::IAbilitySetComponentP2p* component) = 0;
};

// The one factory that wraps nothing.
class VoidWrappersFactory final : public IWrappersFactoryTrusted {
 public:
  static VoidWrappersFactory& Instance() {
    static VoidWrappersFactory factory;
    return factory;
  }
  bool IsReadOnly() const { return true; }
  bool IsWorldOwnerInitiated() const { return true; }

  Common::UnitSyncContext* GetContext() override { return nullptr; }
  Common::IUnitShapeComponent* TryWrap(Common::UnitShapeComponent* component) override {
    return component;
  }
  Common::IUnitPositionComponent* TryWrap(Common::IUnitPositionComponent* component) override { return component; }
  Common::IVisualObjectSet* TryWrap(Common::VisualObjectSetComponent* component) override {
    return component;
  }
  Common::IUnitAnimationStateComponent* TryWrap(Common::UnitAnimationStateComponent* component) override {
    return component;
  }
  Common::IUnitInertialStateComponent* TryWrap(Common::UnitInertialStateComponent* component) override {
    return component;
  }
  StatusesSyncContext* GetStatusesContext() override { return nullptr; }
  IUnitParameterCmttv<float>* TryWrap(IUnitParameterCmttv<float>* unitParameter) override { return unitParameter; }
  ILogicImpactSet* TryWrap(ILogicImpactSet* impactSet) override { return impactSet; }
  IStatusSet* TryWrap(IStatusSet* statusSet) override { return statusSet; }
  ITrustedStrategyComponent* TryWrap(ITrustedStrategyComponent* strategyComponent) override {
    return strategyComponent;
  }
  IModifyAbleParam* TryWrap(IModifyAbleParam* param) override { return param; }
  IHealthModifier* TryWrap(IHealthModifier* healthModifier) override { return healthModifier; }
  Common::IAbilitySetComponentP2p* TryWrap(Common::IAbilitySetComponentP2p* component) override { return component; }

 private:
  VoidWrappersFactory() = default;
};

// The name the entity domain's first tests knew it by.
using PassThroughWrappersFactoryTrusted = VoidWrappersFactory;

}  // namespace Shared::Battle::Trusted
