#pragma once

// What the summon tests share: ability data with one cast context, and in a
// trusted world of test units a caster (id 105) and a target (id 106, ids
// the world's own entity source does not reach) whose cast holds the caster
// and a trajectory the summon comes in at; the summon nodes of a record are
// built in that cast. Description 8 has skins 0 and 5.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/trusted/impacts/Summon.h"
#include "battle/trusted/tests/ImpactNodeRig.h"

namespace SummonTest {

using namespace ImpactNodeTest;
using Shared::Battle::Common::SpawnSide;
using Shared::Battle::Common::SpawnViewDirection;
using Shared::Battle::Common::StrategyType;
using Shared::Battle::Common::SummonSData;
using Testing::Trusted::RigOptions;

constexpr int16_t SUMMON_DESCRIPTION = 8;
constexpr int32_t TTL_MS = 30000;
constexpr int32_t ABILITY = 41;
constexpr int32_t TRAJECTORY_PROVIDER = 4;

// The rig options that give description 8 its skins.
inline RigOptions SummonOptions() {
  RigOptions options;
  options.describe = [](std::vector<std::unique_ptr<Shared::Battle::Common::UnitDescriptionData>>& units) {
    for (auto& unit : units) {
      if (unit->DescriptionId != SUMMON_DESCRIPTION) continue;
      std::vector<std::unique_ptr<Shared::Battle::Common::UnitSkinData>> skins;
      skins.push_back(std::make_unique<Shared::Battle::Common::UnitSkinData>(0, "plain"));
      skins.push_back(std::make_unique<Shared::Battle::Common::UnitSkinData>(5, "gold"));
      unit->SkinData = std::make_unique<Shared::Battle::Common::UnitSkinSetData>(std::move(skins));
    }
  };
  return options;
}

// A summon record as most cases want it: description 8 with the NOP
// strategy, 30 s to live, tag "Imp", on the caster's side.
inline SummonSData SummonRecord() {
  SummonSData record;
  record.UnitDescriptionID = SUMMON_DESCRIPTION;
  record.SkinID = 0;
  record.Strategy = StrategyType::NOP;
  record.TimeToLife = Testing::AbilityData::Rune<Shared::Battle::Common::DeltaTimeRuneStaticData>({DeltaTime(TTL_MS)});
  record.TimeoutDeathAnim = 2;
  record.TrajectoryProviderId = TRAJECTORY_PROVIDER;
  record.Tag = std::string("Imp");
  record.Side = SpawnSide::Ally;
  return record;
}

// The cast of one world. Records go in before Begin; everything it built
// goes at the end, the world's abilities cancelled.
class SummonCast {
 public:
  explicit SummonCast(AlgorithmData& data) : mData(data) {
    Shared::Battle::Common::BasicRangeAbilitySData ability;
    ability.LifeTime = Testing::AbilityData::Rune<Shared::Battle::Common::DeltaTimeRuneStaticData>({DeltaTime(100000)});
    ability.CoolDown = Testing::AbilityData::Rune<Shared::Battle::Common::DeltaTimeRuneStaticData>({DeltaTime(1000)});
    ability.CoolDownFuncId = CompiledFunctionId::Invalid;
    const AlgorithmID abilityId = data.Add(1, ability);
    Shared::Battle::Common::FatAlgorithmContextSData context;
    const AlgorithmID contextId = data.Add(43, context);
    data.File().AddAbility(ABILITY, 0, "summons", abilityId, contextId);
  }
  SummonCast(const SummonCast&) = delete;
  SummonCast& operator=(const SummonCast&) = delete;
  ~SummonCast() {
    for (Impact* node : Nodes) node->Release();
    for (UnitProviderWrapper* p : Providers) p->Release();
    if (Status != nullptr) Status->Release();
    if (mRig != nullptr) {
      for (auto* running : mRig->World->ServerData().mAbilities) {
        if (auto* cast = dynamic_cast<Ability*>(running)) cast->Cancel();
      }
      mRig->Tick();
    }
    AlgorithmData::Uninstall();
    AlgoFactory::ResetTestRows();
  }

  // Installs the data; the units are placed in every world of `worlds`
  // (under the same ids), the cast is made in `castOn`.
  void Begin(TrustedWorldRig& castOn, const std::vector<TrustedWorldRig*>& worlds, PlayerRole casterRole,
             PlayerRole targetRole) {
    mRig = &castOn;
    mData.Install();
    StaticDataFactory::Instance();
    RegisterImpactKinds();
    for (TrustedWorldRig* rig : worlds) {
      TrustedTestUnit* caster = rig->Spawn(EntityId(105), casterRole, UnitClassType::Hero, Geom2d::Vector(0, 0));
      TrustedTestUnit* target = rig->Spawn(EntityId(106), targetRole, UnitClassType::Minion, Geom2d::Vector(3, 0));
      if (rig == &castOn) {
        Caster = caster;
        Target = target;
      }
    }
    ASSERT_NE(Caster, nullptr);
    Status = StatusInfo::Construct(ID<Algorithm>(1), AlgorithmID(141, 1), -1, DeltaTime(5000), 1, 0,
                                   StatusStackableState::Construct(0, 0, false, false, false, false));
    Status->GetStackableState()->Release();
    CastAction cast(ID<Shared::Battle::Common::ICastAttempt>(1), Caster->Id(), ABILITY,
                    Shared::Battle::Common::UniversalTarget::CreatePosition(Geom2d::Vector(3, 0)),
                    Shared::Battle::Common::AbilitySlotType::Active, Shared::Battle::Common::AbilitySlotId(2), 0);
    ASSERT_TRUE(castOn.World->ApplyCast(cast, true, nullptr));
    Cast = dynamic_cast<Ability*>(castOn.World->ServerData().mAbilities.back());
    ASSERT_NE(Cast, nullptr);
    FatAlgorithmContext* context = Cast->DDataContext();
    ASSERT_EQ(context->DDataCount(), TRAJECTORY_PROVIDER - 1);
    UnitProviderWrapper* caster = UnitProviderWrapper::Create(Caster);
    Providers.push_back(caster);
    context->AppendDData(caster);
    context->AppendDData(&Trajectory);
  }

  Summon* Build(AlgorithmID id) {
    UnitProviderWrapper* a = UnitProviderWrapper::Create(Caster);
    UnitProviderWrapper* t = UnitProviderWrapper::Create(Target);
    Providers.push_back(a);
    Providers.push_back(t);
    auto* node = mRig->World->Factory().GetAlgoFactory().Build<Summon>(id, *Cast, Status, a, t);
    if (node != nullptr) {
      node->SetAlgorithmId(id);
      Nodes.push_back(node);
    }
    return node;
  }

  // Outlives the cast's context, which holds it.
  FakeTrajectoryProvider Trajectory;
  TrustedTestUnit* Caster = nullptr;
  TrustedTestUnit* Target = nullptr;
  Ability* Cast = nullptr;
  StatusInfo* Status = nullptr;
  std::vector<Impact*> Nodes;
  std::vector<UnitProviderWrapper*> Providers;

 private:
  AlgorithmData& mData;
  TrustedWorldRig* mRig = nullptr;
};

// The spawn points of a kind the world holds, in order.
template <class T>
std::vector<T*> SpawnersOf(const TrustedWorldRig& rig) {
  std::vector<T*> found;
  for (ISpawnPoint* spawner : rig.World->Spawners()) {
    if (auto* typed = dynamic_cast<T*>(spawner)) found.push_back(typed);
  }
  return found;
}

// The units a spawn point made that are still in the world's repository.
inline std::vector<IUnitImpl*> UnitsOf(const TrustedWorldRig& rig, const ISpawnPoint* spawner) {
  std::vector<IUnitImpl*> units;
  for (IUnitImpl* unit : rig.World->UnitRepository().All()) {
    if (unit->Spawner() == spawner) units.push_back(unit);
  }
  return units;
}

}  // namespace SummonTest
