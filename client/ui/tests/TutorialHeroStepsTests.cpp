// The hero steps on the real hero screens against the meta-server double:
// an item into an empty slot through the heroes screen's panel, the
// equipment selection popup and the compare window, and the character
// panel's named controls those steps point at (auto-equip among them).

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/battle/BattleWindowCatalogue.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/InventoryPanels.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "client/ui/heroes/EquipmentCompareWindow.h"
#include "client/ui/heroes/EquipmentWindow.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "client/ui/tutorial/ConfigurableTutorial.h"
#include "client/ui/tutorial/TutorialAssets.h"
#include "client/ui/tutorial/TutorialSteps.h"
#include "client/ui/tutorial/TutorialWindows.h"
#include "client/ui/base/PlayerBaseWindow.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/database/Requirements.h"
#include "meta/models/BuildingModels.h"
#include "meta/items/ConfigDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/LogCapture.h"
#include "testing/app/HeroTables.h"
#include "testing/app/TutorialStages.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/app/StatisticRecorder.h"
#include "testing/meta/MetaKinds.h"
#include "testing/ui/UiRig.h"


using namespace MetaWalkNames;
namespace {

// EquipItemEnds searches the log for the literal text "Tutorial step 51", so a new number here has
// to be carried into that string too; otherwise the NoSlotForType case counts no error line and
// fails.
constexpr int16_t HERO_STAGE = 51;
// These three are ids of single items the player owns. The HeroTables constants used beside them
// are description ids: the equip requests carry the former, while HsAsset and EquipCase::item take
// the latter.
constexpr int32_t HERO_ID = 500;
constexpr int32_t WEAPON_ID = 801;
constexpr int32_t GEAR_ID = 802;

// The hero tables with every hero and piece of class 1, so that the hero
// may wear weapon 201 (type 1) and gear 302 (type 2), and the six types.
std::unique_ptr<Yal::ItemsDataContainer> HsContent() {
  auto c = HeroTables::Container();
  for (auto& item : c->Items) {
    // A hero passes this cast, fails the next one and goes on to the following item; an item that
    // is neither hero nor equipment is left as it was.
    if (auto* hero = dynamic_cast<Yal::HeroItemDescription*>(item.get())) hero->HeroClassDescIds = {1};
    auto* e = dynamic_cast<Yal::EquipmentItemDescription*>(item.get());
    if (e == nullptr) continue;
    e->HeroClassDescId = 1;
    e->MainRpgParameterDescriptionId = 1;
    // Refers to the rarity with Id 1 that is added at the end of this function; the two numbers
    // have to stay equal.
    e->EquipmentRarityDescId = 1;
  }
  for (int16_t t = 1; t <= 6; ++t) {
    auto type = std::make_unique<Yal::EquipmentTypeDescription>();
    type->Id = t;
    type->Order = static_cast<float>(t);
    c->EquipmentTypeDescriptions.push_back(std::move(type));
  }
  auto rarity = std::make_unique<Yal::EquipmentRarityDescription>();
  rarity->Id = 1;
  rarity->StarsCount = 1;
  rarity->Name = "rarity_1";
  c->EquipmentRarities.push_back(std::move(rarity));
  return c;
}

// The hero's half of the "wears" link: the ids of the pieces it has on. The other half is the
// wearer passed to HsWeapon or HsGear, and the tests set both halves alike, so a hero listing 802
// comes with a gear whose wearer is 500.
std::unique_ptr<Shared::ArvMeta::Items::HeroItem> HsHero(std::vector<ItemID> equipment) {
  return std::make_unique<Shared::ArvMeta::Items::HeroItem>(ItemID(HERO_ID), HeroTables::HERO, HeroTables::HERO,
                                                            int16_t(1), int16_t(1), std::move(equipment), std::nullopt,
                                                            0, std::nullopt);
}

// A wearer of ItemID::Invalid makes a piece that lies unworn in the inventory.
std::unique_ptr<Shared::ArvMeta::Items::WeaponItem> HsWeapon(ItemID wearer) {
  auto w = std::make_unique<Shared::ArvMeta::Items::WeaponItem>(ItemID(WEAPON_ID), HeroTables::WEAPON, int16_t(1),
                                                                int16_t(0), wearer, std::nullopt, 0);
  w->RuneSlotsIndexes = {};
  return w;
}

std::unique_ptr<Shared::ArvMeta::Items::DefaultEquipmentItemClient> HsGear(ItemID wearer) {
  return std::make_unique<Shared::ArvMeta::Items::DefaultEquipmentItemClient>(
      ItemID(GEAR_ID), HeroTables::FIRST_GEAR, int16_t(0), int16_t(0), wearer, std::nullopt, 0);
}

// Builds the text of an equip step for a slot type and an item description; type 2 gives
// equipItemType the value "2". The "tut/..." values are term keys that SetUp gives texts to, which
// is why a test reads "Tap the slot" where the asset says "tut/slot". A key added here needs its
// term there.
std::string HsAsset(int16_t type, int16_t item) {
  return std::string(R"(<folder name="a"><str name="class" value="EquipItemTutorialStep"/>)") +
         R"(<str name="missclickGoToCharacterSelectWindow" value="tut/heroes"/>)" +
         R"(<int name="selectedHeroDescriptionId" value=")" + std::to_string(HeroTables::HERO) + R"("/>)" +
         R"(<str name="missclickOnEquipSlot" value="tut/slot"/>)" + R"(<int name="equipItemType" value=")" +
         std::to_string(type) + R"("/>)" + R"(<int name="equipItemId" value=")" + std::to_string(item) + R"("/>)" +
         R"(<str name="missclickOnEquipItem" value="tut/item"/><str name="missclickOnEquipButton" value="tut/equip"/>)" +
         R"(<str name="missclickBackFromWeaponRoom" value="tut/back"/></folder>)";
}

// Joins a client (meta), a server double and a window rig. A test pushes the player's items, waits
// until the inventory holds them, and only then calls StartTutorial, because the step looks at
// what is owned and worn when it begins. After that it alternates Run, which lets the windows move
// on, with taps and checks of what the blocking window points at.
class HeroSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    auto content = WithStage(HsContent());
    // Description 8 is the one the hero building in TrainingRoomPointsAtTheRealActButton is made
    // from.
    content->Items.push_back(MetaTesting::Described<Yal::HeroBuildingItemDescription>(8));
    ASSERT_TRUE(meta.UseDatabase(std::move(content)));
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(meta.ConnectTo(server));
    meta.Data().CurrentSceneName = "startup";
    UiRig::Options o;
    o.terms = {{"tut/heroes", "Tap the heroes"}, {"tut/slot", "Tap the slot"}, {"tut/item", "Tap the item"},
               {"tut/equip", "Tap equip"}, {"tut/back", "Tap back"}};
    o.windows = [](ArvWindowSettings& s) {
      Client::Battle::View::BattleWindowCatalogue::AddTo(s);
      TutorialWindows::AddTo(s);
    };
    ui = std::make_unique<UiRig>(o);
    InventoryPanels::Install();
  }
  void TearDown() override {
    // The order matters. The tutorial goes while the windows it points into still exist, and the
    // asset source is cleared because it is static and would carry over into the next test. The
    // rig is reset by hand since, as a member, it would otherwise outlive this function and so the
    // protocol's shutdown.
    ConfigurableTutorial::TryToDestroyTutorial();
    ConfigurableTutorial::SetAssetSource({});
    InventoryPanels::Uninstall();
    ui.reset();
    MetaProtocol::Shutdown();
  }
  // One stage that starts at once.
  static std::unique_ptr<Yal::ItemsDataContainer> WithStage(std::unique_ptr<Yal::ItemsDataContainer> c) {
    c->TutorialConfigDescription.push_back(Testing::App::StageStartingAtOnce(HERO_STAGE, "Equip"));
    return c;
  }
  // An ASSERT that fails in here leaves only Push, not the test that called it; the test goes on
  // to its next statement with the failure recorded.
  void Push(Entries entries) { ASSERT_TRUE(server.PushItems(0, std::move(entries), 1)); }
  // Draws a frame at each poll, so conditions that depend on windows opening or closing can come
  // true. A plain meta.PumpUntil draws nothing and suits conditions on the inventory or the server
  // alone.
  bool Until(const std::function<bool()>& done) {
    return meta.PumpUntil([&] {
      ui->Frame();
      return done();
    });
  }
  // Frames of real time with the connection pumped.
  void Run(float seconds) {
    for (float t = 0.0f; t < seconds; t += UiRig::FRAME) {
      // Pumping comes before the frame, so an update that arrives is already applied when the
      // windows are drawn.
      meta.Pump(1);
      ui->Frame();
    }
  }
  void StartTutorial(const std::string& asset) {
    // The text is captured by value because the source stays installed after this function
    // returns. The bundle's own name gets an empty folder; any other name gets the step under
    // test, whatever asset the stage asks for.
    ConfigurableTutorial::SetAssetSource([asset](const std::string& name) -> std::optional<std::string> {
      if (name == ConfigurableTutorial::TUTORIAL_CONFIG_BUNDLE) return std::string(R"(<folder name="c"/>)");
      return asset;
    });
    ConfigurableTutorial::TryCreate();
  }
  BlockingTutorialWindow* Blocking() {
    return ui->Manager().SearchWindow<BlockingTutorialWindow>(WindowList::BlockingTutorialWindow);
  }
  // An empty string stands for both "no blocking window" and "no target", so a comparison fails
  // with a readable message. Blocking() itself can be null, so the tests check it, or a path from
  // here, before they first read its misclick text.
  std::string Pointed() {
    BlockingTutorialWindow* b = Blocking();
    return b != nullptr && b->target() != nullptr ? b->target()->Path() : std::string();
  }
  // Needs StartTutorial to have run. The entry can still be read once IsRunning() is false, which
  // is when the tests look at isCompleted and isSetAside.
  const TutorialConfigEntry& Entry() const { return *ConfigurableTutorial::Instance()->Steps().at(0); }
  CharacterSelectWindow* Heroes() {
    return ui->Manager().SearchWindow<CharacterSelectWindow>(WindowList::CharacterSelectWindow);
  }

  // Declared first so that it exists before the client, the server and the windows, and is
  // destroyed after them.
  Testing::App::StatisticRecorder statistics;
  MetaRig meta;
  MetaServerDouble server;
  std::unique_ptr<UiRig> ui;
};

}  // namespace

// The whole lead: the main menu's heroes button (a tap beside it shows the
// misclick text), the empty slot 2 of the panel, the gear in the selection
// popup, the compare window's equip button (the request goes to the
// server), the way back out of the heroes screen; the stage reaches the
// server once.
TEST_F(HeroSteps, EquipItemLeadsFromTheMenuToTheEquippedGear) {
  Entries first;
  first.push_back(ItemUpdateContainer::Add(HsHero({})));
  first.push_back(ItemUpdateContainer::Add(HsGear(ItemID::Invalid)));
  Push(std::move(first));
  // Without this wait the step could start before the gear arrives and end at once, as it does in
  // the ItemNotOwned case.
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Equipment.Count() == 1; }));
  StartTutorial(HsAsset(2, HeroTables::FIRST_GEAR));
  ASSERT_TRUE(ConfigurableTutorial::IsRunning());
  Run(0.3f);
  ASSERT_EQ(Pointed(), "MainMenuWindow/bar/heroes");
  EXPECT_EQ(Blocking()->misclickText(), "Tap the heroes");
  // The result of this tap is not checked; what counts is that the mail window stays closed and
  // the hint appears.
  ui->Tap("MainMenuWindow/bar/mail");
  ui->Frame();
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::MailWindow));
  EXPECT_EQ(ui->Text("InfoPanelWindow/hint"), "Tap the heroes");
  Run(0.3f);
  ASSERT_TRUE(ui->Tap("MainMenuWindow/bar/heroes"));
  Run(0.3f);
  ASSERT_NE(Heroes(), nullptr);
  ASSERT_NE(Heroes()->SelectedHeroItem(), nullptr);
  // The panel's slot for type 2, found by its name in the panel.
  EXPECT_EQ(Blocking()->target(), &Heroes()->characterPanelWidget.shoesHeroEquipmentSlot->button->element());
  EXPECT_EQ(Pointed(), "CharacterSelectWindow/panel/equipment/slot2");
  EXPECT_EQ(Blocking()->misclickText(), "Tap the slot");
  ASSERT_TRUE(ui->Tap("CharacterSelectWindow/panel/equipment/slot2"));
  Run(0.3f);
  auto* popup = ui->Manager().SearchWindow<EquipmentSelectionPopup>(WindowList::EquipmentSelectionPopup);
  ASSERT_NE(popup, nullptr);
  EquipmentScrollItem* cell = popup->SearchItem(ItemID(GEAR_ID));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(Blocking()->target(), &cell->RectTransform());
  EXPECT_EQ(Blocking()->misclickText(), "Tap the item");
  // Gives the hole in the blocking window time to settle over the new target; a tap before that
  // does not get through.
  Run(0.3f);
  // The cell is tapped by the path the window reports, and the check above has already tied that
  // target to the cell of item 802.
  ASSERT_TRUE(ui->Tap(Pointed()));
  Run(0.3f);
  auto* compare = ui->Manager().SearchWindow<EquipmentCompareWindow>(WindowList::EquipmentCompare);
  ASSERT_NE(compare, nullptr);
  EXPECT_EQ(Blocking()->target(), &compare->exchangeButton->element());
  Run(0.3f);
  ASSERT_TRUE(ui->Tap(Pointed()));
  ASSERT_TRUE(meta.PumpUntil([&] { return server.RequestCount("Heroes.HeroEquip") == 1; }));
  Shared::ArvMeta::Items::HeroEquipEquipmentRequest equip{ItemID(HERO_ID), ItemID(GEAR_ID)};
  // Compares with the last request received, so the equip has to be the newest one. The expected
  // bytes come from the server double's own writer, which makes the two sides comparable.
  EXPECT_EQ(server.Requests().back().second, server.WriteAsRequests(equip));
  // The test plays the server's answer: hero 500 now lists gear 802, and gear 802 names hero 500
  // as its wearer. The popup is expected to close on this update.
  Entries worn;
  worn.push_back(ItemUpdateContainer::Update(HsHero({ItemID(GEAR_ID)})));
  worn.push_back(ItemUpdateContainer::Update(HsGear(ItemID(HERO_ID))));
  Push(std::move(worn));
  ASSERT_TRUE(Until([&] { return !ui->Manager().IsOpened(WindowList::EquipmentSelectionPopup); }));
  Run(0.3f);
  // The main menu has no top panel here: the heroes screen's own back.
  EXPECT_EQ(Pointed(), "CharacterSelectWindow/close");
  EXPECT_EQ(Blocking()->misclickText(), "Tap back");
  EXPECT_TRUE(ConfigurableTutorial::IsRunning());
  // The reply closes the spinner; the power-up announcement goes by itself.
  ASSERT_TRUE(Until([&] {
    return !ui->Manager().IsOpened(WindowList::WaitingSpinnerWindow) && !ui->Manager().IsOpened(WindowList::PowerUpWindow);
  }));
  Run(0.3f);
  ASSERT_TRUE(ui->Tap("CharacterSelectWindow/close"));
  Run(0.3f);
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::CharacterSelectWindow));
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_TRUE(Entry().isCompleted);
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::BlockingTutorialWindow));
  EXPECT_FALSE(CustomEventSystem::IsInputBlocked());
  // The stage counts as completed on the client before the server has heard of it, so its arrival
  // is waited for.
  ASSERT_TRUE(meta.PumpUntil([&] { return server.TutorialStages().size() == 1; }));
  EXPECT_EQ(server.TutorialStages(), std::vector<int16_t>{HERO_STAGE});
}

// With the heroes screen open already there is no main menu pointer; the
// step then ends at once when the slot is filled or the item is not owned,
// ends after the slot when the popup does not list the item, and is set
// aside with one error line when the type has no slot.
struct EquipCase {
  // Becomes part of the test's name, so it has to be unique among the cases and made of letters,
  // digits or underscores.
  const char* what;
  int16_t type;
  // A description id, not the id of an owned item.
  int16_t item;
  bool wearsGear;
  // True when the step points at the slot and waits for a tap there before it ends.
  bool pointsAtSlot;
  // True when the step fails instead of completing; the test expects exactly one of isSetAside and
  // isCompleted.
  bool setAside;
};

class EquipItemEnds : public HeroSteps, public ::testing::WithParamInterface<EquipCase> {};

TEST_P(EquipItemEnds, WithoutLeadingOn) {
  const EquipCase& c = GetParam();
  // Created before the tutorial starts, so that an error line written while the step begins is
  // caught.
  Testing::LogCapture log;
  Entries first;
  first.push_back(ItemUpdateContainer::Add(HsHero(c.wearsGear ? std::vector<ItemID>{ItemID(GEAR_ID)} : std::vector<ItemID>{})));
  first.push_back(ItemUpdateContainer::Add(HsGear(c.wearsGear ? ItemID(HERO_ID) : ItemID::Invalid)));
  first.push_back(ItemUpdateContainer::Add(HsWeapon(ItemID::Invalid)));
  Push(std::move(first));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Equipment.Count() == 2; }));
  ASSERT_NE(ui->Manager().Open(WindowList::CharacterSelectWindow), nullptr);
  Run(0.2f);
  StartTutorial(HsAsset(c.type, c.item));
  Run(0.3f);
  // Reached by ItemNotListed alone: the step points at slot2, the tap opens the popup for type 2,
  // the wanted weapon is of type 1 and so not in it, and the step ends with the popup still open.
  if (c.pointsAtSlot) {
    ASSERT_EQ(Pointed(), "CharacterSelectWindow/panel/equipment/slot" + std::to_string(c.type));
    ASSERT_TRUE(ui->Tap(Pointed()));
    Run(0.3f);
    EXPECT_TRUE(ui->Manager().IsOpened(WindowList::EquipmentSelectionPopup));
  }
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_EQ(Entry().isCompleted, !c.setAside);
  EXPECT_EQ(Entry().isSetAside, c.setAside);
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::BlockingTutorialWindow));
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::EquipmentCompare));
  EXPECT_FALSE(CustomEventSystem::IsInputBlocked());
  int32_t lines = 0;
  for (const std::string& l : log.Texts()) lines += l.find("Tutorial step 51") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, c.setAside ? 1 : 0);
  int32_t pointers = 0;
  // Counts how often the blocking window was given a target. For ItemNotListed the one entry is
  // the slot; a second would mean the step went on to point into the popup.
  for (const std::string& s : statistics.TutorialSteps) pointers += s.find("SetBlockingWindow") != std::string::npos ? 1 : 0;
  EXPECT_EQ(pointers, c.pointsAtSlot ? 1 : 0);
}

// SlotFilled has gear 802 on the hero already. ItemNotOwned asks for 999, which matches neither
// pushed piece. ItemNotListed asks for a weapon the player owns, but through the slot of type 2.
// NoSlotForType uses 9, beyond the panel's 1 to 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, EquipItemEnds,
    ::testing::Values(EquipCase{"SlotFilled", 2, HeroTables::FIRST_GEAR, true, false, false},
                      EquipCase{"ItemNotOwned", 2, 999, false, false, false},
                      EquipCase{"ItemNotListed", 2, HeroTables::WEAPON, false, true, false},
                      EquipCase{"NoSlotForType", 9, HeroTables::FIRST_GEAR, false, false, true}),
    [](const ::testing::TestParamInfo<EquipCase>& p) { return std::string(p.param.what); });

// The panel names its controls: the slots by type (none outside 1 to 6),
// the level-up and start buttons; the auto-equip button shows for an owned
// hero and equips the better piece of each type through the server.
TEST_F(HeroSteps, ThePanelNamesItsControlsAndAutoEquips) {
  Entries first;
  first.push_back(ItemUpdateContainer::Add(HsHero({})));
  first.push_back(ItemUpdateContainer::Add(HsWeapon(ItemID::Invalid)));
  first.push_back(ItemUpdateContainer::Add(HsGear(ItemID::Invalid)));
  Push(std::move(first));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Equipment.Count() == 2; }));
  ASSERT_NE(ui->Manager().Open(WindowList::CharacterSelectWindow), nullptr);
  Run(0.3f);
  CharacterSelectWindow* w = Heroes();
  ASSERT_NE(w, nullptr);
  const CharacterPanelWidget& panel = w->characterPanelWidget;
  for (int16_t type = 1; type <= 6; ++type) {
    HeroEquipmentSlot* slot = panel.SlotOf(type);
    ASSERT_NE(slot, nullptr) << type;
    EXPECT_EQ(slot->EquipmentTypeId(), type);
    // These names are the last part of the control paths, such as "panel/equipment/slot2", that
    // the equip tests tap.
    EXPECT_EQ(slot->button->element().name(), "slot" + std::to_string(type));
  }
  for (int16_t type : {int16_t(0), int16_t(7), int16_t(-1)}) EXPECT_EQ(panel.SlotOf(type), nullptr) << type;
  EXPECT_EQ(panel.weaponHeroEquipmentSlot, panel.SlotOf(1));
  EXPECT_EQ(panel.glovesHeroEquipmentSlot, panel.SlotOf(6));
  // Pointer comparisons: the panel has to refer to the window's own buttons, not to others that
  // look the same.
  EXPECT_EQ(panel.heroLevelUpButton, w->levelUpButton);
  EXPECT_EQ(panel.battleButton, w->battleButton);
  ASSERT_NE(panel.tabsButtonsGroup, nullptr);
  ASSERT_NE(panel.autoEquipButton, nullptr);
  EXPECT_TRUE(ui->Visible("CharacterSelectWindow/panel/autoEquip"));
  Run(0.3f);
  ASSERT_TRUE(ui->Tap("CharacterSelectWindow/panel/autoEquip"));
  // The hero wears nothing and the player owns one piece each of types 1 and 2, so two requests
  // are due; types 3 to 6 have nothing to put on and send none.
  ASSERT_TRUE(meta.PumpUntil([&] { return server.RequestCount("Heroes.HeroEquip") == 2; }));
  // Type 1 first, then type 2.
  std::vector<std::vector<uint8_t>> sent;
  for (const auto& [name, bytes] : server.Requests()) {
    // Picks the equip requests out of whatever else the client sent, keeping their order of
    // arrival, which the checks below rely on.
    if (name == "Heroes.HeroEquip") sent.push_back(bytes);
  }
  ASSERT_EQ(sent.size(), 2u);
  Shared::ArvMeta::Items::HeroEquipEquipmentRequest weapon{ItemID(HERO_ID), ItemID(WEAPON_ID)};
  Shared::ArvMeta::Items::HeroEquipEquipmentRequest gear{ItemID(HERO_ID), ItemID(GEAR_ID)};
  EXPECT_EQ(sent[0], server.WriteAsRequests(weapon));
  EXPECT_EQ(sent[1], server.WriteAsRequests(gear));
}

// The training room on the real base window: the window opens on the hero
// building, the pointer rests on its act button and the step is over; the
// player's tap there goes through the hole and opens the heroes screen.
TEST_F(HeroSteps, TrainingRoomPointsAtTheRealActButton) {
  Entries first;
  // Left empty and moved in: a vector of unique_ptr cannot be copied.
  std::vector<std::unique_ptr<Shared::ArvMeta::HeroSlotClient>> slots;
  first.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroBuildingItem>(
      ItemID(700), int16_t(8), int16_t(1), 0, std::nullopt, false, std::move(slots), std::nullopt)));
  Push(std::move(first));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().HeroBuildingItem != nullptr; }));
  StartTutorial(R"(<folder name="a"><str name="class" value="TrainingRoomTutorialStep"/>)"
                R"(<str name="missclickOnEnterHeroRoom" value="tut/back"/></folder>)");
  Run(0.3f);
  // Unlike the equip step, this one ends with its blocking window still open, so the checks below
  // read the target and text after the tutorial has stopped running.
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_TRUE(Entry().isCompleted);
  auto* base = ui->Manager().SearchWindow<PlayerBaseWindow>(WindowList::PlayerBaseWindow);
  ASSERT_NE(base, nullptr);
  ASSERT_NE(Blocking(), nullptr);
  EXPECT_EQ(Blocking()->target(), &base->actButton.button->element());
  EXPECT_EQ(Pointed(), "PlayerBaseWindow/panel/buttons/act");
  EXPECT_EQ(Blocking()->misclickText(), "Tap back");
  Run(1.0f);
  ASSERT_TRUE(ui->Tap("PlayerBaseWindow/panel/buttons/act"));
  Run(0.5f);
  EXPECT_TRUE(ui->Manager().IsOpened(WindowList::CharacterSelectWindow));
}
