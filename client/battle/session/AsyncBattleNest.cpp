/*
 * Carries one asynchronous battle through the states of a connection, though no server is
 * contacted. Start enters Connecting, and Service then moves the nest through BeforeBattle,
 * InBattle and AfterBattle, raising the matching events. Between the first two of these steps the
 * owner calls ReadyForBattle, which builds the battle through ConstructBattle; the PvE and PvP
 * nests each choose there between playback, recording, the local server and a plain in-process
 * battle. LogicTick and VisualTick drive the result. The nest owns the map, descriptions, client
 * data and statistics tracker that the battle borrows, so the battle has to go before them.
 */
#include "client/battle/session/AsyncBattleNest.h"

#include <atomic>
#include <filesystem>
#include <chrono>

#include "battle/trusted/content/FolderResourcesProvider.h"
#include "battle/trusted/world/ConstructBattleScriptHelper.h"
#include "client/battle/session/AsyncBattle.h"
#include "client/battle/session/LogicReplay.h"
#include "client/battle/session/WarmUp.h"
#include "core/time/UnixTime.h"
#include "core/Exceptions.h"
#include "log/Log.h"
#include "battle/common/protocol/BattleResults.h"
#include "net/transport/StopReason.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"
#include "serializer/telemetry/TelemetryInfo.h"
#include "serializer/factory/WireCopy.h"

namespace Mixed {

namespace Trusted = Shared::Battle::Trusted;
using Shared::Log;

namespace {

// Length of a logic tick in milliseconds, shared by all nests of the process; 50 makes 20 ticks a
// second. Relaxed access is enough, as no other data is published through this value.
std::atomic<int32_t> LOGIC_TICK_TIME{50};
constexpr const char* PERFORMANCE_TAG = "performance_monitoring";
// Given as the source both when the battle ends by itself and when the nest is destroyed by hand;
// the message text tells the two apart.
constexpr const char* BATTLE_FINISHED_SOURCE = "CloseReason.BATTLE_FINISHED";
constexpr double FPS_LOG_INTERVAL_S = 30.0;

// Milliseconds of the steady clock cut to 32 bits, so the value wraps and can be negative. Two
// calls may differ, which matters to whoever uses it as a seed.
int32_t SystemTickCount() {
  return int32_t(uint32_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count()));
}

// Stands in for the engine's time when the services bring none. Only differences between two
// readings mean anything.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// A length, not a frequency: a larger value means fewer ticks a second. LogicTick reads it anew on
// each call, so a change takes effect in a running battle.
int32_t AsyncBattleNest::GetTickRate() { return LOGIC_TICK_TIME.load(std::memory_order_relaxed); }
void AsyncBattleNest::SetTickRate(int32_t value) {
  // A tick of no length would never advance the battle.
  LOGIC_TICK_TIME.store(value > 0 ? value : 1, std::memory_order_relaxed);
}

// Throws without a topology or players, as nothing can be described without them. A missing map is
// only logged here; the first Service call then reports it as a disconnect, so the owner learns of
// it through the usual event.
AsyncBattleNest::AsyncBattleNest(
    Common::BattleMode battleMode, Common::BattleScriptType battleScriptType, Common::MatchMakerBasketType basketType,
    std::unique_ptr<Common::BattleTopology> topology, Common::ClientId clientRoleId,
    const Common::MissionInfo& missionInfo, const Common::Descriptions& descriptions,
    std::unique_ptr<Common::PlayerDataSet> playerSet, Client::Battle::IBattleEventListener& battleEventListener,
    std::unique_ptr<Client::Battle::Untrusted::ISyncClientConstructionDataBulder> syncClientDataBuilder,
    Shared::Battle::ILogicInfoPresenterProxy* lipProxy, int64_t battleId, AsyncNestServices services)
    : mBattleMode(battleMode),
      mTopology(std::move(topology)),
      mMissionInfo(missionInfo),
      mBattleScriptType(battleScriptType),
      mBasketType(basketType),
      mDescriptions(descriptions),
      mPlayerHeroSet(std::move(playerSet)),
      mBattleId(battleId),
      mBattleEventListener(battleEventListener),
      mSyncClientDataBuilder(std::move(syncClientDataBuilder)),
      mLIP_Proxy(lipProxy),
      mServices(std::move(services)) {
  Log::d("CREATE BATTLE NEST {0}", battleId);
  if (mTopology == nullptr || mPlayerHeroSet == nullptr) {
    throw Shared::ArgumentNullException("the battle nest needs its topology and players");
  }
  // The role is found from the client's id and the id is then read back from the topology by that
  // role, so the description carries the topology's own pair.
  mRole = mTopology->FindPlayer(clientRoleId);
  const Common::ClientId clientId = mTopology->FindPlayer(mRole);
  // The description gets its own copies of the topology and the players; the nest keeps the
  // originals, which the battle is built from later.
  mDescription = std::make_unique<Shared::Protocol::BattleDescription>(
      Serializer::WireCopy(*mTopology), mRole, clientId, missionInfo.Uid, battleScriptType, basketType, Serializer::WireCopy(*mPlayerHeroSet),
      battleId, nullptr, false);
  if (mServices.Resources != nullptr) {
    mAiTemplates = mServices.Resources->LoadAiTemplatesData();
    mMapData = mServices.Resources->LoadMapData(missionInfo.PathToMapData);
    mItemsDescriptions = mServices.Resources->LoadItemsDescriptions();
  }
  if (mMapData == nullptr) Log::e("The battle nest has no map data for mission {0}", missionInfo.Uid);
  // Service dereferences the item descriptions when it announces the nest, so an empty set takes
  // the place of a missing one.
  if (mItemsDescriptions == nullptr) mItemsDescriptions = std::make_unique<Shared::CommonData::Yal::ItemsDescriptions>();
  // This one flag brings the telemetry record and the frame statistics, and it also keeps
  // ReadyForBattle from asking for a replay.
  mPerformanceMonitoringEnabled = mServices.Flags.telemetryBattleEnabled;
  if (mPerformanceMonitoringEnabled) {
    mTelemetry = std::make_unique<Telemetry::Telemetries::TelemetryBattle>(
        std::make_unique<Telemetry::BattleInfo>(uint8_t(mBattleMode), missionInfo.Uid),
        std::make_unique<Telemetry::ClientInfo>("headless", 60, ""), true, mServices.Flags.multiThreadAsync, true);
    mTelemetry->SetTag(PERFORMANCE_TAG);
    mFrameStatsProvider = mServices.FrameStats;
    if (mFrameStatsProvider != nullptr) mFrameStatsProvider->SetEnabled(true);
  }
  // VisualTick calls EngineTime without a check, so it has to be set by now.
  if (!mServices.EngineTime) mServices.EngineTime = SteadySeconds;
}

// Ends a battle that OnDestroy has not already taken. It is released in the body, while the
// members it borrows still exist. A battle that is no IBattle has no Destroy to call and is just
// freed.
AsyncBattleNest::~AsyncBattleNest() {
  if (mBattle != nullptr) {
    try {
      if (auto* battle = dynamic_cast<Shared::Battle::IBattle*>(mBattle.get())) battle->Destroy();
    } catch (const std::exception& e) {
      Log::e("The battle's end failed: {0}", e);
    }
    mBattle.reset();
  }
}

// Gives new construction data with the player's input attached. Callers keep it in mClientData,
// because the battle is handed a reference to it.
std::unique_ptr<Client::Battle::Untrusted::SyncClientConstructionData> AsyncBattleNest::BuildClientData() {
  std::unique_ptr<Client::Battle::Untrusted::SyncClientConstructionData> data = mSyncClientDataBuilder->Build();
  if (data != nullptr) data->PlayerInput = mServices.PlayerInput;
  return data;
}

// Both the flag and an installed server are needed. The flag alone is logged as an error and the
// battle falls back to running in process.
bool AsyncBattleNest::UsesLocalServer() const {
  if (!mServices.Flags.multiThreadAsync) return false;
  if (mServices.LocalServer != nullptr) return true;
  Log::e("multiThreadAsync is set but no local battle server is installed: the battle runs in process");
  return false;
}

// The fixed seed if the services name one, else the current tick count. Without a fixed seed two
// calls can give two numbers, so code that needs the seed twice must keep the first.
int32_t AsyncBattleNest::SeedForBattle() const { return mServices.Seed.value_or(SystemTickCount()); }

// There is nothing to connect to, so this cannot fail; the first Service call does the next step.
bool AsyncBattleNest::Start(std::string& error) {
  SetState(TransportState::Connecting);
  error = "Success";
  return true;
}

// Before the battle is built the call is dropped, so the dashboard has to be set after
// ReadyForBattle. Null takes the battle's dashboard away.
void AsyncBattleNest::SetDashboard(Common::IDashboard* dashboard) {
  if (mBattle == nullptr) return;
  // The battle takes its own forwarding dashboard: the view keeps its own.
  mBattle->SetDashboard(dashboard != nullptr ? std::make_unique<Shared::Battle::ForwardingDashboard>(*dashboard)
                                             : nullptr);
}

void AsyncBattleNest::WarmUpLogic() { WarmUp::WarmUpLogic(); }

// Heard in BeforeBattle only: a call made while still Connecting is ignored and has to be
// repeated. The battle is built right here, but it is announced as started by the next Service
// call.
void AsyncBattleNest::ReadyForBattle() {
  if (State() != TransportState::BeforeBattle) return;
  mClientIsReady = true;
  std::vector<const Common::AiTemplateDescData*> templates;
  if (mAiTemplates != nullptr) {
    // The list holds plain pointers into mAiTemplates, which therefore has to stay alive as long
    // as the battle data.
    for (const auto& t : mAiTemplates->data) templates.push_back(t.get());
  }
  mBattleData = std::make_unique<Common::BattleData>(mBattleScriptType, mBasketType, mBattleMode, mMissionInfo,
                                                     mMapData.get(), &mDescriptions, std::move(templates),
                                                     mItemsDescriptions.get());
  // Made before the battle, which reports to it; PrepareBattleResult reads it after the end.
  mBattleStatisticsTracker =
      std::make_unique<Trusted::BattleStatisticsTracker>(*mTopology, mServices.Clock);
  // No replay is written while battle telemetry is on.
  const bool writeReplays = mServices.Flags.writeReplays && !mPerformanceMonitoringEnabled;
  try {
    mBattle = ConstructBattle(*mBattleData, *mPlayerHeroSet, *mBattleStatisticsTracker, writeReplays);
    // Two further views of the same object, owned by mBattle. Either is null if the battle lacks
    // that interface: without the handle Service sees no end, and without the logic LogicTick
    // steps nothing.
    mBattleHandle = dynamic_cast<Shared::Battle::IBattle*>(mBattle.get());
    mBattleLogic = dynamic_cast<Common::IBattleLogic*>(mBattle.get());
  } catch (const std::exception& e) {
    // A replay that does not play, or a battle that does not build: the
    // nest goes at its next service instead of raising into the machine.
    mBattle.reset();
    mBattleHandle = nullptr;
    mBattleLogic = nullptr;
    mConstructFailure = e.what();
    // Service recognizes a failed build by this text not being empty, so an exception without a
    // message still needs one.
    if (mConstructFailure.empty()) mConstructFailure = "unknown error";
    Log::e("The battle could not be built: {0}", mConstructFailure);
  }
}

// Handles one state per call. A normal run takes one call to announce the nest, one after
// ReadyForBattle to start the battle, and then calls that do nothing until the battle reports its
// end. Other states are left alone.
void AsyncBattleNest::Service(ServiceType) {
  switch (State()) {
    case TransportState::Connecting:
      // Set before the event below, so that a listener may call ReadyForBattle from inside
      // OnPreparedForBattle and be heard.
      SetState(TransportState::BeforeBattle);
      if (mMapData == nullptr) {
        // Nothing to load a battle on: the machine sees the nest go.
        SetState(TransportState::Disconnected);
        OnDisconnected("No map data for mission " + mMissionInfo.Uid,
                       std::make_shared<Transport::StopReasons::UnknownRemoteIntention>("CloseReason.NO_MAP_DATA"));
        return;
      }
      OnPreparedForBattle(*mTopology, mRole, mMissionInfo, *mMapData, mDescriptions, *mPlayerHeroSet,
                          *mItemsDescriptions);
      break;
    case TransportState::BeforeBattle:
      if (!mConstructFailure.empty()) {
        SetState(TransportState::Disconnected);
        OnDisconnected("The battle could not be built: " + mConstructFailure,
                       std::make_shared<Transport::StopReasons::UnknownRemoteIntention>("CloseReason.BATTLE_NOT_BUILT"));
        return;
      }
      // Keeps waiting, call after call, until ReadyForBattle has left a battle behind.
      if (!mClientIsReady || mBattle == nullptr) break;
      SetState(TransportState::InBattle);
      OnBattleStarted(mBattle.get());
      mClientIsReady = false;
      mBattleEventListener.OnPreparedForBattle(*mDescription);
      break;
    case TransportState::InBattle: {
      if (mBattleHandle == nullptr || !mBattleHandle->IsFinished()) break;
      // The state changes before any event goes out, so a nested Service call does not handle the
      // same end twice.
      SetState(TransportState::AfterBattle);
      // Comes before the result, so that the PvE nest can deliver its outstanding script messages
      // before listeners hear that the battle is finished.
      OnBattleLogicFinished();
      const Common::IStatisticsSummary* summary = mBattle->StatisticsSummary();
      const int64_t duration = mBattle->GameTime().MilliSeconds();
      // Without a summary there is no result and OnBattleFinished is not raised, yet the
      // disconnect below still goes out. The duration is the battle's game time in milliseconds.
      mBattleResult = summary != nullptr ? PrepareBattleResult(*summary, duration) : nullptr;
      if (mBattleResult != nullptr) {
        OnBattleFinished(*mBattleResult);
      } else {
        Log::e("The finished battle gave no result");
      }
      // The state stays AfterBattle and the battle stays alive, so it can still be drawn until
      // OnDestroy.
      OnDisconnected("Battle logic finished", std::make_shared<Transport::StopReasons::UnknownRemoteIntention>(BATTLE_FINISHED_SOURCE));
      break;
    }
    default:
      break;
  }
}

// Turns frames of varying length into logic ticks of fixed length, at most one per call. With a
// tick of 50 ms, 30 ms held over and a frame of 35 ms, the sum of 65 runs one tick and keeps 15.
void AsyncBattleNest::LogicTick(Shared::DeltaTime dTime) {
  const int32_t tick = GetTickRate();
  int32_t accumulated = mAccumulatedTickLength.MilliSeconds() + dTime.MilliSeconds();
  if (accumulated < tick) {
    mAccumulatedTickLength = Shared::DeltaTime(accumulated);
    return;
  }
  // Whole ticks beyond the one run are dropped: the battle clock falls
  // behind a slow frame rather than catching up.
  accumulated %= tick;
  // Only the remainder is kept: a sum of 130 ms runs one 50 ms tick, keeps 30 and loses 50.
  mAccumulatedTickLength = Shared::DeltaTime(accumulated);
  // The battle is handed the tick length, not the frame's, so the size of its steps does not
  // depend on the frame rate. Time is counted even while there is no battle to step.
  if (mBattleLogic != nullptr) mBattleLogic->Tick(Shared::DeltaTime(tick));
}

// Runs on every frame, apart from the logic ticks. While telemetry is on, it also logs the average
// frame rate, with more than 30 seconds between two entries.
void AsyncBattleNest::VisualTick(Shared::DeltaTime dTime) {
  if (mBattle != nullptr) mBattle->VisualTick(dTime);
  if (mTelemetry != nullptr && mTelemetry->HasTag(PERFORMANCE_TAG)) {
    const double now = mServices.EngineTime();
    if (now > lastFPSLogTime + FPS_LOG_INTERVAL_S) {
      lastFPSLogTime = now;
      Log::i("AverageFPS: {0}", mTelemetry->AverageFPS());
    }
  }
}

// Hands over ownership of the record, so a second call gives an empty list. Call it before
// OnDestroy, which discards a record not collected. The battle was given a plain pointer to the
// record, so the caller keeps it alive while the battle still takes visual ticks.
Shared::Battle::TelemetryRecords AsyncBattleNest::CollectTelemetry() {
  Shared::Battle::TelemetryRecords records;
  if (mTelemetry != nullptr) records.push_back(std::move(mTelemetry));
  return records;
}

// No partial progress: 0 up to Connecting and 100 from BeforeBattle on. The comparison relies on
// the numeric order of the states, and the role does not matter.
int32_t AsyncBattleNest::GetLoadingProgress(PlayerRole) {
  return int32_t(State()) >= int32_t(TransportState::BeforeBattle) ? 100 : 0;
}

// Order matters here: listeners hear of the disconnect first, then the telemetry goes, then the
// battle, and the replay file is closed last, when the battle can no longer write to it.
void AsyncBattleNest::OnDestroy() {
  if (State() != TransportState::Disconnected) {
    // Set before the event, so that a listener which destroys the nest again does not cause a
    // second one.
    SetState(TransportState::Disconnected);
    OnDisconnected("Manual destroy", std::make_shared<Transport::StopReasons::UnknownRemoteIntention>(BATTLE_FINISHED_SOURCE));
  }
  if (mTelemetry != nullptr) {
    mTelemetry.reset();
    if (mFrameStatsProvider != nullptr) mFrameStatsProvider->SetEnabled(false);
    mFrameStatsProvider = nullptr;
  }
  if (mBattle != nullptr) {
    // The verdict outlives the battle.
    mPlaybackFailure = PlaybackFailure();
    // These point into the battle and are cleared before it goes. The battle is also moved out of
    // its member first, so anything called back during its end finds a nest without a battle.
    mPlayback = nullptr;
    mBattleHandle = nullptr;
    mBattleLogic = nullptr;
    std::unique_ptr<Shared::Battle::IClientBattle> battle = std::move(mBattle);
    if (auto* handle = dynamic_cast<Shared::Battle::IBattle*>(battle.get())) handle->Destroy();
  }
  // The path is published only after a successful close. If closing fails, the path stays empty,
  // as it was cleared when the writer was made.
  if (mReplayWriter != nullptr) {
    try {
      mReplayWriter->Close();
      mReplayPath = mReplayWriter->Path();
    } catch (const std::exception& e) {
      Log::e("The replay cannot be written: {0}", e);
    }
  }
}

// Writes to the configured replay folder, or to Replays under the persistent data path if none is
// set. The file is named by the time to the second, with hyphens in the time because Windows
// allows no colons in file names.
std::unique_ptr<Common::PublishedFileLogWriter> AsyncBattleNest::GetReplayWriter(bool fullState) const {
  const std::filesystem::path folder = !mServices.ReplayFolder.empty()
                                           ? std::filesystem::path(mServices.ReplayFolder)
                                           : std::filesystem::path(mServices.PersistentDataPath) / "Replays";
  std::error_code error;
  // This form reports through the error code instead of throwing, so an existing folder or a
  // failed creation does not stop the code here.
  std::filesystem::create_directories(folder, error);
  const Shared::DateTime now = mServices.Clock != nullptr ? mServices.Clock->Now() : Shared::DateTime::Now();
  return std::make_unique<Common::PublishedFileLogWriter>(folder.string(), now.ToString("yyyy.MM.dd HH-mm-ss") + ".replay.zip",
                                                          mServices.CommitSHA, fullState);
}

// An empty string means that nothing has gone wrong so far. The first mismatch takes precedence
// over leftover ticks, and once the battle is gone the verdict saved by OnDestroy is given. The
// PvP nest's playback does not set mPlayback, so there the saved text is the answer.
std::string AsyncBattleNest::PlaybackFailure() const {
  if (mPlayback == nullptr) return mPlaybackFailure;
  if (const auto* mismatch = mPlayback->FirstMismatch(); mismatch != nullptr && mismatch->has_value()) {
    return (*mismatch)->ToString();
  }
  // Leftover ticks count only after the end; before that they are simply the part still to be
  // played.
  if (State() >= TransportState::AfterBattle && mPlayback->TicksLeft() > 0) {
    return "the battle ended but the replay holds " + std::to_string(mPlayback->TicksLeft()) + " more ticks";
  }
  return {};
}

// Null before ReadyForBattle has made the tracker.
std::unique_ptr<Shared::Meta::BattleResult> AsyncBattleNest::PrepareBattleResult(
    const Common::IStatisticsSummary& summary, int64_t duration) {
  if (mBattleStatisticsTracker == nullptr) return nullptr;
  return mBattleStatisticsTracker->PrepareBattleResult(*mDescription, mBattleMode, summary, duration);
}

// --- PvE -------------------------------------------------------------------------------

AsyncPveBattleNest::AsyncPveBattleNest(
    Common::BattleScriptType battleScriptType, Common::MatchMakerBasketType basketType,
    std::unique_ptr<Common::BattleTopology> topology, Common::ClientId clientRoleId,
    const Common::MissionInfo& missionInfo, const Common::Descriptions& descriptions,
    std::unique_ptr<Common::PlayerDataSet> playersSet, Client::Battle::IBattleEventListener& battleEventListener,
    std::unique_ptr<Client::Battle::Untrusted::ISyncClientConstructionDataBulder> syncClientDataBuilder,
    IPVEBattleEventListener& pveListener, Shared::Battle::ILogicInfoPresenterProxy* lipProxy, int64_t battleId,
    AsyncNestServices services)
    : AsyncBattleNest(Common::BattleMode::AsyncPVE, battleScriptType, basketType, std::move(topology), clientRoleId,
                      missionInfo, descriptions, std::move(playersSet), battleEventListener,
                      std::move(syncClientDataBuilder), lipProxy, battleId, std::move(services)),
      mPveBattleEventListener(pveListener) {}

// The base destructor would end the battle too late: C++ destroys this class's own members before
// it runs. Hence the same steps are repeated here.
AsyncPveBattleNest::~AsyncPveBattleNest() {
  // The battle reads the channel and the extension: it goes first.
  if (mBattle != nullptr) {
    try {
      if (auto* handle = dynamic_cast<Shared::Battle::IBattle*>(mBattle.get())) handle->Destroy();
    } catch (const std::exception& e) {
      Log::e("The battle's end failed: {0}", e);
    }
    mBattle.reset();
  }
}

// Only the local server's path creates mPveMemoryTransport, so for battles that run in process
// this does nothing.
void AsyncPveBattleNest::OnBattleLogicFinished() {
  // The logic thread has ended: everything it sent is in the channel.
  if (mPveMemoryTransport != nullptr && mExtension != nullptr) mExtension->PostTick(Shared::Time::Infinity());
}

// The first case that fits wins: playback, local server, recording, then the plain battle. With a
// local server in use no replay is written, even if one was asked for. In each case the extension
// is made before the battle, which works with it, and the nest keeps it.
std::unique_ptr<Shared::Battle::IClientBattle> AsyncPveBattleNest::ConstructBattle(
    const Common::BattleData& battleData, const Common::PlayerDataSet& playerHeroesSet,
    Trusted::BattleStatisticsTracker& statisticsTracker, bool writeReplays) {
  mPveTransport = std::make_unique<Trusted::PVEExtTransportVoid>();
  if (mServices.Replay != nullptr) {
    auto extension = std::make_unique<PVEExtensionReplayRead>(*mServices.Replay, mPveBattleEventListener, *mPveTransport);
    // mExtension holds the object under a more general type, while the replay reader needs the
    // exact one, so a typed reference is taken before the move.
    PVEExtensionReplayRead& read = *extension;
    mExtension = std::move(extension);
    mClientData = BuildClientData();
    auto battle = AsyncBattleReplay::BuldReaderPVE(
        *mServices.Replay, Trusted::ConstructBattleScriptHeper::ConstructPVEBattleScript(*mTopology, *mPveTransport),
        mRole, *mClientData, mLIP_Proxy, battleData, read, &statisticsTracker, mServices.Clock);
    // A view of the battle about to be returned, kept for PlaybackFailure. OnDestroy clears it
    // before the battle goes.
    mPlayback = battle.get();
    return battle;
  }
  if (UsesLocalServer()) {
    // The trusted world on the local server's logic thread: the script
    // talks to the client over the cross-thread channel.
    mPveMemoryTransport = std::make_unique<Trusted::PVEExtMemoryTransport>();
    mExtension = std::make_unique<PVEExtension>(mPveBattleEventListener, *mPveMemoryTransport);
    std::unique_ptr<Trusted::BattleScript> script =
        Trusted::ConstructBattleScriptHeper::ConstructPVEBattleScript(*mTopology, *mPveMemoryTransport);
    mClientData = BuildClientData();
    std::unique_ptr<Shared::Battle::IClientBattle> battle = mServices.LocalServer->Construct(
        std::move(script), mRole, battleData, *mClientData, &playerHeroesSet, mLIP_Proxy, &statisticsTracker,
        mTelemetry.get(), SeedForBattle(), mFrameStatsProvider, mServices.Clock);
    // The wrapper joins the extension to the battle. The two replay cases hand their extension to
    // the builder instead and return the battle unwrapped.
    return std::make_unique<PVEBattleWrapper>(*mExtension, std::move(battle));
  }
  if (writeReplays) {
    mReplayWriter = GetReplayWriter(mServices.Flags.writeReplaysFull);
    mReplayPath.clear();
    auto extension = std::make_unique<PVEExtensionReplayWrite>(*mReplayWriter, mPveBattleEventListener, *mPveTransport);
    PVEExtensionReplayWrite& write = *extension;
    mExtension = std::move(extension);
    // Drawn once and used twice, for the battle and for the replay's head. A second draw could
    // give another number, and the recording would then play back a different battle.
    const int32_t seed = SeedForBattle();
    mClientData = BuildClientData();
    auto battle = AsyncBattleReplay::BuildWriterPVE(
        *mReplayWriter, seed, Trusted::ConstructBattleScriptHeper::ConstructPVEBattleScript(*mTopology, *mPveTransport),
        mRole, battleData, *mClientData, &playerHeroesSet, mLIP_Proxy, &statisticsTracker, write, mServices.Clock);
    const Shared::DateTime now = mServices.Clock != nullptr ? mServices.Clock->Now() : Shared::DateTime::UtcNow();
    // WriteHead wants a non-const set. The object behind this reference is the nest's own
    // mPlayerHeroSet, which is not const, so the cast is well defined.
    Common::PlayerDataSet& players = const_cast<Common::PlayerDataSet&>(playerHeroesSet);
    Common::ReplayWriterHelper::WriteHead(*mReplayWriter, Shared::UnixTime::DateTimeToUnixTime(now), seed, mBattleId,
                                          mMissionInfo.Uid, mBattleMode, mBattleScriptType, mBasketType, *mTopology,
                                          players);
    return battle;
  }
  mExtension = std::make_unique<PVEExtension>(mPveBattleEventListener, *mPveTransport);
  std::unique_ptr<Trusted::BattleScript> script =
      Trusted::ConstructBattleScriptHeper::ConstructPVEBattleScript(*mTopology, *mPveTransport);
  mClientData = BuildClientData();
  // No synchronizer, so this is not a peer battle, and no layer, so the last argument takes
  // effect: the random check is drawn as in a recorded battle, which keeps the random sequence the
  // same for a given seed.
  std::unique_ptr<AsyncBattle> battle = AsyncBattle::Build(
      nullptr, std::move(script), mRole, battleData, *mClientData, &playerHeroesSet, mLIP_Proxy, &statisticsTracker,
      mTelemetry.get(), mFrameStatsProvider, SeedForBattle(), mServices.Clock, nullptr, true);
  // Has to happen while the pointer is still an AsyncBattle, before the wrapper takes it.
  battle->AllowHandOver();
  return std::make_unique<PVEBattleWrapper>(*mExtension, std::move(battle));
}

// --- PvP -------------------------------------------------------------------------------

AsyncPvpBattleNest::AsyncPvpBattleNest(
    Common::BattleScriptType battleScriptType, Common::MatchMakerBasketType basketType,
    std::unique_ptr<Common::BattleTopology> topology, Common::ClientId clientRoleId,
    const Common::MissionInfo& missionInfo, const Common::Descriptions& descriptions,
    std::unique_ptr<Common::PlayerDataSet> playerData, Client::Battle::IBattleEventListener& battleEventListener,
    std::unique_ptr<Client::Battle::Untrusted::ISyncClientConstructionDataBulder> syncClientDataBuilder,
    Shared::Battle::ILogicInfoPresenterProxy* lipProxy, int64_t battleId, AsyncNestServices services)
    : AsyncBattleNest(Common::BattleMode::AsyncPVP, battleScriptType, basketType, std::move(topology), clientRoleId,
                      missionInfo, descriptions, std::move(playerData), battleEventListener,
                      std::move(syncClientDataBuilder), lipProxy, battleId, std::move(services)) {}

// Playback comes first, then recording, then the local server, then the plain battle. Recording
// steps aside when the local server is in use, so the outcome is the same as in the PvE nest.
std::unique_ptr<Shared::Battle::IClientBattle> AsyncPvpBattleNest::ConstructBattle(
    const Common::BattleData& battleData, const Common::PlayerDataSet& playerHeroesSet,
    Trusted::BattleStatisticsTracker& statisticsTracker, bool writeReplays) {
  std::unique_ptr<Trusted::BattleScript> script = Trusted::ConstructBattleScriptHeper::ConstructBasicBattleScript(*mTopology);
  mClientData = BuildClientData();
  if (mServices.Replay != nullptr) {
    // The arena's log plays back through its client records, the trusted
    // world fed the recorded commands.
    Common::ReplayLog& replay = *mServices.Replay;
    // ReadyForBattle catches this, and the next Service call passes the text on as the reason for
    // the disconnect.
    if (replay.ticksUntrusted.empty()) {
      throw Shared::InvalidDataException("The replay holds no client records to play back");
    }
    // A relay battle's log: its client world alone, fed the recorded
    // trusted ticks.
    if (replay.battleMode == Common::BattleMode::SyncPVP) {
      return AsyncBattleUntrustedReplay::ClientWorldOnly(replay, mRole, battleData, *mClientData);
    }
    return AsyncBattleUntrustedReplay::WithTrustedLogic(replay, std::move(script), mRole, *mClientData, mLIP_Proxy,
                                                        battleData, &statisticsTracker, mServices.Clock);
  }
  if (writeReplays && !UsesLocalServer()) {
    // One draw serves both the head and the battle, so that the recorded seed is the one played.
    const int32_t seed = SeedForBattle();
    mReplayWriter = GetReplayWriter(mServices.Flags.writeReplaysFull);
    mReplayPath.clear();
    const Shared::DateTime now = mServices.Clock != nullptr ? mServices.Clock->Now() : Shared::DateTime::UtcNow();
    Common::PlayerDataSet& players = const_cast<Common::PlayerDataSet&>(playerHeroesSet);
    // An arena battle's head names no battle: -1.
    Common::ReplayWriterHelper::WriteHead(*mReplayWriter, Shared::UnixTime::DateTimeToUnixTime(now), seed, -1,
                                          battleData.MissionUid, mBattleMode, battleData.BattleScriptType,
                                          battleData.BasketType, *mTopology, players);
    return AsyncBattleReplay::BuildWriter(*mReplayWriter, seed, std::move(script), mRole, battleData, *mClientData,
                                          &playerHeroesSet, mLIP_Proxy, &statisticsTracker, mServices.Clock);
  }
  if (UsesLocalServer()) {
    return mServices.LocalServer->Construct(std::move(script), mRole, battleData, *mClientData, &playerHeroesSet,
                                            mLIP_Proxy, &statisticsTracker, mTelemetry.get(), SeedForBattle(),
                                            mFrameStatsProvider, mServices.Clock);
  }
  // Built like the plain PvE battle but without AllowHandOver, so the arena's trusted world is not
  // opened to the hand-over commands.
  return AsyncBattle::Build(nullptr, std::move(script), mRole, battleData, *mClientData, &playerHeroesSet, mLIP_Proxy,
                            &statisticsTracker, mTelemetry.get(), mFrameStatsProvider, SeedForBattle(),
                            mServices.Clock, nullptr, true);
}

// --- Factories -------------------------------------------------------------------------

std::unique_ptr<AsyncPvpBattleNest> CreateAsyncPvpBattleNest(
    Common::ClientId playerID, Common::BattleScriptType battleScriptType, Common::MatchMakerBasketType basketType,
    const Common::MissionInfo& missionInfo, const Common::Descriptions& descriptions,
    std::unique_ptr<Common::PlayerDataSet> playerData, std::unique_ptr<Common::BattleTopology> targetTopology,
    Client::Battle::IBattleEventListener& battleEventListener, Shared::Battle::ILogicInfoPresenterProxy* lipProxy,
    int64_t battleId, AsyncNestServices services) {
  // The listener goes both to the nest and, by address, to the client data builder, so it has to
  // outlive the nest. The constructor throws if the topology or the players are null.
  return std::make_unique<AsyncPvpBattleNest>(
      battleScriptType, basketType, std::move(targetTopology), playerID, missionInfo, descriptions,
      std::move(playerData), battleEventListener,
      std::make_unique<Client::Battle::Untrusted::SyncClientConstructionDataBuilder>(&battleEventListener), lipProxy,
      battleId, std::move(services));
}

std::unique_ptr<AsyncPveBattleNest> CreateAsyncPveBattleNest(
    Common::ClientId playerID, Common::BattleScriptType battleScriptType, Common::MatchMakerBasketType basketType,
    const Common::MissionInfo& missionInfo, const Common::Descriptions& descriptions,
    std::unique_ptr<Common::PlayerDataSet> playersSet, std::unique_ptr<Common::BattleTopology> targetTopology,
    Client::Battle::IBattleEventListener& battleEventListener, IPVEBattleEventListener& pveListener,
    Shared::Battle::ILogicInfoPresenterProxy* lipProxy, int64_t battleId, AsyncNestServices services) {
  // As for the arena, with one listener more: pveListener goes to the extension that
  // ConstructBattle makes, so it too has to outlive the nest.
  return std::make_unique<AsyncPveBattleNest>(
      battleScriptType, basketType, std::move(targetTopology), playerID, missionInfo, descriptions,
      std::move(playersSet), battleEventListener,
      std::make_unique<Client::Battle::Untrusted::SyncClientConstructionDataBuilder>(&battleEventListener),
      pveListener, lipProxy, battleId, std::move(services));
}

}  // namespace Mixed

namespace Mixed {

// If this gives null, the nest logs it and disconnects at its first Service call instead of
// loading a battle.
std::unique_ptr<Common::IMapData> FolderBattleResources::LoadMapData(const std::string& path) {
  return mProvider.LoadMapData(path);
}

// The nest accepts null here and then builds its battle data with an empty template list.
std::unique_ptr<Common::AiTemplateDescContainer> FolderBattleResources::LoadAiTemplatesData() {
  return mProvider.LoadAiTemplatesData();
}

}  // namespace Mixed
