#pragma once

// The dynamic data of algorithm contexts: the provider interfaces that
// static data names by index (a unit, a universal target, a duration, a
// lifetime, a trajectory, a context), and the two mutable providers that
// abilities and root stubs fill themselves.
//
// A unit is never held by address: a provider keeps the unit's id and the
// world, and finds the unit again on every read, so that a provider that
// outlives its unit answers no unit instead of a freed one.

#include <cstdint>

#include "battle/common/abilitydata/DynamicDataRegistration.h"
#include "battle/common/data/UniversalTarget.h"
#include "battle/trusted/algorithms/Algorithm.h"
#include "battle/trusted/algorithms/LifeTimeProvider.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "core/time/Time.h"

namespace Shared::Battle::Trusted {

using Common::IDynamicData;
using Common::UniversalTarget;

class FatAlgorithmContext;

class IFatAlgorithmContextProvider {
 public:
  virtual ~IFatAlgorithmContextProvider() = default;
  virtual FatAlgorithmContext* DDataContext() = 0;
};

// IUnitProvider of the entity domain, as dynamic data.
class IUnitProviderDData : public virtual IUnitProvider, public virtual IDynamicData {};

class IUnitProviderWrapper : public virtual IDynamicData {
 public:
  virtual IUnitImpl* GetUnit() = 0;
  virtual void SetUnit(IUnitImpl* unit) = 0;
};

class IUniversalTargetProvider : public virtual IDynamicData {
 public:
  virtual UniversalTarget Target() = 0;
};

class IDeltaTime : public virtual IDynamicData {
 public:
  virtual Shared::DeltaTime DeltaTime() = 0;
};

// An integer a variable modifier may take as its operand.
class IIntValueDData : public virtual IDynamicData {
 public:
  virtual int32_t Value() = 0;
};

class ITrajectoryProvider : public virtual IDynamicData {
 public:
  virtual ITrajectory* Trajectory() = 0;
};

// Registers a provider with a context (or describes it to an editor); the
// engine's registrations all pass through here.
template <class TDData>
void RegisterDData(Common::IDDataRegistrator& registrator, TDData* implementor, std::string_view guid,
                   std::string_view paramName, int32_t useCaseRestrictions) {
  if (!registrator.IsEditor()) {
    registrator.Append<IDynamicData>(static_cast<IDynamicData*>(implementor));
    return;
  }
  Common::DynamicDataHelper::RegisterDData<TDData>(registrator, implementor, guid, paramName, useCaseRestrictions);
}

// A universal target, or the current point of a trajectory it follows.
class UniversalTargetProviderWrapper final : public Algorithm, public IUniversalTargetProvider {
 public:
  static UniversalTargetProviderWrapper* Create();

  void SetTarget(const UniversalTarget& target);
  // Drops the old trajectory and clears the target; keeps a clone of the
  // new one, or the same trajectory with a reference added.
  void SetTrajectory(ITrajectory* trajectory, bool clone);
  void ClearTarget() { mTarget = UniversalTarget(); }
  void ReleaseTrajectory();
  ITrajectory* HeldTrajectory() const { return mTrajectory; }

  UniversalTarget Target() override;
  // A new wrapper fixed at the current target, without trajectory.
  IDynamicData* Clone() override;
  void AddRef() override { Algorithm::AddRef(); }
  void Release() override { Algorithm::Release(); }

 protected:
  void Collect() override;

 private:
  UniversalTarget mTarget;
  ITrajectory* mTrajectory = nullptr;
};

// A unit by its id in its world.
class UnitProviderWrapper final : public Algorithm, public IUnitProviderWrapper, public IUnitProviderDData {
 public:
  static UnitProviderWrapper* Create();
  // A wrapper of the unit (or empty).
  static UnitProviderWrapper* Create(IUnitImpl* unit);

  IUnitImpl* GetUnit() override { return Unit(); }
  void SetUnit(IUnitImpl* unit) override;
  EntityId UnitId() const override { return mUnitId; }
  IUnitImpl* Unit() override;
  // A new wrapper of the same unit.
  IDynamicData* Clone() override;
  void AddRef() override { Algorithm::AddRef(); }
  void Release() override { Algorithm::Release(); }

 protected:
  void Collect() override;

 private:
  EntityId mUnitId = EntityId::Invalid;
  IServerWorld* mWorld = nullptr;
};

}  // namespace Shared::Battle::Trusted
