#pragma once

// A unit's logic-impact set: impacts admitted under the unit's interaction
// rules and kept in order of application, the suppressions between them,
// the statuses on the unit, the status immunities, and every modifiable
// parameter of the unit, told of each removal and suppression in list
// order. Ids start at this peer's role index and step by the player count,
// so ids made on different peers never collide.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/entities/Components.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/units/ProtectionHolders.h"
#include "core/collections/HashDictionary.h"
#include "core/pools/Lists.h"

namespace Shared::Battle::Trusted {

class IServerWorld;
class IUnitImpl;

class LogicSet final : public Common::BaseComponent<IUnitImpl>,
                       public IUnitLogicSet,
                       public ILogicImpactSet,
                       public IStatusSet {
 public:
  LogicSet() = default;
  // Throws InvalidOperationException "Invalid trusted logic role " when
  // this peer's role is not in the topology.
  static LogicSet* Construct(IUnitImpl* owner, IServerWorld* world, IWrappersFactoryTrusted& wrappersFactory);
  void Init(IUnitImpl* owner, IServerWorld* world, IWrappersFactoryTrusted& wrappersFactory);

  // IUnitLogicSet
  InteractionRule CanApplyImpact(LogicImpact* impact) override;
  ID<LogicImpact> TryApplyImpact(LogicImpact* impact) override;
  bool RemoveImpact(ID<LogicImpact> impactId) override;
  StatusId AddStatus(IStatusControl* status) override;
  void RemoveStatus(StatusId id, Common::PlayerRole affector) override;
  bool HasStatus(const Common::StatusCheckParamsData& statusParams, Common::EntityId casterId) const override;
  IStatusControl* GetSharedStatus(int32_t sharedStatusId, Common::EntityId casterId) const override;
  IStatusControl* GetStatus(Common::AlgorithmID id, Common::EntityId casterId) const override;
  IStatusControl* GetStatus(uint16_t statusNameId) const override;
  IStatusControl* GetStatus(StatusId statusId) const override;
  bool CanApplyStatus(Common::PlayerRole casterRole, const Common::BaseStatusSData& statusData) override;
  void CancelStatus(const Common::StatusCheckParamsData& statusParams, Common::EntityId dispellFromCasterId,
                    StatusId callerStatusId, const std::string& signalName) override;
  void CancelAllStatuses(bool excludeAlwaysAlive) override;
  void DecreaseStatusStacks(const Common::StatusCheckParamsData& statusParams, Common::EntityId dispellFromCasterId,
                            StatusId callerStatusId, int32_t count) override;
  ImpactsByCasterRange ImpactsByCaster(ImpactType type, Common::EntityId casterId) const override {
    return ImpactsByCasterRange(mImpacts, type, casterId);
  }
  LogicImpact* LastImpactOfType(ImpactType type) const override;
  void AddUnitParamsFromProvider(ITrustedUnitParamsProvider& handler) override;
  void SetStatusImmunity(ID<LogicImpact> id, const Common::StatusCheckParamsData* immunityParams,
                         int32_t blockCount) override;
  bool AskForceMove(ID<LogicImpact> impactId, DeltaTime duration, Geom2d::Vector destination,
                    Common::UnitMoveType moveType, bool dontRotate, float seekRadius) override;
  bool AskForceRotate(StatusId statusId, float angle) override;

  // ILogicImpactSet
  bool TryAddImpact(ID<LogicImpact> impactId, LogicImpact* impact) override;
  bool TryRemoveImpact(ID<LogicImpact> impactId) override;
  // Also false for a move longer than a tick, a destination or radius that
  // is not finite, a radius past MAX_FORCE_MOVE_SEEK_RADIUS, or a move past
  // the impact's AskedMoveBound (logged once per impact).
  bool ForceMove(ID<LogicImpact> impactId, DeltaTime duration, Geom2d::Vector destination,
                 Common::UnitMoveType moveType, bool dontRotate, float seekRadius) override;
  // As far as a finished jump or knockback looks for a passable point.
  static constexpr float MAX_FORCE_MOVE_SEEK_RADIUS = 1.0f;
  // Also false for an angle that is not finite.
  bool ForceRotate(StatusId statusId, float angle) override;
  // The type of the movement impact a move of this kind is made for.
  static ImpactType MoveImpactType(Common::UnitMoveType moveType);
  // Whether a move of this kind is taken for a held impact of the type.
  static bool MovesFor(ImpactType held, Common::UnitMoveType moveType);

  // IStatusSet
  void AddStatus(StatusId id, IStatusControl* status) override { mStatuses.Set(id, status); }
  void RemoveStatus(StatusId id) override { mStatuses.Remove(id); }
  void Destroy() override {}

  // The two id sources.
  ID<LogicImpact> GenNewImpactId();
  StatusId GenNewStatusId();

  // Restarts the effects of every status (the unit came back).
  void Revive();
  // The unit goes: every impact leaves every parameter and is terminated,
  // and so is every one asked of the unit's owner.
  void RemoveAllImpacts();
  static bool IsReplicatedType(ImpactType type);
  bool IsSuppressed(ID<LogicImpact> impactId) const;
  bool HasImpact(ID<LogicImpact> impactId) const { return IndexOf(impactId) >= 0; }
  // The held impact of that id; null when none.
  LogicImpact* FindImpact(ID<LogicImpact> impactId) const {
    const int32_t index = IndexOf(impactId);
    return index < 0 ? nullptr : mImpacts[static_cast<size_t>(index)];
  }
  int32_t ImpactsCount() const { return static_cast<int32_t>(mImpacts.size()); }
  // What this peer asked of the unit's owner (peer battles only).
  RequestedImpacts& Requested() { return mRequested; }
  const RequestedImpacts& Requested() const { return mRequested; }
  int32_t StatusesCount() const { return mStatuses.Count(); }
  const UnitParameterList& UnitParameters() const { return mUnitParameters; }
  const UnitRulesTable& Rules() const { return mRules; }
  StatusImmunityHolder* ImmunityHolder() const { return mStatusImmunityHolder; }

  // RemoveImpact for an impact of the unit's shields (`shields`, at
  // `index` among the set's parameters): when the impact pushed into them
  // alone, their removal is called directly in place of the walk.
  bool RemoveShieldImpact(ID<LogicImpact> impactId, ShieldList& shields, uint32_t index);

  void DeInit() override;

 private:
  // What a centred force held for another peer, of `speed` units a second,
  // moves the unit in a tick from where it is, the centre as the asker
  // named it.
  Geom2d::Vector CentredMove(const ForceFieldShape& field, float speed, Geom2d::Vector centre, DeltaTime tick);
  // Each held impact (in list order) keeps a mask of the parameters below
  // index 64 it pushed into; removals and suppressions reach only those,
  // the parameters that cannot report pushes, and every one from 64 on.
  static constexpr uint32_t MASKED_PARAMETERS = 64;
  class PushWatcher final : public IParameterWatcher {
   public:
    explicit PushWatcher(LogicSet& set) : mSet(set) {}
    void Pushed(ID<LogicImpact> impactId, uint32_t index) override {
      // The innermost activation is the usual pusher: its bit without a call.
      auto& activating = mSet.mActivating;
      if (index < MASKED_PARAMETERS && !activating.empty() && activating.back().first == impactId) {
        activating.back().second |= uint64_t(1) << index;
        return;
      }
      mSet.OnPushed(impactId, index);
    }

   private:
    LogicSet& mSet;
  };
  void OnPushed(ID<LogicImpact> impactId, uint32_t index);
  // An admission that a rule makes remove, suppress or refuse.
  [[gnu::noinline]] bool AdmitUnderRules(ID<LogicImpact> impactId, LogicImpact* impact,
                                         const UnitRulesTable::Admission& admission);
  // The admitted impact's activation and its place in the lists.
  [[gnu::always_inline]] inline bool ActivateAndHold(ID<LogicImpact> impactId, LogicImpact* impact);
  // The pushes of the held impact so far.
  uint64_t PushedMask(ID<LogicImpact> impactId) const;
  // Remove (or Suppress) in list order on every parameter the impact may
  // hold an entry in, its mask read afresh at each step as a full
  // walk over every parameter would see it.
  void ForEachTouched(ID<LogicImpact> impactId, bool remove, bool suppressed) {
    ForEachTouched(impactId, PushedMask(impactId), remove, suppressed);
  }
  // The same, the impact's current mask already known.
  void ForEachTouched(ID<LogicImpact> impactId, uint64_t mask, bool remove, bool suppressed);
  // The walk from parameter i on, the masks last seen at `epoch`.
  [[gnu::noinline]] void ForEachTouchedFrom(ID<LogicImpact> impactId, size_t i, uint32_t epoch, uint64_t mask,
                                            bool remove, bool suppressed);
  void Visit(ID<LogicImpact> impactId, size_t i, bool remove, bool suppressed);
  // A removal's steps after its parameters' visits.
  bool FinishRemoval(ID<LogicImpact> impactId, int32_t index, uint32_t epoch);

  int32_t IndexOf(ID<LogicImpact> impactId) const;
  void Refuse(LogicImpact* impact);
  void SuppressInParameters(ID<LogicImpact> impactId, bool suppressed);
  void SuppressBy(ID<LogicImpact> impactId, ID<LogicImpact> suppressor);
  bool PassesFilter(const IStatusControl& status, const Common::StatusCheckParamsData& params,
                    Common::EntityId casterId) const;
  bool CanBeDispelled(const IStatusControl& status, const Common::StatusCheckParamsData& params,
                      Common::EntityId fromCasterId) const;
  // The statuses passing the dispel filter, other than the caller; null
  // when none does (the pooled list is taken only then).
  Shared::List<IStatusControl*>* CollectDispellable(const Common::StatusCheckParamsData& params,
                                                    Common::EntityId fromCasterId, StatusId callerStatusId);
  Common::PlayerRole OwnerRole() const;

  int32_t mIdForNextLogicImpact = 0;
  int32_t mIdForNextStatus = 0;
  int32_t mIdStep = 1;
  UnitRulesTable mRules;
  IServerWorld* mWorld = nullptr;
  StatusImmunityHolder* mStatusImmunityHolder = nullptr;
  ILogicImpactSet* mSelfWrapperImpact = nullptr;
  IStatusSet* mSelfWrapperStatus = nullptr;
  HashDictionary<StatusId, IStatusControl*> mStatuses;
  std::vector<LogicImpact*> mImpacts;
  // Beside mImpacts, index for index: what the walks read of each held
  // impact (fixed while it is held) and its pushes, without a visit to
  // the impact itself.
  struct Held {
    ID<LogicImpact> id;
    ImpactType type;
    uint64_t pushed;
  };
  std::vector<Held> mHeld;
  // The impacts being activated (nested when one activation admits
  // another), with their pushes so far.
  std::vector<std::pair<ID<LogicImpact>, uint64_t>> mActivating;
  uint64_t mUnwatched = 0;
  // Moves on with every change of the held impacts or their masks.
  uint32_t mMasksEpoch = 0;
  PushWatcher mWatcher{*this};
  HashDictionary<ID<LogicImpact>, std::vector<ID<LogicImpact>>> mSuppressors;
  UnitParameterList mUnitParameters;
  RequestedImpacts mRequested;
};

}  // namespace Shared::Battle::Trusted
