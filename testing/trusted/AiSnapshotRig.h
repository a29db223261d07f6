#pragma once

// A hand-made AI snapshot: units, their slots and the tick's events written
// straight into the snapshot's pooled arrays, with no trusted world behind
// them, for the behaviour-tree elements' tests, fuzz bodies and benches.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/trusted/ai/AiStrategy.h"
#include "battle/trusted/ai/WorldState.h"

namespace Testing::Trusted {

namespace Ai = Shared::Battle::Trusted::Ai;

struct RigSlot {
  int8_t id = 0;
  std::vector<Ai::AbilityDescription> abilities = {Ai::AbilityDescription{}};
  int32_t stage = 0;
  bool activated = true;
  // The replacing slot and until when it holds; none by default.
  int8_t synonym = -1;
  int32_t tillTime = 0;
};

struct RigUnit {
  // Team index: the unit's team id is 1 << team.
  int32_t team = 0;
  Ai::UnitType type = Ai::UnitType::Minion;
  Geom2d::Vector pos;
  int32_t hp = 100;
  int32_t maxHp = 100;
  float radius = 0.5f;
  // The centre of the unit's circle relative to its position.
  Geom2d::Vector center;
  bool untargetable = false;
  // Bit set of the teams that see the unit; every team by default.
  int32_t visibility = -1;
  std::string tag;
  int32_t ownerIndex = -1;
  int32_t noMoveTill = 0;
  int32_t noAttackTill = 0;
  int32_t noCastTill = 0;
  bool casting = false;
  // World units per millisecond.
  float speed = 0.005f;
  Geom2d::Rotation direction;
  bool raycastHit = false;
  Geom2d::Vector normal;
  std::vector<RigSlot> slots;
};

class AiSnapshotRig {
 public:
  AiSnapshotRig() = default;
  AiSnapshotRig(const AiSnapshotRig&) = delete;
  AiSnapshotRig& operator=(const AiSnapshotRig&) = delete;
  ~AiSnapshotRig() { Release(); }

  // Replaces the snapshot; unit objects are kept by position so an
  // element sees the same units tick after tick.
  void Build(const std::vector<RigUnit>& list, int32_t time, const std::vector<Ai::EventInterraction>& events = {}) {
    Release();
    while (mUnits.size() < list.size()) mUnits.push_back(std::make_unique<Ai::Unit>());
    int32_t slotTotal = 0;
    for (const RigUnit& u : list) {
      int32_t length = 0;
      for (const RigSlot& s : u.slots) length = std::max(length, int32_t(s.id) + 1);
      slotTotal += length;
    }
    State = Pools.statePool->Pop();
    State->time = time;
    State->units = Pools.stateUnitPool.AllocateTypeArray(int32_t(list.size()));
    State->unitsSlots = Pools.stateSlotPool.AllocateTypeArray(slotTotal);
    State->events = Pools.eventPool.AllocateTypeArray(int32_t(events.size()));
    for (size_t i = 0; i < events.size(); ++i) State->events[int32_t(i)] = events[i];
    Ai::TypeArray<Ai::Unit*> units = Pools.unitArrayPool.AllocateTypeArray(int32_t(list.size()));
    int32_t start = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      const RigUnit& u = list[i];
      Ai::Unit& unit = *mUnits[i];
      unit.team = Ai::Team(u.team);
      unit.unitType = u.type;
      unit.id = Shared::Battle::Common::EntityId(int32_t(100 + i));
      unit.tag = u.tag;
      unit.ownerIndex = u.ownerIndex;
      unit.states.maxHealth = u.maxHp;
      unit.states.shape = Geom2d::CircleShape(u.radius, u.center);
      int32_t length = 0;
      for (const RigSlot& s : u.slots) length = std::max(length, int32_t(s.id) + 1);
      unit.activeSlots.assign(size_t(length), Ai::AbilitySlot{});
      for (const RigSlot& s : u.slots) {
        unit.activeSlots[size_t(s.id)].slotId = Ai::AbilitySlotId(s.id);
        unit.activeSlots[size_t(s.id)].abilityList = s.abilities;
      }
      units[int32_t(i)] = &unit;
      Ai::StateUnitData& data = State->units[int32_t(i)];
      data.slots = Ai::ArrayRef{start, length};
      data.position = u.pos;
      data.helth = u.hp;
      data.untargetable = u.untargetable;
      data.visibility = u.visibility;
      data.noMoveTillTime = u.noMoveTill;
      data.noAttackTillTime = u.noAttackTill;
      data.noCastTillTime = u.noCastTill;
      data.casting = u.casting;
      data.speed = u.speed;
      data.direction = u.direction;
      data.isRaycastHit = u.raycastHit;
      data.raycastNormal = u.normal;
      Ai::StateUnit view = State->GetUnit(int32_t(i));
      for (const RigSlot& s : u.slots) {
        const Ai::AbilitySlotId id(s.id);
        view.SetSlot(id, Ai::StateSlot{s.stage, s.activated});
        view.SetSlotSynonim(id, s.synonym >= 0 ? Ai::AbilitySlotId(s.synonym) : id, s.tillTime);
      }
      start += length;
    }
    WorldView = Ai::World(units);
  }

  Ai::PoolManager Pools;
  Ai::World WorldView;
  Ai::StateWorld* State = nullptr;

 private:
  void Release() {
    if (State == nullptr) return;
    State->Free();
    WorldView.Free(Pools);
    State = nullptr;
  }
  std::vector<std::unique_ptr<Ai::Unit>> mUnits;
};

}  // namespace Testing::Trusted
