// The cheat menu's "Windows" page: each entry opens its window with sample
// data read from the player's items and the descriptions; an entry whose
// sample data the player lacks, or whose window the client does not have,
// logs why and opens nothing, leaving the menu's body as it was.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/battle/AfterBattleWindows.h"
#include "client/ui/battle/BattleWindowCatalogue.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/RuneScreens.h"
#include "client/ui/rewards/RewardWindows.h"
#include "client/ui/tutorial/TutorialWindows.h"
#include "devtools/cheats/CheatPages.h"
#include "devtools/cheats/LobbyCheatsWindow.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/missions/AsyncPvpArenaDescriptions.h"
#include "meta/models/ArenaModels.h"
#include "client/ui/events/AggregatorWindows.h"
#include "client/ui/events/ArenaWindows.h"
#include "client/ui/store/BoxWindows.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/models/ContainerModels.h"
#include "client/ui/framework/AnimationMachine.h"
#include "testing/meta/MetaKinds.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/OfferModels.h"
#include "meta/models/RuneModels.h"
#include "testing/LogCapture.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/UiRig.h"

using namespace Devtools::Cheats;
using Client::UI::WindowList;
using Shared::ArvMeta::ItemIdWithCount;
using Shared::ArvMeta::Items::ItemID;
using Shared::ArvMeta::Items::ItemUpdateContainer;
using Testing::App::HeroTables;
using Testing::App::MetaRig;
using Testing::Ui::UiRig;
using Entries = std::vector<std::unique_ptr<ItemUpdateContainer>>;
namespace Yal = Shared::CommonData::Yal;

namespace {

constexpr int32_t SOFT_ID = 600;
constexpr int32_t HARD_ID = 601;
constexpr int32_t WEAPON_ID = 801;
constexpr int32_t RUNE_ID = 900;

UiRig::Options WcOptions() {
  UiRig::Options o;
  o.windows = [](Client::UI::ArvWindowSettings& s) {
    CheatWindows::AddTo(s);
    Client::Battle::View::BattleWindowCatalogue::AddTo(s);
    Client::UI::TutorialWindows::AddTo(s);
  };
  return o;
}

std::unique_ptr<ItemUpdateContainer> WcHero(int32_t id) {
  return ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroItem>(
      ItemID(id), HeroTables::HERO, HeroTables::HERO, int16_t(1), int16_t(1), std::vector<ItemID>{}, std::nullopt, 0,
      std::nullopt));
}

std::unique_ptr<ItemUpdateContainer> WcCurrency(int32_t id, int16_t desc, int32_t count) {
  return ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(id), desc, count, int16_t(1)));
}

std::unique_ptr<ItemUpdateContainer> WcWeapon() {
  return ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::WeaponItem>(
      ItemID(WEAPON_ID), HeroTables::WEAPON, int16_t(1), int16_t(0), ItemID::Invalid, std::nullopt, 0));
}

std::unique_ptr<ItemUpdateContainer> WcRune() {
  return ItemUpdateContainer::Add(std::make_unique<Meta::Common::Yal::Rune::RuneClientItem>(
      ItemID(RUNE_ID), HeroTables::RUNE, int16_t(0), int16_t(0), 0, std::vector<int32_t>{}, std::nullopt));
}

std::unique_ptr<ItemUpdateContainer> WcAccount() {
  auto a = std::make_unique<Shared::ArvMeta::Items::AccountClientItem>();
  a->ItemId = ItemID(1);
  a->DescId = 13;
  a->Name = "Knight";
  a->SetLevel(4);
  return ItemUpdateContainer::Add(std::move(a));
}

// The menu open with its body shown, on the windows page.
class WindowCheats : public ::testing::Test {
 protected:
  void SetUp() override {
    auto content = HeroTables::Container();
    // Seven skins on the one hero: the sample stops after five.
    for (auto& item : content->Items) {
      if (auto* hero = dynamic_cast<Yal::HeroItemDescription*>(item.get())) {
        hero->HeroesSkinsDescIds = {71, 72, 73, 74, 75, 76, 77};
      }
    }
    // An arena whose data record's first two leagues are 7 and 9.
    auto data = std::make_unique<Yal::AsyncPvpArenaBuildingDataDescription>();
    data->Id = 3;
    for (int32_t id : {7, 9}) {
      auto league = std::make_unique<Yal::AsyncPvpArenaBuildingItemDescription::LeagueDescription>();
      league->LeagueId = id;
      data->Leagues.push_back(std::move(league));
    }
    content->AsyncPvpArenaBuildingDataDescriptions.push_back(std::move(data));
    auto arena = MetaTesting::Described<Yal::AsyncPvpArenaBuildingItemDescription>(14);
    arena->_asyncPvpArenaData = 3;
    content->Items.push_back(std::move(arena));
    ASSERT_TRUE(meta.UseDatabase(std::move(content)));
    ui = std::make_unique<UiRig>(WcOptions());
    menu = ui->Manager().OpenExclusive<LobbyCheatsWindow>(WindowList::LobbyCheatsWindow);
    ASSERT_NE(menu, nullptr);
    menu->SetBodyVisible(true);
    page = ClientCheats::GetElements(*menu);
  }
  void Give(Entries items) { meta.Inventory().OnItemsUpdated(items); }
  // Runs the page's entry of that name; false when there is none.
  bool Click(const std::string& name) {
    for (CheatElement& e : *page) {
      if (e.Name() == name) {
        e.OnClick();
        ui->Run(0.2f);
        return true;
      }
    }
    return false;
  }
  bool Has(const Testing::LogCapture& log, const std::string& line) const {
    for (const std::string& l : log.Texts()) {
      if (l == line) return true;
    }
    return false;
  }

  MetaRig meta;
  std::unique_ptr<UiRig> ui;
  LobbyCheatsWindow* menu = nullptr;
  CheatList page;
};

}  // namespace

// An empty inventory: every entry that needs the player's items names what
// is missing and opens nothing; the entries that hide the menu first leave
// its body shown. A window missing from the catalogue says so.
TEST_F(WindowCheats, MissingSampleDataOpensNothing) {
  struct Case {
    const char* entry;
    const char* why;
  };
  const Case cases[] = {
      {"Show Runes Merge +", "the player has no rune"},
      {"Show Runes Merge --", "the player has no rune"},
      {"Show Box Rewarded Video", "the player has no rewarded-video container"},
      {"Show New League Up", "no arena building with two leagues"},
      {"Show NewHero Grade", "the player has no hero"},
      {"Show New Hero Window", "the player has no hero"},
      {"Show New Weapon Window", "the player has no weapon"},
      {"Show Rewards Window", "the player has no soft or no hard currency item"},
      {"Show Account LevelUp Window", "the player has no soft or no hard currency item"},
      {"Show Account Selection Window", "the player has no account item"},
      {"Show OpenContainer Window", "no containers building with a pack at its stage"},
      {"Show Rewards Popup With Ads", "the player has no tower building"},
      {"Show Deconstruct Effect Window", "window 52 is not in the catalogue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Testing::LogCapture log;
    const auto before = ui->Stack();
    ASSERT_TRUE(Click(c.entry));
    EXPECT_TRUE(Has(log, std::string("Windows: '") + c.entry + "' opens nothing: " + c.why));
    EXPECT_EQ(ui->Stack(), before);
    EXPECT_TRUE(menu->BodyVisible());
  }
}

// With the player's items: each entry opens its window; the entries that
// hide the menu do so, the others leave its body shown.
TEST_F(WindowCheats, SampleWindowsOpenWithThePlayersItems) {
  Entries items;
  items.push_back(WcAccount());
  items.push_back(WcCurrency(SOFT_ID, HeroTables::SOFT, 900));
  items.push_back(WcCurrency(HARD_ID, HeroTables::HARD, 40));
  items.push_back(WcHero(500));
  items.push_back(WcHero(501));
  items.push_back(WcWeapon());
  items.push_back(WcRune());
  Give(std::move(items));
  struct Case {
    const char* entry;
    int32_t window;
    bool hides;
  };
  const Case cases[] = {
      {"Show Runes Merge --", WindowList::RunesMergeWindow, false},
      {"Show Rewards Window", WindowList::RewardsWindow, true},
      {"Show NewHero Grade", WindowList::NewHeroGrade, true},
      {"Show New Hero Skin Window", WindowList::NewHeroSkin, true},
      {"Show Where To Find", WindowList::WhereToFindItem, true},
      {"Show New Ship Window", WindowList::NewShip, true},
      {"Show Account Selection Window", WindowList::AccountSelection, false},
      {"Show Account LevelUp Window", WindowList::AccountLevelUpWindow, true},
      {"Show Win Window", WindowList::AfterBattleWindow, true},
      {"Show Input WithPrice Window", WindowList::InputWihtPriceWindow, true},
      {"Show Countdown After Pause", WindowList::Countdown, true},
      {"Show Rewards Popup With Button", WindowList::RewardsPopup, false},
      {"Show Dialog Window", WindowList::DialogWindow, false},
      {"Show GenericOffer Window", WindowList::GenericOffer, true},
      {"Show SelectOffer Window", WindowList::SelectOffer, true},
      {"Show OfferWith 2 Items Window", WindowList::OfferWith2Items, true},
      {"Show OfferWith 6 Items Window", WindowList::OfferWith6Items, true},
      {"Show OfferWith 2 Items Window v2", WindowList::OfferWith2ItemsV2, true},
      {"Show OfferWith 6 Items Window v2", WindowList::OfferWith6ItemsV2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    menu->SetBodyVisible(true);
    ASSERT_TRUE(Click(c.entry));
    EXPECT_TRUE(ui->Manager().IsOpened(c.window));
    EXPECT_EQ(menu->BodyVisible(), !c.hides);
    ui->Manager().Close(c.window, true);
    ui->Run(0.5f);
  }
}

// The seasonal samples go through the window interface with their fixed
// data: the score window shows "Test title", "test label", 1488 points and
// two stars, and only then hides the menu; the season announcement shows
// season 123 and leaves the menu's body shown. The video box sample shows
// the player's rewarded-video box.
TEST_F(WindowCheats, SeasonalAndVideoBoxSamplesCarryTheirData) {
  ASSERT_TRUE(Click("Show AggregatorScoreWindow"));
  auto* score = ui->Manager().SearchWindow<Client::UI::AggregatorScoreWindow>(WindowList::AggregatorScoreWindow);
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->displayLabel->text, "Test title");
  EXPECT_EQ(score->displayDescLabel->text, "test label");
  EXPECT_EQ(score->resultScoreInfoButton->captionLabel->text, "1488");
  EXPECT_EQ(score->starsState, 2);
  EXPECT_FALSE(menu->BodyVisible());
  ui->Manager().Close(WindowList::AggregatorScoreWindow, true);
  ui->Run(0.5f);

  menu->SetBodyVisible(true);
  ASSERT_TRUE(Click("Show AggregatorNewSeason"));
  auto* season = ui->Manager().SearchWindow<Client::UI::AggregatorNewSeasonWindow>(WindowList::AggregatorNewSeason);
  ASSERT_NE(season, nullptr);
  EXPECT_EQ(season->seasonIndexLabel->text, "123");
  EXPECT_TRUE(menu->BodyVisible());
  ui->Manager().Close(WindowList::AggregatorNewSeason, true);
  ui->Run(0.5f);

  Yal::SteppedContainerItemDescription description;
  description.Id = 281;
  Shared::ArvMeta::Items::SteppedContainerClientItem box(ItemID(281), int16_t(281), 0, std::nullopt, false);
  box.steppedContainerItemDescription = &description;
  meta.Inventory().RewardedVideoSteppedContainerItem = &box;
  ASSERT_TRUE(Click("Show Box Rewarded Video"));
  auto* video = ui->Manager().SearchWindow<Client::UI::BoxRewardedVideoWindow>(WindowList::BoxRewardedVideo);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->Container(), &box);
  EXPECT_TRUE(menu->BodyVisible());
  ui->Manager().Close(WindowList::BoxRewardedVideo, true);
  ui->Run(0.5f);
  meta.Inventory().RewardedVideoSteppedContainerItem = nullptr;
}

// The rewards samples: soft x 123, hard x 345, the first hero and the first
// weapon, by their item ids; the level-up soft x 123 and hard x 321.
TEST_F(WindowCheats, RewardSamplesCarryTheItemIds) {
  Entries items;
  items.push_back(WcCurrency(SOFT_ID, HeroTables::SOFT, 900));
  items.push_back(WcCurrency(HARD_ID, HeroTables::HARD, 40));
  items.push_back(WcHero(500));
  items.push_back(WcWeapon());
  Give(std::move(items));
  ASSERT_TRUE(Click("Show Rewards Window"));
  auto* rewards = ui->Manager().SearchWindow<Client::UI::RewardsWindow>(WindowList::RewardsWindow);
  ASSERT_NE(rewards, nullptr);
  const std::vector<ItemIdWithCount> expected = {ItemIdWithCount(ItemID(SOFT_ID), 123), ItemIdWithCount(ItemID(HARD_ID), 345),
                                                 ItemIdWithCount(ItemID(500), 1), ItemIdWithCount(ItemID(WEAPON_ID), 1)};
  EXPECT_EQ(rewards->_rewards, expected);
  ASSERT_TRUE(Click("Show Account LevelUp Window"));
  auto* levelUp = ui->Manager().SearchWindow<Client::UI::AccountLevelupWindow>(WindowList::AccountLevelUpWindow);
  ASSERT_NE(levelUp, nullptr);
  const std::vector<ItemIdWithCount> level = {ItemIdWithCount(ItemID(SOFT_ID), 123), ItemIdWithCount(ItemID(HARD_ID), 321)};
  EXPECT_EQ(levelUp->_rewards, level);
}

// A single rune stands for every rune of the merge samples.
TEST_F(WindowCheats, OneRuneFillsEveryMergeSlot) {
  Entries items;
  items.push_back(WcRune());
  Give(std::move(items));
  for (const char* entry : {"Show Runes Merge +", "Show Runes Merge --"}) {
    SCOPED_TRACE(entry);
    ASSERT_TRUE(Click(entry));
    auto* merge = ui->Manager().SearchWindow<Client::UI::RunesMergeWindow>(WindowList::RunesMergeWindow);
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->PlayedTag(), std::string(entry) == "Show Runes Merge +" ? 51 : 52);
    ui->Manager().Close(WindowList::RunesMergeWindow, true);
    ui->Run(0.5f);
  }
}

// The skin sample stops after five ids, in the middle of the hero's list;
// the three-slot sample puts the first item last and leaves empty slots at
// id 0 and count 0. Counts are the inventory's counts of the description:
// a weapon counts none.
TEST_F(WindowCheats, SkinAndSlotSamples) {
  EXPECT_EQ(ClientCheats::SampleSkinIds(), (std::vector<int16_t>{71, 72, 73, 74, 75}));
  EXPECT_EQ(ClientCheats::ThreeSlotSample(), std::vector<ItemIdWithCount>(3));
  Entries one;
  one.push_back(WcCurrency(SOFT_ID, HeroTables::SOFT, 900));
  Give(std::move(one));
  EXPECT_EQ(ClientCheats::ThreeSlotSample(),
            (std::vector<ItemIdWithCount>{ItemIdWithCount(), ItemIdWithCount(), ItemIdWithCount(ItemID(SOFT_ID), 900)}));
  Entries more;
  more.push_back(WcCurrency(HARD_ID, HeroTables::HARD, 40));
  more.push_back(WcWeapon());
  more.push_back(WcRune());
  Give(std::move(more));
  EXPECT_EQ(ClientCheats::ThreeSlotSample(),
            (std::vector<ItemIdWithCount>{ItemIdWithCount(ItemID(WEAPON_ID), 0), ItemIdWithCount(ItemID(HARD_ID), 40),
                                          ItemIdWithCount(ItemID(SOFT_ID), 900)}));
}

// Continuing in the sample after-battle window closes that window only.
TEST_F(WindowCheats, TheWinSampleClosesItselfOnContinue) {
  ASSERT_TRUE(Click("Show Win Window"));
  auto* w = ui->Manager().SearchWindow<Client::Battle::View::AfterBattleWindow>(WindowList::AfterBattleWindow);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Win());
  ui->Run(1.0f);
  ASSERT_TRUE(ui->Tap("AfterBattleWindow/panel/continue"));
  ui->Run(0.5f);
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::AfterBattleWindow));
  EXPECT_TRUE(ui->Manager().IsOpened(WindowList::LobbyCheatsWindow));
}

// The sample offers, template by template: type 101, active, expiring 180 s
// after the click, the shared border and gradient colours, and each
// template's items and stages as listed for it.
TEST(WindowCheatOffers, SampleOffersFollowTheirTemplates) {
  struct Case {
    int32_t templateId;
    int16_t icon;
    int16_t fx;
    uint32_t titleColor;
    float angle;
    std::vector<std::pair<int16_t, int32_t>> items;
    std::vector<int16_t> stageImages;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 0u, 30.0f, {}, {3}},
      {1, 0, 0, 0x000056FFu, 30.0f, {{13, 1000}, {51, 1234}}, {0, 5, 6}},
      {2, 0, 0, 0x000056FFu, 30.0f, {{51, 1000}, {1, 1}}, {7}},
      {3, 1, 10, 0x000056FFu, 150.0f, {{13, 40000}, {1, 1}, {51, 20000}, {2, 1}, {57, 1000}, {6, 1}}, {8}},
      {4, 0, 0, 0x000056FFu, 30.0f, {{51, 1000}, {1, 1}}, {7}},
      {5, 1, 10, 0x000056FFu, 150.0f, {{13, 40000}, {1, 1}, {51, 20000}, {2, 1}, {57, 1000}, {6, 1}}, {8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateId);
    auto offer = ClientCheats::MakeSampleOffer(c.templateId, 1000000);
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->OfferTypeId, 101);
    EXPECT_EQ(offer->ExpireTime, 1000180);
    EXPECT_TRUE(offer->IsActive());
    ASSERT_NE(offer->Template, nullptr);
    const auto& t = *offer->Template;
    EXPECT_EQ(t.TemplateId, c.templateId);
    EXPECT_EQ(t.IconId, c.icon);
    EXPECT_EQ(t.FxId, c.fx);
    EXPECT_EQ(t.TitleColor, c.titleColor);
    EXPECT_EQ(t.GradientAngle, c.angle);
    EXPECT_EQ(t.BorderColor1, 0x62D756FFu);
    EXPECT_EQ(t.BorderColor2, 0xFFED25FFu);
    EXPECT_EQ(t.GradientColor1, 0xABDDFFFFu);
    EXPECT_EQ(t.GradientColor2, 0xE73542FFu);
    ASSERT_EQ(t.Items.size(), c.items.size());
    for (size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(t.Items[i]->ItemWithCount->ItemDescId, c.items[i].first) << i;
      EXPECT_EQ(t.Items[i]->ItemWithCount->Count, c.items[i].second) << i;
    }
    ASSERT_EQ(t.Stages.size(), c.stageImages.size());
    for (size_t i = 0; i < c.stageImages.size(); ++i) {
      EXPECT_EQ(t.Stages[i]->StageId, static_cast<int16_t>(i));
      EXPECT_EQ(t.Stages[i]->ImageId, c.stageImages[i]);
      EXPECT_FLOAT_EQ(t.Stages[i]->Discount, 0.3f + 0.1f * static_cast<float>(i));
    }
    // The select offer has a stage and a stage title per template stage.
    EXPECT_EQ(offer->Stages.size(), c.templateId == 1 ? 3u : 1u);
    ASSERT_NE(offer->Localizations, nullptr);
    EXPECT_EQ(offer->Localizations->GetText("title", "English"), "Some title text");
    EXPECT_EQ(offer->Localizations->GetText("type", "French"), "Super hoot");
    EXPECT_EQ(offer->Localizations->GetText("title_stage_2", "English"), c.templateId == 1 ? "Stage 3 title" : "");
  }
  // Levels where the template gives them.
  auto six = ClientCheats::MakeSampleOffer(3, 0);
  EXPECT_EQ(six->Template->Items[1]->Level, std::optional<int16_t>(69));
  EXPECT_EQ(six->Template->Items[3]->Level, std::optional<int16_t>(3));
  EXPECT_EQ(six->Template->Items[5]->Level, std::nullopt);
  auto select = ClientCheats::MakeSampleOffer(1, 0);
  EXPECT_EQ(select->Template->Stages[0]->TitleKey, "title_stage_0");
  EXPECT_EQ(select->Template->Stages[1]->TitleKey, "");
  EXPECT_EQ(select->Template->Stages[2]->BackColorBottom, 0x9900FFFFu);
}

// The league samples: up from the first league to the second, staying in
// the first, down from the second to the first.
TEST_F(WindowCheats, LeagueSamplesUseTheArenasFirstTwoLeagues) {
  Entries items;
  auto arena = std::make_unique<Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient>();
  arena->ItemId = ItemID(730);
  arena->DescId = 14;
  items.push_back(ItemUpdateContainer::Add(std::move(arena)));
  Give(std::move(items));
  ASSERT_NE(meta.Inventory().AsyncPvpBuildingItem, nullptr);
  struct Case {
    const char* entry;
    int32_t tag;
  };
  const Case cases[] = {{"Show New League Up", Client::UI::AnimationMachineStateTag::Increased},
                        {"Show New League Stay", Client::UI::AnimationMachineStateTag::Stayed},
                        {"Show New League Down", Client::UI::AnimationMachineStateTag::Decreased}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    ASSERT_TRUE(Click(c.entry));
    auto* w = ui->Manager().SearchWindow<Client::UI::NewLeagueWindow>(WindowList::NewLeague);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->PlayedTag(), c.tag);
    ui->Manager().Close(WindowList::NewLeague, true);
    ui->Run(0.5f);
  }
}
