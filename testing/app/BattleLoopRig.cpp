/*
 * Builds a core loop state machine whose battle states are real and whose other states do nothing,
 * then pumps it frame by frame. The rig's constructor swaps process-wide hooks (battle services,
 * state clock, lobby contexts) for its own, and its destructor puts back what it found, so rigs
 * have to be nested and not interleaved. In each frame the driver behaviour updates the machine
 * first and then looks at the battle view, which it may tell to continue. State changes land in
 * Switches and in the data root together. StartResources is an optional extra step that comes
 * before a start needing bundles or scenes.
 */
#include "testing/app/BattleLoopRig.h"

#include "testing/TreePaths.h"

#include <chrono>
#include <thread>

#include "battle/common/model/BattleModelIds.h"
#include "client/app/localization/LocalizationController.h"
#include "client/app/resources/ResourceSystem.h"
#include "client/battle/session/BattleStateMachine.h"
#include "client/battle/world/ClientMessages.h"
#include "client/app/config/YALGameConfig.h"
#include "net/models/NetModels.h"
#include "platform/resources/BuiltInResources.h"
#include "serializer/factory/WireCopy.h"

namespace Testing::App {

namespace Common = Shared::Battle::Common;
namespace CL = Client::CoreLoop;

namespace {

// The battle models with the client's forms of the messages, once.
void EnsureClientModels() {
  // The initializer of a function-local static runs once per process, so a second rig does not
  // register the models again.
  static const bool done = [] {
    Shared::Protocol::RegisterNetBattleModels();
    Common::RegistrateProtoModelsHelper::RegistrateProtoModels();
    Common::RegistrateProtoModelsHelperExt::RegistrateProtoModels();
    Client::Battle::Untrusted::ExtendProtoModelsHelper::ExtendProtoModels();
    Client::Battle::Untrusted::ExtendProtoModelsHelperBP::ExtendProtoModelsBP();
    return true;
  }();
  (void)done;
}

// Adds nothing to the base state, so the machine can enter Start, Loading, ArvLobby or
// LoadExtraData without setting off their real work.
class Landing final : public CL::CoreLoopBaseState {
 public:
  using CL::CoreLoopBaseState::CoreLoopBaseState;
};

}  // namespace

// --- BattleStateWindowsRecorder ------------------------------------------------------------

BattleStateWindowsRecorder::BattleStateWindowsRecorder() { mPrevious = CL::SetBattleStateWindows(this); }
// Puts back the windows found at construction, so nested recorders must be destroyed in reverse
// order of their creation.
BattleStateWindowsRecorder::~BattleStateWindowsRecorder() { CL::SetBattleStateWindows(mPrevious); }

// Also empties FullScreen, so a CloseTopFullScreenWindow that follows returns false.
void BattleStateWindowsRecorder::CloseAll(bool force) {
  Lines.push_back(force ? "close all forced" : "close all");
  FullScreen.clear();
}

// Compares with the last entry only: 0, 0.5, 0.5, 0 is kept as 0, 0.5, 0, which leaves a fall back
// in progress visible.
void BattleStateWindowsRecorder::SetLoadingProgress(float progress) {
  if (Progress.empty() || Progress.back() != progress) Progress.push_back(progress);
}

void BattleStateWindowsRecorder::SetLoadingCustomMessageProgress(const std::string& term, float progress) {
  Lines.push_back("loading message " + term + " " + std::to_string(progress));
}

// The test fills FullScreen itself; with nothing open the call returns false and records no line.
bool BattleStateWindowsRecorder::CloseTopFullScreenWindow() {
  if (FullScreen.empty()) return false;
  Lines.push_back("close top " + std::to_string(FullScreen.back()));
  FullScreen.pop_back();
  return true;
}

// --- BattleLoopRig ---------------------------------------------------------------------------

// Hands the machine the loop's frames and scene notifications; leaves the
// after-battle window of a decided battle on the view's next frame.
class BattleLoopRig::Driver final : public Platform::Loop::Behaviour {
 public:
  // The scene callback captures this driver and reaches into the rig's machine, so the destructor
  // must remove it by the kept id and the machine must outlive the driver.
  explicit Driver(BattleLoopRig& rig) : Behaviour("BattleLoopRig"), mRig(rig) {
    mSceneLoaded = OwnerLoop()->AddSceneLoaded(
        [this](const std::string& name, Platform::Loop::LoadSceneMode) { mRig.mMachine->OnLevelWasLoaded(name); });
  }
  ~Driver() override { OwnerLoop()->RemoveSceneLoaded(mSceneLoaded); }

  void Update() override {
    const float delta = float(OwnerLoop()->DeltaTime());
    mRig.mMachine->Update(delta, delta);
    // The machine's own view, while it has one.
    Client::Battle::BattleStateMachine* battle = mRig.mMachine->BattleStateMachine();
    // Read after the machine's update, which may have entered or left a battle. A view of another
    // type gives null and is left alone.
    auto* view = battle != nullptr ? dynamic_cast<Testing::Session::HeadlessBattleView*>(battle->View()) : nullptr;
    // A change of view, null included, rearms the continue, so each battle of a longer run gets
    // its own.
    if (view != mSeenView) {
      mSeenView = view;
      mContinued = false;
    }
    // AutoContinue is read in every frame: a test can hold the after-battle window with false and
    // let it go later by setting true. mContinued keeps Continue to one call per view.
    if (mRig.AutoContinue && !mContinued && view != nullptr && view->Finished != Common::PlayerResultType::Unknown) {
      mContinued = true;
      view->Continue();
    }
  }

 private:
  BattleLoopRig& mRig;
  uint64_t mSceneLoaded = 0;
  const Testing::Session::HeadlessBattleView* mSeenView = nullptr;
  bool mContinued = false;
};

// Both clocks start at the same moment but are separate: Clock().Advance moves the one of the
// battle states, while the nests keep reading mBattleClock.
BattleLoopRig::BattleLoopRig()
    : mContent(Testing::TreePaths::ContentDir()),
      mProvider(Testing::TreePaths::ContentDir()),
      mNestResources(mProvider),
      mClock(Shared::DateTime(2026, 1, 1, 12, 0, 0, 0, Shared::DateTimeKind::Utc)),
      mBattleClock(Shared::DateTime(2026, 1, 1, 12, 0, 0, 0, Shared::DateTimeKind::Utc)) {
  EnsureClientModels();
  CL::CoreLoopData& data = mMeta.Data();
  // A failed load is not reported here; Loaded() is where a test finds out.
  data.SetMissionsData(mProvider.TryLoadMissionData().Value);
  data.SetHeroDescriptions(mProvider.LoadUnitsDescriptions(Shared::Battle::Trusted::Content::ContentPaths::HERO_DESCRIPTIONS));

  CL::BattleServices services;
  services.Session.Views = &mViews;
  services.Nests.Resources = &mNestResources;
  services.Nests.Clock = &mBattleClock;
  // A fixed seed, so that repeated runs start their nests alike.
  services.Nests.Seed = 1;
  services.Resources = &mProvider;
  mPreviousServices = CL::SetBattleServices(services);
  CL::SetBattleStateClock(&mClock);

  mMachine = std::make_unique<CL::CoreLoopStateMachine>();
  mMachine->SetLogEnabled(true);
  mMachine->AddState(State::BattleLoading, std::make_unique<CL::BattleLoadingState>(mMachine.get()));
  mMachine->AddState(State::Battle, std::make_unique<CL::BattleState>(mMachine.get()));
  mMachine->AddState(State::AfterBattle, std::make_unique<CL::AfterBattleState>(mMachine.get()));
  for (State key : {State::Start, State::Loading, State::ArvLobby, State::LoadExtraData}) {
    mMachine->AddState(key, std::make_unique<Landing>(mMachine.get()));
  }
  // Copies the state into the data root as well, so code that reads CurrentState there agrees with
  // the machine.
  mMachine->StateChanged.Add([this](State state) {
    Switches.push_back(std::string(CL::ToString(state)));
    mMeta.Data().CurrentState = state;
  });
  mMachine->SetStartState(State::ArvLobby);
  mStarter = std::make_unique<CL::BattleStarter>(*mMachine);
  mPreviousContexts = CL::SetLobbyBattleContexts(mStarter.get());
  mLobby = std::make_unique<CL::ArvLobbyState>(mMachine.get());
  // Comes last because the driver's Update and scene callback use the machine built above.
  mDriver = std::make_unique<Driver>(*this);
}

// Teardown runs against construction. The driver goes first so that no frame or scene notification
// reaches a dying machine; the lobby and the starter go before the machine they were given; the
// lobby contexts are put back before the starter they point to is destroyed.
BattleLoopRig::~BattleLoopRig() {
  mDriver.reset();
  mLobby.reset();
  CL::SetLobbyBattleContexts(mPreviousContexts);
  mStarter.reset();
  mMachine.reset();
  // The two flags are set on the way through StartResources, so a start that returned false is
  // undone as well.
  if (mResourcesStarted) Client::Resources::ResourceSystem::Shutdown();
  if (mBuiltInRoot) Platform::Resources::BuiltInResources::SetRoot(std::nullopt);
  Client::YALGameConfig::Data() = Client::YALGameConfig();
  CL::SetBattleStateClock(nullptr);
  CL::SetBattleServices(mPreviousServices);
}

void BattleLoopRig::SetSyncNests(CL::ISyncBattleNestFactory* factory) {
  // Changes one field of a copy of the installed services and keeps the rest. The set replaced
  // here is dropped, so the destructor still restores the one from before the rig.
  CL::BattleServices services = CL::InstalledBattleServices();
  services.SyncNests = factory;
  CL::SetBattleServices(services);
}

void BattleLoopRig::WriteReplays(const std::string& folder) {
  CL::BattleServices services = CL::InstalledBattleServices();
  services.Nests.Flags.writeReplays = !folder.empty();
  services.Nests.ReplayFolder = folder;
  CL::SetBattleServices(services);
}

bool BattleLoopRig::Loaded() {
  // The order matters: mContent.Mission is dereferenced only after the content and the data root's
  // missions are known to be there. The last check makes sure that both, loaded separately, hold
  // the same mission.
  return mContent.Loaded() && mMeta.Data().MissionsData() != nullptr && mMeta.Data().HeroDescriptions() != nullptr &&
         mMeta.Data().MissionsData()->GetMission(mContent.Mission->Uid) != nullptr;
}

bool BattleLoopRig::StartResources(bool scenes) {
  using Client::Resources::ResourceSystem;
  AppRig& app = mMeta.App();
  // English as the language, so that its ball is the localization ball.
  app.Dir().WriteText("builtin/I2LanguagesCore.json", R"({"language":"English","code":"en","terms":{}})");
  Platform::Resources::BuiltInResources::SetRoot(app.Dir() / "builtin");
  mBuiltInRoot = true;
  // Starts from a default config, so that no value of an earlier test survives; only the language
  // is then set.
  Client::YALGameConfig::Data() = Client::YALGameConfig();
  Client::YALGameConfig::Data().currentLanguage.SetValue("English");
  Client::Localization::LocalizationController::InitLocalization();
  app.InstallPackaged(Tools::Packager::Package(SamplePackageInput(true)));
  ResourceSystem::Initialize(std::nullopt, false);
  mResourcesStarted = true;
  if (!app.RunUntil([] { return ResourceSystem::Instance()->IsReady(); }, 30)) return false;
  bool loaded = false;
  // The localization ball's name is asked for after the language has been set and localization
  // initialized.
  const std::vector<std::string> balls = {"FULLGAME",
                                          Client::Localization::LocalizationController::GetLocalizationBlobName()};
  // A null result ends the start at once. A load that reports failure leaves `loaded` false, so it
  // shows as the wait below running out.
  if (ResourceSystem::Instance()->LoadBundleBalls(balls, [&](bool ok) { loaded = ok; }) == nullptr) return false;
  if (!app.RunUntil([&] { return loaded; }, 30)) return false;
  if (scenes) {
    app.Loop().AddBuildScene(CL::BattleLoadingState::SCENE);
    app.Loop().AddBuildScene(CL::AfterBattleState::SCENE);
  }
  for (const std::string& ball : balls) {
    if (!ResourceSystem::Instance()->IsBundleBallAvailable(ball)) return false;
  }
  return true;
}

const Common::MissionInfo& BattleLoopRig::Mission() {
  // Prefers the data root's own object over the sample's copy; the reference stays owned by the
  // rig.
  const Common::MissionInfo* mission = mMeta.Data().MissionsData()->GetMission(mContent.Mission->Uid);
  return mission != nullptr ? *mission : *mContent.Mission;
}

std::vector<std::unique_ptr<Common::PlayerHero>> BattleLoopRig::SampleHeroes() const {
  std::vector<std::unique_ptr<Common::PlayerHero>> heroes;
  const Shared::Battle::Trusted::PveBattleStart start = mContent.Start();
  if (start.Players == nullptr || start.Players->PlayerHeroes().Count() == 0) return heroes;
  // Takes the first player's heroes only. They are copied because `start` is local to this call;
  // null heroes are skipped, and a start without players gives an empty list.
  const auto& [role, data] = *start.Players->PlayerHeroes().begin();
  (void)role;
  if (data == nullptr) return heroes;
  for (const auto& hero : data->Heroes()) {
    if (hero != nullptr) heroes.push_back(Serializer::WireCopy(*hero));
  }
  return heroes;
}

// Runs no frames itself; follow it with RunUntil or RunUntilState to carry the battle on.
void BattleLoopRig::StartSampleMission(int64_t playerId) {
  mLobby->StartAsyncBattle(Mission(), 2500, 7500, 7500, playerId, "player", -21, "enemy", SampleHeroes(), {}, nullptr);
}

// Tests `done` before each frame and once more after the last, so a condition already true costs
// no frame and maxFrames 0 only tests it. The defaults allow 40000 * 0.05 = 2000 s of loop time,
// within 90 s of real time.
bool BattleLoopRig::RunUntil(const std::function<bool()>& done, int64_t maxFrames, double frame) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  for (int64_t i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return done();
    mMeta.App().Loop().Frame(frame);
    // The loopback doubles answer on threads of their own.
    if (i % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return done();
}

}  // namespace Testing::App
