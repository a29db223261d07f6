/*
 * Builds a small set of game content in memory (abilities, units, a mission, a map, AI templates
 * and a player) and turns it into the files of a content folder. The constructor fills the parts,
 * and callers may change them through the references and pointers handed out. Files then
 * serializes the current state of each part, and Write puts the results on disk. The parts are
 * tied by ids and paths that must agree: unit slots name ability rows, presets name units and AI
 * templates, and the mission names the map's path.
 */
#include "testing/trusted/ContentFolder.h"

#include <fstream>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/CompiledFunctionData.h"
#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "core/bytes/ByteArray.h"
#include "core/storage/CStorageSerializer.h"
#include "formula/compiler/Compiler.h"
#include "formula/serialization/Serialization.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"
#include "testing/battle/AbilityDataRig.h"
#include "testing/battle/TestWorld.h"
#include "testing/trusted/AiBattle.h"
#include "testing/trusted/AlgorithmRig.h"

namespace Testing::Trusted {

using namespace Shared::Battle::Common;
using Shared::Battle::Trusted::Content::ContentPaths;
using Shared::DeltaTime;
using Testing::AbilityData::Rune;

namespace {

// Compiles the text with `caster` and `target` as known names, so both must be registered before
// Build. Text that does not compile gives an empty record, holding neither the text nor bytes,
// instead of an error.
std::unique_ptr<CompiledFunctionData> ContentFormula(const std::string& text, bool broken) {
  Shared::Battle::Trusted::UnitType::EnsureRegistered();
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterType(Shared::Battle::Trusted::UnitType::Instance);
  for (const char* name : {"caster", "target"}) compiler->RegisterConstant(name);
  auto built = compiler->Build(text);
  if (!built) return std::make_unique<CompiledFunctionData>();
  Shared::ByteArray* bytes = Quill::Serialization::BaseFactory::Instance().ExprSerialize(built.get());
  if (broken && bytes != nullptr) {
    // The first half: the tokens end before their count.
    std::vector<uint8_t> cut(bytes->Data().begin(), bytes->Data().begin() + bytes->Length());
    // The bytes are copied out before this reference is given up, as the array may end with it. An
    // odd length rounds down: 41 bytes leave 20.
    bytes->Release();
    cut.resize(cut.size() / 2);
    bytes = Shared::ByteArray::AssumeControl(std::move(cut));
  }
  // A broken formula still carries its full text; only the serialized bytes are cut.
  return std::make_unique<CompiledFunctionData>(text, bytes);
}

// The unit gets one active slot holding one ability. `ability` has to be the id of a row in
// Abilities, since the algorithm and resource records are written from those rows alone.
std::unique_ptr<UnitDescriptionData> ContentUnit(int16_t id, UnitClassType type, const char* name, int32_t health,
                                                 float speed, int32_t ability) {
  auto unit = Testing::Battle::Description(id, type);
  unit->Name = name;
  unit->Health = std::make_unique<IntGrowParameter>(health, 0, 0);
  unit->SpeedBase = std::make_unique<FloatGrowParameter>(speed, 0.0f, 0.0f);
  auto slot = std::make_unique<AbilitySlotData>();
  slot->SlotType = AbilitySlotType::Active;
  slot->SlotTypeId = 0;
  slot->SlotItems.push_back(std::make_unique<AbilitySlotItemData>(ability, "", DeltaTime(), ""));
  unit->Abilities = std::make_unique<AbilitySetData>();
  unit->Abilities->Slots.push_back(std::move(slot));
  return unit;
}

// `x` is an offset from the spawn point, not a place on the map, and `templateId` must be one of
// the AiBattle templates loaded by the constructor.
std::unique_ptr<UnitPreset> ContentPreset(int16_t description, int32_t templateId, float x) {
  auto preset = std::make_unique<UnitPreset>();
  preset->UnitDescriptionID = description;
  preset->PositionOffset = Geom2d::Vector(x, 0);
  preset->StrategyType = StrategyType::TemplateStrategy;
  preset->StrategyTemplateId = templateId;
  return preset;
}

std::unique_ptr<SpawnPointData> ContentPoint(int32_t id, const char* name, SpawnPointType type, Team team, float x) {
  auto point = std::make_unique<SpawnPointData>();
  point->IDProp = id;
  point->NameProp = name;
  point->SpawnPointType = type;
  point->Team = team;
  point->Position = Geom2d::Vector(x, 0);
  return point;
}

}  // namespace

ContentFolder::ContentFolder() {
  // The formulas give the signed change of health, so a hit is written as a negative number: "0 -
  // 12" evaluates to -12. These ids are the ones the units below refer to.
  Abilities = {{MELEE, "melee", "0 - 12"}, {SHOT, "shot", "0 - 8"}, {BOSS_SHOT, "boss shot", "0 - 15"}};

  Units.push_back(ContentUnit(WARDEN, UnitClassType::Hero, "Warden", 120, 4.0f, MELEE));
  Units.push_back(ContentUnit(CREEP, UnitClassType::Minion, "Creep", 60, 3.0f, MELEE));
  Units.push_back(ContentUnit(RANGED_CREEP, UnitClassType::Minion, "Ranged creep", 60, 3.0f, SHOT));
  Units.push_back(ContentUnit(BOSS, UnitClassType::Minion, "Boss", 150, 2.0f, BOSS_SHOT));
  Units.push_back(ContentUnit(ARCHER, UnitClassType::Hero, "Archer", 120, 4.0f, SHOT));

  Missions = std::make_unique<MissionsDataContainer>();
  auto block = std::make_unique<MissionsDifficultyInfo>();
  block->Level = DifficultyLevel::Easy;
  auto chapter = std::make_unique<ChapterInfo>();
  chapter->Uid = "chapter";
  auto mission = std::make_unique<MissionInfo>();
  mission->Uid = MISSION_UID;
  mission->Name = "Sample";
  mission->PathToMapData = MAP_PATH;
  mission->PathToVisualScene = "Scenes/Sample.scene";
  mission->Type = MissionType::BasePVE;
  chapter->MissionsInfo.push_back(std::move(mission));
  block->ChaptersInfoList.push_back(std::move(chapter));
  Missions->Difficulties.push_back(std::move(block));

  // The list is optional in the map data, so it has to be created before the first push.
  // SpawnPoint relies on it being there too.
  Map.mSpawnPoints.emplace();
  Map.mSpawnPoints->push_back(ContentPoint(1, "Heroes", SpawnPointType::Hero, Team::PvePlayer, -10));
  auto creeps = ContentPoint(2, "Creeps", SpawnPointType::Creep, Team::PveEnemy, 8);
  creeps->Presets.push_back(ContentPreset(CREEP, AiBattle::CREEP_TEMPLATE, 0));
  creeps->Presets.push_back(ContentPreset(RANGED_CREEP, AiBattle::RANGED_TEMPLATE, 1));
  // The creeps' way runs from their own point at x 8 to the heroes' point at x -10; moving either
  // point means changing these as well.
  creeps->WayPoints.push_back(std::make_unique<WayPointData>(Geom2d::Vector(8, 0)));
  creeps->WayPoints.push_back(std::make_unique<WayPointData>(Geom2d::Vector(-10, 0)));
  Map.mSpawnPoints->push_back(std::move(creeps));
  auto boss = ContentPoint(3, "Boss", SpawnPointType::Monster, Team::PveEnemy, 12);
  boss->Presets.push_back(ContentPreset(BOSS, AiBattle::TOWER_TEMPLATE, 0));
  Map.mSpawnPoints->push_back(std::move(boss));
  // Equals the highest id given above, so a further point added here needs this raised with it.
  Map._lastSpawnPointId = 3;

  std::vector<uint8_t> bytes = AiBattle::WriteTemplates();
  Templates = AiTemplateDescData::CreateFromBlob(std::move(bytes));
  // Keeps Templates non-null when the blob cannot be read, so that TemplatesBytes still has a
  // container to write.
  if (!Templates) Templates = std::make_unique<AiTemplateDescContainer>();

  std::vector<std::unique_ptr<PlayerHero>> heroes;
  // Both ids belong to units of class Hero in Units; the player's heroes refer to them by
  // description id.
  for (int16_t id : {WARDEN, ARCHER}) {
    heroes.push_back(std::make_unique<PlayerHero>(id, int16_t(0), int16_t(1), std::nullopt, std::nullopt, nullptr,
                                                  nullptr, 1.0f));
  }
  Players.Add(PlayerRole(1, 0), std::make_unique<PlayerData>(int16_t(1), "Player", AccountType::Base, std::move(heroes),
                                                             0, 0, std::nullopt, 0, 0, 0, 0, std::nullopt, std::nullopt));
}

// Relies on the first difficulty, chapter and mission made by the constructor still being in
// place.
MissionInfo& ContentFolder::Mission() { return *Missions->Difficulties[0]->ChaptersInfoList[0]->MissionsInfo[0]; }

// Gives the first match, or null when no unit has the id. Empty entries are skipped, and Units
// keeps ownership of the result.
UnitDescriptionData* ContentFolder::Unit(int16_t id) {
  for (auto& unit : Units) {
    if (unit && unit->DescriptionId == id) return unit.get();
  }
  return nullptr;
}

SpawnPointData* ContentFolder::SpawnPoint(int32_t id) {
  for (auto& point : *Map.mSpawnPoints) {
    if (point && point->IDProp == id) return point.get();
  }
  return nullptr;
}

// Records are added from the inside out, because an outer record needs the id that Add returned
// for the inner one: impact holder, status, create action, macroaction, ability. The predicate and
// the context are added once and shared by all abilities. The data is local and is not installed
// for the thread.
std::vector<uint8_t> ContentFolder::AlgorithmsBytes() const {
  AlgorithmData data;
  PredicateSData truth;
  const AlgorithmID yes = data.Add(118, truth);
  // The ability's context: [0] target, [1] caster, [2] cast anchor.
  FatAlgorithmContextSData plain;
  const AlgorithmID context = data.Add(43, plain);
  for (const Ability& row : Abilities) {
    // A status on the target whose one instant impact changes health by the
    // ability's function 0.
    const AlgorithmID holder = AddInstantHealthChange(data, CompiledFunctionId(0), yes);
    BaseStatusSData status;
    status.TargetDData = 0;
    // The status lives 100 ms inside the ability's 300 ms, and its impact has offset 0. With a run
    // count of 1, a cast makes one status and so one health change.
    status.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(100)});
    status.ImpactsHolders.emplace(std::vector<AlgorithmID>{holder});
    CreateFatAlgorithmSData create;
    create.FatAlgorithm = data.Add(141, status);
    create.FatAlgorithmContext = context;
    AbilityMacroactionSData macro;
    macro.Actions.emplace(std::vector<AlgorithmID>{data.Add(6, create)});
    macro.RunCount = Rune<IntRuneStaticData>({1});
    macro.Period = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
    macro.StartOffset = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
    BasicRangeAbilitySData ability;
    ability.ActionList.emplace(std::vector<AlgorithmID>{data.Add(12, macro)});
    ability.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(300)});
    ability.CoolDown = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
    ability.CoolDownFuncId = CompiledFunctionId::Invalid;
    ability.Functions.emplace();
    // Must stay the first function pushed: the impact holder refers to it by index 0.
    ability.Functions->push_back(ContentFormula(row.Formula, row.BrokenFormula));
    data.File().AddAbility(row.Id, 0, row.Name, data.Add(1, ability), context);
  }
  return data.File().Bytes();
}

std::vector<uint8_t> ContentFolder::ResourcesBytes() const {
  Testing::AbilityData::ResourcesFile file;
  // Name ids count up from 1 in row order, so the three default rows get 1, 2 and 3. Reordering
  // Abilities changes them, while the ability ids stay as they are.
  uint16_t nameId = 1;
  for (const Ability& row : Abilities) {
    AbilityResData ability;
    ability.Cooldown = Rune<DeltaTimeRuneResourceData>({DeltaTime(1000)});
    ability.CISMR = Rune<BoolRuneResourceData>({false});
    ability.TargetSelector = std::make_unique<TargetSelectorResData>();
    ability.TargetSelector->GeomData = std::make_unique<TargetSelectorGeomResData>();
    ability.TargetSelector->GeomData->AreaOfEffectType = AreaOfEffectType::SingleTarget;
    // Melee alone reaches 1.5; every other row, added ones included, gets 5.
    ability.TargetSelector->GeomData->AttackRange = Rune<FloatRuneResourceData>({row.Id == MELEE ? 1.5f : 5.0f});
    ability.TargetSelector->UnitData = std::make_unique<TargetSelectorUnitResData>();
    ability.TargetSelector->UnitData->Side = UnitSide::Enemy;
    ability.TargetSelector->UnitData->ClassMask =
        UnitClassValue(UnitClassType::Hero) | UnitClassValue(UnitClassType::Minion);
    ability.TargetSelector->UnitData->HealthWeight = Rune<IntRuneResourceData>({0});
    ability.TargetSelector->UIData = std::make_unique<TargetSelectorUIResData>();
    // The enum value is a bit position, not a mask, hence the shift.
    ability.Flags = 1u << uint32_t(AbilityFlags::Attack);
    file.AddAbility(row.Id, nameId++, row.Name, file.Add(1, ability));
  }
  return file.Bytes();
}

// The container has to own the units while it is serialized, so they are moved in and then back,
// which is why the method is not const. The unit objects themselves are not copied, and Units is
// empty in between.
std::vector<uint8_t> ContentFolder::DescriptionsBytes() {
  auto container = std::make_unique<UnitDescriptionsContainer>();
  container->Units = std::move(Units);
  std::vector<uint8_t> bytes = BlobBytes(container);
  Units = std::move(container->Units);
  return bytes;
}

std::vector<uint8_t> ContentFolder::MissionsBytes() { return BlobBytes(Missions); }

std::vector<uint8_t> ContentFolder::MapBytes() { return MapText(Map); }

std::vector<uint8_t> ContentFolder::MapText(MapData& map) {
  Shared::Storage::StorageFolder root(MapData::ROOT_NAME);
  map.Serialize(root);
  const std::string text = Shared::Storage::CStorageSerializer::saveStorageToString(root);
  return std::vector<uint8_t>(text.begin(), text.end());
}

// The reverse of MapText, which lets a map be read back from its written text.
std::unique_ptr<MapData> ContentFolder::MapFromText(const std::vector<uint8_t>& text) {
  Shared::Storage::XmlDocument doc;
  Shared::Storage::Xml::Parse(doc, text.data(), text.size());
  return MapData::CreateFromXDoc(doc);
}

std::vector<uint8_t> ContentFolder::TemplatesBytes() { return BlobBytes(Templates); }

std::vector<uint8_t> ContentFolder::PlayersBytes() {
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  Players.Serialize(writer);
  return writer.ToArray();
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> ContentFolder::Files() {
  // Works on a copy, so the fallback below changes only the name of the file, while the mission
  // record keeps the path it was given.
  std::string mapPath = Mission().PathToMapData;
  const std::filesystem::path map(mapPath);
  // Write joins this path to its root, where an absolute path would replace the root and a ".."
  // part would climb out of it. The slash has its own test because Windows counts "/a" as
  // relative. Only a whole part equal to ".." is refused: "maps/../a" falls back to MAP_PATH,
  // "maps/a..b" does not.
  bool plain = !mapPath.empty() && map.is_relative() && mapPath.front() != '/';
  for (const auto& name : map) plain = plain && name != "..";
  if (!plain) mapPath = MAP_PATH;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  files.emplace_back(ContentPaths::ALGORITHMS, AlgorithmsBytes());
  files.emplace_back(ContentPaths::RESOURCES, ResourcesBytes());
  files.emplace_back(ContentPaths::HERO_DESCRIPTIONS, DescriptionsBytes());
  files.emplace_back(ContentPaths::MISSIONS, MissionsBytes());
  files.emplace_back(mapPath, MapBytes());
  files.emplace_back(ContentPaths::AI_TEMPLATES, TemplatesBytes());
  files.emplace_back(ContentPaths::PLAYER_DATA_SET, PlayersBytes());
  return files;
}

// Existing files of the same names are replaced, but nothing is deleted: after a change of map
// path, a second write to the same root leaves the earlier map file there.
void ContentFolder::Write(const std::filesystem::path& root) {
  for (const auto& [name, bytes] : Files()) {
    const std::filesystem::path path = root / name;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps Windows from turning newline bytes into pairs.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
}

}  // namespace Testing::Trusted
