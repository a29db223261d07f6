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

constexpr int32_t EVENT = 910;
constexpr int32_t LIST = 911;

using EventScreensTest::UnixNow;

// The quest event runs list 33 (data 7) with quests 1 (order 0.5), 2 (order
// 0.1) and 3 (order 9).
std::unique_ptr<Yal::ItemsDataContainer> QuestContainer() {
  auto c = MetaTesting::KindsContainer();
  EventScreensTest::NameEvents(*c);
  for (auto& data : c->GameEventDescriptionDatas) {
    if (auto* quest = dynamic_cast<Yal::QuestGameEventDescriptionData*>(data.get())) quest->QuestListDescId = 33;
  }
  auto& quests = c->QuestListData[0]->Quests;
  quests.push_back(MetaTesting::Staged<QuestDescription>(3));
  const float orders[] = {0.5f, 0.1f, 9.0f};
  for (size_t i = 0; i < quests.size(); ++i) {
    quests[i]->Order = orders[i];
    quests[i]->Visual = std::make_unique<QuestDescription::QuestVisualDescription>();
    quests[i]->Visual->Title = "quest/title" + std::to_string(quests[i]->Id);
    quests[i]->DropItems = std::make_unique<Yal::DropItems>();
    quests[i]->ForceCompletePrice = std::make_unique<Yal::Price>();
  }
  return c;
}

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

struct Fixture : EventScreensTest::EventScreensHost {
  int32_t resetAt = UnixNow() + 7200;
  bool Start(bool withResetDate) {
    if (!meta.UseDatabase(QuestContainer()) || !server.Start()) return false;
    if (!meta.ConnectTo(server)) return false;
    auto list = std::make_unique<QuestsList>(ItemID(LIST), int16_t(33));
    // Listed out of order; the last names a quest the list's data lacks.
    list->Quests.push_back(MakeQuest("g-collected", 2, State::Collected, 10, 10));
    list->Quests.push_back(MakeQuest("g-active", 1, State::Active, 4, 10));
    list->Quests.push_back(MakeQuest("g-done", 3, State::Completed, 25, 10));
    list->Quests.push_back(MakeQuest("g-orphan", 99, State::Completed, 1, 10));
    if (withResetDate) list->ResetDate = resetAt;
    std::vector<std::unique_ptr<ItemUpdateContainer>> first;
    first.push_back(ItemUpdateContainer::Add(std::move(list)));
    first.push_back(ItemUpdateContainer::Add(
        std::make_unique<Common::QuestGameEventClientItem>(ItemID(EVENT), int16_t(35), true, 1, UnixNow() + 3600)));
    if (!server.PushItems(0, std::move(first), 1)) return false;
    if (!meta.PumpUntil([&] {
          return meta.Inventory().GameEvents.Count() == 1 && meta.Inventory().QuestsListsByItemDescriptionId.TryGet(33) != nullptr;
        })) {
      return false;
    }
    OpenScreens();
    return true;
  }
  MetaEventsWindow* Open() { return OpenEvent(ItemID(EVENT)); }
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
  EXPECT_EQ(order, (std::vector<std::string>{"g-done", "g-active", "g-collected"}));
  ASSERT_EQ(quests->Cells().size(), 3u);
  QuestsScrollItem& done = *quests->Cells()[0];
  ASSERT_NE(done.Quest(), nullptr);
  EXPECT_EQ(done.Quest()->Guid, "g-done");
  EXPECT_EQ(done.progressBarLabel->text, "10/10");
  EXPECT_EQ(quests->Cells()[1]->progressBarLabel->text, "4/10");
  // The list resets in two hours: the countdown runs.
  EXPECT_TRUE(HelperExtension::IsVisible(*quests->timerGroup));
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
  EXPECT_FALSE(UIUpdater::Contains(quests));
}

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

// Ties fall to the description's order, then its id, then the guid.
TEST(QuestsMetaEventWidget, ComparerBreaksTiesByOrderIdAndGuid) {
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
    q.description = &d;
    return q;
  };
  struct Case {
    const char* what;
    QuestClient a, b;
    bool aFirst;
  };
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
    EXPECT_FALSE(less(&c.a, &c.a)) << c.what;
  }
}

}  // namespace quests_meta_event_widget_test
