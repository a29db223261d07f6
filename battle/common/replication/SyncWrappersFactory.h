#pragma once

// The wrappers factory of a replicated unit: position, shape and animation
// come back as recording wrappers in the unit's context (read-only while
// the predicate says this peer does not own the unit), the visual object
// set and the ability set's slot replacements as wrappers that are never
// read-only, the inertial state as itself. Every call builds a new wrapper,
// whose streams are registered at once, so the order of the calls fixes
// the stream ids: the unit data makes position, shape and animation, the
// trusted unit then the visual object set and, later, the ability set.

#include "battle/common/replication/UnitComponentWrappers.h"
#include "battle/common/units/UnitData.h"

namespace Shared::Battle {

class SyncWrappersFactory : public virtual Common::IWrappersFactory {
 public:
  using ReadOnlyPredicate = LogicSynchronizer::Wrapper<LogicSynchronizer::IDEntityKey>::ReadOnlyPredicate;

  SyncWrappersFactory(Common::UnitSyncContext* syncContext, ReadOnlyPredicate isReadOnly)
      : mSyncContext(syncContext), mIsReadOnly(std::move(isReadOnly)) {}

  Common::UnitSyncContext* GetContext() override { return mSyncContext; }
  Common::IUnitShapeComponent* TryWrap(Common::UnitShapeComponent* component) override {
    return new Common::WrapperIUnitShapeComponent(mSyncContext, component, mIsReadOnly);
  }
  Common::IUnitPositionComponent* TryWrap(Common::IUnitPositionComponent* component) override {
    return new Common::WrapperIUnitPositionComponent(mSyncContext, component, mIsReadOnly);
  }
  Common::IVisualObjectSet* TryWrap(Common::VisualObjectSetComponent* component) override {
    return new Common::WrapperIVisualObjectSet(mSyncContext, component);
  }
  Common::IUnitAnimationStateComponent* TryWrap(Common::UnitAnimationStateComponent* component) override {
    return new Common::WrapperIUnitAnimationStateComponent(mSyncContext, component, mIsReadOnly);
  }
  Common::IUnitInertialStateComponent* TryWrap(Common::UnitInertialStateComponent* component) override {
    return component;
  }
  // The trusted factory answers its interface's ability set wrapping with
  // this; the predicate is not passed.
  virtual Common::IAbilitySetComponentP2p* TryWrap(Common::IAbilitySetComponentP2p* component) {
    return new Common::WrapperIAbilitySetComponentP2p(mSyncContext, component);
  }

 protected:
  Common::UnitSyncContext* const mSyncContext;
  const ReadOnlyPredicate mIsReadOnly;
};

}  // namespace Shared::Battle
