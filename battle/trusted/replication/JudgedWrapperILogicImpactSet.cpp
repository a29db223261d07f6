#include "battle/trusted/replication/JudgedWrapperILogicImpactSet.h"

#include "log/Log.h"

namespace Shared::Battle::Trusted {

bool ImpactSetReplayGate::TryAddImpact(ID<LogicImpact> impactId, LogicImpact* impact) {
  const bool replay = mArmed;
  mArmed = false;
  if (replay && impact != nullptr && !mJudge.AdmitsCaster(impact->CasterId())) {
    Log::w("Impact {0} of caster {1} refused from a peer", impactId.ToString(), impact->CasterId().ToString());
    // Read from the frame and never linked here: only its pool takes it
    // back; one that came to life is ended as the set would end it.
    if (impact->State() == LogicImpact::LogicImpactState::Collected) {
      impact->Release();
    } else if (!impact->IsTerminated()) {
      impact->Terminate();
    }
    return false;
  }
  return mInner->TryAddImpact(impactId, impact);
}

bool ImpactSetReplayGate::TryRemoveImpact(ID<LogicImpact> impactId) {
  const bool replay = mArmed;
  mArmed = false;
  if (replay) {
    const LogicImpact* held = mFind ? mFind(impactId) : nullptr;
    // Nothing held under the id: nothing to take off, nothing to judge.
    if (held != nullptr && !mJudge.AdmitsCaster(held->CasterId())) {
      Log::w("Removal of impact {0} refused from a peer", impactId.ToString());
      return false;
    }
  }
  return mInner->TryRemoveImpact(impactId);
}

}  // namespace Shared::Battle::Trusted
