// The hero task rules: the list order, the power caption, the outdated
// guard and the requests refused outside their state.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ui/base/HeroTasks.h"
#include "meta/buildings/HeroTaskDescriptions.h"
#include "testing/app/MetaRig.h"

namespace {

using Client::UI::PlayerHeroTaskClientExtensions;
using Client::UI::TasksComparer;
using State = Shared::ArvMeta::HeroTasks::PlayerHeroTaskState;

}  // namespace

TEST(HeroTasks, ListOrder) {
  Shared::CommonData::Yal::HeroTaskDescription video;
  video.DifficultType = PlayerHeroTaskClientExtensions::HeroTaskDifficultyAds;
  Shared::CommonData::Yal::HeroTaskDescription plain;
  plain.DifficultType = 1;
  struct Made {
    const char* tag;
    State state;
    bool isVideo;
  };
  // Given in an order that no key alone would fix.
  const Made made[] = {{"b", State::NotStarted, false}, {"a", State::Executing, false}, {"c", State::Completed, false},
                       {"z", State::Completed, true},   {"a", State::NotStarted, false}, {"b", State::Executing, true},
                       {"B", State::Completed, false}};
  std::vector<std::unique_ptr<PlayerHeroTaskClientExtensions::Task>> tasks;
  std::vector<const PlayerHeroTaskClientExtensions::Task*> list;
  for (const auto& m : made) {
    auto t = std::make_unique<PlayerHeroTaskClientExtensions::Task>();
    t->Tag = m.tag;
    t->PlayerHeroTaskState = m.state;
    t->heroTaskDescription = m.isVideo ? &video : &plain;
    list.push_back(t.get());
    tasks.push_back(std::move(t));
  }
  TasksComparer::Sort(list);
  std::vector<std::string> order;
  for (const auto* t : list) order.push_back(std::string(t->Tag) + std::to_string(int(t->PlayerHeroTaskState)));
  // Completed video, completed by tag ("B" before "c": ordinal), running
  // video, running, then not started by tag.
  EXPECT_EQ(order, (std::vector<std::string>{"z2", "B2", "c2", "b1", "a1", "a0", "b0"}));
}

TEST(HeroTasks, PowerCaption) {
  struct Case {
    float current;
    float required;
    std::string text;
  };
  const Case cases[] = {
      // 99.6 shows as 99, which is below 99.5: red (the start still goes, by the float).
      {99.6f, 99.5f, "<color=#e73542>99</color>/<color=#ffffff>99.5</color>"},
      {99.6f, 100.0f, "<color=#e73542>99</color>/<color=#ffffff>100</color>"},
      {100.0f, 100.0f, "<color=#62d756>100</color>/<color=#ffffff>100</color>"},
      {250.9f, 100.0f, "<color=#62d756>250</color>/<color=#ffffff>100</color>"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlayerHeroTaskClientExtensions::PowerText(c.current, c.required), c.text);
}

TEST(HeroTasks, OutdatedGuard) {
  struct Case {
    int64_t listDate;
    int64_t now;
    bool outdated;
  };
  const Case cases[] = {{0, 1000, false}, {1002, 1000, true}, {1003, 1000, false}, {1000, 1000, true},
                        {900, 1000, true}, {5000, 1000, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(PlayerHeroTaskClientExtensions::IsOutdated(c.listDate, c.now), c.outdated) << c.listDate;
  }
}

TEST(HeroTasks, RequestsOnlyInTheirState) {
  Testing::App::MetaRig meta;
  PlayerHeroTaskClientExtensions::Task task;
  task.PlayerHeroTaskState = State::Executing;
  EXPECT_FALSE(PlayerHeroTaskClientExtensions::TryStart(task, {}));
  EXPECT_FALSE(PlayerHeroTaskClientExtensions::TryCollect(task));
  // Running but without an end date: nothing to pay for.
  EXPECT_FALSE(PlayerHeroTaskClientExtensions::TryForceComplete(task));
  task.PlayerHeroTaskState = State::Completed;
  EXPECT_FALSE(PlayerHeroTaskClientExtensions::TryStart(task, {}));
  EXPECT_FALSE(PlayerHeroTaskClientExtensions::TryForceComplete(task));
  EXPECT_TRUE(PlayerHeroTaskClientExtensions::Check(nullptr, {}));
}
