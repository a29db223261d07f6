// Every control of the player's hero in a real window (`--window`'s view)
// on an X display, as SDL events pushed into the window's queue between
// two drawn frames: a held D walks the hero right, a K pressed and let go
// inside one frame still jumps, J held attacks and 1 casts the shield bash
// (the unit table counts both), the wheel zooms, a drag on free screen
// pans, F follows the hero again, and a game controller plugged in
// mid-battle (SDL's virtual joystick with its game-controller mapping)
// jumps with A. (That the camera's moves never reach the battle the
// scripted sessions check, where the ticks the inputs reach are fixed.)
// Skipped without a display;
// app.WindowDragUnderXvfb runs it under xvfb-run.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/SessionRun.h"
#include "app/view/SessionView.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/battle/world/BattleInput.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/BattleCamera.h"
#include "client/ui/battle/UnitsModule.h"
#include "client/ui/battle/Viewer.h"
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

using namespace Testing::View;

// The jumps the session's human input sent so far (its store's totals,
// reached through the open battle HUD that writes it).
int64_t Jumps() {
  const BattleInput* input = BV::BattleHud::OpenInput();
  return input != nullptr ? input->Sent.Jumps : -1;
}

// One step of the player's hands, at a battle time, and what it checks
// when the next step comes.
struct Step {
  int64_t at;
  const char* what;
  std::function<void()> act;
};

struct Played {
  Trusted::PveBattleOutcome outcome;
  float walked = 0.0f;
  float rose = 0.0f;
  int64_t jumpsTapBefore = 0;
  int64_t jumpsAfterTap = 0;
  int64_t jumpsAfterPad = 0;
  int64_t jumpsBefore = 0;
  float zoom = 1.0f;
  bool looked = false;
  bool followedAgain = false;
  bool padSeen = false;
  size_t steps = 0;
};

Played Play(Testing::Trusted::SampleContent& content) {
  const bool camera = true;
  Shared::Battle::Trusted::Content::FolderResourcesProvider provider{CLIENT_CONTENT_DIR};
  const Trusted::PveBattleStart scene = content.Start();
  App::View::ViewOptions options;
  options.Window = true;
  options.Width = 640;
  options.Height = 360;
  int exitCode = 0;
  auto view = App::View::ViewRun::Start(
      options, App::View::ViewScene{scene.Map, scene.Descriptions, "controls", CLIENT_CONTENT_DIR}, exitCode);
  EXPECT_NE(view, nullptr) << "exit " << exitCode;
  Played played;
  if (view == nullptr) return played;

  float x0 = 0.0f, y0 = 0.0f, heroX = 0.0f, heroY = 0.0f, highest = 0.0f;
  SDL_Joystick* pad = nullptr;
  std::vector<Step> steps = {
      {1000, "walk", [&] {
         x0 = heroX;
         PushKey(SDLK_d, true);
       }},
      {3000, "stop and tap the jump inside one frame", [&] {
         PushKey(SDLK_d, false);
         played.walked = heroX - x0;
         played.jumpsTapBefore = Jumps();
         y0 = heroY;
         highest = heroY;
         PushKey(SDLK_k, true);
         PushKey(SDLK_k, false);
       }},
      {3600, "hold the attack", [&] {
         played.jumpsAfterTap = Jumps();
         played.rose = highest - y0;
         PushKey(SDLK_j, true);
       }},
      {4000, "the wheel and a drag on free screen", [&] {
         if (!camera) return;
         PushWheel(2);
         // Right of the middle, clear of every window and control.
         PushMouse(SDL_MOUSEMOTION, 450, 160);
         PushMouse(SDL_MOUSEBUTTONDOWN, 450, 160);
         PushMouse(SDL_MOUSEMOTION, 470, 160);
         PushMouse(SDL_MOUSEMOTION, 530, 170);
         PushMouse(SDL_MOUSEBUTTONUP, 530, 170);
       }},
      {4500, "follow the hero again", [&] {
         if (!camera) return;
         if (BV::CameraModule2* c = BV::CameraModule2::Current()) {
           played.zoom = c->ZoomFactor();
           played.looked = c->PlayerLooks();
         }
         PushKey(SDLK_f, true);
         PushKey(SDLK_f, false);
       }},
      {5500, "plug a controller in", [&] {
         played.followedAgain = BV::CameraModule2::State() == BV::CameraModule2::CameraState::Player;
         const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                     SDL_CONTROLLER_BUTTON_MAX, 0);
         if (index >= 0) pad = SDL_JoystickOpen(index);
       }},
      {6000, "press A on it", [&] {
         played.jumpsBefore = Jumps();
         if (pad != nullptr) SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
       }},
      {6200, "let A go", [&] {
         if (pad != nullptr) SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
       }},
      {6600, "cast the shield bash now and then", [&] {
         played.jumpsAfterPad = Jumps();
         played.padSeen = pad != nullptr;
       }},
  };
  for (int64_t t = 12000; t <= 24000; t += 3000) {
    steps.push_back({t, "the shield bash", [] {
                       PushKey(SDLK_1, true);
                       PushKey(SDLK_1, false);
                     }});
  }
  steps.push_back({26000, "quit", [] { PushQuit(); }});

  view->WatchFrames([&](int64_t, const BV::Viewer& viewer, const Platform::Scene::SceneCamera&) {
    if (viewer.World() == nullptr) return;
    const auto* units = viewer.UnitsView();
    const auto* hero = units != nullptr ? units->controlledUnitBehaviour : nullptr;
    if (hero == nullptr || !hero->InScene()) return;
    heroX = hero->node().position().x;
    heroY = hero->node().position().y;
    highest = std::max(highest, heroY);
    const int64_t now = viewer.World()->GameTime().MilliSeconds();
    while (played.steps < steps.size() && now >= steps[played.steps].at) steps[played.steps++].act();
  });

  Trusted::PveBattleStart start = content.Start();
  start.Descriptions = view->Descriptions();
  ClientApp::SessionOptions session;
  session.Seed = 1;
  session.Clock = Shared::UnixTime::UnixTimeToDateTime(1767225600);
  session.TimeLimitMs = 30000;
  session.View = view.get();
  std::string replay;
  played.outcome = ClientApp::PlaySession(start, session, provider, replay);
  view.reset();
  if (pad != nullptr) SDL_JoystickClose(pad);
  return played;
}

int32_t Casts(const Trusted::PveBattleOutcome& outcome, const std::string& hero, const std::string& ability) {
  for (const Trusted::PveUnitRow& row : outcome.Units) {
    if (row.Name != hero) continue;
    for (const Trusted::PveUnitRow::Casts& casts : row.CastsByAbility) {
      if (casts.Ability == ability) return casts.Count;
    }
  }
  return 0;
}

TEST(WindowControls, EveryControlOfTheHeroWorksInAWindow) {
  if (!HasDisplay()) GTEST_SKIP() << "no display (app.WindowDragUnderXvfb runs this under xvfb-run)";
  Testing::LogCapture log;
  Testing::Trusted::SampleContent content{CLIENT_CONTENT_DIR};
  ASSERT_TRUE(content.Loaded());
  const Played played = Play(content);
  EXPECT_TRUE(played.outcome.Failure.empty()) << played.outcome.Failure;
  EXPECT_EQ(played.steps, 15u) << "every step's time came";
  // About 4 units a second for 2 s.
  EXPECT_GT(played.walked, 6.0f) << "the held D";
  EXPECT_GT(played.jumpsAfterTap, played.jumpsTapBefore) << "the K shorter than a frame jumped";
  // The sample's heroes fly: their jump is a climb while it is held.
  EXPECT_GT(played.rose, 0.1f) << "and the hero rose";
  EXPECT_TRUE(played.padSeen) << "SDL made no virtual controller";
  EXPECT_GT(played.jumpsAfterPad, played.jumpsBefore) << "the controller's A jumped";
  EXPECT_LT(played.zoom, 1.0f) << "the wheel zoomed in";
  EXPECT_TRUE(played.looked) << "the drag moved the camera off the hero";
  EXPECT_TRUE(played.followedAgain) << "F followed the hero again";
  EXPECT_GT(Casts(played.outcome, "Warden", "Cleave"), 0) << "J held attacked";
  EXPECT_GT(Casts(played.outcome, "Warden", "ShieldBash"), 0) << "1 cast the shield bash";
}

}  // namespace
