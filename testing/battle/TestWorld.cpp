/*
 * Builds the data that battle tests share and plays the client's part in receiving units.
 * Descriptions are made in memory and passed through the binary format, a unit's full state can be
 * taken as bytes, and ClientSide turns a create message into a unit, then closes each tick for all
 * its units. The world's tick comes from a shared source when one is set, otherwise from its own
 * fields.
 */
#include "testing/battle/TestWorld.h"

#include <string>

#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "battle/common/model/BattleModelIds.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"

namespace Testing::Battle {

using namespace Shared::Battle::Common;

// The static's initializer runs once per process, even with several threads calling, so any test
// may call this first. Clearing comes before both registrations, which then start from an empty
// table.
void EnsureBattleModels() {
  static const bool done = [] {
    ClearProtoModelsHelper::ClearProtoModels();
    RegistrateProtoModelsHelper::RegistrateProtoModels();
    RegistrateProtoModelsHelperExt::RegistrateProtoModels();
    return true;
  }();
  (void)done;
}

// The crouch circle has half the radius of the base one, 0.25 against 0.5, so a test can tell
// which shape is in use. Id 7 gives the name "Unit7".
std::unique_ptr<UnitDescriptionData> Description(int16_t id, UnitClassType classType) {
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

// Writes the units to bytes and loads them back, so the result has been through
// SetDescriptionsData like any loaded set. Returns null if that call refuses the bytes.
std::unique_ptr<Descriptions> MakeDescriptions(std::vector<std::unique_ptr<UnitDescriptionData>> units) {
  CommonResoucesFactory factory;
  Serializer::BlobData<UnitDescriptionsContainer> blob;
  blob.Container = std::make_unique<UnitDescriptionsContainer>();
  blob.Container->Units = std::move(units);
  blob.DataDesc = std::vector<Serializer::DataTypeDesc>{};
  Serializer::DataWriter writer(factory);
  blob.Serialize(writer);
  auto descriptions = std::make_unique<Descriptions>();
  if (!descriptions->SetDescriptionsData("test", writer.ToArray())) return nullptr;
  return descriptions;
}

// Takes the whole state, not just the changes, so two units can be compared byte by byte.
std::vector<uint8_t> FullState(UnitData& unit) {
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  unit.ChangeableComponents().SerializeFull(writer);
  return writer.ToArray();
}

Shared::ID<LogicTick> TestWorld::TickId() const {
  // The shared source wins whenever it is set; mTick is then ignored, as are mTickStart and
  // mTickEnd in TickSpan.
  return mShared != nullptr ? mShared->TickId() : Shared::ID<LogicTick>(mTick);
}

Shared::TimeSpan TestWorld::TickSpan() const {
  if (mShared != nullptr) return mShared->TickTime();
  return Shared::TimeSpan(mTickStart.MilliSeconds(), mTickEnd.MilliSeconds());
}

bool ClientSide::Create(UnitCreateMessage& message) {
  // A repeated id is refused before anything is built, so the first unit stays untouched.
  if (Source.FindData(message.Id()) != nullptr) return false;
  Source.Construct(message.Id(), message, World);
  TestUnit* unit = Units.Construct(message.Id());
  if (unit == nullptr) return false;
  IChangeableComponentManagerEx& components = unit->Data()->ChangeableComponents();
  if (!EntitiesUpdateApply::ReadFullState(components, message.ShowData())) {
    // A unit whose state could not be read is marked destroyed before it is dropped, so no
    // half-filled unit stays in Units.
    unit->Data()->CoreComponent().MarkAsDestroyed();
    Units.Drop(message.Id());
    return false;
  }
  // Clears the change marks after the full read, so changes seen later are those made after
  // creation.
  components.ClearChangedComponents();
  return true;
}

void ClientSide::FinishTick() {
  // Chunks are finalized before the destroyed units are cleared, so a unit that ended in this tick
  // still has its last chunk closed.
  for (TestUnit* unit : Units.All()) unit->Data()->PositionComponent()->FinalizeChunk();
  Units.ClearDestroyed(true);
}

}  // namespace Testing::Battle
