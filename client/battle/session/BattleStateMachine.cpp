/*
 * Takes one battle from connecting to the report of how it ended. The states run
 * WaitingPrepareForBattle, LoadBattle, Battle, BattleFinished, Disconnect and Exit, and a failure
 * or a leaving player jumps ahead to Disconnect. Each Update ticks the nest, then the current
 * state, then the view; nest events drive most of the switches. The machine is also the listener
 * the nest reports to and forwards battle and PvE events to the view once that exists. The states
 * share the machine's pointers to data the nest prepared, so the nest is retired on Disconnect and
 * freed only at the end of Exit.
 */
#include "client/battle/session/BattleStateMachine.h"

#include "client/battle/session/BattleAssets.h"
#include "client/battle/session/WarmUp.h"

#include <exception>
#include <utility>

#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "battle/trusted/world/LogicInfoCollector.h"
#include "core/threading/ThreadSingleton.h"
#include "log/Log.h"
#include "net/protocol/RelayModels.h"
#include "serializer/telemetry/TelemetryBattle.h"
#include "serializer/telemetry/TelemetryKey.h"

namespace Client::Battle {

using Shared::Log;

// Gives static names for log lines; a value outside the enum gives "?".
std::string_view ToString(BattleStateType type) {
  switch (type) {
    case BattleStateType::Init: return "Init";
    case BattleStateType::WaitingPrepareForBattle: return "WaitingPrepareForBattle";
    case BattleStateType::LoadBattle: return "LoadBattle";
    case BattleStateType::Battle: return "Battle";
    case BattleStateType::BattleFinished: return "BattleFinished";
    case BattleStateType::Disconnect: return "Disconnect";
    case BattleStateType::Exit: return "Exit";
  }
  return "?";
}

std::string_view ToString(ExitReason reason) {
  switch (reason) {
    case ExitReason::Manual: return "Manual";
    case ExitReason::BattleFinished: return "BattleFinished";
    case ExitReason::ServerFatalError: return "ServerFatalError";
    case ExitReason::ConnectTimeout: return "ConnectTimeout";
    case ExitReason::ApplicationQuit: return "ApplicationQuit";
    case ExitReason::UserInactive: return "UserInactive";
    case ExitReason::Unknown: return "Unknown";
    case ExitReason::BattleFailed: return "BattleFailed";
  }
  return "?";
}

namespace {
// OnDisconnected compares this with a stop reason's source: a connection closed by it after the
// finish is the expected end and is not logged as an error.
constexpr const char* BATTLE_FINISHED_SOURCE = "CloseReason.BATTLE_FINISHED";
// Seconds between two periodic statistics lines in a developers' build.
constexpr float STATISTICS_INTERVAL_S = 10.0f;
}  // namespace

// --- States --------------------------------------------------------------------------

class BattleStateMachine::StateWaitingPrepareForBattle final : public BattleStateMachine::BaseState {
 public:
  using BaseState::BaseState;

  // Builds the nest, subscribes to it and only then starts it, so that an event raised from within
  // Start already finds its handler. The machine is passed three times because it fills three
  // roles: battle listener, PvE listener and source of the logic info presenter.
  void Enter() override {
    BattleStateMachine& m = *_context;
    m.battleNest = m.battleContext.CreateBattleNest(m, m, m);
    // With no nest, the Disconnect state has nothing to destroy and passes through to Exit with
    // this reason.
    if (m.battleNest == nullptr) {
      Log::e("BattleNest connect error {0}", "the battle context made no nest");
      m.Disconnect(ExitReason::ServerFatalError);
      return;
    }
    Shared::Battle::IBattleNest& nest = *m.battleNest;
    // These subscriptions are kept in the machine, not in this state, since disconnects, results,
    // failures and hangs have to be heard in the later states too. Only the prepared event belongs
    // to this state, which drops it in Exit.
    m.mDisconnectedSubscription = nest.SubscribeDisconnected(
        [&m](const std::string& text, const Transport::StopReasonPtr& reason) { m.OnDisconnected(text, reason); });
    m.mFinishedSubscription =
        nest.SubscribeBattleFinished([&m](const Shared::Meta::BattleResult& result) { m.OnBattleFinished(&result); });
    m.mFailedSubscription = nest.SubscribeBattleFailed(
        [&m](const BattleRelayServer::Protocol::BattleFailedMessage& message) { m.OnBattleFailed(message); });
    mPreparedSubscription = nest.SubscribePreparedForBattle(
        [this](const Common::BattleTopology& teams, Common::PlayerRole role, const Common::MissionInfo& mission,
               const Common::IMapData& map, const Common::Descriptions& units,
               const Common::PlayerDataSet& players, const Shared::CommonData::Yal::ItemsDescriptions& items) {
          OnPrepared(teams, role, mission, map, units, players, items);
        });
    m.mHungSubscription = nest.SubscribeLogicHung(
        [&m](const Shared::Battle::Trusted::LogicStuckException& exception) { m.OnLogicHung(exception); });
    std::string error;
    // A nest that failed to start is left in place here; the Disconnect state destroys it the
    // usual way.
    if (!nest.Start(error)) {
      Log::e("BattleNest connect error {0}", error);
      m.Disconnect(ExitReason::ServerFatalError);
    }
  }

  void Exit() override {
    // Both checks are needed: the state is also left when no nest was made, and an id of 0 means
    // the prepared event was never subscribed.
    if (_context->battleNest != nullptr && mPreparedSubscription != 0) {
      _context->battleNest->UnsubscribePreparedForBattle(mPreparedSubscription);
    }
    mPreparedSubscription = 0;
  }

 private:
  void OnPrepared(const Common::BattleTopology& teams, Common::PlayerRole role, const Common::MissionInfo& mission,
                  const Common::IMapData& map, const Common::Descriptions& units,
                  const Common::PlayerDataSet& players, const Shared::CommonData::Yal::ItemsDescriptions& items) {
    BattleStateMachine& m = *_context;
    // Only addresses are kept, so all of this has to live as long as the machine reads it. They
    // are set before the switch because entering LoadBattle reads the mission for its scene path,
    // and the later stages read the rest.
    m.topology = &teams;
    m.clientRole = role;
    m.missionInfo = &mission;
    m.mapData = &map;
    m.mAllDescriptions = &units;
    m.playerHeroSet = &players;
    m.mItemsDescriptions = &items;
    m.SwitchState(BattleStateType::LoadBattle);
  }

  // 0 while not subscribed.
  Shared::Battle::PreparedForBattleEvent::Subscription mPreparedSubscription = 0;
};

// Loads the scene, warms up logic and pools, creates the view and caches templates, spread over
// frames so that progress can be shown. Execute drives the stages up to LoadResources; from there
// the caching routine takes over and ends in ReadyToStart, which tells the nest that this client
// is ready.
class BattleStateMachine::StateLoadBattle final : public BattleStateMachine::BaseState, public ILoadBattleInfo {
 public:
  // The stages run in this order. Progress and DisconnectAfterFinish both choose by stage, so a
  // new one has to be handled there as well.
  enum class Stage : int32_t {
    Init = 0,
    LoadBattleScene = 1,
    WaitForSceneActivations = 2,
    LoadResources = 3,
    WaitingForStart = 4,
  };

  using BaseState::BaseState;

  void Enter() override {
    BattleStateMachine& m = *_context;
    // A request to disconnect belongs to one stay in this state and must not carry over into the
    // next.
    disconnectAfterReady = false;
    stage = Stage::Init;
    // Set once loading has completed. Entering the state again then skips the scene and the
    // templates and only reports readiness.
    if (canReconnect) {
      ReadyToStart();
      return;
    }
    Log::d("BATTLE MODE {0} MISSION TYPE {1}", int32_t(m.BattleMode()),
           m.missionInfo != nullptr ? int32_t(m.missionInfo->Type) : -1);
    // Without a level loader or a mission the operation stays null, which Execute takes as a
    // finished scene and Progress as 0.
    if (m.mServices.Levels != nullptr && m.missionInfo != nullptr) {
      battleSceneLoadOperation = m.mServices.Levels->LoadLevelAsync(m.missionInfo->PathToVisualScene);
    }
    stage = Stage::LoadBattleScene;
  }

  void Execute(float) override {
    BattleStateMachine& m = *_context;
    switch (stage) {
      case Stage::LoadBattleScene:
        // The scene is polled once per Execute. Warm-up waits for it and runs in a single step;
        // the view follows in the next Execute at the earliest.
        if (battleSceneLoadOperation == nullptr || battleSceneLoadOperation->IsDone()) {
          if (m.battleNest != nullptr) m.battleNest->WarmUpLogic();
          // The table is the same for every battle; this battle's own
          // content may field more of a kind at once.
          Mixed::WarmUp::WarmUpBattlePools(
              {m.mAllDescriptions, m.mapData, m.mItemsDescriptions, m.playerHeroSet, m.topology});
          stage = Stage::WaitForSceneActivations;
        }
        break;
      case Stage::WaitForSceneActivations:
        // The counters and the list start from zero here, before the stage changes, so Progress
        // never mixes old figures into LoadResources.
        currentProcessedPool = 0;
        assetCount = 0;
        cachedAssets.clear();
        mCachingStarted = false;
        // The view may stay null when a service or prepared data is absent; loading goes on
        // without it.
        m.CreateView();
        // Has to be set before StartCaching. With no routine host, caching runs to its end inside
        // that call and leaves the stage at WaitingForStart, which a later assignment here would
        // overwrite.
        stage = Stage::LoadResources;
        StartCaching();
        break;
      default:
        break;
    }
  }

  void Exit() override {
    BattleStateMachine& m = *_context;
    // The start handler belongs to this state alone, so it goes when the state is left; an id of 0
    // means readiness was never reported to a nest.
    if (m.battleNest != nullptr && mStartedSubscription != 0) m.battleNest->UnsubscribeBattleStarted(mStartedSubscription);
    mStartedSubscription = 0;
    // The routine calls back into this state, so one still running is stopped on leaving. A
    // negative id means none is running.
    if (mRoutine >= 0 && m.mServices.Routines != nullptr) m.mServices.Routines->StopRoutine(mRoutine);
    mRoutine = -1;
    battleSceneLoadOperation.reset();
    cachedAssets.clear();
    Log::i("Exit BattleStateMachine StateLoadBattle");
  }

  const std::vector<std::string>& CachedAssets() const { return cachedAssets; }

  // The scene fills the first half and the templates the second. A scene at 0.6 gives 0.3; with 3
  // of 12 assets counted the result is 0.5 + 0.5 * 3 / 12 = 0.625.
  float Progress() const override {
    switch (stage) {
      case Stage::Init: return 0.0f;
      case Stage::LoadBattleScene:
      case Stage::WaitForSceneActivations:
        return battleSceneLoadOperation != nullptr ? battleSceneLoadOperation->Progress() * 0.5f : 0.0f;
      case Stage::LoadResources:
        // Covers the time before the list is built and a list with nothing in it, where the
        // division below would be by zero.
        if (assetCount <= 0) return 0.5f;
        return 0.5f + 0.5f * float(currentProcessedPool) / float(assetCount);
      case Stage::WaitingForStart: return 1.0f;
    }
    return 0.0f;
  }

  // When the stage is past loading, at once; else after readiness.
  void DisconnectAfterFinish() {
    // Here readiness has already been handled, so nothing later would look at the flag and the
    // switch has to be made directly.
    if (stage == Stage::WaitingForStart) {
      _context->SwitchState(BattleStateType::Disconnect);
    } else {
      // ReadyToStart reads the flag at the end of loading and goes to Disconnect without telling
      // the nest that the client is ready.
      disconnectAfterReady = true;
    }
  }

  Stage CurrentStage() const { return stage; }

 private:
  void StartCaching() {
    BattleStateMachine& m = *_context;
    auto step = [this]() { return ArvProcessPool(); };
    if (m.mServices.Routines == nullptr) {
      // No routine host: cached in one go.
      while (step()) {
      }
      return;
    }
    // The host steps the routine once per frame; the id is kept so that Exit can stop it early.
    mRoutine = m.mServices.Routines->StartRoutine(step);
  }

  // One step a frame; false once readiness was called.
  bool ArvProcessPool() {
    BattleStateMachine& m = *_context;
    ITemplateCache* templates = m.mServices.Templates;
    // The first step builds the list and queues all of it, then carries on into the normal
    // processing below within the same frame.
    if (!mCachingStarted) {
      mCachingStarted = true;
      Log::d("StateLoadBattle ArvProcessPool GetAssetsToCache");
      cachedAssets.clear();
      // Without a template cache or the prepared data the list stays empty. With no cache at all,
      // the check below then ends the routine in this first step.
      if (templates != nullptr && m.mAllDescriptions != nullptr && m.mapData != nullptr) {
        BattleAssets::Context context{m.playerHeroSet, m.topology};
        cachedAssets = BattleAssets::GetAssetsToCache(*m.mAllDescriptions, *m.mapData, m.mItemsDescriptions, &context,
                                                      Common::ResourceFactory::Instance());
        for (const std::string& path : cachedAssets) templates->Queue(path);
      }
      assetCount = int32_t(cachedAssets.size());
    }
    // Tested before any loading is asked for, so when everything is pooled already the battle
    // becomes ready at once. Unused memory is let go only after the last load has ended.
    if (templates == nullptr || !templates->IsProcessing()) {
      if (templates != nullptr) templates->ReleaseMemory();
      // Cleared before ReadyToStart because that may leave this state: Exit would otherwise ask
      // the host to stop the routine that is running right now. Returning false ends it instead.
      mRoutine = -1;
      ReadyToStart();
      return false;
    }
    // The cache names only the last load it started in this step, so three loads started together
    // add 1 to the count. Progress may therefore stand below 1 until the stage changes to
    // WaitingForStart.
    const std::optional<std::string> started = templates->ProcessAsyncCache();
    if (started && !started->empty()) {
      // Only paths from this battle's list count, as the cache may hold others queued elsewhere;
      // that keeps the count within assetCount as long as each path is started once.
      for (const std::string& path : cachedAssets) {
        if (path == *started) {
          ++currentProcessedPool;
          break;
        }
      }
    }
    return true;
  }

  void ReadyToStart() {
    BattleStateMachine& m = *_context;
    // Stage and canReconnect are set before anything else, since each way on from here,
    // disconnecting included, treats loading as done.
    stage = Stage::WaitingForStart;
    canReconnect = true;
    if (disconnectAfterReady) {
      disconnectAfterReady = false;
      m.SwitchState(BattleStateType::Disconnect);
      return;
    }
    if (m.battleNest == nullptr) return;
    // Subscribed before ReadyForBattle, so a start raised from inside that call still switches to
    // the Battle state.
    mStartedSubscription = m.battleNest->SubscribeBattleStarted(
        [&m](Shared::Battle::IClientBattle*) { m.SwitchState(BattleStateType::Battle); });
    m.battleNest->ReadyForBattle();
  }

  Stage stage = Stage::Init;
  // Null when no scene load was started, and again after Exit.
  std::unique_ptr<ILoadOperation> battleSceneLoadOperation;
  // Turns true at the first readiness and is never reset, so loading is done once per machine.
  bool canReconnect = false;
  bool disconnectAfterReady = false;
  // The size of cachedAssets once the first caching step has run; 0 until then.
  int32_t assetCount = 0;
  int32_t currentProcessedPool = 0;
  std::vector<std::string> cachedAssets;
  bool mCachingStarted = false;
  // The host's id of the running caching routine, or -1.
  int32_t mRoutine = -1;
  Shared::Battle::BattleStartedEvent::Subscription mStartedSubscription = 0;
};

// The battle proper. All its work is in Enter; after that the nest's ticks, the forwarded events
// and the view's Update carry the battle until a finish or a disconnect arrives.
class BattleStateMachine::StateBattle final : public BattleStateMachine::BaseState {
 public:
  using BaseState::BaseState;

  void Enter() override {
    BattleStateMachine& m = *_context;
    Log::i("Enter BattleStateMachine StateBattle start");
    // A developers' build writes periodic statistics and connects the logic to the view's
    // dashboard. The dashboard is cleared before the nest gets it, so figures from before the
    // battle do not count.
    if (m.mServices.Flags.developersBuild) {
      if (m.mServices.Scheduler != nullptr) {
        m.mStatisticsSchedule =
            m.mServices.Scheduler->ScheduleRepeating(STATISTICS_INTERVAL_S, [&m] { m.SendStatistics(1); });
      }
      Common::IDashboard* dashboard = m.viewer != nullptr ? m.viewer->Dashboard() : nullptr;
      if (dashboard != nullptr) dashboard->Clear();
      // Called with null as well, when there is no view or the view has no dashboard.
      if (m.battleNest != nullptr) m.battleNest->SetDashboard(dashboard);
    }
    Log::i("Enter BattleStateMachine StateBattle phase 1");
    if (m.viewer != nullptr) m.viewer->OnBattleEnter();
    Log::i("Enter BattleStateMachine StateBattle phase 2");
    // A handler may replace or clear itself while it runs.
    if (auto onStart = m.OnStartBattle) onStart();
    Log::i("Enter BattleStateMachine StateBattle phase 3");
    if (m.BattleMode() == Common::BattleMode::SyncPVP && m.viewer != nullptr) {
      // JoystickMove, JoystickAbility2, JoystickAbility3, JoystickJump, JoystickAttack.
      for (const int32_t element : {1, 3, 4, 5, 6}) m.viewer->ChangeHudElementVisibility(element, true);
    }
    Log::i("Enter BattleStateMachine StateBattle end");
  }
};

// Shows the outcome and waits. The state is left when the player continues from the after-battle
// window, which calls the handler set in Enter.
class BattleStateMachine::StateBattleFinished final : public BattleStateMachine::BaseState {
 public:
  using BaseState::BaseState;

  void Enter() override {
    BattleStateMachine& m = *_context;
    // Kind 2 needs the stored battle result; OnBattleFinished fills that before it switches here.
    if (m.mServices.Flags.developersBuild) m.SendStatistics(2);
    // The player's own entry decides first. The winner's team is consulted only when there is no
    // such entry or when the entry itself says Unknown.
    Common::PlayerResultType type = Common::PlayerResultType::Unknown;
    const int64_t own = m.ClientId().mId;
    if (m.battleResult != nullptr && m.battleResult->PlayerResults()) {
      for (const auto& result : *m.battleResult->PlayerResults()) {
        if (result != nullptr && result->PlayerId() == own) {
          type = result->ResultType();
          break;
        }
      }
    }
    // A knock-out names only the winner's team: with a winner named, a
    // player of no decided team lost.
    if (type == Common::PlayerResultType::Unknown && m.battleResult != nullptr && m.topology != nullptr) {
      // Keeps the low byte and reads it as signed: 2 stays 2, while 255 becomes -1. Zero and
      // negative values name no winner, and the type then stays Unknown.
      const int32_t winner = int32_t(int8_t(uint8_t(int32_t(m.battleResult->WinnerTeamId()) & 0xff)));
      const int32_t team = int32_t(Common::TeamExt::GetTeamId(*m.topology, m.clientRole));
      // With winner 2, a player of team 2 gets Win and a player of team 1 gets DefeatHeroDeath.
      if (winner > 0) type = winner == team ? Common::PlayerResultType::Win : Common::PlayerResultType::DefeatHeroDeath;
    }
    if (m.viewer != nullptr) {
      // The after-battle window keeps a copy: it may close after the session went.
      m.viewer->OnContinueAfterBattleResults = [&m, life = std::weak_ptr<const bool>(m.mLife)] {
        if (!life.expired()) m.Disconnect(ExitReason::BattleFinished);
      };
      // Called last, so the continue handler is already in place when the window opens.
      m.viewer->FinishBattle(type);
    }
  }

  void Exit() override {
    // Once the state is left, continuing must not request a disconnect through the view any more.
    if (_context->viewer != nullptr) _context->viewer->OnContinueAfterBattleResults = nullptr;
  }
};

// Closes the connection and detaches the view, then lets the next Execute go on to Exit. The view
// object itself survives until Exit, which still reads the finish data from it.
class BattleStateMachine::StateDisconnect final : public BattleStateMachine::BaseState {
 public:
  using BaseState::BaseState;

  void Enter() override {
    BattleStateMachine& m = *_context;
    // The schedule was made in the Battle state and its action uses the machine, so it must end
    // here. The id is -1 when the battle never began or had no scheduler.
    if (m.mServices.Flags.developersBuild && m.mStatisticsSchedule >= 0 && m.mServices.Scheduler != nullptr) {
      m.mServices.Scheduler->Remove(m.mStatisticsSchedule);
    }
    m.mStatisticsSchedule = -1;
    if (m.battleNest != nullptr) {
      // Unsubscribed before Destroy, so that closing the nest ourselves does not come back as a
      // lost connection.
      m.battleNest->UnsubscribeDisconnected(m.mDisconnectedSubscription);
      m.battleNest->Destroy();
      // What the nest prepared (teams, players, mission) is read until the exit.
      m.mRetiredNest = std::move(m.battleNest);
    }
    // When the application quits the view is not told to disconnect and PlayTime keeps its earlier
    // value. Otherwise the time is read first, as the view reports -1 once it has no world.
    if (m.exitReason != ExitReason::ApplicationQuit && m.viewer != nullptr) {
      m.PlayTime = m.viewer->BattleGameTimeSeconds();
      m.viewer->DisconnectFromBattle();
    }
  }

  // Leaving takes one more Execute, so the machine has to be updated after a disconnect in order
  // to reach Exit.
  void Execute(float) override { _context->SwitchState(BattleStateType::Exit); }
};

// The last state: collects the finish data, takes down the view, reports to the owner and lets go
// of the nest. Nothing here switches onward.
class BattleStateMachine::StateExit final : public BattleStateMachine::BaseState {
 public:
  using BaseState::BaseState;

  void Enter() override {
    BattleStateMachine& m = *_context;
    std::unique_ptr<PlayerFinishBattleInfo> info;
    // The finish data is read from the view, so it is filled before DestroyView. Without a view
    // the exit handler gets a null info.
    if (m.viewer != nullptr) {
      info = std::make_unique<PlayerFinishBattleInfo>();
      m.FillFinishHeroesData(*info);
      m.DestroyView();
    }
    // Done after the view is gone and before the owner is told. With no active context on this
    // thread there is nothing to free.
    if (Shared::ThreadSingletonContext* active = Shared::ThreadSingletonContext::tActiveContext) {
      // The static data holds arrays of the thread's byte pool, which the
      // free may drop first: they go back while the pool is there.
      Shared::Battle::Trusted::StaticDataFactory::Instance().ClearDataCache();
      active->Free();
    }
    // The handler is copied first, so it may replace or clear itself. Mission and info are lent
    // for the call only: the info dies with this method, and the nest that supplied the mission is
    // released below.
    if (auto onExit = m.OnExit) onExit(m.exitReason, m.missionInfo, info.get());
    // From here on ClientId returns -1, as it does before the battle was prepared.
    m.topology = nullptr;
    m.playerHeroSet = nullptr;
    m.mapData = nullptr;
    // Freed after the exit handler has run, because the data lent to that handler came from the
    // nest.
    m.mRetiredNest.reset();
  }
};

// --- The machine ---------------------------------------------------------------------

BattleStateMachine::BattleStateMachine(IBattleSessionContext& context, BattleSessionServices services)
    : battleContext(context), mServices(std::move(services)) {
  // A mission's quests fit: the first updates in the battle grow nothing.
  _pveQuestsInfo.reserve(16);
  SetLogEnabled(true);
  AddState(BattleStateType::WaitingPrepareForBattle, std::make_unique<StateWaitingPrepareForBattle>(this));
  auto load = std::make_unique<StateLoadBattle>(this);
  // Taken before the move hands the state over. Disconnect and LoadBattleInfo need the concrete
  // type; the machine's state table owns the object.
  mLoadState = load.get();
  AddState(BattleStateType::LoadBattle, std::move(load));
  AddState(BattleStateType::Battle, std::make_unique<StateBattle>(this));
  AddState(BattleStateType::BattleFinished, std::make_unique<StateBattleFinished>(this));
  AddState(BattleStateType::Disconnect, std::make_unique<StateDisconnect>(this));
  AddState(BattleStateType::Exit, std::make_unique<StateExit>(this));
  // All states are registered by now, which matters because entering the first one may already
  // fail and ask for Disconnect.
  SwitchState(BattleStateType::WaitingPrepareForBattle);
}

BattleStateMachine::~BattleStateMachine() {
  // A machine dropped before its exit still lets go of the nest and the view.
  if (battleNest != nullptr) {
    // An exception leaving a destructor would end the program, so it is logged and the rest of the
    // clean-up goes on.
    try {
      battleNest->UnsubscribeDisconnected(mDisconnectedSubscription);
      battleNest->Destroy();
    } catch (const std::exception& e) {
      Log::wtf(e);
    }
    battleNest.reset();
  }
  // The global listener is cleared only while it is still ours; another machine may have put its
  // own there since.
  if (mPVEDebugListener != nullptr && Mixed::PVEDebugEventListener::Instance() == mPVEDebugListener.get()) {
    Mixed::PVEDebugEventListener::SetInstance(nullptr);
  }
  // Taken down after the nest, so whatever the nest raises while closing still finds a live view.
  if (viewer != nullptr) {
    try {
      DestroyView();
    } catch (const std::exception& e) {
      Log::wtf(e);
    }
  }
}

// The nest goes first, so events from this frame have been handled when the state runs. The
// pointers are checked separately because both can change on the way: a view created by Execute
// gets its first Update in the same frame.
void BattleStateMachine::Update(float deltaTime) {
  if (battleNest != nullptr) battleNest->Tick(Shared::DeltaTime::FromSeconds(deltaTime));
  Execute(deltaTime);
  if (viewer != nullptr) viewer->Update(deltaTime);
}

void BattleStateMachine::Disconnect(ExitReason reason) {
  // Stored before the state is looked at, so a later call replaces the reason even while
  // Disconnect is under way. Exit hands over whichever was set last before it.
  exitReason = reason;
  const BattleStateType current = CurrentStateType();
  Log::i("BattleStateMachine.Disconnect(currState:{1}) reason:{0}", ToString(reason), ToString(current));
  switch (current) {
    case BattleStateType::LoadBattle:
      // Loading is not cut short: the load state finishes its stages first and then goes to
      // Disconnect.
      mLoadState->DisconnectAfterFinish();
      break;
    case BattleStateType::Disconnect:
    case BattleStateType::Exit:
      // Already on the way out, so only the reason has changed.
      break;
    default:
      SwitchState(BattleStateType::Disconnect);
      break;
  }
}

void BattleStateMachine::Destroy() {
  // This only asks for the exit. The owner has to go on calling Update until Exit is reached, and
  // during loading that takes until everything is loaded.
  if (CurrentStateType() != BattleStateType::Exit) Disconnect(ExitReason::Manual);
}

const ILoadBattleInfo* BattleStateMachine::LoadBattleInfo() const {
  return CurrentStateType() == BattleStateType::LoadBattle ? mLoadState : nullptr;
}

Common::ClientId BattleStateMachine::ClientId() const {
  // -1 stands for no player while no battle data is held.
  return topology != nullptr ? topology->FindPlayer(clientRole) : Common::ClientId(-1);
}

// Runs one call on the view's listener. Without a view the event is dropped, and a std::exception
// from the view is logged here, so a failing visual does not break off the nest's tick that raised
// the event.
template <class F>
void BattleStateMachine::Forward(F&& call) {
  if (visualEventListener == nullptr) return;
  try {
    call(*visualEventListener);
  } catch (const std::exception& e) {
    Log::wtf(e);
  }
}

void BattleStateMachine::CreateView() {
  // All of these are needed to build a view. If one is missing the battle goes on without it,
  // which is why the rest of the machine checks the viewer for null.
  if (mServices.Views == nullptr || playerHeroSet == nullptr || missionInfo == nullptr || mapData == nullptr) return;
  viewer = mServices.Views->CreateView(clientRole, *playerHeroSet, BattleMode(), *missionInfo, *mapData);
  if (viewer == nullptr) return;
  mSurrenderSubscription = viewer->OnPlayerSurrender.Add([this] { Disconnect(ExitReason::Manual); });
  // The view itself reports a lost co-op battle, so a result is made up here with a single entry:
  // this player's id and DefeatHeroDeath. It then takes the same path as a result from the nest.
  // The local object may die afterwards, since OnBattleFinished copies what it needs.
  mCoopLoseSubscription = viewer->OnPlayerSyncCoopLose.Add([this] {
    Shared::Meta::BattleResult result;
    auto player = std::make_unique<Shared::Meta::BattlePlayerResult>();
    player->SetResultType(Common::PlayerResultType::DefeatHeroDeath);
    player->SetPlayerId(ClientId().mId);
    result.PlayerResults().emplace();
    result.PlayerResults()->push_back(std::move(player));
    OnBattleFinished(&result);
  });
  // Set last, so forwarding starts only when the view exists and its own events are connected.
  visualEventListener = viewer.get();
}

void BattleStateMachine::DestroyView() {
  // The viewer must not be null here; both callers check that first.
  viewer->OnPlayerSurrender.Remove(mSurrenderSubscription);
  viewer->OnPlayerSyncCoopLose.Remove(mCoopLoseSubscription);
  // Both pointers are emptied before Destroy runs, so anything the view sets off while closing
  // finds no view and is dropped instead of reaching a half-destroyed one.
  visualEventListener = nullptr;
  std::unique_ptr<IBattleView> view = std::move(viewer);
  view->Destroy();
}

// --- Nest events -----------------------------------------------------------------------

void BattleStateMachine::OnBattleFinished(const Shared::Meta::BattleResult* result) {
  const BattleStateType current = CurrentStateType();
  // Only the first result counts. If a co-op loss came from the view and the nest's result
  // follows, telemetry is not sent twice and the stored outcome stays.
  if (current == BattleStateType::BattleFinished) return;
  // Logged only: a result that arrives in another state is still processed.
  if (current != BattleStateType::Battle) {
    Log::e("BattleStateMachine onBattleFinish called from wrong state {0}", ToString(current));
  }
  // Used for the telemetry tag alone; without a result or teams the battle counts as not won.
  const bool won = result != nullptr && topology != nullptr &&
                   result->WinnerTeamId() == Common::TeamExt::GetTeamId(*topology, clientRole);
  // Telemetry goes out before the result is checked, so the records are sent even for a battle
  // that ended without one.
  if (battleNest != nullptr) {
    Shared::Battle::TelemetryRecords records = battleNest->CollectTelemetry();
    const Shared::Protocol::BattleDescription* description = battleNest->Description();
    for (auto& record : records) {
      if (record == nullptr) continue;
      if (auto* battle = dynamic_cast<Telemetry::Telemetries::TelemetryBattle*>(record.get())) {
        // Only won battles keep this tag. It is taken off before PrepareData, so the prepared
        // record already lacks it.
        if (!won) battle->UnsetTag("performance_monitoring");
        battle->PrepareData();
      }
      // The key keeps its default ids when the nest has no description.
      Telemetry::POHTelemetryKey key;
      if (description != nullptr) {
        key.BattleId = description->BattleId();
        key.PlayerId = description->GetClientId().mId;
      }
      if (mServices.CommonStatistic != nullptr) mServices.CommonStatistic->SendTelemetry(key, *record);
      if (mServices.PerformanceReport != nullptr) mServices.PerformanceReport->AddTelemetry(*record);
    }
  }
  if (result == nullptr) {
    Log::e("Empty battle result");
    Disconnect(ExitReason::ServerFatalError);
    return;
  }
  // The nest's result lives only for its event: the machine keeps a copy.
  battleResult = std::make_unique<Shared::Meta::BattleResult>();
  battleResult->SetBattleId(result->BattleId());
  battleResult->SetBattleMode(result->GetBattleMode());
  battleResult->SetFinishState(result->FinishState());
  battleResult->SetWinnerTeamId(result->WinnerTeamId());
  battleResult->SetStartTime(result->StartTime());
  battleResult->SetDuration(result->Duration());
  battleResult->SetBasketType(result->BasketType());
  // The list is optional, and the copy keeps the difference between a missing list and an empty
  // one. Null entries are left out.
  if (result->PlayerResults()) {
    battleResult->PlayerResults().emplace();
    for (const auto& player : *result->PlayerResults()) {
      if (player == nullptr) continue;
      auto copy = std::make_unique<Shared::Meta::BattlePlayerResult>();
      copy->SetTeamId(player->TeamId());
      copy->SetPlayerId(player->PlayerId());
      copy->SetResultType(player->ResultType());
      copy->SetHeroDescriptionId(player->HeroDescriptionId());
      copy->SetHeroSkinId(player->HeroSkinId());
      copy->SetGroupId(player->GroupId());
      copy->SetFinishState(player->FinishState());
      // Of the extra data only the name and the frags are taken over; FillFinishHeroesData reads
      // the frags from this copy after the nest has gone.
      if (const Common::BattlePlayerStats* stats = player->ExtraData()) {
        auto extra = std::make_unique<Common::BattlePlayerStats>();
        extra->Name = stats->Name;
        extra->FragsData = stats->FragsData;
        copy->SetExtraData(std::move(extra));
      }
      battleResult->PlayerResults()->push_back(std::move(copy));
    }
  }
  SwitchState(BattleStateType::BattleFinished);
}

void BattleStateMachine::OnBattleFailed(const BattleRelayServer::Protocol::BattleFailedMessage& message) {
  Log::i("CurrentStateType:{0} Reason:{1}", ToString(CurrentStateType()), message.Reason());
  // A developers' build shows the reason's name, other builds show its number.
  const std::string reason = mServices.Flags.developersBuild
                                 ? std::string(BattleRelayServer::Protocol::ToString(message.Reason()))
                                 : std::to_string(int32_t(message.Reason()));
  auto localize = [this](std::string_view key) {
    // With no localization service the key itself is shown.
    return mServices.Localization != nullptr ? mServices.Localization->Localize(key) : std::string(key);
  };
  std::string text = localize("errors/battle_failed_text");
  // Replaces the first placeholder only; 3 is the length of "{0}". A text without one is shown
  // unchanged.
  if (const size_t at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, reason);
  // The machine is held still while the message is open. The close handler thaws it before calling
  // Disconnect, so that the switch is asked of a running machine.
  SetIsFrozen(true);
  auto close = [this] {
    SetIsFrozen(false);
    Disconnect(ExitReason::BattleFailed);
  };
  if (mServices.Alert != nullptr) {
    mServices.Alert->Show(localize("errors/battle_failed_title"), text, localize("button/close"), close);
  } else {
    // With nobody to show the message, the battle is left at once as if it had been closed.
    close();
  }
}

void BattleStateMachine::OnDisconnected(const std::string& message, const Transport::StopReasonPtr& stopReason) {
  const std::string reason = stopReason != nullptr ? stopReason->ToString() : std::string("null");
  Log::d("OnDisconnected {0} | {1} in state {2}", message, reason, ToString(CurrentStateType()));
  const BattleStateType current = CurrentStateType();
  // After the finish a lost connection changes nothing: the player is looking at the result and
  // leaves through the window. Only an unexpected source is logged.
  if (current == BattleStateType::BattleFinished) {
    if (stopReason == nullptr || stopReason->Source() != BATTLE_FINISHED_SOURCE) {
      Log::e("Looks like bug in ClientNetwork. It reports UNSPECIFIED_ERROR when it shouldn't. CloseReason={0}, "
             "message={1}",
             reason, message);
    }
    return;
  }
  // Already leaving, so the reason recorded earlier must not be replaced by Unknown.
  if (current == BattleStateType::Disconnect) return;
  // The relay's refusals a player can act on: told, then back to the lobby.
  const std::string_view type = stopReason != nullptr ? std::string_view(stopReason->Type()) : std::string_view();
  // A mismatch shows the old-version title and text; an unknown key shows the battle-failed title
  // with its own text. As in OnBattleFailed, the machine stays frozen until the message is closed.
  if (type == "ProtocolMismatch" || type == "UnknownSessionKey") {
    auto localize = [this](std::string_view key) {
      return mServices.Localization != nullptr ? mServices.Localization->Localize(key) : std::string(key);
    };
    const bool mismatch = type == "ProtocolMismatch";
    SetIsFrozen(true);
    auto close = [this] {
      SetIsFrozen(false);
      Disconnect(ExitReason::ServerFatalError);
    };
    if (mServices.Alert != nullptr) {
      mServices.Alert->Show(localize(mismatch ? "errors/old_version_title" : "errors/battle_failed_title"),
                            localize(mismatch ? "errors/old_version_text" : "errors/battle_key_unknown_text"),
                            localize("button/close"), close);
    } else {
      close();
    }
    return;
  }
  // Any other loss of connection leaves without a message. During loading this still waits for
  // readiness, as Disconnect defers it.
  Disconnect(ExitReason::Unknown);
}

void BattleStateMachine::OnLogicHung(const Shared::Battle::Trusted::LogicStuckException& exception) {
  Log::e("{0}", std::string(exception.what()));
  // Only reports: the state does not change and the alert has no close action, so the player stays
  // in the battle.
  if (mServices.Alert != nullptr) mServices.Alert->Show("Logic freeze", exception.what(), "Ok", nullptr);
}

// --- Finish data -----------------------------------------------------------------------

void BattleStateMachine::UpdateQuestState(const Trusted::QuestInfo& info) {
  // One entry is kept per quest id, holding the latest state and stars. A quest reported first as
  // running and then as Done is therefore counted once.
  for (QuestStars& stored : _pveQuestsInfo) {
    if (stored.ID == info.ID) {
      stored.State = info.State;
      stored.Stars = info.Stars;
      return;
    }
  }
  _pveQuestsInfo.push_back(QuestStars{info.ID, info.State, info.Stars});
}

int32_t BattleStateMachine::GetAchievedStarsCount() const {
  int32_t stars = 0;
  for (const QuestStars& quest : _pveQuestsInfo) {
    // Stars count only for quests that are done: two done quests with 2 and 1 stars and an
    // unfinished one with 3 give 3.
    if (quest.State == Trusted::PVEQuestState::Done) stars += quest.Stars;
  }
  return stars;
}

void BattleStateMachine::FillFinishHeroesData(PlayerFinishBattleInfo& info) const {
  if (missionInfo != nullptr) info.MissionUid = missionInfo->Uid;
  if (mServices.Missions != nullptr) {
    if (const auto type = mServices.Missions->CurrentMissionType()) info.MissionType = *type;
  }
  // The viewer is used unchecked here and below, so this has to be called while the view exists;
  // Exit calls it just before DestroyView.
  info.CharacterSwapCount = viewer->HeroSwitchCount();
  // A battle left without results reports only the mission and the hero switches; everything below
  // keeps its defaults.
  if (battleResult == nullptr || !battleResult->PlayerResults() || battleResult->PlayerResults()->empty()) return;
  if (info.MissionType == MetaMissionType::SyncPVE && playerHeroSet != nullptr && topology != nullptr) {
    const Common::PlayerData* own = nullptr;
    const Common::PlayerData* ally = nullptr;
    // Own data is found by the exact role, the ally by the same team. Should there be several
    // allies, the last one visited is used.
    for (const auto& [role, data] : playerHeroSet->PlayerHeroes()) {
      if (role == clientRole) {
        own = data.get();
      } else if (role.TeamId() == clientRole.TeamId()) {
        ally = data.get();
      }
    }
    // Filled only when both sides have a first hero, since each pair holds the own value first and
    // the ally's second.
    if (own != nullptr && ally != nullptr && !own->Heroes().empty() && !ally->Heroes().empty() &&
        own->Heroes().front() != nullptr && ally->Heroes().front() != nullptr) {
      info.SyncHeroDescIds = {own->Heroes().front()->HeroItemId(), ally->Heroes().front()->HeroItemId()};
      info.SyncUnitSkinIds = {own->Heroes().front()->SkinId(), ally->Heroes().front()->SkinId()};
      info.SyncPlayerNames = {own->Name().value_or(""), ally->Name().value_or("")};
    }
  }
  const std::vector<const Shared::Meta::BattlePlayerResult*> results =
      battleResult->PlayerResultsByID(ClientId().mId);
  // A player may have several result entries, looked up by id. For each hero, the first entry that
  // has frag data is used and later ones for the same hero are passed over.
  for (const Shared::Meta::BattlePlayerResult* result : results) {
    const Common::BattlePlayerStats* stats = result->ExtraData();
    if (stats == nullptr || !stats->FragsData.HasData()) continue;
    if (info.HeroFrags.contains(result->HeroDescriptionId())) continue;
    FragsData frags;
    for (const auto& [desc, count] : *stats->FragsData.Data) frags.Frags[desc] = count;
    info.HeroFrags.emplace(result->HeroDescriptionId(), std::move(frags));
  }
  // The first of the player's entries decides the win; no entry at all counts as not won.
  info.IsWin = !results.empty() && results.front()->ResultType() == Common::PlayerResultType::Win;
  // Stars, the damage share and the heroes' end values are reported for a win only.
  if (!info.IsWin) return;
  info.Stars = GetAchievedStarsCount();
  info.OwnHeroOutputDamagePercent = viewer->OwnHeroOutputDamagePercent();
  // Null unless the battle's context is asynchronous, in which case the hero lists stay unset.
  if (const Common::PlayerDataSet* players = battleContext.AsyncPlayersData()) {
    const Common::PlayerData* data = players->GetPlayerRoleHeroes(clientRole);
    if (data != nullptr) {
      info.HeroDescIds.emplace();
      info.HeroHps.emplace();
      // The two lists run in parallel: entry i of each belongs to the same hero, so a null hero is
      // skipped in both.
      for (const auto& hero : data->Heroes()) {
        if (hero == nullptr) continue;
        info.HeroDescIds->push_back(hero->HeroItemId());
        info.HeroHps->push_back(PlayerFinishBattleInfo::HpData{hero->HealthCoeffAtBattleEnd(),
                                                               hero->TotalDamageAtBattleEnd(),
                                                               hero->TotalHealAtBattleEnd()});
      }
    }
  }
}

void BattleStateMachine::SendStatistics(int32_t kind) const {
  // Kind 1 is the periodic line and kind 2 the one at the end. Both are written for SyncPVP only,
  // and kind 2 also needs a stored result.
  if (BattleMode() != Common::BattleMode::SyncPVP || viewer == nullptr) return;
  if (kind == 2 && battleResult == nullptr) return;
  IDashboardForStatistics* dashboard = viewer->DashboardForStatistics();
  if (dashboard == nullptr) return;
  // The averages read 0 for a name never fed: the second name stands in then.
  const auto either = [dashboard](std::string_view first, std::string_view second) {
    const double value = dashboard->GetDoubleParam(first);
    return value != 0.0 ? value : dashboard->GetDoubleParam(second);
  };
  const double fps = either("MinMax.FPS", "FPS");
  const double ping = either("MinMax.PING", "Total.PING");
  // Divides by 1000 and rounds to the nearest whole: 1499 gives 1, 1500 gives 2.
  const int64_t laging = (int64_t(dashboard->GetIntParam("LagingTime")) + 500) / 1000;
  Log::w(kind == 1 ? "Send(1): ping = {0} fps = {1} lagingTime = {2}" : "Send(2): ping = {0} fps = {1} lagingTime = {2}",
         int64_t(ping), fps, laging);
}

// --- Forwards ---------------------------------------------------------------------------

void BattleStateMachine::ConnectToBattle(Untrusted::IUntrustedWorldCtl& world) {
  // Like the forwards below, this runs at once on the caller's thread and lends the view its
  // arguments by reference. An event that comes before the view is created is lost, not queued.
  Forward([&](IBattleEventListener& v) { v.ConnectToBattle(world); });
}
void BattleStateMachine::OnUpdateStatistics(Common::StatisticsSummary& statistics) {
  Forward([&](IBattleEventListener& v) { v.OnUpdateStatistics(statistics); });
}
void BattleStateMachine::UpdateControlledUnitSet(std::span<const EntityId> unitSet) {
  Log::d("UpdateControlledUnitSet");
  Forward([&](IBattleEventListener& v) { v.UpdateControlledUnitSet(unitSet); });
}
void BattleStateMachine::ChangeControlledUnit(EntityId controlledUnit) {
  // Forward would drop this silently; the log line shows that a change of the controlled unit went
  // missing.
  if (viewer == nullptr) {
    Log::w("ChangeControlledUnit without a view: {0}", controlledUnit.mId);
    return;
  }
  Forward([&](IBattleEventListener& v) { v.ChangeControlledUnit(controlledUnit); });
}
void BattleStateMachine::OnTimeScaleChanged(float timeScale) {
  Forward([&](IBattleEventListener& v) { v.OnTimeScaleChanged(timeScale); });
}
void BattleStateMachine::AddUnit(Untrusted::IUntrustedUnit& unit) {
  Forward([&](IBattleEventListener& v) { v.AddUnit(unit); });
}
void BattleStateMachine::RemoveUnit(EntityId id) {
  Forward([&](IBattleEventListener& v) { v.RemoveUnit(id); });
}
void BattleStateMachine::AddVisualObject(Shared::Battle::IUnit& unit, const Common::IVisualObject& visual) {
  Forward([&](IBattleEventListener& v) { v.AddVisualObject(unit, visual); });
}
void BattleStateMachine::UpdateVisualObject(Shared::Battle::IUnit& unit, const Common::IVisualObject& visual) {
  Forward([&](IBattleEventListener& v) { v.UpdateVisualObject(unit, visual); });
}
void BattleStateMachine::RemoveVisualObject(Shared::Battle::IUnit& unit, Common::VisualObjectId id) {
  Forward([&](IBattleEventListener& v) { v.RemoveVisualObject(unit, id); });
}
void BattleStateMachine::AddDispatch(Untrusted::IUntrustedDispatch& dispatch) {
  Forward([&](IBattleEventListener& v) { v.AddDispatch(dispatch); });
}
void BattleStateMachine::RemoveDispatch(EntityId id) {
  Forward([&](IBattleEventListener& v) { v.RemoveDispatch(id); });
}
void BattleStateMachine::ExecuteBlueprint(IBluePrintMessageWrapperBase& blueprint) {
  Forward([&](IBattleEventListener& v) { v.ExecuteBlueprint(blueprint); });
}
void BattleStateMachine::RefreshEntityCoreState(Shared::Battle::IEntity& entity, bool readyForDestroy) {
  Forward([&](IBattleEventListener& v) { v.RefreshEntityCoreState(entity, readyForDestroy); });
}
void BattleStateMachine::RefreshAbilitySet(Shared::Battle::IUnit& unit, Common::IAbilitySetComponent& component) {
  Forward([&](IBattleEventListener& v) { v.RefreshAbilitySet(unit, component); });
}
void BattleStateMachine::RefreshDispatchProgress(Shared::Battle::IDispatch& dispatch,
                                                 Common::IDispatchProgressComponent& component) {
  Forward([&](IBattleEventListener& v) { v.RefreshDispatchProgress(dispatch, component); });
}
void BattleStateMachine::RefreshDispatchOrigin(Shared::Battle::IDispatch& dispatch,
                                               Common::IDispatchOriginComponent& component) {
  Forward([&](IBattleEventListener& v) { v.RefreshDispatchOrigin(dispatch, component); });
}
void BattleStateMachine::RefreshPosition(Shared::Battle::IEntity& entity, Untrusted::IInterpolatedPosition* interpolator) {
  Forward([&](IBattleEventListener& v) { v.RefreshPosition(entity, interpolator); });
}
void BattleStateMachine::RefreshHealth(Shared::Battle::IUnit& unit, Common::IUnitHealthComponent& component) {
  Forward([&](IBattleEventListener& v) { v.RefreshHealth(unit, component); });
}
void BattleStateMachine::RefreshSpeed(Shared::Battle::IUnit& unit, Common::IUnitSpeedComponent& component) {
  Forward([&](IBattleEventListener& v) { v.RefreshSpeed(unit, component); });
}
void BattleStateMachine::RefreshModel(Shared::Battle::IUnit& unit, Common::IUnitModelComponent& component) {
  Forward([&](IBattleEventListener& v) { v.RefreshModel(unit, component); });
}
void BattleStateMachine::RefreshShape(Shared::Battle::IUnit& unit, Common::IUnitShapeComponent& component) {
  Forward([&](IBattleEventListener& v) { v.RefreshShape(unit, component); });
}
void BattleStateMachine::RefreshAnimationState(Shared::Battle::IUnit& unit,
                                               Common::IUnitAnimationStateComponent& component) {
  Forward([&](IBattleEventListener& v) { v.RefreshAnimationState(unit, component); });
}
void BattleStateMachine::RefreshParamSet(Shared::Battle::IUnit& unit, Common::IUnitParamSetComponent& component) {
  Forward([&](IBattleEventListener& v) { v.RefreshParamSet(unit, component); });
}
void BattleStateMachine::RefreshClassType(Shared::Battle::IUnit& unit, Common::IUnitClassTypeComponent& component) {
  Forward([&](IBattleEventListener& v) { v.RefreshClassType(unit, component); });
}
void BattleStateMachine::RefreshTower(Shared::Battle::IUnit& tower, Common::IAggroComponent& component) {
  Forward([&](IBattleEventListener& v) { v.RefreshTower(tower, component); });
}
void BattleStateMachine::RefreshResources(Shared::Battle::IUnit& unit, Common::IUnitResourcesComponent& component) {
  Forward([&](IBattleEventListener& v) { v.RefreshResources(unit, component); });
}
void BattleStateMachine::RefreshProgress(Shared::Battle::IUnit& unit, Common::IUnitProgressComponent& component) {
  Forward([&](IBattleEventListener& v) { v.RefreshProgress(unit, component); });
}
// Handled here and not forwarded. Missing player data or descriptions are logged and only keep the
// statistics from beginning; the battle itself carries on.
void BattleStateMachine::OnPreparedForBattle(const Shared::Protocol::BattleDescription& description) {
  // The nest owns it and outlives the battle.
  mBattleDescription = &description;
  Log::i("Starting battle. Id = {0}", description.BattleId());
  const Common::PlayerDataSet* players = description.PlayersData();
  if (players == nullptr || players->GetPlayerRoleHeroes(description.Role()) == nullptr) {
    Log::e("PlayerData is null");
  } else if (mAllDescriptions == nullptr) {
    Log::e("AllDescriptions is null");
  } else if (mServices.BattleStatistic != nullptr) {
    mServices.BattleStatistic->BeginBattle(BattleMode());
  }
}
void BattleStateMachine::RefreshRespawnTimes(const Common::ISpawnTimes& times) {
  Forward([&](IBattleEventListener& v) { v.RefreshRespawnTimes(times); });
}
void BattleStateMachine::UpdateUserInputHandler(IUserInputHandler* handler) {
  Forward([&](IBattleEventListener& v) { v.UpdateUserInputHandler(handler); });
}
void BattleStateMachine::RefreshSelectedActiveSlot(Shared::Battle::IUnit& unit,
                                                   Common::IUnitSelectedActiveSlotComponent& component) {
  Forward([&](IBattleEventListener& v) { v.RefreshSelectedActiveSlot(unit, component); });
}
void BattleStateMachine::PlayerDisconnected(Common::PlayerRole role) {
  Forward([&](IBattleEventListener& v) { v.PlayerDisconnected(role); });
}

// PvE channel: straight to the view.
void BattleStateMachine::SetPVEUserInputHandler(Mixed::IPVEUserInputHandler* pveUserInput) {
  // These calls do not go through Forward, so an exception from the view reaches the script side
  // that made the call.
  if (viewer != nullptr) viewer->SetPVEUserInputHandler(pveUserInput);
}
void BattleStateMachine::ShowDialog(const Trusted::PVEDialog& dialog) {
  if (viewer != nullptr) viewer->ShowDialog(dialog);
}
void BattleStateMachine::CloseDialog() {
  if (viewer != nullptr) viewer->CloseDialog();
}
void BattleStateMachine::ChangeHudElementVisibility(int32_t element, bool value) {
  if (viewer != nullptr) viewer->ChangeHudElementVisibility(element, value);
}
void BattleStateMachine::HighlightElement(int32_t element, const std::string& actionId) {
  if (viewer != nullptr) viewer->HighlightHudElement(element, actionId);
}
void BattleStateMachine::HighlightOffElement(int32_t element, const std::string& actionId) {
  if (viewer != nullptr) viewer->HighlightOffHudElement(element, actionId);
}
void BattleStateMachine::TooltipShow(const std::string& id, const std::string& text) {
  if (viewer != nullptr) viewer->TooltipShow(id, text);
}
void BattleStateMachine::TooltipHide(const std::string& id) {
  if (viewer != nullptr) viewer->TooltipHide(id);
}
void BattleStateMachine::CloseBattleHelpWindow() {
  if (viewer != nullptr) viewer->CloseBattleHelpWindow();
}
void BattleStateMachine::UpdatePVEQuest(const Trusted::QuestInfo& info) {
  // Recorded before the view is asked for, so stars count even when no view is there to show the
  // quest.
  UpdateQuestState(info);
  if (viewer != nullptr) viewer->UpdatePVEQuest(info);
}
void BattleStateMachine::FireFunnelEvent(const std::string& funnelId) {
  // Goes to the statistics service rather than the view, and is dropped when there is none.
  if (mServices.BattleStatistic != nullptr) mServices.BattleStatistic->FireFunnelEvent(funnelId);
}
void BattleStateMachine::SetSceneMovie(int32_t movieId, int32_t state, bool isActive) {
  if (viewer != nullptr) viewer->SetSceneMovie(movieId, state, isActive);
}
void BattleStateMachine::ManageWindow(const Trusted::ManageWindowEvent& eventData) {
  if (viewer != nullptr) viewer->ManageWindow(eventData);
}
Mixed::IPVEDebugEventListener* BattleStateMachine::DebugListener() {
  // Only a developer build inside the editor watches the script's triggers.
  if (!mServices.Flags.developersBuild) return nullptr;
  // Made on first use and registered as the global instance; later calls return the same object.
  // The machine owns it and takes the registration back in its destructor.
  if (mPVEDebugListener == nullptr) {
    mPVEDebugListener = std::make_unique<Mixed::PVEDebugEventListener>();
    Mixed::PVEDebugEventListener::SetInstance(mPVEDebugListener.get());
  }
  return mPVEDebugListener.get();
}

Shared::Battle::ILogicInfoPresenter& BattleStateMachine::Presenter() {
  // Never null, but the answer changes when the view is created or destroyed, so ask again for
  // each use rather than keep the reference.
  if (viewer != nullptr) return *viewer;
  return mVoidPresenter;
}

}  // namespace Client::Battle
