#pragma once

// The sample abilities with a reach of 10 and no effect, for peer battles
// in which the bots cast: a bot stops within 9 of the creep it aims at and
// casts from there; the cast starts and ends, nothing is hit, and the slot
// cools down (a minute unless asked otherwise) while the scene comes to rest.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/AlgorithmRecords.h"
#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "testing/battle/AbilityDataRig.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/ContentFolder.h"

namespace PeerTesting {

inline constexpr float QUIET_RANGE = 10.0f;

// "resources.bytes".
inline std::vector<uint8_t> QuietResources(Shared::DeltaTime cooldown = Shared::DeltaTime(60000)) {
  using namespace Shared::Battle::Common;
  using Shared::DeltaTime;
  using Testing::Trusted::ContentFolder;
  Testing::AbilityData::ResourcesFile file;
  uint16_t nameId = 1;
  for (const int32_t id : {ContentFolder::MELEE, ContentFolder::SHOT, ContentFolder::BOSS_SHOT}) {
    AbilityResData ability;
    ability.Cooldown = Testing::AbilityData::Rune<DeltaTimeRuneResourceData>({cooldown});
    ability.CISMR = Testing::AbilityData::Rune<BoolRuneResourceData>({false});
    ability.TargetSelector = std::make_unique<TargetSelectorResData>();
    ability.TargetSelector->GeomData = std::make_unique<TargetSelectorGeomResData>();
    ability.TargetSelector->GeomData->AreaOfEffectType = AreaOfEffectType::SingleTarget;
    ability.TargetSelector->GeomData->AttackRange = Testing::AbilityData::Rune<FloatRuneResourceData>({QUIET_RANGE});
    ability.TargetSelector->UnitData = std::make_unique<TargetSelectorUnitResData>();
    ability.TargetSelector->UnitData->Side = UnitSide::Enemy;
    ability.TargetSelector->UnitData->ClassMask = UnitClassValue(UnitClassType::Hero) | UnitClassValue(UnitClassType::Minion);
    ability.TargetSelector->UnitData->HealthWeight = Testing::AbilityData::Rune<IntRuneResourceData>({0});
    ability.TargetSelector->UIData = std::make_unique<TargetSelectorUIResData>();
    ability.Flags = 1u << uint32_t(AbilityFlags::Attack);
    file.AddAbility(id, nameId++, "quiet " + std::to_string(id), file.Add(1, ability));
  }
  return file.Bytes();
}

// "algorithms.bytes".
inline std::vector<uint8_t> QuietAlgorithms(Shared::DeltaTime cooldown = Shared::DeltaTime(60000)) {
  using namespace Shared::Battle::Common;
  using Shared::DeltaTime;
  using Testing::Trusted::ContentFolder;
  Testing::Trusted::AlgorithmData data;
  FatAlgorithmContextSData plain;
  const AlgorithmID context = data.Add(43, plain);
  for (const int32_t id : {ContentFolder::MELEE, ContentFolder::SHOT, ContentFolder::BOSS_SHOT}) {
    BasicRangeAbilitySData ability;
    ability.ActionList.emplace();
    ability.LifeTime = Testing::AbilityData::Rune<DeltaTimeRuneStaticData>({DeltaTime(300)});
    ability.CoolDown = Testing::AbilityData::Rune<DeltaTimeRuneStaticData>({cooldown});
    ability.CoolDownFuncId = CompiledFunctionId::Invalid;
    ability.Functions.emplace();
    data.File().AddAbility(id, 0, "quiet " + std::to_string(id), data.Add(1, ability), context);
  }
  return data.File().Bytes();
}

}  // namespace PeerTesting
