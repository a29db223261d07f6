#pragma once

// Battle worlds for tests, fuzz bodies and benchmarks: a world of either
// type with the few things units are built from (descriptions, topology,
// mission constants, movement, the tick), each a pointer its user sets (none
// by default), or the battle-wide state of a SharedData; a unit object over
// unit data; the world's unit repository; one world with its unit source and
// repository; and a client world that takes units from their creation
// messages and applies update messages to them. The world's operations are
// virtual, so that a richer world (the trusted world's) builds on this one.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/common/entities/EntityRepository.h"
#include "battle/common/entities/IWorld.h"
#include "battle/common/messages/EntitiesUpdateApply.h"
#include "battle/common/messages/EntityMessages.h"
#include "battle/common/tick/BattleTick.h"
#include "battle/common/units/UnitData.h"
#include "battle/common/units/UnitRepositorySource.h"

namespace Testing::Battle {

using Shared::Battle::Common::EntityId;
using Shared::Battle::Common::WorldType;

// The battle's models in the process-wide model factory (once per process).
void EnsureBattleModels();

// A unit description with a name, a visibility radius and the base and
// crouch shapes (circles of 0.5 and 0.25).
std::unique_ptr<Shared::Battle::Common::UnitDescriptionData> Description(
    int16_t id, Shared::Battle::Common::UnitClassType classType);

// The descriptions of a test battle, loaded through a blob of the records
// as the data files hold them; null when the blob does not load.
std::unique_ptr<Shared::Battle::Common::Descriptions> MakeDescriptions(
    std::vector<std::unique_ptr<Shared::Battle::Common::UnitDescriptionData>> units);

// The complete component state of a unit, as a full-state block holds it.
std::vector<uint8_t> FullState(Shared::Battle::Common::UnitData& unit);

class TestWorld : public Shared::Battle::IWorld {
 public:
  explicit TestWorld(WorldType type) : mType(type) {}

  Shared::Battle::Common::PlayerRole WorldRole() const override { return mRole; }
  WorldType Type() const override { return mType; }
  const Shared::Battle::Common::BattleTopology* Topology() const override {
    return mShared != nullptr ? mShared->Topology() : mTopology;
  }
  Shared::ID<Shared::Battle::Common::LogicTick> TickId() const override;
  Shared::TimeSpan TickSpan() const override;
  Shared::Time TickStart() const override { return TickSpan().Start(); }
  Shared::Time TickEnd() const override { return TickSpan().End(); }
  Shared::Time ServerTime() const override { return TickEnd(); }
  Shared::Time GameTime() const override { return mShared != nullptr ? mShared->GameTime() : mTickStart; }
  const Shared::Battle::Common::Descriptions* Descriptions() const override { return mDescriptions; }
  const Shared::Battle::Common::IMissionConstants* MissionConstants() const override { return mMissionConstants; }
  const Shared::Battle::Common::IAbilitySlotUpgradeSettings* AbilitySlotUpgradeSettings() const override {
    return nullptr;
  }
  const Shared::CommonData::ItemsDescriptions* ItemsDescriptions() const override { return nullptr; }
  Shared::Battle::Common::IDashboard* Dashboard() const override {
    return mShared != nullptr ? &mShared->Dashboard() : nullptr;
  }
  Shared::Battle::IUnit* FindUnit(EntityId id) const override { return mFindUnit ? mFindUnit(id) : nullptr; }
  Shared::Battle::IDispatch* FindDispatch(EntityId) const override { return nullptr; }
  Shared::Battle::Common::SpawnTimes* SpawnTimes() const override {
    return mShared != nullptr ? &mShared->SpawnTimes() : nullptr;
  }
  Shared::Battle::Common::BattleScriptType BattleScriptType() const override {
    return Shared::Battle::Common::BattleScriptType::Basic_1x1;
  }
  Shared::Battle::Common::BattleMode BattleMode() const override {
    return Shared::Battle::Common::BattleMode::AsyncPVE;
  }
  Shared::Battle::Common::IMovement* Movement() const override { return mMovement; }
  Shared::Battle::Common::IRandomShared* Random() const override {
    return mShared != nullptr ? mShared->Random() : nullptr;
  }
  Shared::Battle::Common::IObjectSelector<Shared::Battle::IUnit>* BaseSelector() const override { return nullptr; }
  Shared::Battle::Common::IStatisticsSummary* StatSummary() const override {
    return mShared != nullptr ? &mShared->StatSummary() : nullptr;
  }
  Shared::Battle::Common::IGeometryManager* GeometryManager() const override { return nullptr; }
  Shared::IDSource<Shared::Battle::Common::ICastAttempt>* CastIdSource() const override { return nullptr; }

  // One logic tick further: [end, end + length). Not with a SharedData,
  // whose battle owns the clock.
  void NextTick(int32_t lengthMs = 33) {
    ++mTick;
    mTickStart = mTickEnd;
    mTickEnd = mTickStart + Shared::DeltaTime(lengthMs);
  }

  WorldType mType;
  Shared::Battle::Common::PlayerRole mRole = Shared::Battle::Common::PlayerRole::InvalidRole;
  const Shared::Battle::Common::BattleTopology* mTopology = nullptr;
  const Shared::Battle::Common::Descriptions* mDescriptions = nullptr;
  const Shared::Battle::Common::IMissionConstants* mMissionConstants = nullptr;
  Shared::Battle::Common::IMovement* mMovement = nullptr;
  // When set, the tick, the clock, the topology, the random generator, the
  // dashboard, the spawn times and the statistics are the battle's.
  Shared::Battle::Common::SharedData* mShared = nullptr;
  std::function<Shared::Battle::IUnit*(EntityId)> mFindUnit;
  int32_t mTick = 0;
  Shared::Time mTickStart;
  Shared::Time mTickEnd{33};
};

// A world's unit object.
class TestUnit final : public Shared::Battle::Common::UnitWrapper {
 public:
  TestUnit(Shared::Battle::Common::UnitData* data, WorldType world) : UnitWrapper(data), mWorld(world) {}
  WorldType InWorld() const override { return mWorld; }
  Shared::Battle::UnitMovementType MovementType() const override {
    return Shared::Battle::UnitMovementType::Free;
  }
  Shared::TimeSpan CurrentIdlePeriod() const override { return Shared::TimeSpan(); }
  bool IsReadyToDestroy() const override {
    return CoreComponent() == nullptr || CoreComponent()->IsReadyForDestroy();
  }

  int32_t Removals = 0;

 private:
  WorldType mWorld;
};

// The world's units; it notes which were added and which announced their
// removal.
class TestUnitRepository final
    : public Shared::Battle::Common::EntityRepository<Shared::Battle::IUnit, Shared::Battle::Common::IUnitData,
                                                      Shared::Battle::Common::UnitData, TestUnit> {
 public:
  TestUnitRepository(Shared::Battle::Common::UnitRepositorySource& source, WorldType world)
      : EntityRepository(source), mWorld(world) {}

  TestUnit* Construct(EntityId id) { return DoConstruct(id); }
  void Append(TestUnit* unit) { DoAppend(unit); }
  // The unit object, which the caller releases.
  TestUnit* Remove(EntityId id, bool removeSource) { return DoRemove(id, removeSource, false); }
  // Takes the unit and its data out and releases the unit object.
  void Drop(EntityId id) {
    if (TestUnit* unit = DoRemove(id, true, false)) unit->Release();
  }

  std::vector<EntityId> Added;
  std::vector<std::pair<EntityId, bool>> BeforeRemove;

 protected:
  void EntityAdded(TestUnit* entity) override { Added.push_back(entity->Id()); }
  void EntityBeforeRemove(TestUnit* entity, bool notifyChanged) override {
    BeforeRemove.emplace_back(entity->Id(), notifyChanged);
  }
  Shared::Battle::Common::UnitData* ConstructBaseEntity(EntityId) override { return nullptr; }
  TestUnit* ConstructEntityImpl(Shared::Battle::Common::UnitData* baseEntity) override {
    return new TestUnit(baseEntity, mWorld);
  }

 private:
  WorldType mWorld;
};

// One battle world with its unit source and repository; the world finds
// the repository's units.
struct WorldSide {
  explicit WorldSide(WorldType type) : World(type), Source(Constructor), Units(Source, type) {
    World.mFindUnit = [this](EntityId id) -> Shared::Battle::IUnit* { return Units.Find(id); };
  }
  WorldSide(const WorldSide&) = delete;
  WorldSide& operator=(const WorldSide&) = delete;
  virtual ~WorldSide() {
    Units.ClearAll();
    Source.ClearAll();
  }

  // A unit of the static record in the source and the repository.
  TestUnit* Spawn(EntityId id, Shared::Battle::Common::UnitDataStatic& record) {
    Source.Construct(id, record, World);
    return Units.Construct(id);
  }

  TestWorld World;
  Shared::Battle::Common::DefaultUnitDataConstructor Constructor;
  Shared::Battle::Common::UnitRepositorySource Source;
  TestUnitRepository Units;
};

// A client world: its units come from creation messages and take the update
// messages applied to it.
class ClientSide : public WorldSide, public Shared::Battle::Common::IEntityUpdateTarget {
 public:
  explicit ClientSide(WorldType type = WorldType::Untrusted) : WorldSide(type) {}

  Shared::Battle::Common::IChangeableComponentManagerEx* FindEntityComponents(EntityId id) override {
    TestUnit* unit = Units.Find(id);
    return unit != nullptr ? &unit->Data()->ChangeableComponents() : nullptr;
  }
  void OnEntityDataUpdated(EntityId id) override {
    if (RecordUpdated) Updated.push_back(id);
  }

  // The unit a creation message announces, with the state it carries; false
  // (and no unit) for an id already taken or a state that does not fit.
  bool Create(Shared::Battle::Common::UnitCreateMessage& message);
  // Applies an update message; false when it was refused.
  bool Apply(Shared::Battle::Common::EntitiesUpdateMessage& message) {
    return Shared::Battle::Common::EntitiesUpdateApply::Apply(message, *this);
  }
  // The end of a client tick: positions take their chunk, destroyed units go.
  void FinishTick();

  // The entities updated, in order; a benchmark leaves it off.
  std::vector<EntityId> Updated;
  bool RecordUpdated = true;
};

}  // namespace Testing::Battle
