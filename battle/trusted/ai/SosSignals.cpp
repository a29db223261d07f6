/*
 * Keeps, for one bot, a record per enemy of how long each priority level holds and what damage
 * came in, and answers how urgent an enemy is now. Signals enter through PutSosSignal, and
 * SetValid renews a record when its unit is seen during target selection. Both compare the record
 * with the oldest kept selection time, so records unseen for too long start afresh. Records below
 * mCount are live, and emptied ones wait behind them for reuse. Whole sets are recycled the same
 * way through the pool.
 */
#include "battle/trusted/ai/SosSignals.h"

#include <utility>

#include "core/Exceptions.h"

namespace Shared::Battle::Trusted::Ai {

// A new signal replaces the level's end time even if the old one lay later. The stale scan stops
// at the first event young enough, so it relies on signals arriving in time order.
void SosSignal::PutSignal(int32_t priority, int32_t time, int32_t lifeTime, int32_t hpChange, int32_t keepDamageFor) {
  lastSignalTime = lastValidTime = time;
  if (priority >= 0 && priority < priorityCount) priorities[priority] = int32_t(int64_t(time) + lifeTime);
  if (hpChange < 0) {
    dmgEvents.Add(DemageEvent{int32_t(-int64_t(hpChange)), time, uint8_t(priority)});
  }
  // At time 5000 with keepDamageFor 2000, events before 3000 go and one at exactly 3000 stays.
  const int64_t oldest = int64_t(time) - (keepDamageFor > 0 ? keepDamageFor : 0);
  int32_t stale = 0;
  while (stale < dmgEvents.Count() && dmgEvents[stale].time < oldest) ++stale;
  if (stale == 0) return;
  const int32_t count = dmgEvents.Count();
  for (int32_t i = stale; i < count; ++i) dmgEvents[i - stale] = dmgEvents[i];
  dmgEvents.ReSize(count - stale);
}

// Sums in 64 bits and caps at INT32_MAX, so that many large hits cannot wrap to a negative damage.
int32_t SosSignal::GetDemageFromTime(int32_t time, int32_t priority) const {
  int64_t sum = 0;
  for (int32_t i = dmgEvents.Count() - 1; i >= 0; --i) {
    const DemageEvent& event = dmgEvents[i];
    // Events are stored oldest first, so everything before this one is older still.
    if (event.time < time) break;
    if (event.priority == priority) sum += event.demage;
  }
  return sum > INT32_MAX ? INT32_MAX : int32_t(sum);
}

void SosSignal::Clear() {
  dmgEvents.Clear();
  for (int32_t& until : priorities) until = 0;
  lastSignalTime = lastValidTime = -1;
}

// A full ring of 20 starting at slot 5 is unrolled into 40 slots with its oldest value at slot 0,
// and the new value lands in slot 20. Copying the slots unrotated would break the order once the
// modulus changes.
void SosSignals::SpecialQueue::Enqueue(int32_t value) {
  if (length == int32_t(array.size())) {
    BotVector<int32_t> grown(array.size() * 2);
    for (int32_t i = 0; i < length; ++i) grown[size_t(i)] = array[size_t((start + i) % int32_t(array.size()))];
    array = std::move(grown);
    start = 0;
  }
  array[size_t((start + length) % int32_t(array.size()))] = value;
  ++length;
}

int32_t SosSignals::SpecialQueue::Peek() const {
  if (length == 0) throw InvalidOperationException("Queue empty!");
  return array[size_t(start)];
}

// Peek throws on an empty ring before anything is changed.
int32_t SosSignals::SpecialQueue::Dequeue() {
  const int32_t value = Peek();
  start = (start + 1) % int32_t(array.size());
  --length;
  return value;
}

int32_t SosSignals::SpecialQueue::GetSecondValue() const {
  if (length < 2) throw InvalidOperationException("Queue lenght < 2!");
  return array[size_t((start + 1) % int32_t(array.size()))];
}

// The starting 0 keeps the queue from being empty, which the Peek calls in PutSosSignal and
// SetValid depend on.
SosSignals::SosSignals() {
  selectTargetTimes.Enqueue(0);
  mRecords.reserve(5);
}

void SosSignals::Reset() {
  for (int32_t i = 0; i < mCount; ++i) mRecords[size_t(i)]->Clear();
  mCount = 0;
  selectTargetTimes.Clear();
  selectTargetTimes.Enqueue(0);
}

std::unique_ptr<SosSignals> SosSignalsPool::Take() {
  if (mFree.empty()) return std::make_unique<SosSignals>();
  std::unique_ptr<SosSignals> signals = std::move(mFree.back());
  mFree.pop_back();
  return signals;
}

// Resets on the way in, so Take can hand out a stored set as it is; null is ignored.
void SosSignalsPool::Give(std::unique_ptr<SosSignals> signals) {
  if (signals == nullptr) return;
  signals->Reset();
  mFree.push_back(std::move(signals));
}

SosSignal* SosSignals::GetByIndex(int32_t targetIndex) const {
  for (int32_t i = 0; i < mCount; ++i) {
    if (mRecords[size_t(i)]->AffectorIndex == targetIndex) return mRecords[size_t(i)].get();
  }
  return nullptr;
}

void SosSignals::PutSosSignal(int32_t targetIndex, int32_t priority, int32_t time, int32_t agroTime, int32_t hpChange,
                              int32_t keepDamageFor) {
  SosSignal* record = GetByIndex(targetIndex);
  if (record == nullptr) {
    // A record parked behind the live ones is taken before a new one is allocated.
    if (size_t(mCount) == mRecords.size()) mRecords.push_back(std::make_unique<SosSignal>());
    record = mRecords[size_t(mCount)].get();
    ++mCount;
    record->AffectorIndex = targetIndex;
  }
  if (!record->IsEmpty() && record->lastValidTime < selectTargetTimes.Peek()) record->Clear();
  record->PutSignal(priority, time, agroTime, hpChange, keepDamageFor);
}

void SosSignals::SelectTargetFinished(int32_t time) {
  selectTargetTimes.Enqueue(time);
  // Keeps one time older than the window as the cutoff. With selections at 0, 250, 500 and 750,
  // the limit at 750 is 400: 0 is dropped because 250 is below the limit, then 500 stops the loop
  // and Peek gives 250.
  while (selectTargetTimes.Count() > 1 && selectTargetTimes.GetSecondValue() < int64_t(time) - maxInvalidTime) {
    selectTargetTimes.Dequeue();
  }
}

void SosSignals::SetValid(int32_t targetIndex, int32_t time) {
  SosSignal* record = GetByIndex(targetIndex);
  if (record == nullptr || record->IsEmpty()) return;
  // Being seen again does not revive a record that missed the cutoff; its levels and damage are
  // lost.
  if (record->lastValidTime < selectTargetTimes.Peek()) {
    record->Clear();
  } else {
    record->lastValidTime = time;
  }
}

int32_t SosSignals::GetSosPriority(int32_t targetIndex, int32_t unitPriority, int32_t time, int32_t delay,
                                   int32_t& delayDemage) const {
  delayDemage = 0;
  const SosSignal* record = GetByIndex(targetIndex);
  if (record == nullptr || record->IsEmpty()) return -1;
  // Only levels above unitPriority are tried, highest first, so the damage returned belongs to
  // that one level and not to the lower ones.
  for (int32_t p = SosSignal::priorityCount - 1; p > unitPriority && p >= 0; --p) {
    if (record->GetTimeTo(p) >= time) {
      if (delay > 0) delayDemage = record->GetDemageFromTime(int32_t(int64_t(time) - delay), p);
      return p;
    }
  }
  return -1;
}

// Renumbers the records after unit indices change and packs the live ones to the front in their
// order. Swapping instead of erasing keeps the dropped records: if the middle of three goes, the
// third moves to slot 1, the emptied one to slot 2, and mCount becomes 2.
void SosSignals::Actualize(const Actualizer& actualizer) {
  int32_t kept = 0;
  for (int32_t i = 0; i < mCount; ++i) {
    SosSignal& record = *mRecords[size_t(i)];
    record.AffectorIndex = actualizer.ActualizeIndex(record.AffectorIndex);
    if (record.AffectorIndex < 0) {
      record.Clear();
      continue;
    }
    if (kept != i) std::swap(mRecords[size_t(kept)], mRecords[size_t(i)]);
    ++kept;
  }
  mCount = kept;
}

}  // namespace Shared::Battle::Trusted::Ai
