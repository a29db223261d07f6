#pragma once

// The running algorithms of a battle as the world lists and ticks them:
// abilities, timed and free dispatches, statuses and root stubs. The
// algorithm engine derives its classes from these; the world holds one
// reference to each listed algorithm and releases it when it dies.

#include <string>

#include "battle/common/descriptions/AbilityData.h"
#include "battle/trusted/entities/TrustedEntities.h"

namespace Shared::Battle::Trusted {

class FatAlgorithm {
 public:
  virtual ~FatAlgorithm() = default;
  // Whether it started.
  virtual bool Start() = 0;
  virtual void Tick() = 0;
  virtual bool IsDead() const = 0;
  virtual bool IsAlive() const = 0;
  virtual bool CanInvokeSlots() const = 0;
  virtual void Done() = 0;
  virtual void Cancel() = 0;
  virtual void Terminate() = 0;
  virtual bool TryInvokeCustomSlot(const std::string& signal) = 0;
  virtual std::string Name() const = 0;
  // Gives the holder's reference back.
  virtual void Release() = 0;
};

// What a root of an algorithm tree tells about its cast.
class IRoot {
 public:
  virtual ~IRoot() = default;
  virtual EntityId Caster() const = 0;
  virtual Common::AbilitySlotType SlotType() const = 0;
  virtual Common::AbilitySlotId SlotTypeId() const = 0;
  virtual void Terminate() = 0;
};

class Ability : public FatAlgorithm, public IRoot {
 public:
  void Terminate() override = 0;
  virtual bool IsPassive() const = 0;
  virtual bool IsAlwaysAlive() const = 0;
  virtual bool IsNotInterrupt() const = 0;
  virtual bool IsAttack() const = 0;
};

class RootStub : public FatAlgorithm, public IRoot {
 public:
  void Terminate() override = 0;
};

// A dispatch that travels to targets.
class TDispatch : public FatAlgorithm {
 public:
  // Whether the unit was one of its targets.
  virtual bool TryRemoveFromTargets(EntityId unitId) = 0;
};

// A dispatch that travels freely.
class FDispatch : public FatAlgorithm {};

class BaseStatus : public FatAlgorithm {
 public:
  virtual EntityId Target() const = 0;
};

}  // namespace Shared::Battle::Trusted
