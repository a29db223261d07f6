#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowSettings.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "client/ui/heroes/HeroesSelectionWindow.h"
#include "meta/database/Requirements.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/LogCapture.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using ArvMeta::Inventory::HeroItem;
using ArvMeta::Inventory::HeroSlotClient;
using Shared::ArvMeta::Items::ItemID;
using Shared::ArvMeta::Items::ItemUpdateContainer;
using Testing::App::HeroTables;
using Testing::Ui::UiRig;
namespace Yal = Shared::CommonData::Yal;

namespace {

constexpr int32_t HstHostId = 9101;
constexpr int16_t HstWarriors = 1;
constexpr int16_t HstMages = 2;

// A screen with a row of slots over the picker, as the mine or the tasks
// have; it records the picker's calls.
class HstHost final : public ArvBaseWindow, public IHeroesSelectionWindowListener {
 public:
  HstHost() : ArvBaseWindow("HstHost") {
    root().hasImage = true;
    root().raycastTarget = true;
    UIElement& slots = root().AddChild("slots");
    slots.SetFixed(Vec2{0.5f, 0.3f}, Vec2{1200.0f, 200.0f});
    UIElement& heroes = root().AddChild("heroes");
    heroes.SetFixed(Vec2{0.5f, 0.7f}, Vec2{1600.0f, 220.0f});
    picker = &AddWidget<HeroesSelectionWindow>(*this, heroes, &slots);
  }
  void OnRetain() override {
    ArvBaseWindow::OnRetain();
    picker->Init(this);
  }
  void OnShow() override {
    ArvBaseWindow::OnShow();
    picker->SetSlots(*records);
  }
  bool OnHeroClick(const HeroItem& heroItem) override {
    clicks.push_back(heroItem.ItemId.mId);
    return heroItem.ItemId.mId != refused;
  }
  void OnSelectionChanged() override { ++changes; }
  bool HeroFilter(const HeroItem& heroItem) override { return heroItem.ItemId.mId != filtered; }

  HeroesSelectionWindow* picker = nullptr;
  const std::vector<std::unique_ptr<HeroSlotClient>>* records = nullptr;
  std::vector<int32_t> clicks;
  int32_t changes = 0;
  int32_t refused = -1;
  int32_t filtered = -1;
};

constexpr int32_t HstRowHostId = 9102;

// A screen with a row of hero buttons, as the squad, mine and craft
// screens have; it records the heroes its taps name.
class HstRowHost final : public ArvBaseWindow {
 public:
  HstRowHost() : ArvBaseWindow("HstRowHost") {
    root().hasImage = true;
    root().raycastTarget = true;
    row = std::make_unique<HeroButtonsRow>(*this, root(), Vec2{0.5f, 0.5f});
  }
  void Awake() override {
    ArvBaseWindow::Awake();
    row->OnTap([this](ItemID id) { taps.push_back(id.mId); });
  }
  std::unique_ptr<HeroButtonsRow> row;
  std::vector<int32_t> taps;
};

std::unique_ptr<HeroSlotClient> HstSlot(uint8_t index, std::unique_ptr<Yal::Requirement> requirement) {
  auto slot = std::make_unique<HeroSlotClient>();
  slot->SlotIndex = index;
  if (requirement) slot->Requirements.push_back(std::move(requirement));
  return slot;
}

std::unique_ptr<Yal::Requirement> HstClass(int16_t classId) {
  auto r = std::make_unique<Yal::HeroClassItemRequirement>();
  r->HeroClassDescId = classId;
  return r;
}

std::unique_ptr<Yal::Requirement> HstItem(int16_t descId) {
  auto r = std::make_unique<Yal::ItemDescItemRequirement>();
  r->ItemDescId = descId;
  return r;
}

std::unique_ptr<HeroItem> HstHero(int32_t id, int16_t hero, int16_t grade) {
  return std::make_unique<HeroItem>(ItemID(id), hero, hero, int16_t(1), grade, std::vector<ItemID>{}, std::nullopt, 0,
                                    std::nullopt);
}

// Hero 1 is a warrior, hero 2 a mage (both of two stars); the warriors'
// class has its icon and colour.
struct HstFixture {
  HstFixture() {
    auto c = HeroTables::Container();
    for (auto& item : c->Items) {
      if (auto* hero = dynamic_cast<Yal::HeroItemDescription*>(item.get())) {
        hero->HeroClassDescIds = {hero->Id == HeroTables::HERO ? HstWarriors : HstMages};
      }
    }
    auto warriors = std::make_unique<Yal::HeroClassDescription>();
    warriors->Id = HstWarriors;
    warriors->Icon = "classes/warriors";
    warriors->Color = 0x336699FFu;
    c->HeroClasses.push_back(std::move(warriors));
    ready = meta.UseDatabase(std::move(c));
    UiRig::Options o;
    o.windows = [](ArvWindowSettings& s) {
      auto add = [&s](int32_t id, const char* name, ArvWindowSettings::WindowTemplate make) {
        ArvWindowSettings::Entry e;
        e.id = id;
        e.name = name;
        e.windowTemplate = std::move(make);
        e.isFullscreen = true;
        s.data.push_back(std::move(e));
      };
      add(HstHostId, "HstHost", [] { return std::make_unique<HstHost>(); });
      add(HstRowHostId, "HstRowHost", [] { return std::make_unique<HstRowHost>(); });
    };
    ui = std::make_unique<UiRig>(o);
  }
  void Add(std::vector<std::unique_ptr<HeroItem>> heroes) {
    std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
    for (auto& h : heroes) batch.push_back(ItemUpdateContainer::Add(std::move(h)));
    meta.Inventory().OnItemsUpdated(batch);
  }
  HstHost* Open(const std::vector<std::unique_ptr<HeroSlotClient>>& records) {
    auto* w = ui->Manager().Get<HstHost>(HstHostId);
    if (w == nullptr) return nullptr;
    w->records = &records;
    ui->Manager().ProcessOpen(w);
    ui->Run(0.2f);
    return w;
  }
  static std::vector<int32_t> Ids(const std::vector<const HeroItem*>& heroes) {
    std::vector<int32_t> ids;
    for (const HeroItem* h : heroes) ids.push_back(h != nullptr ? h->ItemId.mId : 0);
    return ids;
  }
  // The list cell that shows the hero.
  std::string CellOf(HstHost& w, int32_t heroId) {
    for (CharacterSelectItem* cell : w.picker->SpawnedItems()) {
      if (cell->ItemId() == ItemID(heroId)) return "HstHost/heroes/heroesList/content/" + cell->RectTransform().name();
    }
    return "";
  }
  Testing::App::MetaRig meta;
  bool ready = false;
  std::unique_ptr<UiRig> ui;
};

}  // namespace

// The list in the owned-hero order (stars, cached power, Order, id) less
// what the host filters; taps fill the first empty slot whose requirements
// the hero meets, take a placed hero out again, and a hero no empty slot
// takes is refused with the first empty slot's alert.
TEST(HeroesSelection, TapsFillAndEmptyTheSlotsByTheirRequirements) {
  HstFixture f;
  ASSERT_TRUE(f.ready);
  // 502 (grade 2) has more power than the grade-1 heroes; 501 and 503 tie
  // on everything but the id; 504 is filtered out.
  std::vector<std::unique_ptr<HeroItem>> heroes;
  heroes.push_back(HstHero(503, HeroTables::HERO, 1));
  heroes.push_back(HstHero(501, HeroTables::HERO, 1));
  heroes.push_back(HstHero(502, HeroTables::HERO, 2));
  heroes.push_back(HstHero(504, HeroTables::HERO, 1));
  heroes.push_back(HstHero(505, 2, 1));
  f.Add(std::move(heroes));
  // Slot 0 any hero, slot 1 warriors, slot 2 mages.
  std::vector<std::unique_ptr<HeroSlotClient>> records;
  records.push_back(HstSlot(0, nullptr));
  records.push_back(HstSlot(1, HstClass(HstWarriors)));
  records.push_back(HstSlot(2, HstClass(HstMages)));
  HstHost* w = f.Open(records);
  ASSERT_NE(w, nullptr);
  w->filtered = 504;
  // The filter is asked when the list fills: show again.
  f.ui->Manager().Close(HstHostId, true);
  f.ui->Run(0.2f);
  w = f.Open(records);
  ASSERT_NE(w, nullptr);
  w->filtered = 504;
  EXPECT_EQ(HstFixture::Ids(w->picker->AllHeroes()), (std::vector<int32_t>{502, 501, 503, 505}));
  EXPECT_EQ(HstFixture::Ids(w->picker->SelectedHeroes()), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(w->picker->GetSelectedSlotIndex(), 0);
  const int32_t before = w->changes;

  struct Step {
    int32_t tap;
    std::vector<int32_t> slots;
    const char* why;
  };
  const Step steps[] = {
      {505, {505, 0, 0}, "the mage takes slot 0, which takes anyone"},
      {501, {505, 501, 0}, "a warrior takes slot 1"},
      {505, {0, 501, 0}, "tapped again, the mage leaves slot 0"},
      {505, {505, 501, 0}, "and goes back to the first empty slot, 0"},
      {502, {505, 501, 0}, "no empty slot takes a warrior: refused"},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(f.ui->Tap(f.CellOf(*w, s.tap))) << s.why;
    f.ui->Run(0.6f);
    EXPECT_EQ(HstFixture::Ids(w->picker->SelectedHeroes()), s.slots) << s.why;
  }
  EXPECT_EQ(w->changes - before, 4);
  // The refusal told the player why: slot 2's requirement alert.
  EXPECT_TRUE(f.ui->Manager().IsOpened(WindowList::AlertWindow));
  f.ui->Manager().Close(WindowList::AlertWindow, true);
  f.ui->Run(0.6f);
  EXPECT_TRUE(w->picker->IsHeroSelected(2));
  EXPECT_TRUE(w->picker->IsHeroSelected(HeroTables::HERO));
  EXPECT_EQ(w->picker->GetSelectedSlotIndex(), 2);
  // Placed heroes' cells are selected.
  ASSERT_NE(w->picker->GetHeroScrollItem(*w->picker->SelectedHeroes()[0]), nullptr);
  EXPECT_TRUE(w->picker->GetHeroScrollItem(*w->picker->SelectedHeroes()[0])->isSelected);
  EXPECT_FALSE(w->picker->GetHeroScrollItem(*w->picker->AllHeroes()[0])->isSelected);

  // A host that refuses the tap stops it before anything changes.
  w->refused = 503;
  ASSERT_TRUE(f.ui->Tap(f.CellOf(*w, 503)));
  f.ui->Run(0.6f);
  EXPECT_EQ(HstFixture::Ids(w->picker->SelectedHeroes()), (std::vector<int32_t>{505, 501, 0}));
  EXPECT_EQ(w->clicks.back(), 503);

  // A tap on a filled slot takes its hero out.
  ASSERT_GE(w->picker->SpawnedSlots().size(), 2u);
  ASSERT_TRUE(f.ui->Tap("HstHost/slots/slotsList/content/" + w->picker->SpawnedSlots()[1]->RectTransform().name()));
  f.ui->Run(0.6f);
  EXPECT_EQ(HstFixture::Ids(w->picker->SelectedHeroes()), (std::vector<int32_t>{505, 0, 0}));

  // Pushed to the top for a tutorial pointer.
  w->picker->PushHeroToTop(2);
  EXPECT_EQ(w->picker->AllHeroes().front()->ItemId, ItemID(505));
  ASSERT_FALSE(w->picker->SpawnedItems().empty());
  EXPECT_EQ(w->picker->SpawnedItems().front()->DescId(), 2);

  w->picker->ClearSelectedHeroes();
  EXPECT_EQ(HstFixture::Ids(w->picker->SelectedHeroes()), (std::vector<int32_t>{0, 0, 0}));
}

// What an empty slot shows: its class's icon in the class's colour, an
// item's icon in gray, or the any-class icon; a filled one its hero; a
// record's own hero is put in; a placed hero that is deleted empties its
// slot and tells the host, a changed one stays placed.
TEST(HeroesSelection, SlotViewsAndInventoryUpdates) {
  HstFixture f;
  ASSERT_TRUE(f.ready);
  std::vector<std::unique_ptr<HeroItem>> heroes;
  heroes.push_back(HstHero(601, HeroTables::HERO, 1));
  heroes.push_back(HstHero(602, 2, 1));
  f.Add(std::move(heroes));
  std::vector<std::unique_ptr<HeroSlotClient>> records;
  records.push_back(HstSlot(0, HstClass(HstWarriors)));
  records.push_back(HstSlot(1, HstItem(HeroTables::WEAPON)));
  records.push_back(HstSlot(2, nullptr));
  records.push_back(HstSlot(3, nullptr));
  records[3]->HeroId = ItemID(602);
  HstHost* w = f.Open(records);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(HstFixture::Ids(w->picker->SelectedHeroes()), (std::vector<int32_t>{0, 0, 0, 602}));
  const auto& cells = w->picker->SpawnedSlots();
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0]->ShownClassIconPath(), "classes/warriors");
  EXPECT_EQ(cells[0]->classIconMesh->color, FromPacked(0x336699FFu));
  EXPECT_EQ(cells[1]->ShownClassIconPath(), "");
  EXPECT_EQ(cells[1]->itemIconImage->color, UIColors::gray);
  EXPECT_EQ(cells[2]->ShownClassIconPath(), TaskHeroSlot::anyClassMeshPath);
  EXPECT_EQ(cells[2]->classIconMesh->color, (Color{41, 65, 92, 255}));
  EXPECT_TRUE(HelperExtension::IsVisible(*cells[3]->heroGroup));
  EXPECT_EQ(cells[3]->HeroItem(), w->picker->SelectedHeroes()[3]);
  // The first empty slot is the highlighted one.
  EXPECT_TRUE(HelperExtension::IsVisible(*cells[0]->selectedGroup));
  EXPECT_FALSE(HelperExtension::IsVisible(*cells[1]->selectedGroup));

  ASSERT_TRUE(f.ui->Tap(f.CellOf(*w, 601)));
  f.ui->Run(0.6f);
  EXPECT_EQ(HstFixture::Ids(w->picker->SelectedHeroes()), (std::vector<int32_t>{601, 0, 0, 602}));
  EXPECT_TRUE(HelperExtension::IsVisible(*cells[0]->heroGroup));
  EXPECT_TRUE(HelperExtension::IsVisible(*cells[1]->selectedGroup));

  // 601 levels up (a new object), 602 is deleted, 603 arrives.
  const int32_t before = w->changes;
  std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
  auto levelled = HstHero(601, HeroTables::HERO, 1);
  levelled->SetLevel(2);
  batch.push_back(ItemUpdateContainer::Update(std::move(levelled)));
  batch.push_back(ItemUpdateContainer::Delete(ItemID(602)));
  batch.push_back(ItemUpdateContainer::Add(HstHero(603, 2, 2)));
  f.meta.Inventory().OnItemsUpdated(batch);
  f.ui->Run(0.6f);
  EXPECT_EQ(HstFixture::Ids(w->picker->SelectedHeroes()), (std::vector<int32_t>{601, 0, 0, 0}));
  EXPECT_EQ(w->picker->SelectedHeroes()[0]->Level(), 2);
  EXPECT_EQ(w->changes - before, 1);
  EXPECT_EQ(HstFixture::Ids(w->picker->AllHeroes()), (std::vector<int32_t>{603, 601}));
  EXPECT_EQ(f.ui->Text(f.CellOf(*w, 601) + "/level"), "2");
}

// The row of hero buttons: the owned heroes its screen's filter lets
// through, in the inventory's order and at most eight, yellow while the
// screen counts them chosen; the buttons left over are hidden. A tap names
// its button's hero.
TEST(HeroesSelection, TheButtonRowShowsTheFirstEightHeroesTheScreenLetsThrough) {
  HstFixture f;
  ASSERT_TRUE(f.ready);
  std::vector<std::unique_ptr<HeroItem>> heroes;
  for (int32_t id = 601; id <= 610; ++id) heroes.push_back(HstHero(id, HeroTables::HERO, 1));
  f.Add(std::move(heroes));
  auto* w = f.ui->Manager().Get<HstRowHost>(HstRowHostId);
  ASSERT_NE(w, nullptr);
  f.ui->Manager().ProcessOpen(w);
  f.ui->Run(0.2f);
  struct Case {
    const char* name;
    std::vector<int32_t> left;  // what the filter leaves out
    std::vector<int32_t> chosen;
    std::vector<int32_t> shown;
  };
  const Case cases[] = {
      {"every hero: the first eight", {}, {602}, {601, 602, 603, 604, 605, 606, 607, 608}},
      {"filtered: the next ones move up", {601, 603}, {605, 608}, {602, 604, 605, 606, 607, 608, 609, 610}},
      {"fewer than eight: the rest hidden", {601, 602, 603, 604, 605, 606, 607}, {610}, {608, 609, 610}},
  };
  auto in = [](const std::vector<int32_t>& ids, const HeroItem& hero) {
    return std::find(ids.begin(), ids.end(), hero.ItemId.mId) != ids.end();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w->row->Refresh([&](const HeroItem& hero) { return !in(c.left, hero); },
                    [&](const HeroItem& hero) { return in(c.chosen, hero); });
    ASSERT_EQ(w->row->buttons.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
      SCOPED_TRACE(i);
      const std::string path = "HstRowHost/heroes/hero" + std::to_string(i);
      const bool shown = i < c.shown.size();
      EXPECT_EQ(f.ui->Visible(path), shown);
      EXPECT_EQ(w->row->Cell(i).mId, shown ? c.shown[i] : ItemID::Invalid.mId);
      if (!shown) continue;
      const bool chosen = std::find(c.chosen.begin(), c.chosen.end(), c.shown[i]) != c.chosen.end();
      EXPECT_EQ(w->row->buttons[i]->element().color, chosen ? UIColors::yellow : UIColors::buttonBlue);
    }
  }
  ASSERT_TRUE(f.ui->Tap("HstRowHost/heroes/hero1"));
  f.ui->Run(0.5f);
  ASSERT_TRUE(f.ui->Tap("HstRowHost/heroes/hero2"));
  f.ui->Run(0.5f);
  EXPECT_EQ(w->taps, (std::vector<int32_t>{609, 610}));
  // A hidden button takes no tap.
  f.ui->Tap("HstRowHost/heroes/hero3");
  f.ui->Run(0.5f);
  EXPECT_EQ(w->taps.size(), 2u);
}
