// A PvE mission end to end from its map file: the map's storage XML is
// written to a temporary folder and read back through the XML reader; the
// PvE script runs it over the memory channel with a client end that answers
// the dialog. A hero point and a creep point of two waves; a timer shows a
// dialog that holds strategies and game time until the client closes it; a
// unit-death trigger fires once per wave; two quests report and end done
// (3 and 1 stars); the hero kills every creep; the spawner's completion wins
// the battle; the tracker's result from the statistics summary reads back
// to the same bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/statistics/StatisticsSummary.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/scripts/BattleStatistics.h"
#include "battle/trusted/scripts/PVEBattleScript.h"
#include "battle/trusted/scripts/PVEExtTransport.h"
#include "core/time/DateTimeProviders.h"
#include "testing/LogCapture.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"
#include "testing/trusted/ContentFolder.h"
#include "testing/trusted/ScenarioFolder.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using Commands = PVEBattleScriptCommands;

const Shared::Battle::Common::PlayerRole PLAYER(2, 0);

std::unique_ptr<SpawnPointData> Point(int32_t id, const std::string& name, SpawnPointType type, Team team,
                                      int16_t desc, const std::string& tag, Geom2d::Vector at) {
  auto data = std::make_unique<SpawnPointData>();
  data->IDProp = id;
  data->NameProp = name;
  data->SpawnPointType = type;
  data->Team = team;
  data->Position = at;
  auto preset = std::make_unique<UnitPreset>();
  preset->UnitDescriptionID = desc;
  preset->StrategyType = Shared::Battle::Common::StrategyType::NOP;
  preset->Tag = tag;
  data->Presets.push_back(std::move(preset));
  return data;
}

Folder Quest(int32_t id, int32_t stars, int32_t index, int32_t count) {
  return Folder()
      .Str("Name", "q" + std::to_string(id))
      .Int("ID", id)
      .Int("Stars", stars)
      .Int("MainCondID", 1)
      .List("Done", {Folder().Int("Id", 1).Int("Count", count).Int("TriggerId", index)});
}

Folder Items(const std::vector<Folder>& items) {
  Folder all;
  for (size_t i = 0; i < items.size(); ++i) all.Sub(std::to_string(i), items[i]);
  return all;
}

// The mission as its map file holds it.
std::unique_ptr<MapData> Mission() {
  auto map = std::make_unique<MapData>();
  map->mSpawnPoints.emplace();
  auto creeps = Point(1, "Creeps", SpawnPointType::Creep, Team::Red2, 8, "creep", Geom2d::Vector(3.0f, 0.0f));
  creeps->WaveDelay = 1.0f;
  creeps->WavesCountLimit = 2;
  map->mSpawnPoints->push_back(std::move(creeps));
  map->mSpawnPoints->push_back(
      Point(2, "Heroes", SpawnPointType::Hero, Team::Blue1, 7, "hero", Geom2d::Vector(0.0f, 0.0f)));
  const Folder say = Folder().Int("Type", PVEActionType::LogMessage).Str("MessageText", "wave down");
  map->mTriggersData =
      Items({Folder().Int("ID", 1).Int("Type", PVETriggerType::Timer).Float("ACTIVATION_TIME", 0.1f)
                 .Actions({Folder().Int("Type", PVEActionType::ShowDialog).Str("ID", "intro")}),
             Folder().Int("ID", 2).Int("Type", PVETriggerType::UnitDeath).Bool("RunOnce", false).Double("Cooldown", 0.0)
                 .Sub("TargetSpawnPoints", Folder().Int("0", 1)).Actions({say}),
             Folder().Int("ID", 3).Int("Type", PVETriggerType::SpawnerComplete).Sub("Spawners", Folder().Int("0", 1))
                 .Actions({Folder().Int("Type", PVEActionType::EndBattle).Int("Result", 0)})})
          .Ptr();
  // The first counts the waves down, the second the dialog.
  map->mQuestsData = Items({Quest(10, 3, 1, 2), Quest(11, 1, 0, 1)}).Ptr();
  return map;
}

// The PvE script over the players it is given (the rig's battle data has none).
class MissionScript final : public PVEBattleScript {
 public:
  MissionScript(const Shared::Battle::Common::BattleTopology& topology, IPVEExtTransportTrusted& channel,
                const PlayerDataSet& players)
      : PVEBattleScript(topology, channel), mPlayers(players) {}
  void Init(IServerWorld& world, const Shared::Battle::Common::IMapData* mapData, const PlayerDataSet*) override {
    PVEBattleScript::Init(world, mapData, &mPlayers);
  }

 private:
  const PlayerDataSet& mPlayers;
};

Shared::DateTime UnixAt(int64_t seconds) {
  return Shared::DateTime(Shared::DateTime::UnixEpochTicks + seconds * Shared::SystemTimeSpan::TicksPerSecond,
                          Shared::DateTimeKind::Utc);
}

struct MissionRun {
  MissionRun() : Tracker(mTopology, &Clock) {
    // Through a real file: written, then read back by the XML reader.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pve_mission_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "Mission.xml";
    {
      std::unique_ptr<MapData> written = Mission();
      const std::vector<uint8_t> text = Testing::Trusted::ContentFolder::MapText(*written);
      std::ofstream out(file, std::ios::binary);
      out.write(reinterpret_cast<const char*>(text.data()), std::streamsize(text.size()));
    }
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Read = Testing::Trusted::ContentFolder::MapFromText(text);
    std::filesystem::remove_all(folder);

    std::vector<std::unique_ptr<PlayerHero>> heroes;
    heroes.push_back(std::make_unique<PlayerHero>(7, 0, 1, std::nullopt, std::nullopt, nullptr, nullptr, 1.0f));
    Players.Add(PLAYER, PlayerData::CreatePlayerData(std::move(heroes), std::string("Ann")));

    RigOptions options;
    options.realUnits = true;
    options.spawners = {};
    options.tracker = &Tracker;
    options.map = [this](MapData& map) {
      map.mSpawnPoints = std::move(Read->mSpawnPoints);
      map.mTriggersData = Read->mTriggersData;
      map.mQuestsData = Read->mQuestsData;
    };
    options.script = [this](const Shared::Battle::Common::BattleTopology& topology) {
      auto script = std::make_unique<MissionScript>(topology, Channel, Players);
      Script = script.get();
      return std::unique_ptr<BattleScript>(std::move(script));
    };
    Rig = std::make_unique<TrustedWorldRig>(options);
    Rig->Pipe.Connect(PLAYER);
  }

  // One tick, the client's commands first; what the client received after.
  void Tick(PVECommandList commands = {}) {
    Channel.SendCommands(commands, Rig->World->TickEnd());
    Rig->Tick();
    for (const PVEBattleScriptEvent* evt : *Channel.ExtractEvents(Rig->World->TickEnd())) {
      if (const auto* dialog = dynamic_cast<const ShowDialog*>(evt)) Dialogs.push_back(dialog->Dialog.ID);
      if (const auto* quest = dynamic_cast<const QuestInfo*>(evt)) Quests.push_back(*quest);
    }
  }
  std::vector<IUnitImpl*> Tagged(const std::string& tag) {
    std::vector<IUnitImpl*> units;
    for (IUnitImpl* unit : Rig->World->UnitRepository().All()) {
      if (unit->Tag() == tag && unit->IsAlive()) units.push_back(unit);
    }
    return units;
  }

  Shared::Battle::Common::BattleTopology mTopology{true, true, {{ClientId(1), ClientId(2)}, {ClientId(3)}}};
  Shared::ThreadSafeDateTime Clock{UnixAt(5000)};
  BattleStatisticsTracker Tracker;
  PVEExtMemoryTransport Channel;
  PlayerDataSet Players;
  std::unique_ptr<MapData> Read;
  MissionScript* Script = nullptr;
  std::unique_ptr<TrustedWorldRig> Rig;
  std::vector<std::string> Dialogs;
  std::vector<QuestInfo> Quests;
};

TEST(PveMissionEndToEnd, AMissionFromItsMapFileIsWonWithBothQuestsDone) {
  Testing::LogCapture log;
  MissionRun m;
  ASSERT_NE(m.Script, nullptr);
  ASSERT_EQ(m.Script->Triggers().size(), 3u) << "the map file's three triggers";
  ASSERT_TRUE(m.Script->Quests().has_value());
  ASSERT_EQ(m.Script->Quests()->size(), 2u);

  // The dialog opens after 0.1 s and holds game time until it is closed.
  for (int i = 0; i < 6; ++i) m.Tick();
  EXPECT_EQ(m.Dialogs, std::vector<std::string>{"intro"});
  EXPECT_TRUE(m.Rig->Shared->mPauseAllStrategies);
  EXPECT_TRUE(m.Rig->Shared->mGameTimePaused);
  const Shared::Time frozen = m.Rig->World->GameTime();
  for (int i = 0; i < 10; ++i) m.Tick();
  EXPECT_EQ(m.Rig->World->GameTime(), frozen);
  PVECommandList close;
  close.push_back(std::make_unique<Commands::CloseDialog>("intro"));
  m.Tick(std::move(close));
  m.Tick();
  EXPECT_FALSE(m.Rig->Shared->mGameTimePaused);
  EXPECT_GT(m.Rig->World->GameTime(), frozen);

  // The hero kills each wave's creep.
  std::vector<IUnitImpl*> heroes = m.Tagged("hero");
  ASSERT_EQ(heroes.size(), 1u);
  IUnitImpl* hero = heroes[0];
  EXPECT_EQ(hero->Role(), PLAYER);
  int32_t killed = 0;
  for (int i = 0; i < 200 && !m.Rig->World->IsFinished(); ++i) {
    for (IUnitImpl* creep : m.Tagged("creep")) {
      bool lethal = false;
      bool absorbed = false;
      float delta = 0.0f;
      creep->TrustedUnitDefense()->ApplyDamage(nullptr, hero, true, false, Shared::Battle::Common::ChangeHPType::Direct,
                                               Shared::Battle::Common::ChangeHPMode::Physical, 1000.0f, lethal,
                                               absorbed, delta);
      if (creep->IsAlive()) continue;
      // The hero's hit tells the bus who killed, as the damage of an ability does.
      m.Rig->World->EventManager().Rise(Events::KillingEvent::Construct(
          creep->Id(), hero->Id(), Shared::Battle::Common::AbilitySlotType::Active,
          Shared::Battle::Common::AbilitySlotId(0), 1, nullptr, true, nullptr));
      ++killed;
    }
    m.Tick();
  }
  ASSERT_TRUE(m.Rig->World->IsFinished());
  EXPECT_EQ(killed, 2);
  size_t waves = 0;
  for (const std::string& text : log.Texts()) waves += text.find("PVE Action Log: wave down") != std::string::npos;
  EXPECT_EQ(waves, 2u) << "the unit-death trigger fires once per wave";

  // Both quests report their progress and end done: 3 and 1 stars.
  ASSERT_GE(m.Quests.size(), 2u);
  int32_t stars = 0;
  for (int32_t id : {10, 11}) {
    const QuestInfo* last = nullptr;
    for (const QuestInfo& info : m.Quests) last = info.ID == id ? &info : last;
    ASSERT_NE(last, nullptr) << id;
    EXPECT_EQ(last->State, PVEQuestState::Done) << id;
    stars += last->Stars;
  }
  EXPECT_EQ(stars, 4);

  // The result: a win for the player's team, the two creeps killed by the
  // hero, the battle's game time as its duration, the same bytes read back.
  const Shared::Battle::Common::IStatisticsSummary& summary = m.Rig->Shared->StatSummary();
  EXPECT_EQ(summary.WinnerTeam(), Team::Blue1);
  auto players = std::make_unique<PlayerDataSet>();
  std::vector<std::unique_ptr<PlayerHero>> none;
  players->Add(PLAYER, PlayerData::CreatePlayerData(std::move(none), std::string("Ann")));
  Shared::Protocol::BattleDescription description(
      std::make_unique<Shared::Battle::Common::BattleTopology>(), PLAYER, ClientId(1), "m",
      Shared::Battle::Common::BattleScriptType::BattleScene_PVE_1, Shared::Battle::Common::MatchMakerBasketType::Common,
      std::move(players), 0x77, nullptr, false);
  const int64_t duration = m.Rig->World->GameTime().MilliSeconds();
  auto result = m.Tracker.PrepareBattleResult(description, Shared::Battle::Common::BattleMode::AsyncPVE, summary,
                                              duration);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->BattleId(), 0x77);
  EXPECT_EQ(result->WinnerTeamId(), Team::Blue1);
  EXPECT_EQ(result->Duration(), duration);
  ASSERT_TRUE(result->PlayerResults().has_value());
  ASSERT_EQ(result->PlayerResults()->size(), 1u);
  const auto& player = *(*result->PlayerResults())[0];
  EXPECT_EQ(player.ResultType(), Shared::Battle::Common::PlayerResultType::Win);
  EXPECT_EQ(player.HeroDescriptionId(), 7);
  ASSERT_NE(player.ExtraData(), nullptr);
  EXPECT_EQ(player.ExtraData()->Creep.Frags, 2);
  ASSERT_TRUE(player.ExtraData()->FragsData.HasData());
  int32_t kills = 0;
  EXPECT_TRUE(player.ExtraData()->FragsData.Data->TryGetValue(int16_t(8), kills));
  EXPECT_EQ(kills, 2) << "both kills of description 8";
  bool blueFrags = false;
  ASSERT_TRUE(result->TeamResults().has_value());
  for (const auto& team : *result->TeamResults()) {
    if (team->TeamId() == uint8_t(Team::Blue1)) blueFrags = team->ExtraData()->Creep.Frags == 2;
  }
  EXPECT_TRUE(blueFrags) << "the team's creep frags";
  const std::vector<uint8_t> bytes = ProtocolTesting::FieldsOf(*result);
  bool ok = false;
  auto read = ProtocolTesting::ReadFields<Shared::Meta::BattleResult>(bytes, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ProtocolTesting::FieldsOf(*read), bytes);
}

}  // namespace
