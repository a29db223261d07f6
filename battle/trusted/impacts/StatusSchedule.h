#pragma once

// The world's pass over its statuses. A status resting until a time (its
// next due cycle or its lifetime's end, whichever is first) is skipped
// without being touched: the pass reads a flat row of wake times beside the
// world's list, in the list's order, so the statuses that act do so in
// exactly the order of a pass that updated every one of them. A status that
// is woken (by another node, a moved lifetime, a cancel) is visited in the
// same pass if the pass has not gone by it yet, else on the next one, as a
// full pass would.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/time/Time.h"

namespace Shared::Battle::Trusted {

class BaseStatus;
class IListedStatus;

class StatusSchedule {
 public:
  StatusSchedule() = default;
  StatusSchedule(const StatusSchedule&) = delete;
  StatusSchedule& operator=(const StatusSchedule&) = delete;
  // Statuses still alive forget the schedule.
  ~StatusSchedule();

  // Ticks every status of `list` that is not resting at `now`, in order;
  // the dead ones leave the list and are released.
  void Tick(std::vector<IListedStatus*>& list, Time now);

  // The status acts on the next visit of the pass (still to come in a
  // running pass).
  void Wake(const BaseStatus& status);
  // The status is collected: its row is dropped.
  void Forget(const BaseStatus& status);

  // Statuses resting at `now`, and those the last pass ticked.
  int32_t RestingAt(Time now) const;
  int32_t Visited() const { return mVisited; }

 private:
  // A wake time no tick start is before.
  static constexpr Time AWAKE = Time(INT32_MIN);

  struct Row {
    Time Until = AWAKE;
    IListedStatus* Listed = nullptr;
    // Null for a status of another kind, which never rests.
    BaseStatus* Status = nullptr;
  };
  size_t Find(const BaseStatus& status) const;

  std::vector<Row> mRows;
  // No row wakes before it (AWAKE after a wake or a change of the rows).
  Time mEarliest = AWAKE;
  int32_t mVisited = 0;
};

}  // namespace Shared::Battle::Trusted
