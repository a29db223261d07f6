/*
 * Turns a start, an offset and a length into a stored end, then answers age and remaining-time
 * questions by setting that end against the world's tick. The setters and InitConstruct forms all
 * finish in UpdateEnd, which recomputes the end and tells the watcher. Over the wire go only a
 * relative delay and the length, so a reader calls Serialize first and InitPostDeserialize second
 * to get a usable start and end.
 */
#include "battle/trusted/algorithms/LifeTimeProvider.h"

#include <cstdint>

#include "core/pools/ObjectPool.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/TimeExtensions.h"

namespace Shared::Battle::Trusted {

using Serializer::Extensions::TimeExtensions;

LifeTimeProvider* LifeTimeProvider::Construct() { return ObjectPool<LifeTimeProvider>::Allocate(); }

void LifeTimeProvider::InitConstruct(const Battle::IWorldView& world) {
  mWorld = &world;
  mStart = world.TickStart();
  mStartOffset = DeltaTime::Zero();
  mLifeTime = DeltaTime::Infinity();
  UpdateEnd();
}

void LifeTimeProvider::InitConstruct(const Battle::IWorldView& world, Time start, DeltaTime startOffset,
                                     DeltaTime lifeTime) {
  mWorld = &world;
  mStart = start;
  mStartOffset = startOffset;
  mLifeTime = lifeTime;
  UpdateEnd();
}

void LifeTimeProvider::InitConstruct(const ILife& from) {
  mStart = from.Start();
  mStartOffset = from.StartOffset();
  mLifeTime = from.LifeTime();
  UpdateEnd();
}

void LifeTimeProvider::SetLifeTime(DeltaTime lifeTime) {
  mLifeTime = lifeTime;
  UpdateEnd();
}

void LifeTimeProvider::SetStart(Time start) {
  mStart = start;
  UpdateEnd();
}

void LifeTimeProvider::SetStartOffset(DeltaTime startOffset) {
  mStartOffset = startOffset;
  UpdateEnd();
}

// Without a world the clock reads zero. A collected provider has a zero end as well, so it reports
// itself complete.
Time LifeTimeProvider::Now() const { return mWorld != nullptr ? mWorld->TickStart() : Time::Zero(); }

// With start 1000, offset 200 and length 500 the end is 1700: the age is 0 at 1100, 300 at 1500
// and 500 at 1800.
DeltaTime LifeTimeProvider::AgeToTime(Time t) const {
  if (t >= mEnd) return mLifeTime;
  if (mStartOffset.IsInfinity()) return DeltaTime::Zero();
  const Time begin = Time::CropInfinity(mStart, mStartOffset);
  if (t < begin) return DeltaTime::Zero();
  return t - begin;
}

DeltaTime LifeTimeProvider::AgeTickEnd() const {
  return AgeToTime(mWorld != nullptr ? mWorld->TickEnd() : Time::Zero());
}

// Stays true after the end; an infinite offset never starts.
bool LifeTimeProvider::IsStarted() const {
  return !mStartOffset.IsInfinity() && Now() >= Time::CropInfinity(mStart, mStartOffset);
}

// Before the life begins this still counts the remaining delay: start 1000, offset 200, length 500
// and now 1000 give 700, where LifeTimeToEnd gives 500.
DeltaTime LifeTimeProvider::TimeToEnd() const {
  if (IsComplete()) return DeltaTime::Zero();
  if (mEnd.IsInfinity()) return DeltaTime::Infinity();
  return mEnd - Now();
}

DeltaTime LifeTimeProvider::LifeTimeToEnd() const { return IsStarted() ? TimeToEnd() : mLifeTime; }

DeltaTime LifeTimeProvider::TimeToStart() const {
  if (mStartOffset.IsInfinity()) return DeltaTime::Infinity();
  const DeltaTime left = Time::CropInfinity(mStart, mStartOffset) - Now();
  return left < DeltaTime::Zero() ? DeltaTime::Zero() : left;
}

LifeTimeProvider* LifeTimeProvider::Clone() {
  AddRef();
  return this;
}

bool LifeTimeProvider::Serialize(Serializer::IBinarySerializer& dst) {
  DeltaTime startDelay;
  if (!dst.isReader()) {
    // A life that never begins stays so on the reader; a finite delay is
    // computed in 64 bits so that a far start cannot wrap into a near one.
    if (mStartOffset.IsInfinity()) {
      startDelay = DeltaTime::Infinity();
    } else {
      // Negative when the life has already begun: start 4000, no offset and now 5100 give -1100,
      // so the reader's life is that much older.
      int64_t delay = int64_t(mStart.MilliSeconds()) + mStartOffset.MilliSeconds() - Now().MilliSeconds();
      if (delay > INT32_MAX - 1) delay = INT32_MAX - 1;
      if (delay < INT32_MIN) delay = INT32_MIN;
      startDelay = DeltaTime(static_cast<int32_t>(delay));
    }
  }
  TimeExtensions::AddDeltaTime(dst, startDelay);
  TimeExtensions::AddDeltaTime(dst, mLifeTime);
  // Only offset and length are filled here; the end still has its old value until
  // InitPostDeserialize recomputes it.
  if (dst.isReader()) mStartOffset = startDelay;
  return true;
}

void LifeTimeProvider::InitPostDeserialize(const Battle::IWorldView& world, DeltaTime interpolationBuffer) {
  mWorld = &world;
  // With a tick start of 5000, a buffer of 100 and a received delay of 200, the life begins at
  // 5100.
  mStart = world.TickStart() - interpolationBuffer;
  UpdateEnd();
}

void LifeTimeProvider::Collect() {
  mWorld = nullptr;
  // Dropped so that UpdateEnd in the next use of this pooled object cannot call the former owner.
  // The end is reset directly below, so collecting notifies nobody.
  mEndWatcher = nullptr;
  mLifeTime = DeltaTime::Zero();
  mStartOffset = DeltaTime::Zero();
  mStart = Time::Zero();
  mEnd = Time::Zero();
}

}  // namespace Shared::Battle::Trusted
