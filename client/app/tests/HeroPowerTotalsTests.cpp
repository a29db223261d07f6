// The heroes' kept parameter sums behind the inventory's power cache, over
// the hand-made tables of testing/app/HeroTables.h: every total they give
// is, to the bit, the providers' total over the same items, and a batch
// that changes an item a hero reads (in the batch that refreshes or in an
// earlier one) moves that hero's power, while the other heroes keep theirs.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/HeroPowerTotals.h"
#include "client/app/inventory/HeroRpgParametersProvider.h"
#include "client/app/inventory/PlayerInventory.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/RuneModels.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"

namespace {

using namespace ArvMeta;
using namespace ArvMeta::Inventory;
using Testing::App::HeroTables;
using Batch = std::vector<std::unique_ptr<ItemUpdateContainer>>;

// Every parameter of the tables, the linked, capped and order-sensitive
// ones among them, and one no table has.
const std::vector<int16_t> PARAMETERS = {1, 2, 3, 4, 5, 7, 9, 10, 12, 99};

struct RuneRecipe {
  int32_t id;
  int16_t grade;
  int16_t level;
  std::vector<int32_t> rows;
};

struct PieceRecipe {
  int32_t id;
  int16_t desc;
  int16_t level;
  std::vector<int32_t> rows;
  // Slot by slot: a rune id, or nothing for an empty slot.
  std::vector<std::optional<int32_t>> slots;
};

std::unique_ptr<ItemUpdateContainer> Hero(int32_t id, int16_t grade, int16_t level, std::vector<int32_t> worn,
                                          std::optional<int32_t> skin = std::nullopt) {
  std::vector<ItemID> equipments;
  for (int32_t w : worn) equipments.emplace_back(w);
  std::optional<ItemID> skinId;
  if (skin) skinId = ItemID(*skin);
  return ItemUpdateContainer::Update(std::make_unique<HeroItem>(ItemID(id), HeroTables::HERO, int16_t(0), level, grade,
                                                                equipments, std::nullopt, 0, skinId));
}

std::unique_ptr<ItemUpdateContainer> Piece(const PieceRecipe& recipe, int32_t owner) {
  std::unique_ptr<BaseEquipmentItemClient> piece;
  if (recipe.desc == HeroTables::WEAPON) {
    piece = std::make_unique<WeaponItem>(ItemID(recipe.id), recipe.desc, recipe.level, int16_t(1), ItemID(owner),
                                         std::nullopt, 0);
  } else {
    piece = std::make_unique<DefaultEquipmentItemClient>(ItemID(recipe.id), recipe.desc, recipe.level, int16_t(1),
                                                         ItemID(owner), std::nullopt, 0);
  }
  piece->LevelRpgParamInfoIndexes = recipe.rows;
  for (const auto& slot : recipe.slots) {
    piece->InsertedRunes.push_back(slot ? std::optional<ItemID>(ItemID(*slot)) : std::nullopt);
  }
  return ItemUpdateContainer::Update(std::move(piece));
}

std::unique_ptr<ItemUpdateContainer> Rune(const RuneRecipe& recipe, int32_t piece) {
  return ItemUpdateContainer::Update(std::make_unique<RuneClientItem>(ItemID(recipe.id), HeroTables::RUNE, recipe.level,
                                                                      recipe.grade, 0, recipe.rows, ItemID(piece)));
}

std::unique_ptr<ItemUpdateContainer> Skin(int32_t id) {
  return ItemUpdateContainer::Update(std::make_unique<HeroSkinClientItem>(ItemID(id), HeroTables::SKIN, ItemID(1)));
}

class HeroPowerTotalsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.UseDatabase(HeroTables::Container())); }
  PlayerInventory& Inv() { return rig.Inventory(); }
  void Apply(Batch batch) { Inv().OnItemsUpdated(batch); }
  const HeroItem& HeroOf(int32_t id) { return **Inv().Heroes.TryGet(ItemID(id)); }
  float Cached(int32_t id) { return *Inv().HeroItemIdToPower.TryGet(ItemID(id)); }

  Testing::App::MetaRig rig;
};

struct Layout {
  std::string name;
  int16_t grade;
  int16_t level;
  bool skin;
  std::vector<PieceRecipe> pieces;
  std::vector<RuneRecipe> runes;
};

TEST_F(HeroPowerTotalsTest, EveryTotalIsTheProvidersToTheBit) {
  const std::vector<Layout> layouts = {
      {"BareHero", 0, 0, false, {}, {}},
      {"HeroAtTopGradeAndLevelWithSkin", 3, 2, true, {}, {}},
      {"WeaponWithBothRows", 2, 1, false, {{10, HeroTables::WEAPON, 3, {1, 1, 0}, {}}}, {}},
      {"SixPiecesWithRunesAndEmptySlots",
       2,
       1,
       true,
       {{10, HeroTables::WEAPON, 3, {0, 1, 0}, {20, std::nullopt}},
        {11, 302, 0, {}, {21}},
        {12, 303, 9, {1}, {std::nullopt, 22}},
        {13, 304, 1, {5, 1}, {}},
        {14, 305, 2, {0, 0, 0}, {23, 24}},
        {15, 306, 4, {-1, 1}, {}}},
       {{20, 0, 2, {0}}, {21, 1, 0, {}}, {22, 0, 1, {1, 0}}, {23, 5, 1, {}}, {24, 0, 0, {1}}}},
      {"MissingPieceAndMissingRune", 1, 2, false, {{10, HeroTables::WEAPON, 1, {}, {20, 77}}}, {{20, 1, 0, {}}}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    Inv().Clear();
    Batch batch;
    std::vector<int32_t> worn;
    for (const PieceRecipe& piece : layout.pieces) {
      worn.push_back(piece.id);
      batch.push_back(Piece(piece, 1));
    }
    // A piece the hero wears but the inventory lacks.
    if (layout.name == "MissingPieceAndMissingRune") worn.insert(worn.begin(), 66);
    for (const RuneRecipe& rune : layout.runes) batch.push_back(Rune(rune, 0));
    if (layout.skin) batch.push_back(Skin(90));
    batch.push_back(Hero(1, layout.grade, layout.level, worn, layout.skin ? std::optional<int32_t>(90) : std::nullopt));
    Apply(std::move(batch));
    HeroPowerTotals totals;
    for (const int16_t p : PARAMETERS) {
      const float flat = totals.Total(HeroOf(1), Inv(), p, 10);
      const float provider = HeroItemsExtensions::GetCurrentRpgParameterPlusEquipment(HeroOf(1), p);
      EXPECT_EQ(std::bit_cast<uint32_t>(flat), std::bit_cast<uint32_t>(provider)) << "parameter " << p;
    }
    EXPECT_EQ(std::bit_cast<uint32_t>(Cached(1)),
              std::bit_cast<uint32_t>(HeroItemsExtensions::GetCurrentRpgParameterPlusEquipment(HeroOf(1), 1)))
        << "the power cache";
    // Less depth for the links.
    for (int32_t depth : {0, 1, 2}) {
      HeroRpgParametersProviderHolder provider;
      provider->InitWithHeroItem(HeroOf(1));
      EXPECT_EQ(totals.Total(HeroOf(1), Inv(), 7, depth),
                IHeroRpgParametersProviderExtensions::GetRpgParameter(*provider, 7, depth))
          << "depth " << depth;
    }
  }
}

TEST_F(HeroPowerTotalsTest, AHeroTakesItsSumsAnewOnlyWhenAnItemItReadsChanged) {
  // Hero 1: 125 (grade 2, level 1) + weapon level 2 (36) + rune level 1
  // (11) + bonus 62.5 = 234.5. Hero 2: the bare 125 + 62.5 = 187.5.
  Batch first;
  first.push_back(Piece({10, HeroTables::WEAPON, 2, {}, {std::nullopt, 20}}, 1));
  first.push_back(Rune({20, 0, 1, {0}}, 10));
  first.push_back(Hero(1, 2, 1, {10}));
  first.push_back(Hero(2, 2, 1, {}));
  Apply(std::move(first));
  EXPECT_EQ(Cached(1), 234.5f);
  EXPECT_EQ(Cached(2), 187.5f);

  // The rune alone at level 2 (12): hero 1 moves, hero 2 keeps its power.
  Batch rune;
  rune.push_back(Rune({20, 0, 2, {0}}, 10));
  Apply(std::move(rune));
  EXPECT_EQ(Cached(1), 235.5f);
  EXPECT_EQ(Cached(2), 187.5f);

  // The weapon alone at level 4 (42): a batch of equipment refreshes no
  // power, but the next batch that does takes hero 1's sums anew.
  Batch weapon;
  weapon.push_back(Piece({10, HeroTables::WEAPON, 4, {}, {std::nullopt, 20}}, 1));
  Apply(std::move(weapon));
  EXPECT_EQ(Cached(1), 235.5f);
  Batch loose;
  loose.push_back(Rune({30, 0, 1, {0}}, 0));
  Apply(std::move(loose));
  EXPECT_EQ(Cached(1), 241.5f);

  // A power set from elsewhere is put right by the next refresh.
  Inv().HeroItemIdToPower.Set(ItemID(2), 1.0f);
  Batch again;
  again.push_back(Rune({30, 0, 2, {0}}, 0));
  Apply(std::move(again));
  EXPECT_EQ(Cached(2), 187.5f);

  // The rune moves to a piece of hero 2: both heroes move.
  Batch move;
  move.push_back(Piece({10, HeroTables::WEAPON, 4, {}, {}}, 1));
  move.push_back(Piece({11, 302, 0, {}, {20}}, 2));
  move.push_back(Rune({20, 0, 2, {0}}, 11));
  move.push_back(Hero(2, 2, 1, {11}));
  Apply(std::move(move));
  // Hero 1: 125 + 42 + 62.5; hero 2: 125 + gear level 0 (30) + rune 12 + 62.5.
  EXPECT_EQ(Cached(1), 229.5f);
  EXPECT_EQ(Cached(2), 229.5f);

  // The gear goes: hero 2 still names it, but it adds nothing.
  Batch gone;
  gone.push_back(ItemUpdateContainer::Delete(ItemID(11)));
  gone.push_back(ItemUpdateContainer::Delete(ItemID(20)));
  Apply(std::move(gone));
  EXPECT_EQ(Cached(2), 187.5f);

  // A piece hero 1 looked for before it existed counts once it arrives.
  Batch wear;
  wear.push_back(Hero(1, 2, 1, {10, 12}));
  Apply(std::move(wear));
  EXPECT_EQ(Cached(1), 229.5f);
  Batch arrive;
  arrive.push_back(Piece({12, 303, 0, {}, {}}, 1));
  arrive.push_back(Rune({31, 0, 1, {0}}, 0));
  Apply(std::move(arrive));
  EXPECT_EQ(Cached(1), 259.5f);
}

TEST_F(HeroPowerTotalsTest, KeptSumsAreFreshUntilAnItemTheyReadChanges) {
  Batch first;
  first.push_back(Piece({10, HeroTables::WEAPON, 2, {}, {20}}, 1));
  first.push_back(Rune({20, 0, 1, {0}}, 10));
  first.push_back(Skin(90));
  first.push_back(Hero(1, 2, 1, {10}, 90));
  Apply(std::move(first));
  HeroPowerTotals totals;
  EXPECT_FALSE(totals.IsFresh(ItemID(1))) << "nothing taken yet";
  const float power = totals.Power(HeroOf(1), Inv());
  EXPECT_TRUE(totals.IsFresh(ItemID(1)));
  for (int32_t read : {1, 10, 20, 90}) {
    totals.Power(HeroOf(1), Inv());
    totals.ItemChanged(ItemID(55));
    EXPECT_TRUE(totals.IsFresh(ItemID(1))) << "an item the hero does not read";
    totals.ItemChanged(ItemID(read));
    EXPECT_FALSE(totals.IsFresh(ItemID(1))) << "item " << read;
    EXPECT_EQ(totals.Power(HeroOf(1), Inv()), power);
  }
  totals.Clear();
  EXPECT_FALSE(totals.IsFresh(ItemID(1)));
}

}  // namespace
