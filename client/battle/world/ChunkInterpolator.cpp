/*
 * Keeps battle time for the view: chunks come in through Append, wait in a pending queue, join the
 * chain in AdvanceCursor and are applied once the interpolator's view time reaches their start.
 * UseNextChunk does the extraction, records the applied span and fires the chunk-applied event.
 * NormalizedTime and InterpolationTimeSpan are computed from that span.
 */
#include "client/battle/world/ChunkInterpolator.h"

#include <exception>

namespace Client::Battle::Untrusted {

std::string ChunkInterpolator::Chunk::ToString() const {
  return Span.ToString() + " - " + (Data != nullptr ? Data->ToString() : std::string("NULL"));
}

ChunkInterpolator::ChunkInterpolator(std::unique_ptr<Interpolators::IInterpolator> interpolator, Time startTime,
                                     VisualTimeProvider visualTimeProvider)
    : mInterpolator(std::move(interpolator)),
      mPersistentChunkChain(startTime),
      mLastAppliedChunkTimeSpan(startTime, DeltaTime::Zero()),
      mVisualTimeProvider(std::move(visualTimeProvider)) {
  mInterpolator->PrepareInterpolation(DeltaTime::Zero(), TimeSpan(startTime, DeltaTime::Zero()));
}

ChunkInterpolator::~ChunkInterpolator() { Destroy(); }

void ChunkInterpolator::Append(IChunk* chunk) {
  // A null chunk stops here because the chain calls Length on what it is given and Destroy calls
  // Release without a check.
  if (chunk != nullptr) mChunksToAppend.Put(chunk);
}

TimeSpan ChunkInterpolator::InterpolationTimeSpan() const {
  const Time end = Time::Min(mVisualTimeProvider(), mPersistentChunkChain.End());
  // The second Min keeps start from passing end: a last chunk at 100, visual time 130 and chain
  // end 120 give 100 to 120.
  const Time start = Time::Min(mLastAppliedChunkTimeSpan.Start(), end);
  return TimeSpan(start, end);
}

float ChunkInterpolator::NormalizedTime() const {
  // Bit 1 is the chunk extracted before the latest one; if it refused interpolation, the view sits
  // at the end position.
  if ((mInterpolatabilityHistory & 2u) == 0) return 1.0f;
  const DeltaTime length = ChunkLength();
  if (length < DeltaTime(1)) return 1.0f;
  // A chunk starting at 1000 with length 100 and the cursor at 1025 gives 0.25.
  const float t = (Cursor() - mLastAppliedChunkTimeSpan.Start()) / length;
  return t < 1.0f ? t : 1.0f;
}

void ChunkInterpolator::AdvanceCursor(DeltaTime dTime) {
  IChunk* pending = nullptr;
  while (mChunksToAppend.TryPop(pending)) mPersistentChunkChain.Append(pending);
  // Pending chunks have joined by now, so the span's end already counts them.
  mInterpolator->PrepareInterpolation(dTime, InterpolationTimeSpan());
  // With chunks at 100, 150 and 200 and a view time of 160, the first two are applied in this one
  // call. The view time is read again each round, since UseNextChunk prepares the interpolator
  // anew.
  while (!mPersistentChunkChain.IsEmpty() && mPersistentChunkChain.Start() <= mInterpolator->ViewTime()) {
    UseNextChunk();
  }
  // A chunk without data never stays the current one while a later chunk
  // has arrived.
  while (!mPersistentChunkChain.IsEmpty() && !mLastExtractedChunkHasValue) UseNextChunk();
}

void ChunkInterpolator::UseNextChunk() {
  Chunk chunk;
  if (!mPersistentChunkChain.ExtractHeadChunk(chunk)) {
    mLastExtractedChunkHasValue = false;
    return;
  }
  IChunk* data = chunk.Data;
  mLastExtractedChunkHasValue = data != nullptr && data->HasData();
  mInterpolatabilityHistory <<= 1;
  if (data == nullptr || !data->NoInterpolation()) mInterpolatabilityHistory |= 1u;
  if (data == nullptr) return;
  // The chunk goes back to its pool however its application ends.
  struct ReleaseAtEnd {
    IChunk* Chunk;
    ~ReleaseAtEnd() { Chunk->Release(); }
  } release{data};
  if (mLastExtractedChunkHasValue) {
    // Set before Apply and the event, so that handlers reading the current span see the new chunk.
    mLastAppliedChunkTimeSpan = chunk.Span;
    mInterpolator->PrepareInterpolation(DeltaTime::Zero(), InterpolationTimeSpan());
    data->Apply();
    mChunkApplied.Invoke();
  }
}

void ChunkInterpolator::Destroy() {
  Chunk chunk;
  while (mPersistentChunkChain.ExtractHeadChunk(chunk)) {
    if (chunk.Data != nullptr) chunk.Data->Release();
  }
  IChunk* pending = nullptr;
  while (mChunksToAppend.TryPop(pending)) pending->Release();
}

}  // namespace Client::Battle::Untrusted
