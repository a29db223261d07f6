/*
 * Runs a local battle in which a client world talks through an in-memory transport to a trusted
 * world, ticked either on a logic thread or, for a replay, on the calling thread. Each client tick
 * publishes its time as the aim in a shared TimeController; the trusted side ticks towards that
 * aim and publishes its own time back, and the difference limits how far the client may step.
 * Shutdown has a fixed order: stop the logic, destroy the client world so that it returns its
 * messages, then join the thread. Errors on the logic thread are stored as text, which the main
 * thread turns into a finished battle.
 */
#include "client/battle/server/AsyncServerBattle.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

#include "battle/common/descriptions/MapData.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "battle/trusted/ai/AiResources.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/world/BattleCheats.h"
#include "battle/trusted/world/ConstructBattleScriptHelper.h"
#include "battle/trusted/world/FactoryMap.h"
#include "battle/trusted/world/ReplayTransports.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "client/battle/session/ReplayTicks.h"
#include "client/battle/world/Interpolators.h"
#include "core/Exceptions.h"
#include "log/Log.h"

namespace Mixed {

namespace Trusted = Shared::Battle::Trusted;

// --- Clocks and averages ------------------------------------------------------------------

const SteadyLocalClock& SteadyLocalClock::Instance() {
  static const SteadyLocalClock clock;
  return clock;
}

// The steady clock does not jump when the system time is changed, so pacing is unaffected. Its
// epoch is arbitrary, so the value is useful for differences alone.
double SteadyLocalClock::NowMs() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A capacity below 1 becomes 1, because Push takes a remainder and divides by the size. The slots
// start at zero, so the average climbs gradually until the ring has been filled once.
AvgHistory::AvgHistory(int32_t capacity) : mArray(size_t(std::max(1, capacity)), 0.0f) {}

// Updates the mean by swapping the oldest sample for the new one, without summing the ring again.
// With four slots at 0, pushing 2 gives (0 * 4 - 0 + 2) / 4 = 0.5. The store is atomic for readers
// on other threads, but the read, change and write are separate steps, so just one thread may
// push.
void AvgHistory::Push(float value) {
  const float capacity = float(mArray.size());
  const float old = mArray[size_t(mIndex)];
  mArray[size_t(mIndex)] = value;
  mIndex = (mIndex + 1) % int32_t(mArray.size());
  mAvg.store((mAvg.load() * capacity - old + value) / capacity);
}

// --- TimeController --------------------------------------------------------------------------

TimeController::TimeController(int32_t avgCapacity, const ILocalClock& clock)
    : mClock(clock), mAvgHistory(avgCapacity), mStartMs(clock.NowMs()) {}

// The deadline is counted from the controller's start, the same origin IsLogicWorkDue gets for its
// current time. A larger visual lag means the client needs the next tick later, so the deadline
// moves back by that amount.
void TimeController::SetLogicTimeAim(Time timeAim, DeltaTime vLag) {
  mLogicTimeAimMs.store(timeAim.MilliSeconds());
  mDeadlineBaseFromEpochMs.store(GetFromStartTimeMs() + vLag.MilliSeconds() + LogicTimeDeltaMs - DeadlineOffsetMs);
}

void TimeController::SetLogicTime(Time time, float logicSpeed) {
  mLogicTimeMs.store(time.MilliSeconds());
  mAvgHistory.Push(logicSpeed);
}

// Decides whether the next trusted tick may start. Take a 50 ms tick, an outrunning limit of 2 and
// an aim of 1000: logic at 950 is due at once, at 1000 it is due at the deadline, at 1020 it is
// due 20 ms after it, and at 1100 it is not due until the aim moves. The differences are taken in
// 64 bits so that distant times cannot overflow.
bool TimeController::IsLogicWorkDue(int32_t aim, int32_t logic, int32_t now, int32_t deadlineBase) {
  const int64_t ahead = int64_t(aim) - int64_t(logic);
  if (ahead >= LogicTimeDeltaMs) return true;
  // The tick being computed may end at most MaxLogicOutrunningTicks ticks
  // beyond the aim; each millisecond ahead moves the deadline 1 ms later.
  if (ahead >= -int64_t(MaxLogicOutrunningTicks - 1) * LogicTimeDeltaMs) {
    return int64_t(now) >= int64_t(deadlineBase) + (int64_t(logic) - int64_t(aim));
  }
  return false;
}

// Polls once a millisecond and leaves by exception when told to end, which unwinds the tick that
// is waiting here. The interrupt is tested first, so with both flags set the exit counts as
// forced, and Run records it as a failure. With null flags, work falling due is the way out.
void TimeController::WaitLogicWork(const std::atomic<bool>* stop, const std::atomic<bool>* interrupt) const {
  for (;;) {
    if (interrupt != nullptr && interrupt->load()) throw LogicThreadInterrupted(false);
    if (stop != nullptr && stop->load()) throw LogicThreadInterrupted(true);
    if (IsLogicWorkDue(mLogicTimeAimMs.load(), mLogicTimeMs.load(), GetFromStartTimeMs(),
                       mDeadlineBaseFromEpochMs.load())) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int32_t TimeController::GetFromStartTimeMs() const {
  const double fromStart = mClock.NowMs() - mStartMs;
  // Converting a double outside the int32_t range is undefined, so such a value is replaced. The
  // condition is written as a negation so that NaN, which fails both comparisons, is caught as
  // well.
  if (!(fromStart > -2147483648.0 && fromStart < 2147483647.0)) return INT32_MIN;
  return int32_t(fromStart);
}

// --- The trusted world with its clock -----------------------------------------------------------

namespace {

class TrustedLogicSolo final : public Common::SharedLogic, public ISoloLogic {
 public:
  // `wait` runs right before the tick's commands are collected.
  TrustedLogicSolo(const TrustedSideParts& parts, Common::ITrustedSideTransport& transport,
                   std::unique_ptr<Trusted::BattleScript> battleScript, std::unique_ptr<Common::SubtractiveRandom> rnd,
                   std::function<void()> wait)
      : mRandom(std::move(rnd)) {
    // Checked first because the topology and the map are dereferenced below, before the world is
    // built.
    if (battleScript == nullptr || parts.BattleData == nullptr || parts.BattleData->MapData == nullptr) {
      throw Shared::ArgumentNullException("the local battle server needs its script, battle data and map");
    }
    const Shared::IDateTimeProvider& clock =
        parts.DateTimeProvider != nullptr ? *parts.DateTimeProvider : Shared::UtcNowDateTimeProvider::Instance();
    mFactory = Trusted::FactoryMap::CreateFactoryMap();
    mMovement = mFactory->CreateMovement(*parts.BattleData->MapData);
    // Shared data gets the addresses of the topology, generator and movement. The topology's
    // address survives the later move of the script, since that moves the owning pointer and not
    // the script itself.
    mSharedData = std::make_unique<Common::SharedData>(&battleScript->Topology(), mRandom.get(), mMovement.get(),
                                                       *mFactory);
    SharedLogic::Construct(mSharedData.get());
    mSharedData->mActivateHeroStrategyLocked = parts.HeroKeepsItsBot;
    if (parts.HeroKeepsItsBot) {
      // The player takes the hero from its bot as in the in-process battle.
      mFactory->AllowOwnUnitCheat(std::string(Trusted::CheatChangeHeroStrategyLock::Name));
      mFactory->AllowOwnUnitCheat(std::string(Trusted::CheatAutopilot::Name));
    }
    const Common::IMovement& movement = *mMovement;
    Shared::Log::d("MOVEMENT {0}", typeid(movement).name());
    mAi = Trusted::Ai::BuildStaticResources();
    mWorld = Trusted::ConstructBattleScriptHeper::ConstructTrustedLogic(
        parts.Role, *mFactory, *parts.BattleData, std::move(battleScript), *mSharedData, parts.P2pSynchronizer,
        transport, true, parts.SelectedHeroes, nullptr, parts.StatisticsTracker, mAi.get(), clock);
    if (mWorld == nullptr) throw Shared::InvalidOperationException("the trusted world could not be built");
    mProfiled = std::make_unique<Common::BattleTrustedProfileable>(*mWorld);
    // The wait is handed to the outermost wrapper, so pacing happens inside a tick. Whoever calls
    // Tick on this object may therefore block there or receive LogicThreadInterrupted.
    mOrder = std::make_unique<Common::BattleTrustedOnly>(*mProfiled, std::move(wait));
  }

  // An exception leaving a destructor would end the program, so errors from closing the world are
  // logged here.
  ~TrustedLogicSolo() override {
    try {
      DestroyTrusted();
    } catch (const std::exception& e) {
      Shared::Log::wtf(e);
    }
  }

  void OnTick(DeltaTime dt) override { mOrder->Tick(dt); }
  void Tick(DeltaTime dt) override { SharedLogic::Tick(dt); }
  Shared::Time LogicTime() const override { return SharedLogic::Time(); }
  Shared::Time LogicGameTime() const override { return SharedLogic::GameTime(); }
  bool IsFinished() const override { return SharedLogic::IsFinished(); }
  // Can be called repeatedly: Run calls it explicitly and the destructor calls it again. The flag
  // is set before the work, so a Destroy that throws is not tried a second time. The wrappers are
  // released before the world they refer to, and no tick may follow, because mOrder is then null.
  void DestroyTrusted() override {
    if (mDestroyed) return;
    mDestroyed = true;
    if (mWorld != nullptr) mWorld->Destroy();
    if (mSharedData != nullptr) mSharedData->Destroy();
    mOrder.reset();
    mProfiled.reset();
    mWorld.reset();
  }
  Trusted::TrustedLogic& World() const { return *mWorld; }

 private:
  // Declaration order matters: members are destroyed in reverse, so the generator, factory and
  // movement outlive the shared data and the world that use them.
  std::unique_ptr<Common::SubtractiveRandom> mRandom;
  std::unique_ptr<Trusted::FactoryMap> mFactory;
  std::unique_ptr<Common::IMovement> mMovement;
  std::unique_ptr<Common::SharedData> mSharedData;
  std::unique_ptr<Trusted::IAIResourcesHandler> mAi;
  std::unique_ptr<Trusted::TrustedLogic> mWorld;
  std::unique_ptr<Common::BattleTrustedProfileable> mProfiled;
  std::unique_ptr<Common::BattleTrustedOnly> mOrder;
  bool mDestroyed = false;
};

// The solo logic with the transport layer it records through or reads from.
class LayeredSoloLogic final : public ISoloLogic {
 public:
  // At most one of Writer, Reader and Check is set. It stands between the trusted world and the
  // transport behind it, and Logic holds a reference to it, so it must be in place before Logic is
  // built.
  std::unique_ptr<Trusted::ReplayWriterTransport> Writer;
  std::unique_ptr<Trusted::ReplayReadTransportWrapper> Reader;
  // Draws the replay's check where no writer does; its generator is the
  // logic's, and the logic goes first.
  std::unique_ptr<RandomCheckDrawTransport> Check;
  std::unique_ptr<TrustedLogicSolo> Logic;
  // The client's end of the trusted ticks; none in the replay variant.
  MemoryTransport* Memory = nullptr;

  ~LayeredSoloLogic() override {
    // The world closes its transport chain before the layers go.
    Logic.reset();
  }
  void Tick(DeltaTime dt) override { Logic->Tick(dt); }
  Time LogicTime() const override { return Logic->LogicTime(); }
  Time LogicGameTime() const override { return Logic->LogicGameTime(); }
  bool IsFinished() const override { return Logic->IsFinished(); }
  void DestroyTrusted() override { Logic->DestroyTrusted(); }
  // With no memory transport, this and ClientClosed answer true, so a loop waiting on them ends at
  // once.
  bool TicksDelivered() const override { return Memory == nullptr || Memory->UndeliveredTicks() == 0; }
  bool ClientClosed() const override { return Memory == nullptr || Memory->ClientClosed(); }
  void TakeReturned() override {
    if (Memory != nullptr) Memory->TakeReturned();
  }
};

// Per thread: the formulas' unit type and the selector kinds both battle
// sides register.
void PrepareLogicThread() {
  Trusted::UnitType::EnsureRegistered();
  Common::TargetSelectorConstructor::RegisterAdditionalTargetSelectors();
}

}  // namespace

// --- TrustedLogicAsync ---------------------------------------------------------------------

TrustedLogicAsync::TrustedLogicAsync(std::shared_ptr<TimeController> timeController, Build build,
                                     std::shared_ptr<void> keepAlive)
    : mTimeController(std::move(timeController)), mState(std::make_shared<State>()) {
  // The thread gets its own shares of the state and the controller and no pointer to this object.
  // That is what lets it be detached and run on after this object is gone.
  mThread = std::thread(&TrustedLogicAsync::Run, mState, mTimeController, std::move(build), std::move(keepAlive));
}

// Destroying a joinable std::thread ends the program, so the thread is either joined or detached
// here. The interrupt is raised before detaching so that a thread still waiting for the client
// gives up and ends by itself.
TrustedLogicAsync::~TrustedLogicAsync() {
  if (!mThread.joinable()) return;
  mState->Stopped.store(true);
  if (WaitEnded(std::chrono::milliseconds(AsyncServerBattle::TerminateWaitTimeMs))) {
    mThread.join();
  } else {
    mState->Interrupted.store(true);
    mThread.detach();
  }
}

// Body of the logic thread: build, tick, let the client take the last ticks, hold a finished world
// for reading, close it, then take back the client's messages. It reports two milestones.
// TrustedDone means the world is closed; Ended means the logic, the build and the kept-alive
// objects have been released. Stop waits for the first, and Join waits for the second.
void TrustedLogicAsync::Run(std::shared_ptr<State> state, std::shared_ptr<TimeController> controller, Build build,
                            std::shared_ptr<void> keepAlive) {
  std::unique_ptr<ISoloLogic> logic;
  // The first failure is kept, since later ones are often its consequences. The lock is needed
  // because FailureText copies the string from another thread.
  auto fail = [&state](const std::string& text) {
    std::lock_guard<std::mutex> lock(state->Lock);
    if (state->Failure.empty()) state->Failure = text;
  };
  try {
    // Comes before the build because the registrations are per thread and the new world relies on
    // them.
    PrepareLogicThread();
    logic = build(*controller, state->Stopped, state->Interrupted);
    if (logic == nullptr) throw Shared::InvalidOperationException("the trusted side could not be built");
    state->Built.store(true);
    // A stop is noticed here between ticks and, during a tick's wait, by WaitLogicWork. A tick
    // that is already computing runs to its end.
    while (!state->Stopped.load() && !logic->IsFinished()) {
      const auto started = std::chrono::steady_clock::now();
      logic->Tick(DeltaTime(AsyncServerBattle::LogicTimeDeltaMs));
      // The measured time includes the wait for due work, because that wait runs inside Tick. A
      // tick lasting 25 ms against a 50 ms period is reported as 0.5.
      const double elapsed =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
      // The game time is published before the logic time, so a thread that sees the new logic time
      // also finds a game time at least as recent.
      state->GameTimeMs.store(logic->LogicGameTime().MilliSeconds());
      controller->SetLogicTime(logic->LogicTime(), float(elapsed / double(AsyncServerBattle::LogicTimeDeltaMs)));
    }
    // The battle's end is in the last ticks: the client takes them first
    // (it is let go at a stop, or after a client that stopped taking).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(DeliveryWaitLimitMs);
    // The time limit keeps a client that no longer takes messages from holding this thread for
    // good.
    while (!state->Stopped.load() && !logic->TicksDelivered() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The main thread reads the result from the world as it ended, as in
    // process; closing it disconnects the players, which the statistics
    // would count as idle time.
    if (logic->IsFinished()) {
      // Set once ticking is over. From here until a stop or an interrupt the thread leaves the
      // world alone, so the main thread can read it without a lock.
      state->WorldFinished.store(true);
      while (!state->Stopped.load() && !state->Interrupted.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    if (logic != nullptr) logic->DestroyTrusted();
  } catch (const LogicThreadInterrupted& e) {
    // A requested stop is an ordinary end and leaves the failure text empty; a forced interrupt is
    // recorded as a failure.
    if (!e.Requested()) {
      Shared::Log::wtf(e);
      fail(e.what());
    }
    // The world still has to be closed after an interrupted tick. A second exception here would
    // leave the thread function and end the program, so it is caught separately.
    try {
      if (logic != nullptr) logic->DestroyTrusted();
    } catch (const std::exception& again) {
      Shared::Log::wtf(again);
    }
  } catch (const std::exception& e) {
    Shared::Log::wtf(e);
    fail(e.what());
    try {
      if (logic != nullptr) logic->DestroyTrusted();
    } catch (const std::exception& again) {
      Shared::Log::wtf(again);
    }
  }
  {
    // The flag is set under the lock, although it is atomic, so that a waiter cannot test it, miss
    // the notification and then sleep through its whole limit.
    std::lock_guard<std::mutex> lock(state->Lock);
    state->TrustedDone.store(true);
  }
  state->EndedChanged.notify_all();
  try {
    // The client still holds messages of this thread's pools (the last
    // ticks'): they come back when it closes, and go back here.
    while (logic != nullptr && !logic->ClientClosed() && !state->Interrupted.load()) {
      logic->TakeReturned();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (logic != nullptr) logic->TakeReturned();
  } catch (const std::exception& e) {
    Shared::Log::wtf(e);
  }
  try {
    // The logic goes first because it refers to the transport and layer that keepAlive holds. The
    // build is cleared too, as its captures include the script's holder.
    logic.reset();
    build = nullptr;
    keepAlive.reset();
  } catch (...) {
  }
  {
    // Set last, so whoever sees Ended knows that this thread has finished with the shared objects.
    std::lock_guard<std::mutex> lock(state->Lock);
    state->Ended.store(true);
  }
  state->EndedChanged.notify_all();
}

// Asks the thread to close its world and waits for that, not for the thread's end, since the
// thread may still need the client to return messages. If the first wait runs out, it interrupts
// and waits once more, so the call can take up to twice the given duration. Negative durations
// count as zero.
void TrustedLogicAsync::Stop(DeltaTime waitDuration) {
  mState->Stopped.store(true);
  if (!mThread.joinable()) return;
  const std::chrono::milliseconds wait(std::max(0, waitDuration.MilliSeconds()));
  if (!WaitTrustedDone(wait)) {
    mState->Interrupted.store(true);
    Shared::Log::e("Stop: Logic thread not stopped!");
    if (!WaitEnded(wait)) {
      // A thread that truly hangs keeps its own share of the state.
      mThread.detach();
      return;
    }
  }
  // Stopped: a thread that still waits for the client's end is joined by
  // Join or the destructor.
  if (HasEnded()) mThread.join();
}

// Meant to follow the closing of the client world. Called earlier, the thread would still be
// waiting for the client and the first wait would run out. As in Stop, the total wait is at most
// twice the duration, after which the thread is detached.
void TrustedLogicAsync::Join(DeltaTime waitDuration) {
  if (!mThread.joinable()) return;
  mState->Stopped.store(true);
  const std::chrono::milliseconds wait(std::max(0, waitDuration.MilliSeconds()));
  if (!WaitEnded(wait)) {
    mState->Interrupted.store(true);
    if (!WaitEnded(wait)) {
      mThread.detach();
      return;
    }
  }
  mThread.join();
}

// Returns a copy made under the lock, since the logic thread may be writing the text.
std::string TrustedLogicAsync::FailureText() const {
  std::lock_guard<std::mutex> lock(mState->Lock);
  return mState->Failure;
}

// Returns false when the limit passes first. A flag that is already set returns at once, without
// needing a notification.
bool TrustedLogicAsync::WaitTrustedDone(std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mState->Lock);
  return mState->EndedChanged.wait_for(lock, limit,
                                       [this] { return mState->TrustedDone.load() || mState->Ended.load(); });
}

bool TrustedLogicAsync::WaitEnded(std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mState->Lock);
  return mState->EndedChanged.wait_for(lock, limit, [this] { return mState->Ended.load(); });
}

// --- TrustedLogicSync ---------------------------------------------------------------------

TrustedLogicSync::~TrustedLogicSync() {
  try {
    DestroyLogic();
  } catch (const std::exception& e) {
    Shared::Log::wtf(e);
  }
}

// Runs the trusted ticks on the calling thread, before returning. Whole ticks are taken until less
// than one remains: with a 50 ms tick, an aim of 170 and logic at 0, it ticks to 150 and leaves 20
// for a later call. Storing the new logic time inside the loop is what shrinks the lag and ends
// it. The speed passed is a constant, not a measurement.
void TrustedLogicSync::SetLogicTimeAim(Time time, DeltaTime vLag) {
  mTimeController.SetLogicTimeAim(time, vLag);
  if (mLogic == nullptr) return;
  while (mTimeController.GetServerLag() >= DeltaTime(AsyncServerBattle::LogicTimeDeltaMs) && !mLogic->IsFinished()) {
    mLogic->Tick(DeltaTime(AsyncServerBattle::LogicTimeDeltaMs));
    mTimeController.SetLogicTime(mLogic->LogicTime(), 0.1f);
  }
}

// Does nothing when the logic is already gone, so the destructor may follow an earlier call.
void TrustedLogicSync::DestroyLogic() {
  if (mLogic == nullptr) return;
  mLogic->DestroyTrusted();
  mLogic.reset();
}

// --- AsyncServerBattle ---------------------------------------------------------------------

namespace {

std::unique_ptr<SyncClient> BuildClient(SyncClientConstructionData& data, const Common::BattleData& battleData,
                                        const Common::BattleTopology& topology, PlayerRole role,
                                        IUntrustedSideTransport& transport, DeltaTime predictionLimit,
                                        float predictionErrorLimit, Common::SubtractiveRandom* rnd,
                                        const Shared::IDateTimeProvider& clock) {
  data.Setup(battleData.BattleScriptType, &topology, role, battleData.MapData, battleData.UnitDescriptions,
             battleData.ItemsDescriptions, &transport, predictionLimit, predictionErrorLimit, nullptr, nullptr, rnd,
             &clock, nullptr,
             std::make_unique<Client::Battle::Untrusted::Interpolators::BufferedInterpolator>(
                 Time::Zero(), DeltaTime(AsyncServerBattle::InterpolatorTargetLagMs)));
  return data.Construct();
}

int32_t TickCountSeed() {
  // Goes through an unsigned type to keep the low 32 bits of the count: 4294967297 becomes 1. The
  // seed therefore wraps on a machine that has been up for long.
  return int32_t(uint32_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count()));
}

}  // namespace

AsyncServerBattle::AsyncServerBattle(std::unique_ptr<SyncClient> client, std::shared_ptr<MemoryTransport> transport,
                                     std::shared_ptr<TimeController> controller,
                                     IFrameStatsProvider* frameStatsProvider,
                                     Telemetry::Telemetries::TelemetryBattle* telemetry)
    : mTransport(std::move(transport)),
      mClient(client.get()),
      mFrameStatsProvider(frameStatsProvider),
      mTimeController(std::move(controller)),
      mTelemetry(telemetry) {
  // Ownership passes to the base here. mClient was filled from the same pointer in the initializer
  // list, before this move, and stays a plain view of the object.
  SetBattle(std::move(client));
}

// Builds the client world on the calling thread, then starts the logic thread, which builds the
// trusted world itself, and waits for its first tick. The battle is returned even if that tick
// fails to come; the failure is then stored and IsFinished reports true. The caller's battle data,
// heroes, tracker, writer and clock are passed on by address and must outlive the battle.
std::unique_ptr<AsyncServerBattle> AsyncServerBattle::Construct(
    Trusted::IP2PSynchronizer* p2pSynchronizer, std::unique_ptr<Trusted::BattleScript> battleScript, PlayerRole role,
    const Common::BattleData& battleData, SyncClientConstructionData& syncClientData,
    const Common::PlayerDataSet* selectedHeroes, Shared::Battle::ILogicInfoPresenterProxy*,
    Trusted::IBattleStatisticsTracker* statisticsTracker, Telemetry::Telemetries::TelemetryBattle* telemetry,
    int32_t seed, Common::ILogWriter* replayWriter, IFrameStatsProvider* frameStatsProvider,
    const Shared::IDateTimeProvider* dateTimeProvider, const ILocalClock& clock,
    const TrustedSideLayer& trustedSideLayer, bool heroKeepsItsBot, bool drawRandomCheck,
    ReplayTickWriter* clientRecords) {
  if (battleScript == nullptr || battleData.MapData == nullptr) {
    throw Shared::ArgumentNullException("the local battle server needs its script and map");
  }
  const Shared::IDateTimeProvider& dates =
      dateTimeProvider != nullptr ? *dateTimeProvider : Shared::UtcNowDateTimeProvider::Instance();
  auto transport = std::make_shared<MemoryTransport>(role);
  // The average covers as many ticks as fit in its time window: a 1000 ms window with 50 ms ticks
  // gives 20 samples. The lower bound covers a window shorter than one tick.
  auto controller = std::make_shared<TimeController>(std::max(1, LogicSpeedAvgDeltaTimeMs / LogicTimeDeltaMs), clock);
  // The client world draws from a generator of its own: the trusted one
  // lives on the other thread.
  auto clientRandom = std::make_unique<Common::SubtractiveRandom>(seed);
  std::unique_ptr<IUntrustedSideTransport> recordedSide;
  std::unique_ptr<Shared::IDateTimeProvider> recordedClock;
  // When recording, the client world gets its transport and its dates through wrappers that write
  // to the records. The trusted side keeps the plain ones.
  if (clientRecords != nullptr) {
    recordedSide = std::make_unique<UntrustedReplayWriterTransport>(*clientRecords, *transport);
    recordedClock = std::make_unique<ReplayWriteDateTimeProvider>(*clientRecords, dates);
  }
  std::unique_ptr<SyncClient> client = BuildClient(
      syncClientData, battleData, battleScript->Topology(), role,
      recordedSide != nullptr ? *recordedSide : static_cast<IUntrustedSideTransport&>(*transport),
      DeltaTime(PredictionLimitMs), PredictionErrorLimit, clientRandom.get(),
      recordedClock != nullptr ? *recordedClock : dates);
  std::unique_ptr<AsyncServerBattle> battle(
      new AsyncServerBattle(std::move(client), std::move(transport), std::move(controller), frameStatsProvider,
                            telemetry));
  // The client already uses these objects by address. Moving the owning pointers into the battle
  // leaves those addresses valid and makes the objects live as long as the battle.
  battle->mClientRandom = std::move(clientRandom);
  battle->mClientRecords = clientRecords;
  battle->mRecordedSide = std::move(recordedSide);
  battle->mRecordedClock = std::move(recordedClock);
  // Needs the finished client world, and must come before the first client tick is recorded.
  if (clientRecords != nullptr) clientRecords->Init(&battle->mClient->World());

  TrustedSideParts parts;
  parts.P2pSynchronizer = p2pSynchronizer;
  parts.Role = role;
  parts.BattleData = &battleData;
  parts.SelectedHeroes = selectedHeroes;
  parts.StatisticsTracker = statisticsTracker;
  parts.DateTimeProvider = &dates;
  parts.HeroKeepsItsBot = heroKeepsItsBot;
  MemoryTransport* memory = battle->mTransport.get();
  // Made here, before the thread that uses it starts.
  std::shared_ptr<Common::ITrustedSideTransport> layer = trustedSideLayer ? trustedSideLayer(*memory) : nullptr;
  Common::ITrustedSideTransport* front = layer != nullptr ? layer.get() : memory;
  // The script moves into the thread's build, which runs once.
  auto script = std::make_shared<std::unique_ptr<Trusted::BattleScript>>(std::move(battleScript));
  // Runs on the logic thread, so the generator and the world are created where they are used. The
  // script sits in a shared holder because a lambda that owned it directly could not be copied. A
  // second run would find the holder empty and throw.
  auto build = [parts, memory, front, script, seed, replayWriter, drawRandomCheck](
                   TimeController& pacing, const std::atomic<bool>& stop,
                   const std::atomic<bool>& interrupt) -> std::unique_ptr<ISoloLogic> {
    auto layered = std::make_unique<LayeredSoloLogic>();
    auto random = std::make_unique<Common::SubtractiveRandom>(seed);
    Common::ITrustedSideTransport* trustedTransport = front;
    // The writer takes precedence: with one present, no separate check layer is added even if
    // drawRandomCheck is set.
    if (replayWriter != nullptr) {
      layered->Writer = std::make_unique<Trusted::ReplayWriterTransport>(*replayWriter, *front);
      trustedTransport = layered->Writer.get();
    } else if (drawRandomCheck) {
      // Must come before the logic is built, because random is empty after the move below. The
      // generator object itself stays where it is, so the reference taken here remains valid.
      layered->Check = std::make_unique<RandomCheckDrawTransport>(*front, *random);
      trustedTransport = layered->Check.get();
    }
    layered->Logic = std::make_unique<TrustedLogicSolo>(
        parts, *trustedTransport, std::move(*script), std::move(random),
        [&pacing, &stop, &interrupt] { pacing.WaitLogicWork(&stop, &interrupt); });
    // The writer needs the built world, and is set up before the connect below so that it is ready
    // for the first traffic.
    if (layered->Writer != nullptr) layered->Writer->Init(layered->Logic->World());
    layered->Memory = memory;
    // Connected on this thread before its first tick: the world's answer
    // to the connect never overlaps a tick.
    memory->FakeConnect();
    return layered;
  };
  // What the thread touches stays alive with it.
  struct KeptAlive {
    std::shared_ptr<MemoryTransport> Transport;
    std::shared_ptr<Common::ITrustedSideTransport> Layer;
  };
  std::shared_ptr<void> keepAlive =
      layer != nullptr ? std::shared_ptr<void>(std::make_shared<KeptAlive>(KeptAlive{battle->mTransport, layer}))
                       : std::shared_ptr<void>(battle->mTransport);
  // The thread starts inside this constructor, so everything it uses has to be ready by now. A
  // second, typed pointer is kept beside the owner for the calls that exist just in the threaded
  // variant.
  auto async = std::make_unique<TrustedLogicAsync>(battle->mTimeController, std::move(build), std::move(keepAlive));
  battle->mAsyncLogic = async.get();
  battle->mLogicThread = std::move(async);
  battle->WaitFirstTick();
  return battle;
}

// Plays a recorded battle with both worlds on the calling thread. The trusted world gets its
// commands through the replay reader and its seed from the log, so it draws the recorded battle's
// random numbers. The client is built with zero prediction limits and a seed of its own.
std::unique_ptr<AsyncServerBattle> AsyncServerBattle::Construct(
    Trusted::IP2PSynchronizer* p2pSynchronizer, std::unique_ptr<Trusted::BattleScript> battleScript, PlayerRole role,
    const Common::BattleData& battleData, SyncClientConstructionData& syncClientData,
    const Common::PlayerDataSet* selectedHeroes, Shared::Battle::ILogicInfoPresenterProxy*,
    Trusted::IBattleStatisticsTracker* statisticsTracker, Telemetry::Telemetries::TelemetryBattle* telemetry,
    Common::ReplayLog& replay, const Shared::IDateTimeProvider* dateTimeProvider, const ILocalClock& clock) {
  if (battleScript == nullptr || battleData.MapData == nullptr) {
    throw Shared::ArgumentNullException("the local battle server needs its script and map");
  }
  // The trusted world is built and ticked on this thread, so the per-thread registrations are
  // needed here.
  PrepareLogicThread();
  const Shared::IDateTimeProvider& dates =
      dateTimeProvider != nullptr ? *dateTimeProvider : Shared::UtcNowDateTimeProvider::Instance();
  auto transport = std::make_shared<MemoryTransport>(role);
  auto controller = std::make_shared<TimeController>(std::max(1, LogicSpeedAvgDeltaTimeMs / LogicTimeDeltaMs), clock);
  auto clientRandom = std::make_unique<Common::SubtractiveRandom>(TickCountSeed());
  std::unique_ptr<SyncClient> client = BuildClient(syncClientData, battleData, battleScript->Topology(), role,
                                                   *transport, DeltaTime::Zero(), 0.0f, clientRandom.get(), dates);
  std::unique_ptr<AsyncServerBattle> battle(
      new AsyncServerBattle(std::move(client), std::move(transport), std::move(controller), nullptr, telemetry));
  battle->mClientRandom = std::move(clientRandom);

  TrustedSideParts parts;
  parts.P2pSynchronizer = p2pSynchronizer;
  parts.Role = role;
  parts.BattleData = &battleData;
  parts.SelectedHeroes = selectedHeroes;
  parts.StatisticsTracker = statisticsTracker;
  parts.DateTimeProvider = &dates;
  auto layered = std::make_unique<LayeredSoloLogic>();
  layered->Reader = std::make_unique<Trusted::ReplayReadTransportWrapper>(replay, role, *battle->mTransport);
  TimeController& timeController = *battle->mTimeController;
  // The wait gets no stop flags. That is enough because TrustedLogicSync ticks when the logic is
  // at least one whole tick behind, and then WaitLogicWork returns without sleeping.
  layered->Logic = std::make_unique<TrustedLogicSolo>(parts, *layered->Reader, std::move(battleScript),
                                                      std::make_unique<Common::SubtractiveRandom>(replay.rndSeed),
                                                      [&timeController] { timeController.WaitLogicWork(); });
  layered->Reader->Init(layered->Logic->World());
  battle->mReplayReader = layered->Reader.get();
  battle->mLogicThread = std::make_unique<TrustedLogicSync>(*battle->mTimeController, std::move(layered));
  // Comes before WaitFirstTick, which runs the first trusted tick straight away in this variant.
  battle->mTransport->FakeConnect();
  battle->WaitFirstTick();
  return battle;
}

AsyncServerBattle::~AsyncServerBattle() {
  if (mDestroyed) return;
  // The client world uses the transport this object owns: it goes first,
  // after the logic thread.
  try {
    if (mLogicThread != nullptr) mLogicThread->ForceStop();
    Destroy();
  } catch (const std::exception& e) {
    Shared::Log::wtf(e);
  }
}

// Sets the aim one tick past zero, which makes the first trusted tick due at once. In the replay
// variant that call has already run the tick. In the threaded variant the loop polls the lag every
// millisecond until the tick arrives, the thread ends or the time limit passes.
bool AsyncServerBattle::WaitFirstTick() {
  mLogicThread->SetLogicTimeAim(Time::Zero() + DeltaTime(LogicTimeDeltaMs), DeltaTime(LogicTimeDeltaMs));
  if (mAsyncLogic == nullptr) return mTimeController->GetServerLag() <= DeltaTime::Zero();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(FirstTickWaitLimitMs);
  while (mTimeController->GetServerLag() > DeltaTime::Zero()) {
    // A thread that is done will not tick any more. If it left an error text, CheckLogicThread has
    // stored it; if it ended without one, that still counts as a failure here.
    if (mAsyncLogic->TrustedDone()) {
      CheckLogicThread();
      if (mFailure == LogicFailure::None) {
        Fail(LogicFailure::Disconnected, "the logic thread ended before its first tick");
      }
      return false;
    }
    if (std::chrono::steady_clock::now() >= limit) {
      Fail(LogicFailure::LogicHung, "the first trusted tick did not come in time");
      return false;
    }
    mAsyncLogic->WaitEnded(std::chrono::milliseconds(1));
  }
  return true;
}

// The first failure wins, so the stored reason is the original one and a single error line is
// logged.
void AsyncServerBattle::Fail(LogicFailure failure, std::string text) {
  if (mFailure != LogicFailure::None) return;
  mFailure = failure;
  mFailureText = std::move(text);
  Shared::Log::e("The local battle server stopped: {0}", mFailureText);
}

// A thread that ended without an error text is a normal end and leaves the battle unfailed.
void AsyncServerBattle::CheckLogicThread() {
  if (mAsyncLogic == nullptr || mFailure != LogicFailure::None || !mAsyncLogic->TrustedDone()) return;
  const std::string failure = mAsyncLogic->FailureText();
  if (!failure.empty()) Fail(LogicFailure::Disconnected, "the logic thread failed: " + failure);
}

// Limits a frame so that the client does not run past the prediction limit ahead of the trusted
// world. Taking a limit of 500 ms and a frame of 33 ms, a lag of 480 gives a step of 20, while a
// lag of 520 gives -20, which VisualTick treats as no step. At time zero the step is raised to a
// whole logic tick, so the client world starts even on a very short frame.
DeltaTime AsyncServerBattle::VisualStep(DeltaTime dt, DeltaTime serverLag, bool clientAtZero) {
  DeltaTime step = std::min(dt, DeltaTime(PredictionLimitMs) - serverLag);
  if (clientAtZero && step < DeltaTime(LogicTimeDeltaMs)) step = DeltaTime(LogicTimeDeltaMs);
  return step;
}

void AsyncServerBattle::VisualTick(DeltaTime dt) {
  CheckLogicThread();
  if (mFailure != LogicFailure::None) return;
  const DeltaTime serverLag = mTimeController->GetServerLag();
  const DeltaTime step = VisualStep(dt, serverLag, mClient->Time() == Time::Zero());
  if (step > DeltaTime::Zero()) {
    // mVisualLag is how far the drawn time trails the client's logic time. With 50 ms client
    // ticks, a lag of 10 and a step of 30 give -20; one tick brings it back to 30. Exactly zero
    // also ticks, so the lag is positive after the loop.
    mVisualLag -= step;
    while (mVisualLag <= DeltaTime::Zero()) {
      const DeltaTime tick(LogicTimeDeltaUntrustedMs);
      Common::DeltaTimeData logicCall(tick);
      // The start and end records enclose the tick, so whatever the client reads from its recorded
      // transport and clock meanwhile falls between them.
      if (mClientRecords != nullptr) mClientRecords->WriteStart(Action::LogicTick, &logicCall);
      mClient->Tick(tick);
      if (mClientRecords != nullptr) mClientRecords->WriteEnd(Action::LogicTick, nullptr);
      mVisualLag += tick;
      // Published after each client tick, not once per frame, so the logic thread can start early
      // when a long frame takes several ticks. In the replay variant this call runs the trusted
      // ticks itself.
      mLogicThread->SetLogicTimeAim(mClient->Time(), mVisualLag);
    }
    Common::DeltaTimeData visualCall(step);
    if (mClientRecords != nullptr) mClientRecords->WriteStart(Action::VisualTick, &visualCall);
    mClient->VisualTick(step);
    if (mClientRecords != nullptr) mClientRecords->WriteEnd(Action::VisualTick, nullptr);
  }
  if (mDashboard != nullptr) {
    mDashboard->AvgParam("Server Lag", double(serverLag.MilliSeconds()));
    const float speed = mTimeController->GetAvgSpeed();
    // Inverts the average load into a percentage: 0.5 of a period per tick shows as 200. An
    // average of zero divides to infinity, which cannot be converted to an integer, so INT32_MIN
    // is shown instead.
    const double logicSpeed = 100.0 / double(speed);
    mDashboard->SetParam("Logic Speed", std::isfinite(logicSpeed) && std::fabs(logicSpeed) < 2147483647.0
                                            ? int32_t(logicSpeed)
                                            : INT32_MIN);
  }
  if (mTelemetry != nullptr && mFrameStatsProvider != nullptr) {
    // Reports the limited step rather than the frame's dt, so a frame held back by the server lag
    // appears as zero or negative.
    mTelemetry->AppendVisualTick(step, mFrameStatsProvider->FPS(), mFrameStatsProvider->TimeToCalculateFrame());
    if (mTelemetry->ShouldCollectMemoryStats) {
      mTelemetry->AppendMemoryStats(mFrameStatsProvider->TotalUsedMemory(), mFrameStatsProvider->TotalReservedMemory());
    }
  }
}

void AsyncServerBattle::PushCheat(const std::string& cmd) {
  Common::StringData payload(cmd);
  if (mClientRecords != nullptr) mClientRecords->WriteStart(Action::SendCheat, &payload);
  BattleWrapper::PushCheat(cmd);
  if (mClientRecords != nullptr) mClientRecords->WriteEnd(Action::SendCheat, nullptr);
}

void AsyncServerBattle::SetDashboard(std::unique_ptr<Common::IDashboard> dashboard) {
  // The plain pointer is taken before ownership moves to the client. A null dashboard falls back
  // to the one the client world has, and an inactive one is dropped so that VisualTick skips its
  // figures.
  mDashboard = dashboard.get();
  mClient->SetDashboard(std::move(dashboard));
  if (mDashboard == nullptr) mDashboard = mClient->World().Dashboard();
  if (mDashboard != nullptr && !mDashboard->IsActive()) mDashboard = nullptr;
}

const Trusted::ReplayReader* AsyncServerBattle::ReplayReader() const {
  return mReplayReader != nullptr ? &mReplayReader->Reader() : nullptr;
}

// A failure finishes the battle whatever the client world says, so the caller does not wait for an
// end that cannot come. In the replay variant the client's word is enough, as no other thread
// touches the world.
bool AsyncServerBattle::IsFinished() const {
  if (mFailure != LogicFailure::None) return true;
  // The result is read while the logic thread holds its finished world
  // still, or once the trusted side is gone: never while it ticks or closes.
  return mClient->IsFinished() && (mAsyncLogic == nullptr || mAsyncLogic->WorldFinished());
}

// Once the battle is over, the trusted world's game time is given instead of the client's. After a
// failure, or once the replay's logic has been released, the client's time is used.
Shared::Time AsyncServerBattle::GameTime() const {
  if (mFailure == LogicFailure::None && IsFinished()) {
    if (mAsyncLogic != nullptr) return mAsyncLogic->LogicGameTime();
    if (auto* sync = dynamic_cast<TrustedLogicSync*>(mLogicThread.get()); sync != nullptr && sync->Logic() != nullptr) {
      return sync->Logic()->LogicGameTime();
    }
  }
  return BattleWrapper::GameTime();
}

// Safe to call twice, and the destructor relies on that. The reader pointer is cleared because the
// reader belongs to the logic being stopped. Joining before the client is destroyed would leave
// the thread waiting for messages the client still holds.
void AsyncServerBattle::Destroy() {
  if (mDestroyed) return;
  mDestroyed = true;
  if (mLogicThread != nullptr) mLogicThread->Stop(DeltaTime(TerminateWaitTimeMs));
  mReplayReader = nullptr;
  // The client world gives back the messages of the logic thread it still
  // holds; the thread takes them home before it ends.
  mClient->Destroy();
  if (mAsyncLogic != nullptr) mAsyncLogic->Join(DeltaTime(TerminateWaitTimeMs));
}

}  // namespace Mixed
