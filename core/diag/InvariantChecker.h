#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/TypeName.h"
#include "core/diag/PositionalFormat.h"

namespace Shared {

// Base of wrappers that watch a component's state order and overlapping
// calls. Violations go to the callback as text; without a callback nothing is
// reported. State changes are atomic exchanges, so calls from several threads
// are still seen to overlap.
template <class TState>
class InvariantChecker {
  static_assert(std::is_enum_v<TState> || std::is_integral_v<TState>, "states are numbers or enumerations");

 public:
  using OnFail = std::function<void(const std::string&)>;

  virtual ~InvariantChecker() = default;

  // Number to state and back; the default is the enumeration's own value.
  virtual TState ToState(int32_t state) const { return static_cast<TState>(state); }
  virtual int32_t FromState(TState state) const { return static_cast<int32_t>(state); }
  // The checker's text form, used in violation messages.
  virtual std::string ToString() const = 0;

  TState State() const { return ToState(mState.load(std::memory_order_acquire)); }

  TState SetState(TState newState) { return ToState(mState.exchange(FromState(newState), std::memory_order_acq_rel)); }

  void CheckState(TState expected) {
    const int32_t current = mState.load(std::memory_order_acquire);
    if (current != FromState(expected)) StateFail(expected, ToState(current));
  }

  // Stores newState in any case; reports when the state left was not `expected`.
  void ChangeState(TState expected, TState newState) {
    const int32_t previous = mState.exchange(FromState(newState), std::memory_order_acq_rel);
    if (previous != FromState(expected)) StateFail(expected, ToState(previous));
  }

  // `sectionId` is a counter owned by the caller, one per guarded section.
  void BeginCriticalSection(std::atomic<int32_t>& sectionId) {
    if (sectionId.fetch_add(1, std::memory_order_acq_rel) + 1 != 1) Fail();
  }
  void EndCriticalSection(std::atomic<int32_t>& sectionId) {
    if (sectionId.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0) Fail("wrong nesting");
  }

  void StateFail(TState expected, TState received) {
    if (!mOnFail) return;
    const LogArg args[] = {LogArg(expected), LogArg(received)};
    Fail(FormatPositional("required {0}, but found {1}", args));
  }
  void Fail() { Fail(std::string_view()); }
  void Fail(std::string_view error) {
    if (!mOnFail) return;
    const std::string className = TypeNameOfObject(*this);
    const std::string self = ToString();
    const LogArg args[] = {LogArg(className), LogArg(self), LogArg(error)};
    mOnFail(FormatPositional("{0}[{1}] invariants violation. msg = '{2}'", args));
  }

 protected:
  // A constructor cannot reach a derived FromState, so the initial state is
  // stored by its enumeration value, which is what the default mapping does.
  InvariantChecker(TState state, OnFail onFail) : mOnFail(std::move(onFail)), mState(static_cast<int32_t>(state)) {}

 private:
  OnFail mOnFail;
  std::atomic<int32_t> mState;
};

}  // namespace Shared
