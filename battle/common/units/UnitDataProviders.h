#pragma once

// What a unit is created from: its static fields (role, class, ids, runes,
// items), which the trusted world's static record and the client's
// creation message both provide, and where and how it starts.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/descriptions/UnitClass.h"
#include "battle/common/messages/EntityMessages.h"

namespace Shared::Battle::Common {

class IInitParams;
class IInitUnitParams;
class IInitRPGParams;
class IInitRestrictions;

class IUnitDataProviderStatic {
 public:
  virtual ~IUnitDataProviderStatic() = default;
  virtual PlayerRole Role() const = 0;
  virtual UnitClassValue ClassType() const = 0;
  virtual int16_t DescriptionId() const = 0;
  virtual int16_t SkinId() const = 0;
  virtual const std::optional<std::vector<uint8_t>>& ActiveRunes() const = 0;
  virtual const std::optional<std::vector<int16_t>>& BattleItemsPreset() const = 0;
  // Shared with the unit data built from the record.
  virtual const std::shared_ptr<PlayerItems>& GetPlayerItems() const = 0;
};

class IUnitDataProviderDynamic : public virtual IEntityDataProviderDynamic {
 public:
  virtual const IInitUnitParams* UnitParams() const = 0;
  virtual const IInitRestrictions* Restrictions() const = 0;
  virtual const IInitRPGParams* RpgParams() const = 0;
  virtual const std::string& SpawnerName() const = 0;
  virtual const std::string& SpawnGroupName() const = 0;
  virtual const std::string& Tag() const = 0;
  virtual int16_t Generation() const = 0;
  virtual bool ConstructStatisticSummary() const = 0;
  virtual float HealthCoeff() const = 0;
};

}  // namespace Shared::Battle::Common
