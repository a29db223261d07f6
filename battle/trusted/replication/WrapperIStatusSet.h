#pragma once

// The status set of a peer battle's unit, in the unit's "Statuses" context.
// Each added status gets a "Status" context of its own, keyed by its id,
// where its recording wrapper lives. On the other peers the recorded
// description stands in for the status as a decoy, so the unit answers
// status queries alike there, and the owner's later changes of the status
// reach the decoy through that context.
//
// Written by hand: besides recording, the set builds decoys and contexts on
// replay, which no marking of the declaration tables describes.

#include <functional>
#include <map>
#include <memory>

#include "battle/common/sync/Wrapper.h"
#include "battle/trusted/entities/StatusDecoy.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/replication/PeerReplayJudge.h"
#include "battle/trusted/replication/OwnerGatedWrappers.h"

namespace Shared::Battle::Trusted {

class WrapperIStatusSet final : public LogicSynchronizer::Wrapper<LogicSynchronizer::ByteKey>,
                                public IStatusSet,
                                public LogicSynchronizer::ILogicStream {
 public:
  // `isReadOnly` (true on a peer that does not own the unit) goes to every
  // status wrapper, whose stack and lifetime changes the unit's owner alone
  // makes (another peer's are requests); the set records on any peer. `judge` decides which
  // replayed calls the frame's sender may make (by default every one).
  WrapperIStatusSet(StatusesSyncContext* context, IStatusSet* core, std::function<bool()> isReadOnly,
                    PeerReplayJudge judge = {});
  WrapperIStatusSet(const WrapperIStatusSet&) = delete;
  WrapperIStatusSet& operator=(const WrapperIStatusSet&) = delete;
  ~WrapperIStatusSet() override;

  // Records id, affector id, affector role and description, then makes the
  // status's context and wrapper and hands the wrapper to the inner set.
  void AddStatus(StatusId id, IStatusControl* status) override;
  // Records the id, then removes the status, its context and its decoy.
  void RemoveStatus(StatusId id) override;
  // Ends every decoy and status wrapper, then the inner set.
  void Destroy() override;
  // Stream 2 builds a decoy for a status another peer added, stream 3
  // removes one; a call the sender may not make is dropped.
  bool Receive(LogicSynchronizer::StreamId streamId, LogicSynchronizer::BufferDataReader& reader) override;

  int32_t DecoyCount() const { return int32_t(mDecoys.size()); }
  // The wrapper the inner set holds for the status; null when none.
  IStatusControl* StatusWrapper(StatusId id) const;

 private:
  // Context and wrapper for the status, handed to the inner set; false
  // (nothing made) when the id is held already.
  bool Add(StatusId id, IStatusControl* status);
  void Remove(StatusId id);

  IStatusSet* const mCore;
  StatusesSyncContext* const mContext;
  const std::function<bool()> mIsReadOnly;
  const PeerReplayJudge mJudge;
  // Both by id, so that walking them never depends on addresses.
  std::map<StatusId, std::unique_ptr<StatusDecoy>> mDecoys;
  std::map<StatusId, std::unique_ptr<OwnerGated::WrapperIStatusControl>> mStatusWrappers;
  LogicSynchronizer::StreamId mAddStatus_is_Stream;
  LogicSynchronizer::StreamId mRemoveStatus_i_Stream;
};

}  // namespace Shared::Battle::Trusted
