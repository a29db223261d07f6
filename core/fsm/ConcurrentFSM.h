#pragma once

// An FSM or RatchetFSM driven from several threads: every SetState and
// Reset is a request on a lock-free queue, applied one at a time, in queue
// order, by whichever calling thread is draining it (so reactions run on
// that thread, never on two at once). State is the state after the last
// applied request, read under a reader-writer lock, never half-applied.
// After Release no request is applied any more.

#include <memory>
#include <utility>

#include "core/concurrent/ActionQueue.h"
#include "core/concurrent/AtomicBox.h"
#include "core/concurrent/TinyConcurrentQueue.h"
#include "core/fsm/FSM.h"
#include "core/refcount/RefCounting.h"

namespace Shared::FSM {

template <class TState>
class ConcurrentFSM final : public IConcurrentFSM<TState>, public virtual IReleasable {
 public:
  // One request.
  struct ActionRec final : ActionQueue<ActionRec>::IAction {
    ConcurrentFSM* mOwner = nullptr;
    bool mReset = false;
    TState mStateToSet{};
    StateChangeReaction<TState> mOnStateChanged;

    ActionRec() = default;
    ActionRec(ConcurrentFSM* owner, bool reset, TState stateToSet, StateChangeReaction<TState> onStateChanged)
        : mOwner(owner), mReset(reset), mStateToSet(stateToSet), mOnStateChanged(std::move(onStateChanged)) {}

    void Invoke() override { mOwner->Apply(*this); }
    // A request dropped after Release has no effect.
    void Fail() override {}
  };

  explicit ConcurrentFSM(std::unique_ptr<IFSM<TState>> core)
      : mCore(std::move(core)),
        mInitState(mCore->InitState()),
        mTicker(std::make_unique<TinyConcurrentQueue<ActionRec>>()) {
    mCurState.SetValue(mCore->State());
  }
  ConcurrentFSM(const ConcurrentFSM&) = delete;
  ConcurrentFSM& operator=(const ConcurrentFSM&) = delete;

  TState InitState() const override { return mInitState; }
  TState State() const override { return mCurState.Value(); }
  void Reset() override { mTicker.Put(ActionRec(this, true, TState{}, nullptr)); }
  void SetState(TState nextState, StateChangeReaction<TState> onStateChanged) override {
    mTicker.Put(ActionRec(this, false, nextState, std::move(onStateChanged)));
  }
  // Requests still queued and those made later are dropped.
  void Release() override { mTicker.Release(); }

 private:
  void Apply(ActionRec& request) {
    if (request.mReset) {
      mCore->Reset();
    } else {
      mCore->SetState(request.mStateToSet, std::move(request.mOnStateChanged));
    }
    mCurState.SetValue(mCore->State());
  }

  std::unique_ptr<IFSM<TState>> mCore;
  TState mInitState;
  Concurrent::AtomicBox<TState> mCurState;
  // Last: destroyed first, failing what is still queued while the core lives.
  ActionQueue<ActionRec> mTicker;
};

}  // namespace Shared::FSM
