#pragma once

// Battle-wide rules that do not belong to a mission: finishing a battle
// nobody plays any more, removing what a player who left controlled, and
// charging every hero with a resource now and then.

#include <cstdint>

#include "battle/common/descriptions/MissionConstants.h"
#include "battle/trusted/scripts/Trigger.h"

namespace Shared::Battle::Trusted {

// Checks every PlayersCheckPeriod whether a player is connected; once none
// has been for PlayersInactivityPeriod (plus one check period) the battle
// finishes with NoPlayers and no team results.
class BattleAutoFinishTrigger final : public Trigger {
 public:
  explicit BattleAutoFinishTrigger(ITrustedWorldController& world) : Trigger(world) {}
  bool Start() override;
  void Tick() override;

 private:
  DeltaTime CheckPeriod() const;
  DeltaTime InactivityPeriod() const;

  Shared::Time mNextCheckTime = Shared::Time::Zero();
  Shared::Time mLastSuccessCheckTime = Shared::Time::Zero();
  bool mFinished = false;
};

// Kills, without respawn, every unit of a player who disconnected, every
// unit that player controls and every summon whose spawn owner is theirs.
class KillDisconnectedPlayerAndSummonsTrigger final : public Trigger {
 public:
  explicit KillDisconnectedPlayerAndSummonsTrigger(ITrustedWorldController& world) : Trigger(world) {}
  bool Start() override { return true; }
  void Tick() override;
};

// Adds a resource to every hero of the statistics summary: the start value
// on the first tick, then the periodic value every period.
class PeriodicResourceChargeTrigger : public Trigger, public IResourceChargeControl {
 public:
  // The parameters are copied.
  PeriodicResourceChargeTrigger(ITrustedWorldController& world, Common::UnitResourcesType resourceType,
                                const Common::IPeriodicValueParams& periodicParams, bool sendNotification);
  bool Start() override;
  void Tick() override;
  // 0 stops every charge; a positive value replaces every amount.
  void SetCustomValue(int32_t value) override { mCustomValue = value; }
  Common::UnitResourcesType ResourceType() const override { return mResourceType; }

 protected:
  virtual void AppendValue(int32_t autoCharge);

 private:
  DeltaTime GetPeriod() const;

  Shared::Time mAutoChargeTime = Shared::Time::Zero();
  Common::PeriodicValueParams mPeriodicParams;
  Common::UnitResourcesType mResourceType;
  bool mSendNotification;
  bool mFirstTick = true;
  int32_t mCustomValue = -1;
};

}  // namespace Shared::Battle::Trusted
