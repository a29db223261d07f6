/*
 * Rolls a list of mission chains for the player's building and moves a chain on as its missions
 * are won. Connecting, starting a mission and adding a chain first go through Renew, which
 * replaces an expired list; completing works on the list as it stands. Start leaves the chain's id
 * in the player's state, and Complete consumes it, which ties one reward to one start. Chains keep
 * only their progress and next mission, so the stage's description is looked up again whenever a
 * chain moves on. The handlers share one rules object, whose only member is the clock.
 */
#include "servers/game/QuestRules.h"

#include <algorithm>

#include "log/Log.h"
#include "meta/missions/DailyMissionDescriptions.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/HeroModels.h"
#include "meta/buildings/ShopDescriptions.h"
#include "net/models/EmptyModels.h"
#include "servers/game/Grants.h"

namespace Servers::Game {

// A namespace of its own: the servers' sources build as one unit.
namespace QuestDetail {

namespace Yal = Shared::CommonData::Yal;
namespace Daily = Shared::ArvMeta::DailyMissions;
using Building = Daily::DailyMissionBuildingClient;
using Chain = Daily::DailyMissionsChainClient;
using StartRequest = Shared::Meta::Common::StartDailyMissionRequest;

constexpr int64_t DAY_SECONDS = 24 * 60 * 60;

// Null both for an unknown description id and for a description of another type; callers treat the
// two alike.
const Yal::DailyMissionsBuildingItemDescription* DescriptionOf(const RuleContext& context, const Building& building) {
  const Shared::CommonData::ItemBaseDescription* d = nullptr;
  if (!context.ItemsDb.Items.TryGetValue(building.DescId, d)) return nullptr;
  return dynamic_cast<const Yal::DailyMissionsBuildingItemDescription*>(d);
}

// The building's stage, or its description's start stage (which the
// building then takes); null without either.
const Yal::DailyMissionsBuildingStageDescription* StageOf(const Yal::DailyMissionsBuildingItemDescription& description,
                                                         Building& building) {
  // The start stage is only remembered while the loop runs on, because the building's own stage
  // may come later in the list and takes precedence.
  const Yal::DailyMissionsBuildingStageDescription* start = nullptr;
  for (const Yal::DailyMissionsBuildingStageDescription* stage : description.TypedStages()) {
    if (stage == nullptr) continue;
    if (stage->Id == building._stageId) return stage;
    if (stage->Id == description.StartStageId()) start = stage;
  }
  if (start != nullptr) building._stageId = start->Id;
  return start;
}

// The cast drops fractions, so a period under one second becomes 0, which NextDailyReset takes as
// a whole day.
int64_t PeriodSeconds(const Yal::DailyMissionsBuildingStageDescription& stage) {
  return int64_t(stage.MissionsChainsListUpdatePeriod().TotalSeconds());
}

// A small generator of our own for the rolls: the same player and day give
// the same list.
struct Roller {
  // A linear congruential generator modulo 2^64, where unsigned overflow is the intended wrap. The
  // low bits of such a generator repeat after short cycles, so the shift drops 33 of them before
  // the remainder is taken. A bound of 0 gives 0 instead of dividing by zero.
  uint64_t mState;
  uint32_t Below(uint32_t bound) {
    mState = mState * 6364136223846793005ULL + 1442695040888963407ULL;
    return bound == 0 ? 0 : uint32_t((mState >> 33) % bound);
  }
};

// The chain's next mission: its mission at the completed count, with the
// settings of a chain never fully completed; none once every one is won.
void SetNextMission(const Yal::DailyMissionsBuildingStageDescription& stage, const Yal::DailyMissionChainDescription& description,
                    Chain& chain) {
  chain._nextMission.reset();
  // The completed count doubles as the index of the next mission: after two wins it is 2, the
  // third entry. Past the end, or where the data has a gap, the chain is left without a next
  // mission, which Start refuses and Complete takes as the chain's end.
  const int32_t done = chain._completedMissionsCount;
  const auto& missions = description.Missions();
  const auto& pool = stage.DailyMissionsPool();
  if (done < 0 || size_t(done) >= missions.size() || missions[size_t(done)] == nullptr || pool.empty()) return;
  const auto& settings = missions[size_t(done)]->ChainFullCompletedNumberSettings();
  const auto* setting = settings.empty() ? nullptr : settings[0].get();
  // The pool is walked in a circle when the chain is longer than it: with 3 pool entries and 4
  // missions done, 4 % 3 picks entry 1.
  const auto* played = pool[size_t(done) % pool.size()].get();
  if (setting == nullptr || played == nullptr) return;
  auto next = std::make_unique<Daily::DailyMissionClient>();
  next->_recommendedPower = setting->Power();
  next->_missionDescId = played->Id;
  next->_missionId = int16_t(done);
  // The drop is rebuilt entry by entry because the mission owns its copy, while the description
  // keeps the original. A setting without a drop leaves an empty list, not null.
  next->_dropItems = std::make_unique<Yal::DropItems>();
  if (const Yal::DropItems* drop = setting->MissionCompleteDrop()) {
    for (const auto& item : drop->Items) {
      if (item != nullptr) next->_dropItems->Items.push_back(std::make_unique<Yal::DropItem>(item->ItemDescId, item->Count));
    }
  }
  chain._nextMission = std::move(next);
}

std::unique_ptr<Chain> MakeChain(const Yal::DailyMissionsBuildingStageDescription& stage,
                                 const Yal::DailyMissionChainDescription& description) {
  auto chain = std::make_unique<Chain>();
  // A fresh id for every chain made, even from the same description, so an id from a replaced list
  // finds nothing in the new one.
  chain->_chainId = Serializer::Guid::NewGuid();
  chain->_chainDescId = description.Id;
  chain->_missionsCount = int32_t(description.Missions().size());
  // A borrowed pointer: the design data must outlive the chain.
  chain->dailyMissionChainDescription = &description;
  SetNextMission(stage, description, *chain);
  return chain;
}

// Up to `count` of the stage's chains, each drawn by its weight from those
// not drawn yet (chains of weight 0 or less are never drawn).
std::vector<const Yal::DailyMissionChainDescription*> Roll(const Yal::DailyMissionsBuildingStageDescription& stage,
                                                           size_t count, Roller& roller,
                                                           const std::vector<int16_t>& leaveOut) {
  std::vector<const Yal::DailyMissionChainDescription*> left;
  for (const auto& chain : stage.Chains()) {
    if (chain == nullptr || chain->RollWeight() <= 0) continue;
    if (std::find(leaveOut.begin(), leaveOut.end(), chain->Id) != leaveOut.end()) continue;
    left.push_back(chain.get());
  }
  std::vector<const Yal::DailyMissionChainDescription*> drawn;
  while (drawn.size() < count && !left.empty()) {
    // The total is taken anew for each draw, as the chain drawn last has left the list. With
    // weights 3, 5 and 2 the total is 10; a roll of 7 passes the first (7 - 3 = 4) and stops at
    // the second, since 4 is below 5. The walk never goes beyond the last chain.
    int64_t total = 0;
    for (const auto* chain : left) total += chain->RollWeight();
    int64_t at = roller.Below(uint32_t(std::min<int64_t>(total, UINT32_MAX)));
    size_t i = 0;
    while (i + 1 < left.size() && at >= left[i]->RollWeight()) at -= left[i++]->RollWeight();
    drawn.push_back(left[i]);
    left.erase(left.begin() + std::ptrdiff_t(i));
  }
  return drawn;
}

const Yal::DailyMissionChainDescription* ChainDescriptionOf(const Yal::DailyMissionsBuildingStageDescription& stage,
                                                           int16_t id) {
  for (const auto& chain : stage.Chains()) {
    if (chain != nullptr && chain->Id == id) return chain.get();
  }
  return nullptr;
}

// The day's list, rolled anew when a day has started since the last roll;
// whether it was.
bool Renew(RuleContext& context, Building& building, int64_t now) {
  const auto* description = DescriptionOf(context, building);
  const auto* stage = description != nullptr ? StageOf(*description, building) : nullptr;
  if (stage == nullptr) return false;
  // The stored date is the end of the current list's day. A building without a date or without a
  // list is rolled at once, whatever the time.
  const int32_t rolled = building._nextDailyMissionsListUpdateDate.value_or(0);
  if (rolled > 0 && now < rolled && building._missionsChains) return false;
  const int64_t next = NextDailyReset(now, description->ResetHour, PeriodSeconds(*stage));
  // Seeded from the player and the coming reset, not from the current time, so the moment at which
  // the player connects does not change the day's draw. Multiplying the id spreads neighbouring
  // players' seeds apart, and the unsigned type lets it wrap.
  Roller roller{uint64_t(context.State.PlayerId) * 0x9E3779B97F4A7C15ULL ^ uint64_t(next)};
  building._missionsChains.emplace();
  // A negative count is raised to 0 first; cast to size_t it would become a huge one and draw
  // every chain.
  for (const auto* chain : Roll(*stage, size_t(std::max(0, stage->ChainsCount())), roller, {})) {
    building._missionsChains->push_back(MakeChain(*stage, *chain));
  }
  building._nextDailyMissionsListUpdateDate = int32_t(next);
  building.NextReplaceDailyMissionsDate = int32_t(next);
  // Cleared first, so that a description without a first re-roll price leaves the building with
  // none, which ForceAddChain answers with a refusal.
  building.ForceAddChainPrice.reset();
  const auto* reroll = description->ForceAddChainDescriptions.get();
  if (reroll != nullptr && !reroll->ReRollTries.empty() && reroll->ReRollTries[0] != nullptr &&
      reroll->ReRollTries[0]->Price != nullptr) {
    Yal::RecordList<Yal::ItemWithCount> price;
    for (const auto& entry : reroll->ReRollTries[0]->Price->Items()) {
      if (entry != nullptr) price.push_back(std::make_unique<Yal::ItemWithCount>(entry->ItemDescId, entry->Count));
    }
    building.ForceAddChainPrice = std::make_unique<Yal::Price>(std::move(price));
  }
  // A start of the old list is over.
  context.State.StartedDailyChain.clear();
  context.Changed(building);
  return true;
}

Chain* ChainOf(Building& building, const Serializer::Guid& id) {
  if (!building._missionsChains) return nullptr;
  for (auto& chain : *building._missionsChains) {
    if (chain != nullptr && chain->_chainId == id) return chain.get();
  }
  return nullptr;
}

class QuestRules {
 public:
  explicit QuestRules(GameClock clock) : mClock(std::move(clock)) {}

  void Connected(RuleContext& context) {
    if (auto* building = context.State.FindFirst<Building>()) Renew(context, *building, mClock());
  }

  std::optional<Meta::RuleReply> Start(RuleContext& context, const Serializer::IDataStruct& model) {
    const auto& request = dynamic_cast<const StartRequest&>(model);
    auto* building = dynamic_cast<Building*>(context.State.Find(request.DailyMissionsBuildingItemId));
    if (building == nullptr) {
      return Meta::RuleReply{nullptr, "the player has no daily missions building " +
                                          std::to_string(request.DailyMissionsBuildingItemId.mId)};
    }
    // Must come before the chain is looked up. It may replace the whole list, which would leave an
    // earlier chain pointer dangling, and it is what turns a request for yesterday's chain into
    // ChainIsOld.
    Renew(context, *building, mClock());
    auto response = std::make_unique<StartRequest::Response>();
    Chain* chain = ChainOf(*building, request.ChainId);
    if (chain == nullptr) {
      response->Result = StartRequest::Response::ResultCode::ChainIsOld;
      return Meta::RuleReply{std::move(response), {}};
    }
    if (chain->_collected || chain->_nextMission == nullptr) {
      return Meta::RuleReply{nullptr, "the chain " + chain->_chainId.ToString() + " has no mission left"};
    }
    if (dynamic_cast<Shared::ArvMeta::Items::HeroItem*>(context.State.Find(request.HeroItemId)) == nullptr) {
      return Meta::RuleReply{nullptr, "the player owns no hero " + std::to_string(request.HeroItemId.mId)};
    }
    // Replaces any earlier start, so at most one mission is open at a time. These are the 16 bytes
    // that PlayerState::Serialize insists on.
    context.State.StartedDailyChain = chain->_chainId.ToByteArray();
    return Meta::RuleReply{std::move(response), {}};
  }

  std::optional<Meta::RuleReply> Complete(RuleContext& context, const Serializer::IDataStruct& model) {
    const auto& request = dynamic_cast<const Daily::CompleteDailyMissionRequest&>(model);
    auto response = std::make_unique<Daily::CompleteDailyMissionRequest::Response>();
    response->DropItems = std::make_unique<Shared::ArvMeta::ItemsDropData>();
    auto* building = context.State.FindFirst<Building>();
    // The start is taken out before anything is judged, so it is used up whether the mission was
    // won, lost or no longer exists. A repeated completion finds no start and gets NotStarted.
    const std::vector<uint8_t> started = std::move(context.State.StartedDailyChain);
    context.State.StartedDailyChain.clear();
    // The length is checked before the id is rebuilt, because an empty vector is the normal sign
    // that nothing was started.
    Chain* chain = building != nullptr && started.size() == 16 ? ChainOf(*building, Serializer::Guid::FromBytes(started))
                                                               : nullptr;
    if (chain == nullptr || chain->_nextMission == nullptr) {
      response->ResultCode = Daily::CompleteDailyMissionResultCode::NotStarted;
      return Meta::RuleReply{std::move(response), {}};
    }
    // A lost mission leaves the chain's count and next mission as they were, so it can be started
    // again. The answer carries the empty drop made above.
    if (!request.Success) return Meta::RuleReply{std::move(response), {}};
    // Given before the chain moves on: the drop belongs to _nextMission, which SetNextMission
    // destroys.
    response->DropItems = GiveDrop(context, chain->_nextMission->DropItems(), "daily chain " + chain->_chainId.ToString());
    ++chain->_completedMissionsCount;
    const auto* description = DescriptionOf(context, *building);
    const auto* stage = description != nullptr ? StageOf(*description, *building) : nullptr;
    const auto* chainDescription = stage != nullptr ? ChainDescriptionOf(*stage, chain->_chainDescId) : nullptr;
    if (chainDescription != nullptr) {
      SetNextMission(*stage, *chainDescription, *chain);
    } else {
      chain->_nextMission.reset();
    }
    // With 3 missions, the third win brings the count to 3 and closes the chain. It also closes
    // early when no next mission could be set, for instance because its description is gone;
    // otherwise it would stay open with nothing to play and never free its slot.
    if (chain->_completedMissionsCount >= chain->_missionsCount || chain->_nextMission == nullptr) {
      chain->_nextMission.reset();
      chain->_collected = true;
    }
    context.Changed(*building);
    return Meta::RuleReply{std::move(response), {}};
  }

  std::optional<Meta::RuleReply> ForceAddChain(RuleContext& context, const Serializer::IDataStruct&) {
    auto* building = context.State.FindFirst<Building>();
    if (building == nullptr) return Meta::RuleReply{nullptr, "the player has no daily missions building"};
    Renew(context, *building, mClock());
    const auto* description = DescriptionOf(context, *building);
    const auto* stage = description != nullptr ? StageOf(*description, *building) : nullptr;
    if (stage == nullptr || building->ForceAddChainPrice == nullptr) {
      return Meta::RuleReply{nullptr, "the daily missions offer no chain to add"};
    }
    // The list is present here: with a stage found, Renew either kept an existing list or made
    // one.
    auto& chains = *building->_missionsChains;
    const auto done = std::find_if(chains.begin(), chains.end(), [](const auto& c) { return c != nullptr && c->_collected; });
    if (done == chains.end()) return Meta::RuleReply{nullptr, "no daily chain is done: there is no slot for another"};
    // Only open chains are left out of the draw. The description of a finished chain, the one
    // being replaced included, may be drawn again.
    std::vector<int16_t> offered;
    for (const auto& chain : chains) {
      if (chain != nullptr && !chain->_collected) offered.push_back(chain->_chainDescId);
    }
    // Seeded with the time, unlike the day's roll, so that chains added at different moments do
    // not all repeat one draw.
    Roller roller{uint64_t(mClock()) * 0x9E3779B97F4A7C15ULL ^ uint64_t(context.State.PlayerId)};
    const auto drawn = Roll(*stage, 1, roller, offered);
    if (drawn.empty()) return Meta::RuleReply{nullptr, "no daily chain is left to add"};
    // Charged after every other refusal, so a player is not billed when there is no slot or no
    // chain left to draw.
    if (std::string lacking = Charge(context, Bill(building->ForceAddChainPrice.get())); !lacking.empty()) {
      return Meta::RuleReply{nullptr, "a new daily chain: " + lacking};
    }
    *done = MakeChain(*stage, *drawn[0]);
    context.Changed(*building);
    return Meta::RuleReply{std::make_unique<Shared::ArvMeta::EmptyResponse>(), {}};
  }

 private:
  GameClock mClock;
};

}  // namespace QuestDetail

int64_t NextDailyReset(int64_t now, int32_t resetHour, int64_t periodSeconds) {
  // Shifting by the reset hour makes days start at multiples of the period. For now = 100000, hour
  // 5 and a day of 86400, the offset is 18000; 82000 / 86400 floors to 0, and the result is 86400
  // + 18000 = 104400. At exactly 104400 the answer is already the following reset, 190800, so the
  // result lies strictly after now. Hours outside 0 to 23 are clamped.
  const int64_t period = periodSeconds > 0 ? periodSeconds : QuestDetail::DAY_SECONDS;
  const int64_t offset = int64_t(std::clamp(resetHour, 0, 23)) * 60 * 60;
  return (FloorDiv(now - offset, period) + 1) * period + offset;
}

void RegisterQuestRules(RuleTable& rules, GameClock clock) {
  // Each handler holds its own shared pointer, so the rules object lives as long as any of them.
  auto quests = std::make_shared<QuestDetail::QuestRules>(std::move(clock));
  rules.OnConnect("daily missions", [quests](RuleContext& context) { quests->Connected(context); });
  rules.OnRequest("DailyMissions.StartDailyMission",
                  [quests](RuleContext& context, const Serializer::IDataStruct& request) { return quests->Start(context, request); });
  rules.OnRequest("DailyMissions.CompleteDailyMission", [quests](RuleContext& context, const Serializer::IDataStruct& request) {
    return quests->Complete(context, request);
  });
  rules.OnRequest("DailyMissions.ForceAddChain", [quests](RuleContext& context, const Serializer::IDataStruct& request) {
    return quests->ForceAddChain(context, request);
  });
}

}  // namespace Servers::Game
