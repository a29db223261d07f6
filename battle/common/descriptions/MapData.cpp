/*
 * Converts a battle map between its objects and a tree of named storage folders, which is loaded
 * from a file or an XML document and saved to a file. MapData drives the work from the root: it
 * opens one folder per section and hands it to the section's own Deserialize or Serialize, so
 * spawn points in turn read and write their way points and unit presets. Lists are stored as one
 * child folder per element and read back in the order of the children. Items left out on writing
 * depend on the fallback the reader uses, so both directions have to be changed together. Trigger,
 * quest and trigger area folders are not parsed here but kept as subtrees and put back on saving.
 */
#include "battle/common/descriptions/MapData.h"

#include <algorithm>

#include "core/storage/CFlags.h"
#include "core/storage/CStorageSerializer.h"
#include "core/storage/StorageValues.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

using Shared::Storage::StorageBool;
using Shared::Storage::StorageByte;
using Shared::Storage::StorageFloat;
using Shared::Storage::StorageFolder;
using Shared::Storage::StorageInt;
using Shared::Storage::StorageString;
using Shared::Storage::StorageUInt;

namespace {

// The children of a list folder that are folders; any other item is
// logged and skipped.
template <class F>
void ForEachChildFolder(StorageFolder& list, const char* listName, F&& f) {
  for (const auto& child : list.Items()) {
    auto folder = std::dynamic_pointer_cast<StorageFolder>(child);
    // A null child ends up here too, because casting a null pointer gives null; that is why the
    // message tests child before asking for its name.
    if (!folder) {
      Log::e("MapData.Deserialize: item {0} of {1} is not a folder, skipped",
             child ? child->Name().value_or("") : std::string(), listName);
      continue;
    }
    f(*folder);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// InitRestrictions

bool InitRestrictions::Is(ParamFlags bit) const { return CFlags::IsBit(mFlags, uint8_t(bit)); }
void InitRestrictions::Set(ParamFlags bit, bool v) { CFlags::ChangeBit(mFlags, uint8_t(bit), v); }

// A null source stands for no restrictions, so whatever was set before is cleared rather than
// kept.
void InitRestrictions::Init(const IInitRestrictions* other) {
  if (!other) {
    Clear();
    return;
  }
  Init(other->Flags(), other->LifeTime());
}

void InitRestrictions::SetGodRestrictionsInfinity() {
  mFlags = 0xFFFFFFFFu;
  mLifeTime = DeltaTime::Infinity();
  // Has to follow the fill of all bits, which would otherwise set this restriction again; the unit
  // keeps every restriction but this one.
  SetNoCast(false);
}

bool InitRestrictions::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mFlags);
  int32_t ms = mLifeTime.MilliSeconds();
  dst.Add(ms);
  // The same code serves reading and writing: after Add, ms holds either the value read or the one
  // just written, and the lifetime is rebuilt from it in both cases.
  mLifeTime = DeltaTime::FromMiliseconds(ms);
  return true;
}

// ---------------------------------------------------------------------------
// UnitPreset

void UnitPreset::Deserialize(StorageFolder& from) {
  UnitDescriptionID = int16_t(from.GetItemAsInt(FN_DESCRIPTION_ID));
  SkinID = int16_t(from.GetItemAsInt(FN_SKIN_ID, 0));
  PositionOffset = Geom2d::Vector(from.GetItemAsFloat(FN_POSITION_X), from.GetItemAsFloat(FN_POSITION_Y));
  ViewAngle = from.GetItemAsFloat(FN_VIEW_ANGLE);
  StrategyType = Common::StrategyType(from.GetItemAsByte(FN_STRATEGY_TYPE));
  StrategyTemplateId = from.GetItemAsInt(FN_STRATEGY_TEMPLATE_ID);
  Tag = from.GetItemAsString(UNITS_TAG);
  CustomIdleAnimation = from.GetItemAsString(UNITS_CUSTOM_IDLE_ANIMATION_TAG);
  // The lifetime is stored as an integer number of milliseconds beside the flag word, matching
  // what Serialize writes.
  Restrictions.Init(from.GetItemAsUInt(FN_RESTRICTIONS),
                    DeltaTime::FromMiliseconds(from.GetItemAsInt(FN_RESTRICTIONS_LIFETIME)));
}

// The checks on unit and strategy only log; the preset is written whatever they find. They work in
// both directions: unit 1050 must have the template strategy with template 6632, and no other unit
// may have that pair, so unit 1002 with template 6632 is logged as well.
void UnitPreset::Serialize(StorageFolder& to) {
  constexpr int16_t SUPERVISOR_DESCRIPTION_ID = 1001;
  constexpr int16_t LIZARD_SNIPER = 1050;
  constexpr int32_t LIZARD_SNIPER_TEMPLATE = 6632;
  const bool lizardStrategy =
      StrategyType == Common::StrategyType::TemplateStrategy && StrategyTemplateId == LIZARD_SNIPER_TEMPLATE;
  if (UnitDescriptionID == SUPERVISOR_DESCRIPTION_ID) Log::e("RESRICT TO USE SUPERVISOR!!!");
  if (UnitDescriptionID == LIZARD_SNIPER) {
    if (!lizardStrategy) {
      Log::e("Lizard Sniper has wrong strategy [{0}, {1}]", int32_t(StrategyType), StrategyTemplateId);
    }
  } else if (lizardStrategy) {
    Log::e("Wrong unit {2} has Lizard Sniper strategy [{0}, {1}]", int32_t(StrategyType), StrategyTemplateId,
           UnitDescriptionID);
  }
  to.AddItem(std::make_shared<StorageInt>(FN_DESCRIPTION_ID, UnitDescriptionID));
  // Zero and negative skins are left out; the reader falls back to 0 for a missing item.
  if (SkinID > 0) to.AddItem(std::make_shared<StorageInt>(FN_SKIN_ID, SkinID));
  to.AddItem(std::make_shared<StorageFloat>(FN_POSITION_X, PositionOffset.x));
  to.AddItem(std::make_shared<StorageFloat>(FN_POSITION_Y, PositionOffset.y));
  to.AddItem(std::make_shared<StorageFloat>(FN_VIEW_ANGLE, ViewAngle));
  to.AddItem(std::make_shared<StorageByte>(FN_STRATEGY_TYPE, uint8_t(StrategyType)));
  to.AddItem(std::make_shared<StorageInt>(FN_STRATEGY_TEMPLATE_ID, StrategyTemplateId));
  // An empty tag is left out, and SpawnPointData::Deserialize then gives the preset the name of
  // its spawn point.
  if (!Tag.empty()) to.AddItem(std::make_shared<StorageString>(UNITS_TAG, Tag));
  if (!CustomIdleAnimation.empty()) {
    to.AddItem(std::make_shared<StorageString>(UNITS_CUSTOM_IDLE_ANIMATION_TAG, CustomIdleAnimation));
  }
  Restrictions.Init(_RestrictionFlags, DeltaTime::FromMiliseconds(_RestrictionsLifetime));
  // Without any flag neither item is written, so a lifetime on its own is not stored.
  if (Restrictions.Flags() != 0) {
    to.AddItem(std::make_shared<StorageUInt>(FN_RESTRICTIONS, Restrictions.Flags()));
    to.AddItem(std::make_shared<StorageInt>(FN_RESTRICTIONS_LIFETIME, Restrictions.LifeTime().MilliSeconds()));
  }
}

// ---------------------------------------------------------------------------
// Map objects and spawn points

void MapObjectData::Deserialize(StorageFolder& from) {
  Position = Geom2d::Vector(from.GetItemAsFloat(FN_POSITION_X), from.GetItemAsFloat(FN_POSITION_Y));
}

void MapObjectData::Serialize(StorageFolder& to) {
  to.AddItem(std::make_shared<StorageFloat>(FN_POSITION_X, Position.x));
  to.AddItem(std::make_shared<StorageFloat>(FN_POSITION_Y, Position.y));
}

namespace {

// The index of a name is the numeric value of its SpawnPointType, used in both directions.
// Reordering the names or inserting one in the middle changes what stored maps mean, and the bound
// in ToString has to match the last index.
constexpr const char* SPAWN_POINT_TYPE_NAMES[] = {"Common", "Hero", "Monster", "Creep", "Glyph", "Event", "UNUSED"};

}  // namespace

std::string ToString(SpawnPointType type) {
  const int32_t v = int32_t(type);
  // A value outside the names is given as its number, for example 9 as "9". Deserialize finds no
  // such name, logs it and leaves the point's type as it was.
  if (v >= 0 && v <= 6) return SPAWN_POINT_TYPE_NAMES[v];
  return std::to_string(v);
}

// Reads the position through the base class, then the point's own items, and last its way points
// and presets. The name must be final before the presets are read, because it serves as their
// default tag.
void SpawnPointData::Deserialize(StorageFolder& from) {
  MapObjectData::Deserialize(from);
  IDProp = from.GetItemAsInt(FN_SPAWN_POINT_ID);
  NameProp = from.GetItemAsString(FN_SPAWN_POINT_NAME);
  Team = Common::Team(from.GetItemAsInt(FN_TEAM));
  const std::string typeName = from.GetItemAsString(FN_SPAWN_POINT_TYPE);
  const auto* found = std::find(std::begin(SPAWN_POINT_TYPE_NAMES), std::end(SPAWN_POINT_TYPE_NAMES), typeName);
  if (found != std::end(SPAWN_POINT_TYPE_NAMES)) {
    // The distance from the start of the table is the enum value: "Monster" is found at index 2
    // and becomes the value 2.
    SpawnPointType = Common::SpawnPointType(int32_t(found - std::begin(SPAWN_POINT_TYPE_NAMES)));
  } else {
    Log::i("SpawnPointData.Deserialize cant parse SpawnPointType by name:  {0}", typeName);
  }
  SubType = HeroSpawnSubType(from.GetItemAsInt(FN_SUB_TYPE));
  Mode = SpawnPointMode(from.GetItemAsInt(FN_SPAWN_POINT_MODE));
  StartDelay = from.GetItemAsFloat(FN_START_DELAY);
  WaveDelay = from.GetItemAsFloat(FN_WAVE_DELAY);
  NewWaveWhenNoOneLive = from.GetItemAsBool(FN_NEW_WAVE_WHEN_NO_ONE_LIVE);
  HierarhyPathProp = from.GetItemAsString(FN_HIERARCHY_PATH);
  // A stored group name replaces the point name read above; if there is none, the name already
  // read is passed as the fallback and stays.
  NameProp = from.GetItemAsString(FN_SPAWN_GROUP_NAME, NameProp);
  // The fallback is the current value, so a missing limit leaves the member unchanged.
  WavesCountLimit = from.GetItemAsInt(FN_WAVES_COUNT_LIMIT, WavesCountLimit);
  RandomSpawn = from.GetItemAsBool(FN_RANDOM_SPAWN);
  Respawnable = from.GetItemAsBool(FN_RESPAWNABLE);
  SpawnDelay = from.GetItemAsFloat(FN_SPAWN_DELAY);
  SpawnAllUnitsInSomePlace = from.GetItemAsBool(FN_SPAWN_ALL_UNITS_IN_SOME_PLACE);
  UseWaveDelayRespawnTime = from.GetItemAsBool(FN_USE_WAVE_DELAY_RESPAWNTIME);
  UnitLifeTime = from.GetItemAsFloat(FN_UNIT_LIFE_TIME);
  LiveWhenAllDead = from.GetItemAsBool(FN_LIVE_WHEN_ALL_DEAD);

  if (auto wayPoints = from.GetFolder(FN_WAY_POINTS)) {
    // The new list is built aside and then replaces the old one as a whole. If the folder is
    // missing, the old way points stay; if it is there but has no child folders, the list becomes
    // empty.
    std::vector<std::unique_ptr<WayPointData>> read;
    ForEachChildFolder(*wayPoints, FN_WAY_POINTS, [&read](StorageFolder& child) {
      auto point = std::make_unique<WayPointData>();
      point->Deserialize(child);
      read.push_back(std::move(point));
    });
    WayPoints = std::move(read);
  }

  // Unlike the way points, old presets go even when the folder for new ones is missing.
  Presets.clear();
  auto spawnInfo = from.GetFolder(FN_SPAWN_INFO);
  if (!spawnInfo) {
    Log::e("MapData.Deserialize: spawnInfoStorageFolder is null");
    // Nothing but the presets is lost by returning here, as they are read last. Serialize omits
    // the folder for an empty list, so a point saved without presets also takes this path.
    return;
  }
  ForEachChildFolder(*spawnInfo, FN_SPAWN_INFO, [this](StorageFolder& child) {
    // Keeps a nested folder alive while presetFolder points to it, up to the end of this call.
    std::shared_ptr<StorageFolder> nested;
    StorageFolder* presetFolder = &child;
    // Two layouts are accepted: the child is itself the preset folder, as Serialize writes it, or
    // it is a wrapper under another name with the preset folder inside.
    if (child.Name() != std::optional<std::string>(UNIT_PRESET)) {
      nested = child.GetFolder(UNIT_PRESET);
      // Leaves the callback only, so a wrapper without a preset is passed over silently and the
      // next child is still read.
      if (!nested) return;
      presetFolder = nested.get();
    }
    auto preset = std::make_unique<UnitPreset>();
    preset->Deserialize(*presetFolder);
    if (preset->Tag.empty()) preset->Tag = NameProp;
    Presets.push_back(std::move(preset));
  });
}

void SpawnPointData::Serialize(StorageFolder& to) {
  MapObjectData::Serialize(to);
  to.AddItem(std::make_shared<StorageInt>(FN_SPAWN_POINT_ID, IDProp));
  to.AddItem(std::make_shared<StorageString>(FN_SPAWN_POINT_NAME, NameProp));
  to.AddItem(std::make_shared<StorageInt>(FN_TEAM, int32_t(Team)));
  to.AddItem(std::make_shared<StorageString>(FN_SPAWN_POINT_TYPE, ToString(SpawnPointType)));
  if (int32_t(Mode) > 0) to.AddItem(std::make_shared<StorageInt>(FN_SPAWN_POINT_MODE, int32_t(Mode)));
  if (int32_t(SubType) > 0) to.AddItem(std::make_shared<StorageInt>(FN_SUB_TYPE, int32_t(SubType)));
  to.AddItem(std::make_shared<StorageFloat>(FN_START_DELAY, StartDelay));
  to.AddItem(std::make_shared<StorageFloat>(FN_WAVE_DELAY, WaveDelay));
  to.AddItem(std::make_shared<StorageBool>(FN_NEW_WAVE_WHEN_NO_ONE_LIVE, NewWaveWhenNoOneLive));
  to.AddItem(std::make_shared<StorageString>(FN_HIERARCHY_PATH, HierarhyPathProp));
  if (!WayPoints.empty()) {
    auto folder = std::make_shared<StorageFolder>(FN_WAY_POINTS);
    for (size_t i = 0; i < WayPoints.size(); ++i) {
      auto point = std::make_shared<StorageFolder>(std::to_string(i));
      // A null way point still gets its numbered folder, left empty, so the numbers match the
      // positions in the list. Null presets below are skipped instead.
      if (WayPoints[i]) WayPoints[i]->Serialize(*point);
      folder->AddItem(point);
    }
    to.AddItem(folder);
  }
  if (!Presets.empty()) {
    auto folder = std::make_shared<StorageFolder>(FN_SPAWN_INFO);
    for (const auto& preset : Presets) {
      if (!preset) continue;
      auto presetFolder = std::make_shared<StorageFolder>(UNIT_PRESET);
      preset->Serialize(*presetFolder);
      folder->AddItem(presetFolder);
    }
    to.AddItem(folder);
  }
  to.AddItem(std::make_shared<StorageString>(FN_SPAWN_GROUP_NAME, NameProp));
  to.AddItem(std::make_shared<StorageInt>(FN_WAVES_COUNT_LIMIT, WavesCountLimit));
  to.AddItem(std::make_shared<StorageBool>(FN_RANDOM_SPAWN, RandomSpawn));
  to.AddItem(std::make_shared<StorageBool>(FN_RESPAWNABLE, Respawnable));
  to.AddItem(std::make_shared<StorageFloat>(FN_SPAWN_DELAY, SpawnDelay));
  to.AddItem(std::make_shared<StorageBool>(FN_SPAWN_ALL_UNITS_IN_SOME_PLACE, SpawnAllUnitsInSomePlace));
  to.AddItem(std::make_shared<StorageBool>(FN_USE_WAVE_DELAY_RESPAWNTIME, UseWaveDelayRespawnTime));
  to.AddItem(std::make_shared<StorageBool>(FN_LIVE_WHEN_ALL_DEAD, LiveWhenAllDead));
  // A lifetime of zero or less is not stored.
  if (UnitLifeTime > 0.0f) to.AddItem(std::make_shared<StorageFloat>(FN_UNIT_LIFE_TIME, UnitLifeTime));
}

// ---------------------------------------------------------------------------
// Camera and reference prefabs

CameraSettings CameraSettings::Deserialize(StorageFolder* from) {
  // The default-built settings supply the fallback for each number, so a missing folder gives
  // plain defaults and a partial one overrides just the values it holds.
  CameraSettings camera;
  if (!from) return camera;
  camera.Alpha = from->GetItemAsFloat("Alpha", camera.Alpha);
  camera.Beta = from->GetItemAsFloat("Beta", camera.Beta);
  camera.Distance = from->GetItemAsFloat("Distance", camera.Distance);
  camera.FOV = from->GetItemAsFloat("FOV", camera.FOV);
  camera.FlipForOtherTeam = from->GetItemAsBool("FlipForOtherTeam", false);
  return camera;
}

void CameraSettings::Serialize(StorageFolder& to) const {
  to.AddItem(std::make_shared<StorageFloat>("Alpha", Alpha));
  to.AddItem(std::make_shared<StorageFloat>("Beta", Beta));
  to.AddItem(std::make_shared<StorageFloat>("Distance", Distance));
  to.AddItem(std::make_shared<StorageFloat>("FOV", FOV));
  // Written only when true, since the reader takes a missing item as false.
  if (FlipForOtherTeam) to.AddItem(std::make_shared<StorageBool>("FlipForOtherTeam", true));
}

std::vector<std::string> ReferencePrefabGuids::Deserialize(StorageFolder* from) {
  std::vector<std::string> guids;
  if (!from) return guids;
  for (const auto& child : from->Items()) {
    auto folder = std::dynamic_pointer_cast<StorageFolder>(child);
    // Children that are not folders are dropped without a log entry, so the result can be shorter
    // than the folder's list of children.
    if (folder) guids.push_back(folder->GetItemAsString(PREFAB_ASSET_GUID));
  }
  return guids;
}

void ReferencePrefabGuids::Serialize(StorageFolder* to) const {
  if (!to) {
    Log::e("Storage folder for reference prefab guids is null.");
    return;
  }
  for (size_t i = 0; i < Guids.size(); ++i) {
    auto folder = std::make_shared<StorageFolder>(std::to_string(i));
    folder->AddItem(std::make_shared<StorageString>(PREFAB_ASSET_GUID, Guids[i]));
    to->AddItem(folder);
  }
}

// ---------------------------------------------------------------------------
// MapData

std::unique_ptr<MapData> MapData::Create(const std::string& path) {
  StorageFolder root;
  Shared::Storage::CStorageSerializer::loadFromFile(path, root, false, true);
  // The root is local and ends with this call; the scenario folders a map keeps from it survive
  // through shared ownership.
  return std::make_unique<MapData>(root);
}

std::unique_ptr<MapData> MapData::CreateFromXDoc(const Shared::Storage::XmlDocument& xDoc) {
  StorageFolder root;
  Shared::Storage::CStorageSerializer::loadFromXDoc(&xDoc, root, false);
  return std::make_unique<MapData>(root);
}

bool MapData::Save(const std::string& path) {
  StorageFolder root(ROOT_NAME);
  try {
    // The whole tree is built before the file is touched, so an exception thrown here leaves an
    // existing file as it was.
    Serialize(root);
  } catch (const std::exception& error) {
    Log::e("Exception during save of mapdata {0}", error.what());
    return false;
  }
  // A file that cannot be written is a failure too (logged by the writer).
  return Shared::Storage::CStorageSerializer::saveStorageToFile(path, root);
}

// Null entries are skipped and the search starts at 0, so an empty list or one with only negative
// ids gives 0. Ids 3, 7 and 5 give 7.
int32_t MapData::FindLastSpawnPointId(std::span<const std::unique_ptr<SpawnPointData>> spawnPoints) {
  int32_t last = 0;
  for (const auto& point : spawnPoints) {
    if (point && point->IDProp > last) last = point->IDProp;
  }
  return last;
}

void MapData::Deserialize(StorageFolder& from) {
  if (auto spawnPoints = from.GetFolder(FN_SPAWN_POINTS)) {
    std::vector<std::unique_ptr<SpawnPointData>> points;
    ForEachChildFolder(*spawnPoints, FN_SPAWN_POINTS, [&points](StorageFolder& child) {
      auto point = std::make_unique<SpawnPointData>();
      point->Deserialize(child);
      points.push_back(std::move(point));
    });
    mSpawnPoints = std::move(points);
    // The highest stored id is taken over the complete list before the loop below creates ids from
    // this map, so points without a valid id are numbered only once all stored ids are known.
    _lastSpawnPointId = FindLastSpawnPointId(*mSpawnPoints);
    for (auto& point : *mSpawnPoints) {
      if (!point->Id().IsValid()) point->SetId(ID<SpawnPointData>(*this));
    }
  } else {
    Log::e("MapData.Deserialize: spawnPointsStorageFolder is null");
  }
  // Starts from fresh constants so that nothing from an earlier load remains where the folder
  // lacks a value.
  mMissionConstants = Common::MissionConstants();
  // The temporary shared pointer lives to the end of the statement, so the raw pointer is good for
  // this call only. It is null when the folder is missing, here and in the similar calls below.
  mMissionConstants.Deserialize(from.GetFolder(FN_CONSTANTS).get());
  mAbilitySlotsSettings = AbiliTySlotUpgradeSettings::Deserialize(from.GetFolder(FN_ABILITY_SLOTS_SETTING_FOLDER).get());
  ReferencePrefabGuids.Guids = Common::ReferencePrefabGuids::Deserialize(from.GetFolder(FN_REFERENCE_PREFAB_GUIDS).get());
  // Shares ownership of the subtree instead of copying it, which lets it outlive the tree it was
  // read from. A missing folder sets the member to null, and Serialize then writes no such
  // section.
  mTriggersData = from.GetFolder(FN_TRIGGERS);
  mQuestsData = from.GetFolder(FN_QUESTS);
  mTriggerAreasData = from.GetFolder(FN_TRIGGER_AREAS);
  mCamera = CameraSettings::Deserialize(from.GetFolder(FN_CAMERA).get());
  // A missing folder leaves the present collisions in place, unlike the sections above that are
  // replaced in any case.
  if (auto collisions = from.GetFolder(FN_COLLISION_DATA)) {
    auto data = std::make_unique<CollisionData>();
    data->Deserialize(*collisions);
    mCollisions = std::move(data);
  }
}

void MapData::Serialize(StorageFolder& to) {
  auto constants = std::make_shared<StorageFolder>(FN_CONSTANTS);
  mMissionConstants.Serialize(*constants);
  to.AddItem(constants);
  auto slots = std::make_shared<StorageFolder>(FN_ABILITY_SLOTS_SETTING_FOLDER);
  mAbilitySlotsSettings.Serialize(*slots);
  to.AddItem(slots);
  if (mSpawnPoints && !mSpawnPoints->empty()) {
    auto folder = std::make_shared<StorageFolder>(FN_SPAWN_POINTS);
    for (size_t i = 0; i < mSpawnPoints->size(); ++i) {
      auto point = std::make_shared<StorageFolder>(std::to_string(i));
      // A null point leaves an empty folder under its number.
      if ((*mSpawnPoints)[i]) (*mSpawnPoints)[i]->Serialize(*point);
      folder->AddItem(point);
    }
    to.AddItem(folder);
  }
  if (mCollisions) {
    auto folder = std::make_shared<StorageFolder>(FN_COLLISION_DATA);
    mCollisions->Serialize(*folder);
    to.AddItem(folder);
  }
  const auto addScenario = [&to](const std::shared_ptr<StorageFolder>& folder, const char* name) {
    if (!folder) return;
    // The folder is renamed to the key Deserialize looks for, since it may have been held under
    // another name. The kept folder itself is changed and joins the output tree, so the map and
    // that tree share it.
    folder->SetName(std::string(name));
    to.AddItem(folder);
  };
  addScenario(mTriggersData, FN_TRIGGERS);
  addScenario(mQuestsData, FN_QUESTS);
  addScenario(mTriggerAreasData, FN_TRIGGER_AREAS);
  auto camera = std::make_shared<StorageFolder>(FN_CAMERA);
  mCamera.Serialize(*camera);
  to.AddItem(camera);
}

}  // namespace Shared::Battle::Common
