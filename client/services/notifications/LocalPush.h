#pragma once

// Local notifications: every reschedule removes what was scheduled before
// and places the whole set again, the common return reminders first and
// then the game reminders computed from the inventory and the server
// clock. A time is moved to at least 10 minutes from now, out of the night
// (09:00 to 23:00 local time) and at least 2 hours away from every other
// notification; a push time more than 10 minutes in the past is not
// scheduled. The notifications go to the publisher SDK's notification
// module. Main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/hooks/PlatformServices.h"
#include "platform/sdk/HalvoSdk.h"

namespace Services::Notifications {

// Unix seconds (UTC) throughout; local calendar time through the offset.
class IPushClock {
 public:
  virtual ~IPushClock() = default;
  virtual int64_t UtcNowSeconds() const = 0;
  // Seconds east of UTC of the local time zone at that moment.
  virtual int32_t LocalOffsetSeconds(int64_t unixSeconds) const = 0;
};

// The device's clock and time zone.
class SystemPushClock final : public IPushClock {
 public:
  int64_t UtcNowSeconds() const override;
  int32_t LocalOffsetSeconds(int64_t unixSeconds) const override;
  static const SystemPushClock& Instance();
};

// What the game reminders read of the inventory, the item rules and the
// server clock: times are the server's Unix seconds.
struct LocalPushFacts {
  struct Building {
    std::string GradeUpCompleteKey;
    bool IsGradingUp = false;
    std::optional<int64_t> UpgradeEndTime;
    // The containers building (item type 16) and its packs by id.
    bool IsContainers = false;
    std::map<int16_t, std::optional<int64_t>> PackNextCollectTimes;
  };
  struct HeroTask {
    bool Executing = false;
    std::optional<int64_t> ExecutingEndDate;
  };
  struct HeroTaskBuilding {
    bool Purchased = false;
    std::optional<int64_t> NextTaskListUpdateDate;
    std::vector<HeroTask> Tasks;
  };
  struct GoldMine {
    bool IsMine = false;
    bool Purchased = false;
    bool Working = false;
    // MineBuildingExtensions.GetRemainingTime.
    int64_t RemainingSeconds = 0;
  };
  struct DailyMissions {
    bool Purchased = false;
    std::optional<int64_t> NextMissionsListUpdateDate;
    std::optional<int64_t> NextReplaceDailyMissionsDate;
  };
  struct Tower {
    bool Purchased = false;
    int64_t DailyRewardGenerateTime = 0;
  };
  struct Craft {
    bool Purchased = false;
    std::optional<int64_t> CraftCompleteTime;
  };
  struct Arena {
    bool Purchased = false;
    std::optional<int64_t> NextBattleAttemptGenerateTime;
    // CurrenciesExtensions.GetCurrentCounts of the ticket currency (261);
    // both 0 without its description.
    int32_t TicketCount = 0;
    int32_t TicketMax = 0;
    // The current league's BattleAttemptGenerateIntervalSeconds.
    int64_t AttemptIntervalSeconds = 0;
  };
  struct Account {
    int32_t Level = 0;
    int32_t TutorialNotificationMaxLevel = 0;
    int32_t TutorialNotificationTimeMinutes = 0;
  };

  std::vector<Building> Buildings;
  std::optional<HeroTaskBuilding> TaskBuilding;
  std::optional<GoldMine> MiningGold;
  std::optional<DailyMissions> DailyMissionsBuilding;
  std::optional<Tower> TowerBuilding;
  std::optional<Craft> CraftBuilding;
  std::optional<Arena> ArenaBuilding;
  std::optional<int64_t> LeaderBoardReshuffleDate;
  std::optional<Account> AccountItem;
  std::vector<int64_t> PendingGameEventStartTimes;
  std::vector<std::optional<int64_t>> GameEventEndTimes;
};

class ILocalPushSources {
 public:
  virtual ~ILocalPushSources() = default;
  virtual LocalPushFacts Facts() const = 0;
  // ServerTimeWatcher.GetRemainingTime: seconds from the server's present
  // moment to `serverUnixSeconds`.
  virtual int64_t RemainingSeconds(int64_t serverUnixSeconds) const = 0;
};

// The craft and tower timers as the reminders read them.
struct CraftBuildingExtensions {
  // Zero when no time is set.
  static int64_t GetCraftRemainingTime(const LocalPushFacts::Craft& craft, const ILocalPushSources& sources);
};
struct TowerMissionsBuildingExtensions {
  static int64_t GetRemainingTimeToDailyRewards(const LocalPushFacts::Tower& tower, const ILocalPushSources& sources);
};

struct LocalNotification {
  int32_t Id = 0;
  std::string Message;
  // Unix seconds.
  int64_t Date = 0;
  std::string Icon;
  std::string LargeIcon;
  // "Notification:{0}:{1}:{2}:{3}:{4}", the date in local time.
  std::string ToString(const IPushClock& clock) const;
};

// The local date and time "yyyy-MM-dd HH:mm:ss" of a moment.
std::string LocalTimeText(int64_t unixSeconds, const IPushClock& clock);

class LocalPushService {
 public:
  static void Init(Platform::Sdk::HalvoNotificationManager::IHalvoNotificationDelegate* delegate);
  static void AddNotification(const LocalNotification& notification);
  static void RemoveAllLocalNotifications();
};

class LocalPushManager {
 public:
  static constexpr int32_t DAY_BEGIN_HOURS = 9;
  static constexpr int32_t DAY_END_HOURS = 23;
  static constexpr int64_t MIN_INTERVAL_BETWEEN_NOTIFICATIONS = 2 * 3600;
  static constexpr int64_t MIN_INTERVAL_FROM_NOW = 10 * 60;

  struct ScheduledNotification {
    int32_t NotificationID = 0;
    int64_t Time = 0;
  };
  using Localizer = std::function<std::string(const std::string&)>;

  // The localizer turns a key into its text (the localization's term by
  // default, the key itself when it has none).
  explicit LocalPushManager(const IPushClock& clock, Localizer localizer = {});

  LocalNotification Schedule(int64_t pushTime, const std::string& key);
  void RemoveAllLocalNotifications();

  int64_t FixNearFuture(int64_t time) const;
  int64_t SkipNightTime(int64_t time) const;
  int64_t ReserveNextFreeTime(int64_t date, int32_t id);

  const std::vector<ScheduledNotification>& ScheduledTimes() const { return mScheduledTimes; }
  int32_t NextNotificationId() const { return mNotificationId; }
  const IPushClock& Clock() const { return *mClock; }

 private:
  int32_t mNotificationId = 0;
  std::vector<ScheduledNotification> mScheduledTimes;
  const IPushClock* mClock;
  Localizer mLocalizer;
};

class LocalPushControllerBase {
 public:
  static constexpr int64_t SANITY_CHECK_INTERVAL_INTO_PAST = 10 * 60;

  explicit LocalPushControllerBase(LocalPushManager* manager);
  virtual ~LocalPushControllerBase() = default;
  void ScheduleAll() { ScheduleAllImpl(); }
  virtual void ScheduleAllImpl() = 0;
  // Schedules unless the time is more than 10 minutes in the past.
  void Schedule(int64_t pushTime, const std::string& key);

 protected:
  int64_t Now() const { return mLocalPushController->Clock().UtcNowSeconds(); }
  LocalPushManager* mLocalPushController;
};

class LocalPushControllerCommon final : public LocalPushControllerBase {
 public:
  using LocalPushControllerBase::LocalPushControllerBase;
  void ScheduleAllImpl() override;
};

class LocalPushControllerUpgrades final : public LocalPushControllerBase {
 public:
  LocalPushControllerUpgrades(LocalPushManager* manager, const ILocalPushSources* sources)
      : LocalPushControllerBase(manager), mSources(sources) {}
  void ScheduleAllImpl() override;
  void ScheduleByRemainingTime(int64_t remainingSeconds, const std::string& key);
  void ScheduleChest(const LocalPushFacts::Building& containers, int16_t boxPackId, const std::string& key);

 private:
  const ILocalPushSources* mSources;
};

class LocalPushController {
 public:
  LocalPushController(const IPushClock& clock, const ILocalPushSources* sources, LocalPushManager::Localizer localizer = {});
  void ReScheduleAll() { ReSchedule(); }
  void ReSchedule();
  LocalPushManager& Manager() { return mLocalPushManager; }

 private:
  LocalPushManager mLocalPushManager;
  LocalPushControllerCommon mCommon;
  LocalPushControllerUpgrades mUpgrades;
};

class PushNotificationManager final : public Platform::Sdk::HalvoNotificationManager::IHalvoNotificationDelegate,
                                      public Client::Hooks::IPushNotifications {
 public:
  PushNotificationManager(const ILocalPushSources* sources, const IPushClock& clock = SystemPushClock::Instance(),
                          LocalPushManager::Localizer localizer = {});
  ~PushNotificationManager() override;

  void OnConnect() override { LocalPushController.ReSchedule(); }
  void ReScheduleAll() override { LocalPushController.ReScheduleAll(); }

  void onReceiveNotification(const Platform::Sdk::HalvoNotificationManager::LocalNotification& n) override;
  void onClickNotification(const Platform::Sdk::HalvoNotificationManager::LocalNotification& n) override;
  void onNotificationsStatus(bool enabled) override;
  void onNotificationsSettings(const std::string& settings) override;

  Notifications::LocalPushController LocalPushController;
};

}  // namespace Services::Notifications
