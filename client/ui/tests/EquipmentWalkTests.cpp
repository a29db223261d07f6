#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/InventoryPanels.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/EquipmentCompareWindow.h"
#include "client/ui/heroes/EquipmentDeconstructPopup.h"
#include "client/ui/heroes/EquipmentWindow.h"
#include "client/ui/framework/Tooltips.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/ui/heroes/ItemAnnouncements.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/ui/heroes/RuneScreens.h"
#include "client/ui/heroes/RuneWidgets.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "meta/database/Drops.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/RuneDescriptions.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/RuneModels.h"
#include "core/tests/AllocationProbe.h"
#include "testing/LogCapture.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/ui/UiRig.h"

using namespace MetaWalkNames;
using ArvMeta::Inventory::RuneClientItem;

namespace {

// Our sample items on the hero tables: hero 1 and weapon 201 are of class
// 1, gear 302 of class 1 too but Epic (rarity 4, 4 stars). Deconstructing
// weapon 201 gives 10 soft at every level step and 1 more hard at every
// grade step (1, then 2); its level step 1 also gives item 77, hidden in
// previews. EwtGear 302 gives 5 soft at level step 0. EwtWeapon 201 has two rune
// slots of perk 5. Rune 401 (perk 5): levels 0 to 3 cost 0, 10, 20, 30
// experience and give 5, 10, 15, 20 when fed; its grade 0 merges with 3
// to 1.
constexpr int16_t EWT_HIDDEN = 77;
constexpr int16_t EWT_PERK = 5;
constexpr int16_t EWT_SLOTS = 90;
constexpr int16_t EWT_LEVELS = 70;
constexpr int16_t EWT_ODD_GEAR = 309;

std::unique_ptr<Yal::DropItems> EwtDrop(int16_t id, int32_t count) {
  auto d = std::make_unique<Yal::DropItems>();
  d->Items.push_back(std::make_unique<Yal::DropItem>(id, count));
  return d;
}

std::unique_ptr<Yal::ItemsDataContainer> EwtContent() {
  auto c = HeroTables::Container();
  for (auto& item : c->Items) {
    if (auto* hero = dynamic_cast<Yal::HeroItemDescription*>(item.get())) hero->HeroClassDescIds = {1};
    auto* e = dynamic_cast<Yal::EquipmentItemDescription*>(item.get());
    if (e == nullptr) continue;
    e->HeroClassDescId = 1;
    e->MainRpgParameterDescriptionId = 1;
    e->EquipmentRarityDescId = 1;
    if (e->Id == HeroTables::WEAPON) {
      for (auto& level : e->mLevels) level->DeconstructDropItems = EwtDrop(HeroTables::SOFT, 10);
      e->mLevels[1]->DeconstructDropItems->Items.push_back(std::make_unique<Yal::DropItem>(EWT_HIDDEN, 7));
      e->mGrades[0]->DeconstructDropItems = EwtDrop(HeroTables::HARD, 1);
      e->mGrades[1]->DeconstructDropItems = EwtDrop(HeroTables::HARD, 2);
      e->RuneSlots = EWT_SLOTS;
      if (auto* weapon = dynamic_cast<Yal::WeaponItemDescription*>(e)) weapon->WeaponPreviewAsset = "weapons/preview_201";
    }
    if (e->Id == HeroTables::FIRST_GEAR) {
      e->EquipmentRarityDescId = 4;
      e->mLevels[0]->DeconstructDropItems = EwtDrop(HeroTables::SOFT, 5);
    }
  }
  // EwtGear of a type no hero slot has.
  auto odd = std::make_unique<Yal::EquipmentItemDescription>();
  odd->Id = EWT_ODD_GEAR;
  odd->EquipmentTypeDescId = 9;
  odd->HeroClassDescId = 1;
  odd->LevelsRpgParamTableDescId = HeroTables::EQUIPMENT_SET;
  for (int32_t i = 0; i < 2; ++i) odd->mLevels.push_back(std::make_unique<Yal::EquipmentItemLevel>());
  odd->mGrades.push_back(std::make_unique<Yal::EquipmentItemLevel>());
  c->Items.push_back(std::move(odd));
  auto hidden = std::make_unique<Yal::CurrencyItemDescription>();
  hidden->Id = EWT_HIDDEN;
  Yal::ItemBaseDescriptionAccess::SetHidden(*hidden, false, true);
  c->Items.push_back(std::move(hidden));
  for (int16_t t = 1; t <= 6; ++t) {
    auto type = std::make_unique<Yal::EquipmentTypeDescription>();
    type->Id = t;
    type->Order = static_cast<float>(7 - t);
    c->EquipmentTypeDescriptions.push_back(std::move(type));
  }
  for (uint8_t r = 1; r <= 6; ++r) {
    auto rarity = std::make_unique<Yal::EquipmentRarityDescription>();
    rarity->Id = r;
    rarity->StarsCount = r;
    rarity->Name = "rarity_" + std::to_string(r);
    rarity->Color = 0x11223300u + r;
    c->EquipmentRarities.push_back(std::move(rarity));
  }
  for (auto& item : c->Items) {
    auto* rune = dynamic_cast<Yal::RuneDescription*>(item.get());
    if (rune == nullptr) continue;
    rune->perkId = EWT_PERK;
    for (auto& grade : rune->grades) {
      grade->Levels = EWT_LEVELS;
      grade->SuccessFuseWeight = 3;
      grade->FailFuseWeight = 1;
      // Taking a rune out costs 1500 soft.
      grade->ExtractPrice = std::make_unique<Yal::Price>();
      grade->ExtractPrice->Add(HeroTables::SOFT, 1500);
    }
  }
  auto levels = std::make_unique<Yal::RuneLevelsDescription>();
  levels->Id = EWT_LEVELS;
  const int32_t prices[] = {0, 10, 20, 30};
  const int32_t feeding[] = {5, 10, 15, 20};
  for (int32_t i = 0; i < 4; ++i) {
    auto level = std::make_unique<Yal::RuneLevelsDescription::RuneLevelDescription>();
    level->LevelUpExperiencePrice = prices[i];
    level->FeedingExperienceCount = feeding[i];
    levels->Levels.push_back(std::move(level));
  }
  c->RuneLevelDescriptions.push_back(std::move(levels));
  auto perk = std::make_unique<Yal::RunePerkDescription>();
  perk->Id = EWT_PERK;
  perk->Name = "perk_5";
  perk->ActivateCount = 2;
  for (int32_t i = 0; i < 2; ++i) perk->Grades.push_back(std::make_unique<Yal::RunePerkDescription::RunePerkGrade>());
  c->RunePerkDescriptions.push_back(std::move(perk));
  auto slots = std::make_unique<Yal::RuneSlotsSetDescription>();
  slots->Id = EWT_SLOTS;
  for (int32_t i = 0; i < 2; ++i) {
    auto slot = std::make_unique<Yal::RuneSlotsSetDescription::RuneSlot>();
    slot->Rolls.push_back(std::make_unique<Yal::RuneSlotsSetDescription::RuneSlot::RuneSlotRollVariant>(EWT_PERK, 1));
    slots->Slots.push_back(std::move(slot));
  }
  c->RuneSlotsSetDescriptions.push_back(std::move(slots));
  return c;
}

std::unique_ptr<Shared::ArvMeta::Items::HeroItem> EwtHero(std::vector<ItemID> equipment) {
  return std::make_unique<Shared::ArvMeta::Items::HeroItem>(ItemID(500), HeroTables::HERO, HeroTables::HERO, int16_t(1),
                                                            int16_t(1), std::move(equipment), std::nullopt, 0, std::nullopt);
}

std::unique_ptr<Shared::ArvMeta::Items::WeaponItem> EwtWeapon(int32_t id, int16_t level, int16_t grade, ItemID wearer,
                                                           std::vector<std::optional<ItemID>> runes = {std::nullopt,
                                                                                                       std::nullopt}) {
  auto w = std::make_unique<Shared::ArvMeta::Items::WeaponItem>(ItemID(id), HeroTables::WEAPON, level, grade, wearer,
                                                                std::nullopt, 0);
  w->RuneSlotsIndexes = {0, 0};
  w->InsertedRunes = std::move(runes);
  return w;
}

std::unique_ptr<Shared::ArvMeta::Items::DefaultEquipmentItemClient> EwtGear(int32_t id) {
  return std::make_unique<Shared::ArvMeta::Items::DefaultEquipmentItemClient>(ItemID(id), HeroTables::FIRST_GEAR, int16_t(0),
                                                                             int16_t(0), ItemID::Invalid, std::nullopt, 0);
}

std::unique_ptr<Meta::Common::Yal::Rune::RuneClientItem> EwtRune(int32_t id, int16_t level, int16_t grade, int32_t exp = 0,
                                                              std::optional<ItemID> in = std::nullopt) {
  return std::make_unique<Meta::Common::Yal::Rune::RuneClientItem>(ItemID(id), HeroTables::RUNE, level, grade, exp,
                                                                    std::vector<int32_t>{}, in);
}

size_t EwtSent(const MetaServerDouble& server, const std::string& declaration) {
  return server.RequestCount(declaration);
}

std::vector<uint8_t> EwtLastSent(const MetaServerDouble& server, const std::string& declaration) {
  std::vector<uint8_t> last;
  for (const auto& [name, bytes] : server.Requests()) {
    if (name == declaration) last = bytes;
  }
  return last;
}

std::string EwtPathOf(const UIElement& e, const ArvBaseWindow& window) {
  std::string path = e.name();
  for (const UIElement* p = e.parent(); p != nullptr && p != &const_cast<ArvBaseWindow&>(window).root(); p = p->parent()) {
    path = p->name() + "/" + path;
  }
  return const_cast<ArvBaseWindow&>(window).root().name() + "/" + path;
}

class EquipmentWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(meta.UseDatabase(EwtContent()));
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(meta.ConnectTo(server));
    UiRig::Options o;
    o.terms = {{"button/equip_item", "Equip"}, {"button/exchange_weapon", "Exchange"}, {"button/rune_insert", "Insert"},
               {"button/rune_merge", "Merge"}, {"button/continue", "Continue"}, {"button/buy", "Buy"},
               {"button/rune_extract", "Extract"}};
    ui = std::make_unique<UiRig>(o);
    InventoryPanels::Install();
  }
  void TearDown() override {
    InventoryPanels::Uninstall();
    ui.reset();
    MetaProtocol::Shutdown();
  }
  void Push(Entries entries) {
    ASSERT_TRUE(server.PushItems(0, std::move(entries), 1));
  }
  // Pumps the meta connection and the UI until `done`.
  bool Until(const std::function<bool()>& done) {
    return meta.PumpUntil([&] {
      ui->Frame();
      return done();
    });
  }
  bool SpinnerGone() {
    return Until([&] { return !ui->Manager().IsOpened(WindowList::WaitingSpinnerWindow); });
  }
  template <class W>
  W* Window(int32_t id) {
    return ui->Manager().SearchWindow<W>(id);
  }
  bool TapCellOf(EquipmentWindow& w, int32_t itemId) {
    for (EquipmentScrollItem* cell : w.Cells()) {
      if (cell->ItemID() == ItemID(itemId)) return ui->Tap(EwtPathOf(cell->RectTransform(), w));
    }
    return false;
  }
  bool TapRune(RuneGridWidget& widget, ArvBaseWindow& w, int32_t runeId) {
    for (RunesWindowScrollItem* cell : widget.Cells()) {
      if (cell->RuneID() == ItemID(runeId)) return ui->Tap(EwtPathOf(cell->RectTransform(), w));
    }
    return false;
  }
  float Power() {
    float p = 0;
    meta.Inventory().HeroItemIdToPower.TryGetValue(ItemID(500), p);
    return p;
  }

  MetaRig meta;
  MetaServerDouble server;
  std::unique_ptr<UiRig> ui;
};

std::vector<int32_t> EwtIds(const std::vector<const ArvMeta::Inventory::BaseEquipmentItemClient*>& list) {
  std::vector<int32_t> ids;
  for (const auto* e : list) ids.push_back(e->ItemId.SerializeTo());
  return ids;
}

}  // namespace

// Grids close with one to two empty rows; a merge chance without weights
// is no division by zero.
TEST(EquipmentRules, GridsAndChances) {
  struct Grid {
    int32_t n, perRow, cells;
  };
  for (const Grid& g : {Grid{0, 7, 14}, Grid{13, 7, 21}, Grid{14, 7, 28}, Grid{0, 4, 8}, Grid{5, 4, 12}, Grid{8, 7, 21}}) {
    EXPECT_EQ(GridCellCount(g.n, g.perRow), g.cells) << g.n << " per " << g.perRow;
  }
  struct Chance {
    int32_t s, f;
    const char* text;
  };
  for (const Chance& c : {Chance{3, 1, "75%"}, Chance{0, 0, "0%"}, Chance{1, 0, "100%"}, Chance{1, 2, "33.333332%"}}) {
    EXPECT_EQ(RuneTexts::MergeChance(c.s, c.f), c.text) << c.s << "/" << c.f;
  }
}

// Equip from the equipment window, then deconstruct two picks: every
// screen redraws from the server's pushes.
TEST_F(EquipmentWalk, EquipCompareAndDeconstruct) {
  Entries first;
  first.push_back(ItemUpdateContainer::Add(EwtHero({})));
  first.push_back(ItemUpdateContainer::Add(EwtWeapon(800, 3, 1, ItemID::Invalid)));
  first.push_back(ItemUpdateContainer::Add(EwtWeapon(801, 1, 0, ItemID::Invalid)));
  first.push_back(ItemUpdateContainer::Add(EwtGear(802)));
  Push(std::move(first));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Equipment.Count() == 3; }));
  // EwtHero part: grade 1 (100 + 10) and level 1 (0 + 5) = 115, and half of
  // it again for the power bonus: 172.5.
  EXPECT_FLOAT_EQ(Power(), 172.5f);

  ASSERT_NE(ui->Manager().Open(WindowList::EquipmentWindow), nullptr);
  ui->Run(0.3f);
  auto* w = Window<EquipmentWindow>(WindowList::EquipmentWindow);
  ASSERT_NE(w, nullptr);
  // POWER 30 + 3 per level: 39 at level 3, 33 at level 1, gear 30.
  EXPECT_EQ(EwtIds(w->EquipmentList()), (std::vector<int32_t>{800, 801, 802}));
  EXPECT_EQ(w->GetCount(), 14);

  // EwtWeapon 801 to the compare window: the hero wears nothing of type 1.
  ASSERT_TRUE(TapCellOf(*w, 801));
  ui->Run(0.3f);
  auto* compare = Window<EquipmentCompareWindow>(WindowList::EquipmentCompare);
  ASSERT_NE(compare, nullptr);
  ASSERT_NE(compare->ChosenHero(), nullptr);
  EXPECT_EQ(ui->Text("EquipmentCompareWindow/panel/exchange/caption"), "Equip");
  EXPECT_TRUE(ui->Visible("EquipmentCompareWindow/panel/none"));
  EXPECT_EQ(compare->anotherItemInfoWidget->mainPrgParameterValueLabel->textColor, compare->equalParameterColor);
  ASSERT_TRUE(ui->Tap("EquipmentCompareWindow/panel/exchange"));
  ASSERT_TRUE(meta.PumpUntil([&] { return EwtSent(server, "Heroes.HeroEquip") == 1; }));
  Shared::ArvMeta::Items::HeroEquipEquipmentRequest equip(ItemID(500), ItemID(801));
  EXPECT_EQ(EwtLastSent(server, "Heroes.HeroEquip"), server.WriteAsRequests(equip));
  Entries worn;
  worn.push_back(ItemUpdateContainer::Update(EwtHero({ItemID(801)})));
  worn.push_back(ItemUpdateContainer::Update(EwtWeapon(801, 1, 0, ItemID(500))));
  Push(std::move(worn));
  // The window lists only unworn pieces again; the hero gains 33.
  ASSERT_TRUE(Until([&] { return w->EquipmentList().size() == 2; }));
  EXPECT_EQ(EwtIds(w->EquipmentList()), (std::vector<int32_t>{800, 802}));
  EXPECT_FLOAT_EQ(Power(), 205.5f);
  ASSERT_TRUE(SpinnerGone());
  ui->Run(1.5f);

  // EwtWeapon 800 now compares with the worn 801: 39 against 33 is better.
  ASSERT_TRUE(TapCellOf(*w, 800));
  ui->Run(0.3f);
  compare = Window<EquipmentCompareWindow>(WindowList::EquipmentCompare);
  ASSERT_NE(compare, nullptr);
  EXPECT_EQ(compare->anotherItemInfoWidget->mainPrgParameterValueLabel->textColor, compare->betterParameterColor);
  EXPECT_EQ(ui->Text("EquipmentCompareWindow/panel/exchange/caption"), "Exchange");
  ui->Manager().Close(WindowList::EquipmentCompare, true);
  ui->Run(0.3f);

  // Recommended picks: 800 beats what the hero wears and 802 is Epic:
  // nothing is recommended.
  ASSERT_TRUE(ui->Tap("EquipmentWindow/side/toDeconstruct"));
  ui->Run(0.2f);
  ASSERT_TRUE(w->IsDeconstructMode());
  ASSERT_TRUE(ui->Tap("EquipmentWindow/side/deconstruct/recommended"));
  ui->Run(0.2f);
  EXPECT_TRUE(w->Picks().empty());
  // Pick both by hand.
  ASSERT_TRUE(TapCellOf(*w, 802));
  ui->Run(0.2f);
  ASSERT_TRUE(TapCellOf(*w, 800));
  ui->Run(0.2f);
  EXPECT_EQ(w->Picks(), (std::vector<ItemID>{ItemID(802), ItemID(800)}));
  EXPECT_EQ(ui->Text("EquipmentWindow/side/deconstruct/picks"), "2");
  ASSERT_TRUE(ui->Tap("EquipmentWindow/side/deconstruct/open"));
  ui->Run(0.3f);
  auto* popup = Window<DeconstructWeaponPopup>(WindowList::DeconsctructWeaponPopup);
  ASSERT_NE(popup, nullptr);
  // 800: level steps 0..3 give 4 x 10 soft (item 77 is hidden), grade steps
  // 0..1 give 1 + 2 hard; 802: 5 soft. By description id: soft 13, hard 51.
  ASSERT_EQ(popup->Preview().size(), 2u);
  EXPECT_EQ(popup->Preview()[0]->itemDescription->Id, HeroTables::SOFT);
  EXPECT_EQ(popup->Preview()[0]->count, 45);
  EXPECT_EQ(popup->Preview()[1]->itemDescription->Id, HeroTables::HARD);
  EXPECT_EQ(popup->Preview()[1]->count, 3);

  server.ScriptAnswer<Shared::ArvMeta::ItemsDropData>("Equipment.DeconstructEquipment", [] {
    auto drop = std::make_unique<Shared::ArvMeta::ItemsDropData>();
    drop->Items.push_back(Shared::ArvMeta::ItemIdWithCount(ItemID(600), 44));
    return drop;
  });
  ASSERT_TRUE(ui->Tap("DeconstructWeaponPopup/panel/confirm"));
  ASSERT_TRUE(meta.PumpUntil([&] { return EwtSent(server, "Equipment.DeconstructEquipment") == 1; }));
  // One request, in the main order: 800 before 802.
  Shared::Meta::Common::EquipmentDeconstructRequest expected(std::vector<ItemID>{ItemID(800), ItemID(802)});
  EXPECT_EQ(EwtLastSent(server, "Equipment.DeconstructEquipment"), server.WriteAsRequests(expected));
  Entries gone;
  gone.push_back(ItemUpdateContainer::Delete(ItemID(800)));
  gone.push_back(ItemUpdateContainer::Delete(ItemID(802)));
  gone.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(600), HeroTables::SOFT,
                                                                                               44, int16_t(1))));
  Push(std::move(gone));
  ASSERT_TRUE(Until([&] { return w->EquipmentList().empty(); }));
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::DeconsctructWeaponPopup));
  EXPECT_TRUE(w->Picks().empty());
  EXPECT_EQ(meta.Inventory().GetItemsCount(HeroTables::SOFT, 0), 44);
}

// The runes window: insert a rune by hand and let the automatic selection
// take the best one for the other slot, feed a rune with two others, and
// merge two runes at their top level, once with success and once without.
TEST_F(EquipmentWalk, InsertFeedAndMergeRunes) {
  Entries first;
  first.push_back(ItemUpdateContainer::Add(EwtHero({})));
  first.push_back(ItemUpdateContainer::Add(EwtWeapon(800, 3, 1, ItemID::Invalid)));
  first.push_back(ItemUpdateContainer::Add(EwtRune(900, 0, 0)));
  first.push_back(ItemUpdateContainer::Add(EwtRune(901, 0, 0)));
  first.push_back(ItemUpdateContainer::Add(EwtRune(902, 1, 0)));
  first.push_back(ItemUpdateContainer::Add(EwtRune(903, 0, 0)));
  first.push_back(ItemUpdateContainer::Add(EwtRune(904, 3, 0)));
  first.push_back(ItemUpdateContainer::Add(EwtRune(905, 3, 0)));
  Push(std::move(first));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Runes.Count() == 6; }));

  auto* w = ui->Manager().Get<SecondRunesWindow>(WindowList::SecondRunesWindow);
  ASSERT_NE(w, nullptr);
  w->SetPreselectedItems(SecondRunesWindow::Tab::EquipmentImprover, 0,
                         ItemIdExtensions::TryGetEquipmentItem(ItemID(800)), nullptr);
  ui->Manager().ProcessOpen(w);
  ui->Run(0.3f);
  RuneEquipmentImproverWidget& improver = *w->runeEquipmentImproverWidget;
  ASSERT_NE(improver.SelectedEquipment(), nullptr);
  // Six runes, four per row: 6 - 2 + 8 cells.
  EXPECT_EQ(improver.GetCount(), 12);

  // Rune 903 by hand: its card offers the insertion, which takes slot 0.
  ASSERT_TRUE(TapRune(improver, *w, 903));
  ui->Run(0.3f);
  EXPECT_EQ(ui->Text("RuneItemPopup/panel/buttons/rightBlue/caption"), "Insert");
  ASSERT_TRUE(ui->Tap("RuneItemPopup/panel/buttons/rightBlue"));
  ui->Run(0.3f);
  ASSERT_NE(improver.SelectedRune(0), nullptr);
  EXPECT_EQ(improver.SelectedRune(0)->ItemId, ItemID(903));
  EXPECT_EQ(improver.SelectedRune(1), nullptr);
  ASSERT_TRUE(ui->Tap("SecondRunesWindow/equipmentImprover/selection/apply"));
  ASSERT_TRUE(meta.PumpUntil([&] { return EwtSent(server, "Runes.InsertRune") == 1; }));
  Meta::Common::Yal::Rune::InsertRuneRequest insert(ItemID(800), 0, ItemID(903));
  EXPECT_EQ(EwtLastSent(server, "Runes.InsertRune"), server.WriteAsRequests(insert));
  Entries inserted;
  inserted.push_back(ItemUpdateContainer::Update(EwtWeapon(800, 3, 1, ItemID::Invalid, {ItemID(903), std::nullopt})));
  inserted.push_back(ItemUpdateContainer::Update(EwtRune(903, 0, 0, 0, ItemID(800))));
  Push(std::move(inserted));
  ASSERT_TRUE(Until([&] {
    const auto* r = ItemIdExtensions::TryGetRuneItem(ItemID(903));
    return r != nullptr && IsInserted(*r) && improver.SelectedRune(0) == r;
  }));
  ASSERT_TRUE(SpinnerGone());
  ui->Run(1.5f);
  bool marked = false;
  for (RunesWindowScrollItem* cell : improver.Cells()) {
    if (cell->RuneID() == ItemID(903)) marked = RunesWindowScrollItem::Shown(cell->insertedMark);
  }
  EXPECT_TRUE(marked);

  // The automatic selection leaves the filled slot 0 and takes for slot 1
  // the strongest free rune: 904 and 905 (POWER 10 + 1 + 1) tie, the first
  // met stays.
  ASSERT_TRUE(ui->Tap("SecondRunesWindow/equipmentImprover/selection/autoSelect"));
  ui->Run(0.2f);
  ASSERT_NE(improver.SelectedRune(1), nullptr);
  EXPECT_EQ(improver.SelectedRune(1)->ItemId, ItemID(904));
  // A chosen rune waits: the tab asks before it goes, and stays until OK.
  ASSERT_TRUE(ui->Tap("SecondRunesWindow/tabs/tab1"));
  ui->Run(0.3f);
  EXPECT_EQ(w->SelectedTab(), SecondRunesWindow::Tab::EquipmentImprover);
  ASSERT_TRUE(ui->Tap("DialogWindow/panel/submit"));
  ui->Run(0.3f);
  EXPECT_EQ(w->SelectedTab(), SecondRunesWindow::Tab::RuneLevelUp);

  // Feeding 901 (level 0: 5) and 902 (level 1: 10) to 900: 15 buys level
  // 1 (10) and leaves 5 of the 20 that level 2 costs.
  SecondRuneImproverWidget& feeder = *w->runesImproverWidget;
  w->Init(SecondRunesWindow::Tab::RuneLevelUp, 0, true, nullptr, ItemIdExtensions::TryGetRuneItem(ItemID(900)));
  ui->Run(0.2f);
  ASSERT_NE(feeder.Target(), nullptr);
  ASSERT_TRUE(TapRune(feeder, *w, 901));
  ui->Run(0.2f);
  ASSERT_TRUE(TapRune(feeder, *w, 902));
  ui->Run(0.2f);
  EXPECT_EQ(feeder.FeedList(), (std::vector<ItemID>{ItemID(901), ItemID(902)}));
  EXPECT_EQ(ui->Text("SecondRunesWindow/levelUp/selection/levelValue"), "0/3 <color=#61FE5F>(+1)</color>");
  EXPECT_EQ(ui->Text("SecondRunesWindow/levelUp/selection/bar/label"), "5/20");
  EXPECT_EQ(feeder.FeedCells().size(), 5u);
  ASSERT_TRUE(ui->Tap("SecondRunesWindow/levelUp/selection/apply"));
  ASSERT_TRUE(meta.PumpUntil([&] { return EwtSent(server, "Runes.FeedRune") == 1; }));
  Meta::Common::Yal::Rune::FeedRuneLevelFeedRequest feed(ItemID(900), {ItemID(901), ItemID(902)});
  EXPECT_EQ(EwtLastSent(server, "Runes.FeedRune"), server.WriteAsRequests(feed));
  Entries fed;
  fed.push_back(ItemUpdateContainer::Update(EwtRune(900, 1, 0, 5)));
  fed.push_back(ItemUpdateContainer::Delete(ItemID(901)));
  fed.push_back(ItemUpdateContainer::Delete(ItemID(902)));
  Push(std::move(fed));
  ASSERT_TRUE(Until([&] { return ui->Text("SecondRunesWindow/levelUp/selection/levelValue") == "1/3"; }));
  EXPECT_TRUE(feeder.FeedList().empty());
  EXPECT_EQ(ui->Text("SecondRunesWindow/levelUp/selection/bar/label"), "5/20");
  ASSERT_TRUE(SpinnerGone());
  ui->Run(1.5f);

  // Merging 904 and 905: 3 to 1 is 75%; the success names rune 906.
  ASSERT_TRUE(ui->Tap("SecondRunesWindow/tabs/tab2"));
  ui->Run(0.3f);
  ASSERT_EQ(w->SelectedTab(), SecondRunesWindow::Tab::RuneGradeUp);
  SecondRuneMergerWidget& merger = *w->runeMergerWidget;
  auto choose = [&](int32_t id) {
    ASSERT_TRUE(TapRune(merger, *w, id)) << id;
    ui->Run(0.3f);
    EXPECT_EQ(ui->Text("RuneItemPopup/panel/buttons/centerBlue/caption"), "Merge");
    ASSERT_TRUE(ui->Tap("RuneItemPopup/panel/buttons/centerBlue")) << id;
    ui->Run(0.3f);
  };
  choose(904);
  choose(905);
  ASSERT_NE(merger.SelectedRune(1), nullptr);
  EXPECT_EQ(ui->Text("SecondRunesWindow/merge/selection/chance"), "75%");
  using Fuse = Meta::Common::Yal::Rune::FuseRunesRequest;
  server.ScriptHeld("Runes.FuseRunes");
  ASSERT_TRUE(ui->Tap("SecondRunesWindow/merge/selection/mergeButton"));
  ASSERT_TRUE(meta.PumpUntil([&] { return server.HeldCount("Runes.FuseRunes") == 1; }));
  Fuse fuse(ItemID(904), ItemID(905));
  EXPECT_EQ(EwtLastSent(server, "Runes.FuseRunes"), server.WriteAsRequests(fuse));
  server.ScriptAnswer<Fuse::Response>("Runes.FuseRunes", [] {
    auto r = std::make_unique<Fuse::Response>();
    r->Success = true;
    r->NewRuneId = ItemID(906);
    return r;
  });
  Entries merged;
  merged.push_back(ItemUpdateContainer::Delete(ItemID(904)));
  merged.push_back(ItemUpdateContainer::Delete(ItemID(905)));
  merged.push_back(ItemUpdateContainer::Add(EwtRune(906, 0, 1)));
  Push(std::move(merged));
  ASSERT_TRUE(meta.PumpUntil([&] { return ItemIdExtensions::TryGetRuneItem(ItemID(906)) != nullptr; }));
  EXPECT_EQ(server.ReleaseHeld("Runes.FuseRunes"), 1u);
  ASSERT_TRUE(Until([&] { return ui->Manager().IsOpened(WindowList::RunesMergeWindow); }));
  auto* result = Window<RunesMergeWindow>(WindowList::RunesMergeWindow);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->PlayedTag(), AnimationMachineStateTag::Win);
  EXPECT_EQ(merger.SelectedRune(0), nullptr);
  ASSERT_TRUE(SpinnerGone());
  ui->Manager().Close(WindowList::RunesMergeWindow, true);
  ui->Run(1.5f);

  // A failure leaves both runes: the window plays 52.
  Entries more;
  more.push_back(ItemUpdateContainer::Add(EwtRune(907, 3, 0)));
  more.push_back(ItemUpdateContainer::Add(EwtRune(908, 3, 0)));
  Push(std::move(more));
  ASSERT_TRUE(Until([&] { return ItemIdExtensions::TryGetRuneItem(ItemID(908)) != nullptr; }));
  ui->Run(0.3f);
  choose(907);
  choose(908);
  server.ScriptAnswer<Fuse::Response>("Runes.FuseRunes", [] {
    auto r = std::make_unique<Fuse::Response>();
    r->Success = false;
    return r;
  });
  ASSERT_TRUE(ui->Tap("SecondRunesWindow/merge/selection/mergeButton"));
  ASSERT_TRUE(Until([&] { return ui->Manager().IsOpened(WindowList::RunesMergeWindow); }));
  result = Window<RunesMergeWindow>(WindowList::RunesMergeWindow);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->PlayedTag(), AnimationMachineStateTag::Lose);
}

// The hero screen's slots: a worn piece opens its item popup, whose count
// marker stops at 99; an empty slot opens the selection popup, which marks
// what beats nothing worn.
TEST_F(EquipmentWalk, HeroSlotsOpenTheItemAndSelectionPopups) {
  Entries first;
  first.push_back(ItemUpdateContainer::Add(EwtHero({ItemID(801)})));
  first.push_back(ItemUpdateContainer::Add(EwtWeapon(801, 1, 0, ItemID(500))));
  // 150 spare weapons of level 0 (POWER 30, below the worn 33).
  for (int32_t i = 0; i < 150; ++i) first.push_back(ItemUpdateContainer::Add(EwtWeapon(1000 + i, 0, 0, ItemID::Invalid)));
  first.push_back(ItemUpdateContainer::Add(EwtGear(802)));
  Push(std::move(first));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Equipment.Count() == 152; }));
  ASSERT_NE(ui->Manager().Open(WindowList::CharacterSelectWindow), nullptr);
  ui->Run(0.3f);
  // The panel's slots: the worn weapon with 150 others it beats, counted
  // up to 99; the empty slot 2 marks gear 802 as better than nothing.
  EXPECT_TRUE(ui->Visible("CharacterSelectWindow/panel/equipment/slot1/filled"));
  EXPECT_FALSE(ui->Visible("CharacterSelectWindow/panel/equipment/slot1/better"));
  EXPECT_TRUE(ui->Visible("CharacterSelectWindow/panel/equipment/slot1/count"));
  EXPECT_EQ(ui->Text("CharacterSelectWindow/panel/equipment/slot1/count/label"), "99");
  EXPECT_TRUE(ui->Visible("CharacterSelectWindow/panel/equipment/slot2/empty"));
  EXPECT_TRUE(ui->Visible("CharacterSelectWindow/panel/equipment/slot2/better"));
  EXPECT_FALSE(ui->Visible("CharacterSelectWindow/panel/equipment/slot2/count"));
  // Nothing for a hat: neither mark.
  EXPECT_FALSE(ui->Visible("CharacterSelectWindow/panel/equipment/slot3/better"));
  EXPECT_FALSE(ui->Visible("CharacterSelectWindow/panel/equipment/slot3/count"));
  ASSERT_TRUE(ui->Tap("CharacterSelectWindow/panel/equipment/slot1"));
  ui->Run(0.3f);
  ASSERT_TRUE(ui->Manager().IsOpened(WindowList::EquipmentItemPopup));
  EXPECT_TRUE(ui->Visible("EquipmentItemPopup/panel/remove"));
  EXPECT_FALSE(ui->Visible("EquipmentItemPopup/panel/deconstruct"));
  EXPECT_FALSE(ui->Visible("EquipmentItemPopup/panel/exchange/better"));
  EXPECT_TRUE(ui->Visible("EquipmentItemPopup/panel/exchange/count"));
  EXPECT_EQ(ui->Text("EquipmentItemPopup/panel/exchange/count/label"), "99");
  ui->Manager().Close(WindowList::EquipmentItemPopup, true);
  ui->Run(0.3f);

  // EwtGear 302 is type 2: the empty slot 2 lists it, better than nothing.
  ASSERT_TRUE(ui->Tap("CharacterSelectWindow/panel/equipment/slot2"));
  ui->Run(0.3f);
  auto* selection = Window<EquipmentSelectionPopup>(WindowList::EquipmentSelectionPopup);
  ASSERT_NE(selection, nullptr);
  ASSERT_EQ(EwtIds(selection->EquipmentList()), (std::vector<int32_t>{802}));
  EquipmentScrollItem* cell = selection->SearchItem(ItemID(802));
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->IsBetter());
  // Equipping it elsewhere closes the popup: the choice is made.
  Entries worn;
  worn.push_back(ItemUpdateContainer::Update(EwtHero({ItemID(801), ItemID(802)})));
  auto gear = EwtGear(802);
  gear->EquippedOnHeroItemId = ItemID(500);
  worn.push_back(ItemUpdateContainer::Update(std::move(gear)));
  Push(std::move(worn));
  ASSERT_TRUE(Until([&] { return !ui->Manager().IsOpened(WindowList::EquipmentSelectionPopup); }));
}

// Announcements: weapons arriving together show one after the other, and a
// queued one deconstructed meanwhile is skipped; the new-item card's
// default caption, and its close action runs once.
TEST_F(EquipmentWalk, AnnouncementsQueueAndSkipWhatIsGone) {
  Entries first;
  first.push_back(ItemUpdateContainer::Add(EwtHero({})));
  for (int32_t id : {810, 811, 812}) first.push_back(ItemUpdateContainer::Add(EwtWeapon(id, 0, 0, ItemID::Invalid)));
  Push(std::move(first));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Equipment.Count() == 3; }));
  for (int32_t id : {810, 811, 812}) {
    const auto* weapon = dynamic_cast<const ArvMeta::Inventory::WeaponItem*>(ItemIdExtensions::TryGetEquipmentItem(ItemID(id)));
    ASSERT_NE(weapon, nullptr);
    Client::Hooks::ItemWindows().OpenNewWeapon(*weapon);
  }
  ui->Run(0.3f);
  auto* w = Window<NewWeaponWindow>(WindowList::NewWeaponWindow);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ShownWeapon(), ItemID(810));
  EXPECT_EQ(w->Queued(), 2u);
  // EwtHero 1 (owned) and hero 2 both take class 1.
  EXPECT_EQ(w->HeroDescriptionIds(), (std::vector<int16_t>{1, 2}));
  EXPECT_EQ(ui->ColorOf("NewWeaponWindow/panel/heroes/hero1/icon"), w->disabledHeroIconColor);
  // The weapon's preview model stands in the preview root.
  ASSERT_NE(w->Preview(), nullptr);
  EXPECT_EQ(w->Preview()->root->parent(), w->previewRoot);
  EXPECT_EQ(ui->Sprite("NewWeaponWindow/panel/preview/weapon/image"), "weapons/preview_201");
  Entries gone;
  gone.push_back(ItemUpdateContainer::Delete(ItemID(811)));
  Push(std::move(gone));
  ASSERT_TRUE(Until([&] { return ItemIdExtensions::TryGetEquipmentItem(ItemID(811)) == nullptr; }));
  ASSERT_TRUE(ui->Tap("NewWeaponWindow/panel/continue"));
  ui->Run(0.3f);
  EXPECT_EQ(w->ShownWeapon(), ItemID(812));
  // The next weapon's model replaced the first: one copy stands.
  ASSERT_NE(w->Preview(), nullptr);
  EXPECT_EQ(w->previewRoot->children().size(), 1u);
  ASSERT_TRUE(ui->Tap("NewWeaponWindow/panel/continue"));
  ui->Run(0.5f);
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::NewWeaponWindow));
  EXPECT_EQ(w->Preview(), nullptr);
  EXPECT_TRUE(w->previewRoot->children().empty());

  int closed = 0;
  Client::Hooks::NewItemView view;
  view.IconPath = "icon.png";
  view.Text1 = "a";
  view.OnClose = [&] { ++closed; };
  Client::Hooks::ItemWindows().OpenNewItem(view);
  ui->Run(0.3f);
  EXPECT_EQ(ui->Text("NewItemWindow/panel/continue/caption"), "Continue");
  EXPECT_EQ(ui->Text("NewItemWindow/panel/small1"), "a");
  ASSERT_TRUE(ui->Tap("NewItemWindow/panel/continue"));
  ui->Run(0.5f);
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::NewItem));
  EXPECT_EQ(closed, 1);
}

// Server data that does not fit (a slot variant past the variants, more
// inserted runes than slots, one rune in two slots, a rune grade without
// description, an equipment type outside 1 to 6) shows what it can and
// the windows stay usable; pieces all gone before the confirmation send
// nothing and close the deconstruction popup.
TEST_F(EquipmentWalk, OddServerDataAndPiecesGoneMeanwhile) {
  Testing::LogCapture log;
  Entries first;
  first.push_back(ItemUpdateContainer::Add(EwtHero({})));
  auto odd = EwtWeapon(800, 3, 1, ItemID::Invalid, {ItemID(903), ItemID(903), ItemID(904)});
  odd->RuneSlotsIndexes = {7, 0, 3};
  first.push_back(ItemUpdateContainer::Add(std::move(odd)));
  first.push_back(ItemUpdateContainer::Add(EwtRune(903, 0, 0, 0, ItemID(800))));
  first.push_back(ItemUpdateContainer::Add(EwtRune(904, 0, 5)));
  first.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::DefaultEquipmentItemClient>(
      ItemID(805), EWT_ODD_GEAR, int16_t(1), int16_t(0), ItemID::Invalid, std::nullopt, 0)));
  Push(std::move(first));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Equipment.Count() >= 1; }));
  meta.Pump(5);

  ASSERT_NE(ui->Manager().Open(WindowList::EquipmentWindow), nullptr);
  ui->Run(0.3f);
  auto* w = Window<EquipmentWindow>(WindowList::EquipmentWindow);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->EquipmentList().empty());
  // The rune tab, and every rune screen with the odd pieces.
  ASSERT_TRUE(ui->Tap("EquipmentWindow/tabs/tab5"));
  ui->Run(0.3f);
  EXPECT_EQ(w->CurrentTab(), EquipmentWindow::Tab::Runes);
  ASSERT_TRUE(ui->Tap("EquipmentWindow/tabs/tab0"));
  ui->Run(0.3f);
  auto* runes = ui->Manager().Get<SecondRunesWindow>(WindowList::SecondRunesWindow);
  ASSERT_NE(runes, nullptr);
  runes->SetPreselectedItems(SecondRunesWindow::Tab::EquipmentImprover, 0, ItemIdExtensions::TryGetEquipmentItem(ItemID(800)),
                             nullptr);
  ui->Manager().ProcessOpen(runes);
  ui->Run(0.3f);
  for (int32_t tab = 1; tab < SecondRunesWindow::TABS; ++tab) {
    runes->Init(tab, 0, true, nullptr, ItemIdExtensions::TryGetRuneItem(ItemID(904)));
    ui->Run(0.2f);
    EXPECT_EQ(runes->SelectedTab(), tab);
  }
  ui->Manager().Close(WindowList::SecondRunesWindow, true);
  ui->Run(0.3f);

  // Every piece gone before the confirmation: no request, the popup goes.
  auto* popup = ui->Manager().OpenExclusive<DeconstructWeaponPopup>(WindowList::DeconsctructWeaponPopup);
  ASSERT_NE(popup, nullptr);
  popup->Init(std::vector<ItemID>{ItemID(805)});
  ui->Run(0.3f);
  EXPECT_EQ(popup->Preview().size(), 0u);
  EXPECT_EQ(popup->Items().size(), 1u);
  Entries gone;
  gone.push_back(ItemUpdateContainer::Delete(ItemID(805)));
  Push(std::move(gone));
  ASSERT_TRUE(Until([&] { return ItemIdExtensions::TryGetEquipmentItem(ItemID(805)) == nullptr; }));
  ui->Run(0.2f);
  ASSERT_TRUE(ui->Tap("DeconstructWeaponPopup/panel/confirm"));
  ui->Run(0.5f);
  meta.Pump(5);
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::DeconsctructWeaponPopup));
  EXPECT_EQ(EwtSent(server, "Equipment.DeconstructEquipment"), 0u);
}

// The compare window's main value against what the hero wears (33 at
// level 1): 39 is better, 33 equal, 30 worse; the rows stay equal. An
// offered item shows the buy button and no owned-item actions, and buying
// closes the window before the buy action runs.
TEST_F(EquipmentWalk, CompareColoursAndTheOfferedItem) {
  Entries first;
  first.push_back(ItemUpdateContainer::Add(EwtHero({ItemID(801)})));
  first.push_back(ItemUpdateContainer::Add(EwtWeapon(801, 1, 0, ItemID(500))));
  first.push_back(ItemUpdateContainer::Add(EwtWeapon(820, 3, 0, ItemID::Invalid)));
  first.push_back(ItemUpdateContainer::Add(EwtWeapon(821, 1, 0, ItemID::Invalid)));
  first.push_back(ItemUpdateContainer::Add(EwtWeapon(822, 0, 0, ItemID::Invalid)));
  Push(std::move(first));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Equipment.Count() == 4; }));
  struct Case {
    int32_t id;
    const char* name;
    bool better, equal;
  };
  for (const Case& c : {Case{820, "39", true, false}, Case{821, "33", false, true}, Case{822, "30", false, false}}) {
    auto* w = ui->Manager().Get<EquipmentCompareWindow>(WindowList::EquipmentCompare);
    ASSERT_NE(w, nullptr);
    w->Init(*ItemIdExtensions::TryGetEquipmentItem(ItemID(c.id)), nullptr, true);
    ui->Manager().ProcessOpen(w);
    ui->Run(0.3f);
    const Color shown = w->anotherItemInfoWidget->mainPrgParameterValueLabel->textColor;
    const Color expected = c.better ? w->betterParameterColor : c.equal ? w->equalParameterColor : w->worseParameterColor;
    EXPECT_EQ(shown, expected) << c.name;
    for (const auto& row : w->anotherItemInfoWidget->rpgParametersLabels) {
      if (row.valueLabel != nullptr) {
        EXPECT_EQ(row.valueLabel->textColor, w->equalParameterColor) << c.name;
      }
    }
    EXPECT_TRUE(ui->Visible("EquipmentCompareWindow/panel/deconstruct")) << c.name;
    EXPECT_FALSE(ui->Visible("EquipmentCompareWindow/panel/buy")) << c.name;
    ui->Manager().Close(WindowList::EquipmentCompare, true);
    ui->Run(0.3f);
  }

  // An offer of weapon 201 at level 2 for 40 hard.
  auto* view = ArvMeta::ItemWithCountNanoPoolObject::Retain();
  ArvMeta::ItemWithCountNanoPoolObjectExtensions::InitByEquipmentItemDescription(
      *view, dynamic_cast<const Yal::EquipmentItemDescription*>(ArvMeta::ItemsExtensions::TryGetDescription(HeroTables::WEAPON)),
      int16_t(1), int16_t(2), nullptr, nullptr);
  Yal::Price price;
  price.Add(HeroTables::HARD, 40);
  bool openWhenBought = true;
  int bought = 0;
  BaseTooltipWindow::ShowEquipmentItemDescription(*view, &price, [&] {
    ++bought;
    openWhenBought = ui->Manager().IsOpened(WindowList::EquipmentCompare);
  });
  ArvMeta::ItemWithCountNanoPoolObject::Release(view);
  ui->Run(0.3f);
  ASSERT_TRUE(ui->Manager().IsOpened(WindowList::EquipmentCompare));
  EXPECT_TRUE(ui->Visible("EquipmentCompareWindow/panel/buy"));
  EXPECT_FALSE(ui->Visible("EquipmentCompareWindow/panel/exchange"));
  EXPECT_FALSE(ui->Visible("EquipmentCompareWindow/panel/remove"));
  EXPECT_FALSE(ui->Visible("EquipmentCompareWindow/panel/deconstruct"));
  EXPECT_EQ(ui->Text("EquipmentCompareWindow/panel/buy/caption"), "Buy");
  EXPECT_EQ(ui->Text("EquipmentCompareWindow/panel/buy/price0/value"), "40");
  EXPECT_TRUE(ui->Visible("EquipmentCompareWindow/panel/buy/price0/value"));
  // 30 + 3 + 3 at level 2 against the worn 33: better.
  auto* w = Window<EquipmentCompareWindow>(WindowList::EquipmentCompare);
  EXPECT_EQ(w->anotherItemInfoWidget->mainPrgParameterValueLabel->textColor, w->betterParameterColor);
  ASSERT_TRUE(ui->Tap("EquipmentCompareWindow/panel/buy"));
  ui->Run(0.5f);
  EXPECT_EQ(bought, 1);
  EXPECT_FALSE(openWhenBought);
}

// Deconstruct mode: the recommended picks take a piece the wearer already
// beats and never an Epic one; leaving the mode or going to the rune tab
// with picks asks first.
TEST_F(EquipmentWalk, RecommendedPicksAndTheQuestionBeforeDroppingThem) {
  Entries first;
  first.push_back(ItemUpdateContainer::Add(EwtHero({ItemID(800)})));
  first.push_back(ItemUpdateContainer::Add(EwtWeapon(800, 3, 1, ItemID(500))));
  first.push_back(ItemUpdateContainer::Add(EwtWeapon(801, 1, 0, ItemID::Invalid)));
  first.push_back(ItemUpdateContainer::Add(EwtGear(802)));
  Push(std::move(first));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Equipment.Count() == 3; }));
  ASSERT_NE(ui->Manager().Open(WindowList::EquipmentWindow), nullptr);
  ui->Run(0.3f);
  auto* w = Window<EquipmentWindow>(WindowList::EquipmentWindow);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(ui->Tap("EquipmentWindow/side/toDeconstruct"));
  ui->Run(0.2f);
  ASSERT_TRUE(ui->Tap("EquipmentWindow/side/deconstruct/recommended"));
  ui->Run(0.2f);
  // 801 (33) does not beat the worn 800 (39); 802 is Epic.
  EXPECT_EQ(w->Picks(), (std::vector<ItemID>{ItemID(801)}));
  // The rune tab asks; cancel keeps the tab and the picks.
  ASSERT_TRUE(ui->Tap("EquipmentWindow/tabs/tab5"));
  ui->Run(0.3f);
  ASSERT_TRUE(ui->Manager().IsOpened(WindowList::DialogWindow));
  EXPECT_EQ(w->CurrentTab(), EquipmentWindow::Tab::All);
  ASSERT_TRUE(ui->Tap("DialogWindow/panel/cancel"));
  ui->Run(0.3f);
  EXPECT_EQ(w->Picks().size(), 1u);
  EXPECT_TRUE(w->IsDeconstructMode());
  // OK drops the picks, leaves the mode and opens the rune tab.
  ASSERT_TRUE(ui->Tap("EquipmentWindow/tabs/tab5"));
  ui->Run(0.3f);
  ASSERT_TRUE(ui->Tap("DialogWindow/panel/submit"));
  ui->Run(0.3f);
  EXPECT_EQ(w->CurrentTab(), EquipmentWindow::Tab::Runes);
  EXPECT_FALSE(w->IsDeconstructMode());
  EXPECT_TRUE(w->Picks().empty());
}

// The standard rune order on keys computed once: inserted (equipment id
// descending), POWER, grade, level descending, then item id; a screen's
// leading key goes before all of it.
TEST_F(EquipmentWalk, RuneOrderAndWarmRefiltersThatAllocateNothing) {
  Entries first;
  first.push_back(ItemUpdateContainer::Add(EwtHero({})));
  first.push_back(ItemUpdateContainer::Add(EwtWeapon(800, 1, 0, ItemID::Invalid, {ItemID(906), std::nullopt})));
  first.push_back(ItemUpdateContainer::Add(EwtWeapon(801, 1, 0, ItemID::Invalid, {ItemID(907), std::nullopt})));
  // Grade and level raise POWER: 904 and 905 (level 3) before 902 (level 1)
  // before the level-0 runes, which then go by item id.
  first.push_back(ItemUpdateContainer::Add(EwtRune(900, 0, 0)));
  first.push_back(ItemUpdateContainer::Add(EwtRune(903, 0, 0)));
  first.push_back(ItemUpdateContainer::Add(EwtRune(901, 0, 0)));
  first.push_back(ItemUpdateContainer::Add(EwtRune(902, 1, 0)));
  first.push_back(ItemUpdateContainer::Add(EwtRune(905, 3, 0)));
  first.push_back(ItemUpdateContainer::Add(EwtRune(904, 3, 0)));
  // Inserted ones first, the higher equipment id before the lower.
  first.push_back(ItemUpdateContainer::Add(EwtRune(906, 0, 0, 0, ItemID(800))));
  first.push_back(ItemUpdateContainer::Add(EwtRune(907, 0, 0, 0, ItemID(801))));
  Push(std::move(first));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Runes.Count() == 8; }));

  std::vector<const RuneClientItem*> runes;
  std::vector<RuneItemComparer::Key> keys;
  RuneGridWidget::CollectRunes(0, runes);
  RuneItemComparer::Sort(runes, keys);
  auto ids = [&] {
    std::vector<int32_t> out;
    for (const RuneClientItem* r : runes) out.push_back(r->ItemId.SerializeTo());
    return out;
  };
  EXPECT_EQ(ids(), (std::vector<int32_t>{907, 906, 904, 905, 902, 900, 901, 903}));
  // A leading key (here: max level last) goes before everything else.
  RuneItemComparer::Sort(runes, keys, [](const RuneClientItem& r) { return r.Level >= 3 ? 1 : 0; });
  EXPECT_EQ(ids(), (std::vector<int32_t>{907, 906, 902, 900, 901, 903, 904, 905}));
  // The one-pair compare agrees with the keyed order.
  const RuneClientItem* r904 = ItemIdExtensions::TryGetRuneItem(ItemID(904));
  const RuneClientItem* r905 = ItemIdExtensions::TryGetRuneItem(ItemID(905));
  ASSERT_TRUE(r904 != nullptr && r905 != nullptr);
  EXPECT_LT(RuneItemComparer::Compare(*r904, *r905), 0);
  EXPECT_GT(RuneItemComparer::Compare(*r905, *r904), 0);
  EXPECT_EQ(RuneItemComparer::Compare(*r904, *r904), 0);

  // The all-runes tab: once warm, a refilter and the cells' rebinding ask
  // the heap for nothing.
  auto* w = ui->Manager().Get<SecondRunesWindow>(WindowList::SecondRunesWindow);
  ASSERT_NE(w, nullptr);
  w->SetPreselectedItems(SecondRunesWindow::Tab::AllRunes, 0, nullptr, nullptr);
  ui->Manager().ProcessOpen(w);
  ui->Run(0.3f);
  AllRunesWidget& all = *w->allRunesWidget;
  ASSERT_EQ(all.RunesList().size(), 8u);
  EXPECT_EQ(all.RunesList().front()->ItemId, ItemID(907));
  for (int32_t round = 0; round < 2; ++round) {
    all.Init(EWT_PERK, false);
    all.Init(0, false);
  }
  uint64_t count = 0;
  {
    AllocationProbe::Scope probe;
    all.Init(EWT_PERK, false);
    all.Init(0, false);
    count = probe.Count();
  }
  EXPECT_EQ(count, 0u);
  // An inserted rune's card offers to take it out at its grade's price,
  // shown on the button's price, approximated.
  all.OnSelectRune(*ItemIdExtensions::TryGetRuneItem(ItemID(906)));
  ui->Run(0.3f);
  EXPECT_TRUE(ui->Visible("RuneItemPopup/panel/buttons/rightExtract"));
  EXPECT_EQ(ui->Text("RuneItemPopup/panel/buttons/rightExtract/caption"), "Extract");
  EXPECT_EQ(ui->Text("RuneItemPopup/panel/buttons/rightExtract/price0/value"), "1.5K");
  ui->Manager().Close(WindowList::RuneItemPopup, true);
  ui->Run(0.3f);
  bool max = false;
  for (RunesWindowScrollItem* cell : all.Cells()) {
    if (cell->RuneID() == ItemID(904)) max = RunesWindowScrollItem::Shown(cell->maxMark);
  }
  EXPECT_TRUE(max);
}
