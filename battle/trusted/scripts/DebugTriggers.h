#pragma once

// Debug triggers of the world's debug set: a panel on a subscribed
// developer's debug view with the controlled hero's and its last enemy
// target's parameters, and the hero's damage per second over a short and a
// long window.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "battle/trusted/scripts/Trigger.h"
#include "battle/trusted/world/ClientDB.h"

namespace Shared::Battle::Trusted {

class DebugEventTrigger : public Trigger, public IDebugTrigger {
 public:
  // The id of the panel instance on the client.
  static constexpr const char* ControlledHeroData = "ControlledHeroData";

  bool Start() override { return true; }
  bool SubscribePlayerRole(PlayerRole role) override;
  bool UnsubscribePlayerRole(PlayerRole role) override;
  bool ResetSubscription(PlayerRole role) override;
  void EnumerateSubscribers(const std::function<void(PlayerRole)>& action) const;
  bool IsActive() const { return mActive; }

 protected:
  explicit DebugEventTrigger(ITrustedWorldController& world) : Trigger(world) {}

  std::vector<PlayerRole> mSubscribedRoles;
  bool mActive = false;
};

class DebugControlledHeroDataTrigger final : public DebugEventTrigger {
 public:
  static constexpr const char* Target = "Target";

  explicit DebugControlledHeroDataTrigger(ITrustedWorldController& world) : DebugEventTrigger(world) {}
  bool SubscribePlayerRole(PlayerRole role) override;
  bool UnsubscribePlayerRole(PlayerRole role) override;
  void Tick() override;

 private:
  void SendUnitValues(PlayerRole role, IUnitImpl* unit, bool asTarget, bool withName, bool withLifePercentage);

  // Hero id to the id of the enemy it last put a status on.
  std::map<int32_t, EntityId> lastAttackTargets;
};

class DebugDPSCalculationTrigger final : public DebugEventTrigger, public IDebugDpsCounter {
 public:
  static constexpr const char* Data_DPS = "Data/DPS";
  static constexpr const char* Data_iDPS = "Data/iDPS";

  enum class DPS_TYPE : int32_t { TYPE_INCOMING = 0, TYPE_OUTGOING = 1 };

  class HeroDps {
   public:
    void Update(float shortOutgoingDps, float longOutgoingDps, float shortIncomingDps, float longIncomingDps);
    void AfterSerialize() { IsDirty = false; }
    void Reset();

    float MaxShortOutgoingDps = 0.0f;
    float MaxLongOutgoingDps = 0.0f;
    float MaxShortIncomingDps = 0.0f;
    float MaxLongIncomingDps = 0.0f;
    bool IsDirty = false;
  };

  struct DamageData {
    Shared::Time EventTime;
    EntityId Affector;
    EntityId Target;
    int32_t Damage = 0;
  };

  explicit DebugDPSCalculationTrigger(ITrustedWorldController& world);
  bool UnsubscribePlayerRole(PlayerRole role) override;
  bool ResetSubscription(PlayerRole role) override;
  void Tick() override;
  const HeroDps* FindHeroDps(EntityId hero) const;
  size_t DamageRecords() const { return mDamageEvents.size(); }

 private:
  void Recalculate(PlayerRole role);
  float Rate(EntityId hero, DeltaTime window, DPS_TYPE type) const;
  ControllableHeroes* HeroSetOf(PlayerRole role) const;

  std::map<int32_t, HeroDps> mHeroDps;
  std::vector<DamageData> mDamageEvents;
  DeltaTime mEventLifeTime;
};

}  // namespace Shared::Battle::Trusted
