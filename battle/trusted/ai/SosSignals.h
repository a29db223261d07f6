#pragma once

// A bot's aggro memory: per enemy, the priority levels it earned by hitting
// (or putting statuses on) the bot, its patron or a near ally, until when
// each level holds, and the damage it dealt. Every bot raises its own
// signals from the snapshot's events; nothing passes between bots.

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/trusted/ai/AiContainers.h"
#include "battle/trusted/ai/BotArena.h"
#include "battle/trusted/ai/WorldState.h"

namespace Shared::Battle::Trusted::Ai {

class SosSignal : public BotArenaObject {
 public:
  struct DemageEvent {
    int32_t demage = 0;
    int32_t time = 0;
    uint8_t priority = 0;
  };

  static constexpr int32_t priorityCount = 5;

  int32_t AffectorIndex = -1;
  ListGrowable<DemageEvent, BotAllocator<DemageEvent>> dmgEvents{10};
  int32_t priorities[priorityCount] = {};
  int32_t lastSignalTime = -1;
  int32_t lastValidTime = -1;

  // Raises the level until time + lifeTime and records damage (hpChange
  // below 0). Damage older than time - keepDamageFor is dropped: no later
  // search reads it, and a foe that keeps hitting would grow the list
  // without end.
  void PutSignal(int32_t priority, int32_t time, int32_t lifeTime, int32_t hpChange, int32_t keepDamageFor);
  int32_t GetTimeTo(int32_t priority) const { return priorities[priority]; }
  // Damage raised at the level from `time` on, walking back from the newest.
  int32_t GetDemageFromTime(int32_t time, int32_t priority) const;
  int32_t Length() const { return priorityCount; }
  bool IsEmpty() const { return lastSignalTime == -1 && lastValidTime == -1; }
  void Clear();
};

class SosSignals : public BotArenaObject {
 public:
  // A first-in-first-out queue of times on a ring array.
  class SpecialQueue {
   public:
    explicit SpecialQueue(int32_t capacity) : array(size_t(capacity > 0 ? capacity : 1)) {}
    void Enqueue(int32_t value);
    // Raise InvalidOperationException "Queue empty!".
    int32_t Peek() const;
    int32_t Dequeue();
    // Raises InvalidOperationException "Queue lenght < 2!".
    int32_t GetSecondValue() const;
    int32_t Count() const { return length; }
    // Empty again; the ring keeps its capacity.
    void Clear() {
      start = 0;
      length = 0;
    }

   private:
    BotVector<int32_t> array;
    int32_t start = 0;
    int32_t length = 0;
  };

  SosSignals();

  const int32_t maxInvalidTime = 350;
  SpecialQueue selectTargetTimes{20};

  void PutSosSignal(int32_t targetIndex, int32_t priority, int32_t time, int32_t agroTime, int32_t hpChange,
                    int32_t keepDamageFor);
  // The live record about the unit; null for none.
  SosSignal* GetByIndex(int32_t targetIndex) const;
  void SelectTargetFinished(int32_t time);
  void SetValid(int32_t targetIndex, int32_t time);
  // The highest active level above unitPriority, -1 for none; the recent
  // damage at that level when delay is above 0.
  int32_t GetSosPriority(int32_t targetIndex, int32_t unitPriority, int32_t time, int32_t delay,
                         int32_t& delayDemage) const;
  void Actualize(const Actualizer& actualizer);
  // As a new set: no live record, the ring of target selections holding the
  // start. The records and the ring keep their memory.
  void Reset();

  int32_t Count() const { return mCount; }
  const SosSignal& At(int32_t i) const { return *mRecords[size_t(i)]; }

 private:
  // The live records first; cleared ones stay behind them for reuse.
  BotVector<std::unique_ptr<SosSignal>> mRecords;
  int32_t mCount = 0;
};

// The signal sets of a battle's released bots, reset and kept for the bots
// that spawn after them, so that a new bot's aggro memory comes with the
// records and rings an earlier one grew. Shared by the bots' blackboards,
// which give their set back when their tree goes.
class SosSignalsPool {
 public:
  SosSignalsPool() { mFree.reserve(16); }
  std::unique_ptr<SosSignals> Take();
  void Give(std::unique_ptr<SosSignals> signals);
  size_t FreeCount() const { return mFree.size(); }

 private:
  std::vector<std::unique_ptr<SosSignals>> mFree;
};

}  // namespace Shared::Battle::Trusted::Ai
