#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/hooks/MetaWindows.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/rewards/RewardElement.h"
#include "client/ui/rewards/RewardWindows.h"
#include "client/ui/tests/UiTestWindows.h"
#include "meta/database/Drops.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/meta/MetaKinds.h"
#include "testing/ui/CellsInSlots.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Shared::ArvMeta::ItemIdWithCount;
using Shared::ArvMeta::Items::ItemID;
using Shared::ArvMeta::Items::ItemUpdateContainer;
using Testing::Ui::UiRig;
namespace Yal = Shared::CommonData::Yal;

namespace {

// The kinds database with coin stacks 100 and 101 of currency 6 owned.
struct RewardsFixture {
  explicit RewardsFixture(UiRig::Options options = {}) : ready(meta.UseDatabase(MetaTesting::KindsContainer())) {
    std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
    for (int32_t id : {100, 101}) {
      batch.push_back(ItemUpdateContainer::Update(
          std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(id), int16_t(6), 5, int16_t(1))));
    }
    meta.Inventory().OnItemsUpdated(batch);
    rig = std::make_unique<UiRig>(std::move(options));
  }
  Testing::App::MetaRig meta;
  bool ready;
  std::unique_ptr<UiRig> rig;
};

class OddFakeDrop final : public Yal::FakeDrop {
 public:
  OddFakeDrop() : FakeDrop(7) {}
};

}  // namespace

// No drop: nothing and false; one: its tooltip and no popup; several: the
// popup with a cell each.
TEST(RewardDisplay, OpenWithDropItemsPicksTooltipOrPopup) {
  RewardsFixture f;
  ASSERT_TRUE(f.ready);
  UiRig& rig = *f.rig;
  Yal::DropItem coins(6, 40);
  Yal::DropItem more(6, 7);
  std::vector<const Yal::DropItem*> none;
  EXPECT_FALSE(RewardsPopup::OpenWithDropItems("T", "X", nullptr));
  EXPECT_FALSE(RewardsPopup::OpenWithDropItems("T", "X", &none));
  rig.Run(0.3f);
  EXPECT_TRUE(rig.Stack().empty());

  std::vector<const Yal::DropItem*> one{&coins};
  EXPECT_TRUE(RewardsPopup::OpenWithDropItems("T", "X", &one));
  rig.Run(0.3f);
  EXPECT_EQ(rig.Stack(), (std::vector<std::string>{"Tooltip"}));
  rig.Manager().CloseAll(true);
  rig.Run(0.3f);

  std::vector<const Yal::DropItem*> two{&coins, &more};
  EXPECT_TRUE(RewardsPopup::OpenWithDropItems("Title", "Text", &two));
  rig.Run(0.3f);
  EXPECT_EQ(rig.Stack(), (std::vector<std::string>{"RewardsPopup"}));
  EXPECT_EQ(rig.Text("RewardsPopup/panel/title"), "Title");
  EXPECT_EQ(rig.Text("RewardsPopup/panel/text"), "Text");
  EXPECT_EQ(rig.Text("RewardsPopup/panel/rewards/content/reward0/count"), "40");
  EXPECT_EQ(rig.Text("RewardsPopup/panel/rewards/content/reward1/count"), "7");
  EXPECT_TRUE(rig.Visible("RewardsPopup/panel/close"));
  EXPECT_FALSE(rig.Visible("RewardsPopup/panel/simple/button"));
  rig.Manager().CloseAll(true);
  rig.Run(0.3f);
}

// Display-only entries: a ranged item shows "count-max", a plain one its
// count, an icon its count; a type the cell does not know is named in one
// line and the cell keeps what it showed.
TEST(RewardDisplay, FakeDropEntriesShowByTheirType) {
  RewardsFixture f;
  ASSERT_TRUE(f.ready);
  UIElement content("content");
  RewardElement cell(content, "cell");
  cell.OnRetain();
  struct Case {
    int32_t maxCount;
    const char* shown;
  };
  for (const Case& c : {Case{10, "5-10"}, Case{0, "5"}}) {
    Yal::FakeDropItem item;
    item.DropItem = std::make_unique<Yal::DropItem>(6, 5);
    item.MaxCount = c.maxCount;
    cell.Init(static_cast<const Yal::FakeDrop&>(item));
    EXPECT_EQ(cell.count->text, c.shown) << c.maxCount;
  }
  Yal::FakeDropIconWithCount icon;
  icon.Icon = "UI/star";
  icon.Count = 3;
  cell.Init(static_cast<const Yal::FakeDrop&>(icon));
  f.rig->Frame();
  EXPECT_EQ(cell.count->text, "3");
  EXPECT_EQ(cell.itemWithLevelWidget.itemImage->sprite, "UI/star");
  EXPECT_EQ(cell._itemWithCount, nullptr);
  Testing::LogCapture log;
  OddFakeDrop odd;
  cell.Init(odd);
  ASSERT_EQ(log.Texts().size(), 1u);
  EXPECT_EQ(log.Texts()[0], "RewardElement.Init() Unexpected fakeDrop.Type=7");
  EXPECT_EQ(cell.count->text, "3");
  cell.OnRelease();
}

// The rewards window's cells appear one after the other, 0.05 s apart; its
// button closes it and the continuation runs once, after it left.
TEST(RewardDisplay, RewardsWindowCellsAppearOneAfterTheOther) {
  RewardsFixture f;
  ASSERT_TRUE(f.ready);
  UiRig& rig = *f.rig;
  int finished = 0;
  const std::vector<ItemIdWithCount> rewards{{ItemID(100), 40}, {ItemID(404), 3}, {ItemID(101), 7}};
  Client::Hooks::RewardWindows().OpenRewardsWindow(rewards, [&] { ++finished; });
  ASSERT_EQ(rig.Stack(), (std::vector<std::string>{"RewardsWindow"}));
  // The unknown item 404 is left out.
  EXPECT_EQ(rig.Text("RewardsWindow/panel/rewards/content/reward0/count"), "40");
  EXPECT_EQ(rig.Text("RewardsWindow/panel/rewards/content/reward1/count"), "7");
  EXPECT_EQ(rig.Find("RewardsWindow/panel/rewards/content/reward2"), nullptr);
  EXPECT_EQ(rig.Text("RewardsWindow/panel/title"), "!&?[window/rewards]?&!");
  UIElement* first = rig.Find("RewardsWindow/panel/rewards/content/reward0");
  UIElement* second = rig.Find("RewardsWindow/panel/rewards/content/reward1");
  // Appear states of 0.25 s: at 0.1 s the first is 0.4 in, the second 0.2.
  rig.Frame(0.05f);
  rig.Frame(0.05f);
  EXPECT_NEAR(first->canvasGroup.alpha, 0.4f, 0.02f);
  EXPECT_NEAR(second->canvasGroup.alpha, 0.2f, 0.02f);
  // A tap while a cell appears does nothing.
  ASSERT_TRUE(rig.Tap("RewardsWindow/panel/rewards/content/reward0"));
  rig.Run(0.1f);
  EXPECT_EQ(rig.Stack(), (std::vector<std::string>{"RewardsWindow"}));
  rig.Run(0.3f);
  EXPECT_NEAR(second->canvasGroup.alpha, 1.0f, 1e-3f);
  ASSERT_TRUE(rig.Tap("RewardsWindow/panel/collect"));
  rig.Run(0.3f);
  EXPECT_TRUE(rig.Stack().empty());
  EXPECT_EQ(finished, 1);
}

// An announcement opened before the rewards window goes just above it.
TEST(RewardDisplay, AnnouncementsBelowTheRewardsMoveAboveThem) {
  UiRig::Options o;
  o.windows = [](ArvWindowSettings& s) {
    UiTest::AddPlain(s, WindowList::NewHeroWindow, "NewHero", true);
    UiTest::AddPlain(s, WindowList::BankWindow, "Bank", false);
  };
  RewardsFixture f(o);
  ASSERT_TRUE(f.ready);
  UiRig& rig = *f.rig;
  rig.Manager().Open(WindowList::BankWindow);
  rig.Manager().Open(WindowList::NewHeroWindow);
  Client::Hooks::RewardWindows().OpenRewardsWindow({{ItemID(100), 1}}, nullptr);
  EXPECT_EQ(rig.Stack(), (std::vector<std::string>{"Bank", "RewardsWindow", "NewHero"}));
}

// A currency already at its cap is left out of the popup unless limits are
// coloured; then it is listed with a red count, and so are drops of count 0.
TEST(RewardDisplay, LimitColouringListsCappedCurrenciesInRed) {
  Testing::App::MetaRig meta;
  auto c = MetaTesting::KindsContainer();
  for (auto& item : c->Items) {
    if (auto* currency = dynamic_cast<Yal::CurrencyItemDescription*>(item.get()); currency != nullptr && currency->Id == 6) {
      currency->mStartStageId = 50;
    }
  }
  for (auto& stage : c->CurrencyStageDescriptions) {
    if (stage->Id == 50) stage->MaxCount = 5;
  }
  ASSERT_TRUE(meta.UseDatabase(std::move(c)));
  std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
  batch.push_back(ItemUpdateContainer::Update(
      std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(100), int16_t(6), 5, int16_t(50))));
  meta.Inventory().OnItemsUpdated(batch);
  UiRig rig;
  Yal::DropItem coins(6, 40);
  Yal::DropItem none(6, 0);
  const std::vector<const Yal::DropItem*> drops{&coins, &none};
  struct Case {
    bool colour;
    size_t listed;
  };
  for (const Case& k : {Case{false, 0}, Case{true, 2}}) {
    auto* w = rig.Manager().Get<RewardsPopup>(WindowList::RewardsPopup);
    ASSERT_NE(w, nullptr);
    w->Init("Text", drops, k.colour);
    rig.Manager().ProcessOpen(w);
    rig.Run(0.3f);
    EXPECT_EQ(w->_rewards.size(), k.listed) << k.colour;
    if (k.listed > 0) {
      EXPECT_EQ(rig.Text("RewardsPopup/panel/rewards/content/reward0/count"), "40");
      EXPECT_EQ(rig.TextColorOf("RewardsPopup/panel/rewards/content/reward0/count"),
                (Color{0xFF, 0x56, 0x62, 0xFF}));
    }
    rig.Manager().CloseAll(true);
    rig.Run(0.3f);
  }
}

// A cell in a slot fills that slot, its icon, marks and count inside it
// (the shares of the cell's 160 x 160 look: icon 100 centred, 10 below the
// top, so that it ends 6 above the count, 150 x 40 four above the bottom);
// in a list's row group it keeps its own 160.
TEST(RewardDisplay, ACellInAFixedSlotStaysInsideItAndAListRowKeepsItsSize) {
  RewardsFixture f;
  ASSERT_TRUE(f.ready);
  UIElement screen("screen");
  screen.rootRect = Rect{0.0f, 0.0f, 1920.0f, 1080.0f};
  struct Case {
    Vec2 slot;
  };
  const Case cases[] = {{{80.0f, 80.0f}}, {{170.0f, 170.0f}}, {{160.0f, 160.0f}}, {{90.0f, 60.0f}}};
  std::vector<std::unique_ptr<RewardElement>> cells;
  int32_t n = 0;
  for (const Case& c : cases) {
    UIElement& slot = screen.AddChild("slot" + std::to_string(n++));
    slot.SetFixed(Vec2{0.5f, 0.5f}, c.slot);
    cells.push_back(std::make_unique<RewardElement>(slot, "cell"));
    cells.back()->OnRetain();
    cells.back()->Init("Icons/coins", 40, int16_t(3));
    const Rect room = slot.WorldRect();
    const Rect cell = cells.back()->RectTransform().WorldRect();
    EXPECT_FLOAT_EQ(cell.w, c.slot.x);
    EXPECT_FLOAT_EQ(cell.h, c.slot.y);
    EXPECT_FLOAT_EQ(cell.x, room.x);
    EXPECT_FLOAT_EQ(cell.y, room.y);
    const Rect icon = cells.back()->itemWithLevelWidget.itemImage->WorldRect();
    EXPECT_FLOAT_EQ(icon.w, c.slot.x * 100.0f / 160.0f);
    EXPECT_FLOAT_EQ(icon.x, room.x + c.slot.x * 30.0f / 160.0f);
    EXPECT_FLOAT_EQ(icon.h, c.slot.y * 100.0f / 160.0f);
    EXPECT_FLOAT_EQ(icon.y, room.y + c.slot.y * 10.0f / 160.0f);
    const Rect count = cells.back()->count->WorldRect();
    EXPECT_FLOAT_EQ(count.y + count.h, room.y + room.h - c.slot.y * 4.0f / 160.0f);
    EXPECT_FLOAT_EQ(count.w, c.slot.x * 150.0f / 160.0f);
    // The count's 40 of the look start 116 down: 6 below the icon's end.
    EXPECT_FLOAT_EQ(count.y - (icon.y + icon.h), c.slot.y * 6.0f / 160.0f);
  }
  EXPECT_EQ(Testing::Ui::CellsOutsideTheirSlots(screen), std::vector<std::string>{});

  // Rows of a horizontal group: each at its own size, side by side.
  UIElement& row = screen.AddChild("row");
  row.SetFixed(Vec2{0.5f, 0.2f}, Vec2{400.0f, 160.0f});
  row.layoutGroup.kind = UIElement::LayoutGroup::Kind::Horizontal;
  row.layoutGroup.spacing = 10.0f;
  for (int32_t i = 0; i < 2; ++i) {
    cells.push_back(std::make_unique<RewardElement>(row, "r" + std::to_string(i)));
    cells.back()->OnRetain();
  }
  row.RebuildLayout();
  const Rect second = cells.back()->RectTransform().WorldRect();
  EXPECT_FLOAT_EQ(second.w, RewardElement::SIZE.x);
  EXPECT_FLOAT_EQ(second.h, RewardElement::SIZE.y);
  EXPECT_FLOAT_EQ(second.x - row.WorldRect().x, RewardElement::SIZE.x + 10.0f);
}
