// The hero, equipment and rune rules (27.140 to 27.142) and the derived
// state (27.111) on the inventory, over the sample meta content that the
// content compiler makes of content/: the warden (hero 1, class 1, default
// weapon 201, skin 601), the weapons 201 and 204 (rarity 1 and 3, the same
// table), the gear 301 and 304 with the two rune slots (a circle slot, then
// a slot of either perk), the circle and triangle runes (perks 1 and 2, two
// runes activate a perk, the circle first), ten rune levels costing 20 x
// level, the mender's skin 603 priced "51:200 23:10". The worked numbers
// are the sample's tables summed by hand: the warden's power at grade G
// and level L is (40 G + 100 + 12 L) (1 + 0.05 G) plus 30 + 3 L' for a
// weapon at level L', plus 25 for the skin, plus 10 + L'' for each rune.
// Also the pooled item views (32.107) and the story record merge (30.107).

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RunesExtensions.h"
#include "client/app/inventory/StoryMissionsBuildingExtensions.h"
#include "client/app/loop/ArvLobbyState.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/RuneDescriptions.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/RuneModels.h"
#include "meta/models/StoryTowerModels.h"
#include "platform/prefs/Preferences.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"

namespace {

using namespace ArvMeta::Inventory;
using ArvMeta::EquipmentExtensions;
using ArvMeta::HeroesSkinsExtensions;
using ArvMeta::HeroItemsExtensions;
using ArvMeta::RunesExtensions;
using ArvMeta::WeaponItemsExtensions;
using Testing::App::MetaRig;
using Entries = std::vector<std::unique_ptr<ItemUpdateContainer>>;
namespace Yal = Shared::CommonData::Yal;

// Checks the rule helpers and the state the inventory derives from its items, against numbers
// worked out by hand. A test builds items with the small factory functions, collects them with Put
// and applies them together with Commit; until then the rules see none of them. The static
// extension classes are then asked about items fetched back from the inventory. Besides return
// values the tests compare recorded screen lines, captured log lines and stored preferences, so
// several of them clear or overwrite these between steps. The merge test near the end works on
// plain records without the fixture.
constexpr int16_t POWER_PARAM = 1;

// Looks for the text anywhere in a formatted line, so prefixes added by the logger do not matter.
// The capture has to exist before the call whose message is expected.
bool HasLine(const Testing::LogCapture& log, const std::string& part) {
  for (const std::string& line : log.Formatted()) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

// Keeps the order and any duplicates, which matters because a hero's equipment is compared
// position by position.
std::vector<ItemID> Ids(std::vector<int32_t> raw) {
  std::vector<ItemID> ids;
  for (int32_t id : raw) ids.push_back(ItemID(id));
  return ids;
}

// Zero or less means that no hero wears the piece; it becomes ItemID::Invalid and not an id of 0.
ItemID On(int32_t hero) { return hero > 0 ? ItemID(hero) : ItemID::Invalid; }

// Takes the grade before the level, while the HeroItem constructor takes the level first. The
// description is fixed, so heroes 1, 2 and 3 of a test are all wardens.
std::unique_ptr<HeroItem> Hero(int32_t id, int16_t grade, int16_t level, std::vector<int32_t> equipment = {},
                               std::optional<int32_t> skin = std::nullopt, int32_t state = 0) {
  std::optional<ItemID> skinId;
  if (skin) skinId = ItemID(*skin);
  return std::make_unique<HeroItem>(ItemID(id), 1, 0, level, grade, Ids(std::move(equipment)), std::nullopt, state,
                                    skinId);
}

// Slots and runes are matched by position: {60, std::nullopt} puts rune 60 into slot 0 and leaves
// slot 1 open. This records the rune on the piece only. The rune names its piece separately,
// through the last argument of Rune, and a test has to set both sides to keep them consistent.
template <class T>
std::unique_ptr<T> Piece(int32_t id, int16_t desc, int16_t level, int32_t hero, std::vector<int32_t> slots = {},
                         std::vector<std::optional<int32_t>> runes = {}) {
  auto piece = std::make_unique<T>(ItemID(id), desc, level, int16_t(1), On(hero), std::nullopt, 0);
  piece->LevelRpgParamInfoIndexes = {0, 0};
  piece->RuneSlotsIndexes = std::move(slots);
  for (const auto& rune : runes) {
    piece->InsertedRunes.push_back(rune ? std::optional<ItemID>(ItemID(*rune)) : std::nullopt);
  }
  return piece;
}

std::unique_ptr<WeaponItem> Weapon(int32_t id, int16_t desc, int16_t level, int32_t hero = 0,
                                   std::vector<int32_t> slots = {}, std::vector<std::optional<int32_t>> runes = {}) {
  return Piece<WeaponItem>(id, desc, level, hero, std::move(slots), std::move(runes));
}

std::unique_ptr<DefaultEquipmentItemClient> Gear(int32_t id, int16_t desc, int16_t level, int32_t hero = 0,
                                                 std::vector<int32_t> slots = {},
                                                 std::vector<std::optional<int32_t>> runes = {}) {
  return Piece<DefaultEquipmentItemClient>(id, desc, level, hero, std::move(slots), std::move(runes));
}

// Rune 401 is the circle (perk 1), 402 the triangle (perk 2).
std::unique_ptr<RuneClientItem> Rune(int32_t id, int16_t desc, int16_t grade, int16_t level, int32_t inserted = 0) {
  // Without a piece id the rune is loose. The id is not checked, so a rune can name a piece that
  // the inventory does not hold.
  std::optional<ItemID> in;
  if (inserted > 0) in = ItemID(inserted);
  // The constructor takes the level before the grade, the reverse of this helper. Rune(60, 401, 2,
  // 3) is thus grade 2 at level 3.
  return std::make_unique<RuneClientItem>(ItemID(id), desc, level, grade, 0, std::vector<int32_t>{0, 0}, in);
}

// A hero of 0 gives a skin that is owned but worn by nobody.
std::unique_ptr<HeroSkinClientItem> Skin(int32_t id, int16_t desc, int32_t hero) {
  std::optional<ItemID> on;
  if (hero > 0) on = ItemID(hero);
  return std::make_unique<HeroSkinClientItem>(ItemID(id), desc, on);
}

// Gives each test its own rig with the sample content, and a batch that Put and Delete fill and
// Commit applies.
class SampleRules : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.LoadSample()); }

  ArvMeta::PlayerInventory& Inv() { return rig.Inventory(); }
  const Yal::ItemsDescriptions& Db() { return *rig.Data().ItemsDescriptions(); }
  std::vector<std::string>& Screens() { return rig.Screens().Lines; }

  // Items collected, then applied as one batch (Add entries: the marks of
  // new items are set; Update entries: no marks).
  template <class T>
  T* Put(std::unique_ptr<T> item) {
    // Read before the move below, which leaves the unique_ptr empty.
    T* raw = item.get();
    // The flag is read when the entry is made, so UseAdds changes the entries that follow and not
    // those already collected.
    mBatch.push_back(mAsAdd ? ItemUpdateContainer::Add(std::move(item)) : ItemUpdateContainer::Update(std::move(item)));
    return raw;
  }
  // Joins the same batch as the Put entries, so a removal and a change can be applied in one pass.
  void Delete(int32_t id) { mBatch.push_back(ItemUpdateContainer::Delete(ItemID(id))); }
  void Commit() {
    // One call for the whole batch lets items refer to one another whatever their order, such as a
    // hero that names a weapon put after it. An empty batch is also applied.
    Inv().OnItemsUpdated(mBatch);
    mBatch.clear();
  }
  void UseAdds(bool adds) { mAsAdd = adds; }

  template <class T>
  const T& Get(int32_t id) {
    const std::unique_ptr<Item>* item = Inv().Items.TryGet(ItemID(id));
    EXPECT_NE(item, nullptr) << "item " << id;
    // The result refers to the inventory's own object, not to a copy. The cast to a reference
    // throws std::bad_cast when the id belongs to an item of another type.
    return dynamic_cast<const T&>(**item);
  }
  const HeroItem& HeroAt(int32_t id) { return Get<HeroItem>(id); }

  MetaRig rig;

 private:
  Entries mBatch;
  // Starts as false, so a test has no marks of new items unless it calls UseAdds(true) before Put.
  bool mAsAdd = false;
};

// ------------------------------------------------------------------ totals

TEST_F(SampleRules, AHerosTotalsAddItsTablesItsWeaponAndItsSkin) {
  // The hero names weapon 10 and skin 20, and both name hero 1 in return.
  Put(Hero(1, 1, 0, {10}, 20));
  Put(Weapon(10, 201, 0, 1));
  Put(Skin(20, 601, 1));
  Commit();
  const HeroItem& hero = HeroAt(1);
  // At grade 1 and level 0 the hero gives (40 + 100) x 1.05 = 147. With 30 for the weapon and 25
  // for the skin the total is 202.
  EXPECT_FLOAT_EQ(HeroItemsExtensions::GetCurrentRpgParameterPlusEquipment(hero, POWER_PARAM), 147.0f + 30.0f + 25.0f);
  // No skin description removes the worn skin's bonus.
  EXPECT_FLOAT_EQ(HeroItemsExtensions::GetRpgParameter(hero, POWER_PARAM, 1, 0, nullptr, nullptr), 177.0f);
  // The hero description alone, at grade 2 and level 3: (80 + 136) x 1.10.
  EXPECT_NEAR(HeroItemsExtensions::GetRpgParameter(*hero.heroItemDescription, POWER_PARAM, 2, 3, nullptr), 237.6f, 1e-3f);
  // The inventory cached the power of the first pass.
  EXPECT_FLOAT_EQ(HeroItemsExtensions::GetCachedPower(hero), 202.0f);
  // This is the unit skin number of description 601, neither the item id 20 nor the description
  // id.
  EXPECT_EQ(HeroItemsExtensions::GetUnitSkinId(hero), 1);
  Shared::HashDictionary<int16_t, float> totals;
  // A value the hero has no total for. It has to be gone after the call, which refills the
  // dictionary instead of adding to it.
  totals.Set(4, 99.0f);
  HeroItemsExtensions::AccumulateRpgParams(hero, totals);
  EXPECT_FLOAT_EQ(totals.At(2), 900.0f) << "health at level 0";
  EXPECT_FLOAT_EQ(totals.At(3), 40.0f + 12.0f) << "attack of the hero and the weapon";
  EXPECT_FALSE(totals.ContainsKey(4)) << "a zero total is left out and the old content cleared";
}

TEST_F(SampleRules, AWeaponViewReplacesTheWornWeaponInATotal) {
  Put(Hero(1, 1, 0, {10}));
  Put(Weapon(10, 201, 0, 1));
  Put(Weapon(11, 201, 4));
  Commit();
  // A retained view comes from a pool and has to be released by the test once it is done.
  ArvMeta::ItemWithCountNanoPoolObject* view = ArvMeta::ItemWithCountNanoPoolObject::Retain();
  ArvMeta::ItemWithCountNanoPoolObjectExtensions::InitByEquipmentItem(*view, Get<WeaponItem>(11));
  // Weapon 11 at level 4 gives 30 + 3 x 4 = 42, which takes the place of the worn weapon's 30. The
  // total is 189, although the hero still wears weapon 10.
  EXPECT_FLOAT_EQ(HeroItemsExtensions::GetRpgParameter(HeroAt(1), POWER_PARAM, 1, 0, nullptr, view), 147.0f + 42.0f);
  ArvMeta::ItemWithCountNanoPoolObject::Release(view);
  // A hero without a skin answers -1, not 0.
  EXPECT_EQ(HeroItemsExtensions::GetUnitSkinId(HeroAt(1)), -1);
}

// ------------------------------------------------------------ TryFindBetter

struct BetterCase {
  // Becomes part of the generated test name, so gtest allows only letters, digits and underscores
  // in it.
  const char* Name;
  // The worn weapon's description and level (0 for none).
  int16_t WornDesc;
  // Ignored when WornDesc is 0, as no worn weapon is made then.
  int16_t WornLevel;
  // Free weapons (ids 11, 12, ...): description and level.
  std::vector<std::pair<int16_t, int16_t>> Free;
  // The id expected, 0 for none.
  int32_t Expected;
};

class TryFindBetter : public SampleRules, public ::testing::WithParamInterface<BetterCase> {};

// The worn weapon is the first one to beat, and a winner becomes the next one to beat. The test
// states the outcome as an item id, so a case with 0 means that the search has to return null.
TEST_P(TryFindBetter, OnlyMorePowerOrEqualPowerWithMoreStarsWins) {
  const BetterCase& c = GetParam();
  std::vector<int32_t> worn;
  if (c.WornDesc != 0) worn.push_back(10);
  Put(Hero(1, 1, 0, worn));
  if (c.WornDesc != 0) Put(Weapon(10, c.WornDesc, c.WornLevel, 1));
  // Ids follow the order of the free weapons: 11 is the first entry of Free, 12 the second, 13 the
  // third.
  int32_t id = 11;
  for (const auto& [desc, level] : c.Free) Put(Weapon(id++, desc, level));
  Commit();
  // The 1 asks for the weapon's place; the boots test further down passes 2.
  const BaseEquipmentItemClient* found = HeroItemsExtensions::TryFindBetter(HeroAt(1), 1);
  if (c.Expected == 0) {
    // gtest evaluates the streamed text only when the check fails, and then found is not null.
    EXPECT_EQ(found, nullptr) << found->ItemId.ToString();
  } else {
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ItemId, ItemID(c.Expected));
  }
  // The yes-or-no question has to agree with the search in all cases.
  EXPECT_EQ(HeroItemsExtensions::IsBetterEquipmentAvailable(HeroAt(1)), c.Expected != 0);
}

// In the last case the worn weapon has 30. The first free one has 39 and becomes the best. The
// next has 33 and more stars, which would beat 30 but not 39, and the third has 36, so 11 stays.
// In the case with less power the worn weapon has 36 and the starred ones have 30 and 33, so stars
// do not help.
INSTANTIATE_TEST_SUITE_P(
    Cases, TryFindBetter,
    ::testing::Values(
        // 201 is rarity 1 (one star), 204 rarity 3; the same table: 30 + 3 x level.
        BetterCase{"EqualPowerEqualStarsNever", 201, 0, {{201, 0}}, 0},
        BetterCase{"EqualPowerMoreStars", 201, 0, {{201, 0}, {204, 0}}, 12},
        BetterCase{"MorePowerBeatsMoreStars", 201, 0, {{204, 0}, {201, 2}}, 12},
        BetterCase{"LessPowerNeverEvenWithStars", 201, 2, {{204, 0}, {204, 1}}, 0},
        BetterCase{"NothingWornTheFirstOfEqualOnesWins", 0, 0, {{201, 0}, {201, 0}}, 11},
        BetterCase{"NothingWornALaterOneWithMoreStars", 0, 0, {{201, 0}, {201, 0}, {204, 0}}, 13},
        BetterCase{"AnotherClassNever", 201, 0, {{202, 9}}, 0},
        BetterCase{"ThePowerOfTheBestSoFarCounts", 201, 0, {{201, 3}, {204, 1}, {201, 2}}, 11}),
    [](const ::testing::TestParamInfo<BetterCase>& p) { return std::string(p.param.Name); });

TEST_F(SampleRules, AWornItemIsNotEquippedAgainAndAnotherClassIsAlerted) {
  Put(Hero(1, 1, 0, {10}));
  Put(Weapon(10, 201, 0, 1));
  // Description 202 belongs to another weapon class than the warden's.
  Put(Weapon(11, 202, 0));
  Commit();
  // The last argument asks for an explanation on the screen. The refusal itself does not depend on
  // it.
  EXPECT_FALSE(HeroItemsExtensions::CanEquip(HeroAt(1), Get<WeaponItem>(10), true));
  ASSERT_EQ(Screens().size(), 1u);
  EXPECT_EQ(Screens()[0], "info <window/already_equipped>");
  EXPECT_FALSE(HeroItemsExtensions::CanEquip(HeroAt(1), Get<WeaponItem>(11), true));
  ASSERT_EQ(Screens().size(), 2u);
  // rfind with position 0 tests for a prefix, so the rest of the alert is left open here.
  EXPECT_EQ(Screens()[1].rfind("alert <window/wrong_weapon_class_for_hero_header>", 0), 0u) << Screens()[1];
  // The same refusal without the explanation: the number of lines stays at two.
  EXPECT_FALSE(HeroItemsExtensions::CanEquip(HeroAt(1), Get<WeaponItem>(11), false));
  EXPECT_EQ(Screens().size(), 2u);
  EXPECT_FALSE(HeroItemsExtensions::TryEquip(HeroAt(1), Get<WeaponItem>(11)));
  EXPECT_EQ(HeroItemsExtensions::CountAnotherEquipment(*HeroAt(1).heroItemDescription, 1), 0)
      << "the free bow is another class";
  EXPECT_EQ(HeroItemsExtensions::GetEquippedWeaponPlayerItem(HeroAt(1)), &Get<WeaponItem>(10));
  EXPECT_TRUE(HeroItemsExtensions::IsEquipped(HeroAt(1), ItemID(10)));
}

TEST_F(SampleRules, EqualEquipmentNeedsTheSameIdsInTheSameOrder) {
  // The pieces 10 and 30 are never put into the inventory, so the comparison rests on the ids
  // alone.
  Put(Hero(1, 1, 0, {10, 30}));
  Put(Hero(2, 1, 0, {30, 10}));
  Put(Hero(3, 1, 0, {10, 30}));
  Commit();
  EXPECT_FALSE(HeroItemsExtensions::IsCompletelyEqualEquipment(HeroAt(1), HeroAt(2)));
  EXPECT_TRUE(HeroItemsExtensions::IsCompletelyEqualEquipment(HeroAt(1), HeroAt(3)));
  const std::vector<ItemID> one = Ids({1});
  // A missing list differs from a list with one id, while two missing lists are equal.
  EXPECT_FALSE(HeroItemsExtensions::IsCompletelyEqualEquipment(&one, nullptr));
  EXPECT_TRUE(HeroItemsExtensions::IsCompletelyEqualEquipment(nullptr, nullptr));
}

// ------------------------------------------------------------------ busy

struct BusyCase {
  const char* Name;
  // Passed unchanged to the hero as its state number.
  int32_t State;
  bool Busy;
  // Kept apart from Busy, because a hero can be busy without a building the dialog could lead to.
  bool Dialog;
};

class HeroBusy : public SampleRules, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(HeroBusy, TheFirstBusyStateDecidesAndTheDialogLeadsToItsBuilding) {
  const BusyCase& c = GetParam();
  Put(Hero(1, 1, 0, {}, std::nullopt, c.State));
  // The dialog needs a destination. Item 50 is the building that the confirm step below has to
  // open.
  Put(std::make_unique<HeroBuildingItem>(ItemID(50), 16, 1, 0, std::nullopt, false,
                                         std::vector<std::unique_ptr<HeroSlotClient>>{}, std::nullopt));
  Commit();
  // Asked first without the alert, to show that the answer is the same and the screen stays
  // untouched.
  EXPECT_EQ(HeroItemsExtensions::IsBusy(HeroAt(1), false), c.Busy);
  EXPECT_TRUE(Screens().empty()) << "no dialog without the alert";
  EXPECT_EQ(HeroItemsExtensions::IsBusy(HeroAt(1), true), c.Busy);
  if (!c.Dialog) {
    EXPECT_TRUE(Screens().empty());
    return;
  }
  ASSERT_EQ(Screens().size(), 1u);
  EXPECT_EQ(Screens()[0],
            "dialog 17 <window/hero_busy_task_text> | <window/hero_busy_goto> | <button/go_to> | <button/cancel>");
  ASSERT_TRUE(rig.Screens().LastDialog.has_value());
  // Runs the action stored with the dialog, as a press on its confirm button would.
  rig.Screens().LastDialog->OnConfirm();
  ASSERT_EQ(Screens().size(), 2u);
  EXPECT_EQ(Screens()[1], "building 50");
}

INSTANTIATE_TEST_SUITE_P(Cases, HeroBusy,
                         ::testing::Values(BusyCase{"Idle", 0, false, false},
                                           BusyCase{"InAnUpgrade", 2, true, true},
                                           BusyCase{"WaitingForAGradeUpCollect", 16, true, true},
                                           // No mine lists the hero: busy, no dialog.
                                           BusyCase{"MiningWithoutAMine", 128, true, false}),
                         [](const ::testing::TestParamInfo<BusyCase>& p) { return std::string(p.param.Name); });

// ------------------------------------------------------------------ skins

TEST_F(SampleRules, ASkinIsBuyableWhileNotOwnedAndItsPriceIsInHand) {
  Put(Hero(1, 1, 0));
  // The amount is one short of the 300 that the warden's skin costs.
  Put(std::make_unique<CurrencyItem>(ItemID(40), 51, 299, 1));
  Commit();
  const Yal::HeroSkinItemDescription& warden = **Db().HeroesSkins.TryGet(601);
  const Yal::HeroSkinItemDescription& mender = **Db().HeroesSkins.TryGet(603);
  ASSERT_NE(HeroesSkinsExtensions::GetPrice(warden), nullptr);
  EXPECT_EQ(Yal::PriceExtensions::GetHardPrice(HeroesSkinsExtensions::GetPrice(warden)), 300);
  EXPECT_FALSE(HeroesSkinsExtensions::CanBuySkin(warden)) << "299 of 300";
  // The same item id as before, now with exactly the price, so equality has to be enough.
  Put(std::make_unique<CurrencyItem>(ItemID(40), 51, 300, 1));
  Commit();
  EXPECT_TRUE(HeroesSkinsExtensions::CanBuySkin(warden));
  EXPECT_TRUE(HeroesSkinsExtensions::IsNeedToShowIndicator(warden));
  EXPECT_EQ(HeroesSkinsExtensions::GetShardsFromPrice(warden), nullptr) << "the price holds no warden shards";
  // The mender's price has two parts, and the 10 pieces of item 23 are the shards.
  const Yal::ItemWithCount* shards = HeroesSkinsExtensions::GetShardsFromPrice(mender);
  ASSERT_NE(shards, nullptr);
  EXPECT_EQ(shards->ItemDescId, 23);
  EXPECT_EQ(shards->Count, 10);
  EXPECT_FALSE(HeroesSkinsExtensions::CanBuySkin(mender)) << "no mender shards";
  EXPECT_EQ(HeroesSkinsExtensions::GetHeroItemDescription(warden), *Db().Heroes.TryGet(1));
  EXPECT_EQ(HeroItemsExtensions::TryGetSkinByUnitSkinId(**Db().Heroes.TryGet(1), 1), &warden);
  // Unit skin 2 is not one of the warden's, so the lookup gives null and does not fall back to
  // another skin.
  EXPECT_EQ(HeroItemsExtensions::TryGetSkinByUnitSkinId(**Db().Heroes.TryGet(1), 2), nullptr);
  EXPECT_TRUE(HeroItemsExtensions::IsNeedToShowIndicatorForSkin(**Db().Heroes.TryGet(1)));
  // Owned: not buyable.
  UseAdds(true);
  // The skin is owned but not worn, which is enough to count as purchased. The currency is still
  // in hand, so only the ownership can make CanBuySkin false.
  Put(Skin(20, 601, 0));
  Commit();
  EXPECT_TRUE(HeroesSkinsExtensions::IsPurchased(warden));
  EXPECT_FALSE(HeroesSkinsExtensions::CanBuySkin(warden));
}

TEST_F(SampleRules, AnAddedSkinIsNewUntilMarkedOldAndAStaleRecordWritesNothing) {
  // Has to come before Put, because only Add entries set the mark of a new item.
  UseAdds(true);
  Put(Skin(20, 601, 0));
  Commit();
  const Yal::HeroSkinItemDescription& warden = **Db().HeroesSkins.TryGet(601);
  const Yal::HeroSkinItemDescription& ranger = **Db().HeroesSkins.TryGet(602);
  EXPECT_TRUE(HeroesSkinsExtensions::IsNewSkin(warden));
  const std::string stored = Platform::Prefs::Preferences().GetString(HeroesSkinsExtensions::NEW_HEROES_SKINS_KEY, "");
  EXPECT_NE(stored.find("601"), std::string::npos) << stored;
  // Nothing matches and nothing is stale: the preference is not written.
  Platform::Prefs::Preferences().SetString(HeroesSkinsExtensions::NEW_HEROES_SKINS_KEY, "sentinel");
  HeroesSkinsExtensions::MarkAsOld(ranger);
  EXPECT_EQ(Platform::Prefs::Preferences().GetString(HeroesSkinsExtensions::NEW_HEROES_SKINS_KEY, ""), "sentinel");
  // This skin is in the list, so the list changes and is stored again over the sentinel.
  HeroesSkinsExtensions::MarkAsOld(warden);
  EXPECT_FALSE(HeroesSkinsExtensions::IsNewSkin(warden));
  EXPECT_NE(Platform::Prefs::Preferences().GetString(HeroesSkinsExtensions::NEW_HEROES_SKINS_KEY, ""), "sentinel");
}

// ---------------------------------------------------------- equipment rules

TEST_F(SampleRules, RuneSlotsTellWhichRuneFitsWhere) {
  // Gear 301: slot 0 rolls the circle only, slot 1 the circle or the triangle.
  Put(Gear(30, 301, 0, 0, {0, 1}, {std::nullopt, std::nullopt}));
  // The circle 60 occupies slot 0, and rune 60 below names piece 31 in return.
  Put(Gear(31, 301, 0, 0, {0, 1}, {60, std::nullopt}));
  Put(Gear(32, 302, 0));
  Put(Rune(60, 401, 0, 0, 31));
  Put(Rune(61, 401, 0, 0));
  Put(Rune(62, 402, 0, 0));
  // Names piece 99, which the inventory does not hold. Naming a piece is enough to make the rune
  // count as inserted.
  Put(Rune(63, 401, 0, 0, 99));
  Commit();
  const auto& open = Get<DefaultEquipmentItemClient>(30);
  const auto& half = Get<DefaultEquipmentItemClient>(31);
  const auto& none = Get<DefaultEquipmentItemClient>(32);
  const auto& circle = Get<RuneClientItem>(61);
  const auto& triangle = Get<RuneClientItem>(62);
  const auto& inserted = Get<RuneClientItem>(63);
  EXPECT_EQ(EquipmentExtensions::GetRuneSlotsCount(open), 2);
  EXPECT_TRUE(EquipmentExtensions::HasSlots(open));
  EXPECT_TRUE(EquipmentExtensions::CanRuneFitToSlot(open, circle, 0));
  // The piece carries the indexes {0, 1}, so slot 1 uses its second roll, the triangle. The circle
  // is refused there although the slot could have rolled it.
  EXPECT_FALSE(EquipmentExtensions::CanRuneFitToSlot(open, circle, 1));
  EXPECT_TRUE(EquipmentExtensions::CanRuneFitToSlot(open, triangle, 1));
  EXPECT_FALSE(EquipmentExtensions::CanRuneFitToSlot(open, triangle, 0));
  EXPECT_TRUE(EquipmentExtensions::CanRuneFitToItem(open, triangle));
  EXPECT_EQ(EquipmentExtensions::GetFirstFitSlotIndex(open, triangle), 1);
  EXPECT_EQ(EquipmentExtensions::GetFirstFitSlotIndex(open, circle), 0);
  // Unlike CanRuneFitToSlot, this question also looks at whether the rune is loose and the slot
  // open, and it accepts a null rune.
  EXPECT_FALSE(EquipmentExtensions::IsRuneFitToSlot(open, &inserted, 0)) << "an inserted rune never fits";
  EXPECT_FALSE(EquipmentExtensions::IsRuneFitToSlot(open, nullptr, 0));
  EXPECT_FALSE(EquipmentExtensions::IsRuneFitToSlot(half, &circle, 0)) << "the slot is taken";
  // Slot 0 has the right shape but is taken, and slot 1 wants a triangle, so no index is left and
  // the answer is -1.
  EXPECT_EQ(EquipmentExtensions::GetFirstFitSlotIndex(half, circle), -1);
  EXPECT_EQ(EquipmentExtensions::TryGetInsertedRuneId(half, 0), ItemID(60));
  EXPECT_FALSE(EquipmentExtensions::TryGetInsertedRuneId(half, 1).IsValid());
  // An index past the last slot gives the same invalid id as an open slot.
  EXPECT_FALSE(EquipmentExtensions::TryGetInsertedRuneId(half, 5).IsValid());
  EXPECT_EQ(EquipmentExtensions::TryGetInsertedRune(half, 0), &Get<RuneClientItem>(60));
  EXPECT_EQ(EquipmentExtensions::TryGetSlotIndexByInsertedRuneId(half, ItemID(60)), 0);
  EXPECT_EQ(EquipmentExtensions::TryGetSlotIndexByInsertedRuneId(half, ItemID(61)), -1);
  EXPECT_EQ(EquipmentExtensions::GetInsertedRunesCount(&half), 1);
  EXPECT_EQ(EquipmentExtensions::GetInsertedRunesCount(nullptr), 0);
  int16_t perk = 0;
  int32_t grade = 0;
  // Both results come back through references. For a filled slot the grade is that of the inserted
  // rune, here 0.
  EquipmentExtensions::TryGetPerkAndGradeFromSlot(half, 0, perk, grade);
  EXPECT_EQ(perk, 1);
  EXPECT_EQ(grade, 0);
  EquipmentExtensions::TryGetPerkAndGradeFromSlot(half, 1, perk, grade);
  EXPECT_EQ(perk, 2);
  // An open slot still has its perk, while -1 tells that no rune gives it a grade. Grade 0 is a
  // real grade and cannot serve for that.
  EXPECT_EQ(grade, -1);
  EXPECT_TRUE(EquipmentExtensions::HasRuneForSlot(open, 1, ItemID::Invalid));
  // The last argument leaves one rune out of the search, and 62 is the only loose triangle.
  EXPECT_FALSE(EquipmentExtensions::HasRuneForSlot(open, 1, ItemID(62))) << "the only free triangle is excluded";
  EXPECT_FALSE(EquipmentExtensions::HasRuneForSlot(open, 2, ItemID::Invalid));
  // No slot set: nothing fits.
  EXPECT_EQ(EquipmentExtensions::GetRuneSlotsCount(none), 0);
  EXPECT_FALSE(EquipmentExtensions::HasSlots(none));
  EXPECT_FALSE(EquipmentExtensions::CanRuneFitToItem(none, circle));
  EXPECT_FALSE(EquipmentExtensions::IsRuneFitToItem(none, &circle));
  EXPECT_EQ(EquipmentExtensions::GetFirstFitSlotIndex(none, circle), -1);
  // Without an index array the perk id is 0 while the slot uses roll 0.
  const Yal::EquipmentItemDescription& boots = *open.equipmentItemDescription;
  EXPECT_EQ(EquipmentExtensions::TryGetPerkIdFromSlot(boots, 1, nullptr), 0);
  ASSERT_NE(EquipmentExtensions::TryGetCurrentRuneSlot(boots, 1, nullptr), nullptr);
  EXPECT_EQ(EquipmentExtensions::TryGetCurrentRuneSlot(boots, 1, nullptr)->PerkId, 1);
  // The description has two slots, so index 2 is as much out of range as -1, and both give null.
  EXPECT_EQ(EquipmentExtensions::TryGetCurrentRuneSlot(boots, 2, nullptr), nullptr);
  EXPECT_EQ(EquipmentExtensions::TryGetCurrentRuneSlot(boots, -1, nullptr), nullptr);
}

TEST_F(SampleRules, IsBetterThenComparesPowerThenStars) {
  Put(Weapon(10, 201, 0));
  Put(Weapon(11, 201, 0));
  Put(Weapon(12, 204, 0));
  Put(Weapon(13, 201, 2));
  Commit();
  const auto& a = Get<WeaponItem>(10);
  const auto& b = Get<WeaponItem>(11);
  const auto& starred = Get<WeaponItem>(12);
  const auto& stronger = Get<WeaponItem>(13);
  // Equal power and equal stars make neither better. The comparison is strict, so asking both ways
  // never gives true twice.
  EXPECT_FALSE(EquipmentExtensions::IsBetterThen(a, b));
  EXPECT_FALSE(EquipmentExtensions::IsBetterThen(b, a));
  EXPECT_TRUE(EquipmentExtensions::IsBetterThen(starred, a));
  EXPECT_FALSE(EquipmentExtensions::IsBetterThen(a, starred));
  // Power is compared first: 36 with one star beats 30 with three.
  EXPECT_TRUE(EquipmentExtensions::IsBetterThen(stronger, starred));
  EXPECT_FALSE(EquipmentExtensions::IsBetterThen(starred, stronger));
  EXPECT_FLOAT_EQ(EquipmentExtensions::GetRpgParam(stronger, POWER_PARAM), 36.0f);
  EXPECT_EQ(EquipmentExtensions::GetStars(starred), 3);
}

TEST_F(SampleRules, ARuneInAPieceAddsToThePiecesAndTheHerosPower) {
  Put(Hero(1, 1, 0, {30}));
  Put(Gear(30, 301, 0, 1, {0, 1}, {60, std::nullopt}));
  // Grade 2 at level 3. The sample's rune power depends on the level, 10 + 3 = 13.
  Put(Rune(60, 401, 2, 3, 30));
  Commit();
  EXPECT_FLOAT_EQ(EquipmentExtensions::GetRpgParam(Get<DefaultEquipmentItemClient>(30), POWER_PARAM), 30.0f + 13.0f);
  // The piece enters the hero's total together with its rune: 147 + 43 = 190. The hero has no
  // weapon in his equipment, and no default weapon is added for him.
  EXPECT_FLOAT_EQ(HeroItemsExtensions::GetCurrentRpgParameterPlusEquipment(HeroAt(1), POWER_PARAM), 147.0f + 43.0f);
}

// Pieces of one description and level share their total only without runes:
// the runed twin of a loser still wins, over worn boots and into a slot the
// hero leaves empty (beside the worn weapon).
class RunedTwin : public SampleRules, public ::testing::WithParamInterface<bool> {};

// Runs the same search twice, once with boots to beat and once with the place empty. Pieces 31 and
// 33 equal piece 32 in description and level, so a total shared among them would hide the rune.
TEST_P(RunedTwin, ARuneInAFreePieceCountsInTheSearch) {
  const bool wornBoots = GetParam();
  std::vector<int32_t> worn = {10};
  if (wornBoots) worn.push_back(30);
  Put(Hero(1, 1, 0, worn));
  Put(Weapon(10, 201, 0, 1));
  // Worn boots at level 2: 30 + 2 x 3.
  if (wornBoots) Put(Gear(30, 301, 2, 1));
  // Level 0 (30) three times, the second with a grade-2 rune at level 3 (+13).
  Put(Gear(31, 301, 0, 0, {0, 1}, {std::nullopt, std::nullopt}));
  // Worth 30 + 13 = 43. Over the worn boots with 36 it is the only winner; in the empty place
  // piece 31 leads first and is then beaten.
  Put(Gear(32, 301, 0, 0, {0, 1}, {62, std::nullopt}));
  Put(Rune(62, 401, 2, 3, 32));
  Put(Gear(33, 301, 0, 0, {0, 1}, {std::nullopt, std::nullopt}));
  Commit();
  const BaseEquipmentItemClient* found = HeroItemsExtensions::TryFindBetter(HeroAt(1), 2);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->ItemId, ItemID(32));
  // A second search on the same thread answers the same.
  EXPECT_EQ(HeroItemsExtensions::TryFindBetter(HeroAt(1), 2), found);
  // The search must not disturb the hero's own total: 147 + 30 + 36 = 213 with the boots, 177
  // without.
  EXPECT_FLOAT_EQ(HeroItemsExtensions::GetCurrentRpgParameterPlusEquipment(HeroAt(1), POWER_PARAM),
                  147.0f + 30.0f + (wornBoots ? 36.0f : 0.0f));
}

INSTANTIATE_TEST_SUITE_P(Slots, RunedTwin, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "OverWornBoots" : "IntoAnEmptySlot"; });

// ------------------------------------------------- arena enemies in battle

// The mission's hero for each unit, as the battle contexts would give it.
class RecordingContexts final : public Client::CoreLoop::ILobbyBattleContexts {
 public:
  // Writes down what was asked, as "unit/skin mission", so the test can check the arguments and
  // the order of the calls. The hero is made with 0.5 as its last argument, yet HealthCoeff() has
  // to read 1.0 after the conversion.
  std::unique_ptr<Shared::Battle::Common::PlayerHero> GetHeroForMission(int16_t targetHeroId, int16_t targetSkinId,
                                                                       const std::string& missionId) override {
    Asked.push_back(std::to_string(targetHeroId) + "/" + std::to_string(targetSkinId) + " " + missionId);
    return std::make_unique<Shared::Battle::Common::PlayerHero>(targetHeroId, targetSkinId, int16_t(1), std::nullopt,
                                                                std::nullopt, nullptr, nullptr, 0.5f);
  }
  // Required by the interface; the conversion under test starts no battle.
  void StartAsyncBattle(Client::CoreLoop::CoreLoopStateMachine&, Client::CoreLoop::AsyncBattleStart) override {}
  std::vector<std::string> Asked;
};

// Holds description ids where a HeroItem would hold ids of inventory items, so a recorded enemy
// needs nothing from the player's inventory.
std::unique_ptr<Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero> Recorded(int16_t desc, int16_t grade, int16_t level,
                                                                       std::vector<int16_t> equipment,
                                                                       std::optional<int16_t> skin) {
  auto hero = std::make_unique<Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero>();
  hero->HeroDescId = desc;
  hero->HeroGrade = grade;
  hero->HeroLevel = level;
  hero->SkinId = skin;
  for (int16_t piece : equipment) {
    auto entry = std::make_unique<Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero::Equipment>();
    entry->DescId = piece;
    entry->LevelRpgParamInfoIndexes = {0, 0};
    hero->Equipments.push_back(std::move(entry));
  }
  return hero;
}

// Recorded enemies reach the battle as the player's own heroes would: the
// mission's hero for the unit and skin, the hero, weapon and special items,
// the parameter totals and full health; an unknown hero is left out.
TEST_F(SampleRules, RecordedArenaEnemiesGoIntoTheBattleWithTheirItems) {
  // Applies an empty batch: the player owns none of the items the enemies use.
  Commit();
  RecordingContexts contexts;
  std::vector<std::unique_ptr<Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero>> enemies;
  // The warden at grade 1 with the blade at level 0 and skin 601 (unit skin 1).
  enemies.push_back(Recorded(1, 1, 0, {201}, int16_t(601)));
  // No description has this id. The entry is logged and skipped, and the others keep their order.
  enemies.push_back(Recorded(999, 1, 0, {}, std::nullopt));
  // The warden in boots only: his description's default weapon.
  enemies.push_back(Recorded(1, 1, 0, {301}, std::nullopt));
  Testing::LogCapture log;
  const auto heroes = ArvMeta::AsyncPvpArenaBuildingExtensions::ConvertForBattleFormat(
      enemies, "arena.mission", [&contexts](int16_t heroId, int16_t skinId, const std::string& missionId) {
        return contexts.GetHeroForMission(heroId, skinId, missionId);
      });
  // Three enemies go in and two come out, so heroes[1] is the one in boots.
  ASSERT_EQ(heroes.size(), 2u);
  const int16_t unit = Db().Heroes.At(1)->HeroDescId;
  // Asked with the unit's id from the description and not with the item id 1. Skin 601 becomes
  // unit skin 1 and no skin becomes 0. There are two entries because the unknown hero is left out
  // before the callback is reached.
  EXPECT_EQ(contexts.Asked, (std::vector<std::string>{std::to_string(unit) + "/1 arena.mission",
                                                       std::to_string(unit) + "/0 arena.mission"}));
  EXPECT_TRUE(HasLine(log, "Data error: the enemy hero 999 is not in the item database"));
  const auto& armed = *heroes[0];
  ASSERT_NE(armed.PlayerItems, nullptr);
  EXPECT_EQ(armed.PlayerItems->Hero->ItemId, 1);
  EXPECT_EQ(armed.PlayerItems->WeaponFirst->ItemId, 201);
  EXPECT_EQ(armed.PlayerItems->Special->ItemId, 115);
  EXPECT_FLOAT_EQ(armed.HealthCoeff(), 1.0f);
  // Health 900 at level 0; attack 40 of the hero and 12 of the blade.
  std::map<int32_t, float> params;
  // Turned into a map so that the checks do not depend on the order of the list. at() throws when
  // a parameter is absent.
  for (const auto& p : armed.PlayerItems->RpgParams) params[int32_t(p->RpgParameter)] = p->Value;
  EXPECT_FLOAT_EQ(params.at(int32_t(Shared::Battle::Common::RpgParameter::MaxHealth)), 900.0f);
  EXPECT_FLOAT_EQ(params.at(int32_t(Shared::Battle::Common::RpgParameter::AttackDamage)), 52.0f);
  EXPECT_EQ(heroes[1]->PlayerItems->WeaponFirst->ItemId, Db().Heroes.At(1)->DefaultWeaponItemDescriptionId);
}

TEST_F(SampleRules, AFakeParameterScalesOnlyOverAttackDamage) {
  Yal::EquipmentItemDescription::FakeRpgParameter fake;
  fake.Value = 30;
  fake.BaseRpgParameter = 3;
  const Yal::EquipmentItemDescription& blade = **Db().Weapons.TryGet(201);
  // The six arguments stay the same in all three calls except for the base parameter. With base 3,
  // attack damage, the value 30 grows to 60; with base 2 or none it stays 30 and the 300 has no
  // effect.
  EXPECT_FLOAT_EQ(EquipmentExtensions::GetFakeRpgParameterValue(blade, fake, 0, nullptr, nullptr, 300), 60.0f);
  fake.BaseRpgParameter = 2;
  EXPECT_FLOAT_EQ(EquipmentExtensions::GetFakeRpgParameterValue(blade, fake, 0, nullptr, nullptr, 300), 30.0f);
  fake.BaseRpgParameter.reset();
  EXPECT_FLOAT_EQ(EquipmentExtensions::GetFakeRpgParameterValue(blade, fake, 0, nullptr, nullptr, 300), 30.0f);
}

TEST_F(SampleRules, NewEquipmentMarksAreStoredAndWatchingRaisesOneNotification) {
  UseAdds(true);
  Put(Gear(30, 301, 0));
  Put(Weapon(31, 204, 0));
  Commit();
  const auto& gear = Get<DefaultEquipmentItemClient>(30);
  EXPECT_TRUE(EquipmentExtensions::IsNew(gear));
  EXPECT_TRUE(EquipmentExtensions::IsNew(Get<WeaponItem>(31))) << "a weapon goes on as equipment";
  EXPECT_EQ(Platform::Prefs::Preferences().GetString(EquipmentExtensions::NEW_EQUIPMENT_KEY, ""),
            "{\"itemIds\":[30,31]}");
  // The piece is already marked, so this puts its id into the list a second time.
  EquipmentExtensions::SetAsNew(gear);
  int32_t notices = 0;
  Inv().ItemWasUpdated.Add([&](const Item*, const Item*) { ++notices; });
  EquipmentExtensions::MarkAsWatched(gear);
  EXPECT_FALSE(EquipmentExtensions::IsNew(gear)) << "every occurrence goes";
  // Two occurrences were removed, but the notification is raised once for the call.
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(Platform::Prefs::Preferences().GetString(EquipmentExtensions::NEW_EQUIPMENT_KEY, ""), "{\"itemIds\":[31]}");
  Platform::Prefs::Preferences().SetString(EquipmentExtensions::NEW_EQUIPMENT_KEY, "sentinel");
  // The id is no longer in the list, so the call neither notifies nor writes.
  EquipmentExtensions::MarkAsWatched(gear);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(Platform::Prefs::Preferences().GetString(EquipmentExtensions::NEW_EQUIPMENT_KEY, ""), "sentinel");
}

TEST_F(SampleRules, AStoredListIsPrunedToOwnedEquipmentAndAnUnreadableOneIsReset) {
  Put(Gear(30, 301, 0));
  Commit();
  // Holds a duplicate of the owned piece 30 and the id 77, which is not owned.
  Platform::Prefs::Preferences().SetString(EquipmentExtensions::NEW_EQUIPMENT_KEY, "{\"itemIds\":[30,77,30]}");
  // The list is kept in memory after it was read. Without this the text written directly into the
  // preferences would not be looked at.
  MetaRig::ForgetRuleCaches();
  EXPECT_TRUE(EquipmentExtensions::IsNew(Get<DefaultEquipmentItemClient>(30)));
  EquipmentExtensions::MarkAsWatched(Get<DefaultEquipmentItemClient>(30));
  // Id 77 went because no such equipment is owned, and both entries of 30 went with the mark.
  EXPECT_EQ(Platform::Prefs::Preferences().GetString(EquipmentExtensions::NEW_EQUIPMENT_KEY, ""), "{\"itemIds\":[]}");
  Testing::LogCapture log;
  Platform::Prefs::Preferences().SetString(EquipmentExtensions::NEW_EQUIPMENT_KEY, "{not json");
  MetaRig::ForgetRuleCaches();
  // An unreadable list counts as no marks, and reading it also logs the text and resets the
  // preference.
  EXPECT_FALSE(EquipmentExtensions::IsNew(Get<DefaultEquipmentItemClient>(30)));
  EXPECT_TRUE(HasLine(log, "jsonText=[{not json]"));
  EXPECT_EQ(Platform::Prefs::Preferences().GetString(EquipmentExtensions::NEW_EQUIPMENT_KEY, "x"), "");
}

TEST_F(SampleRules, AWeaponIsNewOnlyWhenNoOtherCopyOrHerosDefaultAndNotYetShown) {
  Put(Hero(1, 1, 0));
  Put(Weapon(10, 201, 0));
  Put(Weapon(11, 204, 0));
  Commit();
  EXPECT_FALSE(WeaponItemsExtensions::IsNeedToShowNewItem(Get<WeaponItem>(10))) << "the warden's default weapon";
  EXPECT_TRUE(WeaponItemsExtensions::IsNeedToShowNewItem(Get<WeaponItem>(11)));
  // With a second piece of description 204 in the batch, weapon 11 stops being worth announcing,
  // although nothing about it changed.
  Put(Weapon(12, 204, 0));
  Commit();
  EXPECT_FALSE(WeaponItemsExtensions::IsNeedToShowNewItem(Get<WeaponItem>(11))) << "another copy is owned";
  EXPECT_EQ(WeaponItemsExtensions::GetWeaponsCount(**Db().Weapons.TryGet(204)), 2);
  WeaponItemsExtensions::MarkAsShown(**Db().Weapons.TryGet(204));
  // The second call must not add the description again, as the stored list below shows.
  WeaponItemsExtensions::MarkAsShown(**Db().Weapons.TryGet(204));
  EXPECT_EQ(Platform::Prefs::Preferences().GetString(ArvMeta::PlayerInventory::SHOWN_ITEMS_KEY, ""),
            "{\"weapons\":[204]}");
  EXPECT_EQ(WeaponItemsExtensions::TryGetDefaultHeroItemDescription(**Db().Weapons.TryGet(201)),
            *Db().Heroes.TryGet(1));
}

TEST_F(SampleRules, TheLevelUpDurationIsTheNextLevelsTimeAndZeroAtTheTop) {
  Put(Weapon(10, 201, 0));
  Put(Weapon(11, 201, 9));
  Commit();
  const auto& low = Get<WeaponItem>(10);
  const auto& top = Get<WeaponItem>(11);
  // Level 0 answers with the time of the step to level 1. Level 9 is the top and has no next step.
  EXPECT_EQ(WeaponItemsExtensions::GetLevelUpDuration(low, *low.equipmentItemDescription).TotalSeconds(), 120.0);
  EXPECT_EQ(WeaponItemsExtensions::GetLevelUpDuration(top, *top.equipmentItemDescription).TotalSeconds(), 0.0);
}

// ---------------------------------------------------------------- runes

TEST_F(SampleRules, TheHighestGradeIsBoundByTheRaritiesAndGradeSixHasNoRarity) {
  Yal::RuneDescription eight;
  eight.Id = 700;
  // Eight grades would allow a highest index of 7, but the rarities end at grade 5, and the
  // smaller bound wins.
  for (int i = 0; i < 8; ++i) eight.grades.push_back(std::make_unique<Yal::RuneGradeDescription>());
  EXPECT_EQ(RunesExtensions::GetMaxGrade(eight), 5);
  const Yal::RuneDescription& circle = **Db().Runes.TryGet(401);
  EXPECT_EQ(RunesExtensions::GetMaxGrade(circle), 5);
  ASSERT_NE(RunesExtensions::GetRarityDescription(circle, 2), nullptr);
  // Grades count from 0 and rarity ids from 1, so grade 2 has rarity 3.
  EXPECT_EQ(RunesExtensions::GetRarityDescription(circle, 2)->Id, 3);
  Testing::LogCapture log;
  EXPECT_EQ(RunesExtensions::GetRarityDescription(circle, 6), nullptr);
  EXPECT_TRUE(HasLine(log, "RunesExtensions.GetRarityDescription(401) Grade#6 not found"));
  EXPECT_EQ(RunesExtensions::GetIcon(circle, 2), "Icons/Runes/circle_rune2");
  EXPECT_EQ(RunesExtensions::GetIcon(circle, 6), "");
  // Ten levels counted from 0, so the highest is 9 and level 10 below has no description.
  EXPECT_EQ(RunesExtensions::GetMaxLevel(circle, 0), 9);
  EXPECT_EQ(RunesExtensions::TryGetLevelsDescription(circle, 6), nullptr);
  EXPECT_EQ(RunesExtensions::TryGetLevelDescription(circle, 0, 10), nullptr);
}

TEST_F(SampleRules, TheMainParameterIsTheFirstOfTheOrderWithAValue) {
  const Yal::RuneDescription& circle = **Db().Runes.TryGet(401);
  // The last index selects the rolled parameter: 0 gives health (2) and 1 gives attack (3). The
  // parameter without a value is passed over.
  const std::vector<int32_t> health = {0, 0};
  const std::vector<int32_t> attack = {0, 1};
  EXPECT_EQ(RunesExtensions::GetMainRpgParameterDescriptionId(circle, 0, &health), 2);
  EXPECT_EQ(RunesExtensions::GetMainRpgParameterDescriptionId(circle, 0, &attack), 3);
}

// One question to GetLevelUpCount: a rune at Level receives Exp, which should buy Levels and leave
// Remaining.
struct LevelUpCase {
  const char* Name;
  int16_t Level;
  int32_t Exp;
  int32_t Levels;
  int32_t Remaining;
};

class RuneLevelUp : public SampleRules, public ::testing::WithParamInterface<LevelUpCase> {};

TEST_P(RuneLevelUp, ExperienceBuysWholeLevelsAndTheRestIsMeasuredIntoTheNext) {
  Put(Rune(60, 401, 0, GetParam().Level));
  Commit();
  // Both start at -1, a value no case expects, so a result that is not written shows up.
  int32_t levels = -1;
  int32_t remaining = -1;
  // The step to level i is paid with 20 i. From level 2, 140 pays 60 and 80 and leaves 0. At the
  // top the last step is not subtracted: from level 7, 340 pays 160 for level 8, and the 180 for
  // level 9 stays as the remainder. In the same way 1000 leaves 840. A rune already at level 9
  // gets 0 and 0.
  RunesExtensions::GetLevelUpCount(Get<RuneClientItem>(60), GetParam().Exp, levels, remaining);
  EXPECT_EQ(levels, GetParam().Levels);
  EXPECT_EQ(remaining, GetParam().Remaining);
}

// Level i costs 20 i; the top level is 9.
INSTANTIATE_TEST_SUITE_P(Cases, RuneLevelUp,
                         ::testing::Values(LevelUpCase{"TwoLevelsExactly", 2, 60 + 80, 2, 0},
                                           LevelUpCase{"TwoLevelsToTheTop", 7, 160 + 180, 2, 180},
                                           LevelUpCase{"PastTheTopTheRestStaysInTheTopLevel", 7, 1000, 2, 840},
                                           LevelUpCase{"NotEnoughForOne", 2, 59, 0, 59},
                                           LevelUpCase{"OneAndSomeOver", 2, 100, 1, 40},
                                           LevelUpCase{"AtTheTop", 9, 500, 0, 0}),
                         [](const ::testing::TestParamInfo<LevelUpCase>& p) { return std::string(p.param.Name); });

TEST_F(SampleRules, MergeChecksStopAtTheFirstFailureAndExplainOnlyWhenAsked) {
  // Index 0 for both slots rolls the circle in each, so both circles belong in this piece.
  Put(Gear(30, 301, 0, 0, {0, 0}, {60, 61}));
  Put(Rune(60, 401, 2, 9, 30));
  Put(Rune(61, 401, 2, 9, 30));
  Put(Rune(62, 401, 2, 9));
  Put(Rune(63, 402, 3, 9));
  Put(Rune(64, 401, 2, 3));
  Commit();
  const auto& insertedA = Get<RuneClientItem>(60);
  const auto& insertedB = Get<RuneClientItem>(61);
  const auto& free = Get<RuneClientItem>(62);
  const auto& other = Get<RuneClientItem>(63);
  const auto& low = Get<RuneClientItem>(64);
  // The pair agrees in perk, grade and highest level, so the fact that both are inserted is the
  // only reason to refuse.
  EXPECT_FALSE(RunesExtensions::CanMergeWith(insertedA, insertedB, true));
  EXPECT_EQ(Screens(), (std::vector<std::string>{"info <window/rune_cannot_use_inserted>"}));
  Screens().clear();
  EXPECT_TRUE(RunesExtensions::CanMergeWith(insertedA, free, true)) << "one inserted rune is allowed";
  EXPECT_TRUE(Screens().empty());
  EXPECT_FALSE(RunesExtensions::CanMergeWith(free, other, true));
  EXPECT_EQ(Screens(), (std::vector<std::string>{"info <window/rune_cant_merge_diff_shape>"}))
      << "another perk and another grade: only the perk is reported";
  Screens().clear();
  // The rune paired with itself agrees in perk and grade and is loose, which lets the check reach
  // the level.
  EXPECT_FALSE(RunesExtensions::CanMergeWith(low, low, true));
  EXPECT_EQ(Screens(), (std::vector<std::string>{"info <window/rune_cant_merge_need_max_level>"}));
  Screens().clear();
  EXPECT_FALSE(RunesExtensions::CanMergeWith(low, other, false));
  EXPECT_TRUE(Screens().empty());
  // At the highest level a rune improves by merging, so it needs a partner; below it, as in the
  // next line, it needs a loose rune to use up.
  EXPECT_TRUE(RunesExtensions::CanBeImproved(free)) << "another highest-level circle";
  EXPECT_TRUE(RunesExtensions::CanBeImproved(low)) << "below the top, a free rune exists";
  EXPECT_TRUE(RunesExtensions::HasFreeRunes(**Db().RunesPerks.TryGet(1)));
}

TEST_F(SampleRules, AnInsertedRuneBelowTheTopWithNoFreeRuneCannotBeImproved) {
  Put(Gear(30, 301, 0, 0, {0, 0}, {60, std::nullopt}));
  Put(Rune(60, 401, 2, 3, 30));
  Commit();
  // The only rune is the inserted one itself, so nothing loose is left to raise its level with.
  EXPECT_FALSE(RunesExtensions::CanBeImproved(Get<RuneClientItem>(60)));
  EXPECT_FALSE(RunesExtensions::HasFreeRunes(**Db().RunesPerks.TryGet(1)));
}

TEST_F(SampleRules, ARuneIsNewUntilMarkedOldAndEachChangedRecordNotifiesOnce) {
  UseAdds(true);
  Put(Rune(60, 401, 0, 0));
  Put(Rune(61, 402, 0, 0));
  Commit();
  const auto& rune = Get<RuneClientItem>(60);
  EXPECT_TRUE(RunesExtensions::IsNew(rune));
  EXPECT_TRUE(RunesExtensions::IsNeedToShowIndicator(rune));
  EXPECT_TRUE(RunesExtensions::IsNeedToShowIndicator());
  int32_t notices = 0;
  // Added after the first Commit, so the arrival of the two runes is not counted.
  Inv().ItemWasUpdated.Add([&](const Item*, const Item*) { ++notices; });
  RunesExtensions::MarkAsOld(rune);
  EXPECT_FALSE(RunesExtensions::IsNew(rune));
  EXPECT_FALSE(RunesExtensions::IsNeedToShowIndicator(rune));
  // The mark of a new rune and the indicator are kept in two records. The first call changes both,
  // the repeated one below changes neither.
  EXPECT_EQ(notices, 2) << "one per record that changed";
  RunesExtensions::MarkAsOld(rune);
  EXPECT_EQ(notices, 2);
  EXPECT_TRUE(RunesExtensions::IsNeedToShowIndicator()) << "rune 61 keeps the marker lit";
  // Clears the indicator for all runes at once but leaves the marks of new ones, so rune 61 is
  // still new.
  RunesExtensions::RemoveIndicator();
  EXPECT_FALSE(RunesExtensions::IsNeedToShowIndicator());
  EXPECT_TRUE(RunesExtensions::IsNew(Get<RuneClientItem>(61)));
}

// ------------------------------------------------------------------ perks

using RuneRecord = ArvMeta::RuneRecord;

// Owns the records while Groups holds plain pointers to them. The records are allocated one by
// one, so a growing vector does not move them. The perk is given apart from the description, which
// lets a test form a group for a perk that does not exist.
struct PerkGroups {
  std::vector<std::unique_ptr<RuneRecord>> Records;
  ArvMeta::RunesByPerk Groups;
  void Add(int16_t perk, int16_t desc, int16_t grade) {
    auto record = std::make_unique<RuneRecord>();
    record->RuneDescId = desc;
    record->Grade = grade;
    // A perk's first record creates its list, as At needs an existing key.
    if (!Groups.ContainsKey(perk)) Groups.Set(perk, {});
    // Must come before the move below, after which record is empty.
    Groups.At(perk).push_back(record.get());
    Records.push_back(std::move(record));
  }
};

TEST_F(SampleRules, ThePerksRuneAtItsActivateCountGivesItsLevel) {
  PerkGroups groups;
  // Added out of order. Sorted from the highest the grades are 3, 2, 1, and the perk activates
  // with two runes, so the second one sets the level: 2.
  groups.Add(1, 401, 3);
  groups.Add(1, 401, 1);
  groups.Add(1, 401, 2);
  // A limit of 0 means no limit; the next test gets both of its perks with it.
  const std::vector<ArvMeta::PerkData> perks = HeroItemsExtensions::GetActivatedPerks(groups.Groups, 0);
  ASSERT_EQ(perks.size(), 1u);
  EXPECT_EQ(perks[0].PerkId, 1);
  EXPECT_EQ(perks[0].Level, 2);
  EXPECT_EQ(perks[0].Priority, 20);
  EXPECT_NE(perks[0].AbilityId, 0);
}

TEST_F(SampleRules, ActivatedPerksGoHighestPriorityFirstAndMaxCountCutsTheRest) {
  PerkGroups groups;
  groups.Add(2, 402, 1);
  // Grades 4 and 1: the second highest is 1, so one strong rune does not raise the perk.
  groups.Add(2, 402, 4);
  groups.Add(7, 401, 5);  // no such perk
  groups.Add(7, 401, 5);
  groups.Add(1, 401, 0);
  groups.Add(1, 401, 0);
  const std::vector<ArvMeta::PerkData> perks = HeroItemsExtensions::GetActivatedPerks(groups.Groups, 0);
  ASSERT_EQ(perks.size(), 2u);
  EXPECT_EQ(perks[0].PerkId, 1) << "priority 20 before 10 although its group came last";
  EXPECT_EQ(perks[1].PerkId, 2);
  EXPECT_EQ(perks[1].Level, 1);
  // With room for one, the perk of priority 20 stays and the triangle's is cut.
  EXPECT_EQ(HeroItemsExtensions::GetEquippedAbilities(groups.Groups, 1).size(), 1u);
  EXPECT_EQ(HeroItemsExtensions::GetEquippedAbilities(groups.Groups, 1)[0].Level, 0);
  PerkGroups lonely;
  // One rune of high grade is still one too few to activate the perk.
  lonely.Add(1, 401, 5);
  EXPECT_TRUE(HeroItemsExtensions::GetEquippedAbilities(lonely.Groups, 2).empty());
}

TEST_F(SampleRules, AHerosActiveRunesFollowPriorityThenGradeThenId) {
  // Boots: circle grade 4, triangle grade 1; shirt: circle grade 2, triangle grade 3.
  Put(Hero(1, 1, 0, {30, 31}));
  Put(Gear(30, 301, 0, 1, {0, 1}, {60, 61}));
  Put(Gear(31, 304, 0, 1, {0, 1}, {62, 63}));
  Put(Rune(60, 401, 4, 0, 30));
  Put(Rune(61, 402, 1, 0, 30));
  Put(Rune(62, 401, 2, 0, 31));
  Put(Rune(63, 402, 3, 0, 31));
  Commit();
  const HeroItem& hero = HeroAt(1);
  std::vector<const RuneClientItem*> all;
  // Collects piece by piece in the order of the hero's equipment, and within a piece slot by slot.
  HeroItemsExtensions::GiveAllRunes(&hero, all);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0]->ItemId, ItemID(60));
  EXPECT_EQ(all[3]->ItemId, ItemID(63));
  EXPECT_EQ(HeroItemsExtensions::CountRunesWithPerkId(hero, 2), 2);
  ASSERT_NE(HeroItemsExtensions::TryGetActiveRuneItem(hero, 0), nullptr);
  // The circles have grades 4 and 2. The second one activates the perk, so the active rune is 62
  // and not the stronger 60.
  EXPECT_EQ(HeroItemsExtensions::TryGetActiveRuneItem(hero, 0)->ItemId, ItemID(62));
  ASSERT_NE(HeroItemsExtensions::TryGetActiveRuneItem(hero, 1), nullptr);
  // The triangles have grades 1 and 3, which makes the weaker rune 61 the active one.
  EXPECT_EQ(HeroItemsExtensions::TryGetActiveRuneItem(hero, 1)->ItemId, ItemID(61));
  EXPECT_EQ(HeroItemsExtensions::TryGetActiveRuneItem(hero, 2), nullptr);
  const auto abilities = HeroItemsExtensions::GetEquippedRuneAbilities(hero);
  ASSERT_EQ(abilities.size(), 2u);
  EXPECT_EQ(abilities[0].Level, 2);
  EXPECT_EQ(abilities[1].Level, 1);
  // The inventory's cache of the two active perks.
  ASSERT_NE(HeroItemsExtensions::TryGetCachedActiveRuneItem(hero, 0), nullptr);
  // The cache is filled by the Commit above and has to agree with the values computed on request.
  EXPECT_EQ(HeroItemsExtensions::TryGetCachedActiveRuneItem(hero, 0)->grade, 2);
  EXPECT_EQ(HeroItemsExtensions::TryGetCachedActiveRuneItem(hero, 1)->grade, 1);
  EXPECT_EQ(HeroItemsExtensions::TryGetCachedActiveRuneItem(hero, 2), nullptr);
  // Takes a perk id and answers its place among the active perks. The circle comes first by
  // priority, and perk 3 is not active.
  EXPECT_EQ(HeroItemsExtensions::IndexOfActivatedPerk(hero, 1), 0);
  EXPECT_EQ(HeroItemsExtensions::IndexOfActivatedPerk(hero, 2), 1);
  EXPECT_EQ(HeroItemsExtensions::IndexOfActivatedPerk(hero, 3), -1);
}

// ------------------------------------------------------------ derived state

TEST_F(SampleRules, PowerIsComputedSilentlyFirstThenAPopupOnEveryChangeOnlyForHeroOrRuneBatches) {
  Put(Hero(1, 1, 0, {10}));
  Put(Weapon(10, 201, 0, 1));
  Commit();
  EXPECT_TRUE(Screens().empty()) << "the first pass only fills the tables";
  EXPECT_FLOAT_EQ(*Inv().HeroItemIdToPower.TryGet(ItemID(1)), 177.0f);
  // A weapon-only batch recomputes nothing, even though the power changed:
  // the weapon's own level-up popup, no power popup.
  Put(Weapon(10, 201, 2, 1));
  Commit();
  EXPECT_EQ(Screens(), (std::vector<std::string>{"level-up 10"}));
  Screens().clear();
  // The cached value stays behind on purpose of the rule: the weapon now gives 36, but the hero's
  // total is not renewed until a hero or rune batch arrives.
  EXPECT_FLOAT_EQ(*Inv().HeroItemIdToPower.TryGet(ItemID(1)), 177.0f);
  // A currency-only batch neither.
  Put(std::make_unique<CurrencyItem>(ItemID(40), 13, 5, 1));
  Commit();
  EXPECT_TRUE(Screens().empty());
  // A rune, even loose, recomputes every hero.
  Put(Rune(60, 401, 0, 0));
  Commit();
  // The loose rune adds nothing itself. It triggers the pass that picks up the weapon's change:
  // 147 + 36 = 183.
  EXPECT_EQ(Screens(), (std::vector<std::string>{"power 177 183"}));
  // A drop shows the popup too, with the lower new value.
  Screens().clear();
  // At grade 0 the hero gives 100 x 1.00, and with the weapon's 36 that is 136.
  Put(Hero(1, 0, 0, {10}));
  Commit();
  EXPECT_EQ(Screens(), (std::vector<std::string>{"power 183 136"}));
  // The same power again: no popup.
  Screens().clear();
  Put(Hero(1, 0, 0, {10}));
  Commit();
  EXPECT_TRUE(Screens().empty());
  // Deleting a rune recomputes too.
  Delete(60);
  // In the same batch as the removal, which is what causes the recomputing. The new total is 100 +
  // 30 = 130.
  Put(Weapon(10, 201, 0, 1));
  Commit();
  EXPECT_EQ(Screens(), (std::vector<std::string>{"power 136 130"}));
}

TEST_F(SampleRules, PerkMessagesFollowTheActiveRunesAfterTheFirstPass) {
  Put(Hero(1, 1, 0, {30, 31}));
  Put(Gear(30, 301, 0, 1, {0, 1}, {60, 61}));
  Put(Gear(31, 304, 0, 1, {0, 1}, {62, std::nullopt}));
  Put(Rune(60, 401, 4, 0, 30));
  Put(Rune(61, 402, 1, 0, 30));
  Put(Rune(62, 401, 2, 0, 31));
  Put(Rune(63, 402, 3, 0));
  Commit();
  // Picks the "info" lines, since the same changes also cause power popups, and clears the record
  // so the next call sees new lines only.
  auto perkLines = [&] {
    std::vector<std::string> lines;
    for (const std::string& line : Screens()) {
      if (line.rfind("info ", 0) == 0) lines.push_back(line);
    }
    Screens().clear();
    return lines;
  };
  EXPECT_TRUE(perkLines().empty()) << "the first pass is silent";
  // The triangle rune goes into the shirt's second slot: the triangle perk activates.
  Put(Gear(31, 304, 0, 1, {0, 1}, {62, 63}));
  // The piece and the rune change in one batch, so the pass sees both sides of the insertion.
  // Runes 61 and 63 are then two triangles.
  Put(Rune(63, 402, 3, 0, 31));
  Commit();
  EXPECT_EQ(perkLines(), (std::vector<std::string>{"info <window/perk_activated>"}));
  // The circle of the boots comes out: the circle perk goes.
  Put(Gear(30, 301, 0, 1, {0, 1}, {std::nullopt, 61}));
  // Leaves 62 as the only inserted circle, one short of the two the perk needs.
  Put(Rune(60, 401, 4, 0));
  Commit();
  EXPECT_EQ(perkLines(), (std::vector<std::string>{"info <window/perk_deactivated>"}));
  ASSERT_NE(Inv().HeroItemIdToActiveRunePerks.TryGet(ItemID(1)), nullptr);
  // The triangle perk is the one that remains.
  EXPECT_EQ(Inv().HeroItemIdToActiveRunePerks.TryGet(ItemID(1))->size(), 1u);
}

TEST_F(SampleRules, TheCapacityCountsLooseEquipmentAndRunesOnly) {
  // Built apart from the fixture's batch, to fill the inventory to just under its limit.
  std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
  for (int32_t i = 0; i < 4998; ++i) {
    batch.push_back(ItemUpdateContainer::Update(Rune(1000 + i, 401, 0, 0)));
  }
  Inv().OnItemsUpdated(batch);
  Put(Gear(30, 301, 0));
  Put(Gear(31, 301, 0, 1));
  Put(Rune(32, 401, 0, 0, 31));
  // The worn piece 31, the rune inside it and the hero take no room. The loose piece 30 does, so
  // the count is 4998 + 1 = 4999 of 5000.
  Put(Hero(1, 1, 0, {31}));
  Commit();
  EXPECT_EQ(Inv().InventoryCurrentCount(), 4999);
  EXPECT_EQ(Inv().InventoryFreeSlotsCount(), 1);
  EXPECT_TRUE(Inv().CanAddItemToInventory(1, false));
  Put(Gear(33, 302, 0));
  Commit();
  EXPECT_EQ(Inv().InventoryCurrentCount(), 5000);
  EXPECT_FALSE(Inv().CanAddItemToInventory(1, false));
  EXPECT_TRUE(Screens().empty());
  // Asking for no room or a negative amount succeeds in a full inventory, and without a dialog.
  EXPECT_TRUE(Inv().CanAddItemToInventory(0, true));
  EXPECT_TRUE(Inv().CanAddItemToInventory(-3, true));
  // The server's items are taken in beyond the limit: this makes 5001, and the free count stops at
  // 0.
  Put(Gear(34, 302, 0));
  Commit();
  EXPECT_EQ(Inv().InventoryFreeSlotsCount(), 0) << "never below 0";
  // The alert is asked for here, which the earlier refusal left out, so the dialog appears once.
  EXPECT_FALSE(Inv().CanAddItemToInventory(1, true));
  ASSERT_EQ(Screens().size(), 1u);
  EXPECT_EQ(Screens()[0],
            "dialog 17 <color=#ff5763><window/equipment_is_full_title> | <window/equipment_is_full_text> | "
            "<button/to_inventory> | <button/close>");
  rig.Screens().LastDialog->OnConfirm();
  EXPECT_EQ(Screens().back(), "open 87");
}

TEST_F(SampleRules, AnUnreadableShownItemsRecordIsLoggedTwiceAndRewritten) {
  Put(Weapon(10, 204, 0));
  Commit();
  Platform::Prefs::Preferences().SetString(ArvMeta::PlayerInventory::SHOWN_ITEMS_KEY, "not json");
  Testing::LogCapture log;
  // An unreadable record counts as nothing shown yet, so the weapon is announced.
  EXPECT_TRUE(Inv().IsNeedToShowNewItem(**Db().Weapons.TryGet(204)));
  EXPECT_TRUE(HasLine(log, "GetShownItems() Exception:"));
  EXPECT_TRUE(HasLine(log, "Text: 'not json'"));
  // The call also repairs the preference to an empty list, which the next read can parse.
  EXPECT_EQ(Platform::Prefs::Preferences().GetString(ArvMeta::PlayerInventory::SHOWN_ITEMS_KEY, ""),
            "{\"weapons\":[]}");
}

// ------------------------------------------------------------ pooled views

TEST_F(SampleRules, AnEquipmentViewHasOneSubItemPerSlotAndReleasesThemWithItself) {
  Put(Gear(30, 301, 2, 0, {0, 1}, {std::nullopt, 61}));
  Put(Rune(61, 402, 3, 0, 30));
  Commit();
  using View = ArvMeta::ItemWithCountNanoPoolObject;
  using Ext = ArvMeta::ItemWithCountNanoPoolObjectExtensions;
  View* view = View::Retain();
  Ext::InitByEquipmentItem(*view, Get<DefaultEquipmentItemClient>(30));
  ASSERT_EQ(view->subItems.size(), 2u);
  // Sub-items are placed by slot number, so the open slot 0 keeps a null entry and the rune stays
  // at index 1.
  EXPECT_EQ(view->subItems[0], nullptr);
  ASSERT_NE(view->subItems[1], nullptr);
  EXPECT_EQ(Ext::TryGetRuneGradeFromEquipmentSlot(*view, 0), -1);
  EXPECT_EQ(Ext::TryGetRuneGradeFromEquipmentSlot(*view, 1), 3);
  // An index past the last slot answers like an open one.
  EXPECT_EQ(Ext::TryGetRuneGradeFromEquipmentSlot(*view, 2), -1);
  EXPECT_EQ(Ext::TryGetInsertedRune(*view, 2), nullptr);
  EXPECT_EQ(Ext::TryGetPerkIdFromEquipmentSlot(*view, 1), 2);
  EXPECT_EQ(view->level, 2);
  View* copy = View::Retain();
  Ext::CopyTo(*view, *copy);
  ASSERT_EQ(copy->subItems.size(), 2u);
  EXPECT_NE(copy->subItems[1], view->subItems[1]) << "an independent tree";
  // Taken while both views are in use, so the difference below is what releasing the copy gives
  // back.
  const size_t idle = View::Pool().IdleCount();
  View::Release(copy);
  EXPECT_EQ(View::Pool().IdleCount(), idle + 2) << "the copy and its one sub-item";
  // Releasing the copy did not touch the sub-item of the original.
  EXPECT_EQ(view->subItems[1]->grade, 3);
  View::Release(view);
  // Release puts the fields back to their resting values. Grade and level rest at -1, since 0 is a
  // real value for both.
  EXPECT_EQ(view->itemDescription, nullptr);
  EXPECT_EQ(view->count, 0);
  EXPECT_EQ(view->grade, -1);
  EXPECT_EQ(view->level, -1);
  EXPECT_EQ(view->levelRpgParametersIndices, nullptr);
  EXPECT_TRUE(view->subItems.empty());
}

TEST_F(SampleRules, AHeroViewIgnoresTheCountAndPutsTheSkinFirst) {
  Put(Hero(1, 1, 0, {10}, 20));
  Put(Weapon(10, 201, 0, 1));
  Put(Skin(20, 601, 1));
  Commit();
  using View = ArvMeta::ItemWithCountNanoPoolObject;
  View* view = View::Retain();
  // The 7 is passed as the count, which a hero view leaves at 0.
  ArvMeta::ItemWithCountNanoPoolObjectExtensions::InitByItem(*view, HeroAt(1), 7);
  EXPECT_EQ(view->count, 0);
  ASSERT_EQ(view->subItems.size(), 2u);
  // The skin leads and the equipment follows, so with a skin the first weapon is found at index 1.
  EXPECT_EQ(view->subItems[0]->itemDescription->Id, 601);
  EXPECT_EQ(view->subItems[1]->itemDescription->Id, 201);
  View::Release(view);
}

TEST_F(SampleRules, ADropEntryWithoutParametersIsGradeOneLevelZeroAndViewsCompareByDescription) {
  Yal::DropItem drop;
  drop.ItemDescId = 201;
  drop.Count = 3;
  using View = ArvMeta::ItemWithCountNanoPoolObject;
  using Ext = ArvMeta::ItemWithCountNanoPoolObjectExtensions;
  View* a = View::Retain();
  Ext::InitByDropItem(*a, drop);
  // These are the defaults for an entry without parameters. The view's own resting value of -1
  // must not remain.
  EXPECT_EQ(a->grade, 1);
  EXPECT_EQ(a->level, 0);
  EXPECT_EQ(a->count, 3);
  EXPECT_EQ(a->levelRpgParametersIndices, nullptr);
  View* b = View::Retain();
  Ext::InitByItemDescription(*b, *Db().Items.TryGet(201), 9);
  // The counts 3 and 9 differ, yet the views compare as equal.
  EXPECT_EQ(ArvMeta::ItemWithCountNanoPoolObjectComparer::Compare(*a, *b), 0);
  View* c = View::Retain();
  Ext::InitByItemDescription(*c, *Db().Items.TryGet(204), 1);
  EXPECT_LT(ArvMeta::ItemWithCountNanoPoolObjectComparer::Compare(*a, *c), 0);
  // The call form takes pointers and answers whether the first comes before the second, as an
  // ordered container or a sort needs it.
  EXPECT_TRUE(ArvMeta::ItemWithCountNanoPoolObjectComparer()(a, c));
  View::Release(a);
  View::Release(b);
  View::Release(c);
}

// ------------------------------------------------------------ story merge

std::unique_ptr<Shared::ArvMeta::StoryMissions::StoryMission> Mission(const char* uid, uint8_t stars) {
  auto mission = std::make_unique<Shared::ArvMeta::StoryMissions::StoryMission>();
  mission->MissionUid = uid;
  mission->Stars = stars;
  return mission;
}

std::unique_ptr<Shared::ArvMeta::StoryMissions::StoryAct> Act(const char* uid) {
  auto act = std::make_unique<Shared::ArvMeta::StoryMissions::StoryAct>();
  act->ActUid = uid;
  return act;
}

// Works on bare records, so it needs neither the rig nor the sample content.
TEST(StoryMerge, OldEntriesStayInOrderNewOnesReplaceInPlaceOrAppend) {
  StoryMissionsBuildingItem old;
  old.Acts.push_back(Act("a1"));
  old.Acts.push_back(Act("a2"));
  old.Missions.push_back(Mission("m1", 1));
  old.Missions.push_back(Mission("m2", 2));
  old.Missions.push_back(Mission("m3", 3));
  StoryMissionsBuildingItem fresh;
  fresh.Acts.push_back(Act("a3"));
  fresh.Acts.push_back(Act("a1"));
  fresh.Missions.push_back(Mission("m4", 1));
  fresh.Missions.push_back(Mission("m2", 3));
  // The first argument receives the result and the second is only read. The fresh record therefore
  // ends with the old entries as well.
  ArvMeta::StoryMissionsBuildingExtensions::Merge(fresh, old);
  std::vector<std::string> acts;
  for (const auto& act : fresh.Acts) acts.push_back(act->ActUid);
  // Act a1 is in both records and keeps its old first place, a2 is only in the old one, and a3 is
  // new and goes to the end.
  EXPECT_EQ(acts, (std::vector<std::string>{"a1", "a2", "a3"}));
  std::vector<std::string> missions;
  for (const auto& m : fresh.Missions) missions.push_back(m->MissionUid + ":" + std::to_string(m->Stars));
  // Mission m2 keeps its place but takes the new stars, 3 instead of 2.
  EXPECT_EQ(missions, (std::vector<std::string>{"m1:1", "m2:3", "m3:3", "m4:1"}));
  // The previous record is copied from, not changed.
  EXPECT_EQ(old.Missions[1]->Stars, 2);
  EXPECT_EQ(old.Missions.size(), 3u);
  EXPECT_EQ(ArvMeta::StoryMissionsBuildingExtensions::GetStarsForMission(fresh, "m2"), 3);
  EXPECT_EQ(ArvMeta::StoryMissionsBuildingExtensions::GetStarsForMission(fresh, "none"), 0);
  // Uids are compared ordinally.
  StoryMissionsBuildingItem upper;
  upper.Missions.push_back(Mission("M1", 5));
  ArvMeta::StoryMissionsBuildingExtensions::Merge(upper, fresh);
  // "M1" differs from "m1", so it is appended to the four missions already there.
  EXPECT_EQ(upper.Missions.size(), 5u);
}

TEST_F(SampleRules, TheInventoryMergesANewStoryRecordWithTheOneItHolds) {
  auto first = std::make_unique<StoryMissionsBuildingItem>();
  first->ItemId = ItemID(70);
  first->DescId = 14;
  first->SetGrade(1);
  first->Missions.push_back(Mission("m1", 2));
  Put(std::move(first));
  Commit();
  auto second = std::make_unique<StoryMissionsBuildingItem>();
  second->ItemId = ItemID(70);
  second->DescId = 14;
  second->SetGrade(1);
  // The second record brings only m2, under the same item id as the first.
  second->Missions.push_back(Mission("m2", 1));
  Put(std::move(second));
  Commit();
  ASSERT_NE(Inv().StoryMissions, nullptr);
  // A plain replacement would leave one mission. The held m1 is merged in and comes first.
  ASSERT_EQ(Inv().StoryMissions->Missions.size(), 2u);
  EXPECT_EQ(Inv().StoryMissions->Missions[0]->MissionUid, "m1");
}

}  // namespace
