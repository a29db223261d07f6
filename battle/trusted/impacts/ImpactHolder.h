#pragma once

// Impact holders: each drives one impact in cycles from its data (first
// offset, period, active time, one-time flag, predicate, re-arm on a stack
// change) inside a status, which owns its holders and updates them once per
// logic tick. All timing reads the tick start, so every holder of a tick
// sees the same time; a late update applies once, never catching up.

#include <cstdint>
#include <memory>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/trusted/algorithms/Algorithm.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/entities/LogicImpact.h"
#include "battle/trusted/events/BattleEvents.h"
#include "core/time/Time.h"

namespace Shared::Battle::Trusted {

class ContinuousImpact;
class FatAlgorithmContext;
class IServerWorld;
class InstantaneousImpact;
namespace Predicates {
class BasePredicate;
}

// What a status sees of each of its holders (the move status is one too).
class IImpactHolder {
 public:
  virtual ~IImpactHolder() = default;
  virtual bool IsContinuous() const = 0;
  virtual bool NeedTerminateStatus() const = 0;
  virtual void Restart() = 0;
  // Once per logic tick, with the holder's index in the status's list.
  virtual void Update(bool canStartNewCicle, int32_t impactIndex) = 0;
  virtual void Finish() = 0;
  // The status's stack count changed.
  virtual void ActualizeStack() = 0;
  // The impact's current logic impact, or none.
  virtual LogicImpact* GetImpact() = 0;
};

class ImpactHolder : public Algorithm, public IImpactHolder {
 public:
  bool NeedRestartOnChangeStack() const {
    return mStaticData != nullptr && mStaticData->OneTime && mStaticData->RestartOnChangeStack;
  }
  bool Finished() const { return mFinished; }
  int32_t TicksCount() const { return mTicksCount; }

  virtual void StartInit();
  virtual bool TryStartNewCycle() = 0;
  void Finish() override;
  // Before `until` (a tick start) an Update changes nothing, so a status
  // may skip it; false when the holder cannot tell (its impact's kind works
  // on every tick or may ask to end the status).
  virtual bool QuietUntil(Time& until) const = 0;

 protected:
  ImpactHolder() = default;
  // Runs last in the holders' own construction.
  void InitConstruct(const Common::ImpactHolderSData* staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider);
  // False for a one-time holder past its cycle, and for a finished one.
  bool CanStartCycle() const;
  Time Now() const;
  bool PredicateHolds() const;
  void Collect() override;

  const Common::ImpactHolderSData* mStaticData = nullptr;
  IServerWorld* mWorld = nullptr;
  Predicates::BasePredicate* mPredicate = nullptr;
  int32_t mTicksCount = 0;
  bool mFinished = false;
  // The impact's kind acts only when its holder's cycle is due and never
  // asks its status to end (or there is no impact).
  bool mImpactRests = false;
  // The predicate is the plain "true" (no call needed to know it holds).
  bool mPredicateAlwaysHolds = false;
};

class InstantaneousImpactHolder final : public ImpactHolder {
 public:
  using SData = std::shared_ptr<const Common::InstantaneousImpactHolderSData>;

  void InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);

  void StartInit() override;
  bool TryStartNewCycle() override { return CanStartCycle(); }
  bool IsContinuous() const override { return false; }
  bool NeedTerminateStatus() const override;
  void Restart() override;
  void Update(bool canStartNewCicle, int32_t impactIndex) override;
  void ActualizeStack() override;
  LogicImpact* GetImpact() override;
  bool QuietUntil(Time& until) const override;

  InstantaneousImpact* Impact() const { return mImpact; }
  DeltaTime Period() const { return mPeriod; }
  Time PrevTickTime() const { return mPrevTickTime; }

 protected:
  void Collect() override;

 private:
  SData mRecord;
  FatAlgorithmContext* mContext = nullptr;
  InstantaneousImpact* mImpact = nullptr;
  DeltaTime mPeriod = DeltaTime::Zero();
  Time mPrevTickTime = Time::Zero();
};

class ContinuousImpactHolder final : public ImpactHolder {
 public:
  using SData = std::shared_ptr<const Common::ContinuousImplactHolderSData>;

  void InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);

  void StartInit() override;
  bool TryStartNewCycle() override { return CanStartCycle(); }
  bool IsContinuous() const override { return true; }
  bool NeedTerminateStatus() const override;
  void Restart() override;
  void Update(bool canStartNewCicle, int32_t impactIndex) override;
  void Finish() override;
  void ActualizeStack() override;
  LogicImpact* GetImpact() override;
  bool QuietUntil(Time& until) const override;

  DeltaTime ImpactActiveTime() const { return mImpactActiveTime; }
  DeltaTime ImpactIdleTime() const { return mImpactIdleTime; }
  Time NextTickTime() const { return mNextTickTime; }
  ContinuousImpact* Impact() const { return mImpact; }

 protected:
  void Collect() override;

 private:
  SData mRecord;
  IStatusInfo* mStatus = nullptr;
  DeltaTime mImpactActiveTime = DeltaTime::Zero();
  DeltaTime mImpactIdleTime = DeltaTime::Zero();
  ContinuousImpact* mImpact = nullptr;
  Time mNextTickTime = Time::Zero();
};

}  // namespace Shared::Battle::Trusted
