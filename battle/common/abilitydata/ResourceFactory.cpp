/*
 * Opens the battle resources container and answers queries about abilities, names and presentation
 * records for the calling thread. New bytes are published through two atomics, a pointer and a
 * counter. ResourceFactory::Instance compares the counter and, when the array is another one,
 * drops the old constructor and cached records, opens a new constructor and refills both name
 * helpers from it. Ability and table queries go from the factory to the constructor; a record
 * request goes through the cache to BuildInternal, which picks a reader by type number. The
 * pointer and counter are shared by all threads, while a factory, its constructor and its cache
 * belong to one.
 */
#include "battle/common/abilitydata/ResourceFactory.h"

#include <exception>

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

using Serializer::IBinarySerializer;
using Serializer::Extensions::IDDataExtentions;

// --- Container -------------------------------------------------------------------------

bool ResourceNameRecord::Serialize(IBinarySerializer& dst) {
  // The order of the Add calls is the order of the fields in the stream, here and in the other
  // Serialize methods, so moving a line changes the layout that existing data must match.
  dst.Add(Id);
  dst.Add(Name);
  return true;
}

bool AnimationNameRecord::Serialize(IBinarySerializer& dst) {
  dst.Add(Id);
  dst.Add(Name);
  return true;
}

bool AbilitySummons::Serialize(IBinarySerializer& dst) {
  dst.Add(DescId);
  dst.Add(SkinId);
  return true;
}

bool AbilityResourceRecord::Serialize(IBinarySerializer& dst) {
  dst.Add(Id);
  dst.Add(NameId);
  dst.Add(Name);
  dst.Add(UsedItemsIds);
  dst.Add(UsedAbilitiesIds);
  dst.Add(UsedResourceIds);
  dst.Add(UsedGuiResourceIds);
  const bool ok = dst.Add(RegistratedSummons);
  IDDataExtentions::AddResource(dst, ResId);
  return ok;
}

bool AbilitySkinLinkNameResIdRecord::Serialize(IBinarySerializer& dst) {
  dst.Add(Id);
  return dst.Add(AbilityLinkSkinName);
}

bool ResourcesDataDesc::Serialize(IBinarySerializer& dst) {
  bool ok = dst.Add(Names);
  // The &= does not short-circuit as && would: a table that fails still lets the later Add calls
  // run, and the failure stays in the result.
  ok &= dst.Add(ResourceNames);
  ok &= dst.Add(GuiResourceNames);
  ok &= dst.Add(AnimNames);
  ok &= dst.Add(Abilities);
  ok &= dst.Add(AbilitySkinLinkNameResId);
  IDDataExtentions::AddResource(dst, AllResources);
  return ok;
}

// --- Constructor -------------------------------------------------------------------------

ResourceDataConstructor::ResourceDataConstructor(Shared::ByteArray* data) : CommonDataConstructor(data, false) {
  // With no opened data or no ability array the index stays unbuilt, and the container's other
  // tables remain usable.
  if (!IsInited() || !Data().Abilities) return;
  mAbilities.Build(*Data().Abilities);
}

// The three finders share one contract: null when the data did not open or the key is unknown. The
// getters below turn that null into -1, an empty text, an invalid id or nullopt.
const AbilityResourceRecord* ResourceDataConstructor::FindAbilityById(int32_t id) const {
  return IsInited() ? mAbilities.FindById(id) : nullptr;
}
const AbilityResourceRecord* ResourceDataConstructor::FindAbilityByNameId(uint16_t nameId) const {
  return IsInited() ? mAbilities.FindByNameId(nameId) : nullptr;
}
const AbilityResourceRecord* ResourceDataConstructor::FindAbilityByName(std::string_view name) const {
  return IsInited() ? mAbilities.FindByName(name) : nullptr;
}

int32_t ResourceDataConstructor::GetAbilityId(std::string_view name) const {
  const AbilityResourceRecord* record = FindAbilityByName(name);
  return record ? record->Id : -1;
}
int32_t ResourceDataConstructor::GetAbilityId(uint16_t nameId) const {
  const AbilityResourceRecord* record = FindAbilityByNameId(nameId);
  return record ? record->Id : -1;
}
std::string ResourceDataConstructor::GetAbilityName(int32_t id) const {
  const AbilityResourceRecord* record = FindAbilityById(id);
  // An unknown ability and a known one stored without a name both give the empty text, so the
  // result can't tell them apart.
  return record && record->Name ? *record->Name : std::string();
}
ResourceID ResourceDataConstructor::GetAbilityResourceId(int32_t id) const {
  const AbilityResourceRecord* record = FindAbilityById(id);
  return record ? record->ResId : ResourceID::Invalid;
}
std::optional<std::vector<int16_t>> ResourceDataConstructor::GetAbilityUsedItems(int32_t id) const {
  const AbilityResourceRecord* record = FindAbilityById(id);
  return record ? record->UsedItemsIds : std::nullopt;
}
std::optional<std::vector<int32_t>> ResourceDataConstructor::GetAbilityUsedAbilities(int32_t id) const {
  const AbilityResourceRecord* record = FindAbilityById(id);
  return record ? record->UsedAbilitiesIds : std::nullopt;
}
std::optional<std::vector<uint16_t>> ResourceDataConstructor::GetAbilityUsedResources(int32_t id) const {
  const AbilityResourceRecord* record = FindAbilityById(id);
  return record ? record->UsedResourceIds : std::nullopt;
}
std::optional<std::vector<uint16_t>> ResourceDataConstructor::GetAbilityUsedGuiResources(int32_t id) const {
  const AbilityResourceRecord* record = FindAbilityById(id);
  return record ? record->UsedGuiResourceIds : std::nullopt;
}
std::optional<std::vector<AbilitySummons>> ResourceDataConstructor::GetAbilitySummons(int32_t id) const {
  const AbilityResourceRecord* record = FindAbilityById(id);
  return record ? record->RegistratedSummons : std::nullopt;
}

std::optional<NameTable> ResourceDataConstructor::Names(const std::optional<std::vector<ResourceNameRecord>>& records,
                                                        const char* table) const {
  // Two kinds of nothing are kept apart: nullopt means the container did not open, an empty table
  // means it opened without this array.
  if (!IsInited()) return std::nullopt;
  NameTable names;
  if (!records) return names;
  names.Reserve(int32_t(records->size()));
  for (const ResourceNameRecord& record : *records) {
    // The first record wins. For records (5, "A") and (5, "B") the table maps 5 to "A", and "B" is
    // only logged.
    if (!names.TryAdd(record.Id, record.Name)) {
      Log::e("{0}: name id {1} dublicates, \"{2}\" left out", table, record.Id, record.Name.value_or("null"));
    }
  }
  return names;
}

std::optional<NameTable> ResourceDataConstructor::GetNames() const { return Names(Data().Names, "Names"); }
std::optional<NameTable> ResourceDataConstructor::GetResourceNames() const {
  return Names(Data().ResourceNames, "ResourceNames");
}
std::optional<NameTable> ResourceDataConstructor::GetGuiResourceNames() const {
  return Names(Data().GuiResourceNames, "GuiResourceNames");
}

std::optional<AnimationNameTable> ResourceDataConstructor::GetAnimationNames() const {
  if (!IsInited()) return std::nullopt;
  AnimationNameTable names;
  if (!Data().AnimNames) return names;
  for (const AnimationNameRecord& record : *Data().AnimNames) {
    if (!names.TryAdd(record.Id, record.Name)) {
      Log::e("AnimNames: id {0} dublicates, \"{1}\" left out", record.Id, record.Name.value_or("null"));
    }
  }
  return names;
}

std::optional<AbilityLinkSkinNameTable> ResourceDataConstructor::GetResourceIdByAbilityLinkSkinNameMap() const {
  if (!IsInited()) return std::nullopt;
  AbilityLinkSkinNameTable links;
  if (!Data().AbilitySkinLinkNameResId) return links;
  for (const AbilitySkinLinkNameResIdRecord& record : *Data().AbilitySkinLinkNameResId) {
    const AbilityLinkSkinName& key = record.AbilityLinkSkinName;
    // The key is the whole ability, skin and link triple, so two records sharing just one or two
    // of the names do not collide. try_emplace leaves an existing entry untouched, and the log
    // then shows the resource id that was dropped.
    if (!links.try_emplace(key, record.Id).second) {
      Log::e("Ability link {0}/{1}/{2} dublicates, resource {3} left out", key.AbilityName.value_or("null"),
             key.SkinName.value_or("null"), key.LinkName.value_or("null"), record.Id);
    }
  }
  return links;
}

const std::optional<std::vector<ResourceID>>& ResourceDataConstructor::AllResources() const {
  // The method returns a reference, so the case without data needs an object that outlives the
  // call.
  static const std::optional<std::vector<ResourceID>> none;
  return IsInited() ? Data().AllResources : none;
}

// --- Factory -------------------------------------------------------------------------------

ResourceFactory::~ResourceFactory() = default;

ResourceFactory& ResourceFactory::Instance() {
  ResourceFactory& factory = ThreadSingleton<ResourceFactory>::Instance();
  // The check runs on each call, so any call to Instance may rebuild this thread's factory and end
  // the life of pointers taken earlier with Peek.
  factory.TryReinit();
  return factory;
}

void ResourceFactory::SetBlobData(Bytes data) {
  // The bytes must be stored before the counter moves. In the reverse order a thread could see the
  // new count, load the old array, remember the count as seen and keep the old data until the next
  // SetBlobData.
  sGlobalData.store(std::move(data), std::memory_order_release);
  sGlobalStamp.fetch_add(1, std::memory_order_acq_rel);
}

void ResourceFactory::TryReinit() {
  const uint64_t stamp = sGlobalStamp.load(std::memory_order_acquire);
  // Both counters start at 0, so nothing is built until SetBlobData has been called once. Several
  // installs between two calls are covered by one rebuild: going from 3 to 5 loads just the newest
  // array.
  if (stamp == mSeenStamp) return;
  // Remembered before the work starts, so bytes that fail to open are not tried again on each
  // Instance call, only after another SetBlobData.
  mSeenStamp = stamp;
  Bytes data = sGlobalData.load(std::memory_order_acquire);
  // Compares pointers, not contents. It also covers a thread that loaded the array after the store
  // but before the counter moved: it then meets the new count with the array already in use and
  // keeps its cache.
  if (data == mData) return;
  // The cache has to go before the new data comes in, or an id used in both arrays would still
  // return the record built from the old one.
  FreeData();
  mData = std::move(data);
  // Each thread unpacks and indexes its own copy of the shared bytes.
  Shared::ByteArray* bytes = mData ? Shared::ByteArray::AssumeControl(*mData) : nullptr;
  try {
    mDataConstructor = std::make_unique<ResourceDataConstructor>(bytes);
  } catch (const std::exception& e) {
    // The factory carries on without a constructor: the queries below then give their empty
    // answers, and the helpers are still refilled, so no names of the previous data linger.
    Log::e("Resources data can't be opened: {0}", e.what());
    mDataConstructor.reset();
  }
  // Both helpers read their tables back through this factory, so they must run after
  // mDataConstructor is set or reset.
  AnimationHelper::Instance().Init(*this);
  ResourcesHelper::Instance().Init(*this);
  // Set even when the bytes were null or did not open; it tells that a rebuild ran, while
  // HasResourceData tells whether there is data.
  mIsInited = true;
}

void ResourceFactory::FreeData() {
  // Records still held elsewhere outlive this generation.
  mCachedResourcesDatas.clear();
  if (mDataConstructor) mDataConstructor->Dispose();
  mDataConstructor.reset();
  mIsInited = false;
}

// Returns a reference into the map. Later insertions do not move the elements of an unordered_map,
// but clearing the cache ends the reference.
const std::shared_ptr<const ResourceData>& ResourceFactory::GetResDataInternal(ResourceID id) {
  auto it = mCachedResourcesDatas.find(id);
  if (it != mCachedResourcesDatas.end()) return it->second;
  // A failed build is stored as null too. A second request for a bad id finds that entry, so it
  // neither reads nor logs again until the cache is cleared.
  return mCachedResourcesDatas.emplace(id, BuildInternal(id)).first->second;
}

namespace {

// Gives the record types one function signature, so BuildInternal can hold any of them in a single
// pointer. T must derive from ResourceData and offer Serialize; a record whose Serialize returns
// false is dropped, not handed out half filled.
template <class T>
std::shared_ptr<const ResourceData> ReadResource(IBinarySerializer& stream) {
  auto record = std::make_shared<T>();
  if (!record->Serialize(stream)) return nullptr;
  return record;
}

}  // namespace

std::shared_ptr<const ResourceData> ResourceFactory::BuildInternal(ResourceID id) {
  using Reader = std::shared_ptr<const ResourceData> (*)(IBinarySerializer&);
  Reader read = nullptr;
  // The type number is part of the id stored in the data, so the cases must keep their numbers,
  // and a new record type needs its own case. For example, type 3 selects the CameraResData
  // reader, which then gets the stream for type 3 and the id's ResDataId.
  switch (id.TypeId()) {
    case 1: read = &ReadResource<AbilityResData>; break;
    case 2: read = &ReadResource<ButtonsLockResData>; break;
    case 3: read = &ReadResource<CameraResData>; break;
    case 4: read = &ReadResource<DispatchResData>; break;
    case 5: read = &ReadResource<FxObjectResData>; break;
    case 6: read = &ReadResource<MaterialResData>; break;
    case 7: read = &ReadResource<StatusResData>; break;
    case 8: read = &ReadResource<FloatRuneResourceData>; break;
    case 9: read = &ReadResource<DeltaTimeRuneResourceData>; break;
    case 10: read = &ReadResource<ByteRuneResourceData>; break;
    case 11: read = &ReadResource<IntRuneResourceData>; break;
    case 12: read = &ReadResource<BoolRuneResourceData>; break;
    case 13: read = &ReadResource<StringRuneResourceData>; break;
    case 14: read = &ReadResource<Vector3RuneResourceData>; break;
    default:
      DBG::Diagnostics::Assert(false, "Unknown resource type {0}", id.ToString());
      return nullptr;
  }
  // A missing constructor and a record absent from the data both end up as a null stream and share
  // the message below.
  IBinarySerializer* stream = mDataConstructor ? mDataConstructor->GetDataStream(id.TypeId(), id.ResDataId()) : nullptr;
  if (stream == nullptr) {
    Log::e("Resource {0} is not in the resources data", id.ToString());
    return nullptr;
  }
  // An exception from the reader ends here, so one bad record becomes a null cache entry and
  // LoadAllResourses goes on to the next id.
  try {
    std::shared_ptr<const ResourceData> record = read(*stream);
    if (!record) Log::e("Resource {0} can't be read", id.ToString());
    return record;
  } catch (const std::exception& e) {
    Log::e("Resource {0} can't be read: {1}", id.ToString(), e.what());
    return nullptr;
  }
}

void ResourceFactory::LoadAllResourses() {
  if (!mDataConstructor) return;
  const std::optional<std::vector<ResourceID>>& all = mDataConstructor->AllResources();
  if (!all) return;
  // Goes through the cache: ids already built or listed twice cost a look-up. Walking the list by
  // reference holds because building a record does not replace the constructor.
  for (ResourceID id : *all) GetResDataInternal(id);
}

// From here on the queries only add the case without a constructor; where one exists but holds no
// data, its own checks give the same kind of empty answer.
ResourceID ResourceFactory::GetAbilityResourceId(int32_t id) const {
  return mDataConstructor ? mDataConstructor->GetAbilityResourceId(id) : ResourceID::Invalid;
}
std::optional<std::vector<int16_t>> ResourceFactory::GetAbilityUsedItems(int32_t id) const {
  return mDataConstructor ? mDataConstructor->GetAbilityUsedItems(id) : std::nullopt;
}
std::optional<std::vector<int32_t>> ResourceFactory::GetAbilityUsedAbilities(int32_t id) const {
  return mDataConstructor ? mDataConstructor->GetAbilityUsedAbilities(id) : std::nullopt;
}
std::optional<std::vector<uint16_t>> ResourceFactory::GetAbilityUsedResources(int32_t id) const {
  return mDataConstructor ? mDataConstructor->GetAbilityUsedResources(id) : std::nullopt;
}
std::optional<std::vector<uint16_t>> ResourceFactory::GetAbilityUsedGuiResources(int32_t id) const {
  return mDataConstructor ? mDataConstructor->GetAbilityUsedGuiResources(id) : std::nullopt;
}
std::optional<std::vector<AbilitySummons>> ResourceFactory::GetAbilitySummons(int32_t id) const {
  return mDataConstructor ? mDataConstructor->GetAbilitySummons(id) : std::nullopt;
}
// Both tests are needed, because null bytes still produce a constructor object, just one that is
// not inited.
bool ResourceFactory::HasResourceData() const { return mDataConstructor != nullptr && mDataConstructor->IsInited(); }

int32_t ResourceFactory::GetAbilityId(std::string_view name) const {
  return mDataConstructor ? mDataConstructor->GetAbilityId(name) : -1;
}
int32_t ResourceFactory::GetAbilityId(uint16_t nameId) const {
  return mDataConstructor ? mDataConstructor->GetAbilityId(nameId) : -1;
}
std::string ResourceFactory::GetAbilityName(int32_t id) const {
  return mDataConstructor ? mDataConstructor->GetAbilityName(id) : std::string();
}
std::optional<AnimationNameTable> ResourceFactory::GetAnimationNames() const {
  return mDataConstructor ? mDataConstructor->GetAnimationNames() : std::nullopt;
}
std::optional<NameTable> ResourceFactory::GetNames() const {
  return mDataConstructor ? mDataConstructor->GetNames() : std::nullopt;
}
std::optional<NameTable> ResourceFactory::GetResourceNames() const {
  return mDataConstructor ? mDataConstructor->GetResourceNames() : std::nullopt;
}
std::optional<NameTable> ResourceFactory::GetGuiResourceNames() const {
  return mDataConstructor ? mDataConstructor->GetGuiResourceNames() : std::nullopt;
}
std::optional<AbilityLinkSkinNameTable> ResourceFactory::GetResourceIdByAbilityLinkSkinNameMap() const {
  return mDataConstructor ? mDataConstructor->GetResourceIdByAbilityLinkSkinNameMap() : std::nullopt;
}

// --- Helpers ---------------------------------------------------------------------------------

void ResourcesHelper::Init(ResourceFactory& factory) {
  InitNames(factory.GetNames());
  InitResources(factory.GetResourceNames());
  InitGuiResources(factory.GetGuiResourceNames());
  InitSpecislAbilityNames(factory);
}

void ResourcesHelper::InitNames(std::optional<NameTable> names) {
  mNames = std::move(names);
  // Cleared before the early return, so that losing the table also removes the old names from the
  // inverse look-up.
  mNamesIds.clear();
  if (!mNames) return;
  for (const auto& [id, name] : *mNames) {
    if (!name) continue;
    // With id 4 and then id 9 both named "Fire", GetNameId("Fire") gives 4, while GetName(9) still
    // gives "Fire".
    auto [it, added] = mNamesIds.try_emplace(*name, id);
    if (!added) Log::e("Name \"{0}\" dublicates: id {1} kept, id {2} left out", *name, it->second, id);
  }
}

const std::string* ResourcesHelper::Lookup(const std::optional<NameTable>& table, uint16_t id) {
  static const std::string empty;
  if (id == ID_NONE || !table) return &empty;
  const std::optional<std::string>* name = table->TryGet(id);
  // Two tests for two cases: a null pointer means the id is not in the table, an empty optional
  // means it is there without a name.
  return name != nullptr && *name ? &**name : nullptr;
}

uint16_t ResourcesHelper::GetNameId(std::string_view name) const {
  // The 0 returned for a miss equals ID_NONE, so passing it on to GetName gives the empty text,
  // not null.
  if (!mNames || name.empty()) return 0;
  auto it = mNamesIds.find(name);
  return it == mNamesIds.end() ? 0 : it->second;
}

int32_t ResourcesHelper::TryGetAbilityId(const ResourceFactory& factory, std::string_view abilityName) {
  const int32_t id = factory.GetAbilityId(abilityName);
  // A factory cleared (a content folder let go) or not yet given data has
  // no table to miss the ability in; bytes that did not open said so.
  if (id < 0 && factory.HasResourceData()) Log::e("Can't find ability \"{0}\"", abilityName);
  return id;
}

void ResourcesHelper::InitSpecislAbilityNames(const ResourceFactory& factory) {
  // Ability ids come from the data, so they are looked up again at each Init; a name that is not
  // found leaves -1.
  SPECIAL_ABIL_ID_1 = TryGetAbilityId(factory, SPECIAL_ABIL_NAME_1);
  SPECIAL_ABIL_ID_2 = TryGetAbilityId(factory, SPECIAL_ABIL_NAME_2);
  SPECIAL_ABIL_ID_3 = TryGetAbilityId(factory, SPECIAL_ABIL_NAME_3);
  SPECIAL_ABIL_ID_4 = TryGetAbilityId(factory, SPECIAL_ABIL_NAME_4);
}

bool ResourcesHelper::IsAbilityWithCauseFullyQualified(int32_t abilityId) const {
  // A special ability that was not found holds -1, so without this test an unknown ability passed
  // as -1 would match it.
  if (abilityId < 0) return false;
  return abilityId == SPECIAL_ABIL_ID_1 || abilityId == SPECIAL_ABIL_ID_2 || abilityId == SPECIAL_ABIL_ID_3 ||
         abilityId == SPECIAL_ABIL_ID_4;
}

const std::string* AnimationHelper::GetAnimation(uint8_t id) const {
  static const std::string empty;
  if (id == ID_NONE || !mAnimNames) return &empty;
  const std::optional<std::string>* name = mAnimNames->TryGet(id);
  // The double dereference goes from the pointer to the optional and on to the text inside the
  // table, so the result lives only until the table is replaced.
  return name != nullptr && *name ? &**name : nullptr;
}

const std::vector<std::pair<uint8_t, std::string>>& AnimationHelper::EnumDefaultAnimation() {
  // Built once on first use and shared by all threads, which is fine as it is never changed. WIN
  // and DEFEAT have no id constant and are not in the list; the pairs are also not merged into the
  // loaded table here.
  static const std::vector<std::pair<uint8_t, std::string>> defaults = {
      {ID_IDLE, IDLE}, {ID_RUN, RUN}, {ID_DEATH, DEATH}, {ID_STUN, STUN}, {ID_DEATH2, DEATH2}, {ID_REVIVE, REVIVE}};
  return defaults;
}

std::unique_ptr<Descriptions> BattleResourcesLoader::LoadUnitDescriptions(IBattleResourcesProvider& resourcesProvider) {
  auto descriptions = std::make_unique<Descriptions>();
  std::unique_ptr<Descriptions> heroes = resourcesProvider.LoadUnitsDescriptions(HERO_DESCRIPTIONS_PATH);
  // A provider that returns null leaves the store without heroes, but the caller still gets a
  // store. The same path serves to load the descriptions and to file them.
  if (heroes) descriptions->AddDescriptions(HERO_DESCRIPTIONS_PATH, *heroes, true);
  return descriptions;
}

}  // namespace Shared::Battle::Common
