/*
 * Feeds arbitrary bytes to the ability data and to the peer models of causes and lifetimes. For
 * abilities, the bytes replace the data provider of the shared factory, a test world casts
 * everything they name, and the number of pooled nodes in use must be the same before and after.
 * For causes and lifetimes, whatever reads whole must be stable when written and read again. The
 * factory's provider and the pools outlive a run, so each ability run puts the provider back
 * before it returns.
 */
#include "fuzz/bodies/AlgorithmsFuzz.h"

#include <exception>
#include <memory>
#include <vector>

#include "battle/common/abilitydata/StaticData.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/DataSources.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/algorithms/GeomPredicates.h"
#include "battle/trusted/algorithms/MultiTargetDispatches.h"
#include "battle/trusted/algorithms/Predicates.h"
#include "battle/trusted/algorithms/RootStub.h"
#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "battle/trusted/algorithms/TrajectoryDataSources.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "battle/trusted/algorithms/Triggers.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/algorithms/ValueEvaluators.h"
#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/impacts/BaseStatus.h"
#include "battle/trusted/impacts/ChangeHP.h"
#include "battle/trusted/impacts/CrowdControlImpacts.h"
#include "battle/trusted/impacts/ImpactHolder.h"
#include "battle/trusted/impacts/MoveStatus.h"
#include "battle/trusted/impacts/Summon.h"
#include "core/pools/ObjectPool.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace Shared::Battle::Trusted::Fuzz {

namespace {

using namespace Shared::Battle::Common;

constexpr int32_t TICKS = 20;
// Ticks the terminated algorithms get to finish.
constexpr int32_t DRAIN_TICKS = 200;

// The nodes a cast can take from the pools of this thread, by how many are
// out.
template <class... T>
std::vector<int32_t> InUse() {
  // The counts follow the order of the type list, so two results can be compared position by
  // position. A leak shows only for a type named in the list: a new pooled node type has to be
  // added to NodesInUse to be checked.
  return {Shared::ObjectPool<T>::Current().UsingCount()...};
}

std::vector<int32_t> NodesInUse() {
  return InUse<BasicRangeAttack, PassiveAbility, SkillShotAbility, FatAlgorithmContext, RootStub, RootStubContext,
               UnitProviderWrapper, UniversalTargetProviderWrapper, ExpressionCalculator, VariableModifier,
               FunctionParamCalculator, FunctionParamsContextHolder, IntValueEvaluator, FloatValueEvaluator,
               DeltaTimeValueEvaluator, Actions::AbilityMacroaction, Actions::SimpleActionSet, Actions::SlotActionSet,
               Actions::CreateStatus, Actions::CreateTDispatch, Actions::CreateFDispatch, Actions::LogMessage,
               Actions::VariableModifierAction, Actions::CancelFatAlgorithm, Actions::InvokeSlot, Predicates::And,
               Predicates::Or, Predicates::Not, Predicates::FormulaPredicate, Predicates::IsAlly, Predicates::Distance,
               LifeTimeProvider, Actions::CreateTrigger, Actions::TriggerMacroaction, Actions::SimpleActionSet,
               KillingTrigger, TDispatches::InstantaneousMultiTargetTDispatch,
               Predicates::GeomPredicates::EvolutionCircleGeomPredicate, DDataCopy, PointTrajectoryDDataSource,
               TwoPointsTrajectoryDDataSource, TranslatedTrajectoryDDataSource, TimeByFormulaDDataSource,
               UniversalTargetConstructorDDataSource, SpawnOwnerDDataSource, PointTrajectory, LineTrajectory,
               // The statuses and impact nodes of the data.
               BaseStatus, MoveStatus, StatusInfo, StatusStackableState, InstantaneousImpactHolder,
               ContinuousImpactHolder, ChangeHP, Stun, Stasis, Charm, Fear, Summon, ImpactSpawner>();
}

// False when a unit cannot be spawned or when abilities, statuses or stubs remain after the drain.
// The rig is a local, so its world is gone by the time RunAlgorithms counts the nodes again,
// whether this returns or throws.
bool CastEverything() {
  Testing::Trusted::TrustedWorldRig rig;
  rig.Tick();
  IUnitImpl* hero = rig.Spawn(EntityId(5), PlayerRole(0, 0), UnitClassType::Hero, Geom2d::Vector(0, 0));
  IUnitImpl* enemy = rig.Spawn(EntityId(6), PlayerRole(1, 0), UnitClassType::Minion, Geom2d::Vector(4, 0));
  if (hero == nullptr || enemy == nullptr) return false;
  StaticDataFactory& factory = StaticDataFactory::Instance();
  const auto& abilities = factory.AbilityIds();
  const UniversalTarget targets[] = {UniversalTarget::CreateEntity(enemy->Id()),
                                     UniversalTarget::CreatePosition(Geom2d::Vector(3, 1)),
                                     UniversalTarget::CreateEntityDirection(hero->Id(), Geom2d::Vector(1, 0))};
  int32_t attempt = 1;
  for (const int32_t abilityId : abilities) {
    for (const UniversalTarget& target : targets) {
      // Every cast gets its own attempt id: two abilities with three targets use ids 1 to 6. The
      // result is ignored because refusing a cast is a valid outcome.
      CastAction cast(Shared::ID<ICastAttempt>(attempt++), hero->Id(), abilityId, target, AbilitySlotType::Active,
                      AbilitySlotId(0), 1);
      (void)rig.World->ApplyCast(cast, true, nullptr);
    }
  }
  for (int32_t tick = 0; tick < TICKS; ++tick) rig.Tick();
  auto& data = rig.World->ServerData();
  // Each round terminates what is running and then ticks once, so anything that the tick adds is
  // terminated in the next round. Dispatches are not terminated directly; they only get the ticks.
  // The bound makes data that never settles end in a result instead of a hang.
  for (int32_t round = 0; round < DRAIN_TICKS; ++round) {
    if (data.mAbilities.empty() && data.mStatuses.empty() && data.mRootStubs.empty() && data.mTDispatches.empty() &&
        data.mFDispatches.empty()) {
      break;
    }
    // Iterates over copies, so the loops stay valid if Terminate changes the lists.
    for (auto* ability : std::vector(data.mAbilities)) ability->Terminate();
    for (auto* status : std::vector(data.mStatuses)) status->Terminate();
    for (auto* stub : std::vector(data.mRootStubs)) stub->Terminate();
    rig.Tick();
  }
  return data.mAbilities.empty() && data.mStatuses.empty() && data.mRootStubs.empty();
}

}  // namespace

bool RunAlgorithms(const uint8_t* data, size_t size) {
  StaticDataFactory::SetDataProvider(
      std::make_shared<const BlobDataProvider>(std::vector<uint8_t>(data, data + size)));
  // Called for its effect, ahead of the count: whatever the factory builds on this call is part of
  // the baseline and is not taken for a leak of the casts.
  StaticDataFactory::Instance();
  const std::vector<int32_t> before = NodesInUse();
  bool ok = false;
  try {
    ok = CastEverything();
  } catch (const std::exception&) {
    // A reader that raises on damaged data is refused input, not a fault.
    ok = true;
  }
  // Also applies after an exception: refused data must still give back every node it took. The
  // count is skipped only when the casts have already failed.
  ok = ok && NodesInUse() == before;
  // The provider is shared state. Resetting it and asking for the instance again keeps this
  // input's data from carrying over into the next run.
  StaticDataFactory::SetDataProvider(nullptr);
  StaticDataFactory::Instance();
  return ok;
}

namespace {

// Built once, on first use. The cause and trajectory models are registered before the factory is
// constructed, so that it can include them.
Serializer::ModelWrapperFactory& Models() {
  static const std::unique_ptr<Serializer::ModelWrapperFactory> factory = [] {
    RegisterCauseModels();
    TrajectoryWire::RegisterSyncModels();
    return P2PSyncModels::ConstructModelFactory();
  }();
  return *factory;
}

// One cause (even first byte) or lifetime (odd) from the bytes after the
// first, as a peer sends it; true with its bytes as written back when the
// bytes read whole.
bool ReadWhole(bool life, const uint8_t* data, size_t size, std::vector<uint8_t>& written) {
  Serializer::DataReader reader(Models(), nullptr);
  reader.Reader.Reset(data, int32_t(size), 0, int32_t(size));
  std::unique_ptr<ICause> cause;
  LifeTimeProvider* lifeTime = nullptr;
  bool read = false;
  try {
    read = life ? TrajectoryWire::AddLife(reader, lifeTime) : reader.Add(cause);
  } catch (const std::exception&) {
    read = false;
  }
  // Bytes left over after a good read make the input count as not whole, so a valid cause followed
  // by one extra byte is refused.
  bool whole = read && reader.IsEndOfBuffer();
  if (whole) {
    Serializer::DataWriter writer(Models());
    whole = life ? TrajectoryWire::AddLife(writer, lifeTime) : writer.Add(cause);
    written = writer.ToArray();
  }
  // The lifetime is a raw pointer that has to be released by hand, unlike the cause. This comes
  // after the writing that still uses it, and also runs when the read failed after setting it.
  if (lifeTime != nullptr) lifeTime->Release();
  return whole;
}

// What reads whole writes back bytes that read back to the same bytes (a
// peer's non-canonical byte, such as a true of 0xA5, comes back as the
// canonical one).
bool ReadsBackAlike(const uint8_t* data, size_t size) {
  if (size < 1) return true;
  const bool life = (data[0] & 1) != 0;
  std::vector<uint8_t> once;
  // A refused input passes. From here on the bytes are our own, so the second read must succeed,
  // and its writing must equal the first one rather than the peer's bytes.
  if (!ReadWhole(life, data + 1, size - 1, once)) return true;
  std::vector<uint8_t> twice;
  return ReadWhole(life, once.data(), once.size(), twice) && twice == once;
}

}  // namespace

bool RunCauses(const uint8_t* data, size_t size) { return ReadsBackAlike(data, size); }

}  // namespace Shared::Battle::Trusted::Fuzz
