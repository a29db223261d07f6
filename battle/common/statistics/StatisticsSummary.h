/*
 * Separates live records from what is sent. The Info classes hold the counters and a changed flag,
 * the Model classes are plain copies for the serializer, and StatisticsSummary owns the records
 * and converts between the two. StatisticsMessage carries one model and, once collected, strips it
 * into spares for its next use. For a partial update, change the records, build the message, then
 * call ClearChanged; clearing first would lose the changes. StartBattle and the team part of
 * AddKillEvent need SetWorld to have been called.
 */
#pragma once

// The scoreboard of one battle: per hero its kills and deaths, per team its
// hero kills, and once the battle ends the team results. The trusted world
// fills it and sends what changed each tick; the client world applies it.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/Team.h"
#include "battle/common/data/EntityIds.h"
#include "battle/common/messages/MessageBases.h"
#include "battle/common/messages/BattleMessages.h"
#include "core/collections/HashDictionary.h"
#include "serializer/binary/IDataStruct.h"

namespace Shared::Battle {
class IUnit;
class IWorldView;
}  // namespace Shared::Battle

namespace Shared::Battle::Common {

class IMissionConstants;

// A snapshot of one hero record. UnitId finds the record on the receiving side; role, skin and
// description matter there only when the record has to be created.
class SummaryHeroStatisticsModel final : public Serializer::IDataStruct {
 public:
  // role, the four counters, unit id, skin, description.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  PlayerRole role = PlayerRole::InvalidRole;
  EntityId UnitId = EntityId::Invalid;
  int16_t SkinId = 0;
  int16_t DescId = 0;
  uint8_t fragsHero = 0;
  // Signed and 16 bits wide, unlike the other counters, and the same type as in the live record,
  // so copying does not narrow it.
  int16_t fragsCreep = 0;
  uint8_t killedByHero = 0;
  uint8_t killedByCreep = 0;
};

class SummaryTeamStatisticsModel final : public Serializer::IDataStruct {
 public:
  // The team as a signed byte, then the two counters.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  Common::Team TeamId = Common::Team::Unknown;
  uint8_t FragsHero = 0;
  // Sent as zero by SummaryTeamStatisticsInfo and not read back by it, but still part of the
  // stream layout.
  int16_t FragsCreep = 0;
};

class StatisticsModel final : public Serializer::IDataStruct {
 public:
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  // Unset means that no hero record is included; the receiver then leaves its heroes as they are.
  // The same holds for the teams.
  std::optional<std::vector<std::unique_ptr<SummaryHeroStatisticsModel>>> summaryPlayers;
  std::optional<std::vector<std::unique_ptr<SummaryTeamStatisticsModel>>> summaryTeams;
};

class StatisticsSummary;

// What a collected message's model held, emptied and kept for the next
// summary the message carries: the model, its lists (their capacity) and
// their item models.
struct StatisticsModelSpares {
  // Null while the message is carrying the model; Reclaim puts it back.
  std::unique_ptr<StatisticsModel> model;
  // Holds no elements, only a buffer for the next list, whereas `heroes` holds the item models
  // themselves. The team pair works the same way.
  std::vector<std::unique_ptr<SummaryHeroStatisticsModel>> heroList;
  std::vector<std::unique_ptr<SummaryTeamStatisticsModel>> teamList;
  std::vector<std::unique_ptr<SummaryHeroStatisticsModel>> heroes;
  std::vector<std::unique_ptr<SummaryTeamStatisticsModel>> teams;

  void Reclaim(std::unique_ptr<StatisticsModel> used);
};

class StatisticsMessage final : public LogicMessage {
 public:
  StatisticsMessage() = default;
  // Takes the model over.
  static StatisticsMessage* Construct(std::unique_ptr<StatisticsModel> statistics);
  // The summary's changed records (all when full) written into the model a
  // pooled message kept from its last use; null when there is none to send.
  static StatisticsMessage* ConstructSummary(const StatisticsSummary& summary, bool full);
  StatisticsModel* Statistics() const { return mStatistics.get(); }
  bool Serialize(Serializer::IBinarySerializer& saver) override { return saver.Add(mStatistics); }

 protected:
  // The model is moved out, so mStatistics is null afterwards and a pooled message cannot show the
  // statistics of its last use.
  void Collect() override { mSpares.Reclaim(std::move(mStatistics)); }

 private:
  std::unique_ptr<StatisticsModel> mStatistics;
  // Belongs to the message object and outlives a single use of it, so each pooled message builds
  // up its own spares.
  StatisticsModelSpares mSpares;
};

// The changed flag shared by hero and team records. This base lets the summary clear and test both
// kinds through one list.
class StatisticsInfo {
 public:
  virtual ~StatisticsInfo() = default;
  void SetChanged() { mIsChanged = true; }
  bool IsChanged() const { return mIsChanged; }
  void ClearChanged() { mIsChanged = false; }

 private:
  // Starts set so that a new record is sent at least once, even if its counters never leave zero.
  bool mIsChanged = true;
};

// The live score of one hero unit. Identity is const and fixed at construction; counters change
// through setters that raise the flag.
class SummaryHeroStatisticsInfo final : public StatisticsInfo {
 public:
  SummaryHeroStatisticsInfo(PlayerRole role, EntityId unitId, int16_t descId, int16_t skinId)
      : Role(role), UnitId(unitId), SkinId(skinId), HeroDescriptionId(descId) {}

  uint8_t FragsHero() const { return mFragsHero; }
  void SetFragsHero(uint8_t v) { Assign(mFragsHero, v); }
  int16_t FragsCreep() const { return mFragsCreep; }
  void SetFragsCreep(int16_t v) { Assign(mFragsCreep, v); }
  uint8_t KilledByHero() const { return mKilledByHero; }
  void SetKilledByHero(uint8_t v) { Assign(mKilledByHero, v); }
  uint8_t KilledByCreep() const { return mKilledByCreep; }
  void SetKilledByCreep(uint8_t v) { Assign(mKilledByCreep, v); }
  // Added as 32-bit values, since the sum of two byte counters can reach 510.
  int32_t DeathCount() const { return int32_t(mKilledByCreep) + int32_t(mKilledByHero); }
  bool IsActive() const { return mIsActive; }
  // Does not raise the changed flag, unlike the counter setters, because the mark is not part of
  // the protocol model.
  void SetIsActive(bool v) { mIsActive = v; }

  std::unique_ptr<SummaryHeroStatisticsInfo> Clone() const;
  void CopyTo(SummaryHeroStatisticsInfo& to) const;
  bool IsEqual(const SummaryHeroStatisticsInfo& other) const;
  std::unique_ptr<SummaryHeroStatisticsModel> toProtocolModel() const;
  void FillProtocolModel(SummaryHeroStatisticsModel& model) const;
  void fromProtocolModel(const SummaryHeroStatisticsModel& model);

  const PlayerRole Role;
  const EntityId UnitId;
  const int16_t SkinId;
  const int16_t HeroDescriptionId;

 private:
  template <class T>
  void Assign(T& field, T v) {
    // Writing the same value is no change. Without this test, applying a full summary would flag
    // every record it contains.
    if (field == v) return;
    field = v;
    SetChanged();
  }

  bool mIsActive = false;
  uint8_t mFragsHero = 0;
  int16_t mFragsCreep = 0;
  uint8_t mKilledByHero = 0;
  uint8_t mKilledByCreep = 0;
};

class SummaryTeamStatisticsInfo final : public StatisticsInfo {
 public:
  explicit SummaryTeamStatisticsInfo(Common::Team team) : TeamId(team) {}
  uint8_t FragsHero() const { return mFragsHero; }
  void SetFragsHero(uint8_t v) {
    if (mFragsHero == v) return;
    mFragsHero = v;
    SetChanged();
  }
  std::unique_ptr<SummaryTeamStatisticsModel> toProtocolModel() const;
  void FillProtocolModel(SummaryTeamStatisticsModel& model) const;
  // Reads the hero kills only; TeamId was already used by the caller to find this record.
  void fromProtocolModel(const SummaryTeamStatisticsModel& model) { SetFragsHero(model.FragsHero); }

  Common::Team TeamId = Common::Team::Unknown;

 private:
  uint8_t mFragsHero = 0;
};

// The part of the scoreboard open to code that does not need the concrete class. SetWorld,
// FinishBattle and the pooled FillSummary are on StatisticsSummary only.
class IStatisticsSummary {
 public:
  virtual ~IStatisticsSummary() = default;
  virtual void ClearChanged() = 0;
  virtual SummaryHeroStatisticsInfo* ConstructHeroStatictics(PlayerRole role, EntityId id, int16_t descId,
                                                             int16_t skinId) = 0;
  virtual Common::Team WinnerTeam() const = 0;
  virtual PlayerResultType GetResultForTeam(Common::Team teamID) const = 0;
  virtual PlayerResultType GetResultForRole(PlayerRole heroRole) const = 0;
  virtual BattleFinishState FinishState() const = 0;
  // The pointers are not owned by the caller and are valid for as long as the summary lives; the
  // vector itself is a new copy for each call.
  virtual std::vector<SummaryHeroStatisticsInfo*> EnumHeroesSummary() const = 0;
  virtual std::vector<SummaryTeamStatisticsInfo*> EnumTeamsSummary() const = 0;
  virtual std::unique_ptr<StatisticsModel> SerializeSummary(bool full) const = 0;
  virtual void Deserialize(const IMissionConstants* constants, const StatisticsModel* model) = 0;
  virtual void StartBattle() = 0;
  virtual void AddKillEvent(const IUnit* killer, const IUnit* target) = 0;
};

class StatisticsSummary final : public IStatisticsSummary {
 public:
  void ClearChanged() override;
  SummaryHeroStatisticsInfo* ConstructHeroStatictics(PlayerRole role, EntityId id, int16_t descId,
                                                     int16_t skinId) override;
  Common::Team WinnerTeam() const override;
  PlayerResultType GetResultForTeam(Common::Team teamID) const override;
  PlayerResultType GetResultForRole(PlayerRole heroRole) const override;
  BattleFinishState FinishState() const override { return mFinishState; }
  std::vector<SummaryHeroStatisticsInfo*> EnumHeroesSummary() const override;
  std::vector<SummaryTeamStatisticsInfo*> EnumTeamsSummary() const override;
  std::unique_ptr<StatisticsModel> SerializeSummary(bool full) const override;
  void Deserialize(const IMissionConstants* constants, const StatisticsModel* model) override;
  void StartBattle() override;
  void AddKillEvent(const IUnit* killer, const IUnit* target) override;
  // What SerializeSummary builds, written into `model` (emptied by the
  // spares' Reclaim or new) with item models taken from the spares; false,
  // and the model untouched, when no record is to be sent.
  bool FillSummary(bool full, StatisticsModel& model, StatisticsModelSpares& spares) const;

  // The pointer is not owned, so the world has to outlive its use here. Without a world
  // StartBattle does nothing, and AddKillEvent still counts for heroes but not for teams.
  void SetWorld(const IWorldView* world) { mWorld = world; }
  void FinishBattle(std::optional<std::vector<TeamResult>> teamResults, BattleFinishState finishState);
  void SetActiveAtFinishBattle(PlayerRole role);
  SummaryHeroStatisticsInfo* GetSummaryHero(EntityId id) const;
  SummaryTeamStatisticsInfo* GetSummaryTeam(Common::Team team);
  // Stops at the first flagged record, hero or team, and lets ConstructSummary return before it
  // takes a message from the pool.
  bool HasChanged() const;
  const std::optional<std::vector<TeamResult>>& TeamResults() const { return mTeamResults; }

 private:
  // Keyed by the numeric value of the team. The dictionaries own the records.
  Shared::HashDictionary<int32_t, std::unique_ptr<SummaryTeamStatisticsInfo>> mSummaryTeamsStat;
  Shared::HashDictionary<EntityId, std::unique_ptr<SummaryHeroStatisticsInfo>> mSummaryPlayersStat;
  // Non-owning pointers to the records in both dictionaries, one for each, added on creation. A
  // record removed from a dictionary would have to leave this list too, or ClearChanged and
  // HasChanged would follow a dangling pointer.
  std::vector<StatisticsInfo*> mStatInfo;
  const IWorldView* mWorld = nullptr;
  BattleFinishState mFinishState = BattleFinishState::Normal;
  // Unset until FinishBattle supplies results, so a battle still running can be told from one that
  // ended with an empty list.
  std::optional<std::vector<TeamResult>> mTeamResults;
};

}  // namespace Shared::Battle::Common
