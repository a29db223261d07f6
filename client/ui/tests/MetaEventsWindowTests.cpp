// The meta events window against the meta-server double, over a database
// of our own: a battle pass event (milestones at 10, 20 and 40 stars, the
// player holding 15 and no pass), a Halloween event linked to it, and an
// announced store event. The list order, the ladder's cells, the top bar
// and the collect path are worked out by hand from those numbers.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "client/app/hooks/MetaWindows.h"
#include "client/app/inventory/GameEventsIndicators.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/MetaYalProtocol.h"
#include "client/ui/events/ArenaWindows.h"
#include "client/ui/events/MetaEventsWindow.h"
#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/EventScreensHost.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/events/BattlePassDescriptions.h"
#include "meta/events/CoopEventDescriptions.h"
#include "meta/models/CoopModels.h"
#include "meta/events/HalloweenEventDescriptions.h"
#include "meta/models/BattlePassModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/GameEventModels.h"
#include "meta/models/HalloweenModels.h"
#include "meta/models/ItemUpdates.h"
#include "platform/prefs/Preferences.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/meta/MetaKinds.h"
#include "testing/ui/CellsInSlots.h"
#include "testing/ui/UiRig.h"

namespace meta_events_window_test {

using namespace MetaWalkNames;
namespace Common = Shared::Meta::Common;
using PassItem = Common::BattlePass::BattlePassGameEventClientItem;

constexpr int16_t STAR = 6;
constexpr int32_t PASS_ITEM = 810;
constexpr int32_t HALLOWEEN_ITEM = 811;

using EventScreensTest::UnixNow;

std::unique_ptr<Yal::DropItems> Drop(int16_t id, int32_t count) {
  auto drop = std::make_unique<Yal::DropItems>();
  drop->Items.push_back(std::make_unique<Yal::DropItem>(id, count));
  return drop;
}

std::unique_ptr<Yal::GameEventDescription::VisualDescription> Visual(const std::string& name, float order) {
  auto v = std::make_unique<Yal::GameEventDescription::VisualDescription>();
  v->Name = name;
  v->IconImage = "Icons/Events/" + name;
  v->BannerImage = "Banners/" + name;
  v->Order = order;
  return v;
}

std::unique_ptr<Yal::ItemsDataContainer> EventsContainer() {
  auto c = MetaTesting::KindsContainer();
  for (auto& data : c->GameEventDescriptionDatas) {
    if (auto* pass = dynamic_cast<Yal::BattlePassGameEventDescriptionData*>(data.get())) {
      pass->StarItemDescId = STAR;
      pass->BattlePassItemDescId = 999;
      for (int32_t stars : {10, 20, 40}) {
        auto m = std::make_unique<Yal::BattlePassGameEventDescriptionData::MilestoneDescription>();
        m->StarsCount = stars;
        m->Reward = Drop(STAR, stars / 2);
        m->BattlePassReward = std::make_unique<Yal::DropItems>();
        m->BattlePassReward->Items.push_back(std::make_unique<Yal::DropItem>(STAR, stars));
        if (stars == 20) m->BattlePassReward->Items.push_back(std::make_unique<Yal::DropItem>(STAR, 1));
        m->IsMajor = stars == 40;
        pass->Milestones.push_back(std::move(m));
      }
      pass->BattlePassVisual = std::make_unique<Yal::BattlePassGameEventDescriptionData::VisualDescription>();
      pass->BattlePassVisual->LevelTitle = "event/pass_level";
      pass->BattlePassVisual->FreePassIcon = "Icons/free";
      pass->BattlePassVisual->PaidPassIcon = "Icons/paid";
      pass->Visual = Visual("pass", 1.0f);
    } else if (auto* halloween = dynamic_cast<Yal::HalloweenGameEventDescriptionData*>(data.get())) {
      halloween->BattlePassEventDescId = 40;
      halloween->Visual = Visual("halloween", 2.0f);
      // Days of 2, 2, 1 and 1 maps; the second day's first map is free.
      halloween->Missions = std::make_unique<Yal::HalloweenGameEventMissionsDescription>();
      for (int32_t maps : {2, 2, 1, 1}) {
        auto day = std::make_unique<Yal::HalloweenGameEventDayDescription>();
        day->Name = "day" + std::to_string(halloween->Missions->Days.size());
        for (int32_t m = 0; m < maps; ++m) {
          auto map = std::make_unique<Yal::HalloweenGameEventMapDescription>();
          map->MissionUid = "night." + std::to_string(m);
          map->MissionPower = 100;
          map->Reward = Drop(STAR, 3 + m);
          map->Reward->Items.push_back(std::make_unique<Yal::DropItem>(int16_t(13), 50));
          map->IsFree = halloween->Missions->Days.size() == 1 && m == 0;
          day->Maps.push_back(std::move(map));
        }
        halloween->Missions->Days.push_back(std::move(day));
      }
      halloween->Tickets = std::make_unique<Yal::HalloweenGameEventTicketsDescription>();
      halloween->Tickets->TicketItemDescId = STAR;
      halloween->Tickets->MissionStartPrice = 2;
    } else if (auto* coop = dynamic_cast<Yal::CoopGameEventDescriptionData*>(data.get())) {
      coop->StarItem = STAR;
      coop->Visual = Visual("coop", 3.0f);
      int16_t id = 1;
      for (int32_t stars : {10, 20, 30}) {
        auto tier = std::make_unique<Yal::CoopGameEventDescription::RewardDescription>();
        tier->Id = id++;
        tier->MinStars = stars;
        tier->Drop = Drop(STAR, 1);
        coop->MapRewards.push_back(std::move(tier));
      }
    } else if (data->Id == 136) {
      data->Visual = Visual("store", 0.0f);
    } else {
      data->Visual = Visual("other" + std::to_string(data->Id), 5.0f);
    }
  }
  return c;
}

size_t Sent(const MetaServerDouble& server, const std::string& part) {
  return server.RequestsNaming(part);
}

std::unique_ptr<PassItem> Pass(std::optional<std::vector<int32_t>> collected) {
  return std::make_unique<PassItem>(ItemID(PASS_ITEM), int16_t(40), true, 1, UnixNow() + 3600, std::move(collected),
                                    std::nullopt);
}

// Days 0 to 2 open (0 and 2 finished, 1 not started), day 3 closed.
std::unique_ptr<Common::HalloweenGameEventClientItem> Halloween(int32_t nextDayAt) {
  auto item = std::make_unique<Common::HalloweenGameEventClientItem>(ItemID(HALLOWEEN_ITEM), int16_t(39), true, 1,
                                                                     std::nullopt);
  for (auto [available, done] : {std::pair{true, 2}, std::pair{true, 0}, std::pair{true, 1}, std::pair{false, 0}}) {
    auto map = std::make_unique<Common::HalloweenGameEventClientMap>();
    map->Available = available;
    map->CompletedCount = done;
    item->Maps.push_back(std::move(map));
  }
  item->NextMapAvailableTime = nextDayAt;
  return item;
}

struct Fixture : EventScreensTest::EventScreensHost {
  const int32_t nextDayAt = UnixNow() + 1000;

  bool Start() {
    if (!meta.UseDatabase(EventsContainer()) || !server.Start()) return false;
    if (!meta.ConnectTo(server)) return false;
    Platform::Prefs::Preferences().DeleteKey(ArvMeta::EventsIndicators::PLAYER_PREFS_KEY);
    ArvMeta::GameEventsMarks::Forget();
    Entries first;
    first.push_back(ItemUpdateContainer::Add(
        std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(800), STAR, 15, int16_t(50))));
    first.push_back(ItemUpdateContainer::Add(Pass(std::nullopt)));
    first.push_back(ItemUpdateContainer::Add(Halloween(nextDayAt)));
    if (!server.PushItems(0, std::move(first), 1)) return false;
    if (!meta.PumpUntil([&] { return meta.Inventory().GameEvents.Count() == 2; })) return false;
    Common::PendingGameEvents pending;
    auto store = std::make_unique<Common::PendingGameEvent>();
    store->Type = Common::PendingGameEventType::StartTime;
    store->DescId = 36;
    store->StartTime = UnixNow() + 7200;
    pending.GameEvents.push_back(std::move(store));
    // An announced event the database does not know is left out.
    auto unknown = std::make_unique<Common::PendingGameEvent>();
    unknown->DescId = 3333;
    pending.GameEvents.push_back(std::move(unknown));
    if (!server.WithSession(0, [&](MetaYalProtocol& p) { p.GameEvents.PendingGameEventsUpdate.Send(pending); })) {
      return false;
    }
    if (!meta.PumpUntil([&] { return meta.Inventory().PendingGameEvents != nullptr; })) return false;
    UiRig::Options o;
    o.terms = {{"pass", "Star Pass"}, {"halloween", "Night"}, {"button/free", "Free"}};
    OpenScreens(o);
    return true;
  }

  // The events window over the started fixture; null when it does not open.
  MetaEventsWindow* OpenEvents() {
    if (!MetaEventsWindow::TryToOpen()) return nullptr;
    ui->Run(0.2f);
    return ui->Manager().SearchWindow<MetaEventsWindow>(WindowList::MetaEvents);
  }

  BattlePassMetaEventScrollItem* Stage(MetaEventsWindow& w, int32_t milestone) {
    for (auto* cell : w.battlePassMetaEventWidget->Cells()) {
      if (HelperExtension::IsVisible(*cell->stageGroup) && cell->MilestoneIndex() == milestone) return cell;
    }
    return nullptr;
  }
};

TEST(MetaEventsWindow, ListsTheEventsAndShowsTheBattlePassLadder) {
  Fixture f;
  ASSERT_TRUE(f.Start());
  auto* w = f.OpenEvents();
  ASSERT_NE(w, nullptr);
  // Active before pending, then Order: the pass (1), the Halloween event
  // (2), then the announced store event (Order 0, but pending).
  ASSERT_EQ(w->Events().size(), 3u);
  EXPECT_EQ(w->Events()[0].description->Id, 40);
  EXPECT_EQ(w->Events()[1].description->Id, 39);
  EXPECT_EQ(w->Events()[2].description->Id, 36);
  EXPECT_FALSE(w->Events()[2].hasEvent);
  ASSERT_EQ(w->Cells().size(), 3u);
  EXPECT_EQ(w->Cells()[0]->lookState, MetaEventsScrollItem::OnEnabled);
  EXPECT_EQ(w->Cells()[2]->lookState, MetaEventsScrollItem::OnDisalbed);
  EXPECT_TRUE(HelperExtension::IsVisible(*w->Cells()[0]->selectedGroup));
  EXPECT_TRUE(HelperExtension::IsVisible(*w->Cells()[0]->timerGroup));

  // The first entry is selected: the pass, with its end countdown.
  EXPECT_EQ(w->SelectedEventDescriptionId(), 40);
  EXPECT_EQ(f.ui->Text("MetaEventsWindow/event/name"), "Star Pass");
  EXPECT_EQ(w->TimerState(), MetaEventsWindow::During);
  EXPECT_FALSE(f.ui->Text("MetaEventsWindow/event/timer/value").empty());
  // 15 stars between milestones at 10 and 20: level 1, 5 of 10.
  EXPECT_TRUE(f.ui->Visible("MetaEventsWindow/event/topBar"));
  EXPECT_EQ(f.ui->Text("MetaEventsWindow/event/topBar/value"), "5/10");
  EXPECT_FLOAT_EQ(w->topProgress, 0.5f);
  EXPECT_EQ(f.ui->Text("MetaEventsWindow/event/topBar/rewardCount"), "1");

  // The ladder: header, then milestone 1 reached, milestone 2 ahead.
  ASSERT_TRUE(f.ui->Visible("MetaEventsWindow/event/battlePass"));
  auto* first = f.Stage(*w, 0);
  auto* second = f.Stage(*w, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->indexLabel->text, "1");
  EXPECT_EQ(first->indexBackGraphic->color, BattlePassMetaEventScrollItem::indexBackOpenedColor);
  EXPECT_EQ(first->freeRewardState, AnimationMachineStateTag::ReadyToCollect);
  EXPECT_TRUE(HelperExtension::IsVisible(*first->stageFreeIndicatorGroup));
  // Halves: left 1 + 2 x 5 / 10, right 2 x 5 / 10.
  EXPECT_FLOAT_EQ(first->leftFill, 2.0f);
  EXPECT_FLOAT_EQ(first->rightFill, 1.0f);
  // No pass held: the premium reward cannot be collected and is marked.
  EXPECT_EQ(first->goldenPassRewardWidgets[0].state, AnimationMachineStateTag::CannotBeCollected);
  EXPECT_TRUE(HelperExtension::IsVisible(*first->goldenPassRewardWidgets[0].notPurchasedGroup));
  EXPECT_FALSE(first->goldenPassRewardWidgets[1].hasReward && HelperExtension::IsVisible(first->goldenPassRewardWidgets[1].rewardButton->element()));
  EXPECT_EQ(second->indexBackGraphic->color, BattlePassMetaEventScrollItem::indexBackClosedColor);
  EXPECT_EQ(second->freePassBackMesh->color, BattlePassMetaEventScrollItem::graphicsDisabledColor);
  EXPECT_TRUE(second->freePassRewardButton->Disable());
  EXPECT_FALSE(HelperExtension::IsVisible(*second->stageFreeIndicatorGroup));
  // -5 of the 10 behind and of the 20 ahead.
  EXPECT_FLOAT_EQ(second->leftFill, 0.0f);
  EXPECT_FLOAT_EQ(second->rightFill, -0.5f);
  // Two premium rewards at 20 stars fill both widgets.
  EXPECT_TRUE(HelperExtension::IsVisible(second->goldenPassRewardWidgets[1].rewardButton->element()));
  // Every reward cell of the ladder fills its 170-unit button, no more.
  EXPECT_EQ(Testing::Ui::CellsOutsideTheirSlots(w->root()), std::vector<std::string>{});
  const Rect button = first->freePassRewardButton->element().WorldRect();
  const Rect freeCell = first->freePassRewardElement->RectTransform().WorldRect();
  EXPECT_FLOAT_EQ(freeCell.w, button.w);
  EXPECT_FLOAT_EQ(freeCell.x, button.x);

  // Collect the first free reward.
  first->OnFreeClick();
  ASSERT_TRUE(f.Pump([&] { return Sent(f.server, "BattlePassCollectReward") == 1; }));
  Entries collected;
  collected.push_back(ItemUpdateContainer::Update(Pass(std::vector<int32_t>{0})));
  ASSERT_TRUE(f.server.PushItems(0, std::move(collected), 2));
  ASSERT_TRUE(f.Pump([&] {
    auto* cell = f.Stage(*w, 0);
    return cell != nullptr && HelperExtension::IsVisible(*cell->stageFreePassCollectedGroup);
  }));
  ASSERT_TRUE(f.Pump([&] { return !f.ui->Manager().IsOpened(WindowList::WaitingSpinnerWindow); }));
  first = f.Stage(*w, 0);
  EXPECT_EQ(first->freeRewardState, AnimationMachineStateTag::Default);
  first->OnFreeClick();
  f.ui->Run(0.1f);
  EXPECT_TRUE(f.ui->Manager().IsOpened(WindowList::InfoPanelWindow));
  EXPECT_EQ(Sent(f.server, "BattlePassCollectReward"), 1u);
  // The selection survived the refresh.
  EXPECT_EQ(w->SelectedEventDescriptionId(), 40);
}

// The screen's close button is the layouts' one (Common.xml "CloseButton":
// 96 units, red with its darker outline and the white cross, 28 in from the
// right and 12 down), pressed through its states; a tap closes the window.
TEST(MetaEventsWindow, ClosesThroughTheSharedCloseButton) {
  Fixture f;
  ASSERT_TRUE(f.Start());
  auto* w = f.OpenEvents();
  ASSERT_NE(w, nullptr);
  const UIElement* close = f.ui->Find("MetaEventsWindow/close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->sprite, "UI/close");
  EXPECT_EQ(close->color, (Color{0xC0, 0x39, 0x2B, 0xFF}));
  EXPECT_EQ(close->borderColor, (Color{0x7B, 0x1E, 0x15, 0xFF}));
  EXPECT_FLOAT_EQ(close->borderWidth, 4.0f);
  const Rect r = close->WorldRect();
  const Rect screen = w->root().WorldRect();
  EXPECT_FLOAT_EQ(r.w, 96.0f);
  EXPECT_FLOAT_EQ(r.h, 96.0f);
  EXPECT_FLOAT_EQ(r.x + r.w, screen.x + screen.w - 28.0f);
  EXPECT_FLOAT_EQ(r.y, screen.y + 12.0f);
  EXPECT_EQ(f.ui->Text("MetaEventsWindow/close/caption"), "\u00D7");
  EXPECT_NE(w->closeButton->animationMachine, nullptr);
  // One close button, not a copy beside it.
  int32_t closes = 0;
  for (const auto& c : w->root().children()) closes += c->name() == "close" ? 1 : 0;
  EXPECT_EQ(closes, 1);
  ASSERT_TRUE(f.ui->Tap("MetaEventsWindow/close"));
  f.ui->Run(0.5f);
  EXPECT_FALSE(f.ui->Manager().IsOpened(WindowList::MetaEvents));
}

TEST(MetaEventsWindow, PendingAndLinkedEventsAndSelectionsFromOutside) {
  Fixture f;
  ASSERT_TRUE(f.Start());
  auto* w = f.OpenEvents();
  ASSERT_NE(w, nullptr);
  // The pending store event: its start countdown, no ladder, no top bar.
  w->TrySelectEvent(w->Events()[2]);
  f.ui->Run(0.1f);
  EXPECT_EQ(w->SelectedEventDescriptionId(), 36);
  EXPECT_TRUE(f.ui->Visible("MetaEventsWindow/event/pendingTimer"));
  EXPECT_FALSE(f.ui->Text("MetaEventsWindow/event/pendingTimer/value").empty());
  EXPECT_FALSE(f.ui->Visible("MetaEventsWindow/event/timer"));
  EXPECT_FALSE(f.ui->Visible("MetaEventsWindow/event/battlePass"));
  EXPECT_FALSE(f.ui->Visible("MetaEventsWindow/event/topBar"));
  // The Halloween event, found by item id, shows its linked pass on top; it
  // has no end, so no countdown.
  w->TrySelectEventByItemId(ItemID(HALLOWEEN_ITEM));
  f.ui->Run(0.1f);
  EXPECT_EQ(w->SelectedEventDescriptionId(), 39);
  EXPECT_EQ(w->TimerState(), MetaEventsWindow::TimerHidden);
  EXPECT_TRUE(f.ui->Visible("MetaEventsWindow/event/topBar"));
  EXPECT_EQ(f.ui->Text("MetaEventsWindow/event/topBar/value"), "5/10");
  EXPECT_FALSE(f.ui->Visible("MetaEventsWindow/event/battlePass"));
  // The first entry's item id falls back to the first entry.
  w->TrySelectEventByItemId(ItemID(PASS_ITEM));
  EXPECT_EQ(w->SelectedEventDescriptionId(), 40);
  // Through the rules' window interface: the open window selects.
  Client::Hooks::EventWindows().SelectMetaEventByDescriptionId(39);
  EXPECT_EQ(w->SelectedEventDescriptionId(), 39);
  EXPECT_EQ(f.ui->Manager().SearchWindow<MetaEventsWindow>(WindowList::MetaEvents), w);
}

TEST(MetaEventsWindow, HalloweenDaysCountDownShowPricesAndStartThroughHeroSelection) {
  Fixture f;
  ASSERT_TRUE(f.Start());
  auto* w = f.OpenEvents();
  ASSERT_NE(w, nullptr);
  w->TrySelectEventByItemId(ItemID(HALLOWEEN_ITEM));
  f.ui->Run(0.1f);
  HalloweenMetaEventWidget& days = *w->halloweenMetaEventWidget;
  ASSERT_TRUE(f.ui->Visible("MetaEventsWindow/event/halloween"));
  // The last open day (2) is finished, day 1 is not: the list starts one
  // entry before it, at day 0.
  EXPECT_EQ(days.FirstDay(), 0);
  ASSERT_GE(days.Cells().size(), 4u);
  const auto& day0 = *days.Cells()[0];
  const auto& day1 = *days.Cells()[1];
  const auto& day3 = *days.Cells()[3];
  EXPECT_TRUE(HelperExtension::IsVisible(*day0.completedGroup));
  EXPECT_EQ(day0.progressLabel->text, "<color=#6fe2ff>2/2</color>");
  EXPECT_TRUE(HelperExtension::IsVisible(*day1.readyGroup));
  EXPECT_EQ(day1.progressLabel->text, "0/<color=#6fe2ff>2</color>");
  // Its next map is free; it collects 3 + 4 stars over the day.
  EXPECT_EQ(day1.priceValueImage->text, "Free");
  EXPECT_EQ(day1.collectProgressLabel->text, "0/7");
  // Not the last open day: no mark.
  EXPECT_FALSE(HelperExtension::IsVisible(*day1.indicatorGroup));
  // The next map's two rewards: 90-unit cells 9 apart inside the row.
  ASSERT_GE(day1.rewardElements.size(), 2u);
  const Rect row = days.Cells()[1]->RectTransform().WorldRect();
  const Rect first = day1.rewardElements[0]->RectTransform().WorldRect();
  const Rect second = day1.rewardElements[1]->RectTransform().WorldRect();
  const float k = row.w / 900.0f;
  for (const Rect& cell : {first, second}) {
    EXPECT_NEAR(cell.w, 90.0f * k, 0.01f);
    EXPECT_NEAR(cell.h, 90.0f * k, 0.01f);
    EXPECT_GE(cell.y, row.y);
    EXPECT_LE(cell.Bottom(), row.Bottom() + 0.01f);
  }
  EXPECT_NEAR(second.x - first.Right(), 9.0f * k, 0.01f);
  // The first closed day counts down to NextMapAvailableTime.
  EXPECT_TRUE(HelperExtension::IsVisible(*day3.lockedByTimerGroup));
  EXPECT_EQ(day3.NextTimeSeconds(), f.nextDayAt);
  EXPECT_FALSE(day3.timerValueLabel->text.empty());

  // A closed day and a finished day say so; the open day leads to heroes.
  days.Cells()[3]->OnButtonClick();
  f.ui->Run(0.1f);
  EXPECT_TRUE(f.ui->Manager().IsOpened(WindowList::InfoPanelWindow));
  EXPECT_FALSE(f.ui->Manager().IsOpened(WindowList::CharacterSelectWindow));
  days.Cells()[1]->OnButtonClick();
  ASSERT_TRUE(f.Pump([&] { return f.ui->Manager().IsOpened(WindowList::CharacterSelectWindow); }));
}

TEST(MetaEventsWindow, CoopTiersSitAtTheirShareOfTheBottomBar) {
  Fixture f;
  ASSERT_TRUE(f.Start());
  Entries coop;
  coop.push_back(ItemUpdateContainer::Add(std::make_unique<Common::CoopGameEventClientItem>(
      ItemID(812), int16_t(34), true, 1, UnixNow() + 600, std::vector<int16_t>{1}, false,
      std::make_unique<Yal::Price>(), std::vector<Common::CoopGameEventClientItem::Map>(1))));
  ASSERT_TRUE(f.server.PushItems(0, std::move(coop), 2));
  ASSERT_TRUE(f.Pump([&] { return f.meta.Inventory().GameEvents.Count() == 3; }));
  auto* w = f.OpenEvents();
  ASSERT_NE(w, nullptr);
  w->TrySelectEventByDescriptionId(34);
  f.ui->Run(0.1f);
  // 15 stars of tiers at 10, 20 and 30: a third, two thirds, the end; the
  // first tier (id 1) is already collected.
  ASSERT_TRUE(f.ui->Visible("MetaEventsWindow/event/bottomBar"));
  EXPECT_EQ(f.ui->Text("MetaEventsWindow/event/bottomBar/label"), "15/30");
  EXPECT_FLOAT_EQ(w->bottomProgress, 0.5f);
  const float shares[] = {10.0f / 30.0f, 20.0f / 30.0f, 1.0f};
  const int32_t states[] = {AnimationMachineStateTag::AlreadyCollected, AnimationMachineStateTag::CannotBeCollected,
                            AnimationMachineStateTag::CannotBeCollected};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(w->progressBarElements[i]->anchor, shares[i]) << i;
    EXPECT_EQ(w->progressBarElements[i]->state, states[i]) << i;
    EXPECT_TRUE(w->progressBarElements[i]->button->Disable()) << i;
  }
  EXPECT_FALSE(HelperExtension::IsVisible(w->progressBarElements[3]->RectTransform()));
  // The pass has no bottom bar.
  w->TrySelectEventByDescriptionId(40);
  EXPECT_FALSE(f.ui->Visible("MetaEventsWindow/event/bottomBar"));
}

}  // namespace meta_events_window_test
