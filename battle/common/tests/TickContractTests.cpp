// The battle tick contract: the clock of SharedLogic.Tick, the exact order
// of the sixteen mixed steps and of the trusted-only order, the forwarding,
// profiling and remote forms, the transport base's connect events (also
// subscribed from several threads), and a command that a client step makes
// and a trusted step of the same tick applies, with the tick's messages
// travelling back.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "battle/common/tests/TickSupport.h"

using namespace TickTest;

namespace {

// T marks a step of the trusted world and C one of the client. Client strategies and sending come
// before the trusted collecting and processing, which is what lets a command take effect in the
// tick that made it. Later tests rely on the two-character prefix and on the positions in this
// list.
const StepLog MIXED_ORDER = {
    "T:ProcessBattleScript", "C:SyncFromServer",       "T:ProcessAbilities", "C:ProcessStrategies",
    "C:SendCommands",        "T:CollectCommands",      "T:ProcessStrategies", "T:ProcessCommands",
    "T:ProcessCheats",       "T:RefreshEntities",      "T:DestroyEntities",  "C:DestroyEntities",
    "T:PostProcessBattleScript", "T:SendSyncWorld",    "T:ResetEvents",      "C:NotifyEnvironment",
};

// The entry "wait" is no step of the world: it is logged by the callback handed to
// BattleTrustedOnly and marks the pause between the strategies and the collecting of commands.
const StepLog TRUSTED_ONLY_ORDER = {
    "T:ProcessBattleScript", "T:ProcessAbilities", "T:ProcessStrategies",     "wait",
    "T:CollectCommands",     "T:ProcessCommands",  "T:ProcessCheats",         "T:RefreshEntities",
    "T:DestroyEntities",     "T:PostProcessBattleScript", "T:SendSyncWorld", "T:ResetEvents",
};

// Member order matters: Data is built from the topology, movement and constructor, and Logic from
// Data, so each is declared after what it refers to and is destroyed before it.
struct Battle : ::testing::Test {
  Battle() : Data(&Topology, nullptr, &Movement, Constructor), Logic(Data) {}

  BattleTopology Topology;
  CountingMovement Movement;
  DefaultUnitDataConstructor Constructor;
  SharedData Data;
  ComposedBattle Logic;
  StepLog Log;
};

TEST_F(Battle, TheFirstTickIsTickZeroFromZeroToItsLength) {
  Logic.Tick(DeltaTime(50));
  EXPECT_EQ(Data.TickId(), ID<LogicTick>(0));
  EXPECT_EQ(Data.TickTime().Start(), Time(0));
  EXPECT_EQ(Data.TickTime().End(), Time(50));
  EXPECT_EQ(Logic.GameTime(), Time(50));
  EXPECT_EQ(Logic.Time(), Time(50));
  // The movement is cleared once per tick. The finished-battle test uses the same counter to show
  // that a tick did nothing.
  EXPECT_EQ(Movement.Clears, 1);
  EXPECT_EQ(Logic.OnTicks, 1);
}

TEST_F(Battle, IntervalsFollowEachOtherAndGameTimeStopsWhilePaused) {
  struct Step {
    int32_t length;
    bool paused;
    int32_t tick, start, end, game;
  };
  // The interval keeps running while paused, from 83 to 123 to 163, but game time stays at 83. The
  // last tick ends at 163 + 17 = 180 and moves game time on from where it stopped, to 83 + 17 =
  // 100.
  const Step steps[] = {
      {50, false, 0, 0, 50, 50},   {33, false, 1, 50, 83, 83},  {40, true, 2, 83, 123, 83},
      {40, true, 3, 123, 163, 83}, {17, false, 4, 163, 180, 100},
  };
  for (const Step& s : steps) {
    Data.mGameTimePaused = s.paused;
    Logic.Tick(DeltaTime(s.length));
    EXPECT_EQ(Data.TickId(), ID<LogicTick>(s.tick));
    EXPECT_EQ(Data.TickTime().Start(), Time(s.start)) << s.tick;
    EXPECT_EQ(Data.TickTime().End(), Time(s.end)) << s.tick;
    EXPECT_EQ(Data.GameTime(), Time(s.game)) << s.tick;
  }
}

// Every step of a tick sees that tick's clock: its id, its interval and the
// game time already advanced by it.
std::string ClockOf(const SharedData& data) {
  return std::to_string(data.TickId().mId) + " [" + std::to_string(data.TickTime().Start().MilliSeconds()) + ", " +
         std::to_string(data.TickTime().End().MilliSeconds()) + "] game " +
         std::to_string(data.GameTime().MilliSeconds());
}

// Logs the tick's clock as a step sees it.
class ClockSeer {
 protected:
  // Both are held by reference, so the clock is read at the moment a step runs and not when the
  // object is made.
  ClockSeer(StepLog& log, const SharedData& data) : mLog(log), mData(data) {}
  void See() { mLog.push_back(ClockOf(mData)); }

 private:
  StepLog& mLog;
  const SharedData& mData;
};

class ClockTrusted final : public IBattleTrusted, ClockSeer {
 public:
  ClockTrusted(StepLog& log, const SharedData& data) : ClockSeer(log, data) {}
  void ProcessBattleScript() override { See(); }
  void ProcessAbilities() override { See(); }
  void CollectCommands() override { See(); }
  void ProcessStrategies() override { See(); }
  void ProcessCommands() override { See(); }
  void RefreshEntities() override { See(); }
  void DestroyEntities() override { See(); }
  void PostProcessBattleScript() override { See(); }
  void SendSyncWorld() override { See(); }
  void ResetEvents() override { See(); }
  void ProcessCheats() override { See(); }
};

class ClockUntrusted final : public IBattleUntrusted, ClockSeer {
 public:
  ClockUntrusted(StepLog& log, const SharedData& data) : ClockSeer(log, data) {}
  void SyncFromServer() override { See(); }
  void ProcessStrategies() override { See(); }
  void SendCommands() override { See(); }
  void DestroyEntities() override { See(); }
  void NotifyEnvironment() override { See(); }
};

TEST_F(Battle, EveryStepSeesItsTicksClock) {
  ClockTrusted trusted(Log, Data);
  ClockUntrusted client(Log, Data);
  BattleMixed mixed(trusted, client);
  // The result of Use is kept in a local until the test ends. As the last one declared it is
  // destroyed first, before the mixed logic and the two worlds it runs.
  const auto ticking = Logic.Use(mixed);
  struct Step {
    int32_t length;
    bool paused;
    const char* clock;
  };
  const Step steps[] = {
      {50, false, "0 [0, 50] game 50"},
      {33, false, "1 [50, 83] game 83"},
      {40, true, "2 [83, 123] game 83"},
      {17, false, "3 [123, 140] game 100"},
  };
  for (const Step& s : steps) {
    Log.clear();
    Data.mGameTimePaused = s.paused;
    Logic.Tick(DeltaTime(s.length));
    // The expected log is the same text sixteen times, so one step that sees the clock too early
    // or too late fails, as does a missing step.
    EXPECT_EQ(Log, StepLog(MIXED_ORDER.size(), s.clock));
  }
}

TEST_F(Battle, NothingHappensAfterTheBattleFinished) {
  RecordingTrusted trusted(Log);
  RecordingUntrusted client(Log);
  BattleMixed mixed(trusted, client);
  const auto ticking = Logic.Use(mixed);
  Logic.Tick(DeltaTime(50));
  // Set between two ticks, so the first tick is complete and whatever changes afterwards comes
  // from the ticks that should do nothing.
  Data.mBattleFinished = true;
  Log.clear();
  Logic.Tick(DeltaTime(50));
  Logic.Tick(DeltaTime(50));
  EXPECT_TRUE(Logic.IsFinished());
  EXPECT_TRUE(Log.empty());
  // The two later calls return without touching the clock: id, interval end and game time are
  // still those of the first tick, not 2 and 150.
  EXPECT_EQ(Data.TickId(), ID<LogicTick>(0));
  EXPECT_EQ(Data.TickTime().End(), Time(50));
  EXPECT_EQ(Data.GameTime(), Time(50));
  EXPECT_EQ(Movement.Clears, 1);
}

TEST_F(Battle, TheTimeScaleMarksOnlyARealChange) {
  // Setting the scale that is already in force leaves the mark alone, so a new battle starts at a
  // scale of 1.
  Data.SetLogicTimeScale(1.0f);
  EXPECT_FALSE(Data.LogicTimeScaleChanged());
  Data.SetLogicTimeScale(2.0f);
  EXPECT_TRUE(Data.LogicTimeScaleChanged());
  // The mark has to be taken back by whoever handled it. Only then does the next line show that
  // setting 2 again does not raise it.
  Data.SetLogicTimeScaleChanged(false);
  Data.SetLogicTimeScale(2.0f);
  EXPECT_FALSE(Data.LogicTimeScaleChanged());
  EXPECT_EQ(Logic.LogicTimeScale(), 2.0f);
}

TEST_F(Battle, SharedDataAnswersForItselfAndStartsWithADummyDashboard) {
  EXPECT_EQ(QueryImplementator<SharedData>(Data), &Data);
  EXPECT_FALSE(Data.Dashboard().IsActive());
  // An inactive dashboard hands out one and the same event whatever the name, so nothing may be
  // stored in it per name.
  EXPECT_EQ(&Data.Dashboard().Event("a"), &Data.Dashboard().Event("b"));
  // Null does not leave the reference dangling: an inactive dashboard takes its place, so callers
  // can go on using Dashboard() without a test.
  Data.SetDashboard(nullptr);
  EXPECT_FALSE(Data.Dashboard().IsActive());
}

TEST_F(Battle, MixedTickRunsTheSixteenStepsInOrder) {
  RecordingTrusted trusted(Log);
  RecordingUntrusted client(Log);
  BattleMixed mixed(trusted, client);
  const auto ticking = Logic.Use(mixed);
  Logic.Tick(DeltaTime(50));
  EXPECT_EQ(Log, MIXED_ORDER);
  Log.clear();
  Logic.Tick(DeltaTime(50));
  EXPECT_EQ(Log, MIXED_ORDER) << "every tick the same order";
}

TEST_F(Battle, TrustedOnlyOrderStepsStrategiesBeforeCollectingAndWaitsBetween) {
  RecordingTrusted trusted(Log);
  // No profiler is passed here, and the steps still have to be forwarded unchanged.
  BattleTrustedProfileable profiled(trusted);
  BattleTrustedOnly solo(profiled, [this] { Log.push_back("wait"); });
  const auto ticking = Logic.Use(solo);
  Logic.Tick(DeltaTime(50));
  EXPECT_EQ(Log, TRUSTED_ONLY_ORDER);
}

// Only the steps of the world that runs here have an effect.
TEST_F(Battle, RemoteFormsLeaveOnlyTheOtherWorldsSteps) {
  StepLog clientOnly, trustedOnly;
  // Splitting the full order by its first letter keeps the sequence within each world, so the two
  // expectations follow the list above when it changes.
  for (const std::string& step : MIXED_ORDER) (step[0] == 'C' ? clientOnly : trustedOnly).push_back(step);
  {
    TrustedLogicRemote remote;
    RecordingUntrusted client(Log);
    BattleMixed mixed(remote, client);
    // Ticked directly and not through Logic: the clock stays still, and just the order of the
    // steps is under test.
    mixed.Tick(DeltaTime(50));
    EXPECT_EQ(Log, clientOnly);
    EXPECT_EQ(remote.World(), nullptr);
  }
  Log.clear();
  {
    RecordingTrusted trusted(Log);
    UntrustedLogicRemote remote;
    BattleMixed mixed(trusted, remote);
    mixed.Tick(DeltaTime(50));
    // Interpolation falls to the client world as well, and the remote form must leave no trace of
    // it in the log.
    remote.PrepareInterpolation(DeltaTime(16));
    EXPECT_EQ(Log, trustedOnly);
  }
}

// Records the start of a step with a plus and its end with a minus, so one list shows both the
// order and the pairing.
class RecordingProfiler final : public IBattleStepProfiler {
 public:
  void BeginStep(const char* step) override { Calls.push_back(std::string("+") + step); }
  void EndStep(const char* step) override { Calls.push_back(std::string("-") + step); }
  StepLog Calls;
};

TEST_F(Battle, ForwardingAndProfilingFormsKeepTheOrder) {
  RecordingTrusted trusted(Log);
  RecordingUntrusted client(Log);
  RecordingProfiler profiler;
  // Three layers are stacked here: a plain forwarder inside a profiled form, and a profiled tick
  // around the whole. None of them may reorder, drop or repeat a step.
  BattleTrustedWrapper wrapped(trusted);
  BattleTrustedProfileable profiledTrusted(wrapped, &profiler);
  BattleUntrustedProfileable profiledClient(client, &profiler);
  BattleMixed mixed(profiledTrusted, profiledClient);
  BattleLogicProfileable outer(mixed, &profiler);
  const auto ticking = Logic.Use(outer);
  Logic.Tick(DeltaTime(50));
  EXPECT_EQ(Log, MIXED_ORDER);
  // Sixteen steps with a start and an end each make 32 calls, and the tick itself adds one at
  // either end: 34.
  ASSERT_EQ(profiler.Calls.size(), 2 * MIXED_ORDER.size() + 2);
  EXPECT_EQ(profiler.Calls.front(), "+Tick");
  EXPECT_EQ(profiler.Calls.back(), "-Tick");
  // Start and end of a step are neighbours, so steps do not nest. Step 0 sits at 1 and 2 and step
  // 15 at 31 and 32, between "+Tick" at 0 and "-Tick" at 33.
  for (size_t i = 0; i < MIXED_ORDER.size(); ++i) {
    // Drops the "T:" or "C:" prefix, since the profiler hears the bare step name from both worlds.
    const std::string step = MIXED_ORDER[i].substr(2);
    EXPECT_EQ(profiler.Calls[1 + 2 * i], "+" + step);
    EXPECT_EQ(profiler.Calls[2 + 2 * i], "-" + step);
  }
}

// A step that throws aborts the rest of the tick and reaches the host; the
// profiler still hears the end of the step.
TEST_F(Battle, AThrowingStepAbortsTheTick) {
  struct Throwing final : RecordingTrusted {
    using RecordingTrusted::RecordingTrusted;
    // Throws without logging itself, so the log ends with the two steps that come before it in the
    // mixed order.
    void ProcessAbilities() override { throw std::runtime_error("boom"); }
  } trusted(Log);
  RecordingUntrusted client(Log);
  RecordingProfiler profiler;
  BattleTrustedProfileable profiled(trusted, &profiler);
  BattleMixed mixed(profiled, client);
  const auto ticking = Logic.Use(mixed);
  EXPECT_THROW(Logic.Tick(DeltaTime(50)), std::runtime_error);
  EXPECT_EQ(Log, (StepLog{"T:ProcessBattleScript", "C:SyncFromServer"}));
  EXPECT_EQ(profiler.Calls.back(), "-ProcessAbilities");
}

TEST(Strategy, AttachToTellsAttachingOrDetaching) {
  struct Recording final : Strategy {
    // The "attach-null" entry exists to catch a wrong call: attaching to null has to reach
    // Detaching, and this method must not be handed a null unit.
    void Attaching(IUnit* unit) override { Seen.push_back(unit != nullptr ? "attach" : "attach-null"); }
    void Detaching() override { Seen.push_back("detach"); }
    StepLog Seen;
  } strategy;
  EntityTest::WorldSide side(WorldType::Trusted);
  UnitDataStatic* data = UnitDataStatic::Construct(PlayerRole(1, 0), UnitClassType::Minion, 8, 0);
  side.Source.Construct(EntityId(1), *data, side.World);
  data->Release();
  IUnit* unit = side.Units.Construct(EntityId(1));
  strategy.AttachTo(unit);
  EXPECT_EQ(strategy.ControlledUnit(), unit);
  strategy.AttachTo(nullptr);
  EXPECT_EQ(strategy.ControlledUnit(), nullptr);
  EXPECT_EQ(strategy.Seen, (StepLog{"attach", "detach"}));
}

// --- The transport base -------------------------------------------------------

class Layer final : public TrustedSideTransportWrapped {
 public:
  using TrustedSideTransportWrapped::TrustedSideTransportWrapped;
};

TEST(TrustedSideTransportWrapped, RaisesItsOwnEventsAndForwards) {
  PipeTransport pipe;
  Layer layer(pipe);
  std::vector<std::string> seen;
  layer.SubscribeOnConnect([&](PlayerRole r) { seen.push_back("+" + r.ToString()); });
  // The token is the only way to end this subscription, while the connect subscription above
  // simply lasts as long as the layer.
  const auto off = layer.SubscribeOnDisconnect([&](PlayerRole r) { seen.push_back("-" + r.ToString()); });
  pipe.Connect(PlayerRole(1, 0));
  pipe.Connect(PlayerRole(2, 0));
  pipe.Disconnect(PlayerRole(1, 0));
  // The second client's disconnect comes after this and must go unheard, which is why three
  // entries are expected and not four.
  EXPECT_TRUE(layer.UnsubscribeOnDisconnect(off));
  pipe.Disconnect(PlayerRole(2, 0));
  EXPECT_EQ(seen, (std::vector<std::string>{"+" + PlayerRole(1, 0).ToString(), "+" + PlayerRole(2, 0).ToString(),
                                            "-" + PlayerRole(1, 0).ToString()}));
  EXPECT_EQ(layer.EnumerateClients().size(), 2u);
  EXPECT_FALSE(layer.IsSharedTransport());
  // The tick data must reach the wrapped transport unchanged; the pipe then lists one delivered
  // tick with the id 4.
  layer.SendTickData(ID<LogicTick>(4), TimeSpan(Time(0), DeltaTime(50)), Time(50));
  ASSERT_EQ(pipe.Delivered.size(), 1u);
  EXPECT_EQ(pipe.Delivered[0].TickId, ID<LogicTick>(4));
  layer.Close();
  EXPECT_TRUE(pipe.Closed);
}

TEST(TrustedSideTransportWrapped, AnswersOnlyForItself) {
  PipeTransport pipe;
  Layer layer(pipe);
  EXPECT_EQ(QueryImplementator<PipeTransport>(layer), nullptr) << "the wrapped transport is not asked";
  EXPECT_EQ(QueryImplementator<TrustedSideTransportWrapped>(layer), &layer);
  EXPECT_EQ(QueryImplementator<PipeTransport>(pipe), &pipe);
}

TEST(TrustedSideTransportWrapped, AWrapperGoneStopsHearingTheTransport) {
  PipeTransport pipe;
  // Declared outside the inner block because the subscriber refers to it and it is read after the
  // layer is gone.
  int32_t heard = 0;
  {
    Layer layer(pipe);
    layer.SubscribeOnConnect([&](PlayerRole) { ++heard; });
    pipe.Connect(PlayerRole(1, 0));
  }
  // If the layer had stayed subscribed to the pipe, this would call into a destroyed object. The
  // count staying at 1 shows that its destructor let go.
  pipe.Connect(PlayerRole(1, 1));
  EXPECT_EQ(heard, 1);
}

// Subscribers come and go on other threads while connects are raised.
TEST(TrustedSideTransportWrapped, SubscribingFromSeveralThreadsIsSafe) {
  PipeTransport pipe;
  Layer layer(pipe);
  // How many of the short-lived subscriptions hear an event depends on thread timing, so no exact
  // number can be expected of this counter.
  std::atomic<int32_t> fired{0};
  constexpr int32_t THREADS = 4;
  constexpr int32_t ROUNDS = 300;
  std::vector<std::thread> threads;
  std::atomic<int32_t> done{0};
  for (int32_t t = 0; t < THREADS; ++t) {
    threads.emplace_back([&] {
      for (int32_t i = 0; i < ROUNDS; ++i) {
        const auto connect = layer.SubscribeOnConnect([&](PlayerRole) { fired.fetch_add(1); });
        const auto disconnect = layer.SubscribeOnDisconnect([&](PlayerRole) { fired.fetch_add(1); });
        // Each thread must be able to remove exactly what it added. A token shared by two
        // subscribers would make one of these calls return false.
        EXPECT_TRUE(layer.UnsubscribeOnConnect(connect));
        EXPECT_TRUE(layer.UnsubscribeOnDisconnect(disconnect));
      }
      done.fetch_add(1);
    });
  }
  std::atomic<int32_t> keptHeard{0};
  // Subscribed before the first connect is raised and removed after the last, so its count must
  // match the number raised, however much the list changes around it.
  const auto kept = layer.SubscribeOnConnect([&](PlayerRole) { keptHeard.fetch_add(1); });
  int32_t raised = 0;
  // Events are raised for as long as some thread is still subscribing; the upper limit keeps the
  // loop finite if the threads are slow.
  for (int32_t i = 0; i < 100000 && done.load() < THREADS; ++i) {
    pipe.Connect(PlayerRole(1, 0));
    pipe.Disconnect(PlayerRole(1, 0));
    ++raised;
  }
  // The threads refer to the layer and the counters on this stack, so they have to end before the
  // checks and before those locals go.
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(layer.UnsubscribeOnConnect(kept));
  EXPECT_EQ(keptHeard.load(), raised) << "a subscriber that stays hears every connect";
  EXPECT_GE(fired.load(), 0);
}

// --- A command from client step 4 applied in trusted step 8 of the same tick --

struct CommandRoundTrip : ::testing::Test {
  // The trusted world: queues the collected blocks' commands, applies them
  // and answers each one with a cast result.
  class TrustedWorld final : public RecordingTrusted {
   public:
    TrustedWorld(StepLog& log, SharedData& data, PipeTransport& pipe, IWorld& world)
        : RecordingTrusted(log), mData(data), mPipe(pipe), mWorld(world) {}
    void ProcessBattleScript() override {
      RecordingTrusted::ProcessBattleScript();
      // Runs in the first step of the tick, before anything is collected; the test counts one
      // preparation per tick.
      mPipe.PrepareForTick(mWorld);
    }
    void CollectCommands() override {
      RecordingTrusted::CollectCommands();
      // The list comes from a pool and is handed back with Free once its commands have been taken
      // out.
      List<ClientInfo>* clients = mPipe.ExtractClientsCommands(mData.TickTime());
      for (ClientInfo& client : *clients) {
        for (auto& block : client.ticksData) {
          for (auto& command : block->Commands()) {
            if (!command) continue;
            Shared::IReleasable* pooled = nullptr;
            // Detaching moves the command out of its block, so it outlives the list freed below.
            // From here on the queue holds a plain pointer that ProcessCommands has to release.
            CommandData* raw = command.Detach(pooled);
            mQueue.Push(raw);
          }
        }
      }
      Lists<ClientInfo>::Free(clients);
    }
    void ProcessCommands() override {
      RecordingTrusted::ProcessCommands();
      for (int32_t i = 0; i < mQueue.Count(); ++i) {
        CommandData* command = mQueue[i];
        // The base method has already logged this step, so the length of the log is the step's
        // number within the tick, counted from 1. That holds only if the log is emptied before
        // each tick.
        Applied.push_back({mData.TickId().mId, int32_t(mLog.size()), command->Type(), command->Target().mId});
        // The answer is built before the release below, because it reads the target from the
        // command. Sent in step 8, it waits for the tick data of step 14 to close the batch.
        mPipe.SendEvent(PlayerRole(1, 0), TryCastResult::Construct(command->Target(), AbilitySlotType::Active, 5,
                                                                   mData.TickTime().Start(), true));
        command->Release();
      }
      // The commands were released one by one above; without this the next tick would apply
      // pointers to released commands.
      mQueue.Clear();
    }
    void SendSyncWorld() override {
      RecordingTrusted::SendSyncWorld();
      // Closes the tick: messages sent since the last call are delivered together under this
      // tick's id and times.
      mPipe.SendTickData(mData.TickId(), mData.TickTime(), mData.GameTime());
    }
    struct AppliedCommand {
      int32_t tick;
      int32_t step;
      int32_t type;
      int32_t target;
    };
    std::vector<AppliedCommand> Applied;

   private:
    SharedData& mData;
    PipeTransport& mPipe;
    IWorld& mWorld;
    CommandQueue<CommandData*> mQueue;
  };

  // The client world: its strategy moves unit 7 in every even tick.
  class ClientWorld final : public RecordingUntrusted {
   public:
    ClientWorld(StepLog& log, SharedData& data, PipeTransport& pipe) : RecordingUntrusted(log), mData(data), mPipe(pipe) {}
    void ProcessStrategies() override {
      RecordingUntrusted::ProcessStrategies();
      // Of the four ticks run, 0 and 2 give a command while 1 and 3 give none, so the test also
      // sees ticks without messages.
      if (mData.TickId().mId % 2 == 0) {
        mQueue.Push(MoveToCommandData::Construct(EntityId(7), mData.TickTime(), Geom2d::Vector(1, 0),
                                                 Geom2d::Rotation::Identity, false, false));
        Issued.push_back({mData.TickId().mId, int32_t(mLog.size())});
      }
    }
    void SendCommands() override {
      RecordingUntrusted::SendCommands();
      std::vector<UntrustedLogicTickData::CommandRef> commands;
      // The raw pointers pass into references that own them, and the queue is emptied at once so
      // that no command has two owners.
      for (int32_t i = 0; i < mQueue.Count(); ++i) commands.push_back(UntrustedLogicTickData::CommandRef::FromPool(mQueue[i]));
      mQueue.Clear();
      UntrustedLogicTickData block;
      block.Init(mData.TickId(), mData.TickTime().Length(), std::move(commands));
      // A block goes out every tick, even an empty one. It is stamped with the tick's end, which
      // the trusted tick of the same interval just reaches, so the commands are collected one step
      // later and not a tick later.
      mPipe.ClientSend(PlayerRole(1, 0), block, mData.TickTime().End());
    }
    std::vector<std::pair<int32_t, int32_t>> Issued;

   private:
    SharedData& mData;
    PipeTransport& mPipe;
    CommandQueue<CommandData*> mQueue;
  };

  CommandRoundTrip() : Data(&Topology, nullptr, &Movement, Constructor), Logic(Data) { EnsureBattleModels(); }

  BattleTopology Topology;
  CountingMovement Movement;
  DefaultUnitDataConstructor Constructor;
  SharedData Data;
  ComposedBattle Logic;
  StepLog Log;
  PipeTransport Pipe;
  EntityTest::TestWorld World{WorldType::Trusted};
};

TEST_F(CommandRoundTrip, ACommandOfClientStepFourIsAppliedInTrustedStepEightOfTheSameTick) {
  TrustedWorld trusted(Log, Data, Pipe, World);
  ClientWorld client(Log, Data, Pipe);
  BattleMixed mixed(trusted, client);
  const auto ticking = Logic.Use(mixed);
  for (int32_t tick = 0; tick < 4; ++tick) {
    // Step numbers are read from the length of the log, so they are right only when each tick
    // starts with an empty one.
    Log.clear();
    Logic.Tick(DeltaTime(50));
  }
  ASSERT_EQ(client.Issued.size(), 2u);
  ASSERT_EQ(trusted.Applied.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(client.Issued[i].first, trusted.Applied[i].tick) << "applied in the tick that made it";
    EXPECT_EQ(client.Issued[i].second, 4) << "made in step 4";
    EXPECT_EQ(trusted.Applied[i].step, 8) << "applied in step 8";
    EXPECT_EQ(trusted.Applied[i].type, CommandType::Move);
    EXPECT_EQ(trusted.Applied[i].target, 7);
  }
  EXPECT_EQ(Pipe.Prepared, 4);
  // The messages of each tick travel back closed by that tick's data.
  ASSERT_EQ(Pipe.Delivered.size(), 4u);
  // Tick n ends at 50 * (n + 1), giving 50, 100, 150 and 200. Each tick is delivered, with one
  // message for the even ones and none for the odd.
  for (int32_t tick = 0; tick < 4; ++tick) {
    const PipeTransport::DeliveredTick& delivered = Pipe.Delivered[size_t(tick)];
    EXPECT_EQ(delivered.TickId, ID<LogicTick>(tick));
    EXPECT_EQ(delivered.Span.End(), Time(50 * (tick + 1)));
    ASSERT_EQ(delivered.Messages.size(), tick % 2 == 0 ? 1u : 0u) << tick;
    if (tick % 2 != 0) continue;
    auto message = ReadModel<LogicMessage>(delivered.Messages[0]);
    // The pointer looks into the object that message owns and is valid only within this round of
    // the loop.
    auto* result = dynamic_cast<TryCastResult*>(message.get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Target(), EntityId(7));
    EXPECT_TRUE(result->Result());
    // The answer carries the start of the tick that applied the command, so the two results read 0
    // and 100.
    EXPECT_EQ(result->CommandTime(), Time(50 * tick));
  }
}

// Across a pipe a block waits for the first trusted tick whose end is not
// earlier than its stamp.
TEST_F(CommandRoundTrip, ABlockWaitsForATickThatReachesItsStamp) {
  TrustedWorld trusted(Log, Data, Pipe, World);
  // This client queues and sends nothing, so the block sent by hand below is the only source of
  // commands.
  RecordingUntrusted idle(Log);
  BattleMixed mixed(trusted, idle);
  const auto ticking = Logic.Use(mixed);
  std::vector<UntrustedLogicTickData::CommandRef> commands;
  commands.push_back(UntrustedLogicTickData::CommandRef::FromPool(RespawnCommandData::Construct(EntityId(3))));
  UntrustedLogicTickData block;
  // The block names tick 0 as its own, yet it is applied in tick 2: the stamp passed to ClientSend
  // decides, not this id.
  block.Init(ID<LogicTick>(0), DeltaTime(50), std::move(commands));
  // The first two ticks end at 50 and 100, both before 120. The third ends at 150 and is the first
  // to take the block.
  Pipe.ClientSend(PlayerRole(1, 0), block, Time(120));
  Logic.Tick(DeltaTime(50));
  Logic.Tick(DeltaTime(50));
  EXPECT_TRUE(trusted.Applied.empty());
  Logic.Tick(DeltaTime(50));
  ASSERT_EQ(trusted.Applied.size(), 1u);
  EXPECT_EQ(trusted.Applied[0].tick, 2);
  EXPECT_EQ(trusted.Applied[0].type, CommandType::Respawn);
}

}  // namespace
