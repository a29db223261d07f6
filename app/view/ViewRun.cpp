// The two ways of seeing a run of the client: frames into a folder, or a
// window.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "app/view/BattleView.h"
#include "app/view/HudOverlay.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/Sound.h"
#include "platform/input/InputQueue.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SdlWindow.h"

namespace App::View {

namespace Trusted = Shared::Battle::Trusted;
namespace Input = Platform::Input;

namespace {

constexpr int EXIT_VIEW = 2;

void PrintError(const std::string& text) { std::fprintf(stderr, "client: %s\n", text.c_str()); }

// Fonts of a renderer; without them the picture goes on without text.
PictureFonts LoadFontsOrSay(Render::IRenderer& renderer, const std::string& path) {
  std::string error;
  const PictureFonts fonts = BattlePicture::LoadFonts(renderer, path, error);
  if (fonts.Names == Render::NO_FONT) PrintError(error + "; the battle is drawn without names and status line");
  return fonts;
}

class FramesRun final : public ViewRun {
 public:
  FramesRun(const ViewOptions& options, const ViewScene& scene, std::unique_ptr<Platform::Sdl::SdlRenderer> renderer)
      : mView(scene),
        mRenderer(std::move(renderer)),
        mSink(*mRenderer, *options.FramesDir),
        mRecorder(mView, *mRenderer, options.FrameEvery, &mSink) {
    mView.SetFonts(LoadFontsOrSay(*mRenderer, options.FontPath));
    if (options.Hud) {
      mHud = std::make_unique<HudOverlay>(mRenderer->Width(), mRenderer->Height());
      mView.SetHud(mHud.get());
    }
  }
  ~FramesRun() override { mView.SetHud(nullptr); }

  BattleView& View() { return mView; }

  int Play(Trusted::AsyncPveBattleHost& host, Trusted::PveBattleOutcome& outcome) override {
    std::string error;
    if (mRecorder.Run(host, outcome, error)) return 0;
    PrintError(error);
    return EXIT_VIEW;
  }

 private:
  BattleView mView;
  std::unique_ptr<HudOverlay> mHud;
  std::unique_ptr<Platform::Sdl::SdlRenderer> mRenderer;
  PngFolderSink mSink;
  FrameRecorder mRecorder;
};

// Blips and thuds of what happens in the battle, when the machine has an
// audio output.
class BattleSounds {
 public:
  BattleSounds() : mMixer(48000, 24) {
    mMixer.AddDefaultGroups();
    std::string error;
    mDevice = Platform::Sdl::SdlAudioDevice::Open(mMixer, error);
    if (mDevice == nullptr) return;
    const Platform::Audio::Envelope blip{0.003f, 0.05f, 0.3f, 0.03f};
    const Platform::Audio::Envelope thud{0.002f, 0.18f, 0.0f, 0.02f};
    mShot = Platform::Audio::SoundSynth::Tone(Platform::Audio::Waveform::Triangle, 880.0f, 0.09f, 0.25f, blip);
    mDeath = Platform::Audio::SoundSynth::Noise(0.25f, 0.35f, thud, 7u);
  }

  // Once per frame: new dispatches give a blip, units that fell a thud.
  void Listen(Trusted::TrustedLogic& world) {
    if (mDevice == nullptr) return;
    mNow.clear();
    for (Trusted::IDispatchImpl* dispatch : world.DispatchRepository().All()) {
      if (dispatch != nullptr) mNow.push_back(dispatch->Id().mId);
    }
    std::sort(mNow.begin(), mNow.end());
    int32_t shots = 0;
    for (int32_t id : mNow) {
      if (!std::binary_search(mDispatches.begin(), mDispatches.end(), id)) ++shots;
    }
    mDispatches.swap(mNow);
    mNow.clear();
    for (Trusted::IUnitImpl* unit : world.UnitRepository().All()) {
      if (unit != nullptr && unit->IsAlive()) mNow.push_back(unit->Id().mId);
    }
    std::sort(mNow.begin(), mNow.end());
    int32_t deaths = 0;
    for (int32_t id : mAlive) {
      if (!std::binary_search(mNow.begin(), mNow.end(), id)) ++deaths;
    }
    mAlive.swap(mNow);
    for (int32_t i = 0; i < std::min(shots, 3); ++i) mMixer.Play(mShot, "Ingame", 0.6f, 0.0f);
    for (int32_t i = 0; i < std::min(deaths, 2); ++i) mMixer.Play(mDeath, "Ingame", 0.8f, 0.0f);
  }

 private:
  Platform::Audio::Mixer mMixer;
  std::unique_ptr<Platform::Sdl::SdlAudioDevice> mDevice;
  std::shared_ptr<const Platform::Audio::SoundBuffer> mShot;
  std::shared_ptr<const Platform::Audio::SoundBuffer> mDeath;
  std::vector<int32_t> mDispatches;
  std::vector<int32_t> mAlive;
  std::vector<int32_t> mNow;
};

class WindowRun final : public ViewRun {
 public:
  static constexpr double SPEEDS[] = {0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0};
  static constexpr size_t NORMAL_SPEED = 2;
  // Ticks a frame may catch up at most; a slower machine drops the rest.
  static constexpr int32_t MAX_TICKS_A_FRAME = 64;

  WindowRun(const ViewOptions& options, const ViewScene& scene, std::unique_ptr<Platform::Sdl::SdlWindow> window)
      : mView(scene), mWindow(std::move(window)), mQueue(options.Width, options.Height) {
    mView.SetFonts(LoadFontsOrSay(mWindow->Renderer(), options.FontPath));
    if (options.Hud) {
      mHud = std::make_unique<HudOverlay>(mWindow->Renderer().Width(), mWindow->Renderer().Height());
      mView.SetHud(mHud.get());
    }
  }
  ~WindowRun() override { mView.SetHud(nullptr); }

  BattleView& View() { return mView; }

  int Play(Trusted::AsyncPveBattleHost& host, Trusted::PveBattleOutcome& outcome) override {
    std::string failure;
    if (!host.Begin(failure)) {
      outcome = Trusted::PveBattleOutcome{};
      outcome.Verified = false;
      outcome.Failure = failure;
      return 0;
    }
    Platform::Sdl::SdlRenderer& renderer = mWindow->Renderer();
    mView.Resize(renderer.Width(), renderer.Height());
    mQueue.SetWindowSize(renderer.Width(), renderer.Height());
    mView.AfterTick(host, false);
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    double owedMs = 0.0;
    bool quit = false;
    while (!quit) {
      const Clock::time_point frameStart = Clock::now();
      quit = HandleInput();
      const double elapsed = std::chrono::duration<double, std::milli>(frameStart - last).count();
      last = frameStart;
      if (!mPaused && !mEnded) {
        owedMs += std::clamp(elapsed, 0.0, 250.0) * SPEEDS[mSpeed];
        int32_t ticks = 0;
        while (owedMs >= double(Trusted::PveHostOptions::TICK_MS) && ticks < MAX_TICKS_A_FRAME && !mEnded) {
          owedMs -= double(Trusted::PveHostOptions::TICK_MS);
          ++ticks;
          Step(host);
        }
        if (ticks == MAX_TICKS_A_FRAME) owedMs = 0.0;
      }
      if (Trusted::TrustedLogic* world = host.World()) mSounds.Listen(*world);
      const std::string suffix = Suffix();
      renderer.Render(mView.Build(host, suffix), Style::BACKGROUND);
      mWindow->Present();
      UpdateTitle(host);
      if (!mWindow->HasVSync()) {
        // About sixty frames a second without the display's pace.
        std::this_thread::sleep_until(frameStart + std::chrono::milliseconds(16));
      }
    }
    // The window is gone from the player's eyes: the battle runs to its
    // end unseen, so that it ends, records and reports as it would have.
    while (!mEnded) Step(host);
    outcome = host.End();
    return 0;
  }

 private:
  void Step(Trusted::AsyncPveBattleHost& host) {
    const int32_t before = host.Ticks();
    const bool more = host.Tick();
    mView.AfterTick(host, host.Ticks() > before);
    if (!more) mEnded = true;
  }

  // True when the player quits.
  bool HandleInput() {
    bool quit = false;
    mQueue.BeginFrame();
    mInput.Poll(mQueue);
    Render::Camera2D& camera = mView.Camera();
    for (const Input::InputEvent& e : mQueue.Events()) {
      switch (e.Type) {
        case Input::InputEventType::Quit:
          quit = true;
          break;
        case Input::InputEventType::WindowResized:
          mWindow->Renderer().SyncOutputSize();
          mView.Resize(mWindow->Renderer().Width(), mWindow->Renderer().Height());
          mQueue.SetWindowSize(mWindow->Renderer().Width(), mWindow->Renderer().Height());
          break;
        case Input::InputEventType::KeyDown:
          switch (e.KeyCode) {
            case Input::Key::Space:
              if (!e.Repeat) mPaused = !mPaused;
              break;
            case Input::Key::Plus:
            case Input::Key::Equals:
              mSpeed = std::min(mSpeed + 1, std::size(SPEEDS) - 1);
              break;
            case Input::Key::Minus:
              mSpeed = mSpeed > 0 ? mSpeed - 1 : 0;
              break;
            case Input::Key::Escape:
            case Input::Key::Q:
              quit = true;
              break;
            case Input::Key::F:
              mView.SetFollowing(true);
              break;
            default:
              break;
          }
          break;
        case Input::InputEventType::Wheel: {
          float x = camera.ViewportWidth() * 0.5f, y = camera.ViewportHeight() * 0.5f;
          mQueue.PointerPosition(Input::MOUSE_POINTER, x, y);
          camera.ZoomAt(Render::Vec2{x, y}, std::pow(1.15f, std::clamp(e.Y, -10.0f, 10.0f)));
          break;
        }
        case Input::InputEventType::PointerDown:
        case Input::InputEventType::PointerMove:
        case Input::InputEventType::PointerUp: {
          const Input::DragTracker::Update drag = mDrag.OnEvent(e);
          if (drag.Dragging) {
            mView.SetFollowing(false);
            camera.Pan(Render::Vec2{drag.DeltaX, drag.DeltaY});
          }
          break;
        }
        default:
          break;
      }
    }
    return quit;
  }

  std::string Speed() const {
    char text[16];
    std::snprintf(text, sizeof text, "x%g", SPEEDS[mSpeed]);
    return text;
  }

  std::string Suffix() const {
    std::string suffix = " | " + Speed();
    if (mPaused) suffix += " | paused";
    if (mEnded) suffix += " | over, Esc quits";
    return suffix;
  }

  void UpdateTitle(Trusted::AsyncPveBattleHost& host) {
    const int64_t ms = int64_t(host.Ticks()) * Trusted::PveHostOptions::TICK_MS;
    char time[48];
    std::snprintf(time, sizeof time, "battle %lld.%lld s", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000 / 100));
    std::string title = "client - " + mView.Scene().Title + " - " + time + " - " + Speed();
    if (mPaused) title += " - paused";
    if (mEnded) title += " - over";
    if (title == mTitle) return;
    mTitle = title;
    mWindow->SetTitle(title);
  }

  BattleView mView;
  std::unique_ptr<HudOverlay> mHud;
  std::unique_ptr<Platform::Sdl::SdlWindow> mWindow;
  Platform::Sdl::SdlInput mInput;
  Input::InputQueue mQueue;
  Input::DragTracker mDrag;
  BattleSounds mSounds;
  size_t mSpeed = NORMAL_SPEED;
  bool mPaused = false;
  bool mEnded = false;
  std::string mTitle;
};

}  // namespace

std::unique_ptr<ViewRun> ViewRun::Start(const ViewOptions& options, const ViewScene& scene,
                                        Trusted::PveHostOptions& hostOptions, int& exitCode) {
  std::string error;
  if (options.FramesDir) {
    auto renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(options.Width, options.Height, error);
    if (renderer == nullptr) {
      PrintError("no frames of " + std::to_string(options.Width) + "x" + std::to_string(options.Height) + ": " + error);
      exitCode = EXIT_VIEW;
      return nullptr;
    }
    auto run = std::make_unique<FramesRun>(options, scene, std::move(renderer));
    run->View().Attach(hostOptions);
    return run;
  }
  if (options.Window) {
    auto window = Platform::Sdl::SdlWindow::Open("client - " + scene.Title, options.Width, options.Height, error);
    if (window == nullptr) {
      PrintError("--window cannot open a window: " + error);
      exitCode = EXIT_VIEW;
      return nullptr;
    }
    auto run = std::make_unique<WindowRun>(options, scene, std::move(window));
    run->View().Attach(hostOptions);
    return run;
  }
  exitCode = 0;
  return nullptr;
}

}  // namespace App::View
