#include "fuzz/bodies/EntityMessagesFuzz.h"

#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MissionConstants.h"
#include "battle/common/entities/EntityRepository.h"
#include "battle/common/entities/IWorld.h"
#include "battle/common/events/EventUnion.h"
#include "battle/common/messages/EntitiesUpdateApply.h"
#include "battle/common/messages/EntityMessages.h"
#include "battle/common/model/BattleModelIds.h"
#include "battle/common/units/UnitData.h"
#include "battle/common/units/UnitRepositorySource.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/binary/ModelRef.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/factory/ModelFactory.h"

namespace Shared::Battle::Common::Fuzz {

namespace {

using Geom2d::Rotation;
using Geom2d::Vector;

void EnsureModels() {
  static const bool done = [] {
    ClearProtoModelsHelper::ClearProtoModels();
    RegistrateProtoModelsHelper::RegistrateProtoModels();
    RegistrateProtoModelsHelperExt::RegistrateProtoModels();
    return true;
  }();
  (void)done;
}

class World final : public IWorld {
 public:
  explicit World(WorldType type) : mType(type) {
    mConstants.mHeroProgress.mMaximumExperience = 1000;
    for (int32_t level = 1; level <= 3; ++level) {
      HeroProgress::LevelTransition t;
      t.Level = level;
      t.Experience = (level - 1) * 100;
      mConstants.mHeroProgress.LevelTransitions.emplace_back(t);
    }
  }
  PlayerRole WorldRole() const override { return PlayerRole::InvalidRole; }
  WorldType Type() const override { return mType; }
  const BattleTopology* Topology() const override { return &mTopology; }
  ID<LogicTick> TickId() const override { return ID<LogicTick>(0); }
  TimeSpan TickSpan() const override { return TimeSpan(0, 33); }
  Time TickStart() const override { return Time(0); }
  Time TickEnd() const override { return Time(33); }
  Time ServerTime() const override { return Time(33); }
  Time GameTime() const override { return Time(0); }
  const Common::Descriptions* Descriptions() const override { return nullptr; }
  const IMissionConstants* MissionConstants() const override { return &mConstants; }
  const IAbilitySlotUpgradeSettings* AbilitySlotUpgradeSettings() const override { return nullptr; }
  const CommonData::ItemsDescriptions* ItemsDescriptions() const override { return nullptr; }
  IDashboard* Dashboard() const override { return nullptr; }
  IUnit* FindUnit(EntityId id) const override { return mFind ? mFind(id) : nullptr; }
  IDispatch* FindDispatch(EntityId) const override { return nullptr; }
  Common::SpawnTimes* SpawnTimes() const override { return nullptr; }
  Common::BattleScriptType BattleScriptType() const override { return Common::BattleScriptType::Basic_1x1; }
  Common::BattleMode BattleMode() const override { return Common::BattleMode::AsyncPVE; }
  IMovement* Movement() const override { return nullptr; }
  IRandomShared* Random() const override { return nullptr; }
  IObjectSelector<IUnit>* BaseSelector() const override { return nullptr; }
  IStatisticsSummary* StatSummary() const override { return nullptr; }
  IGeometryManager* GeometryManager() const override { return nullptr; }
  IDSource<ICastAttempt>* CastIdSource() const override { return nullptr; }

  std::function<IUnit*(EntityId)> mFind;

 private:
  WorldType mType;
  BattleTopology mTopology;
  Common::MissionConstants mConstants;
};

class Unit final : public UnitWrapper {
 public:
  Unit(UnitData* data, WorldType world) : UnitWrapper(data), mWorld(world) {}
  WorldType InWorld() const override { return mWorld; }
  UnitMovementType MovementType() const override { return UnitMovementType::Free; }
  TimeSpan CurrentIdlePeriod() const override { return TimeSpan(); }
  bool IsReadyToDestroy() const override { return CoreComponent() == nullptr || CoreComponent()->IsReadyForDestroy(); }

 private:
  WorldType mWorld;
};

class Units final : public EntityRepository<IUnit, IUnitData, UnitData, Unit> {
 public:
  Units(UnitRepositorySource& source, WorldType world) : EntityRepository(source), mWorld(world) {}
  Unit* Construct(EntityId id) { return DoConstruct(id); }
  void Drop(EntityId id) {
    if (Unit* unit = DoRemove(id, true, false)) unit->Release();
  }

 protected:
  void EntityAdded(Unit*) override {}
  void EntityBeforeRemove(Unit*, bool) override {}
  UnitData* ConstructBaseEntity(EntityId) override { return nullptr; }
  Unit* ConstructEntityImpl(UnitData* data) override { return new Unit(data, mWorld); }

 private:
  WorldType mWorld;
};

// A client world: its units and how updates reach them.
class ClientWorld final : public IEntityUpdateTarget {
 public:
  ClientWorld() : mWorld(WorldType::Untrusted), mSource(mConstructor), mUnits(mSource, WorldType::Untrusted) {
    mWorld.mFind = [this](EntityId id) -> IUnit* { return mUnits.Find(id); };
  }
  ~ClientWorld() override {
    mUnits.ClearAll();
    mSource.ClearAll();
  }

  IChangeableComponentManagerEx* FindEntityComponents(EntityId id) override {
    Unit* unit = mUnits.Find(id);
    return unit != nullptr ? &unit->Data()->ChangeableComponents() : nullptr;
  }
  void OnEntityDataUpdated(EntityId) override {}

  // A unit announced by its creation message; a state that does not fit it
  // takes the unit out again.
  bool Create(UnitCreateMessage& message) {
    if (mSource.FindData(message.Id()) != nullptr) return false;
    mSource.Construct(message.Id(), message, mWorld);
    Unit* unit = mUnits.Construct(message.Id());
    if (unit == nullptr) return false;
    IChangeableComponentManagerEx& components = unit->Data()->ChangeableComponents();
    if (!EntitiesUpdateApply::ReadFullState(components, message.ShowData())) {
      unit->Data()->CoreComponent().MarkAsDestroyed();
      mUnits.Drop(message.Id());
      return false;
    }
    components.ClearChangedComponents();
    return true;
  }

  void Tick() {
    for (Unit* unit : mUnits.All()) unit->Data()->PositionComponent()->FinalizeChunk();
    mUnits.ClearDestroyed(true);
  }

 private:
  World mWorld;
  DefaultUnitDataConstructor mConstructor;
  UnitRepositorySource mSource;
  Units mUnits;
};

// The events and messages of this thread that are out of their pools: an
// input leaves it as it found it, or an event was lost or released twice.
int64_t PooledInUse() {
  int64_t count = 0;
#define ENTITY_FUZZ_POOL(tag, name, payload) count += Shared::ObjectPool<EventUnion::C_##name>::Current().UsingCount();
  BATTLE_EVENT_UNION_TAGS(ENTITY_FUZZ_POOL)
#undef ENTITY_FUZZ_POOL
  count += Shared::ObjectPool<EntitiesUpdateMessage>::Current().UsingCount();
  count += Shared::ObjectPool<UnitCreateMessage>::Current().UsingCount();
  return count;
}

bool ReadAndApplyAll(const uint8_t* data, size_t size);

}  // namespace

bool ReadAndApplyEntityMessages(const uint8_t* data, size_t size) {
  EnsureModels();
  const int64_t before = PooledInUse();
  const bool ok = ReadAndApplyAll(data, size);
  if (PooledInUse() != before) std::abort();
  return ok;
}

namespace {

bool ReadAndApplyAll(const uint8_t* data, size_t size) {
  bool ok = true;
  try {
    const std::vector<uint8_t> bytes(data, data + size);
    Serializer::ModelFactory factory;
    Serializer::DataReader reader(factory, nullptr);
    reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
    ClientWorld world;
    // A bounded number of messages: every one takes at least two bytes.
    for (size_t i = 0; i < size && !reader.IsEndOfBuffer(); ++i) {
      Serializer::ModelRef<LogicMessage> message;
      try {
        if (!reader.Add(message) || message == nullptr) return false;
      } catch (const std::exception&) {
        return false;
      }
      if (auto* created = dynamic_cast<UnitCreateMessage*>(message.get())) {
        ok = world.Create(*created) && ok;
      } else if (auto* update = dynamic_cast<EntitiesUpdateMessage*>(message.get())) {
        ok = EntitiesUpdateApply::Apply(*update, world) && ok;
        world.Tick();
      } else {
        ok = false;
      }
    }
  } catch (const std::exception&) {
    return false;
  }
  return ok;
}

}  // namespace

std::vector<std::vector<uint8_t>> EntityMessagesSeeds() {
  EnsureModels();
  World trusted(WorldType::Trusted);
  DefaultUnitDataConstructor constructor;
  UnitRepositorySource source(constructor);
  EntitiesUpdateMessage* pending = EntitiesUpdateMessage::Construct();
  std::vector<std::vector<uint8_t>> seeds;
  Serializer::ModelFactory factory;
  const auto write = [](LogicMessage* message, Serializer::DataWriter& writer) {
    auto ref = Serializer::ModelRef<LogicMessage>::FromPool(message);
    writer.Add(ref);
  };
  const UnitClassValue classes[] = {UnitClassType::Hero, UnitClassType::Minion, UnitClassType::Tower};
  Serializer::DataWriter all(factory);
  for (int32_t i = 0; i < 3; ++i) {
    const EntityId id(i + 1);
    UnitDataStatic* record = UnitDataStatic::Construct(PlayerRole(1, i), classes[i], int16_t(10 + i), 0);
    record->ExtraInit(std::vector<uint8_t>{1}, std::nullopt, std::make_shared<PlayerItems>());
    source.Construct(id, *record, trusted);
    record->Release();
    UnitData& unit = *source.FindDataObject(id);
    unit.ChangeableComponents().ClearChangedComponents();
    EntityCreateMessage* created = unit.SerializeStaticData();
    Serializer::Extensions::Pool::DataWriterWithPool state;
    unit.ChangeableComponents().SerializeFull(state);
    created->SetData(state.GetByteData());
    Serializer::DataWriter one(factory);
    EntityCreateMessage* copy = unit.SerializeStaticData();
    copy->SetData(state.GetByteData());
    write(copy, one);
    seeds.push_back(one.ToArray());
    write(created, all);
    unit.ChangeableComponents().SubscribeComponentChanged(
        [&pending, id](ComponentId component, EventUnion* evt) {
          if (pending != nullptr) {
            pending->AddChangeEvent(id, component, evt);
          } else {
            evt->Release();
          }
        });
  }
  // One tick of changes of every kind.
  UnitData& hero = *source.FindDataObject(EntityId(1));
  UnitData& minion = *source.FindDataObject(EntityId(2));
  hero.PositionComponent()->SetPosition(Vector(1, 1), Rotation(0.5f), 0.25f, MoveCollisionType::WithCollisions);
  hero.HealthComponent()->SetMaxHealth(300);
  hero.HealthComponent()->ChangeHp(120, 0);
  hero.HealthComponent()->SetChanged();
  hero.UnitParametersComponent()->SetToTheSky(Time(900));
  hero.AnimationStateComponent()->SetStrongAnimation(4, 1.5f, Time(3));
  hero.AnimationStateComponent()->SetTmpIdleAnimation(std::string("Yawn"));
  hero.ResourcesData()->SetResourceValue(UnitResourcesType::Experience, 150, false);
  hero.SelectedActiveSlot()->SetSlotTypeId(AbilitySlotId(2));
  UnitInertialState inertial;
  inertial.InertialMovementState.JumpCount = 1;
  hero.InertialState()->CopyStateFrom(inertial);
  std::vector<EntityId> visible = {EntityId(2), EntityId(3), EntityId(4), EntityId(5), EntityId(6), EntityId(7), EntityId(8)};
  minion.Aggro()->UpdateData(4.0f, &visible, nullptr, EntityId(1));
  auto* status = VisualObjectData::Construct<StatusObjectData>(VisualObjectId(1), EntityId(2), EntityId(1), ResourceID(2, 3));
  status->LateConstruct(Time(800), 2, 3);
  minion.VisualObjectsComponent()->Add(nullptr, status);
  minion.ClassTypeComponent()->UnitDied();
  minion.CoreComponent().MarkAsDestroyed();
  // The full state of the hero travels in the same message.
  Serializer::Extensions::Pool::DataWriterWithPool block;
  EntityId heroId(1);
  Serializer::Extensions::IdTypesExtensions::AddId(block, heroId);
  hero.ChangeableComponents().SerializeFull(block);
  pending->SetData(block.GetByteData());
  write(pending, all);
  pending = nullptr;
  seeds.push_back(all.ToArray());
  source.ClearAll();
  return seeds;
}

}  // namespace Shared::Battle::Common::Fuzz
