// The two ways of seeing a run of the client's battle session: frames into
// a folder, or a window.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "app/view/BattlePicture.h"
#include "app/view/BattleView.h"
#include "app/view/HudOverlay.h"
#include "app/view/ScenePainter.h"
#include "app/view/SessionView.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "client/battle/session/AsyncBattle.h"
#include "client/battle/world/BattleInput.h"
#include "client/battle/world/HumanInput.h"
#include "client/ui/battle/ArvJoystick.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/BattleInputRouter.h"
#include "client/ui/battle/CameraModule2.h"
#include "client/ui/battle/ElementsVisibilityController.h"
#include "client/ui/battle/IngameSettingsWindow.h"
#include "client/ui/battle/IngameUnitUI.h"
#include "client/ui/battle/InputScript.h"
#include "client/ui/battle/QueueGamepad.h"
#include "client/ui/battle/QueueKeyboard.h"
#include "client/ui/battle/ViewSkins.h"
#include "client/ui/battle/ViewStage.h"
#include "client/ui/battle/Viewer.h"
#include "client/ui/battle/ViewerHud.h"
#include "client/ui/framework/ArvSound.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/WindowList.h"
#include "log/setup/YALGameConfig.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/Sound.h"
#include "platform/input/InputQueue.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SdlWindow.h"

namespace App::View {

namespace Trusted = Shared::Battle::Trusted;
namespace Common = Shared::Battle::Common;
namespace CB = Client::Battle;
namespace BV = Client::Battle::View;
namespace Input = Platform::Input;
namespace UI = Client::UI;
using Platform::Engine::Vector3;

namespace {

constexpr int EXIT_VIEW = 2;
constexpr int64_t TICK_MS = Trusted::PveHostOptions::TICK_MS;

void PrintError(const std::string& text) { std::fprintf(stderr, "client: %s\n", text.c_str()); }

// Fonts of a renderer; without them the picture goes on without text.
PictureFonts LoadFontsOrSay(Render::IRenderer& renderer, const std::string& path) {
  std::string error;
  const PictureFonts fonts = BattlePicture::LoadFonts(renderer, path, error);
  if (fonts.Names == Render::NO_FONT) PrintError(error + "; the battle is drawn without names and status line");
  return fonts;
}

// Blips and thuds of what happens in the battle, when the machine has an
// audio output.
class BattleSounds {
 public:
  BattleSounds() : mMixer(48000, 24) {
    mMixer.AddDefaultGroups();
    // The sound manager maps the stored volumes onto the mixer (the
    // settings window's sliders move them).
    Client::UI::ArvSound::Create(mMixer);
    std::string error;
    mDevice = Platform::Sdl::SdlAudioDevice::Open(mMixer, error);
    if (mDevice == nullptr) return;
    const Platform::Audio::Envelope blip{0.003f, 0.05f, 0.3f, 0.03f};
    const Platform::Audio::Envelope thud{0.002f, 0.18f, 0.0f, 0.02f};
    mShot = Platform::Audio::SoundSynth::Tone(Platform::Audio::Waveform::Triangle, 880.0f, 0.09f, 0.25f, blip);
    mDeath = Platform::Audio::SoundSynth::Noise(0.25f, 0.35f, thud, 7u);
  }

  ~BattleSounds() { Client::UI::ArvSound::Clear(); }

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

// What both runs share: the view's stage and windows, the viewer the
// session makes over them, the battle camera as the viewer's rig places it
// and the frame drawn from all of it.
class SessionViewBase : public ISessionView, public CB::IBattleViewFactory {
 public:
  SessionViewBase(const ViewOptions& options, const ViewScene& scene)
      : mStage(scene.ContentDir),
        mTexts(scene.ContentDir),
        mContentDir(scene.ContentDir),
        mQueue(options.Width, options.Height),
        mRouter(mQueue),
        mPicture(scene.Map, scene.Descriptions),
        mDescriptions(scene.Descriptions),
        mScriptSource(options.Input),
        mHudOn(options.Hud) {
    if (mDescriptions != nullptr) BV::ViewSkins::ReportUnitsWithoutSkins(*mDescriptions);
    if (mHudOn) {
      mScreen = std::make_unique<HudScreen>(options.Width, options.Height, scene.ContentDir);
      if (!mScreen->AtlasFault().empty()) PrintError(mScreen->AtlasFault() + "; the windows are drawn without their art");
    }
    if (!mTexts.Fault().empty()) PrintError(mTexts.Fault() + "; the windows show their terms untranslated");
    mCamera.pixelWidth = options.Width;
    mCamera.pixelHeight = options.Height;
    // Overhead bars and damage numbers project through the battle camera.
    BV::IngameUnitUI::BattleCamera() = &mCamera;
    if (mScriptSource != nullptr) mScript = std::make_unique<BV::InputScriptPlayer>(*mScriptSource, mQueue, mRouter);
    // A person at the window or a script may take the hero: the client
    // world then steers it by human input (until then the factory makes
    // nothing).
    mSteerable = options.Window || mScriptSource != nullptr;
    if (mSteerable) CB::Untrusted::HumanInput::InstallAsHumanInput();
    BattleInput::Reset();
    CB::Untrusted::HumanInput::ResetTotals();
  }
  ~SessionViewBase() override {
    if (mSteerable) CB::Untrusted::EntityDomainImpl::UserStrategyComponentYal::SetHumanInputFactory(nullptr);
    BattleInput::Reset();
    BV::IngameUnitUI::BattleCamera() = nullptr;
    mScreen.reset();
  }

  // The reason when the view cannot show the battle; empty when it can.
  std::string Unready() const {
    if (!mStage.loaded()) return "the view's templates do not load from '" + mContentDir + "'";
    if (mDescriptions == nullptr) return "the view has no unit descriptions";
    return {};
  }

  // --- ISessionView ---
  CB::IBattleViewFactory& Views(Trusted::PveQuestStars& stars) override {
    mStars = &stars;
    return *this;
  }
  CB::ITemplateCache* Templates() override { return &mStage.templates; }
  const Common::Descriptions* Descriptions() const override { return mDescriptions; }
  void Leave() override {
    if (mViewer == nullptr || mLeft || !mViewer->BattleFinished() || !mViewer->OnContinueAfterBattleResults) return;
    mLeft = true;
    auto leave = mViewer->OnContinueAfterBattleResults;
    leave();
  }
  void Exited() override { mViewer = nullptr; }
  std::vector<Trusted::PveTimelineEntry> TakeTimeline() override {
    if (mHandedOver) {
      const CB::Untrusted::HumanInput::Sent& sent = CB::Untrusted::HumanInput::Totals();
      mTimeline.push_back(Trusted::PveTimelineEntry{
          mLastTickMs, "player",
          "the player's input sent " + std::to_string(sent.Moves) + " moves (" + std::to_string(sent.Jumps) +
              " with a jump) and " + std::to_string(sent.Casts) + " casts"});
    }
    return std::move(mTimeline);
  }
  const std::string& Failure() const override { return mFailure; }
  void WatchFrames(FrameWatch watch) override { mWatch = std::move(watch); }

  // --- IBattleViewFactory ---
  std::unique_ptr<CB::IBattleView> CreateView(Common::PlayerRole clientRole, const Common::PlayerDataSet& players,
                                              Common::BattleMode mode, const Common::MissionInfo& mission,
                                              const Common::IMapData& mapData) override {
    BV::ViewerEnvironment env = mStage.Environment();
    if (mHudOn) {
      BV::ViewerHud::Options hud;
      hud.pool = &mStage.pool;
      env.modules.CreateHud = BV::ViewerHud::Factory(hud);
    }
    if (mStars != nullptr) {
      Trusted::PveQuestStars* stars = mStars;
      env.onQuest = [stars](const Trusted::QuestInfo& info) { stars->Take(info); };
    }
    auto view = std::make_unique<BV::Viewer>(clientRole, players, mode, mission, mapData, std::move(env));
    mViewer = view.get();
    mRole = clientRole;
    mHandedOver = false;
    mHandOverWait = 0;
    mLeft = false;
    mControlsShown = false;
    mShown.fill(false);
    return view;
  }

 protected:
  // The stage's frame after the session's: the engine loop and the UI,
  // then the rig places the camera the frame is drawn through.
  void StepStage(float seconds) {
    mStage.Frame(seconds);
    if (mViewer != nullptr) {
      mViewer->LateUpdate();
      ShowControls();
    }
    if (const Client::CameraRecord* record = BV::CameraModule2::Camera()) {
      const int32_t w = mCamera.pixelWidth, h = mCamera.pixelHeight;
      ScenePainter::PlaceCamera(*record, mCameraNode, mCamera);
      // The picture is the rig's at any size: its field of view is vertical.
      mCamera.pixelWidth = w;
      mCamera.pixelHeight = h;
    }
  }

  // The player's controls, once the battle has the HUD: the sample
  // missions' scenarios show none, and a person at the window needs them.
  // The move stick and the jump always; the attack and each ability button
  // while the hero has an ability on it (a switch to another hero may
  // change that).
  void ShowControls() {
    if (mViewer->Hud() == nullptr || mViewer->PlayerUnit() == nullptr) return;
    UI::ArvWindowManager* manager = UI::ArvWindowManager::Instance();
    BV::BattleHud* hud = manager != nullptr ? manager->SearchWindow<BV::BattleHud>(UI::WindowList::BattleHud) : nullptr;
    if (hud == nullptr) return;
    if (!mControlsShown) {
      // The hero switch row too: the player picks the hero to play.
      mViewer->ChangeHudElementVisibility(BV::HUDElement::IngameCharacterWindow, true);
    }
    mControlsShown = true;
    for (BV::ArvJoystick* joystick : hud->arvJoysticks) {
      const CB::JoystickButtonType type = joystick->buttonType();
      const bool always = type == CB::JoystickButtonType::MOVE || type == CB::JoystickButtonType::JUMP;
      const bool show = always || joystick->HasAbility();
      const int32_t element = joystick->settings().hudElement;
      if (element <= 0 || element >= int32_t(mShown.size()) || mShown[size_t(element)] == show) continue;
      mShown[size_t(element)] = show;
      mViewer->ChangeHudElementVisibility(element, show);
    }
  }

  // After each frame of the session, in this order: what the tick read
  // (a tap nobody read goes), the script's inputs due by the next tick,
  // and the hand-over when the player (or the script) first acts.
  void AfterInput(bool ticked, int64_t ticks, Trusted::TrustedLogic* world, Shared::Battle::IClientBattle* battle) {
    if (ticked) WatchHand(world, ticks * TICK_MS);
    if (ticked) {
      const bool read = BattleInput::Reads != mReads;
      mReads = BattleInput::Reads;
      if (mHandOverWait > 0 && !read) {
        --mHandOverWait;
      } else if (!read) {
        BattleInput::ClearLatches();
      }
      if (read) mHandOverWait = 0;
    }
    // The script plays once the player's controls are there, each input
    // into the tick that starts at or after its time.
    if (mScript != nullptr && mControlsShown && mViewer != nullptr && !mViewer->BattleFinished()) {
      mScript->PlayUntil(ticks * TICK_MS);
    }
    HandOverOnInput(world, battle);
  }

  // The in-process battle keeps the player's hero on its bot until the
  // player steers it: the first stick or button of the player's controls
  // sends the battle the hand-over's commands, which take the hero from its
  // bot for the client's human input (later heroes switched to are handed
  // over too). Being commands, the replay holds them at their tick. What
  // the player pressed meanwhile waits for the human input's first tick.
  void HandOverOnInput(Trusted::TrustedLogic* world, Shared::Battle::IClientBattle* battle) {
    if (mHandedOver || world == nullptr || battle == nullptr || mViewer == nullptr ||
        mViewer->BattleFinished() || mViewer->PlayerUnit() == nullptr || !BattleInput::AnyInput()) {
      return;
    }
    Trusted::ControllableHeroes* heroes = world->ClientDB().GetPlayerRoleControlledHeroSet(mRole);
    Trusted::IUnitImpl* hero = heroes != nullptr ? heroes->CurrentHero() : nullptr;
    if (hero == nullptr || hero->TrustedStrategy() == nullptr) return;
    for (const char* line : Mixed::AsyncBattle::HAND_OVER_CHEATS) battle->PushCheat(line);
    mHandedOver = true;
    mHandOverWait = HAND_OVER_TICKS;
  }

  // Whose hand the player's current hero is in, noted when it changes.
  void WatchHand(Trusted::TrustedLogic* world, int64_t nowMs) {
    mLastTickMs = nowMs;
    if (world == nullptr) return;
    Trusted::ControllableHeroes* heroes = world->ClientDB().GetPlayerRoleControlledHeroSet(mRole);
    Trusted::IUnitImpl* hero = heroes != nullptr ? heroes->CurrentHero() : nullptr;
    if (hero == nullptr || hero->BaseUnit().ControlComponent() == nullptr) return;
    const bool players = hero->BaseUnit().ControlComponent()->ControlledBy() == Common::WorldType::Untrusted;
    const int32_t id = hero->Id().mId;
    if (id == mHandHero && players == mHandPlayers) return;
    const bool changed = id != mHandHero ? players : true;
    mHandHero = id;
    mHandPlayers = players;
    if (!changed) return;
    const auto* description = mDescriptions != nullptr ? mDescriptions->GetUnitDescription(hero->DescriptionId()) : nullptr;
    const std::string name = (description != nullptr ? description->Name() : std::string("hero")) + " (" +
                             std::to_string(id) + ")";
    mTimeline.push_back(
        Trusted::PveTimelineEntry{nowMs, "player", name + (players ? " in the player's hand" : " back to its bot")});
  }

  void Resize(int32_t width, int32_t height) {
    mCamera.pixelWidth = width;
    mCamera.pixelHeight = height;
    mQueue.SetWindowSize(width, height);
    if (mScreen != nullptr) mScreen->Resize(width, height);
  }

  // The frame as it stands: the level, the scene, the windows, and a status
  // line of the battle time with `suffix`.
  const Render::DrawList& Build(int64_t ticks, std::string_view suffix) {
    mList.Clear();
    if (BV::CameraModule2::Camera() != nullptr) {
      // The level lies in the plane z = 0; its circles take the scale at the
      // camera's centre line.
      Render::Vec2 a, b;
      const Vector3 aim = mCamera.ScreenToWorldPoint(
          Vector3(float(mCamera.pixelWidth) * 0.5f, float(mCamera.pixelHeight) * 0.5f, 10.0f));
      ScenePainter::ToScreen(mCamera, Vector3(aim.x, 0.0f, 0.0f), a);
      ScenePainter::ToScreen(mCamera, Vector3(aim.x + 1.0f, 0.0f, 0.0f), b);
      const float scale = std::fabs(b.x - a.x);
      mPicture.DrawLevel(
          [this](Render::Vec2 p) {
            Render::Vec2 s;
            if (!ScenePainter::ToScreen(mCamera, Vector3(p.x, p.y, 0.0f), s)) s = Render::Vec2{-1.0e4f, -1.0e4f};
            return s;
          },
          scale, mList);
      mList.SetLayer(Style::LAYER_BODIES);
      ScenePainter::Paint(mStage.DrawList(), mCamera, mList);
    }
    if (mScreen != nullptr) {
      mList.SetLayer(LAYER_WINDOWS);
      mScreen->Draw(mList, mFonts.Names);
    }
    DrawStatus(ticks, suffix);
    return mList;
  }

  static constexpr int16_t LAYER_WINDOWS = 20;
  static constexpr int16_t LAYER_STATUS = 30;

  // Ticks the hand-over's commands take to reach the human input.
  static constexpr int32_t HAND_OVER_TICKS = 4;

  BV::ViewStage mStage;
  ContentTexts mTexts;
  std::string mContentDir;
  PictureFonts mFonts;
  std::string mFailure;
  BV::Viewer* mViewer = nullptr;
  // Every input of the battle goes through the router, the platform's
  // through the queue first.
  Input::InputQueue mQueue;
  BV::BattleInputRouter mRouter;

  void Watch(int64_t frame) {
    if (mWatch && mViewer != nullptr) mWatch(frame, *mViewer, mCamera);
  }
  // The windows' art as a texture of the renderer that draws them.
  void UseRenderer(Render::IRenderer& renderer) {
    if (mScreen == nullptr) return;
    mScreen->UseRenderer(renderer);
    if (!mScreen->AtlasFault().empty()) PrintError(mScreen->AtlasFault());
  }

 private:
  void DrawStatus(int64_t ticks, std::string_view suffix) {
    if (mFonts.Status == Render::NO_FONT) return;
    const int64_t ms = ticks * TICK_MS;
    char time[48];
    std::snprintf(time, sizeof time, "battle %lld.%lld s", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000 / 100));
    mStatus.assign(time);
    mStatus.append(suffix);
    mList.SetLayer(LAYER_STATUS);
    const float w = float(mCamera.pixelWidth), h = float(mCamera.pixelHeight);
    mList.FillRect(Render::Rect{0.0f, h - float(Style::STATUS_HEIGHT), w, float(Style::STATUS_HEIGHT)},
                   Style::STATUS_STRIP);
    mList.Text(mFonts.Status, Render::Vec2{8.0f, h - float(Style::STATUS_HEIGHT) + 4.0f}, mStatus, Style::STATUS_TEXT);
  }

  BattlePicture mPicture;
  // The loaded ones: their skins name the units' templates.
  const Common::Descriptions* mDescriptions;
  std::unique_ptr<HudScreen> mScreen;
  Platform::Scene::SceneNode mCameraNode{"BattleCamera"};
  Platform::Scene::SceneCamera mCamera{mCameraNode};
  Render::DrawList mList;
  std::string mStatus;
  Trusted::PveQuestStars* mStars = nullptr;
  FrameWatch mWatch;
  std::shared_ptr<const BV::InputScript> mScriptSource;
  std::unique_ptr<BV::InputScriptPlayer> mScript;
  bool mHudOn;
  bool mSteerable = false;
  Common::PlayerRole mRole = Common::PlayerRole::InvalidRole;
  bool mHandedOver = false;
  int32_t mHandOverWait = 0;
  uint32_t mReads = 0;
  std::vector<Trusted::PveTimelineEntry> mTimeline;
  int64_t mLastTickMs = 0;
  int32_t mHandHero = -1;
  bool mHandPlayers = false;
  bool mLeft = false;
  bool mControlsShown = false;
  std::array<bool, 32> mShown{};
};

class FramesRun final : public SessionViewBase {
 public:
  FramesRun(const ViewOptions& options, const ViewScene& scene, std::unique_ptr<Platform::Sdl::SdlRenderer> renderer)
      : SessionViewBase(options, scene),
        mRenderer(std::move(renderer)),
        mSink(*mRenderer, *options.FramesDir),
        mEvery(std::max(1, options.FrameEvery)) {
    mFonts = LoadFontsOrSay(*mRenderer, options.FontPath);
    UseRenderer(*mRenderer);
  }

  bool AfterFrame(float seconds, bool ticked, int64_t ticks, Trusted::TrustedLogic* world,
                  Shared::Battle::IClientBattle* battle) override {
    StepStage(seconds);
    AfterInput(ticked, ticks, world, battle);
    if (ticked && ticks % mEvery == 0) {
      mRenderer->Render(Build(ticks, {}), Style::BACKGROUND);
      ++mFrames;
      if (!mSink.Take(mFrames, mFailure)) return false;
      Watch(mFrames);
    }
    // Nobody is there to leave the after-battle window.
    return mViewer == nullptr || !mViewer->BattleFinished();
  }

 private:
  std::unique_ptr<Platform::Sdl::SdlRenderer> mRenderer;
  PngFolderSink mSink;
  int32_t mEvery;
  int64_t mFrames = 0;
};

class WindowRun final : public SessionViewBase {
 public:
  static constexpr double SPEEDS[] = {0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0};
  static constexpr size_t NORMAL_SPEED = 2;
  // Battle time a drawn frame may catch up at most; a slower machine drops
  // the rest.
  static constexpr double MAX_OWED_MS = 64.0 * double(TICK_MS);

  WindowRun(const ViewOptions& options, const ViewScene& scene, std::unique_ptr<Platform::Sdl::SdlWindow> window)
      : SessionViewBase(options, scene),
        mWindow(std::move(window)),
        mFrameMs(options.Fps > 0 ? 1000.0 / double(options.Fps) : 16.0),
        mPaced(options.Fps > 0),
        mTitleBase("client - " + scene.Title) {
    mFonts = LoadFontsOrSay(mWindow->Renderer(), options.FontPath);
    UseRenderer(mWindow->Renderer());
    Platform::Sdl::SdlRenderer& renderer = mWindow->Renderer();
    Resize(renderer.Width(), renderer.Height());
    // The settings window holds the battle while it is open.
    BV::IngameSettingsWindow::AppServices().freezeBattle = [this](bool frozen) { mFrozen = frozen; };
  }
  ~WindowRun() override { BV::IngameSettingsWindow::AppServices().freezeBattle = nullptr; }

  // Each session frame spends its battle time; when none is owed the
  // window draws, takes input and waits for the clock (or stays while
  // paused). After the battle the after-battle window stays until it is
  // left or the window closes.
  bool AfterFrame(float seconds, bool ticked, int64_t ticks, Trusted::TrustedLogic* world,
                  Shared::Battle::IClientBattle* battle) override {
    StepStage(seconds);
    AfterInput(ticked, ticks, world, battle);
    if (ticked) mTicks = ticks;
    if (world != nullptr) mWorld = world;
    mOwedMs -= double(seconds) * 1000.0;
    // While the battle loads and after it, one frame of the session per
    // drawn frame (the windows animate, the continue is heard).
    if (mViewer == nullptr || mViewer->BattleFinished()) return DrawAndWait();
    while (mOwedMs <= 0.0 || mPaused || mFrozen) {
      if (!DrawAndWait()) return false;
    }
    return true;
  }

 private:
  bool DrawAndWait() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point frameStart = Clock::now();
    if (HandleInput()) return false;
    if (mStarted) {
      const double elapsed = std::chrono::duration<double, std::milli>(frameStart - mLast).count();
      if (!mPaused && !mFrozen) {
        mOwedMs = std::min(mOwedMs + std::clamp(elapsed, 0.0, 250.0) * SPEEDS[mSpeed], MAX_OWED_MS);
      } else {
        // The battle holds; the windows go on (the settings window, the
        // countdown after it).
        Client::UI::UITime::Frame(static_cast<float>(std::clamp(elapsed, 0.0, 250.0) / 1000.0));
      }
    }
    mStarted = true;
    mLast = frameStart;
    if (mWorld != nullptr && mViewer != nullptr && !mViewer->BattleFinished()) mSounds.Listen(*mWorld);
    mWindow->Renderer().Render(Build(mTicks, Suffix()), Style::BACKGROUND);
    mWindow->Present();
    Watch(++mFrames);
    UpdateTitle();
    if (mPaced || !mWindow->HasVSync()) {
      // The frames a second asked for (about sixty without the display's
      // pace).
      std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double, std::milli>(mFrameMs)));
    }
    return true;
  }

  // True when the player quits. Each polled event goes its way at once,
  // before the next tick reads what it left.
  bool HandleInput() {
    bool quit = false;
    mQueue.BeginFrame();
    mInput.Poll(mQueue);
    for (const Input::InputEvent& e : mQueue.Events()) {
      switch (e.Type) {
        case Input::InputEventType::Quit:
          quit = true;
          break;
        case Input::InputEventType::WindowResized:
          mWindow->Renderer().SyncOutputSize();
          Resize(mWindow->Renderer().Width(), mWindow->Renderer().Height());
          break;
        case Input::InputEventType::KeyDown:
          if (mRouter.Handle(e)) break;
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
              // The back key while the battle runs: the settings window
              // opens (holding the battle) and closes again; after it, Esc
              // quits.
              if (!Over() && !e.Repeat && Client::UI::ArvWindowManager::Instance() != nullptr &&
                  BV::IngameSettingsWindow::OnBattleBackKey(*Client::UI::ArvWindowManager::Instance())) {
                break;
              }
              quit = true;
              break;
            default:
              break;
          }
          break;
        default:
          // Keys let go, focus, touches, the mouse, the wheel, controllers.
          mRouter.Handle(e);
          break;
      }
    }
    return quit;
  }

  bool Over() const { return mViewer != nullptr && mViewer->BattleFinished(); }

  std::string Speed() const {
    char text[16];
    std::snprintf(text, sizeof text, "x%g", SPEEDS[mSpeed]);
    return text;
  }

  std::string Suffix() const {
    std::string suffix = " | " + Speed();
    if (mPaused) suffix += " | paused";
    if (mFrozen) suffix += " | settings";
    if (Over()) suffix += " | over, Esc quits";
    return suffix;
  }

  void UpdateTitle() {
    const int64_t ms = mTicks * TICK_MS;
    char time[48];
    std::snprintf(time, sizeof time, "battle %lld.%lld s", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000 / 100));
    std::string title = mTitleBase + " - " + time + " - " + Speed();
    if (mPaused) title += " - paused";
    if (mFrozen) title += " - settings";
    if (Over()) title += " - over";
    if (title == mTitle) return;
    mTitle = title;
    mWindow->SetTitle(title);
  }

  std::unique_ptr<Platform::Sdl::SdlWindow> mWindow;
  Platform::Sdl::SdlInput mInput;
  double mFrameMs;
  bool mPaced;
  BattleSounds mSounds;
  std::string mTitleBase;
  std::string mTitle;
  Trusted::TrustedLogic* mWorld = nullptr;
  std::chrono::steady_clock::time_point mLast;
  double mOwedMs = 0.0;
  int64_t mTicks = 0;
  int64_t mFrames = 0;
  size_t mSpeed = NORMAL_SPEED;
  bool mPaused = false;
  // Held by the settings window (until the countdown after it ends).
  bool mFrozen = false;
  bool mStarted = false;
};

// The view with nothing to look at it: the viewer and its HUD run frame
// by frame over the client world, and the after-battle window is left at
// once.
class HeadlessRun final : public SessionViewBase {
 public:
  HeadlessRun(const ViewOptions& options, const ViewScene& scene) : SessionViewBase(options, scene) {}
  bool AfterFrame(float seconds, bool ticked, int64_t ticks, Trusted::TrustedLogic* world,
                  Shared::Battle::IClientBattle* battle) override {
    StepStage(seconds);
    AfterInput(ticked, ticks, world, battle);
    // Every frame is "kept": there is nothing to draw it into.
    Watch(++mFrames);
    return mViewer == nullptr || !mViewer->BattleFinished();
  }

 private:
  int64_t mFrames = 0;
};

template <class Run>
std::unique_ptr<ISessionView> Ready(std::unique_ptr<Run> run, int& exitCode) {
  const std::string unready = run->Unready();
  if (unready.empty()) return run;
  PrintError("no view of the battle: " + unready);
  exitCode = EXIT_VIEW;
  return nullptr;
}

}  // namespace

std::unique_ptr<ISessionView> ViewRun::Start(const ViewOptions& options, const ViewScene& scene, int& exitCode) {
  std::string error;
  if (options.FramesDir) {
    auto renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(options.Width, options.Height, error);
    if (renderer == nullptr) {
      PrintError("no frames of " + std::to_string(options.Width) + "x" + std::to_string(options.Height) + ": " + error);
      exitCode = EXIT_VIEW;
      return nullptr;
    }
    return Ready(std::make_unique<FramesRun>(options, scene, std::move(renderer)), exitCode);
  }
  if (options.Window) {
    auto window = Platform::Sdl::SdlWindow::Open("client - " + scene.Title, options.Width, options.Height, error);
    if (window == nullptr) {
      PrintError("--window cannot open a window: " + error);
      exitCode = EXIT_VIEW;
      return nullptr;
    }
    return Ready(std::make_unique<WindowRun>(options, scene, std::move(window)), exitCode);
  }
  exitCode = 0;
  return nullptr;
}

std::unique_ptr<ISessionView> ViewRun::Headless(const ViewScene& scene, const ViewOptions& options) {
  auto run = std::make_unique<HeadlessRun>(options, scene);
  if (!run->Unready().empty()) return nullptr;
  return run;
}

}  // namespace App::View
