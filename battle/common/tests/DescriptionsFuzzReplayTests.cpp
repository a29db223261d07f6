/*
 * Runs byte buffers through the fuzz bodies of the description readers as ordinary tests. The seed
 * builders fill model objects and write them as bytes or as XML, and a test that is off by default
 * stores those seeds under the corpus folder. The other tests feed the bodies with fresh seeds,
 * the stored corpus, cut and flipped variants of it, and the stored regressions. A body returns
 * true when it accepts how the input was handled, and log output is captured during the runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/tests/DescriptionsSupport.h"
#include "battle/common/tests/LevelSupport.h"
#include "core/storage/CStorageSerializer.h"
#include "fuzz/bodies/BattleTopologyFuzz.h"
#include "fuzz/bodies/DescriptionsBlobFuzz.h"
#include "fuzz/bodies/MapXmlFuzz.h"
#include "fuzz/bodies/MissionsBlobFuzz.h"
#include "fuzz/bodies/PlayerDataSetFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

using namespace DescriptionsTest;
namespace Fuzz = Shared::Battle::Common::Fuzz;

namespace {

using namespace Testing;

using Body = std::function<bool(const uint8_t*, size_t)>;

// Pairs a body with its name. The name is also the folder under corpus and regressions, so
// renaming a target means moving its files.
struct Target {
  const char* name;
  Body body;
};

// A new entry also needs at least one file in its corpus folder, or CorporaReplay stops there.
const Target TARGETS[] = {
    {"descriptions_blob", Fuzz::RunDescriptionsBlob}, {"missions_blob", Fuzz::RunMissionsBlob},
    {"battle_topology", Fuzz::RunBattleTopology},     {"player_data_set", Fuzz::RunPlayerDataSet},
    {"map_xml", Fuzz::RunMapXml},
};

// ---------------------------------------------------------------------------
// Seeds, written with the project's own writer.

std::vector<uint8_t> UnitSeed(bool deflated) {
  // The optional parts are filled in, since a part left null would put no nested record into the
  // seed, and cuts and flips could then not land inside one.
  auto unit = Unit(12, "Spear", UnitClassType::Hero);
  unit->Abilities = std::make_unique<AbilitySetData>();
  auto slot = std::make_unique<AbilitySlotData>();
  slot->SlotTypeId = 1;
  slot->SlotItems.push_back(std::make_unique<AbilitySlotItemData>(3, "Jab", Shared::DeltaTime(200), "jab"));
  unit->Abilities->Slots.push_back(std::move(slot));
  unit->CastAnchors = std::make_unique<AbilityCastAnchorsSet>();
  auto state = std::make_unique<StateCastAnchorsData>();
  state->Anchors.push_back(std::make_unique<CastAnchorData>());
  unit->CastAnchors->StateCastAnchors.push_back(std::move(state));
  auto shape = std::make_unique<UnitShapesMapData>();
  shape->Shape = Geom2d::AxisAlignedRectShape(Geom2d::Vector(1, 2), Geom2d::Vector(0, 1));
  unit->UnitLogicShapes.push_back(std::move(shape));
  unit->Health = std::make_unique<IntGrowParameter>(100, 5, 7);
  unit->SpeedBase = std::make_unique<FloatGrowParameter>(6, 0, 0.5f);
  unit->CustomBase = std::make_unique<InitRPGCustomParams>();
  // The list is grown with push_back and then moved, because an initializer list copies its
  // elements and unique_ptr cannot be copied. The skins below follow the same pattern.
  std::vector<std::unique_ptr<UnitRuneItem>> runes;
  runes.push_back(std::make_unique<UnitRuneItem>("fire", true));
  unit->UnitRunes = std::make_unique<UnitRunesData>(std::move(runes));
  std::vector<std::unique_ptr<UnitSkinData>> skins;
  skins.push_back(std::make_unique<UnitSkinData>(0, "Base"));
  unit->SkinData = std::make_unique<UnitSkinSetData>(std::move(skins));
  unit->Equipment = std::make_unique<EquipmentData>();
  unit->Equipment->PowerBuff = std::make_unique<PowerBuffData>();
  unit->Equipment->PowerBuff->RunesPower = {1, 2};
  auto item = std::make_unique<EquipmentItemData>();
  auto level = std::make_unique<EquipmentItemLevelData>();
  level->Power = 5;
  level->Data.push_back(std::make_unique<BuffData>(RpgParameter::Armor, 2, false));
  item->LevelsData.push_back(std::move(level));
  unit->Equipment->Items.push_back(std::move(item));
  unit->MetaBotSparks = {1, 2};
  unit->MetaBotRuneSets.push_back(std::make_unique<MetaBotRuneSet>(uint8_t(2), std::vector<uint8_t>{0}));
  unit->BattleItemsPresets.push_back(std::make_unique<BattleItemsPreset>());
  // A second, nearly bare unit puts a record with few parts next to the full one. Its id 128 is
  // above the range of a signed byte.
  return UnitsBlob(Units(std::move(unit), Unit(128, "God", UnitClassType::Supervisor)), deflated);
}

// Builds two difficulty blocks, each with one chapter and one mission, and wraps them as a blob
// file, deflated on request.
std::vector<uint8_t> MissionsSeed(bool deflated) {
  auto container = std::make_unique<MissionsDataContainer>();
  for (DifficultyLevel level : {DifficultyLevel::Easy, DifficultyLevel::Hard}) {
    auto block = std::make_unique<MissionsDifficultyInfo>();
    block->Level = level;
    auto chapter = std::make_unique<ChapterInfo>();
    // The level's number goes into the uids, so chapters and missions stay distinct between the
    // two blocks.
    chapter->Uid = "ch" + std::to_string(int32_t(level));
    auto mission = std::make_unique<MissionInfo>();
    mission->Uid = "m" + std::to_string(int32_t(level));
    mission->PathToVisualScene = "Scenes/Forest_03.scene";
    mission->MissionObjectiveDescriptions = {"kill"};
    mission->PredefinedAllyHeroesIds = {1, 2};
    chapter->MissionsInfo.push_back(std::move(mission));
    block->ChaptersInfoList.push_back(std::move(chapter));
    container->Difficulties.push_back(std::move(block));
  }
  return BlobFile(std::move(container), deflated);
}

// Writes a model straight to bytes, with no file wrapper and no compression. The model is taken by
// non-const reference, so a temporary cannot be passed.
template <class T>
std::vector<uint8_t> PeerBytes(T& model) {
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  model.Serialize(writer);
  return writer.ToArray();
}

// Builds a set of two players under different roles: one with a hero, items and an account, and
// one made from a name and an empty first argument.
std::vector<uint8_t> PlayersSeed() {
  PlayerDataSet set;
  auto items = std::make_unique<PlayerItems>();
  items->Hero = std::make_unique<PlayerItem>(int16_t(5));
  items->RpgParams.push_back(std::make_unique<MetaRpgParam>(int16_t(1), 2.0f));
  items->AdditionalPassiveAbilities.push_back(std::make_unique<AbilityLevel>(3, 1));
  std::vector<std::unique_ptr<PlayerHero>> heroes;
  // The items are moved into the hero here, so they have to be complete before this call.
  heroes.push_back(std::make_unique<PlayerHero>(int16_t(12), int16_t(1), int16_t(3), std::vector<uint8_t>{0},
                                                std::vector<int16_t>{4}, nullptr, std::move(items), 0.5f));
  set.Add(PlayerRole(2, 0), std::make_unique<PlayerData>(int16_t(4), "Ann", AccountType::Premium, std::move(heroes), 1,
                                                         1, "id", 0, 1, 2, 3, 4, "Gold"));
  set.Add(PlayerRole(3, 0), PlayerData::CreatePlayerData({}, "Bob"));
  return PeerBytes(set);
}

std::vector<uint8_t> MapSeed() {
  MapData map;
  // The spawn point list is optional and must be created before anything can be added to it.
  map.mSpawnPoints.emplace();
  auto point = std::make_unique<SpawnPointData>();
  point->IDProp = 3;
  point->NameProp = "A";
  point->SpawnPointType = SpawnPointType::Hero;
  point->WayPoints.push_back(std::make_unique<WayPointData>(Geom2d::Vector(1, 2)));
  auto preset = std::make_unique<UnitPreset>();
  preset->UnitDescriptionID = 12;
  preset->_RestrictionFlags = 3;
  point->Presets.push_back(std::move(preset));
  map.mSpawnPoints->push_back(std::move(point));
  map.mMissionConstants.mHealthPriorityWeightTable.Items = {{0, 1}, {1, 2}};
  map.mMissionConstants.mSurrender.mEnabled = true;
  map.mAbilitySlotsSettings.SlotsLevels = {1};
  // A single box is enough to give the map collision data.
  LevelTest::Level level;
  level.Box(1, Geom2d::Vector(0, -0.5f), Geom2d::Vector(10, 1));
  map.mCollisions = std::make_unique<CollisionData>(level.Data);
  // The root folder must carry the map's own root name, as the XML is made from this folder.
  Shared::Storage::StorageFolder root(MapData::ROOT_NAME);
  map.Serialize(root);
  const std::string xml = Shared::Storage::CStorageSerializer::saveStorageToString(root);
  // The XML is copied as bytes by its length, without a closing zero, just as a body receives a
  // file.
  return std::vector<uint8_t>(xml.begin(), xml.end());
}

}  // namespace

// Writes the seed corpora of the description fuzz targets.
TEST(DescriptionsFuzz, DISABLED_WriteSeedCorpus) {
  // The DISABLED_ prefix makes GoogleTest skip this test unless disabled tests are asked for. It
  // writes into the corpus folder that the replay tests read, so run it on purpose, for example
  // after the written format has changed.
  const auto dir = FuzzDir() / "corpus";
  WriteFile(dir / "descriptions_blob" / "units.bytes", UnitSeed(false));
  WriteFile(dir / "descriptions_blob" / "units_deflated.bytes", UnitSeed(true));
  WriteFile(dir / "missions_blob" / "missions.bytes", MissionsSeed(false));
  WriteFile(dir / "missions_blob" / "missions_deflated.bytes", MissionsSeed(true));
  // Two groups of clients of unequal size, with a negative id in the second, so the seed holds
  // both signs.
  BattleTopology pvp(true, true, {{ClientId(1), ClientId(2)}, {ClientId(-21)}});
  pvp.SetMobHpCoef(0.5f);
  pvp.EventUnitId = 5;
  WriteFile(dir / "battle_topology" / "pvp.bytes", PeerBytes(pvp));
  BattleTopology pve(false, true, {{ClientId(9)}});
  WriteFile(dir / "battle_topology" / "pve.bytes", PeerBytes(pve));
  WriteFile(dir / "player_data_set" / "players.bytes", PlayersSeed());
  // A set without players is the smallest valid input for its target.
  PlayerDataSet empty;
  WriteFile(dir / "player_data_set" / "empty.bytes", PeerBytes(empty));
  WriteFile(dir / "map_xml" / "map.xml", MapSeed());
}

// Checks fresh seeds without the stored files, so a change in the writer shows here even while the
// corpus still holds older bytes.
TEST(DescriptionsFuzz, SeedsPassTheirBodies) {
  Testing::LogCapture quiet;
  // Pointer and size come from two separate builds of the seed. Both temporaries live until the
  // end of the statement, and the call relies on the builds having the same length.
  EXPECT_TRUE(Fuzz::RunDescriptionsBlob(UnitSeed(true).data(), UnitSeed(true).size()));
  const auto missions = MissionsSeed(false);
  EXPECT_TRUE(Fuzz::RunMissionsBlob(missions.data(), missions.size()));
  const auto players = PlayersSeed();
  EXPECT_TRUE(Fuzz::RunPlayerDataSet(players.data(), players.size()));
  const auto map = MapSeed();
  EXPECT_TRUE(Fuzz::RunMapXml(map.data(), map.size()));
}

TEST(DescriptionsFuzz, CorporaReplay) {
  Testing::LogCapture quiet;
  for (const Target& target : TARGETS) {
    const auto files = FilesOf(FuzzDir() / "corpus" / target.name);
    // Without this check a missing corpus would pass unnoticed, because the loop below would have
    // nothing to run. It ends the whole test, so later targets are not tried.
    ASSERT_FALSE(files.empty()) << target.name;
    for (const auto& file : files) {
      const auto bytes = ReadFile(file);
      EXPECT_TRUE(target.body(bytes.data(), bytes.size())) << file;
      // The captured log is dropped after each file, so it does not grow with the size of the
      // corpus.
      quiet.Clear();
    }
  }
}

// Starts from the stored corpus and runs damaged copies of each file, so what it covers depends on
// the seeds on disk.
TEST(DescriptionsFuzz, CutAndFlippedSeedsStayClean) {
  Testing::LogCapture quiet;
  for (const Target& target : TARGETS) {
    // The target is captured by reference, which holds because the lambda is used only within this
    // pass of the loop.
    const auto body = [&target](const uint8_t* data, size_t size) { return target.body(data, size); };
    Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / target.name, Testing::CutAndFlip().InParts(64), body, [&] { quiet.Clear(); });
  }
}

TEST(DescriptionsFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  for (const Target& target : TARGETS) {
    // Here an empty list is fine: a target with no stored regressions simply has nothing to
    // replay.
    for (const auto& file : FilesOf(FuzzDir() / "regressions" / target.name)) {
      const auto bytes = ReadFile(file);
      EXPECT_TRUE(target.body(bytes.data(), bytes.size())) << file;
    }
  }
}
