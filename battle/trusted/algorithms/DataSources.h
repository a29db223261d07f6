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

}  // namespace Shared::Battle::Trusted
