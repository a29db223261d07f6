// The side quests list and the map progress bar.

#include <gtest/gtest.h>

#include "client/ui/battle/IngameSideQuestsWindow.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UICanvas.h"
#include "client/ui/framework/UIFonts.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/BattleWindowsTestHost.h"
#include "platform/sdl/SdlRenderer.h"

namespace side_quests_windows_test {

using namespace Client::UI;
using namespace Client::Battle::View;
using BattleWindowsTest::Answer;
using BattleWindowsTest::FakeHud;
using Shared::Battle::Trusted::PVEQuestState;
using Shared::Battle::Trusted::QuestInfo;
using Testing::Ui::UiRig;

// The keys are the terms a quest sends as its format. In both, {0} takes the current value and {1}
// the maximum.
const std::vector<std::pair<std::string, std::string>> TERMS = {{"quest/kill", "Kill {0}/{1}"},
                                                                 {"quest/save", "Save {0} of {1}"}};

// Builds a quest update as the battle would send it. The format is a term key, so Info(7,
// InProgress, "quest/kill", 1, 5) shows as "Kill 1/5".
QuestInfo Info(int32_t id, PVEQuestState state, const std::string& format, int32_t curr, int32_t max) {
  QuestInfo q;
  q.ID = id;
  q.State = state;
  q.ProgressInfo = format;
  q.CurrValue = curr;
  q.MaxValue = max;
  return q;
}

TEST(IngameSideQuestsWindow, LinesByIdFoldingAndStateLooks) {
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  auto* w = rig.Manager().Open<IngameSideQuestsWindow>(WindowList::IngameSideQuests);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->IsShowed());
  // The list is 100 wide when folded and 520 when open; the width is checked along with the flag
  // at each fold.
  EXPECT_EQ(w->itemsRoot->WorldRect().w, 100.0f);
  // There is no separate call to add a line: an update with an unknown id creates it.
  w->UpdateQuestInfo(Info(7, PVEQuestState::InProgress, "quest/kill", 1, 5));
  // This pointer is kept for the whole test, so later checks can tell an updated line from a
  // replaced one.
  IngameSideQuestsItem* line = w->Line(7);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->questText->text, "Kill 1/5");
  // A line joins folded like the others: its text hidden.
  EXPECT_FALSE(line->questText->activeSelf);
  EXPECT_EQ(line->iconImage->color, (Color{67, 77, 137, 255}));

  rig.Frame();
  ASSERT_TRUE(rig.Tap("IngameSideQuests/wrapper/button"));
  EXPECT_TRUE(w->IsShowed());
  EXPECT_TRUE(line->questText->activeSelf);
  EXPECT_EQ(w->itemsRoot->WorldRect().w, 520.0f);
  EXPECT_EQ(w->arrowIconTransform->localScale.x, 1.0f);

  // A repeated id updates its line in place; a new one joins shown.
  w->UpdateQuestInfo(Info(7, PVEQuestState::Done, "quest/kill", 5, 5));
  // Joins while the list is open, so unlike the first line its text is visible at once.
  w->UpdateQuestInfo(Info(8, PVEQuestState::Fail, "quest/save", 0, 2));
  EXPECT_EQ(w->Lines(), 2u);
  EXPECT_EQ(w->Line(7), line);
  EXPECT_EQ(line->questText->text, "Kill 5/5");
  EXPECT_EQ(line->iconImage->color, UIColors::yellow);
  EXPECT_EQ(line->questText->textColor, line->doneItemState.textColor);
  EXPECT_TRUE(w->Line(8)->questText->activeSelf);
  EXPECT_EQ(w->Line(8)->questText->text, "Save 0 of 2");
  EXPECT_EQ(w->Line(8)->iconImage->color, (Color{255, 255, 255, 255}));

  // Highlight unfolds, its end folds: every text hidden, the list narrow.
  w->HightlightOffElement();
  EXPECT_FALSE(w->IsShowed());
  EXPECT_FALSE(line->questText->activeSelf);
  EXPECT_FALSE(w->Line(8)->questText->activeSelf);
  EXPECT_EQ(w->itemsRoot->WorldRect().w, 100.0f);
  EXPECT_EQ(w->arrowIconTransform->localScale.x, -1.0f);
  // An empty argument is enough: the list unfolds whatever is passed along.
  w->HightlightElement({});
  EXPECT_TRUE(w->IsShowed());

  // Released: folded, the lines back in the pool in progress look.
  rig.Manager().Close(w, true);
  EXPECT_FALSE(w->IsShowed());
  EXPECT_EQ(w->Lines(), 0u);
  // The line can still be read after closing because it went back to the pool and was not
  // destroyed. Its look must be reset there, or the next quest to use it would start in the done
  // colours.
  EXPECT_FALSE(line->wrapper->activeSelf);
  EXPECT_EQ(line->iconImage->color, (Color{67, 77, 137, 255}));
}

// The folded tab mirrors its arrow; a text arrow still draws at its own
// size (30 units, the canvas's scale), the one the open tab's draws at,
// never squeezed into the negative width of the mirrored box.
TEST(IngameSideQuestsWindow, TheFoldedTabsArrowDrawsAtTheOpenTabsSize) {
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  auto* w = rig.Manager().Open<IngameSideQuestsWindow>(WindowList::IngameSideQuests);
  ASSERT_NE(w, nullptr);
  std::string error;
  // Draws without a visible window. The fonts need a real renderer, since the check compares the
  // font handles they give out.
  auto renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(320, 180, error);
  ASSERT_NE(renderer, nullptr) << error;
  UIFonts fonts(*renderer, Platform::Sdl::DEFAULT_FONT_PATH);
  // Draws all open windows into a fresh list and returns the font of the text that equals the
  // arrow. The text must occur exactly once, or the handle could belong to something else.
  auto arrowFont = [&](const char* arrow) {
    Platform::Render::DrawList list;
    UICanvas::Draw(rig.Manager(), list, fonts);
    uint32_t font = 0;
    int32_t found = 0;
    for (const auto& command : list.Commands()) {
      if (command.Kind == Platform::Render::CommandKind::Text && list.TextOf(command) == arrow) {
        font = command.Handle;
        ++found;
      }
    }
    EXPECT_EQ(found, 1) << arrow;
    return font;
  };
  // These two checks are what make the case meaningful: the arrow's box is mirrored now, with a
  // scale of -1.
  ASSERT_FALSE(w->IsShowed());
  ASSERT_EQ(w->arrowIconTransform->localScale.x, -1.0f);
  const uint32_t folded = arrowFont(">");
  w->Toggle();
  const uint32_t open = arrowFont("<");
  // Zero is what the helper returns when nothing was found, so equal handles alone would not prove
  // that an arrow was drawn.
  EXPECT_NE(open, 0u);
  EXPECT_EQ(folded, open);
  // The expected size is 30 units times the canvas's scale, taken to the font step that the cache
  // uses.
  EXPECT_EQ(open, fonts.At(UIFonts::Step(30.0f * rig.Manager().canvasScaler().ScaleFactor())));
}

// A rail (0,0) -> (10,0) -> (10,10): 20 long.
class MapProgressTest : public ::testing::Test {
 protected:
  MapProgressTest() : rig(BattleWindowsTest::RigOptions(TERMS)) {
    // The reader is static and holds this fixture, so the destructor restores the saved one before
    // the members it reads are destroyed.
    IngameMapProgressWindow::CameraSource() = [this](IngameMapProgressWindow::CameraView& v) {
      // False tells the window that no camera is following, and the view is left untouched.
      if (!following) return false;
      v = camera;
      return true;
    };
  }
  ~MapProgressTest() override { IngameMapProgressWindow::CameraSource() = saved; }
  IngameMapProgressWindow* Open(std::vector<Platform::Engine::Vector2> points) {
    // Replaces any earlier level, so a second call in the same test starts with an empty rail and
    // does not add to the old one.
    hud.level.emplace();
    for (auto p : points) hud.level->cameraRailSegments.push_back(CameraRailSegment{p, false});
    auto* w = rig.Manager().Open<IngameMapProgressWindow>(WindowList::IngameMapProgressWindow);
    // The request is answered through the HUD's handler when the window closes, which a test can
    // read back from hud.handler.
    if (w != nullptr) w->Initialize(&hud, BattleWindowsTest::Request(WindowList::IngameMapProgressWindow));
    return w;
  }
  // Moves the camera and runs one frame, which is when the window reads it.
  void At(int32_t index, float x, float y) {
    camera.railIndex = index;
    camera.position = Platform::Engine::Vector2(x, y);
    rig.Frame();
  }
  // Initialised before the constructor's body runs, so it holds the reader from before this
  // fixture put in its own.
  IngameMapProgressWindow::CameraReader saved = IngameMapProgressWindow::CameraSource();
  // Before the rig, whose end closes the window that answers into it.
  FakeHud hud;
  bool following = true;
  IngameMapProgressWindow::CameraView camera;
  UiRig rig;
};

TEST_F(MapProgressTest, FollowsTheRailNeverGoesBackAndKeepsItsValueAtTheLastPoint) {
  auto* w = Open({{0, 0}, {10, 0}, {10, 10}});
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->TotalDistance(), 20.0f);
  // Running totals at the end of each segment: 10 after the first and 10 + 10 = 20 after the
  // second.
  EXPECT_EQ(w->Distances(), (std::vector<float>{10.0f, 20.0f}));
  struct Step {
    int32_t index;
    float x, y;
    float progress;
  };
  // Progress is the length of the finished segments plus the way along the current one, over the
  // total. Index 1 at (10, 5) gives (10 + 5) / 20 = 0.75. The steps build on each other, since a
  // lower index or a shorter way keeps the earlier value.
  const std::vector<Step> steps = {
      {0, 0, 0, 0.0f},    {0, 5, 0, 0.25f},   {0, 3, 0, 0.25f},  // backwards: no change
      {1, 10, 5, 0.75f},  {0, 10, 2, 0.75f},                      // the index never drops
      {1, 10, 40, 1.0f},                                          // past the segment: clamped to its end
      {2, 10, 10, 1.0f},  {2, 0, 0, 1.0f},                        // the last point keeps the value
      {9, 0, 0, 1.0f},                                            // an index past the rail too
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    At(steps[i].index, steps[i].x, steps[i].y);
    EXPECT_FLOAT_EQ(w->Progress(), steps[i].progress);
    // The bar's right anchor is the progress itself, so both have to agree after every step.
    EXPECT_FLOAT_EQ(w->progressBar->target->anchorMax.x, steps[i].progress);
  }
}

TEST_F(MapProgressTest, TheLastPointBeforeTheEndKeepsWhatTheBarShowed) {
  auto* w = Open({{0, 0}, {10, 0}, {20, 0}});
  At(1, 14, 0);
  // 10 for the first segment plus 4 along the second, over 20, is 0.7.
  EXPECT_FLOAT_EQ(w->Progress(), 0.7f);
  At(2, 20, 0);
  // Reaching the last point moves the index on but does not fill the bar, since no segment starts
  // there to measure along.
  EXPECT_FLOAT_EQ(w->Progress(), 0.7f);
  EXPECT_EQ(w->CurrentIndex(), 2);
}

TEST_F(MapProgressTest, NothingMovesWithoutAFollowingCameraARailOrLength) {
  auto* w = Open({{0, 0}, {10, 0}});
  following = false;
  // The camera is halfway, but with no one following the bar has to stay at zero. The same
  // position counts once following is on: 5 / 10 = 0.5.
  At(0, 5, 0);
  EXPECT_EQ(w->Progress(), 0.0f);
  following = true;
  At(0, 5, 0);
  EXPECT_FLOAT_EQ(w->Progress(), 0.5f);
  rig.Manager().Close(w, true);
  // Closing answers the request exactly once, and the window is reset for its next use.
  EXPECT_EQ(hud.handler.answers, (std::vector<Answer>{{WindowList::IngameMapProgressWindow, false, 0}}));
  EXPECT_EQ(w->Progress(), 0.0f);
  EXPECT_EQ(w->progressBar->target->anchorMax.x, 0.0f);

  // No points, a single point, and two equal points. Each has a total length of zero, so a plain
  // division by it would give no usable number; progress must stay at 0.
  for (const auto& rail : std::vector<std::vector<Platform::Engine::Vector2>>{{}, {{3, 3}}, {{1, 1}, {1, 1}}}) {
    SCOPED_TRACE(rail.size());
    w = Open(rail);
    At(0, 5, 5);
    At(1, 9, 9);
    EXPECT_EQ(w->Progress(), 0.0f);
    EXPECT_EQ(w->progressBar->target->anchorMax.x, 0.0f);
    rig.Manager().Close(w, true);
  }
  // A segment of no length between longer ones measures nothing but passes.
  w = Open({{0, 0}, {0, 0}, {10, 0}});
  // Index 1 starts where the empty segment ends, so the way is 0 + 4 of a total of 10.
  At(1, 4, 0);
  EXPECT_FLOAT_EQ(w->Progress(), 0.4f);
}

}  // namespace side_quests_windows_test
