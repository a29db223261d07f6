#include "app/AppRun.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>

#include "app/AppBattleReport.h"
#include "app/AppDataFolder.h"
#include "app/AppFrontEnd.h"
#include "app/AppLines.h"
#include "app/AppServices.h"
#include "app/HeadlessBattleView.h"
#include "app/ScriptedPlayer.h"
#include "app/ServersConnection.h"
#include "app/SyncBattles.h"
#include "battle/common/model/BattleModelIds.h"
#include "client/app/loop/ArvLobbyState.h"
#include "client/app/loop/CoreLoopHost.h"
#include "client/app/loop/CoreLoopStateMachine.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/models/CoopModels.h"
#include "net/models/NetModels.h"
#include "net/transport/layers/MessageProtocol.h"
#include "servers/OfflineServers.h"

namespace ClientApp {

namespace {

namespace fs = std::filesystem;
using Client::CoreLoop::CoreLoopState;

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_BAD_CONTENT = 3;

// One run of the whole client: each step a function, in the order the
// client goes through them.
class AppRun {
 public:
  explicit AppRun(const AppOptions& options)
      : mOptions(options), mLines(options.Output), mStarted(std::chrono::steady_clock::now()) {}

  int Play() {
    if (!FindPackagedContent()) return EXIT_BAD_CONTENT;
    if (!OpenDataFolder()) return EXIT_FAILED;
    if (!StartOfflineServers()) return EXIT_FAILED;
    InstallPlatformServicesAndWindows();
    if (!StartCoreLoop()) return TearDown(EXIT_FAILED);
    return TearDown(PlayUntilQuit());
  }

 private:
  // The build's packaged folder and the bundles server's folder.
  bool FindPackagedContent() {
    std::error_code error;
    if (!fs::is_directory(Packaged() / "ResourcesBuild", error) || !fs::is_directory(BundlesFolder(), error)) {
      std::fprintf(stderr, "client: no packaged content under '%s' (build the content_package target)\n",
                   mOptions.BuildFolder.string().c_str());
      return false;
    }
    return true;
  }

  bool OpenDataFolder() {
    std::string error;
    mData = AppDataFolder::Open(mOptions.DataDir, mOptions.Reset, error);
    if (mData == nullptr) {
      std::fprintf(stderr, "client: %s\n", error.c_str());
      return false;
    }
    if (!mData->MovedAside().empty()) {
      std::fprintf(stderr, "client: the data folder's old state is kept in '%s'; this run starts afresh\n",
                   mData->MovedAside().string().c_str());
    }
    return true;
  }

  // The client's offline servers on loopback, keeping their state in the
  // data folder; each one that moved off its port says so.
  bool StartOfflineServers() {
    std::string error;
    if (mOptions.ServersFolder) {
      std::optional<ServersConnection> connection = ServersConnection::Read(*mOptions.ServersFolder, error);
      if (!connection) {
        std::fprintf(stderr, "client: %s\n", error.c_str());
        return false;
      }
      mConnection = std::move(*connection);
      return true;
    }
    Servers::OfflineServersOptions servers;
    servers.BundlesFolder = BundlesFolder();
    servers.ContentFolder = mOptions.BuildFolder / "content";
    servers.StateFolder = mData->ServersState();
    servers.Offline = mOptions.Offline;
    servers.Ports = mOptions.Ports;
    servers.Say = [](const std::string& text) { std::fprintf(stderr, "client: %s\n", text.c_str()); };
    if (!mServers.Start(servers, error)) {
      std::fprintf(stderr, "client: the offline servers do not start: %s\n", error.c_str());
      return false;
    }
    mConnection = ServersConnection::Of(mServers);
    if (mOptions.AtServers) mOptions.AtServers(mServers);
    return true;
  }

  void InstallPlatformServicesAndWindows() {
    mServices = std::make_unique<AppServices>(
        mOptions, AppServices::Paths{mData->Root(), mData->BuiltIn(), Packaged(), mData->Temporary()}, mConnection);
    mServices->InstallPlatform();
    mServices->InstallServices();
    mServices->InstallWindows([this](const Client::CoreLoop::AlertRequest& alert) {
      if (mInput != nullptr) mInput->OnAlert(alert);
    });
  }

  // The engine's first scene makes the core loop; its machine gets the
  // battles, the state lines and the front end.
  bool StartCoreLoop() {
    Client::CoreLoop::CoreLoopHost* host = Client::CoreLoop::CoreLoopHost::CreateCoreLoop("Assets/Scenes/Boot.unity");
    if (host == nullptr) {
      std::fprintf(stderr, "client: the core loop was not made\n");
      return false;
    }
    mMachine = &host->Machine();
    // A screen shows its battles through the client's battle view.
    Client::Battle::IBattleViewFactory* views = mOptions.Screen != nullptr ? mOptions.Screen->BattleViews(mStars) : nullptr;
    if (views != nullptr) {
      mServices->InstallBattles(*mMachine, *views, mOptions.Screen->BattleTemplates());
    } else {
      mServices->InstallBattles(*mMachine, mViews);
    }
    mStateLines = std::make_unique<AppStateLines>(*mMachine, mLines);
    if (mOptions.Queue != AppOptions::QueueFor::Nothing) {
      SyncQueueOptions queue;
      queue.Coop = mOptions.Queue == AppOptions::QueueFor::Coop;
      // A window's person plays the found battle; headless, a bot does.
      queue.Bot = mOptions.Screen == nullptr;
      queue.ContentFolder = mOptions.BuildFolder / "content";
      queue.SyncCheck = mOptions.SyncCheck;
      mSync = std::make_unique<SyncBattles>(std::move(queue), mLines);
    }
    if (mOptions.Screen != nullptr) {
      mOptions.Screen->Start(AppScreenRun{mMachine, &mServices->Windows(), &mLines, &mServices->Loop(), &mServices->PlayerInput()});
      mFrames = &mOptions.Screen->Frames();
      mInput = &mOptions.Screen->Player();
      return true;
    }
    mHeadless = std::make_unique<HeadlessFrames>(mServices->Loop(), mOptions.FramesAtOnce);
    mFrames = mHeadless.get();
    ScriptedPlayer::Run run;
    run.Machine = mMachine;
    run.Windows = &mServices->Windows();
    run.Views = &mViews;
    run.Battles = &mBattles;
    run.Frames = mFrames;
    run.Lines = &mLines;
    run.Offline = mOptions.Offline;
    run.RetryPause = mOptions.RetryPause;
    run.AtLobby = mOptions.AtLobby;
    run.Sync = mSync.get();
    mPlayer = std::make_unique<ScriptedPlayer>(std::move(run));
    mInput = mPlayer.get();
    return true;
  }

  // Frames until the player quits from the lobby, a step fails or the
  // run's time runs out.
  int PlayUntilQuit() {
    const auto deadline = mStarted + std::chrono::duration<double>(mOptions.TimeLimitSeconds);
    // A test that quits at a state of its choice plays on past an alert.
    while (!mInput->Failed() || mOptions.QuitAt) {
      if (std::chrono::steady_clock::now() > deadline) {
        std::fprintf(stderr, "client: the lobby was not reached within %g s (state %s)\n", mOptions.TimeLimitSeconds,
                     std::string(Client::CoreLoop::ToString(mMachine->CurrentStateType())).c_str());
        return EXIT_FAILED;
      }
      mFrames->Frame(mMachine->CurrentStateType());
      mServices->AfterFrame(*mMachine);
      mBattles.AfterFrame(*mMachine);
      // A test's quit comes before the player acts on the frame.
      if (!mQuitAsked && mOptions.QuitAt && mOptions.QuitAt(mMachine->CurrentStateType())) {
        mQuitAsked = true;
        mServices->Loop().Quit();
        return mMachine->CurrentStateType() == CoreLoopState::ApplicationQuit ? EXIT_DONE : EXIT_FAILED;
      }
      mInput->AfterFrame();
      // After the player's lobby lines: the queue's come under them.
      if (mSync != nullptr) QueueFromTheLobby();
      if (mInput->Quitting() || mServices->Loop().IsQuitting()) {
        return mMachine->CurrentStateType() == CoreLoopState::ApplicationQuit && !mInput->Failed() ? EXIT_DONE
                                                                                                    : EXIT_FAILED;
      }
    }
    return EXIT_FAILED;
  }

  // Once the lobby is up the client asks for its battle; the bot's side
  // is watched to its end.
  void QueueFromTheLobby() {
    if (!mSync->Queued() && !mSync->Failed() && mMachine->CurrentStateType() == CoreLoopState::ArvLobby) {
      auto* lobby = dynamic_cast<Client::CoreLoop::ArvLobbyState*>(mMachine->GetState(CoreLoopState::ArvLobby));
      if (lobby != nullptr && lobby->IsInitialised()) mSync->Enqueue(*mMachine);
    }
    mSync->AfterFrame();
  }

  // The reverse of the set-up; the servers last, after the client let go.
  int TearDown(int exitCode) {
    if (mPlayer != nullptr) mPlayer->Stop();
    if (mSync != nullptr) mSync->Stop();
    if (mOptions.Screen != nullptr) mOptions.Screen->Stop();
    mInput = nullptr;
    if (mStateLines != nullptr) mStateLines->Stop();
    if (mConnection.Local != nullptr) std::fprintf(stderr, "client: %d archive downloads\n", ArchiveDownloads());
    // A battle still on goes while its view's windows are there.
    if (mMachine != nullptr) mMachine->ReleaseBattles();
    mServices->RemoveWindows();
    mStateLines.reset();
    Client::CoreLoop::CoreLoopHost::Destroy();
    mMachine = nullptr;
    if (mOptions.Screen != nullptr) mOptions.Screen->AfterLoop();
    mServices->RemoveBattles();
    // The run's data root (inventory, databases) goes with the run.
    Client::CoreLoop::CoreLoopHost::DestroyCoreData();
    mServices->RemoveServicesAndPlatform();
    mServices.reset();
    mServers.Stop();
    if (exitCode == EXIT_DONE) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - mStarted).count();
      char text[64];
      std::snprintf(text, sizeof text, "done: %.2f s", seconds);
      mLines.Line(text);
    }
    return exitCode;
  }

  // Archives the client took from the bundles host.
  int32_t ArchiveDownloads() { return mServers.BundlesHost().Served(".zip"); }

  fs::path Packaged() const { return mOptions.BuildFolder / "packaged"; }
  fs::path BundlesFolder() const { return mOptions.BuildFolder / "bundles-server"; }

  const AppOptions& mOptions;
  AppLines mLines;
  const std::chrono::steady_clock::time_point mStarted;
  std::unique_ptr<AppDataFolder> mData;
  Servers::OfflineServers mServers;
  // The servers the client talks to: mServers, or another process's.
  ServersConnection mConnection;
  // The battles' views: a decided battle waits for the player to go on.
  Shared::Battle::Trusted::PveQuestStars mStars;
  HeadlessBattleViews mViews{mStars, false};
  AppBattleReport mBattles{mStars};
  std::unique_ptr<AppServices> mServices;
  Client::CoreLoop::CoreLoopStateMachine* mMachine = nullptr;
  std::unique_ptr<AppStateLines> mStateLines;
  std::unique_ptr<HeadlessFrames> mHeadless;
  std::unique_ptr<SyncBattles> mSync;
  std::unique_ptr<ScriptedPlayer> mPlayer;
  // The run's front end: the headless one above or the options' screen.
  IAppFrameDriver* mFrames = nullptr;
  IAppInputSource* mInput = nullptr;
  // The options' QuitAt asked for the quit.
  bool mQuitAsked = false;
};

}  // namespace

bool RegisterModels() {
  // Data-file records of the layers above the battle descriptions join the
  // process-wide list before anything reads a data file.
  const bool registered = Shared::CommonData::Yal::RegisterMetaRecords();
  // The protocol models: the network stack's rows of the battle model
  // table, the table into the model factory, then the older protocol's
  // Message; and their printed names.
  Shared::Protocol::RegisterNetModelNames();
  Shared::Protocol::RegisterNetBattleModels();
  Shared::Battle::Common::RegistrateProtoModelsHelper::RegistrateProtoModels();
  Shared::Battle::Common::RegistrateProtoModelsHelperExt::RegistrateProtoModels();
  Transport::Protocols::MessageProtocol::BinaryModels::Registrate();
  // The co-op battle models of the meta layer come last, under their fixed ids.
  Shared::Meta::Common::RegistrateProtoModelsHelperExt::RegistrateProtoModels();
  return registered;
}

int RunApp(const AppOptions& options) {
  AppRun run(options);
  return run.Play();
}

}  // namespace ClientApp
