// The sample content and its compiler: every compiled file loads through
// its own loader without an error line, every record read back writes the
// bytes it was read from, the build's folder is what the compiler makes, and
// a table of faults in the sources, each stopping the compile with the file,
// the line, the record and the reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/AlgorithmDataConstructor.h"
#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/abilitydata/StaticDataTypes.h"
#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "core/bytes/ByteArray.h"
#include "core/storage/CStorageSerializer.h"
#include "core/storage/Xml.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/database/Prices.h"
#include "meta/items/MailDescriptions.h"
#include "meta/items/StoreDescriptions.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"
#include "serializer/tools/BlobWriter.h"
#include "serializer/tools/DataConstructor.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "tools/content/ContentCompiler.h"
#include "tools/tests/ContentFaults.h"
#include "tools/terms/TermTables.h"
#include "tools/content/SourceChecks.h"
#include "tools/content/SourceTree.h"

namespace {

namespace fs = std::filesystem;
using namespace Shared::Battle::Common;
using namespace Tools::Content;

// Both paths serve twice: as keys into the compiled files, and as the text a mission's
// PathToMapData must hold. Moving a map in MissionsData.xml therefore means changing the constant
// here as well.
const char* const MAP_PATH = "Assets/LogicResources/Runtime/Data/Maps/MossbankFord.xml";
const char* const ARENA_MAP_PATH = "Assets/LogicResources/Runtime/Data/Maps/DuelingGround.xml";

using namespace ContentTest;

// A blob of the data files (a container through the descriptions' model
// factory) read and written back.
template <class T>
std::vector<uint8_t> RewrittenDataBlob(const std::vector<uint8_t>& bytes) {
  Serializer::CommonDataConstructor<T, CommonResoucesFactory> loaded(bytes, true);
  // An EXPECT and not an ASSERT, because gtest's fatal assertions return without a value and
  // cannot stand in a function that returns a vector. A blob that fails to load is thus still
  // written back, and the caller's comparison runs as well.
  EXPECT_TRUE(loaded.IsInited());
  CommonResoucesFactory factory;
  Serializer::BlobData<T> blob;
  // The container is moved out through the const_cast instead of being built again, so the loaded
  // object must not be read after this line.
  blob.Container = std::move(const_cast<Serializer::ModelField<T>&>(loaded.Data()));
  // The table list is set to an empty one, since these blobs hold their data in the container and
  // have no separate records to list. A file with record tables of its own could not come out
  // equal this way; such files go through BlobWriter in the read-back test.
  blob.DataDesc = std::vector<Serializer::DataTypeDesc>{};
  Serializer::DataWriter writer(factory);
  blob.Serialize(writer);
  return writer.ToArray();
}

// The row of the static-data table that reads the records of a data table.
const StaticDataType* RowOfTable(int32_t dataTypeId) {
  // Two numberings meet here: typeId is the row's place in the static-data table, DataTypeId the
  // number of the data table it reads. The search goes over the whole id range, both ends
  // included, and gives the first row that matches.
  for (int32_t typeId = StaticDataTypes::MIN_TYPE_ID; typeId <= StaticDataTypes::MAX_TYPE_ID; ++typeId) {
    const StaticDataType* row = StaticDataTypes::Instance().Find(typeId);
    // An id within the range may have no row, so Find's result is tested before it is used.
    if (row != nullptr && row->DataTypeId == dataTypeId) return row;
  }
  // The caller has to test for this: a file holding a table that no row reads ends up here.
  return nullptr;
}

// The log capture stays open from the first load to the last check, so an error line from any of
// the loaders fails the test even where the values read came out right. The values themselves are
// those of the sample's sources, and a change to the sample has to be followed here.
TEST(ContentCompiler, EveryCompiledFileLoadsThroughItsLoaderWithoutAnErrorLine) {
  // Registration comes before the capture opens, so nothing it might log is counted against the
  // loaders.
  Shared::Battle::Trusted::UnitType::EnsureRegistered();
  Testing::LogCapture log;

  AlgorythmDataConstructor algorithms(Shared::ByteArray::AssumeControl(File(ContentPaths::ALGORITHMS)));
  ASSERT_TRUE(algorithms.IsInited());
  // Each pair is checked in both directions: the id must lead to a root algorithm and its context,
  // and the name must lead back to the id. An ability missing from this list is not checked here,
  // so a new one in the sample needs its own pair.
  for (const auto& [name, id] : std::vector<std::pair<std::string, int32_t>>{
           {"Cleave", 1001}, {"ShieldBash", 1002}, {"Arrow", 1003}, {"VenomArrow", 1004}, {"Spark", 1005},
           {"Mend", 1006}, {"Bite", 1101}, {"Spit", 1102}, {"Crush", 1103}, {"BogVenom", 1104},
           {"Glyph_Heal", 1901}, {"PowerUp_Heal", 1902}, {"Glyph_LaserGun", 1903}, {"PowerUp_LaserGun", 1904}}) {
    AlgorithmID root, context;
    EXPECT_TRUE(algorithms.GetAbilityAlgorithmId(id, root, context)) << name;
    EXPECT_EQ(root.TypeId(), 1) << name << ": a basic attack";
    EXPECT_EQ(context.TypeId(), 43) << name << ": its context record";
    EXPECT_EQ(algorithms.GetAbilityId(name), id);
  }

  ResourceDataConstructor resources(Shared::ByteArray::AssumeControl(File(ContentPaths::RESOURCES)));
  ASSERT_TRUE(resources.IsInited());

  Descriptions units;
  ASSERT_TRUE(units.SetDescriptionsData(ContentPaths::HERO_DESCRIPTIONS, File(ContentPaths::HERO_DESCRIPTIONS)));
  for (int id : {101, 102, 103, 201, 202, 203}) EXPECT_NE(units.GetUnitDescription(int16_t(id)), nullptr) << id;
  EXPECT_EQ(units.GetUnitDescription(203)->ClassType(), UnitClassValue(UnitClassType::Boss));
  // The same 1350 is the text that the health cases in the table of refused values look for in
  // HeroDescriptions.xml, so a new base health for this unit has to be entered in both places.
  EXPECT_EQ(units.GetUnitDescription(101)->Health()->BaseValue(), 1350);
  ASSERT_NE(units.GetUnitDescription(101)->Abilities(), nullptr);
  // The source writes the ability in a slot by name, and the compiled description holds its
  // number. That ShieldBash has become 1002 shows that the names were resolved against the
  // algorithms.
  EXPECT_EQ(units.GetUnitDescription(101)->Abilities()->Slots.at(1)->SlotItems.at(0)->AbilityId, 1002);

  MissionsData missions;
  missions.InitFromRawData(File(ContentPaths::MISSIONS));
  const MissionInfo* mission = missions.GetMission("mission.mossbank_ford");
  ASSERT_NE(mission, nullptr);
  EXPECT_EQ(mission->PathToMapData, MAP_PATH);
  EXPECT_EQ(mission->DifficultyLevel(), DifficultyLevel::Easy);

  std::unique_ptr<AiTemplateDescContainer> templates = AiTemplateDescData::CreateFromBlob(File(ContentPaths::AI_TEMPLATES));
  ASSERT_NE(templates, nullptr);
  // An ASSERT, because the lines below index into the list; with fewer templates they would read
  // past its end. The indexes follow the order of the compiled templates, so inserting one ahead
  // of these shifts them.
  ASSERT_EQ(templates->data.size(), 6u);
  EXPECT_EQ(templates->data[1]->patronTag, std::optional<std::string>("warden"));
  EXPECT_EQ(templates->data[1]->movementType, AiTemplateDescData::MovementType::FolowPatron);
  EXPECT_EQ(templates->data[2]->abilityTriggers.at(0)->targetType, AiTriggerAbilityData::TargetType::Self);

  const std::vector<uint8_t>& mapBytes = File(MAP_PATH);
  Shared::Storage::XmlDocument doc;
  // A map is compiled to XML text and not to a blob, so it is parsed into a document first and the
  // map is built from that.
  Shared::Storage::Xml::Parse(doc, mapBytes.data(), mapBytes.size());
  std::unique_ptr<MapData> map = MapData::CreateFromXDoc(doc);
  ASSERT_EQ(map->SpawnPoints().size(), 4u);
  EXPECT_EQ(map->SpawnPoints()[0]->SpawnPointType, SpawnPointType::Hero);
  EXPECT_EQ(map->SpawnPoints()[0]->Presets.at(0)->UnitDescriptionID, 101);
  // A map source may give a preset's template by name, as with boss_tyrant, while the compiled map
  // holds a number. With six templates in the sample, 6 is also the highest number expected from a
  // list counted from 1.
  EXPECT_EQ(map->SpawnPoints()[3]->Presets.at(0)->StrategyTemplateId, 6);
  ASSERT_NE(map->Collisions(), nullptr);
  EXPECT_EQ(map->Collisions()->Colliders.size(), 5u);
  ASSERT_NE(map->TriggersData(), nullptr);
  EXPECT_EQ(map->TriggersData()->Count(), 7);
  ASSERT_NE(map->QuestsData(), nullptr);
  EXPECT_EQ(map->QuestsData()->Count(), 3);

  PlayerDataSet players;
  Serializer::DataReader reader(Serializer::TrivialFactory::Instance(), nullptr);
  reader.Reader.Reset(File(ContentPaths::PLAYER_DATA_SET), 0, -1);
  // Serialize works in both directions: given a DataReader it fills the object, and given a
  // DataWriter, as in the read-back test, it writes it out. Its result tells whether the read
  // succeeded, so it is asserted before the heroes are looked at.
  ASSERT_TRUE(players.Serialize(reader));
  const auto heroes = players.GetHeroes();
  ASSERT_EQ(heroes.size(), 3u);
  EXPECT_EQ(heroes[0].first, PlayerRole(2, 0));
  EXPECT_EQ(heroes[0].second->HeroId(), 101);
  EXPECT_EQ(heroes[2].second->HeroId(), 103);

  // This stands last so that it covers all the loads above. Comparing with an empty list, instead
  // of asking whether the list is empty, makes gtest print the offending lines on failure.
  EXPECT_EQ(Errors(log), std::vector<std::string>{});
}

// The PvP arena: a mission outside the story's blocks, on a map of a hero
// point per team 24 units apart on one line, each point's path leading to
// the other's, no other spawn point, and a battle-end trigger on each
// point's hero.
TEST(ContentCompiler, TheArenaHasAHeroPointPerTeamAndEndsOnEitherHerosFall) {
  MissionsData missions;
  missions.InitFromRawData(File(ContentPaths::MISSIONS));
  const MissionInfo* mission = missions.GetMission("mission.dueling_ground");
  ASSERT_NE(mission, nullptr);
  EXPECT_EQ(mission->PathToMapData, ARENA_MAP_PATH);
  // This mission has no difficulty from a story block, so the value stays Undefined, where the
  // mission of Mossbank Ford reads as Easy.
  EXPECT_EQ(mission->DifficultyLevel(), DifficultyLevel::Undefined);

  const std::vector<uint8_t>& mapBytes = File(ARENA_MAP_PATH);
  Shared::Storage::XmlDocument doc;
  Shared::Storage::Xml::Parse(doc, mapBytes.data(), mapBytes.size());
  std::unique_ptr<MapData> map = MapData::CreateFromXDoc(doc);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->SpawnPoints().size(), 2u);
  // Which point is west is taken from their order in the map. If the two were swapped, the team
  // checks would fail and the distance below would come out as -24 instead of 24.
  const SpawnPointData& west = *map->SpawnPoints()[0];
  const SpawnPointData& east = *map->SpawnPoints()[1];
  for (const SpawnPointData* point : {&west, &east}) {
    EXPECT_EQ(point->SpawnPointType, SpawnPointType::Hero) << point->NameProp;
    // Both assertions guard later accesses: the triggers' check reads Presets[0], and the checks
    // on the paths read the last way point, which an empty list does not have.
    ASSERT_EQ(point->Presets.size(), 1u) << "one hero a side";
    ASSERT_FALSE(point->WayPoints.empty());
  }
  EXPECT_EQ(west.Team, Team::Blue1);
  EXPECT_EQ(east.Team, Team::Red2);
  EXPECT_EQ(west.Position.y, east.Position.y);
  // The floats are compared exactly, without a tolerance. That works for coordinates a float holds
  // exactly, such as -12 and 12, whose difference is 24 to the last bit; points placed at
  // fractions like 0.1 could miss by a rounding error.
  EXPECT_EQ(east.Position.x - west.Position.x, 24.0f);
  EXPECT_EQ(west.WayPoints.back()->Position.x, east.Position.x) << "the west hero's path leads east";
  EXPECT_EQ(east.WayPoints.back()->Position.x, west.Position.x) << "the east hero's path leads west";

  ASSERT_NE(map->TriggersData(), nullptr);
  EXPECT_EQ(map->TriggersData()->Count(), 2);
  // Each trigger is paired with the spawn point whose hero it watches. The tag is read from that
  // point's preset instead of being written out again, so renaming the hero's tag in one place
  // only, the trigger or the preset, fails here.
  for (const auto& [name, point] : {std::pair{"west_hero_falls", &west}, std::pair{"east_hero_falls", &east}}) {
    const auto trigger = map->TriggersData()->GetFolder(name);
    ASSERT_NE(trigger, nullptr) << name;
    EXPECT_EQ(trigger->GetItemAsInt("Type"), 4) << name << ": the PvP battle end";
    EXPECT_EQ(trigger->GetItemAsString("TargetUnitTag"), point->Presets[0]->Tag) << name;
  }
}

// The resource factory finds the glyph and power-up abilities it looks up by
// name in the sample's resources, without a line about a missing one, and
// the battle takes them as the abilities whose cause is fully qualified.
TEST(ContentCompiler, TheSampleHasThePickUpAbilitiesTheResourceFactoryLooksUp) {
  // The capture opens before the data is set, so a line about an ability that is not found is
  // caught whether it is logged on setting the data or on the first use of the factory.
  Testing::LogCapture log;
  ASSERT_TRUE(SetResorcesBlobDataHelper::SetResorcesBlobData(File(ContentPaths::RESOURCES)));
  ResourceFactory& factory = ResourceFactory::Instance();
  const ResourcesHelper& names = ResourcesHelper::Instance();
  // The helper's ids come from looking up names, the expected ones are the numbers the sample
  // gives those abilities. An ability renamed in the sources would keep its number but no longer
  // be found, and the pair would differ.
  const std::vector<std::pair<int32_t, int32_t>> found{{names.SPECIAL_ABIL_ID_1, 1901},
                                                       {names.SPECIAL_ABIL_ID_2, 1902},
                                                       {names.SPECIAL_ABIL_ID_3, 1903},
                                                       {names.SPECIAL_ABIL_ID_4, 1904}};
  for (const auto& [id, expected] : found) {
    EXPECT_EQ(id, expected);
    EXPECT_TRUE(names.IsAbilityWithCauseFullyQualified(id)) << expected;
  }
  EXPECT_EQ(factory.GetAbilityId("Glyph_LaserGun"), 1903);
  EXPECT_FALSE(names.IsAbilityWithCauseFullyQualified(1006)) << "Mend is no pick-up";
  EXPECT_EQ(Errors(log), std::vector<std::string>{});
  // The data is static to the factory and would stay in place for the tests that run after this
  // one in the same process. A default-constructed Bytes takes its place, and Instance is called
  // again with that set. This comes after the error check, so lines logged about the replaced data
  // do not count.
  ResourceFactory::SetBlobData(ResourceFactory::Bytes());
  ResourceFactory::Instance();
}

// Whole files are compared, so a field that is dropped, defaulted or put in another order between
// reading and writing shows as a difference in the bytes. What this cannot show is a field that
// compiler and loader agree on but both take for another; the values checked in the loading test
// are there for that.
TEST(ContentCompiler, EveryRecordReadBackWritesTheSameBytes) {
  Shared::Battle::Trusted::UnitType::EnsureRegistered();
  Testing::LogCapture log;

  // "algorithms.bytes": each record by the reader of its data table.
  {
    const std::vector<uint8_t>& bytes = File(ContentPaths::ALGORITHMS);
    AlgorythmDataConstructor loaded(Shared::ByteArray::AssumeControl(bytes));
    // The table list is optional, and the loop below dereferences it, so its presence is asserted
    // together with the load.
    ASSERT_TRUE(loaded.IsInited() && loaded.DataDesc().has_value());
    Serializer::BlobWriter writer;
    int32_t records = 0;
    // The tables are taken in the order the file lists them and the records in the order of their
    // numbers. The writer receives them in that same order, which the comparison of the bytes
    // depends on.
    for (const Serializer::DataTypeDesc& table : *loaded.DataDesc()) {
      const StaticDataType* row = RowOfTable(table.DataTypeId);
      ASSERT_NE(row, nullptr) << table.DataTypeId;
      // Records are numbered from 1 and the last number is the count itself: a table of 3 is read
      // as 1, 2 and 3. A loop from 0 to below the count would ask for a record 0 and leave out the
      // last.
      for (int32_t n = 1; n <= table.DataCount; ++n) {
        Serializer::IBinarySerializer* stream = loaded.GetDataStream(table.DataTypeId, n);
        ASSERT_NE(stream, nullptr);
        std::shared_ptr<const StaticData> record = row->Read(*stream);
        ASSERT_NE(record, nullptr) << *row->ClassName << " " << n;
        Serializer::DataWriter again(Serializer::TrivialFactory::Instance());
        // The cast is needed because Serialize, which also reads, is not const, while the reader
        // hands out a const record. Here the stream is a writer. TrivialFactory is enough for
        // these records, as opposed to the description blobs, which need the descriptions' own
        // model factory.
        const_cast<StaticData&>(*record).Serialize(again);
        // Only the base class is known at this point, so the record is turned into bytes first and
        // added as such, under its table's number. The resources below know their record classes
        // and use AddRecord.
        writer.AddRecordBytes(table.DataTypeId, again.ToArray());
        ++records;
      }
    }
    // A lower bound, so that the test cannot pass on nothing: a file without tables would skip the
    // loop and could still be written back unchanged.
    EXPECT_GT(records, 40);
    AlgorythmsDataDesc container = loaded.Data();
    // The container taken from the loaded file goes back in with the rewritten records, so the
    // comparison covers the complete blob with its table list and not the records alone.
    EXPECT_EQ(writer.Write<AlgorythmsDataDesc>(container), bytes);
  }

  // "resources.bytes": the ability and dispatch records.
  {
    const std::vector<uint8_t>& bytes = File(ContentPaths::RESOURCES);
    ResourceDataConstructor loaded(Shared::ByteArray::AssumeControl(bytes));
    ASSERT_TRUE(loaded.IsInited() && loaded.DataDesc().has_value());
    Serializer::BlobWriter writer;
    for (const Serializer::DataTypeDesc& table : *loaded.DataDesc()) {
      ASSERT_TRUE(table.DataTypeId == 1 || table.DataTypeId == 4) << "only ability and dispatch records";
      for (int32_t n = 1; n <= table.DataCount; ++n) {
        Serializer::IBinarySerializer* stream = loaded.GetDataStream(table.DataTypeId, n);
        ASSERT_NE(stream, nullptr);
        // The assertion above leaves two possible table numbers, which is what makes the plain
        // else right for the dispatch records. A third kind of record in the sample stops the test
        // there until it is given a branch of its own.
        if (table.DataTypeId == 1) {
          AbilityResData record;
          ASSERT_TRUE(record.Serialize(*stream));
          writer.AddRecord(1, record);
        } else {
          DispatchResData record;
          ASSERT_TRUE(record.Serialize(*stream));
          writer.AddRecord(4, record);
        }
      }
    }
    ResourcesDataDesc container = loaded.Data();
    EXPECT_EQ(writer.Write<ResourcesDataDesc>(container), bytes);
  }

  // These three files have the container as their content, so one helper reads and rewrites them
  // all; only the container's type differs.
  EXPECT_EQ(RewrittenDataBlob<UnitDescriptionsContainer>(File(ContentPaths::HERO_DESCRIPTIONS)),
            File(ContentPaths::HERO_DESCRIPTIONS));
  EXPECT_EQ(RewrittenDataBlob<MissionsDataContainer>(File(ContentPaths::MISSIONS)), File(ContentPaths::MISSIONS));
  EXPECT_EQ(RewrittenDataBlob<AiTemplateDescContainer>(File(ContentPaths::AI_TEMPLATES)), File(ContentPaths::AI_TEMPLATES));

  {
    PlayerDataSet players;
    Serializer::DataReader reader(Serializer::TrivialFactory::Instance(), nullptr);
    reader.Reader.Reset(File(ContentPaths::PLAYER_DATA_SET), 0, -1);
    ASSERT_TRUE(players.Serialize(reader));
    Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
    players.Serialize(writer);
    EXPECT_EQ(writer.ToArray(), File(ContentPaths::PLAYER_DATA_SET));
  }

  {
    const std::vector<uint8_t>& bytes = File(MAP_PATH);
    Shared::Storage::XmlDocument doc;
    Shared::Storage::Xml::Parse(doc, bytes.data(), bytes.size());
    std::unique_ptr<MapData> map = MapData::CreateFromXDoc(doc);
    // A map goes back through the storage tree: the map fills a folder, and the folder is saved as
    // text. The folder has to carry the root name of the map data, or the text could not match the
    // compiled file.
    Shared::Storage::StorageFolder root(MapData::ROOT_NAME);
    map->Serialize(root);
    const std::string text = Shared::Storage::CStorageSerializer::saveStorageToString(root);
    // The text must agree to the character, spacing and order of the elements included, since the
    // map file holds text and not fields in a binary layout.
    EXPECT_EQ(text, std::string(bytes.begin(), bytes.end()));
  }
  EXPECT_EQ(Errors(log), std::vector<std::string>{});
}

// The same sources must give the same bytes in the same order. Anything that varies from run to
// run, such as the time or the order of an unordered container, would show here as a difference.
// The number of files is asserted first because the loop indexes both lists by the same position.
TEST(ContentCompiler, CompilingAgainGivesTheSameBytes) {
  const CompiledContent again = ContentCompiler::Compile(CLIENT_CONTENT_SOURCE_DIR);
  ASSERT_EQ(again.Files.size(), Sample().Files.size());
  for (size_t i = 0; i < again.Files.size(); ++i) {
    EXPECT_EQ(again.Files[i].first, Sample().Files[i].first);
    EXPECT_EQ(again.Files[i].second, Sample().Files[i].second) << again.Files[i].first;
  }
}

// The check goes from the compiler's result to the folder: each compiled file must be there with
// the same bytes, so a folder built from older sources fails. A file lying in the folder that the
// compiler does not make is not noticed.
TEST(ContentCompiler, TheBuildsContentFolderHoldsWhatTheCompilerMakes) {
  std::vector<std::string> paths;
  for (const auto& [path, bytes] : Sample().Files) {
    paths.push_back(path);
    // Opened in binary mode, because text mode on Windows would translate line ends and stop at
    // certain bytes, and the compiled blobs would then not compare equal.
    std::ifstream in(fs::path(CLIENT_CONTENT_BUILD_DIR) / path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::vector<uint8_t> built((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(built, bytes) << path;
  }
  // The list is complete and in the order the compiler gives, so a new source that makes a file of
  // its own, such as another map or language, has to be entered here at its place.
  EXPECT_EQ(paths, (std::vector<std::string>{ContentPaths::ALGORITHMS, ContentPaths::RESOURCES,
                                             ContentPaths::HERO_DESCRIPTIONS, ContentPaths::AI_TEMPLATES, MAP_PATH,
                                             ARENA_MAP_PATH, ContentPaths::MISSIONS, ContentPaths::PLAYER_DATA_SET,
                                             "Assets/LogicResources/Runtime/Data/ItemsDb.bytes",
                                             "Assets/LogicResources/Runtime/Data/PricesDb.bytes",
                                             "Assets/LogicResources/Runtime/Data/StoreDb.bytes",
                                             "Assets/LogicResources/Runtime/Data/MailMessagesDb.bytes",
                                             "Assets/View/SceneTemplates.bytes", "Assets/View/Art.bytes",
                                             "Assets/Audio/Sounds.bytes", "Localization/de.json",
                                             "Localization/en.json", "UI/Sprites.atlas.png", "UI/Sprites.atlas.json"}));
}

// The meta databases' data files load through the databases' own loaders.
TEST(ContentCompiler, TheMetaDatabasesLoadThroughTheirLoaders) {
  // These loaders take a folder and not bytes, so the whole compiled sample is written out first,
  // under the relative paths the loaders look for.
  Testing::TempFolder temp("content-meta");
  for (const auto& [path, bytes] : Sample().Files) {
    const fs::path file = temp.Root() / path;
    // The paths are nested and the temporary folder starts without them; opening a file does not
    // create the folders above it.
    fs::create_directories(file.parent_path());
    // The stream is a temporary, so it is closed and its contents are flushed at the end of this
    // statement, well before a loader opens the file.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  Shared::CommonData::Yal::ItemsDescriptions items;
  ASSERT_TRUE(items.Load(temp.Root().string())) << items.LoadError();
  EXPECT_EQ(items.Heroes.Count(), 3);
  EXPECT_EQ(items.Runes.Count(), 2);
  EXPECT_EQ(items.HeroesSkins.Count(), 3);
  // The lists hold ids that must be present, not all that there are. Among them 51 is the currency
  // of the price written as 51:300 in StoreDb.xml, where the first number is the id and the second
  // the count.
  for (int id : {13, 51, 57, 636, 48, 106, 261}) EXPECT_TRUE(items.Currencies.ContainsKey(int16_t(id))) << id;
  for (int id : {49, 281, 129, 147, 422}) EXPECT_TRUE(items.Items.ContainsKey(int16_t(id))) << id;
  // The tutorial's stages, each started while the first mission
  // is not won; the mission's stage done once it is.
  {
    namespace Yal = Shared::CommonData::Yal;
    // The two arrays below have four entries each and are indexed by the stage's id, so the count
    // is asserted before the loop.
    ASSERT_EQ(items.TutorialConfig.Count(), 4);
    const char* assets[] = {"IntroDialog", "OpenHeroes", "FirstBattle", "HeroesDialog"};
    // The order is a field of its own and does not follow the ids: the fourth stage has 25,
    // between the 20 of the second and the 30 of the third. Sorted by it, the stages are 1, 2, 4,
    // 3.
    const int32_t orders[] = {10, 20, 30, 25};
    // The ids start at 1 and the arrays at 0, hence the id - 1 below: stage 4 is compared with the
    // fourth entries, HeroesDialog and 25.
    for (int16_t id = 1; id <= 4; ++id) {
      const Yal::TutorialConfigDescription* stage = items.TutorialConfig.At(id);
      ASSERT_NE(stage, nullptr) << id;
      EXPECT_EQ(stage->order, orders[id - 1]);
      EXPECT_NE(stage->configAsset.find(assets[id - 1]), std::string::npos) << stage->configAsset;
      ASSERT_FALSE(stage->startRequirements.empty());
      // Requirements are held through their base class, so the cast is also the check of the kind:
      // another kind gives null and stops at the assertion. The first start requirement has to be
      // the negation that wraps the mission's completion; the second stage adds another one behind
      // it.
      const auto* fresh = dynamic_cast<const Yal::NotPlayerRequirement*>(stage->startRequirements[0].get());
      ASSERT_NE(fresh, nullptr) << id;
      ASSERT_EQ(fresh->Requirements.size(), 1u);
      const auto* won = dynamic_cast<const Yal::StoryMissionCompletedPlayerRequirement*>(fresh->Requirements[0].get());
      ASSERT_NE(won, nullptr);
      EXPECT_EQ(won->MissionUid, "mission.mossbank_ford");
      EXPECT_EQ(won->Stars, 1);
    }
    EXPECT_TRUE(items.TutorialConfig.At(1)->finishRequirements.empty());
    // The first start requirement was checked in the loop, so the one at index 1 is what this
    // stage adds: the player must own the item 2. With at, a stage that has lost it throws instead
    // of reading past the end.
    const auto* ranger = dynamic_cast<const Yal::ItemExistsPlayerRequirement*>(items.TutorialConfig.At(2)->startRequirements.at(1).get());
    ASSERT_NE(ranger, nullptr);
    EXPECT_EQ(ranger->ItemDescId, 2);
    ASSERT_EQ(items.TutorialConfig.At(3)->finishRequirements.size(), 1u);
  }
  Shared::CommonData::Yal::PriceDescriptions prices;
  ASSERT_TRUE(prices.Load(temp.Root().string())) << prices.LoadError();
  Shared::CommonData::Yal::StoreDescriptions store;
  ASSERT_TRUE(store.Load(temp.Root().string())) << store.LoadError();
  EXPECT_EQ(store.StoreItems.Count(), 8);
  Shared::CommonData::Yal::MailMessages::MailMessagesDescriptions mail;
  ASSERT_TRUE(mail.Load(temp.Root().string())) << mail.LoadError();
}


// --- Faults in the sources ---------------------------------------------------------------


TEST(ContentCompiler, AFaultInASourceStopsTheCompileWithItsFileLineRecordAndReason) {
  // A row gives the case's name, the source file, the text to find in it, the text to put there,
  // then the record and the reason the error must name. The text to find has to match the source
  // to the character, so reformatting a source can break a row. The closing true stands on rows
  // whose reason stops after the quoted formula, where the formula compiler's own words follow.
  const Fault faults[] = {
      {"a formula that does not compile", "Algorithms.xml", "0 - caster.AttackDamage * 0.5", "0 - * caster.AttackDamage",
       "ShieldBash", "formula '0 - * caster.AttackDamage': ", true},
      {"a formula naming no unit property", "Algorithms.xml", "target.MaxHealth * 0.25", "target.Vigour * 0.25", "Mend",
       "formula 'target.Vigour * 0.25': ", true},
      {"a slot naming an ability no data has", "HeroDescriptions.xml", "value=\"ShieldBash\"/>", "value=\"ShieldSlam\"/>",
       "Warden", "no ability named 'ShieldSlam'"},
      {"a preset naming no unit description", "maps/MossbankFord.xml", "value=\"BogTyrant\"", "value=\"BogKing\"",
       "MapData", "no unit description named 'BogKing'"},
      {"a preset naming no AI template", "maps/MossbankFord.xml", "value=\"boss_tyrant\"", "value=\"boss_king\"",
       "MapData", "no AI template named 'boss_king'"},
      {"a preset with a template id without template", "maps/MossbankFord.xml",
       "<str name=\"StrategyTemplateId\" value=\"boss_tyrant\"/>", "<int name=\"StrategyTemplateId\" value=\"77\"/>",
       "MapData", "no AI template 77"},
      {"a map path leaving the folder", "MissionsData.xml", "value=\"Assets/LogicResources/Runtime/Data/Maps/MossbankFord.xml\"",
       "value=\"../MossbankFord.xml\"", "mission.mossbank_ford", "map path '../MossbankFord.xml' leaves the content folder"},
      {"an absolute map path", "MissionsData.xml", "value=\"Assets/LogicResources/Runtime/Data/Maps/MossbankFord.xml\"",
       "value=\"/etc/MossbankFord.xml\"", "mission.mossbank_ford", "map path '/etc/MossbankFord.xml' leaves the content folder"},
      {"a misspelt field", "Algorithms.xml", "<int name=\"LifeTime\" value=\"300\"/>", "<int name=\"LifeTme\" value=\"300\"/>",
       "Cleave", "no field 'LifeTme'"},
      {"an int that is none", "Algorithms.xml", "<int name=\"Id\" value=\"1001\"/>", "<int name=\"Id\" value=\"10x1\"/>",
       "Id", "'10x1' is no int"},
      {"a record kind that does not exist", "Algorithms.xml", "value=\"ChangeHP\"", "value=\"ChangeHp\"", "Cleave",
       "no record kind 'ChangeHp'"},
      {"a shared record that does not exist", "Algorithms.xml", "<str name=\"FatAlgorithmContext\" value=\"ArrowFlight\"/>",
       "<str name=\"FatAlgorithmContext\" value=\"ArrowFlite\"/>", "Arrow", "no shared record named 'ArrowFlite'"},
      {"an ability id twice", "Algorithms.xml", "value=\"1002\"", "value=\"1001\"", "ShieldBash", "ability id 1001 twice"},
      {"a formula naming no formula of its ability", "Algorithms.xml", "<str name=\"FormulaId\" value=\"heal\"/>",
       "<str name=\"FormulaId\" value=\"hael\"/>", "Mend", "no formula named 'hael'"},
      {"a hero naming no unit description", "PlayerDataSet.xml", "value=\"Ranger\"", "value=\"Rangr\"", "Player",
       "no unit description named 'Rangr'"},
      {"a scenario formula that does not compile", "maps/MossbankFord.xml",
       "<str name=\"TargetUnitTagFunction\" value=\"tyrant\"/>",
       "<str name=\"TargetUnitTagFunction\" value=\"tyrant * ) warden\"/>", "MapData",
       "formula 'tyrant * ) warden': ", true},
      {"a scenario formula naming a tag no unit carries", "maps/MossbankFord.xml",
       "<str name=\"TargetUnitTagFunction\" value=\"tyrant\"/>",
       "<str name=\"TargetUnitTagFunction\" value=\"tyrnt\"/>", "MapData",
       "the tag formula names 'tyrnt', which no preset carries"},
      {"an action naming a spawn point the map does not have", "maps/MossbankFord.xml",
       "<int name=\"SpawnerID\" value=\"4\"/>", "<int name=\"SpawnerID\" value=\"14\"/>", "MapData",
       "no spawn point 14"},
      {"a quest condition naming a trigger the map does not have", "maps/MossbankFord.xml",
       "<int name=\"TriggerId\" value=\"6\"/>", "<int name=\"TriggerId\" value=\"7\"/>", "MapData",
       "no trigger at index 7 (the map has 7)"},
      {"a template field the templates do not have", "AiTemplates.xml", "<float name=\"agroRange\" value=\"7\"/>",
       "<float name=\"aggroRange\" value=\"7\"/>", "hero_vanguard", "no field 'aggroRange'"},
      {"a value the element cannot hold", "Resources.xml", "<bool name=\"CISMR\" value=\"false\"/>",
       "<bool name=\"CISMR\" value=\"nope\"/>", "CISMR", "'nope' is no bool"},
      {"an enumeration member that does not exist", "Resources.xml", "value=\"Enemy\"", "value=\"Foe\"", "Cleave",
       "'Foe' is no unit side"},
      {"a meta record field that does not exist", "ItemsDb.xml", "<byte name=\"StarsCount\" value=\"1\"/>",
       "<byte name=\"StarCount\" value=\"1\"/>", "ItemsDb", "no field 'StarCount'"},
      {"an item kind that does not exist", "ItemsDb.xml", "value=\"CoreBuilding\"", "value=\"CoreBuildng\"", "ItemsDb",
       "no item kind 'CoreBuildng'"},
      {"a price entry without its count", "StoreDb.xml", "value=\"51:300\"", "value=\"51-300\"", "StoreDb",
       "a price entry is 'id:count', not '51-300'"},
      {"a shelf item kind that does not exist", "StoreDb.xml", "<str name=\"Kind\" value=\"Store\"/>",
       "<str name=\"Kind\" value=\"Stall\"/>", "StoreDb", "no shelf item kind 'Stall'"},
      {"a leaderboard range kind that does not exist", "ItemsDb.xml", "<str name=\"Kind\" value=\"Percent\"/>",
       "<str name=\"Kind\" value=\"Share\"/>", "ItemsDb", "no leaderboard range kind 'Share'"},
      {"a requirement kind that does not exist", "ItemsDb.xml", "<str name=\"Kind\" value=\"ItemExists\"/>",
       "<str name=\"Kind\" value=\"ItemThere\"/>", "ItemsDb", "no requirement kind 'ItemThere'"},
      {"a requirement operation that does not exist", "ItemsDb.xml", "<str name=\"Kind\" value=\"ItemExists\"/>",
       "<str name=\"Kind\" value=\"ItemLevel\"/><str name=\"Operation\" value=\"Above\"/>", "ItemsDb",
       "'Above' is no requirement operation"},
  };
  // Some rows depend on the rest of the sample. Giving ShieldBash the id 1001 is a fault because
  // Cleave has it already, and TriggerId 7 is the first index refused on a map of 7 triggers,
  // whose indexes run from 0 to 6. Adding a trigger to that map would make the row's value legal.
  ExpectFaults(faults);
}

// Values a source may hold by their kind that the battle then mishandles:
// each is refused where it stands.
// Each language's term files go into the compiled folder merged into one
// source; a term file that does not read stops the compile with its file
// and the entry.
TEST(ContentCompiler, TheLanguagesAreMergedAndAFaultyTermFileStopsTheCompile) {
  const std::vector<uint8_t>* english = Sample().Find("Localization/en.json");
  ASSERT_NE(english, nullptr);
  const std::string merged(english->begin(), english->end());
  EXPECT_EQ(merged, Tools::Terms::ToSource(Tools::Terms::ReadLanguageFolder(
                        (fs::path(CLIENT_CONTENT_SOURCE_DIR) / "localization" / "en").string(), "content/localization/en")));
  // The comparison above uses the term tools for its expected side, so it would also hold if both
  // sides had lost their terms. Looking for one known term rules that out.
  EXPECT_NE(merged.find("\"window/mission_progress\""), std::string::npos);
  // A row is the text of an extra term file, the entry the error must name, and a part of the
  // reason. Text that is no JSON has no entry to name, so that is empty. In the row with two terms
  // the first is in order, and the error has to name the second. @ROOT@ stands for the temporary
  // folder, whose path is known only at run time.
  const std::vector<std::tuple<std::string, std::string, std::string>> faults{
      {"terms: none", "", "is not a JSON object"},
      {R"({"code":"en"})", "code", "is no member a term file knows"},
      {R"({"terms":[]})", "terms", "is not an object"},
      {R"({"terms":{"window/x":"X","hud/y":7}})", "hud/y", "is neither a text nor plural forms"},
      {R"({"terms":{"window/mission_progress":"Again"}})", "window/mission_progress", "is already in @ROOT@/localization/en/"},
  };
  for (const auto& [text, entry, reason] : faults) {
    SCOPED_TRACE(text);
    Testing::TempFolder temp("content-language");
    // Each case gets a fresh copy of all the sources, so the extra file is its only fault and the
    // real sources are not touched.
    fs::copy(CLIENT_CONTENT_SOURCE_DIR, temp.Root(), fs::copy_options::recursive);
    // The name sorts behind the language's own files. The row that repeats a term needs this: it
    // expects the extra file to be the one at fault and an earlier one to be named as holding the
    // term.
    std::ofstream(temp.Root() / "localization" / "en" / "zz_extra.json", std::ios::binary | std::ios::trunc) << text;
    try {
      ContentCompiler::Compile(temp.Root().string());
      // Without this line a compile that goes through would leave the try block quietly, and the
      // case would pass with none of its checks run.
      ADD_FAILURE() << "compiled";
    } catch (const ContentError& e) {
      // The file compiled, as the compiler was given it.
      EXPECT_EQ(e.File(), (temp.Root() / "localization" / "en" / "zz_extra.json").string());
      EXPECT_EQ(e.Record(), entry);
      // The file that holds the term already is named as compiled too.
      std::string expected = reason;
      if (const size_t at = expected.find("@ROOT@"); at != std::string::npos) {
        // 6 is the length of the placeholder. A reason without it is left as it is.
        expected.replace(at, 6, temp.Root().string());
      }
      // A search and not a comparison, because the reason may say more than the row does: for the
      // repeated term the row ends at the language's folder and leaves open which file in it holds
      // the term.
      EXPECT_NE(e.Reason().find(expected), std::string::npos) << e.Reason();
    }
  }
}

TEST(ContentCompiler, ValuesTheBattleCannotTakeAreRefused) {
  // The numbers lie beyond the limits in question: 70000 is above 65535, the most an unsigned
  // 16-bit number holds, and 1e39 is above the largest 32-bit float, about 3.4e38, though a double
  // could hold it. The armor row changes no number but puts a new folder ahead of SpeedBase, whose
  // opening tag it finds and writes back.
  const Fault faults[] = {
      {"health of 0", "HeroDescriptions.xml", "<int name=\"BaseValue\" value=\"1350\"/>",
       "<int name=\"BaseValue\" value=\"0\"/>", "Warden", "health of 0: a unit needs health above 0"},
      {"negative health", "HeroDescriptions.xml", "<int name=\"BaseValue\" value=\"1350\"/>",
       "<int name=\"BaseValue\" value=\"-5\"/>", "Warden", "health of -5: a unit needs health above 0"},
      {"health the replicated state cannot hold", "HeroDescriptions.xml", "<int name=\"BaseValue\" value=\"1350\"/>",
       "<int name=\"BaseValue\" value=\"70000\"/>", "Warden",
       "health of 70000 does not fit the replicated state (at most 65535)"},
      {"negative damage", "HeroDescriptions.xml", "<float name=\"BaseValue\" value=\"58\"/>",
       "<float name=\"BaseValue\" value=\"-3\"/>", "Warden", "negative attack damage -3 (damage is 0 or above)"},
      {"a float beyond 32 bits", "HeroDescriptions.xml", "<float name=\"VisibilityRadius\" value=\"12.5\"/>",
       "<float name=\"VisibilityRadius\" value=\"1e39\"/>", "VisibilityRadius", "'1e39' is no float"},
      {"an infinity in a formula", "Algorithms.xml", "0 - caster.AttackDamage * 0.5",
       "0 - caster.AttackDamage * 1e39", "ShieldBash",
       "formula '0 - caster.AttackDamage * 1e39': 1e39 is beyond what a 32-bit float holds"},
      {"a division by a constant zero", "Algorithms.xml", "0 - caster.AttackDamage * 0.5",
       "0 - caster.AttackDamage / (0)", "ShieldBash",
       "formula '0 - caster.AttackDamage / (0)': it divides by the constant 0"},
      {"a damage over time without a period", "Algorithms.xml", "<int name=\"Period\" value=\"1000\"/>",
       "<int name=\"Period\" value=\"0\"/>", "VenomArrow", "a repeating impact (OneTime false) needs a Period above 0 ms"},
      {"a negative cooldown", "Algorithms.xml", "<int name=\"CoolDown\" value=\"900\"/>",
       "<int name=\"CoolDown\" value=\"-900\"/>", "Cleave", "a negative CoolDown (-900)"},
      {"a negative wave count", "maps/MossbankFord.xml", "<int name=\"WavesCountLimit\" value=\"1\"/>",
       "<int name=\"WavesCountLimit\" value=\"-1\"/>", "MapData", "a negative WavesCountLimit (-1)"},
      {"armor of 100", "HeroDescriptions.xml", "<folder name=\"SpeedBase\">",
       "<folder name=\"Armor\"><float name=\"BaseValue\" value=\"100\"/></folder><folder name=\"SpeedBase\">", "Warden",
       "Armor of 100: 100 and above would make the unit immune (the battle takes 0.99)"},
      {"a spawn point outside the map", "maps/MossbankFord.xml", "<float name=\"PositionX\" value=\"16\"/>",
       "<float name=\"PositionX\" value=\"90\"/>", "MapData",
       "spawn point 'ford_wave_1' at (90, 0) lies outside the map's colliders", true},
  };
  ExpectFaults(std::begin(faults), std::end(faults));
}

// A warning, unlike a fault, must leave the compile running: Compile returns here, and its result
// carries the one line about the changed value. The untouched sample must give none.
TEST(ContentCompiler, LegalValuesThatAreSurelyASlipWarnAndCompile) {
  Testing::TempFolder temp("content-warn");
  fs::copy(CLIENT_CONTENT_SOURCE_DIR, temp.Root(), fs::copy_options::recursive);
  const fs::path source = temp.Root() / "Algorithms.xml";
  std::string text = ReadText(source);
  const size_t at = text.find("<int name=\"CoolDown\" value=\"900\"/>");
  ASSERT_NE(at, std::string::npos);
  const int32_t line = 1 + int32_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n'));
  text.replace(at, std::string("<int name=\"CoolDown\" value=\"900\"/>").size(), "<int name=\"CoolDown\" value=\"9\"/>");
  std::ofstream(source, std::ios::binary | std::ios::trunc) << text;
  Testing::LogCapture quiet;
  const CompiledContent content = ContentCompiler::Compile(temp.Root().string());
  ASSERT_EQ(content.Warnings.size(), 1u);
  // The warning starts with the path, the line and the record, the order the errors have too. The
  // path is that of the copy, because that is the file the compiler was given.
  EXPECT_EQ(content.Warnings[0], source.string() + ":" + std::to_string(line) +
                                     ": Cleave: warning: CoolDown of 9 ms: shorter than two ticks; seconds meant?");
  // The call to front is harmless on an empty list: gtest evaluates what is streamed into an
  // expectation only when it fails, and this one fails only if there is a warning to show.
  EXPECT_TRUE(Sample().Warnings.empty()) << Sample().Warnings.front();
}

// Formulas the battle would play as something else: each is folded by the
// runtime's own compiler and refused where it stands, with the exact reason.
TEST(ContentCompiler, FormulasThatDoNotFoldToACompleteFiniteProgramAreRefused) {
  // The damage formula of ShieldBash as the source has it. Each row below replaces it, so a change
  // to that formula in Algorithms.xml has to be made here too, and in the other tests that look
  // for the same text.
  const char* const WAS = "0 - caster.AttackDamage * 0.5";
  // The zero is put in different places on purpose: before another operator, behind a sign, and as
  // the result of 2 - 2, so a check on the last operand or on the written digit would not be
  // enough. exp(1000) is beyond the largest double, about 1.8e308, and the root of -1 is no
  // number. The bounds for random lie on either side of the 32-bit range: 10000000000 above
  // 2147483647 and -3000000000 below -2147483648.
  const Fault faults[] = {
      {"a division by zero beside an addition", "Algorithms.xml", WAS, "caster.AttackDamage / 0 + 1", "ShieldBash",
       "formula 'caster.AttackDamage / 0 + 1': it divides by the constant 0"},
      {"a division by zero beside a subtraction", "Algorithms.xml", WAS, "caster.AttackDamage / 0 - 1", "ShieldBash",
       "formula 'caster.AttackDamage / 0 - 1': it divides by the constant 0"},
      {"a division by a negative zero", "Algorithms.xml", WAS, "caster.AttackDamage / -0", "ShieldBash",
       "formula 'caster.AttackDamage / -0': it divides by the constant 0"},
      {"a division by a constant part that is zero", "Algorithms.xml", WAS, "caster.AttackDamage / (2 - 2) * 3",
       "ShieldBash", "formula 'caster.AttackDamage / (2 - 2) * 3': it divides by the constant 0"},
      {"a remainder of a constant zero", "Algorithms.xml", WAS, "caster.AttackDamage % (1 - 1)", "ShieldBash",
       "formula 'caster.AttackDamage % (1 - 1)': it divides by the constant 0"},
      {"a constant part beyond a double", "Algorithms.xml", WAS, "0 - caster.AttackDamage * exp(1000)", "ShieldBash",
       "formula '0 - caster.AttackDamage * exp(1000)': a part made of constants comes to Infinity, no finite number"},
      {"a constant part that is no number", "Algorithms.xml", WAS, "0 - caster.AttackDamage * sqrt(0 - 1)",
       "ShieldBash", "formula '0 - caster.AttackDamage * sqrt(0 - 1)': a part made of constants comes to NaN, no finite "
                     "number"},
      {"a number that is none", "Algorithms.xml", WAS, "0 - caster.AttackDamage * nan", "ShieldBash",
       "formula '0 - caster.AttackDamage * nan': it holds NaN, no finite number"},
      {"a trailing operator", "Algorithms.xml", WAS, "0 - caster.AttackDamage *", "ShieldBash",
       "formula '0 - caster.AttackDamage *': an operator or function lacks an operand: it does not compile to a "
       "complete program"},
      {"a random bound beyond 32 bits", "Algorithms.xml", WAS, "0 - caster.AttackDamage * random(10000000000)",
       "ShieldBash",
       "formula '0 - caster.AttackDamage * random(10000000000)': random's bound 10000000000 lies outside a 32-bit "
       "integer (-2147483648 to 2147483647)"},
      {"a random bound below 32 bits", "Algorithms.xml", WAS, "0 - caster.AttackDamage * random(0 - 3000000000)",
       "ShieldBash",
       "formula '0 - caster.AttackDamage * random(0 - 3000000000)': random's bound -3000000000 lies outside a 32-bit "
       "integer (-2147483648 to 2147483647)"},
  };
  ExpectFaults(std::begin(faults), std::end(faults));
}

// Values that are legal but surely a slip: each warns once, at its line,
// naming the file compiled, and the compile goes on.
TEST(ContentCompiler, EachSlipWarnsAtItsLineAndTheCompileGoesOn) {
  // The warning member holds only what follows the path and the line. Those two depend on the copy
  // and are put in front of it when the lines are compared.
  struct Slip {
    const char* name;
    const char* file;
    const char* was;
    const char* now;
    const char* warning;
  };
  // For the last row, take an attack damage of 58: the formula in the source gives 0 - 58 * 0.5 =
  // -29, a loss of health, and without the leading 0 - it gives 29, which would be added to the
  // target's health. The compiler can tell this from the formula's sign and says so, but the value
  // is legal and the content is still made.
  const Slip slips[] = {
      {"an action run no time", "Algorithms.xml", "<int name=\"RunCount\" value=\"1\"/>",
       "<int name=\"RunCount\" value=\"0\"/>", "Cleave: warning: a RunCount of 0: the action never runs"},
      {"an action run a negative count", "Algorithms.xml", "<int name=\"RunCount\" value=\"1\"/>",
       "<int name=\"RunCount\" value=\"-2\"/>", "Cleave: warning: a RunCount of -2: the action never runs"},
      {"a group of no waves", "maps/MossbankFord.xml", "<int name=\"WavesCountLimit\" value=\"1\"/>",
       "<int name=\"WavesCountLimit\" value=\"0\"/>",
       "MapData: warning: a WavesCountLimit of 0: the group never spawns a wave (a battle waiting for it runs to its "
       "time limit)"},
      {"a projectile of speed 0", "Algorithms.xml", "<float name=\"Velocity\" value=\"14\"/>",
       "<float name=\"Velocity\" value=\"0\"/>", "ArrowFlight: warning: a Velocity of 0: the projectile never arrives"},
      {"a unit of speed 0", "HeroDescriptions.xml", "<folder name=\"SpeedBase\"><float name=\"BaseValue\" value=\"4.0\"/>",
       "<folder name=\"SpeedBase\"><float name=\"BaseValue\" value=\"0\"/>",
       "Warden: warning: a speed of 0: the unit never moves"},
      {"a unit of negative speed", "HeroDescriptions.xml",
       "<folder name=\"SpeedBase\"><float name=\"BaseValue\" value=\"4.0\"/>",
       "<folder name=\"SpeedBase\"><float name=\"BaseValue\" value=\"-1\"/>",
       "Warden: warning: a speed of -1: the unit never moves"},
      {"a damage formula that heals", "Algorithms.xml", "0 - caster.AttackDamage * 0.5", "caster.AttackDamage * 0.5",
       "ShieldBash: warning: formula 'damage' ('caster.AttackDamage * 0.5') comes out above 0 and heals the enemies "
       "the ability strikes (damage is negative)"},
  };
  for (const Slip& slip : slips) {
    SCOPED_TRACE(slip.name);
    const ChangedCopy copy = CopyWithChange("content-slip", slip.file, slip.was, slip.now);
    // Lines count from 1, so a 0 is no place in the file. Stopping here keeps a row whose text is
    // no longer in the source from being compiled unchanged and failing with a misleading count of
    // warnings. The assertion ends the whole test, so the rows after it do not run.
    ASSERT_NE(copy.line, 0);
    Testing::LogCapture quiet;
    const CompiledContent content = ContentCompiler::Compile(copy.temp->Root().string());
    // Unlike a check for an empty list, this one can fail with no warning at all, so the message
    // tests for that before it reads the first element.
    ASSERT_EQ(content.Warnings.size(), 1u) << (content.Warnings.empty() ? "" : content.Warnings[0]);
    EXPECT_EQ(content.Warnings[0], copy.source.string() + ":" + std::to_string(copy.line) + ": " + slip.warning);
  }
}

// "random(max)" is the battle's seeded draw: formulas may use it.
TEST(ContentCompiler, FormulasMayDrawFromTheBattlesRandomGenerator) {
  Testing::TempFolder temp("content-random");
  fs::copy(CLIENT_CONTENT_SOURCE_DIR, temp.Root(), fs::copy_options::recursive);
  const fs::path source = temp.Root() / "Algorithms.xml";
  std::string text = ReadText(source);
  const size_t at = text.find("0 - caster.AttackDamage * 0.5");
  ASSERT_NE(at, std::string::npos);
  // 29 is the length of the text searched for above, and the two have to change together. The new
  // formula keeps its leading 0 -, so it still takes health and does not bring up the warning
  // about damage that heals.
  text.replace(at, 29, "0 - caster.AttackDamage * (40 + random(21)) / 100");
  std::ofstream(source, std::ios::binary | std::ios::trunc) << text;
  Testing::LogCapture log;
  EXPECT_NO_THROW(ContentCompiler::Compile(temp.Root().string()));
  // Stricter than a look at the error lines alone: the compile must log nothing at all, warnings
  // included.
  EXPECT_TRUE(log.Lines().empty());
  // An empty text means no fault. These three each have a 0 near or in a place where a plain
  // search for a zero would go wrong: at the start of 0.5, in a divisor that is not constant
  // because of y, and inside the name slot0.
  EXPECT_EQ(Tools::Content::SourceChecks::FormulaFault("x / 0.5"), "");
  EXPECT_EQ(Tools::Content::SourceChecks::FormulaFault("x / (0 + y)"), "");
  EXPECT_EQ(Tools::Content::SourceChecks::FormulaFault("slot0 / 2"), "");
  EXPECT_EQ(Tools::Content::SourceChecks::FormulaFault("x % 0"), "it divides by the constant 0");
  // Division and multiplication have the same rank and go from left to right, so the divisor is
  // 0.0 alone and the 2 does not belong to it.
  EXPECT_EQ(Tools::Content::SourceChecks::FormulaFault("x / 0.0 * 2"), "it divides by the constant 0");
}


// What the loader refuses is a fault of the source: the file and the database's reason.
TEST(ContentCompiler, AnItemIdTwiceStopsTheCompileWithTheLoadersReason) {
  Testing::TempFolder temp("content-fault");
  fs::copy(CLIENT_CONTENT_SOURCE_DIR, temp.Root(), fs::copy_options::recursive);
  const fs::path source = temp.Root() / "ItemsDb.xml";
  std::string text = ReadText(source);
  // The kind and the id are searched for together, because the id alone could match another
  // record. Changed to 3, the building takes an id that the sample's items already have.
  const std::string was = "<str name=\"Kind\" value=\"CoreBuilding\"/><int name=\"Id\" value=\"4\"/>";
  const size_t at = text.find(was);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, was.size(), "<str name=\"Kind\" value=\"CoreBuilding\"/><int name=\"Id\" value=\"3\"/>");
  std::ofstream(source, std::ios::binary | std::ios::trunc) << text;
  Testing::LogCapture quiet;
  try {
    ContentCompiler::Compile(temp.Root().string());
    ADD_FAILURE() << "compiled";
  } catch (const ContentError& error) {
    const std::string what = error.what();
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the message begins with the file. What comes between the file and the reason is left open.
    EXPECT_EQ(what.rfind(source.string() + ":", 0), 0u) << what;
    EXPECT_NE(what.find("Items holds the key 3 twice"), std::string::npos) << what;
  }
}

// The two cases stand in blocks of their own, so each has its own copy of the sources and the file
// removed for the first is present again for the second.
TEST(ContentCompiler, AMissingSourceOrMapSourceStopsTheCompile) {
  {
    Testing::TempFolder temp("content-fault");
    fs::copy(CLIENT_CONTENT_SOURCE_DIR, temp.Root(), fs::copy_options::recursive);
    fs::remove(temp.Root() / "AiTemplates.xml");
    try {
      ContentCompiler::Compile(temp.Root().string());
      ADD_FAILURE() << "compiled";
    } catch (const ContentError& error) {
      EXPECT_EQ(error.what(), (temp.Root() / "AiTemplates.xml").string() + ":0: file: cannot be read");
    }
  }
  {
    Testing::TempFolder temp("content-fault");
    fs::copy(CLIENT_CONTENT_SOURCE_DIR, temp.Root(), fs::copy_options::recursive);
    fs::remove(temp.Root() / "maps" / "MossbankFord.xml");
    const std::string missions = ReadText(temp.Root() / "MissionsData.xml");
    // When a map's source is gone, the error points at the mission that asks for it, so the line
    // expected is that of the mission's folder in MissionsData.xml.
    const size_t at = missions.find("<folder name=\"MossbankFord\">");
    const int32_t line = 1 + int32_t(std::count(missions.begin(), missions.begin() + std::ptrdiff_t(at), '\n'));
    try {
      ContentCompiler::Compile(temp.Root().string());
      ADD_FAILURE() << "compiled";
    } catch (const ContentError& error) {
      // The reason names both sides: the source the compiler looked for under maps, and the
      // compiled path as the mission writes it. The file name at the end is what the two have in
      // common.
      EXPECT_EQ(error.what(), (temp.Root() / "MissionsData.xml").string() + ":" + std::to_string(line) +
                                  ": MossbankFord: no map source maps/MossbankFord.xml for '" + MAP_PATH + "'");
    }
  }
}

TEST(ContentCompiler, MalformedXmlIsReportedAtItsLine) {
  try {
    Tools::Content::SourceTree::Parse("<folder name=\"a\">\n  <int name=\"x\" value=\"1\">\n</folder>\n", "content/x.xml");
    ADD_FAILURE() << "parsed";
  } catch (const ContentError& error) {
    EXPECT_EQ(error.File(), "content/x.xml");
    EXPECT_EQ(error.Record(), "xml");
    EXPECT_EQ(error.Line(), 3);
  }
}

}  // namespace
