#pragma once

// A peer battle's unit's health, changed by its owner alone. The owner's
// calls are recorded and applied, as every recording wrapper does. A peer
// that does not own the unit (a hero striking a creep of God's, a healer
// mending an ally) applies nothing to its copy: its change of health is
// recorded as a request that the owner takes as its own call when the
// frame reaches it, so that the change comes back to every peer, the
// striker too, in the owner's frame. Every peer thus replays the unit's
// health in the order its owner changed it, and the state the owner
// records at a tick is the state each other peer holds once it has
// replayed that tick. A striker's hit goes to the owner whole, before
// shields, with the striker's lethal-damage event of it: the owner breaks
// the unit's shields and takes its health as its own changes, and the
// hit's lethal-damage or killing event it raises names the striker (kill
// statistics count the striker's kills). Corrections (a kill, the clumps) and revivals are
// recorded by the owner alone; another peer makes its own on its copy
// unrecorded, so that the copy never holds a health out of its bounds
// between the owner's records (they come to what those records make,
// which then change nothing).
//
// Written by hand: the streams are those of the declaration tables'
// interface, in its member order (ChangeHp, ClumpDmg, ClumpHeal, Kill,
// Revive, RequestDamage), but what a replay does depends on who sent it.

#include <functional>

#include "battle/common/sync/Wrapper.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/replication/PeerReplayJudge.h"

namespace Shared::Battle::Trusted {

class WrapperIHealthModifier final : public LogicSynchronizer::Wrapper<LogicSynchronizer::IDEntityKey>,
                                     public IHealthModifier,
                                     public LogicSynchronizer::ILogicStream {
 public:
  // `isReadOnly`: true on a peer that does not own the unit (none: every
  // peer owns it). `judge` tells whether the sender of a replayed call owns
  // the unit; without one every replayed call counts as the owner's.
  WrapperIHealthModifier(LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::IDEntityKey>* context,
                         IHealthModifier* core, ReadOnlyPredicate isReadOnly = {}, PeerReplayJudge judge = {});

  void ChangeHp(const CausePtr& cause, int32_t hpDelta, int32_t generation) override;
  void ClumpHeal(int64_t hpClump, int32_t generation) override;
  void ClumpDmg(int64_t hpClump, int32_t generation) override;
  void Kill(int32_t generation) override;
  void Revive(int32_t startHealth, int32_t generation) override;
  // Only ever a request: recorded, and made by the owner alone.
  void RequestDamage(const CausePtr& cause, int32_t damage, int32_t generation, Events::LogicEvent* credit) override;

  // The owner's calls go into the core; a request reaching the owner
  // becomes its own ChangeHp; another peer drops the requests.
  bool Receive(LogicSynchronizer::StreamId streamId, LogicSynchronizer::BufferDataReader& reader) override;

 private:
  // Whether a replayed call is the owner's (the sender owns the unit).
  bool FromOwner() const;

  IHealthModifier* const mCore;
  const PeerReplayJudge mJudge;
  LogicSynchronizer::StreamId mChangeHp_chg_Stream;
  LogicSynchronizer::StreamId mClumpDmg_hg_Stream;
  LogicSynchronizer::StreamId mClumpHeal_hg_Stream;
  LogicSynchronizer::StreamId mKill_g_Stream;
  LogicSynchronizer::StreamId mRevive_sg_Stream;
  LogicSynchronizer::StreamId mRequestDamage_cdgc_Stream;
};

}  // namespace Shared::Battle::Trusted
