#pragma once

// The trusted world's side of a unit's wrapping for peer battles: the
// factory that wraps one unit's trusted parts in recording wrappers (in the
// unit's context, the strategy behind an ownership gate), and that gate.
// The recording wrappers of the trusted units and of the world's event
// manager and message transport are written by the build from
// TrustedWrappers.wrappers.

#include <functional>
#include <string>
#include <utility>

#include "battle/common/replication/SyncWrappersFactory.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/replication/JudgedWrapperILogicImpactSet.h"
#include "battle/trusted/replication/OwnerGatedWrappers.h"
#include "battle/trusted/replication/PeerReplayJudge.h"
#include "battle/trusted/replication/WrapperIHealthModifier.h"
#include "battle/trusted/replication/WrapperIStatusSet.h"
#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/units/UnitParameter.h"
// Written by the build from replication/TrustedWrappers.wrappers.
#include "generated/wrappers/WrapperIEventManager.h"
#include "generated/wrappers/WrapperILogicImpactSet.h"
#include "generated/wrappers/WrapperIMessageTransport.h"
#include "generated/wrappers/WrapperIModifyAbleParam.h"
#include "generated/wrappers/WrapperIStatusControl.h"
#include "generated/wrappers/WrapperIUnitImpl.h"
#include "generated/wrappers/WrapperIUnitParameterCmttv.h"

namespace Shared::Battle::Trusted {

// A unit's strategy seen through its ownership: on a peer that does not own
// the unit the strategy neither ticks nor issues commands (the unit's
// behaviour reaches that peer through what the owner records); everything
// else passes. The predicate is asked on every call, so a move of the
// role's ownership takes effect at the next tick. Records nothing.
class ITrustedStrategyComponentWrapper final : public ITrustedStrategyComponent {
 public:
  // `isReadOnly` must be given.
  ITrustedStrategyComponentWrapper(ITrustedStrategyComponent* core, std::function<bool()> isReadOnly)
      : mIsReadOnly(std::move(isReadOnly)), mCore(core) {}

  void OnNewTick(IServerWorld& world) override {
    if (!mIsReadOnly()) mCore->OnNewTick(world);
  }
  void ProcessStep(IServerWorld& world, CommandWriter& commandSet) override {
    if (!mIsReadOnly()) mCore->ProcessStep(world, commandSet);
  }
  void SetBaseStrategy(Strategy* strategy) override { mCore->SetBaseStrategy(strategy); }
  void PushImpactStrategy(Strategy* strategy, ID<LogicImpact> impactId) override {
    mCore->PushImpactStrategy(strategy, impactId);
  }
  void SendCommand(const std::string& cmd) override { mCore->SendCommand(cmd); }
  bool Paused() const override { return mCore->Paused(); }
  void SetPaused(bool paused) override { mCore->SetPaused(paused); }
  bool Enabled() const override { return mCore->Enabled(); }
  void SetEnabled(bool enabled) override { mCore->SetEnabled(enabled); }

 private:
  const std::function<bool()> mIsReadOnly;
  ITrustedStrategyComponent* const mCore;
};

// Wraps one unit of a peer battle. Its constructor adds the unit's
// "Statuses" sub-context (key 1) before any trusted part is wrapped. Every
// TryWrap builds a new wrapper (the caller keeps it and ends it with the
// part it wraps); the unit's context numbers their streams in call order.
// Only the strategy gate, the statuses, the shield holder, the health
// modifier and the judged impact set get the ownership predicate. With a
// judge, the status set replays only the calls the frame's sender may make
// for the unit; the impact set, the health modifier, the shields and the
// statuses' stacks and lifetimes only their owner's changes, which take
// the other peers' as requests.
class SyncWrappersFactoryTrusted final : public SyncWrappersFactory, public IWrappersFactoryTrusted {
 public:
  SyncWrappersFactoryTrusted(Common::UnitSyncContext* syncContext, ReadOnlyPredicate isReadOnly,
                             PeerReplayJudge judge = {})
      : SyncWrappersFactory(syncContext, std::move(isReadOnly)),
        mJudge(judge),
        mStatusesSyncContext(
            syncContext->NewSubContext<LogicSynchronizer::IDKey<IStatusControl>>(LogicSynchronizer::ByteKey(1), "Statuses")) {}

  using IWrappersFactoryTrusted::TryWrap;
  using SyncWrappersFactory::TryWrap;

  StatusesSyncContext* GetStatusesContext() override { return mStatusesSyncContext; }
  IUnitParameterCmttv<float>* TryWrap(IUnitParameterCmttv<float>* unitParameter) override {
    return new WrapperIUnitParameterCmttv(mSyncContext, unitParameter);
  }
  ILogicImpactSet* TryWrap(ILogicImpactSet* impactSet) override {
    if (!mJudge.Judges()) return new WrapperILogicImpactSet(mSyncContext, impactSet);
    // Removals are judged by the caster of the impact the unit's set holds;
    // what this peer asks of the owner is kept in the set's record.
    auto* set = dynamic_cast<LogicSet*>(impactSet);
    ImpactSetReplayGate::ImpactLookup find;
    ImpactSetReplayGate::StatusLookup findStatus;
    if (set != nullptr) {
      find = [set](ID<LogicImpact> id) -> const LogicImpact* { return set->FindImpact(id); };
      // A turn is judged by the affector of the status it is asked for.
      findStatus = [set](StatusId id) -> std::optional<Common::EntityId> {
        const IStatusControl* status = set->GetStatus(id);
        if (status == nullptr) return std::nullopt;
        return status->AffectorId();
      };
    }
    return new Judged::WrapperILogicImpactSet(mSyncContext, impactSet, OwnerRule(mIsReadOnly, mJudge), mJudge,
                                              std::move(find), set != nullptr ? &set->Requested() : nullptr,
                                              std::move(findStatus));
  }
  IStatusSet* TryWrap(IStatusSet* statusSet) override {
    return new WrapperIStatusSet(mStatusesSyncContext, statusSet, mIsReadOnly, mJudge);
  }
  ITrustedStrategyComponent* TryWrap(ITrustedStrategyComponent* strategyComponent) override {
    return new ITrustedStrategyComponentWrapper(strategyComponent, mIsReadOnly);
  }
  IModifyAbleParam* TryWrap(IModifyAbleParam* param) override {
    return new OwnerGated::WrapperIModifyAbleParam(mSyncContext, param, OwnerRule(mIsReadOnly, mJudge));
  }
  IHealthModifier* TryWrap(IHealthModifier* healthModifier) override {
    return new WrapperIHealthModifier(mSyncContext, healthModifier, mIsReadOnly, mJudge);
  }
  Common::IAbilitySetComponentP2p* TryWrap(Common::IAbilitySetComponentP2p* component) override {
    return SyncWrappersFactory::TryWrap(component);
  }

 private:
  const PeerReplayJudge mJudge;
  StatusesSyncContext* const mStatusesSyncContext;
};

}  // namespace Shared::Battle::Trusted
