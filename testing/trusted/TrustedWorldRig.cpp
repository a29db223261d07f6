/*
 * Assembles a complete trusted world around in-process pipes and steps it on demand. The
 * constructor works in order of need: descriptions and unit factory, then shared and battle data,
 * then transport and script, then the world, and last the logic that drives it. Units enter
 * through the world's repository, built from a static and a dynamic record. Ticks have a fixed
 * length and run in one of two step orders. Teardown takes the world down before the shared data
 * it was built on.
 */
#include "testing/trusted/TrustedWorldRig.h"

namespace Testing::Trusted {

using Shared::Battle::Common::UnitDataDynamic;
using Shared::Battle::Common::UnitDataStatic;

// Connects the shared tick to the trusted world. It holds a plain reference to that world, so it
// must not be ticked once the world is gone.
class TrustedWorldRig::Logic final : public Shared::Battle::Common::SharedLogic {
 public:
  explicit Logic(TrustedLogic& world) : mServerOrder(world), mWorld(world) {}
  void OnTick(Shared::DeltaTime delta) override {
    if (mMixed) {
      // The trusted steps of the mixed order (the client's phases between
      // them belong to a client world).
      mWorld.ProcessBattleScript();
      mWorld.ProcessAbilities();
      mWorld.CollectCommands();
      mWorld.ProcessStrategies();
      mWorld.ProcessCommands();
      mWorld.ProcessCheats();
      mWorld.RefreshEntities();
      mWorld.DestroyEntities();
      mWorld.PostProcessBattleScript();
      mWorld.SendSyncWorld();
      // Stays last: the script's closing step and the sync both run while the tick's events are
      // still there.
      mWorld.ResetEvents();
    } else {
      mServerOrder.Tick(delta);
    }
  }
  // Set by the rig before every tick, so a test can switch between the orders from one tick to the
  // next.
  bool mMixed = false;

 private:
  Shared::Battle::Common::BattleTrustedOnly mServerOrder;
  TrustedLogic& mWorld;
};

TrustedWorldRig::TrustedWorldRig(bool sharedTransport, std::vector<ISpawnPoint::Type> spawners, PlayerRole host)
    : TrustedWorldRig([&] {
        // The lambda lets the options be filled before the other constructor is called. Whatever
        // is not set here keeps its RigOptions default.
        RigOptions options;
        options.sharedTransport = sharedTransport;
        options.spawners = std::move(spawners);
        options.host = host;
        return options;
      }()) {}

TrustedWorldRig::TrustedWorldRig(RigOptions options)
    : OwnTopology(std::make_unique<BattleTopology>(true, true, options.teams)),
      Topology(*OwnTopology),
      Random(options.seed),
      mShared(options.sharedTransport) {
  const PlayerRole host = options.host;
  // Used for the default test script alone; a script made by options.script receives the topology
  // and not this list.
  std::vector<ISpawnPoint::Type> spawners = std::move(options.spawners);
  Testing::Battle::EnsureBattleModels();
  // A ready set wins over a describe function, which is then not called. Having neither leads to
  // the shared default set.
  if (options.descriptions) {
    Descriptions = std::move(options.descriptions);
  } else if (options.describe) {
    Descriptions = LoadDescriptions(options.describe);
  } else {
    // Loading the set is a third of a small rig's set-up; the loaded set is
    // never changed, so one serves every rig.
    static const std::shared_ptr<const Shared::Battle::Common::Descriptions> shared = LoadDescriptions({});
    Descriptions = shared;
  }
  if (options.realUnits) {
    Factory = FactoryMap::CreateFactoryMap();
  } else {
    // Builds a test unit for whatever unit is asked for. The spawn owner, life time and sync info
    // are ignored, so tests of those need realUnits.
    Factory = FactoryMap::CreateFactoryMap([](const UnitP2pSyncInfo&, Shared::Battle::Common::UnitData* data,
                                                 IServerWorld& world, IUnitEventNotifier* notifier,
                                                 ISpawnPoint* spawner, ISpawnOwner*, Shared::DeltaTime, uint8_t,
                                                 IWrappersFactoryTrusted& wrappers) -> IUnitImpl* {
      auto* unit = new TrustedTestUnit(data, &world, &world, notifier, world.IsSharedData(), spawner);
      // Done before the unit is returned, so the world meets it with its gate already in place.
      unit->WrapStrategy(wrappers);
      return unit;
    });
  }
  if (options.level) Level = options.level();
  // A level function that returns null falls back to the plain Movement too.
  Shared::Battle::Common::IMovement* movement = Level != nullptr ? Level.get() : &Movement;
  // Takes addresses of the topology, random source and movement, so these must outlive it.
  Shared = std::make_unique<Shared::Battle::Common::SharedData>(&Topology, &Random, movement, *Factory);
  Shared::Battle::Common::MissionInfo mission;
  mission.Uid = "test";
  Data = std::make_unique<Shared::Battle::Common::BattleData>(
      Shared::Battle::Common::BattleScriptType::Basic_1x1, Shared::Battle::Common::MatchMakerBasketType::Common,
      options.battleMode, mission, &Map, Descriptions.get(),
      std::move(options.aiTemplates), nullptr);
  if (options.layer) Layer = options.layer(mShared ? static_cast<Shared::Battle::Common::ITrustedSideTransport&>(SharedPipe)
                                                     : Pipe);
  // The battle data already has the map's address, so filling it now still counts, and the world
  // built below finds it complete.
  if (options.map) options.map(Map);
  std::unique_ptr<BattleScript> script;
  if (options.script) {
    script = options.script(Topology);
  } else {
    auto test = std::make_unique<TestBattleScript>(Topology, std::move(spawners));
    // A plain pointer for the tests, taken before ownership moves on to the world. It is valid as
    // long as the world keeps the script, and is not set here when options.script made it.
    Script = test.get();
    script = std::move(test);
  }
  World = std::make_unique<TrustedLogic>(host, *Factory, *Data, *Shared, std::move(script), Transport(), nullptr,
                                         options.tracker, nullptr, Clock, options.lipProxy, options.p2p);
  mLogic = std::make_unique<Logic>(*World);
  mLogic->Construct(Shared.get());
}

std::shared_ptr<const Shared::Battle::Common::Descriptions> TrustedWorldRig::LoadDescriptions(
    const RigOptions::Describe& describe) {
  // The default set has hero 7 and minions 8 and 9. The first two have 100 health; the minion at
  // index 2, number 9, has 50 and a revive timeout.
  std::vector<std::unique_ptr<Shared::Battle::Common::UnitDescriptionData>> units;
  units.push_back(Testing::Battle::Description(7, UnitClassType::Hero));
  units.push_back(Testing::Battle::Description(8, UnitClassType::Minion));
  units.push_back(Testing::Battle::Description(9, UnitClassType::Minion));
  for (auto& unit : units) unit->Health = std::make_unique<Shared::Battle::Common::IntGrowParameter>(100, 0, 0);
  units[2]->Health = std::make_unique<Shared::Battle::Common::IntGrowParameter>(50, 0, 0);
  units[2]->ReviveTimeout = Shared::DeltaTime(REVIVE_MS);
  // Runs after the defaults are in place, so it can override them or add units before the set is
  // made.
  if (describe) describe(units);
  return Testing::Battle::MakeDescriptions(std::move(units));
}

TrustedWorldRig::~TrustedWorldRig() {
  // The world goes first because it was built on *Shared; the shared data is destroyed once
  // nothing of the world is left to use it.
  World->Destroy();
  World.reset();
  Shared->Destroy();
}

// Heroes get description 7 and any other class gets 8. With realUnits the casts below fail and the
// result is null, although the unit does exist in the world; SpawnUnit suits that case.
TrustedTestUnit* TrustedWorldRig::Spawn(EntityId id, PlayerRole role, UnitClassType classType, Geom2d::Vector at,
                                        ISpawnPoint* spawner) {
  UnitDataStatic* record =
      UnitDataStatic::Construct(role, classType, classType == UnitClassType::Hero ? 7 : 8, 0);
  UnitDataDynamic* dynamic = UnitDataDynamic::Construct(
      Descriptions->GetUnitDescription(classType == UnitClassType::Hero ? 7 : 8), nullptr, at,
      Geom2d::Rotation::Identity, "spawner", "group", "tag", 0, false);
  IUnitImpl* unit = World->UnitRepository().Construct(UnitP2pSyncInfo(), id, record, dynamic, spawner, nullptr,
                                                      Shared::DeltaTime(0), 0);
  auto* test = dynamic_cast<TrustedTestUnit*>(unit);
  // A peer world's unit: the test unit stands behind its wrapper.
  if (test == nullptr && unit != nullptr) test = dynamic_cast<TrustedTestUnit*>(unit->Unit());
  if (test != nullptr) {
    // Sets the maximum to 100 whatever the description says, so health edited through describe
    // does not show in units spawned here. SpawnUnit leaves health as the factory made it.
    test->Data()->HealthComponent()->SetMaxHealth(100);
    test->Data()->HealthComponent()->ChangeHp(100, 0);
    test->Data()->HealthComponent()->SetChanged();
    test->Data()->UnitParametersComponent()->SetHidden(false);
  }
  return test;
}

IUnitImpl* TrustedWorldRig::SpawnUnit(EntityId id, PlayerRole role, int16_t descriptionId, Geom2d::Vector at,
                                      ISpawnPoint* spawner, Shared::DeltaTime lifeTime,
                                      const Shared::Battle::Common::IInitRestrictions* restrictions,
                                      ISpawnOwner* owner) {
  const auto* description = Descriptions->GetUnitDescription(descriptionId);
  // Checked before any record is constructed, so an unknown id leaves nothing to release.
  if (description == nullptr) return nullptr;
  UnitDataStatic* record = UnitDataStatic::Construct(role, description->ClassType(), descriptionId, 0);
  UnitDataDynamic* dynamic = UnitDataDynamic::Construct(description, restrictions, at, Geom2d::Rotation::Identity,
                                                        "spawner", "group", "tag", 0, false);
  return World->UnitRepository().Construct(UnitP2pSyncInfo(), id, record, dynamic, spawner, owner, lifeTime, 0);
}

// Reuses the unit object and its id, feeding it a fresh dynamic record at the new place.
void TrustedWorldRig::Respawn(IUnitImpl& unit, Geom2d::Vector at) {
  const auto* description = Descriptions->GetUnitDescription(unit.DescriptionId());
  UnitDataDynamic* dynamic = UnitDataDynamic::Construct(description, nullptr, at, Geom2d::Rotation::Identity,
                                                        "spawner", "group", "tag", 0, false);
  unit.OnConstructInit(dynamic);
  // Gives up the reference from Construct once the unit has read the record.
  dynamic->Release();
}

void TrustedWorldRig::Tick(bool mixedOrder) {
  mLogic->mMixed = mixedOrder;
  mLogic->Tick(Shared::DeltaTime(TICK_MS));
}

}  // namespace Testing::Trusted
