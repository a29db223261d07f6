// The meta events window's list: active entries before pending ones, then
// Order, then the description id; the selected entry found again after the
// sort; pending events the database lacks left out.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/events/MetaEventsList.h"
#include "meta/events/BattlePassDescriptions.h"
#include "meta/models/BattlePassModels.h"

namespace meta_events_list_test {

using namespace Client::UI;
namespace Yal = Shared::CommonData::Yal;
namespace Common = Shared::Meta::Common;
using ArvMeta::ItemID;

struct Description {
  Yal::BattlePassGameEventDescriptionData data;
  Yal::BattlePassGameEventDescription description;
  Description(int16_t id, float order) {
    data.Visual = std::make_unique<Yal::GameEventDescription::VisualDescription>();
    data.Visual->Order = order;
    description.Id = id;
    description.TypedData = &data;
  }
};

TEST(MetaEventsListTest, ActiveThenOrderThenIdAndTheSelectionFoundAgain) {
  Description a(10, 2.0f), b(11, 1.0f), c(12, 1.0f), d(13, std::numeric_limits<float>::quiet_NaN()), p(20, 0.0f);
  std::vector<std::unique_ptr<Common::BattlePass::BattlePassGameEventClientItem>> items;
  ArvMeta::GameEventsExtensions::Table table;
  int32_t next = 1;
  for (Description* desc : {&d, &a, &c, &b}) {
    auto item = std::make_unique<Common::BattlePass::BattlePassGameEventClientItem>();
    item->ItemId = ItemID(next++);
    item->DescId = desc->description.Id;
    item->gameEventDescription = &desc->description;
    table.Add(item->ItemId, item.get());
    items.push_back(std::move(item));
  }
  Yal::ItemsDescriptions db;
  db.GameEvents.Add(20, &p.description);
  Common::PendingGameEvents pending;
  for (int16_t id : {int16_t(20), int16_t(99)}) {  // 99: unknown, left out
    auto record = std::make_unique<Common::PendingGameEvent>();
    record->DescId = id;
    pending.GameEvents.push_back(std::move(record));
  }
  std::vector<MetaEventScrollItemData> entries;
  const int32_t found = MetaEventsList::Build(entries, table, &pending, &db, 12);
  std::string order;
  for (const auto& e : entries) order += std::to_string(e.description->Id) + (e.hasEvent ? " " : "p ");
  EXPECT_EQ(order, "11 12 10 13 20p ");  // the pending event with Order 0 still comes last
  EXPECT_EQ(found, 1);
  EXPECT_EQ(MetaEventsList::Build(entries, table, &pending, &db, 20), 4);
  EXPECT_EQ(MetaEventsList::Build(entries, table, &pending, &db, 99), -1);
  EXPECT_EQ(MetaEventsList::Build(entries, table, nullptr, nullptr, 20), -1);
  EXPECT_EQ(entries.size(), 4u);
  // An item without its description is left out too.
  items[0]->gameEventDescription = nullptr;
  MetaEventsList::Build(entries, table, nullptr, nullptr, -1);
  EXPECT_EQ(entries.size(), 3u);
}

}  // namespace meta_events_list_test
