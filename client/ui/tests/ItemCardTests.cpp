#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/localization/LocalizationController.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/heroes/ItemInfoWidget.h"
#include "core/text/Utf16.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Testing::App::HeroTables;
using Testing::Ui::UiRig;
namespace Yal = Shared::CommonData::Yal;
using View = ArvMeta::ItemWithCountNanoPoolObject;

namespace {

constexpr int16_t POWER_SKIN = 73;

// The hand-made tables with gear 302's main parameter ARMOR and a skin of
// hero 1 that raises the power bonus by 0.5.
struct CardFixture {
  CardFixture() {
    auto c = HeroTables::Container();
    for (auto& item : c->Items) {
      if (auto* gear = dynamic_cast<Yal::EquipmentItemDescription*>(item.get()); gear != nullptr && gear->Id == 302) {
        gear->MainRpgParameterDescriptionId = Yal::RpgParam::ARMOR;
      }
      if (auto* hero = dynamic_cast<Yal::HeroItemDescription*>(item.get()); hero != nullptr && hero->Id == HeroTables::HERO) {
        hero->HeroesSkinsDescIds.push_back(POWER_SKIN);
      }
    }
    auto skin = std::make_unique<Yal::HeroSkinItemDescription>();
    skin->Id = POWER_SKIN;
    skin->RpgParamsChange.push_back(std::make_unique<Yal::RpgParam>(Yal::RpgParam::ADDITIONAL_ITEM_POWER_PERCENT, 0.5f));
    skin->RpgParamsChange.push_back(std::make_unique<Yal::RpgParam>(Yal::RpgParam::ARMOR, 3.0f));
    skin->RpgParamsChange.push_back(std::make_unique<Yal::RpgParam>(Yal::RpgParam::CRIT_CHANCE, 0.0f));
    c->Items.push_back(std::move(skin));
    ready = meta.UseDatabase(std::move(c));
    rig = std::make_unique<UiRig>();
    card = std::make_unique<ItemInfoWidget>(parent, 3);
    card->OnWindowRetain();
  }
  ~CardFixture() { card->OnWindowRelease(); }
  const Shared::CommonData::ItemBaseDescription* Description(int16_t id) {
    const Shared::CommonData::ItemBaseDescription* found = nullptr;
    meta.Data().ItemsDescriptions()->Items.TryGetValue(id, found);
    return found;
  }
  std::vector<std::string> Values() const {
    std::vector<std::string> out;
    for (const auto& row : card->rpgParametersLabels) out.push_back(row.valueLabel->text);
    return out;
  }
  Testing::App::MetaRig meta;
  bool ready = false;
  std::unique_ptr<UiRig> rig;
  UIElement parent{"card"};
  std::unique_ptr<ItemInfoWidget> card;
};

}  // namespace

// Gear at level 1 on set 50 without row choices: the tables' first rows,
// 110 (power, not a card row), 112 (armor {20, 2}: 22) and 114 (parameter
// 9: 1). Armor is the main parameter and is not listed again; rows past the
// positive values are empty.
TEST(ItemCard, EquipmentRowsSkipTheMainParameter) {
  CardFixture f;
  ASSERT_TRUE(f.ready);
  const auto* gear = dynamic_cast<const Yal::EquipmentItemDescription*>(f.Description(302));
  ASSERT_NE(gear, nullptr);
  View* view = View::Retain();
  ArvMeta::ItemWithCountNanoPoolObjectExtensions::InitByEquipmentItemDescription(*view, gear, 1, 1, nullptr, nullptr);
  f.card->Init(*view, nullptr);
  EXPECT_EQ(f.card->mainPrgParameterValueLabel->text, "22");
  EXPECT_EQ(f.Values(), (std::vector<std::string>{"1", "", ""}));
  EXPECT_FALSE(HelperExtension::IsVisible(*f.card->screenshotGroup));
  EXPECT_FALSE(HelperExtension::IsVisible(*f.card->markerGroup));

  // A view of another kind (a currency) leaves the card as it was.
  ArvMeta::ItemWithCountNanoPoolObjectExtensions::InitByItemDescription(*view, f.Description(HeroTables::SOFT), 5);
  f.card->Init(*view, nullptr);
  EXPECT_EQ(f.card->mainPrgParameterValueLabel->text, "22");
  View::Release(view);
  f.card->Clear();
  EXPECT_EQ(f.Values(), (std::vector<std::string>{"", "", ""}));
}

// A skin whose first change is the power bonus shows it as POWER: hero 1
// not owned, at grade 1 and level 1, has H = 110 + 5 = 115 and a bonus of
// 0.5 x H; the skin's 0.5 more adds 57.5 (written as 57). The further
// changes fill the rows when above 0.
TEST(ItemCard, APowerBonusSkinShowsThePowerItAdds) {
  CardFixture f;
  ASSERT_TRUE(f.ready);
  const auto* skin = dynamic_cast<const Yal::HeroSkinItemDescription*>(f.Description(POWER_SKIN));
  ASSERT_NE(skin, nullptr);
  f.card->InitWithSkin(*skin);
  EXPECT_EQ(f.card->mainPrgParameterValueLabel->text, "57");
  EXPECT_EQ(f.Values(), (std::vector<std::string>{"3", "", ""}));
  EXPECT_FALSE(HelperExtension::IsVisible(*f.card->itemWithLevelWidget->levelGroup));
}

// Display-only parameters: one decimal only when there are tenths, and the
// seconds suffix when asked.
TEST(ItemCard, FakeParametersShowTenthsOnlyWhenThere) {
  CardFixture f;
  const std::string seconds = Shared::Utf16::ToUtf8(Client::Localization::LocalizationController::SecondsSuffix());
  struct Case {
    float value;
    bool asSeconds;
    std::string shown;
  };
  const std::vector<Case> cases = {{2.5f, false, "2.5"}, {2.0f, false, "2"}, {12.25f, false, "12.2"},
                                   {3.0f, true, "3" + seconds}, {0.5f, true, "0.5" + seconds}};
  for (const Case& c : cases) {
    Yal::EquipmentItemDescription::FakeRpgParameter parameter;
    parameter.Name = "fake/range";
    parameter.ShowAsSeconds = c.asSeconds;
    ItemInfoWidget::RpgParameterLabels& row = f.card->rpgParametersLabels[0];
    row.SetFakeRpgParameter(&parameter, c.value);
    EXPECT_EQ(row.valueLabel->text, c.shown) << c.value;
    EXPECT_EQ(row.textLabel->text, "!&?[fake/range]?&!");
  }
}

// The card's values stand in one column at its right edge, 24 units in:
// the parameter rows', the main value's and the runes' rows alike, on the
// cards of both widths the screens lay them on (Equipment.xml).
TEST(ItemCard, ValuesStandInOneColumnAtTheRight) {
  for (float width : {680.0f, 720.0f}) {
    SCOPED_TRACE(width);
    CardFixture f;
    ASSERT_TRUE(f.ready);
    f.parent.rootRect = Rect{0.0f, 0.0f, width, 680.0f};
    const float right = width - 24.0f;
    auto rightOf = [](const UIElement* e) {
      const Rect r = e->WorldRect();
      return r.x + r.w;
    };
    EXPECT_NEAR(rightOf(f.card->mainPrgParameterValueLabel), right, 0.01f);
    ASSERT_EQ(f.card->rpgParametersLabels.size(), 3u);
    for (const auto& row : f.card->rpgParametersLabels) EXPECT_NEAR(rightOf(row.valueLabel), right, 0.01f);
    for (const auto& row : f.card->runesRpgParametersLabels) EXPECT_NEAR(rightOf(row.valueLabel), right, 0.01f);
  }
}
