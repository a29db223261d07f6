/*
 * Decides for each client unit whether the local player steers it, and keeps the player's unit
 * selection and button aiming. A change to a unit's control record arrives in RefreshComponent,
 * which attaches or drops the human input and tells the listeners; Tick then lets the attached
 * strategy write the unit's commands. The component owns the input while its base holds only a
 * pointer to it, so teardown detaches before it destroys. The unit set reports selection changes
 * to the battle event listener, and the target selector turns a stick direction or a chosen unit
 * into a target, keeping the values of the last aim.
 */
#include "client/battle/world/UserStrategy.h"

#include <string>

#include "core/diag/Diagnostics.h"
#include "core/pools/ObjectPool.h"

namespace Client::Battle::Untrusted::EntityDomainImpl {

namespace {

// One factory for the whole process, shared by every component. As a function-local static it is
// built on the first call, so it can be set at any point of start-up.
UserStrategyComponentYal::HumanInputFactory& HumanInputSlot() {
  static UserStrategyComponentYal::HumanInputFactory factory;
  return factory;
}

}  // namespace

// --- UserStrategyComponent ------------------------------------------------------------

void UserStrategyComponent::Init(IUnitImpl* owner, Common::UnitControlComponent* unitController,
                                 IUntrustedWorld* world) {
  BaseStrategyComponent::Init(owner != nullptr ? owner->BaseUnit() : nullptr, owner);
  mController = unitController;
  if (mController != nullptr) mController->SetOnChangeCallback(this);
  mOwner = owner;
  mWorld = world;
  if (owner != nullptr && owner->BaseUnit() != nullptr && owner->BaseUnit()->AbilitiesComponent() != nullptr) {
    // The handler captures this, so the subscription has to end before the component does.
    // Unsubscribe does that with the id kept here, where 0 stands for none.
    mAbilitySubscription =
        owner->BaseUnit()->AbilitiesComponent()->SubscribeOnAbilitySetChanged([this] { OnAbilitySetChanged(); });
  }
}

void UserStrategyComponent::Unsubscribe() {
  if (mAbilitySubscription != 0 && mOwner != nullptr && mOwner->BaseUnit() != nullptr &&
      mOwner->BaseUnit()->AbilitiesComponent() != nullptr) {
    mOwner->BaseUnit()->AbilitiesComponent()->UnsubscribeOnAbilitySetChanged(mAbilitySubscription);
  }
  mAbilitySubscription = 0;
  if (mController != nullptr) mController->SetOnChangeCallback(nullptr);
  mController = nullptr;
}

void UserStrategyComponent::DeInit() {
  // Has to come before mOwner is cleared, because Unsubscribe reaches the abilities component
  // through it.
  Unsubscribe();
  mWorld = nullptr;
  mActiveStrategyChanged.Clear();
  mOwner = nullptr;
  BaseStrategyComponent::DeInit();
}

void UserStrategyComponent::Free() { SetStrategy(nullptr); }

void UserStrategyComponent::RefreshComponent(Common::IUnitControlComponent* unitController) {
  Untrusted::Strategy* wanted = nullptr;
  // The record must name the untrusted world as controller and the unit's role must equal the
  // world's. If either fails, wanted stays null and a held strategy is detached. InitHumanInput
  // also gives null while no factory is set.
  if (unitController != nullptr && unitController->ControlledBy() == Common::WorldType::Untrusted &&
      mOwner != nullptr && mWorld != nullptr && mOwner->Role() == mWorld->Role()) {
    wanted = InitHumanInput();
  }
  // A refresh that changes nothing stops here, so listeners are not called for it.
  if (wanted == Strategy()) return;
  SetStrategy(wanted);
  OnAcitveStrategyChanged();
}

bool UserStrategyComponent::Tick(bool paused, ICommandWriter& cmdSet) {
  Untrusted::Strategy* strategy = Strategy();
  if (strategy == nullptr || mWorld == nullptr) return false;
  // Runs even while paused: the strategy still learns of the tick but writes no commands for it.
  strategy->OnNewTick(*mWorld);
  if (paused) return false;
  strategy->ProcessStep(*mWorld, cmdSet);
  return true;
}

void UserStrategyComponent::OnAcitveStrategyChanged() { mActiveStrategyChanged.Invoke(); }

// --- UserStrategyComponentYal -----------------------------------------------------------

void UserStrategyComponentYal::SetHumanInputFactory(HumanInputFactory factory) { HumanInputSlot() = std::move(factory); }
bool UserStrategyComponentYal::HasHumanInputFactory() { return static_cast<bool>(HumanInputSlot()); }

UserStrategyComponentYal* UserStrategyComponentYal::Construct(IUnitImplYal* owner,
                                                              Common::UnitControlComponent* unitController,
                                                              IUntrustedWorld* world) {
  UserStrategyComponentYal* component = Shared::ObjectPool<UserStrategyComponentYal>::Allocate();
  component->Init(owner, unitController, world);
  return component;
}

void UserStrategyComponentYal::Init(IUnitImplYal* owner, Common::UnitControlComponent* unitController,
                                    IUntrustedWorld* world) {
  mOwnerYal = owner;
  UserStrategyComponent::Init(owner, unitController, world);
}

void UserStrategyComponentYal::DeInit() {
  // The strategy goes first: it is detached before the human input dies.
  SetStrategy(nullptr);
  mOwnerYal = nullptr;
  mHumanInput.reset();
  mActiveStrategyChangedFor.Clear();
  UserStrategyComponent::DeInit();
}

void UserStrategyComponentYal::Free() {
  // A unit that goes with the player's control says so while its owner is
  // known: whoever holds its input handler (the HUD) lets go of it before
  // the handler dies with the component.
  const bool hadControl = HasUserControl();
  UserStrategyComponent::Free();
  if (hadControl) OnAcitveStrategyChanged();
  mOwnerYal = nullptr;
  mHumanInput.reset();
}

void UserStrategyComponentYal::OnAcitveStrategyChanged() {
  // Listeners that receive the unit are called before the plain ones. The strategy has already
  // been switched by then, so InputHandler gives them the new state.
  mActiveStrategyChangedFor.Invoke(mOwnerYal);
  UserStrategyComponent::OnAcitveStrategyChanged();
}

Untrusted::Strategy* UserStrategyComponentYal::InitHumanInput() {
  // Without a world or a factory this gives null and tries again on the next call. An input
  // already made stays in use even if the factory is replaced later.
  if (mHumanInput == nullptr && mWorld != nullptr && HumanInputSlot()) mHumanInput = HumanInputSlot()(*mWorld);
  return mHumanInput.get();
}

// A null strategy, or one that is no input handler, gives null; HasUserControl is then false
// although HasStrategy may be true.
IUserInputHandler* UserStrategyComponentYal::InputHandler() const { return dynamic_cast<IUserInputHandler*>(Strategy()); }

}  // namespace Client::Battle::Untrusted::EntityDomainImpl

namespace Client::Battle::Untrusted {

// --- ControllableUnitSet ------------------------------------------------------------------

EntityId ControllableUnitSet::ActiveUnitId() const {
  IUnitImpl* unit = ActiveUnit();
  return unit != nullptr ? unit->Id() : EntityId::Invalid;
}

EntityId ControllableUnitSet::ControlledUnitId() const {
  IUnitImpl* unit = ControlledUnit();
  return unit != nullptr ? unit->Id() : EntityId::Invalid;
}

void ControllableUnitSet::UpdateUnitStates(std::span<const EntityId> unitsSet) {
  // Taken before the vectors are rewritten, because ActiveUnit looks its index up in mUnits. The
  // index itself is kept: with units A, B, C and index 1 active, a new set A, C makes C the active
  // unit, and Notify reports it.
  IUnitImpl* prev = ActiveUnit();
  mUnits.assign(unitsSet.size(), nullptr);
  mIds.assign(unitsSet.begin(), unitsSet.end());
  for (size_t i = 0; i < unitsSet.size(); ++i) {
    mUnits[i] = mWorld.FindUnitImpl(unitsSet[i]);
    DBG::Diagnostics::Assert(mUnits[i] != nullptr, "Controllable unit {0} not found", unitsSet[i]);
  }
  // With index 2 and only two units left, 2 >= 2 resets the index to -1.
  if (mActiveUnit >= int32_t(mUnits.size())) mActiveUnit = -1;
  if (mControlledUnit >= int32_t(mUnits.size())) mControlledUnit = -1;
  // The listener gets the new ids first, so it already knows the set when Notify names another
  // active unit.
  mBattleEventListener.UpdateControlledUnitSet(mIds);
  Notify(prev);
}

void ControllableUnitSet::UpdateActiveUnit(int32_t id) {
  IUnitImpl* prev = ActiveUnit();
  mActiveUnit = id;
  Notify(prev);
}

void ControllableUnitSet::UpdateControlledUnit(int32_t id) {
  DBG::Diagnostics::Assert(id == -1 || id == mActiveUnit, "Controlled unit {0} is not the active one {1}", id,
                                   mActiveUnit);
  IUnitImpl* prev = ActiveUnit();
  // Giving up control with -1 leaves the active unit as it was, so Notify stays silent in that
  // case.
  if (id != -1) mActiveUnit = id;
  mControlledUnit = id;
  Notify(prev);
}

void ControllableUnitSet::Notify(IUnitImpl* prevActiveUnit) {
  // Compares units, not indices, and sends EntityId::Invalid when no unit is active any more. The
  // previous unit is only compared, never dereferenced.
  if (ActiveUnit() != prevActiveUnit) mBattleEventListener.ChangeControlledUnit(ActiveUnitId());
}

// --- TargetSelector ---------------------------------------------------------------------------

bool TargetSelector::UpdateTargetSelector(JoystickButtonType, const Common::ITargetSelectorData* data) {
  const bool changed =
      (mTargetSelectorData != nullptr && data != nullptr) ? !mTargetSelectorData->IsSameAs(data) : mTargetSelectorData == nullptr;
  // The same object keeps its logic and the values of the last aim.
  if (data == mTargetSelectorData) return changed;
  mTargetSelectorData = data;
  if (data != nullptr) {
    mTargetSelectorLogic = Common::TargetSelectorLogic::Construct(data);
  } else {
    mTargetSelectorLogic.reset();
  }
  mTargetSelectorParams = Common::TargetSelectorParams();
  return changed;
}

Common::UniversalTarget TargetSelector::AimFromJoystickData(const Shared::Battle::IWorld& world,
                                                            const Shared::Battle::IUnit* controlledUnit, float power,
                                                            Geom2d::Vector direction, bool silent) {
  if (!mTargetSelectorLogic || mTargetSelectorData == nullptr || mTargetSelectorData->GeomData() == nullptr) {
    mTargetSelectorParams = Common::TargetSelectorParams();
    return Common::UniversalTarget::None;
  }
  // Power scales the attack range: range 8, power 0.5 and direction (1, 0) give the offset (4, 0).
  // GeomData supplies the range, which is why a missing one is rejected above.
  const Geom2d::Vector offset = direction * (mTargetSelectorData->GeomData()->AttackRange() * power);
  return mTargetSelectorLogic->AimTo(world, controlledUnit, offset, mTargetSelectorParams, silent);
}

Common::UniversalTarget TargetSelector::AimToUnit(const Shared::Battle::IWorld& world,
                                                  const Shared::Battle::IUnit* controlledUnit,
                                                  const Shared::Battle::IUnit* targetUnit, bool silent) {
  // A chosen unit needs no attack range here, so only the logic is checked, not GeomData as in the
  // stick aim.
  if (!mTargetSelectorLogic) {
    mTargetSelectorParams = Common::TargetSelectorParams();
    return Common::UniversalTarget::None;
  }
  return mTargetSelectorLogic->AimTo(world, controlledUnit, targetUnit, mTargetSelectorParams, silent);
}

bool TargetSelector::IsTargetValid(const Common::UniversalTarget& target) const {
  if (!mTargetSelectorLogic) return false;
  std::string validation;
  return mTargetSelectorLogic->IsTargetValid(target, validation);
}

}  // namespace Client::Battle::Untrusted
