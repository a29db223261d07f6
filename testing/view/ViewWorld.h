/*
 * Replaces the live client world with plain values that a test sets by hand. The test adds units
 * to the world and writes their public fields; the view reads the same fields back through the
 * interface getters, so a change shows at the next read with no tick or event between. Where a
 * unit is and where it is drawn are separate: the unit carries one position and the position
 * source another, and nothing here keeps them equal. Descriptions must be set or loaded before the
 * world can hand them out.
 */
#pragma once

// A small client world for view tests: units with what the view reads of
// them (id, role, class, description and skin, health, shield, facing,
// visibility, animation id), a world view that finds them and holds unit
// descriptions with skin templates, and a position source the test moves.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/common/entities/IWorld.h"
#include "battle/common/units/IUnit.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "client/battle/world/InterpolatedPosition.h"
#include "testing/battle/TestWorld.h"

namespace Testing::View {

namespace Common = Shared::Battle::Common;
using Geom2d::Rotation;
using Geom2d::Vector;

// Id, role, description and skin are fixed at construction; the rest is either a public field or a
// constant. The fields are independent: setting Hp to 0 leaves Alive true, and Hp above MaxHp is
// passed on unclamped, so a test must set each field its case depends on.
class ViewUnit final : public Shared::Battle::IUnit {
 public:
  ViewUnit(int32_t id, Common::PlayerRole role, int16_t descriptionId, int16_t skinId = 0)
      : mId(id), mRole(role), mDescriptionId(descriptionId), mSkinId(skinId) {}

  Common::WorldType InWorld() const override { return Common::WorldType::Untrusted; }
  Common::EntityId Id() const override { return mId; }
  Common::EntityType EntityType() const override { return Common::EntityType::Unit; }
  Vector Position() const override { return Where; }
  Rotation Direction() const override { return Facing; }
  void GetPositionDirection(Vector& p, Rotation& r) const override {
    p = Where;
    r = Facing;
  }
  bool IsAlive() const override { return Alive; }
  Common::PlayerRole Role() const override { return mRole; }
  Common::UnitClassValue ClassType() const override { return Class; }
  int16_t DescriptionId() const override { return mDescriptionId; }
  int16_t SkinId() const override { return mSkinId; }
  // Progress, active runes and resources are null for each unit, so code that reads a ViewUnit has
  // to cope with their absence.
  Shared::Battle::IUnitProgress* Progress() const override { return nullptr; }
  uint8_t AnimationId() const override { return Animation; }
  std::string AnimationName() const override { return {}; }
  float AnimationSpeed() const override { return 1.0f; }
  int32_t MaxHealth() const override { return MaxHp; }
  int32_t Health() const override { return Hp; }
  int32_t Shield() const override { return ShieldValue; }
  float Speed() const override { return 0.0f; }
  float AttackSpeed() const override { return 1.0f; }
  Shared::Battle::UnitMovementType MovementType() const override { return Shared::Battle::UnitMovementType::Free; }
  Geom2d::Shape Shape() const override { return Geom2d::Shape(Geom2d::CircleShape(0.5f)); }
  float VisibilityRadius() const override { return 0.0f; }
  Shared::Battle::IAbilitySet* AbilitySet() const override { return Abilities; }
  Shared::Battle::IUnitParams* UnitParams() const override { return Params; }
  Shared::Battle::IActiveRunes* ActiveRunes() const override { return nullptr; }
  Shared::Battle::IUnitResources* Resources() const override { return nullptr; }
  Shared::TimeSpan CurrentIdlePeriod() const override { return {}; }
  bool CanBeTargetFor(Common::PlayerRole) const override { return true; }
  bool IsControlledBy(Common::PlayerRole role) const override { return role == mRole; }
  Vector GetCastOffset(Common::AbilityCastAnchor, Vector, Common::ShapeStateType) const override { return {}; }
  Common::ShapeStateType ShapeState() const override { return Common::ShapeStateType::Base; }
  bool IsInArc(Vector) const override { return true; }

  Vector Where;
  Rotation Facing = Rotation::Identity;
  bool Alive = true;
  int32_t Hp = 100;
  int32_t MaxHp = 100;
  int32_t ShieldValue = 0;
  uint8_t Animation = 3;
  Common::UnitClassValue Class = Common::UnitClassType::Minion;
  // Borrowed; none by default.
  Shared::Battle::IAbilitySet* Abilities = nullptr;
  // Borrowed like Abilities: the test keeps the object alive for as long as the unit may be read.
  Shared::Battle::IUnitParams* Params = nullptr;

 private:
  Common::EntityId mId;
  Common::PlayerRole mRole;
  int16_t mDescriptionId;
  int16_t mSkinId;
};

// Where a unit is drawn: set by the test.
class ViewPosition final : public Client::Battle::Untrusted::IInterpolatedPosition {
 public:
  // Does nothing, so a holder that releases the source does not destroy it; the test owns the
  // object and must let it outlive its readers.
  void Release() override {}
  bool HasPrediction() const override { return Predicted; }
  // This and the two other position getters below forward to GetNicePosition, so future,
  // uncorrected and approved positions do not differ. Predicted changes only what HasPrediction
  // says.
  void GetFuturePosition(Vector& p, Rotation& r) const override { GetNicePosition(p, r); }
  void GetNicePosition(Vector& p, Rotation& r) const override {
    p = Where;
    r = Facing;
  }
  void GetUncorrectedPosition(Vector& p, Rotation& r) const override { GetNicePosition(p, r); }
  void GetLastDecodedApprovedPosition(Vector& p, Rotation& r) const override { GetNicePosition(p, r); }
  Shared::DeltaTime TargetLag() const override { return Shared::DeltaTime::Zero(); }
  Shared::Time ViewTime() const override { return Shared::Time::Zero(); }
  Shared::TimeSpan AllowedTimeSpan() const override { return {}; }
  Shared::TimeSpan CurrentChunkTimeSpan() const override { return {}; }
  float PredictedVisualTicks() const override { return Ticks; }

  Vector Where;
  Rotation Facing = Rotation::Identity;
  bool Predicted = false;
  float Ticks = 0.0f;
};

// A unit description whose skins use the given templates: (skin id, path).
inline std::unique_ptr<Common::UnitDescriptionData> ViewDescription(
    int16_t id, std::string name, std::vector<std::pair<int16_t, std::string>> skins) {
  auto data = std::make_unique<Common::UnitDescriptionData>();
  data->DescriptionId = id;
  data->Name = std::move(name);
  // Allocated with its defaults so that Health is not null for code that reads it.
  data->Health = std::make_unique<Common::IntGrowParameter>();
  std::vector<std::unique_ptr<Common::UnitSkinData>> list;
  for (auto& [skin, path] : skins) {
    auto s = std::make_unique<Common::UnitSkinData>(skin, "skin" + std::to_string(skin));
    // The template path is stored as the skin's Model entry: the pair (2, path) becomes a skin
    // with id 2 and the name skin2.
    s->SetData(Common::UnitSkinDataKind::Model, path);
    list.push_back(std::move(s));
  }
  // With no skins SkinData is left unset rather than pointing to an empty set.
  if (!list.empty()) data->SkinData = std::make_unique<Common::UnitSkinSetData>(std::move(list));
  return data;
}

// Owns its units and descriptions and gives out raw pointers to them, so neither may be used after
// the world is gone. Tick id, tick times and server time are constants; Game is the one clock a
// test can move.
class ViewWorld final : public Shared::Battle::IWorldView {
 public:
  Common::PlayerRole WorldRole() const override { return Role; }
  Common::WorldType Type() const override { return Common::WorldType::Untrusted; }
  const Common::BattleTopology* Topology() const override { return nullptr; }
  Shared::ID<Common::LogicTick> TickId() const override { return Shared::ID<Common::LogicTick>(1); }
  Shared::TimeSpan TickSpan() const override { return {}; }
  Shared::Time TickStart() const override { return Shared::Time::Zero(); }
  Shared::Time TickEnd() const override { return Shared::Time::Zero(); }
  Shared::Time ServerTime() const override { return Shared::Time::Zero(); }
  Shared::Time GameTime() const override { return Game; }
  const Common::Descriptions* Descriptions() const override { return mDescriptions.get(); }
  const Common::IMissionConstants* MissionConstants() const override { return nullptr; }
  const Common::IAbilitySlotUpgradeSettings* AbilitySlotUpgradeSettings() const override { return nullptr; }
  const Shared::CommonData::ItemsDescriptions* ItemsDescriptions() const override { return Items; }
  Common::IDashboard* Dashboard() const override { return nullptr; }
  // Scans in the order of adding, so of two units with the same id the first one added is found.
  // Units with Alive false are found too; an unknown id gives null.
  Shared::Battle::IUnit* FindUnit(Common::EntityId id) const override {
    for (const auto& u : mUnits) {
      if (u->Id() == id) return u.get();
    }
    return nullptr;
  }
  Shared::Battle::IDispatch* FindDispatch(Common::EntityId) const override { return nullptr; }
  Common::SpawnTimes* SpawnTimes() const override { return nullptr; }
  Common::BattleScriptType BattleScriptType() const override { return Common::BattleScriptType::BattleScene_PVE_1; }
  Common::BattleMode BattleMode() const override { return Common::BattleMode::AsyncPVE; }
  Common::IMovement* Movement() const override { return nullptr; }

  // Replaces the whole set, so pointers taken from Descriptions() earlier are no longer valid. The
  // same holds after a successful LoadDescriptions.
  void SetDescriptions(std::vector<std::unique_ptr<Common::UnitDescriptionData>> units) {
    mDescriptions = Testing::Battle::MakeDescriptions(std::move(units));
  }
  // The unit descriptions file of a compiled content folder (with the
  // skins the compiler wrote); false when it does not load.
  bool LoadDescriptions(const std::string& contentDir) {
    std::ifstream in(std::filesystem::path(contentDir) / Common::BattleResourcesLoader::HERO_DESCRIPTIONS_PATH,
                     std::ios::binary);
    // A file that cannot be opened reads as no bytes, which the check below turns into false. The
    // extra parentheses keep this line from being parsed as a function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Filled apart from mDescriptions, so a failed load leaves the world's earlier descriptions in
    // place.
    auto loaded = std::make_unique<Common::Descriptions>();
    if (bytes.empty() || !loaded->SetDescriptionsData(Common::BattleResourcesLoader::HERO_DESCRIPTIONS_PATH, bytes)) {
      return false;
    }
    mDescriptions = std::move(loaded);
    return true;
  }
  // The reference stays valid as more units are added, because the vector moves only the owning
  // pointers and not the units. Ids are not checked for duplicates.
  ViewUnit& Add(int32_t id, Common::PlayerRole role, int16_t descriptionId, int16_t skinId = 0) {
    mUnits.push_back(std::make_unique<ViewUnit>(id, role, descriptionId, skinId));
    return *mUnits.back();
  }

  Common::PlayerRole Role;
  Shared::Time Game = Shared::Time::Zero();
  // Borrowed and null by default; it must live as long as the world may be asked for it.
  const Shared::CommonData::ItemsDescriptions* Items = nullptr;

 private:
  std::unique_ptr<Common::Descriptions> mDescriptions;
  std::vector<std::unique_ptr<ViewUnit>> mUnits;
};

}  // namespace Testing::View
