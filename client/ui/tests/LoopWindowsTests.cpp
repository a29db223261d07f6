#include <gtest/gtest.h>

#include "client/ui/framework/ArvSound.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/LoadingWindows.h"
#include "client/ui/framework/UILoopWindows.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/UiTestWindows.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/Sound.h"
#include "platform/input/InputQueue.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
namespace CL = Client::CoreLoop;
using Testing::Ui::UiRig;

namespace {
constexpr int32_t Low = 901;
constexpr int32_t High = 902;

UiRig::Options TwoWindows() {
  UiRig::Options o;
  o.windows = [](ArvWindowSettings& s) {
    UiTest::AddPlain(s, Low, "Low", false, {}, ArvWindowSettings::BackAction::Close);
    UiTest::AddPlain(s, High, "High", true, {}, ArvWindowSettings::BackAction::Exit);
  };
  return o;
}
}  // namespace

// An alert goes to the boot screen until the manager exists, and is a
// popup of the manager afterwards; either way its action runs once.
TEST(UILoopWindows, AlertsGoToTheBootScreenUntilTheManagerExists) {
  UILoopWindows loop(nullptr, nullptr);
  int submitted = 0;
  CL::AlertRequest alert;
  alert.Title = "Download";
  alert.Text = "12 MB";
  alert.Button = "OK";
  alert.OnSubmit = [&] { ++submitted; };
  ASSERT_FALSE(loop.HasWindowManager());
  loop.ShowAlert(alert);
  ASSERT_NE(loop.BootScreen(), nullptr);
  EXPECT_EQ(loop.BootScreen()->alertTitle->text, "Download");
  EXPECT_EQ(loop.BootScreen()->alertGroup->canvasGroup.alpha, 1.0f);
  loop.BootScreen()->OnAlertButtonClick();
  loop.BootScreen()->OnAlertButtonClick();
  EXPECT_EQ(submitted, 1);

  UiRig rig;
  ASSERT_TRUE(loop.HasWindowManager());
  alert.Title = "Later";
  loop.ShowAlert(alert);
  rig.Run(0.3f);
  EXPECT_EQ(rig.Text("AlertWindow/panel/title"), "Later");
  EXPECT_TRUE(rig.Tap("AlertWindow/panel/submit"));
  rig.Run(0.3f);
  EXPECT_EQ(submitted, 2);
  EXPECT_FALSE(loop.IsOpen(WindowList::AlertWindow));

  // A boot-screen alert stays on the boot screen even with a manager.
  alert.BootScreen = true;
  alert.Title = "Boot";
  loop.ShowAlert(alert);
  EXPECT_EQ(loop.BootScreen()->alertTitle->text, "Boot");
  EXPECT_FALSE(loop.IsOpen(WindowList::AlertWindow));
}

// The stack read from the top with the catalogue's back actions, windows
// opened once by OpenExclusive, and moved down the stack by index.
TEST(UILoopWindows, StackFromTheTopWithBackActionsAndMoves) {
  UiRig rig(TwoWindows());
  UILoopWindows loop(nullptr, nullptr);
  loop.OpenExclusive(Low);
  loop.OpenExclusive(High);
  loop.OpenExclusive(Low);
  rig.Run(0.2f);
  std::vector<CL::OpenWindow> top = loop.OpenWindowsFromTop();
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].Id, High);
  EXPECT_EQ(top[0].OnBack, CL::BackAction::Exit);
  EXPECT_EQ(top[1].Id, Low);
  EXPECT_EQ(top[1].OnBack, CL::BackAction::Close);

  loop.MoveToPosition(High, 0);
  top = loop.OpenWindowsFromTop();
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].Id, Low);
  EXPECT_EQ(top[1].Id, High);
  loop.MoveToPosition(12345, 0);  // not open: nothing moves
  EXPECT_EQ(loop.OpenWindowsFromTop()[0].Id, Low);

  loop.Close(Low);
  rig.Run(0.2f);
  EXPECT_FALSE(loop.IsOpen(Low));
  EXPECT_TRUE(loop.IsOpen(High));
  loop.CloseAll(true);
  EXPECT_TRUE(loop.OpenWindowsFromTop().empty());
}

// The back key counts only when Escape went down in this frame, not when
// it is held from an earlier one or repeats.
TEST(UILoopWindows, BackKeyIsAnEscapeDownInThisFrame) {
  using namespace Platform::Input;
  InputQueue input(100, 100);
  UILoopWindows loop(nullptr, &input);
  auto key = [](InputEventType type, Key k, bool repeat) {
    InputEvent e;
    e.Type = type;
    e.KeyCode = k;
    e.Repeat = repeat;
    return e;
  };
  struct Case {
    const char* what;
    std::vector<InputEvent> events;
    bool down;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, false},
      {"escape down", {key(InputEventType::KeyDown, Key::Escape, false)}, true},
      {"held: only a repeat", {key(InputEventType::KeyDown, Key::Escape, true)}, false},
      {"escape up", {key(InputEventType::KeyUp, Key::Escape, false)}, false},
      {"another key", {key(InputEventType::KeyDown, Key::Enter, false)}, false},
  };
  for (const Case& c : cases) {
    input.BeginFrame();
    for (const InputEvent& e : c.events) input.Push(e);
    EXPECT_EQ(loop.BackKeyDown(), c.down) << c.what;
  }
  EXPECT_FALSE(UILoopWindows(nullptr, nullptr).BackKeyDown());
}

// The loading state's hand-over: the boot screen, then the sound manager
// and the window manager from the catalogue, the menu music on the music
// source, and everything cleared again.
TEST(UILoopWindows, ManagersMadeFromTheCatalogueAndCleared) {
  Platform::Audio::Mixer mixer(48000, 8);
  mixer.AddDefaultGroups();
  ArvWindowManager::SetCatalogueLoader([](const std::string& path) {
    EXPECT_EQ(path, ArvWindowManager::bundlePath);
    auto settings = std::make_unique<ArvWindowSettings>();
    FrameworkWindows::AddTo(*settings);
    return settings;
  });
  UILoopWindows loop(&mixer, nullptr);
  int shown = 0;
  loop.hooks.bootScreenShown = [&](FakeLoadingWindow&) { ++shown; };
  loop.ShowFakeWindow();
  loop.ShowFakeWindow();
  EXPECT_EQ(shown, 1);
  ASSERT_NE(loop.BootScreen(), nullptr);

  loop.CreateManagers();
  ASSERT_TRUE(loop.HasWindowManager());
  ASSERT_NE(ArvSound::Instance(), nullptr);
  EXPECT_EQ(loop.BootScreen(), nullptr);

  loop.PlayMenuTrack();  // no menu track: nothing plays
  EXPECT_EQ(ArvSound::Instance()->Music(0).clip, nullptr);
  auto track = std::make_shared<ArvSoundSingleClip>();
  track->soundType = ArvSoundBasePreset::SoundType::Music;
  track->clip = Platform::Audio::SoundSynth::Tone(Platform::Audio::Waveform::Sine, 440.0f, 1.0f, 0.5f, {}, 48000);
  ArvSound::Instance()->menuTrack = track;
  loop.PlayMenuTrack();
  EXPECT_EQ(ArvSound::Instance()->Music(0).clip, track->clip);
  EXPECT_TRUE(ArvSound::Instance()->IsCrossFading());

  loop.OpenExclusive(WindowList::AlertWindow);
  loop.ClearAll();
  EXPECT_FALSE(loop.HasWindowManager());
  loop.ClearSound();
  EXPECT_EQ(ArvSound::Instance(), nullptr);
  ArvWindowManager::SetCatalogueLoader({});
  CustomEventSystem::Destroy();
}

// What higher layers own answers through their hooks, and nothing without.
TEST(UILoopWindows, HigherLayersAnswerThroughTheirHooks) {
  UILoopWindows loop(nullptr, nullptr);
  EXPECT_FALSE(loop.IsTutorialRunning());
  loop.ResetJoysticks();
  loop.OpenStorePage();
  loop.ShowLobbyCheats();
  loop.DestroyTutorial();
  loop.CreateAndSyncTutorial();
  std::string calls;
  loop.hooks.isTutorialRunning = [] { return true; };
  loop.hooks.resetJoysticks = [&] { calls += "joysticks "; };
  loop.hooks.openStorePage = [&] { calls += "store "; };
  loop.hooks.showLobbyCheats = [&] { calls += "cheats "; };
  loop.hooks.destroyTutorial = [&] { calls += "destroy "; };
  loop.hooks.createAndSyncTutorial = [&] { calls += "create "; };
  EXPECT_TRUE(loop.IsTutorialRunning());
  loop.ResetJoysticks();
  loop.OpenStorePage();
  loop.ShowLobbyCheats();
  loop.DestroyTutorial();
  loop.CreateAndSyncTutorial();
  EXPECT_EQ(calls, "joysticks store cheats destroy create ");
}
