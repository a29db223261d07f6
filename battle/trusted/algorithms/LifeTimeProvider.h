#pragma once

// The life of an algorithm or a trajectory: a start, an optional delay
// before the life begins, a length and the resulting end, all read against
// the world's current tick. The end is kept by the setters, so that the
// per-tick queries are comparisons. Peers exchange it relative to their own
// clocks: the delay from the writer's tick start and the length.

#include <cstdint>

#include "battle/common/entities/IWorld.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "core/pools/ObjectPool.h"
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

class LifeTimeProvider final : public Algorithm, public ILife, public ILifeProvider, public Serializer::IDataStruct {
 public:
  static LifeTimeProvider* Create() { return Shared::ObjectPool<LifeTimeProvider>::Allocate(); }

  // Starts at the world's tick start, never ends.
  void InitConstruct(const Battle::IWorldView* world);
  void InitConstruct(const Battle::IWorldView* world, Time start, DeltaTime startOffset, DeltaTime lifeTime);
  // Start, offset and length of another life; the world stays.
  void InitConstruct(const ILife& from);

  void SetLifeTime(DeltaTime lifeTime);
  void SetStart(Time start);
  void SetStartOffset(DeltaTime startOffset);

  Time Start() const override { return mStart; }
  Time End() const override { return mEnd; }
  DeltaTime StartOffset() const override { return mStartOffset; }
  DeltaTime LifeTime() const override { return mLifeTime; }
  DeltaTime TimeToEnd() const override;
  DeltaTime TimeToStart() const override;
  DeltaTime LifeTimeToEnd() const override;
  DeltaTime Age() const override { return AgeToTime(Now()); }
  bool IsComplete() const override { return Now() >= mEnd; }

  bool IsStarted() const;
  Time StartWithOffset() const { return mStart + mStartOffset; }
  DeltaTime AgeTickEnd() const;
  DeltaTime AgeToTime(Time t) const;
  float Progress(Time time) const { return AgeToTime(time) / mLifeTime; }
  const Battle::IWorldView* World() const { return mWorld; }

  ILife* Life() override { return this; }
  // Dynamic-data copies share one provider.
  IDynamicData* Clone() override {
    Algorithm::AddRef();
    return this;
  }
  void AddRef() override { Algorithm::AddRef(); }
  void Release() override { Algorithm::Release(); }

  // The delay from the writer's tick start, then the length.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // After reading: the life began the delay after one interpolation buffer
  // before the reader's tick start.
  void InitPostDeserialize(const Battle::IWorldView* world, DeltaTime interpolationBuffer);

 protected:
  void Collect() override;

 private:
  Time Now() const { return mWorld != nullptr ? mWorld->TickStart() : Time::Zero(); }
  void UpdateEnd() { mEnd = Time::CropInfinity(Time::CropInfinity(mStart, mStartOffset), mLifeTime); }

  DeltaTime mStartOffset = DeltaTime::Zero();
  DeltaTime mLifeTime = DeltaTime::Zero();
  Time mStart = Time::Zero();
  Time mEnd = Time::Zero();
  const Battle::IWorldView* mWorld = nullptr;
};

}  // namespace Shared::Battle::Trusted
