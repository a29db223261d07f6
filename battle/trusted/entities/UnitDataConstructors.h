#pragma once

// The two recipes a spawn point hands the world for one unit: what the unit
// keeps for life (role, class, description, skin, a hero's runes and items)
// and what a creation or revival sets anew (restrictions, place, facing,
// names, tag, a hero's health). In a peer battle they are the arguments of
// the replicated creation and revival calls, so their Serialize is a wire
// form: sync model rows 4 and 5.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/descriptions/UnitClass.h"
#include "battle/common/geometry/Vector.h"
#include "battle/common/units/UnitData.h"
#include "serializer/binary/IDataStruct.h"

namespace Shared::Battle {
class IWorldView;
}

namespace Shared::Battle::Trusted {

class UnitStaticDataConstructor final : public Serializer::IDataStruct {
 public:
  UnitStaticDataConstructor() = default;

  void Init(Common::PlayerRole role, Common::UnitClassValue unitClassType, int16_t descriptionId, int16_t skinId);
  // The items are shared with the unit data built from the recipe.
  void ExtraInit(std::optional<std::vector<uint8_t>> runes, std::optional<std::vector<int16_t>> battleItemsPreset,
                 std::shared_ptr<Common::PlayerItems> playerItems);
  // A pooled static record; the caller owns it.
  Common::UnitDataStatic* Construct() const;

  // Role, class, description id, skin id, the extra flag and, only when it
  // is set, runes, item preset and player items.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  Common::PlayerRole Role() const { return mRole; }
  Common::UnitClassValue ClassType() const { return mClassType; }
  int16_t DescriptionId() const { return mDescriptionId; }
  int16_t SkinId() const { return mSkinId; }
  bool HasExtraInit() const { return mExtraInit; }
  const std::optional<std::vector<uint8_t>>& ActiveRunes() const { return mActiveRunes; }
  const std::optional<std::vector<int16_t>>& BattleItemsPreset() const { return mBattleItemsPreset; }
  const std::shared_ptr<Common::PlayerItems>& PlayerItems() const { return mPlayerItems; }

 private:
  Common::PlayerRole mRole = Common::PlayerRole::InvalidRole;
  Common::UnitClassValue mClassType;
  int16_t mDescriptionId = 0;
  int16_t mSkinId = 0;
  bool mExtraInit = false;
  std::optional<std::vector<uint8_t>> mActiveRunes;
  std::optional<std::vector<int16_t>> mBattleItemsPreset;
  std::shared_ptr<Common::PlayerItems> mPlayerItems;
};

class UnitDynamicDataConstructor final : public Serializer::IDataStruct {
 public:
  UnitDynamicDataConstructor() = default;
  explicit UnitDynamicDataConstructor(int16_t unitDescriptionId) : mUnitDescriptionId(unitDescriptionId) {}

  void Init(const Common::IInitRestrictions* restrictions, Geom2d::Vector position, Geom2d::Rotation viewAngle,
            std::string spawnerName, std::string spawnGroupName, std::string tag, int16_t generation,
            bool constructStatisticSummary);
  void ExtraInit(float healthCoeff);
  // A pooled dynamic record over the world's description of the id (which
  // must exist: asserted), or null without it; the caller owns it. The
  // record points at this recipe's restrictions: the recipe outlives it.
  Common::UnitDataDynamic* Construct(const Battle::IWorldView& world) const;

  // Restrictions first, then the description id, position, facing, the
  // three names, generation, the statistics flag, the extra flag and, only
  // when it is set, the health coefficient.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  int16_t UnitDescriptionId() const { return mUnitDescriptionId; }
  const Common::InitRestrictions& Restrictions() const { return mRestrictions; }
  Geom2d::Vector Position() const { return mPosition; }
  Geom2d::Rotation ViewAngle() const { return mViewAngel; }
  const std::string& SpawnerName() const { return mSpawnerName; }
  const std::string& SpawnGroupName() const { return mSpawnGroupName; }
  const std::string& Tag() const { return mTag; }
  int16_t Generation() const { return mGeneration; }
  bool ConstructStatisticSummary() const { return mConstructStatisticSummary; }
  bool HasExtraInit() const { return mExtraInit; }
  float HealthCoeff() const { return mHealthCoeff; }

 private:
  int16_t mUnitDescriptionId = 0;
  Common::InitRestrictions mRestrictions;
  Geom2d::Vector mPosition;
  Geom2d::Rotation mViewAngel;
  std::string mSpawnerName;
  std::string mSpawnGroupName;
  std::string mTag;
  int16_t mGeneration = 0;
  bool mConstructStatisticSummary = false;
  bool mExtraInit = false;
  float mHealthCoeff = 0.0f;
};

// Sync model rows 0 to 5 (the player records a static recipe carries, then
// the two recipes); rows already filled stay as they are.
void RegisterUnitDataConstructorModels();

}  // namespace Shared::Battle::Trusted
