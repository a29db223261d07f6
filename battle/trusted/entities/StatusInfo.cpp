/*
 * Builds, counts, serializes and resets the pooled description of a status and its stacking state.
 * Construct fills an instance from the pool, Serialize carries it in either direction through one
 * field order, and Collect returns it to its defaults. Each change of the nested state goes
 * through SetStackableState, which keeps the info's single reference to it balanced.
 */
#include "battle/trusted/entities/StatusInfo.h"

#include <algorithm>

#include "battle/common/sync/P2PSynchronizer.h"
#include "serializer/binary/ModelRef.h"
#include "serializer/extensions/TimeExtensions.h"
#include "serializer/factory/TypedModelConstructorWithPool.h"

namespace Shared::Battle::Trusted {

// --- StatusStackableState ---------------------------------------------------

StatusStackableState* StatusStackableState::Construct(uint8_t maxStackCount, uint8_t curStackCount,
                                                      bool refreshLifeTime, bool removeBy1, bool uniqueStatus,
                                                      bool alwaysChanged) {
  StatusStackableState* state = ObjectPool<StatusStackableState>::Allocate();
  state->mMaxStackCount = maxStackCount;
  state->mCurStackCount = curStackCount;
  state->mRefreshLifeTime = refreshLifeTime;
  state->mRemoveBy1 = removeBy1;
  state->mUniqueStatus = uniqueStatus;
  state->mAlwaysChanged = alwaysChanged;
  return state;
}

bool StatusStackableState::TryIncreaseStack() {
  // Testing for a full stack before the increment also keeps the byte from wrapping when the
  // maximum is 255.
  if (!IsStackable() || mCurStackCount == mMaxStackCount) return false;
  ++mCurStackCount;
  // Going from 0 to 1 changes the count yet returns false; going from 1 to 2 returns true.
  return mCurStackCount >= 2;
}

bool StatusStackableState::TryDecreaseStack(int32_t count, bool& isDecreased) {
  isDecreased = false;
  // A negative count becomes 0 and removes nothing.
  const int32_t steps = std::clamp(count, 0, 255);
  for (int32_t i = 0; i < steps && mCurStackCount > 0; ++i) {
    --mCurStackCount;
    isDecreased = true;
  }
  // From 3 stacks, a count of 2 leaves 1 and returns true; a count of 5 leaves 0 and returns
  // false, with isDecreased still true.
  return isDecreased && mCurStackCount > 0;
}

bool StatusStackableState::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mMaxStackCount);
  dst.Add(mCurStackCount);
  dst.Add(mRefreshLifeTime);
  dst.Add(mRemoveBy1);
  dst.Add(mUniqueStatus);
  dst.Add(mAlwaysChanged);
  return true;
}

void StatusStackableState::Collect() {
  mMaxStackCount = 0;
  mCurStackCount = 0;
  mRefreshLifeTime = false;
  mRemoveBy1 = false;
  mUniqueStatus = false;
  mAlwaysChanged = false;
}

// --- StatusInfo ---------------------------------------------------------------

StatusInfo::~StatusInfo() { SetStackableState(nullptr); }

StatusInfo* StatusInfo::Construct(ID<Algorithm> statusId, Common::AlgorithmID algorithmId, int32_t sharedStatusId,
                                  DeltaTime lifeTime, uint16_t nameId, uint32_t flags,
                                  StatusStackableState* stackableState) {
  StatusInfo* info = ObjectPool<StatusInfo>::Allocate();
  info->mStatusId = statusId;
  info->mAlgorithmId = algorithmId;
  info->mSharedStatusId = sharedStatusId;
  info->mLifeTime = lifeTime;
  info->mNameId = nameId;
  info->mFlags = flags;
  // The info adds its own reference here, so the caller still has to release the one it holds.
  info->SetStackableState(stackableState);
  return info;
}

bool StatusInfo::HasTag(StatusFlags flag) const {
  const uint32_t bit = uint32_t(flag);
  // The flag's value is a bit index, not a mask as in HasTags: value 3 tests mask 8. The range
  // check comes first because shifting a 32-bit value by 32 or more is undefined.
  return bit < 32 && (mFlags & (1u << bit)) != 0;
}

void StatusInfo::SetStackableState(StatusStackableState* state) {
  if (state == mStackableState) return;
  if (state != nullptr) state->AddRef();
  StatusStackableState* old = mStackableState;
  mStackableState = state;
  if (old != nullptr) old->Release();
}

bool StatusInfo::Serialize(Serializer::IBinarySerializer& dst) {
  // The id passes through a local integer: a reader overwrites it, while a writer rebuilds the
  // same id from it.
  int32_t statusId = mStatusId.SerializeTo();
  dst.Add(statusId);
  mStatusId = ID<Algorithm>(statusId);
  bool ok = mAlgorithmId.Serialize(dst);
  dst.Add(mSharedStatusId);
  Serializer::Extensions::TimeExtensions::AddDeltaTime(dst, mLifeTime);
  dst.Add(mNameId);
  dst.Add(mFlags);
  if (!dst.isReader()) {
    Serializer::ModelRef<StatusStackableState> state;
    if (mStackableState != nullptr) {
      // This extra reference is for the ModelRef, so the info keeps its own after the write.
      mStackableState->AddRef();
      state = Serializer::ModelRef<StatusStackableState>::FromPool(mStackableState);
    }
    return dst.Add(state) && ok;
  }
  Serializer::ModelRef<StatusStackableState> state;
  // The nested model is read before ok is tested, so an earlier failure does not skip its bytes.
  ok = dst.Add(state) && ok;
  Shared::IReleasable* pooled = nullptr;
  StatusStackableState* read = state.Detach(pooled);
  if (read != nullptr && pooled == nullptr) {
    // A plain model: its values move into one of the pool's.
    StatusStackableState* copy = StatusStackableState::Construct(
        read->MaxStackCount(), read->CurStackCount(), read->IsStackRefreshLifeTime(), read->IsStackRemoveBy1(),
        read->IsStackUniqueStatus(), read->IsStackAlwaysChanged());
    delete read;
    read = copy;
  }
  SetStackableState(read);
  // The setter took its own reference, so the one from reading is dropped: the count goes from 1
  // to 2 and back to 1. A null read simply clears the previous state.
  if (read != nullptr) read->Release();
  return ok;
}

void StatusInfo::Collect() {
  mStatusId = ID<Algorithm>::Invalid;
  mAlgorithmId = Common::AlgorithmID::Invalid;
  mSharedStatusId = 0;
  mLifeTime = DeltaTime::Zero();
  mNameId = 0;
  mFlags = 0;
  // Without this, an info waiting in the pool would keep its stacking state alive.
  SetStackableState(nullptr);
}

void RegisterStatusInfoModels() {
  // The checks let this function be called repeatedly without registering a row twice.
  if (!P2PSyncModels::IsRegistered(65)) {
    P2PSyncModels::Register(65, "BaseStatus.StatusInfo",
                            std::make_unique<Serializer::TypedModelConstructorWithPool<StatusInfo>>());
  }
  if (!P2PSyncModels::IsRegistered(66)) {
    P2PSyncModels::Register(66, "BaseStatus.StatusStackableState",
                            std::make_unique<Serializer::TypedModelConstructorWithPool<StatusStackableState>>());
  }
}

}  // namespace Shared::Battle::Trusted
