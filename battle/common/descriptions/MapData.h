/*
 * Models a mission map as objects that read themselves from storage folders and write themselves
 * back. MapData is the root: it owns the spawn points, which in turn own their unit presets and
 * waypoints, and holds camera, constants and slot settings by value. A map can be built from a
 * folder, a path or an XML document and then be read through IMapData. The script folders are
 * shared, so a holder can outlive the map, but references, spans and raw pointers from the
 * accessors cannot. New spawn point ids come from one counter in MapData.
 */
#pragma once

// The static description of one mission map in the storage tree: spawn
// points with their waves, waypoints and unit presets, the mission
// constants, the slot upgrade settings, the camera, the level colliders,
// the raw scenario folders the battle scripts parse, and asset ids to
// preload. The game reads maps; writing them is the tools' path.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MissionConstants.h"
#include "battle/common/descriptions/Team.h"
#include "battle/common/geometry/Vector.h"
#include "battle/common/descriptions/ColliderDefs.h"
#include "core/ids/ID.h"
#include "core/storage/InfoLoaders.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/Xml.h"
#include "core/time/Time.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

// Read-only view of a restriction set: one query per flag, plus the raw mask and the lifetime for
// code that copies the whole set.
class IInitRestrictions {
 public:
  virtual ~IInitRestrictions() = default;
  virtual bool NoSelfMove() const = 0;
  virtual bool NoSelfRotate() const = 0;
  virtual bool NoForceMove() const = 0;
  virtual bool Uncontrollable() const = 0;
  virtual bool Invulnerable() const = 0;
  virtual bool NoCast() const = 0;
  virtual bool Untargetable() const = 0;
  virtual bool Unaffectable() const = 0;
  virtual bool HasRestrictions() const = 0;
  virtual uint32_t Flags() const = 0;
  virtual DeltaTime LifeTime() const = 0;
};

// The restrictions a unit starts with.
class InitRestrictions final : public IInitRestrictions, public Serializer::IDataStruct {
 public:
  // These are bit numbers, not masks: NoSelfMove is 0, which as a mask would select nothing.
  // _COUNT must stay one above the highest number.
  enum class ParamFlags : uint8_t {
    NoSelfMove = 0,
    NoSelfRotate = 1,
    NoForceMove = 2,
    Invulnerable = 3,
    NoCast = 4,
    Uncontrollable = 5,
    Untargetable = 6,
    Unaffectable = 7,
    _COUNT = 8,
  };

  bool NoSelfMove() const override { return Is(ParamFlags::NoSelfMove); }
  bool NoSelfRotate() const override { return Is(ParamFlags::NoSelfRotate); }
  bool NoForceMove() const override { return Is(ParamFlags::NoForceMove); }
  bool Uncontrollable() const override { return Is(ParamFlags::Uncontrollable); }
  bool Invulnerable() const override { return Is(ParamFlags::Invulnerable); }
  bool NoCast() const override { return Is(ParamFlags::NoCast); }
  bool Untargetable() const override { return Is(ParamFlags::Untargetable); }
  bool Unaffectable() const override { return Is(ParamFlags::Unaffectable); }
  // Tests the whole mask and ignores the lifetime, so a set flag with a zero lifetime still counts
  // as a restriction.
  bool HasRestrictions() const override { return mFlags != 0; }
  uint32_t Flags() const override { return mFlags; }
  DeltaTime LifeTime() const override { return mLifeTime; }

  void SetNoSelfMove(bool v) { Set(ParamFlags::NoSelfMove, v); }
  void SetNoSelfRotate(bool v) { Set(ParamFlags::NoSelfRotate, v); }
  void SetNoForceMove(bool v) { Set(ParamFlags::NoForceMove, v); }
  void SetUncontrollable(bool v) { Set(ParamFlags::Uncontrollable, v); }
  void SetInvulnerable(bool v) { Set(ParamFlags::Invulnerable, v); }
  void SetNoCast(bool v) { Set(ParamFlags::NoCast, v); }
  void SetUntargetable(bool v) { Set(ParamFlags::Untargetable, v); }
  void SetUnaffectable(bool v) { Set(ParamFlags::Unaffectable, v); }

  // Null clears.
  void Init(const IInitRestrictions* other);
  // Stores the mask unfiltered: a bit above the eight named ones has no getter here, yet it shows
  // up in Flags() and makes HasRestrictions() true.
  void Init(uint32_t flags, DeltaTime lifetime) {
    mFlags = flags;
    mLifeTime = lifetime;
  }
  void Clear() { Init(0, DeltaTime::Zero()); }
  // Every bit but NoCast, for ever.
  void SetGodRestrictionsInfinity();
  // The flags, then the lifetime in milliseconds.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  // The named getters go through Is and the named setters through Set, so the two must agree on
  // how a ParamFlags number maps to the mask.
  bool Is(ParamFlags bit) const;
  void Set(ParamFlags bit, bool v);

  uint32_t mFlags = 0;
  DeltaTime mLifeTime;
};

// One unit a spawn point creates.
class UnitPreset final : public Shared::Storage::ISerializable {
 public:
  // These strings are the keys of the stored fields. Changing one means that maps already stored
  // under the old key no longer match it.
  static constexpr const char* FN_DESCRIPTION_ID = "DescriptionId";
  static constexpr const char* FN_SKIN_ID = "SkinID";
  static constexpr const char* FN_POSITION_X = "PositionX";
  static constexpr const char* FN_POSITION_Y = "PositionY";
  static constexpr const char* FN_VIEW_ANGLE = "ViewAngle";
  static constexpr const char* FN_STRATEGY_TYPE = "StrategyType";
  static constexpr const char* FN_STRATEGY_TEMPLATE_ID = "StrategyTemplateId";
  static constexpr const char* UNITS_TAG = "Tag";
  static constexpr const char* UNITS_CUSTOM_IDLE_ANIMATION_TAG = "CustomIdleAnimation";
  static constexpr const char* FN_RESTRICTIONS = "Restrictions";
  static constexpr const char* FN_RESTRICTIONS_LIFETIME = "RestrictionsLifetime";

  int16_t UnitDescriptionID = 0;
  int16_t SkinID = 0;
  Geom2d::Vector PositionOffset;
  float ViewAngle = 0.0f;
  // The type is written with Common:: because the member has the same name, and inside the class
  // the bare name means the member.
  Common::StrategyType StrategyType = Common::StrategyType::Undefined;
  int32_t StrategyTemplateId = 0;
  std::string Tag;
  std::string CustomIdleAnimation;
  // What reading found.
  InitRestrictions Restrictions;
  // What writing stores.
  uint32_t _RestrictionFlags = 0;
  // The default is the largest int32_t, so adding anything to it overflows. Nothing in this class
  // definition ties this pair to Restrictions: code that changes Restrictions must set the pair
  // too if the change is to be written.
  int32_t _RestrictionsLifetime = 2147483647;

  void Deserialize(Shared::Storage::StorageFolder& from) override;
  // Design checks log and never stop the writing.
  void Serialize(Shared::Storage::StorageFolder& to) override;
};

// Gives the place of a map object without revealing its kind, and offers no way to move it.
class IMapObjectData {
 public:
  virtual ~IMapObjectData() = default;
  virtual Geom2d::Vector MapPosition() const = 0;
};

// Shared base of waypoints and spawn points, which brings both the position and its storage keys.
class MapObjectData : public IMapObjectData, public Shared::Storage::ISerializable {
 public:
  static constexpr const char* FN_POSITION_X = "PositionX";
  static constexpr const char* FN_POSITION_Y = "PositionY";

  MapObjectData() = default;
  // Explicit, so a bare vector never turns into a map object unnoticed. WayPointData inherits this
  // constructor; SpawnPointData does not and is created empty, then filled.
  explicit MapObjectData(Geom2d::Vector position) : Position(position) {}

  Geom2d::Vector Position;

  // Returns a copy. To move the object, assign Position itself.
  Geom2d::Vector MapPosition() const override { return Position; }
  void Deserialize(Shared::Storage::StorageFolder& from) override;
  void Serialize(Shared::Storage::StorageFolder& to) override;
};

// Adds no data to the base. The separate type keeps a list of waypoints from accepting other map
// objects.
class WayPointData final : public MapObjectData {
 public:
  using MapObjectData::MapObjectData;
};

// A cast from int32_t does not check the range, so a variable of this type can hold a number
// outside 0 to 6. ToString allows for that: 2 gives "Monster", while 9 gives "9".
enum class SpawnPointType : int32_t { Common = 0, Hero = 1, Monster = 2, Creep = 3, Glyph = 4, Event = 5, UNUSED = 6 };
enum class SpawnPointMode : int32_t { Regular = 0, PresetRotation = 1, FreeSelect = 2 };
enum class HeroSpawnSubType : int32_t { TeamMate = 0, Fake = 1 };

// The member's name, or the number for a value of no member.
std::string ToString(SpawnPointType type);

// Owns its presets and waypoints through unique_ptr, so a spawn point cannot be copied, and
// pointers to its children die with it.
class SpawnPointData final : public MapObjectData {
 public:
  static constexpr const char* FN_SPAWN_POINT_ID = "SpawnPointId";
  static constexpr const char* FN_SPAWN_POINT_NAME = "SpawnPointName";
  static constexpr const char* FN_TEAM = "Team";
  static constexpr const char* FN_SPAWN_POINT_TYPE = "SpawnPointType";
  static constexpr const char* FN_SPAWN_POINT_MODE = "SpawnPointMode";
  static constexpr const char* FN_SUB_TYPE = "SubType";
  static constexpr const char* FN_START_DELAY = "StartDelay";
  static constexpr const char* FN_WAVE_DELAY = "WaveDelay";
  static constexpr const char* FN_NEW_WAVE_WHEN_NO_ONE_LIVE = "NewWaveWhenNoOneLive";
  static constexpr const char* FN_HIERARCHY_PATH = "HierarhyPath";
  static constexpr const char* FN_WAY_POINTS = "WayPoints";
  static constexpr const char* FN_SPAWN_INFO = "SpawnInfo";
  static constexpr const char* UNIT_PRESET = "UnitPreset";
  static constexpr const char* FN_SPAWN_GROUP_NAME = "SpawnGroupName";
  static constexpr const char* FN_WAVES_COUNT_LIMIT = "WavesCountLimit";
  static constexpr const char* FN_RANDOM_SPAWN = "RandomSpawn";
  static constexpr const char* FN_RESPAWNABLE = "Respawnable";
  static constexpr const char* FN_SPAWN_DELAY = "SpawnDelay";
  static constexpr const char* FN_SPAWN_ALL_UNITS_IN_SOME_PLACE = "SpawnAllUnitsInSomePlace";
  static constexpr const char* FN_USE_WAVE_DELAY_RESPAWNTIME = "UseWaveDelayRespawnTime";
  static constexpr const char* FN_UNIT_LIFE_TIME = "UnitLifeTime";
  static constexpr const char* FN_LIVE_WHEN_ALL_DEAD = "LiveWhenAllDead";

  Common::SpawnPointType SpawnPointType = Common::SpawnPointType::Common;
  // Present whatever SpawnPointType says, so a point of another type also carries TeamMate unless
  // it is changed.
  HeroSpawnSubType SubType = HeroSpawnSubType::TeamMate;
  SpawnPointMode Mode = SpawnPointMode::Regular;
  Common::Team Team = Common::Team::Environment;
  // The delays and the unit lifetime are bare floats, unlike the DeltaTime of InitRestrictions, so
  // the compiler will not catch a mix-up of units.
  float StartDelay = 0.0f;
  float WaveDelay = 0.0f;
  bool NewWaveWhenNoOneLive = false;
  int32_t WavesCountLimit = 1;
  float SpawnDelay = 0.0f;
  bool RandomSpawn = false;
  bool Respawnable = false;
  bool UseWaveDelayRespawnTime = false;
  bool SpawnAllUnitsInSomePlace = false;
  float UnitLifeTime = 0.0f;
  bool LiveWhenAllDead = false;
  std::vector<std::unique_ptr<UnitPreset>> Presets;
  std::string NameProp;
  // Starts at -1, outside the ids that MapData generates: its counter begins at 0 and is raised
  // before use, so the first one is 1.
  int32_t IDProp = -1;
  std::string HierarhyPathProp;
  std::vector<std::unique_ptr<WayPointData>> WayPoints;

  const std::string& Name() const { return NameProp; }
  // Wraps the raw number in an id type of its own, so it cannot be mistaken for the id of another
  // kind of object. SetId unwraps it again.
  ID<SpawnPointData> Id() const { return ID<SpawnPointData>(IDProp); }
  // Does not look for another point with the same id and does not advance the map's counter; both
  // are up to the caller.
  void SetId(ID<SpawnPointData> id) { IDProp = id.mId; }
  // The accessor's name carries a Cyrillic letter, as the data tools know it.
  const std::string& HierarсhyPath() const { return HierarhyPathProp; }

  // A child of "WayPoints" or "SpawnInfo" that is not a folder is logged and
  // skipped.
  void Deserialize(Shared::Storage::StorageFolder& from) override;
  void Serialize(Shared::Storage::StorageFolder& to) override;
};

// The accessors have a Pr prefix because CameraSettings uses the plain names for its fields, and a
// class cannot have a field and a method of the same name.
class ICameraSettings {
 public:
  virtual ~ICameraSettings() = default;
  virtual float PrAlpha() const = 0;
  virtual float PrBeta() const = 0;
  virtual float PrDistance() const = 0;
  virtual float PrFOV() const = 0;
  virtual bool PrFlipForOtherTeam() const = 0;
};

class CameraSettings final : public ICameraSettings {
 public:
  // These initial values are also what a map without a camera folder gets, so changing one changes
  // the view of such maps.
  float Alpha = 50.0f;
  float Beta = 0.0f;
  float Distance = 20.0f;
  float FOV = 26.9f;
  bool FlipForOtherTeam = false;

  float PrAlpha() const override { return Alpha; }
  float PrBeta() const override { return Beta; }
  float PrDistance() const override { return Distance; }
  float PrFOV() const override { return FOV; }
  bool PrFlipForOtherTeam() const override { return FlipForOtherTeam; }

  // All defaults for no folder.
  static CameraSettings Deserialize(Shared::Storage::StorageFolder* from);
  // Takes a reference, so the caller must have created the folder first; reading, by contrast,
  // accepts null.
  void Serialize(Shared::Storage::StorageFolder& to) const;
};

class ReferencePrefabGuids {
 public:
  static constexpr const char* PREFAB_ASSET_GUID = "prefabAssetGuid";

  std::vector<std::string> Guids;

  // Returns the bare list instead of an object, so the caller has to put the result into Guids
  // itself.
  static std::vector<std::string> Deserialize(Shared::Storage::StorageFolder* from);
  // Logs "Storage folder for reference prefab guids is null." for no folder.
  void Serialize(Shared::Storage::StorageFolder* to) const;
};

// Derives two distinct names from one function name: "Move" gives "Move_string" and "Move_folder".
struct ScenarioTriggerConstants {
  static std::string GetFunctionString(const std::string& name) { return name + "_string"; }
  static std::string GetFunctionFolder(const std::string& name) { return name + "_folder"; }
};

// Uses the same suffixes as ScenarioTriggerConstants but shares no code with it, so a change to
// one does not reach the other.
struct PVEQuestConstants {
  static std::string GetFunctionString(const std::string& name) { return name + "_string"; }
  static std::string GetFunctionFolder(const std::string& name) { return name + "_folder"; }
};

// What battle code needs to read a map. Trigger areas and prefab guids are not part of it and need
// the concrete MapData.
class IMapData {
 public:
  virtual ~IMapData() = default;
  virtual CameraSettings Camera() const = 0;
  virtual const IMissionConstants& MissionConstants() const = 0;
  virtual const IAbilitySlotUpgradeSettings& AbilitySlotUpgradeSettings() const = 0;
  // Empty for a map read without spawn points.
  virtual std::span<const std::unique_ptr<SpawnPointData>> SpawnPoints() const = 0;
  // The pointer is const but the folder behind it is not, so an edit made through it is seen by
  // every holder. Copying the pointer keeps the folder alive after the map is gone.
  virtual const std::shared_ptr<Shared::Storage::StorageFolder>& TriggersData() const = 0;
  virtual const std::shared_ptr<Shared::Storage::StorageFolder>& QuestsData() const = 0;
  // Null for a map without collision data.
  virtual const CollisionData* Collisions() const = 0;
};

class MapData final : public IMapData, public Shared::Storage::ISerializable, public IDSource<SpawnPointData> {
 public:
  static constexpr const char* FN_SPAWN_POINTS = "SpawnPoints";
  static constexpr const char* FN_ABILITY_SLOTS_SETTING_FOLDER = "AbilitySlotsSettings";
  static constexpr const char* FN_REFERENCE_PREFAB_GUIDS = "ReferencePrefabGuids";
  static constexpr const char* FN_CONSTANTS = "Constants";
  static constexpr const char* FN_TRIGGERS = "Triggers";
  static constexpr const char* FN_QUESTS = "Quests";
  static constexpr const char* FN_TRIGGER_AREAS = "TriggerAreas";
  static constexpr const char* FN_CAMERA = "Camera";
  static constexpr const char* FN_COLLISION_DATA = "CollisionData";
  static constexpr const char* ROOT_NAME = "MapData";

  MapData() = default;
  // The members already have their initial values when Deserialize runs. If it throws, no MapData
  // comes into being and the members are destroyed.
  explicit MapData(Shared::Storage::StorageFolder& from) { Deserialize(from); }

  // A map file (its root element as the folder). Values that do not parse
  // raise to the caller.
  static std::unique_ptr<MapData> Create(const std::string& path);
  static std::unique_ptr<MapData> CreateFromXDoc(const Shared::Storage::XmlDocument& xDoc);
  // False when writing fails: "Exception during save of mapdata {0}" for an
  // error while building the tree, the writer's own line for the file.
  bool Save(const std::string& path);
  static int32_t FindLastSpawnPointId(std::span<const std::unique_ptr<SpawnPointData>> spawnPoints);

  // Returns a copy, so changing the result leaves the map's camera as it was.
  CameraSettings Camera() const override { return mCamera; }
  const IMissionConstants& MissionConstants() const override { return mMissionConstants; }
  const IAbilitySlotUpgradeSettings& AbilitySlotUpgradeSettings() const override { return mAbilitySlotsSettings; }
  // Turns a missing list into an empty span, so callers can loop without a check. The span points
  // into the vector and is invalid once points are added or removed.
  std::span<const std::unique_ptr<SpawnPointData>> SpawnPoints() const override {
    return mSpawnPoints ? std::span<const std::unique_ptr<SpawnPointData>>(*mSpawnPoints)
                        : std::span<const std::unique_ptr<SpawnPointData>>();
  }
  const std::shared_ptr<Shared::Storage::StorageFolder>& TriggersData() const override { return mTriggersData; }
  const std::shared_ptr<Shared::Storage::StorageFolder>& QuestsData() const override { return mQuestsData; }
  const std::shared_ptr<Shared::Storage::StorageFolder>& TriggerAreasData() const { return mTriggerAreasData; }
  const CollisionData* Collisions() const override { return mCollisions.get(); }
  // Tells apart two cases that SpawnPoints() merges: both no list and an empty list give a span of
  // size 0, but only the empty list returns true here.
  bool HasSpawnPointsFolder() const { return mSpawnPoints.has_value(); }

  // A child of "SpawnPoints" that is not a folder is logged and skipped.
  void Deserialize(Shared::Storage::StorageFolder& from) override;
  void Serialize(Shared::Storage::StorageFolder& to) override;
  // Raises the counter first, then returns it: 7 becomes 8 and 8 is the result. The counter must
  // not lag behind the ids in use: with points 1, 2 and 5 and a counter of 3, the second call
  // would return 5 again. The new id is not assigned to any point, and calls are not synchronised.
  int32_t GenNewId() override { return ++_lastSpawnPointId; }

  std::shared_ptr<Shared::Storage::StorageFolder> mTriggersData;
  std::shared_ptr<Shared::Storage::StorageFolder> mQuestsData;
  std::shared_ptr<Shared::Storage::StorageFolder> mTriggerAreasData;
  std::unique_ptr<CollisionData> mCollisions;
  // Empty optional and empty vector mean different things here, so do not replace one with the
  // other.
  std::optional<std::vector<std::unique_ptr<SpawnPointData>>> mSpawnPoints;
  Common::MissionConstants mMissionConstants;
  AbiliTySlotUpgradeSettings mAbilitySlotsSettings;
  CameraSettings mCamera;
  // Qualified because the member hides the class name within MapData.
  Common::ReferencePrefabGuids ReferencePrefabGuids;
  int32_t _lastSpawnPointId = 0;
};

}  // namespace Shared::Battle::Common
