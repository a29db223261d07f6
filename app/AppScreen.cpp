#include "app/AppScreen.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/AppLines.h"
#include "app/AppLobbyBase.h"
#include "app/AppRun.h"
#include "app/AppServices.h"
#include "app/HeadlessBattleView.h"
#include "app/view/LevelPicture.h"
#include "app/view/SessionView.h"
#include "app/view/ViewOptions.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "client/app/hooks/Texts.h"
#include "client/app/loop/CoreLoopStateMachine.h"
#include "client/battle/relay/NestBattle.h"
#include "client/battle/session/AsyncBattleNest.h"
#include "client/battle/session/BattleStateMachine.h"
#include "client/ui/battle/BattleInputRouter.h"
#include "client/ui/battle/Viewer.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/LoadingWindows.h"
#include "client/ui/framework/UIAtlas.h"
#include "client/ui/framework/UIFonts.h"
#include "client/ui/framework/UICanvas.h"
#include "client/ui/framework/UIScreen.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/ValueWidgets.h"
#include "client/ui/framework/WindowList.h"
#include "platform/image/Png.h"
#include "platform/input/InputQueue.h"
#include "platform/render/Camera2D.h"
#include "platform/render/DrawList.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SdlWindow.h"

namespace ClientApp {

namespace {

namespace UI = Client::UI;
namespace Input = Platform::Input;
namespace Render = Platform::Render;
using Client::CoreLoop::CoreLoopState;
using Input::InputEvent;
using Input::InputEventType;

constexpr double FRAME_SECONDS = 1.0 / 60.0;
constexpr int32_t EXIT_NO_SCREEN = 2;
// Frames a drag takes from its press to its last move, and the frames the
// finger then stays still before it lets go: long enough for a list's
// speed to fall to nothing, so that it stays where the finger left it.
constexpr int32_t DRAG_FRAMES = 8;
constexpr int32_t DRAG_HOLD_FRAMES = 60;
// Frames from a release to the next press: longer than the windows' click
// lock (ArvWindowManager::CLICK_LOCK_TIME), which drops a click too soon
// after another as a person's double tap.
constexpr int64_t TAP_GAP_FRAMES = 12;
// The windows' layer, over the battle's picture and the player base.
constexpr int16_t LAYER_WINDOWS = 20;
constexpr int16_t LAYER_BASE = 10;
// The name a script's path gives the player base behind the lobby.
constexpr const char* BASE_ROOT = "PlayerBase";
// The screen behind every window.
constexpr Render::Color BACKGROUND{16, 20, 28, 255};

void Say(const std::string& text) { std::fprintf(stderr, "client: %s\n", text.c_str()); }

// The open window of a catalogue (or root) name, the front-most of them.
UI::ArvBaseWindow* OpenWindow(const std::string& name) {
  UI::ArvWindowManager* m = UI::ArvWindowManager::Instance();
  if (m == nullptr) return nullptr;
  const auto& open = m->OpenedWindows();
  for (size_t i = open.size(); i-- > 0;) {
    UI::ArvBaseWindow* w = open[i];
    if (w == nullptr) continue;
    if ((w->settings != nullptr && w->settings->name == name) || w->root().name() == name) return w;
  }
  return nullptr;
}

bool IsUnder(const UI::UIElement* e, const UI::UIElement* ancestor) {
  for (; e != nullptr; e = e->parent()) {
    if (e == ancestor) return true;
  }
  return false;
}

class ScreenFrontEnd final : public IAppScreen,
                             public IAppFrameDriver,
                             public IAppInputSource,
                             public Client::Battle::IBattleViewFactory {
 public:
  explicit ScreenFrontEnd(const AppScreenOptions& options)
      : mOptions(options), mQueue(options.Width, options.Height) {}

  ~ScreenFrontEnd() override {
    Client::Hooks::SetUntranslatedListener(nullptr);
    UI::UICanvas::SetTextAtlas(Render::NO_FONT, nullptr);
    UI::UIAtlas::Install(nullptr);
    UI::UIScreen::Set(1920, 1080, 0.0f);
  }

  bool Open(std::string& error) {
    if (mOptions.Window) {
      mWindow = Platform::Sdl::SdlWindow::Open("client", mOptions.Width, mOptions.Height, error);
      if (mWindow == nullptr) {
        error = "no window can be opened: " + error;
        return false;
      }
      mInput = std::make_unique<Platform::Sdl::SdlInput>();
      mRenderer = &mWindow->Renderer();
    } else {
      mOffscreen = Platform::Sdl::SdlRenderer::CreateOffscreen(mOptions.Width, mOptions.Height, error);
      if (mOffscreen == nullptr) {
        error = "the frames cannot be drawn: " + error;
        return false;
      }
      mRenderer = mOffscreen.get();
    }
    std::string fault;
    const std::string font = mOptions.FontPath.empty() ? std::string(Platform::Sdl::DEFAULT_FONT_PATH) : mOptions.FontPath;
    const App::View::PictureFonts fonts = App::View::LevelPicture::LoadFonts(*mRenderer, font, fault);
    mFont = fonts.Names;
    if (mFont == Render::NO_FONT) Say(fault + "; the windows are drawn without text");
    // Its measures break a label too wide for its box into lines.
    UI::UICanvas::SetTextAtlas(mFont, mFont != Render::NO_FONT ? mRenderer->Font(mFont) : nullptr);
    // Labels at the sizes their layouts give (times the canvas scale),
    // made smaller only where the text does not fit its box.
    if (mFont != Render::NO_FONT) mFonts = std::make_unique<UI::UIFonts>(*mRenderer, font);
    // The interface's art: the compiled content's atlas on this renderer.
    UI::UIAtlas::Install(UI::UIAtlas::LoadFolder(mOptions.ContentDir, fault));
    if (!fault.empty()) Say(fault + "; the windows are drawn without their art");
    if (UI::UIAtlas* atlas = UI::UIAtlas::Installed(); atlas != nullptr && !atlas->Upload(*mRenderer, fault)) {
      Say("the interface's atlas does not become a texture: " + fault);
    }
    // The windows are laid out for this screen.
    UI::UIScreen::Set(mOptions.Width, mOptions.Height, 0.0f);
    UI::UIScreen::SetOrientation(UI::ScreenOrientation::LandscapeLeft);
    // A text a screen would show untranslated is named where the user sees it.
    if (mOptions.OnUntranslated) {
      Client::Hooks::SetUntranslatedListener(mOptions.OnUntranslated);
    } else {
      Client::Hooks::SetUntranslatedListener([](std::string_view term, std::string_view language) {
        std::fprintf(stderr, "client: the term '%.*s' has no text in %.*s\n", int(term.size()), term.data(),
                     int(language.size()), language.data());
      });
    }
    return true;
  }

  // --- IAppScreen ---
  const Input::InputQueue* Input() const override { return &mQueue; }
  void Start(const AppScreenRun& run) override {
    mRun = run;
    // The battles' controls write the client's store.
    if (mBattle != nullptr) mBattle->Session().UseInput(run.Input);
    if (mOptions.Window) mPacer = std::make_unique<Platform::Loop::RealtimeFrameDriver>(*run.Loop, FramesPerSecond());
    mUiClock = run.Loop->RealtimeSinceStartup();
    BeginStep();
  }
  IAppFrameDriver& Frames() override { return *this; }
  IAppInputSource& Player() override { return *this; }
  void Stop() override {
    mStopped = true;
    mBase.Release();
  }
  void AfterLoop() override {
    mViewMade = nullptr;
    mBattle.reset();
  }

  // The client's battle view over this screen's renderer; without its
  // templates the battles play unseen under the windows.
  Client::Battle::IBattleViewFactory* BattleViews(Shared::Battle::Trusted::PveQuestStars& stars) override {
    App::View::ViewOptions view;
    view.Width = mOptions.Width;
    view.Height = mOptions.Height;
    view.Window = mOptions.Window;
    std::string error;
    mBattle = App::View::ViewRun::InApp(App::View::ViewScene{nullptr, nullptr, {}, mOptions.ContentDir}, view,
                                        *mRenderer, error);
    if (mBattle == nullptr) {
      Say("no view of the battles: " + error);
      return nullptr;
    }
    mStars = &stars;
    return this;
  }
  Client::Battle::ITemplateCache* BattleTemplates() override {
    return mBattle != nullptr ? mBattle->Session().Templates() : nullptr;
  }

  // --- IBattleViewFactory ---
  std::unique_ptr<Client::Battle::IBattleView> CreateView(Shared::Battle::Common::PlayerRole role,
                                                          const Shared::Battle::Common::PlayerDataSet& players,
                                                          Shared::Battle::Common::BattleMode mode,
                                                          const Shared::Battle::Common::MissionInfo& mission,
                                                          const Shared::Battle::Common::IMapData& map) override {
    Client::Battle::BattleStateMachine* battle = mRun.Machine != nullptr ? mRun.Machine->BattleStateMachine() : nullptr;
    mBattle->UseDescriptions(battle != nullptr ? battle->AllDescriptions() : nullptr);
    std::unique_ptr<Client::Battle::IBattleView> view =
        mBattle->Session().Views(*mStars).CreateView(role, players, mode, mission, map);
    mViewMade = view.get();
    mBattleTicks = -1;
    mResultTold = false;
    return view;
  }

  // --- IAppFrameDriver ---
  void Frame(CoreLoopState state) override {
    mQueue.BeginFrame();
    if (mInput != nullptr) mInput->Poll(mQueue);
    for (const InputEvent& e : mPending) mQueue.Push(e);
    mPending.clear();
    // The pointer's events reach the windows before the frame's updates;
    // the loop reads the back key during the frame.
    Dispatch();
    // A window runs at the display's rate, its battles at their own speed;
    // frames advance the run's clock 1/60 s each.
    if (mPacer != nullptr) {
      mPacer->Step();
    } else if (PaceRelayBattle()) {
      mRelayPacer->Step();
    } else {
      mRun.Loop->Frame(FRAME_SECONDS);
    }
    UiFrame();
    StepBattle();
    mBase.Frame(mRun.Machine != nullptr ? mRun.Machine->CurrentStateType() : state, mUiDt, mQueue.WindowWidth(),
                mQueue.WindowHeight());
    ++mFrames;
    if (mWindow != nullptr) {
      ShowTitle(state);
      Draw();
      mWindow->Present();
    } else if (mOptions.DrawEveryFrame) {
      Draw();
    }
  }
  void FrameNow() override {
    mRun.Loop->Frame(FRAME_SECONDS);
    UiFrame();
    StepBattle();
  }

  // --- IAppInputSource ---
  void OnAlert(const Client::CoreLoop::AlertRequest& alert) override {
    if (mStopped) return;
    // The download question and a developers build's custom settings are
    // answered as offered; any other alert stays on the screen for the
    // player (or the script) to answer.
    if (alert.TitleTerm == "build_in/download_title" || alert.TitleTerm == "Select custom settings") {
      mAnswerAlert = true;
      return;
    }
    mRun.Lines->Line("alert: " + alert.TitleTerm);
  }
  void AfterFrame() override {
    if (mStopped || mFailed || mQuitting) return;
    if (mAnswerAlert && mRun.Windows->AlertWaiting()) {
      mAnswerAlert = false;
      mRun.Windows->PressAlert();
    }
    LeaveDecidedBattle();
    if (mClosed) {
      Quit();
      return;
    }
    PlayScript();
  }
  bool Quitting() const override { return mQuitting; }
  bool Failed() const override { return mFailed; }

 private:
  int32_t FramesPerSecond() const { return mOptions.Fps > 0 ? mOptions.Fps : 60; }

  // A relay battle's other peers play in real time: frames drawn without
  // a window keep its pace while one is on (from its loading to its end),
  // or the player's battle would run ahead of theirs until the relay drops
  // it as too slow to follow.
  bool PaceRelayBattle() {
    Client::Battle::BattleStateMachine* battle = mRun.Machine != nullptr ? mRun.Machine->BattleStateMachine() : nullptr;
    if (battle == nullptr || Shared::Battle::Peer::RelayNestOf(battle->Nest()) == nullptr) {
      mRelayPacer.reset();
      return false;
    }
    if (mRelayPacer == nullptr) {
      mRelayPacer = std::make_unique<Platform::Loop::RealtimeFrameDriver>(*mRun.Loop, FramesPerSecond());
    }
    return true;
  }

  void UiFrame() {
    const double now = mRun.Loop->RealtimeSinceStartup();
    mUiDt = static_cast<float>(now - mUiClock);
    UI::UITime::Frame(mUiDt);
    mUiClock = now;
  }

  // The battle view's viewer while its battle shows: the state machine that
  // made it still holds it.
  const Client::Battle::View::Viewer* ShownViewer() const {
    return mViewMade != nullptr && mBattle != nullptr ? mBattle->Current() : nullptr;
  }

  // After the loop's frame (the battle ticked, the units moved): the view
  // reads the battle, places its camera and widgets and hands the hero over
  // when the player first acts. A battle gone is told to the view first.
  void StepBattle() {
    if (mViewMade == nullptr || mBattle == nullptr) return;
    Client::Battle::BattleStateMachine* battle = mRun.Machine != nullptr ? mRun.Machine->BattleStateMachine() : nullptr;
    if (battle == nullptr || battle->View() != mViewMade) {
      mBattle->Router().ReleaseAll();
      mBattle->Session().Exited();
      mViewMade = nullptr;
      return;
    }
    const auto now = battle->CurrentStateType();
    // A PvE battle's nest or a relay battle's alike: the view shows the
    // client world and reads the trusted one beside it.
    const Shared::Battle::Peer::NestBattle shown = Shared::Battle::Peer::BattleOf(battle->Nest());
    Shared::Battle::IClientBattle* client = shown.Client;
    const bool playing =
        now == Client::Battle::BattleStateType::Battle || now == Client::Battle::BattleStateType::BattleFinished;
    Shared::Battle::Trusted::TrustedLogic* world = playing ? shown.World : nullptr;
    const int64_t ticks =
        client != nullptr ? client->Time().MilliSeconds() / Shared::Battle::Trusted::PveHostOptions::TICK_MS : 0;
    const bool ticked = playing && client != nullptr && ticks != mBattleTicks;
    if (ticked) mBattleTicks = ticks;
    mBattle->Session().AfterFrame(float(mRun.Loop->DeltaTime()), ticked, ticks, world, playing ? client : nullptr);
  }

  // The frame's events to the windows: pointers and the wheel to the event
  // system, text and backspace to the focused field; the window's close
  // quits. A drag with Ctrl held is a pinch: a second finger mirrored
  // through the screen's centre. While a battle shows, its router takes
  // the pointers, the wheel and the keys first (the HUD's controls, the
  // camera); the back key stays the loop's.
  void Dispatch() {
    UI::CustomEventSystem* events = UI::CustomEventSystem::Instance();
    Client::Battle::View::BattleInputRouter* router = ShownViewer() != nullptr ? &mBattle->Router() : nullptr;
    for (const InputEvent& e : mQueue.Events()) {
      if (router != nullptr && e.Type != InputEventType::Quit && e.Type != InputEventType::WindowResized &&
          e.Type != InputEventType::TextInput && router->Handle(e)) {
        continue;
      }
      switch (e.Type) {
        case InputEventType::Quit:
          mClosed = true;
          break;
        case InputEventType::WindowResized:
          Resize(int32_t(e.X), int32_t(e.Y));
          break;
        case InputEventType::PointerDown:
        case InputEventType::PointerMove:
        case InputEventType::PointerUp:
        case InputEventType::Wheel:
          if (events == nullptr) break;
          if (e.Type != InputEventType::Wheel && e.Pointer == Input::PointerKind::Mouse && Pinching(e)) {
            InputEvent a = e, b = e;
            a.Pointer = b.Pointer = Input::PointerKind::Touch;
            a.Id = 0;
            b.Id = 1;
            b.X = float(mQueue.WindowWidth()) - 1.0f - e.X;
            b.Y = float(mQueue.WindowHeight()) - 1.0f - e.Y;
            events->Process(a);
            events->Process(b);
            mBase.Pointer(a);
            mBase.Pointer(b);
          } else {
            events->Process(e);
            mBase.Pointer(e);
          }
          break;
        case InputEventType::TextInput:
          if (UI::ArvInputFieldWidget* field = UI::ArvInputFieldWidget::Focused()) field->Type(e.Text);
          break;
        case InputEventType::KeyDown:
          if (e.KeyCode == Input::Key::Backspace) {
            if (UI::ArvInputFieldWidget* field = UI::ArvInputFieldWidget::Focused()) field->Backspace();
          }
          break;
        default:
          break;
      }
    }
  }

  // Whether a mouse press (and its drag, to the release) is a pinch.
  bool Pinching(const InputEvent& e) {
    if (e.Type == InputEventType::PointerDown) {
      mPinch = mQueue.IsKeyDown(Input::Key::LeftCtrl) || mQueue.IsKeyDown(Input::Key::RightCtrl);
    }
    const bool pinch = mPinch;
    if (e.Type == InputEventType::PointerUp) mPinch = false;
    return pinch;
  }

  void Resize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    mQueue.SetWindowSize(width, height);
    if (mWindow != nullptr) mWindow->Renderer().SyncOutputSize();
    UI::UIScreen::Set(width, height, 0.0f);
    if (mBattle != nullptr) mBattle->Resize(width, height);
  }

  // "client - ArvLobby - MainMenuWindow": the loop's state and the
  // front-most window, set when either changes.
  void ShowTitle(CoreLoopState state) {
    std::string top;
    if (UI::ArvWindowManager* m = UI::ArvWindowManager::Instance(); m != nullptr && !m->OpenedWindows().empty()) {
      const UI::ArvBaseWindow* w = m->OpenedWindows().back();
      if (w != nullptr) top = w->settings != nullptr ? w->settings->name : w->root().name();
    }
    std::string title = "client - " + std::string(Client::CoreLoop::ToString(state));
    if (!top.empty()) title += " - " + top;
    if (title == mTitle) return;
    mTitle = title;
    mWindow->SetTitle(title);
  }

  // A battle shows through the client's battle view: the level and the
  // battle's scene through its camera, the HUD among the windows over it.
  void DrawBattle() {
    if (ShownViewer() != nullptr) mBattle->DrawScene(mList);
  }

  // The loading screen under the window manager's stack.
  void Draw() {
    mList.Clear();
    DrawBattle();
    mList.SetLayer(LAYER_BASE);
    if (mFonts != nullptr) {
      mBase.Draw(mList, *mFonts);
    } else {
      mBase.Draw(mList, mFont);
    }
    mList.SetLayer(LAYER_WINDOWS);
    if (UI::FakeLoadingWindow* boot = mRun.Windows != nullptr ? mRun.Windows->BootScreen() : nullptr) {
      if (mFonts != nullptr) {
        UI::UICanvas::DrawTree(boot->root(), 1.0f, Render::Vec2{0.0f, 0.0f}, mList, *mFonts);
      } else {
        UI::UICanvas::DrawTree(boot->root(), 1.0f, Render::Vec2{0.0f, 0.0f}, mList, mFont);
      }
    }
    if (UI::ArvWindowManager* m = UI::ArvWindowManager::Instance()) {
      if (mFonts != nullptr) {
        UI::UICanvas::Draw(*m, mList, *mFonts);
      } else {
        UI::UICanvas::Draw(*m, mList, mFont);
      }
    }
    mRenderer->Render(mList, BACKGROUND);
  }

  void TellResult(Shared::Battle::Common::PlayerResultType result) {
    mRun.Lines->Line(std::string("battle: ") + (result == Shared::Battle::Common::PlayerResultType::Win       ? "win"
                                                : result == Shared::Battle::Common::PlayerResultType::Unknown ? "undecided"
                                                                                                               : "loss"));
  }

  // What the player's hand did in the battle, from the view's timeline:
  // "player: 2.350 s Warden (6) in the player's hand", and what the
  // player's input sent.
  void TellHand() {
    for (const Shared::Battle::Trusted::PveTimelineEntry& entry : mBattle->Session().TakeTimeline()) {
      char at[32];
      std::snprintf(at, sizeof at, "%.3f s", double(entry.TimeMs) / 1000.0);
      mRun.Lines->Line(entry.Kind + ": " + at + " " + entry.Text);
    }
  }

  // A decided battle's result is told; the player leaves its after-battle
  // window (its continue) for the rewards and the lobby. A battle seen by
  // the headless views (no view templates) is left at once.
  void LeaveDecidedBattle() {
    if (const Client::Battle::View::Viewer* viewer = ShownViewer()) {
      if (!mResultTold && viewer->BattleFinished()) {
        mResultTold = true;
        TellResult(viewer->Result());
        TellHand();
      }
      return;
    }
    Client::Battle::BattleStateMachine* battle = mRun.Machine->BattleStateMachine();
    auto* view = battle != nullptr ? dynamic_cast<HeadlessBattleView*>(battle->View()) : nullptr;
    if (view == nullptr) {
      mBattleLeft = false;
      mBattleEntered = false;
      return;
    }
    // The battle has begun: its loading screen goes, as the HUD's start
    // takes it away in a battle seen through the viewer.
    if (!mBattleEntered && battle->CurrentStateType() == Client::Battle::BattleStateType::Battle) {
      mBattleEntered = true;
      if (UI::ArvWindowManager* m = UI::ArvWindowManager::Instance()) m->Close(UI::WindowList::LoadingWindow, false);
    }
    if (mBattleLeft || battle->CurrentStateType() != Client::Battle::BattleStateType::BattleFinished) return;
    mBattleLeft = true;
    TellResult(view->Finished());
    view->Continue();
  }

  void Quit() {
    mQuitting = true;
    Platform::Loop::Loop().Quit();
  }

  // ---- The script

  const ScreenStep* Current() const {
    if (mOptions.Script == nullptr || mStep >= mOptions.Script->Steps().size()) return nullptr;
    return &mOptions.Script->Steps()[mStep];
  }

  void BeginStep() {
    mStepFrame = mFrames;
    mStepReal = std::chrono::steady_clock::now();
    mPhase = 0;
  }

  void NextStep() {
    ++mStep;
    BeginStep();
  }

  int64_t StepMs() const { return (mFrames - mStepFrame) * 1000 / 60; }

  void PlayScript() {
    // Steps that act at once follow each other in one frame; a step that
    // waits or sends input holds the rest to a later frame.
    for (int32_t guard = 0; guard < 1000; ++guard) {
      const ScreenStep* step = Current();
      if (step == nullptr) {
        // A script played to its end quits; a window without one (or after
        // it) stays until it is closed.
        if (mOptions.Script != nullptr && !mOptions.Window) Quit();
        return;
      }
      std::string reason;
      const size_t before = mStep;
      if (!Act(*step, reason)) {
        // Time runs out on the run's clock and on the real one both (a
        // slow machine's server answers keep their time).
        const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - mStepReal).count();
        if (StepMs() > step->WithinMs && real * 1000.0 > double(step->WithinMs)) {
          if (step->IfShown && mPhase == 0) {
            mRun.Lines->Line("script: line " + std::to_string(step->Line) + ": " + step->Describe() +
                             " passed by, nothing to tap");
            NextStep();
            continue;
          }
          Fail(*step, reason);
        }
        return;
      }
      if (mStep == before) return;
    }
  }

  void Fail(const ScreenStep& step, const std::string& reason) {
    char within[32];
    std::snprintf(within, sizeof within, "%g", double(step.WithinMs) / 1000.0);
    std::fprintf(stderr, "client: %s:%d: %s: %s within %s s; windows open: %s\n", mOptions.Script->Name().c_str(),
                 step.Line, step.Describe().c_str(), reason.c_str(), within,
                 OpenNames().empty() ? "none" : OpenNames().c_str());
    mFailed = true;
  }

  static std::string OpenNames() { return AppLoopWindows::OpenWindowNames(); }

  // The root of an open window of that name, or the player base's layer
  // while it shows behind the lobby.
  UI::UIElement* RootOf(const std::string& name) const {
    if (name == BASE_ROOT) return mBase.Layer();
    UI::ArvBaseWindow* window = OpenWindow(name);
    return window != nullptr ? &window->root() : nullptr;
  }

  // One frame of the step: false while it waits (with why), true when it
  // acted this frame (NextStep when it is done).
  bool Act(const ScreenStep& step, std::string& reason) {
    using Kind = ScreenStep::Kind;
    switch (step.What) {
      case Kind::WaitWindow:
        if (RootOf(step.Window) == nullptr) {
          reason = "no window '" + step.Window + "' opened";
          return false;
        }
        NextStep();
        return true;
      case Kind::WaitClosed:
        if (RootOf(step.Window) != nullptr) {
          reason = "the window '" + step.Window + "' stayed open";
          return false;
        }
        NextStep();
        return true;
      case Kind::WaitState: {
        const std::string now(Client::CoreLoop::ToString(mRun.Machine->CurrentStateType()));
        if (now != step.Name) {
          reason = "the core loop stayed in " + now;
          return false;
        }
        NextStep();
        return true;
      }
      case Kind::WaitShown:
      case Kind::WaitText: {
        UI::UIElement* window = RootOf(step.Window);
        UI::UIElement* element = window != nullptr ? window->Find(step.Element) : nullptr;
        if (element == nullptr) {
          reason = window == nullptr ? "no window '" + step.Window + "' open" : "no element '" + step.Path() + "'";
          return false;
        }
        if (!element->ActiveInHierarchy() || !(element->EffectiveAlpha() > 0.0f)) {
          reason = "the element '" + step.Path() + "' is hidden (" + WhyHidden(*element) + ")";
          return false;
        }
        if (step.What == Kind::WaitText && element->text.empty()) {
          reason = "the element '" + step.Path() + "' holds no text";
          return false;
        }
        NextStep();
        return true;
      }
      case Kind::Pause:
        if (StepMs() < step.WithinMs) return true;
        NextStep();
        return true;
      case Kind::Touch:
        if (mPhase == 0) {
          PushPointer(InputEventType::PointerDown, Clamp(step.Dx, mQueue.WindowWidth()), Clamp(step.Dy, mQueue.WindowHeight()));
          mPhase = 1;
          return true;
        }
        PushPointer(InputEventType::PointerUp, Clamp(step.Dx, mQueue.WindowWidth()), Clamp(step.Dy, mQueue.WindowHeight()));
        mReleaseFrame = mFrames + 1;
        NextStep();
        return true;
      case Kind::Expect:
        if (OpenNames() != step.Windows) {
          std::fprintf(stderr, "client: %s:%d: %s: the windows open are %s\n", mOptions.Script->Name().c_str(), step.Line,
                       step.Describe().c_str(), OpenNames().empty() ? "none" : OpenNames().c_str());
          mFailed = true;
          return true;
        }
        NextStep();
        return true;
      case Kind::Key:
        if (mPhase == 0) {
          PushKey(InputEventType::KeyDown, step.KeyCode);
          mPhase = 1;
          return true;
        }
        PushKey(InputEventType::KeyUp, step.KeyCode);
        NextStep();
        return true;
      case Kind::Shot:
        if (!Shot(step.Name, reason)) {
          // A shot that cannot be written fails at once.
          std::fprintf(stderr, "client: %s:%d: %s: %s\n", mOptions.Script->Name().c_str(), step.Line,
                       step.Describe().c_str(), reason.c_str());
          mFailed = true;
          return true;
        }
        NextStep();
        return true;
      case Kind::Dump:
        if (UI::ArvWindowManager* m = UI::ArvWindowManager::Instance()) {
          for (const std::string& line : UI::UICanvas::Snapshot(*m)) std::fprintf(stderr, "  %s\n", line.c_str());
        }
        NextStep();
        return true;
      case Kind::Tap:
      case Kind::Drag:
      case Kind::Type:
        return Touch(step, reason);
    }
    return true;
  }

  // Press at the element's centre once it shows and a touch there reaches
  // it; then the drag's moves, the release and a typed text.
  bool Touch(const ScreenStep& step, std::string& reason) {
    if (mPhase == 0) {
      if (mFrames - mReleaseFrame < TAP_GAP_FRAMES) {
        reason = "the last touch was let go just now";
        return true;
      }
      if (!Reach(step, mAt, reason)) return false;
      PushPointer(InputEventType::PointerDown, mAt.x, mAt.y);
      mPhase = 1;
      return true;
    }
    if (step.What == ScreenStep::Kind::Drag && mPhase <= DRAG_FRAMES + DRAG_HOLD_FRAMES) {
      const float t = float(std::min(mPhase, DRAG_FRAMES)) / float(DRAG_FRAMES);
      PushPointer(InputEventType::PointerMove, Clamp(mAt.x + step.Dx * t, mQueue.WindowWidth()),
                  Clamp(mAt.y + step.Dy * t, mQueue.WindowHeight()));
      ++mPhase;
      return true;
    }
    if (mPhase < 100) {
      const bool drag = step.What == ScreenStep::Kind::Drag;
      PushPointer(InputEventType::PointerUp, drag ? Clamp(mAt.x + step.Dx, mQueue.WindowWidth()) : mAt.x,
                  drag ? Clamp(mAt.y + step.Dy, mQueue.WindowHeight()) : mAt.y);
      mReleaseFrame = mFrames + 1;
      if (step.What != ScreenStep::Kind::Type) {
        NextStep();
        return true;
      }
      mPhase = 100;
      return true;
    }
    // The tap gave the field the focus: the text goes to it.
    if (UI::ArvInputFieldWidget::Focused() == nullptr) {
      reason = "the tap on '" + step.Path() + "' gave no text field the focus";
      Fail(step, reason);
      return true;
    }
    PushText(step.Text);
    NextStep();
    return true;
  }

  static float Clamp(float v, int32_t side) { return std::clamp(v, 0.0f, float(side - 1)); }

  // The element's centre in screen pixels, when a touch there reaches it.
  bool Reach(const ScreenStep& step, Render::Vec2& at, std::string& reason) {
    UI::UIElement* window = RootOf(step.Window);
    if (window == nullptr) {
      reason = "no window '" + step.Window + "' open";
      return false;
    }
    UI::UIElement* element = window->Find(step.Element);
    if (element == nullptr) {
      reason = "no element '" + step.Path() + "'";
      return false;
    }
    if (!element->ActiveInHierarchy() || !(element->EffectiveAlpha() > 0.0f)) {
      reason = "the element '" + step.Path() + "' is hidden (" + WhyHidden(*element) + ")";
      return false;
    }
    UI::ArvWindowManager* m = UI::ArvWindowManager::Instance();
    UI::CustomEventSystem* events = UI::CustomEventSystem::Instance();
    if (m == nullptr || events == nullptr || !events->enabled() || UI::CustomEventSystem::IsInputBlocked()) {
      reason = "the windows take no touch now (a fade or the tutorial holds them)";
      return false;
    }
    const float k = m->canvasScaler().ScaleFactor();
    const Render::Rect r = element->WorldRect();
    at = Render::Vec2{(r.x + r.w * 0.5f) * k, (r.y + r.h * 0.5f) * k};
    if (!(r.w > 0.0f) || !(r.h > 0.0f) || at.x < 0.0f || at.y < 0.0f || at.x >= float(mQueue.WindowWidth()) ||
        at.y >= float(mQueue.WindowHeight())) {
      reason = "the element '" + step.Path() + "' is not on the screen";
      return false;
    }
    UI::UIElement* hit = events->Raycast(at);
    if (hit == nullptr || !IsUnder(hit, element)) {
      reason = "a touch on '" + step.Path() + "' reaches " + (hit != nullptr ? "'" + hit->Path() + "'" : "nothing");
      return false;
    }
    if (!element->EffectiveInteractable()) {
      reason = "the element '" + step.Path() + "' is disabled";
      return false;
    }
    return true;
  }

  // The element, or the first one above it, that hides it.
  static std::string WhyHidden(const UI::UIElement& element) {
    for (const UI::UIElement* e = &element; e != nullptr; e = e->parent()) {
      if (!e->activeSelf) return "'" + e->Path() + "' is inactive";
      if (e->hasCanvasGroup && !(e->canvasGroup.alpha > 0.0f)) return "'" + e->Path() + "' is transparent";
    }
    return "transparent";
  }

  void PushPointer(InputEventType type, float x, float y) {
    InputEvent e;
    e.Type = type;
    e.Pointer = Input::PointerKind::Touch;
    e.Id = 0;
    e.X = x;
    e.Y = y;
    mPending.push_back(e);
  }

  void PushKey(InputEventType type, Input::Key key) {
    InputEvent e;
    e.Type = type;
    e.KeyCode = key;
    mPending.push_back(e);
  }

  // The text in pieces that fit an event, never cutting a character.
  void PushText(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
      size_t n = std::min(text.size() - at, sizeof(InputEvent::Text) - 1);
      while (n > 0 && at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) --n;
      if (n == 0) n = std::min(text.size() - at, sizeof(InputEvent::Text) - 1);
      InputEvent e;
      e.Type = InputEventType::TextInput;
      std::memcpy(e.Text, text.data() + at, n);
      e.Text[n] = '\0';
      mPending.push_back(e);
      at += n;
    }
  }

  bool Shot(const std::string& name, std::string& error) {
    if (!mOptions.FramesDir) {
      if (mOptions.OnShot) mOptions.OnShot(name);
      return true;
    }
    Draw();
    Platform::Sdl::SdlRenderer& r = *mRenderer;
    Platform::Image::PngOptions png;
    png.Opaque = true;
    png.Fast = true;
    png.CompressionLevel = 1;
    try {
      Platform::Image::EncodePngRgba(r.Width(), r.Height(), r.Pixels(), r.Pitch(), png, mPng);
    } catch (const std::exception& e) {
      error = std::string("the shot does not encode: ") + e.what();
      return false;
    }
    const std::string path = *mOptions.FramesDir + "/" + name + ".png";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
      error = "cannot write '" + path + "': " + std::strerror(errno);
      return false;
    }
    const bool written = std::fwrite(mPng.data(), 1, mPng.size(), file) == mPng.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
      error = "cannot write '" + path + "'";
      return false;
    }
    mRun.Lines->Line("shot: " + name);
    if (mOptions.OnShot) mOptions.OnShot(name);
    return true;
  }

  AppScreenOptions mOptions;
  AppScreenRun mRun;
  Input::InputQueue mQueue;
  std::unique_ptr<Platform::Sdl::SdlWindow> mWindow;
  std::unique_ptr<Platform::Sdl::SdlInput> mInput;
  std::unique_ptr<Platform::Sdl::SdlRenderer> mOffscreen;
  Platform::Sdl::SdlRenderer* mRenderer = nullptr;
  std::unique_ptr<Platform::Loop::RealtimeFrameDriver> mPacer;
  // Frames without a window while a relay battle is on.
  std::unique_ptr<Platform::Loop::RealtimeFrameDriver> mRelayPacer;
  Render::FontId mFont = Render::NO_FONT;
  // The face at every size the labels ask for (null: no face loaded).
  std::unique_ptr<UI::UIFonts> mFonts;
  // The client's battle view (its stage lives as long as the core loop)
  // and the view it made for the battle on the screen.
  std::unique_ptr<App::View::IEmbeddedBattleView> mBattle;
  Shared::Battle::Trusted::PveQuestStars* mStars = nullptr;
  const Client::Battle::IBattleView* mViewMade = nullptr;
  int64_t mBattleTicks = -1;
  bool mResultTold = false;
  // The player base behind the lobby.
  AppLobbyBase mBase;
  Render::DrawList mList;
  std::vector<uint8_t> mPng;
  std::vector<InputEvent> mPending;
  std::string mTitle;
  double mUiClock = 0.0;
  float mUiDt = 0.0f;
  int64_t mFrames = 0;
  // The script's step and when it began.
  size_t mStep = 0;
  int64_t mStepFrame = 0;
  std::chrono::steady_clock::time_point mStepReal;
  int32_t mPhase = 0;
  Render::Vec2 mAt;
  int64_t mReleaseFrame = -TAP_GAP_FRAMES;
  bool mPinch = false;
  bool mAnswerAlert = false;
  bool mBattleLeft = false;
  bool mBattleEntered = false;
  bool mClosed = false;
  bool mQuitting = false;
  bool mFailed = false;
  bool mStopped = false;
};

}  // namespace

std::unique_ptr<IAppScreen> OpenAppScreen(const AppScreenOptions& options, std::string& error) {
  auto screen = std::make_unique<ScreenFrontEnd>(options);
  if (!screen->Open(error)) return nullptr;
  return screen;
}

int RunAppOnScreen(AppOptions options, const AppScreenOptions& screen) {
  std::string error;
  std::unique_ptr<IAppScreen> front = OpenAppScreen(screen, error);
  if (front == nullptr) {
    Say(error);
    return EXIT_NO_SCREEN;
  }
  options.Screen = front.get();
  // Each step keeps its own time; a window runs as long as it is open.
  options.TimeLimitSeconds = screen.Window ? 1.0e9 : 3600.0;
  return RunApp(options);
}

}  // namespace ClientApp
