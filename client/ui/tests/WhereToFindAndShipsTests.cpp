#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/hooks/MetaWindows.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/ShipsWindow.h"
#include "client/ui/heroes/WhereToFindWindows.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/database/Drops.h"
#include "meta/database/ItemsConstants.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/UiRig.h"

using namespace MetaWalkNames;

namespace {

constexpr int16_t CORE = 4;
constexpr int16_t LOCKED_BUILDING = 20;

// Ships 801 (order 1), 802 and 803 (both order 2), 804 (order 0.5, in no
// grade); the core building's grades 0, 1 and 2 bring 801, 802 and 803.
// Building 20 opens at account level 12.
std::unique_ptr<Yal::ItemsDataContainer> Content() {
  auto content = HeroTables::Container();
  const std::pair<int16_t, float> ships[] = {{801, 1.0f}, {803, 2.0f}, {802, 2.0f}, {804, 0.5f}};
  for (const auto& [id, order] : ships) {
    auto ship = std::make_unique<Yal::ShipItemDescription>();
    ship->Id = id;
    ship->order = order;
    ship->SetIcon("ships/" + std::to_string(id));
    content->Items.push_back(std::move(ship));
  }
  Yal::RecordList<Yal::BuildingItemLevel> grades;
  for (int16_t ship : {int16_t(801), int16_t(802), int16_t(803)}) {
    auto drop = std::make_unique<Yal::DropItems>();
    drop->Items.push_back(std::make_unique<Yal::DropItem>(ship, 1));
    grades.push_back(std::make_unique<Yal::BuildingItemLevel>(std::move(drop), Shared::SystemTimeSpan(), nullptr,
                                                              Yal::RecordList<Yal::Requirement>{},
                                                              Yal::RecordList<Yal::ItemLevelUnlock>{}, "", 0));
  }
  auto core = std::make_unique<Yal::CoreBuilding>("item/core", "", 0, std::move(grades), 1, "");
  core->Id = CORE;
  content->Items.push_back(std::move(core));

  Yal::RecordList<Yal::BuildingItemLevel> lockedGrades;
  for (int32_t i = 0; i < 2; ++i) {
    Yal::RecordList<Yal::Requirement> requirements;
    if (i == 1) {
      auto level = std::make_unique<Yal::ItemLevelPlayerRequirement>();
      level->ItemDescId = Yal::ItemsConstants::ItemDescriptionId::Account;
      level->Operation = Yal::RequirementOperation::GreaterThanOrEqual;
      level->Level = 12;
      requirements.push_back(std::move(level));
    }
    lockedGrades.push_back(std::make_unique<Yal::BuildingItemLevel>(
        nullptr, Shared::SystemTimeSpan(), nullptr, std::move(requirements), Yal::RecordList<Yal::ItemLevelUnlock>{}, "", 0));
  }
  auto locked = std::make_unique<Yal::CoreBuilding>("item/locked", "", 0, std::move(lockedGrades), 1, "");
  locked->Id = LOCKED_BUILDING;
  content->Items.push_back(std::move(locked));
  return content;
}

struct Fixture {
  explicit Fixture(int16_t shipDescId, int16_t coreGrade = 1) : ready(meta.UseDatabase(Content())) {
    std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
    batch.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::CoreBuildingItem>(
        ItemID(700), CORE, coreGrade, 0, std::nullopt, false)));
    batch.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::Meta::Common::Ships::ShipClientItem>(ItemID(701), shipDescId)));
    meta.Inventory().OnItemsUpdated(batch);
    UiRig::Options o;
    o.terms = {{"window/the_core_building_level", "Core level {0}"},
               {"window/achieved", "Achieved"},
               {"window/unlock_at_level", "Opens at level {0}"},
               {"t/heroes", "Heroes"},
               {"t/ships", "Ships"},
               {"t/locked", "Locked"},
               {"t/soon", "Soon"},
               {"t/event", "Event"}};
    rig = std::make_unique<UiRig>(std::move(o));
  }
  // Pooled cells are found by what they show.
  std::string CellWith(const std::string& prefix, const std::string& part, const std::string& value, bool sprite) const {
    for (int32_t i = 0; i < 8; ++i) {
      const std::string cell = prefix + std::to_string(i);
      if (!rig->Visible(cell)) continue;
      if ((sprite ? rig->Sprite(cell + "/" + part) : rig->Text(cell + "/" + part)) == value) return cell;
    }
    return "<none>";
  }
  MetaRig meta;
  bool ready;
  std::unique_ptr<UiRig> rig;
};

std::unique_ptr<Yal::WhereToFindItem> Common(int16_t window, float order, const std::string& text,
                                             std::optional<int16_t> building = std::nullopt) {
  auto e = std::make_unique<Yal::WhereToFindItem>();
  e->Window = window;
  e->Order = order;
  e->Text = text;
  e->BuildingDescriptionId = building;
  return e;
}

}  // namespace

// Ships in order (order, then id); those up to the player's ship achieved;
// a later one names the core level whose rewards bring it, and its button
// only says what is missing.
TEST(ShipsWindowTest, ListsInOrderAndMarksTheAchievedOnes) {
  Fixture f(802);
  ASSERT_TRUE(f.ready);
  auto* w = f.rig->Manager().Open<ShipsWindow>(WindowList::Ships);
  ASSERT_NE(w, nullptr);
  f.rig->Run(0.3f);
  std::vector<int16_t> ids;
  for (const auto* s : w->ShipItemDescriptions()) ids.push_back(s->Id);
  EXPECT_EQ(ids, (std::vector<int16_t>{804, 801, 802, 803}));
  EXPECT_EQ(w->CurrentShipIndex(), 2);
  const std::string cells = "ShipsWindow/list/content/ship";
  struct Row {
    int16_t ship;
    bool achieved;
    bool arrow;
    std::string caption;
  };
  for (const Row& r : std::vector<Row>{{804, true, true, ""}, {801, true, true, ""}, {802, true, true, ""},
                                       {803, false, false, "Core level 2"}}) {
    const std::string cell = f.CellWith(cells, "ship", "ships/" + std::to_string(r.ship), true);
    ASSERT_NE(cell, "<none>") << r.ship;
    EXPECT_EQ(f.rig->Visible(cell + "/achieved"), r.achieved) << r.ship;
    EXPECT_EQ(f.rig->Visible(cell + "/buy"), !r.achieved) << r.ship;
    EXPECT_EQ(f.rig->Visible(cell + "/arrow"), r.arrow) << r.ship;
    if (r.achieved) {
      EXPECT_EQ(f.rig->Text(cell + "/achieved/label"), "Achieved");
    } else {
      EXPECT_EQ(f.rig->Text(cell + "/buy/caption"), r.caption) << r.ship;
    }
  }
  // Ship 803 needs core grade 2; the core is at 1: the requirement's
  // dialog (for the core building it offers the way there).
  ASSERT_TRUE(f.rig->Tap(f.CellWith(cells, "ship", "ships/803", true) + "/buy"));
  f.rig->Run(0.3f);
  EXPECT_TRUE(f.rig->Manager().IsOpened(WindowList::DialogWindow));
}

// A ship the list lacks: nothing achieved; the ship no grade brings shows
// an empty caption but its button, whose requirement (grade 0) any core
// building meets.
TEST(ShipsWindowTest, AnUnknownCurrentShipMarksNothing) {
  Fixture f(999);
  ASSERT_TRUE(f.ready);
  auto* w = f.rig->Manager().Open<ShipsWindow>(WindowList::Ships);
  ASSERT_NE(w, nullptr);
  f.rig->Run(0.3f);
  EXPECT_EQ(w->CurrentShipIndex(), -1);
  const std::string cells = "ShipsWindow/list/content/ship";
  for (int16_t ship : {int16_t(804), int16_t(801), int16_t(802), int16_t(803)}) {
    const std::string cell = f.CellWith(cells, "ship", "ships/" + std::to_string(ship), true);
    EXPECT_FALSE(f.rig->Visible(cell + "/achieved")) << ship;
    EXPECT_TRUE(f.rig->Visible(cell + "/buy")) << ship;
  }
  const std::string free = f.CellWith(cells, "ship", "ships/804", true);
  EXPECT_EQ(f.rig->Text(free + "/buy/caption"), "");
  EXPECT_EQ(f.rig->Text(f.CellWith(cells, "ship", "ships/801", true) + "/buy/caption"), "");
  EXPECT_EQ(f.rig->Text(f.CellWith(cells, "ship", "ships/803", true) + "/buy/caption"), "Core level 2");
  ASSERT_TRUE(f.rig->Tap(free + "/buy"));
  f.rig->Run(0.3f);
  EXPECT_FALSE(f.rig->Manager().IsOpened(WindowList::DialogWindow));
  EXPECT_FALSE(f.rig->Manager().IsOpened(WindowList::AlertWindow));
}

// The where-to-find order: available first, then Order, window id, no
// building before a building, building id.
TEST(WhereToFindOrder, FirstDifferenceWins) {
  Fixture f(802);
  ASSERT_TRUE(f.ready);
  struct Case {
    const char* what;
    std::unique_ptr<Yal::WhereToFindItem> a, b;
    int32_t expected;
  };
  std::vector<Case> cases;
  cases.push_back({"unavailable after available despite Order", Common(12, 0, ""), Common(12, 5, ""), 0});
  cases.back().a->BuildingDescriptionId = LOCKED_BUILDING;
  cases.back().expected = 1;
  cases.push_back({"Order", Common(55, 1, ""), Common(12, 2, ""), -1});
  cases.push_back({"window", Common(55, 2, ""), Common(12, 2, ""), 1});
  // The player's core building is bought: both entries are available.
  cases.push_back({"no building first", Common(12, 2, "", CORE), Common(12, 2, ""), 1});
  // Neither building is the player's: both unavailable, the ids decide.
  cases.push_back({"building id", Common(12, 2, "", LOCKED_BUILDING), Common(12, 2, "", 21), -1});
  cases.push_back({"equal", Common(12, 2, ""), Common(12, 2, ""), 0});
  for (const Case& c : cases) {
    EXPECT_EQ(WhereToFindItemWindow::WhereToFindItemComparer::Compare(*c.a, *c.b), c.expected) << c.what;
    EXPECT_EQ(WhereToFindItemWindow::WhereToFindItemComparer::Compare(*c.b, *c.a), -c.expected) << c.what;
  }
}

// The window drops coming-soon entries and complete ones that hide, orders
// the rest, gives a locked entry its reason, and a tap goes to the entry's
// window (the heroes screen here) and closes the where-to-find window.
TEST(WhereToFindWindowTest, ListsTheSourcesAndGoesToOne) {
  Fixture f(802);
  ASSERT_TRUE(f.ready);
  std::vector<std::unique_ptr<Yal::WhereToFindItem>> entries;
  entries.push_back(Common(55, 2, "t/ships"));
  entries.push_back(Common(12, 2, "t/heroes"));
  auto soon = std::make_unique<Yal::WhereToFindItemComingSoon>();
  soon->Text = "t/soon";
  entries.push_back(std::move(soon));
  entries.push_back(Common(12, 0, "t/locked", LOCKED_BUILDING));
  auto event = std::make_unique<Yal::WhereToFindItemAtEvent>();
  event->Window = 107;
  event->Event = 77;
  event->Text = "t/event";
  event->HideAfterComplete = true;
  entries.push_back(std::move(event));
  const auto* item = dynamic_cast<const Yal::CurrencyItemDescription*>(
      *f.meta.Data().ItemsDescriptions()->Items.TryGet(HeroTables::SOFT));
  ASSERT_NE(item, nullptr);
  auto* w = f.rig->Manager().Get<WhereToFindItemWindow>(WindowList::WhereToFindItem);
  ASSERT_NE(w, nullptr);
  w->Init(*item, entries);
  f.rig->Manager().ProcessOpen(w);
  f.rig->Run(0.3f);
  std::vector<std::string> texts;
  for (const auto* e : w->Elements()) texts.push_back(e->Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"t/heroes", "t/ships", "t/locked"}));
  const std::string cells = "WhereToFindItemWindow/panel/list/content/entry";
  const std::string locked = f.CellWith(cells, "text", "Locked", false);
  EXPECT_EQ(f.rig->Text(locked + "/requirement"), "Opens at level 12");
  const std::string heroes = f.CellWith(cells, "text", "Heroes", false);
  EXPECT_EQ(f.rig->Text(heroes + "/requirement"), "");
  EXPECT_TRUE(f.rig->Visible(heroes + "/go"));
  ASSERT_TRUE(f.rig->Tap(heroes));
  f.rig->Run(0.5f);
  EXPECT_TRUE(f.rig->Manager().IsOpened(WindowList::CharacterSelectWindow));
  EXPECT_FALSE(f.rig->Manager().IsOpened(WindowList::WhereToFindItem));

  // The rules open it through the window interface.
  Client::Hooks::ItemInfoWindows().OpenWhereToFind(*item);
  f.rig->Run(0.3f);
  EXPECT_TRUE(f.rig->Manager().IsOpened(WindowList::WhereToFindItem));
}

// Try closes the window and runs the start; cancel only closes; without a
// craft building the craft way is replaced by its reason; the hero way
// opens the heroes screen.
TEST(WhereToBecomeStrongerTest, TryCancelAndTheWaysToGrow) {
  Fixture f(802);
  ASSERT_TRUE(f.ready);
  int32_t started = 0;
  auto open = [&] {
    auto* w = f.rig->Manager().OpenExclusive<WhereToBecomeStrongerWindow>(WindowList::WhereToBecomeStronger);
    if (w != nullptr) w->Init([&] { ++started; });
    f.rig->Run(0.3f);
    return w;
  };
  ASSERT_NE(open(), nullptr);
  // The close button is the red one with its cross, and closes.
  EXPECT_EQ(f.rig->Text("WhereToBecomeStrongerWindow/panel/close/caption"), "\u00D7");
  ASSERT_TRUE(f.rig->Tap("WhereToBecomeStrongerWindow/panel/close"));
  f.rig->Run(0.3f);
  EXPECT_FALSE(f.rig->Manager().IsOpened(WindowList::WhereToBecomeStronger));
  ASSERT_NE(open(), nullptr);
  EXPECT_FALSE(f.rig->Visible("WhereToBecomeStrongerWindow/panel/craftGroup"));
  EXPECT_TRUE(f.rig->Visible("WhereToBecomeStrongerWindow/panel/craftRequirement"));
  ASSERT_TRUE(f.rig->Tap("WhereToBecomeStrongerWindow/panel/cancel"));
  f.rig->Run(0.3f);
  EXPECT_FALSE(f.rig->Manager().IsOpened(WindowList::WhereToBecomeStronger));
  EXPECT_EQ(started, 0);
  ASSERT_NE(open(), nullptr);
  ASSERT_TRUE(f.rig->Tap("WhereToBecomeStrongerWindow/panel/try"));
  f.rig->Run(0.3f);
  EXPECT_FALSE(f.rig->Manager().IsOpened(WindowList::WhereToBecomeStronger));
  EXPECT_EQ(started, 1);
  // Closed by its hero way: the action is forgotten, the heroes screen opens.
  ASSERT_NE(open(), nullptr);
  ASSERT_TRUE(f.rig->Tap("WhereToBecomeStrongerWindow/panel/hero"));
  f.rig->Run(0.3f);
  EXPECT_TRUE(f.rig->Manager().IsOpened(WindowList::CharacterSelectWindow));
  EXPECT_EQ(started, 1);
}
