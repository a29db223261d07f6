#pragma once

// "resources.bytes": its container (name tables, ability records, the list
// of every record), the constructor that opens it and indexes the
// abilities, and the calling thread's ResourceFactory, which builds each
// presentation record on first request and caches it by ResourceID.
//
// The file's bytes are shared by all threads and replaced, never changed:
// SetBlobData installs a new array, and each thread's factory rebuilds at
// its next Instance when the array is another object (even with equal
// bytes). Records are handed out under shared ownership: a record built
// before a rebuild stays valid for as long as someone holds it.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "battle/common/abilitydata/AbilityIndex.h"
#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/data/ResourceID.h"
#include "core/collections/HashDictionary.h"
#include "core/threading/ThreadSingleton.h"
#include "serializer/tools/DataConstructor.h"

namespace Shared::Battle::Common {

class Descriptions;
class IMissionsData;
class IMapData;

// --- The container ---------------------------------------------------------------

struct ResourceNameRecord {
  uint16_t Id = 0;
  std::optional<std::string> Name;
  bool Serialize(Serializer::IBinarySerializer& dst);
};

struct AnimationNameRecord {
  uint8_t Id = 0;
  std::optional<std::string> Name;
  bool Serialize(Serializer::IBinarySerializer& dst);
};

// A unit description and skin an ability can summon.
struct AbilitySummons {
  int16_t DescId = 0;
  int16_t SkinId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst);
};

struct AbilityResourceRecord {
  int32_t Id = 0;
  uint16_t NameId = 0;
  std::optional<std::string> Name;
  std::optional<std::vector<int16_t>> UsedItemsIds;
  std::optional<std::vector<int32_t>> UsedAbilitiesIds;
  std::optional<std::vector<uint16_t>> UsedResourceIds;
  std::optional<std::vector<uint16_t>> UsedGuiResourceIds;
  std::optional<std::vector<AbilitySummons>> RegistratedSummons;
  // The ability's AbilityResData, compact.
  ResourceID ResId;
  bool Serialize(Serializer::IBinarySerializer& dst);
};

struct AbilitySkinLinkNameResIdRecord {
  uint16_t Id = 0;
  Common::AbilityLinkSkinName AbilityLinkSkinName;
  bool Serialize(Serializer::IBinarySerializer& dst);
};

struct ResourcesDataDesc {
  std::optional<std::vector<ResourceNameRecord>> Names;
  std::optional<std::vector<ResourceNameRecord>> ResourceNames;
  std::optional<std::vector<ResourceNameRecord>> GuiResourceNames;
  std::optional<std::vector<AnimationNameRecord>> AnimNames;
  std::optional<std::vector<AbilityResourceRecord>> Abilities;
  std::optional<std::vector<AbilitySkinLinkNameResIdRecord>> AbilitySkinLinkNameResId;
  // Every record of the file, compact.
  std::optional<std::vector<ResourceID>> AllResources;
  bool Serialize(Serializer::IBinarySerializer& dst);
};

// Name tables in file order.
using NameTable = Shared::HashDictionary<uint16_t, std::optional<std::string>>;
using AnimationNameTable = Shared::HashDictionary<uint8_t, std::optional<std::string>>;
using AbilityLinkSkinNameTable = std::unordered_map<AbilityLinkSkinName, uint16_t>;

// --- The constructor ---------------------------------------------------------------

class ResourceDataConstructor final : public Serializer::CommonDataConstructor<ResourcesDataDesc, Serializer::TrivialFactory> {
 public:
  // Takes over the reference of `data` (null: no data). A failure of the
  // bytes raises, as the blob constructor does.
  explicit ResourceDataConstructor(Shared::ByteArray* data);

  int32_t GetAbilityId(std::string_view name) const;
  int32_t GetAbilityId(uint16_t nameId) const;
  // The empty text for an unknown id.
  std::string GetAbilityName(int32_t id) const;
  ResourceID GetAbilityResourceId(int32_t id) const;
  // The record's arrays; none for an unknown ability (or an absent array).
  std::optional<std::vector<int16_t>> GetAbilityUsedItems(int32_t id) const;
  std::optional<std::vector<int32_t>> GetAbilityUsedAbilities(int32_t id) const;
  std::optional<std::vector<uint16_t>> GetAbilityUsedResources(int32_t id) const;
  std::optional<std::vector<uint16_t>> GetAbilityUsedGuiResources(int32_t id) const;
  std::optional<std::vector<AbilitySummons>> GetAbilitySummons(int32_t id) const;

  // New tables; none when the file did not open. A repeated key keeps its
  // first entry and logs the later one.
  std::optional<AnimationNameTable> GetAnimationNames() const;
  std::optional<NameTable> GetNames() const;
  std::optional<NameTable> GetResourceNames() const;
  std::optional<NameTable> GetGuiResourceNames() const;
  std::optional<AbilityLinkSkinNameTable> GetResourceIdByAbilityLinkSkinNameMap() const;
  const std::optional<std::vector<ResourceID>>& AllResources() const;

 private:
  const AbilityResourceRecord* FindAbilityById(int32_t id) const;
  const AbilityResourceRecord* FindAbilityByNameId(uint16_t nameId) const;
  const AbilityResourceRecord* FindAbilityByName(std::string_view name) const;
  std::optional<NameTable> Names(const std::optional<std::vector<ResourceNameRecord>>& records,
                                 const char* table) const;

  AbilityIndex<AbilityResourceRecord> mAbilities;
};

// --- The factory -------------------------------------------------------------------------

class ResourceFactory final : public Shared::ThreadSingleton<ResourceFactory> {
 public:
  using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

  ResourceFactory() = default;
  ~ResourceFactory() override;
  ResourceFactory(const ResourceFactory&) = delete;
  ResourceFactory& operator=(const ResourceFactory&) = delete;

  // The calling thread's factory, rebuilt first when the shared bytes are
  // another array than it was built from.
  static ResourceFactory& Instance();
  // Installs the shared bytes of the resources file (null: none).
  static void SetBlobData(Bytes data);
  static void SetBlobData(std::vector<uint8_t> data) {
    SetBlobData(std::make_shared<const std::vector<uint8_t>>(std::move(data)));
  }

  bool IsInited() const { return mIsInited; }
  // Resource data that opened: false before any is set, after it is cleared
  // and for bytes that did not open.
  bool HasResourceData() const;

  // The record of `id` (cached, or built now) when it is a T; else null.
  template <class T>
  std::shared_ptr<const T> Build(ResourceID id) {
    return std::dynamic_pointer_cast<const T>(GetResDataInternal(id));
  }
  // The same without taking a share: valid until this thread's next
  // rebuild or ClearDataCache, for a look-up within one call.
  template <class T>
  const T* Peek(ResourceID id) {
    return dynamic_cast<const T*>(GetResDataInternal(id).get());
  }

  ResourceID GetAbilityResourceId(int32_t id) const;
  std::optional<std::vector<int16_t>> GetAbilityUsedItems(int32_t id) const;
  std::optional<std::vector<int32_t>> GetAbilityUsedAbilities(int32_t id) const;
  std::optional<std::vector<uint16_t>> GetAbilityUsedResources(int32_t id) const;
  std::optional<std::vector<uint16_t>> GetAbilityUsedGuiResources(int32_t id) const;
  std::optional<std::vector<AbilitySummons>> GetAbilitySummons(int32_t id) const;
  int32_t GetAbilityId(std::string_view name) const;
  int32_t GetAbilityId(uint16_t nameId) const;
  std::string GetAbilityName(int32_t id) const;
  std::optional<AnimationNameTable> GetAnimationNames() const;
  std::optional<NameTable> GetNames() const;
  std::optional<NameTable> GetResourceNames() const;
  std::optional<NameTable> GetGuiResourceNames() const;
  std::optional<AbilityLinkSkinNameTable> GetResourceIdByAbilityLinkSkinNameMap() const;

  // Forgets the built records; holders keep theirs.
  void ClearDataCache() { mCachedResourcesDatas.clear(); }
  // Builds every record the file lists.
  void LoadAllResourses();

  // Records cached on this thread (failed builds included).
  size_t CachedCount() const { return mCachedResourcesDatas.size(); }

 private:
  void TryReinit();
  void FreeData();
  const std::shared_ptr<const ResourceData>& GetResDataInternal(ResourceID id);
  std::shared_ptr<const ResourceData> BuildInternal(ResourceID id);

  static inline std::atomic<uint64_t> sGlobalStamp{0};
  static inline std::atomic<std::shared_ptr<const std::vector<uint8_t>>> sGlobalData{};

  bool mIsInited = false;
  uint64_t mSeenStamp = 0;
  Bytes mData;
  std::unique_ptr<ResourceDataConstructor> mDataConstructor;
  std::unordered_map<ResourceID, std::shared_ptr<const ResourceData>> mCachedResourcesDatas;
};

// The file names of the two battle data files, and the hand-over of the
// resources file's bytes to every thread's ResourceFactory.
class SetResorcesBlobDataHelper {
 public:
  static constexpr const char* RESOURCES_BLOB_NAME = "resources.bytes";
  static constexpr const char* ALGORITHMS_BLOB_NAME = "algorithms.bytes";
  // The folder of both files in the game data.
  static constexpr const char* BLOBS_FOLDER = "Assets/LogicResources/Runtime/Logic/Blobs/";

  static bool SetResorcesBlobData(std::vector<uint8_t> data) {
    ResourceFactory::SetBlobData(std::move(data));
    return true;
  }
};

// --- Name helpers ------------------------------------------------------------------------

// The calling thread's name tables, filled by its factory.
class ResourcesHelper final : public Shared::ThreadSingleton<ResourcesHelper> {
 public:
  static constexpr uint16_t ID_NONE = 0;
  static constexpr const char* SPECIAL_ABIL_NAME_1 = "Glyph_Heal";
  static constexpr const char* SPECIAL_ABIL_NAME_2 = "PowerUp_Heal";
  static constexpr const char* SPECIAL_ABIL_NAME_3 = "Glyph_LaserGun";
  static constexpr const char* SPECIAL_ABIL_NAME_4 = "PowerUp_LaserGun";

  int32_t SPECIAL_ABIL_ID_1 = -1;
  int32_t SPECIAL_ABIL_ID_2 = -1;
  int32_t SPECIAL_ABIL_ID_3 = -1;
  int32_t SPECIAL_ABIL_ID_4 = -1;

  void Init(ResourceFactory& factory);
  // The table; a name given to two ids keeps the first for the inverse
  // look-up and logs the second.
  void InitNames(std::optional<NameTable> names);
  void InitResources(std::optional<NameTable> names) { mResourceNames = std::move(names); }
  void InitGuiResources(std::optional<NameTable> names) { mGuiResourceNames = std::move(names); }

  // Id 0 or no table: the empty text; an id not in the table (or without a
  // name): null. Valid until the tables are filled again.
  const std::string* GetName(uint16_t id) const { return Lookup(mNames, id); }
  const std::string* GetResource(uint16_t id) const { return Lookup(mResourceNames, id); }
  const std::string* GetGuiResource(uint16_t id) const { return Lookup(mGuiResourceNames, id); }
  // 0 without a table, for the empty name and for an unknown one.
  uint16_t GetNameId(std::string_view name) const;

  int32_t GetNamesCount() const { return mNames ? mNames->Count() : 0; }
  int32_t GetResourcesCount() const { return mResourceNames ? mResourceNames->Count() : 0; }
  int32_t GetGuiResourcesCount() const { return mGuiResourceNames ? mGuiResourceNames->Count() : 0; }

  // The factory's id for the name; a negative one logs the missing ability
  // when the factory holds resource data (without any, nothing is missing).
  static int32_t TryGetAbilityId(const ResourceFactory& factory, std::string_view abilityName);
  // One of the four glyph and power-up abilities.
  bool IsAbilityWithCauseFullyQualified(int32_t abilityId) const;

 private:
  void InitSpecislAbilityNames(const ResourceFactory& factory);
  static const std::string* Lookup(const std::optional<NameTable>& table, uint16_t id);

  std::optional<NameTable> mNames;
  std::map<std::string, uint16_t, std::less<>> mNamesIds;
  std::optional<NameTable> mResourceNames;
  std::optional<NameTable> mGuiResourceNames;
};

class AnimationHelper final : public Shared::ThreadSingleton<AnimationHelper> {
 public:
  static constexpr const char* IDLE = "Idle";
  static constexpr const char* RUN = "Run";
  static constexpr const char* DEATH = "Death";
  static constexpr const char* STUN = "Stun";
  static constexpr const char* DEATH2 = "Death2";
  static constexpr const char* REVIVE = "Revive";
  static constexpr const char* WIN = "Win";
  static constexpr const char* DEFEAT = "Defeat";
  static constexpr uint8_t ID_NONE = 0;
  static constexpr uint8_t ID_IDLE = 1;
  static constexpr uint8_t ID_RUN = 2;
  static constexpr uint8_t ID_DEATH = 3;
  static constexpr uint8_t ID_STUN = 4;
  static constexpr uint8_t ID_DEATH2 = 5;
  static constexpr uint8_t ID_REVIVE = 6;

  void Init(const ResourceFactory& factory) { mAnimNames = factory.GetAnimationNames(); }
  void InitAnimations(std::optional<AnimationNameTable> names) { mAnimNames = std::move(names); }
  // Id 0 or no table: the empty text; an unknown id: null.
  const std::string* GetAnimation(uint8_t id) const;
  int32_t GetAnimsCount() const { return mAnimNames ? mAnimNames->Count() : 0; }
  // The six built-in pairs, Idle to Revive.
  static const std::vector<std::pair<uint8_t, std::string>>& EnumDefaultAnimation();

 private:
  std::optional<AnimationNameTable> mAnimNames;
};

// --- Loading -------------------------------------------------------------------------------

// What the client and battle hosts load for a battle. The item database and
// the AI templates belong to layers above this one; their providers add
// them there.
class IBattleResourcesProvider {
 public:
  virtual ~IBattleResourcesProvider() = default;
  virtual std::unique_ptr<IMissionsData> LoadMissionData() = 0;
  virtual std::unique_ptr<IMapData> LoadMapData(const std::string& path) = 0;
  virtual std::unique_ptr<Descriptions> LoadUnitsDescriptions(const std::string& descriptionPath) = 0;
};

class BattleResourcesLoader {
 public:
  static constexpr const char* HERO_DESCRIPTIONS_PATH =
      "Assets/LogicResources/Runtime/Logic/Blobs/Descriptions/Units/HeroDescriptions.bytes";
  // A new store with the provider's hero descriptions under their path.
  static std::unique_ptr<Descriptions> LoadUnitDescriptions(IBattleResourcesProvider& resourcesProvider);
};

}  // namespace Shared::Battle::Common
