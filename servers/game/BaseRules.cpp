/*
 * Runs the player's buildings: timed grade-ups and the mine's production. Nothing ticks in the
 * background; a building keeps end times and counts, and each handler works out from the clock
 * what has happened since. On connection, finished grade-ups are settled and mines are fitted to
 * their grade. After that, requests look up their items, refuse with a text before charging or
 * moving anything, then change the items and mark them through context.Changed. Grade-ups, whether
 * instant, collected or forced, end in FinishGrade. What a mine yields depends on its grade and on
 * the heroes in its slots, so its production is counted before either changes.
 */
#include "servers/game/BaseRules.h"

#include <algorithm>

#include "log/Log.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/buildings/MineDescriptions.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/MineModels.h"
#include "net/models/EmptyModels.h"
#include "servers/game/Grants.h"
#include "servers/game/PlayerRequirements.h"

namespace Servers::Game {

// A namespace of its own: the servers' sources build as one unit.
namespace BaseDetail {

namespace Yal = Shared::CommonData::Yal;
namespace Items = Shared::ArvMeta::Items;
using Items::BuildingItem;
using Items::BuildingItemState;
using Shared::ArvMeta::ItemsDropData;
using Shared::ArvMeta::Mine::MineBuildingClient;

std::string NameOf(const BuildingItem& building) { return "building " + std::to_string(building.ItemId.mId); }

const Yal::BuildingItemDescription* DescriptionOf(const RuleContext& context, const BuildingItem& building) {
  const Yal::BuildingItemDescription* description = nullptr;
  return context.ItemsDb.Buildings.TryGetValue(building.DescId, description) ? description : nullptr;
}

// The grade table's step for `grade`, or null.
const Yal::BuildingItemLevel* GradeOf(const RuleContext& context, const BuildingItem& building, int32_t grade) {
  // Null also for a grade past the table's end, which StartGradeUp takes to mean that the building
  // is at its highest grade.
  const auto* description = DescriptionOf(context, building);
  if (description == nullptr || grade < 0) return nullptr;
  const auto grades = description->BuildingGrades();
  return size_t(grade) < grades.size() ? grades[size_t(grade)] : nullptr;
}

// Fractions are cut off and negative times count as 0, so a step of 0.9 s gives 0 and StartGradeUp
// completes it at once.
int32_t SecondsOf(const Yal::ItemLevel& level) { return int32_t(std::max(0.0, level.Time.TotalSeconds())); }

// ---------------------------------------------------------------- the mine

const Yal::MineBuildingLevelDescription* MineGradeOf(const RuleContext& context, const MineBuildingClient& mine) {
  // Null when the grade is outside the table or its step is not a mine's; the callers treat both
  // as a mine that produces nothing.
  return dynamic_cast<const Yal::MineBuildingLevelDescription*>(GradeOf(context, mine, mine.Grade()));
}

// Adds up the grades of the heroes in the slots: heroes of grade 3 and 4 beside an empty slot give
// 7. An id that finds no hero adds nothing.
int32_t StarsInSlots(const RuleContext& context, const MineBuildingClient& mine) {
  int32_t stars = 0;
  for (const auto& slot : mine.Slots) {
    if (slot == nullptr || !slot->HeroId) continue;
    // The cast away from const is only for the lookup; the hero found is read and not changed.
    const Item* hero = const_cast<PlayerState&>(context.State).Find(*slot->HeroId);
    if (const auto* owned = dynamic_cast<const Items::HeroItem*>(hero)) stars += owned->Grade();
  }
  return stars;
}

// What the mine holds at `now`, and the time of its last pack then.
struct Produced {
  int32_t Count = 0;
  // Unset when the mine has no production under way, in which case CollectMined starts the clock
  // anew instead of continuing it.
  std::optional<int64_t> LastPack;
};

// Computes without changing the mine. With a tick of 60 s, the next pack due at 1060, 10 held and
// packs of 5, at 1190 the last pack counted from is 1000, three packs have come (190 / 60), the
// count is 25 and LastPack is 1180. A limit of 20 would cut the count to 20 but leave LastPack at
// 1180.
Produced ProducedAt(const RuleContext& context, const MineBuildingClient& mine, int64_t now) {
  Produced produced{mine.GeneratedResourceCount, std::nullopt};
  const auto* grade = MineGradeOf(context, mine);
  const auto* settings = grade != nullptr ? grade->StarSettingsFor(StarsInSlots(context, mine)) : nullptr;
  const int64_t tick = grade != nullptr ? grade->ResourcePackTickSeconds : 0;
  // Without a start, a tick or a pack size for the present stars, the count held is returned as it
  // is, without the limit applied. The tick check also guards the division below.
  if (mine.NextPackGenerateTime.value_or(0) <= 0 || settings == nullptr || settings->PackSize <= 0 || tick <= 0) {
    return produced;
  }
  const int64_t last = int64_t(*mine.NextPackGenerateTime) - tick;
  // A clock that reads earlier than the last pack gives no packs, so the count never falls because
  // of it.
  const int64_t packs = now > last ? (now - last) / tick : 0;
  const int64_t count = int64_t(mine.GeneratedResourceCount) + packs * settings->PackSize;
  // The sum is made in 64 bits and limited before it is narrowed, so a long absence cannot
  // overflow it. The inner max keeps the upper bound from going below the lower one, which
  // std::clamp requires.
  produced.Count = int32_t(std::clamp<int64_t>(count, 0, std::max(0, grade->ResourceLimit)));
  produced.LastPack = last + packs * tick;
  return produced;
}

// Production from `now` on at the mine's grade, with `count` held; none at
// a grade that produces nothing.
void RestartProduction(const RuleContext& context, MineBuildingClient& mine, int32_t count, int64_t now) {
  // Reads the mine's grade as it is now, so a caller that changes the grade must do so first. The
  // first pack comes a full tick after `now`.
  const auto* grade = MineGradeOf(context, mine);
  mine.GeneratedResourceCount = count;
  if (grade == nullptr || grade->ResourcePackTickSeconds <= 0) {
    // An unset time is how ProducedAt knows that nothing is being produced; the count held stays
    // and can still be collected.
    mine.NextPackGenerateTime.reset();
    return;
  }
  mine.NextPackGenerateTime = int32_t(now + grade->ResourcePackTickSeconds);
}

// The mine's slots as its grade gives them; heroes in slots that remain stay.
void FitSlots(RuleContext& context, MineBuildingClient& mine) {
  // Slots are dropped from the end, so the lower indexes keep their heroes; a grade without a step
  // in the table leaves no slots. The mine itself is not marked as changed here, which is left to
  // the callers.
  const auto* grade = GradeOf(context, mine, mine.Grade());
  const size_t count = grade != nullptr ? grade->HeroSlots : 0;
  while (mine.Slots.size() > count) {
    if (mine.Slots.back() != nullptr && mine.Slots.back()->HeroId) {
      if (auto* hero = dynamic_cast<Items::HeroItem*>(context.State.Find(*mine.Slots.back()->HeroId))) {
        // The hero must lose the mark along with the slot, or StartMining would go on refusing it
        // as mining already.
        hero->State &= ~Items::HeroItemState::Mining;
        context.Changed(*hero);
      }
    }
    mine.Slots.pop_back();
  }
  while (mine.Slots.size() < count) {
    auto slot = std::make_unique<Shared::ArvMeta::HeroSlotClient>();
    // The index equals the slot's position, which StartMining relies on when it uses the request's
    // index to reach into the list.
    slot->SlotIndex = uint8_t(mine.Slots.size());
    mine.Slots.push_back(std::move(slot));
  }
}

// A mine that should produce and has no start yet (none, or the time 0
// of a state made without one) starts now.
bool StartIdleProduction(RuleContext& context, MineBuildingClient& mine, int64_t now) {
  const auto* grade = MineGradeOf(context, mine);
  // A production already running is left alone, so connecting again does not put off the next
  // pack. The return value tells the caller to mark the mine as changed.
  if (mine.NextPackGenerateTime.value_or(0) > 0 || grade == nullptr || grade->ResourcePackTickSeconds <= 0) return false;
  RestartProduction(context, mine, mine.GeneratedResourceCount, now);
  return true;
}

// ---------------------------------------------------------------- grade-ups

// A grade-up whose time is over waits for its collection.
bool Settle(BuildingItem& building, int64_t now) {
  // The end second itself counts as over: a grade-up ending at 1300 settles at 1300. The caller
  // must mark the building as changed when this returns true.
  if (!building.IsGradingUp() || now < building.UpgradeEndTime()) return false;
  building.State = (building.State & ~BuildingItemState::GradingUp) | BuildingItemState::WaitingForCollectGradeUp;
  return true;
}

// The next grade taken; its drop given.
std::unique_ptr<ItemsDropData> FinishGrade(RuleContext& context, BuildingItem& building, int64_t now) {
  auto* mine = dynamic_cast<MineBuildingClient*>(&building);
  // Counted before the grade rises, since ProducedAt uses the present grade's tick, pack size and
  // limit; later, the past time would be counted at the new grade's rates.
  const int32_t held = mine != nullptr ? ProducedAt(context, *mine, now).Count : 0;
  building.SetGrade(int16_t(building.Grade() + 1));
  building.State &= ~(BuildingItemState::GradingUp | BuildingItemState::WaitingForCollectGradeUp);
  building.SetUpgradeEndTime(std::nullopt);
  if (mine != nullptr) {
    // Both calls read the new grade, so they must follow SetGrade. The produce held is carried
    // over, and the pack under way starts again from `now`.
    FitSlots(context, *mine);
    RestartProduction(context, *mine, held, now);
  }
  context.Changed(building);
  // The grade is already raised here, so the drop is that of the grade just reached.
  const auto* grade = GradeOf(context, building, building.Grade());
  return GiveDrop(context, grade != nullptr ? grade->DropItems.get() : nullptr, NameOf(building) + "'s grade");
}

class BaseRules {
 public:
  explicit BaseRules(GameClock clock) : mClock(std::move(clock)) {}

  void Connected(RuleContext& context) {
    const int64_t now = mClock();
    for (auto& entry : context.State.Items) {
      auto* building = dynamic_cast<BuildingItem*>(entry->Item.get());
      if (building == nullptr) continue;
      bool changed = Settle(*building, now);
      if (auto* mine = dynamic_cast<MineBuildingClient*>(building)) {
        // FitSlots does not say whether it did anything, so the number of slots before and after
        // shows it.
        const size_t slots = mine->Slots.size();
        FitSlots(context, *mine);
        // The call stands first because || stops at the first true operand: after a settled
        // grade-up, the production would otherwise not be started.
        changed = StartIdleProduction(context, *mine, now) || changed || slots != mine->Slots.size();
      }
      if (changed) context.Changed(*building);
    }
  }

  std::optional<Meta::RuleReply> StartGradeUp(RuleContext& context, const Serializer::IDataStruct& model) {
    // The cast is to a reference and throws std::bad_cast for another model, so the handler must
    // stay registered under the request name that carries this type.
    const auto& request = dynamic_cast<const Items::StartBuildingGradeUpRequest&>(model);
    const int64_t now = mClock();
    auto* building = dynamic_cast<BuildingItem*>(context.State.Find(request.ItemId));
    if (building == nullptr) return Meta::RuleReply{nullptr, "the player has no building " + std::to_string(request.ItemId.mId)};
    // A grade-up whose time has run out is settled first, and that change is marked even if the
    // request is then refused.
    if (Settle(*building, now)) context.Changed(*building);
    if (building->IsOnUpgrade()) return Meta::RuleReply{nullptr, NameOf(*building) + " is already grading up"};
    const auto* next = GradeOf(context, *building, building->Grade() + 1);
    if (next == nullptr) return Meta::RuleReply{nullptr, NameOf(*building) + " is at its highest grade"};
    // Requirements are checked before the charge, so a locked grade costs nothing.
    if (std::string unmet = Unmet(context, next->Requirements, building); !unmet.empty()) {
      return Meta::RuleReply{nullptr, NameOf(*building) + "'s grade " + std::to_string(building->Grade() + 1) +
                                          " is locked: " + unmet};
    }
    // A step without a price is free.
    const Yal::Price& price = next->Price != nullptr ? *next->Price : Yal::Price::Free();
    // Charge returns what the player lacks, empty when the price is met. It is the last thing that
    // can refuse, so a payment is always followed by the grade-up.
    if (std::string lacking = Charge(context, Bill(&price)); !lacking.empty()) {
      return Meta::RuleReply{nullptr, NameOf(*building) + "'s grade " + std::to_string(building->Grade() + 1) + ": " +
                                          lacking};
    }
    auto response = std::make_unique<Items::StartBuildingGradeUpRequest::Response>();
    const int32_t seconds = SecondsOf(*next);
    // A step without a duration is finished within this request and its drop goes out with the
    // reply. Otherwise the drop is empty and only the end time is set: 300 s started at 1000 end
    // at 1300, and the grade itself rises on collection.
    if (seconds == 0) {
      response->GivenItems = FinishGrade(context, *building, now);
      response->Result = Items::StartBuildingGradeUpRequest::ResultCode::OkCompleted;
    } else {
      response->GivenItems = std::make_unique<ItemsDropData>();
      building->State |= BuildingItemState::GradingUp;
      building->SetUpgradeEndTime(int32_t(now + seconds));
      response->Result = Items::StartBuildingGradeUpRequest::ResultCode::Ok;
      context.Changed(*building);
    }
    return Meta::RuleReply{std::move(response), {}};
  }

  std::optional<Meta::RuleReply> CompleteGradeUp(RuleContext& context, const Serializer::IDataStruct& model) {
    const auto& request = dynamic_cast<const Items::CompleteBuildingGradeUpRequest&>(model);
    const int64_t now = mClock();
    auto* building = dynamic_cast<BuildingItem*>(context.State.Find(request.ItemId));
    if (building == nullptr) return Meta::RuleReply{nullptr, "the player has no building " + std::to_string(request.ItemId.mId)};
    if (Settle(*building, now)) context.Changed(*building);
    // After Settle, a building still grading up has its end ahead of `now`, so the seconds told
    // are at least 1.
    if (building->IsGradingUp()) {
      return Meta::RuleReply{nullptr, NameOf(*building) + "'s grade-up ends in " +
                                          std::to_string(int64_t(building->UpgradeEndTime()) - now) + " s"};
    }
    if (!building->IsWaitingGradeUpCollect()) return Meta::RuleReply{nullptr, NameOf(*building) + " is not grading up"};
    // The reply is the drop itself, not a response around it as in the other two grade-up
    // requests.
    return Meta::RuleReply{FinishGrade(context, *building, now), {}};
  }

  std::optional<Meta::RuleReply> ForceCompleteGradeUp(RuleContext& context, const Serializer::IDataStruct& model) {
    const auto& request = dynamic_cast<const Items::ForceCompleteBuildingGradeUpRequest&>(model);
    using Response = Items::ForceCompleteBuildingGradeUpRequest::Response;
    const int64_t now = mClock();
    auto response = std::make_unique<Response>();
    response->GivenItems = std::make_unique<ItemsDropData>();
    auto* building = dynamic_cast<BuildingItem*>(context.State.Find(request.BuildingItemId));
    if (building == nullptr) {
      return Meta::RuleReply{nullptr, "the player has no building " + std::to_string(request.BuildingItemId.mId)};
    }
    // Nothing to finish is a proper reply with its own result code and an empty drop, not a
    // refusal, so a repeated request is not charged twice.
    if (!building->IsOnUpgrade()) {
      response->Result = Items::ForceCompleteBuildingGradeUpRequest::ResultCode::AlreadyExecuted;
      return Meta::RuleReply{std::move(response), {}};
    }
    // Only time still left is paid for. A grade-up that is over, settled or not, skips the charge
    // and is finished below, which is why Settle is not needed here.
    if (building->IsGradingUp() && now < building->UpgradeEndTime()) {
      // The price of the time left now, which is never more than the client showed.
      const Yal::Price price =
          Yal::ForceCompletePriceCalculator::Calculate(int32_t(now), building->UpgradeEndTime()).ToPrice();
      if (std::string lacking = Charge(context, Bill(&price)); !lacking.empty()) {
        return Meta::RuleReply{nullptr, "finishing " + NameOf(*building) + "'s grade-up at once: " + lacking};
      }
    }
    response->GivenItems = FinishGrade(context, *building, now);
    return Meta::RuleReply{std::move(response), {}};
  }

  std::optional<Meta::RuleReply> StartMining(RuleContext& context, const Serializer::IDataStruct& model) {
    const auto& request = dynamic_cast<const Shared::ArvMeta::Mine::StartMiningRequest&>(model);
    const int64_t now = mClock();
    auto* mine = dynamic_cast<MineBuildingClient*>(context.State.Find(request.BuildingItemId));
    if (mine == nullptr) return Meta::RuleReply{nullptr, "the player has no mine " + std::to_string(request.BuildingItemId.mId)};
    auto* hero = dynamic_cast<Items::HeroItem*>(context.State.Find(request.HeroItemId));
    if (hero == nullptr) return Meta::RuleReply{nullptr, "the player owns no hero " + std::to_string(request.HeroItemId.mId)};
    if (mine->IsOnUpgrade()) return Meta::RuleReply{nullptr, NameOf(*mine) + " is grading up"};
    // The size is compared first, so the list is not read past its end.
    if (request.SlotIndex >= mine->Slots.size() || mine->Slots[request.SlotIndex] == nullptr) {
      return Meta::RuleReply{nullptr, NameOf(*mine) + " has no slot " + std::to_string(request.SlotIndex)};
    }
    if (mine->Slots[request.SlotIndex]->HeroId) {
      return Meta::RuleReply{nullptr, NameOf(*mine) + "'s slot " + std::to_string(request.SlotIndex) + " is taken"};
    }
    // The mark lies on the hero, so it keeps one hero from working in two slots, whether of this
    // mine or of another.
    if ((hero->State & Items::HeroItemState::Mining) != 0) {
      return Meta::RuleReply{nullptr, "hero " + std::to_string(hero->ItemId.mId) + " is mining already"};
    }
    // Must come before the hero takes the slot: ProducedAt counts with the stars now in the slots,
    // and the new hero would otherwise raise the yield of time already past.
    Bank(context, *mine, now);
    mine->Slots[request.SlotIndex]->HeroId = hero->ItemId;
    hero->State |= Items::HeroItemState::Mining;
    context.Changed(*hero);
    context.Changed(*mine);
    return Meta::RuleReply{std::make_unique<Shared::ArvMeta::EmptyResponse>(), {}};
  }

  std::optional<Meta::RuleReply> StopMining(RuleContext& context, const Serializer::IDataStruct& model) {
    const auto& request = dynamic_cast<const Shared::ArvMeta::Mine::StopMiningRequest&>(model);
    const int64_t now = mClock();
    auto* mine = dynamic_cast<MineBuildingClient*>(context.State.Find(request.BuildingItemId));
    if (mine == nullptr) return Meta::RuleReply{nullptr, "the player has no mine " + std::to_string(request.BuildingItemId.mId)};
    // The slot is found by its hero, as the request names no index; empty slots are passed over.
    const auto slot = std::find_if(mine->Slots.begin(), mine->Slots.end(), [&request](const auto& s) {
      return s != nullptr && s->HeroId && *s->HeroId == request.HeroItemId;
    });
    if (slot == mine->Slots.end()) {
      return Meta::RuleReply{nullptr, "hero " + std::to_string(request.HeroItemId.mId) + " is not in " + NameOf(*mine)};
    }
    // Banked while the hero still counts, so that the time it worked is credited with its stars.
    Bank(context, *mine, now);
    (*slot)->HeroId.reset();
    // The slot is freed even if the hero is no longer found in the state.
    if (auto* hero = dynamic_cast<Items::HeroItem*>(context.State.Find(request.HeroItemId))) {
      hero->State &= ~Items::HeroItemState::Mining;
      context.Changed(*hero);
    }
    context.Changed(*mine);
    return Meta::RuleReply{std::make_unique<Shared::ArvMeta::EmptyResponse>(), {}};
  }

  std::optional<Meta::RuleReply> CollectMined(RuleContext& context, const Serializer::IDataStruct& model) {
    const auto& request = dynamic_cast<const Shared::ArvMeta::Mine::CollectMinedResourcesRequest&>(model);
    const int64_t now = mClock();
    auto* mine = dynamic_cast<MineBuildingClient*>(context.State.Find(request.BuildingItemId));
    if (mine == nullptr) return Meta::RuleReply{nullptr, "the player has no mine " + std::to_string(request.BuildingItemId.mId)};
    const auto* description = dynamic_cast<const Yal::MineBuildingItemDescription*>(DescriptionOf(context, *mine));
    if (description == nullptr) return Meta::RuleReply{nullptr, NameOf(*mine) + " is no mine of the item database"};
    const Produced produced = ProducedAt(context, *mine, now);
    const auto* grade = MineGradeOf(context, *mine);
    // Tells whether the limit was reached, which decides below how the clock goes on.
    const bool full = grade != nullptr && produced.Count >= grade->ResourceLimit;
    auto given = std::make_unique<ItemsDropData>();
    if (produced.Count > 0) {
      std::string failure;
      // Checked before giving; when the produce cannot be given, the reply holds an empty drop,
      // the reason is logged and the mine is emptied all the same.
      if (CanGive(context, description->ResourceType, produced.Count, failure)) {
        for (const auto& entry : Give(context, description->ResourceType, produced.Count)) given->Items.push_back(entry);
      } else {
        Shared::Log::w("MetaGame: {0}'s produce is left out: {1}", NameOf(*mine), failure);
      }
    }
    mine->GeneratedResourceCount = 0;
    // With the last pack at 1180 and a tick of 60 s, collecting at 1190 leaves the next pack due
    // at 1240, so frequent collecting loses no time. A mine at its limit, or one with no
    // production running, starts a full tick from now instead.
    if (produced.LastPack && grade != nullptr && !full) {
      // The pack under way keeps its time.
      mine->NextPackGenerateTime = int32_t(*produced.LastPack + grade->ResourcePackTickSeconds);
    } else {
      RestartProduction(context, *mine, 0, now);
    }
    context.Changed(*mine);
    return Meta::RuleReply{std::move(given), {}};
  }

 private:
  // What the mine produced so far held, its production started anew.
  void Bank(RuleContext& context, MineBuildingClient& mine, int64_t now) {
    // The count is worked out before RestartProduction overwrites the old count and time. Time
    // spent on an unfinished pack is not carried over: with packs every 60 s since 1000, banking
    // at 1190 keeps three packs and sets the next to 1250, not 1240.
    RestartProduction(context, mine, ProducedAt(context, mine, now).Count, now);
  }

  // Each handler reads the clock once and passes that time on, so the steps of one request agree
  // on what is over.
  GameClock mClock;
};

}  // namespace BaseDetail

void RegisterBaseRules(RuleTable& rules, GameClock clock) {
  // Shared by the handlers below, whose copies of the pointer keep the object alive after this
  // function returns.
  auto base = std::make_shared<BaseDetail::BaseRules>(std::move(clock));
  using Model = const Serializer::IDataStruct&;
  rules.OnConnect("player base", [base](RuleContext& context) { base->Connected(context); });
  rules.OnRequest("Buildings.StartBuildingGradeUp",
                  [base](RuleContext& context, Model request) { return base->StartGradeUp(context, request); });
  rules.OnRequest("Buildings.CompleteBuildingGradeUp",
                  [base](RuleContext& context, Model request) { return base->CompleteGradeUp(context, request); });
  rules.OnRequest("Buildings.ForceCompleteBuildingGradeUp",
                  [base](RuleContext& context, Model request) { return base->ForceCompleteGradeUp(context, request); });
  rules.OnRequest("StartMining", [base](RuleContext& context, Model request) { return base->StartMining(context, request); });
  rules.OnRequest("StopMining", [base](RuleContext& context, Model request) { return base->StopMining(context, request); });
  rules.OnRequest("CollectMinedResources",
                  [base](RuleContext& context, Model request) { return base->CollectMined(context, request); });
}

}  // namespace Servers::Game
