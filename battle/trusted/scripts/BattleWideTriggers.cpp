/*
 * Three independent triggers that act on the whole battle from their Tick, each reading the world
 * afresh and sharing no state with the others. The auto-finish and resource triggers need Start
 * first, because it sets the times their ticks compare against. The leaver trigger keeps no state
 * and reacts only to the connection events it finds in the current tick. Time sums go through
 * CropInfinity, so an infinite delay stays a time that is never reached.
 */
#include "battle/trusted/scripts/BattleWideTriggers.h"

#include "battle/common/statistics/StatisticsSummary.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/world/ClientDB.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

// --- Auto-finish ---------------------------------------------------------------

DeltaTime BattleAutoFinishTrigger::CheckPeriod() const {
  // The constants are asked for on each call, and a world without them falls back to 10 seconds.
  const Common::IMissionConstants* constants = World().MissionConstants();
  return constants != nullptr ? constants->PlayersCheckPeriod() : DeltaTime::FromSeconds(10);
}

DeltaTime BattleAutoFinishTrigger::InactivityPeriod() const {
  const Common::IMissionConstants* constants = World().MissionConstants();
  return constants != nullptr ? constants->PlayersInactivityPeriod() : DeltaTime::FromSeconds(60);
}

bool BattleAutoFinishTrigger::Start() {
  mNextCheckTime = Shared::Time::CropInfinity(World().TickEnd(), CheckPeriod());
  // The start counts as a successful check, so players get the full inactivity time to make their
  // first connection.
  mLastSuccessCheckTime = World().TickEnd();
  return true;
}

void BattleAutoFinishTrigger::Tick() {
  IServerWorld& world = World();
  const Shared::Time now = world.TickEnd();
  if (mFinished || now < mNextCheckTime) return;
  // The next check is counted from now and not from the missed due time, so a late tick causes one
  // check and no burst of them.
  mNextCheckTime = Shared::Time::CropInfinity(now, CheckPeriod());
  const Common::BattleTopology* topology = world.Topology();
  bool anyConnected = false;
  // A world without a topology counts as having nobody connected, so its inactivity time runs on.
  if (topology != nullptr) {
    const PlayerRole environment = topology->Environment().FirstRole();
    Common::RoleEnumerable* roles = topology->AllPlayerRoles();
    for (int32_t i = 0; i < roles->Count() && !anyConnected; ++i) {
      const PlayerRole role = (*roles)[i];
      // The environment role is no player and must not keep the battle alive.
      anyConnected = role != environment && world.ClientDB().IsConnected(role);
    }
    roles->Release();
  }
  if (anyConnected) {
    mLastSuccessCheckTime = now;
    return;
  }
  // With the fallback values and the last connected player seen at 100 s, the deadline is 100 + 60
  // + 10 = 170 s. A player seen at any check before that moves it forward.
  const Shared::Time deadline =
      Shared::Time::CropInfinity(Shared::Time::CropInfinity(mLastSuccessCheckTime, InactivityPeriod()), CheckPeriod());
  if (now >= deadline) {
    Log::i("Automatically finish battle due to no connected players. No winners.");
    mWorld.FinishBattle(std::nullopt, Common::BattleFinishState::NoPlayers);
    // Without this flag each later check would finish the battle again.
    mFinished = true;
  }
}

// --- Leavers -------------------------------------------------------------------

void KillDisconnectedPlayerAndSummonsTrigger::Tick() {
  IServerWorld& world = World();
  for (Events::PlayerConnectionEvent* evt : world.EventManager().Events<Events::PlayerConnectionEvent>()) {
    if (evt->Connected) continue;
    const PlayerRole role = evt->Role;
    // A snapshot: a killed unit may leave the repository while we walk.
    const std::span<IUnitImpl* const> all = world.UnitRepository().All();
    const std::vector<IUnitImpl*> units(all.begin(), all.end());
    for (IUnitImpl* unit : units) {
      // A summon can have a role other than its owner's, so the spawn owner is tested first; the
      // continue keeps one unit from being killed twice for the same event.
      ITrustedSpawnerController* controller = unit->TrustedSpawnerController();
      IUnitImpl* owner = controller != nullptr ? controller->SpawnOwner() : nullptr;
      if (owner != nullptr && owner->Role() == role) {
        unit->KillMe(false);
        continue;
      }
      if (unit->IsControlledBy(role) || unit->Role() == role) unit->KillMe(false);
    }
  }
}

// --- Periodic resource charge ----------------------------------------------------

PeriodicResourceChargeTrigger::PeriodicResourceChargeTrigger(ITrustedWorldController& world,
                                                             Common::UnitResourcesType resourceType,
                                                             const Common::IPeriodicValueParams& periodicParams,
                                                             bool sendNotification)
    : Trigger(world), mResourceType(resourceType), mSendNotification(sendNotification) {
  // Delay and period are held as float seconds, so fractions of a second survive the copy.
  mPeriodicParams.mStartDelay = float(periodicParams.StartDelay().Seconds());
  mPeriodicParams.mPeriod = float(periodicParams.Period().Seconds());
  mPeriodicParams.mStartValue = periodicParams.StartValue();
  mPeriodicParams.mPeriodicValue = periodicParams.PeriodicValue();
}

DeltaTime PeriodicResourceChargeTrigger::GetPeriod() const {
  const DeltaTime period = mPeriodicParams.Period();
  // A zero period means no repetition. With a delay of 3 s and a period of 0 the periodic value is
  // added once, at 3 s.
  return period.IsZero() ? DeltaTime::Infinity() : period;
}

bool PeriodicResourceChargeTrigger::Start() {
  DeltaTime delay = DeltaTime::Infinity();
  if (mPeriodicParams.PeriodicValue() != 0) {
    // Without a start delay the first periodic charge waits one whole period, as the start value
    // already comes on the first tick.
    delay = mPeriodicParams.StartDelay().IsZero() ? GetPeriod() : mPeriodicParams.StartDelay();
  }
  mAutoChargeTime = Shared::Time::CropInfinity(World().TickStart(), delay);
  return true;
}

void PeriodicResourceChargeTrigger::Tick() {
  if (mFirstTick) {
    mFirstTick = false;
    AppendValue(mPeriodicParams.StartValue());
  }
  // The infinite time is never due.
  if (mAutoChargeTime != Shared::Time::Infinity() && World().TickStart() >= mAutoChargeTime) {
    // The next time is counted from the due time, so late ticks do not shift the rhythm. One tick
    // makes at most one periodic charge; if several are due, the following ticks catch up.
    mAutoChargeTime = Shared::Time::CropInfinity(mAutoChargeTime, GetPeriod());
    AppendValue(mPeriodicParams.PeriodicValue());
  }
}

void PeriodicResourceChargeTrigger::AppendValue(int32_t autoCharge) {
  if (mCustomValue == 0) return;
  // A negative custom value, the default, leaves the amount alone. With a custom value of 5, a
  // charge of 20 becomes 5, and so does the start value.
  const int32_t amount = mCustomValue < 0 ? autoCharge : mCustomValue;
  IServerWorld& world = World();
  Common::IStatisticsSummary* summary = world.StatSummary();
  if (summary == nullptr) return;
  for (const Common::SummaryHeroStatisticsInfo* hero : summary->EnumHeroesSummary()) {
    // A summary entry may have no unit yet, or one that is no longer found; such heroes miss this
    // charge and it is not made up later.
    if (!hero->UnitId.IsValid()) continue;
    IUnitImpl* unit = world.FindUnitImpl(hero->UnitId);
    if (unit == nullptr) continue;
    unit->SetResource(hero->UnitId, mResourceType, amount, true, mSendNotification);
  }
}

}  // namespace Shared::Battle::Trusted
