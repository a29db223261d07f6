/*
 * Drives the basic controls through a rig: buttons, drags, links, groups, tabs, value widgets, and
 * the virtual pointer that replaces the platform's. Most button tests open ControlsWindow, tap or
 * drag by element path, and then read what the window's callbacks and TagMachines recorded.
 * Several parts are static and shared, such as the input gate, the link opener and the pointer
 * window's input, so tests that point them at local objects clear them before those objects die. A
 * click that runs an action locks further actions for 0.15 s, which is why many tests let 0.2 s
 * pass between taps.
 */
#include <gtest/gtest.h>

#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/CustomInput.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/WaitingSpinnerWindow.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/framework/PointerProxies.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/ValueWidgets.h"
#include "client/ui/tests/UiTestWindows.h"
#include "testing/LogCapture.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Testing::Ui::UiRig;
using Tag = AnimationMachineStateTag;

namespace {

// A machine with a state for every control tag; the tags it played are
// the tags of the states that began.
struct TagMachine {
  AnimationMachine machine;
  std::vector<int32_t> played;
  // Process does nothing because only the start of a state is of interest; the tag is carried here
  // since OnTrackStart is not told it.
  struct Recorder final : AnimationMachinePreset {
    TagMachine* owner = nullptr;
    int32_t tag = 0;
    void Process(AnimationMachine::Binding&, float, int32_t, int32_t) override {}
    void OnTrackStart(AnimationMachine::Binding&, int32_t, int32_t) override { owner->played.push_back(tag); }
  };
  std::vector<std::unique_ptr<Recorder>> recorders;
  UIElement dummy{"dummy"};
  TagMachine() {
    for (int32_t tag = 20; tag <= 28; ++tag) {
      auto r = std::make_unique<Recorder>();
      // The recorder points back at this object, so a TagMachine must stay where it was built and
      // not be copied or moved.
      r->owner = this;
      r->tag = tag;
      AnimationMachine::State s;
      s.stateTag = tag;
      s.duration = 0.1f;
      AnimationMachine::Track t;
      // The track holds a bare pointer while `recorders` owns the object. Growth of that vector
      // moves the unique_ptrs, not the recorders, so the pointer stays good.
      t.preset = r.get();
      // No length is needed, as only the start is recorded.
      t.duration = Vec2{0.0f, 0.0f};
      s.tracks.push_back(t);
      AnimationMachine::Binding b;
      b.Set(&dummy, AnimationMachine::Binding::Type::RectTransform);
      s.bindings.push_back(b);
      machine.states.push_back(std::move(s));
      recorders.push_back(std::move(r));
    }
  }
};

// Holds one of each control under test and writes down what reaches it. The row buttons report
// their index 0 to 2, and the button inside the drag area reports 9, so one `clicks` list tells
// them apart. Machines 0 to 2 belong to the row and machine 3 to the inner button.
class ControlsWindow final : public ArvBaseWindow {
 public:
  ControlsWindow() : ArvBaseWindow("Controls") {
    root().SetStretch();
    for (int i = 0; i < 3; ++i) {
      // The anchors run 0.2, 0.5 and 0.8 across the window, so a tap on one button cannot land on
      // another.
      ArvButton& b = UITemplates::Button(*this, root(), "b" + std::to_string(i),
                                         Vec2{0.2f + 0.3f * static_cast<float>(i), 0.2f}, UIColors::buttonBlue);
      b.animationMachine = &machines[static_cast<size_t>(i)].machine;
      b.onClick = [this, i] { clicks.push_back(i); };
      b.onClickDisabled = [this, i] { disabledClicks.push_back(i); };
      buttons.push_back(&b);
    }
    UIElement& area = root().AddChild("dragArea");
    area.SetFixed(Vec2{0.5f, 0.7f}, Vec2{800.0f, 200.0f});
    drag = std::make_unique<UIDragProxy>(area);
    drag->onDrag = [this](UIDragProxy::DragType t, PointerEventData&) { drags.push_back(static_cast<int>(t)); };
    // The inner button lies within the drag area, so a press on it may turn into a drag that the
    // area's proxy has to hear.
    UIElement& inner = UITemplates::Image(area, "inner", Vec2{0.5f, 0.5f}, Vec2{300.0f, 100.0f}, UIColors::gray);
    ArvButton& ib = AddWidget<ArvButton>(inner);
    ib.onClick = [this] { clicks.push_back(9); };
    ib.animationMachine = &machines[3].machine;
    innerButton = &ib;
    UIElement& link = UITemplates::Label(root(), "link", Vec2{0.5f, 0.9f}, Vec2{1200.0f, 40.0f}, 40);
    // Left alignment puts the first character at the label's left edge, which the link test relies
    // on when it turns character columns into positions.
    link.align = Platform::Render::TextAlign::Left;
    link.text = "Go <link=\"https://example.org\">here</link> or <link=\"file:///etc\">there</link>";
    linkProxy = std::make_unique<UILinkClickProxy>(link);
  }
  TagMachine machines[4];
  std::vector<ArvButton*> buttons;
  ArvButton* innerButton = nullptr;
  std::unique_ptr<UIDragProxy> drag;
  std::unique_ptr<UILinkClickProxy> linkProxy;
  std::vector<int> clicks;
  std::vector<int> disabledClicks;
  std::vector<int> drags;
};

// Adds ControlsWindow to the rig's catalogue as id 400. A density of 0 stands for an unknown one
// and gives the smallest drag threshold used here, 6.
UiRig::Options WithControls(float dpi = 0.0f) {
  UiRig::Options o;
  o.dpi = dpi;
  o.windows = [](ArvWindowSettings& s) {
    ArvWindowSettings::Entry e;
    e.id = 400;
    e.name = "Controls";
    e.windowTemplate = [] { return std::unique_ptr<ArvBaseWindow>(new ControlsWindow()); };
    s.data.push_back(std::move(e));
  };
  return o;
}

// The result is dereferenced at once, so the rig must have been built from WithControls().
ControlsWindow& Open(UiRig& rig) { return *rig.Manager().Open<ControlsWindow>(400); }

}  // namespace

TEST(Buttons, ClickPlaysItsTagsAndRunsTheActionOnce) {
  UiRig rig(WithControls());
  ControlsWindow& w = Open(rig);
  // Drops whatever opening the window played, so that the comparison below sees the tap alone.
  w.machines[0].played.clear();
  EXPECT_TRUE(rig.Tap("Controls/b0"));
  EXPECT_EQ(w.clicks, (std::vector<int>{0}));
  EXPECT_EQ(w.machines[0].played, (std::vector<int32_t>{Tag::OnClickDownEnabled, Tag::OnClickEnabled}));
  // Within 0.15 s the next control plays its click and runs nothing.
  rig.Frame(0.05f);
  w.machines[1].played.clear();
  EXPECT_TRUE(rig.Tap("Controls/b1"));
  // Only 0.05 s have passed and a different button was tapped: the lock is shared by all buttons,
  // not kept for each one.
  EXPECT_EQ(w.clicks, (std::vector<int>{0}));
  EXPECT_EQ(w.machines[1].played, (std::vector<int32_t>{Tag::OnClickDownEnabled, Tag::OnClickEnabled}));
}

TEST(Buttons, DisabledButtonRunsItsDisabledActionWithDisabledTags) {
  UiRig rig(WithControls());
  ControlsWindow& w = Open(rig);
  w.buttons[2]->SetDisable(true);
  EXPECT_EQ(w.machines[2].played.back(), Tag::OnDisalbed);
  w.machines[2].played.clear();
  EXPECT_TRUE(rig.Tap("Controls/b2"));
  EXPECT_TRUE(w.clicks.empty());
  // A disabled button still takes the tap but sends it to the other callback.
  EXPECT_EQ(w.disabledClicks, (std::vector<int>{2}));
  EXPECT_EQ(w.machines[2].played, (std::vector<int32_t>{Tag::OnClickDownDisalbed, Tag::OnClickDisalbed}));
  // Writing the same state plays nothing.
  w.machines[2].played.clear();
  w.buttons[2]->SetDisable(true);
  EXPECT_TRUE(w.machines[2].played.empty());
  // A retained window resets the template's default.
  rig.Manager().Close(&w, true);
  ControlsWindow& again = Open(rig);
  // The same object comes back, so the enabled state below was restored on reopening and does not
  // come from a new window.
  EXPECT_EQ(&again, &w);
  EXPECT_FALSE(again.buttons[2]->Disable());
}

TEST(Buttons, ClickOfAnotherPointerDoesNothing) {
  UiRig rig(WithControls());
  ControlsWindow& w = Open(rig);
  // The handlers are called directly here in order to choose the pointer ids: pressed by 3,
  // clicked by 4.
  PointerEventData down;
  down.pointerId = 3;
  w.buttons[0]->OnPointerDown(down);
  w.machines[0].played.clear();
  PointerEventData click;
  click.pointerId = 4;
  w.buttons[0]->OnPointerClick(click);
  EXPECT_TRUE(w.clicks.empty());
  EXPECT_TRUE(w.machines[0].played.empty());
}

TEST(Buttons, DragFromAButtonEndsTheClickAndTheDragProxyHearsIt) {
  UiRig rig(WithControls());
  ControlsWindow& w = Open(rig);
  w.machines[3].played.clear();
  EXPECT_TRUE(rig.Drag("Controls/dragArea/inner", Vec2{200.0f, 0.0f}));
  EXPECT_TRUE(w.clicks.empty());
  // The first drag event is type 0 and the last is type 2, however many moves lie between them.
  EXPECT_EQ(w.drags.front(), 0);
  EXPECT_EQ(w.drags.back(), 2);
  // The lifted press plays the click look; no action runs.
  EXPECT_EQ(w.machines[3].played.back(), Tag::OnClickEnabled);
  // Under the threshold a move is still a click.
  w.drags.clear();
  rig.Frame(0.2f);
  // The density is 0, so the threshold is 6 pixels. A move of 5 stays below it and the button's
  // own 9 is reported.
  EXPECT_TRUE(rig.Drag("Controls/dragArea/inner", Vec2{5.0f, 0.0f}, 1));
  EXPECT_EQ(w.clicks, (std::vector<int>{9}));
  EXPECT_TRUE(w.drags.empty());
}

TEST(Buttons, NoDragAtAllWhenDraggingIsOff) {
  UiRig rig(WithControls());
  ControlsWindow& w = Open(rig);
  // Turns dragging off through the gate, not through the window, so the proxy should hear nothing
  // even for a long move.
  CustomEventSystem::SetDrag(false);
  EXPECT_TRUE(rig.Drag("Controls/dragArea/inner", Vec2{400.0f, 0.0f}, 4));
  CustomEventSystem::SetDrag(true);
  EXPECT_TRUE(w.drags.empty());
  // Released outside the button: no click either.
  EXPECT_TRUE(w.clicks.empty());
}

TEST(InputGate, DragThresholdFollowsTheDensity) {
  struct Case {
    float dpi;
    int32_t th;
  };
  // The values fit the density divided by 35 with the fraction cut: 300 / 35 = 8.57 gives 8, and
  // 244 / 35 = 6.97 gives 6. An unknown density of 0 gives 6 and not 0, which would make every
  // touch a drag.
  for (const Case c : {Case{420.0f, 12}, Case{300.0f, 8}, Case{244.0f, 6}, Case{0.0f, 6}, Case{210.0f, 6},
                       Case{630.9f, 18}}) {
    EXPECT_EQ(CustomEventSystem::ComputeDragThreshold(c.dpi), c.th) << c.dpi;
  }
  UiRig rig(WithControls(420.0f));
  EXPECT_EQ(CustomEventSystem::dragTH(), 12);
  EXPECT_EQ(CustomEventSystem::DragThreshold(), 12);
  CustomEventSystem::SetDrag(false);
  // The largest int32_t: no move in pixels gets past it, and that is how dragging is switched off.
  EXPECT_EQ(CustomEventSystem::DragThreshold(), 2147483647);
}

TEST(InputGate, BlocksAreIndependent) {
  UiRig rig(WithControls());
  ControlsWindow& w = Open(rig);
  CustomEventSystem::SetInput(false);
  CustomEventSystem::SetInputTutorial(false);
  // Lifts only the first block. The tutorial's own is still in force, so the tap below has to
  // fail.
  CustomEventSystem::SetInput(true);
  EXPECT_FALSE(rig.Tap("Controls/b0"));
  CustomEventSystem::SetInputTutorial(true);
  EXPECT_TRUE(rig.Tap("Controls/b0"));
  EXPECT_EQ(w.clicks.size(), 1u);
  CustomEventSystem::Destroy();
  // With the gate gone the question is answered with "blocked", not "open".
  EXPECT_TRUE(CustomEventSystem::IsInputBlocked());
  CustomEventSystem::SetInput(true);
}

TEST(PointerProxies, LinksOpenOnlyWebAddresses) {
  UiRig rig(WithControls());
  ControlsWindow& w = Open(rig);
  std::vector<std::string> opened;
  // The opener is a shared slot and this function captures the local `opened`, so it is cleared at
  // the end of the test.
  UILinkClickProxy::OpenURL() = [&](const std::string& url) { opened.push_back(url); };
  Testing::LogCapture log;
  UIElement* link = rig.Find("Controls/link");
  const Rect r = link->WorldRect();
  const float advance = 20.0f;  // font 40 x 0.5
  // "Go " is 3 characters, "here" 4, " or " 4, "there" 5.
  EXPECT_EQ(w.linkProxy->FindLinkAt(Vec2{r.x + advance * 1.5f, r.y}), "");
  // Column 4.5 falls in "here", which covers 3 to 7. "there" starts at 3 + 4 + 4 = 11, so column
  // 12.5 falls in it. FindLinkAt returns the address whatever its scheme; the refusal comes with
  // the click.
  EXPECT_EQ(w.linkProxy->FindLinkAt(Vec2{r.x + advance * 4.5f, r.y}), "https://example.org");
  EXPECT_EQ(w.linkProxy->FindLinkAt(Vec2{r.x + advance * 12.5f, r.y}), "file:///etc");
  PointerEventData e;
  e.pointerId = 1;
  w.linkProxy->OnPointerDown(e);
  e.position = Vec2{r.x + advance * 4.5f, r.y};
  w.linkProxy->OnPointerClick(e);
  // Longer than the click lock, so that the next click is turned down for its address and not for
  // coming too early.
  rig.Frame(0.2f);
  e.position = Vec2{r.x + advance * 12.5f, r.y};
  w.linkProxy->OnPointerClick(e);
  rig.Frame(0.2f);
  e.position = Vec2{r.x + advance * 1.5f, r.y};
  w.linkProxy->OnPointerClick(e);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org"}));
  bool refused = false;
  for (const auto& line : log.Texts()) refused |= line == "UILinkClickProxy: refused to open 'file:///etc'";
  EXPECT_TRUE(refused);
  UILinkClickProxy::OpenURL() = nullptr;
}

TEST(ButtonsGroup, SelectsByClickAndReportsDisabledClicks) {
  UiRig rig(WithControls());
  ControlsWindow& w = Open(rig);
  ArvButtonsGroup group(w.buttons);
  std::vector<int32_t> changed, disabled;
  group.selectedIndexWasChanged.Add([&](int32_t i) { changed.push_back(i); });
  group.disabledClicked.Add([&](int32_t i) { disabled.push_back(i); });
  EXPECT_TRUE(rig.Tap("Controls/b1"));
  EXPECT_EQ(group.SelectedIndex(), 1);
  EXPECT_EQ(changed, (std::vector<int32_t>{1}));
  // The select tag comes after the tags of the click itself, hence the look at the last one.
  EXPECT_EQ(w.machines[1].played.back(), Tag::OnSelect);
  w.buttons[2]->SetDisable(true);
  rig.Frame(0.2f);
  EXPECT_TRUE(rig.Tap("Controls/b2"));
  // A click on a disabled button is reported by its index and leaves the selection alone.
  EXPECT_EQ(group.SelectedIndex(), 1);
  EXPECT_EQ(disabled, (std::vector<int32_t>{2}));
  // Forcing the selected index plays deselect and select on it.
  w.machines[1].played.clear();
  group.ForceSelect(1, true, false);
  EXPECT_EQ(w.machines[1].played, (std::vector<int32_t>{Tag::OnDeselect, Tag::OnSelect}));
  group.Select(1, false, true);
  // Still the one entry from the tap: neither forcing nor selecting the index already chosen
  // reports a change.
  EXPECT_EQ(changed.size(), 1u);
}

TEST(TabWidget, ShowsOnePageAndDisablesItsCheckbox) {
  UIElement root("root");
  UIElement& c0 = root.AddChild("c0");
  UIElement& c1 = root.AddChild("c1");
  UIElement& p0 = root.AddChild("p0");
  UIElement& p1 = root.AddChild("p1");
  ArvCheckbox box0(c0), box1(c1);
  AnimationMachine m0, m1;
  ArvTabItem item0(p0), item1(p1);
  item0.animationMachine = &m0;
  item1.animationMachine = &m1;
  ArvTabWidget tabs({{&box0, &item0}, {&box1, &item1}});
  int changes = 0;
  tabs.onIndexChanged = [&] { ++changes; };
  EXPECT_EQ(tabs.Index(), -1);
  tabs.SetIndex(0);
  // The checkbox of the open page is disabled, so a click cannot uncheck it and leave no page
  // open.
  EXPECT_FALSE(box0.isEnabled);
  EXPECT_TRUE(p0.canvasGroup.interactable);
  tabs.SetIndex(0);
  // Neither an index past the last tab nor -1 is taken; tab 0 stays open.
  tabs.SetIndex(5);
  tabs.SetIndex(-1);
  EXPECT_EQ(tabs.Index(), 0);
  // The rig is needed only from here on, because a click on a checkbox asks for the click lock
  // while SetIndex does not.
  Testing::Ui::UiRig rig;
  PointerEventData e;
  box1.OnPointerClick(e);
  EXPECT_EQ(tabs.Index(), 1);
  // The index has moved twice, from -1 to 0 by SetIndex and from 0 to 1 by the click, yet the
  // callback has run once.
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(box0.isEnabled);
  EXPECT_FALSE(box0.Value());
  EXPECT_FALSE(p0.canvasGroup.blocksRaycasts);
  // A checkbox that is not enabled ignores clicks (and asks no lock).
  rig.Frame(0.2f);
  box1.OnPointerClick(e);
  EXPECT_TRUE(box1.Value());
}

TEST(ValueWidgets, ProgressBarIgnoresSmallChanges) {
  struct Case {
    float minValue;
    std::vector<float> writes;
    float shown;
    bool enabled;
  };
  // A step of 0.005 is dropped and one of 0.02 is taken. With a minimum of 0.05, a value of 0.02
  // is drawn as 0.05, and 2.0 is held at 1. Going back to exactly 0 hides the fill even where its
  // width stays at the minimum.
  const Case cases[] = {
      {0.0f, {0.0f, 0.005f}, 0.0f, false}, {0.0f, {0.0f, 0.02f}, 0.02f, true}, {0.0f, {0.0f, 0.02f, 0.0f}, 0.0f, false},
      {0.05f, {0.0f, 0.02f}, 0.05f, true}, {0.05f, {0.5f, 0.0f}, 0.05f, false}, {0.0f, {0.5f, 2.0f}, 1.0f, true},
  };
  for (const Case& c : cases) {
    UIElement fill("fill");
    ArvProgressBarWidget bar(&fill);
    bar.minValue = c.minValue;
    for (float v : c.writes) bar.SetProgressValue(v);
    EXPECT_FLOAT_EQ(fill.anchorMax.x, c.shown);
    EXPECT_EQ(fill.enabledGraphic, c.enabled);
  }
}

TEST(ValueWidgets, HorizontalLayoutCentresTheEnabledChildren) {
  UIElement a("a"), b("b"), c("c"), d("d");
  for (UIElement* e : {&a, &b, &c, &d}) e->sizeDelta.x = 100.0f;
  c.enabledGraphic = false;
  UISimpleLayout::DoHorizontalLayout({&a, &b, &c, &d}, 10.0f);
  // Three enabled children of 100 with two gaps of 10 make 320, so the row starts at -160 and each
  // next one is 110 further: -160, -50, 60. The disabled `c` leaves no gap.
  EXPECT_FLOAT_EQ(a.anchoredPosition.x, -160.0f);
  EXPECT_FLOAT_EQ(b.anchoredPosition.x, -50.0f);
  EXPECT_FLOAT_EQ(d.anchoredPosition.x, 60.0f);
}

TEST(ValueWidgets, TimerLabelWritesOnlyWhenTheTextChanges) {
  UIElement label("timer");
  TimerLabel timer(&label);
  EXPECT_TRUE(timer.SetTextWithTest(Shared::SystemTimeSpan::FromSeconds(65.0), false));
  const std::string first = label.text;
  EXPECT_FALSE(first.empty());
  // 65.2 s reads the same as 65 s, so the label is not written and the answer is false.
  EXPECT_FALSE(timer.SetTextWithTest(Shared::SystemTimeSpan::FromSeconds(65.2), false));
  timer.Clear();
  EXPECT_EQ(label.text, "");
  // Clear must forget the last text as well as empty the label, or the same time would be skipped
  // here.
  EXPECT_TRUE(timer.SetTextWithTest(Shared::SystemTimeSpan::FromSeconds(65.0), false));
  EXPECT_EQ(label.text, first);
}

TEST(UIColors, PaletteValues) {
  struct Case {
    Color c;
    uint32_t packed;
  };
  // Packed with red in the highest byte and alpha in the lowest. The palette's black is 08 in each
  // channel, not 0.
  for (const Case c : {Case{UIColors::black, 0x080808FFu}, Case{UIColors::labelLightBlue, 0x6FE2FFFFu},
                       Case{UIColors::starFillColor, 0xFFED25FFu}, Case{UIColors::red, 0xE73542FFu},
                       Case{UIColors::taskProgressBarGreen, 0x68EF56FFu}}) {
    EXPECT_EQ(c.c.Packed(), c.packed);
  }
  EXPECT_STREQ(UIColors::darkBlueString, "#273d55");
}

TEST(CustomInput, StickMovesThePointerOnScreenAndTheMouseWins) {
  UiRig::Options o;
  o.dpi = 200.0f;
  UiRig rig(o);
  CustomInput input(Vec2{100.0f, 100.0f});
  // Update is given no time of its own; the 0.5 s used below is the length of this frame.
  rig.Frame(0.5f);
  // A squared deflection under 0.01: no move.
  input.Update(Vec2{100.0f, 100.0f}, 0.07f, 0.07f, 0.0f);
  // 0.07 squared twice is 0.0098, just under the limit.
  EXPECT_EQ(input.mousePosition(), (Vec2{100.0f, 100.0f}));
  // Full right for 0.5 s: 0.5 x 5 x 200 = 500 px.
  input.Update(Vec2{100.0f, 100.0f}, 1.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(input.mousePosition().x, 600.0f);
  // Far past the edge: kept on screen; an over-long stick is normalised.
  for (int i = 0; i < 10; ++i) input.Update(Vec2{100.0f, 100.0f}, 3.0f, -3.0f, 0.0f);
  // (3, -3) shortens to about (0.71, -0.71), some 354 pixels a call, so ten calls run well past
  // the right edge and past y = 0.
  EXPECT_FLOAT_EQ(input.mousePosition().x, 1920.0f);
  EXPECT_FLOAT_EQ(input.mousePosition().y, 0.0f);
  input.Update(Vec2{50.0f, 60.0f}, 0.0f, 0.0f, 0.0f);
  // The mouse wins only when it has moved. In the calls above it stayed at (100, 100) and so did
  // not pull the pointer back.
  EXPECT_EQ(input.mousePosition(), (Vec2{50.0f, 60.0f}));
  // The scroll axis eases in; small values snap to 0.
  input.Update(Vec2{50.0f, 60.0f}, 0.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(input.scrollDelta(), -1.0f);
  // The eased scroll is added to the mouse wheel's own: 2 - 1 = 1.
  EXPECT_FLOAT_EQ(input.mouseScrollDelta(Vec2{0.0f, 2.0f}).y, 1.0f);
}

// Switched to the virtual pointer, the UI is pressed where it is: button A
// and the mouse's own presses both land there, the stick moves it, and
// switching back gives the platform's pointer its say again.
TEST(CustomInput, TheGateSwitchesToTheVirtualPointerAndBack) {
  using Platform::Input::InputEvent;
  using Platform::Input::InputEventType;
  UiRig::Options o;
  o.dpi = 200.0f;
  o.windows = [](ArvWindowSettings& s) { UiTest::AddPlain(s, 900, "Plain", false); };
  UiRig rig(o);
  auto* w = rig.Manager().Open<UiTest::PlainWindow>(900);
  ASSERT_NE(w, nullptr);
  rig.Run(0.2f);
  const Vec2 button = rig.ScreenCentre(*rig.Find("Plain/button"));
  CustomEventSystem& gate = *CustomEventSystem::Instance();
  // The helpers hand back Process's answer, which tells whether the gate took the event.
  auto pad = [&](InputEventType type, Platform::Input::ControllerButton b) {
    InputEvent e = InputEvent::Of(type);
    e.PadButton = b;
    return gate.Process(e);
  };
  auto mouse = [&](InputEventType type, Vec2 at) {
    InputEvent e = InputEvent::Of(type);
    e.Id = -1;
    e.Button = Platform::Input::MouseButton::Left;
    e.X = at.x;
    e.Y = at.y;
    return gate.Process(e);
  };
  auto axis = [&](Platform::Input::ControllerAxis a, float v) {
    InputEvent e = InputEvent::Of(InputEventType::ControllerAxis);
    e.PadAxis = a;
    e.Value = v;
    return gate.Process(e);
  };

  EXPECT_FALSE(pad(InputEventType::ControllerButtonDown, Platform::Input::ControllerButton::A)) << "not switched yet";
  CustomEventSystem::InitCustomInput();
  ASSERT_NE(CustomEventSystem::GetCustomInput(), nullptr);
  // The window that draws the cursor reads the same object that the gate moves.
  EXPECT_EQ(PointerWindow::Input(), CustomEventSystem::GetCustomInput());
  // The mouse moves: the virtual pointer jumps there on the next frame.
  mouse(InputEventType::PointerMove, button);
  rig.Frame();
  EXPECT_EQ(CustomEventSystem::GetCustomInput()->mousePosition(), button);
  EXPECT_TRUE(pad(InputEventType::ControllerButtonDown, Platform::Input::ControllerButton::A));
  EXPECT_TRUE(pad(InputEventType::ControllerButtonUp, Platform::Input::ControllerButton::A));
  EXPECT_EQ(w->clicks, 1);
  // Of the two pad buttons tried, only A acts as a press; B is left to others.
  EXPECT_FALSE(pad(InputEventType::ControllerButtonDown, Platform::Input::ControllerButton::B));

  // Full right stick for 0.1 s: 0.1 x 5 x 200 = 100 px.
  EXPECT_TRUE(axis(Platform::Input::ControllerAxis::LeftX, 1.0f));
  rig.Frame(0.1f);
  EXPECT_FLOAT_EQ(CustomEventSystem::GetCustomInput()->mousePosition().x, button.x + 100.0f);
  // The stick is let go, as otherwise the following frames would go on moving the pointer.
  EXPECT_TRUE(axis(Platform::Input::ControllerAxis::LeftX, 0.0f));
  // Back over the button by the mouse; a mouse press far away lands at the
  // virtual pointer.
  mouse(InputEventType::PointerMove, button);
  // Brings the pointer back to the button and also outlasts the click lock, so the next press can
  // count.
  rig.Run(0.2f);
  mouse(InputEventType::PointerDown, Vec2{5.0f, 5.0f});
  mouse(InputEventType::PointerUp, Vec2{5.0f, 5.0f});
  EXPECT_EQ(w->clicks, 2);

  CustomEventSystem::ClearCustomInput();
  EXPECT_EQ(PointerWindow::Input(), nullptr);
  // Past the click lock again, so a count that stays at 2 is due to where the press lands: (5, 5)
  // is now taken as it is, and the button is not there.
  rig.Run(0.2f);
  EXPECT_FALSE(pad(InputEventType::ControllerButtonDown, Platform::Input::ControllerButton::A));
  EXPECT_FALSE(pad(InputEventType::ControllerButtonUp, Platform::Input::ControllerButton::A));
  mouse(InputEventType::PointerDown, Vec2{5.0f, 5.0f});
  mouse(InputEventType::PointerUp, Vec2{5.0f, 5.0f});
  EXPECT_EQ(w->clicks, 2) << "the platform's pointer again";
}

TEST(PointerWindow, FollowsTheVirtualPointerAndStaysOnTop) {
  UiRig rig;
  CustomInput input(Vec2{960.0f, 270.0f});
  PointerWindow::Input() = &input;
  // Opened before the alert and the spinner, so being last in the stack shows that it is kept on
  // top and not just opened last.
  rig.Manager().OpenExclusive<PointerWindow>(WindowList::PointerWindow);
  BasePopupWindow::ShowAlert("a", "b", "c");
  WaitingSpinnerWindow::OpenSpinner();
  EXPECT_EQ(rig.Stack().back(), "PointerWindow");
  rig.Frame();
  const Rect r = rig.Find("PointerWindow/cursor")->WorldRect();
  // The cursor's top left corner, not its centre, sits at the pointer.
  EXPECT_FLOAT_EQ(r.x, 960.0f);
  EXPECT_FLOAT_EQ(r.y, 270.0f);
  // `input` is declared after the rig and so is destroyed before it; the shared pointer must not
  // outlast it.
  PointerWindow::Input() = nullptr;
}

TEST(UIHelpers, PricesStarsColoursAndTime) {
  UiRig::Options o;
  o.terms = {{"button/free", "Free"}};
  UiRig rig(o);
  UIElement label("l");
  struct Case {
    int64_t value;
    bool approx, free;
    const char* text;
  };
  for (const Case c : {Case{0, false, true, "Free"}, Case{0, false, false, "0"}, Case{15, false, false, "15"}}) {
    HelperExtension::SetPrice(&label, c.value, c.approx, c.free);
    EXPECT_EQ(label.text, c.text);
  }
  HelperExtension::SetPrice(&label, 1500, true, false);
  // Only a change from the plain digits is asked for; the short form itself is left open.
  EXPECT_NE(label.text, "1500");
  std::vector<std::unique_ptr<UIElement>> owned;
  std::vector<UIElement*> stars;
  for (int i = 0; i < 5; ++i) {
    owned.push_back(std::make_unique<UIElement>("s"));
    stars.push_back(owned.back().get());
  }
  // Two filled out of four, with five elements: 0 and 1 are filled, 2 and 3 empty, and 4, past the
  // maximum, is made transparent.
  UIHelpers::SetStars(stars, 2, 4);
  EXPECT_EQ(stars[1]->color, UIColors::starFillColor);
  EXPECT_EQ(stars[3]->color, UIColors::starEmptyColor);
  EXPECT_EQ(stars[4]->color.a, 0);
  UIHelpers::SetStars(stars, 7, 4);
  // A count above the maximum is not cut down to it: the fifth star is filled as well.
  for (UIElement* s : stars) EXPECT_EQ(s->color, UIColors::starFillColor);
  const auto c = HelperExtension::ToEngineColor(0x7EDCFFFFu);
  // 0x7E is 126, and 126 / 255 = 0.494; 0xDC is 220, and 220 / 255 = 0.863.
  EXPECT_NEAR(c.r, 0.494f, 1e-3f);
  EXPECT_NEAR(c.g, 0.863f, 1e-3f);
  EXPECT_FLOAT_EQ(c.b, 1.0f);
  EXPECT_EQ(HelperExtension::ToUint(Color{126, 220, 255, 255}), 0x7EDCFFFFu);
  // The large number is the Unix epoch in ticks of 100 ns. 15,000,000 more ticks are 1.5 s, cut to
  // 1.
  EXPECT_EQ(HelperExtension::TotalSeconds(Shared::DateTime(621355968000000000LL + 15000000LL)), 1);
  EXPECT_EQ(MathfUtils::Max(1, 4, -2, 3), 4.0f);
  EXPECT_EQ(MathfUtils::Min(1, 4, -2, 3), -2.0f);
  // The element is never closed, and broken XML is reported by throwing, not by an empty document.
  EXPECT_THROW(XMLExtensions::XDocumentFromBytes(std::vector<uint8_t>{'<', 'a'}), std::exception);
}
