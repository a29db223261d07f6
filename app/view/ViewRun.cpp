// The two ways of seeing a run of the client's battle session: frames into
// a folder, or a window.

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "app/view/BattleAudio.h"
#include "app/view/ContentTexts.h"
#include "app/view/HudScreen.h"
#include "app/view/LevelPicture.h"
#include "app/view/PngFolderSink.h"
#include "app/view/ScenePainter.h"
#include "app/view/SessionView.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "client/battle/relay/P2PClientBattles.h"
#include "client/battle/session/AsyncBattle.h"
#include "client/battle/world/BattleInput.h"
#include "client/battle/world/HumanInput.h"
#include "client/ui/battle/ArvJoystick.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/BattleInputRouter.h"
#include "client/ui/battle/BattleCamera.h"
#include "client/ui/battle/ElementsVisibilityController.h"
#include "client/ui/battle/IngameCharacterWindow.h"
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
#include "client/ui/framework/UIAtlas.h"
#include "client/ui/framework/UICanvas.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/WindowList.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/input/InputQueue.h"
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
// The windows' labels take theirs from a ladder of sizes, so that text
// keeps its size beside the layout at any size of the frame.
PictureFonts LoadFontsOrSay(Render::IRenderer& renderer, const std::string& path) {
  std::string error;
  const PictureFonts fonts = LevelPicture::LoadFonts(renderer, path, error);
  if (fonts.Names == Render::NO_FONT) {
    PrintError(error + "; the battle is drawn without names and status line");
    return fonts;
  }
  std::vector<Client::UI::UICanvas::SizedFont> ladder;
  for (float pixels = 9.0f; pixels <= 160.0f; pixels *= 1.16f) {
    const Render::FontId f = renderer.LoadFont(path, int32_t(std::lround(pixels)), error);
    if (f != Render::NO_FONT) ladder.push_back({std::round(pixels), f, renderer.Font(f)});
  }
  Client::UI::UICanvas::SetFontSizes(std::move(ladder));
  return fonts;
}

// What the runs share: the view's stage and windows, the viewer the
// session makes over them, the battle camera as the viewer's rig places it
// and the frame drawn from all of it. `inApp`: inside the whole client,
// whose loop, director, window manager, texts and human input it uses.
class SessionViewBase : public IFramesView, public CB::IBattleViewFactory {
 public:
  SessionViewBase(const ViewOptions& options, const ViewScene& scene, bool inApp = false)
      : mStage(scene.ContentDir, !inApp),
        mTexts(inApp ? std::string() : scene.ContentDir),
        mInApp(inApp),
        mContentDir(scene.ContentDir),
        mQueue(options.Width, options.Height),
        mRouter(mQueue),
        mPicture(std::make_unique<LevelPicture>(scene.Map)),
        mDescriptions(scene.Descriptions),
        mScriptSource(options.Input),
        mHudOn(options.Hud),
        mAudio(scene.ContentDir, options.Window || options.Audio) {
    // A missing bank is told; a machine without an output only when the
    // run was to be heard.
    if (!mAudio.Fault().empty() && (options.Window || options.Audio || mAudio.Bank().Entries().empty())) {
      PrintError(mAudio.Fault() + "; the battle is silent");
    }
    if (mDescriptions != nullptr) BV::ViewSkins::ReportUnitsWithoutSkins(*mDescriptions);
    // The hero switch row's portraits: the atlas's small hero icons, by the
    // hero's description name.
    BV::IngameCharacterWindow::Icons() = [this](const Common::PlayerHero& hero, int32_t) -> std::string {
      const auto* d = mDescriptions != nullptr ? mDescriptions->GetUnitDescription(hero.HeroId()) : nullptr;
      if (d == nullptr) return {};
      std::string name = d->Name();
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      const std::string icon = "Icons/Heroes/" + name + "_small";
      const UI::UIAtlas* atlas = UI::UIAtlas::Installed();
      return atlas != nullptr && atlas->Find(icon) != nullptr ? icon : std::string();
    };
    if (mHudOn && !mInApp) {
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
    mSteerable = options.Window || mScriptSource != nullptr || mInApp;
    if (mSteerable && !mInApp) CB::Untrusted::HumanInput::InstallAsHumanInput();
  }
  ~SessionViewBase() override {
    BV::IngameCharacterWindow::Icons() = nullptr;
    if (mSteerable && !mInApp) CB::Untrusted::EntityDomainImpl::UserStrategyComponentYal::SetHumanInputFactory(nullptr);
    BV::IngameUnitUI::BattleCamera() = nullptr;
    if (!mInApp) Client::UI::UICanvas::SetFontSizes({});
    mScreen.reset();
  }

  // The reason when the view cannot show the battle; empty when it can.
  std::string Unready() const {
    if (!mStage.loaded()) return "the view's templates do not load from '" + mContentDir + "'";
    if (mDescriptions == nullptr) return "the view has no unit descriptions";
    return {};
  }
  bool StageLoaded() const { return mStage.loaded(); }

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
  bool TimeLimit() override {
    if (mViewer == nullptr || mViewer->BattleFinished()) return false;
    mViewer->FinishBattle(Common::PlayerResultType::DefeatTimeout);
    return true;
  }
  void Exited() override { mViewer = nullptr; }
  std::vector<Trusted::PveTimelineEntry> TakeTimeline() override {
    if (mHandedOver && mInput != nullptr) {
      const BattleInputSent& sent = mInput->Sent;
      mTimeline.push_back(Trusted::PveTimelineEntry{
          mLastTickMs, "player",
          "the player's input sent " + std::to_string(sent.Moves) + " moves (" + std::to_string(sent.Jumps) +
              " with a jump) and " + std::to_string(sent.Casts) + " casts"});
    }
    return std::move(mTimeline);
  }
  const std::string& Failure() const override { return mFailure; }
  const Render::DrawList& Redraw() override { return Build(mBuiltTicks, {}); }
  std::span<const Platform::Scene::DrawItem> SceneItems() override {
    if (mViewer == nullptr) return {};
    return mStage.DrawList();
  }
  void WatchFrames(FrameWatch watch) override { mWatch = std::move(watch); }
  BattleAudio* Audio() override { return &mAudio; }
  void UseInput(BattleInput* input) override {
    mInput = input;
    if (mInput == nullptr) return;
    mInput->Reset();
    mInput->Sent = {};
    mReads = mInput->Reads;
  }

  // --- IBattleViewFactory ---
  std::unique_ptr<CB::IBattleView> CreateView(Common::PlayerRole clientRole, const Common::PlayerDataSet& players,
                                              Common::BattleMode mode, const Common::MissionInfo& mission,
                                              const Common::IMapData& mapData) override {
    BV::ViewerEnvironment env = mStage.Environment();
    if (mHudOn) {
      BV::ViewerHud::Options hud;
      hud.pool = &mStage.pool;
      hud.input = mInput;
      env.modules.CreateHud = BV::ViewerHud::Factory(hud);
    }
    if (mStars != nullptr) {
      Trusted::PveQuestStars* stars = mStars;
      env.onQuest = [stars](const Trusted::QuestInfo& info) { stars->Take(info); };
    }
    env.sounds = &mAudio;
    auto view = std::make_unique<BV::Viewer>(clientRole, players, mode, mission, mapData, std::move(env));
    mViewer = view.get();
    mPicture = std::make_unique<LevelPicture>(&mapData);
    mAudio.StartMusic();
    mRole = clientRole;
    mHandedOver = false;
    mHandOverWait = 0;
    // A later battle of the same view (the whole client's next one) notes
    // its own hand from its start.
    mHandHero = -1;
    mHandPlayers = false;
    mTimeline.clear();
    mLastTickMs = 0;
    mLeft = false;
    mControlsShown = false;
    mShown.fill(false);
    return view;
  }

 protected:
  // The stage's frame after the session's: the engine loop and the UI,
  // then the rig places the camera the frame is drawn through.
  void StepStage(float seconds, Trusted::TrustedLogic* world) {
    // What the battle did this frame first (casts, flights, statuses);
    // then the camera follows the units that moved, and the bars, numbers
    // and effects take their places through it.
    if (mViewer != nullptr) mViewer->WatchBattle(world, seconds);
    mStage.StepLoop(seconds);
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
    if (mViewer != nullptr) {
      mViewer->PlaceWidgets();
      if (mViewer->BattleFinished()) mAudio.PlayResult(mViewer->Result() == Common::PlayerResultType::Win);
    }
    mStage.StepUi(seconds);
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
    if (ticked && mInput != nullptr) {
      const bool read = mInput->Reads != mReads;
      mReads = mInput->Reads;
      if (mHandOverWait > 0 && !read) {
        --mHandOverWait;
      } else if (!read) {
        mInput->ClearLatches();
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
        mViewer->BattleFinished() || mViewer->PlayerUnit() == nullptr || mInput == nullptr || !mInput->AnyInput()) {
      return;
    }
    // A relay battle's peer sends its own hand-over on the same input (to
    // its trusted world, which records it for the other peers): sent here
    // too, the commands would reach them twice. What was pressed waits alike.
    if (dynamic_cast<Shared::Battle::Peer::IP2PClientBattle*>(battle) == nullptr) {
      Trusted::ControllableHeroes* heroes = world->ClientDB().GetPlayerRoleControlledHeroSet(mRole);
      Trusted::IUnitImpl* hero = heroes != nullptr ? heroes->CurrentHero() : nullptr;
      if (hero == nullptr || hero->TrustedStrategy() == nullptr) return;
      for (const char* line : Mixed::AsyncBattle::HAND_OVER_CHEATS) battle->PushCheat(line);
    }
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
    mBuiltTicks = ticks;
    mList.Clear();
    DrawScene(mList);
    if (mScreen != nullptr) {
      mList.SetLayer(LAYER_WINDOWS);
      mScreen->Draw(mList, mFonts.Names);
    }
    DrawStatus(ticks, suffix);
    return mList;
  }

  // The level and the scene through the battle camera, once the viewer's
  // rig has placed it.
  void DrawScene(Render::DrawList& list) {
    if (BV::CameraModule2::Camera() != nullptr && mPicture != nullptr) {
      // The level lies in the plane z = 0; its circles take the scale at the
      // camera's centre line.
      Render::Vec2 a, b;
      const Vector3 aim = mCamera.ScreenToWorldPoint(
          Vector3(float(mCamera.pixelWidth) * 0.5f, float(mCamera.pixelHeight) * 0.5f, 10.0f));
      ScenePainter::ToScreen(mCamera, Vector3(aim.x, 0.0f, 0.0f), a);
      ScenePainter::ToScreen(mCamera, Vector3(aim.x + 1.0f, 0.0f, 0.0f), b);
      const float scale = std::fabs(b.x - a.x);
      mPicture->DrawLevel(
          [this](Render::Vec2 p) {
            Render::Vec2 s;
            if (!ScenePainter::ToScreen(mCamera, Vector3(p.x, p.y, 0.0f), s)) s = Render::Vec2{-1.0e4f, -1.0e4f};
            return s;
          },
          scale, list);
      list.SetLayer(Style::LAYER_BODIES);
      ScenePainter::Paint(mStage.DrawList(), mCamera, list, mArt);
    }
  }

  // The view art's atlas as two textures of `renderer`: as drawn, and its
  // white silhouette for hit flashes. Without the art units are bodies.
  void UploadArt(Render::IRenderer& renderer) {
    const Platform::Scene::ViewArt& art = mStage.assets.Art();
    const std::vector<uint8_t>& pixels = art.AtlasPixels();
    if (pixels.empty()) return;
    std::string error;
    mArt.art = &art;
    mArt.texture = renderer.CreateTexture(art.AtlasWidth(), art.AtlasHeight(), pixels.data(), error);
    // Rigs and sprites are drawn at any scale: blended, not blocky.
    renderer.SetTextureSmooth(mArt.texture, true);
    std::vector<uint8_t> white = pixels;
    for (size_t i = 0; i + 3 < white.size(); i += 4) white[i] = white[i + 1] = white[i + 2] = 255;
    mArt.whiteTexture = renderer.CreateTexture(art.AtlasWidth(), art.AtlasHeight(), white.data(), error);
    renderer.SetTextureSmooth(mArt.whiteTexture, true);
    if (mArt.texture == Render::NO_TEXTURE) {
      PrintError("the view art's atlas cannot be drawn: " + error + "; units are drawn as plain bodies");
      mArt = ScenePainter::Art{};
    }
  }
  ScenePainter::Art mArt;

  static constexpr int16_t LAYER_WINDOWS = 20;
  static constexpr int16_t LAYER_STATUS = 30;

  // Ticks the hand-over's commands take to reach the human input.
  static constexpr int32_t HAND_OVER_TICKS = 4;

  BV::ViewStage mStage;
  ContentTexts mTexts;
  bool mInApp;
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

  // An input script plays the run (nobody need be at the window).
  bool Scripted() const { return mScriptSource != nullptr; }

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

  // The level of the battle shown.
  std::unique_ptr<LevelPicture> mPicture;

 protected:
  // The loaded ones: their skins name the units' templates.
  const Common::Descriptions* mDescriptions;

 private:
  std::unique_ptr<HudScreen> mScreen;
  Platform::Scene::SceneNode mCameraNode{"BattleCamera"};
  Platform::Scene::SceneCamera mCamera{mCameraNode};
  Render::DrawList mList;
  int64_t mBuiltTicks = 0;
  std::string mStatus;
  Trusted::PveQuestStars* mStars = nullptr;
  FrameWatch mWatch;
  std::shared_ptr<const BV::InputScript> mScriptSource;
  std::unique_ptr<BV::InputScriptPlayer> mScript;
  bool mHudOn;
  // The battle's sounds (the viewers' `sounds`).
  BattleAudio mAudio;
  bool mSteerable = false;
  Common::PlayerRole mRole = Common::PlayerRole::InvalidRole;
  bool mHandedOver = false;
  int32_t mHandOverWait = 0;
  uint32_t mReads = 0;
  // The session's input store (UseInput); not owned.
  BattleInput* mInput = nullptr;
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
  // `renderer` and `sink` outlive the run, or are given to it in `owned`.
  FramesRun(const ViewOptions& options, const ViewScene& scene, Render::IRenderer& renderer, IFrameSink* sink,
            std::unique_ptr<Platform::Sdl::SdlRenderer> owned = nullptr)
      : SessionViewBase(options, scene),
        mOwned(std::move(owned)),
        mRenderer(renderer),
        mSink(sink),
        mEvery(std::max(1, options.FrameEvery)) {
    mFonts = LoadFontsOrSay(mRenderer, options.FontPath);
    UseRenderer(mRenderer);
    UploadArt(mRenderer);
  }
  void KeepSink(std::unique_ptr<IFrameSink> sink) {
    mOwnedSink = std::move(sink);
    mSink = mOwnedSink.get();
  }

  // Seconds the end of the battle is shown for: its window's frames, as a
  // player would see it before leaving.
  static constexpr float END_SECONDS = 3.0f;

  bool AfterFrame(float seconds, bool ticked, int64_t ticks, Trusted::TrustedLogic* world,
                  Shared::Battle::IClientBattle* battle) override {
    StepStage(seconds, ticked ? world : nullptr);
    AfterInput(ticked, ticks, world, battle);
    const bool over = mViewer != nullptr && mViewer->BattleFinished();
    bool draw = ticked && ticks % mEvery == 0;
    if (over) {
      // No ticks after the last: the window's frames come at the same pace.
      mEndSeconds += seconds;
      mSinceFrame += seconds;
      const float pace = float(mEvery * TICK_MS) / 1000.0f;
      draw = !mEndDrawn || mSinceFrame + 1e-4f >= pace;
    }
    if (draw) {
      mRenderer.Render(Build(ticks, {}), Style::BACKGROUND);
      ++mFrames;
      if (mSink != nullptr && !mSink->Take(mFrames, mFailure)) return false;
      Watch(mFrames);
      mSinceFrame = 0.0f;
      if (over) mEndDrawn = true;
    }
    // Nobody is there to leave the after-battle window: it is left once
    // shown for its time.
    return !over || mEndSeconds + 1e-4f < END_SECONDS;
  }

 private:
  std::unique_ptr<Platform::Sdl::SdlRenderer> mOwned;
  std::unique_ptr<IFrameSink> mOwnedSink;
  Render::IRenderer& mRenderer;
  IFrameSink* mSink;
  int32_t mEvery;
  int64_t mFrames = 0;
  float mEndSeconds = 0.0f;
  float mSinceFrame = 0.0f;
  bool mEndDrawn = false;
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
    UploadArt(mWindow->Renderer());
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
    StepStage(seconds, ticked ? world : nullptr);
    AfterInput(ticked, ticks, world, battle);
    if (ticked) mTicks = ticks;
    mOwedMs -= double(seconds) * 1000.0;
    // While the battle loads and after it, one frame of the session per
    // drawn frame (the windows animate, the continue is heard).
    if (mViewer == nullptr || mViewer->BattleFinished()) {
      // A scripted run has nobody at the window to leave the after-battle
      // window: it is left once shown for its time, as the frames leave it.
      if (Over() && Scripted()) {
        mEndSeconds += seconds;
        if (mEndSeconds + 1e-4f >= FramesRun::END_SECONDS) return false;
      }
      return DrawAndWait();
    }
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
  float mEndSeconds = 0.0f;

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
  std::string mTitleBase;
  std::string mTitle;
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
    StepStage(seconds, ticked ? world : nullptr);
    AfterInput(ticked, ticks, world, battle);
    // Every frame is "kept": there is nothing to draw it into.
    Watch(++mFrames);
    return mViewer == nullptr || !mViewer->BattleFinished();
  }

 private:
  int64_t mFrames = 0;
};

// The view inside the whole client: the client's frame has stepped the
// loop (the units move) and the windows' clock; this reads the battle,
// places the camera and the widgets, and plays the player's hand-over.
class InAppRun final : public SessionViewBase, public IEmbeddedBattleView {
 public:
  InAppRun(const ViewOptions& options, const ViewScene& scene, Render::IRenderer& renderer)
      : SessionViewBase(options, scene, true) {
    UploadArt(renderer);
    Resize(options.Width, options.Height);
  }

  bool AfterFrame(float seconds, bool ticked, int64_t ticks, Trusted::TrustedLogic* world,
                  Shared::Battle::IClientBattle* battle) override {
    StepStage(seconds, ticked ? world : nullptr);
    AfterInput(ticked, ticks, world, battle);
    return true;
  }

  // --- IEmbeddedBattleView ---
  ISessionView& Session() override { return *this; }
  void UseDescriptions(const Common::Descriptions* descriptions) override {
    if (descriptions == mDescriptions) return;
    mDescriptions = descriptions;
    if (mDescriptions != nullptr) BV::ViewSkins::ReportUnitsWithoutSkins(*mDescriptions);
  }
  const BV::Viewer* Current() const override { return mViewer; }
  BV::BattleInputRouter& Router() override { return mRouter; }
  void DrawScene(Render::DrawList& list) override { SessionViewBase::DrawScene(list); }
  void Resize(int32_t width, int32_t height) override { SessionViewBase::Resize(width, height); }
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
    Platform::Sdl::SdlRenderer& drawn = *renderer;
    auto run = std::make_unique<FramesRun>(options, scene, drawn, nullptr, std::move(renderer));
    run->KeepSink(std::make_unique<PngFolderSink>(drawn, *options.FramesDir));
    return Ready(std::move(run), exitCode);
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

std::unique_ptr<IFramesView> ViewRun::Record(const ViewOptions& options, const ViewScene& scene,
                                             Render::IRenderer& renderer, IFrameSink* sink, int& exitCode) {
  auto run = std::make_unique<FramesRun>(options, scene, renderer, sink);
  const std::string unready = run->Unready();
  if (unready.empty()) return run;
  PrintError("no view of the battle: " + unready);
  exitCode = EXIT_VIEW;
  return nullptr;
}

std::unique_ptr<IEmbeddedBattleView> ViewRun::InApp(const ViewScene& scene, const ViewOptions& options,
                                                   Render::IRenderer& renderer, std::string& error) {
  auto run = std::make_unique<InAppRun>(options, scene, renderer);
  if (!run->StageLoaded()) {
    error = "the view's templates do not load from '" + scene.ContentDir + "'";
    return nullptr;
  }
  return run;
}

std::unique_ptr<ISessionView> ViewRun::Headless(const ViewScene& scene, const ViewOptions& options) {
  auto run = std::make_unique<HeadlessRun>(options, scene);
  if (!run->Unready().empty()) return nullptr;
  return run;
}

}  // namespace App::View
