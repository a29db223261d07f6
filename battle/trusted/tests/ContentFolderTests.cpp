// The resources provider over a content folder and the content check: a
// folder written in code (testing/trusted/ContentFolder.h) loads through
// every loader and passes the check without a line; each damaged copy gives
// exactly one error line naming its file and record, and no crash.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "battle/common/abilitydata/AlgorithmDataConstructor.h"
#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "battle/trusted/content/CaughtLog.h"
#include "battle/trusted/content/ContentCheck.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/trusted/ContentFolder.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using namespace Shared::Battle::Trusted::Content;
using Shared::Battle::Trusted::StaticDataFactory;

// Leaves the factories without data after a test that installed some.
class ContentFolderTest : public ::testing::Test {
 protected:
  // The factories hold their data in static state that outlives the fixture, so ids such as 91, 92
  // and 93 from one test would otherwise still be there in the next one run in the same process.
  // Each setter is followed by Instance(), for both factories.
  void TearDown() override {
    StaticDataFactory::SetDataProvider(nullptr);
    StaticDataFactory::Instance();
    ResourceFactory::SetBlobData(ResourceFactory::Bytes());
    ResourceFactory::Instance();
  }

  // The ERROR lines, but for the resources factory's look-up of the glyph
  // abilities, which a content without glyphs does not have.
  std::vector<std::string> Errors(const Testing::LogCapture& log) {
    // Warnings and lower severities are left out. The rfind(prefix, 0) form matches at position 0
    // alone, so it is a starts-with test: an error that merely quotes the glyph text further in is
    // still returned.
    std::vector<std::string> out;
    for (const auto& line : log.Lines()) {
      if (line.Severity == "ERROR" && line.Text.rfind("Can't find ability \"", 0) != 0) out.push_back(line.Text);
    }
    return out;
  }

  // gtest builds a new fixture object for each TEST_F, so each test gets its own folder. Tests
  // that damage several copies make a further TempFolder per case, so that one damage is not added
  // to the next.
  Testing::TempFolder mFolder{"content"};
};

// Each line gets its own line feed, and an empty list gives an empty text. It serves as the
// failure message, so that an unexpected count also shows the lines behind it.
std::string ContentJoined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// --- the provider -------------------------------------------------------------------------------

TEST_F(ContentFolderTest, EveryLoaderReadsTheWrittenFolder) {
  // The folder is written before the log capture starts, so the captured lines come from the
  // provider and the factories, not from the writing.
  ContentFolder content;
  content.Write(mFolder.Root());
  Testing::LogCapture log;
  FolderResourcesProvider provider(mFolder.Root());

  // The loaders are chained here as in a battle: the mission gives the map path, and that path is
  // what LoadMapData gets below. The ASSERT lines guard each pointer before it is followed.
  auto missions = provider.LoadMissionData();
  ASSERT_NE(missions, nullptr);
  const MissionInfo* mission = missions->GetMission(ContentFolder::MISSION_UID);
  ASSERT_NE(mission, nullptr);
  EXPECT_EQ(mission->PathToMapData, ContentFolder::MAP_PATH);

  auto map = provider.LoadMapData(mission->PathToMapData);
  ASSERT_NE(map, nullptr);
  // The size is asserted before the indexing, as SpawnPoints()[1] and Presets[1] would otherwise
  // read past the end. Both indexes count from 0, so this is the second preset of the second spawn
  // point.
  ASSERT_EQ(map->SpawnPoints().size(), 3u);
  ASSERT_EQ(map->SpawnPoints()[1]->Presets.size(), 2u);
  EXPECT_EQ(map->SpawnPoints()[1]->Presets[1]->UnitDescriptionID, ContentFolder::RANGED_CREEP);
  EXPECT_EQ(map->SpawnPoints()[1]->Presets[1]->StrategyType, StrategyType::TemplateStrategy);

  // Unit descriptions go through the static BattleResourcesLoader, which gets the provider as its
  // argument; the other loaders here are called on the provider itself.
  std::unique_ptr<Descriptions> units = BattleResourcesLoader::LoadUnitDescriptions(provider);
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->UnitDescriptions().Count(), 5);
  ASSERT_NE(units->FindUnitDescription(ContentFolder::ARCHER), nullptr);
  EXPECT_EQ(units->FindUnitDescription(ContentFolder::ARCHER)->Name(), "Archer");

  auto templates = provider.LoadAiTemplatesData();
  ASSERT_NE(templates, nullptr);
  EXPECT_EQ(templates->data.size(), 5u);

  auto players = provider.LoadPlayerDataSet();
  ASSERT_NE(players, nullptr);
  // GetHeroes gives pairs of role and hero in a fixed order, which the indexes below rely on:
  // entry 0 is checked for its role, entry 1 for its hero.
  const auto heroes = players->GetHeroes();
  ASSERT_EQ(heroes.size(), 2u);
  EXPECT_EQ(heroes[0].first, PlayerRole(1, 0));
  EXPECT_EQ(heroes[1].second->HeroId(), ContentFolder::ARCHER);

  // ReloadBlobs puts both blobs into the static factories, so the two Instance() reads have to
  // come after it. The ids 91 to 93 come from the algorithms factory, the name "shot" of ability
  // 92 from the resources factory.
  EXPECT_TRUE(provider.ReloadBlobs());
  StaticDataFactory& algorithms = StaticDataFactory::Instance();
  EXPECT_EQ(algorithms.AbilityIds(), (std::vector<int32_t>{91, 92, 93}));
  EXPECT_EQ(ResourceFactory::Instance().GetAbilityName(92), "shot");
  EXPECT_TRUE(Errors(log).empty()) << ContentJoined(Errors(log));
}

// Nothing is written to the folder, so each load meets a missing file. The answers differ by
// loader: missions and unit descriptions come back as empty objects, the map, the templates and
// the players as null, and ReloadBlobs as false. Callers have to test for the right one.
TEST_F(ContentFolderTest, MissingFilesGiveTheLoadersTexts) {
  Testing::LogCapture log;
  FolderResourcesProvider provider(mFolder.Root());
  auto missions = provider.LoadMissionData();
  ASSERT_NE(missions, nullptr);
  EXPECT_TRUE(missions->GetAllMissions().empty());
  EXPECT_EQ(provider.LoadMapData("Maps/None.xml"), nullptr);
  auto units = provider.LoadUnitsDescriptions(Descriptions::HERO_DESCRIPTIONS_PATH);
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->UnitDescriptions().Count(), 0);
  EXPECT_EQ(provider.LoadAiTemplatesData(), nullptr);
  EXPECT_EQ(provider.LoadPlayerDataSet(), nullptr);
  EXPECT_FALSE(provider.ReloadBlobs());
  // The comparison is exact in text and order, so the list follows the order of the calls above.
  // Six calls give seven lines: ReloadBlobs reports both blobs, which shows that a missing
  // algorithms file does not keep it from trying the resources file.
  EXPECT_EQ(Errors(log),
            (std::vector<std::string>{
                "MissionsData is null!",
                "BattleCore.InitData: mapDataFiles is null by path Maps/None.xml",
                "LoadDescriptions: text asset is null, "
                "Assets/LogicResources/Runtime/Logic/Blobs/Descriptions/Units/HeroDescriptions.bytes",
                "Ai templates data is null!",
                "'PlayerDataSet' from 'Assets/LogicResources/Runtime/Data/PlayerDataSet.bytes' is null!",
                "'algorithms.bytes' from 'Assets/LogicResources/Runtime/Logic/Blobs/algorithms.bytes' is null!",
                "'resources.bytes' from 'Assets/LogicResources/Runtime/Logic/Blobs/resources.bytes' is null!",
            }));
}

TEST_F(ContentFolderTest, PathsThatLeaveTheFolderAreRefused) {
  // Both folders hold a real Map.xml, so a refused path such as the one through the link is
  // refused for where it leads and not because there is no file at its end.
  mFolder.WriteText("inside/Map.xml", "<MapData/>");
  Testing::TempFolder outside("outside");
  outside.WriteText("Map.xml", "<MapData/>");
  std::error_code error;
  // The error_code overload reports a failure instead of throwing, and the assertion after it
  // stops the test, since the case with the link means nothing without the link.
  std::filesystem::create_directory_symlink(outside.Root(), mFolder.Root() / "link", error);
  ASSERT_FALSE(error) << error.message();
  FolderResourcesProvider provider(mFolder.Root());
  struct Case {
    std::string path;
    bool inside;
  };
  // A backslash counts as a separator and "." segments are ignored. A ".." segment is refused even
  // where the path would end inside: "inside/../inside/Map.xml" names an existing file and is
  // still turned down. Absolute paths are refused as well, and so is the empty path.
  const Case cases[] = {
      {"inside/Map.xml", true},
      {"inside\\Map.xml", true},
      {"./inside/./Map.xml", true},
      {"inside/../inside/Map.xml", false},
      {"../outside/Map.xml", false},
      {"..", false},
      {outside.Path("Map.xml"), false},
      {"/etc/passwd", false},
      {"link/Map.xml", false},
      {"", false},
  };
  for (const Case& c : cases) {
    std::string refused;
    // Resolve fills exactly one of its two results: a path when it accepts, a reason in refused
    // when it does not. Both are compared with c.inside, so a refusal without a reason fails as
    // well.
    const auto resolved = provider.Resolve(c.path, refused);
    EXPECT_EQ(resolved.has_value(), c.inside) << c.path << ": " << refused;
    EXPECT_EQ(refused.empty(), c.inside) << c.path;
    // The capture lives for one case, so the count below is this path's alone. The same path goes
    // through a loader here to show that LoadMapData obeys Resolve: a refusal gives null and one
    // ERROR line.
    Testing::LogCapture log;
    auto map = provider.LoadMapData(c.path);
    EXPECT_EQ(map != nullptr, c.inside) << c.path;
    const auto errors = Errors(log);
    EXPECT_EQ(errors.size(), c.inside ? 0u : 1u) << c.path << "\n" << ContentJoined(errors);
  }
}

// CaughtLog objects nest. While one lives, the errors go into its own text, joined by "; ", and
// warnings are swallowed. The capture is opened first and outlives them, so a line that slips past
// them would show up in it.
TEST_F(ContentFolderTest, CaughtLogKeepsTheThreadsErrorsAndDropsTheRest) {
  Testing::LogCapture log;
  {
    CaughtLog outer;
    Shared::Log::e("first {0}", 1);
    {
      // The inner object takes the error for itself, and its end hands catching back to the outer
      // one. That is why the outer text reads "first 1; second" without the quoted line between.
      CaughtLog inner;
      Shared::Log::e("inner \"quoted\"");
      EXPECT_EQ(inner.Text(), "inner \"quoted\"");
    }
    Shared::Log::w("a warning");
    Shared::Log::e("second");
    EXPECT_EQ(outer.Text(), "first 1; second");
  }
  Shared::Log::e("after");
  // Texts() is read without the ERROR filter, so the swallowed warning would be seen here too.
  // Only the line logged after the outer object ended is left.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"after"}));
}

// --- the check ------------------------------------------------------------------------------------

TEST_F(ContentFolderTest, TheWrittenFolderPassesTheCheck) {
  ContentFolder content;
  content.Write(mFolder.Root());
  Testing::LogCapture log;
  FolderResourcesProvider provider(mFolder.Root());
  // Run reads the folder through the provider and also installs the blobs, as the ids read at the
  // end show. Its result is compared with the log as well: a pass must leave no ERROR line behind.
  const ContentCheckResult result = ContentCheck::Run(provider);
  EXPECT_TRUE(result.Ok()) << ContentJoined(result.Errors);
  EXPECT_EQ(result.ExitCode(), 0);
  EXPECT_TRUE(Errors(log).empty()) << ContentJoined(Errors(log));
  // The blobs stay installed for the battle.
  EXPECT_EQ(StaticDataFactory::Instance().AbilityIds(), (std::vector<int32_t>{91, 92, 93}));
}

// The header of a blob file with the first record's length set past the data.
std::vector<uint8_t> ContentRecordLengthPastTheData(std::vector<uint8_t> bytes) {
  // The header is read, changed and written back over itself, so the bytes behind it stay as they
  // were and only the stated length is wrong. An empty vector is returned if the header cannot be
  // read, has no record or does not come back at the same length.
  Serializer::BlobDataDesc header;
  Serializer::DataReader reader(Serializer::TrivialFactory::Instance(), nullptr);
  reader.Reader.Reset(bytes, 0, -1);
  if (!header.Serialize(reader) || !header.DataDesc || header.DataDesc->empty()) return {};
  // After the header is read, the reader's position is the header's end, which is the length the
  // rewritten header has to match.
  const int32_t end = reader.Reader.BufferPos();
  auto& first = header.DataDesc->front();
  if (!first.refDataPos || first.refDataPos->empty()) return {};
  // 0x3FFFFFFF is 1073741823: still positive in a signed 32-bit field, yet far larger than the
  // data a test folder holds.
  first.refDataPos->front().size = 0x3FFFFFFF;
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  header.Serialize(writer);
  std::vector<uint8_t> written = writer.ToArray();
  // The copy below overwrites in place. A header of another length would leave old header bytes
  // behind or run into the first record, and the file would then be damaged in a second way.
  if (int32_t(written.size()) != end) return {};
  std::copy(written.begin(), written.end(), bytes.begin());
  return bytes;
}

// A row of the damage table. Its two hooks run at different times, records before the folder is
// written and files after it. An empty line means that the change is allowed and the check must
// still pass.
struct ContentDamage {
  const char* name;
  // Changes the records before they are written.
  std::function<void(ContentFolder&)> records;
  // Changes the written folder.
  std::function<void(const Testing::TempFolder&)> files;
  // The start of the one error line: file and record.
  std::string line;
};

// The first half is kept, rounded down: 41 bytes become 20. The file stays in place under its
// name, so what the check meets is broken content and not a missing file.
void ContentCut(const Testing::TempFolder& folder, const std::string& file) {
  std::vector<uint8_t> bytes = Testing::TempFolder::Read(folder.Path(file));
  bytes.resize(bytes.size() / 2);
  folder.Write(file, bytes);
}

// std::filesystem::remove returns false for a path that does not exist and does not throw, so this
// can also be used to make certain that a file is absent.
void ContentRemove(const Testing::TempFolder& folder, const std::string& file) {
  std::filesystem::remove(folder.Path(file));
}

std::vector<ContentDamage> ContentDamages() {
  const std::string algorithms = ContentPaths::ALGORITHMS;
  const std::string resources = ContentPaths::RESOURCES;
  const std::string units = ContentPaths::HERO_DESCRIPTIONS;
  const std::string missions = ContentPaths::MISSIONS;
  const std::string templates = ContentPaths::AI_TEMPLATES;
  const std::string players = ContentPaths::PLAYER_DATA_SET;
  const std::string map = ContentFolder::MAP_PATH;
  // Both hooks are called for each row without a test. An empty std::function would throw when
  // called, so a row that needs only one hook passes one of these for the other.
  auto none = [](ContentFolder&) {};
  auto untouched = [](const Testing::TempFolder&) {};
  std::vector<ContentDamage> table;
  struct File {
    std::string path;
    std::string record;
  };
  // Each file is paired with the record name that the check prints for it when the file is
  // missing. The names are compared as text, so they have to keep their spelling, "Algorythms"
  // included.
  const File files[] = {{algorithms, "AlgorythmsDataDesc"},        {resources, "ResourcesDataDesc"},
                        {units, "UnitDescriptionsContainer"},      {missions, "MissionsDataContainer"},
                        {map, "MapData"},                          {templates, "AiTemplateDescContainer"},
                        {players, "PlayerDataSet"}};
  for (const File& f : files) {
    // The seven files give fourteen rows. The lambdas capture f by value because the table
    // outlives this loop. A cut row fixes only the file in its line, as the reason depends on
    // where the cut falls.
    table.push_back({"cut in half", none, [f](const Testing::TempFolder& d) { ContentCut(d, f.path); }, f.path + ": "});
    table.push_back({"missing", none, [f](const Testing::TempFolder& d) { ContentRemove(d, f.path); },
                     f.path + ": " + f.record + ": the file is missing"});
  }
  // Only the two blobs go through the header helper. The expected start ends in ": re", so these
  // rows fix the file and the first two letters of what follows, and leave the rest of the text
  // open.
  for (const std::string& blob : {algorithms, resources}) {
    table.push_back({"a record's length past the data", none,
                     [blob](const Testing::TempFolder& d) {
                       d.Write(blob, ContentRecordLengthPastTheData(Testing::TempFolder::Read(d.Path(blob))));
                     },
                     blob + ": re"});
  }
  table.push_back({"the player entries' count past the data", none,
                   [players](const Testing::TempFolder& d) {
                     std::vector<uint8_t> bytes = Testing::TempFolder::Read(d.Path(players));
                     // Four bytes of 0x7F read as one 32-bit number give 0x7F7F7F7F, which is
                     // 2139062143 in either byte order and still positive when signed. No file of
                     // this size can hold that many entries.
                     for (size_t i = 0; i < 4 && i < bytes.size(); ++i) bytes[i] = 0x7F;
                     d.Write(players, bytes);
                   },
                   players + ": PlayerDataSet: "});
  // Ability 555 is not among the 91, 92 and 93 that the folder holds. The line has to lead to the
  // exact place: the unit with its name, then the slot and the item, both counted from 0.
  table.push_back({"a slot naming an unknown ability",
                   [](ContentFolder& c) { c.Unit(ContentFolder::CREEP)->Abilities->Slots[0]->SlotItems[0]->AbilityId = 555; },
                   untouched, units + ": unit 8 'Creep' slot 0 item 0: ability 555 is in neither"});
  // The opposite direction is allowed: ability 94 exists and no unit names it. The empty line
  // makes the test expect a pass.
  table.push_back({"an ability no unit uses",
                   [](ContentFolder& c) { c.Abilities.push_back({94, "extra", "0 - 1"}); },
                   untouched, ""});
  // SpawnPoint takes the number that the line prints, so 2 is the point 'Creeps', while presets
  // are counted from 0 and preset 1 is the second.
  table.push_back({"a preset naming no unit description",
                   [](ContentFolder& c) { c.SpawnPoint(2)->Presets[1]->UnitDescriptionID = 77; }, untouched,
                   map + ": spawn point 2 'Creeps' preset 1: unit description 77 is not in HeroDescriptions.bytes"});
  // Hero 1 is the second in the list, again counted from 0. The role's text is built with
  // ToString() so that the expected line follows its format.
  table.push_back({"a player's hero naming no unit description",
                   [](ContentFolder& c) { c.Players.GetPlayerRoleHeroes(PlayerRole(1, 0))->Heroes()[1]->SetHeroId(66); },
                   untouched,
                   players + ": player " + PlayerRole(1, 0).ToString() +
                       " hero 1: unit description 66 is not in HeroDescriptions.bytes"});
  // This preset keeps its unit and loses only its template, so the check has to look at the two
  // references separately.
  table.push_back({"a template id without template",
                   [](ContentFolder& c) { c.SpawnPoint(3)->Presets[0]->StrategyTemplateId = 42; }, untouched,
                   map + ": spawn point 3 'Boss' preset 0: template 42 is not in AiTemplates.bytes"});
  // This row and the next two give a mission a path that must be refused, each for its own reason:
  // it climbs out, it is absolute, or it leads out through a link. The line names the missions
  // file, which holds the path, and not the map.
  table.push_back({"a map path climbing out", [](ContentFolder& c) { c.Mission().PathToMapData = "../Map.xml"; },
                   untouched, missions + ": mission 'sample': PathToMapData: the path \"../Map.xml\" climbs out"});
  table.push_back({"an absolute map path", [](ContentFolder& c) { c.Mission().PathToMapData = "/tmp/Map.xml"; },
                   untouched, missions + ": mission 'sample': PathToMapData: the path \"/tmp/Map.xml\" is absolute"});
  table.push_back({"a map path through a link out of the folder",
                   [](ContentFolder& c) { c.Mission().PathToMapData = "link/tmp/Sample.xml"; },
                   [](const Testing::TempFolder& d) {
                     // The name has to be free before the link can be made, and remove_all does
                     // not mind if nothing is there. With the link pointing at "/", the path
                     // link/tmp/Sample.xml means /tmp/Sample.xml, though its text has neither ".."
                     // nor a leading slash.
                     std::filesystem::remove_all(d.Path("link"));
                     std::filesystem::create_directory_symlink("/", d.Path("link"));
                   },
                   missions + ": mission 'sample': PathToMapData: the path \"link/tmp/Sample.xml\" leads out"});
  table.push_back({"a map path through a link that stays inside",
                   [](ContentFolder& c) { c.Mission().PathToMapData = "inside/Maps/Sample.xml"; },
                   [](const Testing::TempFolder& d) {
                     // The rename needs a folder "inside" to exist, and it does because the
                     // content is written with its map at the mission's path. The link's target
                     // "real" is relative, so it is resolved beside the link and stays in the
                     // folder.
                     std::filesystem::rename(d.Path("inside"), d.Path("real"));
                     std::filesystem::create_directory_symlink("real", d.Path("inside"));
                   },
                   ""});
  // The path itself is allowed here, so the line names the map file and no longer the missions
  // file. The removal after the write makes certain that nothing lies at that path.
  table.push_back({"a map path to no file",
                   [](ContentFolder& c) { c.Mission().PathToMapData = "Assets/LogicResources/Runtime/Maps/None.xml"; },
                   [](const Testing::TempFolder& d) { ContentRemove(d, "Assets/LogicResources/Runtime/Maps/None.xml"); },
                   "Assets/LogicResources/Runtime/Maps/None.xml: MapData: the file is missing"});
  // Abilities[1] is ability 92 'shot', the second of the three. The flag is set before the write,
  // so the broken formula is stored in the algorithms file, and the line names ability, function
  // and formula text.
  table.push_back({"a stored formula that does not load", [](ContentFolder& c) { c.Abilities[1].BrokenFormula = true; },
                   untouched, algorithms + ": ability 92 'shot' function 0 '0 - 8': the stored formula does not load"});
  return table;
}

TEST_F(ContentFolderTest, EachDamageGivesOneLineNamingFileAndRecord) {
  // The order of the steps matters: the records change first, then the folder is written, then the
  // files on disk change, and only then do the capture and the provider start. A new folder and
  // new content for each row keep the damages apart.
  for (const ContentDamage& damage : ContentDamages()) {
    SCOPED_TRACE(damage.name + std::string(": ") + damage.line);
    Testing::TempFolder folder("content-damaged");
    ContentFolder content;
    damage.records(content);
    content.Write(folder.Root());
    damage.files(folder);
    Testing::LogCapture log;
    FolderResourcesProvider provider(folder.Root());
    const ContentCheckResult result = ContentCheck::Run(provider);
    if (damage.line.empty()) {
      // Not a fault: an ability the units do not use, a link inside.
      EXPECT_TRUE(result.Ok()) << ContentJoined(result.Errors);
      continue;
    }
    // Exactly one line is needed, both because Errors[0] is read next and because a single damage
    // must not set off follow-up errors. A failed ASSERT leaves the whole test, so the rows after
    // it do not run.
    ASSERT_EQ(result.Errors.size(), 1u) << ContentJoined(result.Errors);
    EXPECT_EQ(result.Errors[0].rfind(damage.line, 0), 0u) << result.Errors[0];
    EXPECT_EQ(result.ExitCode(), ContentCheckResult::BAD_CONTENT_EXIT_CODE);
    // The same line is the one ERROR line of the log.
    EXPECT_EQ(Errors(log), result.Errors);
  }
}

// The check does not stop at the first missing file but reports each in its own fixed order, which
// the list has to follow. There is no line for a map, since a map's path is known only from the
// missions file, and none for an absent checksum list.
TEST_F(ContentFolderTest, AnEmptyFolderGivesALinePerMissingFile) {
  Testing::LogCapture log;
  FolderResourcesProvider provider(mFolder.Root());
  const ContentCheckResult result = ContentCheck::Run(provider);
  EXPECT_EQ(result.Errors,
            (std::vector<std::string>{
                std::string(ContentPaths::ALGORITHMS) + ": AlgorythmsDataDesc: the file is missing",
                std::string(ContentPaths::RESOURCES) + ": ResourcesDataDesc: the file is missing",
                std::string(ContentPaths::HERO_DESCRIPTIONS) + ": UnitDescriptionsContainer: the file is missing",
                std::string(ContentPaths::AI_TEMPLATES) + ": AiTemplateDescContainer: the file is missing",
                std::string(ContentPaths::MISSIONS) + ": MissionsDataContainer: the file is missing",
                std::string(ContentPaths::PLAYER_DATA_SET) + ": PlayerDataSet: the file is missing",
            }));
}

// --- the compiled sample content ----------------------------------------------------------------

// The files of a folder, relative to it, in name order.
std::vector<std::string> ContentFilesOf(const std::filesystem::path& root) {
  // Directory iteration has no set order, so the names are sorted to make runs comparable.
  // generic_string() gives forward slashes, as in the path constants. The dot test looks at the
  // file's own name, so a file inside a folder whose name starts with a dot still counts.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.front() != '.' && name != ContentPaths::CHECKSUMS) {
      files.push_back(std::filesystem::relative(entry.path(), root).generic_string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The macro is supplied by the build and names the folder of the compiled content. The tests only
// read from it; each damage below is done to a copy, because the other tests share this folder.
const std::filesystem::path COMPILED_CONTENT = CLIENT_CONTENT_DIR;

TEST_F(ContentFolderTest, TheCompiledSampleContentLoadsAndPassesTheCheck) {
  ASSERT_TRUE(std::filesystem::is_directory(COMPILED_CONTENT)) << COMPILED_CONTENT << " (the content_data target makes it)";
  Testing::LogCapture log;
  FolderResourcesProvider provider(COMPILED_CONTENT);
  // The check runs first and then each loader is called directly, all under the same capture, so
  // an error from either would show in the last assertion.
  const ContentCheckResult result = ContentCheck::Run(provider);
  EXPECT_TRUE(result.Ok()) << ContentJoined(result.Errors);

  auto missions = provider.LoadMissionData();
  ASSERT_NE(missions, nullptr);
  EXPECT_FALSE(missions->GetAllMissions().empty());
  // Each mission's map has to load, not just the first one's, and the uid in the message tells
  // which one did not.
  for (const auto& [uid, mission] : missions->GetAllMissions()) {
    EXPECT_NE(provider.LoadMapData(mission->PathToMapData), nullptr) << uid;
  }
  EXPECT_GT(BattleResourcesLoader::LoadUnitDescriptions(provider)->UnitDescriptions().Count(), 0);
  auto templates = provider.LoadAiTemplatesData();
  ASSERT_NE(templates, nullptr);
  // Templates, like units, heroes and abilities, are only required to be there and not counted, so
  // the sample content can grow without a change to this test.
  EXPECT_FALSE(templates->data.empty());
  auto players = provider.LoadPlayerDataSet();
  ASSERT_NE(players, nullptr);
  EXPECT_FALSE(players->GetHeroes().empty());
  EXPECT_TRUE(provider.ReloadBlobs());
  EXPECT_FALSE(StaticDataFactory::Instance().AbilityIds().empty());
  EXPECT_TRUE(Errors(log).empty()) << ContentJoined(Errors(log));
}

TEST_F(ContentFolderTest, EachFileOfTheCompiledContentCutOrMissingGivesOneLine) {
  // The meta databases, the view's templates, art and sounds, the windows'
  // language sources and the interface's sprite atlas compiled beside the
  // battle's files are their layers' to read and check; the battle's check
  // covers the other eight (two maps: the sample mission's and the arena's).
  const std::set<std::string> meta = {
      "Assets/LogicResources/Runtime/Data/ItemsDb.bytes", "Assets/LogicResources/Runtime/Data/MailMessagesDb.bytes",
      "Assets/LogicResources/Runtime/Data/PricesDb.bytes", "Assets/LogicResources/Runtime/Data/StoreDb.bytes",
      "Assets/View/SceneTemplates.bytes", "Assets/View/Art.bytes", "Assets/Audio/Sounds.bytes",
      "Localization/de.json", "Localization/en.json", "UI/Sprites.atlas.png", "UI/Sprites.atlas.json"};
  std::vector<std::string> files;
  for (const std::string& file : ContentFilesOf(COMPILED_CONTENT)) {
    // A compiled file that is not named in the set above counts as the battle's. Adding a new kind
    // of file to the content therefore makes nine here and stops the test until the file is listed
    // or covered. The eight are the six fixed files and two maps.
    if (!meta.count(file)) files.push_back(file);
  }
  ASSERT_EQ(files.size(), 8u) << ContentJoined(files);
  for (const std::string& file : files) {
    // Eight files in two states make sixteen runs, each on its own fresh copy.
    for (bool cut : {true, false}) {
      SCOPED_TRACE(file + (cut ? " cut in half" : " missing"));
      Testing::TempFolder copy("content-compiled");
      // Without the recursive option only the files directly in the top folder would be copied,
      // and the data lies in subfolders. The checksum list is copied along with the rest.
      std::filesystem::copy(COMPILED_CONTENT, copy.Root(), std::filesystem::copy_options::recursive);
      if (cut) {
        ContentCut(copy, file);
      } else {
        ContentRemove(copy, file);
      }
      Testing::LogCapture log;
      FolderResourcesProvider provider(copy.Root());
      const ContentCheckResult result = ContentCheck::Run(provider);
      ASSERT_EQ(result.Errors.size(), 1u) << ContentJoined(result.Errors);
      // Only the path and the ": " after it are fixed, since the record name and the reason differ
      // from file to file. For a removed file the reason is known and is looked for separately.
      EXPECT_EQ(result.Errors[0].rfind(file + ": ", 0), 0u) << result.Errors[0];
      if (!cut) {
        EXPECT_NE(result.Errors[0].find(": the file is missing"), std::string::npos) << result.Errors[0];
      }
      EXPECT_EQ(Errors(log), result.Errors);
    }
  }
}

// The compiled folder's checksum list: a file changed after the compile (16
// bytes garbled) or emptied is refused with one line naming it, instead of
// loading and playing another battle; a list that does not read is one
// line naming the list.
TEST_F(ContentFolderTest, CompiledFilesAreCheckedAgainstTheirChecksums) {
  // The cases below need the list. A folder without one is still accepted, so the garbled files
  // would then be judged by their content alone.
  ASSERT_TRUE(std::filesystem::exists(COMPILED_CONTENT / ContentPaths::CHECKSUMS));
  struct Case {
    const char* name;
    std::string file;
    std::string expected;
  };
  // The case's name also steers the test: a name that starts with "empty" clears the file, the
  // checksum list itself is cut, and the rest are garbled. Renaming a case can change what it
  // does.
  const std::vector<Case> cases = {
      {"garbled blob", ContentPaths::ALGORITHMS, std::string(ContentPaths::ALGORITHMS) + ": "},
      {"garbled descriptions", ContentPaths::HERO_DESCRIPTIONS, std::string(ContentPaths::HERO_DESCRIPTIONS) + ": "},
      {"empty missions", ContentPaths::MISSIONS, std::string(ContentPaths::MISSIONS) + ": "},
      {"cut list", ContentPaths::CHECKSUMS, std::string(ContentPaths::CHECKSUMS) + ": line "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Testing::TempFolder copy("content-sums");
    std::filesystem::copy(COMPILED_CONTENT, copy.Root(), std::filesystem::copy_options::recursive);
    const std::filesystem::path path = copy.Root() / c.file;
    std::vector<uint8_t> bytes = Testing::ReadFile(path);
    // More than 40 bytes leave room for each damage. At 41 bytes the garbling covers bytes 20 to
    // 35, inside the file, and cutting the list to 20 bytes really shortens it.
    ASSERT_GT(bytes.size(), 40u);
    if (std::string(c.name).rfind("empty", 0) == 0) {
      bytes.clear();
    } else if (c.file == ContentPaths::CHECKSUMS) {
      // Only the list is shortened; the files it names are untouched. One line in all is expected,
      // so a list that does not read must not bring a further line for each file.
      bytes.resize(20);
    } else {
      // Inverting all bits changes a byte whatever its value, 0x0F becoming 0xF0, so no byte can
      // stay the same by chance. The length does not change, so a comparison of sizes would not
      // notice it. The cast is needed because ~ works on int.
      for (size_t i = 0; i < 16; ++i) bytes[bytes.size() / 2 + i] = uint8_t(~bytes[bytes.size() / 2 + i]);
    }
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the provider opens the file. The trunc flag keeps the old tail from surviving behind shorter
    // content.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                   std::streamsize(bytes.size()));
    Testing::LogCapture log;
    FolderResourcesProvider provider(copy.Root());
    const ContentCheckResult result = ContentCheck::Run(provider);
    ASSERT_EQ(result.Errors.size(), 1u) << ContentJoined(result.Errors);
    EXPECT_EQ(result.Errors[0].rfind(c.expected, 0), 0u) << result.Errors[0];
    if (std::string(c.name).rfind("empty", 0) == 0) {
      EXPECT_NE(result.Errors[0].find("the file is empty (0 bytes)"), std::string::npos) << result.Errors[0];
    } else if (c.file != ContentPaths::CHECKSUMS) {
      EXPECT_NE(result.Errors[0].find("the file is damaged"), std::string::npos) << result.Errors[0];
    }
  }
}

// Records of the compiled content changed through their own readers and
// writers: each change is one line naming its file and record.
TEST_F(ContentFolderTest, BrokenReferencesInTheCompiledContentGiveOneLineEach) {
  using Testing::TempFolder;
  // This provider reads the untouched content only to learn the first mission's uid and map path,
  // which the expected lines below are built from. The strings are copied out of the loaded
  // records.
  FolderResourcesProvider compiled(COMPILED_CONTENT);
  auto missions = compiled.TryLoadMissionData();
  ASSERT_FALSE(missions.Fault.Failed()) << missions.Fault.Reason;
  ASSERT_NE(missions.Value->DifficultiesList(), nullptr);
  // The first mission of the first chapter of the first difficulty. The case with the changed map
  // path edits the record at the same place, so that the uid in its expected line fits.
  const MissionInfo* first = missions.Value->DifficultiesList()->front()->ChaptersInfoList.front()->MissionsInfo.front().get();
  const std::string uid = first->Uid;
  const std::string mapPath = first->PathToMapData;
  const std::string missionsPath = ContentPaths::MISSIONS;
  const std::string unitsPath = ContentPaths::HERO_DESCRIPTIONS;

  // Changes one preset and returns at once, as a second change would give a second line. ASSERT
  // and FAIL leave only this lambda and not the test, which then fails on the number of lines
  // because the copy is still whole.
  auto editMap = [mapPath](const TempFolder& d, const std::function<void(UnitPreset&)>& change) {
    auto map = ContentFolder::MapFromText(TempFolder::Read(d.Path(mapPath)));
    ASSERT_NE(map, nullptr);
    for (auto& point : *map->mSpawnPoints) {
      for (auto& preset : point->Presets) {
        // Both edits look for a preset on the template strategy, so that a changed template id
        // lands on a preset that uses a template.
        if (preset->StrategyType == StrategyType::TemplateStrategy) {
          change(*preset);
          d.Write(mapPath, ContentFolder::MapText(*map));
          return;
        }
      }
    }
    FAIL() << "no preset on the template strategy in " << mapPath;
  };
  struct Case {
    const char* name;
    std::function<void(const TempFolder&)> change;
    std::string line;
  };
  const Case cases[] = {
      {"a preset naming no unit description",
       [&](const TempFolder& d) { editMap(d, [](UnitPreset& p) { p.UnitDescriptionID = 32000; }); },
       mapPath + ": spawn point "},
      {"a template id without template",
       [&](const TempFolder& d) { editMap(d, [](UnitPreset& p) { p.StrategyTemplateId = 999999; }); },
       mapPath + ": spawn point "},
      {"a map path leaving the folder",
       [&](const TempFolder& d) {
         // The record is read with its own reader and written with its own writer, so the file
         // stays well formed and the path is the only thing wrong with it.
         auto container = ContentFolder::FromBlob<MissionsDataContainer>(TempFolder::Read(d.Path(missionsPath)));
         ASSERT_NE(container, nullptr);
         container->Difficulties.front()->ChaptersInfoList.front()->MissionsInfo.front()->PathToMapData =
             "../../" + mapPath;
         d.Write(missionsPath, ContentFolder::BlobBytes(container));
       },
       missionsPath + ": mission '" + uid + "': PathToMapData: "},
      {"a slot naming an ability no data has",
       [&](const TempFolder& d) {
         auto container = ContentFolder::FromBlob<UnitDescriptionsContainer>(TempFolder::Read(d.Path(unitsPath)));
         ASSERT_NE(container, nullptr);
         for (auto& unit : container->Units) {
           // The conditions go from the outside in, as a unit may have no abilities, no slots or
           // an empty slot, and each test makes the next one valid. Only slot 0 is looked at, so a
           // unit whose first slot is empty is passed over.
           if (unit->Abilities && !unit->Abilities->Slots.empty() && !unit->Abilities->Slots[0]->SlotItems.empty()) {
             unit->Abilities->Slots[0]->SlotItems[0]->AbilityId = 999999;
             d.Write(unitsPath, ContentFolder::BlobBytes(container));
             return;
           }
         }
         FAIL() << "no unit with a slot";
       },
       unitsPath + ": unit "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder copy("content-compiled");
    std::filesystem::copy(COMPILED_CONTENT, copy.Root(), std::filesystem::copy_options::recursive);
    // Records changed on purpose: the compile's checksums no longer hold.
    std::filesystem::remove(copy.Root() / ContentPaths::CHECKSUMS);
    // The change runs before the capture and the provider are made, so the log holds the check's
    // lines only.
    c.change(copy);
    Testing::LogCapture log;
    FolderResourcesProvider provider(copy.Root());
    const ContentCheckResult result = ContentCheck::Run(provider);
    ASSERT_EQ(result.Errors.size(), 1u) << ContentJoined(result.Errors);
    // The expected starts stop at "spawn point " or "unit ", because which point or unit was
    // changed depends on the sample data.
    EXPECT_EQ(result.Errors[0].rfind(c.line, 0), 0u) << result.Errors[0];
  }
}

}  // namespace
