#pragma once

#include <atomic>
#include <cstdint>

namespace Shared::Concurrent {

// A one-shot request: any thread may raise it, one thread later carries it
// out. Each of the two steps happens exactly once.
class Intention final {
 public:
  enum class State : int32_t {
    NoIntention = 0,
    HasIntention = 1,
    HadIntention = 2,
  };

  Intention() = default;
  Intention(const Intention&) = delete;
  Intention& operator=(const Intention&) = delete;

  State CurState() const {
    const int32_t v = mIntention.load(std::memory_order_acquire);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return static_cast<State>(v);
  }

  // NoIntention -> HasIntention; true when this call made the move.
  bool Set() { return Move(State::NoIntention, State::HasIntention); }

  // HasIntention -> HadIntention; true when the caller is to carry it out.
  bool TryToRealize() { return Move(State::HasIntention, State::HadIntention); }

  // Raises the request if nobody has, then tries to realize it.
  bool SetAndRealize() {
    Move(State::NoIntention, State::HasIntention);
    return Move(State::HasIntention, State::HadIntention);
  }

 private:
  bool Move(State from, State to) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    int32_t expected = static_cast<int32_t>(from);
    return mIntention.compare_exchange_strong(expected, static_cast<int32_t>(to),
                                              std::memory_order_acq_rel,
                                              std::memory_order_acquire);
  }

  std::atomic<int32_t> mIntention{static_cast<int32_t>(State::NoIntention)};
};

}  // namespace Shared::Concurrent
