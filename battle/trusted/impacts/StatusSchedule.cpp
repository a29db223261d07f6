#include "battle/trusted/impacts/StatusSchedule.h"

#include "battle/trusted/entities/FatAlgorithms.h"
#include "battle/trusted/impacts/BaseStatus.h"

namespace Shared::Battle::Trusted {

namespace {

constexpr size_t NO_ROW = ~size_t(0);

}  // namespace

StatusSchedule::~StatusSchedule() {
  for (Row& row : mRows) {
    if (row.Status != nullptr) row.Status->mSchedule = nullptr;
  }
}

void StatusSchedule::Tick(std::vector<IListedStatus*>& list, Time now) {
  mVisited = 0;
  // Nothing due, none woken and none new since the last pass: nothing to visit.
  if (now < mEarliest && mRows.size() == list.size() && (list.empty() || mRows.back().Listed == list.back())) return;
  mEarliest = Time::Infinity();
  Time earliest = Time::Infinity();
  for (size_t i = 0; i < list.size();) {
    IListedStatus* listed = list[i];
    if (i < mRows.size() && mRows[i].Listed == listed) {
      const Time until = mRows[i].Until;
      if (now < until) {
        if (until < earliest) earliest = until;
        ++i;
        continue;
      }
    } else {
      // A status new to the list (or a list changed by someone else): the
      // rows follow the list again from here, every later status visited.
      for (size_t r = i; r < mRows.size(); ++r) {
        if (mRows[r].Status != nullptr) mRows[r].Status->mSchedule = nullptr;
      }
      mRows.resize(i);
      Row row;
      row.Listed = listed;
      row.Status = dynamic_cast<BaseStatus*>(listed);
      if (row.Status != nullptr) {
        row.Status->mSchedule = this;
        row.Status->mScheduleRow = uint32_t(i);
      }
      mRows.push_back(row);
    }
    ++mVisited;
    // A status is ticked through its own pointer: the list's interface sits
    // in a line of the object nothing else of the tick reads.
    BaseStatus* status = mRows[i].Status;
    if (status != nullptr) {
      status->Tick();
    } else {
      listed->Tick();
    }
    if (status != nullptr ? status->IsDead() : listed->IsDead()) {
      list.erase(list.begin() + std::ptrdiff_t(i));
      if (mRows[i].Status != nullptr) mRows[i].Status->mSchedule = nullptr;
      mRows.erase(mRows.begin() + std::ptrdiff_t(i));
      listed->Release();
      continue;
    }
    Row& row = mRows[i];
    if (row.Status != nullptr) {
      row.Until = row.Status->RestUntil();
      row.Status->mScheduleRow = uint32_t(i);
    }
    if (row.Until < earliest) earliest = row.Until;
    ++i;
  }
  // A status woken during the pass after its row went by lowered it already.
  if (earliest < mEarliest) mEarliest = earliest;
  if (mRows.size() > list.size()) {
    for (size_t r = list.size(); r < mRows.size(); ++r) {
      if (mRows[r].Status != nullptr) mRows[r].Status->mSchedule = nullptr;
    }
    mRows.resize(list.size());
  }
}

size_t StatusSchedule::Find(const BaseStatus& status) const {
  const size_t hint = status.mScheduleRow;
  if (hint < mRows.size() && mRows[hint].Status == &status) return hint;
  for (size_t r = 0; r < mRows.size(); ++r) {
    if (mRows[r].Status == &status) return r;
  }
  return NO_ROW;
}

void StatusSchedule::Wake(const BaseStatus& status) {
  const size_t row = Find(status);
  if (row != NO_ROW) mRows[row].Until = AWAKE;
  mEarliest = AWAKE;
}

void StatusSchedule::Forget(const BaseStatus& status) {
  const size_t row = Find(status);
  if (row == NO_ROW) return;
  // Kept in place so that the rows stay beside the list; the pass rebinds it.
  mRows[row].Listed = nullptr;
  mRows[row].Status = nullptr;
  mRows[row].Until = AWAKE;
  mEarliest = AWAKE;
}

int32_t StatusSchedule::RestingAt(Time now) const {
  int32_t resting = 0;
  for (const Row& row : mRows) {
    if (row.Listed != nullptr && now < row.Until) ++resting;
  }
  return resting;
}

}  // namespace Shared::Battle::Trusted
