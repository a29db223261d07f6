/*
 * Keeps the running tallies of a battle and turns them into its result. The two triggers at the
 * end read a tick's killing, health-change and cast events; damage and casts go straight to the
 * tracker, kills go through the world's battle event list. The tracker files each event under the
 * units, and under heroes and teams where it counts for the scoreboard, making records on first
 * use. The start stamp must be taken before the result is prepared, since the idle window is
 * measured from it.
 */
#include "battle/trusted/scripts/BattleStatistics.h"

#include <algorithm>

#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/world/BattleEventList.h"
#include "core/diag/Diagnostics.h"
#include "core/time/UnixTime.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using Common::BattlePlayerStats;
using Common::BattleTeamStats;
using Common::Team;
using Common::TeamExt;
using Common::UnitClassType;
using DBG::Diagnostics;

namespace {

bool IsHero(const Battle::IUnit& unit) { return unit.ClassType().Matches(UnitClassType::Hero, false); }

// Whole seconds, the fraction dropped. MinValue gives 0 rather than a huge negative number.
int64_t UnixSeconds(Shared::DateTime time) {
  if (time == Shared::DateTime::MinValue()) return 0;
  return (time.Ticks() - Shared::DateTime::UnixEpochTicks) / Shared::SystemTimeSpan::TicksPerSecond;
}

}  // namespace

// --- Tracker -----------------------------------------------------------------

BattleStatisticsTracker::BattleStatisticsTracker(const Common::BattleTopology& topology,
                                                 const Shared::IDateTimeProvider* clock)
    : mTopology(topology), mClock(clock != nullptr ? *clock : Shared::UtcNowDateTimeProvider::Instance()) {
  // Room for the units of a whole battle, so that the ones spawned late get
  // their tallies without the table growing.
  mUnits.Reserve(UNITS_RESERVED);
}

// The wall-clock stamp taken here is both the reported start time and the lower bound for idle
// time.
void BattleStatisticsTracker::StartBattle() { mStartBattleTime = mClock.Now(); }

// Records are held by pointer, so a returned reference survives growth of the table. A reference
// got for the invalid id lasts only until the next call with an invalid id.
BattlePlayerStats& BattleStatisticsTracker::GetOrCreateHero(EntityId unitId) {
  if (!unitId.IsValid()) {
    mUnkept = std::make_unique<BattlePlayerStats>();
    return *mUnkept;
  }
  std::unique_ptr<BattlePlayerStats>& stats = _heroStats[unitId];
  if (stats == nullptr) stats = std::make_unique<BattlePlayerStats>();
  return *stats;
}

BattleTeamStats& BattleStatisticsTracker::GetOrCreateTeam(Team teamId) {
  std::unique_ptr<BattleTeamStats>& stats = _teamStats[int32_t(teamId)];
  if (stats == nullptr) stats = std::make_unique<BattleTeamStats>();
  return *stats;
}

// Scores by the kind of both units. When hero A kills hero B, A and its team gain a hero frag, B
// and its team a hero death. When a creep kills B, the creep's team still gains a hero frag, but B
// and its team record a creep death. A killed creep adds a creep frag to the killer's side and no
// death to its own team.
void BattleStatisticsTracker::AddKillEvent(const Battle::IUnit* killer, const Battle::IUnit* target) {
  if (killer == nullptr || target == nullptr) return;
  ++Tally(*killer).Kills;
  UnitTally& victim = Tally(*target);
  // Only the last killer is kept: another kill of the same unit id overwrites it.
  victim.KilledBy = killer->Id();
  victim.KilledByDescriptionId = killer->DescriptionId();
  BattlePlayerStats* killerHeroStats = nullptr;
  if (IsHero(*killer)) {
    // Stays null for a killer that is not a hero; the branches below use that to choose between
    // hero and creep counters.
    killerHeroStats = &GetOrCreateHero(killer->Id());
    killerHeroStats->AddKill(target->DescriptionId());
  }
  BattleTeamStats& killerTeam = GetOrCreateTeam(TeamExt::GetTeamId(mTopology, killer->Role()));
  if (IsHero(*target)) {
    killerTeam.Hero.AddFrag();
    BattleTeamStats& targetTeam = GetOrCreateTeam(TeamExt::GetTeamId(mTopology, target->Role()));
    // The killer's record may be the unkept one: take it before the target's.
    if (killerHeroStats != nullptr) killerHeroStats->Hero.AddFrag();
    // This call may replace the unkept record, so from here on the killer's pointer only tells
    // whether the killer was a hero.
    BattlePlayerStats& targetHero = GetOrCreateHero(target->Id());
    if (killerHeroStats != nullptr) {
      targetTeam.Hero.AddDeath();
      targetHero.Hero.AddDeath();
    } else {
      targetTeam.Creep.AddDeath();
      targetHero.Creep.AddDeath();
    }
  } else {
    killerTeam.Creep.AddFrag();
    if (killerHeroStats != nullptr) killerHeroStats->Creep.AddFrag();
  }
}

// An invalid UnitId marks a fresh entry. Description and team are taken when the unit is first
// seen and are not updated if its role changes later.
UnitTally& BattleStatisticsTracker::Tally(const Battle::IUnit& unit) {
  UnitTally& tally = mUnits[unit.Id()];
  if (!tally.UnitId.IsValid()) {
    tally.UnitId = unit.Id();
    tally.DescriptionId = unit.DescriptionId();
    tally.Team = int32_t(TeamExt::GetTeamId(mTopology, unit.Role()));
  }
  return tally;
}

// The amount is a positive size; isDamage gives the direction. A hero hitting an enemy creep for
// 40 adds 40 to the creep's damage taken, the hero's damage dealt, and the creep damage of both
// the hero's record and its team.
void BattleStatisticsTracker::AddChangeHPEvent(const Battle::IUnit* affector, const Battle::IUnit* target,
                                               int32_t amount, bool isDamage) {
  if (target == nullptr || amount <= 0) return;
  if (!isDamage) {
    // Healing counts what a unit gives itself and its side: health given to
    // an enemy is none of its healing.
    if (affector != nullptr && (affector == target || affector->Role().IsSameTeam(target->Role()))) {
      Tally(*affector).Healing += amount;
    }
    return;
  }
  // Counted whatever the source, so damage without an affector or done to oneself shows as taken
  // but never as dealt.
  Tally(*target).DamageTaken += amount;
  if (affector == nullptr || affector == target) return;
  Tally(*affector).DamageDealt += amount;
  // Friendly fire counts for the units, not for the scoreboard.
  if (affector->Role().IsSameTeam(target->Role())) return;
  BattleTeamStats& team = GetOrCreateTeam(TeamExt::GetTeamId(mTopology, affector->Role()));
  const bool againstHero = IsHero(*target);
  (againstHero ? team.Hero : team.Creep).AddDamage(amount);
  if (IsHero(*affector)) {
    BattlePlayerStats& hero = GetOrCreateHero(affector->Id());
    (againstHero ? hero.Hero : hero.Creep).AddDamage(amount);
  }
}

void BattleStatisticsTracker::AddCastEvent(const Battle::IUnit* caster, int32_t abilityId) {
  if (caster == nullptr) return;
  int32_t& casts = Tally(*caster).Casts[abilityId];
  ++casts;
}

// Begins and ends go into separate lists without being paired; CalculateAfkTime matches them at
// the end of the battle.
void BattleStatisticsTracker::TrackBeginAfkEvent(Common::ClientId, IUnitImpl* hero) {
  if (hero == nullptr) return;
  GetOrCreateHero(hero->Id()).BeginAfkTimes.push_back(UnixSeconds(mClock.Now()));
}

void BattleStatisticsTracker::TrackEndAfkEvent(Common::ClientId, IUnitImpl* hero) {
  if (hero == nullptr) return;
  GetOrCreateHero(hero->Id()).EndAfkTimes.push_back(UnixSeconds(mClock.Now()));
}

// Example for a battle from 100 to 200, begins 90, 120, 130 and ends 110, 150. The first interval
// is cut to 100-110 and adds 10, the second adds 30 for 120-150, and the third also ends at 150,
// which is already counted, so the total is 40.
int32_t BattleStatisticsTracker::CalculateAfkTime(const std::vector<int64_t>& beginAfkTimes,
                                                  const std::vector<int64_t>& endAfkTimes, int64_t battleStartTime,
                                                  int64_t battleEndTime) {
  std::vector<int64_t> begins = beginAfkTimes;
  std::vector<int64_t> ends = endAfkTimes;
  std::sort(begins.begin(), begins.end());
  std::sort(ends.begin(), ends.end());
  // An end before the start is raised to the start, which leaves an empty window and a total of 0.
  if (battleEndTime < battleStartTime) battleEndTime = battleStartTime;
  int64_t total = 0;
  // The end of what was counted so far: intervals are walked by their
  // begins, so an overlap only adds its part past this point.
  int64_t counted = battleStartTime;
  for (size_t i = 0; i < begins.size(); ++i) {
    const int64_t begin = begins[i];
    // The search is for a strictly later end, so one stamped in the same second as the begin does
    // not close it. Several begins may share one end.
    auto later = std::upper_bound(ends.begin(), ends.end(), begin);
    int64_t end = battleEndTime;
    if (later != ends.end() && *later != 0) {
      end = *later;
    } else if (i + 1 != begins.size()) {
      // Only the last begin is expected to lack an end. An earlier one is logged, yet still
      // counted up to the battle's end.
      Log::e("Afk time is incorrect i={0} count={1})", int32_t(i), int32_t(begins.size()));
    }
    const int64_t from = std::max(begin, counted);
    const int64_t to = std::min(end, battleEndTime);
    if (to > from) {
      total += to - from;
      counted = to;
    }
  }
  return int32_t(std::min<int64_t>(total, INT32_MAX));
}

std::unique_ptr<Meta::BattleResult> BattleStatisticsTracker::PrepareBattleResult(
    const Protocol::BattleDescription& battleDesc, Common::BattleMode battleMode,
    const Common::IStatisticsSummary& summary, int64_t duration) {
  Meta::BattleResult::TeamResultArray teams;
  for (const Common::SummaryTeamStatisticsInfo* entry : summary.EnumTeamsSummary()) {
    auto team = std::make_unique<Meta::BattleTeamResult>();
    team->SetTeamId(uint8_t(int32_t(entry->TeamId)));
    // A copy, so the result owns its data; a team that scored nothing gets an empty record.
    team->SetExtraData(std::make_unique<BattleTeamStats>(GetOrCreateTeam(entry->TeamId)));
    teams.push_back(std::move(team));
  }
  const int64_t battleStart = UnixSeconds(mStartBattleTime);
  // A negative or endless game time cannot move the end before the start.
  const int64_t battleEnd = battleStart + std::clamp<int64_t>(duration, 0, INT64_MAX / 2) / 1000;
  Meta::BattleResult::PlayerResultArray players;
  const Common::PlayerDataSet* playersData = battleDesc.PlayersData();
  for (const Common::SummaryHeroStatisticsInfo* entry : summary.EnumHeroesSummary()) {
    // A reference into the tracker: the name, account type and idle seconds set below stay in the
    // record and reach the result through the copy.
    BattlePlayerStats& stats = GetOrCreateHero(entry->UnitId);
    const Common::PlayerData* player = playersData != nullptr ? playersData->GetPlayerRoleHeroes(entry->Role) : nullptr;
    if (player == nullptr) continue;
    stats.Name = player->Name();
    stats.AccountType = player->AccountType();
    stats.AfkSeconds = battleMode == Common::BattleMode::SyncPVP
                           ? CalculateAfkTime(stats.BeginAfkTimes, stats.EndAfkTimes, battleStart, battleEnd)
                           : 0;
    auto result = std::make_unique<Meta::BattlePlayerResult>();
    result->SetTeamId(uint8_t(int32_t(TeamExt::GetTeamId(mTopology, entry->Role))));
    result->SetPlayerId(mTopology.FindPlayer(entry->Role).SerializeTo());
    result->SetHeroDescriptionId(entry->HeroDescriptionId);
    result->SetHeroSkinId(entry->SkinId);
    result->SetGroupId(player->GroupId());
    result->SetFinishState(summary.FinishState());
    result->SetExtraData(std::make_unique<BattlePlayerStats>(stats));
    // A hero no longer active gets DefeatLeave even if its team won.
    result->SetResultType(entry->IsActive() ? summary.GetResultForRole(entry->Role)
                                            : Common::PlayerResultType::DefeatLeave);
    players.push_back(std::move(result));
  }
  auto battleResult = std::make_unique<Meta::BattleResult>();
  battleResult->SetBattleId(battleDesc.BattleId());
  battleResult->SetBattleMode(battleMode);
  battleResult->SetWinnerTeamId(summary.WinnerTeam());
  battleResult->SetFinishState(summary.FinishState());
  battleResult->PlayerResults() = std::move(players);
  battleResult->TeamResults() = std::move(teams);
  battleResult->SetStartTime(mStartBattleTime);
  // The duration is passed on as given, in milliseconds, without the clamp used for the idle
  // window.
  battleResult->SetDuration(duration);
  battleResult->SetIsFakeBattle(false);
  return battleResult;
}

// --- Kill statistics -----------------------------------------------------------

IUnitImpl* StatisticsKillingTrigger::TryCorrectAffector(IUnitImpl* affector) {
  if (affector == nullptr || !affector->ClassType().Matches(UnitClassType::Summoned, false)) return affector;
  ITrustedSpawnerController* controller = affector->TrustedSpawnerController();
  if (controller == nullptr) return affector;
  // The root owner only decides whether credit moves; the direct owner receives it. For a summon
  // made by another summon of a hero, that is the summon in between.
  IUnitImpl* root = controller->GetRootSpawnOwner();
  if (root == nullptr || !IsHero(*root)) return affector;
  IUnitImpl* owner = controller->SpawnOwner();
  return owner != nullptr ? owner : affector;
}

void StatisticsKillingTrigger::Tick() {
  IServerWorld& world = World();
  for (Events::KillingEvent* evt : world.EventManager().Events<Events::KillingEvent>()) {
    // This trigger raises fake events itself, so counting them would score a summon's kill twice.
    if (evt->IsFake()) continue;
    IUnitImpl* affector = world.FindUnitImpl(evt->AffectorId());
    if (affector == nullptr) {
      Diagnostics::Assert(false, "Killer is null, Id: {0}", evt->AffectorId().SerializeTo());
      continue;
    }
    IUnitImpl* target = world.FindUnitImpl(evt->TargetId());
    if (target == nullptr) {
      Diagnostics::Assert(false, "Target is null, Id: {0}", evt->TargetId().SerializeTo());
      continue;
    }
    // Compared with the unit that struck, before any credit moves to its owner.
    if (target->Role().IsSameTeam(affector->Role())) continue;
    IUnitImpl* killer = TryCorrectAffector(affector);
    if (killer != affector) {
      CausePtr cause = EventCause::Construct(EventCause::KillEvent, target->P2PSyncInfo().ExistenceCause, world);
      // The real event keeps the summon as its affector; the fake one names the owner as killer.
      world.EventManager().Rise(Events::KillingEvent::ConstructFake(target->Id(), killer->Id(), std::move(cause)));
    }
    world.BattleEvents().AddKillEvent(killer, target);
  }
}

}  // namespace Shared::Battle::Trusted

namespace Shared::Battle::Trusted {

// Without a tracker the tick's events are left uncounted.
void StatisticsDamageTrigger::Tick() {
  IServerWorld& world = World();
  IBattleStatisticsTracker* tracker = world.StatisticsTracker();
  if (tracker == nullptr) return;
  for (Events::ChangeHPEvent* evt : world.EventManager().Events<Events::ChangeHPEvent>()) {
    IUnitImpl* target = world.FindUnitImpl(evt->TargetId());
    if (target == nullptr) continue;
    // A summon's damage is its own; kills alone go to its master.
    IUnitImpl* affector = world.FindUnitImpl(evt->AffectorId());
    // The sign is dropped because the tracker ignores amounts of zero or less: a change of -30 is
    // passed as 30. A missing affector is passed on as null, so the target's damage still counts.
    const int32_t amount = evt->ChangeHP() < 0 ? -evt->ChangeHP() : evt->ChangeHP();
    tracker->AddChangeHPEvent(affector, target, amount, evt->IsDamage());
  }
  for (Events::CastAbilityEvent* evt : world.EventManager().Events<Events::CastAbilityEvent>()) {
    // A caster that can't be found arrives as null, and the tracker skips the cast.
    tracker->AddCastEvent(world.FindUnitImpl(evt->AffectorId()), evt->AbilityId());
  }
}

}  // namespace Shared::Battle::Trusted
