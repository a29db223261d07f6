/*
 * Passes component changes on to the battle event listener as calls that carry the client entity.
 * The entity is found by going from the component to its owning data and on to the client object;
 * when a link is missing, the change is dropped without an error. Position changes also need the
 * entity's client interface for its interpolation and throw without it. The wrapper at the end
 * holds one battle through three interface pointers.
 */
#include "client/battle/world/BattleEventListener.h"

#include "battle/common/dispatches/DispatchData.h"
#include "battle/common/units/VisualObjects.h"
#include "client/battle/world/UntrustedInterfaces.h"
#include "core/Exceptions.h"
#include "core/TypeName.h"

namespace Client::Battle::Untrusted {

namespace {

// The client entity that owns a unit or dispatch component.
template <class TComponent>
Shared::Battle::IUnit* UnitOf(TComponent* component) {
  // A cast across the inheritance tree, since TComponent need not name IComponent<IUnitData> as a
  // base. It gives null for a component of other data and also for a null component, so callers
  // have one result to test.
  auto* asComponent = dynamic_cast<Common::IComponent<Common::IUnitData>*>(component);
  if (asComponent == nullptr) return nullptr;
  Common::IUnitData* data = asComponent->GetOwner();
  return data != nullptr ? data->UntrustedUnit() : nullptr;
}

template <class TComponent>
Shared::Battle::IDispatch* DispatchOf(TComponent* component) {
  auto* asComponent = dynamic_cast<Common::IComponent<Common::IDispatchData>*>(component);
  if (asComponent == nullptr) return nullptr;
  Common::IDispatchData* data = asComponent->GetOwner();
  return data != nullptr ? data->UntrustedDispatch() : nullptr;
}

}  // namespace

void UntrustedEntityEventListener::RefreshComponent(Common::IEntityCoreComponent* component) {
  // This overload calls the component directly instead of going through UnitOf or DispatchOf, so
  // the component must not be null.
  Common::IEntityData* data = component->GetOwner();
  Shared::Battle::IEntity* entity = data != nullptr ? data->UntrustedOwner() : nullptr;
  if (entity != nullptr) mBattleEventListener.RefreshEntityCoreState(*entity, component->IsReadyForDestroy());
}

void UntrustedEntityEventListener::RefreshComponent(Common::IUnitPositionComponent* component) {
  Shared::Battle::IUnit* unit = UnitOf(component);
  if (unit == nullptr) return;
  // A missing unit is a quiet return above, but a unit without IUntrustedUnit is an error. typeid
  // of the dereferenced pointer gives the object's run-time class, so the message names the real
  // type and not IUnit.
  auto* client = dynamic_cast<IUntrustedUnit*>(unit);
  if (client == nullptr) {
    throw Shared::InvalidCastException("Unable to cast object of type '" + Shared::TypeFullNameOf(typeid(*unit)) +
                                       "' to type 'IUntrustedUnit'.");
  }
  mBattleEventListener.RefreshPosition(*unit, client->Interpolation());
}

void UntrustedEntityEventListener::RefreshComponent(Common::IAbilitySetComponent* component) {
  if (Shared::Battle::IUnit* unit = UnitOf(component)) mBattleEventListener.RefreshAbilitySet(*unit, *component);
}

void UntrustedEntityEventListener::RefreshComponent(Common::IDispatchPositionComponent* component) {
  Shared::Battle::IDispatch* dispatch = DispatchOf(component);
  if (dispatch == nullptr) return;
  auto* client = dynamic_cast<IUntrustedDispatch*>(dispatch);
  if (client == nullptr) {
    throw Shared::InvalidCastException("Unable to cast object of type '" +
                                       Shared::TypeFullNameOf(typeid(*dispatch)) + "' to type 'IUntrustedDispatch'.");
  }
  // Units and dispatches reach the same RefreshPosition, which takes an IEntity; a listener that
  // treats them differently has to tell them apart itself.
  mBattleEventListener.RefreshPosition(*dispatch, client->Interpolation());
}

void UntrustedEntityEventListener::RefreshComponent(Common::IDispatchProgressComponent* component) {
  if (Shared::Battle::IDispatch* dispatch = DispatchOf(component)) {
    mBattleEventListener.RefreshDispatchProgress(*dispatch, *component);
  }
}

void UntrustedEntityEventListener::RefreshComponent(Common::IDispatchOriginComponent* component) {
  if (Shared::Battle::IDispatch* dispatch = DispatchOf(component)) {
    mBattleEventListener.RefreshDispatchOrigin(*dispatch, *component);
  }
}

void UntrustedEntityEventListener::RefreshComponent(Common::IVisualObjectSetComponent* component) {
  Shared::Battle::IUnit* unit = UnitOf(component);
  if (unit == nullptr) return;
  // Additions go first, then removals, then updates: an id both added and removed in one refresh
  // ends up removed, and a new object that is also active and changed gets Add followed by Update.
  for (Common::VisualObjectData* added : component->ObjectsToAdd()) {
    if (added != nullptr) mBattleEventListener.AddVisualObject(*unit, *added);
  }
  for (const Common::VisualObjectId removed : component->ObjectsToRemove()) {
    mBattleEventListener.RemoveVisualObject(*unit, removed);
  }
  for (Common::VisualObjectData* active : component->ActiveObjects()) {
    if (active == nullptr || !active->IsChanged()) continue;
    mBattleEventListener.UpdateVisualObject(*unit, *active);
    // Cleared after the update so that the next refresh does not report the same change again. A
    // refresh that finds no unit returns before this loop and leaves the flags set.
    active->ClearChanged();
  }
}

void UntrustedEntityEventListener::RefreshComponent(Common::IUnitHealthComponent* component) {
  if (Shared::Battle::IUnit* unit = UnitOf(component)) mBattleEventListener.RefreshHealth(*unit, *component);
}

void UntrustedEntityEventListener::RefreshComponent(Common::IUnitSpeedComponent* component) {
  if (Shared::Battle::IUnit* unit = UnitOf(component)) mBattleEventListener.RefreshSpeed(*unit, *component);
}

void UntrustedEntityEventListener::RefreshComponent(Common::IUnitModelComponent* component) {
  if (Shared::Battle::IUnit* unit = UnitOf(component)) mBattleEventListener.RefreshModel(*unit, *component);
}

void UntrustedEntityEventListener::RefreshComponent(Common::IUnitShapeComponent* component) {
  if (Shared::Battle::IUnit* unit = UnitOf(component)) mBattleEventListener.RefreshShape(*unit, *component);
}

void UntrustedEntityEventListener::RefreshComponent(Common::IUnitAnimationStateComponent* component) {
  if (Shared::Battle::IUnit* unit = UnitOf(component)) mBattleEventListener.RefreshAnimationState(*unit, *component);
}

void UntrustedEntityEventListener::RefreshComponent(Common::IUnitParamSetComponent* component) {
  if (Shared::Battle::IUnit* unit = UnitOf(component)) mBattleEventListener.RefreshParamSet(*unit, *component);
}

void UntrustedEntityEventListener::RefreshComponent(Common::IUnitClassTypeComponent* component) {
  if (Shared::Battle::IUnit* unit = UnitOf(component)) mBattleEventListener.RefreshClassType(*unit, *component);
}

void UntrustedEntityEventListener::RefreshComponent(Common::IAggroComponent* component) {
  // An aggro component is reported as RefreshTower whatever the unit's class; no check for a tower
  // is made here.
  if (Shared::Battle::IUnit* unit = UnitOf(component)) mBattleEventListener.RefreshTower(*unit, *component);
}

void UntrustedEntityEventListener::RefreshComponent(Common::IUnitResourcesComponent* component) {
  if (Shared::Battle::IUnit* unit = UnitOf(component)) mBattleEventListener.RefreshResources(*unit, *component);
}

void UntrustedEntityEventListener::RefreshComponent(Common::IUnitProgressComponent* component) {
  if (Shared::Battle::IUnit* unit = UnitOf(component)) mBattleEventListener.RefreshProgress(*unit, *component);
}

void UntrustedEntityEventListener::RefreshComponent(Common::IUnitSelectedActiveSlotComponent* component) {
  if (Shared::Battle::IUnit* unit = UnitOf(component)) {
    mBattleEventListener.RefreshSelectedActiveSlot(*unit, *component);
  }
}

}  // namespace Client::Battle::Untrusted

namespace Shared::Battle {

void BattleWrapper::SetBattle(std::unique_ptr<IClientBattle> battle) {
  // The casts use the raw pointer before the move below, as battle is null afterwards. For a null
  // battle both give null.
  IBattle* handle = dynamic_cast<IBattle*>(battle.get());
  Common::IBattleLogic* logic = dynamic_cast<Common::IBattleLogic*>(battle.get());
  // Null is accepted and empties the wrapper, but the forwarding methods dereference these
  // pointers, so they need a battle to be set first. The throw comes before the members change, so
  // a rejected battle leaves the wrapped one in place.
  if (battle != nullptr && (handle == nullptr || logic == nullptr)) {
    throw InvalidCastException("A wrapped battle is an IClientBattle, an IBattle and an IBattleLogic");
  }
  // mBattle alone owns the object, and this assignment destroys the previous one; the other two
  // pointers view the same object and must change with it.
  mBattle = std::move(battle);
  mBattleHandle = handle;
  mLogic = logic;
}

}  // namespace Shared::Battle
