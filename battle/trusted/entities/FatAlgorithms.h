#pragma once

// The running algorithms of a battle as the world lists and ticks them:
// abilities, target and free dispatches, statuses and root stubs. The
// algorithm engine's classes implement these; the world holds one
// reference to each listed algorithm and releases it when it dies.

#include <string>

#include "battle/common/data/AlgorithmID.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "core/refcount/RefCounting.h"

namespace Shared::Battle::Trusted {

class IListedAlgorithm : public virtual Shared::IReleasable {
 public:
  // Whether it started.
  virtual bool Start() = 0;
  virtual void Tick() = 0;
  virtual bool IsDead() const = 0;
  // In its alive life state.
  virtual bool IsAlive() const = 0;
  virtual bool CanInvokeSlots() const = 0;
  virtual void Done() = 0;
  virtual void Cancel() = 0;
  virtual void Terminate() = 0;
  virtual void TryInvokeCustomSlot(const std::string& signal) = 0;
  virtual std::string Name() const = 0;
};

// The root of a cast's tree as the world sees it: whose it is and which
// slot it came from.
class IListedRoot : public virtual IListedAlgorithm {
 public:
  virtual EntityId CasterId() const = 0;
  virtual Common::AbilitySlotType SlotType() const = 0;
  virtual Common::AbilitySlotId SlotTypeId() const = 0;
};

class IListedAbility : public virtual IListedRoot {
 public:
  virtual bool IsPassive() const = 0;
  virtual bool IsAlwaysAlive() const = 0;
  virtual bool IsNotInterrupt() const = 0;
  virtual bool IsAttack() const = 0;
};

class IListedRootStub : public virtual IListedRoot {};

// A dispatch that travels to targets.
class IListedTDispatch : public virtual IListedAlgorithm {
 public:
  // Whether the unit was one of its targets.
  virtual bool TryRemoveFromTargets(EntityId unitId) = 0;
};

// A dispatch that travels freely.
class IListedFDispatch : public virtual IListedAlgorithm {};

// A battle-wide rule in the world's trigger set, under its id.
class ITrigger {
 public:
  virtual ~ITrigger() = default;
  virtual int32_t Id() const = 0;
  virtual bool IsDead() const = 0;
  // Whether it started.
  virtual bool Start() = 0;
  virtual void Tick() = 0;
  virtual void Cancel() = 0;
  virtual void Release() = 0;
};

class IListedStatus : public virtual IListedAlgorithm {
 public:
  virtual EntityId Target() const = 0;
  // The record it was built from, written by the action that built it:
  // lookups by algorithm id compare it.
  virtual void SetStatusId(Common::AlgorithmID algorithmId) = 0;
};

}  // namespace Shared::Battle::Trusted
