// A quest event's list inside the meta events window against the
// meta-server double: the quests in their order, the reset countdown, the
// progress capped at the target and the collect request; and the order's
// tie-breaks on their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/events/MetaEventsWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/quests/QuestsMetaEventWidget.h"
#include "client/ui/tests/EventScreensHost.h"
#include "meta/events/GameEventDescriptions.h"
#include "meta/events/QuestDescriptions.h"
#include "meta/models/GameEventModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/QuestModels.h"
#include "testing/meta/MetaKinds.h"

namespace quests_meta_event_widget_test {

using namespace Client::UI;
using Shared::ArvMeta::Items::ItemID;
using Shared::ArvMeta::Items::ItemUpdateContainer;
namespace Yal = Shared::CommonData::Yal;
namespace Common = Shared::Meta::Common;
using QuestsList = ::Meta::Common::Yal::Quests::QuestsListItemClient;
using State = ::Meta::Common::Yal::Quests::QuestState;
using QuestDescription = Yal::QuestListItemDataDescription::Quest;

// These are the ids of the items themselves; the descriptions they refer to have their own
// numbers, 35 for the event and 33 for the list.
constexpr int32_t EVENT = 910;
constexpr int32_t LIST = 911;

using EventScreensTest::UnixNow;

// The quest event runs list 33 (data 7) with quests 1 (order 0.5), 2 (order
// 0.1) and 3 (order 9); with rewards, quest 3 gives two items and quest 1
// one.
std::unique_ptr<Yal::ItemsDataContainer> QuestContainer(bool withRewards = false) {
  auto c = MetaTesting::KindsContainer();
  EventScreensTest::NameEvents(*c);
  // Every quest event description is pointed at list 33, the description id that the fixture gives
  // its pushed list.
  for (auto& data : c->GameEventDescriptionDatas) {
    if (auto* quest = dynamic_cast<Yal::QuestGameEventDescriptionData*>(data.get())) quest->QuestListDescId = 33;
  }
  auto& quests = c->QuestListData[0]->Quests;
  quests.push_back(MetaTesting::Staged<QuestDescription>(3));
  // The array is indexed by a quest's position, not its id, so the list must hold exactly three
  // quests after the push above. Adding another needs another order here.
  const float orders[] = {0.5f, 0.1f, 9.0f};
  for (size_t i = 0; i < quests.size(); ++i) {
    quests[i]->Order = orders[i];
    quests[i]->Visual = std::make_unique<QuestDescription::QuestVisualDescription>();
    quests[i]->Visual->Title = "quest/title" + std::to_string(quests[i]->Id);
    quests[i]->DropItems = std::make_unique<Yal::DropItems>();
    // Drops and price are created even when they stay empty, so each quest has both objects
    // whether or not rewards are asked for.
    quests[i]->ForceCompletePrice = std::make_unique<Yal::Price>();
    if (!withRewards) continue;
    // Quest 3 gets two drops, quest 1 gets one and quest 2 none, which lets the layout test cover
    // a full, a single and an empty row.
    const int32_t drops = quests[i]->Id == 3 ? 2 : quests[i]->Id == 1 ? 1 : 0;
    for (int32_t d = 0; d < drops; ++d) quests[i]->DropItems->Items.push_back(std::make_unique<Yal::DropItem>(int16_t(6), 10 + d));
  }
  return c;
}

// Builds a quest with one accumulator, the one whose progress the cell shows. Target and current
// value are taken as they are, so a current value above the target is allowed and is what tests
// the cap.
QuestsList::QuestClient MakeQuest(const char* guid, int16_t descId, State state, double current, double target) {
  QuestsList::QuestClient q;
  q.Guid = guid;
  q.DescId = descId;
  q.State = state;
  QuestsList::QuestClient::AccumulatorClient a;
  auto r = std::make_unique<Yal::CraftCountAccumulatorRequirement>();
  r->Count = target;
  a.Requirement = std::move(r);
  a.CurrentValue = current;
  q.Accumulators.push_back(std::move(a));
  return q;
}

// Puts the database, the server double and the screens together in the order they depend on each
// other. Start returns false at the first step that fails, so a test must assert on it before
// opening anything.
struct Fixture : EventScreensTest::EventScreensHost {
  int32_t resetAt = UnixNow() + 7200;
  bool Start(bool withResetDate, bool withRewards = false) {
    if (!meta.UseDatabase(QuestContainer(withRewards)) || !server.Start()) return false;
    if (!meta.ConnectTo(server)) return false;
    auto list = std::make_unique<QuestsList>(ItemID(LIST), int16_t(33));
    // Listed out of order; the last names a quest the list's data lacks.
    list->Quests.push_back(MakeQuest("g-collected", 2, State::Collected, 10, 10));
    list->Quests.push_back(MakeQuest("g-active", 1, State::Active, 4, 10));
    list->Quests.push_back(MakeQuest("g-done", 3, State::Completed, 25, 10));
    list->Quests.push_back(MakeQuest("g-orphan", 99, State::Completed, 1, 10));
    // Without the flag the date keeps its default, which is the case where the widget must leave
    // its timer off.
    if (withResetDate) list->ResetDate = resetAt;
    std::vector<std::unique_ptr<ItemUpdateContainer>> first;
    // The list goes ahead of the event in the same push.
    first.push_back(ItemUpdateContainer::Add(std::move(list)));
    first.push_back(ItemUpdateContainer::Add(
        std::make_unique<Common::QuestGameEventClientItem>(ItemID(EVENT), int16_t(35), true, 1, UnixNow() + 3600)));
    if (!server.PushItems(0, std::move(first), 1)) return false;
    // The items arrive over the connection, so the screens are opened only once both the event and
    // the list, looked up by its description id, are in the inventory.
    if (!meta.PumpUntil([&] {
          return meta.Inventory().GameEvents.Count() == 1 && meta.Inventory().QuestsListsByItemDescriptionId.TryGet(33) != nullptr;
        })) {
      return false;
    }
    OpenScreens();
    return true;
  }
  MetaEventsWindow* Open() { return OpenEvent(ItemID(EVENT)); }
  // Finds the widget by its dynamic type among the window's nested ones and gives null when there
  // is none, so callers assert on the result.
  static QuestsMetaEventWidget* QuestsOf(MetaEventsWindow& w) {
    for (ArvWindowNestedWidget* n : w.nestedWidgets) {
      if (auto* q = dynamic_cast<QuestsMetaEventWidget*>(n)) return q;
    }
    return nullptr;
  }
};

TEST(QuestsMetaEventWidget, QuestsInOrderWithCappedProgressAndTheCollectRequest) {
  Fixture f;
  ASSERT_TRUE(f.Start(true));
  MetaEventsWindow* w = f.Open();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->questsMetaEventWidget, nullptr);
  QuestsMetaEventWidget* quests = Fixture::QuestsOf(*w);
  ASSERT_NE(quests, nullptr);
  EXPECT_TRUE(HelperExtension::IsVisible(*quests->questsGroup));
  // Ready to collect, then active, then collected, whatever the orders.
  std::vector<std::string> order;
  for (const QuestClient* q : quests->Quests()) order.push_back(q->Guid);
  // The state outranks the order: g-done comes first although its description has the highest
  // order, 9. g-orphan is left out although it is completed, because description 99 is not in the
  // list's data.
  EXPECT_EQ(order, (std::vector<std::string>{"g-done", "g-active", "g-collected"}));
  ASSERT_EQ(quests->Cells().size(), 3u);
  QuestsScrollItem& done = *quests->Cells()[0];
  ASSERT_NE(done.Quest(), nullptr);
  EXPECT_EQ(done.Quest()->Guid, "g-done");
  // The current value is 25 against a target of 10, so the label is capped at the target.
  EXPECT_EQ(done.progressBarLabel->text, "10/10");
  EXPECT_EQ(quests->Cells()[1]->progressBarLabel->text, "4/10");
  // The list resets in two hours: the countdown runs.
  EXPECT_TRUE(HelperExtension::IsVisible(*quests->timerGroup));
  // Being registered with the updater is what the tests take as a running countdown; the visible
  // group alone would not show it.
  EXPECT_TRUE(UIUpdater::Contains(quests));
  EXPECT_FALSE(quests->timerValueLabel.label->text.empty());
  // Collecting names the list and the quest.
  const size_t before = f.server.Requests().size();
  ASSERT_TRUE(HelperExtension::IsVisible(done.completeButton->element()));
  ASSERT_TRUE(f.ui->Tap(done.completeButton->element().Path()));
  ASSERT_TRUE(f.Pump([&] { return f.server.Requests().size() > before; }));
  const auto sent = f.server.Requests().back();
  EXPECT_NE(sent.first.find("CollectQuestRewards"), std::string::npos) << sent.first;
  ::Meta::Common::Yal::Quests::CollectQuestRewardsRequest expected(ItemID(LIST), "g-done");
  // The expected request goes through the server double's own writer, so both sides are compared
  // in the same written form.
  EXPECT_EQ(sent.second, f.server.WriteAsRequests(expected));
  // Releasing from the second row keeps the first.
  quests->ReleaseScrollItems(1);
  ASSERT_EQ(quests->Cells().size(), 1u);
  EXPECT_EQ(quests->Cells()[0]->Quest()->Guid, "g-done");
  // Another kind's selection hides the list and forgets the event.
  w->TrySelectEventByItemId(ItemID::Invalid);
  f.ui->Manager().CloseAll(true);
  f.ui->Run(0.3f);
  EXPECT_FALSE(HelperExtension::IsVisible(*quests->questsGroup));
  EXPECT_FALSE(quests->SelectedEventId().IsValid());
  // The widget must have left the updater too, or it would go on being updated for an event it no
  // longer has.
  EXPECT_FALSE(UIUpdater::Contains(quests));
}

// The quests must show all the same; only the timer group and the registration with the updater
// depend on the date.
TEST(QuestsMetaEventWidget, NoResetDateKeepsTheTimerOff) {
  Fixture f;
  ASSERT_TRUE(f.Start(false));
  MetaEventsWindow* w = f.Open();
  ASSERT_NE(w, nullptr);
  QuestsMetaEventWidget* quests = Fixture::QuestsOf(*w);
  ASSERT_NE(quests, nullptr);
  EXPECT_TRUE(HelperExtension::IsVisible(*quests->questsGroup));
  EXPECT_FALSE(HelperExtension::IsVisible(*quests->timerGroup));
  EXPECT_FALSE(UIUpdater::Contains(quests));
  f.ui->Manager().CloseAll(true);
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap: one ending
// at x = 10 and one starting at x = 10 give false.
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

// A row's reward cells stand side by side at their 160 x 160 (10 apart, the
// row centred in its 500 x 160 box), never stretched over the row and the
// rows under it; the list's reset line stands under the event's own
// countdown, not over it, and above the list.
TEST(QuestsMetaEventWidget, RewardCellsInTheirRowAndTheResetLineClearOfTheEventsCountdown) {
  Fixture f;
  ASSERT_TRUE(f.Start(true, true));
  MetaEventsWindow* w = f.Open();
  ASSERT_NE(w, nullptr);
  f.ui->Run(0.3f);
  QuestsMetaEventWidget* quests = Fixture::QuestsOf(*w);
  ASSERT_NE(quests, nullptr);
  ASSERT_EQ(quests->Cells().size(), 3u);
  // Canvas units per layout unit: the rows are 1200 wide.
  const Rect first = quests->Cells()[0]->RectTransform().WorldRect();
  // Converts layout units to measured ones, so the expectations hold at any canvas scale. If a row
  // measured 600, k would be 0.5 and a 160 cell would be expected at 80.
  const float k = first.w / 1200.0f;
  ASSERT_GT(k, 0.0f);
  struct Row {
    size_t index;
    size_t shown;
  };
  // g-done (quest 3) first, then g-active (quest 1), then g-collected (2).
  for (const Row& row : {Row{0, 2}, Row{1, 1}, Row{2, 0}}) {
    QuestsScrollItem& item = *quests->Cells()[row.index];
    const Rect box = item.rewardRow->WorldRect();
    const Rect rowRect = item.RectTransform().WorldRect();
    std::vector<Rect> cells;
    for (const auto& e : item.rewardElements) {
      // Hidden cells are skipped, so the vector's size is the number of rewards shown and its
      // index is the place in the row.
      if (HelperExtension::IsVisible(e->RectTransform())) cells.push_back(e->RectTransform().WorldRect());
    }
    ASSERT_EQ(cells.size(), row.shown) << "row " << row.index;
    // An empty row has nothing to measure, and row.shown - 1 below is unsigned, so it would wrap
    // around at zero.
    if (cells.empty()) continue;
    // Two cells take 2 * 160 + 10 = 330 units, a single one 160.
    const float width = float(row.shown) * 160.0f + float(row.shown - 1) * 10.0f;
    // The cells are centred at 64% of the row, 768 of 1200 units. Two cells therefore start at 768
    // - 165 = 603 and a single one at 768 - 80 = 688.
    const float left = rowRect.x + rowRect.w * 0.64f - width * k / 2.0f;
    for (size_t c = 0; c < cells.size(); ++c) {
      EXPECT_NEAR(cells[c].w, 160.0f * k, 0.01f) << "row " << row.index << " cell " << c;
      EXPECT_NEAR(cells[c].h, 160.0f * k, 0.01f) << "row " << row.index << " cell " << c;
      // Each step is a cell plus its gap, 160 + 10, so in the row of two the second cell starts at
      // 603 + 170 = 773.
      EXPECT_NEAR(cells[c].x, left + float(c) * 170.0f * k, 0.01f) << "row " << row.index << " cell " << c;
      EXPECT_NEAR(cells[c].y, box.y, 0.01f) << "row " << row.index << " cell " << c;
      EXPECT_LE(cells[c].Bottom(), rowRect.Bottom() + 0.01f) << "row " << row.index << " cell " << c;
    }
  }
  const UIElement* own = f.ui->Find("MetaEventsWindow/event/timer");
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(HelperExtension::IsVisible(*quests->timerGroup));
  const Rect reset = quests->timerGroup->WorldRect();
  EXPECT_FALSE(Overlap(reset, own->WorldRect()));
  // Y grows downwards, so a larger y is lower on the screen. The reset line has to fit between the
  // bottom of the event's timer and the top of the first row.
  EXPECT_GE(reset.y, own->WorldRect().Bottom());
  EXPECT_LE(reset.Bottom(), first.y);
  f.ui->Manager().CloseAll(true);
}

// Ties fall to the description's order, then its id, then the guid.
TEST(QuestsMetaEventWidget, ComparerBreaksTiesByOrderIdAndGuid) {
  // The values pull against each other: high has the smaller id but the larger order, so a
  // comparer that looked at ids first would fail the case for the lower order.
  QuestDescription low, high, sameOrderHigherId;
  low.Id = 5;
  low.Order = 1.0f;
  high.Id = 2;
  high.Order = 3.0f;
  sameOrderHigherId.Id = 6;
  sameOrderHigherId.Order = 1.0f;
  auto quest = [](const char* guid, State state, const QuestDescription& d) {
    QuestClient q;
    q.Guid = guid;
    q.State = state;
    q.DescId = d.Id;
    // Only the address is kept, so the descriptions must outlive the quests; they are declared
    // first in the test and do.
    q.description = &d;
    return q;
  };
  struct Case {
    const char* what;
    QuestClient a, b;
    bool aFirst;
  };
  // Guids are mostly set against the expected result, "z" to come before "a", so a pass cannot
  // come from the guid. The ordinal cases rely on upper case sorting first: "B" is 66 and "a" is
  // 97, while a comparison that ignored case would put "a" first.
  const Case cases[] = {
      {"completed before active", quest("z", State::Completed, high), quest("a", State::Active, low), true},
      {"active before collected", quest("z", State::Active, high), quest("a", State::Collected, low), true},
      {"collected after completed", quest("a", State::Collected, low), quest("z", State::Completed, high), false},
      {"lower order first", quest("z", State::Active, low), quest("a", State::Active, high), true},
      {"same order: lower id first", quest("z", State::Active, low), quest("a", State::Active, sameOrderHigherId), true},
      {"same description: guid by ordinal", quest("B", State::Active, low), quest("a", State::Active, low), true},
      {"same description: guid reversed", quest("b", State::Active, low), quest("B", State::Active, low), false},
  };
  QuestsMetaEventWidget::QuestScrollItemDataComparer less;
  for (const Case& c : cases) {
    EXPECT_EQ(less(&c.a, &c.b), c.aFirst) << c.what;
    // A quest must never come before itself; std::sort and the like require such a strict
    // ordering.
    EXPECT_FALSE(less(&c.a, &c.a)) << c.what;
  }
}

}  // namespace quests_meta_event_widget_test
