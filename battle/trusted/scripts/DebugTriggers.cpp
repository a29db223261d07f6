/*
 * Collects combat figures each tick and writes them as text into a panel on the debug view of
 * subscribed roles. The base class holds the subscriber list and the active flag that lets both
 * ticks return early. The controlled-hero trigger creates and destroys the panel instance and
 * flushes it, while the damage trigger only sets text under the same instance id. Rates come from
 * a list of recent damage records; what is shown is the highest rate reached per hero, not the
 * current one.
 */
#include "battle/trusted/scripts/DebugTriggers.h"

#include <algorithm>
#include <cmath>

#include "battle/common/debug/DebugChannel.h"
#include "battle/common/descriptions/MissionConstants.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/scripts/BattleStatistics.h"
#include "battle/trusted/world/ClientDB.h"
#include "core/NumberText.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

namespace {

std::string DebugText(float v) { return Shared::Numeric::ToGeneral(v); }

// Formats a pair with one decimal each: 12.34 and 5 become "12.3/5.0".
std::string TwoRates(float a, float b) {
  std::string out;
  Shared::Numeric::AppendFormatted(out, a, "0.0");
  out += "/";
  Shared::Numeric::AppendFormatted(out, b, "0.0");
  return out;
}

// The window is read on each call; without mission constants it is 3 seconds here and 10 seconds
// for the long one.
DeltaTime DpsShortWindow(const IServerWorld& world) {
  const Common::IMissionConstants* constants = world.MissionConstants();
  return constants != nullptr ? constants->ShortDPSCounter() : DeltaTime::FromSeconds(3);
}

DeltaTime DpsLongWindow(const IServerWorld& world) {
  const Common::IMissionConstants* constants = world.MissionConstants();
  return constants != nullptr ? constants->LongDPSCounter() : DeltaTime::FromSeconds(10);
}

}  // namespace

// --- Base ----------------------------------------------------------------------

bool DebugEventTrigger::SubscribePlayerRole(PlayerRole role) {
  mActive = true;
  // A role is listed once, so a repeated subscription returns false but leaves the trigger active.
  if (std::find(mSubscribedRoles.begin(), mSubscribedRoles.end(), role) != mSubscribedRoles.end()) return false;
  mSubscribedRoles.push_back(role);
  return true;
}

bool DebugEventTrigger::UnsubscribePlayerRole(PlayerRole role) {
  auto it = std::find(mSubscribedRoles.begin(), mSubscribedRoles.end(), role);
  if (it == mSubscribedRoles.end()) return false;
  mSubscribedRoles.erase(it);
  // The trigger goes idle only when the last subscriber has left.
  mActive = !mSubscribedRoles.empty();
  return true;
}

// The base keeps no figures per role, so there is nothing to clear and the call succeeds.
bool DebugEventTrigger::ResetSubscription(PlayerRole) { return true; }

void DebugEventTrigger::EnumerateSubscribers(const std::function<void(PlayerRole)>& action) const {
  // The list itself is walked, so the action must not subscribe or unsubscribe a role: changing
  // the vector would invalidate the iteration.
  for (const PlayerRole role : mSubscribedRoles) action(role);
}

// --- Controlled hero -------------------------------------------------------------

bool DebugControlledHeroDataTrigger::SubscribePlayerRole(PlayerRole role) {
  Common::Sender& sender = World().XDebug();
  sender.InstantiateTemplate(role, ControlledHeroData, "DebugGUI/ControlledHeroDebugData", Geom3d::Vector3(), -1.0f);
  sender.Flush(role);
  return DebugEventTrigger::SubscribePlayerRole(role);
}

bool DebugControlledHeroDataTrigger::UnsubscribePlayerRole(PlayerRole role) {
  Common::Sender& sender = World().XDebug();
  sender.DestroyInstance(role, ControlledHeroData);
  sender.Flush(role);
  return DebugEventTrigger::UnsubscribePlayerRole(role);
}

void DebugControlledHeroDataTrigger::Tick() {
  if (!mActive) return;
  IServerWorld& world = World();
  for (const PlayerRole role : mSubscribedRoles) {
    // The hero is looked up again each tick, so the panel follows the player when the controlled
    // hero changes.
    ClientDB::ClientInfo* client = world.ClientDB().FindClient(role);
    IUnitImpl* hero = client != nullptr ? client->ControllableHeroes().CurrentHero() : nullptr;
    if (hero == nullptr) continue;
    for (Events::ApplyStatusEvent* evt : world.EventManager().Events<Events::ApplyStatusEvent>()) {
      // The affector is corrected before the comparison, so the hero is matched against the unit
      // the statistics would credit.
      IUnitImpl* affector = StatisticsKillingTrigger::TryCorrectAffector(world.FindUnitImpl(evt->AffectorId()));
      IUnitImpl* target = world.FindUnitImpl(evt->TargetId());
      if (affector != hero || target == nullptr || target == hero) continue;
      // Statuses on the hero's own team and service statuses do not make a unit the last target.
      if (target->Role().IsSameTeam(hero->Role()) || evt->IsServiceStatus()) continue;
      // The first matching event of the tick wins. The entry outlives the tick, so the target
      // stays on the panel until the hero puts a status on another enemy.
      lastAttackTargets[hero->Id().mId] = target->Id();
      break;
    }
    SendUnitValues(role, hero, false, true, true);
    auto last = lastAttackTargets.find(hero->Id().mId);
    // Only the id is stored, as the target may be gone by now; the lookup then gives null,
    // SendUnitValues returns at once and the target's texts stay as last sent.
    if (last != lastAttackTargets.end()) SendUnitValues(role, world.FindUnitImpl(last->second), true, true, true);
    world.XDebug().Flush(role);
  }
}

void DebugControlledHeroDataTrigger::SendUnitValues(PlayerRole role, IUnitImpl* unit, bool asTarget, bool withName,
                                                    bool withLifePercentage) {
  if (unit == nullptr) return;
  Common::Sender& sender = World().XDebug();
  // Hero and target share one panel and differ only by this prefix: "Data/Health" against
  // "TargetData/Health".
  const std::string prefix = asTarget ? "TargetData/" : "Data/";
  auto set = [&](const char* label, std::string text) {
    sender.SetText(role, ControlledHeroData, prefix + label, std::move(text));
  };
  // A unit may lack any of these parts, so each is tested before use and the labels of a missing
  // part are not sent.
  ITrustedUnitDefense* defense = unit->TrustedUnitDefense();
  ITrustedUnitAttack* attack = unit->TrustedUnitAttack();
  ITrustedUnitSpeed* speed = unit->TrustedUnitSpeed();
  ITrustedUnitAbility* ability = unit->TrustedUnitAbility();
  if (defense != nullptr) {
    const int32_t health = defense->Health();
    const int32_t maxHealth = defense->MaxHealth();
    std::string life = std::to_string(health) + "/" + std::to_string(maxHealth);
    // A unit without maximum health has no share to show.
    if (withLifePercentage && maxHealth > 0) {
      // Rounding up keeps a unit with little health from showing 0%: 1 of 300 gives 0.33 and shows
      // as 1%. Working in double also keeps the multiplication by 100 from overflowing an int.
      const double percent = std::ceil(double(health) * 100.0 / double(maxHealth));
      life += " (" + std::to_string(int64_t(percent)) + "%)";
    }
    set("Health", std::move(life));
    set("Shield", std::to_string(defense->Shield()));
    set("Regeneration", DebugText(defense->HealthRegeneration()));
    set("Armor", DebugText(defense->Armor()));
    set("MagicResistance", DebugText(defense->MagicResistance()));
  }
  if (attack != nullptr) {
    set("AttackDamage", DebugText(attack->AttackDamage()));
    set("CritChance", DebugText(attack->CriticalStrikeChance()));
    set("CritDamage", DebugText(attack->CriticalStrikeDamage()));
    set("ArmorPenetration", DebugText(attack->ArmorPenetration()));
  }
  if (defense != nullptr) {
    set("LifeSteal", DebugText(defense->LifeSteal()));
    set("SpellVamp", DebugText(defense->SpellVamp()));
  }
  if (attack != nullptr) {
    set("AbilityPower", DebugText(attack->AbilityPower()));
    set("MagicPenetration", DebugText(attack->MagicPenetration()));
  }
  if (speed != nullptr) set("AttackSpeed", DebugText(speed->AttackSpeed()));
  if (ability != nullptr) set("CooldownReduction", DebugText(ability->CooldownReduction()));
  if (defense != nullptr) set("Tenacity", DebugText(defense->Tenacity()));
  if (speed != nullptr) set("Speed", DebugText(speed->Speed()));
  if (withName) set("Name", unit->Name() + " (" + std::to_string(unit->Id().mId) + ")");
}

// --- Damage per second -------------------------------------------------------------

void DebugDPSCalculationTrigger::HeroDps::Update(float shortOutgoingDps, float longOutgoingDps, float shortIncomingDps,
                                                 float longIncomingDps) {
  // Only the maxima are kept. If the short outgoing maximum is 40, a new rate of 30 changes
  // nothing, while 55 replaces it and marks the record for sending. IsDirty is overwritten and not
  // accumulated, so a raised value must be sent before the next Update.
  bool changed = false;
  auto raise = [&changed](float& max, float value) {
    if (value > max) {
      max = value;
      changed = true;
    }
  };
  raise(MaxShortOutgoingDps, shortOutgoingDps);
  raise(MaxLongOutgoingDps, longOutgoingDps);
  raise(MaxShortIncomingDps, shortIncomingDps);
  raise(MaxLongIncomingDps, longIncomingDps);
  IsDirty = changed;
}

void DebugDPSCalculationTrigger::HeroDps::Reset() {
  MaxShortOutgoingDps = MaxLongOutgoingDps = MaxShortIncomingDps = MaxLongIncomingDps = 0.0f;
  IsDirty = true;
}

// The records must last as long as the longer of the two windows, or its rate would miss damage.
// The lifetime is fixed here; World() can be used because the base class is constructed first.
DebugDPSCalculationTrigger::DebugDPSCalculationTrigger(ITrustedWorldController& world)
    : DebugEventTrigger(world), mEventLifeTime(std::max(DpsShortWindow(World()), DpsLongWindow(World()))) {}

// The pointer leads into the map and stays valid until that hero's entry is erased on
// unsubscribing; null means no rate has been computed for the hero.
const DebugDPSCalculationTrigger::HeroDps* DebugDPSCalculationTrigger::FindHeroDps(EntityId hero) const {
  auto it = mHeroDps.find(hero.mId);
  return it != mHeroDps.end() ? &it->second : nullptr;
}

ControllableHeroes* DebugDPSCalculationTrigger::HeroSetOf(PlayerRole role) const {
  Trusted::ClientDB& clients = World().ClientDB();
  // The client is checked first, so the hero set is requested only for a role that has one
  // registered.
  return clients.FindClient(role) != nullptr ? clients.GetPlayerRoleControlledHeroSet(role) : nullptr;
}

void DebugDPSCalculationTrigger::Tick() {
  if (!mActive) return;
  IServerWorld& world = World();
  const Shared::Time now = world.TickStart();
  // A record exactly as old as the lifetime stays, which matches the inclusive window start in
  // Rate.
  std::erase_if(mDamageEvents, [&](const DamageData& d) { return d.EventTime < now - mEventLifeTime; });
  bool appended = false;
  for (Events::ChangeHPEvent* evt : world.EventManager().Events<Events::ChangeHPEvent>()) {
    if (!evt->IsDamage() || evt->ChangeHP() == 0) continue;
    IUnitImpl* affector = StatisticsKillingTrigger::TryCorrectAffector(world.FindUnitImpl(evt->AffectorId()));
    // If the affector is no longer found its raw id is stored, so the damage still counts as
    // incoming for the target.
    mDamageEvents.push_back(
        DamageData{now, affector != nullptr ? affector->Id() : evt->AffectorId(), evt->TargetId(), evt->ChangeHP()});
    appended = true;
  }
  // Without new damage a hero's sum over a moving window can only shrink, so no maximum could
  // rise.
  if (!appended) return;
  for (const PlayerRole role : mSubscribedRoles) Recalculate(role);
}

float DebugDPSCalculationTrigger::Rate(EntityId hero, DeltaTime window, DPS_TYPE type) const {
  const Shared::Time from = World().TickStart() - window;
  int64_t sum = 0;
  for (const DamageData& d : mDamageEvents) {
    if (d.EventTime < from) continue;
    // Each record serves both directions: it is outgoing for its affector and incoming for its
    // target.
    if ((type == DPS_TYPE::TYPE_OUTGOING ? d.Affector : d.Target) == hero) sum += d.Damage;
  }
  const double seconds = window.Seconds();
  // The sum is divided by the whole window, however the hits are spread. One change of -300 gives
  // -100 over 3 seconds and -30 over 10. A window of zero length gives 0 and avoids the division.
  return seconds > 0.0 ? float(double(sum) / seconds) : 0.0f;
}

void DebugDPSCalculationTrigger::Recalculate(PlayerRole role) {
  ControllableHeroes* heroes = HeroSetOf(role);
  if (heroes == nullptr) {
    Log::e("Cant find controlled heroSet for player {0}", role.ToString());
    return;
  }
  IUnitImpl* hero = heroes->CurrentHero();
  if (hero == nullptr) return;
  IServerWorld& world = World();
  const DeltaTime shortWindow = DpsShortWindow(world);
  const DeltaTime longWindow = DpsLongWindow(world);
  const EntityId id = hero->Id();
  // The first calculation for a hero creates its entry with zero maxima.
  HeroDps& dps = mHeroDps[id.mId];
  // Rate keeps the sign of the health change, which is negative for damage. The minus makes the
  // rates positive, as Update only accepts values above the maxima.
  dps.Update(-Rate(id, shortWindow, DPS_TYPE::TYPE_OUTGOING), -Rate(id, longWindow, DPS_TYPE::TYPE_OUTGOING),
             -Rate(id, shortWindow, DPS_TYPE::TYPE_INCOMING), -Rate(id, longWindow, DPS_TYPE::TYPE_INCOMING));
  // Text is sent only when a maximum rose, so a steady or falling rate causes no traffic.
  if (!dps.IsDirty) return;
  world.XDebug().SetText(role, ControlledHeroData, Data_DPS, TwoRates(dps.MaxShortOutgoingDps, dps.MaxLongOutgoingDps));
  world.XDebug().SetText(role, ControlledHeroData, Data_iDPS,
                         TwoRates(dps.MaxShortIncomingDps, dps.MaxLongIncomingDps));
  dps.AfterSerialize();
}

bool DebugDPSCalculationTrigger::ResetSubscription(PlayerRole role) {
  ControllableHeroes* heroes = HeroSetOf(role);
  if (heroes == nullptr) {
    Log::e("Cant find controlled heroSet for player {0}", role.ToString());
    return false;
  }
  IUnitImpl* hero = heroes->CurrentHero();
  if (hero == nullptr) {
    Log::e("Controlled hero not set for player role {0}", role.ToString());
    return false;
  }
  // A plain find is used, so that asking to reset a hero without figures returns false and does
  // not create an empty entry.
  auto it = mHeroDps.find(hero->Id().mId);
  if (it == mHeroDps.end()) return false;
  it->second.Reset();
  // Clears the mark that Reset has just set. The damage records stay, so hits still inside a
  // window count towards the new maxima.
  it->second.AfterSerialize();
  return true;
}

bool DebugDPSCalculationTrigger::UnsubscribePlayerRole(PlayerRole role) {
  ControllableHeroes* heroes = HeroSetOf(role);
  if (heroes == nullptr) {
    Log::e("Cant find controlled heroSet for player {0}", role.ToString());
    return false;
  }
  // The player may have controlled several heroes in turn, so the figures of the whole set go, not
  // just those of the current one.
  for (IUnitImpl* hero : heroes->Enumerate()) {
    if (hero != nullptr) mHeroDps.erase(hero->Id().mId);
  }
  mDamageEvents.clear();
  return DebugEventTrigger::UnsubscribePlayerRole(role);
}

}  // namespace Shared::Battle::Trusted
