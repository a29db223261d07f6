#pragma once

// State machines that guard the connection state of transports and
// protocols: FSM allows only declared transitions, RatchetFSM only moves
// forward in a given order. Both are used by one thread at a time; wrap them
// in a ConcurrentFSM to drive them from several.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Exceptions.h"
#include "core/diag/LogArg.h"
#include "core/diag/LogFront.h"
#include "core/diag/PositionalFormat.h"

namespace Shared::FSM {

// Asked before a change from the old to the new state; true accepts it.
template <class TState>
using StateChangeReaction = std::function<bool(TState oldState, TState newState)>;

template <class TState>
class IFSM {
 public:
  virtual ~IFSM() = default;
  virtual TState InitState() const = 0;
  virtual TState State() const = 0;
  virtual void Reset() = 0;
  // `onStateChanged` may be empty: the change is then accepted.
  virtual void SetState(TState nextState, StateChangeReaction<TState> onStateChanged) = 0;
};

template <class TState>
class IFSM_Ctl {
 public:
  virtual ~IFSM_Ctl() = default;
  virtual bool AddTransition(TState fromState, TState toState) = 0;
  virtual bool AddTransitions(const std::vector<TState>& fromStates, TState toState) = 0;
};

template <class TState>
class IConcurrentFSM : public virtual IFSM<TState> {};

// Transitions declared outward from the first state: a state has a node
// once it is the first state or the target of a declared transition. States
// are told apart by their mapped value.
template <class TState, class TStateValue>
class FSM : public virtual IFSM<TState>, public IFSM_Ctl<TState> {
 public:
  struct StateNode {
    TState State;
    TStateValue StateValue;
    // Targets in the order they were declared.
    std::vector<StateNode*> Transitions;
  };

  FSM(TState firstState, std::function<TStateValue(TState)> stateMapper) : mStateMapper(std::move(stateMapper)) {
    mFirstState = NodeFor(firstState);
    mCurrentState = mFirstState;
  }
  FSM(const FSM&) = delete;
  FSM& operator=(const FSM&) = delete;

  TState InitState() const override { return mFirstState->State; }
  TState State() const override { return mCurrentState->State; }
  void Reset() override { mCurrentState = mFirstState; }

  // Moves along the current state's transition to `nextState` when the
  // reaction (if any) accepts; no such transition: nothing, silently. A
  // reaction that raises is reported through LogFront::wtf and changes
  // nothing.
  void SetState(TState nextState, StateChangeReaction<TState> onStateChanged) override {
    const TStateValue value = mStateMapper(nextState);
    for (StateNode* target : mCurrentState->Transitions) {
      if (!(target->StateValue == value)) continue;
      try {
        if (!onStateChanged || onStateChanged(mCurrentState->State, nextState)) mCurrentState = target;
      } catch (const std::exception& e) {
        LogFront::wtf(e);
      } catch (...) {
        LogFront::wtf(std::runtime_error("non-standard exception in a state change reaction"));
      }
      return;
    }
  }

  // False when `fromState` has no node yet. A transition declared twice
  // raises Shared::InvalidOperationException.
  bool AddTransition(TState fromState, TState toState) override {
    auto from = mStates.find(mStateMapper(fromState));
    if (from == mStates.end()) return false;
    StateNode* source = from->second.get();
    const TStateValue toValue = mStateMapper(toState);
    for (StateNode* target : source->Transitions) {
      if (target->StateValue == toValue) {
        throw InvalidOperationException(
            FormatPositional("Transition redefinition ({0} -> {1})", LogArgPack<TState, TState>(fromState, toState).Span()));
      }
    }
    source->Transitions.push_back(NodeFor(toState));
    return true;
  }

  // Every source in order, none skipped; true when all were added.
  bool AddTransitions(const std::vector<TState>& fromStates, TState toState) override {
    bool all = true;
    for (const TState& from : fromStates) all = AddTransition(from, toState) && all;
    return all;
  }

 private:
  StateNode* NodeFor(TState state) {
    const TStateValue value = mStateMapper(state);
    auto it = mStates.find(value);
    if (it != mStates.end()) return it->second.get();
    auto node = std::make_unique<StateNode>(StateNode{state, value, {}});
    StateNode* raw = node.get();
    mStates.emplace(value, std::move(node));
    return raw;
  }

  std::function<TStateValue(TState)> mStateMapper;
  StateNode* mFirstState = nullptr;
  std::unordered_map<TStateValue, std::unique_ptr<StateNode>> mStates;
  StateNode* mCurrentState = nullptr;
};

// The natural order of an enumeration or number: -1, 0 or 1.
template <class TState>
int32_t NaturalOrder(TState a, TState b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Moves only to a state later in the comparator's order; anything else is
// ignored silently.
template <class TState>
class RatchetFSM : public virtual IFSM<TState> {
 public:
  RatchetFSM(std::function<int32_t(TState, TState)> comparator, TState initState)
      : mInitState(initState), mComparator(std::move(comparator)), mCurState(initState) {}

  TState InitState() const override { return mInitState; }
  TState State() const override { return mCurState; }
  void Reset() override { mCurState = mInitState; }
  void SetState(TState nextState, StateChangeReaction<TState> onStateChanged) override {
    if (mComparator(mCurState, nextState) >= 0) return;
    if (onStateChanged && !onStateChanged(mCurState, nextState)) return;
    mCurState = nextState;
  }

 private:
  TState mInitState;
  std::function<int32_t(TState, TState)> mComparator;
  TState mCurState;
};

}  // namespace Shared::FSM
