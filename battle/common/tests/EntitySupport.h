#pragma once

// Battle worlds for entity tests: a world of either type with the few
// things units are built from (descriptions, topology, mission constants,
// movement, the tick), a unit object over unit data, the world's unit
// repository, and the byte helpers the replication tests compare with.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MissionConstants.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/common/entities/EntityRepository.h"
#include "battle/common/entities/IWorld.h"
#include "battle/common/messages/EntitiesUpdateApply.h"
#include "battle/common/messages/EntityMessages.h"
#include "battle/common/model/BattleModelIds.h"
#include "battle/common/units/UnitData.h"
#include "battle/common/units/UnitRepositorySource.h"
#include "battle/common/descriptions/CommonResoucesFactory.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "serializer/factory/ModelFactory.h"
#include "serializer/tools/BlobData.h"

namespace EntityTest {

using namespace Shared;
using namespace Shared::Battle;
using namespace Shared::Battle::Common;
using Geom2d::Rotation;
using Geom2d::Vector;

// The battle's models in the process-wide factory (once).
inline void EnsureBattleModels() {
  static const bool done = [] {
    ClearProtoModelsHelper::ClearProtoModels();
    RegistrateProtoModelsHelper::RegistrateProtoModels();
    RegistrateProtoModelsHelperExt::RegistrateProtoModels();
    return true;
  }();
  (void)done;
}

inline std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (const uint8_t b : bytes) {
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 15]);
  }
  return text;
}

// What a writer with presence bytes (no model index) writes.
template <class F>
std::vector<uint8_t> Bytes(F&& write) {
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  write(writer);
  return writer.ToArray();
}

// A reader with the battle model factory over bytes.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes, bool models = true)
      : mBytes(bytes), mReader(models ? static_cast<Serializer::IDataStructFactory&>(mFactory)
                                      : Serializer::TrivialFactory::Instance(),
                               nullptr) {
    mReader.Reader.Reset(mBytes, 0, int32_t(mBytes.size()));
  }
  Serializer::DataReader& operator*() { return mReader; }
  Serializer::DataReader* operator->() { return &mReader; }

 private:
  std::vector<uint8_t> mBytes;
  Serializer::ModelFactory mFactory;
  Serializer::DataReader mReader;
};

// The descriptions of a test battle, loaded through a blob of the
// description records as the data files hold them.
inline std::unique_ptr<Descriptions> MakeDescriptions(std::vector<std::unique_ptr<UnitDescriptionData>> units) {
  CommonResoucesFactory factory;
  Serializer::BlobData<UnitDescriptionsContainer> blob;
  blob.Container = std::make_unique<UnitDescriptionsContainer>();
  blob.Container->Units = std::move(units);
  blob.DataDesc = std::vector<Serializer::DataTypeDesc>{};
  Serializer::DataWriter writer(factory);
  blob.Serialize(writer);
  auto descriptions = std::make_unique<Descriptions>();
  EXPECT_TRUE(descriptions->SetDescriptionsData("test", writer.ToArray()));
  return descriptions;
}

inline std::unique_ptr<UnitDescriptionData> Description(int16_t id, UnitClassType classType) {
  auto data = std::make_unique<UnitDescriptionData>();
  data->DescriptionId = id;
  data->UnitClassType = classType;
  data->Name = "Unit" + std::to_string(id);
  data->VisibilityRadius = 12.5f;
  auto base = std::make_unique<UnitShapesMapData>();
  base->ShapeStateType = ShapeStateType::Base;
  base->Shape = Geom2d::Shape(Geom2d::CircleShape(0.5f));
  data->UnitLogicShapes.push_back(std::move(base));
  auto crouch = std::make_unique<UnitShapesMapData>();
  crouch->ShapeStateType = ShapeStateType::Crouch;
  crouch->Shape = Geom2d::Shape(Geom2d::CircleShape(0.25f));
  data->UnitLogicShapes.push_back(std::move(crouch));
  return data;
}

class TestWorld final : public IWorld {
 public:
  explicit TestWorld(WorldType type) : mType(type) {}

  PlayerRole WorldRole() const override { return PlayerRole::InvalidRole; }
  WorldType Type() const override { return mType; }
  const BattleTopology* Topology() const override { return mTopology; }
  ID<LogicTick> TickId() const override { return ID<LogicTick>(mTick); }
  TimeSpan TickSpan() const override { return TimeSpan(mTickStart.MilliSeconds(), mTickEnd.MilliSeconds()); }
  Time TickStart() const override { return mTickStart; }
  Time TickEnd() const override { return mTickEnd; }
  Time ServerTime() const override { return mTickEnd; }
  Time GameTime() const override { return mTickStart; }
  const Common::Descriptions* Descriptions() const override { return mDescriptions; }
  const IMissionConstants* MissionConstants() const override { return mMissionConstants; }
  const IAbilitySlotUpgradeSettings* AbilitySlotUpgradeSettings() const override { return nullptr; }
  const CommonData::ItemsDescriptions* ItemsDescriptions() const override { return nullptr; }
  IDashboard* Dashboard() const override { return nullptr; }
  IUnit* FindUnit(EntityId id) const override { return mFindUnit ? mFindUnit(id) : nullptr; }
  IDispatch* FindDispatch(EntityId) const override { return nullptr; }
  Common::SpawnTimes* SpawnTimes() const override { return nullptr; }
  Common::BattleScriptType BattleScriptType() const override { return Common::BattleScriptType::Basic_1x1; }
  Common::BattleMode BattleMode() const override { return Common::BattleMode::AsyncPVE; }
  IMovement* Movement() const override { return mMovement; }
  IRandomShared* Random() const override { return nullptr; }
  IObjectSelector<IUnit>* BaseSelector() const override { return nullptr; }
  IStatisticsSummary* StatSummary() const override { return nullptr; }
  IGeometryManager* GeometryManager() const override { return nullptr; }
  IDSource<ICastAttempt>* CastIdSource() const override { return nullptr; }

  // One logic tick further: [end, end + length).
  void NextTick(int32_t lengthMs = 33) {
    ++mTick;
    mTickStart = mTickEnd;
    mTickEnd = mTickStart + DeltaTime(lengthMs);
  }

  WorldType mType;
  const BattleTopology* mTopology = nullptr;
  const Common::Descriptions* mDescriptions = nullptr;
  const IMissionConstants* mMissionConstants = nullptr;
  IMovement* mMovement = nullptr;
  std::function<IUnit*(EntityId)> mFindUnit;
  int32_t mTick = 0;
  Time mTickStart;
  Time mTickEnd{33};
};

// A world's unit object.
class TestUnit final : public UnitWrapper {
 public:
  TestUnit(UnitData* data, WorldType world) : UnitWrapper(data), mWorld(world) {}
  WorldType InWorld() const override { return mWorld; }
  UnitMovementType MovementType() const override { return UnitMovementType::Free; }
  TimeSpan CurrentIdlePeriod() const override { return TimeSpan(); }
  bool IsReadyToDestroy() const override { return CoreComponent() == nullptr || CoreComponent()->IsReadyForDestroy(); }

  int32_t Removals = 0;

 private:
  WorldType mWorld;
};

class TestUnitRepository final : public EntityRepository<IUnit, IUnitData, UnitData, TestUnit> {
 public:
  TestUnitRepository(UnitRepositorySource& source, WorldType world) : EntityRepository(source), mWorld(world) {}

  TestUnit* Construct(EntityId id) { return DoConstruct(id); }
  void Append(TestUnit* unit) { DoAppend(unit); }
  TestUnit* Remove(EntityId id, bool removeSource) { return DoRemove(id, removeSource, false); }

  std::vector<EntityId> Added;
  std::vector<std::pair<EntityId, bool>> BeforeRemove;

 protected:
  void EntityAdded(TestUnit* entity) override { Added.push_back(entity->Id()); }
  void EntityBeforeRemove(TestUnit* entity, bool notifyChanged) override {
    BeforeRemove.emplace_back(entity->Id(), notifyChanged);
  }
  UnitData* ConstructBaseEntity(EntityId) override { return nullptr; }
  TestUnit* ConstructEntityImpl(UnitData* baseEntity) override { return new TestUnit(baseEntity, mWorld); }

 private:
  WorldType mWorld;
};

// One battle world with its unit source and repository.
struct WorldSide {
  explicit WorldSide(WorldType type) : World(type), Source(Constructor), Units(Source, type) {
    World.mFindUnit = [this](EntityId id) -> IUnit* { return Units.Find(id); };
  }
  ~WorldSide() {
    Units.ClearAll();
    Source.ClearAll();
  }

  TestWorld World;
  DefaultUnitDataConstructor Constructor;
  UnitRepositorySource Source;
  TestUnitRepository Units;
};

// The complete component state of a unit, as a full-state block holds it.
inline std::vector<uint8_t> FullState(UnitData& unit) {
  return Bytes([&](Serializer::IBinarySerializer& w) { unit.ChangeableComponents().SerializeFull(w); });
}

}  // namespace EntityTest
