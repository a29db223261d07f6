#pragma once

// What the battle host counts of a battle besides the world's summary, and
// the result it reports once the battle is over: kills and deaths per hero
// and per team (a summon's kill credited to the hero who summoned it), the
// heroes' idle intervals, the battle's wall-clock start.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "battle/common/descriptions/BattleStats.h"
#include "battle/common/statistics/StatisticsSummary.h"
#include "battle/trusted/scripts/Trigger.h"
#include "core/collections/HashDictionary.h"
#include "core/time/DateTimeProviders.h"
#include "battle/common/protocol/BattleDescription.h"
#include "battle/common/protocol/BattleResults.h"

namespace Shared::Battle::Trusted {

// Casts by ability id, in the order first cast. A unit's first few
// abilities are counted in place, so that a unit spawned mid-battle starts
// casting without the heap; more go to a list of their own.
class CastCounts {
 public:
  using Entry = std::pair<int32_t, int32_t>;

  // The count of `abilityId`, 0 when first asked.
  int32_t& operator[](int32_t abilityId) {
    Entry* first = mSpilled.empty() ? mInline.data() : mSpilled.data();
    for (int32_t i = 0; i < mCount; ++i) {
      if (first[i].first == abilityId) return first[i].second;
    }
    if (mSpilled.empty() && mCount < int32_t(INLINE)) {
      mInline[size_t(mCount)] = Entry(abilityId, 0);
      return mInline[size_t(mCount++)].second;
    }
    if (mSpilled.empty()) mSpilled.assign(mInline.begin(), mInline.end());
    mSpilled.emplace_back(abilityId, 0);
    ++mCount;
    return mSpilled.back().second;
  }
  const Entry* begin() const { return mSpilled.empty() ? mInline.data() : mSpilled.data(); }
  const Entry* end() const { return begin() + mCount; }
  int32_t Count() const { return mCount; }

 private:
  static constexpr size_t INLINE = 8;
  std::array<Entry, INLINE> mInline{};
  std::vector<Entry> mSpilled;
  int32_t mCount = 0;
};

// What one unit did in the battle, counted as it runs.
struct UnitTally {
  EntityId UnitId = EntityId::Invalid;
  int16_t DescriptionId = 0;
  int32_t Team = 0;
  int64_t DamageDealt = 0;
  int64_t DamageTaken = 0;
  // Health given to itself and units of its side (not to enemies).
  int64_t Healing = 0;
  int32_t Kills = 0;
  // Casts by ability id, in the order first cast.
  CastCounts Casts;
  // The unit that dealt the killing blow (a summon's master), when killed.
  EntityId KilledBy = EntityId::Invalid;
  int16_t KilledByDescriptionId = 0;
};

class BattleStatisticsTracker final : public IBattleStatisticsTracker {
 public:
  // The clock gives the battle's start and the idle stamps; the system's
  // UTC clock without one. Both outlive the tracker.
  explicit BattleStatisticsTracker(const Common::BattleTopology& topology,
                                   const Shared::IDateTimeProvider* clock = nullptr);

  void StartBattle() override;
  void AddKillEvent(const Battle::IUnit* killer, const Battle::IUnit* target) override;
  void TrackBeginAfkEvent(Common::ClientId client, IUnitImpl* hero) override;
  void TrackEndAfkEvent(Common::ClientId client, IUnitImpl* hero) override;
  // Damage goes to the tallies of both units, to the hero records (against
  // heroes or against creeps, by the target) and to the affector's team.
  void AddChangeHPEvent(const Battle::IUnit* affector, const Battle::IUnit* target, int32_t amount,
                        bool isDamage) override;
  void AddCastEvent(const Battle::IUnit* caster, int32_t abilityId) override;

  // Every unit that dealt, took, healed, cast or died, in the order first
  // seen.
  const Shared::HashDictionary<EntityId, UnitTally>& UnitTallies() const { return mUnits; }

  // The result of the finished battle: one team entry per team of the
  // summary, one player entry per summary hero with player data, in the
  // summary's orders. `duration` is the battle's game time in milliseconds.
  std::unique_ptr<Meta::BattleResult> PrepareBattleResult(const Protocol::BattleDescription& battleDesc,
                                                          Common::BattleMode battleMode,
                                                          const Common::IStatisticsSummary& summary,
                                                          int64_t duration);

  // The idle seconds of one hero within [battleStart, battleEnd] (Unix
  // seconds): each begin runs to the first later end, or to the battle's
  // end; overlapping intervals count once, so the total lies between 0 and
  // the battle's length whatever the wall clock did.
  static int32_t CalculateAfkTime(const std::vector<int64_t>& beginAfkTimes, const std::vector<int64_t>& endAfkTimes,
                                  int64_t battleStartTime, int64_t battleEndTime);

  // The records, made on first use; the invalid id gets a record that is
  // not kept (the next such call replaces it).
  Common::BattlePlayerStats& GetOrCreateHero(EntityId unitId);
  Common::BattleTeamStats& GetOrCreateTeam(Common::Team teamId);
  const Shared::DateTime& StartBattleTime() const { return mStartBattleTime; }

 private:
  Shared::HashDictionary<EntityId, std::unique_ptr<Common::BattlePlayerStats>> _heroStats;
  Shared::HashDictionary<int32_t, std::unique_ptr<Common::BattleTeamStats>> _teamStats;
  const Common::BattleTopology& mTopology;
  const Shared::IDateTimeProvider& mClock;
  Shared::DateTime mStartBattleTime;
  std::unique_ptr<Common::BattlePlayerStats> mUnkept;
  static constexpr int32_t UNITS_RESERVED = 256;
  Shared::HashDictionary<EntityId, UnitTally> mUnits;

  UnitTally& Tally(const Battle::IUnit& unit);
};

// The tracker of replay playback: it records nothing.
class StatisticsTrackerStub final : public IBattleStatisticsTracker {
 public:
  void StartBattle() override {}
  void AddKillEvent(const Battle::IUnit*, const Battle::IUnit*) override {}
  void TrackBeginAfkEvent(Common::ClientId, IUnitImpl*) override {}
  void TrackEndAfkEvent(Common::ClientId, IUnitImpl*) override {}
  void AddChangeHPEvent(const Battle::IUnit*, const Battle::IUnit*, int32_t, bool) override {}
  void AddCastEvent(const Battle::IUnit*, int32_t) override {}
};

// Turns the tick's killing events into kill statistics; kills within a team
// are not counted, and a summon's kill goes to the hero who summoned it,
// with a fake killing event that listeners read next tick.
class StatisticsKillingTrigger final : public Trigger {
 public:
  explicit StatisticsKillingTrigger(ITrustedWorldController& world) : Trigger(world) {}
  bool Start() override { return true; }
  void Tick() override;

  // The summon's direct spawn owner when the summon's root owner is a hero,
  // else the affector itself.
  static IUnitImpl* TryCorrectAffector(IUnitImpl* affector);
};

// Hands the tick's health changes and casts to the statistics tracker.
class StatisticsDamageTrigger final : public Trigger {
 public:
  explicit StatisticsDamageTrigger(ITrustedWorldController& world) : Trigger(world) {}
  bool Start() override { return true; }
  void Tick() override;
};

// Records of battle statistic events; nothing in the battle makes them and
// they have no wire form.
namespace Statistics {

class IStatisticEvent {
 public:
  virtual ~IStatisticEvent() = default;
  virtual int32_t EventType() const = 0;
};

class StatisticEvent : public IStatisticEvent {
 public:
  explicit StatisticEvent(Shared::Time time) : mTime(time) {}
  StatisticEvent(EntityId ownerId, PlayerRole ownerRole, Common::UnitClassValue ownerUnitClass, Shared::Time time)
      : mOwnerId(ownerId), mOwnerRole(ownerRole), mOwnerUnitClass(ownerUnitClass), mTime(time) {}
  EntityId OwnerId() const { return mOwnerId; }
  PlayerRole OwnerRole() const { return mOwnerRole; }
  Common::UnitClassValue OwnerUnitClass() const { return mOwnerUnitClass; }
  Shared::Time Time() const { return mTime; }
  virtual void Process(IServerWorld& world) = 0;

 protected:
  EntityId mOwnerId = EntityId::Invalid;
  PlayerRole mOwnerRole = PlayerRole::InvalidRole;
  Common::UnitClassValue mOwnerUnitClass = Common::UnitClassValue::Unknown;
  Shared::Time mTime;
};

class UnitsInteractionEvent : public StatisticEvent {
 public:
  UnitsInteractionEvent(EntityId ownerId, PlayerRole ownerRole, Common::UnitClassValue ownerUnitClass,
                        EntityId targetId, PlayerRole targetRole, Common::UnitClassValue targetUnitClass,
                        Shared::Time time)
      : StatisticEvent(ownerId, ownerRole, ownerUnitClass, time),
        mTargetId(targetId),
        mTargetRole(targetRole),
        mTargetUnitClass(targetUnitClass) {}
  EntityId TargetId() const { return mTargetId; }
  PlayerRole TargetRole() const { return mTargetRole; }
  Common::UnitClassValue TargetUnitClass() const { return mTargetUnitClass; }
  void Process(IServerWorld&) override {}

 protected:
  EntityId mTargetId;
  PlayerRole mTargetRole;
  Common::UnitClassValue mTargetUnitClass;
};

class ChangeHPEvent final : public UnitsInteractionEvent {
 public:
  ChangeHPEvent(EntityId ownerId, PlayerRole ownerRole, Common::UnitClassValue ownerUnitClass, EntityId targetId,
                PlayerRole targetRole, Common::UnitClassValue targetUnitClass, Shared::Time time, int32_t changeHP)
      : UnitsInteractionEvent(ownerId, ownerRole, ownerUnitClass, targetId, targetRole, targetUnitClass, time),
        ChangeHP(changeHP) {}
  int32_t EventType() const override { return 1; }
  bool isDamage() const { return ChangeHP < 0; }

  int32_t ChangeHP;
};

}  // namespace Statistics

}  // namespace Shared::Battle::Trusted
