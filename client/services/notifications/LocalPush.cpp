/*
 * Plans the local notifications and hands them to the notification SDK. ReSchedule wipes the old
 * plan, then lets the common and the upgrade controllers propose times, which pass from the
 * controller's check of the past to the manager. The manager shifts each time out of the near
 * future and the night and away from times already taken, then gives it the next id. Its list of
 * taken times and its id counter are shared by both controllers, so whoever proposes first gets
 * the better slot.
 */
#include "client/services/notifications/LocalPush.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "client/app/localization/LocalizationController.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"

namespace Services::Notifications {

using Platform::Sdk::HalvoNotificationManager;
using Shared::Log;

namespace {
constexpr int64_t DAY = 86400;
constexpr int64_t HOUR = 3600;
std::mutex gLocalTimeLock;

// Rounds towards negative infinity, where plain division rounds towards zero: -1 by 86400 gives -1
// instead of 0. SkipNightTime needs this to find the start of the day for local times before 1970.
// The divisor must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
}  // namespace

// --- clocks and texts ---

int64_t SystemPushClock::UtcNowSeconds() const { return int64_t(std::time(nullptr)); }

// Gives the offset in force at the given moment, not now, so a notification due after a
// daylight-saving change is judged by its own local time. If the conversion fails, the result is 0
// and the time is treated as UTC.
int32_t SystemPushClock::LocalOffsetSeconds(int64_t unixSeconds) const {
  std::lock_guard<std::mutex> lock(gLocalTimeLock);
  const std::time_t t = std::time_t(unixSeconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return 0;
  return int32_t(local.tm_gmtoff);
}

const SystemPushClock& SystemPushClock::Instance() {
  static const SystemPushClock clock;
  return clock;
}

// Adds the clock's offset and then breaks the sum down as if it were UTC, so the text follows the
// clock passed in and not the system's time zone. With an offset of 7200, time 0 reads 1970-01-01
// 02:00:00.
std::string LocalTimeText(int64_t unixSeconds, const IPushClock& clock) {
  const int64_t local = unixSeconds + clock.LocalOffsetSeconds(unixSeconds);
  const std::time_t t = std::time_t(local);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[80];  // room for any int fields, so no truncation
  std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string LocalNotification::ToString(const IPushClock& clock) const {
  return "Notification:" + std::to_string(Id) + ":" + Message + ":" + LocalTimeText(Date, clock) + ":" + Icon + ":" +
         LargeIcon;
}

// Gives 0 when no completion time is known, which the scheduler treats as nothing to announce.
int64_t CraftBuildingExtensions::GetCraftRemainingTime(const LocalPushFacts::Craft& craft,
                                                       const ILocalPushSources& sources) {
  return craft.CraftCompleteTime ? sources.RemainingSeconds(*craft.CraftCompleteTime) : 0;
}

int64_t TowerMissionsBuildingExtensions::GetRemainingTimeToDailyRewards(const LocalPushFacts::Tower& tower,
                                                                        const ILocalPushSources& sources) {
  return sources.RemainingSeconds(tower.DailyRewardGenerateTime);
}

// --- the SDK bridge ---

void LocalPushService::Init(HalvoNotificationManager::IHalvoNotificationDelegate* delegate) {
  // Null removes the delegate, as the destructor of PushNotificationManager does.
  HalvoNotificationManager::getInstance().SetDelegate(delegate);
}

void LocalPushService::AddNotification(const LocalNotification& notification) {
  HalvoNotificationManager::LocalNotification n;
  n.Id = notification.Id;
  n.Text = notification.Message;
  n.FireTime = notification.Date;
  n.Icon = notification.Icon;
  n.LargeIcon = notification.LargeIcon;
  HalvoNotificationManager::getInstance().addLocalNotification(n);
}

void LocalPushService::RemoveAllLocalNotifications() {
  HalvoNotificationManager& sdk = HalvoNotificationManager::getInstance();
  // Works from the SDK's own list, not from the manager's record of taken times, so it also
  // reaches notifications that the manager did not place itself.
  for (const auto& n : sdk.getLocalNotifications()) sdk.removeLocalNotification(n.Id);
}

// --- placing ---

LocalPushManager::LocalPushManager(const IPushClock& clock, Localizer localizer)
    : mClock(&clock), mLocalizer(std::move(localizer)) {
  // An empty localizer is replaced by the game's translations, and a key without a translation is
  // shown as the key itself. The clock is kept by address and has to outlive the manager.
  if (!mLocalizer) {
    mLocalizer = [](const std::string& key) {
      return Client::Localization::LocalizationManager::GetTranslation(key).value_or(key);
    };
  }
}

// Raises anything too close to now, or already past, to the earliest allowed moment; later times
// pass unchanged.
int64_t LocalPushManager::FixNearFuture(int64_t time) const {
  const int64_t now = mClock->UtcNowSeconds();
  return time < now + MIN_INTERVAL_FROM_NOW ? now + MIN_INTERVAL_FROM_NOW : time;
}

// Times are compared on the local clock and the offset is taken off again for the result. Before
// the day begins, the time moves to that same day's beginning; after the day ends, to the next
// day's beginning. Both limits themselves count as day. The result is never earlier than the
// input.
int64_t LocalPushManager::SkipNightTime(int64_t time) const {
  const int64_t offset = mClock->LocalOffsetSeconds(time);
  const int64_t local = time + offset;
  const int64_t day = FloorDiv(local, DAY) * DAY;
  if (local < day + DAY_BEGIN_HOURS * HOUR) return day + DAY_BEGIN_HOURS * HOUR - offset;
  if (local > day + DAY_END_HOURS * HOUR) return day + DAY + DAY_BEGIN_HOURS * HOUR - offset;
  return time;
}

// Finds a slot at or after the date that keeps the minimum interval to both neighbours. It relies
// on mScheduledTimes being sorted by time, and keeps it so. Night aside, with an interval of 100
// and 1000 and 1100 taken, a request for 1050 moves to 1100 because of the first, then to 1200
// because of the second. Times already placed do not move.
int64_t LocalPushManager::ReserveNextFreeTime(int64_t date, int32_t id) {
  size_t index = size_t(std::find_if(mScheduledTimes.begin(), mScheduledTimes.end(),
                                     [date](const ScheduledNotification& s) { return s.Time > date; }) -
                        mScheduledTimes.begin());
  bool moved = false;
  for (;;) {
    // An equal time counts as the previous neighbour, because the search above stops at the first
    // strictly later one.
    if (index >= 1 && date - mScheduledTimes[index - 1].Time < MIN_INTERVAL_BETWEEN_NOTIFICATIONS) {
      date = SkipNightTime(mScheduledTimes[index - 1].Time + MIN_INTERVAL_BETWEEN_NOTIFICATIONS);
      moved = true;
    } else {
      moved = false;
    }
    // The difference is negative when the move above has carried the date past this neighbour;
    // that counts as too close as well, so the date goes behind it.
    if (index < mScheduledTimes.size() &&
        mScheduledTimes[index].Time - date < MIN_INTERVAL_BETWEEN_NOTIFICATIONS) {
      date = SkipNightTime(mScheduledTimes[index].Time + MIN_INTERVAL_BETWEEN_NOTIFICATIONS);
      ++index;
      continue;
    }
    // A moved date gets one more round against both neighbours. It now keeps the interval to the
    // previous one, so the loop ends unless the next one is in the way, and each such step raises
    // the index.
    if (moved) continue;
    break;
  }
  // The index has followed the date past each neighbour it jumped over, so inserting here keeps
  // the list sorted.
  mScheduledTimes.insert(mScheduledTimes.begin() + std::ptrdiff_t(index), ScheduledNotification{id, date});
  return date;
}

LocalNotification LocalPushManager::Schedule(int64_t pushTime, const std::string& key) {
  const int32_t id = mNotificationId++;
  LocalNotification n;
  n.Id = id;
  // The order matters: raising to the near future may land in the night, so the night is skipped
  // afterwards, and the search for a free slot comes last because it depends on the final wish.
  // Each step can only delay, so none undoes the lower limit of the first.
  n.Date = ReserveNextFreeTime(SkipNightTime(FixNearFuture(pushTime)), id);
  n.Message = mLocalizer(key);
  n.Icon = "app_small_icon";
  n.LargeIcon = "app_icon";
  LocalPushService::AddNotification(n);
  return n;
}

// The three resets belong together: ids start again at 0, so a notification left in the SDK could
// share its id with a new one, and leftover times would push new notifications away from free
// slots.
void LocalPushManager::RemoveAllLocalNotifications() {
  LocalPushService::RemoveAllLocalNotifications();
  mScheduledTimes.clear();
  mNotificationId = 0;
}

// --- controllers ---

LocalPushControllerBase::LocalPushControllerBase(LocalPushManager* manager) : mLocalPushController(manager) {
  DBG::Diagnostics::Assert(manager != nullptr, "LocalPushControllerBase needs its push manager");
}

void LocalPushControllerBase::Schedule(int64_t pushTime, const std::string& key) {
  const IPushClock& clock = mLocalPushController->Clock();
  // A future time gives a negative difference and passes. A time slightly in the past passes too,
  // and the manager moves it to the near future; an older one is dropped with a warning.
  if (clock.UtcNowSeconds() - pushTime < SANITY_CHECK_INTERVAL_INTO_PAST) {
    const LocalNotification n = mLocalPushController->Schedule(pushTime, key);
    Log::d("Scheduled [{0}, {1}] at {2}", key, LocalTimeText(pushTime, clock), LocalTimeText(n.Date, clock));
  } else {
    Log::w("Can't schedule [{0}, {1}]. It is in the past", key, LocalTimeText(pushTime, clock));
  }
}

// These reminders count from the moment of this call and need no inventory, so they are planned
// even when the client has no facts.
void LocalPushControllerCommon::ScheduleAllImpl() {
  Schedule(Now() + 6 * HOUR, "push_local/since_enterance_hours_6");
  Schedule(Now() + 3 * DAY, "push_local/since_enterance_days_3");
  Schedule(Now() + 7 * DAY, "push_local/since_enterance_days_7");
  Schedule(Now() + 14 * DAY, "push_local/since_enterance_days_14");
  Schedule(Now() + 30 * DAY, "push_local/since_enterance_days_30");
}

void LocalPushControllerUpgrades::ScheduleByRemainingTime(int64_t remainingSeconds, const std::string& key) {
  // The remaining time is measured on the server's clock and added to the local one, so a
  // difference between the two clocks does not shift the notification. Zero or less means that the
  // moment has passed.
  if (remainingSeconds > 0) Schedule(Now() + remainingSeconds, key);
}

void LocalPushControllerUpgrades::ScheduleChest(const LocalPushFacts::Building& containers, int16_t boxPackId,
                                                const std::string& key) {
  auto it = containers.PackNextCollectTimes.find(boxPackId);
  if (it == containers.PackNextCollectTimes.end() || !it->second) return;
  ScheduleByRemainingTime(mSources->RemainingSeconds(*it->second), key);
}

void LocalPushControllerUpgrades::ScheduleAllImpl() {
  // Without sources only the common reminders are planned.
  if (mSources == nullptr) return;
  // One snapshot serves all the blocks below. Their order sets the priority, since an earlier
  // block takes its slots first.
  const LocalPushFacts facts = mSources->Facts();
  // 1: grade-ups and boxes.
  for (const auto& building : facts.Buildings) {
    if (building.IsGradingUp && building.UpgradeEndTime) {
      // The text key comes from the building itself, unlike the fixed keys in the other blocks.
      ScheduleByRemainingTime(mSources->RemainingSeconds(*building.UpgradeEndTime), building.GradeUpCompleteKey);
    }
    if (building.IsContainers) {
      ScheduleChest(building, 0, "push_local/free_chest_new");
      ScheduleChest(building, 4, "push_local/medium_chest_new");
      ScheduleChest(building, 1, "push_local/premium_chest_new");
      ScheduleChest(building, 2, "push_local/free_booster_ready");
    }
  }
  // 2: hero tasks.
  if (facts.TaskBuilding && facts.TaskBuilding->Purchased) {
    if (facts.TaskBuilding->NextTaskListUpdateDate) {
      // Calls Schedule directly, so a remaining time of zero is not dropped here as it is
      // elsewhere; Schedule then moves it to the near future.
      Schedule(Now() + mSources->RemainingSeconds(*facts.TaskBuilding->NextTaskListUpdateDate),
               "push_local/hero_task_new");
    }
    for (const auto& task : facts.TaskBuilding->Tasks) {
      if (task.Executing && task.ExecutingEndDate) {
        ScheduleByRemainingTime(mSources->RemainingSeconds(*task.ExecutingEndDate), "push_local/hero_task_complete");
      }
    }
  }
  // 3: the gold mine.
  if (facts.MiningGold && facts.MiningGold->IsMine && facts.MiningGold->Purchased && facts.MiningGold->Working) {
    ScheduleByRemainingTime(facts.MiningGold->RemainingSeconds, "push_local/gold_mine_full");
  }
  // 4: daily missions.
  if (facts.DailyMissionsBuilding && facts.DailyMissionsBuilding->Purchased) {
    if (facts.DailyMissionsBuilding->NextMissionsListUpdateDate) {
      ScheduleByRemainingTime(mSources->RemainingSeconds(*facts.DailyMissionsBuilding->NextMissionsListUpdateDate),
                              "push_local/daily_missions_new");
    }
    if (facts.DailyMissionsBuilding->NextReplaceDailyMissionsDate) {
      ScheduleByRemainingTime(mSources->RemainingSeconds(*facts.DailyMissionsBuilding->NextReplaceDailyMissionsDate),
                              "push_local/daily_missions_new");
    }
  }
  // 5: the tower's daily reward.
  if (facts.TowerBuilding && facts.TowerBuilding->Purchased && facts.TowerBuilding->DailyRewardGenerateTime > 0) {
    // The generate time is a plain number, not an optional, so zero or less was taken above as
    // having no date.
    ScheduleByRemainingTime(TowerMissionsBuildingExtensions::GetRemainingTimeToDailyRewards(*facts.TowerBuilding, *mSources),
                            "push_local/tower_daily_reward_new");
  }
  // 6: the craft.
  if (facts.CraftBuilding && facts.CraftBuilding->Purchased && facts.CraftBuilding->CraftCompleteTime) {
    ScheduleByRemainingTime(CraftBuildingExtensions::GetCraftRemainingTime(*facts.CraftBuilding, *mSources),
                            "push_local/craft_complete");
  }
  // 7: arena attempts, due when all are refilled.
  if (facts.ArenaBuilding && facts.ArenaBuilding->Purchased && facts.ArenaBuilding->NextBattleAttemptGenerateTime) {
    const auto& arena = *facts.ArenaBuilding;
    int64_t due = *arena.NextBattleAttemptGenerateTime;
    // The next generated ticket is already covered by the due time, hence the one added to the
    // count. With 2 of 5 tickets, 2 are missing after the next one, so an interval of 3600 adds
    // 7200 seconds. At 4 of 5 the next ticket is the last, and nothing is added.
    const int64_t missing = int64_t(arena.TicketMax) - (int64_t(arena.TicketCount) + 1);
    if (missing > 0) due += missing * arena.AttemptIntervalSeconds;
    ScheduleByRemainingTime(mSources->RemainingSeconds(due), "push_local/async_attempts_full");
  }
  // 8: the arena season.
  if (facts.LeaderBoardReshuffleDate) {
    ScheduleByRemainingTime(mSources->RemainingSeconds(*facts.LeaderBoardReshuffleDate), "push_local/async_season_end");
  }
  // 9: the tutorial reminder.
  if (facts.AccountItem && facts.AccountItem->Level <= facts.AccountItem->TutorialNotificationMaxLevel) {
    // A delay in minutes from now, not a server date: 90 gives 5400 seconds. The level limit is
    // inclusive.
    ScheduleByRemainingTime(int64_t(facts.AccountItem->TutorialNotificationTimeMinutes) * 60,
                            "push_local/tutorial_since_entrance");
  }
  // 10: pending events.
  for (const int64_t start : facts.PendingGameEventStartTimes) {
    ScheduleByRemainingTime(mSources->RemainingSeconds(start), "push_local/meta_events_new_start");
  }
  // 11: events about to end.
  for (const auto& end : facts.GameEventEndTimes) {
    if (!end) continue;
    const int64_t left = mSources->RemainingSeconds(*end);
    // An event that ends in two days gives minus one day here and is skipped, while the one-day
    // reminder below is still planned for a day from now.
    ScheduleByRemainingTime(left - 3 * DAY, "push_local/meta_events_remain_3_days");
    ScheduleByRemainingTime(left - DAY, "push_local/meta_events_remain_1_day");
  }
}

// Both controllers keep the address of this object's own manager, so a copied or moved object
// would have controllers that still point to the old one. The sources may be null.
LocalPushController::LocalPushController(const IPushClock& clock, const ILocalPushSources* sources,
                                         LocalPushManager::Localizer localizer)
    : mLocalPushManager(clock, std::move(localizer)), mCommon(&mLocalPushManager), mUpgrades(&mLocalPushManager, sources) {}

// The removal has to come first, otherwise a second call would add the whole plan again beside the
// old one. The common reminders then claim their slots ahead of the upgrades.
void LocalPushController::ReSchedule() {
  mLocalPushManager.RemoveAllLocalNotifications();
  mCommon.ScheduleAllImpl();
  mUpgrades.ScheduleAllImpl();
}

// The comma expression registers this object as the SDK's delegate before the base class is
// constructed, and then passes the clock on unchanged.
PushNotificationManager::PushNotificationManager(const ILocalPushSources* sources, const IPushClock& clock,
                                                 LocalPushManager::Localizer localizer)
    : LocalPushController((LocalPushService::Init(this), clock), sources, std::move(localizer)) {}

PushNotificationManager::~PushNotificationManager() {
  // Unregisters only if this object is still the delegate, so a manager created later keeps its
  // registration. Without this the SDK would hold a pointer to a destroyed object.
  if (HalvoNotificationManager::getInstance().Delegate() == this) LocalPushService::Init(nullptr);
}

// This and the other callbacks below only log what the SDK reports; they do not change the plan.
void PushNotificationManager::onReceiveNotification(const HalvoNotificationManager::LocalNotification& n) {
  Log::i("onReceiveNotification:{0}:{1}:{2}:", n.Id, n.Title, n.Text);
}
void PushNotificationManager::onClickNotification(const HalvoNotificationManager::LocalNotification& n) {
  Log::i("onClickNotification:{0}:{1}:{2}:", n.Id, n.Title, n.Text);
}
void PushNotificationManager::onNotificationsStatus(bool enabled) {
  Log::i("onNotificationsStatus:{0}:", std::string(enabled ? "True" : "False"));
}
void PushNotificationManager::onNotificationsSettings(const std::string& settings) {
  Log::i("onNotificationsSettings:{0}:", settings);
}

}  // namespace Services::Notifications
