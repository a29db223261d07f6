/*
 * Gives a player the week's quest events and lists on entry, counts progress from answered
 * requests, and completes quests and pays their rewards on request. QuestEvents joins each event
 * to its quest descriptions, and the serving, the counting and the closed check all start from
 * that join. A quest goes from Active to Completed through Count or ForceComplete, then to
 * Collected through CollectRewards; only a renewed list starts it again. The list's ResetDate
 * tells which week it belongs to, so Count moves nothing until ServeQuestEvents has given the
 * current week's list. State is edited in place, and each edit is reported with context.Changed.
 */
#include "servers/game/EventQuestRules.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "log/Log.h"
#include "meta/database/Requirements.h"
#include "servers/game/PlayerRequirements.h"
#include "meta/events/GameEventDescriptions.h"
#include "meta/events/QuestDescriptions.h"
#include "meta/models/GameEventModels.h"
#include "meta/models/QuestModels.h"
#include "servers/game/EventRules.h"
#include "servers/game/Grants.h"

namespace Servers::Game {

// Named apart: the sources of the servers compile in batches together.
namespace EventQuestDetail {

namespace Yal = Shared::CommonData::Yal;
namespace Common = Shared::Meta::Common;
namespace Quests = ::Meta::Common::Yal::Quests;
using Quests::QuestState;
using Quests::QuestsListItemClient;

// 1970-01-01 was a Thursday: weeks start four days later, on a Monday.
constexpr int64_t QUEST_WEEKS_START = 4 * 24 * 3600;

// One running quest event: its description and the quests of its list.
struct QuestEvent {
  // QuestEvents fills this only when the event, its QuestData and its Quests are all non-null, and
  // the users below dereference them unchecked. The pointers lead into the item descriptions and
  // own nothing.
  const Yal::QuestGameEventDescription* Event = nullptr;
  int16_t ListDescId = 0;
  const Yal::QuestListItemDataDescription* Quests = nullptr;
};

// Follows event, quest list id, list record and list data in turn; an event with a missing link is
// skipped silently. The join is rebuilt on every call.
std::vector<QuestEvent> QuestEvents(const Yal::ItemsDescriptions& items) {
  std::vector<QuestEvent> events;
  for (const auto& [id, description] : items.GameEvents) {
    const auto* event = dynamic_cast<const Yal::QuestGameEventDescription*>(description);
    const auto* data = event != nullptr ? event->QuestData : nullptr;
    if (data == nullptr) continue;
    const Yal::QuestListItemDescription* const* list = items.QuestLists.TryGet(data->QuestListDescId);
    if (list == nullptr || *list == nullptr) continue;
    const Yal::QuestListItemDataDescription* const* quests = items.QuestListsData.TryGet((*list)->Data);
    if (quests == nullptr || *quests == nullptr) continue;
    events.push_back(QuestEvent{event, data->QuestListDescId, *quests});
  }
  // The table's order is a hash's: the player's items come in id order.
  std::sort(events.begin(), events.end(), [](const QuestEvent& a, const QuestEvent& b) { return a.Event->Id < b.Event->Id; });
  return events;
}

// Start of the Monday-based week that holds `now`. For 1000000, `since` is 654400, the week is 1
// and the start is 950400. Division in C++ truncates toward zero, so the negative branch rounds
// down by hand: at 0 the week is -1, not 0.
int32_t WeekStart(int64_t now) {
  const int64_t since = now - QUEST_WEEKS_START;
  const int64_t week = since >= 0 ? since / EVENT_WEEK_SECONDS : -((-since + EVENT_WEEK_SECONDS - 1) / EVENT_WEEK_SECONDS);
  // The upper bound stops one week short of INT32_MAX because callers add EVENT_WEEK_SECONDS to
  // the result in 32 bits.
  return int32_t(std::clamp<int64_t>(QUEST_WEEKS_START + week * EVENT_WEEK_SECONDS, 0, INT32_MAX - EVENT_WEEK_SECONDS));
}

// A counter the server counts, as the quest's client copy carries it; null
// for a kind it does not count.
std::unique_ptr<Yal::AccumulatorRequirement> CounterOf(const Yal::AccumulatorRequirement& wanted) {
  // A further kind of counter needs a branch here, a target that TargetOf can read and a Count
  // call in CountAnswered; without the last, its quests would be given but never progress.
  if (const auto* levels = dynamic_cast<const Yal::HeroLevelUpCountAccumulatorRequirement*>(&wanted)) {
    auto copy = std::make_unique<Yal::HeroLevelUpCountAccumulatorRequirement>();
    copy->Count = levels->Count;
    copy->Uid = levels->Uid;
    return copy;
  }
  return nullptr;
}

// A requirement that is not a DefaultAccumulatorRequirement has target 0, which Count takes as
// already reached.
double TargetOf(const Yal::AccumulatorRequirement& counter) {
  const auto* counted = dynamic_cast<const Yal::DefaultAccumulatorRequirement*>(&counter);
  return counted != nullptr ? counted->Count : 0.0;
}

// The quests of a list as a new week gives them.
void GiveQuests(QuestsListItemClient& list, const QuestEvent& event, int32_t weekStart) {
  // The old week goes entirely, including quests that were completed but not yet collected.
  list.Quests.clear();
  for (const auto& quest : event.Quests->Quests) {
    if (quest == nullptr) continue;
    QuestsListItemClient::QuestClient given;
    // The week start makes the id differ from week to week: quest 5 of list 12 is "12-5-950400" in
    // one week and "12-5-1555200" in the next. A late request for last week's quest therefore
    // matches nothing in a renewed list.
    given.Guid = std::to_string(event.ListDescId) + "-" + std::to_string(quest->Id) + "-" + std::to_string(weekStart);
    given.DescId = quest->Id;
    bool counted = true;
    for (const auto& wanted : quest->AccumulatorRequirements) {
      std::unique_ptr<Yal::AccumulatorRequirement> counter = wanted != nullptr ? CounterOf(*wanted) : nullptr;
      if (counter == nullptr) {
        // One counter that cannot be counted drops the whole quest, since completion needs every
        // counter at its target.
        counted = false;
        break;
      }
      QuestsListItemClient::QuestClient::AccumulatorClient accumulator;
      accumulator.Requirement = std::move(counter);
      given.Accumulators.push_back(std::move(accumulator));
    }
    // A quest without counters must not get in either: Count would find nothing unfinished in it
    // and complete it at once.
    if (!counted || given.Accumulators.empty()) {
      Shared::Log::w("EventQuestRules: quest {0} of list {1} counts nothing this server counts; left out", quest->Id,
                     event.ListDescId);
      continue;
    }
    list.Quests.push_back(std::move(given));
  }
  // ServeQuestEvents and Count compare this with the end of the current week, so all three have to
  // derive it the same way.
  list.ResetDate = weekStart + EVENT_WEEK_SECONDS;
}

// The pointer is to the item held in the state, so changes through it change the player's list.
QuestsListItemClient* ListOf(PlayerState& state, int16_t listDescId) {
  for (auto& entry : state.Items) {
    auto* list = dynamic_cast<QuestsListItemClient*>(entry->Item.get());
    if (list != nullptr && list->DescId == listDescId) return list;
  }
  return nullptr;
}

// This week's event items and quest lists, made or renewed.
void ServeQuestEvents(RuleContext& context, int64_t now) {
  const int32_t start = WeekStart(now);
  const int32_t end = start + EVENT_WEEK_SECONDS;
  for (const QuestEvent& event : QuestEvents(context.ItemsDb)) {
    Common::QuestGameEventClientItem* item = nullptr;
    for (auto& entry : context.State.Items) {
      auto* held = dynamic_cast<Common::QuestGameEventClientItem*>(entry->Item.get());
      if (held != nullptr && held->DescId == event.Event->Id) item = held;
    }
    // An event whose requirements the player does not meet does not run for them.
    if (!Unmet(context, event.Event->QuestData->Requirements, nullptr).empty()) {
      if (item != nullptr && item->Active) {
        // Only the item is switched off. The list keeps its progress, which counts on if the
        // player meets the requirements again within the same week.
        item->Active = false;
        context.Changed(*item);
      }
      continue;
    }
    if (item == nullptr) {
      // The cast back is sound because Add is handed an object of exactly this type.
      item = static_cast<Common::QuestGameEventClientItem*>(&context.State.Add(
          std::make_unique<Common::QuestGameEventClientItem>(ItemID::Invalid, event.Event->Id, true, start, end)));
      context.Changed(*item);
    } else if (!item->Active || item->StartTime != start || item->EndTime != end) {
      item->Active = true;
      item->StartTime = start;
      item->EndTime = end;
      context.Changed(*item);
    }
    QuestsListItemClient* list = ListOf(context.State, event.ListDescId);
    if (list == nullptr) {
      list = static_cast<QuestsListItemClient*>(
          &context.State.Add(std::make_unique<QuestsListItemClient>(ItemID::Invalid, event.ListDescId)));
      GiveQuests(*list, event, start);
      context.Changed(*list);
    } else if (list->ResetDate != std::optional<int32_t>(end)) {
      GiveQuests(*list, event, start);
      context.Changed(*list);
    }
  }
}

// Counts `amount` on every counter of a running quest that `counts` takes.
template <class TCounter, class TCounts>
void Count(RuleContext& context, int64_t now, TCounts counts) {
  const int32_t start = WeekStart(now);
  for (const QuestEvent& event : QuestEvents(context.ItemsDb)) {
    if (!Unmet(context, event.Event->QuestData->Requirements, nullptr).empty()) continue;
    QuestsListItemClient* list = ListOf(context.State, event.ListDescId);
    // A list of another week waits for the player's next entry.
    if (list == nullptr || list->ResetDate != std::optional<int32_t>(start + EVENT_WEEK_SECONDS)) continue;
    bool changed = false;
    for (auto& quest : list->Quests) {
      if (quest.State != QuestState::Active) continue;
      // Starts true and is cleared by any counter below its target, including counters of kinds
      // other than TCounter, so a quest with mixed counters waits for all of them.
      bool done = true;
      for (auto& accumulator : quest.Accumulators) {
        const auto* counter = dynamic_cast<const TCounter*>(accumulator.Requirement.get());
        const double target = accumulator.Requirement != nullptr ? TargetOf(*accumulator.Requirement) : 0.0;
        if (counter != nullptr && counts(*counter) && accumulator.CurrentValue < target) {
          // Each call adds one step, capped at the target: with a target of 2.5 the values run 1,
          // 2, 2.5.
          accumulator.CurrentValue = std::min(target, accumulator.CurrentValue + 1.0);
          changed = true;
        }
        done = done && accumulator.CurrentValue >= target;
      }
      if (done) {
        quest.State = QuestState::Completed;
        changed = true;
      }
    }
    // One report per list, however many of its quests moved, and none when nothing did.
    if (changed) context.Changed(*list);
  }
}

void CountAnswered(RuleContext& context, int64_t now, const std::string& declaration) {
  // Progress comes from the request's declaration name alone; one answered request is one step on
  // every matching counter, and other declarations count nothing.
  if (declaration == "Heroes.StartHeroLevelUp") {
    Count<Yal::HeroLevelUpCountAccumulatorRequirement>(
        context, now, [](const Yal::HeroLevelUpCountAccumulatorRequirement&) { return true; });
  }
}

// The list and quest a request names, or the reason there are none.
struct Named {
  QuestsListItemClient* List = nullptr;
  QuestsListItemClient::QuestClient* Quest = nullptr;
  const Yal::QuestListItemDataDescription::Quest* Description = nullptr;
};

// Members are filled as far as the search gets, so callers must test Quest and Description before
// using them; a non-null Quest implies a non-null List. Quest points into the list's Quests vector
// and is invalid once GiveQuests has cleared it.
Named Find(RuleContext& context, ItemID listId, const std::string& questId) {
  Named named;
  named.List = dynamic_cast<QuestsListItemClient*>(context.State.Find(listId));
  if (named.List == nullptr) return named;
  for (auto& quest : named.List->Quests) {
    if (quest.Guid == questId) named.Quest = &quest;
  }
  const Yal::QuestListItemDescription* const* list = context.ItemsDb.QuestLists.TryGet(named.List->DescId);
  const Yal::QuestListItemDataDescription* const* data =
      list != nullptr && *list != nullptr ? context.ItemsDb.QuestListsData.TryGet((*list)->Data) : nullptr;
  // The live quest holds only progress; its drop and its price come from the description with the
  // same id.
  if (named.Quest != nullptr && data != nullptr && *data != nullptr) {
    for (const auto& quest : (*data)->Quests) {
      if (quest != nullptr && quest->Id == named.Quest->DescId) named.Description = quest.get();
    }
  }
  return named;
}

// Why the quest event of the list does not run for the player; empty when
// it does (or no event names the list).
std::string ClosedEventOf(RuleContext& context, const QuestsListItemClient& list) {
  for (const QuestEvent& event : QuestEvents(context.ItemsDb)) {
    // Several events may name the same list, and then the first closed one refuses, even if
    // another is open.
    if (event.ListDescId != list.DescId) continue;
    if (std::string unmet = Unmet(context, event.Event->QuestData->Requirements, nullptr); !unmet.empty()) {
      return "the quest event " + std::to_string(event.Event->Id) + " is closed: " + unmet;
    }
  }
  return {};
}

// An unknown quest is answered with a response carrying QuestNotFound, while the other refusals
// carry no response, only a reason.
std::optional<Meta::RuleReply> CollectRewards(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto* request = dynamic_cast<const Quests::CollectQuestRewardsRequest*>(&model);
  if (request == nullptr) return Meta::RuleReply{nullptr, "not a quest reward request"};
  auto response = std::make_unique<Quests::CollectQuestRewardsRequest::Response>();
  const Named named = Find(context, request->QuestListItemId, request->QuestId);
  if (named.Quest == nullptr || named.Description == nullptr) {
    response->Result = Quests::CollectQuestRewardsRequest::Response::ResultCode::QuestNotFound;
    return Meta::RuleReply{std::move(response), {}};
  }
  if (std::string closed = ClosedEventOf(context, *named.List); !closed.empty()) return Meta::RuleReply{nullptr, closed};
  if (named.Quest->State != QuestState::Completed) {
    return Meta::RuleReply{nullptr, named.Quest->State == QuestState::Collected
                                        ? "the quest's reward was collected already"
                                        : "the quest is not completed"};
  }
  response->DropItems = GiveDrop(context, named.Description->DropItems.get(), "quest " + request->QuestId);
  // This state is what makes a second request for the same reward fail the check above.
  named.Quest->State = QuestState::Collected;
  context.Changed(*named.List);
  return Meta::RuleReply{std::move(response), {}};
}

std::optional<Meta::RuleReply> ForceComplete(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto* request = dynamic_cast<const Quests::ForceCompleteQuestRequest*>(&model);
  if (request == nullptr) return Meta::RuleReply{nullptr, "not a quest request"};
  auto response = std::make_unique<Quests::ForceCompleteQuestRequest::Response>();
  const Named named = Find(context, request->QuestListItemId, request->QuestId);
  if (named.Quest == nullptr || named.Description == nullptr) {
    response->Result = Quests::ForceCompleteQuestRequest::Response::ResultCode::QuestNotFound;
    return Meta::RuleReply{std::move(response), {}};
  }
  if (std::string closed = ClosedEventOf(context, *named.List); !closed.empty()) return Meta::RuleReply{nullptr, closed};
  if (named.Quest->State != QuestState::Active) return Meta::RuleReply{nullptr, "the quest is completed already"};
  const Yal::Price* price = named.Description->ForceCompletePrice.get();
  if (price == nullptr || price->Items().empty()) return Meta::RuleReply{nullptr, "the quest cannot be completed for a price"};
  // Charged after every other check, so a request refused for another reason costs nothing.
  if (std::string lacking = Charge(context, Bill(price)); !lacking.empty()) return Meta::RuleReply{nullptr, lacking};
  for (auto& accumulator : named.Quest->Accumulators) {
    // Brings the counters in line with the Completed state. No drop is given here: the player
    // still has to collect it through CollectRewards.
    if (accumulator.Requirement != nullptr) accumulator.CurrentValue = TargetOf(*accumulator.Requirement);
  }
  named.Quest->State = QuestState::Completed;
  context.Changed(*named.List);
  return Meta::RuleReply{std::move(response), {}};
}

}  // namespace EventQuestDetail

void RegisterEventQuestRules(RuleTable& rules, GameClock clock) {
  using namespace EventQuestDetail;
  // Each handler keeps its own copy of the clock. Entry and counting must read the same clock, or
  // they would disagree on the week and Count would skip the lists.
  rules.OnEntered("quest events", [clock](RuleContext& context) { ServeQuestEvents(context, clock()); });
  rules.OnAnswered("quest counters", [clock](RuleContext& context, const std::string& declaration,
                                             const Serializer::IDataStruct& request) {
    (void)request;
    CountAnswered(context, clock(), declaration);
  });
  rules.OnRequest("Quests.CollectQuestRewards", CollectRewards);
  rules.OnRequest("Quests.ForceCompleteQuest", ForceComplete);
}

}  // namespace Servers::Game
