// Placing local notifications: ahead of now, out of the night, two hours
// apart, the past check; the reminders the inventory facts give, through
// the SDK stand-in's notification module.

#include <gtest/gtest.h>

#include "client/services/notifications/LocalPush.h"
#include "client/services/tests/ServicesTestRig.h"
#include "testing/LogCapture.h"

namespace {

using namespace Services::Notifications;
using Platform::Sdk::HalvoNotificationManager;

constexpr int64_t HOUR = 3600;
constexpr int64_t DAY = 86400;
// 2024-03-04 00:00 UTC.
constexpr int64_t MIDNIGHT = 1709510400;

// A clock at a fixed moment in a zone of fixed offset.
class FixedClock final : public IPushClock {
 public:
  FixedClock(int64_t now, int32_t offset) : mNow(now), mOffset(offset) {}
  int64_t UtcNowSeconds() const override { return mNow; }
  int32_t LocalOffsetSeconds(int64_t) const override { return mOffset; }
  int64_t mNow;
  int32_t mOffset;
};

// Local wall time `hours` after local midnight of the test day, as Unix time.
int64_t At(double hours, int32_t offset = 0) { return MIDNIGHT + int64_t(hours * 3600) - offset; }

class Sources final : public ILocalPushSources {
 public:
  LocalPushFacts Facts() const override { return facts; }
  int64_t RemainingSeconds(int64_t serverUnixSeconds) const override { return serverUnixSeconds - serverNow; }
  LocalPushFacts facts;
  int64_t serverNow = 0;
};

std::string Key(const std::string& k) { return "T:" + k; }

TEST(LocalPushPlacing, NightNearFutureAndSpacingRules) {
  const int32_t offset = 3 * 3600;
  FixedClock clock(At(12, offset), offset);
  LocalPushManager m(clock, Key);
  struct Case {
    double In;
    double Out;
  };
  // SkipNightTime in local hours (24+ is the next day).
  const Case night[] = {{4.5, 9}, {23, 23}, {23 + 1.0 / 60, 33}, {9, 9}, {8.99, 9}, {15, 15}};
  for (const Case& c : night) EXPECT_EQ(m.SkipNightTime(At(c.In, offset)), At(c.Out, offset)) << c.In;
  // Five minutes ahead goes to ten.
  EXPECT_EQ(m.FixNearFuture(clock.mNow + 300), clock.mNow + 600);
  EXPECT_EQ(m.FixNearFuture(clock.mNow + 3600), clock.mNow + 3600);
  // Three at the same time: T, T + 2 h, T + 4 h.
  EXPECT_EQ(m.ReserveNextFreeTime(At(13, offset), 0), At(13, offset));
  EXPECT_EQ(m.ReserveNextFreeTime(At(13, offset), 1), At(15, offset));
  EXPECT_EQ(m.ReserveNextFreeTime(At(13, offset), 2), At(17, offset));
}

TEST(LocalPushPlacing, SpacingAroundPlacedOnesAndIntoTheNextMorning) {
  FixedClock clock(At(8), 0);
  LocalPushManager m(clock, Key);
  m.ReserveNextFreeTime(At(10), 0);
  m.ReserveNextFreeTime(At(13), 1);
  // 11:30 is too close to 10:00; 12:00 too close to 13:00: 15:00.
  EXPECT_EQ(m.ReserveNextFreeTime(At(11.5), 2), At(15));
  LocalPushManager evening(clock, Key);
  evening.ReserveNextFreeTime(At(21.5), 0);
  evening.ReserveNextFreeTime(At(33), 1);  // 09:00 next day
  // 22:00 moves to 23:30, which is night: 09:00 next day, taken: 11:00.
  EXPECT_EQ(evening.ReserveNextFreeTime(At(22), 2), At(35));
  ASSERT_EQ(evening.ScheduledTimes().size(), 3u);
  for (size_t i = 1; i < evening.ScheduledTimes().size(); ++i) {
    EXPECT_GE(evening.ScheduledTimes()[i].Time - evening.ScheduledTimes()[i - 1].Time, 2 * HOUR);
  }
}

class LocalPushReschedule : public ::testing::Test {
 protected:
  void SetUp() override {
    HalvoNotificationManager::getInstance().SetStorageFile(rig.Dir() / "notifications.json");
  }
  std::vector<HalvoNotificationManager::LocalNotification> Scheduled() {
    return HalvoNotificationManager::getInstance().getLocalNotifications();
  }
  ServicesTest::Rig rig;
  Sources sources;
};

TEST_F(LocalPushReschedule, EveryRescheduleStartsFromNothingCommonRemindersFirst) {
  FixedClock clock(At(22.5), 0);
  PushNotificationManager manager(&sources, clock, Key);
  manager.OnConnect();
  auto list = Scheduled();
  ASSERT_EQ(list.size(), 5u);
  // 22:30 + 6 h = 04:30: 09:00 the next day.
  EXPECT_EQ(list[0].Id, 0);
  EXPECT_EQ(list[0].Text, "T:push_local/since_enterance_hours_6");
  EXPECT_EQ(list[0].FireTime, At(33));
  EXPECT_EQ(list[0].Icon, "app_small_icon");
  EXPECT_EQ(list[0].LargeIcon, "app_icon");
  EXPECT_EQ(list[4].Text, "T:push_local/since_enterance_days_30");
  // Kept as a file of the stand-in; a new run reads the same list.
  HalvoNotificationManager::getInstance().Reload();
  EXPECT_EQ(Scheduled().size(), 5u);
  manager.ReScheduleAll();
  list = Scheduled();
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].Id, 0);
  EXPECT_EQ(manager.LocalPushController.Manager().NextNotificationId(), 5);
}

TEST_F(LocalPushReschedule, GameRemindersFromTheInventoryFacts) {
  FixedClock clock(At(10), 0);
  sources.serverNow = 5000;  // the server's clock
  LocalPushFacts& f = sources.facts;
  LocalPushFacts::Building grading;
  grading.GradeUpCompleteKey = "push_local/building_upgrade_complete";
  grading.IsGradingUp = true;
  grading.UpgradeEndTime = 5000 + 3 * HOUR;
  LocalPushFacts::Building idle = grading;
  idle.IsGradingUp = false;
  LocalPushFacts::Building containers;
  containers.IsContainers = true;
  containers.PackNextCollectTimes = {{0, 5000 + 4 * HOUR}, {1, std::nullopt}, {4, 4000}};
  f.Buildings = {grading, idle, containers};
  f.ArenaBuilding = LocalPushFacts::Arena{true, 5000 + HOUR, 3, 5, 3600};
  f.GameEventEndTimes = {5000 + 2 * DAY, 5000 + 12 * HOUR, std::nullopt};
  f.AccountItem = LocalPushFacts::Account{3, 5, 90};
  f.CraftBuilding = LocalPushFacts::Craft{false, 5000 + HOUR};  // not purchased
  Testing::LogCapture log;
  PushNotificationManager manager(&sources, clock, Key);
  manager.OnConnect();
  std::map<std::string, int> keys;
  for (const auto& n : Scheduled()) keys[n.Text]++;
  EXPECT_EQ(keys["T:push_local/building_upgrade_complete"], 1);
  EXPECT_EQ(keys["T:push_local/free_chest_new"], 1);
  EXPECT_EQ(keys["T:push_local/medium_chest_new"], 0);  // already due
  EXPECT_EQ(keys["T:push_local/premium_chest_new"], 0);  // no time
  // 3 of 5 tickets: one interval after the next attempt.
  EXPECT_EQ(keys["T:push_local/async_attempts_full"], 1);
  EXPECT_EQ(keys["T:push_local/meta_events_remain_1_day"], 1);
  EXPECT_EQ(keys["T:push_local/meta_events_remain_3_days"], 0);
  EXPECT_EQ(keys["T:push_local/tutorial_since_entrance"], 1);
  EXPECT_EQ(keys["T:push_local/craft_complete"], 0);
  // Every notification is at least two hours from every other.
  auto list = Scheduled();
  std::vector<int64_t> times;
  for (const auto& n : list) times.push_back(n.FireTime);
  std::sort(times.begin(), times.end());
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 2 * HOUR);
  bool logged = false;
  for (const auto& t : log.Texts()) logged = logged || t.rfind("Scheduled [push_local/async_attempts_full, ", 0) == 0;
  EXPECT_TRUE(logged);
}

TEST_F(LocalPushReschedule, ThePastCheckAllowsTenMinutes) {
  FixedClock clock(At(12), 0);
  LocalPushManager m(clock, Key);
  LocalPushControllerCommon controller(&m);
  Testing::LogCapture log;
  controller.Schedule(clock.mNow - 9 * 60, "nine");
  controller.Schedule(clock.mNow - 11 * 60, "eleven");
  auto list = Scheduled();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].FireTime, clock.mNow + 600);
  bool warned = false;
  for (const auto& l : log.Lines()) {
    warned = warned || (l.Severity == "WARN" && l.Text.rfind("Can't schedule [eleven, ", 0) == 0 &&
                        l.Text.find("]. It is in the past") != std::string::npos);
  }
  EXPECT_TRUE(warned);
  LocalNotification n{7, "m", At(12), "a", "b"};
  EXPECT_EQ(n.ToString(clock), "Notification:7:m:2024-03-04 12:00:00:a:b");
}

}  // namespace
