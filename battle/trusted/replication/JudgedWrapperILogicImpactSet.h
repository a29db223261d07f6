#pragma once

// The impact set's recording wrapper of a peer world's unit, with the
// replays of received calls judged: an impact put on the unit, or taken off
// it, passes only when the frame's sender may act for the impact's caster
// (PeerReplayJudge). A refused impact goes back to its pool unread by the
// set. Recording and local calls are the generated wrapper's, unchanged,
// and so are the streams.

#include <functional>

#include "battle/trusted/entities/LogicImpact.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/replication/PeerReplayJudge.h"
#include "generated/wrappers/WrapperILogicImpactSet.h"

namespace Shared::Battle::Trusted {

// Sits between the wrapper and the set. The wrapper's Receive arms it for
// the one inner call a replay makes; the call disarms it on entry, so that
// what the set then calls through the wrapper itself (removals the rules
// ask for) runs as this peer's own.
class ImpactSetReplayGate final : public ILogicImpactSet {
 public:
  // `find` gives the set's impact of an id (null when none), to judge a
  // removal by the impact's caster.
  using ImpactLookup = std::function<const LogicImpact*(ID<LogicImpact>)>;

  ImpactSetReplayGate(ILogicImpactSet* inner, PeerReplayJudge judge, ImpactLookup find)
      : mInner(inner), mJudge(judge), mFind(std::move(find)) {}

  bool TryAddImpact(ID<LogicImpact> impactId, LogicImpact* impact) override;
  bool TryRemoveImpact(ID<LogicImpact> impactId) override;

  void Arm(bool armed) { mArmed = armed; }

 private:
  ILogicImpactSet* const mInner;
  const PeerReplayJudge mJudge;
  const ImpactLookup mFind;
  bool mArmed = false;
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
                         ILogicImpactSet* core, PeerReplayJudge judge, ImpactSetReplayGate::ImpactLookup find)
      : Detail::ImpactSetReplayGateHolder{ImpactSetReplayGate(core, judge, std::move(find))},
        Trusted::WrapperILogicImpactSet(context, &mGate) {}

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
