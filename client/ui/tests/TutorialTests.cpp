#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/battle/BattleWindowCatalogue.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/UILoopWindows.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "client/ui/tutorial/ConfigurableTutorial.h"
#include "client/ui/tutorial/TutorialAssets.h"
#include "client/ui/tutorial/TutorialSteps.h"
#include "client/ui/tutorial/TutorialWindows.h"
#include "fuzz/bodies/TutorialAssetsFuzz.h"
#include "meta/database/Requirements.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"
#include "testing/TreePaths.h"
#include "testing/app/HeroTables.h"
#include "testing/app/TutorialStages.h"
#include "testing/app/MetaRig.h"
#include "testing/app/StatisticRecorder.h"
#include "testing/ui/UiRig.h"

using namespace MetaWalkNames;

namespace {

// A window with one button at a known place, for the blocking window.
class TutTargetWindow final : public ArvBaseWindow {
 public:
  TutTargetWindow() : ArvBaseWindow("MainMenuWindow") {
    root().SetStretch();
    // Where the lobby's main menu has it: its bottom bar's heroes button.
    UIElement& bar = root().AddChild("bar");
    bar.SetStretch();
    ArvButton& b = UITemplates::Button(*this, bar, "heroes", Vec2{0.25f, 0.5f}, UIColors::buttonGreen);
    b.onClick = [this] { ++clicks; };
    button = &b.element();
    button->sizeDelta = Vec2{200.0f, 80.0f};
  }
  UIElement* button = nullptr;
  int32_t clicks = 0;
};

class TutBareMainMenu final : public ArvBaseWindow {
 public:
  TutBareMainMenu() : ArvBaseWindow("MainMenuWindow") { root().SetStretch(); }
};

// A window that lifts itself with no receiver: opened above the blocking
// window it goes below again.
class TutPlainWindow final : public ArvBaseWindow {
 public:
  TutPlainWindow() : ArvBaseWindow("Plain") { root().SetStretch(); }
};

UiRig::Options TutWindows() {
  UiRig::Options o;
  o.terms = {{"tutorial/missclick", "Not there"}};
  o.windows = [](ArvWindowSettings& s) {
    ArvWindowSettings::Entry e;
    e.id = WindowList::MainMenuWindow;
    e.name = "MainMenuWindow";
    e.windowTemplate = [] { return std::unique_ptr<ArvBaseWindow>(new TutTargetWindow()); };
    s.data.push_back(std::move(e));
    ArvWindowSettings::Entry p;
    p.id = 600;
    p.name = "Plain";
    p.windowTemplate = [] { return std::unique_ptr<ArvBaseWindow>(new TutPlainWindow()); };
    s.data.push_back(std::move(p));
    Client::Battle::View::BattleWindowCatalogue::AddTo(s);
    TutorialWindows::AddTo(s);
  };
  return o;
}

// The blocking window opened over `target`'s button with `message`, past
// its first frame.
BlockingTutorialWindow* OpenBlocking(UiRig& ui, TutTargetWindow& target, const std::string& message) {
  auto* blocking = ui.Manager().OpenExclusive<BlockingTutorialWindow>(WindowList::BlockingTutorialWindow);
  if (blocking == nullptr) return nullptr;
  blocking->Init(target.button, message);
  ui.Frame();
  return blocking;
}

std::unique_ptr<Yal::TutorialConfigDescription> TutStage(int16_t id, int32_t order, const std::string& asset,
                                                      bool withStart, int16_t finishLevel = 0) {
  return Testing::App::TutorialStage(id, order, asset, withStart, finishLevel);
}

void TutGiveHero(MetaRig& meta, int16_t level) {
  std::vector<std::unique_ptr<ItemUpdateContainer>> updates;
  updates.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroItem>(
      ItemID(500), HeroTables::HERO, HeroTables::HERO, level, int16_t(2), std::vector<ItemID>{}, std::nullopt, 0,
      std::nullopt)));
  meta.Inventory().OnItemsUpdated(updates);
}

// Assets of the test, by file stem.
ConfigurableTutorial::AssetSource TutAssets(std::map<std::string, std::string> texts) {
  auto folder = ConfigurableTutorial::FolderSource(std::string(CLIENT_CONTENT_SOURCE_DIR) + "/tutorial");
  return [texts, folder](const std::string& name) -> std::optional<std::string> {
    for (const auto& [stem, text] : texts) {
      if (name.find("/" + stem + ".asset") != std::string::npos) return text;
    }
    return folder(name);
  };
}

}  // namespace

// Bad assets are refused with one line naming the file and the field.
TEST(TutorialAssets, BadAssetsAreRefusedWithOneLine) {
  struct Case {
    const char* text;
    const char* line;  // null: the asset loads
  };
  const Case cases[] = {
      {R"(<folder name="a"><str name="class" value="SendMetricStep"/><str name="metricEventId" value="m"/></folder>)",
       nullptr},
      {R"(<folder name="a"><str name="class" value="NoSuchStep"/></folder>)", "x.asset: class: no step class 'NoSuchStep'"},
      {R"(<folder name="a"><str name="class" value="HeroLevelUpTutorialStep"/><int name="descId" value="70000"/></folder>)",
       "x.asset: descId: '70000' is not a 16-bit number"},
      {R"(<folder name="a"><str name="class" value="HeroLevelUpTutorialStep"/><str name="targetLevel" value="3x"/></folder>)",
       "x.asset: targetLevel: '3x' is not a 32-bit number"},
      {R"(<folder name="a"><str name="class" value="SendMetricStep"/><str name="skippable" value="maybe"/></folder>)",
       "x.asset: skippable: 'maybe' is not a flag"},
      // A typed item the tree itself cannot read names the file.
      {R"(<folder name="a"><str name="class" value="SendMetricStep"/><bool name="skippable" value="maybe"/></folder>)",
       "x.asset: String was not recognized as a valid Boolean."},
      {R"(<folder name="a"><str name="class" value="CloseAllWindowsTutorialStep"/><str name="delay" value="nan"/></folder>)",
       "x.asset: delay: 'nan' is not a time of 0 to 3600 s"},
      {R"(<folder name="a"><str name="class" value="CloseAllWindowsTutorialStep"/><str name="delay" value="-1"/></folder>)",
       "x.asset: delay: '-1' is not a time of 0 to 3600 s"},
      {R"(<folder name="a"><str name="class" value="ShowDialogTutorialStep"/><folder name="dialog"><folder name="0"><str name="align" value="Up"/></folder></folder></folder>)",
       "x.asset: dialog/0/align: 'Up' is neither Left nor Right"},
      {R"(<folder name="a"><str name="class" value="RateUsTutorialStep"/><folder name="waitWindows"><str name="0" value="six"/></folder></folder>)",
       "x.asset: waitWindows/0: not a window id"},
      {R"(<folder name="a"><folder name="class"/></folder>)", "x.asset: class: a folder where a value belongs"},
  };
  for (const Case& c : cases) {
    Testing::LogCapture log;
    std::unique_ptr<BaseTutorialStep> step = TutorialAssets::LoadStep(c.text, "x.asset");
    if (c.line == nullptr) {
      EXPECT_NE(step, nullptr) << c.text;
      EXPECT_TRUE(log.Texts().empty()) << c.text;
    } else {
      EXPECT_EQ(step, nullptr) << c.text;
      EXPECT_EQ(log.Texts(), std::vector<std::string>{c.line}) << c.text;
    }
  }
  Testing::LogCapture log;
  EXPECT_EQ(TutorialAssets::LoadStep("<folder", "y.asset"), nullptr);
  ASSERT_EQ(log.Texts().size(), 1u);
  EXPECT_EQ(log.Texts()[0].rfind("y.asset: ", 0), 0u);
}

TEST(TutorialAssets, TheContentLoads) {
  Testing::LogCapture log;
  auto source = ConfigurableTutorial::FolderSource(std::string(CLIENT_CONTENT_SOURCE_DIR) + "/tutorial");
  auto text = source(ConfigurableTutorial::TUTORIAL_CONFIG_BUNDLE);
  ASSERT_TRUE(text.has_value());
  GeneralTutorialConfig config;
  ASSERT_TRUE(TutorialAssets::LoadConfig(*text, "c", config));
  EXPECT_EQ(config.missclickOnBackToLobby, "tutorial/missclick_back");
  auto level = source("Assets/_DATA/Tutorial/HeroLevelUp.asset");
  ASSERT_TRUE(level.has_value());
  auto step = TutorialAssets::LoadStep(*level, "HeroLevelUp");
  auto* hero = dynamic_cast<HeroLevelUpTutorialStep*>(step.get());
  ASSERT_NE(hero, nullptr);
  EXPECT_TRUE(hero->skippable);
  EXPECT_EQ(hero->targetLevel, 3);
  auto dialog = TutorialAssets::LoadStep(*source("X/IntroDialog.asset"), "IntroDialog");
  auto* show = dynamic_cast<ShowDialogTutorialStep*>(dialog.get());
  ASSERT_NE(show, nullptr);
  ASSERT_EQ(show->dialog.size(), 2u);
  // The dialog keeps its lines' order; no line is the player's.
  const auto pve = BaseTutorialStep::GetDialog(show->dialog);
  ASSERT_EQ(pve.Items.size(), 2u);
  EXPECT_EQ(pve.Items[0].Text, "tutorial/intro_1");
  EXPECT_EQ(pve.Items[1].ImageAlign, Shared::Battle::Trusted::PVEImageAlign::Right);
  EXPECT_FALSE(pve.Items[0].ControlledUnit || pve.Items[1].ControlledUnit);
  // The hero and room steps of the content.
  auto equip = TutorialAssets::LoadStep(*source("X/EquipFirstGear.asset"), "EquipFirstGear");
  auto* gear = dynamic_cast<EquipItemTutorialStep*>(equip.get());
  ASSERT_NE(gear, nullptr);
  EXPECT_EQ(gear->equipItemType, 2);
  EXPECT_EQ(gear->equipItemId, 302);
  EXPECT_EQ(gear->missclickBackFromWeaponRoom, "tutorial/missclick_back");
  auto runes = TutorialAssets::LoadStep(*source("X/RunesRoom.asset"), "RunesRoom");
  auto* room = dynamic_cast<RuneTutorialStep*>(runes.get());
  ASSERT_NE(room, nullptr);
  ASSERT_EQ(room->waitWindows.size(), 1u);
  EXPECT_EQ(room->waitWindows[0].windowId, 22);
  ASSERT_EQ(room->explainDialog.size(), 1u);
  EXPECT_EQ(room->explainDialog[0].align, Shared::Battle::Trusted::PVEImageAlign::Right);
  auto training = TutorialAssets::LoadStep(*source("X/TrainingRoom.asset"), "TrainingRoom");
  ASSERT_NE(dynamic_cast<TrainingRoomTutorialStep*>(training.get()), nullptr);
  // Names never leave the folder.
  EXPECT_FALSE(source("../../etc/passwd").has_value());
  EXPECT_TRUE(log.Texts().empty());
}

TEST(TutorialAssets, FuzzCorpusReplays) {
  const auto corpus = Testing::ContentsOf(Testing::FuzzDir() / "corpus" / "tutorial_assets");
  EXPECT_FALSE(corpus.empty());
  Testing::LogCapture log;
  for (const auto& input : corpus) EXPECT_TRUE(Client::UI::Fuzz::LoadTutorialAssets(input.data(), input.size()));
  for (const auto& input : Testing::ContentsOf(Testing::FuzzDir() / "regressions" / "tutorial_assets")) {
    EXPECT_TRUE(Client::UI::Fuzz::LoadTutorialAssets(input.data(), input.size()));
  }
}

TEST(TutorialRoutine, WaitsAdvanceOncePerFrameAndBreakLeavesItsBlock) {
  UITime::Reset();
  std::vector<std::string> trace;
  bool ready = true;
  TutorialRoutine inner;
  inner.Do([&] { trace.push_back("in"); });
  inner.Then([] { return TutorialRoutine::Status::Break; });
  inner.Do([&] { trace.push_back("skipped"); });
  TutorialRoutine r;
  r.WaitUntil([&] { return ready; });  // already true: no frame waited
  r.Append(std::move(inner));
  r.Do([&] { trace.push_back("after"); });
  r.WaitRealtime(0.5f);
  r.Do([&] { trace.push_back("late"); });
  EXPECT_TRUE(r.Run());
  EXPECT_EQ(trace, (std::vector<std::string>{"in", "after"}));
  UITime::Frame(0.3f);
  EXPECT_TRUE(r.Run());
  UITime::Frame(0.2f);
  EXPECT_FALSE(r.Run());
  EXPECT_EQ(trace.back(), "late");
  UITime::Reset();
}

// The look of the built-in layout: the four shade parts cover the screen
// but the hole; the pointer and the hint hang above the frame of a hole in
// the screen's lower half and below that of one in the upper half, the
// pointer by its layout's offset; the hint shows the misclick text, kept
// whole on the screen, and goes with it.
TEST(BlockingTutorialWindow, ShadeRoundTheHolePointerAndHint) {
  WindowLayouts::LoadBuiltin();
  ASSERT_TRUE(WindowLayouts::Has("BlockingTutorialWindow"));
  UiRig ui(TutWindows());
  auto* target = ui.Manager().Open<TutTargetWindow>(WindowList::MainMenuWindow);
  ASSERT_NE(target, nullptr);
  target->button->anchoredPosition.y = 300.0f;
  ui.Frame();
  BlockingTutorialWindow* blocking = OpenBlocking(ui, *target, "Tap here");
  ASSERT_NE(blocking, nullptr);
  UIElement& root = blocking->root();
  const Rect screen = root.WorldRect();
  const Rect hole = target->button->WorldRect();
  const float right = hole.x + hole.w, bottom = hole.y + hole.h;
  EXPECT_EQ(root.Find("shade/top")->WorldRect(), (Rect{screen.x, screen.y, screen.w, hole.y - screen.y}));
  EXPECT_EQ(root.Find("shade/bottom")->WorldRect(), (Rect{screen.x, bottom, screen.w, screen.y + screen.h - bottom}));
  EXPECT_EQ(root.Find("shade/left")->WorldRect(), (Rect{screen.x, hole.y, hole.x - screen.x, hole.h}));
  EXPECT_EQ(root.Find("shade/right")->WorldRect(), (Rect{right, hole.y, screen.x + screen.w - right, hole.h}));
  // Lower half (y 840 of 1080): the pointer's bottom 12 units above the
  // frame, which is the 200-unit button's width and its 80-unit height with
  // 15 units above and below (55 above the hole's centre).
  const float cx = hole.x + hole.w * 0.5f, cy = hole.y + hole.h * 0.5f;
  UIElement* pointer = root.Find("pointer");
  UIElement* up = root.Find("pointerUp");
  ASSERT_TRUE(pointer->ActiveInHierarchy());
  EXPECT_FALSE(up->ActiveInHierarchy());
  const Rect p = pointer->WorldRect();
  EXPECT_FLOAT_EQ(p.x + p.w * 0.5f, cx);
  EXPECT_FLOAT_EQ(p.y + p.h, cy - 55.0f - 12.0f);
  UIElement* hint = root.Find("hint");
  ASSERT_TRUE(hint->ActiveInHierarchy());
  EXPECT_EQ(ui.Text("BlockingTutorialWindow/hint/label"), "Tap here");
  EXPECT_FLOAT_EQ(hint->WorldRect().y + hint->WorldRect().h, cy - 55.0f - 120.0f);
  EXPECT_GE(hint->WorldRect().x, screen.x);
  // Upper half, at the screen's left edge: below the frame, the hint
  // moved in to show whole.
  target->button->anchoredPosition = Vec2{-380.0f, -400.0f};
  ui.Frame();
  ui.Frame();
  const Rect high = target->button->WorldRect();
  ASSERT_LT(high.y + high.h * 0.5f, screen.h * 0.5f);
  EXPECT_FALSE(pointer->ActiveInHierarchy());
  ASSERT_TRUE(up->ActiveInHierarchy());
  EXPECT_FLOAT_EQ(up->WorldRect().y, high.y + high.h * 0.5f + 55.0f + 12.0f);
  EXPECT_FLOAT_EQ(hint->WorldRect().y, high.y + high.h * 0.5f + 55.0f + 120.0f);
  EXPECT_FLOAT_EQ(hint->WorldRect().x, screen.x);
  // No text: no hint.
  blocking->Init(target->button, "");
  ui.Frame();
  EXPECT_FALSE(hint->ActiveInHierarchy());
}

// The hint stands beside the pointer unless it would hide the screen's
// texts there (the squad's slots above the marked hero) and some spot hides
// none: along the same side to the first such spot, else on the frame's
// other side; where every spot hides something it stays by the pointer.
// The button is 200 x 80 at x 480; its frame 110 high, so the hint (900 x
// 84) above ends 120 over the frame's top, one below starts 120 under its
// bottom.
TEST(BlockingTutorialWindow, TheHintStandsClearOfTheTextsUnderIt) {
  WindowLayouts::LoadBuiltin();
  struct Case {
    const char* what;
    float buttonY;                // the button's centre, from the top
    std::vector<Rect> texts;      // labels of the screen under the shade
    float centreX, top;           // where the hint comes
  };
  const std::vector<Case> cases = {
      {"nothing under it", 840.0f, {}, 480.0f, 840.0f - 55.0f - 120.0f - 84.0f},
      // Slots from 234 to 534 across and 386 to 686 down: every spot above
      // that starts at the left covers them; the right one does not.
      {"slots above the button", 840.0f, {{234.0f, 386.0f, 300.0f, 300.0f}}, 1920.0f - 450.0f,
       840.0f - 55.0f - 120.0f - 84.0f},
      // A line across the whole screen over the pointer: below the frame.
      {"a line across above", 640.0f, {{10.0f, 390.0f, 1900.0f, 60.0f}}, 480.0f, 640.0f + 55.0f + 120.0f},
      // Texts above everywhere and no room below: it stays by the pointer.
      {"texts wherever it may stand", 840.0f, {{10.0f, 600.0f, 1900.0f, 40.0f}}, 480.0f,
       840.0f - 55.0f - 120.0f - 84.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiRig ui(TutWindows());
    auto* target = ui.Manager().Open<TutTargetWindow>(WindowList::MainMenuWindow);
    ASSERT_NE(target, nullptr);
    target->button->anchoredPosition.y = c.buttonY - 540.0f;
    int32_t n = 0;
    for (const Rect& t : c.texts) {
      UIElement& label = UITemplates::Label(target->root(), "text" + std::to_string(n++), Vec2{0.0f, 0.0f},
                                            Vec2{t.w, t.h}, 30);
      label.SetFixed(Vec2{0.0f, 0.0f}, Vec2{t.w, t.h}, Vec2{t.x + t.w * 0.5f, t.y + t.h * 0.5f});
      HelperExtension::SetText(&label, "Choose a hero");
    }
    ui.Frame();
    BlockingTutorialWindow* blocking = OpenBlocking(ui, *target, "Choose the marked hero");
    ASSERT_NE(blocking, nullptr);
    ui.Frame();
    const Rect screen = blocking->root().WorldRect();
    const Rect hole = target->button->WorldRect();
    ASSERT_FLOAT_EQ(hole.y + hole.h * 0.5f, screen.y + c.buttonY);
    const UIElement* hint = blocking->root().Find("hint");
    ASSERT_TRUE(hint->ActiveInHierarchy());
    const Rect r = hint->WorldRect();
    EXPECT_FLOAT_EQ(r.x + r.w * 0.5f, screen.x + c.centreX);
    EXPECT_FLOAT_EQ(r.y, screen.y + c.top);
    const bool clearSomewhere = std::string(c.what) != "texts wherever it may stand";
    for (const Rect& t : c.texts) {
      const Rect seen{screen.x + t.x, screen.y + t.y, t.w, t.h};
      const bool over = r.x < seen.Right() && seen.x < r.Right() && r.y < seen.Bottom() && seen.y < r.Bottom();
      EXPECT_EQ(over, !clearSomewhere);
    }
    // The pointer stays at the hole.
    const UIElement* pointer = blocking->root().Find(c.buttonY > 540.0f ? "pointer" : "pointerUp");
    const Rect p = pointer->WorldRect();
    EXPECT_FLOAT_EQ(p.x + p.w * 0.5f, hole.x + hole.w * 0.5f);
  }
}

// The hole follows its target; a world point gets the given size for both
// the hole and the highlight; a hidden window passes everything; dragging
// is off while shown; a window opened above goes back below.
TEST(BlockingTutorialWindow, HoleHighlightDragAndStack) {
  UiRig ui(TutWindows());
  auto* target = ui.Manager().Open<TutTargetWindow>(WindowList::MainMenuWindow);
  ASSERT_NE(target, nullptr);
  ui.Frame();
  BlockingTutorialWindow* blocking = OpenBlocking(ui, *target, "Not there");
  ASSERT_NE(blocking, nullptr);
  const Rect b = target->button->WorldRect();
  const Rect hole = blocking->blockingClickRectTransform->WorldRect();
  EXPECT_FLOAT_EQ(hole.w, 200.0f);
  EXPECT_FLOAT_EQ(hole.h, 80.0f);
  // The frame: the button's width, and not a square of it round a wide
  // button but its height with 15 units above and below.
  const Rect frame = blocking->visualFxRectTransform->WorldRect();
  EXPECT_FLOAT_EQ(frame.w, 200.0f);
  EXPECT_FLOAT_EQ(frame.h, 110.0f);
  EXPECT_FLOAT_EQ(frame.x, b.x);
  EXPECT_FLOAT_EQ(frame.y, b.y - 15.0f);
  EXPECT_EQ(hole, b);
  EXPECT_EQ(CustomEventSystem::DragThreshold(), CustomEventSystem::NO_DRAG);
  // The target moves: the hole follows in the next frame.
  target->button->anchoredPosition.x += 50.0f;
  ui.Frame();
  EXPECT_EQ(blocking->blockingClickRectTransform->WorldRect(), target->button->WorldRect());
  // Outside: swallowed, the misclick shown; inside: the button gets it.
  ASSERT_TRUE(ui.PointerDown(Vec2{1800.0f, 1000.0f}));
  ui.PointerUp(Vec2{1800.0f, 1000.0f});
  ui.Frame();
  EXPECT_EQ(ui.Text("InfoPanelWindow/hint"), "Not there");
  ui.Run(0.2f);
  ASSERT_TRUE(ui.Tap("MainMenuWindow/bar/heroes"));
  EXPECT_EQ(target->clicks, 1);
  // A window opened later lands below the blocking window.
  ASSERT_NE(ui.Manager().Open(600), nullptr);
  ui.Frame();
  const auto stack = ui.Stack();
  ASSERT_GE(stack.size(), 2u);
  EXPECT_EQ(std::find(stack.begin(), stack.end(), "Plain") < std::find(stack.begin(), stack.end(), "BlockingTutorialWindow"),
            true);
  // A world point: both rectangles take the size.
  blocking->Init(1.0f, 2.0f, 3.0f, [](float, float, float) { return Vec2{0.5f, 0.5f}; }, Vec2{300.0f, 300.0f}, "");
  ui.Frame();
  const Rect world = blocking->blockingClickRectTransform->WorldRect();
  EXPECT_FLOAT_EQ(world.w, 300.0f);
  EXPECT_FLOAT_EQ(blocking->visualFxRectTransform->WorldRect().w, 300.0f);
  EXPECT_FLOAT_EQ(world.x + world.w / 2, ui.Manager().rootCanvas().WorldRect().w / 2);
  // A point at the screen's bottom right corner: the frame is cut to the
  // screen, its band whole on it.
  blocking->Init(1.0f, 2.0f, 3.0f, [](float, float, float) { return Vec2{1.0f, 1.0f}; }, Vec2{300.0f, 300.0f}, "");
  ui.Frame();
  const Rect screen = ui.Manager().rootCanvas().WorldRect();
  const Rect cut = blocking->visualFxRectTransform->WorldRect();
  EXPECT_FLOAT_EQ(cut.x, screen.x + screen.w - 150.0f);
  EXPECT_FLOAT_EQ(cut.y, screen.y + screen.h - 150.0f);
  EXPECT_FLOAT_EQ(cut.x + cut.w, screen.x + screen.w);
  EXPECT_FLOAT_EQ(cut.y + cut.h, screen.y + screen.h);
  // Hidden: presses pass and dragging is back.
  ui.Manager().Close(WindowList::BlockingTutorialWindow, true);
  ui.Run(0.3f);
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::BlockingTutorialWindow));
  EXPECT_NE(CustomEventSystem::DragThreshold(), CustomEventSystem::NO_DRAG);
  EXPECT_EQ(blocking->RaycastFilter(Vec2{10.0f, 10.0f}), 0);
}

// The misclick's message tells of the hole: it leaves with the hole (the
// step goes on to the mentor's word) and with a new hole, well before its
// own two seconds; another window's message stays.
TEST(BlockingTutorialWindow, AMisclickMessageGoesWithItsHole) {
  UiRig ui(TutWindows());
  auto* target = ui.Manager().Open<TutTargetWindow>(WindowList::MainMenuWindow);
  ASSERT_NE(target, nullptr);
  ui.Frame();
  BlockingTutorialWindow* blocking = OpenBlocking(ui, *target, "Open your heroes.");
  ASSERT_NE(blocking, nullptr);
  auto misclick = [&] {
    ASSERT_TRUE(ui.PointerDown(Vec2{1800.0f, 1000.0f}));
    ui.PointerUp(Vec2{1800.0f, 1000.0f});
    ui.Frame();
  };
  misclick();
  ASSERT_TRUE(ui.Manager().IsOpened(WindowList::InfoPanelWindow));
  EXPECT_EQ(ui.Text("InfoPanelWindow/hint"), "Open your heroes.");
  ui.Run(0.2f);
  // A new hole and its own words: the old message is gone.
  blocking->Init(target->button, "Pick the Ranger.");
  ui.Run(0.5f);
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::InfoPanelWindow));
  misclick();
  ASSERT_TRUE(ui.Manager().IsOpened(WindowList::InfoPanelWindow));
  ui.Run(0.2f);
  ui.Manager().Close(WindowList::BlockingTutorialWindow, false);
  ui.Run(0.5f);
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::BlockingTutorialWindow));
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::InfoPanelWindow));
  // A message of something else is not the hole's to close.
  blocking = ui.Manager().OpenExclusive<BlockingTutorialWindow>(WindowList::BlockingTutorialWindow);
  ASSERT_NE(blocking, nullptr);
  blocking->Init(target->button, "Open your heroes.");
  InfoPanelWindow::ShowMessage("Not enough coins");
  ui.Frame();
  ui.Manager().Close(WindowList::BlockingTutorialWindow, false);
  ui.Run(0.3f);
  EXPECT_TRUE(ui.Manager().IsOpened(WindowList::InfoPanelWindow));
  EXPECT_EQ(ui.Text("InfoPanelWindow/hint"), "Not enough coins");
}

TEST(TutorialCompletePopup, ShowsItsTexts) {
  UiRig::Options o = TutWindows();
  o.terms = {{"window/tutorial_complete_header", "Well done"}, {"window/tutorial_complete_mission", "Missions await"}};
  UiRig ui(o);
  ASSERT_NE(ui.Manager().Open(WindowList::TutorialComplete), nullptr);
  ui.Run(0.3f);
  EXPECT_EQ(ui.Text("TutorialComplete/panel/header"), "Well done");
  EXPECT_EQ(ui.Text("TutorialComplete/panel/text2"), "Missions await");
  EXPECT_EQ(ui.Sprite("TutorialComplete/panel/image"), "Assets/_CONTENT/Graphic/UI/Missions/gui_art_task_training.png");
  ASSERT_TRUE(ui.Tap("TutorialComplete/panel/close"));
  ui.Run(0.3f);
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::TutorialComplete));
}

// The skip button stands where it hides nothing of the screen under it:
// the first of its spots (top right, bottom left, top left, bottom right,
// the top and bottom middles, the left and right middles) clear of texts,
// pictures and controls; panels over a quarter of the screen and rows
// clipped out of their list do not count. On the 1920 x 1080 screen a
// spot's fractions times the size are the button's centre.
TEST(BlockingTutorialSkipWindow, StandsClearOfTheScreensTextsAndControls) {
  struct Piece {
    Vec2 anchor;
    Vec2 size;
    enum Kind { Text, Picture, Control, ClippedText } kind;
  };
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    Vec2 centre;
  };
  // The campaign panel's mission number: 460 x 50 at (1651, 100).
  const Piece number{{0.86f, 100.0f / 1080.0f}, {460.0f, 50.0f}, Piece::Text};
  const Piece back{{0.085f, 0.055f}, {300.0f, 100.0f}, Piece::Control};
  const std::vector<Case> cases = {
      {"nothing under it", {}, {1728.0f, 86.4f}},
      {"the mission number at the top right", {number}, {192.0f, 993.6f}},
      {"also a picture at the bottom left", {number, {{0.1f, 0.9f}, {120.0f, 120.0f}, Piece::Picture}}, {192.0f, 86.4f}},
      {"a panel over a quarter of the screen",
       {{{0.75f, 0.35f}, {960.0f, 760.0f}, Piece::Picture}}, {1728.0f, 86.4f}},
      {"a row clipped out of its list", {{{0.9f, 0.08f}, {300.0f, 100.0f}, Piece::ClippedText}}, {1728.0f, 86.4f}},
      {"every corner taken",
       {number, back, {{0.1f, 0.92f}, {200.0f, 80.0f}, Piece::Control}, {{0.9f, 0.92f}, {200.0f, 80.0f}, Piece::Control}},
       {960.0f, 86.4f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiRig ui(TutWindows());
    auto* below = ui.Manager().Open(600);
    ASSERT_NE(below, nullptr);
    int32_t n = 0;
    for (const Piece& p : c.pieces) {
      const std::string name = "piece" + std::to_string(n++);
      UIElement* parent = &below->root();
      if (p.kind == Piece::ClippedText) {
        // A list's view in the lower half; the row stands above it.
        parent = &below->root().AddChild(name + "view");
        parent->SetFixed(Vec2{0.5f, 0.75f}, Vec2{1920.0f, 540.0f});
        parent->clipChildren = true;
        UIElement& row = parent->AddChild(name);
        row.SetFixed(Vec2{0.0f, 0.0f}, p.size, Vec2{p.anchor.x * 1920.0f, p.anchor.y * 1080.0f - 540.0f});
        HelperExtension::SetText(&row, "row");
        continue;
      }
      UIElement& e = p.kind == Piece::Control ? UITemplates::Button(*below, *parent, name, p.anchor, UIColors::gray).element()
                                               : UITemplates::Image(*parent, name, p.anchor, p.size, UIColors::gray);
      e.sizeDelta = p.size;
      if (p.kind == Piece::Text) HelperExtension::SetText(&e, "1");
      if (p.kind == Piece::Picture) e.sprite = "UI/icon";
    }
    auto* skip = ui.Manager().Open<BlockingTutorialSkipWindow>(WindowList::BlockingTutorialSkipWindow);
    ASSERT_NE(skip, nullptr);
    ui.Run(4.2f);
    ASSERT_TRUE(skip->SkipShown());
    const Rect r = skip->skipButton->element().WorldRect();
    EXPECT_FLOAT_EQ(r.x + r.w * 0.5f, c.centre.x);
    EXPECT_FLOAT_EQ(r.y + r.h * 0.5f, c.centre.y);
  }
  // A screen that comes up under the shown button moves it off its text.
  UiRig ui(TutWindows());
  auto* skip = ui.Manager().Open<BlockingTutorialSkipWindow>(WindowList::BlockingTutorialSkipWindow);
  ASSERT_NE(skip, nullptr);
  ui.Run(4.2f);
  ASSERT_TRUE(skip->SkipShown());
  auto* below = ui.Manager().Open(600);
  ASSERT_NE(below, nullptr);
  UIElement& label = UITemplates::Label(below->root(), "number", number.anchor, number.size, 40);
  HelperExtension::SetText(&label, "1");
  ui.Frame();
  const Rect r = skip->skipButton->element().WorldRect();
  EXPECT_FLOAT_EQ(r.x + r.w * 0.5f, 192.0f);
  EXPECT_FLOAT_EQ(r.y + r.h * 0.5f, 993.6f);
  ASSERT_TRUE(ui.Tap("BlockingTutorialSkipWindow/skip"));
  ui.Run(0.3f);
  EXPECT_TRUE(ui.Manager().IsOpened(WindowList::DialogWindow));
}

// The runner's choice over a table of entries: an entry without start
// requirements never starts, one whose finish requirements hold is marked
// completed, the first whose start holds runs and the next follows at its
// end; the skip button shows after more than 4 s and confirming it reports
// "_FINISHED_FORCE" before "_FINISHED".
TEST(ConfigurableTutorial, ChoosesAndSkips) {
  Testing::LogCapture log;
  Testing::App::StatisticRecorder statistics;
  MetaRig meta;
  auto content = HeroTables::Container();
  content->TutorialConfigDescription.push_back(TutStage(7, 5, "NoStart", false));
  content->TutorialConfigDescription.push_back(TutStage(8, 6, "Done", true, 1));
  content->TutorialConfigDescription.push_back(TutStage(9, 7, "Weapon", true, 0));
  content->TutorialConfigDescription.push_back(TutStage(10, 8, "HeroLevelUp", true, 3));
  ASSERT_TRUE(meta.UseDatabase(std::move(content)));
  TutGiveHero(meta, 1);
  meta.Data().CurrentSceneName = "startup";
  UiRig ui(TutWindows());
  const std::string metric = R"(<folder name="a"><str name="class" value="SendMetricStep"/><str name="metricEventId" value="m"/></folder>)";
  const std::string weapon = R"(<folder name="a"><str name="class" value="WeaponUpgradeTutorialStep"/><int name="selectedHeroDescriptionId" value="1"/></folder>)";
  ConfigurableTutorial::SetAssetSource(TutAssets({{"NoStart", metric}, {"Done", metric}, {"Weapon", weapon}}));
  ConfigurableTutorial::TryCreate();
  ConfigurableTutorial* runner = ConfigurableTutorial::Instance();
  ASSERT_NE(runner, nullptr);
  ASSERT_EQ(runner->Steps().size(), 4u);
  // Entry 8 is completed by its finish requirement; 9 starts.
  EXPECT_FALSE(runner->Steps()[0]->isCompleted);
  EXPECT_TRUE(runner->Steps()[1]->isCompleted);
  ASSERT_TRUE(ConfigurableTutorial::IsRunning());
  EXPECT_EQ(runner->CurrentEntry()->desc->Id, 9);
  ui.Run(0.5f);
  // The main menu stand-in has a heroes button; the heroes screen opens by
  // it only when tapped: step 9 waits for window 12.
  EXPECT_TRUE(ui.Manager().IsOpened(WindowList::BlockingTutorialWindow));
  ASSERT_TRUE(ui.Tap("MainMenuWindow/bar/heroes"));
  ui.Manager().Open(WindowList::CharacterSelectWindow);
  ui.Run(0.5f);
  // Step 9 ended normally (no finish requirements); step 10 runs now.
  ASSERT_TRUE(ConfigurableTutorial::IsRunning());
  EXPECT_EQ(runner->CurrentEntry()->desc->Id, 10);
  EXPECT_TRUE(runner->Steps()[2]->isCompleted);

  // Step 10 is skippable: the skip window's button shows after 4 s.
  ui.Run(0.5f);
  ASSERT_TRUE(ui.Manager().IsOpened(WindowList::BlockingTutorialSkipWindow));
  auto* skip = ui.Manager().SearchWindow<BlockingTutorialSkipWindow>(WindowList::BlockingTutorialSkipWindow);
  ASSERT_NE(skip, nullptr);
  EXPECT_FALSE(skip->SkipShown());
  ui.Run(3.0f);
  EXPECT_FALSE(skip->SkipShown());
  ui.Run(1.2f);
  EXPECT_TRUE(skip->SkipShown());
  ASSERT_TRUE(ui.Tap("BlockingTutorialSkipWindow/skip"));
  ui.Run(0.3f);
  ASSERT_TRUE(ui.Manager().IsOpened(WindowList::DialogWindow));
  ASSERT_TRUE(ui.Tap("DialogWindow/panel/submit"));
  ui.Run(0.3f);
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_TRUE(runner->Steps()[3]->isCompleted);
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::BlockingTutorialWindow));
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::BlockingTutorialSkipWindow));
  const auto& t = statistics.TutorialSteps;
  auto force = std::find(t.begin(), t.end(), "STEP_10_FINISHED_FORCE");
  ASSERT_NE(force, t.end());
  ASSERT_NE(force + 1, t.end());
  EXPECT_EQ(*(force + 1), "STEP_10_FINISHED");
  ConfigurableTutorial::TryToDestroyTutorial();
  ConfigurableTutorial::SetAssetSource({});
}

// A step whose control is missing ends with one error line, is set aside:
// not completed, not sent, never started again in this run.
TEST(ConfigurableTutorial, AMissingControlSetsTheStepAside) {
  Testing::LogCapture log;
  Testing::App::StatisticRecorder statistics;
  MetaRig meta;
  auto content = HeroTables::Container();
  content->TutorialConfigDescription.push_back(TutStage(21, 1, "Broken", true, 0));
  ASSERT_TRUE(meta.UseDatabase(std::move(content)));
  TutGiveHero(meta, 1);
  meta.Data().CurrentSceneName = "startup";
  UiRig::Options o = TutWindows();
  // A main menu without the heroes button.
  o.windows = [](ArvWindowSettings& s) {
    ArvWindowSettings::Entry e;
    e.id = WindowList::MainMenuWindow;
    e.name = "MainMenuWindow";
    e.windowTemplate = [] { return std::unique_ptr<ArvBaseWindow>(new TutBareMainMenu()); };
    s.data.push_back(std::move(e));
    TutorialWindows::AddTo(s);
  };
  UiRig ui(o);
  const std::string broken = R"(<folder name="a"><str name="class" value="WeaponUpgradeTutorialStep"/><int name="selectedHeroDescriptionId" value="1"/></folder>)";
  ConfigurableTutorial::SetAssetSource(TutAssets({{"Broken", broken}}));
  ConfigurableTutorial::TryCreate();
  ConfigurableTutorial* runner = ConfigurableTutorial::Instance();
  ASSERT_NE(runner, nullptr);
  ui.Run(0.5f);
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  ASSERT_EQ(runner->Steps().size(), 1u);
  EXPECT_FALSE(runner->Steps()[0]->isCompleted);
  EXPECT_TRUE(runner->Steps()[0]->isSetAside);
  int32_t lines = 0;
  for (const std::string& l : log.Texts()) lines += l.find("Tutorial step 21") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 1);
  // Another inventory update starts nothing.
  TutGiveHero(meta, 2);
  ui.Run(0.3f);
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
  EXPECT_EQ(statistics.TutorialSteps, std::vector<std::string>{"STEP_21_STARTED"});
  EXPECT_FALSE(CustomEventSystem::IsInputBlocked());
  ConfigurableTutorial::TryToDestroyTutorial();
  ConfigurableTutorial::SetAssetSource({});
}

TEST(ConfigurableTutorial, IndexPath) {
  ConfigurableTutorial::TryToDestroyTutorial();
  ConfigurableTutorial::TryCreate();
  ConfigurableTutorial* r = ConfigurableTutorial::Instance();
  ASSERT_NE(r, nullptr);
  r->IndexAdd();
  EXPECT_EQ(r->IndexInline(), "_0");
  r->IndexUp();
  r->IndexUp();
  r->IndexAdd();
  r->IndexUp();
  EXPECT_EQ(r->IndexInline(), "_2_1");
  r->IndexRemove();
  EXPECT_EQ(r->IndexInline(), "_2");
  r->IndexRemove();
  r->IndexRemove();
  r->IndexUp();
  EXPECT_EQ(r->IndexInline(), "");
  ConfigurableTutorial::TryToDestroyTutorial();
  EXPECT_FALSE(ConfigurableTutorial::IsRunning());
}

// The loop's hooks reach the runner: create and sync, running, destroy.
TEST(ConfigurableTutorial, LoopHooks) {
  UILoopWindows loop(nullptr, nullptr);
  ConfigurableTutorial::InstallHooks(loop);
  EXPECT_FALSE(loop.IsTutorialRunning());
  loop.CreateAndSyncTutorial();
  EXPECT_NE(ConfigurableTutorial::Instance(), nullptr);
  loop.DestroyTutorial();
  EXPECT_EQ(ConfigurableTutorial::Instance(), nullptr);
  EXPECT_FALSE(UIWindowStack::Instance().IsTutorialRunning());
  UIWindowStack::Instance().tutorialRunning = nullptr;
}
