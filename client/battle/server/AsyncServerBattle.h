#pragma once

// The local battle server: the trusted world stepped on a logic thread of
// its own while the client world runs on the main thread, the two joined
// only by a memory transport. The battle paces both sides: the client world
// runs at most PredictionLimit ahead of the trusted logic, and the logic
// computes a tick once the client world has reached it or once a deadline
// has passed. Its replay variant steps the trusted world on the main thread
// from a recorded log.
//
// The trusted side is built, connected, ticked and destroyed on the logic
// thread: pooled objects go back to the pools of the thread that made them,
// and the client's connect never overlaps a trusted tick.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "battle/common/debug/IDashboard.h"
#include "battle/common/debug/DebugChannel.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/replay/ReplayLog.h"
#include "battle/common/tick/BattleTick.h"
#include "battle/common/tick/ILogWriter.h"
#include "client/battle/session/InProcessTransports.h"
#include "client/battle/world/BattleEventListener.h"
#include "client/battle/world/SyncClient.h"
#include "core/time/DateTimeProviders.h"
#include "core/time/Time.h"
#include "serializer/telemetry/TelemetryBattle.h"

namespace Shared::Battle::Trusted {
class BattleScript;
class IAIResourcesHandler;
class IBattleStatisticsTracker;
class IP2PSynchronizer;
class ITrustedFactoryMap;
class TrustedLogic;
class FactoryMap;
class ReplayWriterTransport;
class ReplayReadTransportWrapper;
class ReplayReader;
}  // namespace Shared::Battle::Trusted

namespace Mixed {

class ReplayTickWriter;
using Client::Battle::Untrusted::IFrameStatsProvider;
using Client::Battle::Untrusted::SyncClient;
using Client::Battle::Untrusted::SyncClientConstructionData;

// The device's local clock in milliseconds; read on both threads.
class ILocalClock {
 public:
  virtual ~ILocalClock() = default;
  virtual double NowMs() const = 0;
};

// The steady system clock.
class SteadyLocalClock final : public ILocalClock {
 public:
  static const SteadyLocalClock& Instance();
  double NowMs() const override;
};

// Running mean over a fixed ring of samples (zeros included).
class AvgHistory {
 public:
  explicit AvgHistory(int32_t capacity);
  void Push(float value);
  float Avg() const { return mAvg.load(); }
  int32_t Capacity() const { return int32_t(mArray.size()); }

 private:
  std::vector<float> mArray;
  int32_t mIndex = 0;
  std::atomic<float> mAvg{0.0f};
};

// Raised inside the logic thread's wait when it is told to stop or its
// sleep is interrupted.
class LogicThreadInterrupted final : public std::exception {
 public:
  explicit LogicThreadInterrupted(bool requested) : mRequested(requested) {}
  const char* what() const noexcept override {
    return mRequested ? "the logic thread was told to stop" : "the logic thread's sleep was interrupted";
  }
  // A plain stop request, not the interruption of a late thread.
  bool Requested() const { return mRequested; }

 private:
  bool mRequested;
};

// Paces the two threads: the client world's time is the aim, the logic
// time the end of the last completed trusted tick.
class TimeController {
 public:
  static constexpr int32_t DeadlineOffsetMs = 20;
  static constexpr int32_t MaxLogicOutrunningTicks = 4;
  static constexpr int32_t LogicTimeDeltaMs = 50;

  explicit TimeController(int32_t avgCapacity, const ILocalClock& clock = SteadyLocalClock::Instance());

  DeltaTime GetServerLag() const { return DeltaTime(mLogicTimeAimMs.load() - mLogicTimeMs.load()); }
  float GetAvgSpeed() const { return mAvgHistory.Avg(); }
  // Main thread.
  void SetLogicTimeAim(Time timeAim, DeltaTime vLag);
  // Logic thread.
  void SetLogicTime(Time time, float logicSpeed);
  // Logic thread, right before the tick's commands are collected: returns
  // once the tick is due; raises LogicThreadInterrupted when `stop` or
  // `interrupt` is set (either may be null).
  void WaitLogicWork(const std::atomic<bool>* stop = nullptr, const std::atomic<bool>* interrupt = nullptr) const;
  // Whether the tick after `logic` is due with aim `aim` at `now` (all in
  // ms since the controller's start).
  static bool IsLogicWorkDue(int32_t aim, int32_t logic, int32_t now, int32_t deadlineBase);
  int32_t GetFromStartTimeMs() const;

  Time LogicTime() const { return Time(mLogicTimeMs.load()); }
  Time LogicTimeAim() const { return Time(mLogicTimeAimMs.load()); }
  int32_t DeadlineBaseFromEpochMs() const { return mDeadlineBaseFromEpochMs.load(); }

 private:
  const ILocalClock& mClock;
  AvgHistory mAvgHistory;
  double mStartMs;
  std::atomic<int32_t> mLogicTimeMs{0};
  std::atomic<int32_t> mLogicTimeAimMs{0};
  std::atomic<int32_t> mDeadlineBaseFromEpochMs{0};
};

// What the logic runner steps: one trusted world with its clock.
class ISoloLogic {
 public:
  virtual ~ISoloLogic() = default;
  virtual void Tick(DeltaTime dt) = 0;
  virtual Time LogicTime() const = 0;
  // The game time at the end of the last tick (paused time left out).
  virtual Time LogicGameTime() const = 0;
  virtual bool IsFinished() const = 0;
  // Destroys the trusted side (its transport closes); once.
  virtual void DestroyTrusted() = 0;
  // Whether the client has taken every tick sent so far: a finished world
  // waits for it before it closes, or the battle's end would be dropped
  // with the blocks still on their way.
  virtual bool TicksDelivered() const { return true; }
  // Once the trusted side is destroyed: whether the client has closed its
  // end, so that every message this thread made has come back to it.
  virtual bool ClientClosed() const { return true; }
  // Takes back (and releases on this thread) what the client returned.
  virtual void TakeReturned() {}
};

class ITrustedlLogicManager {
 public:
  virtual ~ITrustedlLogicManager() = default;
  virtual void SetLogicTimeAim(Time time, DeltaTime vLag) = 0;
  virtual void Stop(DeltaTime waitDuration) = 0;
  virtual void ForceStop() = 0;
};

// Why a battle ended without the trusted logic finishing it.
enum class LogicFailure : uint8_t { None = 0, LogicHung = 1, Disconnected = 2 };

// The trusted world on the logic thread. The logic is made on the thread
// by `build` (which may also connect the client) and lives there; a build
// that fails or a tick that raises ends the thread with the failure kept
// for the main thread.
class TrustedLogicAsync final : public ITrustedlLogicManager {
 public:
  using Build = std::function<std::unique_ptr<ISoloLogic>(TimeController& controller, const std::atomic<bool>& stop,
                                                          const std::atomic<bool>& interrupt)>;
  // How long a finished world waits for the client to take its last ticks.
  static constexpr int32_t DeliveryWaitLimitMs = 5000;

  // Starts the thread at once. The controller and `keepAlive` are shared
  // with the thread: a thread left behind still has what it touches.
  TrustedLogicAsync(std::shared_ptr<TimeController> timeController, Build build,
                    std::shared_ptr<void> keepAlive = nullptr);
  // Joins when the thread ended, otherwise leaves it to end on its own.
  ~TrustedLogicAsync() override;

  void SetLogicTimeAim(Time time, DeltaTime vLag) override { mTimeController->SetLogicTimeAim(time, vLag); }
  // Sets the stop flag and waits up to `waitDuration` for the thread to
  // destroy the trusted side; a thread still running then has its sleep
  // interrupted and the error logged; one that does not end after that is
  // left behind.
  void Stop(DeltaTime waitDuration) override;
  void ForceStop() override { mState->Stopped.store(true); }
  // After Stop and the client's end: waits up to `waitDuration` for the
  // thread's end (then interrupts it once more) and joins it.
  void Join(DeltaTime waitDuration);

  bool HasEnded() const { return mState->Ended.load(); }
  bool HasStarted() const { return mState->Built.load(); }
  // The trusted side is destroyed (or was never built): the battle's
  // figures hold still. The thread then waits for the client's end to take
  // its messages back before it ends.
  bool TrustedDone() const { return mState->TrustedDone.load() || mState->Ended.load(); }
  // The trusted world finished its battle and the client took its last
  // ticks: the thread holds the world still (its statistics as they were at
  // the end, before the players' disconnects of its close) until the stop.
  bool WorldFinished() const { return mState->WorldFinished.load() || TrustedDone(); }
  // Waits for TrustedDone (true) up to `limit`.
  bool WaitTrustedDone(std::chrono::milliseconds limit) const;
  // The game time of the last trusted tick computed; final once ended.
  Time LogicGameTime() const { return Time(mState->GameTimeMs.load()); }
  // Empty unless the build or a tick failed.
  std::string FailureText() const;
  // Waits for the end of the thread (true) up to `limit`.
  bool WaitEnded(std::chrono::milliseconds limit) const;

 private:
  // Shared with the thread body, so that a thread left behind still has
  // what it touches.
  struct State {
    std::atomic<bool> Stopped{false};
    std::atomic<bool> Interrupted{false};
    std::atomic<bool> Built{false};
    std::atomic<bool> Ended{false};
    std::atomic<bool> TrustedDone{false};
    std::atomic<bool> WorldFinished{false};
    std::atomic<int32_t> GameTimeMs{0};
    mutable std::mutex Lock;
    mutable std::condition_variable EndedChanged;
    std::string Failure;
  };
  static void Run(std::shared_ptr<State> state, std::shared_ptr<TimeController> controller, Build build,
                  std::shared_ptr<void> keepAlive);

  std::shared_ptr<TimeController> mTimeController;
  std::shared_ptr<State> mState;
  std::thread mThread;
};

// The trusted world stepped on the caller's thread (the replay variant).
class TrustedLogicSync final : public ITrustedlLogicManager {
 public:
  TrustedLogicSync(TimeController& timeController, std::unique_ptr<ISoloLogic> logic)
      : mTimeController(timeController), mLogic(std::move(logic)) {}
  ~TrustedLogicSync() override;

  // Runs every whole tick the aim is ahead of the logic.
  void SetLogicTimeAim(Time time, DeltaTime vLag) override;
  void Stop(DeltaTime) override { DestroyLogic(); }
  void ForceStop() override { DestroyLogic(); }
  ISoloLogic* Logic() const { return mLogic.get(); }

 private:
  void DestroyLogic();

  TimeController& mTimeController;
  std::unique_ptr<ISoloLogic> mLogic;
};

// What the trusted side of the battle is built from; none of it is owned.
struct TrustedSideParts {
  Shared::Battle::Trusted::IP2PSynchronizer* P2pSynchronizer = nullptr;
  PlayerRole Role = PlayerRole::InvalidRole;
  const Common::BattleData* BattleData = nullptr;
  const Common::PlayerDataSet* SelectedHeroes = nullptr;
  Shared::Battle::Trusted::IBattleStatisticsTracker* StatisticsTracker = nullptr;
  const Shared::IDateTimeProvider* DateTimeProvider = nullptr;
  // The player's hero keeps its bot (as in the in-process battle) instead
  // of waiting for the player's input, until the hand-over's commands take
  // it (Mixed::AsyncBattle::HAND_OVER_CHEATS).
  bool HeroKeepsItsBot = false;
};

class AsyncServerBattle final : public Shared::Battle::BattleWrapper {
 public:
  static constexpr int32_t TerminateWaitTimeMs = 2000;
  static constexpr int32_t PredictionLimitMs = 500;
  static constexpr float PredictionErrorLimit = 5.0f;
  static constexpr int32_t LogicTimeDeltaMs = 50;
  static constexpr int32_t LogicTimeDeltaUntrustedMs = 50;
  static constexpr int32_t InterpolatorTargetLagMs = 5;
  static constexpr int32_t LogicSpeedAvgDeltaTimeMs = 2000;
  // How long the construction waits for the first trusted tick.
  static constexpr int32_t FirstTickWaitLimitMs = 20000;

  // Layers the trusted world sees in front of the memory transport (a relay
  // battle's virtual peers); made on the calling thread before the logic
  // thread starts, then used on the logic thread only (and kept alive with
  // it). None: the world sends straight through the memory transport.
  using TrustedSideLayer =
      std::function<std::shared_ptr<Common::ITrustedSideTransport>(MemoryTransport& transport)>;

  // The live local battle server: both worlds' generators are seeded with
  // `seed` (each has its own). The client role is connected on the logic
  // thread before its first tick; returns after the first trusted tick, or
  // with the battle ended (LogicHung, Disconnected) when it never came.
  // Without a replay writer, `drawRandomCheck` has the trusted world draw
  // the replay's random check as a recorded battle does. With
  // `clientRecords` (not owned, outlives the battle) the client world's
  // boundary is recorded: its logic and visual ticks and cheats around what
  // it is given and sends and the clock it reads, which a relay log's
  // playback feeds to a client world alone.
  static std::unique_ptr<AsyncServerBattle> Construct(
      Shared::Battle::Trusted::IP2PSynchronizer* p2pSynchronizer,
      std::unique_ptr<Shared::Battle::Trusted::BattleScript> battleScript, PlayerRole role,
      const Common::BattleData& battleData, SyncClientConstructionData& syncClientData,
      const Common::PlayerDataSet* selectedHeroes, Shared::Battle::ILogicInfoPresenterProxy* lipProxy,
      Shared::Battle::Trusted::IBattleStatisticsTracker* statisticsTracker,
      Telemetry::Telemetries::TelemetryBattle* telemetry, int32_t seed, Common::ILogWriter* replayWriter,
      IFrameStatsProvider* frameStatsProvider, const Shared::IDateTimeProvider* dateTimeProvider = nullptr,
      const ILocalClock& clock = SteadyLocalClock::Instance(), const TrustedSideLayer& trustedSideLayer = nullptr,
      bool heroKeepsItsBot = false, bool drawRandomCheck = false, ReplayTickWriter* clientRecords = nullptr);

  // The replay variant: the recorded commands feed a trusted world stepped
  // on the main thread inside VisualTick. The log outlives the battle.
  static std::unique_ptr<AsyncServerBattle> Construct(
      Shared::Battle::Trusted::IP2PSynchronizer* p2pSynchronizer,
      std::unique_ptr<Shared::Battle::Trusted::BattleScript> battleScript, PlayerRole role,
      const Common::BattleData& battleData, SyncClientConstructionData& syncClientData,
      const Common::PlayerDataSet* selectedHeroes, Shared::Battle::ILogicInfoPresenterProxy* lipProxy,
      Shared::Battle::Trusted::IBattleStatisticsTracker* statisticsTracker,
      Telemetry::Telemetries::TelemetryBattle* telemetry, Common::ReplayLog& replay,
      const Shared::IDateTimeProvider* dateTimeProvider = nullptr,
      const ILocalClock& clock = SteadyLocalClock::Instance());

  ~AsyncServerBattle() override;

  // How far a frame of `dt` moves the client world: at most up to
  // PredictionLimit beyond the trusted logic, and a whole tick on the
  // battle's first frame.
  static DeltaTime VisualStep(DeltaTime dt, DeltaTime serverLag, bool clientAtZero);

  void Tick(DeltaTime) override {}
  void VisualTick(DeltaTime dt) override;
  void PushCheat(const std::string& cmd) override;
  void SetDashboard(std::unique_ptr<Common::IDashboard> dashboard) override;
  // The trusted logic finished the battle, or it failed.
  bool IsFinished() const override;
  // The client world's (it runs ahead of the trusted logic); once the
  // battle is finished, the trusted world's at its end: the battle lasted
  // that long whatever the client world had predicted beyond it.
  Shared::Time GameTime() const override;
  void Destroy() override;

  SyncClient& Client() const { return *mClient; }
  TimeController& Controller() const { return *mTimeController; }
  MemoryTransport& Transport() const { return *mTransport; }
  ITrustedlLogicManager& LogicManager() const { return *mLogicThread; }
  DeltaTime VisualLag() const { return mVisualLag; }
  LogicFailure Failure() const { return mFailure; }
  // The replay variant's reader until Destroy; none in a live battle.
  const Shared::Battle::Trusted::ReplayReader* ReplayReader() const;
  const std::string& FailureText() const { return mFailureText; }

 private:
  AsyncServerBattle(std::unique_ptr<SyncClient> client, std::shared_ptr<MemoryTransport> transport,
                    std::shared_ptr<TimeController> controller, IFrameStatsProvider* frameStatsProvider,
                    Telemetry::Telemetries::TelemetryBattle* telemetry);
  // Waits for the first trusted tick; false (and the failure set) when it
  // never comes.
  bool WaitFirstTick();
  void Fail(LogicFailure failure, std::string text);
  void CheckLogicThread();

  // The client world's recorded boundary, when it is recorded; used by the
  // client world, so destroyed after it (Destroy).
  ReplayTickWriter* mClientRecords = nullptr;
  std::unique_ptr<IUntrustedSideTransport> mRecordedSide;
  std::unique_ptr<Shared::IDateTimeProvider> mRecordedClock;
  // Shared with the logic thread.
  std::shared_ptr<MemoryTransport> mTransport;
  std::unique_ptr<Common::SubtractiveRandom> mClientRandom;
  SyncClient* mClient = nullptr;
  IFrameStatsProvider* mFrameStatsProvider = nullptr;
  std::shared_ptr<TimeController> mTimeController;
  std::unique_ptr<ITrustedlLogicManager> mLogicThread;
  TrustedLogicAsync* mAsyncLogic = nullptr;
  Shared::Battle::Trusted::ReplayReadTransportWrapper* mReplayReader = nullptr;
  Common::IDashboard* mDashboard = nullptr;
  Telemetry::Telemetries::TelemetryBattle* mTelemetry = nullptr;
  DeltaTime mVisualLag = DeltaTime::Zero();
  LogicFailure mFailure = LogicFailure::None;
  std::string mFailureText;
  bool mDestroyed = false;
};

}  // namespace Mixed
