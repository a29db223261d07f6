// A trajectory source's values may come from formulas that draw from the
// world's generator, so the order in which a source evaluates them is part
// of what every peer must compute alike: a chase built by a cast reads its
// distance limit, its speed and its acceleration in that order.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/CompiledFunctionData.h"
#include "battle/common/abilitydata/DynamicDataRecords.h"
#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/algorithms/TrajectoryDataSources.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "formula/compiler/Compiler.h"
#include "formula/serialization/Serialization.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace data_source_order {

using namespace TrustedTestNames;

constexpr int32_t ABILITY = 72;
// The ability context's own sources follow its target (0), caster (1) and
// cast anchor (2).
constexpr int32_t CHASE = 3;

std::unique_ptr<CompiledFunctionData> Draw(const char* text) {
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterType(UnitType::Instance);
  for (const char* name : {"caster", "target"}) compiler->RegisterConstant(name);
  compiler->RegisterFunction("random", {Quill::Core::Types::Real});
  auto built = compiler->Build(text);
  return std::make_unique<CompiledFunctionData>(std::string(text),
                                                Quill::Serialization::BaseFactory::Instance().ExprSerialize(built.get()));
}

// The ability's formula 0 as the value.
std::unique_ptr<FloatValueEvaluatorSData> Drawn() {
  auto record = std::make_unique<FloatValueEvaluatorSData>();
  record->FunctionId = CompiledFunctionId(0);
  record->Operation = VariableModifyOperation::Set;
  record->Value = Rune<FloatRuneStaticData>({0.0f});
  return record;
}

TEST(DataSourceOrder, AChaseEvaluatesItsLimitSpeedAndAccelerationInOrder) {
  UnitType::EnsureRegistered();
  Testing::Trusted::AlgorithmData data;
  MoveToTargetTrajectoryDDataSourceSData chase;
  chase.StartProviderId = 2;
  chase.EndProviderId = 0;
  chase.StartOffset = Duration(0);
  chase.MaxDistance = Drawn();
  chase.Velocity = Drawn();
  chase.Acceleration = Drawn();
  FatAlgorithmContextSData context;
  context.ContextDDataProvidersCurrentContext.emplace(std::vector<AlgorithmID>{data.Add(29, chase)});
  const AlgorithmID contextId = data.Add(43, context);
  PredicateSData truth;
  BasicRangeAbilitySData ability;
  ability.ActionList.emplace(std::vector<AlgorithmID>{});
  ability.CanStartPredicate = data.Add(118, truth);
  ability.Functions.emplace();
  ability.Functions->push_back(Draw("random(1000)"));
  ability.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(1000)});
  ability.CoolDown = Rune<DeltaTimeRuneStaticData>({DeltaTime(1000)});
  ability.CoolDownFuncId = CompiledFunctionId::Invalid;
  data.File().AddAbility(ABILITY, 0, "chase", data.Add(1, ability), contextId);
  data.Install();
  StaticDataFactory::Instance();
  {
    Testing::Trusted::TrustedWorldRig rig;
    rig.Tick();
    auto* hero = rig.Spawn(EntityId(5), PlayerRole(0, 0), UnitClassType::Hero, Geom2d::Vector(0, 0));
    SubtractiveRandom mirror = rig.Random;
    CastAction cast(Shared::ID<ICastAttempt>(1), hero->Id(), ABILITY,
                    UniversalTarget::CreatePosition(Geom2d::Vector(3, 0)), AbilitySlotType::Active, AbilitySlotId(0),
                    0);
    (void)rig.World->ApplyCast(cast, true, nullptr);
    ASSERT_EQ(rig.World->ServerData().mAbilities.size(), 1u);
    auto* cast0 = dynamic_cast<Ability*>(rig.World->ServerData().mAbilities[0]);
    ASSERT_NE(cast0, nullptr);
    auto* provider = cast0->Context()->GetDData<ITrajectoryProvider>(CHASE);
    ASSERT_NE(provider, nullptr);
    auto* built = dynamic_cast<MoveToTargetTrajectory*>(provider->Trajectory());
    ASSERT_NE(built, nullptr);
    // Whatever the cast drew before, the three values are three draws in a
    // row of the world's generator, in this order.
    const std::vector<float> read = {built->MaxDistance(), built->Velocity(), built->Acceleration()};
    std::vector<float> draws;
    for (int32_t i = 0; i < 64; ++i) draws.push_back(float(mirror.Next(1000)));
    bool found = false;
    for (size_t i = 0; i + 3 <= draws.size() && !found; ++i) {
      found = std::vector<float>(draws.begin() + long(i), draws.begin() + long(i) + 3) == read;
    }
    EXPECT_TRUE(found) << read[0] << " " << read[1] << " " << read[2];
    EXPECT_FALSE(read[0] == read[1] && read[1] == read[2]) << "three separate draws";
    for (auto* listed : std::vector(rig.World->ServerData().mAbilities)) listed->Terminate();
    rig.Tick();
    rig.Tick();
  }
  Testing::Trusted::AlgorithmData::Uninstall();
}

}  // namespace data_source_order
