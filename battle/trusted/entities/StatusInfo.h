#pragma once

// A status's shared description: who needs to know about a status without
// holding it (impact holders, events, the target's status set, other peers)
// holds a reference to its info, and the info one to its stacking state.
// Both are pooled models of the peer-sync table, so an added status crosses
// to the peers as its info.

#include <cstdint>

#include "battle/common/data/AlgorithmID.h"
#include "battle/trusted/events/BattleEvents.h"
#include "core/ids/ID.h"
#include "core/pools/Collectable.h"
#include "core/time/Time.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Trusted {

class StatusStackableState final : public Shared::MultyRefCollectable,
                                   public IStatusStackableState,
                                   public Serializer::IDataStruct {
 public:
  StatusStackableState() = default;

  // From the calling thread's pool, with one reference.
  static StatusStackableState* Construct(uint8_t maxStackCount, uint8_t curStackCount, bool refreshLifeTime,
                                         bool removeBy1, bool uniqueStatus, bool alwaysChanged);

  uint8_t MaxStackCount() const override { return mMaxStackCount; }
  uint8_t CurStackCount() const override { return mCurStackCount; }
  bool IsStackable() const override { return mMaxStackCount != 0; }
  bool IsStackRefreshLifeTime() const override { return mRefreshLifeTime; }
  bool IsStackRemoveBy1() const override { return mRemoveBy1; }
  bool IsStackUniqueStatus() const override { return mUniqueStatus; }
  bool IsStackAlwaysChanged() const override { return mAlwaysChanged; }
  bool IsStackFull() const override { return mCurStackCount != 0 && mCurStackCount == mMaxStackCount; }
  bool IsStackEmpty() const override { return mCurStackCount == 0; }

  // One more stack unless it does not stack or is full; true when the new
  // count is 2 or more (a real extra stack, not the first).
  bool TryIncreaseStack();
  // Up to `count` (clamped to 0..255) single stacks removed while any are
  // left; isDecreased tells whether one went. True when one went and stacks
  // remain.
  bool TryDecreaseStack(int32_t count, bool& isDecreased);

  // Maximum, current, then the four rules.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  void Collect() override;

 private:
  uint8_t mMaxStackCount = 0;
  uint8_t mCurStackCount = 0;
  bool mRefreshLifeTime = false;
  bool mRemoveBy1 = false;
  bool mUniqueStatus = false;
  bool mAlwaysChanged = false;
};

class StatusInfo final : public Shared::MultyRefCollectable, public IStatusInfo {
 public:
  StatusInfo() = default;
  ~StatusInfo() override;

  // From the calling thread's pool, with one reference; takes one reference
  // to the stacking state (null allowed).
  static StatusInfo* Construct(ID<Algorithm> statusId, Common::AlgorithmID algorithmId, int32_t sharedStatusId,
                               DeltaTime lifeTime, uint16_t nameId, uint32_t flags,
                               StatusStackableState* stackableState);

  ID<Algorithm> StatusId() const override { return mStatusId; }
  Common::AlgorithmID AlgorithmId() const override { return mAlgorithmId; }
  void SetAlgorithmId(Common::AlgorithmID id) { mAlgorithmId = id; }
  int32_t SharedStatusId() const override { return mSharedStatusId; }
  uint16_t NameId() const override { return mNameId; }
  DeltaTime LifeTime() const override { return mLifeTime; }
  void SetLifeTime(DeltaTime lifeTime) { mLifeTime = lifeTime; }
  IStatusStackableState* StackableState() const override { return mStackableState; }
  StatusStackableState* GetStackableState() const { return mStackableState; }
  uint32_t Flags() const { return mFlags; }
  bool HasTags(uint32_t flags) const override { return (mFlags & flags) != 0; }
  bool HasTag(StatusFlags flag) const override;

  // Status id, algorithm id, shared id, lifetime, name id, flags, then the
  // stacking state as a nested model.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  void Collect() override;

 private:
  void SetStackableState(StatusStackableState* state);

  ID<Algorithm> mStatusId = ID<Algorithm>::Invalid;
  Common::AlgorithmID mAlgorithmId = Common::AlgorithmID::Invalid;
  int32_t mSharedStatusId = 0;
  DeltaTime mLifeTime = DeltaTime::Zero();
  uint16_t mNameId = 0;
  uint32_t mFlags = 0;
  StatusStackableState* mStackableState = nullptr;
};

// Rows 65 and 66 of the peer-sync model table.
void RegisterStatusInfoModels();

}  // namespace Shared::Battle::Trusted
