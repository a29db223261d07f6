#pragma once

// The data sources that fill a context's dynamic data: records that the
// factory builds in a context, each computing its value once from
// providers already there (or in the parent context) and then offering it.
// The context keeps what a source offers and releases the source.

#include <cstdint>
#include <memory>

#include "battle/common/abilitydata/DynamicDataRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/trusted/algorithms/Algorithm.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"

namespace Shared::Battle::Trusted {

// A provider that restarts with its owner (the trajectory sources).
class ITimeLine {
 public:
  virtual ~ITimeLine() = default;
  virtual void ResetStartTime(Time time) = 0;
};

class DDataSource : public Algorithm, public virtual IDynamicData {
 public:
  // What the source offers: by default itself.
  virtual IDynamicData* DData() { return this; }
  // A source is shared, never copied.
  IDynamicData* Clone() override {
    Algorithm::AddRef();
    return this;
  }
  void AddRef() override { Algorithm::AddRef(); }
  void Release() override { Algorithm::Release(); }
};

// Kind 38: a provider of the parent context at a new index.
class DDataCopy final : public DDataSource {
 public:
  void InitConstruct(std::shared_ptr<const Common::DDataCopySData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  IDynamicData* DData() override { return mDataStream; }

 protected:
  void Collect() override;

 private:
  IDynamicData* mDataStream = nullptr;
};

// Kind 42: the entity target of a unit provider's unit.
class UniversalTargetDDataSource final : public DDataSource, public IUniversalTargetProvider {
 public:
  void InitConstruct(std::shared_ptr<const Common::UniversalTargetDDataSourceSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  UniversalTarget Target() override { return mTarget; }

 protected:
  void Collect() override { mTarget = UniversalTarget(); }

 private:
  UniversalTarget mTarget;
};

// Kind 37: a target built from another one: turned along a trajectory's
// tangent by an angle, moved by an offset, dropped onto the ground below,
// holding the source's unit when asked.
class UniversalTargetConstructorDDataSource final : public DDataSource, public IUniversalTargetProvider {
 public:
  void InitConstruct(std::shared_ptr<const Common::UniversalTargetConstructorDDataSourceSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  UniversalTarget Target() override { return mTarget; }

 protected:
  void Collect() override { mTarget = UniversalTarget(); }

 private:
  UniversalTarget mTarget;
};

// Kind 39: the unit that spawned the provider's unit, found anew at every
// read so that a gone owner reads as none.
class SpawnOwnerDDataSource final : public DDataSource, public IUnitProviderDData {
 public:
  void InitConstruct(std::shared_ptr<const Common::SpawnOwnerDDataSourceSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  EntityId UnitId() const override { return mOwnerId; }
  IUnitImpl* Unit() override;
  IDynamicData* Clone() override { return DDataSource::Clone(); }
  void AddRef() override { DDataSource::AddRef(); }
  void Release() override { DDataSource::Release(); }

 protected:
  void Collect() override;

 private:
  EntityId mOwnerId = EntityId::Invalid;
  IServerWorld* mWorld = nullptr;
};

// Kind 40: a duration from a value evaluator, once.
class TimeByFormulaDDataSource final : public DDataSource, public IDeltaTime {
 public:
  void InitConstruct(std::shared_ptr<const Common::TimeByFormulaDDataSourceSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  Shared::DeltaTime DeltaTime() override { return mDeltaTime; }

 protected:
  void Collect() override { mDeltaTime = Shared::DeltaTime::Zero(); }

 private:
  Shared::DeltaTime mDeltaTime;
};

// Kind 41: one time of a parent provider's life plus an extra time,
// saturating at the infinite duration.
class TimeFromSourceDDataSource final : public DDataSource, public IDeltaTime {
 public:
  void InitConstruct(std::shared_ptr<const Common::TimeFromSourceDDataSourceSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  Shared::DeltaTime DeltaTime() override { return mDeltaTime; }

 protected:
  void Collect() override { mDeltaTime = Shared::DeltaTime::Zero(); }

 private:
  Shared::DeltaTime mDeltaTime;
};

}  // namespace Shared::Battle::Trusted
