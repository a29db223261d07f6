/*
 * Runs the loading chain: the scene's notification starts it, and each step either goes straight
 * on or parks in a stage. Waits for metrics, the resource system and the social networks are
 * polled by Update, while the scene, the bundle load and the alert buttons come back through
 * callbacks. The stage is therefore the guard that lets a step run once, and the entry counter
 * drops bundle callbacks and load buttons left from an earlier entry. The chain ends with the
 * switch to Authorization.
 */
#include "client/app/loop/LoadingState.h"

#include <cmath>

#include "client/app/hooks/PlatformServices.h"
#include "client/app/hooks/Texts.h"
#include "client/app/localization/LocalizationController.h"
#include "client/app/loop/LoopWindows.h"
#include "client/app/resources/ResourceSystem.h"
#include "core/NumberText.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/loop/EngineLoop.h"

namespace Client::CoreLoop {

namespace {

const char* const LOADING_SCENE = "Loading";

// Null while no resource system exists. LoadBundles uses the result unchecked because its callers
// here test ResourceSystemReady first.
Client::Resources::ResourceSystem* Resources() {
  return Client::Resources::ResourceSystem::Exists() ? Client::Resources::ResourceSystem::Instance() : nullptr;
}

bool ResourceSystemReady() {
  auto* resources = Resources();
  return resources != nullptr && resources->IsReady();
}

}  // namespace

std::string_view ToString(LoadingState::LoadingStage stage) {
  switch (stage) {
    case LoadingState::LoadingStage::Init: return "Init";
    case LoadingState::LoadingStage::AwaitingLoadingScreen: return "AwaitingLoadingScreen";
    case LoadingState::LoadingStage::AwaitingStatistics: return "AwaitingStatistics";
    case LoadingState::LoadingStage::AwaitingResourceSystemReady: return "AwaitingResourceSystemReady";
    case LoadingState::LoadingStage::AwaitingBundles: return "AwaitingBundles";
    case LoadingState::LoadingStage::AwaitingSocialNetworks: return "AwaitingSocialNetworks";
    case LoadingState::LoadingStage::Complete: return "Complete";
  }
  return "Unknown";
}

// The machine goes with its states: only the resource system is left.
LoadingState::~LoadingState() {
  // The handler captures this state, so it must not stay subscribed after the state is gone; zero
  // means none is held.
  if (mDownloadError != 0) {
    if (auto* resources = Resources()) resources->onDownloadError().Remove(mDownloadError);
  }
}

// Can be called repeatedly: both Enter and Exit do so. The flag makes sure the machine's level
// event is cleared only if this state set it, not when another handler is installed there.
void LoadingState::Unsubscribe() {
  if (mLevelSubscribed) {
    _context->OnLevelWasLoadedEvent = nullptr;
    mLevelSubscribed = false;
  }
  if (mDownloadError != 0) {
    if (auto* resources = Resources()) resources->onDownloadError().Remove(mDownloadError);
    mDownloadError = 0;
  }
}

void LoadingState::Enter() {
  BaseStateWithTimer<CoreLoopState>::Enter();
  // Callbacks compare their captured entry with this. A load begun in entry 1 that completes after
  // a second Enter finds 2 here and does nothing.
  ++mEntry;
  LoopWindows().ClearSoundSources();
  stage = LoadingStage::Init;
  if (parameters.ReloadResourceSystem) {
    LoopWindows().ClearSound();
    LoopWindows().ClearAll();
  }
  const std::string& url = Client::YALGameConfig::Data().bundlesURL;
  // An empty address is passed as no value, which Initialize can tell apart from a configured one.
  Client::Resources::ResourceSystem::Initialize(url.empty() ? std::nullopt : std::optional<std::string>(url),
                                                parameters.ReloadResourceSystem);
  Unsubscribe();
  // Subscribed only after Initialize, so that the handler sits on the resource system this entry
  // will use.
  if (auto* resources = Resources()) {
    mDownloadError = resources->onDownloadError().Add([this] { OnResourceSystemDownloadError(); });
  }
  ScreenSettings::Current().SleepTimeout = ScreenSettings::SystemSetting;
  _context->OnLevelWasLoadedEvent = [this](const std::string& name) { OnLevelWasLoaded(name); };
  mLevelSubscribed = true;
  // The scene may load at once: the stage is set before, so that the
  // chain its notification starts is not overwritten.
  stage = LoadingStage::AwaitingLoadingScreen;
  Platform::Loop::Loop().LoadScene(LOADING_SCENE, Platform::Loop::LoadSceneMode::Single);
}

void LoadingState::OnLevelWasLoaded(const std::string& levelName) {
  if (levelName != LOADING_SCENE) {
    Shared::Log::e("Something strange happened {0}", levelName);
    return;
  }
  // A repeated notification of the same scene stops here, otherwise it would start the chain a
  // second time.
  if (stage != LoadingStage::AwaitingLoadingScreen) return;
  if (!LoopWindows().HasWindowManager()) {
    LoopWindows().ShowFakeWindow();
  } else {
    // The old windows are closed before the loading window opens, so that it is not closed along
    // with them.
    LoopWindows().CloseAll(false);
    LoopWindows().OpenExclusive(LoopWindowIds::LoadingWindow);
  }
  if (Client::Hooks::MetricsService().Ready()) {
    ContinueLoadBundles();
  } else {
    stage = LoadingStage::AwaitingStatistics;
  }
}

void LoadingState::ContinueLoadBundles() {
  // The sign-in starts here and runs alongside the bundle load; its answer is first needed in
  // OnCompleteLoading.
  if (ICoreLoopSocialNetworks* social = _context->SocialNetworks()) social->Init();
  if (ResourceSystemReady()) {
    LoadBundles();
  } else {
    stage = LoadingStage::AwaitingResourceSystemReady;
  }
}

void LoadingState::LoadBundles() {
  // Set before the question or the load, because both the alert button and the load callback do
  // nothing in any other stage.
  stage = LoadingStage::AwaitingBundles;
  uint64_t size = 0;
  if (Resources()->NeedToDownloadBundles(size)) {
    // Bytes to megabytes with two decimals: 5000000 bytes are about 4.768, times 100 gives 476.8,
    // rounded to 477, shown as 4.77. Ties go to the even hundredth, so 1.125 becomes 1.12.
    const double megabytes =
        Shared::Numeric::RoundHalfEven(static_cast<double>(size) / 1024.0 / 1024.0 * 100.0) / 100.0;
    ShowLoadAlert("build_in/download_title",
                  Client::Hooks::ReplaceArgument(Client::Hooks::Localize("build_in/download_message"), 0,
                                                 Shared::Numeric::ToGeneral(megabytes)),
                  "build_in/ok_button");
    // Nothing loads until the player presses the button, which calls StartLoad.
    return;
  }
  StartLoad();
}

void LoadingState::StartLoad() {
  // Taken again at each retry, so the logged bundle time covers the last attempt only, without the
  // player's wait at an alert.
  startBundlesTime = RealtimeSinceStartup();
  const std::string ball = _context->ShouldLoadStartBundlesOnly() ? "TUTORIAL" : "FULLGAME";
  const uint64_t entry = mEntry;
  auto operation = Resources()->LoadBundleBalls(
      {ball, Client::Localization::LocalizationController::GetLocalizationBlobName()}, [this, entry](bool loaded) {
        if (entry != mEntry || stage != LoadingStage::AwaitingBundles) return;
        if (loaded) {
          OnCompleteLoading();
        } else {
          OnBundleBallsFailed();
        }
      });
  if (!operation) Shared::Log::e("LoadingState: the resource system refused the bundle balls");
}

// The content names a ball it does not ship: the player is told, and the
// button tries the load again.
void LoadingState::OnBundleBallsFailed() {
  Shared::Log::e("LoadingState: the bundle balls did not load");
  // The stage stays AwaitingBundles, which is what lets the button's check pass and the load run
  // again.
  ShowLoadAlert("build_in/download_error_title", Client::Hooks::Localize("build_in/download_error_message"),
                "build_in/download_error_button_title");
}

// A boot-screen alert whose button starts the load, if this entry of the
// state still waits for its bundles.
void LoadingState::ShowLoadAlert(const std::string& titleTerm, const std::string& text, const std::string& buttonTerm) {
  AlertRequest alert;
  alert.TitleTerm = titleTerm;
  alert.Title = Client::Hooks::Localize(alert.TitleTerm);
  alert.Text = text;
  alert.Button = Client::Hooks::Localize(buttonTerm);
  alert.BootScreen = true;
  alert.AnimationState = -1;
  const uint64_t entry = mEntry;
  alert.OnSubmit = [this, entry] {
    if (entry == mEntry && stage == LoadingStage::AwaitingBundles) StartLoad();
  };
  LoopWindows().ShowAlert(alert);
}

void LoadingState::OnCompleteLoading() {
  endBundlesTime = RealtimeSinceStartup();
  Client::Localization::LocalizationController::InitBundleLocalization();
  // The databases and blobs come out of the bundles just loaded, so these steps cannot move ahead
  // of the load.
  _context->LoadResources();
  Client::Resources::ResourceSystem* resources = Resources();
  resources->RefreshImportantResourceHash();
  resources->ReloadBlobs();
  LoopWindows().CreateManagers();
  if (SocialNetworksReady()) {
    FinishLoading();
  } else {
    stage = LoadingStage::AwaitingSocialNetworks;
  }
}

bool LoadingState::SocialNetworksReady() const {
  const ICoreLoopSocialNetworks* social = _context->SocialNetworks();
  // With no social networks installed there is nothing to wait for, so loading goes on.
  return social == nullptr || social->Ready();
}

// Every call made here moves the stage on, so a condition that stays true does not repeat its step
// in the next frame.
void LoadingState::Update(float) {
  switch (stage) {
    case LoadingStage::AwaitingStatistics:
      if (Client::Hooks::MetricsService().Ready()) ContinueLoadBundles();
      break;
    case LoadingStage::AwaitingResourceSystemReady:
      if (ResourceSystemReady()) LoadBundles();
      break;
    case LoadingStage::AwaitingSocialNetworks:
      if (SocialNetworksReady()) FinishLoading();
      break;
    default:
      break;
  }
}

void LoadingState::FinishLoading() {
  // Set before the switch, so that Update and late bundle callbacks find no waiting stage.
  stage = LoadingStage::Complete;
  _context->SwitchState(CoreLoopState::Authorization);
}

void LoadingState::OnResourceSystemDownloadError() {
  ++currentAttempts;
  // Equality, not a minimum: errors one to four pass silently, the fifth shows the alert, and the
  // sixth and later add no second one until the button sets the count back to zero.
  if (currentAttempts != MAX_ATTEMPTS) return;
  AlertRequest alert;
  alert.TitleTerm = "build_in/download_error_title";
  alert.Title = Client::Hooks::Localize(alert.TitleTerm);
  alert.Text = Client::Hooks::Localize("build_in/download_error_message");
  alert.Button = Client::Hooks::Localize("build_in/download_error_button_title");
  alert.BootScreen = true;
  alert.AnimationState = -1;
  alert.OnSubmit = [this] { currentAttempts = 0; };
  LoopWindows().ShowAlert(alert);
}

void LoadingState::Exit() {
  Unsubscribe();
  currentAttempts = 0;
  ScreenSettings::Current().SleepTimeout = ScreenSettings::SystemSetting;
  BaseStateWithTimer<CoreLoopState>::Exit();
  const float duration = exitTime - enterTime;
  const float bundles = endBundlesTime - startBundlesTime;
  // With a duration of 20 seconds and 5 for the bundles this prints 25 percent; a zero duration
  // prints 0 instead of dividing by it.
  Shared::Log::d("LoadingState duration: {0} Bundles duration: {1} ({2}%)", duration, bundles,
                 duration > 0 ? bundles * 100.0f / duration : 0.0f);
}

}  // namespace Client::CoreLoop
