/*
 * Runs the store events in a weekly rotation and decides whether an item sold by events may be
 * bought. EventTurns computes the rotation from the time alone, with no stored position, and
 * ServeEvents brings the player's event item in line with its first entry on each entry to the
 * server. StoreEventRefusal then relies on that held item rather than on the rotation, so it
 * depends on ServeEvents having run for the player.
 */
#include "servers/game/EventRules.h"

#include <algorithm>
#include <memory>

#include "client/app/network/MetaYalProtocol.h"
#include "core/time/UnixTime.h"
#include "log/Log.h"
#include "meta/events/GameEventDescriptions.h"
#include "meta/models/GameEventModels.h"
#include "servers/game/PlayerRequirements.h"
#include "servers/meta/MetaSession.h"

namespace Servers::Game {

namespace {

namespace Yal = Shared::CommonData::Yal;
namespace Common = Shared::Meta::Common;

// 1970-01-01 was a Thursday: weeks start four days later, on a Monday.
constexpr int64_t FIRST_MONDAY = 4 * 24 * 3600;

// The events the server can run, in their screens' order.
std::vector<const Yal::GameEventDescription*> RunnableEvents(const Yal::ItemsDescriptions& items) {
  // The position in this vector decides which week an event gets, so adding, removing or
  // reordering events shifts the whole rotation.
  std::vector<const Yal::GameEventDescription*> events;
  for (const auto& [id, event] : items.GameEvents) {
    const auto* store = dynamic_cast<const Yal::StoreGameEventDescription*>(event);
    // Events without data are dropped here, which lets the sort below and EventTurns' users read
    // Data() unchecked.
    if (store == nullptr || store->Data() == nullptr) continue;
    events.push_back(store);
  }
  auto order = [](const Yal::GameEventDescription* e) {
    const auto* visual = e->Data()->Visual.get();
    return visual != nullptr ? visual->Order : 0.0f;
  };
  std::stable_sort(events.begin(), events.end(), [&](const auto* a, const auto* b) {
    if (order(a) != order(b)) return order(a) < order(b);
    // The id settles equal orders; otherwise the table's iteration order would decide whose week
    // it is.
    return a->Id < b->Id;
  });
  return events;
}

int32_t ClampSeconds(int64_t seconds) { return int32_t(std::clamp<int64_t>(seconds, 0, INT32_MAX)); }

// Why the event does not run for the player (its requirements); empty when it does.
std::string ClosedFor(RuleContext& context, int16_t eventDescId) {
  const Yal::GameEventDescription* event = nullptr;
  // An event that cannot be found counts as closed, since any non-empty text means closed.
  if (!context.ItemsDb.GameEvents.TryGetValue(eventDescId, event) || event == nullptr || event->Data() == nullptr) {
    return "event " + std::to_string(eventDescId) + " is not in the item database";
  }
  return Unmet(context, event->Data()->Requirements, nullptr);
}

void ServeEvents(RuleContext& context) {
  const std::vector<EventTurn> turns = EventTurns(context.ItemsDb, Shared::UnixTime::UnixTimeNow());
  PlayerState& state = context.State;
  // The emptiness test comes first because front() on an empty vector is undefined; the loop below
  // reads front() only when `open` is true.
  const bool open = !turns.empty() && ClosedFor(context, turns.front().DescId).empty();
  // The running event's item, made or renewed; every other event item goes.
  bool held = false;
  for (size_t i = 0; i < state.Items.size();) {
    auto* event = state.Items[i]->Item != nullptr
                      ? dynamic_cast<Common::GameEventClientItem*>(state.Items[i]->Item.get())
                      : nullptr;
    // Quest events run on rules of their own.
    if (event == nullptr || dynamic_cast<Common::QuestGameEventClientItem*>(event) != nullptr) {
      ++i;
      continue;
    }
    // Once one matching item is held, `!held` makes any duplicate count as not running, so it is
    // removed as well.
    const bool running = open && !held && event->DescId == turns.front().DescId &&
                         dynamic_cast<Common::StoreGameEventClientItem*>(event) != nullptr;
    if (!running) {
      // Removed takes it out of the state too.
      context.Removed(event->ItemId);
      continue;
    }
    held = true;
    const EventTurn& turn = turns.front();
    if (!event->Active || event->StartTime != turn.StartTime || event->EndTime != turn.EndTime) {
      event->Active = true;
      event->StartTime = turn.StartTime;
      event->EndTime = turn.EndTime;
      context.Changed(*event);
    }
    ++i;
  }
  if (open && !held) {
    const EventTurn& turn = turns.front();
    Item& made = state.Add(std::make_unique<Common::StoreGameEventClientItem>(ItemID::Invalid, turn.DescId, true,
                                                                              turn.StartTime, turn.EndTime));
    context.Changed(made);
  }
  Common::PendingGameEvents pending;
  // Starts at 1 because turn 0 is the running event. The waiting events are announced even when
  // the running one is closed to this player.
  for (size_t i = 1; i < turns.size(); ++i) {
    auto entry = std::make_unique<Common::PendingGameEvent>();
    entry->Type = Common::PendingGameEventType::StartTime;
    entry->DescId = turns[i].DescId;
    entry->StartTime = turns[i].StartTime;
    pending.GameEvents.push_back(std::move(entry));
  }
  // A session without its protocol (none connected) has nowhere to send it.
  if (MetaYalProtocol* protocol = context.Session.Declarations(); protocol != nullptr && !context.Session.HasStopped()) {
    protocol->GameEvents.PendingGameEventsUpdate.Send(pending);
  }
}

}  // namespace

// Lists each event once, in n consecutive weeks. At 10000000 with four events the week is 15, so
// event 3 runs from 9417600, followed by events 0, 1 and 2, each a week later.
std::vector<EventTurn> EventTurns(const Yal::ItemsDescriptions& items, int64_t nowSeconds) {
  const std::vector<const Yal::GameEventDescription*> events = RunnableEvents(items);
  std::vector<EventTurn> turns;
  if (events.empty()) return turns;
  const int64_t n = int64_t(events.size());
  // Floor division: a moment before the first Monday still has its week.
  const int64_t since = nowSeconds - FIRST_MONDAY;
  const int64_t week = since >= 0 ? since / EVENT_WEEK_SECONDS : -((-since + EVENT_WEEK_SECONDS - 1) / EVENT_WEEK_SECONDS);
  // In C++ the remainder of a negative number is negative: week -1 of four events gives -1, and
  // adding n turns it into index 3.
  const int64_t first = ((week % n) + n) % n;
  for (int64_t k = 0; k < n; ++k) {
    const int64_t start = FIRST_MONDAY + (week + k) * EVENT_WEEK_SECONDS;
    const auto* event = events[size_t((first + k) % n)];
    turns.push_back(EventTurn{event->Id, ClampSeconds(start), ClampSeconds(start + EVENT_WEEK_SECONDS)});
  }
  return turns;
}

std::string StoreEventRefusal(RuleContext& context, int16_t storeItemId, bool shelved) {
  // A shelved item needs no event, so no event is looked at.
  if (shelved) return {};
  std::string closed;
  for (const auto& [id, description] : context.ItemsDb.GameEvents) {
    const auto* event = dynamic_cast<const Yal::StoreGameEventDescription*>(description);
    if (event == nullptr || event->StoreData == nullptr) continue;
    bool sells = false;
    for (const auto& element : event->StoreData->Elements) {
      // An element can offer the item in either of two places, and a match in one is enough.
      sells = sells || (element != nullptr && (element->OneStoreItem == storeItemId ||
                                               (element->ManyStoreItem && *element->ManyStoreItem == storeItemId)));
    }
    if (!sells) continue;
    bool running = false;
    for (const auto& entry : context.State.Items) {
      const auto* held = dynamic_cast<const Common::StoreGameEventClientItem*>(entry->Item.get());
      running = running || (held != nullptr && held->DescId == event->Id && held->Active);
    }
    const std::string unmet = Unmet(context, event->StoreData->Requirements, nullptr);
    // One open event that sells the item settles it, whatever reason an earlier closed event left
    // in `closed`.
    if (running && unmet.empty()) return {};
    // Only the first reason is kept. If no event sells the item, `closed` stays empty and nothing
    // is refused here.
    if (closed.empty()) {
      closed = "store item " + std::to_string(storeItemId) + " is sold by event " + std::to_string(event->Id) +
               (unmet.empty() ? std::string(", which is not running") : ", which is closed: " + unmet);
    }
  }
  return closed;
}

void RegisterEventRules(RuleTable& rules) { rules.OnEntered("events", ServeEvents); }

}  // namespace Servers::Game
