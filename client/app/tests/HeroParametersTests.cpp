// Parameter table sums and the hero parameter provider over the hand-made
// tables of testing/app/HeroTables.h. Every expected total is worked from
// those tables in the case's comment.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/HeroRpgParametersProvider.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RpgParamExtensions.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/RuneDescriptions.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/RuneModels.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"

namespace {

using namespace ArvMeta;
using Testing::App::HeroTables;
using Testing::App::MetaRig;
namespace Yal = Shared::CommonData::Yal;
using View = ItemWithCountNanoPoolObject;
using Ext = ItemWithCountNanoPoolObjectExtensions;
using Totals = Shared::HashDictionary<int16_t, float>;

// Checks hero parameter totals in two layers: sums over the rows of a table set, then a provider
// that adds such sums over a tree of pooled views for hero, skin, equipment and runes. A test
// initialises a provider from a description, a piece, an owned hero or another player's record,
// changes it with chained calls and reads the result through Total. The fixture loads the tables
// before each of its tests and keeps the views it took from the pool until TearDown. The equipment
// search at the end builds its own rig for each case.
constexpr int16_t POWER_PARAM = 1;
constexpr int16_t HEALTH = 2;
constexpr int16_t ATTACK_PARAM = 3;
constexpr int16_t ABILITY = 4;
constexpr int16_t ARMOR_PARAM = 5;
constexpr int16_t CRIT_POWER_PARAM = 7;

class HeroParameters : public ::testing::Test {
 protected:
  // A fatal failure here keeps GoogleTest from running the test body, which matters because the
  // lookups below dereference their results without a check.
  void SetUp() override { ASSERT_TRUE(rig.UseDatabase(HeroTables::Container())); }
  // Runs after the test body has ended, so the provider holders declared there are gone before the
  // views handed to them are released.
  void TearDown() override {
    for (View* view : views) View::Release(view);
  }

  // TryGet gives a pointer to the stored entry, null when the id is absent, so these helpers may
  // only be asked for ids that the hand-made tables contain.
  const Yal::ItemsDescriptions& Db() { return *rig.Data().ItemsDescriptions(); }
  const Yal::HeroItemDescription* Hero() { return *Db().Heroes.TryGet(HeroTables::HERO); }
  const Yal::HeroSkinItemDescription* Skin() { return *Db().HeroesSkins.TryGet(HeroTables::SKIN); }
  const Yal::EquipmentItemDescription* Equipment(int16_t id) { return *Db().Equipments.TryGet(id); }
  // The second star goes through the stored pointer to the table set itself.
  const Yal::RpgParamTableSetDescription& TableSet(int16_t id) { return **Db().RpgParamTableSetDescriptions.TryGet(id); }

  // A piece at `level` with the rows `rows` (null: none) and rune slots as
  // given: -1 an empty slot, else a rune of that grade at rune level 1 with
  // row `runeRow`.
  View& Piece(int16_t id, int16_t level, const std::vector<int32_t>* rows, std::vector<int16_t> slots = {},
              const std::vector<int32_t>* runeRows = nullptr) {
    View* piece = View::Retain();
    // Only the piece is listed for release; its runes are reached through subItems and get no
    // release of their own here.
    views.push_back(piece);
    Ext::InitByEquipmentItemDescription(*piece, Equipment(id), 1, level, rows, nullptr);
    for (int16_t grade : slots) {
      if (grade < 0) {
        // An empty slot is kept as a null child, so {-1, 0} gives two children with the rune in
        // the second place.
        piece->subItems.push_back(nullptr);
        continue;
      }
      View* rune = View::Retain();
      Ext::InitByRuneItemDescription(*rune, *Db().Runes.TryGet(HeroTables::RUNE), grade, 1, runeRows);
      piece->subItems.push_back(rune);
    }
    return *piece;
  }

  // The depth limits how far links between parameters are followed. With the default of 10, a
  // parameter of value 1 linked to itself ends at 10.
  static float Total(const IHeroRpgParametersProvider& provider, int16_t id, int32_t depth = 10) {
    return IHeroRpgParametersProviderExtensions::GetRpgParameter(provider, id, depth);
  }

  MetaRig rig;
  std::vector<View*> views;
};

// ---------------------------------------------------------------- table sums

struct SumCase {
  std::string name;
  int16_t set;
  int16_t parameter;
  int32_t level;
  std::vector<int32_t> rows;
  // Separates a null row list from an empty one, which the vector alone could not express; both
  // are expected to fall back to row zero.
  bool noRows;
  float expected;
};

// Level n adds the first n + 1 values of the chosen row, so level 2 of row 100 is 100 + 10 + 10 =
// 120 and level 9 stops at the row's end with 130. The position in the row list picks the table,
// the number there picks the row, and the row decides which parameter it adds to.
TEST_F(HeroParameters, TableSumsTakeTheRolledRowsAndSumLevelsUpToTheRowsEnd) {
  const std::vector<SumCase> cases = {
      // Row 100 {100, 10, 10, 10}.
      {"LevelZeroTakesTheFirstValue", 40, POWER_PARAM, 0, {}, true, 100},
      {"LevelTwoSumsThree", 40, POWER_PARAM, 2, {}, true, 120},
      {"PastTheEndSumsTheWholeRow", 40, POWER_PARAM, 9, {}, true, 130},
      {"NegativeLevelSumsNothing", 40, POWER_PARAM, -1, {}, true, 0},
      // Set 50 without rows: 110 (power 30 + 3 + 3) and 112 (armor).
      {"NoRowsTakeRowZeroEverywhere", 50, POWER_PARAM, 2, {}, true, 36},
      {"EmptyRowsTakeRowZeroEverywhere", 50, ARMOR_PARAM, 1, {}, false, 22},
      // {1}: 111 (health) in table 0, table 1 falls back to 112 (armor).
      {"ShortRowsTakeRowZeroForTheRest", 50, POWER_PARAM, 2, {1}, false, 0},
      {"ShortRowsStillSumTheChosenRow", 50, HEALTH, 2, {1}, false, 44},
      // {1, 1}: 113 gives power 7, whatever the level.
      {"ARowOfAnotherParameterAddsNothing", 50, POWER_PARAM, 4, {1, 1}, false, 7},
      // {0, 1}: 110 at level 0 (30) and 113 (7) both add to power.
      {"TwoTablesOfOneParameterAdd", 50, POWER_PARAM, 0, {0, 1}, false, 37},
      {"ARowPastTheTableAddsNothing", 50, POWER_PARAM, 0, {5, 1}, false, 7},
  };
  for (const SumCase& c : cases) {
    const std::vector<int32_t>* rows = c.noRows ? nullptr : &c.rows;
    // The overload that takes the set and the one that takes its id must agree on every case.
    EXPECT_EQ(RpgParamExtensions::GetRpgParam(TableSet(c.set), c.parameter, c.level, rows), c.expected) << c.name;
    EXPECT_EQ(RpgParamExtensions::GetRpgParam(c.set, c.parameter, c.level, rows), c.expected) << c.name;
  }
  EXPECT_EQ(RpgParamExtensions::GetRpgParam(int16_t(99), POWER_PARAM, 3, nullptr), 0) << "a missing set";
}

TEST_F(HeroParameters, AccumulatedSumsAddToTheEntriesOfEveryParameter) {
  // Two rows for a set of three tables: the third table falls back to row zero, which is row 114.
  Totals totals;
  // Filled beforehand to show that the sums are added to an entry and do not overwrite it: 100 + 7
  // = 107.
  totals.Set(POWER_PARAM, 100);
  const std::vector<int32_t> rows = {1, 1};
  // 111 at level 1: 44; 113: 7 on top of the 100 already there; 114: 1.
  RpgParamExtensions::AccumulateRpgParams(TableSet(50), totals, 1, &rows);
  EXPECT_EQ(totals.Count(), 3);
  EXPECT_EQ(*totals.TryGet(POWER_PARAM), 107);
  EXPECT_EQ(*totals.TryGet(HEALTH), 44);
  EXPECT_EQ(*totals.TryGet(HeroTables::ORDER_PARAMETER), 1);

  Totals defaults;
  // 110 at level 1: 33; 112 at level 1: 22; 114: 1.
  RpgParamExtensions::AccumulateDefaultRpgParams(TableSet(50), defaults, 1);
  EXPECT_EQ(defaults.Count(), 3);
  EXPECT_EQ(*defaults.TryGet(POWER_PARAM), 33);
  EXPECT_EQ(*defaults.TryGet(ARMOR_PARAM), 22);

  // The first argument is the row id: 113 leads to the row whose parameter is power. An unknown id
  // such as 999 gives null below.
  const Yal::RpgParamTable::RpgParamInfo info(113, 1);
  const Yal::RpgParamValueDescription* value = RpgParamExtensions::GetRpgParamValueDescription(info);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->rpgParamDescId, POWER_PARAM);
  EXPECT_EQ(RpgParamExtensions::GetRpgParamValueDescription(Yal::RpgParamTable::RpgParamInfo(999, 1)), nullptr);
}

// ---------------------------------------------------------------- the provider

TEST_F(HeroParameters, TotalsAddEverySourceThenLinkBonusAndCap) {
  // The lambdas in the cases capture these lists by reference and run only in the loop further
  // down, so the lists must live at least as long as the cases.
  const std::vector<int32_t> bothSecond = {1, 1};
  const std::vector<int32_t> runeSecond = {1};
  struct Case {
    std::string name;
    // Applied after the provider holds the hero at grade 2, level 1. An empty function therefore
    // tests the hero alone, and pieces are taken from the pool only when their case runs.
    std::function<void(HeroRpgParametersProvider&)> setUp;
    int16_t parameter;
    float expected;
  };
  const std::vector<Case> cases = {
      // Hero at grade 2, level 1: H = (100 + 10 + 10) + (0 + 5) = 125; bonus
      // 0.5 (row 103) of H: 187.5.
      {"HeroPartEarnsTheBonus", [](auto&) {}, POWER_PARAM, 187.5f},
      // + skin 25: 150 + 62.5.
      {"SkinIsNotScaled", [&](auto& p) { p.ChangeSkin(Skin()); }, POWER_PARAM, 212.5f},
      // + weapon at level 2 (row 110: 36) with an empty slot, then a rune of
      // grade 0 (row 120 at level 1: 11): 125 + 25 + 36 + 11 + 62.5.
      {"PiecesAndRunesAreNotScaled",
       [&](auto& p) {
         p.ChangeSkin(Skin()).ChangeEquipment(Piece(HeroTables::WEAPON, 2, nullptr, {-1, 0}), 1);
       },
       POWER_PARAM, 259.5f},
      // Health: hero row 102 at grade 2 (220) + weapon row 111 (44), times
      // 1 + the rune's row 121 (0.25): 330.
      {"LinkedParameterMultipliesTheTotal",
       [&](auto& p) { p.ChangeEquipment(Piece(HeroTables::WEAPON, 2, &bothSecond, {0}, &runeSecond), 1); },
       HEALTH, 330.0f},
      // Armor: skin 1 + weapon row 112 at level 1 (22) + a grade-1 rune (row
      // 130: 40) = 63, capped at 50.
      {"CapHoldsTheTotal",
       [&](auto& p) { p.ChangeSkin(Skin()).ChangeEquipment(Piece(HeroTables::WEAPON, 1, nullptr, {1}), 1); },
       ARMOR_PARAM, 50.0f},
      {"BelowTheCapStays",
       [&](auto& p) { p.ChangeSkin(Skin()).ChangeEquipment(Piece(HeroTables::WEAPON, 1, nullptr), 1); }, ARMOR_PARAM,
       23.0f},
      // 2^24 + 1 (skin) + 1 (piece) + 1 (rune), each step rounded in single
      // precision: 2^24 stays (a wider sum would give 2^24 + 3).
      {"SourcesAddInSinglePrecisionInOrder",
       [&](auto& p) { p.ChangeSkin(Skin()).ChangeEquipment(Piece(HeroTables::WEAPON, 0, nullptr, {0}), 1); },
       HeroTables::ORDER_PARAMETER, 16777216.0f},
      // Crit power 1 linked to itself: V(d) = 1 + V(d - 1), V(0) = 0.
      {"ASelfLinkStopsAtTheDepth", [](auto&) {}, CRIT_POWER_PARAM, 10.0f},
  };
  for (const Case& c : cases) {
    // A new holder for each case, so no skin or piece of an earlier case can reach the next total.
    HeroRpgParametersProviderHolder provider;
    provider->InitWithHeroItemDescription(Hero(), 2, 1);
    c.setUp(*provider);
    EXPECT_EQ(Total(*provider, c.parameter), c.expected) << c.name;
  }
  HeroRpgParametersProviderHolder provider;
  provider->InitWithHeroItemDescription(Hero(), 2, 1);
  // Every step of the self link adds 1 and uses up one depth, so depth 3 gives 1 + 1 + 1.
  EXPECT_EQ(Total(*provider, CRIT_POWER_PARAM, 3), 3.0f);
  EXPECT_EQ(Total(*provider, CRIT_POWER_PARAM, 1), 1.0f);
  // Depth 1 covers the hero's own 125, but the bonus parameter would be read at depth 0, where a
  // total is 0. The 62.5 therefore drops out.
  EXPECT_EQ(Total(*provider, POWER_PARAM, 1), 125.0f) << "no depth left for the bonus";
  EXPECT_EQ(Total(*provider, POWER_PARAM, 0), 0.0f);
}

TEST_F(HeroParameters, ALonePieceHasNoHeroPartAndNoBonus) {
  HeroRpgParametersProviderHolder provider;
  // Weapon at level 2 (36) with a rune of grade 0 (11).
  provider->InitWithEquipmentItem(Piece(HeroTables::WEAPON, 2, nullptr, {0}));
  // Without a hero the bonus has nothing to scale, so the total below is just 36 + 11 = 47.
  EXPECT_EQ(provider->GetHeroRpgParameter(POWER_PARAM), 0);
  EXPECT_EQ(provider->GetEquipmentCount(), 1);
  EXPECT_EQ(Total(*provider, POWER_PARAM), 47.0f);

  // A view that is not a piece of equipment gives no source at all.
  View& skin = *View::Retain();
  // Taken from the pool directly and not through Piece, so it has to be listed here for TearDown
  // to release it.
  views.push_back(&skin);
  Ext::InitBySkinItemDescription(skin, Skin());
  // Initialising the same provider again drops the earlier weapon even though the new view is
  // refused, so the count goes from 1 to 0.
  provider->InitWithEquipmentItem(skin);
  EXPECT_EQ(provider->GetEquipmentCount(), 0);
  EXPECT_EQ(Total(*provider, POWER_PARAM), 0.0f);
}

TEST_F(HeroParameters, RunesCountOnlyFilledSlotsAndIndexThem) {
  HeroRpgParametersProviderHolder provider;
  // The rune sits in the second slot behind an empty one. Rune indexes count filled slots only, so
  // it answers to index 0, and index 1 is already past the end and gives 0.
  provider->InitWithHeroItemDescription(Hero(), 0, 0).ChangeEquipment(Piece(HeroTables::WEAPON, 0, nullptr, {-1, 0}), 1);
  EXPECT_EQ(provider->GetRunesCount(0), 1);
  EXPECT_EQ(provider->GetRuneRpgParameter(POWER_PARAM, 0, 0), 11.0f) << "row 120 at level 1 is 10 + 1";
  EXPECT_EQ(provider->GetRuneRpgParameter(POWER_PARAM, 0, 1), 0.0f);
  EXPECT_EQ(provider->GetRunesCount(1), 0) << "no second piece";
  EXPECT_EQ(provider->GetEquipmentRpgParameter(POWER_PARAM, 1), 0.0f);
  // Health names parameter 10 as its additional one, while power has none and gives -1. The bonus
  // on the hero part of power is therefore a separate link.
  EXPECT_EQ(provider->GetAdditionalRpgParameter(HEALTH), 10);
  EXPECT_EQ(provider->GetAdditionalRpgParameter(POWER_PARAM), -1);
  // Armor is capped at 50, so 70 is cut down; a parameter without a cap passes through unchanged.
  EXPECT_EQ(provider->CropValue(ARMOR_PARAM, 70), 50);
  EXPECT_EQ(provider->CropValue(POWER_PARAM, 1e9f), 1e9f) << "no cap";
}

TEST_F(HeroParameters, ChangingEquipmentReplacesItsTypeAndChangingSkinKeepsOne) {
  HeroRpgParametersProviderHolder provider;
  provider->InitWithHeroItemDescription(Hero(), 0, 0);
  // Hero at grade 0, level 0: 100 power, bonus 50.
  provider->ChangeEquipment(Piece(HeroTables::WEAPON, 0, nullptr), 1);
  EXPECT_EQ(Total(*provider, POWER_PARAM), 150.0f + 30.0f);
  // Row 110 at level 4 is 30 + 4 * 3 = 42. If the first weapon had stayed, its 30 would still be
  // in the total.
  provider->ChangeEquipment(Piece(HeroTables::WEAPON, 4, nullptr), 1);
  EXPECT_EQ(provider->GetEquipmentCount(), 1);
  EXPECT_EQ(Total(*provider, POWER_PARAM), 150.0f + 42.0f) << "the level-4 weapon replaced the first";
  // The number passed with a view is the equipment type: 2 differs from the weapon's 1, so this
  // piece is added beside the weapon and replaces nothing.
  provider->ChangeEquipment(Piece(HeroTables::FIRST_GEAR, 0, nullptr), 2);
  EXPECT_EQ(provider->GetEquipmentCount(), 2);
  EXPECT_EQ(Total(*provider, POWER_PARAM), 150.0f + 42.0f + 30.0f);

  provider->ChangeSkin(Skin()).ChangeSkin(Skin());
  // The children of the root are the weapon, the gear and the skin; a second skin child would make
  // four and count 25 twice.
  EXPECT_EQ(provider->ItemWithCount()->subItems.size(), 3u) << "one skin child";
  EXPECT_EQ(Total(*provider, POWER_PARAM), 150.0f + 42.0f + 30.0f + 25.0f);
  // A null skin takes the skin child away and leaves the equipment as it was.
  provider->ChangeSkin(nullptr);
  EXPECT_EQ(provider->ItemWithCount()->subItems.size(), 2u);
  EXPECT_EQ(Total(*provider, POWER_PARAM), 150.0f + 42.0f + 30.0f);
}

TEST_F(HeroParameters, AccumulateKeepsOnlyTotalsAbove0InTheGivenOrder) {
  HeroRpgParametersProviderHolder provider;
  provider->InitWithHeroItemDescription(Hero(), 2, 1);
  Totals totals;
  // A leftover value for a parameter that is also asked for: it would survive if the totals were
  // only added to and not cleared first.
  totals.Set(ABILITY, 3);
  // Attack is -5 and ability 0: both left out, the stale entry cleared.
  IHeroRpgParametersProviderExtensions::AccumulateRpgParameters(*provider, {CRIT_POWER_PARAM, ATTACK_PARAM, ABILITY, POWER_PARAM},
                                                                totals);
  ASSERT_EQ(totals.Count(), 2);
  EXPECT_EQ(*totals.TryGet(CRIT_POWER_PARAM), 10.0f);
  EXPECT_EQ(*totals.TryGet(POWER_PARAM), 187.5f);
  EXPECT_EQ(totals.TryGet(ATTACK_PARAM), nullptr);
  // Crit power comes first because it was asked for first, although its id 7 is greater than
  // power's 1.
  EXPECT_EQ(totals.begin()->first, CRIT_POWER_PARAM);

  provider->InitWithEquipmentItem(Piece(HeroTables::WEAPON, 0, nullptr));
  // The weapon gives neither parameter, so the two entries from the call before must be gone even
  // though nothing takes their place.
  IHeroRpgParametersProviderExtensions::AccumulateRpgParameters(*provider, {ATTACK_PARAM, ABILITY}, totals);
  EXPECT_EQ(totals.Count(), 0);
}

TEST_F(HeroParameters, OwnedAndRecordedHeroesGiveTheSameTotalAsTheirViews) {
  using namespace ArvMeta::Inventory;
  // The three items refer to each other by id: hero 1 lists weapon 10, the weapon names hero 1 as
  // its owner and rune 20 in a slot, and the rune names weapon 10.
  std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
  batch.push_back(ItemUpdateContainer::Update(std::make_unique<HeroItem>(
      ItemID(1), HeroTables::HERO, int16_t(0), int16_t(1), int16_t(2), std::vector<ItemID>{ItemID(10)}, std::nullopt,
      0, std::nullopt)));
  auto weapon = std::make_unique<WeaponItem>(ItemID(10), HeroTables::WEAPON, int16_t(2), int16_t(1), ItemID(1),
                                             std::nullopt, 0);
  // The first slot is empty, so the count of runes checked below is 1 and not 2.
  weapon->InsertedRunes = {std::nullopt, ItemID(20)};
  batch.push_back(ItemUpdateContainer::Update(std::move(weapon)));
  batch.push_back(ItemUpdateContainer::Update(std::make_unique<RuneClientItem>(
      ItemID(20), HeroTables::RUNE, int16_t(1), int16_t(0), 0, std::vector<int32_t>{0}, ItemID(10))));
  // Besides storing the items, the update fills the power cache that is compared further down.
  rig.Inventory().OnItemsUpdated(batch);
  const HeroItem* hero = *rig.Inventory().Heroes.TryGet(ItemID(1));
  ASSERT_NE(hero, nullptr);

  // 125 + weapon 36 + rune 11 + bonus 62.5.
  HeroRpgParametersProviderHolder provider;
  provider->InitWithHeroItem(*hero);
  EXPECT_EQ(provider->GetEquipmentCount(), 1);
  EXPECT_EQ(provider->GetRunesCount(0), 1);
  EXPECT_EQ(Total(*provider, POWER_PARAM), 234.5f);
  EXPECT_EQ(HeroItemsExtensions::GetCurrentRpgParameterPlusEquipment(*hero, POWER_PARAM), 234.5f);
  EXPECT_EQ(*rig.Inventory().HeroItemIdToPower.TryGet(ItemID(1)), 234.5f) << "the power cache";
  // The same weapon at level 4 (42) through ChangeEquipment of the owned piece.
  provider->ChangeEquipment(**rig.Inventory().Equipment.TryGet(ItemID(10)), 4);
  // For an owned piece the second argument is the level, so 36 gives way to 42: 234.5 - 36 + 42 =
  // 240.5.
  EXPECT_EQ(Total(*provider, POWER_PARAM), 240.5f);

  // Another player's record of the same hero, with the skin (+25).
  Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero record;
  // The record carries description ids and levels itself, so its total is built without any item
  // of the local inventory.
  record.HeroDescId = HeroTables::HERO;
  record.HeroGrade = 2;
  record.HeroLevel = 1;
  record.SkinId = HeroTables::SKIN;
  auto piece = std::make_unique<Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero::Equipment>();
  piece->DescId = HeroTables::WEAPON;
  piece->Level = 2;
  auto rune = std::make_unique<Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero::Equipment::Rune>();
  rune->RuneDescId = HeroTables::RUNE;
  rune->Level = 1;
  piece->Runes.push_back(std::move(rune));
  record.Equipments.push_back(std::move(piece));
  provider->InitWithHero(record);
  // The same sum as for the views with skin, weapon and rune: 125 + 25 + 36 + 11 + 62.5.
  EXPECT_EQ(Total(*provider, POWER_PARAM), 259.5f);
  // With an unknown hero both the 125 and the 62.5 earned from it disappear, while skin, weapon
  // and rune still count.
  record.HeroDescId = 77;
  provider->InitWithHero(record);
  EXPECT_EQ(Total(*provider, POWER_PARAM), 25.0f + 36.0f + 11.0f) << "an unknown hero has no hero part";
}

TEST_F(HeroParameters, ProvidersAndTheirViewsGoBackToThePools) {
  // A lambda, so that the holder goes out of scope at the end of each call and the pools can be
  // compared between calls.
  const auto use = [&] {
    HeroRpgParametersProviderHolder provider;
    provider->InitWithHeroItemDescription(Hero(), 1, 1).ChangeSkin(Skin());
    // The second initialisation replaces a root and a skin already in use. Views not handed back
    // at this point would show in the counts below.
    provider->InitWithHeroItemDescription(Hero(), 1, 1).ChangeSkin(Skin());
    EXPECT_EQ(provider->GetSkinRpgParameter(POWER_PARAM), 25.0f);
  };
  // The first call lets the pools create what they need; only after it can the created counts be
  // expected to stand still.
  use();
  const size_t created = View::Pool().CreatedCount();
  const size_t providers = HeroRpgParametersProvider::Pool().CreatedCount();
  // Created counts alone would miss a view that is kept too long while the pool still has spares,
  // so the idle count is compared as well.
  const size_t idle = View::Pool().IdleCount();
  use();
  EXPECT_EQ(View::Pool().CreatedCount(), created) << "a root and a skin, reused";
  EXPECT_EQ(HeroRpgParametersProvider::Pool().CreatedCount(), providers);
  EXPECT_EQ(View::Pool().IdleCount(), idle) << "every view back";
}

// Pieces of one description and level that differ in their rolled rows
// differ in power, and the search must tell each apart. On set 50 the rows
// {r0, r1, 0} give POWER 30 for r0 = 0 (row 110) and 0 for r0 = 1 (row 111,
// health), plus 7 for r1 = 1 (row 113): 0, 7, 30, 37 at level 0.
TEST(BetterEquipmentSearch, PiecesOfOneDescriptionAndLevelAreToldApartByTheirRows) {
  using namespace ArvMeta::Inventory;
  struct Case {
    const char* name;
    std::vector<std::vector<int32_t>> rows;  // free boots 11, 12, ... at level 0
    int32_t expected;                        // 0 for none
  };
  // The powers by id in the first case are 0, 7, 30, 0 and 37, so 15 wins. In the second, 11 and
  // 15 both have 37 and the earlier one is kept. A piece equal to the worn one is no improvement,
  // hence none in the third, while 7 against 0 is enough in the fourth.
  const Case cases[] = {
      {"the strongest last", {{1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 15},
      {"the strongest first, its twin later", {{0, 1, 0}, {1, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 11},
      {"a weaker twin of the worn", {{1, 0, 0}, {1, 0, 0}}, 0},
      {"one roll better than the worn", {{1, 0, 0}, {1, 1, 0}}, 12},
  };
  for (const Case& c : cases) {
    auto container = HeroTables::Container();
    for (auto& item : container->Items) {
      // The items are held by their base type, so the cast finds the heroes among them. The change
      // has to come before the container is moved into the rig.
      if (auto* hero = dynamic_cast<Yal::HeroItemDescription*>(item.get()); hero != nullptr && hero->Id == HeroTables::HERO) {
        hero->HeroClassDescIds = {0};  // the class the gear has
      }
    }
    // A rig for each case, so its inventory starts without the pieces of the case before.
    MetaRig rig;
    ASSERT_TRUE(rig.UseDatabase(std::move(container)));
    std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
    // The hero wears boots 10 of rows {1, 0, 0}: power 0 from them.
    batch.push_back(ItemUpdateContainer::Update(std::make_unique<HeroItem>(
        ItemID(1), HeroTables::HERO, int16_t(0), int16_t(0), int16_t(0), std::vector<ItemID>{ItemID(10)},
        std::nullopt, 0, std::nullopt)));
    auto worn = std::make_unique<DefaultEquipmentItemClient>(ItemID(10), int16_t(HeroTables::FIRST_GEAR), int16_t(0),
                                                             int16_t(1), ItemID(1), std::nullopt, 0);
    // Set explicitly, because without rows the boots would fall back to row zero and give 30
    // power, which would change what counts as better.
    worn->LevelRpgParamInfoIndexes = {1, 0, 0};
    batch.push_back(ItemUpdateContainer::Update(std::move(worn)));
    // Ids follow the order of the rows, so the expected 15 means the fifth entry.
    int32_t id = 11;
    for (const std::vector<int32_t>& rows : c.rows) {
      // The invalid owner id marks the piece as worn by nobody, in contrast to boots 10, which
      // name hero 1.
      auto piece = std::make_unique<DefaultEquipmentItemClient>(ItemID(id++), int16_t(HeroTables::FIRST_GEAR),
                                                                int16_t(0), int16_t(1), ItemID::Invalid, std::nullopt, 0);
      piece->LevelRpgParamInfoIndexes = rows;
      batch.push_back(ItemUpdateContainer::Update(std::move(piece)));
    }
    rig.Inventory().OnItemsUpdated(batch);
    const HeroItem& hero = **rig.Inventory().Heroes.TryGet(ItemID(1));
    for (int pass = 0; pass < 2; ++pass) {  // the second search on this thread answers the same
      // The 2 is the equipment type of the boots, the same number that places FIRST_GEAR in the
      // provider tests.
      const BaseEquipmentItemClient* found = HeroItemsExtensions::TryFindBetter(hero, 2);
      if (c.expected == 0) {
        EXPECT_EQ(found, nullptr) << c.name;
      } else {
        // Ends the test on null, since the next line reads through the pointer.
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->ItemId, ItemID(c.expected)) << c.name;
      }
    }
  }
}

}  // namespace
