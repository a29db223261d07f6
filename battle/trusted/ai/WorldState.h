#pragma once

// The per-tick snapshot bots read: once per logic tick the builder copies
// what bots need of the trusted world into pooled flat arrays, one record
// per unit (in type order), per active slot and per interaction event, and
// keeps the table that maps last tick's unit indices to this tick's. Bots
// address units by index and never hold references into a snapshot.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/UnitClass.h"
#include "battle/common/geometry/UnitShape.h"
#include "battle/common/geometry/Vector.h"
#include "battle/common/units/IUnit.h"
#include "battle/trusted/ai/AiContainers.h"
#include "battle/trusted/entities/TrustedEntities.h"

namespace Shared::Battle::Common {
class SharedData;
class UnitDescription;
}  // namespace Shared::Battle::Common

namespace Shared::Battle::Trusted {
class IServerWorld;
class IUnitSpawner;
}  // namespace Shared::Battle::Trusted

namespace Shared::Battle::Trusted::Ai {

using Common::AbilitySlotId;
using Geom2d::Rotation;
using Geom2d::Vector;

// The snapshot orders units by this value.
enum class UnitType : int32_t {
  Tower = 0,
  Minion = 1,
  Hero = 2,
  Neutral = 3,
  Summoned = 4,
  Boss = 5,
  Destroyable = 6,
  Other = 7,
  COUNT = 8
};

struct AiConsts {
  static constexpr float EPS = 0.01f;
  static constexpr float EPS2 = 0.0001f;
  // A class flag set as a mask over UnitType (bit n: the type of value n);
  // Other is never set.
  static int32_t ConvertUnitTypeMask(Common::UnitClassType classType);
};

// A battle team as a single bit, so a set of teams is a bit set.
class Team {
 public:
  Team() = default;
  // Raises InvalidOperationException "id > 31" for an index above 31.
  explicit Team(int32_t index);
  int32_t id = 0;
};

// The waypoints of a spawn point's groups that have any.
class Spawner {
 public:
  using GroupWayPoints = ISpawnPointExt::GroupWayPoints;
  std::optional<GroupWayPoints> wayPoints;
  // The first group of that name (ordinal equality); null for none.
  const std::vector<Vector>* GetWayPoints(const std::string& groupName) const;
};

struct AbilityDescription {
  bool isAttack = false;
  Common::AbilityCastAnchor castAnchor = Common::AbilityCastAnchor::None;
};

// An active slot's layout: one description per item that carries an ability.
struct AbilitySlot {
  // Invalid: the unit has no slot of this id.
  AbilitySlotId slotId;
  std::vector<AbilityDescription> abilityList;
  bool IsSet() const { return slotId.IsValid(); }
  // Null for a stage that names no entry.
  const AbilityDescription* GetAbilityDescription(int32_t stage) const {
    if (stage < 0 || size_t(stage) >= abilityList.size()) return nullptr;
    return &abilityList[size_t(stage)];
  }
};

struct UnitStates {
  int32_t maxHealth = 0;
  Geom2d::Shape shape;
  // The circumcircle radius; 0 for a shape of no known form.
  float size() const;
  // The shape's centre relative to the unit; zero for no known form.
  Vector center() const;
};

// One unit of the snapshot, kept across ticks while its entity stays.
class Unit {
 public:
  const Spawner* spawner = nullptr;
  std::string tag;
  std::string spawnGroup;
  UnitType unitType = UnitType::Other;
  EntityId id = EntityId::Invalid;
  EntityId ownerId = EntityId::Invalid;
  Team team;
  // By active slot id; entries not set where the unit has no such slot.
  std::vector<AbilitySlot> activeSlots;
  int32_t ownerIndex = -1;
  UnitStates states;
  IUnitImpl* iUnit = nullptr;
  // The spawner record when the unit's spawn point is outside the map.
  Spawner ownSpawner;

  bool IsInTeam(const Unit& unit) const { return team.id == unit.team.id; }
  // Null where the unit has no slot of that id.
  const AbilitySlot* GetActiveSlot(AbilitySlotId slotId) const {
    const int32_t i = slotId.SerializeTo();
    if (i < 0 || size_t(i) >= activeSlots.size() || !activeSlots[size_t(i)].IsSet()) return nullptr;
    return &activeSlots[size_t(i)];
  }
  Vector GetCastOffset(Common::AbilityCastAnchor castAnchor, Vector direction) const;
  UnitMovementType GetMovementType() const;
  const std::vector<Vector>* GetWayPoints() const {
    return spawner != nullptr ? spawner->GetWayPoints(spawnGroup) : nullptr;
  }
};

class PoolManager;

class World {
 public:
  World() = default;
  explicit World(TypeArray<Unit*> unitsValue) : units(unitsValue) {}
  TypeArray<Unit*> units;
  // The snapshot's hot accessors are forced inline: the layer compiles in
  // large batches of sources, where the inliner gives up on them.
  [[gnu::always_inline]] int32_t GetUnitsCount() const { return units.Length(); }
  [[gnu::always_inline]] Unit& GetUnit(int32_t index) const { return *units[index]; }
  // Linear search by entity id; -1 when absent.
  int32_t GetUnitIndexById(EntityId id) const;
  // Gives the unit array back; the unit objects live on.
  void Free(PoolManager& poolManager);
};

struct StateSlot {
  // Index of the slot's active item.
  int32_t stage = 0;
  // The slot can cast now.
  bool activated = false;
};

struct StateSlotData {
  AbilitySlotId synonim;
  int32_t tillTime = 0;
  StateSlot state;
};

// Where a unit's slot records begin, and how many there are: the range
// holds both the unit's layout and its current slot ids, so a unit whose
// ids grew never reads its neighbour's records.
struct ArrayRef {
  int32_t startIndex = 0;
  int32_t length = 0;
};

struct StateUnitData {
  bool untargetable = false;
  int32_t visibility = 0;
  int32_t helth = 0;
  Rotation direction;
  Vector position;
  ArrayRef slots;
  // World units per millisecond.
  float speed = 0;
  int32_t noMoveTillTime = 0;
  int32_t noAttackTillTime = 0;
  int32_t noCastTillTime = 0;
  bool isRaycastHit = false;
  Vector raycastNormal;
  bool casting = false;
};

struct EventInterraction {
  int32_t affectorIndex = -1;
  int32_t targetIndex = -1;
  // Negative for damage; 0 for a status application.
  int32_t hpChange = 0;
};

// An event that can start a fight: both indices in the snapshot, the
// affector alive and of another team than the target. Only bots of the
// target's team read it.
struct HostileEvent {
  int32_t affectorIndex = -1;
  int32_t targetIndex = -1;
  int32_t hpChange = 0;
  int32_t targetTeam = 0;
  // The affector's owner; -1 when outside the snapshot.
  int32_t affectorOwnerIndex = -1;
  Vector targetPosition;
};

class StateWorld;

// One unit of one snapshot's per-tick values.
class StateUnit {
 public:
  [[gnu::always_inline]] inline StateUnit(StateWorld* stateValue, int32_t unitIndexValue);

  [[gnu::always_inline]] inline StateUnitData& Data() const;
  [[gnu::always_inline]] int32_t Helth() const { return Data().helth; }
  [[gnu::always_inline]] Vector Position() const { return Data().position; }
  [[gnu::always_inline]] Rotation Direction() const { return Data().direction; }
  [[gnu::always_inline]] float Speed() const { return Data().speed; }
  [[gnu::always_inline]] int32_t Visibility() const { return Data().visibility; }
  [[gnu::always_inline]] bool Untargetable() const { return Data().untargetable; }
  [[gnu::always_inline]] bool Casting() const { return Data().casting; }
  [[gnu::always_inline]] bool IsRaycastHit() const { return Data().isRaycastHit; }
  [[gnu::always_inline]] Vector RaycastNormal() const { return Data().raycastNormal; }
  [[gnu::always_inline]] int32_t NoMoveTime() const { return Data().noMoveTillTime; }
  [[gnu::always_inline]] int32_t NoAttackTillTime() const { return Data().noAttackTillTime; }
  [[gnu::always_inline]] int32_t NoCastTillTime() const { return Data().noCastTillTime; }

  [[gnu::always_inline]] inline bool IsNoMove() const;
  [[gnu::always_inline]] inline bool IsNoAttack() const;
  [[gnu::always_inline]] inline bool IsNoCast() const;
  [[gnu::always_inline]] bool CanCast(bool isAttack) const { return !(isAttack ? IsNoAttack() : IsNoCast()); }
  [[gnu::always_inline]] bool IsAlive() const { return Data().helth > 0; }
  [[gnu::always_inline]] bool IsVisible(int32_t teamId) const { return (Data().visibility & teamId) != 0; }
  [[gnu::always_inline]] bool IsValidTargetFor(int32_t teamId) const {
    return !Data().untargetable && Data().helth >= 1 && IsVisible(teamId);
  }

  // The replacing slot while its hold time is later than the snapshot's,
  // else the slot itself (also for a slot outside the unit's range).
  [[gnu::always_inline]] inline AbilitySlotId GetSlotSynonim(AbilitySlotId slotId) const;
  inline void SetSlotSynonim(AbilitySlotId slotId, AbilitySlotId synonim, int32_t tillTime);
  // Not activated for a slot outside the unit's range.
  [[gnu::always_inline]] StateSlot GetSlotState(const AbilitySlot& slot) const { return GetSlotState(slot.slotId); }
  [[gnu::always_inline]] inline StateSlot GetSlotState(AbilitySlotId slotId) const;
  inline void SetSlot(AbilitySlotId slotId, StateSlot slotState);

  StateWorld* state;
  int32_t slotStartIndex;
  int32_t unitIndex;

 private:
  [[gnu::always_inline]] inline StateSlotData* Slot(AbilitySlotId slotId) const;
  // The unit's record, checked once: a view lives within one tick, while
  // its snapshot's arrays stay where they are.
  StateUnitData* mData;
};

class StateWorld {
 public:
  explicit StateWorld(PoolManager* poolManagerValue) : poolManager(poolManagerValue) {}

  PoolManager* poolManager;
  int32_t time = -1;
  TypeArray<StateSlotData> unitsSlots;
  TypeArray<StateUnitData> units;
  TypeArray<EventInterraction> events;

  [[gnu::always_inline]] StateUnit GetUnit(int32_t index) { return StateUnit(this, index); }
  int32_t GetEventCount() const { return events.Length(); }
  const EventInterraction& GetEvent(int32_t index) const { return events[index]; }
  // The arrays back to their pools, the object back to the state pool.
  void Free();

  // What every bot reads of the tick's events, sorted out once per
  // snapshot and world (on the first call) instead of once per bot: the
  // hostile events in event order, and per unit whether it is the affector
  // of any event with both indices in the snapshot.
  void IndexEvents(const World& world);
  const std::vector<HostileEvent>& HostileEvents() const { return mHostileEvents; }
  bool IsEventAffector(int32_t index) const {
    return uint32_t(index) < uint32_t(mEventAffectors.size()) && mEventAffectors[size_t(index)] != 0;
  }

 private:
  // Kept with the pooled object, so their storage is reused every tick.
  std::vector<HostileEvent> mHostileEvents;
  std::vector<uint8_t> mEventAffectors;
  Unit* const* mIndexedUnits = nullptr;
  int32_t mIndexedCount = -1;
};

// The views read every unit of every snapshot for every bot: inline.
inline StateUnit::StateUnit(StateWorld* stateValue, int32_t unitIndexValue)
    : state(stateValue),
      slotStartIndex(stateValue->units[unitIndexValue].slots.startIndex),
      unitIndex(unitIndexValue),
      mData(&stateValue->units[unitIndexValue]) {}
inline StateUnitData& StateUnit::Data() const { return *mData; }
inline bool StateUnit::IsNoMove() const { return state->time < Data().noMoveTillTime; }
inline bool StateUnit::IsNoAttack() const { return state->time < Data().noAttackTillTime; }
inline bool StateUnit::IsNoCast() const { return state->time < Data().noCastTillTime; }

inline StateSlotData* StateUnit::Slot(AbilitySlotId slotId) const {
  const int32_t i = slotId.SerializeTo();
  if (i < 0 || i >= Data().slots.length) return nullptr;
  return &state->unitsSlots[slotStartIndex + i];
}

inline AbilitySlotId StateUnit::GetSlotSynonim(AbilitySlotId slotId) const {
  const StateSlotData* slot = Slot(slotId);
  if (slot == nullptr) return slotId;
  return slot->tillTime > state->time ? slot->synonim : slotId;
}

inline void StateUnit::SetSlotSynonim(AbilitySlotId slotId, AbilitySlotId synonim, int32_t tillTime) {
  if (StateSlotData* slot = Slot(slotId)) {
    slot->synonim = synonim;
    slot->tillTime = tillTime;
  }
}

inline StateSlot StateUnit::GetSlotState(AbilitySlotId slotId) const {
  const StateSlotData* slot = Slot(slotId);
  return slot != nullptr ? slot->state : StateSlot{};
}

inline void StateUnit::SetSlot(AbilitySlotId slotId, StateSlot slotState) {
  if (StateSlotData* slot = Slot(slotId)) slot->state = slotState;
}

// One snapshot.
struct AiStateData {
  World* world = nullptr;
  StateWorld* state = nullptr;
};

class StateWorldPool final : public AbstractPool<StateWorld> {
 public:
  StateWorldPool(PoolManager& poolManagerValue, int32_t startCapacity);
  PoolManager* poolManager;

 protected:
  std::unique_ptr<StateWorld> CreateNew() override { return std::make_unique<StateWorld>(poolManager); }
};

// The battle's snapshot pools.
class PoolManager {
 public:
  PoolManager();
  PoolManager(const PoolManager&) = delete;
  PoolManager& operator=(const PoolManager&) = delete;

  std::unique_ptr<StateWorldPool> statePool;
  ArrayPool<StateUnitData> stateUnitPool{1, 60};
  ArrayPool<StateSlotData> stateSlotPool{1, 200};
  ArrayPool<EventInterraction> eventPool{1, 40};
  ArrayPool<Unit*> unitArrayPool{5, 60};
};

// Re-maps a bot's remembered unit indices onto the current snapshot: by the
// builder's old-to-new table, or by the entity ids the bot recorded.
struct Actualizer {
  const ListGrowable<int32_t>* indexesMap = nullptr;
  // The ids the bot recorded; null for none.
  const EntityId* oldIds = nullptr;
  int32_t oldIdsCount = 0;
  const World* world = nullptr;
  int32_t ActualTime = 0;
  // -1 for a negative index, an index the table or list does not hold, or
  // a unit that left. Every bot maps its indices every tick, nearly always
  // by the table: that route is inline.
  int32_t ActualizeIndex(int32_t oldIndex) const {
    if (oldIndex < 0) return -1;
    if (indexesMap != nullptr) return oldIndex < indexesMap->Count() ? (*indexesMap)[oldIndex] : -1;
    return ActualizeById(oldIndex);
  }

 private:
  int32_t ActualizeById(int32_t oldIndex) const;
};

struct UnitInfo {
  IUnitImpl* unit = nullptr;
};

class WorldStateBuilder {
 public:
  static constexpr float timeScale = 0.001f;

  // `spawners` are the battle's spawn points as the script made them.
  WorldStateBuilder(const Common::SharedData& sharedData, std::span<ISpawnPoint* const> spawners,
                    PoolManager& poolManager);
  WorldStateBuilder(const WorldStateBuilder&) = delete;
  WorldStateBuilder& operator=(const WorldStateBuilder&) = delete;
  ~WorldStateBuilder();

  // Builds, makes current and returns the snapshot of the world's tick.
  const AiStateData& BuildNextTick(IServerWorld& iWorld);
  const AiStateData& GetStateData() const { return stateData; }
  // The entity id of every unit of the current snapshot, by index.
  const ListGrowable<EntityId>& UnitIds() const { return mUnitIds; }
  // Changes whenever UnitIds does (never 0), so a holder of a copy can tell
  // that its copy is current.
  uint32_t UnitIdsVersion() const { return mUnitIdsVersion; }
  Actualizer GetActualizer(int32_t lastTimeOfBot, std::span<const EntityId> oldIds) const;

  static Spawner CreateSpawner(ISpawnPoint* spw);
  static UnitType ConvertUnitType(Common::UnitClassValue classType);
  static int32_t GetSlotIdSize(const std::vector<AbilitySlotId>* slotIds);

 private:
  Unit* BuildUnit(int32_t unitIndex, IUnitImpl* unitImpl, const Common::UnitDescription* unitDescription,
                  UnitType unitType);
  // The view is made here from the index: a view handed over by value
  // goes through memory and stalls on its own stores.
  void FillUnit(Unit& unit, StateWorld& state, int32_t index, IUnitImpl* unitImpl, Time serverTime);
  int32_t IndexOf(EntityId id);

  class UnitPool final : public AbstractPool<Unit> {
   public:
    UnitPool() : AbstractPool<Unit>(8) {}

   protected:
    std::unique_ptr<Unit> CreateNew() override { return std::make_unique<Unit>(); }
  };

  std::map<int32_t, Spawner> spawnersMap;
  std::vector<Team> teams;
  // The first role of each team, made once: visibility asks by role.
  std::vector<PlayerRole> mTeamRoles;
  // The teams with a unit in the snapshot being built.
  std::vector<size_t> mVisibleTeams;
  ListGrowable<EventInterraction> events{40};
  ListGrowable<UnitInfo> unitsInfosList[int32_t(UnitType::COUNT)];
  PoolManager& mPoolManager;
  IndexesHolder<EntityId> indexesHolder;
  AiStateData stateData;
  int32_t lastTime = -1;
  World mWorlds[2];
  int32_t mCurrentWorld = 0;
  UnitPool mUnitPool;
  ListGrowable<EntityId> mUnitIds{60};
  uint32_t mUnitIdsVersion = 1;
};

}  // namespace Shared::Battle::Trusted::Ai
