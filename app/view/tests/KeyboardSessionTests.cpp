// The keyboard and a game controller steering the hero of the sample
// mission through the client's battle session with its view: key events go
// through the platform's input queue to the battle HUD's move stick, stick
// events through the HUD's controller mapping, and from there the battle's
// human input moves the hero the way they say. Until then the hero keeps
// its bot.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/SessionRun.h"
#include "app/view/SessionView.h"
#include "battle/common/replay/ReplayLog.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/battle/world/BattleInput.h"
#include "client/battle/world/HumanInput.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/QueueGamepad.h"
#include "client/ui/battle/QueueKeyboard.h"
#include "client/ui/battle/UnitsModule.h"
#include "client/ui/battle/Viewer.h"
#include "core/time/UnixTime.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/input/InputQueue.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/trusted/SampleContent.h"

namespace {

namespace Trusted = Shared::Battle::Trusted;
namespace BV = Client::Battle::View;
using namespace Platform::Input;

struct Stick {
  ControllerAxis axis;
  float value;
};

// What the player holds from the hero's first frame on: keys, or one
// controller stick axis.
struct Held {
  std::string name;
  std::vector<Key> keys;
  std::optional<Stick> stick;
  // The way the hero goes on each battle axis: -1, 0 (stays) or 1.
  int32_t dx;
  int32_t dy;
};

struct Path {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  int64_t frames = 0;
};

class KeyboardSession : public ::testing::Test {
 protected:
  static constexpr int64_t FRAMES = 40;

  void SetUp() override {
    ASSERT_TRUE(mContent.Loaded());
    Client::Battle::Untrusted::HumanInput::InstallAsHumanInput();
    mUsedBattleJoystick = Client::YALGameConfig::Data().useBattleJoystick;
  }
  void TearDown() override {
    Client::Battle::Untrusted::EntityDomainImpl::UserStrategyComponentYal::SetHumanInputFactory(nullptr);
    BV::BattleHud::Gamepad() = nullptr;
    Client::YALGameConfig::Data().useBattleJoystick = mUsedBattleJoystick;
  }

  // A session run: where the hero went, what the battle gave, its replay.
  struct Run {
    Path path;
    Trusted::PveBattleOutcome outcome;
    std::string replay;
  };

  // Where the hero stands on its first frame in the scene and FRAMES frames
  // later (50 ms each) while `held` is held.
  Path Play(const Held& held) { return Session(held, "", nullptr).path; }

  // The same run writing its replay into `replayFolder` (unless empty), or
  // playing `playback` back instead.
  Run Session(const Held& held, const std::string& replayFolder, Shared::Battle::Common::ReplayLog* playback) {
    const Trusted::PveBattleStart scene = mContent.Start();
    auto view = App::View::ViewRun::Headless(
        App::View::ViewScene{scene.Map, scene.Descriptions, "sample", CLIENT_CONTENT_DIR});
    EXPECT_NE(view, nullptr);
    Run run;
    if (view == nullptr) return run;
    Platform::Input::InputQueue queue(1280, 720);
    BV::QueueKeyboard keyboard;
    BV::QueueGamepad pad(queue);
    // The HUD maps the controller only when it opens with the flag.
    Client::YALGameConfig::Data().useBattleJoystick = held.stick.has_value();
    BV::BattleHud::Gamepad() = held.stick ? &pad : nullptr;
    Path& path = run.path;
    view->WatchFrames([&](int64_t, const BV::Viewer& viewer, const Platform::Scene::SceneCamera&) {
      const auto* units = viewer.UnitsView();
      const auto* hero = units != nullptr ? units->controlledUnitBehaviour : nullptr;
      if (hero == nullptr || !hero->InScene() || path.frames > FRAMES) return;
      const auto at = hero->node().position();
      if (path.frames++ == 0) {
        path.x0 = at.x;
        path.y0 = at.y;
        queue.BeginFrame();
        if (held.stick) {
          InputEvent added = InputEvent::Of(InputEventType::ControllerAdded);
          added.Id = 3;
          queue.Push(added);
          InputEvent axis = InputEvent::Of(InputEventType::ControllerAxis);
          axis.Id = 3;
          axis.PadAxis = held.stick->axis;
          axis.Value = held.stick->value;
          queue.Push(axis);
        }
        for (Key key : held.keys) {
          InputEvent down = InputEvent::Of(InputEventType::KeyDown);
          down.KeyCode = key;
          queue.Push(down);
        }
        for (const InputEvent& e : queue.Events()) keyboard.OnEvent(e);
      }
      path.x1 = at.x;
      path.y1 = at.y;
    });
    Trusted::PveBattleStart start = mContent.Start();
    start.Descriptions = view->Descriptions();
    ClientApp::SessionOptions options;
    options.Seed = 1;
    options.Clock = Shared::UnixTime::UnixTimeToDateTime(1767225600);
    options.TimeLimitMs = 6000;
    options.View = view.get();
    options.ReplayFolder = replayFolder;
    options.BuildText = ClientApp::SESSION_BUILD;
    options.Playback = playback;
    run.outcome = ClientApp::PlaySession(start, options, mProvider, run.replay);
    EXPECT_TRUE(run.outcome.Failure.empty()) << held.name << ": " << run.outcome.Failure;
    BV::BattleHud::Gamepad() = nullptr;
    return run;
  }

  Testing::LogCapture mLog;
  Testing::Trusted::SampleContent mContent{CLIENT_CONTENT_DIR};
  Shared::Battle::Trusted::Content::FolderResourcesProvider mProvider{CLIENT_CONTENT_DIR};
  bool mUsedBattleJoystick = false;
};

// The hero runs about 4 units a second: in 2 s a held way moves it more
// than 2 units (the sample map's left edge stops it some 6 units from where
// it stands), a way not held less than half a unit. Without input its bot
// walks it right, so "up" staying on x says the bot has let go.
TEST_F(KeyboardSession, HeldKeysAndTheControllerStickMoveTheHeroTheirWay) {
  const Held cases[] = {
      {"nothing: the bot walks it", {}, std::nullopt, 1, 0},
      {"D", {Key::D}, std::nullopt, 1, 0},
      {"right arrow", {Key::Right}, std::nullopt, 1, 0},
      {"A", {Key::A}, std::nullopt, -1, 0},
      {"left arrow", {Key::Left}, std::nullopt, -1, 0},
      {"W", {Key::W}, std::nullopt, 0, 1},
      {"up arrow", {Key::Up}, std::nullopt, 0, 1},
      {"D and W", {Key::D, Key::W}, std::nullopt, 1, 1},
      {"A and D cancel, W stays", {Key::A, Key::D, Key::W}, std::nullopt, 0, 1},
      {"left stick left", {}, Stick{ControllerAxis::LeftX, -1.0f}, -1, 0},
      // The controller's y runs down, the battle's up.
      {"left stick up", {}, Stick{ControllerAxis::LeftY, -0.8f}, 0, 1},
  };
  for (const Held& held : cases) {
    const Path path = Play(held);
    ASSERT_GT(path.frames, FRAMES) << held.name << ": the hero never stood for " << FRAMES << " frames";
    const float dx = path.x1 - path.x0, dy = path.y1 - path.y0;
    for (const auto& [way, moved, axis] : {std::tuple{held.dx, dx, "x"}, std::tuple{held.dy, dy, "y"}}) {
      if (way == 0) {
        EXPECT_LT(std::fabs(moved), 0.5f) << held.name << ": " << axis << " moved " << moved;
      } else {
        EXPECT_GT(moved * float(way), 2.0f) << held.name << ": " << axis << " moved " << moved;
      }
    }
  }
}

// The hand-over is one of the battle's commands: the replay of a run in
// which the player steered plays back through the session, every tick
// checked, to the same digest; the played-back hero goes the way the
// player steered it (its bot would have walked it right), and a run left
// to the bots plays back as before.
TEST_F(KeyboardSession, TheReplayOfASteeredRunPlaysBackAndVerifies) {
  const Held cases[] = {
      {"nothing: the bot walks it", {}, std::nullopt, 1, 0},
      {"A", {Key::A}, std::nullopt, -1, 0},
      {"left stick up", {}, Stick{ControllerAxis::LeftY, -0.8f}, 0, 1},
  };
  for (const Held& held : cases) {
    Testing::TempFolder folder("keyboard-replay");
    const Run recorded = Session(held, folder.Root().string(), nullptr);
    ASSERT_FALSE(recorded.replay.empty()) << held.name << ": no replay written";
    ASSERT_NE(recorded.outcome.Result, nullptr) << held.name;
    std::unique_ptr<Shared::Battle::Common::ReplayLog> log = Shared::Battle::Common::LoadReplayLogHelper::LoadReplayLog(
        recorded.replay, false, Shared::Battle::Common::LoadReplayLogHelper::MaxContentFor(6000));
    ASSERT_NE(log, nullptr) << held.name;
    // Nobody holds anything while it plays back.
    const Run played = Session(Held{held.name + " played back", {}, std::nullopt, 0, 0}, "", log.get());
    EXPECT_TRUE(played.outcome.Verified) << held.name << ": " << played.outcome.Failure;
    EXPECT_EQ(played.outcome.Failure, "") << held.name;
    EXPECT_EQ(played.outcome.Digest, recorded.outcome.Digest) << held.name;
    EXPECT_EQ(played.outcome.Ticks, recorded.outcome.Ticks) << held.name;
    ASSERT_GT(played.path.frames, FRAMES) << held.name;
    const float dx = played.path.x1 - played.path.x0, dy = played.path.y1 - played.path.y0;
    for (const auto& [way, moved, axis] : {std::tuple{held.dx, dx, "x"}, std::tuple{held.dy, dy, "y"}}) {
      if (way == 0) {
        EXPECT_LT(std::fabs(moved), 0.5f) << held.name << " played back: " << axis << " moved " << moved;
      } else {
        EXPECT_GT(moved * float(way), 2.0f) << held.name << " played back: " << axis << " moved " << moved;
      }
    }
    // Neither the run nor its playback turned the hand-over away.
    for (const std::string& text : mLog.Texts()) {
      EXPECT_EQ(text.find("refused"), std::string::npos) << held.name << ": " << text;
    }
  }
}

}  // namespace
