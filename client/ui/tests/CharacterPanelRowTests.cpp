/*
 * Checks the numbers a hero's panel shows: the parameter rows with their next-grade value, the
 * shard bar against the next grade's price, and the upgrade popup's captions and buttons. Heroes
 * and currency reach the inventory as a batch of item updates on top of the hand-made tables, and
 * must be there before a widget or window reads them. The row tests call the widget directly,
 * while the other two go through a UiRig.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/common/descriptions/MetaRecords.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/heroes/CharacterSelectRpgWidget.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/UiRig.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"
#include "meta/models/CurrencyModels.h"

using namespace Client::UI;
using Shared::ArvMeta::Items::ItemID;
using Shared::ArvMeta::Items::ItemUpdateContainer;
using Testing::App::HeroTables;
using Ids = Shared::CommonData::Yal::RpgParam;

// Hero 1 at grade 2, level 1 (the hand-made tables): POWER's hero part is
// (100 + 10 + 10) + (0 + 5) = 125 with the bonus 0.5: 187.5; at grade 3 the
// grade row adds 10 more: 135 x 1.5 = 202.5; at grade 1: 115 x 1.5 = 172.5.
// Health (row 102 {200, 20}) is 220 from grade 1 on: no next value.
TEST(CharacterPanelRow, ShowsTheNextGradeOnlyWhenItDiffers) {
  Testing::App::MetaRig meta;
  ASSERT_TRUE(meta.UseDatabase(HeroTables::Container()));
  std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
  // The two int16_t values are the level, 1, and then the grade, 2.
  batch.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroItem>(
      ItemID(500), HeroTables::HERO, HeroTables::HERO, int16_t(1), int16_t(2), std::vector<ItemID>{}, std::nullopt, 0,
      std::nullopt)));
  meta.Inventory().OnItemsUpdated(batch);
  ArvMeta::Inventory::HeroItem* hero = nullptr;
  ASSERT_TRUE(meta.Inventory().Heroes.TryGetValue(ItemID(500), hero));
  const auto* d = dynamic_cast<const Shared::CommonData::Yal::HeroItemDescription*>(hero->itemDescription);
  ASSERT_NE(d, nullptr);
  // Grades are indexed by grade number, so grade 3 is slot 3 and at least four slots are needed
  // for the read below.
  ASSERT_GE(d->Grades().size(), 4u);

  UIElement root("row");
  CharacterSelectRpgWidget power(root.AddChild("power"), Ids::POWER);
  CharacterSelectRpgWidget health(root.AddChild("health"), Ids::MAX_HEALTH);
  struct Case {
    const char* what;
    CharacterSelectRpgWidget* row;
    bool withNext;
    std::string value;
    bool nextShown;
    std::string next;
  };
  // 187.5 is shown as 187 and 202.5 as 202: the fraction is cut, not rounded. The order matters
  // too, as the second case reuses the row that has just shown 202 and proves that the old text is
  // cleared.
  const std::vector<Case> cases = {
      {"power to grade 3", &power, true, "187", true, "202"},
      {"power at the top", &power, false, "187", false, ""},
      {"health does not change", &health, true, "220", false, ""},
  };
  for (const Case& c : cases) {
    // A null next grade stands for the top of the ladder and hides the next value.
    c.row->Init(*hero, c.withNext ? d->Grades()[3] : nullptr, 3);
    EXPECT_EQ(c.row->valueLabel->text, c.value) << c.what;
    EXPECT_EQ(HelperExtension::IsVisible(*c.row->nextValueGroup), c.nextShown) << c.what;
    EXPECT_EQ(c.row->nextValueLabel->text, c.next) << c.what;
  }
  // The new-grade announcement compares with the grade before.
  power.InitAsComparisonWithPreviousGrade(*hero);
  // Here the pair shifts down by one grade: the main label holds grade 1's 172.5 and the next
  // label holds the current grade 2's 187.5.
  EXPECT_EQ(power.valueLabel->text, "172");
  EXPECT_TRUE(HelperExtension::IsVisible(*power.nextValueGroup));
  EXPECT_EQ(power.nextValueLabel->text, "187");
  // A hero not owned: its start grade (1) and level 1: 115 x 1.5.
  power.InitWithDescription(*d);
  EXPECT_EQ(power.valueLabel->text, "172");
  // The comparison above had shown the group, so this also proves that it is hidden again.
  EXPECT_FALSE(HelperExtension::IsVisible(*power.nextValueGroup));
}

// The panel's shard bar counts the first element of the next grade's price:
// hero 1 at grade 1 steps to grade 2 for 50 soft; 30 are held.
TEST(CharacterPanelRow, TheShardBarCountsTheNextGradesPrice) {
  Testing::App::MetaRig meta;
  ASSERT_TRUE(meta.UseDatabase(HeroTables::Container()));
  std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
  // Same hero as above but at grade 1, the last int16_t, so the next price is that of grade 2.
  batch.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroItem>(
      ItemID(500), HeroTables::HERO, HeroTables::HERO, int16_t(1), int16_t(1), std::vector<ItemID>{}, std::nullopt, 0,
      std::nullopt)));
  batch.push_back(ItemUpdateContainer::Add(
      std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(600), HeroTables::SOFT, 30, int16_t(1))));
  meta.Inventory().OnItemsUpdated(batch);
  Testing::Ui::UiRig rig;
  // The window is opened only after the update, with this hero the only one added.
  ASSERT_NE(rig.Manager().Open(WindowList::CharacterSelectWindow), nullptr);
  rig.Run(0.2f);
  // Held amount first, then the price.
  EXPECT_EQ(rig.Text("CharacterSelectWindow/panel/shards/label"), "30/50");
}

// The hero upgrade popup only informs: its captions, and either button
// closes it.
TEST(HeroUpgradePopupTest, ShowsItsCaptionsAndCloses) {
  Testing::Ui::UiRig::Options o;
  o.terms = {{"window/hero_upgrade_header", "Upgrade"}, {"button/ok", "OK"}, {"window/ability_power", "Power"}};
  Testing::Ui::UiRig rig(o);
  // The popup is opened afresh for each button, so the second round also covers opening it again
  // after a close.
  for (const char* button : {"ok", "close"}) {
    ASSERT_NE(rig.Manager().Open(WindowList::HeroUpgradePopup), nullptr);
    rig.Run(0.3f);
    EXPECT_EQ(rig.Text("HeroUpgradePopup/panel/header"), "Upgrade");
    EXPECT_EQ(rig.Text("HeroUpgradePopup/panel/ok/caption"), "OK");
    EXPECT_EQ(rig.Text("HeroUpgradePopup/panel/ability1/power"), "Power");
    ASSERT_TRUE(rig.Tap(std::string("HeroUpgradePopup/panel/") + button));
    // Gives the close time to finish before the window is asked whether it is still open.
    rig.Run(0.5f);
    EXPECT_FALSE(rig.Manager().IsOpened(WindowList::HeroUpgradePopup)) << button;
  }
}
