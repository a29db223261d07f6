#pragma once

// The life of an algorithm or a trajectory on the world's clock: a start,
// an optional delay before the life begins, a length and the end they give.
// The queries read the world's current tick times; only the setters move the
// stored end, so every per-tick question is a comparison or a subtraction.
// Peers receive a provider relative to their own clock (the wire form keeps
// the delay to the beginning, not the sender's times).

#include "battle/common/abilitydata/DynamicDataRegistration.h"
#include "battle/common/entities/IWorld.h"
#include "core/pools/Collectable.h"
#include "core/time/Time.h"
#include "serializer/binary/IDataStruct.h"

namespace Shared::Battle::Trusted {

class ILife {
 public:
  virtual ~ILife() = default;
  virtual Time Start() const = 0;
  virtual Time End() const = 0;
  virtual DeltaTime StartOffset() const = 0;
  virtual DeltaTime LifeTime() const = 0;
  virtual DeltaTime TimeToEnd() const = 0;
  virtual DeltaTime TimeToStart() const = 0;
  virtual DeltaTime LifeTimeToEnd() const = 0;
  virtual DeltaTime Age() const = 0;
  virtual bool IsComplete() const = 0;
};

class LifeTimeProvider;

// Told when a life's end moves: an owner resting until that end reads it again.
class ILifeEndWatcher {
 public:
  virtual ~ILifeEndWatcher() = default;
  virtual void LifeEndMoved() = 0;
};

class ILifeProvider {
 public:
  virtual ~ILifeProvider() = default;
  // Null when the holder has no life (yet).
  virtual LifeTimeProvider* Life() = 0;
};

// Also dynamic data: a context may offer it (a dispatch's life).
class LifeTimeProvider final : public Shared::MultyRefCollectable,
                               public ILife,
                               public ILifeProvider,
                               public Common::IDynamicData,
                               public Serializer::IDataStruct {
 public:
  LifeTimeProvider() = default;

  // From the calling thread's pool, with one reference.
  static LifeTimeProvider* Construct();

  // Starts at the world's tick start, at once, for ever.
  void InitConstruct(const Battle::IWorldView& world);
  void InitConstruct(const Battle::IWorldView& world, Time start, DeltaTime startOffset, DeltaTime lifeTime);
  // The world stays; start, offset and length are copied.
  void InitConstruct(const ILife& from);

  void SetLifeTime(DeltaTime lifeTime);
  void SetStart(Time start);
  void SetStartOffset(DeltaTime startOffset);
  // At most one watcher (the life's owner); none once collected.
  void SetEndWatcher(ILifeEndWatcher* watcher) { mEndWatcher = watcher; }

  Time Start() const override { return mStart; }
  Time End() const override { return mEnd; }
  DeltaTime StartOffset() const override { return mStartOffset; }
  DeltaTime LifeTime() const override { return mLifeTime; }
  DeltaTime TimeToEnd() const override;
  DeltaTime TimeToStart() const override;
  DeltaTime LifeTimeToEnd() const override;
  DeltaTime Age() const override { return AgeToTime(Now()); }
  bool IsComplete() const override { return Now() >= mEnd; }
  LifeTimeProvider* Life() override { return this; }

  bool IsStarted() const;
  // Saturates at Time.Infinity: a far delay never wraps into a near one.
  Time StartWithOffset() const { return Time::CropInfinity(mStart, mStartOffset); }
  DeltaTime AgeTickEnd() const;
  // The age at `t`: 0 before the life begins, the whole length from the end.
  DeltaTime AgeToTime(Time t) const;
  // The age at `t` over the length; a zero length gives the division's limit.
  float Progress(Time t) const { return AgeToTime(t) / mLifeTime; }

  // The same provider with one more reference: copies of dynamic data share it.
  LifeTimeProvider* Clone() override;
  void AddRef() override { Shared::MultyRefCollectable::AddRef(); }
  void Release() override { Shared::MultyRefCollectable::Release(); }

  // The delay from the writer's tick start to the beginning of the life,
  // then the length. A reader then needs InitPostDeserialize.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // The life now starts one interpolation buffer before the reader's tick.
  void InitPostDeserialize(const Battle::IWorldView& world, DeltaTime interpolationBuffer);

  const Battle::IWorldView* World() const { return mWorld; }

 protected:
  void Collect() override;

 private:
  Time Now() const;
  void UpdateEnd() {
    mEnd = Time::CropInfinity(Time::CropInfinity(mStart, mStartOffset), mLifeTime);
    if (mEndWatcher != nullptr) mEndWatcher->LifeEndMoved();
  }

  DeltaTime mStartOffset;
  DeltaTime mLifeTime;
  Time mStart;
  Time mEnd;
  const Battle::IWorldView* mWorld = nullptr;
  ILifeEndWatcher* mEndWatcher = nullptr;
};

}  // namespace Shared::Battle::Trusted
