#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/common/events/EventUnion.h"
#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "client/battle/session/AsyncBattleNest.h"
#include "client/battle/session/BattleAssets.h"
#include "client/battle/session/BattleStateMachine.h"
#include "client/battle/session/WarmUp.h"
#include "client/battle/tests/SampleBattleRig.h"
#include "client/battle/world/ServerMessageApplier.h"
#include "core/TypeName.h"
#include "core/bytes/ByteArray.h"
#include "core/pools/ObjectPool.h"
#include "core/pools/PoolHelper.h"
#include "serializer/factory/WireCopy.h"
#include "testing/LogCapture.h"
#include "testing/battle/SessionRig.h"

namespace {

namespace CB = Client::Battle;
namespace Common = Shared::Battle::Common;

TEST(WarmUp, LogsItsFourStepsInOrderAndFillsThePools) {
  // The sample content registers the algorithm kinds and installs the data.
  ClientBattleTests::SampleBattleRig rig;
  ASSERT_TRUE(rig.Loaded());
  Testing::LogCapture log;
  Mixed::WarmUp::WarmUpLogic();
  std::vector<std::string> warm;
  for (const std::string& text : log.Texts()) {
    if (text.rfind("Warmup: ", 0) == 0) warm.push_back(text);
  }
  EXPECT_EQ(warm, (std::vector<std::string>{"Warmup: Start", "Warmup: PrecacheMemoryPools", "Warmup: Resourses",
                                            "Warmup: StaticData"}));
  EXPECT_GE(Shared::ObjectPool<Shared::ByteArray>::Current().FreeObjectsCount(), 1124);
  // The engine's own rows beside the table: an event of the first and the
  // last tag, the applier's empty chunk.
  EXPECT_GE(Shared::ObjectPool<Common::EventUnion::C_UnitPosition>::Current().FreeObjectsCount(), 1);
  EXPECT_GE(Shared::ObjectPool<Common::EventUnion::C_UnitAnimationStateCustomAnimation>::Current().FreeObjectsCount(),
            1);
  EXPECT_GE(Shared::ObjectPool<Client::Battle::Untrusted::ServerMessageApplier::VoidChunk>::Current().FreeObjectsCount(),
            1);
}

// The free objects of every pool of the calling thread's context, by the
// pool's type name.
std::map<std::string, Shared::PoolHelper::PoolStatData> PoolsNow() {
  std::map<std::string, Shared::PoolHelper::PoolStatData> pools;
  for (auto& stat : Shared::PoolHelper::GetPoolsUsageStatistics(false)) pools[stat.PoolType] = stat;
  return pools;
}

TEST(WarmUp, TheTableFillsEveryListedPoolThisBuildHas) {
  ClientBattleTests::SampleBattleRig rig;
  ASSERT_TRUE(rig.Loaded());
  // Before any battle was built: the warm-up itself must find the kinds,
  // the impacts among them.
  Mixed::PrecacheMemoryPools();
  std::set<std::string> listed;
  for (const Mixed::PoolWarmUpRow& row : Mixed::PoolWarmUpTable()) {
    EXPECT_TRUE(listed.insert(std::string(row.Type)).second) << row.Type;
    EXPECT_GT(row.Count, 0);
  }
  const auto pools = PoolsNow();
  std::map<std::string, int32_t> resolved;
  for (const Mixed::PoolWarmUpEntry& entry : Mixed::ResolvePoolWarmUpTable()) {
    ASSERT_NE(entry.Hook.Pool, nullptr) << entry.Hook.Type;
    resolved[std::string(entry.Hook.Type)] = entry.Count;
    auto it = pools.find(Shared::TypeFullNameOf(*entry.Hook.Pool));
    ASSERT_NE(it, pools.end()) << entry.Hook.Type;
    EXPECT_GE(it->second.FreeObjectsCount, entry.Count) << entry.Hook.Type;
  }
  // Every listed algorithm kind this build registers has its row filled.
  for (const auto& kind : Shared::Battle::Trusted::AlgoFactory::Kinds()) {
    if (kind.Class == nullptr || !listed.contains(kind.Class)) continue;
    if (!Shared::Battle::Trusted::AlgoFactory::IsRegistered(kind.TypeId)) continue;
    EXPECT_TRUE(resolved.contains(kind.Class)) << kind.Class;
  }
  // Rows of every kind of pooled type, with the table's counts: the byte
  // arrays, components of either world and the client's own, the client
  // wrappers of messages, the pooled lists, events, commands, holders and
  // impacts (registered by the battle's factory map), scripts' spawners.
  struct Case {
    std::string_view Type;
    int32_t Count;
  };
  const std::vector<Case> cases = {
      {"ByteArray", 1124},
      {"UniversalTargetProviderWrapper", 264},
      {"CollectableList<SlotSignalData>", 180},
      {"Predicates.True", 144},
      {"UnitPositionComponent", 37},
      {"TrustedUnitPositionComponent", 37},
      {"UserStrategyComponentYal", 37},
      {"BehaviourComponent", 37},
      {"DispatchImpl", 36},
      {"Untrusted.DispatchImpl", 36},
      {"ContinuousImpactHolder", 35},
      {"CollectableList<Actions.AbilityMacroaction>", 24},
      {"ApplyStatusEvent", 20},
      {"MoveToCommandData", 15},
      {"ChangeHP", 10},
      {"BasicRangeAttack", 4},
      {"HeroSpawnGroupState", 1},
      {"UntrustedUnitCreateMessage", 1},
      {"CollectableEnumerable<TrustedLogicTickData>", 1},
  };
  for (const Case& c : cases) {
    auto it = resolved.find(std::string(c.Type));
    ASSERT_NE(it, resolved.end()) << c.Type;
    EXPECT_EQ(it->second, c.Count) << c.Type;
  }
  // Entries held by value and formula parts have no pool.
  EXPECT_FALSE(resolved.contains("UnitParameter.ImpactValue<bool>"));
  EXPECT_FALSE(resolved.contains("Constant"));
}

// The nodes an ability's records make, worked from content/Algorithms.xml:
// the ability and its context, then each reference down its tree (the
// shared contexts and the "Always" predicate once per reference).
TEST(WarmUp, AnAbilityCountsOneNodePerReferenceDownItsTree) {
  ClientBattleTests::SampleBattleRig rig;
  ASSERT_TRUE(rig.Loaded());
  Mixed::WarmUp::WarmUpBattlePools({});  // registers the kinds
  using Kinds = std::map<std::string, int32_t>;
  // The blade: a chasing reach (two copies and a source in its context)
  // landing a status of one instant hit.
  const Kinds cleave = {{"BasicRangeAttack", 1},
                        {"FatAlgorithmContext", 3},
                        {"Actions.AbilityMacroaction", 1},
                        {"Actions.CreateTDispatch", 1},
                        {"DDataCopy", 2},
                        {"MoveToTargetTrajectoryDDataSource", 1},
                        {"TDispatches.TargetChaseTDispatch", 1},
                        {"Actions.TDispatchMacroaction", 1},
                        {"Actions.CreateStatus", 1},
                        {"BaseStatus", 1},
                        {"InstantaneousImpactHolder", 1},
                        {"Predicates.True", 1},
                        {"ChangeHP", 1}};
  // The bash: the same, its status holding a stun beside the hit.
  Kinds bash = cleave;
  bash["ContinuousImpactHolder"] = 1;
  bash["Predicates.True"] = 2;
  bash["Stun"] = 1;
  struct Case {
    int32_t Ability;
    Kinds Expected;
  };
  for (const Case& c : std::vector<Case>{{1001, cleave}, {1002, bash}, {-5, {}}}) {
    std::map<int32_t, int32_t> counts;
    Mixed::BattlePoolNeeds::CountAbility(c.Ability, Shared::Battle::Trusted::StaticDataFactory::Instance(),
                                         Common::ResourceFactory::Instance(), counts);
    Kinds named;
    for (const auto& [typeId, count] : counts) {
      const char* kind = Shared::Battle::Trusted::AlgoFactory::Kinds()[size_t(typeId - 1)].Class;
      named[kind == nullptr ? std::to_string(typeId) : kind] += count;
    }
    EXPECT_EQ(named, c.Expected) << c.Ability;
  }
}

TEST(WarmUp, TheBattlesPoolsHoldWhatItsUnitsFieldAndWhatTheirNodesMake) {
  ClientBattleTests::SampleBattleRig rig;
  ASSERT_TRUE(rig.Loaded());
  const Common::IMapData* map = rig.Start.Map;
  ASSERT_NE(map, nullptr);
  Mixed::BattlePoolNeeds::Battle battle{rig.Start.Descriptions, map, nullptr, nullptr, nullptr};
  Mixed::WarmUp::WarmUpBattlePools(battle);
  const auto needs = Mixed::BattlePoolNeeds::Count(battle, Shared::Battle::Trusted::StaticDataFactory::Instance(),
                                                   Common::ResourceFactory::Instance());
  // Every ability of the sample content is an attack (one BasicRangeAttack
  // each): one per slot item of every unit the map fields, one unit per
  // preset. The paths of their chases have as many objects free.
  int32_t attacks = 0;
  for (const auto& point : map->SpawnPoints()) {
    if (point == nullptr || point->SpawnPointType == Common::SpawnPointType::Hero ||
        point->SpawnPointType == Common::SpawnPointType::Event) {
      continue;
    }
    for (const auto& preset : point->Presets) {
      const Common::UnitDescription* unit = rig.Start.Descriptions->GetUnitDescription(preset->UnitDescriptionID);
      if (unit == nullptr || unit->Abilities() == nullptr) continue;
      for (const auto& slot : unit->Abilities()->Slots) {
        attacks += int32_t(slot->SlotItems.size());
      }
    }
  }
  ASSERT_GT(attacks, 4);
  EXPECT_EQ(needs.at(1), attacks);  // BasicRangeAttack
  EXPECT_GE(Shared::ObjectPool<Shared::Battle::Trusted::BasicRangeAttack>::Current().FreeObjectsCount(), attacks);
  EXPECT_GE(Shared::ObjectPool<Shared::Battle::Trusted::MoveToTargetTrajectory>::Current().FreeObjectsCount(),
            needs.at(29));
}

// The sample mission through the state machine and the PvE nest, as the
// lobby's context makes it.
class SampleSession {
 public:
  SampleSession()
      : mProvider(CLIENT_CONTENT_DIR),
        mResources(mProvider),
        mContext(Common::BattleMode::AsyncPVE,
                 [this](CB::IBattleEventListener& listener, Mixed::IPVEBattleEventListener& pve,
                        Shared::Battle::ILogicInfoPresenterProxy& proxy) -> std::unique_ptr<Shared::Battle::IBattleNest> {
                   return Make(listener, pve, proxy);
                 }) {
    mServices.Views = &mViews;
  }
  ~SampleSession() {
    if (mMachine == nullptr) return;
    mMachine->Destroy();
    mMachine->Update(0.05f);
  }

  bool Loaded() const { return mRig.Loaded(); }
  // Prepared, loaded (warmed up there) and started.
  bool Start() {
    mMachine = std::make_unique<CB::BattleStateMachine>(mContext, mServices);
    for (int32_t i = 0; i < 10 && mMachine->CurrentStateType() != CB::BattleStateType::Battle; ++i) {
      mMachine->Update(0.0f);
    }
    return mMachine->CurrentStateType() == CB::BattleStateType::Battle;
  }
  void Frames(int32_t frames, float seconds) {
    for (int32_t i = 0; i < frames; ++i) mMachine->Update(seconds);
  }
  CB::BattleStateType State() const { return mMachine->CurrentStateType(); }

 private:
  std::unique_ptr<Shared::Battle::IBattleNest> Make(CB::IBattleEventListener& listener,
                                                    Mixed::IPVEBattleEventListener& pve,
                                                    Shared::Battle::ILogicInfoPresenterProxy& proxy) {
    auto topology = Common::BattleTopologyExt::AsyncTopology(Common::ClientId(1), mRig.Start.Mission->Type, 1, false);
    Shared::Battle::Trusted::AsyncPveBattleHost::ApplyMobCoefficients(*topology, *mRig.Start.Mission, 2500, 7500,
                                                                      7500, 1);
    auto players = std::make_unique<Common::PlayerDataSet>();
    const auto& [stored, data] = *mRig.Start.Players->PlayerHeroes().begin();
    (void)stored;
    players->Add(topology->FindPlayer(Common::ClientId(1)), Serializer::WireCopy(*data));
    Mixed::AsyncNestServices services;
    services.Resources = &mResources;
    services.Clock = &mRig.Clock;
    services.Seed = 1;
    return Mixed::CreateAsyncPveBattleNest(Common::ClientId(1), Common::BattleScriptType::BattleScene_PVE_1,
                                           Common::MatchMakerBasketType::Common, *mRig.Start.Mission,
                                           *mRig.Start.Descriptions, std::move(players), std::move(topology), listener,
                                           pve, &proxy, 1, services);
  }

  ClientBattleTests::SampleBattleRig mRig;
  Shared::Battle::Trusted::Content::FolderResourcesProvider mProvider;
  Mixed::FolderBattleResources mResources;
  Testing::Session::FuncSessionContext mContext;
  Testing::Session::HeadlessViewFactory mViews;
  CB::BattleSessionServices mServices;
  std::unique_ptr<CB::BattleStateMachine> mMachine;
};

TEST(WarmUp, NoWarmedPoolGrowsInTheSampleBattlesFirstTenSeconds) {
  SampleSession session;
  ASSERT_TRUE(session.Loaded());
  ASSERT_TRUE(session.Start());
  // A pool grows when it makes an object its free store could not give.
  const auto before = PoolsNow();
  session.Frames(200, 0.05f);  // 10 s of battle
  ASSERT_EQ(session.State(), CB::BattleStateType::Battle);
  const auto after = PoolsNow();
  // Every pool of the thread, listed or not: the table, the engine's own
  // rows and what the battle's content fields at once cover them all.
  for (const auto& [pool, now] : after) {
    auto was = before.find(pool);
    const int32_t made = was == before.end() ? 0 : was->second.PeakUsedCount;
    EXPECT_EQ(now.PeakUsedCount, made) << pool << " grew from " << made;
  }
  std::set<std::string> checked;
  for (const Mixed::PoolWarmUpEntry& entry : Mixed::ResolvePoolWarmUpTable()) {
    ASSERT_NE(entry.Hook.Pool, nullptr) << entry.Hook.Type;
    checked.insert(Shared::TypeFullNameOf(*entry.Hook.Pool));
  }
  // The battle really used warmed pools: units were made from them.
  const std::string components = Shared::TypeFullNameOf(typeid(Shared::ObjectPool<Common::UnitPositionComponent>));
  ASSERT_TRUE(checked.contains(components));
  EXPECT_GT(after.at(components).UsingCount, before.at(components).UsingCount);
}

}  // namespace
