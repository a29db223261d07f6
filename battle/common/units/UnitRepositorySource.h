#pragma once

// The store of a battle's unit data by id, which builds new units with its
// world's unit data constructor.

#include "battle/common/entities/EntityRepository.h"
#include "battle/common/units/UnitData.h"

namespace Shared::Battle::Common {

class IUnitRepositorySource : public virtual IEntityRepositorySource<IUnitData> {
 public:
  virtual void Construct(EntityId id, const IUnitDataProviderStatic& data, const Battle::IWorld& world) = 0;
};

class UnitRepositorySource final : public EntityRepositorySource<IUnitData, UnitData>, public IUnitRepositorySource {
 public:
  // The constructor is not owned.
  explicit UnitRepositorySource(IUnitDataConstructor& unitDataConstructor) : mUnitDataConstructor(unitDataConstructor) {}

  // A new unit for an id the source does not hold; for a known id the
  // assertion "UnitData {0} allredy exist" and nothing else.
  void Construct(EntityId id, const IUnitDataProviderStatic& data, const Battle::IWorld& world) override;
  IUnitDataConstructor& UnitDataConstructor() const { return mUnitDataConstructor; }

 private:
  IUnitDataConstructor& mUnitDataConstructor;
};

}  // namespace Shared::Battle::Common
