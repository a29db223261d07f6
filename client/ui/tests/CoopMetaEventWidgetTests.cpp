// The co-op event's maps inside the meta events window against the
// meta-server double: the maps in the description's order, each map's state,
// countdown, rewards and mark, and what a tap on each state does.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/GameEventsExtensions.h"
#include "client/app/inventory/GameEventsIndicators.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/events/CoopMetaEventWidget.h"
#include "client/ui/events/MetaEventsWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/EventScreensHost.h"
#include "meta/events/CoopEventDescriptions.h"
#include "meta/models/CoopModels.h"
#include "meta/models/ItemUpdates.h"
#include "platform/prefs/Preferences.h"
#include "testing/meta/MetaKinds.h"

namespace coop_meta_event_widget_test {

using namespace Client::UI;
using Shared::ArvMeta::Items::ItemID;
using Shared::ArvMeta::Items::ItemUpdateContainer;
namespace Yal = Shared::CommonData::Yal;
namespace Common = Shared::Meta::Common;
using Map = Common::CoopGameEventClientItem::Map;
using Tags = CoopMetaEventScrollItem::Tags;

constexpr int32_t COOP = 830;

using EventScreensTest::UnixNow;

std::unique_ptr<Yal::ItemsDataContainer> CoopContainer() {
  auto c = MetaTesting::KindsContainer();
  EventScreensTest::NameEvents(*c);
  for (auto& data : c->GameEventDescriptionDatas) {
    auto* coop = dynamic_cast<Yal::CoopGameEventDescriptionData*>(data.get());
    if (coop == nullptr) continue;
    // Ids and orders: 1 at 2.0, 2 at 1.0, 3 at 1.0 (the id breaks the tie).
    const std::pair<int16_t, float> maps[] = {{1, 2.0f}, {2, 1.0f}, {3, 1.0f}};
    for (auto [id, order] : maps) {
      auto map = std::make_unique<Yal::CoopGameEventDescription::MapDescription>(
          id, "", "coop.map" + std::to_string(id), "map/" + std::to_string(id), "Icons/map" + std::to_string(id), order);
      if (id == 2) {
        map->FakeDropItems.push_back(std::make_unique<Yal::DropItem>(int16_t(6), 5));
        map->FakeDropItems.push_back(std::make_unique<Yal::DropItem>(int16_t(6), 7));
      }
      coop->MapsData.push_back(std::move(map));
    }
  }
  return c;
}

struct Fixture : EventScreensTest::EventScreensHost {
  int32_t activateAt = UnixNow() + 600;
  bool Start() {
    if (!meta.UseDatabase(CoopContainer()) || !server.Start()) return false;
    if (!meta.ConnectTo(server)) return false;
    Platform::Prefs::Preferences().DeleteKey(ArvMeta::GameEventsExtensions::PLAYED_GAME_EVENTS_KEY);
    ArvMeta::GameEventsMarks::Forget();
    std::vector<Map> maps(4);
    maps[0] = Map{1, Map::MapState::Scheduled, activateAt};
    maps[1] = Map{2, Map::MapState::Current, std::nullopt};
    maps[2] = Map{3, Map::MapState::Completed, std::nullopt};
    // A map the description lacks is left out.
    maps[3] = Map{9, Map::MapState::Current, std::nullopt};
    std::vector<std::unique_ptr<ItemUpdateContainer>> first;
    first.push_back(ItemUpdateContainer::Add(std::make_unique<Common::CoopGameEventClientItem>(
        ItemID(COOP), int16_t(34), true, 1, UnixNow() + 3600, std::vector<int16_t>{}, false,
        std::make_unique<Yal::Price>(), std::move(maps))));
    if (!server.PushItems(0, std::move(first), 1)) return false;
    if (!meta.PumpUntil([&] { return meta.Inventory().GameEvents.Count() == 1; })) return false;
    OpenScreens();
    return true;
  }
};

TEST(CoopMetaEventWidget, MapsInOrderWithTheirStatesAndTaps) {
  Fixture f;
  ASSERT_TRUE(f.Start());
  MetaEventsWindow* w = f.OpenEvent(ItemID(COOP));
  ASSERT_NE(w, nullptr);
  CoopMetaEventWidget& coop = *w->coopMetaEventWidget;
  EXPECT_TRUE(HelperExtension::IsVisible(*coop.canvasGroup));
  std::vector<int16_t> order;
  for (const auto* d : coop.Maps()) order.push_back(d->Id);
  EXPECT_EQ(order, (std::vector<int16_t>{2, 3, 1}));
  ASSERT_EQ(coop.Cells().size(), 3u);
  const CoopMetaEventScrollItem& current = *coop.Cells()[0];
  const CoopMetaEventScrollItem& completed = *coop.Cells()[1];
  const CoopMetaEventScrollItem& scheduled = *coop.Cells()[2];
  EXPECT_EQ(current.state, Tags::ReadyToCollect);
  EXPECT_EQ(completed.state, Tags::AlreadyCollected);
  EXPECT_EQ(scheduled.state, Tags::CannotBeCollected);
  // Rewards: two of map 2's display drops, none on the others.
  EXPECT_TRUE(HelperExtension::IsVisible(*current.rewardGroup));
  EXPECT_EQ(current.rewardWidgets[1].countLabel->text, "7");
  EXPECT_FALSE(HelperExtension::IsVisible(*current.rewardWidgets[2].canvasGroup));
  EXPECT_FALSE(HelperExtension::IsVisible(*completed.rewardGroup));
  // The mark: only the current map, while no co-op battle was found today.
  EXPECT_TRUE(HelperExtension::IsVisible(*current.indicatorGroup));
  EXPECT_FALSE(HelperExtension::IsVisible(*completed.indicatorGroup));
  EXPECT_FALSE(HelperExtension::IsVisible(*scheduled.indicatorGroup));
  // The scheduled map counts down to its opening (ten minutes, give or take a second).
  EXPECT_FALSE(scheduled.timerValueLabel->text.empty());
  EXPECT_TRUE(current.timerValueLabel->text.empty());
  // A scheduled map only tells so; the current one leads to the heroes.
  ASSERT_TRUE(f.ui->Tap(scheduled.button->element().Path()));
  f.ui->Run(0.2f);
  EXPECT_TRUE(f.ui->Manager().IsOpened(WindowList::InfoPanelWindow));
  EXPECT_FALSE(f.ui->Manager().IsOpened(WindowList::CharacterSelectWindow));
  f.ui->Run(2.5f);
  ASSERT_TRUE(f.ui->Tap(current.button->element().Path()));
  f.ui->Run(0.3f);
  EXPECT_TRUE(f.ui->Manager().IsOpened(WindowList::CharacterSelectWindow));
  f.ui->Manager().CloseAll(true);
}

}  // namespace coop_meta_event_widget_test
