// The hero task screens against the meta-server double: the list in its
// order with the button each state allows, the cells named by the task's
// place in the building's list, the start window's power caption, its
// refusals (a slot left empty, too little power, a list about to be
// replaced, a list replaced while it is open) and the start request.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/network/MetaProtocol.h"
#include "client/ui/base/HeroTaskWindows.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/HeroesSelectionWindow.h"
#include "client/ui/tests/CampaignContent.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "meta/models/HeroTaskModels.h"
#include "meta/models/ItemUpdates.h"
#include "platform/prefs/Preferences.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/ui/UiRig.h"

using namespace MetaWalkNames;
using Shared::ArvMeta::HeroTasks::PlayerHeroTaskClient;
using Shared::ArvMeta::HeroTasks::PlayerHeroTaskState;

namespace {

std::unique_ptr<PlayerHeroTaskClient> MakeTask(int32_t id, const char* tag, PlayerHeroTaskState state,
                                               int64_t duration, float power, int32_t slots) {
  auto t = std::make_unique<PlayerHeroTaskClient>();
  t->TaskId = Shared::ArvMeta::HeroTasks::HeroTaskID(id);
  t->Tag = tag;
  t->Name = std::string("task.") + tag;
  t->Duration = duration;
  t->PowerRequirement = power;
  t->PlayerHeroTaskState = state;
  for (int32_t i = 0; i < slots; ++i) {
    auto s = std::make_unique<Shared::ArvMeta::HeroSlotClient>();
    s->SlotIndex = static_cast<uint8_t>(i + 4);
    t->HeroTaskSlots.push_back(std::move(s));
  }
  return t;
}

size_t Sent(const MetaServerDouble& server, const std::string& declaration) {
  size_t n = 0;
  for (const auto& [name, bytes] : server.Requests()) n += name == declaration ? 1 : 0;
  return n;
}

// Two heroes of 187.5 power and a task building of four tasks: "b" not
// started (needs 300 power, two slots), "a" running with 600 s left, "c"
// completed and "d" collected, in that order in the building.
class HeroTaskWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(meta.UseDatabase(HeroTables::Container()));
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(meta.ConnectTo(server));
    ASSERT_TRUE(Testing::UiBase::PushTwoSquadHeroes(meta, server));
    // The double's clock is not the one of Unix dates: the device's is.
    meta.Data().ServerTime().Deactivate();
    now = HelperExtension::TotalSeconds(meta.Data().ServerTime().ServerNow());
    building.ItemId = ItemID(300);
    building.PlayerHeroTasksClient.push_back(MakeTask(1, "b", PlayerHeroTaskState::NotStarted, 3600, 300.0f, 2));
    building.PlayerHeroTasksClient.push_back(MakeTask(2, "a", PlayerHeroTaskState::Executing, 1200, 100.0f, 1));
    building.PlayerHeroTasksClient.back()->SetExecutingEndDate(static_cast<int32_t>(now + 600));
    building.PlayerHeroTasksClient.push_back(MakeTask(3, "c", PlayerHeroTaskState::Completed, 1200, 100.0f, 1));
    building.PlayerHeroTasksClient.push_back(MakeTask(4, "d", PlayerHeroTaskState::Collected, 1200, 100.0f, 1));
    building.NextTaskListUpdateDate = static_cast<int32_t>(now + 7200);
    meta.Inventory().TaskBuildingItem = &building;
    UiRig::Options o;
    o.terms = {{"task.b", "Scout the reef"}};
    ui = std::make_unique<UiRig>(o);
  }
  void TearDown() override {
    ui.reset();
    meta.Inventory().TaskBuildingItem = nullptr;
    MetaProtocol::Shutdown();
  }
  TaskStartWindow* OpenStart() {
    if (ui->Manager().Open<TasksWindow>(WindowList::TasksWindow) == nullptr) return nullptr;
    ui->Run(0.2f);
    if (!ui->Tap("TasksWindow/tasks/task0/start")) return nullptr;
    ui->Run(0.2f);
    return ui->Manager().SearchWindow<TaskStartWindow>(WindowList::TaskStartWindow);
  }
  void Select(TaskStartWindow& w, int32_t heroes) {
    const auto& all = w.heroesSelectionWindow->AllHeroes();
    // The first `heroes` of the list, each put in once.
    for (int32_t i = 0; i < heroes && i < static_cast<int32_t>(all.size()); ++i) {
      if (w.heroesSelectionWindow->SlotIndexOf(*all[static_cast<size_t>(i)]) < 0) {
        w.heroesSelectionWindow->OnSelect(*all[static_cast<size_t>(i)]);
      }
    }
    ui->Run(0.1f);
  }

  MetaRig meta;
  MetaServerDouble server;
  Shared::ArvMeta::Items::HeroTaskBuildingClient building;
  std::unique_ptr<UiRig> ui;
  int64_t now = 0;
};

}  // namespace

// Completed, running, not started; the collected task is left out. Each
// cell is named by its task's place in the building's list and stands at
// the row of its place in the order.
TEST_F(HeroTaskWindows, TheListInItsOrderWithEachStatesButton) {
  auto* window = ui->Manager().Open<TasksWindow>(WindowList::TasksWindow);
  ASSERT_NE(window, nullptr);
  ui->Run(0.2f);
  std::vector<std::string> tags;
  for (const auto* t : window->Tasks()) tags.push_back(t->Tag);
  EXPECT_EQ(tags, (std::vector<std::string>{"c", "a", "b"}));
  const auto items = window->SpawnedItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->root, ui->Find("TasksWindow/tasks/task2"));
  EXPECT_EQ(items[1]->root, ui->Find("TasksWindow/tasks/task1"));
  EXPECT_EQ(items[2]->root, ui->Find("TasksWindow/tasks/task0"));
  EXPECT_LT(ui->Find("TasksWindow/tasks/task2")->WorldRect().y, ui->Find("TasksWindow/tasks/task1")->WorldRect().y);
  EXPECT_LT(ui->Find("TasksWindow/tasks/task1")->WorldRect().y, ui->Find("TasksWindow/tasks/task0")->WorldRect().y);
  struct Row {
    const char* cell;
    const char* button;
  };
  const Row rows[] = {{"task0", "start"}, {"task1", "speedUp"}, {"task2", "collect"}};
  for (const Row& r : rows) {
    for (const char* b : {"start", "speedUp", "video", "collect"}) {
      EXPECT_EQ(ui->Visible(std::string("TasksWindow/tasks/") + r.cell + "/" + b), std::string(b) == r.button)
          << r.cell << " " << b;
    }
  }
  EXPECT_FALSE(ui->Visible("TasksWindow/tasks/task3"));
  EXPECT_EQ(ui->Text("TasksWindow/tasks/task0/name"), "Scout the reef");
  // The completed task's timer says so.
  EXPECT_EQ(ui->Text("TasksWindow/tasks/task2/timer/label"), "!&?[button/complete]?&!");
  EXPECT_TRUE(ui->Visible("TasksWindow/listTimer"));
  EXPECT_FALSE(ui->Visible("TasksWindow/empty"));
  // Seen: the list date is stored.
  EXPECT_EQ(Platform::Prefs::Preferences().GetInt("PreviousNextTaskListUpdateDate", 0), static_cast<int32_t>(now + 7200));
}

// A task's rewards stand square in its row's 500 x 100 holder, as tall as
// it, from its left edge and 12 apart (a fifth of the row apart, 100-unit
// cells touched); the start window's 700 x 120 holder takes 120 cells.
TEST_F(HeroTaskWindows, RewardCellsStandApartInTheirRow) {
  for (auto& t : building.PlayerHeroTasksClient) {
    t->DropItems = std::make_unique<Shared::CommonData::Yal::GeneratedDropItems>();
    t->DropItems->DropItems.emplace();
    for (int32_t k = 0; k < 3; ++k) {
      t->DropItems->DropItems->push_back(std::make_unique<Shared::CommonData::Yal::DropItem>(HeroTables::SOFT, 10 + k));
    }
  }
  auto* window = ui->Manager().Open<TasksWindow>(WindowList::TasksWindow);
  ASSERT_NE(window, nullptr);
  ui->Run(0.2f);
  struct Holder {
    std::string path;
    float side;
  };
  std::vector<Holder> holders = {{"TasksWindow/tasks/task0/rewards", 100.0f}};
  TaskStartWindow* start = OpenStart();
  ASSERT_NE(start, nullptr);
  holders.push_back({"TaskStartWindow/rewards", 120.0f});
  for (const Holder& h : holders) {
    SCOPED_TRACE(h.path);
    const UIElement* holder = ui->Find(h.path);
    ASSERT_NE(holder, nullptr);
    const Rect room = holder->WorldRect();
    const float k = room.h / h.side;
    for (int32_t i = 0; i < 3; ++i) {
      const UIElement* cell = ui->Find(h.path + "/reward" + std::to_string(i));
      ASSERT_NE(cell, nullptr) << i;
      ASSERT_TRUE(HelperExtension::IsVisible(*cell)) << i;
      const Rect r = cell->WorldRect();
      EXPECT_NEAR(r.w, h.side * k, 0.01f) << i;
      EXPECT_NEAR(r.h, h.side * k, 0.01f) << i;
      EXPECT_NEAR(r.x, room.x + float(i) * (h.side + 12.0f) * k, 0.01f) << i;
      EXPECT_NEAR(r.y, room.y, 0.01f) << i;
      EXPECT_LE(r.Right(), room.Right() + 0.01f) << i;
    }
  }
}

// The caption is red while short of 300 and green once two heroes (375)
// are in; the start sends the slots with their indices and closes.
TEST_F(HeroTaskWindows, TheStartWindowWeighsThePowerAndStarts) {
  TaskStartWindow* start = OpenStart();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(ui->Text("TaskStartWindow/header"), "Scout the reef");
  EXPECT_EQ(ui->Text("TaskStartWindow/info/power"), "<color=#e73542>0</color>/<color=#ffffff>300</color>");
  Select(*start, 1);
  EXPECT_EQ(ui->Text("TaskStartWindow/info/power"), "<color=#e73542>187</color>/<color=#ffffff>300</color>");
  Select(*start, 2);
  ASSERT_EQ(start->heroesSelectionWindow->SelectedHeroes().size(), 2u);
  EXPECT_EQ(ui->Text("TaskStartWindow/info/power"), "<color=#62d756>375</color>/<color=#ffffff>300</color>");
  start->OnStartButtonClick();
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui->Frame();
    return Sent(server, "HeroTasks.StartExecutingHeroTask") == 1;
  }, std::chrono::seconds(3)));
  ui->Run(0.2f);
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::TaskStartWindow));
}

// The refusals: nothing is sent by any of them.
TEST_F(HeroTaskWindows, RefusedStartsSendNothing) {
  struct Case {
    const char* name;
    int32_t heroes;
    float power;
    int64_t listIn;  // seconds until the list date
    bool stillOpen;
    const char* shown;  // the top window after the tap
  };
  const Case cases[] = {
      {"a slot left empty", 1, 100.0f, 7200, true, "InfoPanelWindow"},
      {"too little power", 2, 400.0f, 7200, true, "InfoPanelWindow"},
      {"the list is 2 s from its end", 2, 100.0f, 2, false, "AlertWindow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    building.PlayerHeroTasksClient[0]->PowerRequirement = c.power;
    building.NextTaskListUpdateDate = static_cast<int32_t>(now + c.listIn);
    TaskStartWindow* start = OpenStart();
    ASSERT_NE(start, nullptr);
    Select(*start, c.heroes);
    start->OnStartButtonClick();
    ui->Run(0.3f);
    meta.Pump(5);
    EXPECT_EQ(Sent(server, "HeroTasks.StartExecutingHeroTask"), 0u);
    EXPECT_EQ(ui->Manager().IsOpened(WindowList::TaskStartWindow), c.stillOpen);
    ASSERT_FALSE(ui->Stack().empty());
    EXPECT_EQ(ui->Stack().back(), c.shown) << ui->Text("InfoPanelWindow/hint");
    if (std::string(c.shown) == "AlertWindow") {
      EXPECT_EQ(ui->Text("AlertWindow/panel/title"), "!&?[window/task_is_outdated_header]?&!");
    }
    ui->Manager().CloseAll(true);
    ui->Run(0.3f);
  }
}

// A new list while the start window is open closes it with the alert.
TEST_F(HeroTaskWindows, ANewListClosesTheStartWindow) {
  TaskStartWindow* start = OpenStart();
  ASSERT_NE(start, nullptr);
  building.NextTaskListUpdateDate = static_cast<int32_t>(now + 9000);
  ArvMeta::UpdatedItem update(&building, &building, false, true, false);
  ASSERT_EQ(update.itemDescriptionType, Shared::CommonData::Yal::ItemType::HeroTasksBuildingId);
  meta.Inventory().InventoryWasUpdated.Invoke(std::vector<ArvMeta::UpdatedItem>{update});
  ui->Run(0.3f);
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::TaskStartWindow));
  EXPECT_EQ(ui->Text("AlertWindow/panel/title"), "!&?[window/task_is_outdated_header]?&!");
}
