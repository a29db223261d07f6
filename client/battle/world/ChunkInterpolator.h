#pragma once

// Time chunks and the chunk interpolator. The trusted side's output reaches
// the client world as a chain of chunks, each covering a stretch of battle
// time; the chunk interpolator advances the view time once per visual frame
// through a view-time interpolator and applies each chunk when the view
// time reaches the chunk's start. Between two applications the view samples
// positions at a normalized time inside the last applied chunk. It is the
// one IInterpolatorProvider every client entity holds.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/battle/world/Interpolators.h"
#include "core/LocalEvent.h"
#include "core/collections/CycleQueue.h"
#include "core/refcount/RefCounting.h"
#include "core/time/Time.h"

namespace Client::Battle::Untrusted {

using Shared::DeltaTime;
using Shared::Time;
using Shared::TimeSpan;

// One pooled time chunk; whoever holds it gives it back with Release.
class IChunk : public virtual Shared::IReleasable {
 public:
  virtual DeltaTime Length() const = 0;
  // False: applying it would change nothing, it is skipped.
  virtual bool HasData() const = 0;
  // True: not to be interpolated (recorded for NormalizedTime).
  virtual bool NoInterpolation() const = 0;
  virtual void Apply() = 0;
  virtual std::string ToString() const = 0;
};

using ChunkAppliedEvent = Shared::LocalEvent<>;

class IChunkInterpolator {
 public:
  virtual ~IChunkInterpolator() = default;
  // The interpolator owns the chunk from now on.
  virtual void Append(IChunk* chunk) = 0;
  virtual ChunkAppliedEvent::Subscription SubscribeChunkApplied(ChunkAppliedEvent::Handler handler) = 0;
  virtual bool UnsubscribeChunkApplied(ChunkAppliedEvent::Subscription subscription) = 0;
};

class IChunkInterpolatorView {
 public:
  virtual ~IChunkInterpolatorView() = default;
  virtual Time Cursor() const = 0;
  virtual TimeSpan CurrentChunkTimeSpan() const = 0;
};

// What client entities see of interpolation time.
class IInterpolatorProvider {
 public:
  virtual ~IInterpolatorProvider() = default;
  virtual Time Cursor() const = 0;
  virtual DeltaTime ChunkLength() const = 0;
  virtual float NormalizedTime() const = 0;
  virtual DeltaTime TargetLag() const = 0;
  virtual TimeSpan AllowedTimeSpan() const = 0;
  virtual TimeSpan CurrentChunkTimeSpan() const = 0;
  virtual TimeSpan InterpolationTimeSpan() const = 0;
  virtual ChunkAppliedEvent::Subscription SubscribeChunkApplied(ChunkAppliedEvent::Handler handler) = 0;
  virtual bool UnsubscribeChunkApplied(ChunkAppliedEvent::Subscription subscription) = 0;
};

class ChunkInterpolator final : public IChunkInterpolator, public IChunkInterpolatorView, public IInterpolatorProvider {
 public:
  // A chunk with its place in time; Data null for a bare time.
  struct Chunk {
    IChunk* Data = nullptr;
    TimeSpan Span = TimeSpan::ZeroFromZero();

    Chunk() = default;
    Chunk(Time startTime, IChunk* chunk) : Data(chunk), Span(startTime, chunk->Length()) {}
    explicit Chunk(Time time) : Span(time, DeltaTime::Zero()) {}
    std::string ToString() const;
  };

  // The chunks not yet extracted; its start is the end of the last
  // extracted chunk and only moves forward.
  template <class TChunk>
  class ChunkChain {
   public:
    explicit ChunkChain(Time start) : mTimeSpan(start, DeltaTime::Zero()) {}

    bool IsEmpty() const { return mList.Count() == 0; }
    Time Start() const { return mTimeSpan.Start(); }
    Time End() const { return mTimeSpan.End(); }
    int32_t Count() const { return mList.Count(); }

    bool ShowHeadChunk(Chunk& chunk) const {
      if (IsEmpty()) {
        chunk = Chunk();
        return false;
      }
      chunk = Chunk(Start(), mList.Head());
      return true;
    }
    bool ExtractHeadChunk(Chunk& chunk) {
      if (!ShowHeadChunk(chunk)) return false;
      TChunk head = nullptr;
      mList.TryPop(head);
      mTimeSpan = TimeSpan(Start() + head->Length(), End());
      return true;
    }
    void Append(TChunk chunk) {
      mList.Put(chunk);
      mTimeSpan = TimeSpan(Start(), End() + chunk->Length());
    }
    // Forgets the chunks (the caller has released them).
    void Clear() {
      mList.Clear();
      mTimeSpan = TimeSpan(Start(), Start());
    }
    // Head to tail with running start times; a diagnostic copy.
    std::vector<Chunk> ShowContent() const {
      std::vector<Chunk> content;
      Time start = Start();
      for (const TChunk& chunk : mList) {
        content.emplace_back(start, chunk);
        start += chunk->Length();
      }
      return content;
    }

   private:
    Shared::CycleQueue<TChunk> mList;
    TimeSpan mTimeSpan;
  };

  // The world's visual time.
  using VisualTimeProvider = std::function<Time()>;

  // The interpolator is owned; it is prepared once with a zero step.
  ChunkInterpolator(std::unique_ptr<Interpolators::IInterpolator> interpolator, Time startTime,
                    VisualTimeProvider visualTimeProvider);
  ~ChunkInterpolator() override;
  ChunkInterpolator(const ChunkInterpolator&) = delete;
  ChunkInterpolator& operator=(const ChunkInterpolator&) = delete;

  // IChunkInterpolator: chunks join the chain at the next advance.
  void Append(IChunk* chunk) override;
  ChunkAppliedEvent::Subscription SubscribeChunkApplied(ChunkAppliedEvent::Handler handler) override {
    return mChunkApplied.Add(std::move(handler));
  }
  bool UnsubscribeChunkApplied(ChunkAppliedEvent::Subscription subscription) override {
    return mChunkApplied.Remove(subscription);
  }

  // IInterpolatorProvider and IChunkInterpolatorView
  Time Cursor() const override { return mInterpolator->ViewTime(); }
  DeltaTime ChunkLength() const override { return mLastAppliedChunkTimeSpan.Length(); }
  float NormalizedTime() const override;
  DeltaTime TargetLag() const override { return DeltaTime(mInterpolator->TargetBuffer()); }
  TimeSpan AllowedTimeSpan() const override { return mInterpolator->AllowedTimeSpan(); }
  TimeSpan CurrentChunkTimeSpan() const override { return mLastAppliedChunkTimeSpan; }
  TimeSpan InterpolationTimeSpan() const override;

  const Interpolators::IInterpolatorView& Interpolator() const { return *mInterpolator; }
  // Once per visual frame: pending chunks join, the view time advances, the
  // chunks it reached are applied.
  void AdvanceCursor(DeltaTime dTime);
  // Releases every chunk still held.
  void Destroy();

  const ChunkChain<IChunk*>& PersistentChain() const { return mPersistentChunkChain; }
  int32_t PendingCount() const { return mChunksToAppend.Count(); }

 private:
  void UseNextChunk();

  std::unique_ptr<Interpolators::IInterpolator> mInterpolator;
  ChunkChain<IChunk*> mPersistentChunkChain;
  bool mLastExtractedChunkHasValue = false;
  TimeSpan mLastAppliedChunkTimeSpan;
  // Bit 0: the chunk extracted last may be interpolated; bit 1: the one
  // before it; and so on.
  uint32_t mInterpolatabilityHistory = 0xFFFFFFFFu;
  Shared::CycleQueue<IChunk*> mChunksToAppend;
  VisualTimeProvider mVisualTimeProvider;
  ChunkAppliedEvent mChunkApplied;
};

}  // namespace Client::Battle::Untrusted
