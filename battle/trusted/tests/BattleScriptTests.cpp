// The basic and co-op battle scripts on a real world: spawn points in the
// order every peer repeats, heroes handed to the hero points of their team,
// the supervisor, the battle-wide triggers and the mission's scenario
// triggers, and the scenario manager's calls by trigger id.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/trusted/scripts/BasicBattleScript.h"
#include "battle/trusted/scripts/HeroSpawnGroupState.h"
#include "battle/trusted/scripts/ScenarioAction.h"
#include "battle/trusted/scripts/ScenarioInterfaces.h"
#include "battle/trusted/scripts/SupervisorSpawner.h"
#include "battle/trusted/scripts/UnitSpawner.h"
#include "battle/trusted/world/UnitImpl.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/StorageValues.h"
#include "testing/LogCapture.h"
#include "testing/battle/TestWorld.h"
#include "testing/trusted/PeerWorlds.h"
#include "testing/trusted/ScenarioFolder.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using Testing::LogCapture;

std::unique_ptr<SpawnPointData> Point(int32_t id, const std::string& name, SpawnPointType type, Team team,
                                      int32_t presets, int16_t desc) {
  auto data = std::make_unique<SpawnPointData>();
  data->IDProp = id;
  data->NameProp = name;
  data->SpawnPointType = type;
  data->Team = team;
  data->Mode = SpawnPointMode::Regular;
  for (int32_t i = 0; i < presets; ++i) {
    auto preset = std::make_unique<UnitPreset>();
    preset->UnitDescriptionID = desc;
    preset->StrategyType = Shared::Battle::Common::StrategyType::NOP;
    data->Presets.push_back(std::move(preset));
  }
  return data;
}

std::unique_ptr<PlayerData> Player(int32_t heroes) {
  std::vector<std::unique_ptr<PlayerHero>> list;
  for (int32_t i = 0; i < heroes; ++i) {
    list.push_back(std::make_unique<PlayerHero>(7, 0, 1, std::nullopt, std::nullopt, nullptr, nullptr, 1.0f));
  }
  return PlayerData::CreatePlayerData(std::move(list), std::string("p"));
}

struct Battle {
  // The map's points: two team-1 hero points (one and two presets), a creep
  // point of team 2 and a monster point of the environment; a supervisor
  // description (10) when asked. The script is set up on the rig's world
  // as the world sets its own up, and ticked in the rig script's steps.
  // `shape` changes the map before the script reads it.
  Battle(std::vector<std::pair<Shared::Battle::Common::PlayerRole, int32_t>> players, bool supervisor = false,
         bool coop = false, std::shared_ptr<Shared::Storage::StorageFolder> triggers = nullptr,
         const std::function<void(MapData&)>& shape = nullptr)
      : Rig(Options(supervisor)) {
    for (auto& [role, heroes] : players) Players.Add(role, Player(heroes));
    Map.mSpawnPoints.emplace();
    Map.mSpawnPoints->push_back(Point(1, "Creeps", SpawnPointType::Creep, Team::Red2, 1, 8));
    Map.mSpawnPoints->push_back(Point(2, "HeroA", SpawnPointType::Hero, Team::Blue1, 1, 7));
    Map.mSpawnPoints->push_back(Point(3, "Boss", SpawnPointType::Monster, Team::Environment, 1, 9));
    Map.mSpawnPoints->push_back(Point(4, "HeroB", SpawnPointType::Hero, Team::Blue1, 2, 7));
    Map.mTriggersData = std::move(triggers);
    if (shape) shape(Map);
    Script = coop ? std::make_unique<CoopBattleScript>(Rig.Topology) : std::make_unique<BasicBattleScript>(Rig.Topology);
    Script->Init(*Rig.World, &Map, &Players);
    Rig.Script->OnTick = [this] { Script->Tick(); };
    Rig.Script->OnPostTick = [this] { Script->PostTick(); };
  }
  ~Battle() {
    Rig.Script->OnTick = nullptr;
    Rig.Script->OnPostTick = nullptr;
  }
  static RigOptions Options(bool supervisor) {
    RigOptions options;
    options.realUnits = true;
    options.spawners = {};
    if (supervisor) {
      options.describe = [](std::vector<std::unique_ptr<Shared::Battle::Common::UnitDescriptionData>>& units) {
        units.push_back(Testing::Battle::Description(10, UnitClassType::Supervisor));
        units.back()->Health = std::make_unique<Shared::Battle::Common::IntGrowParameter>(100, 0, 0);
      };
    }
    return options;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (ISpawnPoint* spawner : Rig.World->Spawners()) names.push_back(spawner->Name());
    return names;
  }

  PlayerDataSet Players;
  MapData Map;
  TrustedWorldRig Rig;
  std::unique_ptr<BasicBattleScript> Script;
};

const Shared::Battle::Common::PlayerRole kBlue(2, 0);
const Shared::Battle::Common::PlayerRole kRed(3, 0);

TEST(BattleScriptTests, SpawnPointsComeInTheirFixedOrderEachWithTheNextSpawnerId) {
  LogCapture log;
  Battle b({{kBlue, 3}}, true);
  EXPECT_EQ(b.Names(), (std::vector<std::string>{"HeroA", "HeroB", "Creeps", "Boss", "SupervisorSpawner"}));
  // Each takes the next spawner id (after the world's set-up the source
  // strides by the number of roles).
  std::vector<int32_t> steps;
  const auto spawners = b.Rig.World->Spawners();
  for (size_t i = 1; i < spawners.size(); ++i) steps.push_back(spawners[i]->Id() - spawners[i - 1]->Id());
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_GT(steps[0], 0);
  EXPECT_EQ(steps, std::vector<int32_t>(4, steps[0]));
  // The first hero filled the one-preset point, the next two the other.
  auto* heroA = dynamic_cast<UnitSpawner*>(b.Rig.World->Spawners()[0]);
  auto* heroB = dynamic_cast<UnitSpawner*>(b.Rig.World->Spawners()[1]);
  ASSERT_NE(heroA, nullptr);
  ASSERT_NE(heroB, nullptr);
  EXPECT_EQ(dynamic_cast<HeroSpawnGroupState*>(heroA->Groups()[0])->HeroesCount(), 1);
  EXPECT_EQ(dynamic_cast<HeroSpawnGroupState*>(heroB->Groups()[0])->HeroesCount(), 2);
  for (const std::string& text : log.Texts()) EXPECT_EQ(text.find("Not enough spawn slots"), std::string::npos);
  // The supervisor comes with the first tick.
  EXPECT_EQ(b.Script->Supervisor(), nullptr);
  b.Rig.Tick();
  ASSERT_NE(b.Script->Supervisor(), nullptr);
  EXPECT_EQ(b.Script->Supervisor()->DescriptionId(), 10);
  // Three heroes and the creep, the boss and the supervisor.
  EXPECT_EQ(b.Rig.World->UnitRepository().Count(), 6);
}

TEST(BattleScriptTests, HeroesWithoutASlotOfTheirTeamAreReported) {
  struct Case {
    const char* name;
    std::vector<std::pair<Shared::Battle::Common::PlayerRole, int32_t>> players;
    std::string warning;
    size_t points;
  };
  // Team 2 has no hero point of the map: it gets the first one turned
  // about (one preset), which takes one of its three heroes.
  const std::vector<Case> cases = {
      {"no hero point of team 2", {{kRed, 3}}, "Not enough spawn slots for 2 heroes", 5},
      {"one too many for team 1", {{kBlue, 4}}, "Not enough spawn slots for 1 heroes", 4},
      {"everyone placed", {{kBlue, 2}}, "", 4},
      // God's role is no player team: no hero point is made for it.
      {"a hero under God's role", {{Shared::Battle::Common::PlayerRole(1, 0), 1}}, "Not enough spawn slots for 1 heroes", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Battle b(c.players);
    std::vector<std::string> warnings;
    for (const std::string& text : log.Texts()) {
      if (text.find("Not enough spawn slots") != std::string::npos) warnings.push_back(text);
    }
    EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
    // Without a supervisor description there is no supervisor point at all.
    EXPECT_EQ(b.Names().size(), c.points);
    EXPECT_FALSE(b.Script->CastAbility(Shared::Battle::Common::AbilitySlotId(0), {}));
  }
}

// A PvP battle on a map with hero points of team 1 only: team 2's hero
// enters on the first hero point's path 10 units along it (within a
// screen of team 1's start) and walks it back, after the map's points and
// under the next free point id, and both heroes count in the battle's
// statistics.
TEST(BattleScriptTests, ATeamWithoutAHeroPointOfTheMapGetsTheFirstTurnedAboutAndItsHeroCounts) {
  LogCapture log;
  Battle b({{kBlue, 1}, {kRed, 1}}, false, false, nullptr, [](MapData& map) {
    SpawnPointData& heroA = *(*map.mSpawnPoints)[1];
    heroA.Position = Geom2d::Vector(-20.0f, 2.0f);
    for (const float x : {-20.0f, -4.0f, 12.0f}) heroA.WayPoints.push_back(std::make_unique<WayPointData>(Geom2d::Vector(x, 2.0f)));
    heroA.Presets[0]->PositionOffset = Geom2d::Vector(-1.5f, 0.5f);
  });
  EXPECT_EQ(b.Names(), (std::vector<std::string>{"HeroA", "HeroB", "HeroA_team2", "Creeps", "Boss"}));
  for (const std::string& text : log.Texts()) EXPECT_EQ(text.find("Not enough spawn slots"), std::string::npos);
  auto* mirrored = dynamic_cast<UnitSpawner*>(b.Rig.World->Spawners()[2]);
  ASSERT_NE(mirrored, nullptr);
  const SpawnPointData& data = mirrored->Data();
  EXPECT_EQ(data.Team, Team::Red2);
  EXPECT_EQ(data.IDProp, 5);
  EXPECT_EQ(data.SpawnPointType, SpawnPointType::Hero);
  // The path's first leg, -20 to -4, is 16 long: 10 along it is -10; from
  // there back to the path's start.
  EXPECT_EQ(data.Position, Geom2d::Vector(-10.0f, 2.0f));
  std::vector<Geom2d::Vector> path;
  for (const auto& way : data.WayPoints) path.push_back(way->Position);
  EXPECT_EQ(path, (std::vector<Geom2d::Vector>{{-10.0f, 2.0f}, {-20.0f, 2.0f}}));
  ASSERT_EQ(data.Presets.size(), 1u);
  EXPECT_EQ(data.Presets[0]->PositionOffset, Geom2d::Vector(1.5f, -0.5f));
  // The map's own point is as it was.
  EXPECT_EQ((*b.Map.mSpawnPoints)[1]->Position, Geom2d::Vector(-20.0f, 2.0f));
  EXPECT_EQ(dynamic_cast<HeroSpawnGroupState*>(mirrored->Groups()[0])->HeroesCount(), 1);

  b.Rig.Tick();
  std::vector<Shared::Battle::Common::PlayerRole> counted;
  for (const auto* hero : b.Rig.World->StatSummary()->EnumHeroesSummary()) counted.push_back(hero->Role);
  std::sort(counted.begin(), counted.end(), [](auto l, auto r) { return l.ConvertTo() < r.ConvertTo(); });
  EXPECT_EQ(counted, (std::vector<Shared::Battle::Common::PlayerRole>{kBlue, kRed}));
}

// Where the turned-about point enters for each shape of the first hero
// point's path: 10 units along it (past its way points), at its end when
// it is shorter, turned about the map's origin without one; its path runs
// from there back through the way points passed.
TEST(BattleScriptTests, TheTurnedAboutPointEntersTenUnitsAlongThePathAndWalksItBack) {
  using V = Geom2d::Vector;
  struct Case {
    const char* name;
    V position;
    std::vector<V> path;
    V entry;
    std::vector<V> back;
  };
  const std::vector<Case> cases = {
      {"past a way point: 6 to -14, then 4 more", V(-20, 0), {V(-20, 0), V(-14, 0), V(0, 0)}, V(-10, 0),
       {V(-10, 0), V(-14, 0), V(-20, 0)}},
      {"a path of 5: its end", V(-20, 0), {V(-20, 0), V(-15, 0)}, V(-15, 0), {V(-15, 0), V(-20, 0)}},
      {"a slanted leg of 10 (6 by 8): its end exactly", V(-20, 0), {V(-20, 0), V(-14, 8), V(0, 8)}, V(-14, 8),
       {V(-14, 8), V(-20, 0)}},
      {"no path: about the origin", V(-20, 2), {}, V(20, -2), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Battle b({{kBlue, 1}, {kRed, 1}}, false, false, nullptr, [&c](MapData& map) {
      SpawnPointData& heroA = *(*map.mSpawnPoints)[1];
      heroA.Position = c.position;
      heroA.WayPoints.clear();
      for (const V& at : c.path) heroA.WayPoints.push_back(std::make_unique<WayPointData>(at));
    });
    auto* turned = dynamic_cast<UnitSpawner*>(b.Rig.World->Spawners()[2]);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->Data().Position, c.entry);
    std::vector<V> path;
    for (const auto& way : turned->Data().WayPoints) path.push_back(way->Position);
    EXPECT_EQ(path, c.back);
  }
}

// The supervisor's cast: refused while there is none or while it has spent
// its tick, with the error naming the slot and the idle time left; a slot
// it does not have is done at once without a command.
TEST(BattleScriptTests, TheSupervisorCastsOnlyWhenIdleAndSaysWhyNot) {
  LogCapture log;
  Battle b({{kBlue, 1}}, true);
  const Shared::Battle::Common::AbilitySlotId slot(3);
  EXPECT_FALSE(b.Script->CastAbility(slot, {}));
  b.Rig.Tick();
  IUnitImpl* supervisor = b.Script->Supervisor();
  ASSERT_NE(supervisor, nullptr);
  std::vector<std::string> infos;
  for (const LogCapture::Line& line : log.Lines()) {
    if (line.Text.find("Supervisor Spawned") != std::string::npos) infos.push_back(line.Severity + line.Text);
  }
  EXPECT_EQ(infos, (std::vector<std::string>{"INFO Supervisor Spawned True"}));
  // Idle: no slot 3 on the supervisor, so there is nothing to cast.
  EXPECT_TRUE(b.Script->CastAbility(slot, {}));
  // A blink over the whole tick leaves no idle time.
  ASSERT_TRUE(supervisor->ForcedMove(Shared::DeltaTime::FromMiliseconds(TrustedWorldRig::TICK_MS),
                                     Geom2d::Vector(1.0f, 0.0f), Shared::Battle::Common::UnitMoveType::TeleportBlink,
                                     true));
  EXPECT_FALSE(b.Script->CastAbility(slot, {}));
  std::vector<std::string> errors;
  for (const std::string& line : log.Formatted()) {
    if (line.rfind("ERROR", 0) == 0) errors.push_back(line);
  }
  EXPECT_EQ(errors, (std::vector<std::string>{"ERROR cant cast Ability 3 runTime 0"}));
}

// The end of a mission with its presentation: heroes of the winning team
// id cheer, the others' heroes mourn, whatever the roles' team numbers are
// (the player teams stand behind the environment and God).
TEST(BattleScriptTests, TheEndBattlePresentationGoesByTeamId) {
  struct Case {
    int32_t result;
    const char* blue;
    const char* red;
  };
  for (const Case& c : {Case{0, "Win", "Defeat"}, Case{2, "Defeat", "Win"}}) {
    SCOPED_TRACE(c.result);
    Battle b({{kBlue, 1}});
    b.Rig.Tick();
    IUnitImpl* blue = nullptr;
    for (IUnitImpl* unit : b.Rig.World->UnitRepository().All()) blue = unit->Role() == kBlue ? unit : blue;
    ASSERT_NE(blue, nullptr);
    IUnitImpl* red = b.Rig.SpawnUnit(EntityId(900), kRed, 7, Geom2d::Vector(5.0f, 0.0f));
    ASSERT_NE(red, nullptr);
    ScenarioActionEndBattle action;
    Testing::Trusted::Folder data = Testing::Trusted::Folder()
                                        .Int("Type", PVEActionType::EndBattle)
                                        .Int("Result", c.result)
                                        .Bool("ShouldSetStrategies", true)
                                        .Double("AnimationOffset", 10.0);
    action.Deserialize(*data);
    action.Activate(*b.Rig.World);
    action.Tick(*b.Rig.World);
    auto shown = [](IUnitImpl* unit) {
      return dynamic_cast<UnitImpl*>(unit)->Data()->AnimationStateComponent()->AnimationName();
    };
    EXPECT_EQ(shown(blue), c.blue);
    EXPECT_EQ(shown(red), c.red);
  }
}

// --- a relay battle: the God role's peer and another ------------------------------------------

// The basic script over the players it is given (the rig's battle data has
// none).
class ScriptWithPlayers final : public BasicBattleScript {
 public:
  ScriptWithPlayers(const Shared::Battle::Common::BattleTopology& topology, const PlayerDataSet& players)
      : BasicBattleScript(topology), mPlayers(players) {}
  void Init(IServerWorld& world, const Shared::Battle::Common::IMapData* mapData, const PlayerDataSet*) override {
    BasicBattleScript::Init(world, mapData, &mPlayers);
  }

 private:
  const PlayerDataSet& mPlayers;
};

// The God team's first role plays the first peer.
const Shared::Battle::Common::PlayerRole kGod(1, 0);

struct RelayBattle {
  RelayBattle() {
    Players.Add(kBlue, Player(1));
    RigOptions options = Battle::Options(true);
    options.map = [](MapData& map) {
      map.mSpawnPoints.emplace();
      map.mSpawnPoints->push_back(Point(1, "Creeps", SpawnPointType::Creep, Team::Red2, 1, 8));
      map.mSpawnPoints->push_back(Point(2, "HeroA", SpawnPointType::Hero, Team::Blue1, 1, 7));
      (*map.mSpawnPoints)[0]->Position = Geom2d::Vector(4.0f, 1.0f);
      (*map.mSpawnPoints)[1]->Position = Geom2d::Vector(-3.0f, 0.0f);
    };
    options.script = [this](const Shared::Battle::Common::BattleTopology& topology) {
      return std::unique_ptr<BattleScript>(std::make_unique<ScriptWithPlayers>(topology, Players));
    };
    Log = std::make_unique<LogCapture>();
    Peers = std::make_unique<Testing::Trusted::PeerWorlds>(options, kGod, kBlue);
  }
  static std::string Kinds(TrustedWorldRig& rig) {
    std::string kinds;
    for (ISpawnPoint* spawner : rig.World->Spawners()) {
      const char* kind = dynamic_cast<DecoySpawnPoint*>(spawner) != nullptr ? "decoy"
                         : dynamic_cast<UnitSpawner*>(spawner) != nullptr ? "spawner"
                         : dynamic_cast<SupervisorSpawner*>(spawner) != nullptr ? "supervisor"
                                                                                 : "?";
      std::string context = "none";
      IServerWorld::SpawnPointsContext* points = rig.World->ContextForSpawnPoints();
      Shared::LogicSynchronizer::SyncContext<Shared::LogicSynchronizer::IDKey<IUnitSpawner>,
                                             Shared::LogicSynchronizer::VoidKey>* sub = nullptr;
      if (points != nullptr &&
          points->TryGetContext(Shared::LogicSynchronizer::IDKey<IUnitSpawner>(Shared::ID<IUnitSpawner>(spawner->Id())),
                                sub) &&
          sub != nullptr) {
        const std::string name = sub->Name();
        const size_t open = name.rfind('[');
        const size_t close = name.find(']', open);
        context = open == std::string::npos || close == std::string::npos ? name : name.substr(open + 1, close - open - 1);
      }
      kinds += std::to_string(spawner->Id()) + " " + spawner->Name() + " " + kind + " " + context + "; ";
    }
    return kinds;
  }
  // The units as "id desc role x,y", in repository order.
  static std::vector<std::string> Units(TrustedWorldRig& rig) {
    std::vector<std::string> units;
    for (IUnitImpl* unit : rig.World->UnitRepository().All()) {
      units.push_back(std::to_string(unit->Id().mId) + " " + std::to_string(unit->DescriptionId()) + " " +
                      unit->Role().ToString() + " " + std::to_string(unit->Position().x) + "," +
                      std::to_string(unit->Position().y));
    }
    return units;
  }

  PlayerDataSet Players;
  std::unique_ptr<LogCapture> Log;
  std::unique_ptr<Testing::Trusted::PeerWorlds> Peers;
};

TEST(BattleScriptTests, OnlyTheGodRolesPeerSpawnsAndTheOtherPeersDecoysBuildTheSameUnits) {
  RelayBattle b;
  TrustedWorldRig& god = *b.Peers->A;
  TrustedWorldRig& other = *b.Peers->B;
  // The same ids and sub-contexts on both peers, in the script's order.
  const std::string godKinds = RelayBattle::Kinds(god);
  const std::string otherKinds = RelayBattle::Kinds(other);
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  // Spawner ids start at 1; heroes first, then the others, the supervisor last.
  EXPECT_EQ(godKinds, "1 HeroA spawner HeroSP; 2 Creeps spawner NonHeroSP; 3 SupervisorSpawner supervisor GodSP; ");
  EXPECT_EQ(replace(replace(godKinds, "spawner ", "decoy "), "supervisor ", "decoy "), otherKinds);
  // The other peer has no hero slot: its copy of the hero stays unplaced.
  size_t warnings = 0;
  for (const std::string& text : b.Log->Texts()) warnings += text == "Not enough spawn slots for 1 heroes";
  EXPECT_EQ(warnings, 1u);
  for (int i = 0; i < 4; ++i) b.Peers->Tick();
  const std::vector<std::string> units = RelayBattle::Units(god);
  ASSERT_EQ(units.size(), 3u) << "the hero, the creep and the supervisor";
  EXPECT_EQ(RelayBattle::Units(other), units);
  for (const std::string& line : b.Log->Texts()) EXPECT_EQ(line.find("is dropped"), std::string::npos) << line;
}

int32_t BattleWideTriggers(TrustedLogic& world) {
  int32_t count = 0;
  for (auto* trigger : world.EnumTriggers()) count += trigger != nullptr ? 1 : 0;
  return count;
}

TEST(BattleScriptTests, TheCoopScriptAddsTheLeaverAndAutoFinishTriggers) {
  Battle basic({{kBlue, 1}});
  Battle coop({{kBlue, 1}}, false, true);
  EXPECT_EQ(BattleWideTriggers(*coop.Rig.World), BattleWideTriggers(*basic.Rig.World) + 2);
}

std::shared_ptr<Shared::Storage::StorageFolder> Triggers() {
  auto list = std::make_shared<Shared::Storage::StorageFolder>("Triggers");
  auto trigger = [&](int32_t id, int32_t type, float time) {
    auto folder = std::make_shared<Shared::Storage::StorageFolder>("t" + std::to_string(id));
    folder->AddItem(std::make_shared<Shared::Storage::StorageInt>("ID", id));
    folder->AddItem(std::make_shared<Shared::Storage::StorageInt>("Type", type));
    folder->AddItem(std::make_shared<Shared::Storage::StorageFloat>("ACTIVATION_TIME", time));
    auto actions = std::make_shared<Shared::Storage::StorageFolder>("Actions");
    auto log = std::make_shared<Shared::Storage::StorageFolder>("0");
    log->AddItem(std::make_shared<Shared::Storage::StorageInt>("Type", PVEActionType::LogMessage));
    log->AddItem(std::make_shared<Shared::Storage::StorageString>("Name", "log"));
    log->AddItem(std::make_shared<Shared::Storage::StorageFloat>("TimeOffset", 0.0f));
    log->AddItem(std::make_shared<Shared::Storage::StorageString>("MessageText", "fired"));
    actions->AddItem(log);
    folder->AddItem(actions);
    list->AddItem(folder);
  };
  trigger(1, PVETriggerType::Timer, 0.5f);
  trigger(2, 99, 0.0f);
  trigger(1, PVETriggerType::Timer, 100.0f);
  return list;
}

TEST(BattleScriptTests, ScenarioTriggersLoadInOrderAndAreReachedByTheFirstOfTheirId) {
  LogCapture log;
  Battle b({{kBlue, 1}}, false, false, Triggers());
  // The unknown type is skipped with the factory's error.
  ASSERT_EQ(b.Script->Triggers().size(), 2u);
  // Texts() is a copy: one copy for the search and its end.
  const std::vector<std::string> texts = log.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Cant create trigger of type 99"), texts.end());
  ScenarioTrigger* first = b.Script->Triggers()[0].get();
  ScenarioTrigger* second = b.Script->Triggers()[1].get();
  EXPECT_EQ(first->CurrentState(), ScenarioTrigger::State::InProgress);
  // A run-once trigger whose action completed is deactivated.
  for (int i = 0; i < 20; ++i) b.Rig.Tick();
  EXPECT_EQ(first->CurrentState(), ScenarioTrigger::State::Inactive);
  EXPECT_EQ(second->CurrentState(), ScenarioTrigger::State::InProgress);
  // By id: only the first of the two; an unknown id does nothing.
  b.Script->DeactivateTrigger(Shared::ID<ScenarioTrigger>(1));
  EXPECT_EQ(second->CurrentState(), ScenarioTrigger::State::InProgress);
  b.Script->ActivateTrigger(Shared::ID<ScenarioTrigger>(1));
  EXPECT_EQ(first->CurrentState(), ScenarioTrigger::State::InProgress);
  b.Script->DeactivateTrigger(Shared::ID<ScenarioTrigger>(7));
  // Without quests the win cheat does nothing.
  b.Script->ForceWin();
  EXPECT_EQ(second->CurrentState(), ScenarioTrigger::State::InProgress);
}

}  // namespace
