#pragma once

// Timed actions on the main thread, once or repeatedly, run once per frame
// in list order by the director (Director.h). An action is in a scheduler at
// most once: scheduling it again restarts it. Actions are known by their
// identity, the target object they belong to and the method's name, so that
// they can be unscheduled later (a std::function cannot be compared).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/TypeName.h"

namespace Client::Core {

// A callback with an identity: same target and same method means the same
// callback. The target may be null (a free action named by its method).
class ScheduleAction {
 public:
  ScheduleAction() = default;
  ScheduleAction(const void* target, std::string targetName, std::string method, std::function<void()> call)
      : mTarget(target),
        mBody(std::make_shared<const Body>(Body{std::move(targetName), std::move(method), std::move(call)})) {}

  // target->method() under the name `method`.
  template <class T>
  static ScheduleAction Bind(T* target, std::string method, void (T::*fn)()) {
    return ScheduleAction(target, Shared::TypeName<T>(), std::move(method), [target, fn] { (target->*fn)(); });
  }
  // A callable that belongs to `target`, named `method`.
  template <class T, class F>
  static ScheduleAction Of(const T* target, std::string method, F&& call) {
    return ScheduleAction(target, Shared::TypeName<T>(), std::move(method), std::function<void()>(std::forward<F>(call)));
  }

  const void* Target() const { return mTarget; }
  const std::string& TargetName() const { return mBody ? mBody->TargetName : Empty(); }
  const std::string& Method() const { return mBody ? mBody->Method : Empty(); }
  void operator()() const {
    if (mBody && mBody->Call) mBody->Call();
  }
  bool SameCallback(const ScheduleAction& other) const { return mTarget == other.mTarget && Method() == other.Method(); }

 private:
  // Immutable once made and shared by copies: the scheduler copies an
  // action around each call, and that copy must not allocate every beat.
  struct Body {
    std::string TargetName;
    std::string Method;
    std::function<void()> Call;
  };
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }

  const void* mTarget = nullptr;
  std::shared_ptr<const Body> mBody;
};

enum class ScheduleRecordType : int32_t { Once = 0, Repeated = 1 };

struct ScheduleRecord {
  // Game time in seconds at which it fires next.
  double Time = 0;
  double Delay = 0;
  const void* Target = nullptr;
  ScheduleAction Action;
  ScheduleRecordType Type = ScheduleRecordType::Once;
  // Identity within the scheduler (records move while the list changes).
  uint64_t Id = 0;

  // "Target: {0} action: {1}"
  std::string ToString() const;
};

class Scheduler {
 public:
  // Game time comes from the engine loop unless a clock is given.
  using Clock = std::function<double()>;
  Scheduler();
  explicit Scheduler(Clock clock);

  // One-shot after `delayInSeconds`; at once (and no record) for 0 or less.
  void Schedule(ScheduleAction action, double delayInSeconds);
  // Every `intervalInSeconds`; 0 or less runs it at once and then every frame.
  void ScheduleUpdate(ScheduleAction action, double intervalInSeconds);
  // Removes the records of the same callback; only the first when `firstOnly`.
  void Unschedule(const ScheduleAction& action, bool firstOnly);
  void UnscheduleAllByTarget(const void* target);
  // With `checkItems`, each record still present is logged as an error
  // first ("Scheduler error: {0} on {1} wasn't unscheduled properly").
  void UnscheduleAll(bool checkItems);
  // "SCHEDULE {0} {1}" (target, method) at DEBUG for each record.
  void LogAll() const;
  // Runs the due records; an action's exception is logged and the rest run.
  void Update();

  bool IsScheduled(const ScheduleAction& action) const;
  size_t Count() const { return scheduleItems.size(); }
  const std::vector<ScheduleRecord>& Records() const { return scheduleItems; }

 private:
  void Add(ScheduleAction action, double delay, ScheduleRecordType type);
  double Now() const;
  Clock mClock;
  std::vector<ScheduleRecord> scheduleItems;
  uint64_t mNextId = 1;
};

}  // namespace Client::Core
