// The session in a real window (`--window`'s view) on an X display: the
// mouse pressed on the battle HUD's move stick and dragged to its right
// moves the player's hero right, and dragged to its left moves it back
// left, which the hero's bot never does on the sample map. The pointer
// reaches the window as SDL events pushed into its queue between two drawn
// frames, the way the window's own polling takes them. Skipped without a
// display; app.WindowDragUnderXvfb runs it under xvfb-run.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/SessionRun.h"
#include "app/view/SessionView.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/battle/world/BattleInput.h"
#include "client/ui/battle/ArvJoystick.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/UnitsModule.h"
#include "client/ui/battle/Viewer.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"
#include "core/time/UnixTime.h"
#include "testing/LogCapture.h"
#include "testing/trusted/SampleContent.h"
#include "testing/view/SdlEvents.h"

namespace {

namespace Trusted = Shared::Battle::Trusted;
namespace BV = Client::Battle::View;

bool HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

void PushMouse(Uint32 type, float x, float y) {
  ASSERT_TRUE(Testing::View::PushMouse(type, x, y)) << SDL_GetError();
}

using Testing::View::PushQuit;

// The move stick's value in the session's store (the open HUD's).
float MoveX() {
  const BattleInput* input = BV::BattleHud::OpenInput();
  return input != nullptr ? input->Axis[BattleInput::MOVE].x : 0.0f;
}

TEST(WindowDrag, ADragOnTheMoveStickMovesTheHeroRightAndBackLeft) {
  if (!HasDisplay()) GTEST_SKIP() << "no display (app.WindowDragUnderXvfb runs this under xvfb-run)";
  Testing::LogCapture log;
  Testing::Trusted::SampleContent content{CLIENT_CONTENT_DIR};
  ASSERT_TRUE(content.Loaded());
  Shared::Battle::Trusted::Content::FolderResourcesProvider provider{CLIENT_CONTENT_DIR};

  const Trusted::PveBattleStart scene = content.Start();
  App::View::ViewOptions options;
  options.Window = true;
  options.Width = 640;
  options.Height = 360;
  int exitCode = 0;
  auto view = App::View::ViewRun::Start(
      options, App::View::ViewScene{scene.Map, scene.Descriptions, "drag", CLIENT_CONTENT_DIR}, exitCode);
  ASSERT_NE(view, nullptr) << "exit " << exitCode;

  // Battle milliseconds each step waits for; a step that never comes fails
  // once the battle is this far without it.
  constexpr int64_t HOLD_MS = 2000;
  constexpr int64_t BACK_MS = 1500;
  constexpr int64_t GIVE_UP_MS = 20000;
  enum Step { WAITING, RIGHT, LEFT, DONE } step = WAITING;
  float centreX = 0.0f, centreY = 0.0f, reach = 0.0f;
  float x0 = 0.0f, xRight = 0.0f, xLeft = 0.0f, stickRight = 0.0f, stickLeft = 0.0f;
  int64_t since = 0;
  view->WatchFrames([&](int64_t, const BV::Viewer& viewer, const Platform::Scene::SceneCamera&) {
    if (step == DONE || viewer.World() == nullptr) return;
    const int64_t now = viewer.World()->GameTime().MilliSeconds();
    if (now > GIVE_UP_MS) {
      step = DONE;
      PushQuit();
      return;
    }
    const auto* units = viewer.UnitsView();
    const auto* hero = units != nullptr ? units->controlledUnitBehaviour : nullptr;
    if (hero == nullptr || !hero->InScene()) return;
    const float x = hero->node().position().x;
    switch (step) {
      case WAITING: {
        auto* manager = Client::UI::ArvWindowManager::Instance();
        BV::BattleHud* hud = manager != nullptr ? manager->SearchWindow<BV::BattleHud>(Client::UI::WindowList::BattleHud)
                                                : nullptr;
        BV::ArvJoystick* move = hud != nullptr ? hud->FindJoystick(Client::Battle::JoystickButtonType::MOVE) : nullptr;
        const Client::UI::UIElement* element = move != nullptr ? move->settings().canvasGroup : nullptr;
        if (element == nullptr || !element->ActiveInHierarchy() || element->EffectiveAlpha() <= 0.0f) return;
        // The stick's base, from canvas units to the window's pixels.
        const Client::UI::UIElement* base = move->settings().joystickBackground;
        const auto rect = (base != nullptr ? base : element)->WorldRect();
        const float k = manager->canvasScaler().ScaleFactor();
        centreX = (rect.x + rect.w * 0.5f) * k;
        centreY = (rect.y + rect.h * 0.5f) * k;
        // Past the rim (the stick's full value), and inside the window:
        // the window drops pointers outside it.
        reach = std::min(rect.w * k, centreX - 2.0f);
        PushMouse(SDL_MOUSEMOTION, centreX, centreY);
        PushMouse(SDL_MOUSEBUTTONDOWN, centreX, centreY);
        PushMouse(SDL_MOUSEMOTION, centreX + reach * 0.5f, centreY);
        PushMouse(SDL_MOUSEMOTION, centreX + reach, centreY);
        x0 = x;
        since = now;
        step = RIGHT;
        break;
      }
      case RIGHT:
        stickRight = MoveX();
        if (now - since < HOLD_MS) return;
        xRight = x;
        PushMouse(SDL_MOUSEMOTION, centreX, centreY);
        PushMouse(SDL_MOUSEMOTION, centreX - reach, centreY);
        since = now;
        step = LEFT;
        break;
      case LEFT:
        stickLeft = MoveX();
        if (now - since < BACK_MS) return;
        xLeft = x;
        PushMouse(SDL_MOUSEBUTTONUP, centreX - reach, centreY);
        PushQuit();
        step = DONE;
        break;
      case DONE:
        break;
    }
  });

  Trusted::PveBattleStart start = content.Start();
  start.Descriptions = view->Descriptions();
  ClientApp::SessionOptions session;
  session.Seed = 1;
  session.Clock = Shared::UnixTime::UnixTimeToDateTime(1767225600);
  session.TimeLimitMs = 30000;
  session.View = view.get();
  std::string replay;
  const Trusted::PveBattleOutcome outcome = ClientApp::PlaySession(start, session, provider, replay);
  EXPECT_TRUE(outcome.Failure.empty()) << outcome.Failure;
  view.reset();

  ASSERT_NE(step, WAITING) << "the move stick never showed";
  ASSERT_EQ(step, DONE);
  EXPECT_GT(stickRight, 0.9f) << "the drag to the right did not reach the stick";
  EXPECT_LT(stickLeft, -0.9f) << "the drag to the left did not reach the stick";
  // About 4 units a second.
  EXPECT_GT(xRight - x0, 2.0f) << "from " << x0 << " to " << xRight;
  EXPECT_LT(xLeft - xRight, -1.5f) << "from " << xRight << " back to " << xLeft;
}

}  // namespace
