/*
 * Runs the server-side ability state of a unit: its cooldown reduction, its choice between two
 * weapon slots, and an ability set that wraps the common one as its core. Changes of cooldown
 * reduction or attack speed arrive through notifiers and are passed on to the core together. A
 * change of the unit's level leads to CheckUpgradeSlotsState, which decides which slots may be
 * upgraded; the upgrade calls rely on the flags it leaves. The components come from object pools,
 * so DeInit has to undo what Init and later use have set.
 */
#include "battle/trusted/units/TrustedAbilitySetComponent.h"

#include <algorithm>

#include "battle/common/commands/Commands.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/HeroProgress.h"
#include "battle/common/descriptions/MissionConstants.h"
#include "battle/common/entities/IWorld.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/events/EventManager.h"
#include "core/diag/Diagnostics.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using namespace Common;

// Ability component

TrustedUnitAbilityComponent::TrustedUnitAbilityComponent()
    : mCooldownReductionParam([this](float v) { UpdateCooldownReduction(v); }, ParamUseMode::FirstUse, true) {}

// The object may have served another unit before, so it relies on DeInit having reset its state;
// only the owner is set here.
TrustedUnitAbilityComponent* TrustedUnitAbilityComponent::Construct(IUnitImpl* owner) {
  TrustedUnitAbilityComponent* component = ObjectPool<TrustedUnitAbilityComponent>::Allocate();
  component->SetOwner(owner);
  return component;
}

void TrustedUnitAbilityComponent::UpdateProgress(const ITrustedUnitProgress& progress) {
  // The false means that the value is not in percent and is taken as it is.
  mCooldownReductionParam.InitBaseValue(progress.GetBuffValue(RpgParameter::CooldownReduction), false);
}

void TrustedUnitAbilityComponent::UpdateCooldownReduction(float newVal) {
  // A NaN sum counts as no reduction.
  if (!(newVal >= 0.0f)) newVal = 0.0f;
  // Only the stored copy is limited. The parameter keeps its full sum, so when an impact ends the
  // new value is worked out from that sum and not from the limit.
  if (newVal > MAX_COOLDOWN_REDUCTION) newVal = MAX_COOLDOWN_REDUCTION;
  mCooldownReduction = newVal;
  // Comes after the value is stored, because listeners read it back: the ability set's handler
  // calls CooldownReduction().
  CooldownReductionNotifier.Invoke();
}

// The listeners are dropped first, so that nothing the parameter reports while being cleared
// reaches them. The reduction is zeroed after that for the same reason.
void TrustedUnitAbilityComponent::DeInit() {
  CooldownReductionNotifier.Clear();
  mCooldownReductionParam.Clear();
  mCooldownReduction = 0.0f;
  mLocked = false;
  BaseComponent::DeInit();
}

// Selected active slot

TrustedUnitSelectedActiveSlotComponent* TrustedUnitSelectedActiveSlotComponent::Construct(
    UnitData* trustedUnitImpl, UnitSelectedActiveSlotComponent* selected) {
  TrustedUnitSelectedActiveSlotComponent* component = ObjectPool<TrustedUnitSelectedActiveSlotComponent>::Allocate();
  component->Init(trustedUnitImpl, selected);
  return component;
}

void TrustedUnitSelectedActiveSlotComponent::Init(UnitData* trustedUnitImpl, UnitSelectedActiveSlotComponent* selected) {
  SetOwner(trustedUnitImpl);
  mTrustedUnitImpl = trustedUnitImpl;
  mSelectedActiveSlotComponent = selected;
  // The secondary slot starts closed: while this is false, SelectNextActiveSlot and
  // SelectSecondarySlot do not switch.
  mIsSecondaySlotAvalible = false;
}

// Without a selection component the main slot counts as selected. So a false result also tells the
// caller that the pointer is not null, which SetSecondWeaponId depends on.
bool TrustedUnitSelectedActiveSlotComponent::MainSelected() const {
  return mSelectedActiveSlotComponent == nullptr || mSelectedActiveSlotComponent->SlotTypeId() == MAIN_WEAPON_SLOT_ID;
}

// The three values belong together: the active slot, its weapon, and as the stored slot the one
// that is now out of use. SelectSecondary writes the mirror image.
void TrustedUnitSelectedActiveSlotComponent::SelectMain() {
  if (mSelectedActiveSlotComponent == nullptr) return;
  mSelectedActiveSlotComponent->SetSlotTypeId(MAIN_WEAPON_SLOT_ID);
  mSelectedActiveSlotComponent->SetSelectedWeaponId(mMainWeaponId);
  mSelectedActiveSlotComponent->SetStoredSlotTypeId(SECONDARY_WEAPON_SLOT_ID);
}

// Does not test whether the slot is available; both callers do that first.
void TrustedUnitSelectedActiveSlotComponent::SelectSecondary() {
  if (mSelectedActiveSlotComponent == nullptr) return;
  mSelectedActiveSlotComponent->SetSlotTypeId(SECONDARY_WEAPON_SLOT_ID);
  mSelectedActiveSlotComponent->SetSelectedWeaponId(mSecondaryWeaponId);
  mSelectedActiveSlotComponent->SetStoredSlotTypeId(MAIN_WEAPON_SLOT_ID);
}

void TrustedUnitSelectedActiveSlotComponent::SelectNextActiveSlot() {
  // Without a secondary slot this does nothing at all, not even a return to the main slot;
  // SelectPrimarySlot has no such condition.
  if (!mIsSecondaySlotAvalible) return;
  if (MainSelected()) {
    SelectSecondary();
  } else {
    SelectMain();
  }
}

void TrustedUnitSelectedActiveSlotComponent::SelectPrimarySlot() {
  if (!MainSelected()) SelectMain();
}

// True says that the slot is available, not that a switch took place: it is also returned when the
// secondary slot was already selected.
bool TrustedUnitSelectedActiveSlotComponent::SelectSecondarySlot() {
  if (!mIsSecondaySlotAvalible) return false;
  if (MainSelected()) SelectSecondary();
  return true;
}

// The id is remembered in any case but shown only while the main slot is active; otherwise
// SelectMain brings it out later.
void TrustedUnitSelectedActiveSlotComponent::SetMainWeaponId(int32_t weaponId) {
  mMainWeaponId = weaponId;
  if (MainSelected() && mSelectedActiveSlotComponent != nullptr) {
    mSelectedActiveSlotComponent->SetSelectedWeaponId(weaponId);
  }
}

void TrustedUnitSelectedActiveSlotComponent::SetSecondWeaponId(int32_t weaponId) {
  mSecondaryWeaponId = weaponId;
  // Needs no null test, as MainSelected is true without a component.
  if (!MainSelected()) mSelectedActiveSlotComponent->SetSelectedWeaponId(weaponId);
}

void TrustedUnitSelectedActiveSlotComponent::DeInit() {
  // Init does not touch the weapon ids, so they must be zeroed here or the next unit to use this
  // pooled object would start with them.
  mMainWeaponId = 0;
  mSecondaryWeaponId = 0;
  mIsSecondaySlotAvalible = false;
  mTrustedUnitImpl = nullptr;
  mSelectedActiveSlotComponent = nullptr;
  BaseComponent::DeInit();
}

// Ability set

TrustedAbilitySetComponent::SlotUpgradeState* TrustedAbilitySetComponent::SlotUpgradeState::Construct(
    AbilitySlotId slotId) {
  // Taken from the pool and given back by Release in the set's DeInit.
  SlotUpgradeState* state = ObjectPool<SlotUpgradeState>::Allocate();
  state->SlotId = slotId;
  state->Clear();
  return state;
}

TrustedAbilitySetComponent::TrustedAbilitySetComponent() : mSlotLevelStates(3) { mUpgradeHistory.reserve(10); }

TrustedAbilitySetComponent* TrustedAbilitySetComponent::Construct(IUnitImpl* unit,
                                                                  AbilitySetComponent* abilitySetComponent,
                                                                  ITrustedUnitSpeed* speedData,
                                                                  ITrustedUnitAbility* abilityData, IServerWorld* world,
                                                                  IWrappersFactoryTrusted& wrappersFactory) {
  TrustedAbilitySetComponent* component = ObjectPool<TrustedAbilitySetComponent>::Allocate();
  component->Init(unit, abilitySetComponent, speedData, abilityData, world, wrappersFactory);
  return component;
}

void TrustedAbilitySetComponent::Init(IUnitImpl* unit, AbilitySetComponent* abilitySetComponent,
                                      ITrustedUnitSpeed* speedData, ITrustedUnitAbility* abilityData,
                                      IServerWorld* world, IWrappersFactoryTrusted& wrappersFactory) {
  // Comes first, as the subscription and the first updates below work on mCore.
  ComponentWrapper::Init(abilitySetComponent != nullptr ? abilitySetComponent->GetOwner() : nullptr,
                         abilitySetComponent);
  mCoreWrapper = abilitySetComponent != nullptr
                     ? wrappersFactory.TryWrap(static_cast<IAbilitySetComponentP2p*>(abilitySetComponent))
                     : nullptr;
  mUnit = unit;
  mAbilityData = abilityData;
  mSpeedData = speedData;
  mWorld = world;
  if (mAbilityData != nullptr) {
    // The handlers capture this component, and the returned subscriptions are kept so that DeInit
    // can remove them before the object goes back to the pool.
    mCooldownSubscription = mAbilityData->AddCooldownReductionNotifier([this] { UpdateCooldownReductionParam(); });
  }
  if (mSpeedData != nullptr) {
    mAttackSpeedSubscription = mSpeedData->AddAttackSpeedNotifier([this] { UpdateCooldownReductionParam(); });
  }
  if (mCore != nullptr) {
    mSlotActivatedSubscription =
        mCore->SubscribeOnAbilitySlotActivated([this](IAbilitySlotInfo* slot) { OnAbilitySlotActivated(slot); });
  }
  mSubscribed = true;
  // The notifiers tell only later changes, so the values of this moment are handed over once by
  // hand.
  UpdateCooldownReductionParam();
  if (mCore != nullptr) mCore->FillUnitData();
  InitSlotLevels();
}

// Sends both values whichever of them changed. A missing source gives the neutral value: attack
// speed 1 or cooldown reduction 0.
void TrustedAbilitySetComponent::UpdateCooldownReductionParam() {
  if (mCore == nullptr) return;
  mCore->SetCooldownReductionParams(mSpeedData != nullptr ? mSpeedData->AttackSpeed() : 1.0f,
                                    mAbilityData != nullptr ? mAbilityData->CooldownReduction() : 0.0f);
}

// Turns the core's slot event into a world event that carries the unit's id and the slot's values
// rather than pointers to them.
void TrustedAbilitySetComponent::OnAbilitySlotActivated(IAbilitySlotInfo* slot) {
  if (slot == nullptr || mWorld == nullptr || mUnit == nullptr) return;
  mWorld->EventManager().RiseEvent(
      Events::AbilitySlotActivateEvent::Construct(mUnit->Id(), slot->SlotType(), slot->SlotTypeId(), slot->AbilityId()));
}

// Upgrades

void TrustedAbilitySetComponent::InitSlotLevels() {
  const IAbilitySlotUpgradeSettings* settings = mWorld != nullptr ? mWorld->AbilitySlotUpgradeSettings() : nullptr;
  const bool isHero = mUnit != nullptr && mUnit->ClassType().Matches(UnitClassType::Hero, false);
  // Only a hero in a world with upgrade settings gets growing slots. A non-null settings pointer
  // also proves that mWorld is set, so it is used without a test below.
  if (isHero && settings != nullptr && settings->HasUpgrades()) {
    mSlotLevelLimit = settings->GetSlotsLevels();
    const IMissionConstants* constants = mWorld->MissionConstants();
    const int32_t maxLevel = constants != nullptr ? constants->HeroProgress().MaxLevel() : 0;
    std::vector<int32_t> levels;
    // The first two slots may gain a step at every hero level: for a highest level of 3 the list
    // is 1, 2, 3. The third slot takes its levels from the settings. Without mission constants the
    // list stays empty and CanUpgradeSlot refuses the first two slots.
    for (int32_t level = 1; level <= maxLevel; ++level) levels.push_back(level);
    mSlotUpgradeAvailable[0] = levels;
    mSlotUpgradeAvailable[1] = levels;
    mSlotUpgradeAvailable[2] = settings->GetUltimateAvailabilityLevels();
    mCanUpgradeSlots = true;
    DropSlotLevels();
    return;
  }
  // For other units the upgrade slots stay at level 0 with no upgrade offered, unlike the -1 that
  // DropSlotLevels gives to slots that can grow.
  if (mCore == nullptr) return;
  for (int8_t id = FIRST_UPGRADE_SLOT_ID.mId; id <= LAST_UPGRADE_SLOT_ID.mId; ++id) {
    mCore->SetSlotLevel(AbilitySlotType::Active, AbilitySlotId(id), 0);
    mCore->SetHasSlotUpgrade(AbilitySlotType::Active, AbilitySlotId(id), false);
  }
}

// AutoUpgrade takes the length of the history as the number of spent upgrades, so emptying it
// frees them all. The state objects are kept and only cleared. The availability flags are not
// worked out here; CheckUpgradeSlotsState does that.
void TrustedAbilitySetComponent::DropSlotLevels() {
  mUpgradeHistory.clear();
  for (auto& entry : mSlotLevelStates) entry.second->Clear();
  if (mCore == nullptr) return;
  for (int8_t id = FIRST_UPGRADE_SLOT_ID.mId; id <= LAST_UPGRADE_SLOT_ID.mId; ++id) {
    mCore->SetSlotLevel(AbilitySlotType::Active, AbilitySlotId(id), -1);
  }
}

bool TrustedAbilitySetComponent::IsMaxLevel(AbilitySlotId slotId, int32_t slotLevel) const {
  // An id outside the upgrade slots counts as full, which also keeps the index below within the
  // first entries.
  if (slotId.mId < FIRST_UPGRADE_SLOT_ID.mId || slotId.mId > LAST_UPGRADE_SLOT_ID.mId) return true;
  const size_t index = size_t(slotId.mId - 1);
  // A slot without a configured limit cannot grow.
  if (index >= mSlotLevelLimit.size()) return true;
  // With a limit of 4, level 3 can still grow and level 4 cannot.
  return slotLevel >= mSlotLevelLimit[index];
}

// A slot may have as many levels as there are availability levels the unit has reached. With
// availability at 6, 11 and 16 and the unit at level 12 the count is 2, so a slot at level 1 can
// grow and one at level 2 cannot.
bool TrustedAbilitySetComponent::CanUpgradeSlot(const SlotUpgradeState& state) const {
  if (state.SlotId.mId < FIRST_UPGRADE_SLOT_ID.mId || state.SlotId.mId > LAST_UPGRADE_SLOT_ID.mId) return false;
  if (IsMaxLevel(state.SlotId, state.Level)) return false;
  int32_t count = 0;
  for (const int32_t level : mSlotUpgradeAvailable[size_t(state.SlotId.mId - 1)]) {
    if (level <= mLevel) ++count;
    // Stopping here relies on the levels being in ascending order; in an unsorted list later
    // matches would not be counted.
    if (level >= mLevel) break;
  }
  // A negative level, as of a slot not yet upgraded, counts as 0, so one reached availability
  // level is enough for its first upgrade.
  return std::max(state.Level, 0) < count;
}

// Counts how often the newest upgrade was repeated without a break: a history of 1, 2, 2 gives
// slot 2 and a count of 2. An empty history gives the invalid id and 0.
AbilitySlotId TrustedAbilitySetComponent::GetLastSlotUpgrade(int32_t& inRowCount) const {
  inRowCount = 0;
  if (mUpgradeHistory.empty()) return AbilitySlotId::Invalid;
  const AbilitySlotId last = mUpgradeHistory.back();
  for (auto it = mUpgradeHistory.rbegin(); it != mUpgradeHistory.rend() && *it == last; ++it) ++inRowCount;
  return last;
}

// Works in two passes. The first renews the flags of every upgrade slot, the second applies the
// limit on repeated upgrades. They cannot be merged, as the second compares a slot with the others
// and needs all CanUpgrade flags to be current.
void TrustedAbilitySetComponent::CheckUpgradeSlotsState(int32_t upgradesInRow) {
  mHasAnyUpgrades = false;
  if (!mCanUpgradeSlots) return;
  const bool spare = HasUnusedUpgrades();
  for (int8_t id = FIRST_UPGRADE_SLOT_ID.mId; id <= LAST_UPGRADE_SLOT_ID.mId; ++id) {
    SlotUpgradeState** found = mSlotLevelStates.TryGet(AbilitySlotId(id));
    SlotUpgradeState* state = found != nullptr ? *found : nullptr;
    // States are created the first time they are needed and then stay in the map until DeInit.
    if (state == nullptr) {
      state = SlotUpgradeState::Construct(AbilitySlotId(id));
      mSlotLevelStates.Add(AbilitySlotId(id), state);
    }
    state->CanUpgrade = CanUpgradeSlot(*state);
    // Without an unspent upgrade all slots are locked, whatever their level allows.
    state->UpgradeLocked = !spare;
  }
  int32_t inRow = 0;
  const AbilitySlotId last = GetLastSlotUpgrade(inRow);
  for (auto& entry : mSlotLevelStates) {
    SlotUpgradeState* state = entry.second;
    if (!state->UpgradeLocked && state->CanUpgrade) {
      // Blocks a slot that has taken the last upgradesInRow upgrades running: with a limit of 2
      // and a history ending in 1, 1, slot 1 is locked while slot 2 or 3 can still grow.
      if (inRow >= upgradesInRow && state->SlotId == last) {
        state->UpgradeLocked = true;
        bool otherCan = false;
        for (const auto& other : mSlotLevelStates) {
          if (other.second != state && other.second->CanUpgrade) otherCan = true;
        }
        // If no other slot can grow, the lock is lifted again, since otherwise the unspent upgrade
        // could not be used at all.
        if (!otherCan) state->UpgradeLocked = false;
      }
    }
    const bool available = state->CanUpgrade && !state->UpgradeLocked;
    mHasAnyUpgrades = mHasAnyUpgrades || available;
    // The core learns only the combined answer, not which of the two conditions failed.
    if (mCore != nullptr) mCore->SetHasSlotUpgrade(AbilitySlotType::Active, state->SlotId, available);
  }
}

bool TrustedAbilitySetComponent::IsSlotUpgradable(AbilitySlotType slotType, AbilitySlotId slotTypeId) const {
  if (slotType != AbilitySlotType::Active || !mCanUpgradeSlots) return false;
  if (slotTypeId.mId >= FIRST_UPGRADE_SLOT_ID.mId && slotTypeId.mId <= LAST_UPGRADE_SLOT_ID.mId) return true;
  // An id above the upgrade range counts only if the core knows it as a synonym of an upgrade
  // slot; ids below the range are refused.
  if (slotTypeId.mId > LAST_UPGRADE_SLOT_ID.mId) return mCore != nullptr && mCore->IsUpgradeSynonym(slotType, slotTypeId);
  return false;
}

bool TrustedAbilitySetComponent::TryUpgradeAbilitySlotInternal(AbilitySlotType slotType, AbilitySlotId slotTypeId) {
  if (!IsSlotUpgradable(slotType, slotTypeId)) return false;
  SlotUpgradeState* const* found = mSlotLevelStates.TryGet(slotTypeId);
  SlotUpgradeState* state = found != nullptr ? *found : nullptr;
  // Trusts the flags left by the last CheckUpgradeSlotsState. They are out of date after a
  // success, so a caller must run that check again before the next upgrade; both callers do.
  if (state == nullptr || !state->CanUpgrade || state->UpgradeLocked) return false;
  state->LevelUp();
  if (mCore != nullptr) mCore->SetSlotLevel(AbilitySlotType::Active, slotTypeId, state->Level);
  // The entry both marks one upgrade as spent and feeds the count of repeats in
  // GetLastSlotUpgrade.
  mUpgradeHistory.push_back(slotTypeId);
  return true;
}

bool TrustedAbilitySetComponent::TryUpgradeAbilitySlot(AbilitySlotType slotType, AbilitySlotId slotTypeId) {
  if (!TryUpgradeAbilitySlotInternal(slotType, slotTypeId)) return false;
  // Renews the flags with the limit for manual upgrades, so the core shows at once what can be
  // upgraded next.
  CheckUpgradeSlotsState(MANUAL_UPGRADES_IN_ROW);
  return true;
}

bool TrustedAbilitySetComponent::AutoUpgrade() {
  if (!HasAvailableUpgrades()) return false;
  bool any = false;
  // One round for each unspent upgrade: at level 5 with 3 upgrades in the history there are 2
  // rounds.
  const int32_t rounds = mLevel - int32_t(mUpgradeHistory.size());
  for (int32_t i = 0; i < rounds; ++i) {
    // Each round starts with fresh flags, as the upgrade of the round before may have filled a
    // slot or reached the limit on repeats.
    CheckUpgradeSlotsState(AUTO_UPGRADES_IN_ROW);
    for (const AbilitySlotId id : AUTO_UPRADE_SLOTS_ORDER) {
      if (TryUpgradeAbilitySlotInternal(AbilitySlotType::Active, id)) {
        any = true;
        // At most one upgrade per round, given to the first slot in the preferred order that
        // accepts it.
        break;
      }
    }
  }
  // Puts the flags back under the manual limit, so that a later manual upgrade is not judged by
  // the automatic one.
  CheckUpgradeSlotsState(MANUAL_UPGRADES_IN_ROW);
  if (HasAvailableUpgrades()) Log::e("AutoUpgrade: Something wrong!!!");
  return any;
}

// Takes the level from the unit's own progress and not from the argument; a unit without progress
// counts as level 0. The flags are worked out only when the level differs, and it is stored first
// because the check reads mLevel.
void TrustedAbilitySetComponent::UpdateProgress(const ITrustedUnitProgress&) {
  const IUnitProgress* progress = mUnit != nullptr ? mUnit->Progress() : nullptr;
  const int32_t level = progress != nullptr ? progress->Level() : 0;
  if (level == mLevel) return;
  mLevel = level;
  CheckUpgradeSlotsState(MANUAL_UPGRADES_IN_ROW);
}

// Null until the first CheckUpgradeSlotsState of a set with growing slots. The state belongs to
// the set and goes back to the pool in DeInit, so the pointer must not be kept beyond that.
const TrustedAbilitySetComponent::SlotUpgradeState* TrustedAbilitySetComponent::UpgradeState(
    AbilitySlotId slotId) const {
  SlotUpgradeState* const* found = mSlotLevelStates.TryGet(slotId);
  return found != nullptr ? *found : nullptr;
}

// Running counts

TrustedAbilitySetComponent::WorkingList* TrustedAbilitySetComponent::WorkingFor(AbilitySlotType slotType) const {
  // Slot type 1 uses list 0. Type 0 or one past the last list fails the assert and gives null,
  // which the callers treat as nothing running.
  const int32_t index = int32_t(slotType) - 1;
  if (index < 0 || index >= SLOT_TYPES) {
    DBG::Diagnostics::Assert(false, "Wrong ability slot type {0} from [id={1}, descId={2}]", int32_t(slotType),
                             mUnit != nullptr ? mUnit->Id().mId : -1,
                             mUnit != nullptr ? int32_t(mUnit->DescriptionId()) : -1);
    return nullptr;
  }
  return &mWorkingAbilities[size_t(index)];
}

// Counts the running abilities per slot, so two starts need two completions before WorkingCount is
// 0 again.
void TrustedAbilitySetComponent::StartAbilityWork(AbilitySlotType slotType, AbilitySlotId slotTypeId) {
  WorkingList* list = WorkingFor(slotType);
  if (list == nullptr) return;
  for (auto& pair : *list) {
    if (pair.first == slotTypeId) {
      ++pair.second;
      return;
    }
  }
  list->emplace_back(slotTypeId, 1);
}

// The count stops at 0, and a completion without a start is ignored. The entry stays in the list
// with count 0 and is used again by the next start.
void TrustedAbilitySetComponent::CompleteAbility(AbilitySlotType slotType, AbilitySlotId slotTypeId) {
  WorkingList* list = WorkingFor(slotType);
  if (list == nullptr) return;
  for (auto& pair : *list) {
    if (pair.first != slotTypeId) continue;
    if (pair.second >= 1) --pair.second;
    return;
  }
}

// Gives 0 both for a slot that was not started and for one whose abilities have all completed.
int32_t TrustedAbilitySetComponent::WorkingCount(AbilitySlotType slotType, AbilitySlotId slotTypeId) const {
  WorkingList* list = WorkingFor(slotType);
  if (list == nullptr) return 0;
  for (const auto& pair : *list) {
    if (pair.first == slotTypeId) return pair.second;
  }
  return 0;
}

// Lets an active unit cast its ready passives on itself. The cast is not carried out here: it goes
// into commandSet as a command.
void TrustedAbilitySetComponent::AutostartPassiveByCooldown(CommandWriter& commandSet) {
  if (mUnit == nullptr || mCore == nullptr || mWorld == nullptr || !mUnit->IsActive()) return;
  const SlotIds* ids = mCore->GetSlotTypeIds(AbilitySlotType::Passive);
  if (ids == nullptr || ids->empty()) return;
  const Time now = mWorld->TickStart();
  for (const AbilitySlotId id : *ids) {
    if (!id.IsValid()) continue;
    // A passive that is still running is left alone, so this does not start a second one beside
    // it.
    if (WorkingCount(AbilitySlotType::Passive, id) != 0) continue;
    IAbilitySlotInfo* info = mCore->GetSlotInfo(AbilitySlotType::Passive, id, true);
    if (info == nullptr || !info->CanCast(now)) continue;
    IDSource<ICastAttempt>* castIds = mWorld->CastIdSource();
    // Without an id source the command is still pushed, with the invalid cast id.
    const ID<ICastAttempt> castId = castIds != nullptr ? ID<ICastAttempt>(castIds->GenNewId()) : ID<ICastAttempt>::Invalid;
    commandSet.Push(Commands::TryCastAbilityCommandData::Construct(mUnit->Id(), info->SlotType(), info->SlotTypeId(),
                                                                    UniversalTarget::CreateEntity(mUnit->Id()),
                                                                    info->AbilityId(), castId, true));
  }
}

// Forwarded to the core

void TrustedAbilitySetComponent::StartSlotCast(AbilitySlotType slotType, AbilitySlotId slotTypeId, Time startTime,
                                               DeltaTime coolDown) {
  // As in the other calls forwarded to the core, a missing core makes this do nothing; those that
  // return a bool give false.
  if (mCore != nullptr) mCore->StartSlotCast(slotType, slotTypeId, startTime, coolDown);
}

void TrustedAbilitySetComponent::ReduceCooldown(AbilitySlotType slotType, const SlotIds& slotTypeIds, float reducement,
                                                bool isPercent, bool reduceReloadTimers) {
  if (mCore != nullptr) mCore->ReduceCooldown(slotType, slotTypeIds, reducement, isPercent, reduceReloadTimers);
}

void TrustedAbilitySetComponent::ReduceCooldownToZero(AbilitySlotType slotType, const SlotIds& slotTypeIds,
                                                      bool dropCombo, bool reduceReloadTimers) {
  if (mCore != nullptr) mCore->ReduceCooldownToZero(slotType, slotTypeIds, dropCombo, reduceReloadTimers);
}

void TrustedAbilitySetComponent::ResetAbilityToGlobalCooldown(AbilitySlotType slotType, const SlotIds& slotTypeIds) {
  if (mCore != nullptr) mCore->ResetAbilityToGlobalCooldown(slotType, slotTypeIds);
}

void TrustedAbilitySetComponent::ResetAbilityToCooldown(AbilitySlotType slotType, const SlotIds& slotTypeIds,
                                                        DeltaTime cooldown) {
  if (mCore != nullptr) mCore->ResetAbilityToCooldown(slotType, slotTypeIds, cooldown);
}

bool TrustedAbilitySetComponent::ReplaceSlot(AbilitySlotType slotType, AbilitySlotId fromSlotTypeId,
                                             AbilitySlotId toSlotTypeId, Time tillTime) {
  // Goes through the wrapper and not straight to the core, so a wrapper that differs from the core
  // takes part in the replacement.
  return mCoreWrapper != nullptr && mCoreWrapper->ReplaceSlot(slotType, fromSlotTypeId, toSlotTypeId, tillTime);
}

void TrustedAbilitySetComponent::ResetSlotsReplacement() {
  if (mCoreWrapper != nullptr) mCoreWrapper->ResetSlotsReplacement();
}

bool TrustedAbilitySetComponent::SetSlotAbility(const IAbilitySlotData& slotData, AbilitySlotId overridedSlotTypeId) {
  return mCore != nullptr && mCore->SetSlotAbility(slotData, overridedSlotTypeId);
}

bool TrustedAbilitySetComponent::SetSlotAbility(int32_t abilityId, AbilitySlotType slotType,
                                                AbilitySlotId& slotTypeId) {
  // The short form leaves every optional property at false or zero. slotTypeId is passed by
  // reference and may come back changed.
  return SetSlotAbility(abilityId, slotType, slotTypeId, false, 0, 0, DeltaTime::Zero(), DeltaTime::Zero(), false,
                        false, false, 0, 0, false);
}

bool TrustedAbilitySetComponent::SetSlotAbility(int32_t abilityId, AbilitySlotType slotType,
                                                AbilitySlotId& slotTypeId, bool removeOnDeath, uint16_t castCountLimit,
                                                uint8_t castsInRound, DeltaTime clipReloadCooldown,
                                                DeltaTime startBackgroundReloadOffset, bool isAutoClipReload,
                                                bool removeOnCastLimit, bool isAutoConsumeCast, uint8_t rechargePoints,
                                                uint8_t rechargePointsPerSec, bool modifyClipCount) {
  if (mCore == nullptr) return false;
  const bool set = mCore->SetSlotAbility(abilityId, slotType, slotTypeId, removeOnDeath, castCountLimit, castsInRound,
                                         clipReloadCooldown, startBackgroundReloadOffset, isAutoClipReload,
                                         removeOnCastLimit, isAutoConsumeCast, rechargePoints, rechargePointsPerSec,
                                         modifyClipCount);
  // Only a passive is looked up again, so that the caller gets the id under which the ability
  // really sits. For other slot types slotTypeId stays as the core left it.
  if (set && slotType == AbilitySlotType::Passive) {
    // The set chose the passive's id: the one passive slot of that ability.
    if (const SlotIds* ids = mCore->GetSlotTypeIds(AbilitySlotType::Passive)) {
      for (const AbilitySlotId id : *ids) {
        IAbilitySlotInfo* info = mCore->GetSlotInfo(AbilitySlotType::Passive, id, false);
        if (info != nullptr && info->AbilityId() == abilityId) slotTypeId = id;
      }
    }
  }
  return set;
}

bool TrustedAbilitySetComponent::RemoveSlot(AbilitySlotType slotType, AbilitySlotId slotTypeId, bool terminateWorking) {
  // The running abilities are completed while the slot still exists; after RemoveSlot it may no
  // longer be found.
  if (terminateWorking && mWorld != nullptr && mUnit != nullptr) {
    mWorld->CompleteAbilities(mUnit->Id(), slotType, slotTypeId, false);
  }
  return mCore != nullptr && mCore->RemoveSlot(slotType, slotTypeId, false);
}

bool TrustedAbilitySetComponent::GetAvailableCastCount(AbilitySlotType slotType, AbilitySlotId slotTypeId,
                                                       int32_t& castsTotal, int32_t& castsInClip) {
  // Zeroed first, so the caller has defined numbers even without a core.
  castsTotal = 0;
  castsInClip = 0;
  return mCore != nullptr && mCore->GetAvailableCastCount(slotType, slotTypeId, castsTotal, castsInClip);
}

bool TrustedAbilitySetComponent::ConsumeCastsCount(AbilitySlotType slotType, AbilitySlotId slotTypeId, int32_t count) {
  return mCore != nullptr && mCore->ConsumeCastsCount(slotType, slotTypeId, count);
}

bool TrustedAbilitySetComponent::SetAvailableCastCount(AbilitySlotType slotType, AbilitySlotId slotTypeId,
                                                       int32_t count, bool isDelta, bool canIncreaseLimit) {
  return mCore != nullptr && mCore->SetAvailableCastCount(slotType, slotTypeId, count, isDelta, canIncreaseLimit);
}

void TrustedAbilitySetComponent::ChangeSlotChargeProgress(AbilitySlotType slotType, AbilitySlotId slotTypeId,
                                                          float delta) {
  if (mCore != nullptr) mCore->ChangeSlotChargeProgress(slotType, slotTypeId, delta);
}

bool TrustedAbilitySetComponent::StartReloadSlotClip(AbilitySlotType slotType, AbilitySlotId slotTypeId,
                                                     bool isBackground) {
  return mCore != nullptr && mCore->StartReloadSlotClip(slotType, slotTypeId, isBackground);
}

bool TrustedAbilitySetComponent::CancelReloadSlotClip(AbilitySlotType slotType, AbilitySlotId slotTypeId,
                                                      bool backgroundOnly) {
  return mCore != nullptr && mCore->CancelReloadSlotClip(slotType, slotTypeId, backgroundOnly);
}

void TrustedAbilitySetComponent::ToggleBlockCooldown() {
  // Flips the present state, so a second call restores it.
  if (mCore != nullptr) mCore->SetCooldownBlocked(!mCore->CooldownBlocked());
}

bool TrustedAbilitySetComponent::SetSlotLevel(AbilitySlotType slotType, AbilitySlotId slotTypeId, int32_t level) {
  // Sets the level in the core alone. The upgrade state and the history are not touched, so
  // CanUpgradeSlot goes on judging by its own level.
  return mCore != nullptr && mCore->SetSlotLevel(slotType, slotTypeId, level);
}

void TrustedAbilitySetComponent::AppendSlots(
    const std::vector<std::pair<const IAbilitySlotData*, AbilitySlotId>>& additionalSlots, bool overridePassiveId) {
  if (mCore != nullptr) mCore->AppendSlots(additionalSlots, overridePassiveId);
}

void TrustedAbilitySetComponent::Tick() {
  if (mCore == nullptr) return;
  // A peer's copy of a hero it does not own takes its public slots' state
  // with the owner's frames (WrapperIAbilitySetStates): ticked by this
  // peer's clock, which runs ahead of them, their cooldowns would end
  // early. Its other slots, which no state carries, tick here as the
  // set's own tick does.
  if (mCore->Serializable() && mWorld != nullptr && mUnit != nullptr && mWorld->RestrictsModification() &&
      !mWorld->IsObjectOwner(mUnit->Role())) {
    TickUnsharedSlots();
    return;
  }
  // The normal case, also taken when the world or the unit is missing.
  mCore->Tick();
}

// Expects mCore and mWorld to be set, which Tick has tested before the call.
void TrustedAbilitySetComponent::TickUnsharedSlots() {
  const Time now = mWorld->TickStart();
  // Walks the enum by number, so the slot types from Active to Special must keep consecutive
  // values.
  for (int32_t type = int32_t(AbilitySlotType::Active); type <= int32_t(AbilitySlotType::Special); ++type) {
    const SlotIds* ids = mCore->GetSlotTypeIds(AbilitySlotType(type));
    if (ids == nullptr) continue;
    // A handler of an activation may change the slots.
    const SlotIds copy = *ids;
    for (const AbilitySlotId id : copy) {
      // Looked up again for each id, as the handler of an earlier slot may have removed this one
      // since the copy was made.
      Common::AbilitySlot* slot = mCore->GetAbilitySlot(AbilitySlotType(type), id, false);
      if (slot == nullptr || slot->IsPublic()) continue;
      bool activated = false;
      slot->Tick(now, mCore->CooldownBlocked(), activated);
      // The slot only reports its activation through the flag, so the core's event is raised here;
      // OnAbilitySlotActivated then passes it on to the world.
      if (activated) mCore->OnAbilitySlotActivated.Invoke(slot);
      // The handler may have removed or replaced the slot. The old pointer is therefore only
      // compared, and used again only if the core still holds the same slot.
      if (mCore->GetAbilitySlot(AbilitySlotType(type), id, false) == slot) slot->ClearChanged();
    }
  }
}

void TrustedAbilitySetComponent::ClearSlotsOnDeath() {
  if (mCore != nullptr) mCore->ClearSlotsOnDeath();
}

void TrustedAbilitySetComponent::DeInit() {
  for (WorkingList& list : mWorkingAbilities) list.clear();
  // The handlers must be removed while the pointers to their sources are still set. The flag keeps
  // a second DeInit from removing them again.
  if (mSubscribed) {
    if (mAbilityData != nullptr) mAbilityData->RemoveCooldownReductionNotifier(mCooldownSubscription);
    if (mSpeedData != nullptr) mSpeedData->RemoveAttackSpeedNotifier(mAttackSpeedSubscription);
    if (mCore != nullptr) mCore->UnsubscribeOnAbilitySlotActivated(mSlotActivatedSubscription);
  }
  mSubscribed = false;
  mUnit = nullptr;
  mAbilityData = nullptr;
  mSpeedData = nullptr;
  mWorld = nullptr;
  // Differs from the 0 of a unit without progress, so the first UpdateProgress after reuse gets
  // past the comparison of levels and works out the flags.
  mLevel = -1;
  mCanUpgradeSlots = false;
  mHasAnyUpgrades = false;
  mUpgradeHistory.clear();
  mSlotLevelLimit.clear();
  for (std::vector<int32_t>& levels : mSlotUpgradeAvailable) levels.clear();
  // The states go back to their pool before the map forgets them; clearing the map alone would
  // lose them.
  for (auto& entry : mSlotLevelStates) entry.second->Release();
  mSlotLevelStates.Clear();
  // A peer world's recording wrapper is the component's own.
  if (mCoreWrapper != static_cast<Common::IAbilitySetComponentP2p*>(mCore)) delete mCoreWrapper;
  mCoreWrapper = nullptr;
  ComponentWrapper::DeInit();
}

}  // namespace Shared::Battle::Trusted
