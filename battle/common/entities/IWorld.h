#pragma once

// The views of a battle world that shared code gets: IWorldView (read
// only: tick and times, topology, descriptions, look-ups) and IWorld (what
// entity construction and abilities need besides). Both worlds implement
// them. The tick contract's types they hand out (spawn times, statistics,
// the dashboard, the object selector) are declared here and built with it.

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/data/EntityIds.h"
#include "battle/common/entities/EntityTypes.h"
#include "battle/common/geometry/Vector.h"
#include "core/ids/ID.h"
#include "core/time/Time.h"

namespace Shared::CommonData {
namespace Yal {
class ItemsDescriptions;
}
using Yal::ItemsDescriptions;
}  // namespace Shared::CommonData

namespace Shared::Battle::Common {

class Descriptions;
class IMissionConstants;
class IAbilitySlotUpgradeSettings;
class IRandomShared;
class IMovement;
class SpawnTimes;
class IStatisticsSummary;
class IDashboard;
template <class T>
class IObjectSelector;
// The tag of cast ids.
class ICastAttempt;

// Distances to the bodies of units.
class IGeometryManager {
 public:
  virtual ~IGeometryManager() = default;
  // From the point to the unit's body placed at its position; never below 0.
  virtual float DistanceToUnitBody(Geom2d::Vector position, const Battle::IUnit* unit) const = 0;
  // From `from`'s position; 3.4028235e38 (with an assertion) when one is missing.
  virtual float DistanceToUnitBody(const Battle::IUnit* from, const Battle::IUnit* unit) const = 0;
};

}  // namespace Shared::Battle::Common

namespace Shared::Battle {

class IWorldView {
 public:
  virtual ~IWorldView() = default;
  virtual Common::PlayerRole WorldRole() const = 0;
  virtual Common::WorldType Type() const = 0;
  virtual const Common::BattleTopology* Topology() const = 0;
  virtual ID<Common::LogicTick> TickId() const = 0;
  virtual TimeSpan TickSpan() const = 0;
  virtual Time TickStart() const = 0;
  virtual Time TickEnd() const = 0;
  virtual Time ServerTime() const = 0;
  virtual Time GameTime() const = 0;
  virtual const Common::Descriptions* Descriptions() const = 0;
  virtual const Common::IMissionConstants* MissionConstants() const = 0;
  virtual const Common::IAbilitySlotUpgradeSettings* AbilitySlotUpgradeSettings() const = 0;
  virtual const CommonData::ItemsDescriptions* ItemsDescriptions() const = 0;
  virtual Common::IDashboard* Dashboard() const = 0;
  virtual IUnit* FindUnit(Common::EntityId id) const = 0;
  virtual IDispatch* FindDispatch(Common::EntityId id) const = 0;
  virtual Common::SpawnTimes* SpawnTimes() const = 0;
  virtual Common::BattleScriptType BattleScriptType() const = 0;
  virtual Common::BattleMode BattleMode() const = 0;
  virtual Common::IMovement* Movement() const = 0;
};

class IWorld : public virtual IWorldView {
 public:
  virtual Common::IRandomShared* Random() const = 0;
  virtual Common::IObjectSelector<IUnit>* BaseSelector() const = 0;
  virtual Common::IStatisticsSummary* StatSummary() const = 0;
  virtual Common::IGeometryManager* GeometryManager() const = 0;
  virtual IDSource<Common::ICastAttempt>* CastIdSource() const = 0;
};

}  // namespace Shared::Battle
