#pragma once

// A unit's maximum health, health, shield and life generation. Health is a
// start value plus accumulated changes plus two correction accumulators that
// only grow, so that peers applying the same operations in another order
// agree; every operation names the life generation it is meant for.

#include <cstdint>

#include "battle/common/entities/Components.h"
#include "battle/common/units/IUnit.h"
#include "core/LocalEvent.h"
#include "core/pools/ObjectPool.h"

namespace Shared::Battle::Common {

class UnitParamSetComponent;
class IWrappersFactory;

class IUnitHealthComponent {
 public:
  virtual ~IUnitHealthComponent() = default;
  virtual int32_t MaxHealth() const = 0;
  virtual int32_t Health() const = 0;
  virtual int32_t Shield() const = 0;
  virtual float HealthCoeff() const = 0;
};

class UnitHealthComponent final : public EventBasedChangeableComponent<IUnitHealthComponent, IUnitData> {
 public:
  class HealthHolder {
   public:
    // Start health + change + lethal-damage clump - overheal clump, in
    // 32-bit arithmetic.
    int32_t GetHp() const;
    bool IsAlive() const { return mStartHealth > 0; }
    int32_t Generation() const { return mGeneration; }
    int32_t StartHealth() const { return mStartHealth; }
    int64_t HealClump() const { return mHealClump; }
    int64_t DmgClump() const { return mDmgClump; }

    void ChangeHp(int32_t hpDelta, int32_t generation);
    void ClumpHeal(int64_t healClump, int32_t generation);
    void ClumpDmg(int64_t dmgClump, int32_t generation);
    void Kill(int32_t generation);
    void Revive(int32_t startHealth, int32_t generation);
    // Generation 0, a new start; AliveChanged when the alive state flips.
    void Init(int32_t startHealth);
    // Everything zero, nothing raised.
    void Clear();
    bool ExtractIsChanged() {
      const bool changed = mIsChanged;
      mIsChanged = false;
      return changed;
    }

    LocalEvent<bool> AliveChanged;

   private:
    void CheckGeneration(int32_t generation) const;

    int32_t mGeneration = 0;
    int32_t mStartHealth = 0;
    int64_t mHealthChange = 0;
    int64_t mHealClump = 0;
    int64_t mDmgClump = 0;
    bool mIsChanged = false;
  };

  UnitHealthComponent() = default;

  static UnitHealthComponent* Construct(IUnitData* owner, UnitParamSetComponent* paramSet, IWrappersFactory* wrappersFactory);
  void Init(IUnitData* owner, UnitParamSetComponent* paramSet, IWrappersFactory* wrappersFactory);

  int32_t MaxHealth() const override { return mMaxHp; }
  int32_t Health() const override { return mHealthHolder.GetHp(); }
  int32_t Shield() const override { return mShield; }
  float HealthCoeff() const override;
  // The unit's life, not the reference count: it takes IMultiRef's slot,
  // which nothing asks of a component (RefCount() tells the references).
  bool IsAlive() const override { return mHealthHolder.IsAlive(); }
  bool HasShield() const { return mShield > 0; }
  UnitParamSetComponent* ParamSet() const { return mParamSet; }

  // Values below 1 (0 for the shield) are raised; a change sends the event.
  void SetMaxHealth(int32_t value);
  void SetShield(int32_t value);

  // Sends the health event with the current values (master); a slave only
  // marks the component changed.
  void SetChanged() override;
  bool ExtractIsChanged() { return mHealthHolder.ExtractIsChanged(); }
  int32_t GetGeneration() const { return mHealthHolder.Generation(); }
  int64_t GetHealClump() const { return mHealthHolder.HealClump(); }
  int64_t GetDmgClump() const { return mHealthHolder.DmgClump(); }
  void ChangeHp(int32_t hpDelta, int32_t generation) { mHealthHolder.ChangeHp(hpDelta, generation); }
  void ClumpHeal(int64_t hpClump, int32_t generation) { mHealthHolder.ClumpHeal(hpClump, generation); }
  void ClumpDmg(int64_t hpClump, int32_t generation) { mHealthHolder.ClumpDmg(hpClump, generation); }
  void Kill(int32_t generation) { mHealthHolder.Kill(generation); }
  void Revive(int32_t startHealth, int32_t generation) { mHealthHolder.Revive(startHealth, generation); }
  const HealthHolder& Holder() const { return mHealthHolder; }

  // Raised with false when the unit dies and true when it comes back.
  LocalEvent<bool> OnDieRevive;

  // Maximum health and health as unsigned 16 bits, a shield flag, the
  // shield as signed 16 bits when there is one. A value that does not fit
  // is logged (and written cut).
  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void DeInit() override;

 private:
  void ProcessDieRevive(bool isAlive) { OnDieRevive.Invoke(isAlive); }

  int32_t mMaxHp = 0;
  UnitParamSetComponent* mParamSet = nullptr;
  HealthHolder mHealthHolder;
  int32_t mShield = 0;
  LocalEvent<bool>::Subscription mAliveSubscription = 0;
};

}  // namespace Shared::Battle::Common
