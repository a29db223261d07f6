/*
 * Spawns the heroes that players bring into a battle, on top of the general group logic of
 * SpawnGroupState. AppendHero fills two parallel lists, the player's record and the battle state,
 * and one index serves for both and as the preset index. The creation hooks read the record,
 * SetCreated and AddToDead keep the state up to date, and FinishBattle writes the result back into
 * the record. In free select mode the heroes not being played are held under a protection impact,
 * which moves when the client's active hero changes.
 */
#include "battle/trusted/scripts/HeroSpawnGroupState.h"

#include <algorithm>

#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

HeroSpawnGroupState* HeroSpawnGroupState::Construct(const Common::SpawnPointData& data, UnitSpawner& owner,
                                                    IWorldControlForSpawnPointExt& worldCtl, int32_t groupIndex) {
  // Groups come from a pool and are reused, so InitConstruct has to set the fields again and
  // Collect has to undo them.
  HeroSpawnGroupState* group = ObjectPool<HeroSpawnGroupState>::Allocate();
  group->InitConstruct(data, owner, worldCtl, groupIndex);
  return group;
}

void HeroSpawnGroupState::InitConstruct(const Common::SpawnPointData& data, UnitSpawner& owner,
                                        IWorldControlForSpawnPointExt& worldCtl, int32_t groupIndex) {
  SpawnGroupState::InitConstruct(data, owner, worldCtl, groupIndex);
  mHeroWorldCtl = &worldCtl;
  mSetStrategyOnRespawn = false;
  mNotifyRespawnTime = true;
  mSubType = owner.SubType();
  // The callback captures this group, so the subscription must end before the object goes back to
  // the pool; otherwise a later hero change would reach a recycled group.
  mActiveHeroSubscription = worldCtl.ServerWorld().ClientDB().SubscribeOnActiveHeroChanged(
      [this](PlayerRole role, IUnitImpl* previous, IUnitImpl* next) { OnActiveHeroChanged(role, previous, next); });
}

void HeroSpawnGroupState::Collect() {
  mHeroes.clear();
  mHeroStates.clear();
  if (mHeroWorldCtl != nullptr) {
    // The client database is reached through mHeroWorldCtl, so unsubscribing has to come before
    // the pointer is cleared.
    mHeroWorldCtl->ServerWorld().ClientDB().UnsubscribeOnActiveHeroChanged(mActiveHeroSubscription);
    mHeroWorldCtl = nullptr;
  }
  mActiveHeroSubscription = 0;
  mSubType = Common::HeroSpawnSubType::TeamMate;
  SpawnGroupState::Collect();
}

bool HeroSpawnGroupState::IsFull() const {
  // Only the Regular mode ties heroes to presets: with 3 presets a fourth hero is refused. In
  // other modes the group is never full.
  return mData->Mode == Common::SpawnPointMode::Regular && mHeroes.size() >= mData->Presets.size();
}

bool HeroSpawnGroupState::AppendHero(PlayerRole role, Common::PlayerHero& hero) {
  if (IsFull()) return false;
  // Only a pointer to the hero is kept, so the record must outlive its use here, up to
  // FinishBattle. Both lists grow together, which keeps their indices equal.
  mHeroes.emplace_back(role, &hero);
  HeroState state;
  state.HealthCoeff = hero.HealthCoeff();
  mHeroStates.push_back(state);
  return true;
}

const HeroSpawnGroupState::HeroState* HeroSpawnGroupState::GetHeroState(int32_t index) const {
  return index >= 0 && size_t(index) < mHeroStates.size() ? &mHeroStates[size_t(index)] : nullptr;
}

int32_t HeroSpawnGroupState::HeroIndexOf(EntityId id) const {
  for (size_t i = 0; i < mHeroStates.size(); ++i) {
    if (mHeroStates[i].Id == id) return int32_t(i);
  }
  return -1;
}

const HeroSpawnGroupState::HeroState* HeroSpawnGroupState::GetHeroStateByUnit(EntityId id) const {
  // An unknown id gives index -1, which GetHeroState turns into null.
  return GetHeroState(HeroIndexOf(id));
}

PlayerRole HeroSpawnGroupState::GetHeroRole(int32_t index) const {
  return index >= 0 && size_t(index) < mHeroes.size() ? mHeroes[size_t(index)].first : PlayerRole::InvalidRole;
}

bool HeroSpawnGroupState::Respawnable() const {
  return mData->Mode == Common::SpawnPointMode::Regular && mData->Respawnable;
}

int32_t HeroSpawnGroupState::PresetsCount() const {
  // In Regular mode 5 presets and 3 heroes give 3, so no preset is spawned without a hero. Other
  // modes use at most one preset however many heroes wait.
  const int32_t heroes = mData->Mode == Common::SpawnPointMode::Regular ? int32_t(mHeroes.size()) : 1;
  return std::min(int32_t(mData->Presets.size()), heroes);
}

int32_t HeroSpawnGroupState::UnitsInWaveLimit() const {
  // Free select brings every hero out in one wave, though PresetsCount is at most 1 there.
  return FreeSelectMode() ? int32_t(mHeroes.size()) : PresetsCount();
}

bool HeroSpawnGroupState::GetCreateData(int32_t presetIndex, const Common::UnitPreset&, int16_t& descId,
                                        int16_t& skinId) {
  descId = -1;
  skinId = -1;
  // The index selects the hero, not the preset, whose own unit data is ignored. On failure both
  // ids stay -1.
  if (presetIndex < 0 || size_t(presetIndex) >= mHeroes.size()) {
    Log::e("Player hero not found at index {0}", presetIndex);
    return false;
  }
  const Common::PlayerHero& hero = *mHeroes[size_t(presetIndex)].second;
  descId = hero.HeroId();
  skinId = hero.SkinId();
  return true;
}

int32_t HeroSpawnGroupState::GetCompositeKey(int32_t presetIndex, const Common::UnitPreset&) const {
  const HeroState* state = GetHeroState(presetIndex);
  // SetCreated writes the id only on the first spawn, so the key stays the same through respawns.
  return state != nullptr ? state->Id.SerializeTo() : -1;
}

void HeroSpawnGroupState::ExtraInitStaticProvider(UnitStaticDataConstructor& ctor, int32_t presetIndex,
                                                  const Common::UnitPreset&) {
  if (presetIndex < 0 || size_t(presetIndex) >= mHeroes.size()) return;
  Common::PlayerHero& hero = *mHeroes[size_t(presetIndex)].second;
  // The items stay the player's record (which outlives the battle): the
  // unit shares them without owning them.
  std::shared_ptr<Common::PlayerItems> items(std::shared_ptr<Common::PlayerItems>(), hero.PlayerItems.get());
  ctor.ExtraInit(hero.Runes(), hero.BattleItemsPreset(), hero.PlayerItems ? items : nullptr);
}

void HeroSpawnGroupState::ExtraInitDynamicProvider(UnitDynamicDataConstructor& ctor, int32_t presetIndex,
                                                   const Common::UnitPreset&) {
  const HeroState* state = GetHeroState(presetIndex);
  if (state == nullptr) return;
  // A negative coefficient means none was given and counts as full health; others are capped at 1.
  // So -1 gives 1, 0.4 stays 0.4 and 1.7 gives 1.
  ctor.ExtraInit(state->HealthCoeff < 0.0f ? 1.0f : std::min(state->HealthCoeff, 1.0f));
}

int32_t HeroSpawnGroupState::GetNextPreset() {
  if (mData->Mode == Common::SpawnPointMode::Regular) return SpawnGroupState::GetNextPreset();
  mUnitSpawnedIndex = -1;
  for (size_t i = 0; i < mHeroStates.size(); ++i) {
    const HeroState& state = mHeroStates[i];
    // In rotation a hero is available until its coefficient is 0, so {0, 0.5, 1} picks index 1.
    // Otherwise the first hero that has no unit id yet is next. If none is left the result is -1.
    const bool next = IsPresetRotation() ? state.HealthCoeff != 0.0f : !state.Id.IsValid();
    if (next) {
      mUnitSpawnedIndex = int32_t(i);
      break;
    }
  }
  return mUnitSpawnedIndex;
}

void HeroSpawnGroupState::SetCreated(IUnitImpl* unit, int32_t presetId, bool respawn) {
  SpawnGroupState::SetCreated(unit, presetId, respawn);
  if (presetId >= 0 && size_t(presetId) < mHeroStates.size()) {
    HeroState& state = mHeroStates[size_t(presetId)];
    // A respawned hero keeps the id stored at its first spawn.
    if (!respawn) state.Id = unit->Id();
    state.isAlive = true;
    state.BeenSpawned = true;
    // Heroes start out protected, and OnActiveHeroChanged lifts this from the one being played.
    // The id must be stored by now, as SetProtection finds the unit through it.
    if (FreeSelectMode()) SetProtection(presetId);
  }
  mHeroWorldCtl->InformAboutCreate(unit->Id(), respawn);
}

void HeroSpawnGroupState::AddToDead(IUnitImpl* unit, int32_t presetId) {
  SpawnGroupState::AddToDead(unit, presetId);
  // Without a preset id the hero is found by its unit id.
  const int32_t index = presetId >= 0 ? presetId : HeroIndexOf(unit->Id());
  if (index >= 0 && size_t(index) < mHeroStates.size()) {
    HeroState& state = mHeroStates[size_t(index)];
    if (IsPresetRotation()) {
      // Must come before GetNextPreset, which would otherwise choose the hero that has just died.
      state.HealthCoeff = 0.0f;
      if (GetNextPreset() >= 0) {
        mUnitsSpawnedCount = 0;
        // The GetNextPreset call above was only a test but has set this index, so it is put back.
        // With the count at zero, the next hero comes as a new wave after the wave delay.
        mUnitSpawnedIndex = -1;
        mNextUnitSpawnTime = Time::CropInfinity(Now(), mOwner->WaveDelay());
      }
    }
    if (FreeSelectMode()) RemoveProtection(index);
    state.isAlive = false;
  }
  mHeroWorldCtl->InformAboutDeath(unit);
}

void HeroSpawnGroupState::RestoreSpawn() {
  if (IsPresetRotation()) {
    // Gives dead heroes a coefficient above 0 again before the base restores the spawn, so the
    // rotation can pick them once more.
    for (HeroState& state : mHeroStates) state.HealthCoeff = 1.0f;
  }
  SpawnGroupState::RestoreSpawn();
}

void HeroSpawnGroupState::SetProtection(int32_t index) {
  HeroState& state = mHeroStates[size_t(index)];
  // A valid id means protection is already on; a second impact would overwrite the id needed to
  // remove the first. The index must be valid, as it is not checked here.
  if (state.ProtectionImpactId.IsValid()) {
    Log::e("!!!!!");
    return;
  }
  IUnitImpl* unit = mHeroWorldCtl->FindUnit(state.Id);
  if (unit == nullptr || unit->LogicSet() == nullptr) return;
  // The impact has no end of its own, so its id is kept for RemoveProtection.
  LogicImpact* impact = SpawnProtectionImpact::Construct(unit->Id(), unit, Now(), DeltaTime::Infinity(), nullptr);
  state.ProtectionImpactId = unit->LogicSet()->TryApplyImpact(impact);
}

void HeroSpawnGroupState::RemoveProtection(int32_t index) {
  HeroState& state = mHeroStates[size_t(index)];
  if (!state.ProtectionImpactId.IsValid()) return;
  IUnitImpl* unit = mHeroWorldCtl->FindUnit(state.Id);
  if (unit != nullptr && unit->LogicSet() != nullptr) unit->LogicSet()->RemoveImpact(state.ProtectionImpactId);
  // Cleared even when the unit is gone, so that protection can be set again later.
  state.ProtectionImpactId = ID<LogicImpact>::Invalid;
}

void HeroSpawnGroupState::OnActiveHeroChanged(PlayerRole, IUnitImpl* previous, IUnitImpl* next) {
  if (!FreeSelectMode() || previous == next) return;
  const int32_t nextIndex = next != nullptr ? HeroIndexOf(next->Id()) : -1;
  if (nextIndex >= 0 && next->IsAlive()) {
    RemoveProtection(nextIndex);
    if (previous != nullptr) {
      // The new hero takes the old one's place: the move is the difference of the positions, so
      // from x = 4 to x = 10 it is +6. The direction is copied as well.
      next->ForcedMove(DeltaTime::Zero(), previous->Position() - next->Position(), Common::UnitMoveType::TeleportBlink,
                       true);
      next->Rotate(previous->Direction());
    }
  }
  const int32_t previousIndex = previous != nullptr ? HeroIndexOf(previous->Id()) : -1;
  // A dead hero gets no protection here; it would be set again by SetCreated on a respawn.
  if (previousIndex >= 0 && previous->IsAlive()) SetProtection(previousIndex);
}

void HeroSpawnGroupState::FinishBattle() {
  for (size_t i = 0; i < mHeroes.size(); ++i) {
    const HeroState& state = mHeroStates[i];
    float coeff = state.HealthCoeff;
    int32_t totalDamage = 0;
    int32_t totalHeal = 0;
    if (state.isAlive) {
      coeff = mHeroWorldCtl->UnitHealthCoef(state.Id, totalDamage, totalHeal);
    } else if (!IsPresetRotation()) {
      // A dead hero ends with 0 and one that never came out with 1. In rotation the stored
      // coefficient is used: 0 after a death, the initial value for a hero whose turn never came.
      coeff = state.BeenSpawned ? 0.0f : 1.0f;
    }
    Common::PlayerHero& hero = *mHeroes[i].second;
    hero.SetHealthCoeffAtBattleEnd(coeff);
    hero.SetTotalDamageAtBattleEnd(totalDamage);
    hero.SetTotalHealAtBattleEnd(totalHeal);
    Log::e("Hero: {0}, Health: {1}, tD: {2}, tH: {3}", hero.HeroId(), coeff, totalDamage, totalHeal);
  }
}

// --- UnitSpawner's hero form ---------------------------------------------------------------

UnitSpawner* UnitSpawner::ConstructHeroSpawner(const Common::SpawnPointData& data,
                                               std::unique_ptr<IWorldControlForSpawnPointExt> worldCtl,
                                               HeroSpawnGroupState*& state) {
  // The spawner takes over the world control first, so the group has to get its reference from the
  // spawner and not from the moved pointer. The group is handed back through state, so the caller
  // can append heroes to it.
  UnitSpawner* spawner = Take(data, std::move(worldCtl));
  state = HeroSpawnGroupState::Construct(data, *spawner, spawner->WorldCtl(), 0);
  spawner->AddGroup(state);
  return spawner;
}

}  // namespace Shared::Battle::Trusted
