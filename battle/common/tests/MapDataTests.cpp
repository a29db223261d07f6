/*
 * Builds maps by hand or from XML text, takes them through the storage form and checks the values,
 * defaults and log texts that come out. Point and SampleMap feed the round trip through a file,
 * while FromXml feeds the tests of how incomplete or odd input is read. Further down, mission
 * constants, hero level tables and kill tallies are written to folders or bytes and read back in
 * the same way. A LogCapture has to be open before the call it watches, and most comparisons take
 * the whole list of texts, so an added, dropped or reordered message fails a test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "battle/common/descriptions/MapData.h"
#include "battle/common/tests/DescriptionsSupport.h"
#include "battle/common/movement/MovementUtils.h"
#include "battle/common/tests/LevelSupport.h"
#include "core/storage/CStorageSerializer.h"
#include "core/storage/StorageValues.h"
#include "testing/LogCapture.h"

using namespace DescriptionsTest;
using Shared::Storage::CStorageSerializer;
using Shared::Storage::StorageFolder;
using Testing::LogCapture;

namespace {

// Reads from memory through CreateFromXDoc, so a test can show its input inline. The document is
// gone when this returns, so the map has to stand without it.
std::unique_ptr<MapData> FromXml(const std::string& xml) {
  Shared::Storage::XmlDocument doc;
  Shared::Storage::Xml::Parse(doc, xml.data(), xml.size());
  return MapData::CreateFromXDoc(doc);
}

// Fills the fields with values that can be told from defaults, so one lost in writing or reading
// shows up in the round trip. The id and name vary so that two points can share a map.
std::unique_ptr<SpawnPointData> Point(int32_t id, const std::string& name) {
  auto point = std::make_unique<SpawnPointData>();
  point->IDProp = id;
  point->NameProp = name;
  point->Position = Geom2d::Vector(1.5f, -2);
  point->SpawnPointType = SpawnPointType::Monster;
  point->Team = Team::Red2;
  point->WavesCountLimit = 3;
  point->Respawnable = true;
  point->UnitLifeTime = 12;
  point->Mode = SpawnPointMode::FreeSelect;
  point->HierarhyPathProp = "Level/Spawns/A";
  point->WayPoints.push_back(std::make_unique<WayPointData>(Geom2d::Vector(4, 5)));
  auto preset = std::make_unique<UnitPreset>();
  preset->UnitDescriptionID = 1050;
  preset->SkinID = 2;
  preset->PositionOffset = Geom2d::Vector(0.5f, 0);
  preset->ViewAngle = 90;
  preset->StrategyType = StrategyType::TemplateStrategy;
  preset->StrategyTemplateId = 6632;
  preset->Tag = "sniper";
  // 9 sets two bits, 1 and 8. The round trip expects them back as NoSelfMove and Invulnerable,
  // with the lifetime taken as 1500 ms.
  preset->_RestrictionFlags = 9;
  preset->_RestrictionsLifetime = 1500;
  point->Presets.push_back(std::move(preset));
  // This preset has no tag on purpose: after reading, its tag must be the name of the spawn point
  // that holds it.
  auto untagged = std::make_unique<UnitPreset>();
  untagged->UnitDescriptionID = 7;
  point->Presets.push_back(std::move(untagged));
  return point;
}

MapData SampleMap() {
  MapData map;
  // The list is optional and starts out absent, so it has to be created before anything is pushed
  // into it.
  map.mSpawnPoints.emplace();
  map.mSpawnPoints->push_back(Point(5, "A"));
  map.mSpawnPoints->push_back(Point(9, "B"));
  map.mMissionConstants.mStandartSpeed = 2.5f;
  // Two value and weight pairs, chosen so that the middle is easy to check: value 5 must give
  // weight 3.
  map.mMissionConstants.mHealthPriorityWeightTable.Items = {{0, 2}, {10, 4}};
  map.mMissionConstants.mBattleItemsSlotsCount = 3;
  map.mMissionConstants.mSurrender.mEnabled = true;
  map.mMissionConstants.mSurrender.mAcceptVotesCount = 3;
  map.mAbilitySlotsSettings.SlotsLevels = {1, 4};
  map.mAbilitySlotsSettings.UltimateAvailabilityLevels = {6};
  map.mCamera.Alpha = 40;
  map.mCamera.FlipForOtherTeam = true;
  // The level is a local used only to make colliders. The map gets a CollisionData of its own,
  // built from level.Data, because the level ends with this function.
  LevelTest::Level level;
  level.Box(3, Geom2d::Vector(0, -0.5f), Geom2d::Vector(20, 1));
  map.mCollisions = std::make_unique<CollisionData>(level.Data);
  // The folder's own name is arbitrary. After the round trip it must still be found through
  // TriggersData, so the lookup cannot depend on that name.
  map.mTriggersData = std::make_shared<StorageFolder>("whatever");
  map.mTriggersData->AddItem(std::make_shared<Shared::Storage::StorageInt>("Count", 2));
  return map;
}

}  // namespace

// Writes the sample map to a temporary file and reads it again, expecting no log text in either
// direction. A field added to the map needs a value in SampleMap or Point and a check here to be
// covered.
TEST(MapDataTest, WrittenAndReadBackThroughAFile) {
  TempFolder folder;
  LogCapture log;
  MapData map = SampleMap();
  const std::string path = folder.Path("Map1.xml");
  ASSERT_TRUE(map.Save(path));
  EXPECT_TRUE(log.Texts().empty());

  auto read = MapData::Create(path);
  EXPECT_TRUE(log.Texts().empty());
  ASSERT_EQ(read->SpawnPoints().size(), 2u);
  const SpawnPointData& a = *read->SpawnPoints()[0];
  EXPECT_EQ(a.IDProp, 5);
  EXPECT_EQ(a.Name(), "A");
  EXPECT_EQ(a.Position, Geom2d::Vector(1.5f, -2));
  EXPECT_EQ(a.SpawnPointType, SpawnPointType::Monster);
  EXPECT_EQ(a.Team, Team::Red2);
  EXPECT_EQ(a.WavesCountLimit, 3);
  EXPECT_TRUE(a.Respawnable);
  EXPECT_EQ(a.UnitLifeTime, 12.0f);
  EXPECT_EQ(a.Mode, SpawnPointMode::FreeSelect);
  EXPECT_EQ(a.HierarсhyPath(), "Level/Spawns/A");
  ASSERT_EQ(a.WayPoints.size(), 1u);
  EXPECT_EQ(a.WayPoints[0]->MapPosition(), Geom2d::Vector(4, 5));
  ASSERT_EQ(a.Presets.size(), 2u);
  const UnitPreset& sniper = *a.Presets[0];
  EXPECT_EQ(sniper.UnitDescriptionID, 1050);
  EXPECT_EQ(sniper.SkinID, 2);
  EXPECT_EQ(sniper.ViewAngle, 90.0f);
  EXPECT_EQ(sniper.StrategyType, StrategyType::TemplateStrategy);
  // The preset was written from two raw numbers, and reading turns them into one Restrictions
  // object. Flags and lifetime are therefore checked through it.
  EXPECT_EQ(sniper.Restrictions.Flags(), 9u);
  EXPECT_TRUE(sniper.Restrictions.NoSelfMove());
  EXPECT_TRUE(sniper.Restrictions.Invulnerable());
  EXPECT_EQ(sniper.Restrictions.LifeTime().MilliSeconds(), 1500);
  // The untagged preset takes the point's name "A" as its tag, and without stored restrictions its
  // flags are 0.
  EXPECT_EQ(a.Presets[1]->Tag, "A");
  EXPECT_EQ(a.Presets[1]->Restrictions.Flags(), 0u);

  const IMissionConstants& constants = read->MissionConstants();
  EXPECT_EQ(constants.StandartSpeed(), 2.5f);
  EXPECT_EQ(constants.BattleItemsSlotsCount(), 3);
  EXPECT_EQ(constants.Surrender().AcceptVotesCount(), 3);
  EXPECT_TRUE(constants.Surrender().Enabled());
  // Halfway between (0, 2) and (10, 4): 2 + (4 - 2) * 5 / 10 = 3.
  EXPECT_EQ(constants.HealthPriorityWeightTable().Interpolate(5), 3.0f);
  // SampleMap does not set this time, so 30000 ms is the default coming through the round trip.
  EXPECT_EQ(constants.AiActivationStartBatlleTime().MilliSeconds(), 30000);
  EXPECT_EQ(read->AbilitySlotUpgradeSettings().GetSlotsLevels(), (std::vector<int32_t>{1, 4}));
  EXPECT_EQ(read->Camera().Alpha, 40.0f);
  EXPECT_TRUE(read->Camera().FlipForOtherTeam);
  ASSERT_NE(read->Collisions(), nullptr);
  ASSERT_EQ(read->Collisions()->Colliders.size(), 1u);
  EXPECT_EQ(read->Collisions()->Colliders[0]->ID, 3);
  ASSERT_NE(read->TriggersData(), nullptr);
  EXPECT_EQ(read->TriggersData()->GetItemAsInt("Count"), 2);
  // Quest data was not set, and it has to come back as null rather than as an empty folder.
  EXPECT_EQ(read->QuestsData(), nullptr);

  // The battle's movement answers from the map's colliders.
  auto movement = MovementUtilsYAL::CreateMovement(*read);
  // The point is the centre of the 20 by 1 box, so it is blocked. The next one lies 3 above the
  // box's top at y = 0 and is free.
  EXPECT_FALSE(movement->IsPointPassable(LevelTest::SOLID, Geom2d::Vector(0, -0.5f)));
  EXPECT_TRUE(movement->IsPointPassable(LevelTest::SOLID, Geom2d::Vector(0, 3)));
  // A map without collisions still gets a movement, the fake one, so callers need no null check in
  // this case. The temporary pointer lives until the end of the whole expression, which keeps the
  // cast valid.
  MapData bare;
  EXPECT_NE(dynamic_cast<FakeMovement*>(MovementUtilsYAL::CreateMovement(bare).get()), nullptr);
}

// An empty root folder must still give a usable map: no spawn points, no collisions, a default
// camera and constants that can be asked.
TEST(MapDataTest, DefaultsAndTheirLogs) {
  LogCapture log;
  auto map = FromXml("<folder name='Root'/>");
  EXPECT_FALSE(map->HasSpawnPointsFolder());
  EXPECT_TRUE(map->SpawnPoints().empty());
  EXPECT_EQ(map->Collisions(), nullptr);
  const CameraSettings camera = map->Camera();
  EXPECT_EQ(camera.Alpha, 50.0f);
  EXPECT_EQ(camera.Beta, 0.0f);
  EXPECT_EQ(camera.Distance, 20.0f);
  uint32_t fov = 0;
  // Comparing the bits demands this exact float, the one nearest to 26.9, where a comparison with
  // a tolerance would let a slightly different constant pass.
  std::memcpy(&fov, &camera.FOV, 4);
  EXPECT_EQ(fov, 0x41D73333u);
  EXPECT_FALSE(camera.FlipForOtherTeam);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"MapData.Deserialize: spawnPointsStorageFolder is null",
                                                   "GlobalConstants not inited"}));
  // Constants that were not read still answer. An empty weight table gives the neutral weight 1,
  // not 0, so multiplying by it changes nothing.
  EXPECT_EQ(map->MissionConstants().BattleItemsSlotsCount(), 0);
  EXPECT_EQ(map->MissionConstants().HealthPriorityWeightTable().Interpolate(3), 1.0f);
}

// Four points, each bending one rule: a plain one, one with a group name and a type in lower case,
// one with the smallest int as id and a digit as type, and one with no id at all.
TEST(MapDataTest, SpawnPointIdsNamesTypesAndPresets) {
  LogCapture log;
  auto map = FromXml(R"(<folder name='MapData'>
  <folder name='SpawnPoints'>
    <folder name='0'><int name='SpawnPointId' value='5'/><str name='SpawnPointName' value='A'/>
      <str name='SpawnPointType' value='Hero'/><folder name='SpawnInfo'/></folder>
    <folder name='1'><int name='SpawnPointId' value='9'/><str name='SpawnPointName' value='A'/>
      <str name='SpawnGroupName' value='G'/><str name='SpawnPointType' value='hero'/>
      <folder name='SpawnInfo'>
        <folder name='UnitPreset'><int name='DescriptionId' value='3'/><uint name='Restrictions' value='4'/></folder>
        <folder name='Group1'><folder name='UnitPreset'><int name='DescriptionId' value='4'/>
          <str name='Tag' value='own'/></folder></folder>
        <folder name='Group2'><int name='DescriptionId' value='5'/></folder>
      </folder></folder>
    <folder name='2'><int name='SpawnPointId' value='-2147483648'/><str name='SpawnPointType' value='1'/>
      <folder name='SpawnInfo'/></folder>
    <folder name='3'><str name='SpawnPointType' value='Event'/><folder name='SpawnInfo'/></folder>
  </folder>
  <folder name='Constants'><folder name='HealthPriorityWeights'/><folder name='DistancePriorityWeights'/></folder>
</folder>)");
  const auto points = map->SpawnPoints();
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[0]->SpawnPointType, SpawnPointType::Hero);
  EXPECT_EQ(points[0]->Name(), "A");
  // Points 0 and 1 are both named "A", but a group name, where present, takes the place of the
  // point's own name.
  EXPECT_EQ(points[1]->Name(), "G");
  // Type names are case-sensitive: "hero" is logged and the type becomes Common.
  EXPECT_EQ(points[1]->SpawnPointType, SpawnPointType::Common);
  // SpawnInfo holds three folders but yields two presets. A UnitPreset counts directly or inside a
  // group folder, while Group2 has only a bare DescriptionId and adds nothing.
  ASSERT_EQ(points[1]->Presets.size(), 2u);
  // A preset without a tag takes the group name as well, because it uses the name the point
  // answers with. The second preset keeps its "own".
  EXPECT_EQ(points[1]->Presets[0]->Tag, "G");
  EXPECT_EQ(points[1]->Presets[0]->Restrictions.Flags(), 4u);
  EXPECT_EQ(points[1]->Presets[0]->Restrictions.LifeTime().MilliSeconds(), 0);
  EXPECT_EQ(points[1]->Presets[1]->UnitDescriptionID, 4);
  EXPECT_EQ(points[1]->Presets[1]->Tag, "own");
  // The smallest int stands for an id still to be given: the highest so far is 9, so the point
  // gets 10. A missing id is different and simply reads as 0.
  EXPECT_EQ(points[2]->IDProp, 10);
  EXPECT_EQ(points[3]->IDProp, 0);
  EXPECT_EQ(points[3]->SpawnPointType, SpawnPointType::Event);
  // One above the highest id in use: the ids are 5, 9, 10 and 0, so the next is 11.
  EXPECT_EQ(map->GenNewId(), 11);
  // The texts are compared exactly, including the two spaces before the name. The second entry
  // shows that a number is not accepted as a type name either.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"SpawnPointData.Deserialize cant parse SpawnPointType by name:  hero",
                                                   "SpawnPointData.Deserialize cant parse SpawnPointType by name:  1"}));
}

// Puts a plain value among the folders at each level: spawn points, way points, spawn info and
// weight table. Each stray is logged and passed over, and its neighbours are still read.
TEST(MapDataTest, ItemsThatAreNoFoldersAreSkipped) {
  LogCapture log;
  auto map = FromXml(R"(<folder name='MapData'>
  <folder name='SpawnPoints'>
    <int name='stray' value='1'/>
    <folder name='0'><int name='SpawnPointId' value='2'/>
      <folder name='WayPoints'><float name='x' value='1'/><folder name='0'><float name='PositionX' value='3'/></folder></folder>
      <folder name='SpawnInfo'><str name='odd' value='x'/><folder name='UnitPreset'><int name='DescriptionId' value='8'/></folder></folder>
    </folder>
  </folder>
  <folder name='Constants'><folder name='HealthPriorityWeights'><int name='bad' value='1'/>
    <folder name='item'><float name='Value' value='10'/><float name='Weight' value='4'/></folder>
    <folder name='item'><float name='Value' value='0'/><float name='Weight' value='2'/></folder></folder>
    <folder name='DistancePriorityWeights'/></folder>
</folder>)");
  ASSERT_EQ(map->SpawnPoints().size(), 1u);
  const SpawnPointData& point = *map->SpawnPoints()[0];
  ASSERT_EQ(point.WayPoints.size(), 1u);
  // The way point's folder gives only an x, and that is enough for it to be read.
  EXPECT_EQ(point.WayPoints[0]->Position.x, 3.0f);
  ASSERT_EQ(point.Presets.size(), 1u);
  EXPECT_EQ(point.Presets[0]->UnitDescriptionID, 8);
  const WeightTable& health = map->MissionConstants().HealthPriorityWeightTable();
  // The file lists value 10 before value 0, yet the lookups below must come out as if the items
  // were in rising order.
  ASSERT_EQ(health.Items.size(), 2u);
  // Values outside the table take the weight of the nearest end, so -1 gives 2 and 100 gives 4.
  // Value 5 lies halfway and gives 3.
  const struct {
    float v;
    float w;
  } lookups[] = {{-1, 2}, {0, 2}, {5, 3}, {10, 4}, {100, 4}};
  for (const auto& l : lookups) EXPECT_EQ(health.Interpolate(l.v), l.w) << l.v;
  // A point without a type text reports it too.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                             "MapData.Deserialize: item stray of SpawnPoints is not a folder, skipped",
                             "SpawnPointData.Deserialize cant parse SpawnPointType by name:  ",
                             "MapData.Deserialize: item x of WayPoints is not a folder, skipped",
                             "MapData.Deserialize: item odd of SpawnInfo is not a folder, skipped",
                             "Weight table HealthPriorityWeights: item bad is not a folder, skipped",
                         }));
}

TEST(MapDataTest, WritingOmitsDefaultsAndChecksDesign) {
  LogCapture log;
  SpawnPointData point;
  StorageFolder folder;
  // A default point leaves these items out of its folder. Reading that folder back must give the
  // same defaults, or leaving them out would change the map.
  point.Serialize(folder);
  EXPECT_EQ(folder.GetItem("SpawnPointMode"), nullptr);
  EXPECT_EQ(folder.GetItem("SubType"), nullptr);
  EXPECT_EQ(folder.GetItem("UnitLifeTime"), nullptr);
  EXPECT_EQ(folder.GetItem("SpawnInfo"), nullptr);
  SpawnPointData back;
  back.Deserialize(folder);
  EXPECT_EQ(back.Mode, SpawnPointMode::Regular);
  EXPECT_EQ(back.SubType, HeroSpawnSubType::TeamMate);
  EXPECT_EQ(back.UnitLifeTime, 0.0f);
  log.Clear();

  // Saving a preset checks the unit against its strategy and only logs what it finds. Unit 1050
  // and template 6632 belong together: either one without the other is reported, and the matching
  // pair in the last row stays silent.
  const struct {
    int16_t id;
    StrategyType type;
    int32_t templateId;
    const char* expected;
  } presets[] = {{1001, StrategyType::NOP, 0, "RESRICT TO USE SUPERVISOR!!!"},
                 {1050, StrategyType::NOP, 1, "Lizard Sniper has wrong strategy [1, 1]"},
                 {7, StrategyType::TemplateStrategy, 6632, "Wrong unit 7 has Lizard Sniper strategy [9, 6632]"},
                 {1050, StrategyType::TemplateStrategy, 6632, nullptr}};
  for (const auto& p : presets) {
    // Clearing on each pass keeps one row's message out of the next row's comparison.
    log.Clear();
    UnitPreset preset;
    preset.UnitDescriptionID = p.id;
    preset.StrategyType = p.type;
    preset.StrategyTemplateId = p.templateId;
    StorageFolder to;
    preset.Serialize(to);
    EXPECT_EQ(to.GetItem("Restrictions"), nullptr);
    EXPECT_EQ(to.GetItem("Tag"), nullptr);
    // A null expectation means that no text at all may be logged, hence the empty list.
    EXPECT_EQ(log.Texts(), p.expected ? std::vector<std::string>{p.expected} : std::vector<std::string>{});
  }

  InitRestrictions god;
  god.SetGodRestrictionsInfinity();
  // All bits except 0x10 are set. NoCast is false below, so such a unit can still cast, and the
  // "infinite" lifetime is the largest int32, about 24.8 days in milliseconds.
  EXPECT_EQ(god.Flags(), 0xFFFFFFEFu);
  EXPECT_EQ(god.LifeTime().MilliSeconds(), 2147483647);
  EXPECT_FALSE(god.NoCast());
  EXPECT_TRUE(god.Unaffectable());
  InitRestrictions copy;
  copy.Init(&god);
  EXPECT_EQ(copy.Flags(), god.Flags());
  // Init with null resets the object and does not keep the flags copied just before.
  copy.Init(nullptr);
  EXPECT_FALSE(copy.HasRestrictions());
  EXPECT_EQ(ScenarioTriggerConstants::GetFunctionString("delay"), "delay_string");
  EXPECT_EQ(PVEQuestConstants::GetFunctionFolder("goal"), "goal_folder");
}

// Null is accepted both ways but treated differently: reading from it quietly gives an empty list,
// while writing to it logs. The single text expected at the end covers both calls.
TEST(MapDataTest, ReferencePrefabGuids) {
  LogCapture log;
  ReferencePrefabGuids guids;
  guids.Guids = {"a1", "b2"};
  StorageFolder to;
  guids.Serialize(&to);
  EXPECT_EQ(ReferencePrefabGuids::Deserialize(&to), (std::vector<std::string>{"a1", "b2"}));
  EXPECT_TRUE(ReferencePrefabGuids::Deserialize(nullptr).empty());
  guids.Serialize(nullptr);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Storage folder for reference prefab guids is null."});
}

// ---------------------------------------------------------------------------
// Mission constants and hero progress

TEST(MissionConstantsTest, SurrenderRecordAndSmallRecords) {
  // A surrender record left at its defaults is not written, and a reader that finds none must end
  // up with an empty one.
  MissionConstants constants;
  StorageFolder folder;
  constants.Serialize(folder);
  EXPECT_EQ(folder.GetItem("Surrender"), nullptr);
  MissionConstants back;
  back.Deserialize(&folder);
  EXPECT_TRUE(back.mSurrender.IsEmpty());

  constants.mSurrender.mEnabled = true;
  constants.mSurrender.mAcceptVotesCount = 3;
  StorageFolder withSurrender;
  constants.Serialize(withSurrender);
  ASSERT_NE(withSurrender.GetFolder("Surrender"), nullptr);
  // The count is asked for as an integer but stored under the "float" tag. The tag is part of the
  // stored form, so it is checked apart from the value.
  EXPECT_EQ(withSurrender.GetFolder("Surrender")->GetItem("AcceptVotesCount")->Datatag(), "float");
  MissionConstants read;
  read.Deserialize(&withSurrender);
  EXPECT_EQ(read.Surrender().AcceptVotesCount(), 3);
  // Neither period is set in this test, so these are defaults that have to survive writing and
  // reading.
  EXPECT_EQ(read.ShortDPSCounter().MilliSeconds(), 3000);
  EXPECT_EQ(read.PlayersInactivityPeriod().MilliSeconds(), 60000);

  PeriodicValueParams periodic;
  // The fields are in seconds and the accessors answer in time values: a delay of 1.5 becomes 1500
  // ms and a period of 2 becomes 2000 ms.
  periodic.mStartDelay = 1.5f;
  periodic.Init(2, 7);
  StorageFolder pf;
  periodic.Serialize(pf);
  PeriodicValueParams pr;
  pr.Deserialize(&pf);
  EXPECT_EQ(pr.StartDelay().MilliSeconds(), 1500);
  EXPECT_EQ(pr.Period().MilliSeconds(), 2000);
  EXPECT_EQ(pr.PeriodicValue(), 7);
  EXPECT_EQ(pr.StartValue(), 0);

  SerialKillingExpCoefficients coefficients;
  // Asking before any coefficients exist is allowed and gives 0.
  EXPECT_EQ(coefficients.GetCoefficient(0), 0.0f);
  coefficients.Coefficients = std::vector<float>{0.5f, 1.5f};
  StorageFolder cf;
  coefficients.Serialize(cf);
  // Each coefficient is stored under its index as the name, so the second one is called "1".
  EXPECT_EQ(cf.GetItem(1)->Name(), std::optional<std::string>("1"));
  SerialKillingExpCoefficients cr;
  cr.Deserialize(cf);
  EXPECT_EQ(cr.GetSerialCoeffsCount(), 2);
  EXPECT_EQ(cr.GetCoefficient(1), 1.5f);
  // An index below zero or past the end gives 0 instead of reading outside the list. With two
  // coefficients, 2 is the first index past the end.
  EXPECT_EQ(cr.GetCoefficient(-1), 0.0f);
  EXPECT_EQ(cr.GetCoefficient(2), 0.0f);

  using Range = MvpRangeCalculator::MvpRangeType;
  // The lower bounds belong to the better range: exactly 0.7 is Gold and exactly 0.4 is Silver.
  EXPECT_EQ(MvpRangeCalculator::GetRange(0.7f), Range::Gold);
  EXPECT_EQ(MvpRangeCalculator::GetRange(0.4f), Range::Silver);
  EXPECT_EQ(MvpRangeCalculator::GetRange(0.3999f), Range::Bronze);
  // NaN fails every ordered comparison, so it must fall through to the lowest range. Testing for
  // "less than" from the bottom up would let it end as Gold.
  EXPECT_EQ(MvpRangeCalculator::GetRange(std::numeric_limits<float>::quiet_NaN()), Range::Bronze);
}

namespace {

HeroProgress::LevelTransition T(int32_t level, int32_t experience, float progress, float equip) {
  HeroProgress::LevelTransition t;
  t.Level = level;
  t.Experience = experience;
  t.Progress = progress;
  t.EquipProgress = equip;
  return t;
}

}  // namespace

TEST(HeroProgressTest, LevelsForExperience) {
  HeroProgress table;
  // The out values start at -1 so that the zeros checked below prove that GetLevel writes start
  // and next even with an empty table.
  int32_t start = -1, next = -1;
  float progress = -1, equip = -1;
  EXPECT_EQ(table.MaximumExperience(), 100);
  // With no transitions MaxLevel says 1 while GetLevel and GetMaxLevel say 0, so the three cannot
  // stand in for one another.
  EXPECT_EQ(table.MaxLevel(), 1);
  EXPECT_EQ(table.GetLevel(50, start, next, progress, equip), 0);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(next, 0);
  EXPECT_EQ(table.GetMaxLevel(progress, equip), 0);

  table.LevelTransitions = {T(1, 0, 0, 0), T(2, 100, 0.5f, 0.5f), T(3, 250, 1.0f, 0.8f)};
  // A level begins exactly at its experience: 99 is still level 1, 100 is level 2. Past the last
  // transition there is no next level, so start and next are both 250.
  const struct {
    int32_t experience, level, start, next;
  } cases[] = {{99, 1, 0, 100}, {100, 2, 100, 250}, {1000, 3, 250, 250}};
  for (const auto& c : cases) {
    EXPECT_EQ(table.GetLevel(c.experience, start, next, progress, equip), c.level);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(next, c.next);
  }
  // These are left over from the last case, level 3, so the order of the cases matters here.
  EXPECT_EQ(progress, 1.0f);
  EXPECT_EQ(equip, 0.8f);
  EXPECT_EQ(table.GetMaxLevel(progress, equip), 3);
  EXPECT_EQ(equip, 0.8f);

  // When even the first transition is out of reach the level is 0 and next points at that
  // transition: 5 is below 10, so next is 10.
  table.LevelTransitions = {T(1, 10, 0, 0)};
  EXPECT_EQ(table.GetLevel(5, start, next, progress, equip), 0);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(next, 10);
}

// Writes two valid transitions, then adds further items to the stored folder by hand, since the
// reader's checks are what is being tested.
TEST(HeroProgressTest, StorageFormRejectsFallingTransitions) {
  LogCapture log;
  HeroProgress written;
  written.mMaximumExperience = 500;
  written.LevelTransitions = {T(1, 0, 0, 0), T(3, 100, 0.5f, 0.25f)};
  StorageFolder folder;
  written.Serialize(folder);
  auto transitions = folder.GetFolder("Transitions");
  ASSERT_NE(transitions, nullptr);
  // The stored names come from the level and not from the position, so the second item is "Level
  // 3".
  EXPECT_EQ(transitions->GetItem(0)->Name(), std::optional<std::string>("Level 1"));
  EXPECT_EQ(transitions->GetItem(1)->Name(), std::optional<std::string>("Level 3"));

  // Levels 1, 1, 2 with rising experience; then equal and falling progress;
  // a level without equipProgress gets its level.
  transitions->AddItem(std::make_shared<Shared::Storage::StorageInt>("stray", 1));
  // Builds one stored transition. An empty optional leaves the item out altogether, which is not
  // the same as storing 0.
  const auto add = [&transitions](int32_t level, int32_t experience, std::optional<float> progress,
                                  std::optional<float> equip) {
    auto f = std::make_shared<StorageFolder>("x");
    f->AddItem(std::make_shared<Shared::Storage::StorageInt>("level", level));
    f->AddItem(std::make_shared<Shared::Storage::StorageInt>("experience", experience));
    if (progress) f->AddItem(std::make_shared<Shared::Storage::StorageFloat>("progress", *progress));
    if (equip) f->AddItem(std::make_shared<Shared::Storage::StorageFloat>("equipProgress", *equip));
    transitions->AddItem(f);
  };
  // Each one is compared with the last transition accepted. The first repeats level 3 and is
  // refused, the second has equal progress and is taken, and the third falls from 0.5 to 0.25 and
  // is refused.
  add(3, 150, 0.5f, 1.0f);
  add(4, 200, 0.5f, std::nullopt);
  add(5, 300, 0.25f, 1.0f);
  HeroProgress read;
  read.Deserialize(folder);
  EXPECT_EQ(read.MaximumExperience(), 500);
  EXPECT_EQ(read.MaxLevel(), 4);
  // Room is made for all six items: two written, the stray and three added. Accepted ones close up
  // at the front, so level 4 sits at index 2 and the entry after it is empty.
  ASSERT_EQ(read.LevelTransitions.size(), 6u);
  EXPECT_EQ(read.LevelTransitions[2]->Level, 4);
  // Level 4 was stored without equipProgress, so its level number is used: 4.0.
  EXPECT_EQ(read.LevelTransitions[2]->EquipProgress, 4.0f);
  EXPECT_FALSE(read.LevelTransitions[3].has_value());
  // The stray integer leaves no text here, unlike the strays in the map folders. The "previous"
  // part names the last accepted transition, which for level 5 is level 4 with its filled-in
  // value.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                             "Wrong team level transition [Level = 3, Experience = 150, Progress = 0.5, "
                             "EquipProgress = 1], previous - [Level = 3, Experience = 100, Progress = 0.5, "
                             "EquipProgress = 0.25]",
                             "Wrong team level transition [Level = 5, Experience = 300, Progress = 0.25, "
                             "EquipProgress = 1], previous - [Level = 4, Experience = 200, Progress = 0.5, "
                             "EquipProgress = 4]",
                         }));
  // No "Transitions": the table stays.
  StorageFolder bare;
  read.Deserialize(bare);
  EXPECT_EQ(read.MaxLevel(), 4);
}

TEST(HeroProgressTest, KillTally) {
  FragsData frags;
  // A new tally has no data until the first kill, so HasData has to be asked before Data is used.
  EXPECT_FALSE(frags.HasData());
  frags.AddKill(7);
  frags.AddKill(3);
  frags.AddKill(7);
  ASSERT_TRUE(frags.HasData());
  EXPECT_EQ(frags.Data->At(7), 2);
  EXPECT_EQ(frags.Data->At(3), 1);
  const auto bytes = Write(frags, Serializer::TrivialFactory::Instance());
  // Pins the size of the byte form at 14 bytes for three kills under two keys. Writer and reader
  // both use this form, so a change in size means a change for both.
  EXPECT_EQ(bytes.size(), 1u + 4 + 1 + 8);
  FragsData read;
  Reader reader(bytes, Serializer::TrivialFactory::Instance());
  read.Serialize(*reader);
  EXPECT_EQ(read.Data->At(7), 2);
  // Key 7 was added first and must come first again although 3 is smaller: the order of insertion
  // survives the trip.
  EXPECT_EQ(read.Data->begin()->first, 7);
}
