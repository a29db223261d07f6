/*
 * Turns the live server world into an index-addressed snapshot for one tick and keeps the previous
 * one until its replacement is complete. BuildNextTick sorts live entities by type, gives them
 * indices, sizes the pooled arrays, fills them and then swaps. Unit objects and the index table
 * carry over between ticks, while health, positions, slots and events are written anew into a
 * StateWorld. Two World slots alternate, so the old unit list stays readable while the new one is
 * built. IndexEvents and the Actualizer then work on the finished snapshot, and both depend on
 * world and state sharing the same indices.
 */
#include "battle/trusted/ai/WorldState.h"

#include <algorithm>

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/slots/AbilitySlot.h"
#include "battle/common/slots/AbilityData.h"
#include "battle/common/slots/ITargetSelectorData.h"
#include "battle/common/tick/BattleTick.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/events/EventManager.h"
#include "core/Exceptions.h"

namespace Shared::Battle::Trusted::Ai {

using Common::AbilitySlotType;
using Common::UnitClassType;

// Each class is tested on its own, so a flag set that matches several types yields several bits:
// Tower and Hero give 1 << 0 | 1 << 2 = 5. ConvertUnitType, by contrast, stops at its first match.
int32_t AiConsts::ConvertUnitTypeMask(UnitClassType classType) {
  const Common::UnitClassValue value(classType);
  int32_t mask = 0;
  if (value.Matches(UnitClassType::Tower, false)) mask |= 1 << int32_t(UnitType::Tower);
  if (value.Matches(UnitClassType::Minion, false)) mask |= 1 << int32_t(UnitType::Minion);
  if (value.Matches(UnitClassType::Hero, false)) mask |= 1 << int32_t(UnitType::Hero);
  if (value.Matches(UnitClassType::Neutral, false)) mask |= 1 << int32_t(UnitType::Neutral);
  if (value.Matches(UnitClassType::Summoned, false)) mask |= 1 << int32_t(UnitType::Summoned);
  if (value.Matches(UnitClassType::Boss, false)) mask |= 1 << int32_t(UnitType::Boss);
  if (value.Matches(UnitClassType::Destroyable, false)) mask |= 1 << int32_t(UnitType::Destroyable);
  return mask;
}

Team::Team(int32_t index) {
  if (index > 31) throw InvalidOperationException("id > 31");
  // The shift is unsigned because index 31 lands on the sign bit and makes id negative. Test
  // membership with (mask & id) != 0, not with > 0. A default Team has id 0 and so is in no mask.
  id = int32_t(1u << uint32_t(index));
}

const std::vector<Vector>* Spawner::GetWayPoints(const std::string& groupName) const {
  if (!wayPoints) return nullptr;
  for (const auto& [name, points] : *wayPoints) {
    // The result points into this Spawner's own storage, so it must not outlive the Spawner or a
    // change to wayPoints.
    if (name == groupName) return &points;
  }
  return nullptr;
}

float UnitStates::size() const {
  return shape.Type() == Geom2d::Shape::ShapeType::Unknown ? 0.0f : shape.CircumcircleRadius();
}

Vector UnitStates::center() const {
  return shape.Type() == Geom2d::Shape::ShapeType::Unknown ? Vector::Zero : shape.Center();
}

Vector Unit::GetCastOffset(Common::AbilityCastAnchor castAnchor, Vector direction) const {
  if (iUnit == nullptr) return Vector::Zero;
  // Asks the live entity with its shape state at the time of the call, not values recorded in the
  // snapshot.
  return iUnit->GetCastOffset(castAnchor, direction, iUnit->ShapeState());
}

UnitMovementType Unit::GetMovementType() const {
  return iUnit != nullptr ? iUnit->MovementType() : UnitMovementType::Free;
}

int32_t World::GetUnitIndexById(EntityId id) const {
  for (int32_t i = 0; i < units.Length(); ++i) {
    if (units[i]->id == id) return i;
  }
  return -1;
}

void World::Free(PoolManager& poolManager) {
  poolManager.unitArrayPool.Free(units.Array());
  // Drops the reference so this World no longer points at an array the pool may hand out again.
  units = TypeArray<Unit*>();
}

void StateWorld::Free() {
  poolManager->stateSlotPool.Free(unitsSlots.Array());
  poolManager->stateUnitPool.Free(units.Array());
  poolManager->eventPool.Free(events.Array());
  unitsSlots = TypeArray<StateSlotData>();
  units = TypeArray<StateUnitData>();
  events = TypeArray<EventInterraction>();
  time = -1;
  mHostileEvents.clear();
  mEventAffectors.clear();
  // The index key must be dropped too: the pools may hand out the same unit array address with the
  // same count later, and IndexEvents would then take the previous tick's results for current
  // ones.
  mIndexedUnits = nullptr;
  mIndexedCount = -1;
  // Last, because once pushed this object may be popped and filled as another snapshot.
  poolManager->statePool->Push(this);
}

void StateWorld::IndexEvents(const World& world) {
  const int32_t count = world.GetUnitsCount();
  Unit* const* unitList = world.units.Data();
  // The unit array's address and length identify the world already indexed, which makes repeated
  // calls within a tick cheap. The world passed in must belong to this state, since event indices
  // are used on both.
  if (mIndexedUnits == unitList && mIndexedCount == count) return;
  mIndexedUnits = unitList;
  mIndexedCount = count;
  mHostileEvents.clear();
  // Sized before the early return, so a tick without events still replaces the flags with zeros
  // for all its units.
  mEventAffectors.assign(size_t(count), 0);
  const int32_t eventCount = events.Length();
  if (count == 0 || eventCount == 0) return;
  const StateUnitData* data = units.Data();
  const EventInterraction* list = events.Data();
  for (int32_t e = 0; e < eventCount; ++e) {
    const EventInterraction& event = list[e];
    const int32_t a = event.affectorIndex;
    const int32_t t = event.targetIndex;
    // As unsigned, -1 becomes 4294967295, so one comparison rejects both a missing unit and an
    // index past the end.
    if (uint32_t(a) >= uint32_t(count) || uint32_t(t) >= uint32_t(count)) continue;
    // Set ahead of the hostility test, so affectors that are dead or act on their own team are
    // flagged as well.
    mEventAffectors[size_t(a)] = 1;
    const Unit& affector = *unitList[a];
    const Unit& target = *unitList[t];
    // Uses health from the snapshot, not from the moment of the event: an affector that has died
    // by the time of the snapshot starts no fight.
    if (data[a].helth < 1 || affector.team.id == target.team.id) continue;
    const int32_t owner = affector.ownerIndex >= 0 && affector.ownerIndex < count ? affector.ownerIndex : -1;
    mHostileEvents.push_back(HostileEvent{a, t, event.hpChange, target.team.id, owner, data[t].position});
  }
}

StateWorldPool::StateWorldPool(PoolManager& poolManagerValue, int32_t startCapacity)
    : AbstractPool<StateWorld>(startCapacity), poolManager(&poolManagerValue) {
  // Called from the body, where poolManager is set and a virtual call reaches this class's
  // CreateNew. PoolManager passes a capacity of 1, and 1 / 2 is 0, so its pool asks for no objects
  // up front.
  Fill(startCapacity / 2);
}

PoolManager::PoolManager() : statePool(std::make_unique<StateWorldPool>(*this, 1)) {}

// The slow route: old index to recorded id, then a linear search for that id. If oldIds[3] is now
// the unit at index 5, the result is 5. ActualizeIndex has already turned away negative indices.
int32_t Actualizer::ActualizeById(int32_t oldIndex) const {
  if (oldIds == nullptr || world == nullptr || oldIndex >= oldIdsCount) return -1;
  return world->GetUnitIndexById(oldIds[oldIndex]);
}

WorldStateBuilder::WorldStateBuilder(const Common::SharedData& sharedData, std::span<ISpawnPoint* const> spawners,
                                     PoolManager& poolManager)
    : mPoolManager(poolManager) {
  for (auto& list : unitsInfosList) list = ListGrowable<UnitInfo>(16);
  for (ISpawnPoint* spawnPoint : spawners) {
    // Spawn points without the extended interface stay out of the map; BuildUnit gives their units
    // a spawner record of their own.
    if (spawnPoint == nullptr || dynamic_cast<ISpawnPointExt*>(spawnPoint) == nullptr) continue;
    spawnersMap.insert_or_assign(spawnPoint->Id(), CreateSpawner(spawnPoint));
  }
  const Common::BattleTopology* topology = sharedData.Topology();
  const int32_t teamCount = topology != nullptr ? topology->TeamCount() : 0;
  for (int32_t i = 0; i < teamCount; ++i) {
    // Position i in teams holds the bit 1 << i, and mTeamRoles runs parallel to it. FillUnit and
    // BuildUnit index by team number on that basis.
    teams.emplace_back(i);
    mTeamRoles.emplace_back(i, 0);
  }
  mVisibleTeams.reserve(teams.size());
  // An empty snapshot stands in as the previous one, so the first BuildNextTick can read and free
  // it without a special case. Its time of -1 becomes lastTime, which keeps GetActualizer off the
  // index table for that first build.
  StateWorld* empty = mPoolManager.statePool->Pop();
  empty->time = -1;
  empty->unitsSlots = mPoolManager.stateSlotPool.AllocateTypeArray(0);
  empty->units = mPoolManager.stateUnitPool.AllocateTypeArray(0);
  empty->events = mPoolManager.eventPool.AllocateTypeArray(0);
  mWorlds[0] = World(mPoolManager.unitArrayPool.AllocateTypeArray(0));
  stateData = AiStateData{&mWorlds[0], empty};
}

WorldStateBuilder::~WorldStateBuilder() = default;

Spawner WorldStateBuilder::CreateSpawner(ISpawnPoint* spw) {
  Spawner spawner;
  // A null spawn point also fails the cast and gives a spawner without waypoints; BuildUnit relies
  // on this for units that have no spawn point.
  auto* ext = dynamic_cast<ISpawnPointExt*>(spw);
  if (ext == nullptr) return spawner;
  ext->FillWayPoints(spawner.wayPoints);
  return spawner;
}

// The first match wins, so the order of the tests decides for a class that matches several: Hero
// comes before Boss, for example. The result also decides where a unit sits in the snapshot.
UnitType WorldStateBuilder::ConvertUnitType(Common::UnitClassValue classType) {
  if (classType.Matches(UnitClassType::Hero, false)) return UnitType::Hero;
  if (classType.Matches(UnitClassType::Minion, false)) return UnitType::Minion;
  if (classType.Matches(UnitClassType::Tower, false)) return UnitType::Tower;
  if (classType.Matches(UnitClassType::Neutral, false)) return UnitType::Neutral;
  if (classType.Matches(UnitClassType::Summoned, false)) return UnitType::Summoned;
  if (classType.Matches(UnitClassType::Boss, false)) return UnitType::Boss;
  if (classType.Matches(UnitClassType::Destroyable, false)) return UnitType::Destroyable;
  return UnitType::Other;
}

int32_t WorldStateBuilder::GetSlotIdSize(const std::vector<AbilitySlotId>* slotIds) {
  int32_t size = 0;
  if (slotIds == nullptr) return 0;
  // The highest id plus one, not the number of ids, so that an id can index the array directly:
  // ids 0, 2 and 5 need 6 entries. An id of -1 adds nothing.
  for (AbilitySlotId id : *slotIds) size = std::max(size, int32_t(id.SerializeTo()) + 1);
  return size;
}

namespace {

const std::vector<AbilitySlotId>* ActiveIds(IUnitImpl* unit) {
  const IAbilitySet* set = unit->AbilitySet();
  return set != nullptr ? set->GetSlotTypeIds(AbilitySlotType::Active) : nullptr;
}

}  // namespace

// Gives this tick's index only after the numbering loop in BuildNextTick has registered the units;
// an invalid or unregistered id gives -1.
int32_t WorldStateBuilder::IndexOf(EntityId id) {
  int32_t index = -1;
  if (id.IsValid() && indexesHolder.IdMap().TryGetValue(id, index)) return index;
  return -1;
}

const AiStateData& WorldStateBuilder::BuildNextTick(IServerWorld& iWorld) {
  events.Clear();
  for (auto& list : unitsInfosList) list.Clear();
  // Read before the state is replaced: GetActualizer compares it with a bot's last time to tell
  // whether the index table spans exactly that step.
  lastTime = stateData.state->time;
  // Must precede the UpdateIndex calls below, which pair last tick's indices with the new ones.
  indexesHolder.ToNextTick();

  int32_t count = 0;
  const Common::Descriptions* descriptions = iWorld.Descriptions();
  for (IUnitImpl* unit : iWorld.UnitRepository().All()) {
    const Common::UnitClassValue cls = unit->ClassType();
    // Dead units are dropped, except heroes and summoned units, which keep their place in the
    // snapshot.
    if (!cls.IsAlive() && !cls.Matches(UnitClassType::Hero, false) && !cls.Matches(UnitClassType::Summoned, false)) {
      continue;
    }
    unitsInfosList[int32_t(ConvertUnitType(cls))].Add(UnitInfo{unit});
    ++count;
  }

  StateWorld* state = mPoolManager.statePool->Pop();
  state->time = iWorld.TickStart().MilliSeconds();
  // FillUnit writes every field of every unit record, and every unit slot
  // is set below: neither array needs clearing first.
  state->units = mPoolManager.stateUnitPool.AllocateTypeArrayForOverwrite(count);
  TypeArray<Unit*> units = mPoolManager.unitArrayPool.AllocateTypeArrayForOverwrite(count);
  // Refers to the World slot in use now. The new list goes into the other slot, so this one can be
  // read until it is freed at the end.
  const World& previous = *stateData.world;

  // Indices and unit objects first, so that every range can hold both the
  // unit's layout and its current slot ids before the slot array is sized.
  int32_t index = 0;
  int32_t slotTotal = 0;
  int32_t presentTeams = 0;
  for (int32_t type = 0; type < int32_t(UnitType::COUNT); ++type) {
    for (const UnitInfo& info : unitsInfosList[type]) {
      int32_t oldIndex = 0;
      Unit* unit = nullptr;
      if (indexesHolder.UpdateIndex(info.unit->Id(), index, oldIndex) && oldIndex < previous.GetUnitsCount()) {
        unit = &previous.GetUnit(oldIndex);
      } else {
        // Only a unit new to the snapshot looks its description up.
        const Common::UnitDescription* description =
            descriptions != nullptr ? descriptions->GetUnitDescription(info.unit->DescriptionId()) : nullptr;
        unit = BuildUnit(index, info.unit, description, UnitType(type));
      }
      // Refreshed for carried-over units too, whose other identity fields remain as BuildUnit set
      // them.
      unit->iUnit = info.unit;
      units[index] = unit;
      presentTeams |= unit->team.id;
      // A carried-over unit keeps the slot layout it was built with, while its current ids may
      // reach further. With a layout of 4 and ids needing 6, the range is 6 long, and a range
      // starting at 10 is followed by one starting at 16.
      const int32_t length = std::max(int32_t(unit->activeSlots.size()), GetSlotIdSize(ActiveIds(info.unit)));
      state->units[index].slots = ArrayRef{slotTotal, length};
      slotTotal += length;
      ++index;
    }
  }
  // Not taken for overwrite, because FillUnit skips ids the unit does not have and their records
  // would keep old contents.
  state->unitsSlots = mPoolManager.stateSlotPool.AllocateTypeArray(slotTotal);
  // Bots read visibility only for the team of their own unit, which is in
  // the snapshot: teams with no unit in it are not asked.
  mVisibleTeams.clear();
  for (size_t t = 0; t < teams.size(); ++t) {
    // Units of teams 0 and 2 give 1 | 4 = 5, so team 1, with bit 2, is left out.
    if ((teams[t].id & presentTeams) != 0) mVisibleTeams.push_back(t);
  }
  const Time serverTime = iWorld.ServerTime();
  for (int32_t i = 0; i < count; ++i) FillUnit(*units[i], *state, i, units[i]->iUnit, serverTime);

  // Units whose entity left go back to the pool.
  const ListGrowable<int32_t>& oldToNew = indexesHolder.OldToNewIndexes();
  for (int32_t i = 0; i < previous.GetUnitsCount(); ++i) {
    if (i >= oldToNew.Count() || oldToNew[i] < 0) mUnitPool.Push(&previous.GetUnit(i));
  }

  // Runs after the numbering is complete, since an owner may have a higher index than the unit it
  // owns. Repeated each tick because indices shift even when the owner stays the same.
  for (int32_t i = 0; i < count; ++i) {
    Unit& unit = *units[i];
    // Most units have no owner: no look-up for them.
    unit.ownerIndex = unit.ownerId.IsValid() ? IndexOf(unit.ownerId) : -1;
  }

  const int32_t next = 1 - mCurrentWorld;
  mWorlds[next] = World(units);
  Unit* const* built = units.Data();
  // Order counts as well as content, since holders use the ids by index: two units that swap
  // places make a new version.
  bool sameIds = mUnitIds.Count() == count;
  for (int32_t i = 0; sameIds && i < count; ++i) sameIds = mUnitIds[i] == built[i]->id;
  if (!sameIds) {
    mUnitIds.Assign(count, [built](int32_t i) { return built[i]->id; });
    // Past 2^32 - 1 versions the count starts again at 1, never at 0.
    mUnitIdsVersion = mUnitIdsVersion == UINT32_MAX ? 1 : mUnitIdsVersion + 1;
  }

  EventManager& bus = iWorld.EventManager();
  for (Events::ChangeHPEvent* evt : bus.Events<Events::ChangeHPEvent>()) {
    // Events are kept even when a side is outside the snapshot, with -1 as its index. They are
    // gathered in a list first because the pooled array needs the final count.
    events.Add(EventInterraction{IndexOf(evt->AffectorId()), IndexOf(evt->TargetId()), evt->ChangeHP()});
  }
  for (Events::ApplyStatusEvent* evt : bus.Events<Events::ApplyStatusEvent>()) {
    events.Add(EventInterraction{IndexOf(evt->AffectorId()), IndexOf(evt->TargetId()), 0});
  }
  state->events = mPoolManager.eventPool.AllocateTypeArrayForOverwrite(events.Count());
  for (int32_t i = 0; i < events.Count(); ++i) state->events[i] = events[i];

  // Freed only now, after the last read of the previous units and time. Arrays taken from the old
  // snapshot are invalid from here on.
  stateData.state->Free();
  mWorlds[mCurrentWorld].Free(mPoolManager);
  mCurrentWorld = next;
  // The same member is overwritten and returned by reference, so a reference kept from an earlier
  // tick shows the new snapshot, while a copied AiStateData still points at released data.
  stateData = AiStateData{&mWorlds[next], state};
  return stateData;
}

Unit* WorldStateBuilder::BuildUnit(int32_t, IUnitImpl* unitImpl, const Common::UnitDescription*, UnitType unitType) {
  Unit* unit = mUnitPool.Pop();
  const int32_t teamIndex = unitImpl->Role().TeamId();
  // A team index outside the battle's teams gives id 0, which no visibility mask contains.
  unit->team = teamIndex >= 0 && size_t(teamIndex) < teams.size() ? teams[size_t(teamIndex)] : Team();
  ISpawnPoint* spawnPoint = unitImpl->Spawner();
  auto known = spawnPoint != nullptr ? spawnersMap.find(spawnPoint->Id()) : spawnersMap.end();
  if (known != spawnersMap.end()) {
    // Pointing into the map is sound because std::map nodes do not move and the map is filled only
    // in the constructor.
    unit->spawner = &known->second;
  } else {
    unit->ownSpawner = CreateSpawner(spawnPoint);
    unit->spawner = &unit->ownSpawner;
  }
  const ITrustedSpawnerController* controller = unitImpl->TrustedSpawnerController();
  unit->ownerId = controller != nullptr ? controller->SpawnOwnerId() : EntityId::Invalid;
  unit->tag = unitImpl->Tag();
  unit->spawnGroup = unitImpl->SpawnGroupName();
  unit->unitType = unitType;
  unit->id = unitImpl->Id();
  unit->ownerIndex = -1;
  unit->iUnit = unitImpl;
  const std::vector<AbilitySlotId>* ids = ActiveIds(unitImpl);
  const size_t size = size_t(GetSlotIdSize(ids));
  // The pooled object keeps its lists' storage.
  if (unit->activeSlots.size() > size) unit->activeSlots.resize(size);
  for (AbilitySlot& slot : unit->activeSlots) {
    slot.slotId = AbilitySlotId();
    slot.abilityList.clear();
  }
  unit->activeSlots.resize(size);
  if (ids == nullptr) return unit;
  // Cannot be null here: ActiveIds returns a list only when the unit has an ability set.
  const IAbilitySet* set = unitImpl->AbilitySet();
  for (AbilitySlotId id : *ids) {
    if (id.SerializeTo() < 0) continue;
    const Common::IAbilitySlotInfo* info = set->GetSlotInfo(AbilitySlotType::Active, id, false);
    AbilitySlot& slot = unit->activeSlots[size_t(id.SerializeTo())];
    // Set before the info check, so a slot without info still counts as present, with an empty
    // ability list.
    slot.slotId = id;
    slot.abilityList.clear();
    if (info == nullptr) continue;
    for (int32_t k = 0; k < info->ItemsCount(); ++k) {
      const Common::IAbilitySlotItemInfo* item = info->GetItem(k);
      if (item == nullptr || item->AbilityId() < 0) continue;
      AbilityDescription description;
      description.isAttack = item->AbilityData() != nullptr && item->AbilityData()->IsAttack();
      const Common::ITargetSelectorData* selector = item->TargetSelector();
      if (selector != nullptr && selector->GeomData() != nullptr) description.castAnchor = selector->GeomData()->CastAnchor();
      slot.abilityList.push_back(description);
    }
  }
  return unit;
}

void WorldStateBuilder::FillUnit(Unit& unit, StateWorld& state, int32_t index, IUnitImpl* unitImpl, Time serverTime) {
  // The view copies the slot start index on creation, so the unit's slot range and the slot array
  // must already be in place.
  StateUnit unitState = state.GetUnit(index);
  unit.states = UnitStates{unitImpl->MaxHealth(), unitImpl->Shape()};
  const IAbilitySet* set = unitImpl->AbilitySet();
  for (size_t i = 0; i < unit.activeSlots.size(); ++i) {
    const AbilitySlot& slot = unit.activeSlots[i];
    if (!slot.IsSet() || set == nullptr) continue;
    Time tillTime;
    const AbilitySlotId synonim = set->GetSynonimSlot(AbilitySlotType::Active, slot.slotId, tillTime);
    unitState.SetSlotSynonim(slot.slotId, synonim, tillTime.MilliSeconds());
    const Common::IAbilitySlotInfo* info = set->GetSlotInfo(AbilitySlotType::Active, slot.slotId);
    StateSlot slotState;
    if (info != nullptr) {
      slotState.stage = int32_t(info->ActiveItemId().SerializeTo());
      slotState.activated = info->CanCast(serverTime);
    }
    unitState.SetSlot(slot.slotId, slotState);
  }
  StateUnitData& data = unitState.Data();
  data.isRaycastHit = unitImpl->IsRaycastHit();
  data.raycastNormal = unitImpl->RaycastNormal();
  // The record comes from an array that was not cleared, so these start from defaults rather than
  // another unit's values.
  data.position = Vector();
  data.direction = Rotation();
  unitImpl->GetPositionDirection(data.position, data.direction);
  data.helth = unitImpl->Health();
  // Converted to distance per millisecond to match the snapshot's times: a Speed() of 5 becomes
  // 0.005, which is 1 unit over 200 ms.
  data.speed = unitImpl->Speed() * timeScale;
  // Zeroed here because the team bits are OR-ed in below; without unit params it stays 0 and the
  // unit is a valid target for no team.
  data.visibility = 0;
  if (const IUnitParams* params = unitImpl->UnitParams()) {
    data.noMoveTillTime = params->SelfMoveReadiness().MilliSeconds();
    data.noAttackTillTime = params->NoAttackTillTime().MilliSeconds();
    data.noCastTillTime = params->NoCastTillTime().MilliSeconds();
    data.casting = params->Casting();
    for (const size_t t : mVisibleTeams) {
      if (params->IsVisible(mTeamRoles[t])) data.visibility |= teams[t].id;
    }
    data.untargetable = params->Untargetable();
  } else {
    data.noMoveTillTime = data.noAttackTillTime = data.noCastTillTime = 0;
    data.casting = false;
    data.untargetable = false;
  }
}

Actualizer WorldStateBuilder::GetActualizer(int32_t lastTimeOfBot, std::span<const EntityId> oldIds) const {
  Actualizer actualizer;
  // The table covers just the step from the previous snapshot to this one. With snapshots at 1000
  // and 1100, a bot that last ran at 1000 uses it, while one that last ran at 900 goes by its
  // recorded ids.
  if (lastTimeOfBot > 0 && lastTimeOfBot == lastTime) {
    actualizer.indexesMap = &indexesHolder.OldToNewIndexes();
  } else {
    actualizer.oldIds = oldIds.data();
    actualizer.oldIdsCount = int32_t(oldIds.size());
  }
  // The result borrows the builder's table and world and the caller's id list, so it should be
  // used before the next BuildNextTick.
  actualizer.world = stateData.world;
  actualizer.ActualTime = stateData.state->time;
  return actualizer;
}

}  // namespace Shared::Battle::Trusted::Ai
