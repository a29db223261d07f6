#include "battle/trusted/algorithms/LifeTimeProvider.h"

#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/TimeExtensions.h"

namespace Shared::Battle::Trusted {

void LifeTimeProvider::InitConstruct(const Battle::IWorldView* world) {
  mWorld = world;
  mStart = world != nullptr ? world->TickStart() : Time::Zero();
  mStartOffset = DeltaTime::Zero();
  mLifeTime = DeltaTime::Infinity();
  UpdateEnd();
}

void LifeTimeProvider::InitConstruct(const Battle::IWorldView* world, Time start, DeltaTime startOffset,
                                     DeltaTime lifeTime) {
  mWorld = world;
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

DeltaTime LifeTimeProvider::TimeToEnd() const {
  if (IsComplete()) return DeltaTime::Zero();
  if (mEnd.IsInfinity()) return DeltaTime::Infinity();
  return mEnd - Now();
}

DeltaTime LifeTimeProvider::TimeToStart() const {
  if (mStartOffset.IsInfinity()) return DeltaTime::Infinity();
  const DeltaTime left = StartWithOffset() - Now();
  return left < DeltaTime::Zero() ? DeltaTime::Zero() : left;
}

DeltaTime LifeTimeProvider::LifeTimeToEnd() const { return IsStarted() ? TimeToEnd() : mLifeTime; }

bool LifeTimeProvider::IsStarted() const { return !mStartOffset.IsInfinity() && Now() >= StartWithOffset(); }

DeltaTime LifeTimeProvider::AgeTickEnd() const {
  return AgeToTime(mWorld != nullptr ? mWorld->TickEnd() : Time::Zero());
}

DeltaTime LifeTimeProvider::AgeToTime(Time t) const {
  if (t >= mEnd) return mLifeTime;
  if (mStartOffset.IsInfinity() || t < StartWithOffset()) return DeltaTime::Zero();
  return t - StartWithOffset();
}

bool LifeTimeProvider::Serialize(Serializer::IBinarySerializer& dst) {
  using Serializer::Extensions::TimeExtensions;
  if (dst.isReader()) {
    mStartOffset = TimeExtensions::ReadDeltaTime(dst);
    mLifeTime = TimeExtensions::ReadDeltaTime(dst);
    return true;
  }
  TimeExtensions::WriteDeltaTime(dst, StartWithOffset() - Now());
  TimeExtensions::WriteDeltaTime(dst, mLifeTime);
  return true;
}

void LifeTimeProvider::InitPostDeserialize(const Battle::IWorldView* world, DeltaTime interpolationBuffer) {
  mWorld = world;
  mStart = (world != nullptr ? world->TickStart() : Time::Zero()) - interpolationBuffer;
  UpdateEnd();
}

void LifeTimeProvider::Collect() {
  mWorld = nullptr;
  mLifeTime = DeltaTime::Zero();
  mStartOffset = DeltaTime::Zero();
  mStart = Time::Zero();
  mEnd = Time::Zero();
}

}  // namespace Shared::Battle::Trusted
