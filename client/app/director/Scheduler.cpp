/*
 * Keeps a flat list of timed records and fires those whose time has come. Both scheduling calls go
 * through Add, which first drops a record of the same callback and then either runs the action at
 * once or appends a record; Update walks the list. Actions may schedule and unschedule while
 * Update runs them, so a record is found again by its Id, not by position or iterator.
 */
#include "client/app/director/Scheduler.h"

#include <algorithm>
#include <exception>

#include "log/Log.h"
#include "platform/loop/EngineLoop.h"

namespace Client::Core {

using Shared::Log;

std::string ScheduleRecord::ToString() const { return "Target: " + Action.TargetName() + " action: " + Action.Method(); }

Scheduler::Scheduler() : mClock([] { return Platform::Loop::Loop().Time(); }) {}
Scheduler::Scheduler(Clock clock) : mClock(std::move(clock)) {}

double Scheduler::Now() const { return mClock ? mClock() : 0.0; }

void Scheduler::Schedule(ScheduleAction action, double delayInSeconds) {
  Add(std::move(action), delayInSeconds, ScheduleRecordType::Once);
}

void Scheduler::ScheduleUpdate(ScheduleAction action, double intervalInSeconds) {
  Add(std::move(action), intervalInSeconds, ScheduleRecordType::Repeated);
}

void Scheduler::Add(ScheduleAction action, double delay, ScheduleRecordType type) {
  Unschedule(action, false);
  if (delay <= 0) {
    // A repeating action also keeps a record, so it runs every frame after.
    if (type == ScheduleRecordType::Repeated) {
      // The record goes in before the call, so an action that unschedules itself on this first run
      // really ends the repetition.
      ScheduleRecord record{Now(), delay, action.Target(), action, type, mNextId++};
      scheduleItems.push_back(std::move(record));
    }
    try {
      action();
    } catch (const std::exception& e) {
      Log::e("Exception during scheduled action {0}", action.Method());
      Log::wtf(e);
    }
    return;
  }
  ScheduleRecord record{Now() + delay, delay, action.Target(), std::move(action), type, mNextId++};
  scheduleItems.push_back(std::move(record));
}

void Scheduler::Unschedule(const ScheduleAction& action, bool firstOnly) {
  for (auto it = scheduleItems.begin(); it != scheduleItems.end();) {
    if (it->Action.SameCallback(action)) {
      it = scheduleItems.erase(it);
      if (firstOnly) return;
    } else {
      ++it;
    }
  }
}

// A null target matches the free actions, so it removes them all.
void Scheduler::UnscheduleAllByTarget(const void* target) {
  scheduleItems.erase(std::remove_if(scheduleItems.begin(), scheduleItems.end(),
                                     [target](const ScheduleRecord& r) { return r.Target == target; }),
                      scheduleItems.end());
}

void Scheduler::UnscheduleAll(bool checkItems) {
  if (checkItems) {
    for (const ScheduleRecord& r : scheduleItems) {
      Log::e("Scheduler error: {0} on {1} wasn't unscheduled properly", r.Action.Method(), r.Action.TargetName());
    }
  }
  scheduleItems.clear();
}

void Scheduler::LogAll() const {
  for (const ScheduleRecord& r : scheduleItems) Log::d("SCHEDULE {0} {1}", r.Action.TargetName(), r.Action.Method());
}

bool Scheduler::IsScheduled(const ScheduleAction& action) const {
  return std::any_of(scheduleItems.begin(), scheduleItems.end(),
                     [&](const ScheduleRecord& r) { return r.Action.SameCallback(action); });
}

void Scheduler::Update() {
  const double now = Now();
  size_t index = 0;
  while (index < scheduleItems.size()) {
    if (scheduleItems[index].Time > now) {
      ++index;
      continue;
    }
    // The action may change the list: keep what identifies the record.
    const uint64_t id = scheduleItems[index].Id;
    const ScheduleRecordType type = scheduleItems[index].Type;
    // The copy shares the action's body and keeps the callable alive even if the running action
    // erases its own record.
    const ScheduleAction action = scheduleItems[index].Action;
    try {
      action();
    } catch (const std::exception& e) {
      Log::e("Exception during scheduled action {0}", action.Method());
      Log::wtf(e);
    } catch (...) {
      Log::e("Exception during scheduled action {0}", action.Method());
    }
    // An action that schedules itself again has replaced its record with one under a new Id. The
    // old Id is then not found, so the new record is neither erased nor advanced here.
    auto it = std::find_if(scheduleItems.begin(), scheduleItems.end(), [id](const ScheduleRecord& r) { return r.Id == id; });
    if (it == scheduleItems.end()) {
      // The action removed its own record; whatever moved into its place runs next.
      continue;
    }
    const size_t at = static_cast<size_t>(it - scheduleItems.begin());
    if (type == ScheduleRecordType::Once) {
      scheduleItems.erase(it);
      index = at;
    } else {
      // The next time counts from the planned one, not from now: with a delay of 1 and a time of
      // 10, an Update at 12.5 sets 11, and the following ones run it again, once each, until the
      // time is past the present.
      it->Time += it->Delay;
      index = at + 1;
    }
  }
}

}  // namespace Client::Core
