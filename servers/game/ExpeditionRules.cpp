/*
 * Answers the three expedition requests (start, complete, collect a bar reward) and renews the
 * player's buildings on connecting. Each handler calls Renew before it looks at missions or
 * rewards, so that its checks see the round the clock is in. A start leaves its point, hero and
 * round in the player's state; the completion takes them out again, marks quests, counts stars
 * from those marks and hands out drops through GiveDrop. The rules object keeps only the clock: a
 * round's progress lies in the building. Entries of the building and of its data are matched by
 * index.
 */
#include "servers/game/ExpeditionRules.h"

#include <algorithm>
#include <cmath>

#include "meta/items/HeroDescriptions.h"
#include "meta/models/AggregatorModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/QuestModels.h"
#include "net/models/EmptyModels.h"
#include "servers/game/Grants.h"
#include "servers/game/PlayerRequirements.h"
#include "servers/game/SeasonRules.h"

namespace Servers::Game {

// A namespace of its own: the servers' sources build as one unit.
namespace ExpeditionDetail {

namespace Yal = Shared::CommonData::Yal;
namespace Common = Shared::Meta::Common;
using Building = Common::AggregatorMissionsBuildingClientItem;
using Data = Yal::AggregatorMissionsBuildingDataDescription;
using Shared::ArvMeta::Items::HeroItem;
using Reply = std::optional<Meta::RuleReply>;

constexpr int64_t DAY_SECONDS = 24 * 60 * 60;

// A refusal carries no answer object, only its reason. Outcomes told by a result code, such as
// NotStarted, go out as ordinary replies instead.
Reply Refuse(std::string text) { return Meta::RuleReply{nullptr, std::move(text)}; }

// Null when the id is unknown, names an item of another kind or has no data. Connected passes such
// a building over, Start and CollectBarReward refuse, and Complete answers NotStarted.
const Data* DataOf(const RuleContext& context, const Building& building) {
  const Shared::CommonData::ItemBaseDescription* d = nullptr;
  if (!context.ItemsDb.Items.TryGetValue(building.DescId, d)) return nullptr;
  const auto* description = dynamic_cast<const Yal::AggregatorMissionsBuildingItemDescription*>(d);
  return description != nullptr ? description->Data : nullptr;
}

// The rolls of one player and round: the same player and round give the
// same missions.
struct Roller {
  // The whole state of the sequence. Each draw moves it on, so adding, dropping or reordering
  // draws in Renew changes all the draws that follow in that round.
  uint64_t mState;
  uint32_t Below(uint32_t bound) {
    // Unsigned arithmetic wraps at 64 bits, which the generator relies on. The step comes before
    // the look at the bound, so an empty pool uses up a draw too.
    mState = mState * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of a generator of this form repeat after few steps, so the draw is made from
    // the upper 31 bits.
    return bound == 0 ? 0 : uint32_t((mState >> 33) % bound);
  }
};

// The pool entry drawn by weight among those the player may be given; -1 for none.
int32_t RollMission(const RuleContext& context, const Yal::AggregatorMissionsMapPointDescription& point, Roller& roller) {
  int64_t total = 0;
  std::vector<int32_t> open;
  for (size_t i = 0; i < point.MissionPool.size(); ++i) {
    const auto* mission = point.MissionPool[i].get();
    // Leaving out weights of 0 or less means every open entry owns at least one value of the draw.
    if (mission == nullptr || mission->Weight <= 0 || !Unmet(context, mission->RollRequirements, nullptr).empty()) continue;
    open.push_back(int32_t(i));
    total += mission->Weight;
  }
  if (open.empty()) return -1;
  // Weights 3, 0 and 5 leave entries 0 and 2 open with a total of 8. A draw of 4 is not below 3,
  // becomes 1, and 1 is below 5: entry 2.
  int64_t at = roller.Below(uint32_t(std::min<int64_t>(total, UINT32_MAX)));
  for (int32_t i : open) {
    const int32_t weight = point.MissionPool[size_t(i)]->Weight;
    if (at < weight) return i;
    at -= weight;
  }
  // The draw is below the sum of the weights, so the loop has answered by now; the last entry is
  // only a fallback.
  return open.back();
}

// The client part stores just an index into the pool, -1 for no mission. An index the pool does
// not reach gives null, and the pointer stays owned by the description.
const Yal::AggregatorMissionsMissionDescription* MissionOf(const Yal::AggregatorMissionsMapPointDescription& point,
                                                          const Common::AggregatorMissionsMapPointClient& client) {
  if (client.MissionIndex < 0 || size_t(client.MissionIndex) >= point.MissionPool.size()) return nullptr;
  return point.MissionPool[size_t(client.MissionIndex)].get();
}

// The slot counts in step with the mission's QuestSlots, as Renew adds one quest per slot. A slot
// with an empty pool was given index 0, which fails the size check here, so its quest can never be
// met.
const Yal::MissionQuest* QuestOf(const Yal::AggregatorMissionsMissionDescription& mission, size_t slot,
                                 const Common::AggregatorMissionsQuestClient& quest) {
  if (slot >= mission.QuestSlots.size() || mission.QuestSlots[slot] == nullptr) return nullptr;
  const auto& pool = mission.QuestSlots[slot]->QuestsPool;
  if (quest.Index < 0 || size_t(quest.Index) >= pool.size()) return nullptr;
  return pool[size_t(quest.Index)].get();
}

// Stars are not stored anywhere: they are the completed quests of the point, so marking a quest is
// what earns one.
int32_t StarsOf(const Common::AggregatorMissionsMapPointClient& point) {
  int32_t stars = 0;
  for (const auto& quest : point.MissionQuests) stars += quest != nullptr && quest->Completed ? 1 : 0;
  return stars;
}

int32_t TotalStars(const Building& building) {
  int32_t stars = 0;
  for (const auto& point : building.MapPoints) stars += point != nullptr ? StarsOf(*point) : 0;
  return stars;
}

// The grade is used directly as an index into Grades. A grade or point the table does not cover,
// or a coefficient that is not finite, leaves the power unscaled at 1.
float PowerCoefficient(const Data& data, const Building& building, size_t point) {
  const int32_t grade = building.Grade();
  if (grade < 0 || size_t(grade) >= data.Grades.size() || data.Grades[size_t(grade)] == nullptr) return 1.0f;
  const auto& coeffs = data.Grades[size_t(grade)]->MissionToPowerCoeffs;
  return point < coeffs.size() && std::isfinite(coeffs[point]) ? coeffs[point] : 1.0f;
}

// Marks the bar's points the round's stars reach (and open) as available.
void MarkRewardBar(const RuleContext& context, Building& building, const Data& data) {
  if (data.RewardBar == nullptr) return;
  if (building.RewardBar == nullptr) building.RewardBar = std::make_unique<Common::RewardBarClientComponent>();
  // Rewards run parallel to the data's points. The list is only ever lengthened here, so the marks
  // of rewards already collected stay at their index.
  auto& rewards = building.RewardBar->Rewards;
  const auto& points = data.RewardBar->Points;
  while (rewards.size() < points.size()) rewards.push_back(std::make_unique<Common::RewardBarClientReward>());
  const int32_t stars = TotalStars(building);
  for (size_t i = 0; i < points.size(); ++i) {
    if (rewards[i] == nullptr) rewards[i] = std::make_unique<Common::RewardBarClientReward>();
    // Worked out anew on each call, so a point whose requirements are no longer met loses its mark
    // again. A collected reward is never available.
    rewards[i]->IsAvailable = points[i] != nullptr && !rewards[i]->IsCollected && stars >= points[i]->MinStars &&
                              Unmet(context, points[i]->Requirements, nullptr).empty();
  }
}

// A new round's missions when the building's round is over (or it has
// none); whether they were made.
bool Renew(RuleContext& context, Building& building, const Data& data, int64_t now) {
  const int64_t next = NextExpeditionRound(now, data);
  // The end of the round serves as its name. A building with another number of points than the
  // data is rolled anew even within the round, since the rest of the code uses one index for both
  // lists.
  if (building.NextGenerateTime == int32_t(next) && building.MapPoints.size() == data.MapPoints.size()) return false;
  // Seeded from the player and the round's end alone, with products that wrap at 64 bits. The
  // requirements met at this moment still decide which pool entries the draws choose from.
  Roller roller{uint64_t(context.State.PlayerId) * 0x9E3779B97F4A7C15ULL ^ uint64_t(next) * 0xBF58476D1CE4E5B9ULL};
  building.MaxMissionPowers.clear();
  for (const auto& cap : data.MaxMissionPowers) {
    // Caps that are not met leave no gap: the list closes up, so a cap's place in it may differ
    // from its place in the data.
    if (cap != nullptr && Unmet(context, cap->Requirements, nullptr).empty()) building.MaxMissionPowers.push_back(cap->MaxMissionPower);
  }
  building.MapPoints.clear();
  for (size_t i = 0; i < data.MapPoints.size(); ++i) {
    auto point = std::make_unique<Common::AggregatorMissionsMapPointClient>();
    point->Index = int32_t(i);
    // Stays -1 when the data has no description for this point or no pool entry is open; Start
    // then refuses it for want of a mission.
    point->MissionIndex = -1;
    if (const auto* description = data.MapPoints[i].get()) {
      point->MissionIndex = RollMission(context, *description, roller);
      if (const auto* mission = MissionOf(*description, *point)) {
        for (const auto& slot : mission->QuestSlots) {
          // A quest is added even for a null or empty slot, so that the place in MissionQuests
          // remains the slot's number for QuestOf.
          auto quest = std::make_unique<Common::AggregatorMissionsQuestClient>();
          const size_t pool = slot != nullptr ? slot->QuestsPool.size() : 0;
          quest->Index = int32_t(roller.Below(uint32_t(pool)));
          point->MissionQuests.push_back(std::move(quest));
        }
      }
    }
    const auto& caps = building.MaxMissionPowers;
    // With caps 100 and 200, point 0 takes 100 and points 1 and 5 both take 200; a coefficient of
    // 1.5 makes that 300. Without caps the power is 0.
    const float cap = caps.empty() ? 0.0f : caps[std::min(i, caps.size() - 1)];
    const float power = cap * PowerCoefficient(data, building, i);
    point->RequiredPower = std::isfinite(power) && power > 0 ? power : 0.0f;
    building.MapPoints.push_back(std::move(point));
  }
  // The new component drops the collected marks of the old round. It must come after the points
  // are rebuilt, as MarkRewardBar counts their stars.
  building.RewardBar = std::make_unique<Common::RewardBarClientComponent>();
  MarkRewardBar(context, building, data);
  building.GenerationPointsSum = 0;
  const int32_t season = ExpeditionSeasonAt(now);
  // The season is looked at only when a round is made, so a season that turns within a round takes
  // effect with the next one.
  if (building.SeasonNumber != season) {
    building.SeasonNumber = season;
    building.SeasonPointsSum = 0;
  }
  building.NextGenerateTime = int32_t(next);
  context.Changed(building);
  return true;
}

// Tests one quest against the battle and the hero sent. The kinds are tried in turn, and a quest
// of a kind not listed is never met.
bool QuestMet(const RuleContext& context, const Yal::MissionQuest& quest, const HeroItem* hero,
              const Common::CompleteAggregatorMissionRequest& result) {
  // Comes before the null check because it needs no hero. Objective index 1, the second objective,
  // asks for at least 2 stars.
  if (const auto* core = dynamic_cast<const Yal::CoreMissionQuest*>(&quest)) {
    // The battle's stars count its objectives met, in order.
    return core->MissionObjectiveIndex >= 0 && int32_t(result.Stars) > core->MissionObjectiveIndex;
  }
  if (hero == nullptr) return false;
  if (const auto* byHero = dynamic_cast<const Yal::CompleteByHeroMissionQuest*>(&quest)) {
    return hero->DescId == byHero->HeroItemDescId;
  }
  if (const auto* byGrade = dynamic_cast<const Yal::CompleteByHeroWithGradeMissionQuest*>(&quest)) {
    return hero->Grade() >= byGrade->Grade;
  }
  const Yal::HeroItemDescription* description = nullptr;
  context.ItemsDb.Heroes.TryGetValue(hero->DescId, description);
  if (const auto* byRarity = dynamic_cast<const Yal::CompleteByHeroWithRarityMissionQuest*>(&quest)) {
    return description != nullptr && description->HeroRarityDescId == byRarity->RarityDescId;
  }
  if (const auto* byWeapon = dynamic_cast<const Yal::CompleteByWeaponMissionQuest*>(&quest)) {
    for (const auto& id : hero->Equipments) {
      // The context is const here while Find is called on a state that is not, hence the cast; the
      // piece found is only read.
      const Item* piece = const_cast<PlayerState&>(context.State).Find(id);
      if (piece != nullptr && piece->DescId == byWeapon->WeaponItemDescId) return true;
    }
    // Reached when no equipped piece matches: the hero's default weapon then decides.
    return description != nullptr && description->DefaultWeaponItemDescriptionId == byWeapon->WeaponItemDescId;
  }
  return false;
}

// Takes the point's stars after this battle, including those won in earlier battles of the round.
// Data without coefficients scores 0 points, which the minimum may still raise.
int32_t Score(const Data& data, const Common::CompleteAggregatorMissionRequest& result, int32_t stars) {
  double points = 0;
  if (const auto* coeffs = data.PointsCoeffs.get()) {
    // Health counts as a share from 0 to 1; a value that is not finite counts as none left.
    const double hp = std::isfinite(result.RemainingHp) ? std::clamp(double(result.RemainingHp), 0.0, 1.0) : 0.0;
    // A base of 300 and a coefficient of 2 give 100 points for a duration of 100, and 0 from 150
    // on. A negative duration counts as 0, so it cannot raise the points above the base.
    const double time = std::max(0.0, double(coeffs->TimeBasePoints) - double(coeffs->TimeCoeff) * std::max(0, result.Duration));
    const auto& starCoeffs = coeffs->StarCoeffs;
    // The star count is the index, so the first coefficient is for no stars; counts past the table
    // use its last entry. An empty table leaves the points as they are.
    const double star = starCoeffs.empty() ? 1.0 : double(starCoeffs[std::min(size_t(std::max(stars, 0)), starCoeffs.size() - 1)]);
    // With a health coefficient of 100, half the health left, 100 points for time and a star
    // coefficient of 1.5: (50 + 100) * 1.5 = 225.
    points = (double(coeffs->HpCoeff) * hp + time) * star;
  }
  if (!std::isfinite(points)) points = 0;
  // The clamp comes before the conversion, since converting a double outside the range of int32_t
  // is undefined. The minimum is applied last.
  return std::max(int32_t(std::clamp(std::floor(points), 0.0, 1e9)), data.MinScore);
}

// Null means the hero is free. Otherwise the text completes the refusal in Start, and the first
// state that holds is the one named.
const char* BusyWith(const HeroItem& hero) {
  if (hero.IsOnTask()) return "a task";
  if (hero.IsOnUpgrade()) return "an upgrade";
  if (hero.IsMining()) return "the mine";
  if (hero.IsCrafting()) return "crafting";
  return nullptr;
}

class ExpeditionRules {
 public:
  explicit ExpeditionRules(GameClock clock) : mClock(std::move(clock)) {}

  // Items of other kinds fail the cast and are passed over, as are buildings without data, so
  // connecting never fails for their sake.
  void Connected(RuleContext& context) {
    for (auto& entry : context.State.Items) {
      auto* building = dynamic_cast<Building*>(entry->Item.get());
      const Data* data = building != nullptr ? DataOf(context, *building) : nullptr;
      if (data != nullptr) Renew(context, *building, *data, mClock());
    }
  }

  Reply Start(RuleContext& context, const Serializer::IDataStruct& model) {
    const auto* request = dynamic_cast<const Common::StartAggregatorMissionRequest*>(&model);
    if (request == nullptr) return Refuse("not an expedition start");
    auto* building = dynamic_cast<Building*>(context.State.Find(request->BuildingItemId));
    if (building == nullptr) return Refuse("the player has no expeditions building " + request->BuildingItemId.ToString());
    const Data* data = DataOf(context, *building);
    if (data == nullptr) return Refuse("the expeditions building has no data");
    // Before the point is looked up: a player who stayed connected past the round's end starts on
    // the new missions. The renewal stands even if the start is refused below.
    Renew(context, *building, *data, mClock());
    const int32_t index = request->MapPointIndex;
    const std::string named = "expedition " + std::to_string(index + 1);
    // The index is checked against both lists before it is used on either, and the negative test
    // comes before the casts to size_t.
    if (index < 0 || size_t(index) >= data->MapPoints.size() || size_t(index) >= building->MapPoints.size() ||
        data->MapPoints[size_t(index)] == nullptr || building->MapPoints[size_t(index)] == nullptr) {
      return Refuse("there is no " + named);
    }
    const auto& point = *data->MapPoints[size_t(index)];
    // Unmet answers with an empty text when all is met, and otherwise with the reason that goes
    // into the refusal.
    if (std::string closed = Unmet(context, point.Requirements, nullptr); !closed.empty()) {
      return Refuse(named + " is closed: " + closed);
    }
    const auto* mission = MissionOf(point, *building->MapPoints[size_t(index)]);
    if (mission == nullptr) return Refuse(named + " has no mission this round");
    auto* hero = dynamic_cast<HeroItem*>(context.State.Find(request->HeroItemId));
    if (hero == nullptr) return Refuse("the player owns no hero " + request->HeroItemId.ToString());
    const std::string heroName = "hero " + hero->ItemId.ToString();
    if (const char* busy = BusyWith(*hero)) return Refuse(heroName + " is busy with " + busy);
    // The hero is passed along here, unlike for the point's own requirements, because these are
    // asked of the hero being sent.
    if (std::string unfit = Unmet(context, mission->StartRequirements, hero); !unfit.empty()) {
      return Refuse(heroName + " cannot go on " + named + ": " + unfit);
    }
    // One start is remembered at a time: a later one replaces it. The round is stored so that
    // Complete can tell whether the missions have changed meanwhile.
    context.State.ExpeditionPoint = index;
    context.State.ExpeditionHero = hero->ItemId.mId;
    context.State.ExpeditionRound = building->NextGenerateTime;
    return Meta::RuleReply{std::make_unique<Shared::ArvMeta::EmptyResponse>(), {}};
  }

  Reply Complete(RuleContext& context, const Serializer::IDataStruct& model) {
    const auto* request = dynamic_cast<const Common::CompleteAggregatorMissionRequest*>(&model);
    if (request == nullptr) return Refuse("not an expedition result");
    using Response = Common::CompleteAggregatorMissionRequest::Response;
    auto response = std::make_unique<Response>();
    // Made at once, so each answer below carries a drop object, empty when nothing was won.
    response->DropItems = std::make_unique<Shared::ArvMeta::ItemsDropData>();
    PlayerState& state = context.State;
    const int32_t index = state.ExpeditionPoint;
    const ItemID heroId = ItemID::DeserializeFrom(state.ExpeditionHero);
    const int32_t round = state.ExpeditionRound;
    // The start is used up before any return, whether the battle is won, lost or too late. Sending
    // the same completion twice thus gets NotStarted the second time and no second drop.
    state.ExpeditionPoint = -1;
    state.ExpeditionHero = 0;
    state.ExpeditionRound = 0;
    auto* building = state.FindFirst<Building>();
    const Data* data = building != nullptr ? DataOf(context, *building) : nullptr;
    if (index < 0 || data == nullptr) {
      response->ResultCode = Common::CompleteAggregatorMissionResultCode::NotStarted;
      return Meta::RuleReply{std::move(response), {}};
    }
    // Must precede the comparison: if the round ran out during the battle, this moves
    // NextGenerateTime on and the stored round no longer matches.
    Renew(context, *building, *data, mClock());
    if (round != building->NextGenerateTime || size_t(index) >= building->MapPoints.size() ||
        size_t(index) >= data->MapPoints.size() || building->MapPoints[size_t(index)] == nullptr ||
        data->MapPoints[size_t(index)] == nullptr) {
      response->ResultCode = Common::CompleteAggregatorMissionResultCode::Rerolled;
      return Meta::RuleReply{std::move(response), {}};
    }
    auto& point = *building->MapPoints[size_t(index)];
    const auto& description = *data->MapPoints[size_t(index)];
    const auto* mission = MissionOf(description, point);
    // A loss changes neither quests nor points; the answer repeats the stars the point already
    // holds.
    if (!request->IsWin || mission == nullptr) {
      response->Stars = StarsOf(point);
      return Meta::RuleReply{std::move(response), {}};
    }
    // May be null if the hero is no longer held; core quests can still be completed then.
    const auto* hero = dynamic_cast<const HeroItem*>(state.Find(heroId));
    const int32_t before = StarsOf(point);
    for (size_t slot = 0; slot < point.MissionQuests.size(); ++slot) {
      auto* quest = point.MissionQuests[slot].get();
      const Yal::MissionQuest* asked = quest != nullptr ? QuestOf(*mission, slot, *quest) : nullptr;
      // Completed is only ever set here, so stars from different battles of a round add up and a
      // weaker battle takes none away.
      if (asked != nullptr && !quest->Completed && QuestMet(context, *asked, hero, *request)) quest->Completed = true;
    }
    const int32_t stars = StarsOf(point);
    const std::string named = "expedition " + std::to_string(index + 1);
    // The count before the battle makes this a single reward per point and round.
    if (before == 0 && stars > 0) GiveDrop(context, description.FirstCompleteReward.get(), named + "'s first stars", *response->DropItems);
    // Going from 1 star to 3 gives the star drop twice; a battle without new stars gives none.
    for (int32_t star = before; star < stars; ++star) GiveDrop(context, data->StarDrop.get(), named + "'s star", *response->DropItems);
    const int32_t points = Score(*data, *request, stars);
    if (points > point.Points) {
      // Only the improvement counts: a best of 120 beaten by 150 adds 30 to both sums, and a score
      // of 100 after that adds nothing.
      const int64_t gained = int64_t(points) - point.Points;
      point.Points = points;
      // Added in 64 bits and held at the largest int32_t, so a sum stops there instead of
      // wrapping.
      building->GenerationPointsSum = int32_t(std::min<int64_t>(INT32_MAX, building->GenerationPointsSum + gained));
      building->SeasonPointsSum = int32_t(std::min<int64_t>(INT32_MAX, building->SeasonPointsSum + gained));
    }
    MarkRewardBar(context, *building, *data);
    context.Changed(*building);
    response->Stars = stars;
    response->Points = points;
    return Meta::RuleReply{std::move(response), {}};
  }

  Reply CollectBarReward(RuleContext& context, const Serializer::IDataStruct& model) {
    const auto* request = dynamic_cast<const Common::RewardBarCollectRewardRequest*>(&model);
    if (request == nullptr) return Refuse("not a reward bar request");
    auto* building = dynamic_cast<Building*>(context.State.Find(request->ItemId));
    if (building == nullptr) return Refuse("the player has no reward bar on item " + request->ItemId.ToString());
    const Data* data = DataOf(context, *building);
    if (data == nullptr || data->RewardBar == nullptr) return Refuse("the expeditions have no reward bar");
    Renew(context, *building, *data, mClock());
    // Needed even when Renew had nothing to do: it makes the bar and an entry for each of the
    // data's points, so the index checked below is valid in Rewards too.
    MarkRewardBar(context, *building, *data);
    const auto& points = data->RewardBar->Points;
    const int32_t index = request->RewardId;
    if (index < 0 || size_t(index) >= points.size() || points[size_t(index)] == nullptr) {
      return Refuse("the reward bar has no reward " + std::to_string(index));
    }
    const auto& point = *points[size_t(index)];
    auto& reward = *building->RewardBar->Rewards[size_t(index)];
    const std::string named = "the reward for " + std::to_string(point.MinStars) + " stars";
    if (reward.IsCollected) return Refuse(named + " was collected already");
    const int32_t stars = TotalStars(*building);
    // Stars and requirements are checked again instead of reading IsAvailable, so that the refusal
    // can say which of them is missing.
    if (stars < point.MinStars) return Refuse(named + " needs them; this round holds " + std::to_string(stars));
    if (std::string locked = Unmet(context, point.Requirements, nullptr); !locked.empty()) {
      return Refuse(named + " is locked: " + locked);
    }
    auto response = std::make_unique<Common::RewardBarCollectRewardRequest::Response>();
    // GiveDrop leaves out entries that cannot be given, and the reward counts as collected all the
    // same.
    response->GivenItems = GiveDrop(context, point.Drop.get(), named);
    reward.IsCollected = true;
    reward.IsAvailable = false;
    context.Changed(*building);
    return Meta::RuleReply{std::move(response), {}};
  }

 private:
  // Read anew for each request, so that rounds follow the time the clock gives.
  GameClock mClock;
};

}  // namespace ExpeditionDetail

int64_t NextExpeditionRound(int64_t now, const Shared::CommonData::Yal::AggregatorMissionsBuildingDataDescription& data) {
  using ExpeditionDetail::DAY_SECONDS;
  // An interval of 0 or less becomes one day and one above 365 becomes 365, so the division below
  // never meets a period of 0.
  const int64_t period = int64_t(std::clamp(data.GenerateMissionsEventNDay, 1, 365)) * DAY_SECONDS;
  const int64_t offset = int64_t(std::clamp(data.GenerateMissionsHour, 0, 23)) * 60 * 60;
  const int64_t from = SEASONS_START + offset;
  // The end is always later than now. With daily rounds at hour 5, a time exactly at 5:00 gives
  // 5:00 of the next day; one second before the very first generation gives that generation
  // itself.
  return from + (FloorDiv(now - from, period) + 1) * period;
}

int32_t ExpeditionSeasonAt(int64_t now) {
  // The first second of the seasons' start gives 1, and times before it give 0 or less because
  // FloorDiv rounds down.
  return int32_t(FloorDiv(now - SEASONS_START, SEASON_DAYS * ExpeditionDetail::DAY_SECONDS) + 1);
}

void RegisterExpeditionRules(RuleTable& rules, GameClock clock) {
  // The three handlers and the connect hook share this one object, and each captured pointer keeps
  // it alive as long as the table holds them.
  auto expeditions = std::make_shared<ExpeditionDetail::ExpeditionRules>(std::move(clock));
  rules.OnConnect("expeditions", [expeditions](RuleContext& context) { expeditions->Connected(context); });
  rules.OnRequest("AggregatorMissions.StartMission", [expeditions](RuleContext& context, const Serializer::IDataStruct& r) {
    return expeditions->Start(context, r);
  });
  rules.OnRequest("AggregatorMissions.CompleteMission", [expeditions](RuleContext& context, const Serializer::IDataStruct& r) {
    return expeditions->Complete(context, r);
  });
  rules.OnRequest("RewardBar.CollectReward", [expeditions](RuleContext& context, const Serializer::IDataStruct& r) {
    return expeditions->CollectBarReward(context, r);
  });
}

}  // namespace Servers::Game
