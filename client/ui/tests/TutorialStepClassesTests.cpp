// The step classes of the first missions and boxes, the base and the game
// modes, run by the runner over screens of the test: each screen holds the
// controls the steps point at under the paths of the real screens, and a
// tap on one does what the player's tap would (opens the next screen,
// closes this one). Only taps inside the blocking window's hole get
// through. A step whose building or control is missing is set aside with
// one error line.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/battle/BattleWindowCatalogue.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "client/ui/tutorial/ConfigurableTutorial.h"
#include "client/ui/tutorial/TutorialAssets.h"
#include "client/ui/tutorial/TutorialSteps.h"
#include "client/ui/tutorial/TutorialWindows.h"
#include "client/ui/base/PlayerBase.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/buildings/CraftDescriptions.h"
#include "meta/buildings/HeroTaskDescriptions.h"
#include "meta/database/Requirements.h"
#include "meta/missions/AsyncPvpArenaDescriptions.h"
#include "meta/items/ConfigDescriptions.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/CraftModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/HeroTaskModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/LogCapture.h"
#include "testing/app/HeroTables.h"
#include "testing/app/TutorialStages.h"
#include "testing/app/MetaRig.h"
#include "testing/app/StatisticRecorder.h"
#include "testing/meta/MetaKinds.h"
#include "testing/ui/UiRig.h"

using namespace MetaWalkNames;

namespace {

// The runner puts this number into its log lines and statistic names. SetAsideLines searches for
// "Tutorial step 41" and the cases compare strings such as "STEP_41_STARTED" literally, so a new
// number here needs those strings changed with it.
constexpr int16_t CLASS_STAGE = 41;

// What a tap on "<window name>/<path>" does, set by each case.
std::map<std::string, std::function<void()>>& ClassTaps() {
  // One map for the whole test process. It outlives each case, which is why the fixture empties it
  // both in SetUp and in TearDown. The keys have the same form as the paths given to ui->Tap and
  // returned by Pointed.
  static std::map<std::string, std::function<void()>> taps;
  return taps;
}

// Extra elements (not buttons) a case wants in a screen, by window name.
std::map<std::string, std::vector<std::string>>& ClassMarks() {
  // The marks are read while a ClassScreen is being constructed, so a case must fill them in
  // before the window is first built. A mark added later does not appear in a screen that already
  // exists.
  static std::map<std::string, std::vector<std::string>> marks;
  return marks;
}

// Every control of every screen at a place of its own, so that a tap finds
// the one meant whatever lies below.
int32_t ClassSlot(const std::string& key) {
  static std::map<std::string, int32_t> slots;
  auto it = slots.find(key);
  // A new key takes the number of keys known so far: the first control gets 0, the next 1. The
  // size is read before the insertion. The map is not cleared between cases, so a control keeps
  // its place for the whole process, and the buttons of one screen, added in one go, get
  // neighbouring numbers.
  if (it == slots.end()) it = slots.emplace(key, static_cast<int32_t>(slots.size())).first;
  return it->second;
}

// A screen with buttons at the given paths.
class ClassScreen final : public ArvBaseWindow {
 public:
  ClassScreen(const std::string& name, const std::vector<std::string>& buttons) : ArvBaseWindow(name) {
    root().SetStretch();
    for (const std::string& path : buttons) Add(name, path, ClassSlot(name + "/" + path), true);
    // Indexing with [] gives an empty list for a screen without marks, so nothing is added then.
    // Marks share the slot numbering with the buttons but get no click handler, so ClassTaps has
    // no effect on them.
    for (const std::string& path : ClassMarks()[name]) Add(name, path, ClassSlot(name + "/" + path), false);
  }

 private:
  void Add(const std::string& name, const std::string& path, int32_t k, bool button) {
    UIElement* parent = &root();
    std::string rest = path;
    // Cuts the path at its slashes and walks down one element per part, creating those not there
    // yet. For "packs/pack3/openOne" the loop goes through packs and pack3 and leaves "openOne" in
    // rest as the name of the control itself. Find comes before AddChild so that pack0 and pack3
    // share one packs element; a second element of that name would make lookups by path ambiguous.
    for (size_t cut = rest.find('/'); cut != std::string::npos; cut = rest.find('/')) {
      const std::string part = rest.substr(0, cut);
      UIElement* next = parent->Find(part);
      if (next == nullptr) {
        next = &parent->AddChild(part);
        // In-between elements are stretched like the root, so that the place worked out from the
        // slot means the same whatever the depth of the path.
        next->SetStretch();
      }
      parent = next;
      rest = rest.substr(cut + 1);
    }
    // Six columns by six rows. Slot 8 is column 2, row 1: x = 0.08 + 0.30 = 0.38 and y = 0.1 +
    // 0.15 = 0.25. Slot 36 would land on slot 0 again. The 29 buttons of ClassScreens and the two
    // marks of the battle pass cases make 31, so the places stay distinct; more than five further
    // controls would need a larger grid.
    const Vec2 at{0.08f + 0.15f * float(k % 6), 0.1f + 0.15f * float((k / 6) % 6)};
    if (!button) {
      UITemplates::Image(*parent, rest, at, Vec2{60.0f, 40.0f}, UIColors::white);
      return;
    }
    ArvButton& b = UITemplates::Button(*this, *parent, rest, at, UIColors::buttonGreen);
    b.element().sizeDelta = Vec2{120.0f, 70.0f};
    const std::string key = name + "/" + path;
    // The handler is looked up at the moment of the tap, not when the button is made, so a case
    // may set or replace one while the screen is already open. The key is captured by value
    // because the button outlives this call. A control without a handler takes the tap and does
    // nothing.
    b.onClick = [key] {
      auto it = ClassTaps().find(key);
      if (it != ClassTaps().end() && it->second) it->second();
    };
  }
};

struct ScreenSpec {
  // The id is what the manager opens and searches by; the name is the first part of the keys in
  // ClassTaps, ClassMarks and Pointed. Both have to agree with what the steps use, or the step
  // under test does not find its control.
  int32_t id;
  const char* name;
  // Paths below the window's root. A control left out here counts as missing for the step:
  // BoxesWindow lists pack0 and pack3, and the case asking for pack 5 relies on that.
  std::vector<std::string> buttons;
  bool fullscreen;
};

// An empty button list is meant: the loading window has nothing to press, the events window gets
// its elements from ClassMarks, and for the runes window it is enough that it opens.
const std::vector<ScreenSpec>& ClassScreens() {
  static const std::vector<ScreenSpec> screens = {
      {WindowList::MainMenuWindow, "MainMenuWindow", {"bar/heroes", "bar/missionMap", "bar/events"}, false},
      {WindowList::PlayerBaseWindow, "PlayerBaseWindow", {"panel/buttons/build", "panel/buttons/act"}, false},
      {WindowList::GlobalMapWindow, "GlobalMapWindow", {"acts/act0", "tower", "close"}, true},
      {WindowList::Tower, "TowerWindow", {"start"}, true},
      {WindowList::TowerMissionStart, "TowerMissionStartWindow", {"heroes/desc1", "heroes/desc2", "start"}, true},
      {WindowList::LoadingWindow, "LoadingWindow", {}, false},
      {WindowList::CampaignMissionWindow, "CampaignMissionWindow", {"panel/mission/start", "difficulty/difficulty0",
                                                                    "difficulty/difficulty1"}, true},
      {WindowList::AggregatorMissions, "AggregatorMissionsWindow", {"startBattle", "maxPower", "battlePass"}, true},
      {WindowList::AggregatorMaxPowerPopup, "AggregatorPowerPopup", {"close"}, false},
      {WindowList::MetaEvents, "MetaEventsWindow", {}, true},
      {WindowList::RewardsWindow, "RewardsWindow", {"close"}, false},
      {WindowList::CharacterSelectWindow, "CharacterSelectWindow", {"panel/battle"}, true},
      {WindowList::DailyMissionsWindow, "DailyMissionsWindow", {"list/mission0/tap"}, true},
      {WindowList::TasksWindow, "TasksWindow", {"tasks/task0/start", "tasks/task1/start"}, true},
      {WindowList::TaskStartWindow, "TaskStartWindow", {"close"}, false},
      {WindowList::CraftHeroSelection, "CraftHeroSelectionWindow", {"close"}, true},
      {WindowList::Boxes, "BoxesWindow", {"packs/pack0/openOne", "packs/pack3/openOne"}, true},
      {WindowList::OpenBox, "OpenBoxWindow", {"close"}, true},
      {WindowList::SecondRunesWindow, "SecondRunesWindow", {}, true},
  };
  return screens;
}

UiRig::Options ClassWindows() {
  UiRig::Options o;
  // Term keys and their texts. Cases put the key into a missclick field and expect the text, so
  // "tut/map" in an asset has to come out as "Tap the map".
  o.terms = {{"tut/map", "Tap the map"}, {"tut/tower", "Tap the tower"}};
  o.windows = [](ArvWindowSettings& s) {
    for (const ScreenSpec& spec : ClassScreens()) {
      ArvWindowSettings::Entry e;
      e.id = spec.id;
      e.name = spec.name;
      e.isFullscreen = spec.fullscreen;
      const std::string name = spec.name;
      const std::vector<std::string> buttons = spec.buttons;
      // The template builds a new ClassScreen on every call, so the marks are read afresh each
      // time. The name and the paths are captured as copies.
      e.windowTemplate = [name, buttons] { return std::unique_ptr<ArvBaseWindow>(new ClassScreen(name, buttons)); };
      s.data.push_back(std::move(e));
    }
    // The dialogs, the blocking window and other windows that are not in ClassScreens come from
    // the two catalogues. Here the cases work with the catalogues' windows and not with ones made
    // by the test.
    Client::Battle::View::BattleWindowCatalogue::AddTo(s);
    TutorialWindows::AddTo(s);
  };
  return o;
}

std::string ClassAsset(const std::string& className, const std::string& fields) {
  // The fields are pasted in as they are, after the class name, so the caller has to pass complete
  // elements; an empty string gives a step with its default fields.
  return R"(<folder name="a"><str name="class" value=")" + className + R"("/>)" + fields + "</folder>";
}

std::string Dialog(const char* field) {
  // A list with a single line under index 0, spoken by "Guide" with the text "Look". The reading
  // test checks for exactly this size and text.
  return std::string(R"(<folder name=")") + field +
         R"("><folder name="0"><str name="name" value="Guide"/><str name="text" value="Look"/></folder></folder>)";
}

// One stage that starts at once with the asset given; a player in the lobby.
class StepClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    ClassTaps().clear();
    ClassMarks().clear();
  }
  // Sets the world up in the order the runner needs: database, inventory, scene name, screens, the
  // case's own beforeCreate, asset source, and the runner last. TryCreate starts the stage from
  // what it finds at that moment, so handlers, marks and items belong before this call, apart from
  // handlers for later taps.
  void Start(const std::string& asset, std::vector<std::unique_ptr<ItemUpdateContainer>> items = {}) {
    auto content = HeroTables::Container();
    content->TutorialConfigDescription.push_back(Testing::App::StageStartingAtOnce(CLASS_STAGE, "Case"));
    // The buildings the cases give the player.
    content->Items.push_back(MetaTesting::Described<Yal::ContainersBuildingItemDescription>(9));
    // These description ids must match the DescId of the items the cases build: 9 boxes, 11 craft,
    // 12 hero tasks, 14 arena, 15 runes, 8 heroes. They go in for every case, so a case about a
    // missing building lacks the player's item and not the description.
    content->Items.push_back(MetaTesting::Described<Yal::CraftBuildingItemDescription>(11));
    content->Items.push_back(MetaTesting::Described<Yal::HeroTaskBuildingItemDescription>(12));
    content->Items.push_back(MetaTesting::Described<Yal::AsyncPvpArenaBuildingItemDescription>(14));
    content->Items.push_back(MetaTesting::Described<Yal::RunesBuildingItemDescription>(15));
    content->Items.push_back(MetaTesting::Described<Yal::HeroBuildingItemDescription>(8));
    ASSERT_TRUE(meta.UseDatabase(std::move(content)));
    // Comes after the database, since the items refer to its descriptions by id. With no items the
    // inventory is left untouched, which is how a case gets a player without buildings.
    if (!items.empty()) meta.Inventory().OnItemsUpdated(items);
    // The scene name that counts as the lobby in these cases; the mission case switches it to
    // "battle" and back to play a battle.
    meta.Data().CurrentSceneName = "startup";
    ui = std::make_unique<UiRig>(ClassWindows());
    if (beforeCreate) beforeCreate();
    // Every name other than the shared configuration gets the asset of the case, whatever the
    // stage calls its step. The asset is captured by value because the source stays installed
    // until TearDown, long after Start has returned.
    ConfigurableTutorial::SetAssetSource([asset](const std::string& name) -> std::optional<std::string> {
      if (name == ConfigurableTutorial::TUTORIAL_CONFIG_BUNDLE) {
        return std::string(R"(<folder name="c"><str name="missclickOnBackToLobby" value="tut/back"/></folder>)");
      }
      return asset;
    });
    ConfigurableTutorial::TryCreate();
  }
  // The tutorial goes first, while the windows it works with still exist, then the asset source,
  // then the screens. The handler map is emptied after that because handlers may refer to locals
  // of a test body that has already ended.
  void TearDown() override {
    ConfigurableTutorial::TryToDestroyTutorial();
    ConfigurableTutorial::SetAssetSource({});
    ui.reset();
    ClassTaps().clear();
    ClassMarks().clear();
  }
  BlockingTutorialWindow* Blocking() const {
    return ui->Manager().SearchWindow<BlockingTutorialWindow>(WindowList::BlockingTutorialWindow);
  }
  // The path of the control the blocking window points at ("" for none or
  // a world-position target).
  std::string Pointed() const {
    // Path() begins with the window's name, so the result can be compared with a key of ClassTaps
    // or handed to ui->Tap as it is. An empty string alone does not tell a world-position hole
    // from no pointer; a case that cares checks Blocking() as well.
    BlockingTutorialWindow* b = Blocking();
    return b != nullptr && b->target() != nullptr ? b->target()->Path() : std::string();
  }
  // Start registers one stage, so the entry is the first. It can still be read after the step has
  // ended, because the instance lives until TearDown; before Start there is nothing to read.
  const TutorialConfigEntry& Entry() const { return *ConfigurableTutorial::Instance()->Steps().at(0); }
  void OpensOnTap(const std::string& key, int32_t id) {
    // Replaces an earlier handler for the same control. The id is captured by value and the
    // manager is asked for at the time of the tap, so this may be called before Start has created
    // the screens.
    ClassTaps()[key] = [id] { ArvWindowManager::Instance()->Open(id); };
  }
  void ClosesOnTap(const std::string& key, int32_t id) {
    ClassTaps()[key] = [id] { ArvWindowManager::Instance()->Close(id, true); };
  }
  // Clicks through the dialog window's lines.
  void ClickThroughDialog() {
    // The guard ends the loop after four rounds, so a dialog that does not close makes the checks
    // after it fail instead of hanging the run. One round is 0.6 s of waiting, the tap and 0.3 s
    // more; with no dialog open no time passes.
    for (int32_t guard = 0; guard < 4 && ui->Manager().IsOpened(WindowList::IngameDialog); ++guard) {
      ui->Run(0.6f);
      ui->Tap("IngameDialog/button");
      ui->Run(0.3f);
    }
  }

  // Declared first and so destroyed last, after the screens and the meta rig. It keeps the whole
  // history of step names, so a case can also tell that something did not happen in between two
  // checks.
  Testing::App::StatisticRecorder statistics;
  MetaRig meta;
  std::unique_ptr<UiRig> ui;
  // Run once the screens exist, before the runner.
  std::function<void()> beforeCreate;
};

// The number of renames is what the arena step goes by: with 1 it goes straight on, without the
// rename dialog.
std::unique_ptr<ItemUpdateContainer> Account(int32_t renames) {
  auto a = std::make_unique<Shared::ArvMeta::Items::AccountClientItem>();
  a->ItemId = ItemID(1);
  a->DescId = 13;
  a->Name = "Knight";
  a->RenamesCount = renames;
  a->SetLevel(1);
  return ItemUpdateContainer::Add(std::move(a));
}

// For item types that can be default-constructed and need no more than an id and a description id;
// fields not set here keep their defaults. The description id must be one of those Start
// registers.
template <class T>
std::unique_ptr<T> Building(int32_t id, int16_t desc) {
  auto b = std::make_unique<T>();
  b->ItemId = ItemID(id);
  b->DescId = desc;
  return b;
}

// Counts the captured lines that mention the step. The capture has to exist before Start, or a
// line written while the runner is being created is missed.
int32_t SetAsideLines(const Testing::LogCapture& log) {
  int32_t n = 0;
  for (const std::string& l : log.Texts()) n += l.find("Tutorial step 41") != std::string::npos ? 1 : 0;
  return n;
}

}  // namespace

// Each class reads its own fields: a value of each kind lands in its field,
// and a bad one refuses the asset naming the field.
TEST(TutorialStepClassAssets, EachClassReadsItsFields) {
  // The check casts to the expected class by reference, so a step of the wrong class throws and
  // fails the test instead of passing unnoticed. The test needs no screens: the assets go straight
  // to the loader.
  struct Case {
    const char* className;
    std::string fields;
    std::function<bool(BaseTutorialStep&)> check;
  };
  const std::vector<Case> cases = {
      {"GoToCurrentMissionTutorialStep", R"(<str name="missclickOnBattleStart" value="k"/>)",
       [](BaseTutorialStep& s) { return dynamic_cast<GoToCurrentMissionTutorialStep&>(s).missclickOnBattleStart == "k"; }},
      {"SecondHeroMissionTutorialStep",
       R"(<int name="targetHeroDescId" value="7"/><int name="actButton" value="2"/><str name="autoequipWait" value="1.5"/><folder name="waitWindowsAfterBattle"><int name="0" value="22"/></folder>)",
       [](BaseTutorialStep& s) {
         auto& t = dynamic_cast<SecondHeroMissionTutorialStep&>(s);
         // The times in this table (1.5, 0.25, 2 and 0.5) have exact float values, which is why
         // they can be compared with ==. A time such as 0.1 read from text would have to be
         // compared as a float literal.
         return t.targetHeroDescId == 7 && t.actButton == 2 && t.autoequipWait == 1.5f &&
                t.waitWindowsAfterBattle.size() == 1 && t.waitWindowsAfterBattle[0].windowId == 22;
       }},
      {"ChestRoomTutorialStep", R"(<int name="itemDesc" value="300"/>)" + Dialog("afterNewGunDialog"),
       [](BaseTutorialStep& s) {
         auto& t = dynamic_cast<ChestRoomTutorialStep&>(s);
         return t.itemDesc == 300 && t.afterNewGunDialog.size() == 1 && t.afterNewGunDialog[0].text == "Look";
       }},
      {"OpenChestTutorialStep", R"(<int name="chestId" value="3"/><str name="delay" value="0.25"/>)",
       [](BaseTutorialStep& s) {
         auto& t = dynamic_cast<OpenChestTutorialStep&>(s);
         return t.chestId == 3 && t.delay == 0.25f;
       }},
      {"GradeBuildingTutorialStep", R"(<int name="descriptionId" value="8"/><int name="fromGrade" value="2"/>)",
       [](BaseTutorialStep& s) {
         auto& t = dynamic_cast<GradeBuildingTutorialStep&>(s);
         return t.descriptionId == 8 && t.fromGrade == 2;
       }},
      {"CraftTutorialStep", Dialog("noFreeHeroDialog") + R"(<str name="missclickOnCollectCraft" value="c"/>)",
       [](BaseTutorialStep& s) {
         auto& t = dynamic_cast<CraftTutorialStep&>(s);
         return t.noFreeHeroDialog.size() == 1 && t.missclickOnCollectCraft == "c";
       }},
      {"TasksTutorialStep", R"(<str name="missclickOnStartTask" value="t"/>)",
       [](BaseTutorialStep& s) { return dynamic_cast<TasksTutorialStep&>(s).missclickOnStartTask == "t"; }},
      {"TowerTutorialStep", Dialog("towerDialog"),
       [](BaseTutorialStep& s) { return dynamic_cast<TowerTutorialStep&>(s).towerDialog.size() == 1; }},
      {"HalloweenTutorialStep", R"(<int name="metaEventId" value="-3"/>)",
       [](BaseTutorialStep& s) { return dynamic_cast<HalloweenTutorialStep&>(s).metaEventId == -3; }},
      {"HardModeTutorialStep", R"(<str name="missClickOnHard" value="h"/>)",
       [](BaseTutorialStep& s) { return dynamic_cast<HardModeTutorialStep&>(s).missClickOnHard == "h"; }},
      {"AsyncPvpTutorialStep", R"(<str name="waitTimer" value="2"/>)",
       [](BaseTutorialStep& s) { return dynamic_cast<AsyncPvpTutorialStep&>(s).waitTimer == 2.0f; }},
      {"AggregatorTutorialStep", R"(<str name="missclickStartButton" value="s"/>)",
       [](BaseTutorialStep& s) { return dynamic_cast<AggregatorTutorialStep&>(s).missclickStartButton == "s"; }},
      {"AggregatorRewardTutorialStep", R"(<str name="delayTime" value="0.5"/>)",
       [](BaseTutorialStep& s) { return dynamic_cast<AggregatorRewardTutorialStep&>(s).delayTime == 0.5f; }},
      {"DailyMissionTutorialStep", R"(<int name="heroDesc" value="5"/>)",
       [](BaseTutorialStep& s) { return dynamic_cast<DailyMissionTutorialStep&>(s).heroDesc == 5; }},
      {"EquipItemTutorialStep",
       R"(<int name="selectedHeroDescriptionId" value="3"/><int name="equipItemType" value="6"/>)"
       R"(<int name="equipItemId" value="302"/><str name="missclickBackFromWeaponRoom" value="b"/>)",
       [](BaseTutorialStep& s) {
         auto& t = dynamic_cast<EquipItemTutorialStep&>(s);
         return t.selectedHeroDescriptionId == 3 && t.equipItemType == 6 && t.equipItemId == 302 &&
                t.missclickBackFromWeaponRoom == "b";
       }},
      {"RuneTutorialStep", Dialog("explainDialog") + R"(<str name="missclickEnterRoom" value="r"/>)",
       [](BaseTutorialStep& s) {
         auto& t = dynamic_cast<RuneTutorialStep&>(s);
         return t.explainDialog.size() == 1 && t.introDialog.empty() && t.missclickEnterRoom == "r";
       }},
      {"TrainingRoomTutorialStep", R"(<str name="missclickOnEnterHeroRoom" value="h"/>)",
       [](BaseTutorialStep& s) { return dynamic_cast<TrainingRoomTutorialStep&>(s).missclickOnEnterHeroRoom == "h"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    auto step = TutorialAssets::LoadStep(ClassAsset(c.className, c.fields), "x.asset");
    // Ends the whole test at the first class that does not load, since the next line uses the
    // step. The trace names the class.
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(c.check(*step));
  }
  struct Bad {
    const char* className;
    const char* fields;
    const char* line;
  };
  // Each line has the form file, field, reason. Values lie just outside what the field takes:
  // 40000 and 70000 are above 32767, the top of a signed 16-bit number, -2 is below the allowed 0
  // and "inf" is no time up to 3600 s. For an element inside a list the field is a path, such as
  // waitWindows/0.
  const Bad bad[] = {
      {"SecondHeroMissionTutorialStep", R"(<str name="actButton" value="act"/>)",
       "x.asset: actButton: 'act' is not a 32-bit number"},
      {"OpenChestTutorialStep", R"(<str name="delay" value="-2"/>)", "x.asset: delay: '-2' is not a time of 0 to 3600 s"},
      {"GradeBuildingTutorialStep", R"(<int name="fromGrade" value="40000"/>)",
       "x.asset: fromGrade: '40000' is not a 16-bit number"},
      {"AsyncPvpTutorialStep", R"(<str name="waitTimer" value="inf"/>)",
       "x.asset: waitTimer: 'inf' is not a time of 0 to 3600 s"},
      {"TowerTutorialStep", R"(<str name="mapDialog" value="x"/>)", "x.asset: mapDialog: not a list of lines"},
      {"DailyMissionTutorialStep", R"(<folder name="waitWindows"><str name="0" value="w"/></folder>)",
       "x.asset: waitWindows/0: not a window id"},
      {"EquipItemTutorialStep", R"(<int name="equipItemType" value="70000"/>)",
       "x.asset: equipItemType: '70000' is not a 16-bit number"},
      {"RuneTutorialStep", R"(<str name="introDialog" value="x"/>)", "x.asset: introDialog: not a list of lines"},
  };
  for (const Bad& b : bad) {
    // A new capture for each case, so the count of one means that this asset gave exactly one line
    // and nothing carried over from the asset before.
    Testing::LogCapture log;
    EXPECT_EQ(TutorialAssets::LoadStep(ClassAsset(b.className, b.fields), "x.asset"), nullptr) << b.className;
    ASSERT_EQ(log.Texts().size(), 1u) << b.className;
    EXPECT_EQ(log.Texts()[0], b.line);
  }
}

// The tower: the main menu's map button, the map's tower over a 200 x 200
// hole (a tap beside it is swallowed), the tower's start, then the dialog.
TEST_F(StepClasses, TowerLeadsFromTheMapIntoTheTower) {
  OpensOnTap("MainMenuWindow/bar/missionMap", WindowList::GlobalMapWindow);
  OpensOnTap("GlobalMapWindow/tower", WindowList::Tower);
  int32_t closes = 0;
  // Handlers that count by reference, like this one, are good only while the test body runs. Taps
  // happen there and nowhere else, and TearDown clears the map.
  ClassTaps()["GlobalMapWindow/close"] = [&] { ++closes; };
  OpensOnTap("TowerWindow/start", WindowList::TowerMissionStart);
  Start(ClassAsset("TowerTutorialStep", R"(<str name="missClickMapButton" value="tut/map"/>)"
                                        R"(<str name="missClickOnTower" value="tut/tower"/>)" +
                                            Dialog("towerDialog")));
  ASSERT_TRUE(ConfigurableTutorial::IsRunning());
  // The two runs of 0.4 s bracket the pause: after 0.4 s the pointer must not be there yet, after
  // 0.8 s it must be.
  ui->Run(0.4f);
  // Still in the lobby opening's pause.
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::BlockingTutorialWindow));
  ui->Run(0.4f);
  EXPECT_EQ(Pointed(), "MainMenuWindow/bar/missionMap");
  ASSERT_TRUE(ui->Tap("MainMenuWindow/bar/missionMap"));
  ui->Run(0.2f);
  ASSERT_TRUE(ui->Manager().IsOpened(WindowList::GlobalMapWindow));
  // The map button: a world-position hole of 200 x 200 over its centre.
  BlockingTutorialWindow* blocking = Blocking();
  ASSERT_NE(blocking, nullptr);
  // No target element but a hole placed by position; this is why the checks go on to measure the
  // rectangle instead of using Pointed.
  EXPECT_EQ(blocking->target(), nullptr);
  EXPECT_EQ(blocking->misclickText(), "Tap the tower");
  const Rect hole = blocking->blockingClickRectTransform->WorldRect();
  EXPECT_FLOAT_EQ(hole.w, 200.0f);
  EXPECT_FLOAT_EQ(hole.h, 200.0f);
  const Rect tower = ui->Find("GlobalMapWindow/tower")->WorldRect();
  EXPECT_NEAR(hole.x + hole.w * 0.5f, tower.x + tower.w * 0.5f, 0.5f);
  EXPECT_NEAR(hole.y + hole.h * 0.5f, tower.y + tower.h * 0.5f, 0.5f);
  // The close button holds the slot right after the tower's, so it is the nearest neighbour and
  // still has to lie outside the hole, whose edge is 100 from the tower's centre. The handler
  // would count the tap if the blocking window let it through.
  ui->Tap("GlobalMapWindow/close");
  ui->Frame();
  EXPECT_EQ(closes, 0);
  ASSERT_TRUE(ui->Tap("GlobalMapWindow/tower"));
  ui->Run(0.2f);
  EXPECT_EQ(Pointed(), "TowerWindow/start");
  ASSERT_TRUE(ui->Tap("TowerWindow/start"));
  ui->Run(0.2f);
  ASSERT_TRUE(ui->Manager().IsOpened(WindowList::IngameDialog));
  EXPECT_TRUE(ConfigurableTutorial::IsRunning());
  ClickThroughDialog();
  ui->Run(0.1f);
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_TRUE(Entry().isCompleted);
  // A step has to give input back when it ends. Left blocked, the player could press nothing after
  // the tutorial.
  EXPECT_FALSE(CustomEventSystem::IsInputBlocked());
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::BlockingTutorialWindow));
  // Stops here when nothing was recorded, because front() and back() of an empty vector are
  // undefined.
  ASSERT_FALSE(statistics.TutorialSteps.empty());
  EXPECT_EQ(statistics.TutorialSteps.front(), "STEP_41_STARTED");
  EXPECT_EQ(statistics.TutorialSteps.back(), "STEP_41_FINISHED");
}

// The hard difficulty: the pointer rests on the hard button for one second
// of game time and the step goes on without a press.
TEST_F(StepClasses, HardModeShowsTheHardButtonForOneSecond) {
  OpensOnTap("MainMenuWindow/bar/missionMap", WindowList::GlobalMapWindow);
  OpensOnTap("GlobalMapWindow/acts/act0", WindowList::CampaignMissionWindow);
  Start(ClassAsset("HardModeTutorialStep", ""));
  ui->Run(0.8f);
  ASSERT_TRUE(ui->Tap("MainMenuWindow/bar/missionMap"));
  ui->Run(0.1f);
  // Empty because an act on the map is shown by a world-position hole, like the tower. That the
  // hole is there and in the right place shows in the tap on act0 getting through.
  EXPECT_EQ(Pointed(), "");
  // Past the click lock of the tap before.
  ui->Run(0.3f);
  ASSERT_TRUE(ui->Tap("GlobalMapWindow/acts/act0"));
  // One frame for the window opened by the tap and one for the step to find its button. Running
  // longer here would eat into the second that is measured next.
  ui->Frame();
  ui->Frame();
  EXPECT_EQ(Pointed(), "CampaignMissionWindow/difficulty/difficulty1");
  // 0.8 s is still inside the second and 1.1 s is past it. No tap is made in between, so the step
  // ends by time alone.
  ui->Run(0.8f);
  EXPECT_TRUE(ConfigurableTutorial::IsRunning());
  EXPECT_EQ(Pointed(), "CampaignMissionWindow/difficulty/difficulty1");
  ui->Run(0.3f);
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_TRUE(Entry().isCompleted);
}

// The seasonal missions' rewards: the maximum power popup opened and closed
// through the pointer, then the battle pass pointed at for `delayTime`.
TEST_F(StepClasses, AggregatorRewardWalksThePowerPopupAndTheRewardTrack) {
  // No handler opens the seasonal missions window itself: the step does that, and the case starts
  // with the pointer already inside it.
  OpensOnTap("AggregatorMissionsWindow/maxPower", WindowList::AggregatorMaxPowerPopup);
  ClosesOnTap("AggregatorPowerPopup/close", WindowList::AggregatorMaxPowerPopup);
  Start(ClassAsset("AggregatorRewardTutorialStep", R"(<str name="delayTime" value="0.5"/>)"));
  ui->Run(0.7f);
  EXPECT_EQ(Pointed(), "AggregatorMissionsWindow/maxPower");
  ASSERT_TRUE(ui->Tap("AggregatorMissionsWindow/maxPower"));
  ui->Run(0.1f);
  EXPECT_EQ(Pointed(), "AggregatorPowerPopup/close");
  ui->Run(0.3f);
  ASSERT_TRUE(ui->Tap("AggregatorPowerPopup/close"));
  ui->Run(0.1f);
  EXPECT_EQ(Pointed(), "AggregatorMissionsWindow/battlePass");
  // Input stays with the tutorial while the track is shown: even inside
  // the hole a tap does nothing.
  int32_t passTaps = 0;
  // Set when the window has long been open; it works because buttons look up their handler at the
  // tap.
  ClassTaps()["AggregatorMissionsWindow/battlePass"] = [&] { ++passTaps; };
  // Counted from the tap that closed the popup, 0.1 + 0.2 + 0.1 = 0.4 s is short of the 0.5 s of
  // delayTime, so the step still runs at the next check, and 0.3 s later it has to be over.
  ui->Run(0.2f);
  ui->Tap("AggregatorMissionsWindow/battlePass");
  EXPECT_EQ(passTaps, 0);
  ui->Run(0.1f);
  EXPECT_TRUE(ConfigurableTutorial::IsRunning());
  ui->Run(0.3f);
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_TRUE(Entry().isCompleted);
}

// The seasonal event's battle pass entry: none to show ends the step after
// the events window opened; a free reward taken already leaves its pointer
// out; otherwise the free reward is pointed at until its rewards window
// has come and gone.
struct PassCase {
  // Becomes part of the test's name, so it has to be unique within the suite and made of letters
  // and digits. The same holds for the other case structs with this field.
  const char* what;
  std::vector<std::string> marks;
  bool pointsAtFree;
};

class HalloweenPass : public StepClasses, public ::testing::WithParamInterface<PassCase> {};

TEST_P(HalloweenPass, Entry) {
  const PassCase& c = GetParam();
  // Before Start, because the events window takes its marks when it is built, on the tap further
  // down.
  ClassMarks()["MetaEventsWindow"] = c.marks;
  OpensOnTap("MainMenuWindow/bar/events", WindowList::MetaEvents);
  Start(ClassAsset("HalloweenTutorialStep", R"(<int name="metaEventId" value="4"/>)"));
  ui->Run(0.7f);
  EXPECT_EQ(Pointed(), "MainMenuWindow/bar/events");
  ASSERT_TRUE(ui->Tap("MainMenuWindow/bar/events"));
  ui->Run(0.1f);
  // The free reward is a mark and not a button, so tapping it would do nothing in this test. In
  // the other two cases 0.1 s is enough for the step to have ended.
  if (c.pointsAtFree) {
    EXPECT_EQ(Pointed(), "MetaEventsWindow/battlePass/tutorial/free");
    // A press of the reward opens the rewards window (the screen's own
    // doing, here by hand), which the step waits to see closed.
    ui->Manager().Open(WindowList::RewardsWindow);
    ui->Run(0.1f);
    EXPECT_TRUE(ConfigurableTutorial::IsRunning());
    // The pointer goes as soon as the rewards window is up, while the step itself waits on. A
    // blocking window left there would keep the player from closing the rewards.
    EXPECT_FALSE(ui->Manager().IsOpened(WindowList::BlockingTutorialWindow));
    ui->Manager().Close(WindowList::RewardsWindow, true);
    ui->Run(0.1f);
  }
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_TRUE(Entry().isCompleted);
  // Having no battle pass entry is an ordinary end for this step, unlike a missing building, so it
  // counts as completed.
  EXPECT_FALSE(Entry().isSetAside);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HalloweenPass,
    ::testing::Values(PassCase{"NoEntry", {}, false},
                      PassCase{"FreeRewardCollected", {"battlePass/tutorial/free", "battlePass/tutorial/collected"}, false},
                      PassCase{"FreeRewardToCollect", {"battlePass/tutorial/free"}, true}),
    [](const ::testing::TestParamInfo<PassCase>& p) { return std::string(p.param.what); });

// Steps whose building the player lacks end with one error line and are
// set aside: not completed, not started again.
struct MissingCase {
  const char* what;
  std::string asset;
  bool withAccount;
};

class MissingBuilding : public StepClasses, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingBuilding, SetsTheStepAside) {
  const MissingCase& c = GetParam();
  // Made before Start so that it also catches lines from the first evaluation.
  Testing::LogCapture log;
  std::vector<std::unique_ptr<ItemUpdateContainer>> items;
  // The arena step gets an account that has been renamed once, so that the missing building is
  // what stops it and not a rename still to be asked for.
  if (c.withAccount) items.push_back(Account(1));
  Start(c.asset, std::move(items));
  ui->Run(1.5f);
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_TRUE(Entry().isSetAside);
  EXPECT_FALSE(Entry().isCompleted);
  EXPECT_EQ(SetAsideLines(log), 1);
  // The error path has to release input as well; a step set aside must not leave the player locked
  // out.
  EXPECT_FALSE(CustomEventSystem::IsInputBlocked());
  // Later evaluations leave it alone.
  std::vector<std::unique_ptr<ItemUpdateContainer>> more;
  // The hero is of no interest in itself. Its arrival changes the inventory, which gives the
  // runner a reason to look at its stages again; the count staying at 1 shows that the step was
  // not tried a second time.
  more.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroItem>(
      ItemID(500), HeroTables::HERO, HeroTables::HERO, int16_t(1), int16_t(2), std::vector<ItemID>{}, std::nullopt, 0,
      std::nullopt)));
  meta.Inventory().OnItemsUpdated(more);
  ui->Run(0.2f);
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_EQ(SetAsideLines(log), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingBuilding,
    ::testing::Values(MissingCase{"ChestRoom", ClassAsset("ChestRoomTutorialStep", ""), false},
                      MissingCase{"OpenChest", ClassAsset("OpenChestTutorialStep", ""), false},
                      MissingCase{"GradeBuilding", ClassAsset("GradeBuildingTutorialStep", R"(<int name="descriptionId" value="8"/>)"), false},
                      MissingCase{"Craft", ClassAsset("CraftTutorialStep", ""), false},
                      MissingCase{"Tasks", ClassAsset("TasksTutorialStep", ""), false},
                      MissingCase{"AsyncPvp", ClassAsset("AsyncPvpTutorialStep", ""), true},
                      MissingCase{"DailyMission", ClassAsset("DailyMissionTutorialStep", ""), false},
                      MissingCase{"TrainingRoom", ClassAsset("TrainingRoomTutorialStep", ""), false}),
    [](const ::testing::TestParamInfo<MissingCase>& p) { return std::string(p.param.what); });

// A box of the chest room: the base window's act button, then the open-one
// button of pack `chestId`, then the dialog after the box opened.
TEST_F(StepClasses, OpenChestPointsAtItsPack) {
  OpensOnTap("PlayerBaseWindow/panel/buttons/act", WindowList::Boxes);
  OpensOnTap("BoxesWindow/packs/pack3/openOne", WindowList::OpenBox);
  std::vector<std::unique_ptr<ItemUpdateContainer>> items;
  items.push_back(ItemUpdateContainer::Add(Building<Shared::ArvMeta::Items::ContainersBuildingItem>(700, 9)));
  Start(ClassAsset("OpenChestTutorialStep", R"(<int name="chestId" value="3"/><str name="delay" value="0.2"/>)" +
                                                Dialog("chestRoomDialog")),
        std::move(items));
  // Shows that the inventory took the item for the boxes building, by description 9. Without this
  // check a wrong id would look like a step that failed for a missing building.
  ASSERT_NE(meta.Inventory().ContainersBuildingItem, nullptr);
  ui->Run(1.0f);
  // The base window was closed: the step opened it on the building.
  EXPECT_TRUE(ui->Manager().IsOpened(WindowList::PlayerBaseWindow));
  EXPECT_EQ(Pointed(), "PlayerBaseWindow/panel/buttons/act");
  ASSERT_TRUE(ui->Tap("PlayerBaseWindow/panel/buttons/act"));
  ui->Run(0.1f);
  EXPECT_EQ(Pointed(), "BoxesWindow/packs/pack3/openOne");
  // The other pack is under the blocking window.
  ui->Run(0.3f);
  ui->Tap("BoxesWindow/packs/pack0/openOne");
  ui->Run(0.3f);
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::OpenBox));
  ASSERT_TRUE(ui->Tap("BoxesWindow/packs/pack3/openOne"));
  ui->Run(0.1f);
  ASSERT_TRUE(ui->Manager().IsOpened(WindowList::IngameDialog));
  ClickThroughDialog();
  ui->Run(0.1f);
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_TRUE(Entry().isCompleted);
}

// A pack the boxes window does not list sets the step aside.
TEST_F(StepClasses, OpenChestWithAPackNotListedIsSetAside) {
  Testing::LogCapture log;
  OpensOnTap("PlayerBaseWindow/panel/buttons/act", WindowList::Boxes);
  std::vector<std::unique_ptr<ItemUpdateContainer>> items;
  items.push_back(ItemUpdateContainer::Add(Building<Shared::ArvMeta::Items::ContainersBuildingItem>(700, 9)));
  // The player has the building and the boxes window opens, so the pack is the one thing missing:
  // the screen lists 0 and 3.
  Start(ClassAsset("OpenChestTutorialStep", R"(<int name="chestId" value="5"/>)"), std::move(items));
  ui->Run(0.8f);
  ASSERT_TRUE(ui->Tap("PlayerBaseWindow/panel/buttons/act"));
  ui->Run(0.2f);
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_TRUE(Entry().isSetAside);
  ASSERT_EQ(SetAsideLines(log), 1);
  // The error line has to name the pack, so that someone reading the log knows which number in the
  // asset is wrong.
  bool named = false;
  for (const std::string& l : log.Texts()) named = named || l.find("box pack 5") != std::string::npos;
  EXPECT_TRUE(named);
}

// A craft order already running: the step selects the building and ends
// without pointing at anything or showing a dialog.
TEST_F(StepClasses, CraftWithAnOrderRunningEndsAtOnce) {
  std::vector<std::unique_ptr<ItemUpdateContainer>> items;
  auto craft = Building<Shared::Meta::Common::CraftBuildingClientItem>(710, 11);
  // An order id set on the building is what makes the craft count as running.
  craft->CraftingOrderDescId = int16_t(3);
  items.push_back(ItemUpdateContainer::Add(std::move(craft)));
  // Both dialogs are filled in on purpose: with empty lists there would be nothing to show, and
  // the check that no dialog opened would prove nothing.
  Start(ClassAsset("CraftTutorialStep", Dialog("craftOpenDialog") + Dialog("noFreeHeroDialog")), std::move(items));
  ASSERT_NE(meta.Inventory().CraftBuildingItem, nullptr);
  ui->Run(0.5f);
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_TRUE(Entry().isCompleted);
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::IngameDialog));
  // Looks through the recorded history instead of asking for the current pointer, so a pointer
  // that came and went within the 0.5 s would be found too.
  for (const std::string& s : statistics.TutorialSteps) EXPECT_EQ(s.find("SetBlockingWindow"), std::string::npos) << s;
}

// Tasks: with none waiting to start, the step ends when the tasks window
// opens; with the second waiting, it points at that one's start.
struct TaskCase {
  const char* what;
  std::vector<Shared::ArvMeta::HeroTasks::PlayerHeroTaskState> states;
  const char* pointed;  // null: ends when the window opens
};

class TasksStep : public StepClasses, public ::testing::WithParamInterface<TaskCase> {};

TEST_P(TasksStep, FirstTaskNotStarted) {
  const TaskCase& c = GetParam();
  OpensOnTap("PlayerBaseWindow/panel/buttons/act", WindowList::TasksWindow);
  OpensOnTap("TasksWindow/tasks/task1/start", WindowList::TaskStartWindow);
  auto building = Building<Shared::ArvMeta::Items::HeroTaskBuildingClient>(720, 12);
  // The order of the states is the order of the tasks, and the index in the list is the number in
  // the screen's path. With Executing, NotStarted the first task is passed over and index 1 gives
  // tasks/task1/start.
  for (auto state : c.states) {
    auto task = std::make_unique<Shared::ArvMeta::HeroTasks::PlayerHeroTaskClient>();
    task->PlayerHeroTaskState = state;
    building->PlayerHeroTasksClient.push_back(std::move(task));
  }
  std::vector<std::unique_ptr<ItemUpdateContainer>> items;
  items.push_back(ItemUpdateContainer::Add(std::move(building)));
  Start(ClassAsset("TasksTutorialStep", Dialog("tasksSendHeroDialog")), std::move(items));
  ASSERT_NE(meta.Inventory().TaskBuildingItem, nullptr);
  ui->Run(0.3f);
  EXPECT_EQ(Pointed(), "PlayerBaseWindow/panel/buttons/act");
  ASSERT_TRUE(ui->Tap("PlayerBaseWindow/panel/buttons/act"));
  ui->Run(0.3f);
  if (c.pointed == nullptr) {
    EXPECT_FALSE(ConfigurableTutorial::IsRunning());
    // The asset does carry a dialog, so its absence means that the step stopped before reaching
    // it.
    EXPECT_FALSE(ui->Manager().IsOpened(WindowList::IngameDialog));
  } else {
    EXPECT_EQ(Pointed(), c.pointed);
    ASSERT_TRUE(ui->Tap(c.pointed));
    ui->Run(0.1f);
    ASSERT_TRUE(ui->Manager().IsOpened(WindowList::IngameDialog));
    ClickThroughDialog();
    ui->Run(0.1f);
    EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  }
  EXPECT_TRUE(Entry().isCompleted);
}

using TaskState = Shared::ArvMeta::HeroTasks::PlayerHeroTaskState;
INSTANTIATE_TEST_SUITE_P(
    Cases, TasksStep,
    ::testing::Values(TaskCase{"NoneWaiting", {TaskState::Executing, TaskState::Collected}, nullptr},
                      TaskCase{"SecondWaiting", {TaskState::Executing, TaskState::NotStarted},
                               "TasksWindow/tasks/task1/start"}),
    [](const ::testing::TestParamInfo<TaskCase>& p) { return std::string(p.param.what); });

// The asynchronous arena for a player renamed once already: no rename
// dialog, straight to the arena's act button for `waitTimer` seconds.
TEST_F(StepClasses, AsyncPvpAfterARenameShowsNoRenameDialog) {
  std::vector<std::unique_ptr<ItemUpdateContainer>> items;
  items.push_back(Account(1));
  items.push_back(ItemUpdateContainer::Add(Building<Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient>(730, 14)));
  Start(ClassAsset("AsyncPvpTutorialStep", R"(<str name="waitTimer" value="0.4"/>)"), std::move(items));
  ASSERT_NE(meta.Inventory().AsyncPvpBuildingItem, nullptr);
  // The pointer must still be up here; another 0.5 s is longer than the 0.4 s of waitTimer, so the
  // step ends without a tap on the act button.
  ui->Run(0.7f);
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::InputRename));
  EXPECT_EQ(Pointed(), "PlayerBaseWindow/panel/buttons/act");
  ui->Run(0.5f);
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_TRUE(Entry().isCompleted);
}

// A daily mission started while the daily missions window is open, for a
// player without the hero: no pointer, the full-screen windows closed.
TEST_F(StepClasses, DailyMissionWithoutTheHeroClosesTheScreensAndEnds) {
  // The window has to be open before the runner starts, since that is the situation under test. It
  // is full-screen in ClassScreens, so FullscreenWindows has something to drop from.
  beforeCreate = [this] { ui->Manager().Open(WindowList::DailyMissionsWindow); };
  // The player has no items at all, so hero 77 is not found.
  Start(ClassAsset("DailyMissionTutorialStep", R"(<int name="heroDesc" value="77"/>)"));
  ASSERT_TRUE(ConfigurableTutorial::IsRunning());
  ui->Run(0.5f);
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_TRUE(Entry().isCompleted);
  EXPECT_EQ(ui->Manager().FullscreenWindows(), 0);
  for (const std::string& s : statistics.TutorialSteps) EXPECT_EQ(s.find("SetBlockingWindow"), std::string::npos) << s;
}

// The map buttons' paths in the global map window.
TEST(TutorialStepClassAssets, MapButtonPaths) {
  struct Case {
    int32_t button;
    const char* path;
  };
  // The using-declaration in a struct makes MapButtonPath public, so the test can call it without
  // running a step.
  struct Probe : BaseTutorialStep {
    using BaseTutorialStep::MapButtonPath;
  };
  // The ends of both ranges and their neighbours: acts run from 0 to 11, so 12 and -1 give an
  // empty path, and 100 to 103 are the special places.
  const Case cases[] = {{0, "acts/act0"}, {11, "acts/act11"}, {12, ""},          {100, "tower"},
                        {101, "asyncPvp"}, {102, "dailyMission"}, {103, "aggregator"}, {-1, ""}};
  for (const Case& c : cases) EXPECT_EQ(Probe::MapButtonPath(c.button), c.path) << c.button;
}

// The craft step's hero: busy heroes are passed over; of the free ones the
// lowest power, the first in the map's order among equals.
TEST(TutorialStepClassAssets, CraftTakesTheWeakestFreeHero) {
  // The cases set power and state for each hero and leave the rest the same, so the choice can
  // depend on nothing else. BusyPassedOver gives the busy hero the lowest power, 1 against 30, so
  // a choice by power alone would take 501 and fail.
  struct Hero {
    int32_t id;
    float power;
    bool busy;
  };
  struct Case {
    const char* what;
    std::vector<Hero> heroes;
    int32_t chosen;  // -1: none
  };
  const Case cases[] = {
      {"LowestPower", {{500, 30.0f, false}, {501, 10.0f, false}, {502, 20.0f, false}}, 501},
      {"FirstOfEquals", {{500, 30.0f, false}, {501, 10.0f, false}, {502, 10.0f, false}}, 501},
      {"BusyPassedOver", {{500, 30.0f, false}, {501, 1.0f, true}}, 500},
      {"AllBusy", {{500, 30.0f, true}, {501, 1.0f, true}}, -1},
      {"NoHeroes", {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rig for each case, so heroes of the case before are not among the candidates.
    MetaRig meta;
    ASSERT_TRUE(meta.UseDatabase(HeroTables::Container()));
    std::vector<std::unique_ptr<ItemUpdateContainer>> items;
    for (const Hero& h : c.heroes) {
      items.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroItem>(
          ItemID(h.id), HeroTables::HERO, HeroTables::HERO, int16_t(1), int16_t(2), std::vector<ItemID>{},
          std::nullopt, h.busy ? Shared::ArvMeta::Items::HeroItemState::HeroTaskExecuting : 0, std::nullopt)));
    }
    meta.Inventory().OnItemsUpdated(items);
    // Makes sure every hero arrived before one is chosen; otherwise a hero lost on the way could
    // look like a wrong choice.
    ASSERT_EQ(meta.Inventory().Heroes.Count(), static_cast<int32_t>(c.heroes.size()));
    // The power is written straight into the map after the update, so the choice rests on the
    // numbers of the case and not on levels or equipment.
    for (const Hero& h : c.heroes) meta.Inventory().HeroItemIdToPower.Set(ItemID(h.id), h.power);
    const auto* hero = CraftTutorialStep::GetFreeWeakHero();
    if (c.chosen < 0) {
      EXPECT_EQ(hero, nullptr);
    } else {
      ASSERT_NE(hero, nullptr);
      EXPECT_EQ(hero->ItemId, ItemID(c.chosen));
    }
  }
}

// The campaign's current mission: the campaign's start, the first hero of
// the squad screen (a tap elsewhere in the list does nothing), the squad's
// start, the battle's loading and the lobby's return.
TEST_F(StepClasses, GoToCurrentMissionPicksTheFirstHeroAndStarts) {
  OpensOnTap("CampaignMissionWindow/panel/mission/start", WindowList::TowerMissionStart);
  int32_t second = 0;
  ClassTaps()["TowerMissionStartWindow/heroes/desc2"] = [&] { ++second; };
  // Plays the part of the squad screen: choosing a hero adds a "selected" element below it. The
  // step then moves its pointer from the hero to the start button. The window is known to be open,
  // since the tap comes from one of its own buttons.
  ClassTaps()["TowerMissionStartWindow/heroes/desc1"] = [] {
    auto* w = ArvWindowManager::Instance()->SearchWindow(WindowList::TowerMissionStart);
    w->root().Find("heroes/desc1")->AddChild("selected");
  };
  int32_t starts = 0;
  ClassTaps()["TowerMissionStartWindow/start"] = [&] {
    ++starts;
    ArvWindowManager::Instance()->Open(WindowList::LoadingWindow);
  };
  Start(ClassAsset("GoToCurrentMissionTutorialStep", R"(<folder name="waitWindows"><int name="0" value="22"/></folder>)"));
  ui->Run(0.2f);
  EXPECT_EQ(Pointed(), "CampaignMissionWindow/panel/mission/start");
  ASSERT_TRUE(ui->Tap("CampaignMissionWindow/panel/mission/start"));
  ui->Run(0.3f);
  EXPECT_EQ(Pointed(), "TowerMissionStartWindow/heroes/desc1");
  // Outside the hole, so the counter stays at 0 and the pointer stays on the first hero.
  ui->Tap("TowerMissionStartWindow/heroes/desc2");
  ui->Run(0.3f);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(Pointed(), "TowerMissionStartWindow/heroes/desc1");
  ASSERT_TRUE(ui->Tap("TowerMissionStartWindow/heroes/desc1"));
  ui->Run(0.3f);
  EXPECT_EQ(Pointed(), "TowerMissionStartWindow/start");
  ASSERT_TRUE(ui->Tap("TowerMissionStartWindow/start"));
  EXPECT_EQ(starts, 1);
  // The battle: the lobby scene goes and comes back behind the loading.
  meta.Data().CurrentSceneName = "battle";
  ui->Run(0.2f);
  // The loading window is gone but the scene is not the lobby yet, so the step has to keep
  // waiting.
  ui->Manager().Close(WindowList::LoadingWindow, true);
  ui->Run(0.2f);
  EXPECT_TRUE(ConfigurableTutorial::IsRunning());
  meta.Data().CurrentSceneName = "startup";
  // Opened in the same step as the lobby's return, before time passes, so the runner does not see
  // a lobby without the rewards and end too early.
  ui->Manager().Open(WindowList::RewardsWindow);
  ui->Run(1.2f);
  // Waits for the rewards of the battle to be closed.
  EXPECT_TRUE(ConfigurableTutorial::IsRunning());
  ui->Manager().Close(WindowList::RewardsWindow, true);
  ui->Run(0.1f);
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_TRUE(Entry().isCompleted);
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::BlockingTutorialWindow));
}

// The runes room: the base (once its layout is built) opens on the runes
// building, the intro dialog, the act button (a tap beside it shows the
// misclick text), the runes window, the explaining dialog.
TEST_F(StepClasses, RuneLeadsFromTheBaseIntoTheRunesRoom) {
  OpensOnTap("PlayerBaseWindow/panel/buttons/act", WindowList::SecondRunesWindow);
  int32_t builds = 0;
  ClassTaps()["PlayerBaseWindow/panel/buttons/build"] = [&] { ++builds; };
  // The loader is given the camera, the holder and the ship, so they are declared before it and
  // are destroyed after it.
  Platform::Scene::SceneNode holder("CameraHolder");
  Platform::Scene::SceneCamera camera(holder);
  Yal::ShipItemDescription ship;
  auto seat = std::make_unique<Yal::ShipSlotDescription>();
  // The seat carries description 15, the same id as the runes building in the database and in the
  // player's item. That is how the base has a place for the step to open on.
  seat->buildingDescriptionId = 15;
  ship.slots.push_back(std::move(seat));
  std::unique_ptr<PlayerBaseLoader> loader;
  // The lambda refers to locals of this test, which is fine because Start calls it and returns
  // while they are alive.
  beforeCreate = [&] {
    loader = std::make_unique<PlayerBaseLoader>(camera, holder);
    loader->SetShip(ship);
  };
  std::vector<std::unique_ptr<ItemUpdateContainer>> items;
  items.push_back(ItemUpdateContainer::Add(std::make_unique<Meta::Common::Yal::Rune::RunesBuildingClientItem>(
      ItemID(740), int16_t(15), int16_t(1), 0, std::nullopt, false)));
  Start(ClassAsset("RuneTutorialStep", Dialog("introDialog") + Dialog("explainDialog") +
                                           R"(<str name="missclickEnterRoom" value="tut/map"/>)"),
        std::move(items));
  ASSERT_NE(meta.Inventory().RunesBuildingItem, nullptr);
  ui->Run(0.7f);
  EXPECT_TRUE(ui->Manager().IsOpened(WindowList::PlayerBaseWindow));
  ASSERT_TRUE(ui->Manager().IsOpened(WindowList::IngameDialog));
  // The dialog comes before the pointer, so at this moment nothing is pointed at yet.
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::BlockingTutorialWindow));
  ClickThroughDialog();
  EXPECT_EQ(Pointed(), "PlayerBaseWindow/panel/buttons/act");
  ui->Run(0.3f);
  ui->Tap("PlayerBaseWindow/panel/buttons/build");
  ui->Frame();
  EXPECT_EQ(builds, 0);
  // The text comes from the asset's missclickEnterRoom key, passed through the terms of
  // ClassWindows.
  EXPECT_EQ(ui->Text("InfoPanelWindow/hint"), "Tap the map");
  ui->Run(0.3f);
  ASSERT_TRUE(ui->Tap("PlayerBaseWindow/panel/buttons/act"));
  ui->Run(0.1f);
  EXPECT_TRUE(ui->Manager().IsOpened(WindowList::SecondRunesWindow));
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::BlockingTutorialWindow));
  ASSERT_TRUE(ui->Manager().IsOpened(WindowList::IngameDialog));
  EXPECT_TRUE(ConfigurableTutorial::IsRunning());
  ClickThroughDialog();
  ui->Run(0.1f);
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_TRUE(Entry().isCompleted);
  // Released here, while the camera and the ship are still there and before TearDown takes the
  // screens down.
  loader.reset();
}

// A base without the runes building: one error line, the step set aside.
TEST_F(StepClasses, RuneWithoutTheRunesBuildingIsSetAside) {
  Testing::LogCapture log;
  Platform::Scene::SceneNode holder("CameraHolder");
  Platform::Scene::SceneCamera camera(holder);
  // No slots are added, and the player gets no runes item either, so the step finds nothing to
  // open on.
  Yal::ShipItemDescription ship;
  std::unique_ptr<PlayerBaseLoader> loader;
  beforeCreate = [&] {
    loader = std::make_unique<PlayerBaseLoader>(camera, holder);
    loader->SetShip(ship);
  };
  // The intro dialog is given so that the check at the end means something: the step has to give
  // up before showing it.
  Start(ClassAsset("RuneTutorialStep", Dialog("introDialog")));
  ui->Run(1.0f);
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_TRUE(Entry().isSetAside);
  EXPECT_FALSE(Entry().isCompleted);
  EXPECT_EQ(SetAsideLines(log), 1);
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::IngameDialog));
  loader.reset();
}

// The training room: the base window on the hero building, the pointer on
// its act button, and the step ends at once with the pointer left in place
// for the next step. Worked by hand: the pointer is the first index step.
TEST_F(StepClasses, TrainingRoomLeavesThePointerOnTheActButton) {
  std::vector<std::unique_ptr<ItemUpdateContainer>> items;
  // An empty list of hero slots is enough, because the step needs the building and nothing inside
  // it.
  std::vector<std::unique_ptr<Shared::ArvMeta::HeroSlotClient>> slots;
  items.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroBuildingItem>(
      ItemID(750), int16_t(8), int16_t(1), 0, std::nullopt, false, std::move(slots), std::nullopt)));
  Start(ClassAsset("TrainingRoomTutorialStep", R"(<str name="missclickOnEnterHeroRoom" value="tut/tower"/>)"),
        std::move(items));
  ASSERT_NE(meta.Inventory().HeroBuildingItem, nullptr);
  // Still running right after Start, so the end seen after 0.3 s belongs to this run and not to a
  // stage that did not start.
  EXPECT_TRUE(ConfigurableTutorial::IsRunning());
  ui->Run(0.3f);
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_TRUE(Entry().isCompleted);
  EXPECT_TRUE(ui->Manager().IsOpened(WindowList::PlayerBaseWindow));
  // Unlike the other cases that end their step, the blocking window is expected to stay open here.
  // Closing it at the end would leave the next step without the pointer it takes over.
  EXPECT_EQ(Pointed(), "PlayerBaseWindow/panel/buttons/act");
  ASSERT_NE(Blocking(), nullptr);
  EXPECT_EQ(Blocking()->misclickText(), "Tap the tower");
  EXPECT_FALSE(CustomEventSystem::IsInputBlocked());
  // Compared as a whole, so an extra or missing entry fails the test as well. The 1 in the middle
  // entry is the index of the pointer step, counted from one.
  const std::vector<std::string> expected = {"STEP_41_STARTED", "STEP_41_1_SetBlockingWindow", "STEP_41_FINISHED"};
  EXPECT_EQ(statistics.TutorialSteps, expected);
}
