#include "battle/trusted/replication/JudgedWrapperILogicImpactSet.h"

#include "log/Log.h"

namespace Shared::Battle::Trusted {

namespace {

// Read from a frame and never linked here: only its pool takes it back;
// one that came to life is ended as the set would end it.
void GiveBack(LogicImpact* impact) {
  if (impact->State() == LogicImpact::LogicImpactState::Collected) {
    impact->Release();
  } else if (!impact->IsTerminated()) {
    impact->Terminate();
  }
}

// Counts a replay into the set however it ends.
struct Applying {
  explicit Applying(int32_t& count) : Count(count) { ++Count; }
  ~Applying() { --Count; }
  int32_t& Count;
};

}  // namespace

bool ImpactSetReplayGate::TryAddImpact(ID<LogicImpact> impactId, LogicImpact* impact) {
  const bool replay = mArmed;
  mArmed = false;
  return replay ? ReplayAdd(impactId, impact) : OwnAdd(impactId, impact);
}

bool ImpactSetReplayGate::TryRemoveImpact(ID<LogicImpact> impactId) {
  const bool replay = mArmed;
  mArmed = false;
  return replay ? ReplayRemove(impactId) : OwnRemove(impactId);
}

bool ImpactSetReplayGate::OwnAdd(ID<LogicImpact> impactId, LogicImpact* impact) {
  if (impact == nullptr || !impact->CanActivate() || !Asks()) return mInner->TryAddImpact(impactId, impact);
  // The wrapper recorded it as a request: the owner's frame brings the
  // owner's copy to this one, which holds nothing of it until then.
  impact->MarkRequested(impactId);
  mRequested->Hold(impactId, impact);
  return true;
}

bool ImpactSetReplayGate::OwnRemove(ID<LogicImpact> impactId) {
  LogicImpact* mine = mRequested != nullptr ? mRequested->Take(impactId) : nullptr;
  if (mine == nullptr) return mInner->TryRemoveImpact(impactId);
  // Its end is asked of the owner (the wrapper recorded it), and this
  // copy keeps the owner's until the owner's frame takes it off; a peer
  // that came to own the unit, or a rule of a replay being applied, takes
  // it off this copy at once.
  const bool asks = Asks();
  mine->Terminate();
  if (!asks) mInner->TryRemoveImpact(impactId);
  return true;
}

bool ImpactSetReplayGate::ReplayAdd(ID<LogicImpact> impactId, LogicImpact* impact) {
  if (impact == nullptr) return mInner->TryAddImpact(impactId, impact);
  switch (mRule.OnReplay()) {
    case OwnerRule::Replay::Apply: {
      // The owner's frame: its unit as it says, also for a request it took
      // from another peer.
      Applying applying(mApplying);
      return mInner->TryAddImpact(impactId, impact);
    }
    case OwnerRule::Replay::Take:
      if (!mJudge.AdmitsCaster(impact->CasterId())) {
        Log::w("Impact {0} of caster {1} refused from a peer", impactId.ToString(), impact->CasterId().ToString());
        GiveBack(impact);
        return false;
      }
      // Recorded as the owner's, and back here as its own call.
      return mWrapper->TryAddImpact(impactId, impact);
    case OwnerRule::Replay::Drop:
      break;
  }
  GiveBack(impact);
  return false;
}

bool ImpactSetReplayGate::ReplayRemove(ID<LogicImpact> impactId) {
  switch (mRule.OnReplay()) {
    case OwnerRule::Replay::Apply: {
      bool removed = false;
      {
        Applying applying(mApplying);
        removed = mInner->TryRemoveImpact(impactId);
      }
      // The owner ended what this peer asked: so does the impact its maker holds.
      LogicImpact* mine = mRequested != nullptr ? mRequested->Take(impactId) : nullptr;
      if (mine != nullptr) mine->Terminate();
      return removed;
    }
    case OwnerRule::Replay::Take: {
      const LogicImpact* held = mFind ? mFind(impactId) : nullptr;
      // Nothing held under the id: nothing to take off, nothing to judge.
      if (held == nullptr) return false;
      if (!mJudge.AdmitsCaster(held->CasterId())) {
        Log::w("Removal of impact {0} refused from a peer", impactId.ToString());
        return false;
      }
      return mWrapper->TryRemoveImpact(impactId);
    }
    case OwnerRule::Replay::Drop:
      break;
  }
  return false;
}

bool ImpactSetReplayGate::ForceMove(ID<LogicImpact> impactId, DeltaTime duration, Geom2d::Vector destination,
                                    Common::UnitMoveType moveType, bool dontRotate, float seekRadius) {
  const bool replay = mArmed;
  mArmed = false;
  if (!replay) {
    // The wrapper recorded it as a request; nothing moves here.
    if (Asks()) return true;
    return mInner->ForceMove(impactId, duration, destination, moveType, dontRotate, seekRadius);
  }
  if (mRule.OnReplay() != OwnerRule::Replay::Take) return false;
  const LogicImpact* held = mFind ? mFind(impactId) : nullptr;
  if (held == nullptr) return false;
  if (!mJudge.AdmitsCaster(held->CasterId())) {
    Log::w("Move for impact {0} refused from a peer", impactId.ToString());
    return false;
  }
  // Not recorded as such: the position it sets is.
  Applying applying(mApplying);
  return mInner->ForceMove(impactId, duration, destination, moveType, dontRotate, seekRadius);
}

bool ImpactSetReplayGate::ForceRotate(StatusId statusId, float angle) {
  const bool replay = mArmed;
  mArmed = false;
  if (!replay) {
    if (Asks()) return true;
    return mInner->ForceRotate(statusId, angle);
  }
  if (mRule.OnReplay() != OwnerRule::Replay::Take) return false;
  const std::optional<Common::EntityId> affector = mFindStatus ? mFindStatus(statusId) : std::nullopt;
  if (!affector.has_value()) return false;
  if (!mJudge.AdmitsCaster(*affector)) {
    Log::w("Turn for status {0} refused from a peer", statusId.ToString());
    return false;
  }
  Applying applying(mApplying);
  return mInner->ForceRotate(statusId, angle);
}

}  // namespace Shared::Battle::Trusted
