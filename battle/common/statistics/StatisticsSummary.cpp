/*
 * Keeps the kill counters as live records and moves them into and out of the serialized models.
 * AddKillEvent raises counters through setters that flag a record as changed; FillSummary and
 * SerializeSummary copy the flagged records into a model, and Deserialize writes a model back into
 * records, creating those that are absent. A model carries totals, not increments, so applying the
 * same one twice gives the same scoreboard. Building a model leaves the flags set, so ClearChanged
 * belongs after the last partial model of a round has been built. Team results stay in the summary
 * and are not part of the model.
 */
#include "battle/common/statistics/StatisticsSummary.h"

#include "battle/common/descriptions/UnitClass.h"
#include "battle/common/entities/IWorld.h"
#include "battle/common/units/IUnit.h"
#include "core/diag/Diagnostics.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Shared::Battle::Common {

using Serializer::IBinarySerializer;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;

// The order of the Add calls is the field order of the stream, so moving one changes the format
// for both ends. It differs from the declaration order of the fields.
bool SummaryHeroStatisticsModel::Serialize(IBinarySerializer& dst) {
  dst.Add(role);
  dst.Add(fragsHero);
  dst.Add(fragsCreep);
  dst.Add(killedByHero);
  dst.Add(killedByCreep);
  IdTypesExtensions::AddId(dst, UnitId);
  dst.Add(SkinId);
  dst.Add(DescId);
  return true;
}

bool SummaryTeamStatisticsModel::Serialize(IBinarySerializer& dst) {
  // A 32-bit team, one signed byte on the wire.
  EnumTypesExtensions::AddEnumNarrowed<int8_t>(dst, TeamId);
  dst.Add(FragsHero);
  dst.Add(FragsCreep);
  return true;
}

bool StatisticsModel::Serialize(IBinarySerializer& dst) {
  // Both calls run before their results are combined; writing them straight into the && would skip
  // the teams whenever the heroes returned false.
  const bool a = dst.Add(summaryPlayers);
  const bool b = dst.Add(summaryTeams);
  return a && b;
}

// The spares of the pooled message are left alone here; they serve ConstructSummary only.
StatisticsMessage* StatisticsMessage::Construct(std::unique_ptr<StatisticsModel> statistics) {
  StatisticsMessage* m = Shared::ObjectPool<StatisticsMessage>::Allocate();
  m->mStatistics = std::move(statistics);
  return m;
}

namespace {
// The items back to the spares, the emptied list kept for its capacity.
template <class Item>
void ReclaimList(std::optional<std::vector<std::unique_ptr<Item>>>& list, std::vector<std::unique_ptr<Item>>& keptList,
                 std::vector<std::unique_ptr<Item>>& items) {
  if (!list) return;
  for (std::unique_ptr<Item>& item : *list) {
    // Null entries are dropped, so the spare items can be handed out without a check.
    if (item != nullptr) items.push_back(std::move(item));
  }
  // The loop left moved-from null pointers behind. Clearing removes them but keeps the capacity,
  // which is the part worth saving.
  list->clear();
  // Only the larger buffer survives: with room for 10 in the list and 16 in the kept one, the kept
  // one stays and the other is freed.
  if (list->capacity() > keptList.capacity()) keptList = std::move(*list);
  // An unset list is how a model says it has no records of that kind, and FillSummary's result
  // relies on it, so an empty but set list must not remain.
  list.reset();
}

// Takes from the back, so no other spare moves. A reused item still holds the values of its last
// use, which is why FillProtocolModel has to write all fields of the model.
template <class Item>
std::unique_ptr<Item> TakeItem(std::vector<std::unique_ptr<Item>>& items) {
  if (items.empty()) return std::make_unique<Item>();
  std::unique_ptr<Item> item = std::move(items.back());
  items.pop_back();
  return item;
}

// The changed records (all when full) as the model's list; the list stays
// empty (unset) when none is to be sent.
template <class Records, class Item>
void FillList(const Records& records, bool full, std::optional<std::vector<std::unique_ptr<Item>>>& list,
              std::vector<std::unique_ptr<Item>>& keptList, std::vector<std::unique_ptr<Item>>& items) {
  for (const auto& [id, info] : records) {
    if (!full && !info->IsChanged()) continue;
    // The list is created at the first record to be sent, which keeps it unset when there is none.
    // Moving keptList in passes on its capacity and leaves it empty until the next Reclaim.
    if (!list) list.emplace(std::move(keptList));
    std::unique_ptr<Item> item = TakeItem(items);
    info->FillProtocolModel(*item);
    list->push_back(std::move(item));
  }
}
}  // namespace

// A null model returns early and leaves the spares as they were. ConstructSummary counts on this
// when it releases a message that never received its statistics.
void StatisticsModelSpares::Reclaim(std::unique_ptr<StatisticsModel> used) {
  if (used == nullptr) return;
  ReclaimList(used->summaryPlayers, heroList, heroes);
  ReclaimList(used->summaryTeams, teamList, teams);
  // Stored only after both lists have been emptied, so the spare model is ready for FillList,
  // which appends to a list that is already set.
  model = std::move(used);
}

// On success the caller gets a message that owns its model; the changed flags of the summary are
// not touched, so the same changes can go into several messages.
StatisticsMessage* StatisticsMessage::ConstructSummary(const StatisticsSummary& summary, bool full) {
  // Every hero and team record is among the changed-flags HasChanged reads.
  if (!full && !summary.HasChanged()) return nullptr;
  StatisticsMessage* m = Shared::ObjectPool<StatisticsMessage>::Allocate();
  std::unique_ptr<StatisticsModel> model =
      m->mSpares.model != nullptr ? std::move(m->mSpares.model) : std::make_unique<StatisticsModel>();
  if (!summary.FillSummary(full, *model, m->mSpares)) {
    // Reached for a full summary that has no records at all. The unused model goes back to the
    // spares before the release, so it is kept for the next use instead of being destroyed.
    m->mSpares.model = std::move(model);
    m->Release();
    return nullptr;
  }
  m->mStatistics = std::move(model);
  return m;
}

// The copy has a changed flag of its own, which starts out set whatever the flag of the source is.
std::unique_ptr<SummaryHeroStatisticsInfo> SummaryHeroStatisticsInfo::Clone() const {
  auto copy = std::make_unique<SummaryHeroStatisticsInfo>(Role, UnitId, HeroDescriptionId, SkinId);
  CopyTo(*copy);
  return copy;
}

// Copies the counters and the active mark but not role, ids or skin, which are const. Going
// through the setters flags the target only if a counter really differs.
void SummaryHeroStatisticsInfo::CopyTo(SummaryHeroStatisticsInfo& to) const {
  to.SetFragsHero(mFragsHero);
  to.SetFragsCreep(mFragsCreep);
  to.SetKilledByHero(mKilledByHero);
  to.SetKilledByCreep(mKilledByCreep);
  to.mIsActive = mIsActive;
}

// Compares counters and the active mark only; two records of different heroes with the same score
// are equal.
bool SummaryHeroStatisticsInfo::IsEqual(const SummaryHeroStatisticsInfo& other) const {
  return mFragsHero == other.mFragsHero && mFragsCreep == other.mFragsCreep && mKilledByHero == other.mKilledByHero &&
         mKilledByCreep == other.mKilledByCreep && mIsActive == other.mIsActive;
}

std::unique_ptr<SummaryHeroStatisticsModel> SummaryHeroStatisticsInfo::toProtocolModel() const {
  auto model = std::make_unique<SummaryHeroStatisticsModel>();
  FillProtocolModel(*model);
  return model;
}

void SummaryHeroStatisticsInfo::FillProtocolModel(SummaryHeroStatisticsModel& model) const {
  model.role = Role;
  model.UnitId = UnitId;
  model.SkinId = SkinId;
  model.DescId = HeroDescriptionId;
  model.fragsHero = mFragsHero;
  model.fragsCreep = mFragsCreep;
  model.killedByHero = mKilledByHero;
  model.killedByCreep = mKilledByCreep;
}

// Takes the counters only. Identity fields are fixed when the record is constructed, and the
// active mark has no place in the model.
void SummaryHeroStatisticsInfo::fromProtocolModel(const SummaryHeroStatisticsModel& model) {
  SetFragsHero(model.fragsHero);
  SetFragsCreep(model.fragsCreep);
  SetKilledByHero(model.killedByHero);
  SetKilledByCreep(model.killedByCreep);
}

std::unique_ptr<SummaryTeamStatisticsModel> SummaryTeamStatisticsInfo::toProtocolModel() const {
  auto model = std::make_unique<SummaryTeamStatisticsModel>();
  FillProtocolModel(*model);
  return model;
}

void SummaryTeamStatisticsInfo::FillProtocolModel(SummaryTeamStatisticsModel& model) const {
  model.TeamId = TeamId;
  model.FragsHero = mFragsHero;
  // The team record has no creep counter. The zero still has to be written, because a reused model
  // could hold another value.
  model.FragsCreep = 0;
}

void StatisticsSummary::ClearChanged() {
  for (StatisticsInfo* info : mStatInfo) info->ClearChanged();
}

bool StatisticsSummary::HasChanged() const {
  for (const StatisticsInfo* info : mStatInfo) {
    if (info->IsChanged()) return true;
  }
  return false;
}

// Safe to call again for a known hero: the existing record is returned with its counters, and the
// role, description and skin passed in are ignored. An invalid role or id gives null.
SummaryHeroStatisticsInfo* StatisticsSummary::ConstructHeroStatictics(PlayerRole role, EntityId id, int16_t descId,
                                                                      int16_t skinId) {
  if (!role.IsValid() || !id.IsValid()) {
    DBG::Diagnostics::Assert(false, "Trying to get statistics for role: {0}, id: {1}, descId: {2}, skin: {3}",
                             role.ToString(), id.mId, descId, skinId);
    return nullptr;
  }
  if (auto* found = mSummaryPlayersStat.TryGet(id)) return found->get();
  auto entry = std::make_unique<SummaryHeroStatisticsInfo>(role, id, descId, skinId);
  SummaryHeroStatisticsInfo* raw = entry.get();
  mSummaryPlayersStat.Set(id, std::move(entry));
  // The raw pointer stays valid because the dictionary owns the record through a unique_ptr and
  // the summary does not remove records. A new record starts flagged, so it goes out in the next
  // partial summary even with zero counters.
  mStatInfo.push_back(raw);
  return raw;
}

// Looks up without creating, unlike GetSummaryTeam, since a hero record needs a role, description
// and skin that are not known here. An unknown id gives null.
SummaryHeroStatisticsInfo* StatisticsSummary::GetSummaryHero(EntityId id) const {
  if (!id.IsValid()) {
    DBG::Diagnostics::Assert(false, "Trying to get statistics for id: {0}", id.mId);
    return nullptr;
  }
  const auto* found = mSummaryPlayersStat.TryGet(id);
  return found != nullptr ? found->get() : nullptr;
}

// Creates the record on first use, so the result is never null and a mere query can add a flagged
// team with zero kills.
SummaryTeamStatisticsInfo* StatisticsSummary::GetSummaryTeam(Common::Team team) {
  if (auto* found = mSummaryTeamsStat.TryGet(int32_t(team))) return found->get();
  auto entry = std::make_unique<SummaryTeamStatisticsInfo>(team);
  SummaryTeamStatisticsInfo* raw = entry.get();
  mSummaryTeamsStat.Set(int32_t(team), std::move(entry));
  mStatInfo.push_back(raw);
  return raw;
}

// The first team marked as winner is returned; Unknown covers both a battle without results and
// one without a winner.
Common::Team StatisticsSummary::WinnerTeam() const {
  if (!mTeamResults) return Common::Team::Unknown;
  for (const TeamResult& r : *mTeamResults) {
    if (r.Result == PlayerResultType::Win) return r.TeamID;
  }
  return Common::Team::Unknown;
}

PlayerResultType StatisticsSummary::GetResultForTeam(Common::Team teamID) const {
  if (!mTeamResults) return PlayerResultType::Unknown;
  PlayerResultType result = PlayerResultType::Unknown;
  for (const TeamResult& r : *mTeamResults) {
    // No early exit: if a team is listed twice, the last entry decides.
    if (r.TeamID == teamID) result = r.Result;
  }
  return result;
}

// Asks the team results in order and takes the first that has a personal result for the role. It
// does not fall back to the result of the team.
PlayerResultType StatisticsSummary::GetResultForRole(PlayerRole heroRole) const {
  if (!mTeamResults) return PlayerResultType::Unknown;
  for (const TeamResult& r : *mTeamResults) {
    if (const auto personal = r.GetResultForRole(heroRole)) return *personal;
  }
  return PlayerResultType::Unknown;
}

std::vector<SummaryHeroStatisticsInfo*> StatisticsSummary::EnumHeroesSummary() const {
  std::vector<SummaryHeroStatisticsInfo*> list;
  for (const auto& [id, info] : mSummaryPlayersStat) list.push_back(info.get());
  return list;
}

std::vector<SummaryTeamStatisticsInfo*> StatisticsSummary::EnumTeamsSummary() const {
  std::vector<SummaryTeamStatisticsInfo*> list;
  for (const auto& [id, info] : mSummaryTeamsStat) list.push_back(info.get());
  return list;
}

// Allocates a new model and items on each call, while FillSummary reuses spares. Both pick the
// same records; null here corresponds to false there.
std::unique_ptr<StatisticsModel> StatisticsSummary::SerializeSummary(bool full) const {
  std::vector<std::unique_ptr<SummaryHeroStatisticsModel>> heroes;
  for (const auto& [id, info] : mSummaryPlayersStat) {
    if (full || info->IsChanged()) heroes.push_back(info->toProtocolModel());
  }
  std::vector<std::unique_ptr<SummaryTeamStatisticsModel>> teams;
  for (const auto& [id, info] : mSummaryTeamsStat) {
    if (full || info->IsChanged()) teams.push_back(info->toProtocolModel());
  }
  if (heroes.empty() && teams.empty()) return nullptr;
  auto model = std::make_unique<StatisticsModel>();
  // Set only when not empty, so an absent list and not an empty one stands for no changes.
  if (!heroes.empty()) model->summaryPlayers = std::move(heroes);
  if (!teams.empty()) model->summaryTeams = std::move(teams);
  return model;
}

bool StatisticsSummary::FillSummary(bool full, StatisticsModel& model, StatisticsModelSpares& spares) const {
  FillList(mSummaryPlayersStat, full, model.summaryPlayers, spares.heroList, spares.heroes);
  FillList(mSummaryTeamsStat, full, model.summaryTeams, spares.teamList, spares.teams);
  return model.summaryPlayers.has_value() || model.summaryTeams.has_value();
}

void StatisticsSummary::Deserialize(const IMissionConstants*, const StatisticsModel* model) {
  if (model == nullptr) return;
  if (model->summaryPlayers) {
    for (const auto& hero : *model->summaryPlayers) {
      if (hero == nullptr) continue;
      SummaryHeroStatisticsInfo* entry = nullptr;
      // An invalid id skips the lookup and goes on to ConstructHeroStatictics, which reports it
      // and returns null, so that the hero is passed over and the rest still applied.
      if (hero->UnitId.IsValid()) {
        if (auto* found = mSummaryPlayersStat.TryGet(hero->UnitId)) entry = found->get();
      }
      if (entry == nullptr) entry = ConstructHeroStatictics(hero->role, hero->UnitId, hero->DescId, hero->SkinId);
      if (entry != nullptr) entry->fromProtocolModel(*hero);
    }
  }
  if (model->summaryTeams) {
    for (const auto& team : *model->summaryTeams) {
      if (team != nullptr) GetSummaryTeam(team->TeamId)->fromProtocolModel(*team);
    }
  }
}

// Creates the team records up front, so a team without a kill shows up in the enumerations too.
// Roles of one team share a record: four roles in two teams give two records.
void StatisticsSummary::StartBattle() {
  if (mWorld == nullptr || mWorld->Topology() == nullptr) return;
  const BattleTopology& topology = *mWorld->Topology();
  RoleEnumerable* roles = topology.AllRoles();
  for (int32_t i = 0; i < roles->Count(); ++i) GetSummaryTeam(TeamExt::GetTeamId(topology, (*roles)[i]));
  // The role list is reference counted and has to be released here, after its last use in the
  // loop.
  roles->Release();
}

// One kill can touch three records. Hero kills hero: killer's FragsHero, target's KilledByHero and
// the killer's team each rise by one. Hero kills another unit: only the killer's FragsCreep rises.
// Another unit kills a hero: target's KilledByCreep and the killer's team rise. Heroes without a
// record are skipped, so they must be constructed beforehand.
void StatisticsSummary::AddKillEvent(const IUnit* killer, const IUnit* target) {
  if (killer == nullptr || target == nullptr) return;
  const bool killerIsHero = killer->ClassType().Matches(UnitClassType::Hero, false);
  const bool targetIsHero = target->ClassType().Matches(UnitClassType::Hero, false);
  if (killerIsHero) {
    if (SummaryHeroStatisticsInfo* entry = GetSummaryHero(killer->Id())) {
      if (targetIsHero) {
        entry->SetFragsHero(uint8_t(entry->FragsHero() + 1));
      } else {
        entry->SetFragsCreep(int16_t(uint16_t(entry->FragsCreep()) + 1u));
      }
    }
  }
  if (!targetIsHero) return;
  if (SummaryHeroStatisticsInfo* entry = GetSummaryHero(target->Id())) {
    if (killerIsHero) {
      entry->SetKilledByHero(uint8_t(entry->KilledByHero() + 1));
    } else {
      entry->SetKilledByCreep(uint8_t(entry->KilledByCreep() + 1));
    }
  }
  if (mWorld != nullptr && mWorld->Topology() != nullptr) {
    // The point goes to the team of the killer's role, whether or not the killer is a hero.
    SummaryTeamStatisticsInfo* team = GetSummaryTeam(TeamExt::GetTeamId(*mWorld->Topology(), killer->Role()));
    team->SetFragsHero(uint8_t(team->FragsHero() + 1));
  }
}

// Replaces earlier results as a whole; passing no results makes the result queries answer Unknown.
// No record is flagged as changed.
void StatisticsSummary::FinishBattle(std::optional<std::vector<TeamResult>> teamResults, BattleFinishState finishState) {
  mTeamResults = std::move(teamResults);
  mFinishState = finishState;
}

void StatisticsSummary::SetActiveAtFinishBattle(PlayerRole role) {
  for (auto& [id, info] : mSummaryPlayersStat) {
    // Goes through all records because they are keyed by unit id and not by role; several units
    // with the same role are all marked.
    if (info->Role == role) info->SetIsActive(true);
  }
}

}  // namespace Shared::Battle::Common
