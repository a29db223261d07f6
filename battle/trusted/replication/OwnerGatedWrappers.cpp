/*
 * Decides for each shield or status change whether it enters the core, goes back through the
 * recording wrapper, or stops here. Receive arms the gate, and the gated method reads and clears
 * that flag before it asks the OwnerRule. A taken replay passes the gate twice: first armed, then
 * unarmed as an own call from the wrapper.
 */
#include "battle/trusted/replication/OwnerGatedWrappers.h"

namespace Shared::Battle::Trusted {

namespace {

// Disarms the gate however the replay ends.
template <class TGate>
struct ReplayArming {
  explicit ReplayArming(TGate& gate) : Gate(gate) { Gate.Arm(true); }
  // A frame that replays no gated call leaves the flag set; without this reset the next own call
  // would pass for a replay.
  ~ReplayArming() { Gate.Arm(false); }
  TGate& Gate;
};

}  // namespace

void ShieldOwnerGate::Modify(ID<LogicImpact> impactId, float value) {
  const bool replay = mArmed;
  // Cleared before any call goes out, since the Take branch re-enters this method through mWrapper
  // and would otherwise be taken again.
  mArmed = false;
  if (!replay) {
    if (mRule.AppliesOwnCall()) mInner->Modify(impactId, value);
    return;
  }
  switch (mRule.OnReplay()) {
    case OwnerRule::Replay::Apply:
      mInner->Modify(impactId, value);
      break;
    case OwnerRule::Replay::Take:
      // Recorded as the owner's, and back here as its own call.
      mWrapper->Modify(impactId, value);
      break;
    case OwnerRule::Replay::Drop:
      break;
  }
}

void StatusOwnerGate::Prolongate() {
  if (!Disarm()) {
    if (mRule.AppliesOwnCall()) mInner->Prolongate();
    return;
  }
  switch (mRule.OnReplay()) {
    case OwnerRule::Replay::Apply:
      mInner->Prolongate();
      break;
    case OwnerRule::Replay::Take:
      mWrapper->Prolongate();
      break;
    case OwnerRule::Replay::Drop:
      break;
  }
}

void StatusOwnerGate::DecreaseStackCount(int32_t count) {
  if (!Disarm()) {
    if (mRule.AppliesOwnCall()) mInner->DecreaseStackCount(count);
    return;
  }
  switch (mRule.OnReplay()) {
    case OwnerRule::Replay::Apply:
      mInner->DecreaseStackCount(count);
      break;
    case OwnerRule::Replay::Take:
      // On the owner, a peer's request with count 2 re-enters unarmed and reaches mInner once,
      // with 2.
      mWrapper->DecreaseStackCount(count);
      break;
    case OwnerRule::Replay::Drop:
      break;
  }
}

namespace OwnerGated {

bool WrapperIModifyAbleParam::Receive(LogicSynchronizer::StreamId streamId,
                                      LogicSynchronizer::BufferDataReader& reader) {
  // Must outlive the base Receive, which makes the replayed call.
  ReplayArming<ShieldOwnerGate> arming(mGate);
  return Trusted::WrapperIModifyAbleParam::Receive(streamId, reader);
}

bool WrapperIStatusControl::Receive(LogicSynchronizer::StreamId streamId, LogicSynchronizer::BufferDataReader& reader) {
  ReplayArming<StatusOwnerGate> arming(mGate);
  return Trusted::WrapperIStatusControl::Receive(streamId, reader);
}

}  // namespace OwnerGated

}  // namespace Shared::Battle::Trusted
