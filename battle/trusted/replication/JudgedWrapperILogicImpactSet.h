#pragma once

// The impact set's recording wrapper of a peer world's unit. Its impacts
// are the unit's owner's: on the owner they are put on and taken off at
// once; another peer only asks (the call is recorded, its copy unchanged),
// keeping what it asked in the set's record of requested impacts, and the
// owner takes the request as its own call, recorded for every peer, the
// asker too. So every peer holds the unit's impacts (and the parameters
// they push) in the order the owner changed them, and either end of an
// asked impact reaches the one its maker holds: the owner's removal ends
// it on the asker, the maker's end is asked of the owner. The moves of a
// movement impact asked so (a dash, knockback, pull or blink) are asked of
// the owner in the same way, and so are the turns a rotate impact of a
// status the owner holds asks.
//
// Replays are judged: the owner's frame changes its unit as it says; a
// request passes only when its sender may act for the impact's caster
// (PeerReplayJudge), and a peer that does not own the unit leaves another
// peer's request alone. A refused impact goes back to its pool unread by
// the set. Recording is the generated wrapper's, unchanged, and so are the
// streams.

#include <functional>
#include <optional>

#include "battle/trusted/entities/LogicImpact.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/replication/OwnerGatedWrappers.h"
#include "battle/trusted/replication/PeerReplayJudge.h"
#include "generated/wrappers/WrapperILogicImpactSet.h"

namespace Shared::Battle::Trusted {

// Sits between the wrapper and the set. The wrapper's Receive arms it for
// the one inner call a replay makes; the call disarms it on entry, so that
// what the set then calls through the wrapper itself (removals the rules
// ask for) runs as this peer's own, and is made here as every peer makes
// it while it applies the same frame.
class ImpactSetReplayGate final : public ILogicImpactSet {
 public:
  // `find` gives the set's impact of an id (null when none), to judge a
  // removal by the impact's caster. `requested` is the set's record of
  // what this peer asked of the owner; without one every call is made here.
  using ImpactLookup = std::function<const LogicImpact*(ID<LogicImpact>)>;
  // The affector of the set's status of an id; nothing when none is held.
  using StatusLookup = std::function<std::optional<Common::EntityId>(StatusId)>;

  ImpactSetReplayGate(ILogicImpactSet* inner, OwnerRule rule, PeerReplayJudge judge, ImpactLookup find,
                      RequestedImpacts* requested, StatusLookup findStatus = {})
      : mInner(inner), mRule(std::move(rule)), mJudge(judge), mFind(std::move(find)),
        mFindStatus(std::move(findStatus)), mRequested(requested) {}

  bool TryAddImpact(ID<LogicImpact> impactId, LogicImpact* impact) override;
  bool TryRemoveImpact(ID<LogicImpact> impactId) override;
  // Another peer's forced move is taken by the owner alone, and only for a
  // movement impact of a caster its sender may act for; the owner's move
  // reaches every peer as the position it records (its own moves never
  // come here recorded).
  bool ForceMove(ID<LogicImpact> impactId, DeltaTime duration, Geom2d::Vector destination,
                 Common::UnitMoveType moveType, bool dontRotate, float seekRadius) override;
  // Another peer's turn of the unit likewise, for a status the owner holds
  // of an affector its sender may act for; it reaches every peer as the
  // direction the owner records.
  bool ForceRotate(StatusId statusId, float angle) override;

  // The wrapper a taken call goes through; set once it is built.
  void SetWrapper(ILogicImpactSet* wrapper) { mWrapper = wrapper; }
  void Arm(bool armed) { mArmed = armed; }

 private:
  bool OwnAdd(ID<LogicImpact> impactId, LogicImpact* impact);
  bool OwnRemove(ID<LogicImpact> impactId);
  bool ReplayAdd(ID<LogicImpact> impactId, LogicImpact* impact);
  bool ReplayRemove(ID<LogicImpact> impactId);
  // Whether this peer's own calls only ask: it does not own the unit, and
  // no replay into the set is being applied.
  bool Asks() const { return mRequested != nullptr && mApplying == 0 && !mRule.AppliesOwnCall(); }

  ILogicImpactSet* const mInner;
  ILogicImpactSet* mWrapper = nullptr;
  const OwnerRule mRule;
  const PeerReplayJudge mJudge;
  const ImpactLookup mFind;
  const StatusLookup mFindStatus;
  RequestedImpacts* const mRequested;
  bool mArmed = false;
  // Replays being applied into the set (nested when its rules call back).
  int32_t mApplying = 0;
};

namespace Detail {
// Built before the wrapper that calls it.
struct ImpactSetReplayGateHolder {
  ImpactSetReplayGate mGate;
};
}  // namespace Detail

// Named as the wrapper it extends, so that its streams carry that name.
namespace Judged {

class WrapperILogicImpactSet final : private Detail::ImpactSetReplayGateHolder, public Trusted::WrapperILogicImpactSet {
 public:
  WrapperILogicImpactSet(LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::IDEntityKey>* context,
                         ILogicImpactSet* core, OwnerRule rule, PeerReplayJudge judge,
                         ImpactSetReplayGate::ImpactLookup find, RequestedImpacts* requested,
                         ImpactSetReplayGate::StatusLookup findStatus = {})
      : Detail::ImpactSetReplayGateHolder{ImpactSetReplayGate(core, std::move(rule), judge, std::move(find),
                                                              requested, std::move(findStatus))},
        Trusted::WrapperILogicImpactSet(context, &mGate) {
    mGate.SetWrapper(this);
  }

  bool Receive(LogicSynchronizer::StreamId streamId, LogicSynchronizer::BufferDataReader& reader) override {
    struct Disarm {
      ImpactSetReplayGate& gate;
      ~Disarm() { gate.Arm(false); }
    } disarm{mGate};
    mGate.Arm(true);
    return Trusted::WrapperILogicImpactSet::Receive(streamId, reader);
  }
};

}  // namespace Judged

}  // namespace Shared::Battle::Trusted
