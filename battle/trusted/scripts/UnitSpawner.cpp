/*
 * Spawns units in waves for a spawn point and keeps their corpses for reuse. UnitSpawner decides
 * when a wave begins and raises its wave counter; a SpawnGroupState compares that counter with the
 * last one it took and then creates the wave's units from presets. New units are reported back
 * through the group's UnitSpawned event, which raises the spawner's alive count. Deaths enter
 * through UnitSpawner::PushCorpse, which lowers the count and hands the corpse to the group the
 * unit names. Both classes come from object pools, so their set-up and Collect together must leave
 * nothing over from an earlier use.
 */
#include "battle/trusted/scripts/UnitSpawner.h"

#include <algorithm>

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/common/messages/BattleMessages.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

namespace {

const Common::UnitDescription* FindDescription(const Battle::IWorldView& world, int16_t id) {
  const Common::Descriptions* descriptions = world.Descriptions();
  return descriptions != nullptr ? descriptions->GetUnitDescription(id) : nullptr;
}

bool HasSkin(const Common::UnitDescription& description, int16_t skinId) {
  const Common::UnitSkinSetData* skins = description.SkinData();
  // A description without a skin set has no skins at all. CreateUnit asks only for ids other than
  // 0, so skin 0 needs no entry here.
  if (skins == nullptr) return false;
  for (const auto& skin : skins->Skins()) {
    if (skin != nullptr && skin->mSkinId == skinId) return true;
  }
  return false;
}

}  // namespace

// --- SpawnGroupState -------------------------------------------------------------------------

SpawnGroupState* SpawnGroupState::Construct(const Common::SpawnPointData& data, UnitSpawner& owner,
                                            IWorldControlForSpawnPointExt& worldCtl, int32_t groupIndex) {
  SpawnGroupState* group = ObjectPool<SpawnGroupState>::Allocate();
  group->InitConstruct(data, owner, worldCtl, groupIndex);
  return group;
}

// The group keeps bare pointers to the data, the owner and the world control, so all three must
// outlive its use. Fields are set one by one because a pooled object may have served another spawn
// point before.
void SpawnGroupState::InitConstruct(const Common::SpawnPointData& data, UnitSpawner& owner,
                                    IWorldControlForSpawnPointExt& worldCtl, int32_t groupIndex) {
  mOwner = &owner;
  mData = &data;
  mWorldCtl = &worldCtl;
  mWorld = &worldCtl.ServerWorld();
  mEnable = true;
  mGroupIndex = groupIndex;
  mSetStrategyOnRespawn = true;
  mNotifyRespawnTime = false;
  mIsDead = false;
  // A negative delay counts as no delay, while a lifetime of 0 or less means that the unit's life
  // is not limited.
  mUnitSpawnDelay = data.SpawnDelay < 0.0f ? DeltaTime::Zero() : DeltaTime::FromSeconds(data.SpawnDelay);
  mUnitLifeTime = data.UnitLifeTime <= 0.0f ? DeltaTime::Infinity() : DeltaTime::FromSeconds(data.UnitLifeTime);
  mGeneration = 0;
  mTimeoutDeathAnim = 3;
  mUnitsSpawnedCount = 0;
  mUnitSpawnedIndex = -1;
  mWave = 0;
  mLastGlobalWave = 0;
  mSpawnInSomePlace = false;
  mTimeToDie = Time::Infinity();
  mWayPoints.reset();
  if (!data.WayPoints.empty()) {
    mWayPoints.emplace();
    for (const auto& wayPoint : data.WayPoints) {
      if (wayPoint != nullptr) mWayPoints->push_back(wayPoint->MapPosition());
    }
  }
  PrepareDeadQueues();
}

// The queues are made and sized up front, so that AddToDead can take one from the spares when the
// first corpse of a kind arrives. Three presets of two kinds give at least two spare queues with
// room for three corpses each.
void SpawnGroupState::PrepareDeadQueues() {
  // One queue per kind the presets name, each with room for every preset.
  std::vector<std::pair<int16_t, int16_t>> kinds;
  kinds.reserve(mData->Presets.size());
  for (const auto& preset : mData->Presets) {
    if (preset == nullptr) continue;
    const std::pair<int16_t, int16_t> kind(preset->UnitDescriptionID, preset->SkinID);
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  }
  const int32_t room = int32_t(mData->Presets.size());
  mDeadUnits.reserve(kinds.size());
  while (mSpareQueues.size() < kinds.size()) mSpareQueues.push_back(std::make_unique<DeadQueue>());
  for (const auto& queue : mSpareQueues) queue->Reserve(room);
}

void SpawnGroupState::Collect() {
  mWorldCtl = nullptr;
  mWorld = nullptr;
  mOwner = nullptr;
  mData = nullptr;
  mLastDeadUnitPosition = Geom2d::Vector();
  mSpawnInSomePlace = false;
  mEnable = false;
  mGroupIndex = -1;
  mIsDead = false;
  mLastGlobalWave = 0;
  mUnitsSpawnedCount = 0;
  mUnitSpawnedIndex = -1;
  mWave = 0;
  mNextUnitSpawnTime = Time::Zero();
  mUnitSpawnDelay = DeltaTime::Zero();
  mGeneration = 0;
  mUnitLifeTime = DeltaTime::Zero();
  mTimeoutDeathAnim = 0;
  mSetStrategyOnRespawn = false;
  mNotifyRespawnTime = false;
  mUnitSpawned.Clear();
  mAliveUnits.clear();
  // The emptied queues go back to the spares, so the next use of this pooled group finds them
  // ready.
  for (auto& entry : mDeadUnits) {
    entry.second->Clear();
    mSpareQueues.push_back(std::move(entry.second));
  }
  mDeadUnits.clear();
  mTimeToDie = Time::Infinity();
  mWayPoints.reset();
}

Time SpawnGroupState::Now() const { return mWorld->TickStart(); }

// A single preset has to contain all the tags; tags spread over two presets do not match. An empty
// tag list matches nothing.
bool SpawnGroupState::ContainsPreset(const std::vector<std::string>& tags) const {
  if (tags.empty() || mData == nullptr) return false;
  for (const auto& preset : mData->Presets) {
    if (preset == nullptr) continue;
    bool all = true;
    for (const std::string& tag : tags) {
      if (!Common::UnitTagHelper::ContainsSubstring(preset->Tag, tag, true)) {
        all = false;
        break;
      }
    }
    if (all) return true;
  }
  return false;
}

DeltaTime SpawnGroupState::GetReviveTimeout(const IUnitImpl&) const {
  return mData->UseWaveDelayRespawnTime ? mOwner->WaveDelay() : DEFAULT_DIE_RESPAWN_TIMEOUT;
}

PlayerRole SpawnGroupState::GetPresetRole(int32_t) const { return mOwner->Role(); }

// Returns whether the state changed, not the new state.
bool SpawnGroupState::SetEnabledState(bool value) {
  if (mEnable == value) return false;
  mEnable = value;
  return true;
}

const Common::UnitPreset* SpawnGroupState::PresetAt(int32_t presetIndex) const {
  const int32_t count = PresetsCount();
  if (count <= 0 || presetIndex < 0 || mData->Presets.empty()) return nullptr;
  // The index wraps, so a wave may hold more units than there are presets: with a count of 3,
  // index 4 picks preset 1. The size check after it covers a count larger than the list.
  const size_t at = size_t(presetIndex % count);
  return at < mData->Presets.size() ? mData->Presets[at].get() : nullptr;
}

int32_t SpawnGroupState::GetCompositeKey(const IUnitImpl& unit) const {
  // Wrapping: the description id in the high half, the skin added below.
  return int32_t(uint32_t(int32_t(unit.DescriptionId())) * 65536u + uint32_t(int32_t(unit.SkinId())));
}

// Must use the same formula as the overload for units, or CreateUnit would not find the corpses
// that AddToDead filed. Description 3 with skin 2 gives 3 * 65536 + 2 = 196610 in both.
int32_t SpawnGroupState::GetCompositeKey(int32_t, const Common::UnitPreset& preset) const {
  return int32_t(uint32_t(int32_t(preset.UnitDescriptionID)) * 65536u + uint32_t(int32_t(preset.SkinID)));
}

SpawnGroupState::DeadQueue* SpawnGroupState::FindDeadQueue(int32_t key) const {
  for (const auto& [k, queue] : mDeadUnits) {
    if (k == key) return queue.get();
  }
  return nullptr;
}

int32_t SpawnGroupState::DeadUnitsCount() const {
  int32_t count = 0;
  for (const auto& entry : mDeadUnits) count += entry.second->Count();
  return count;
}

// Both new and revived units pass through here. The unit is entered as alive before the event is
// raised, so a listener already finds it in the group.
void SpawnGroupState::SetCreated(IUnitImpl* unit, int32_t presetId, bool) {
  mAliveUnits.emplace_back(unit->Id(), presetId);
  mUnitSpawned.Invoke(this, unit);
}

void SpawnGroupState::AddToDead(IUnitImpl* unit, int32_t presetId) {
  // The corpse is queued even without a preset; Respawn later refuses the negative index with a
  // log line of its own.
  if (presetId < 0) Log::e("Katastrofa!!! Unit preset not set!!! [{0}, {1}]", unit->DescriptionId(), unit->Tag());
  const Time reviveTime = Time::CropInfinity(Now(), GetReviveTimeout(*unit));
  const int32_t key = GetCompositeKey(*unit);
  DeadQueue* queue = FindDeadQueue(key);
  if (queue == nullptr) {
    std::unique_ptr<DeadQueue> made;
    if (!mSpareQueues.empty()) {
      made = std::move(mSpareQueues.back());
      mSpareQueues.pop_back();
    } else {
      made = std::make_unique<DeadQueue>();
    }
    // Queues are held by pointer, so growing this list moves the entries but not the queues.
    // OnRespawnUnits relies on that when it keeps a queue pointer across a revival.
    mDeadUnits.emplace_back(key, std::move(made));
    queue = mDeadUnits.back().second.get();
  }
  queue->Enqueue(reviveTime, DeadUnit{unit->Id(), presetId});
  mLastDeadUnitPosition = unit->Position();
  if (mNotifyRespawnTime && mWorld->SpawnTimes() != nullptr) mWorld->SpawnTimes()->OnUnitWillRespawn(unit->Id(), reviveTime);
}

// Returns true in every case, which tells UnitSpawner::PushCorpse that the group has taken the
// corpse over and that it must not be marked for destruction there.
bool SpawnGroupState::PushCorpse(IUnitImpl* unit) {
  int32_t presetIndex = -1;
  for (size_t i = 0; i < mAliveUnits.size(); ++i) {
    if (mAliveUnits[i].first != unit->Id()) continue;
    presetIndex = mAliveUnits[i].second;
    mAliveUnits.erase(mAliveUnits.begin() + std::ptrdiff_t(i));
    break;
  }
  AddToDead(unit, presetIndex);
  // The unit has already left mAliveUnits, so the last death of the last wave can complete the
  // group. A negative wave limit means endless waves, and as mWave never goes below 0 such a group
  // does not complete.
  const bool complete = mWave == WavesCountLimit() && mUnitsSpawnedCount >= UnitsInWaveLimit() && !Respawnable() &&
                        mAliveUnits.empty();
  if (complete) {
    mOwner->RaiseSpawnerComplete(this);
    // The group does not die at once: Tick waits for this time and then removes the corpses.
    if (!LiveWhenAllDead()) mTimeToDie = Time::CropInfinity(Now(), DEFAULT_DIE_RESPAWN_TIMEOUT);
  }
  return true;
}

// Works only on a corpse still waiting in its queue; a unit that is alive or already popped gives
// false.
bool SpawnGroupState::UpdateReviveTime(IUnitImpl* unit, Time time) {
  DeadQueue* queue = FindDeadQueue(GetCompositeKey(*unit));
  if (queue == nullptr) return false;
  const EntityId id = unit->Id();
  auto ref = queue->FindData([id](const DeadUnit& dead) { return dead.Id == id; });
  if (!ref.IsValid()) return false;
  ref.Update(time);
  if (mNotifyRespawnTime && mWorld->SpawnTimes() != nullptr) mWorld->SpawnTimes()->OnUnitWillRespawn(id, mWorld->TickEnd());
  return true;
}

// Lets the current wave spawn its units again from the first preset. mWave stays as it is, so a
// group that has not begun its first wave still waits for it.
void SpawnGroupState::RestoreSpawn() {
  if (!Respawnable()) {
    // Every corpse may be reused at once; the queue order among them is
    // the order they leave the queue now.
    std::vector<DeadUnit> drained;
    for (auto& entry : mDeadUnits) {
      DeadQueue& queue = *entry.second;
      drained.clear();
      Time key;
      DeadUnit dead;
      while (queue.Pop(key, dead)) drained.push_back(dead);
      // Refilling starts only after the queue is empty, since putting entries back while popping
      // would never end. The zero time makes each corpse due, so CreateUnit can take it without
      // waiting for its old revive time.
      for (const DeadUnit& d : drained) queue.Enqueue(Time::Zero(), d);
    }
  }
  mUnitsSpawnedCount = 0;
  mUnitSpawnedIndex = -1;
  mNextUnitSpawnTime = Now();
}

// In sequence the index just grows and PresetAt wraps it; a new wave or RestoreSpawn sets it back
// to -1, so that the next call gives 0. A random draw without presets gives -1, which CreateUnit
// rejects.
int32_t SpawnGroupState::GetNextPreset() {
  if (RandomSpawn()) {
    const int32_t count = PresetsCount();
    mUnitSpawnedIndex = count > 0 ? mWorldCtl->Random().Next(count) : -1;
  } else {
    mUnitSpawnedIndex = mUnitSpawnedIndex + 1;
  }
  return mUnitSpawnedIndex;
}

// An event point takes description and skin from the topology instead of the preset. It returns
// false when no event unit is set there, and CreateUnit then gives up without logging an error.
bool SpawnGroupState::GetCreateData(int32_t, const Common::UnitPreset& preset, int16_t& descId, int16_t& skinId) {
  if (mOwner->SpawnPointType() == Common::SpawnPointType::Event) {
    const Common::BattleTopology* topology = mWorld->Topology();
    if (topology == nullptr || topology->EventUnitId < 1) return false;
    descId = topology->EventUnitId;
    skinId = topology->EventUnitSkinId;
    return true;
  }
  descId = preset.UnitDescriptionID;
  skinId = preset.SkinID;
  return true;
}

Geom2d::Vector SpawnGroupState::SpawnPosition(const Common::UnitPreset& preset) const {
  // The flag is set once a wave has spawned completely, so the first wave uses the presets' own
  // places. Later units appear where the first living unit of the group stands or, with none
  // alive, where the last one died.
  if (!mSpawnInSomePlace) return mData->MapPosition() + preset.PositionOffset;
  if (!mAliveUnits.empty()) return mWorldCtl->GetUnitPosition(mAliveUnits.front().first);
  return mLastDeadUnitPosition;
}

// Shared by CreateUnit and Respawn, so a revived unit starts from the same preset values as a new
// one.
void SpawnGroupState::SetUpDynamic(UnitDynamicDataConstructor& ctor, int32_t presetIndex,
                                   const Common::UnitPreset& preset) {
  ctor.Init(&preset.Restrictions, SpawnPosition(preset), Geom2d::Rotation(Geom2d::Rotation::FromDegree(preset.ViewAngle)),
            mOwner->Name(), Name(), preset.Tag, mGeneration, ConstructStatisticSummary());
  ExtraInitDynamicProvider(ctor, presetIndex, preset);
}

bool SpawnGroupState::CreateUnit(int32_t presetIndex) {
  if (presetIndex < 0) {
    Log::e("Katastrofa!!! CreateUnit PresetId {0} invalid in group {1}", presetIndex, Name());
    return false;
  }
  const Common::UnitPreset* preset = PresetAt(presetIndex);
  if (preset == nullptr) {
    Log::e("Can't create unit, preset is null in group {0}", Name());
    return false;
  }
  // A group that does not revive its dead by itself reuses them here: a corpse of the same kind
  // whose revive time has passed is taken instead of building a new unit. The corpse leaves the
  // queue before Respawn runs, so it is not tried again if that fails.
  if (!Respawnable()) {
    const int32_t key = GetCompositeKey(presetIndex, *preset);
    DeadQueue* queue = key > 0 ? FindDeadQueue(key) : nullptr;
    if (queue != nullptr && queue->Count() > 0 && queue->TopKeyRef() < Now()) {
      Time reviveTime;
      DeadUnit dead;
      queue->Pop(reviveTime, dead);
      return Respawn(dead.Id, presetIndex);
    }
  }
  int16_t descId = -1;
  int16_t skinId = -1;
  if (!GetCreateData(presetIndex, *preset, descId, skinId)) {
    if (mOwner->SpawnPointType() != Common::SpawnPointType::Event) {
      Log::e("Can't create unit, can't get create data for descId {0}", descId);
    }
    return false;
  }
  const Common::UnitDescription* description = FindDescription(*mWorld, descId);
  if (description == nullptr) {
    Log::e("Can't create unit, unitDescription is null for descId {0}", descId);
    return false;
  }
  // An unknown skin does not stop the spawn; the unit falls back to skin 0.
  if (skinId != 0 && !HasSkin(*description, skinId)) {
    Log::e("Skin {0} from unit {1} not exists", skinId, descId);
    skinId = 0;
  }
  UnitStaticDataConstructor staticCtor;
  staticCtor.Init(GetPresetRole(presetIndex), description->ClassType(), description->DescriptionId(), skinId);
  ExtraInitStaticProvider(staticCtor, presetIndex, *preset);
  UnitDynamicDataConstructor dynamicCtor(descId);
  SetUpDynamic(dynamicCtor, presetIndex, *preset);
  const EntityId id(mWorldCtl->ServerWorld().EntityIdSource().GenNewId());
  IUnitImpl* unit = mWorldCtl->Construct(id, staticCtor, dynamicCtor, mOwner->IdData(), mUnitLifeTime, mTimeoutDeathAnim);
  if (unit == nullptr) return false;
  if (mOwner->SpawnPointType() == Common::SpawnPointType::Event) {
    // The topology cannot be null here, because GetCreateData returns true for an event point only
    // after checking it.
    const Common::BattleTopology* topology = mWorld->Topology();
    mWorldCtl->SetStrategy(id, topology->EventStrategyType, topology->EventStrategyTemplateId);
  } else {
    mWorldCtl->SetStrategy(id, preset->StrategyType, preset->StrategyTemplateId);
  }
  // The event is raised after the strategy is set, so listeners see a unit that already has one.
  SetCreated(unit, presetIndex, false);
  unit->SetCustomSpawnAnimation(preset->CustomIdleAnimation);
  return true;
}

// The unit keeps its entity id and static data; only its dynamic data is built anew. The unit must
// still exist in the world, which is why corpses held by the group are not marked for destruction.
bool SpawnGroupState::Respawn(EntityId unitId, int32_t presetIndex) {
  if (presetIndex < 0) {
    Log::e("Katastrofa!!! Respawn PresetId {0} invalid in group {1}", presetIndex, Name());
    return false;
  }
  const Common::UnitPreset* preset = PresetAt(presetIndex);
  if (preset == nullptr) {
    Log::e("Can't respawn unit, preset is null in group {0}", Name());
    return false;
  }
  IUnitImpl* unit = mWorldCtl->FindUnit(unitId);
  if (unit == nullptr) {
    Log::e("Katastrofa!!! Respawn Unit id {0} not found in group {1}", unitId.mId, Name());
    return false;
  }
  const int16_t descId = unit->DescriptionId();
  if (FindDescription(*mWorld, descId) == nullptr) {
    Log::e("Can't respawn unit, unitDescription is null for descId {0} in group {1}", descId, Name());
    return false;
  }
  UnitDynamicDataConstructor dynamicCtor(descId);
  SetUpDynamic(dynamicCtor, presetIndex, *preset);
  mWorldCtl->DynamicInit(unitId, dynamicCtor);
  unit->SetCustomSpawnAnimation(preset->CustomIdleAnimation);
  if (mSetStrategyOnRespawn) mWorldCtl->SetStrategy(unitId, preset->StrategyType, preset->StrategyTemplateId);
  SetCreated(unit, presetIndex, true);
  return true;
}

void SpawnGroupState::OnRespawnUnits() {
  // By index: a revival's listeners may add corpses (and kinds).
  for (size_t k = 0; k < mDeadUnits.size(); ++k) {
    DeadQueue* queue = mDeadUnits[k].second.get();
    // The comparison is strict: a corpse due at 5000 ms waits for the first tick that starts after
    // 5000. It is popped before the revival, so a failed one cannot keep the loop running.
    while (queue->Count() > 0 && queue->TopKeyRef() < Now()) {
      Time reviveTime;
      DeadUnit dead;
      queue->Pop(reviveTime, dead);
      Respawn(dead.Id, dead.PresetIndex);
    }
  }
}

// Waves are not queued up. If the owner goes from wave 1 to wave 3 while the group is still
// spawning, the group afterwards starts one wave, not two, because Tick copies the owner's
// counter. mWave counts the waves this group has started and is what the limit applies to.
bool SpawnGroupState::WaveMayStart() const {
  if (mOwner->Wave() <= mLastGlobalWave) return false;
  const int32_t limit = WavesCountLimit();
  if (limit >= 0 && mWave >= limit) return false;
  return mWave == 0 || mUnitsSpawnedCount >= UnitsInWaveLimit();
}

void SpawnGroupState::OnSpawnUnits() {
  const Time now = Now();
  // With a delay of 0 the whole wave appears in one tick, while a positive delay allows one unit
  // per tick at most. With a delay of 2 s, a unit made at 10 s is followed by the next no earlier
  // than 12 s.
  while (mUnitsSpawnedCount < UnitsInWaveLimit() && now >= mNextUnitSpawnTime) {
    CreateUnit(GetNextPreset());
    // Counted even if CreateUnit failed, so a broken preset uses up its place in the wave and the
    // loop still ends.
    ++mUnitsSpawnedCount;
    if (mUnitsSpawnedCount >= UnitsInWaveLimit()) {
      mNextUnitSpawnTime = Time::Infinity();
      mSpawnInSomePlace = mData->SpawnAllUnitsInSomePlace;
      break;
    }
    mNextUnitSpawnTime = Time::CropInfinity(now, mUnitSpawnDelay);
  }
}

void SpawnGroupState::Tick() {
  const Time now = Now();
  // Tested before mEnable, so a disabled group can die as well. The corpses are destroyed here
  // because the group was the one keeping them.
  if (!mIsDead && now >= mTimeToDie) {
    for (auto& entry : mDeadUnits) {
      for (const DeadUnit& dead : entry.second->Values()) mWorldCtl->MarkForDestroy(dead.Id);
    }
    mDeadUnits.clear();
    mIsDead = true;
    mEnable = false;
  }
  if (!mEnable) return;
  // The new wave is set up before OnSpawnUnits is reached, so its first unit appears in this same
  // tick.
  if (WaveMayStart()) {
    mLastGlobalWave = mOwner->Wave();
    ++mWave;
    mUnitsSpawnedCount = 0;
    mUnitSpawnedIndex = -1;
    mNextUnitSpawnTime = now;
  }
  if (Respawnable()) OnRespawnUnits();
  if (mWave >= 1 && mUnitsSpawnedCount < UnitsInWaveLimit()) OnSpawnUnits();
}

// --- UnitSpawner -----------------------------------------------------------------------------

UnitSpawner* UnitSpawner::Take(const Common::SpawnPointData& data,
                               std::unique_ptr<IWorldControlForSpawnPointExt> worldCtl) {
  UnitSpawner* spawner = ObjectPool<UnitSpawner>::Allocate();
  IServerWorld& world = worldCtl->ServerWorld();
  PlayerRole role = PlayerRole::InvalidRole;
  if (const Common::BattleTopology* topology = world.Topology()) {
    role = Common::TeamExt::FindTeam(*topology, data.Team).FirstRole();
  }
  // worldCtl is still needed for its id here and is moved into the spawner only afterwards.
  // Without a topology the role stays InvalidRole.
  spawner->Init(data.SpawnPointType, data.Id(), role, data.Name(), worldCtl->Id(), data.MapPosition());
  spawner->mData = &data;
  spawner->mWorld = &world;
  spawner->mWorldCtl = std::move(worldCtl);
  spawner->mStartWaveDelay = DeltaTime::FromSeconds(data.StartDelay);
  // A wave delay of 0 or less leaves the first wave as the only timed one. With a start delay of 5
  // s and a wave delay of 20 s, the first wave comes 5 s after creation and the second at least 20
  // s after it.
  spawner->mWaveDelay = data.WaveDelay > 0.0f ? DeltaTime::FromSeconds(data.WaveDelay) : DeltaTime::Infinity();
  spawner->mNextWaveStartSpawnTime = Time::CropInfinity(world.TickStart(), spawner->mStartWaveDelay);
  return spawner;
}

UnitSpawner* UnitSpawner::ConstructSpawner(const Common::SpawnPointData& data,
                                           std::unique_ptr<IWorldControlForSpawnPointExt> worldCtl) {
  UnitSpawner* spawner = Take(data, std::move(worldCtl));
  spawner->AddGroup(SpawnGroupState::Construct(data, *spawner, *spawner->mWorldCtl, 0));
  return spawner;
}

// The count is raised before the event is passed on, so listeners of the spawner see the new unit
// included.
void UnitSpawner::AddGroup(SpawnGroupState* group) {
  group->UnitSpawned().Add([this](SpawnGroupState*, IUnitImpl* unit) {
    ++mAliveUnitsCount;
    mUnitSpawned.Invoke(this, unit);
  });
  mState.push_back(group);
}

SpawnGroupState* UnitSpawner::FindGroup(const std::string& name) const {
  for (SpawnGroupState* group : mState) {
    if (group->Name() == name) return group;
  }
  return nullptr;
}

bool UnitSpawner::IsGroupEnabled(const std::string& groupName) const {
  const SpawnGroupState* group = FindGroup(groupName);
  return group != nullptr && group->Enable();
}

// An empty name means all groups.
void UnitSpawner::RestoreSpawn(const std::string& groupName) {
  if (groupName.empty()) {
    for (SpawnGroupState* group : mState) group->RestoreSpawn();
    return;
  }
  SpawnGroupState* group = FindGroup(groupName);
  if (group == nullptr) {
    Log::e("Group {0} not found", groupName);
    return;
  }
  group->RestoreSpawn();
}

const std::vector<Geom2d::Vector>* UnitSpawner::GetWayPoints(const std::string& groupName) const {
  const SpawnGroupState* group = FindGroup(groupName);
  return group != nullptr ? group->WayPoints() : nullptr;
}

void UnitSpawner::SetGroupEnabledState(const std::string& groupName, bool enable, bool waitActiveWaveComplete) {
  SpawnGroupState* group = FindGroup(groupName);
  if (group == nullptr) {
    Log::e("Group {0} not found", groupName);
    return;
  }
  if (group->Enable() == enable) return;
  // The switch is put off until OnTick starts the next wave. There is room for one pending switch,
  // so a later call replaces an earlier one.
  if (waitActiveWaveComplete) {
    mDelayedActivatorGroupIndex = group->GroupIndex();
    mDelayedActivatorGroupState = enable;
    return;
  }
  ApplyGroupActivation(group->GroupIndex(), enable);
}

void UnitSpawner::ApplyGroupActivation(int32_t groupIndex, bool enable) {
  // Enabling is exclusive: the chosen group goes on and the others go off.
  for (SpawnGroupState* group : mState) group->SetEnabledState(enable && group->GroupIndex() == groupIndex);
}

void UnitSpawner::FillWayPoints(std::optional<GroupWayPoints>& wayPoints) {
  for (const SpawnGroupState* group : mState) group->FillWayPoints(wayPoints);
}

ISpawnGroupState* UnitSpawner::GetPresetGroup(const std::vector<std::string>& tags) {
  for (SpawnGroupState* group : mState) {
    if (group->ContainsPreset(tags)) return group;
  }
  return nullptr;
}

void UnitSpawner::PushCorpse(EntityId unitId) {
  const int32_t before = mAliveUnitsCount;
  --mAliveUnitsCount;
  // In this mode OnTick sets no time for the next wave, so the death of the last living unit does
  // it here. With a wave delay of 10 s and the last death at 40 s, the next wave is due at 50 s.
  if (mData->NewWaveWhenNoOneLive && before == 1) {
    mNextWaveStartSpawnTime = Time::CropInfinity(mWorld->TickStart(), mWaveDelay);
  }
  IUnitImpl* unit = mWorldCtl->FindUnit(unitId);
  if (unit == nullptr) return;
  SpawnGroupState* group = FindGroup(unit->SpawnGroupName());
  // A corpse that no group takes over has to be destroyed here, as nobody else would hold it.
  if (group == nullptr || !group->PushCorpse(unit)) mWorldCtl->MarkForDestroy(unitId);
}

bool UnitSpawner::UpdateReviveTime(IUnitImpl* unit, Time time) {
  if (unit == nullptr) return false;
  SpawnGroupState* group = FindGroup(unit->SpawnGroupName());
  return group != nullptr && group->UpdateReviveTime(unit, time);
}

// Moves the next wave, whichever it is, to the given time and then reports the spawner as
// activated.
bool UnitSpawner::UpdateStartSpawnDelayTime(Time time, bool) {
  const Time now = mWorld->TickStart();
  mNextWaveStartSpawnTime = Time::CropInfinity(now, time - now);
  mSpawnerActivated.Invoke(this);
  return true;
}

void UnitSpawner::FinishBattle() {
  for (SpawnGroupState* group : mState) group->FinishBattle();
}

bool UnitSpawner::OnDisabled() {
  mStartDisableTime = mWorld->TickStart();
  return true;
}

// Time spent disabled does not count towards the next wave. Disabled at 10 s and enabled at 25 s,
// a wave due at 12 s moves to 27 s.
bool UnitSpawner::OnEnabled() {
  mNextWaveStartSpawnTime = Time::CropInfinity(mNextWaveStartSpawnTime, mWorld->TickStart() - mStartDisableTime);
  return true;
}

void UnitSpawner::OnTick() {
  const Time now = mWorld->TickStart();
  bool advance = true;
  bool noOneLives = false;
  // With this setting a wave waits until no unit is alive, even if its time has come.
  if (mData->NewWaveWhenNoOneLive) {
    if (mAliveUnitsCount != 0) {
      advance = false;
    } else {
      noOneLives = true;
    }
  }
  if (advance && now >= mNextWaveStartSpawnTime) {
    ++mWave;
    // Infinity holds the following wave back until PushCorpse sees the last unit of this one die.
    mNextWaveStartSpawnTime = Time::CropInfinity(now, noOneLives ? DeltaTime::Infinity() : mWaveDelay);
    if (mDelayedActivatorGroupIndex != -1) {
      // Applied before the groups tick, so the group just enabled can take the new wave in this
      // tick.
      ApplyGroupActivation(mDelayedActivatorGroupIndex, mDelayedActivatorGroupState);
      mDelayedActivatorGroupIndex = -1;
      mDelayedActivatorGroupState = false;
    }
  }
  bool anyAlive = false;
  for (size_t i = 0; i < mState.size(); ++i) {
    mState[i]->Tick();
    if (!mState[i]->IsDead()) anyAlive = true;
  }
  // The spawn point ends only when each of its groups is dead; a group that is merely disabled
  // keeps it going.
  if (!anyAlive) mWorldCtl->Kill();
}

void UnitSpawner::Collect() {
  SpawnPoint::Collect();
  // The groups hold bare pointers to mWorldCtl, so they are released before it is destroyed.
  for (SpawnGroupState* group : mState) group->Release();
  mState.clear();
  mData = nullptr;
  mWorld = nullptr;
  mWorldCtl.reset();
  mStartWaveDelay = DeltaTime::Zero();
  mWaveDelay = DeltaTime::Zero();
  mNextWaveStartSpawnTime = Time::Zero();
  mStartDisableTime = Time::Zero();
  mWave = 0;
  mAliveUnitsCount = 0;
  // Dropping the listeners keeps a reused spawner from calling those of its former use.
  mUnitSpawned.Clear();
  mSpawnerActivated.Clear();
  mSpawnerComplete.Clear();
  mDelayedActivatorGroupIndex = -1;
  mDelayedActivatorGroupState = false;
}

}  // namespace Shared::Battle::Trusted
