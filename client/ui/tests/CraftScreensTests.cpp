// The craft screens: the order list of an equipment type across grades,
// and the hero choice that must come before a type.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/network/MetaProtocol.h"
#include "client/ui/base/CraftScreens.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Shared::CommonData::Yal::CraftBuildingItemDescription;
using Shared::CommonData::Yal::CraftBuildingItemLevel;
using Shared::CommonData::Yal::CraftOrderDescription;
using Shared::CommonData::Yal::RecordList;

namespace {

// Orders by id; the order type id doubles as the equipment type.
struct Catalogue {
  std::vector<std::unique_ptr<RecordList<CraftOrderDescription>>> lists;
  CraftBuildingItemDescription building;
  void Grade(std::vector<std::pair<int16_t, int16_t>> orders) {
    auto list = std::make_unique<RecordList<CraftOrderDescription>>();
    for (auto [id, type] : orders) {
      auto order = std::make_unique<CraftOrderDescription>();
      order->Id = id;
      order->CraftOrderTypeDescId = type;
      list->push_back(std::move(order));
    }
    auto level = std::make_unique<CraftBuildingItemLevel>();
    level->Orders = list.get();
    building.CraftBuildingGrades.push_back(std::move(level));
    lists.push_back(std::move(list));
  }
};

std::vector<int16_t> Ids(const std::vector<const CraftOrderDescription*>& orders) {
  std::vector<int16_t> ids;
  for (const auto* o : orders) ids.push_back(o->Id);
  return ids;
}

}  // namespace

// Place k holds the k-th order of the type from the lowest grade, at or
// above the current one, that has a k-th: a higher grade fills only the
// places the current one leaves empty.
TEST(CraftScreens, TheOrderListAcrossGrades) {
  Catalogue c;
  c.Grade({{1, 1}, {2, 1}, {9, 2}});
  c.Grade({{3, 1}, {4, 1}, {5, 1}});
  c.Grade({{6, 1}, {7, 1}, {8, 1}, {10, 1}});
  struct Case {
    int32_t grade;
    int16_t type;
    std::vector<int16_t> expected;
  };
  const Case cases[] = {
      {0, 1, {1, 2, 5, 10}}, {1, 1, {3, 4, 5, 10}}, {2, 1, {6, 7, 8, 10}},
      {0, 2, {9}},           {3, 1, {}},           {0, 7, {}},
  };
  const auto typeOf = [](const CraftOrderDescription& o) { return o.CraftOrderTypeDescId; };
  for (const Case& k : cases) {
    EXPECT_EQ(Ids(CraftOrderSelectionWindow::BuildOrderList(c.building, k.grade, k.type, typeOf)), k.expected)
        << k.grade << " " << k.type;
  }
}

// Without a hero a type button opens nothing; both windows are in the
// built-in catalogue.
TEST(CraftScreens, ATypeNeedsAHeroFirst) {
  Testing::App::MetaRig meta;
  ASSERT_TRUE(meta.LoadSample());
  Testing::Ui::UiRig ui;
  auto& m = ui.Manager();
  auto* heroes = m.Open<CraftHeroSelectionWindow>(WindowList::CraftHeroSelection);
  ASSERT_NE(heroes, nullptr);
  ui.Run(0.3f);
  EXPECT_EQ(ui.Text("CraftHeroSelectionWindow/header"), "!&?[window/craft_select_hero]?&!");
  EXPECT_TRUE(ui.Visible("CraftHeroSelectionWindow/empty"));
  EXPECT_FALSE(ui.Visible("CraftHeroSelectionWindow/selected"));
  // The sample's craft building offers no order of type 1: no range.
  EXPECT_EQ(ui.Text("CraftHeroSelectionWindow/levels"), "");
  ui.Tap("CraftHeroSelectionWindow/types/type1");
  ui.Run(0.3f);
  EXPECT_FALSE(m.IsOpened(WindowList::CraftOrderSelection));
  EXPECT_TRUE(m.IsOpened(WindowList::CraftHeroSelection));
  EXPECT_NE(m.settings().Find(WindowList::CraftOrderSelection), nullptr);
}
