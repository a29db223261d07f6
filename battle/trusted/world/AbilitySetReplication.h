#pragma once

// The ability sets of heroes as their owners have them, on every peer.
// Every peer replays a hero's casts, but the hero's cooldowns, charges and
// clips run on the clock of the peer that owns it: a copy on another peer,
// whose clock runs ahead of the frames it replays by its interpolation
// buffer, would end a cooldown before its owner does and replay the
// casts' effects on the set at other ticks. So the send step writes, for
// each owned hero whose set's full state changed since the last frame,
// that full state (after the tick, before the sync check's record), and a
// peer replaying the frame takes it: its copy of a hero it does not own
// is then the owner's as of that frame. Copies do not tick on their own
// (TrustedAbilitySetComponent::Tick); whatever else changes a copy between
// two frames of its owner is put back to the owner's last state before the
// owner's next frame is applied. Only heroes replicate their set; a unit's
// owner is judged by the ownership rules of the peer that applies the frame.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "battle/common/sync/SyncContext.h"
#include "battle/common/sync/Wrapper.h"
#include "battle/trusted/world/WorldServiceWrappers.h"

namespace Shared::Battle::Common {
class AbilitySetComponent;
}

namespace Shared::Battle::Trusted {

class TrustedLogic;
class IUnitImpl;

class WrapperIAbilitySetStates final : public LogicSynchronizer::Wrapper<LogicSynchronizer::VoidKey>,
                                       public LogicSynchronizer::ILogicStream {
 public:
  WrapperIAbilitySetStates(TrustedLogic& world,
                           LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::VoidKey>* context,
                           SenderRoleProvider sender);

  // The send step: the full states of the owned heroes' sets that changed.
  void Record();
  // Before a frame of `sender` is applied: the copies of the heroes it owns
  // as it last sent them.
  void Restore(PlayerRole sender);
  bool Receive(LogicSynchronizer::StreamId streamId, LogicSynchronizer::BufferDataReader& reader) override;

  // The replicated set of a unit: a hero's ability set; null for others.
  static Common::AbilitySetComponent* ReplicatedSet(IUnitImpl& unit);
  // The set's full state as its writer puts it.
  static std::vector<uint8_t> StateOf(Common::AbilitySetComponent& set);

 private:
  // False (with a line) when the bytes are no state of a set.
  static bool Apply(Common::AbilitySetComponent& set, const std::vector<uint8_t>& state, int32_t unitId);

  TrustedLogic& mWorld;
  const SenderRoleProvider mSender;
  LogicSynchronizer::StreamId mStates_Stream;
  // By unit id: for the heroes this peer owns, what its frames carried
  // last; for the others, what their owners sent last.
  std::map<int32_t, std::vector<uint8_t>> mSent;
  std::map<int32_t, std::vector<uint8_t>> mReceived;
};

}  // namespace Shared::Battle::Trusted
