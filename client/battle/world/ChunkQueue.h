#pragma once

// A queue of value chunks consumed by time (movement prediction takes its
// command and forced-move chunks from it), its consuming and look-ahead
// iterators and the iterator that stops after a time limit. One step
// consumes from one chunk at most and returns the chunk it consumed from;
// nothing here allocates once the queue's storage has grown.

#include <concepts>
#include <cstdint>
#include <optional>

#include "core/collections/CycleQueue.h"
#include "core/time/Time.h"
#include "log/Log.h"

namespace Client::Battle::Untrusted {

using Shared::DeltaTime;

// A chunk of the queue: a value with a length; a default one is the empty
// chunk.
template <class T>
concept ICommandsChunk = std::default_initializable<T> && std::copyable<T> && requires(const T& chunk) {
  { chunk.Length() } -> std::convertible_to<DeltaTime>;
};

template <class T>
class IChunkIterator {
 public:
  virtual ~IChunkIterator() = default;
  // How much of the current chunk is consumed; absent while on no chunk.
  virtual std::optional<DeltaTime> ChunkTime() const = 0;
  // Consumes up to `timeDelta` from one chunk; `timeDelta` keeps the rest.
  virtual T PullChunk(DeltaTime& timeDelta) = 0;
};

template <ICommandsChunk T>
class ChunkQueue final : public IChunkIterator<T> {
 public:
  // Walks `TEnumerator` (MoveNext, Current) consuming time.
  template <class TItem, class TEnumerator>
  class Iterator final : public IChunkIterator<TItem> {
   public:
    Iterator() = default;
    Iterator(TEnumerator enumerator, std::optional<DeltaTime> time) : mEnumerator(enumerator), mTime(time) {}

    std::optional<DeltaTime> ChunkTime() const override { return mTime; }

    TItem PullChunk(DeltaTime& timeDelta) override {
      if (!mTime && mEnumerator.MoveNext()) mTime = DeltaTime::Zero();
      if (!mTime) {
        timeDelta = DeltaTime::Zero();
        Shared::Log::e("Interpolation time in future 1!");
        return TItem{};
      }
      const TItem current = mEnumerator.Current();
      if (timeDelta <= DeltaTime::Zero()) return current;
      const DeltaTime rest = DeltaTime(current.Length()) - *mTime;
      if (rest > timeDelta) {
        *mTime += timeDelta;
        timeDelta = DeltaTime::Zero();
      } else {
        timeDelta -= rest;
        mTime.reset();
        if (mEnumerator.MoveNext()) mTime = DeltaTime::Zero();
      }
      return current;
    }

   private:
    TEnumerator mEnumerator{};
    std::optional<DeltaTime> mTime;
  };

  // The consuming walk: moving on from the head dequeues it.
  template <class TItem>
  class DequeueEnumerator {
   public:
    DequeueEnumerator() = default;
    explicit DequeueEnumerator(Shared::CycleQueue<TItem>* queue) : mQueue(queue) {}
    bool MoveNext() {
      if (mIsValue) {
        TItem dropped{};
        mQueue->TryPop(dropped);
      }
      mIsValue = mQueue->Count() > 0;
      return mIsValue;
    }
    TItem Current() const { return mIsValue ? mQueue->Head() : TItem{}; }

   private:
    Shared::CycleQueue<TItem>* mQueue = nullptr;
    bool mIsValue = false;
  };

  // The look-ahead walk: leaves the queue as it is.
  class PeekEnumerator {
   public:
    PeekEnumerator() = default;
    PeekEnumerator(const Shared::CycleQueue<T>* queue, int32_t index) : mQueue(queue), mIndex(index) {}
    bool MoveNext() {
      if (mIndex < mQueue->Count()) ++mIndex;
      return mIndex < mQueue->Count();
    }
    T Current() const { return mIndex >= 0 && mIndex < mQueue->Count() ? mQueue->At(mIndex) : T{}; }

   private:
    const Shared::CycleQueue<T>* mQueue = nullptr;
    int32_t mIndex = -1;
  };

  using LookAheadIterator = Iterator<T, PeekEnumerator>;

  ChunkQueue() : mChunkIterator(DequeueEnumerator<T>(&mChunks), std::nullopt) {}
  ChunkQueue(const ChunkQueue&) = delete;
  ChunkQueue& operator=(const ChunkQueue&) = delete;

  // Time still to be consumed.
  DeltaTime SumLength() const { return mSumTime; }
  int32_t Count() const { return mChunks.Count(); }
  std::optional<DeltaTime> ChunkTime() const override { return mChunkIterator.ChunkTime(); }

  void AddChunk(const T& chunk) {
    mChunks.Put(chunk);
    mSumTime += DeltaTime(chunk.Length());
  }

  T PullChunk(DeltaTime& timeDelta) override {
    const DeltaTime requested = timeDelta;
    T chunk = mChunkIterator.PullChunk(timeDelta);
    mSumTime -= requested - timeDelta;
    if (mSumTime < DeltaTime::Zero()) {
      Shared::Log::e("Interpolation time in future 2!");
      mSumTime = DeltaTime::Zero();
    }
    return chunk;
  }

  // A look-ahead iterator that starts where the consuming one stands.
  LookAheadIterator GetIterator() const {
    const std::optional<DeltaTime> offset = mChunkIterator.ChunkTime();
    if (offset) return LookAheadIterator(PeekEnumerator(&mChunks, 0), offset);
    return LookAheadIterator(PeekEnumerator(&mChunks, -1), std::nullopt);
  }

 private:
  Shared::CycleQueue<T> mChunks;
  Iterator<T, DequeueEnumerator<T>> mChunkIterator;
  DeltaTime mSumTime = DeltaTime::Zero();
};

// Takes pieces from an iterator until a time limit is used up.
template <class T>
class LimitedIterator {
 public:
  LimitedIterator(IChunkIterator<T>& iterator, DeltaTime timeLimit) : mIterator(&iterator), mTimeLimit(timeLimit) {}

  // The next piece and its length; absent once the limit is used up. The
  // last piece of a queue that ran dry is an empty chunk with the rest.
  std::optional<DeltaTime> Next(T& chunk) {
    if (mTimeLimit > DeltaTime::Zero()) {
      const DeltaTime before = mTimeLimit;
      chunk = mIterator->PullChunk(mTimeLimit);
      return before - mTimeLimit;
    }
    chunk = T{};
    return std::nullopt;
  }

 private:
  IChunkIterator<T>* mIterator;
  DeltaTime mTimeLimit;
};

}  // namespace Client::Battle::Untrusted
