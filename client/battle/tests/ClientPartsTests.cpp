/*
 * Checks separate parts of the battle client: message wrappers and their pools, the lag estimate,
 * interpolated positions, unit control, user strategies and the PvE channel. Small fakes replace
 * clocks, position sources, listeners and battles, so the expected numbers and calls can be worked
 * out by hand. Tests that need a world push creation messages into a ClientWorldRig and run a
 * visual tick before they look units up. The model registration and the human input factory are
 * static and outlive a test, so the tests that change them set them up again or clear them at the
 * end.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/model/BattleModelIds.h"
#include "client/battle/session/PVEExtension.h"
#include "client/battle/tests/ClientWorldRig.h"
#include "client/battle/world/ClientMessages.h"
#include "client/battle/world/CommandCollectors.h"
#include "client/battle/world/InterpolatedPosition.h"
#include "client/battle/world/UserStrategy.h"
#include "core/pools/ObjectPool.h"
#include "net/models/NetModels.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"
#include "testing/LogCapture.h"

using namespace ClientBattleTests;
using Shared::DeltaTime;
using Shared::Time;
namespace Untrusted = Client::Battle::Untrusted;
namespace Trusted = Shared::Battle::Trusted;

namespace {

// Adds one for each log line that contains the text, however often the text occurs in it.
size_t CountText(const Testing::LogCapture& log, const std::string& text) {
  size_t n = 0;
  for (const std::string& line : log.Texts()) {
    if (line.find(text) != std::string::npos) ++n;
  }
  return n;
}

// A clock the test moves.
class HandClock final : public Shared::IDateTimeProvider {
 public:
  Shared::DateTime Now() const override { return At; }
  // Starts at a fixed moment and moves only when a test writes to it, so measured lags do not
  // depend on how fast the machine runs.
  Shared::DateTime At = Shared::DateTime(2026, 1, 1, 0, 0, 0, 0, Shared::DateTimeKind::Utc);
};

}  // namespace

// --- Message wrappers ----------------------------------------------------------------------------

TEST(ClientMessages, ExtensionsReplaceOnlyRegisteredModels) {
  EnsureClientModels();
  // Before the battle models are registered: nothing to replace.
  Serializer::ModelFactory::Clear();
  // With the factory empty both calls must leave it empty: they swap constructors that exist and
  // add none of their own.
  Untrusted::ExtendProtoModelsHelper::ExtendProtoModels();
  Untrusted::ExtendProtoModelsHelperBP::ExtendProtoModelsBP();
  EXPECT_EQ(Serializer::ModelFactory::FindConstructor(typeid(Common::SyncTimeMessage)), nullptr);
  EXPECT_EQ(Serializer::ModelFactory::FindConstructor(typeid(Common::HPChange)), nullptr);
  // After them: the wrappers, under the messages' ids.
  Common::ClearProtoModelsHelper::ClearProtoModels();
  // The plain models have to be registered before the extensions run, since an extension without
  // an entry to replace does nothing, as the first half shows.
  Shared::Protocol::RegisterNetBattleModels();
  Common::RegistrateProtoModelsHelper::RegistrateProtoModels();
  Common::RegistrateProtoModelsHelperExt::RegistrateProtoModels();
  auto* plain = Serializer::ModelFactory::FindConstructor(typeid(Common::SyncTimeMessage));
  ASSERT_NE(plain, nullptr);
  // Before the extension the entry still builds the message itself; this is the state that the
  // rows below must differ from.
  EXPECT_EQ(plain->ToType(), std::type_index(typeid(Common::SyncTimeMessage)));
  Untrusted::ExtendProtoModelsHelper::ExtendProtoModels();
  Untrusted::ExtendProtoModelsHelperBP::ExtendProtoModelsBP();
  struct Row {
    std::type_index From;
    std::type_index To;
    int16_t Id;
  };
  // From is the plain type used as the key, To is the type its constructor builds afterwards, and
  // Id is the index that has to survive the swap.
  const Row rows[] = {
      {typeid(Common::SyncTimeMessage), typeid(Untrusted::UntrustedSyncTimeMessage), 30},
      {typeid(Common::EntitiesUpdateMessage), typeid(Untrusted::UntrustedEntitiesUpdateMessage), 25},
      {typeid(Common::DisconnectMessage), typeid(Untrusted::UntrustedDisconnectMessage), 103},
      {typeid(Common::HPChange), typeid(Untrusted::UntrustedHPChange), 101},
      {typeid(Common::DebugUniversalBlueprint), typeid(Untrusted::UntrustedDebugUniversalBlueprint), 7000},
      {typeid(Common::CheatResponse), typeid(Untrusted::UntrustedCheatResponseBluePrint), 50},
  };
  Serializer::ModelFactory factory;
  for (const Row& row : rows) {
    auto* constructor = Serializer::ModelFactory::FindConstructor(row.From);
    ASSERT_NE(constructor, nullptr);
    EXPECT_EQ(constructor->ToType(), row.To);
    // Looked up by the plain type: the replacement changes what is built, not the number it goes
    // by.
    EXPECT_EQ(factory.GetIndexForModel(row.From), row.Id);
  }
}

TEST(ClientMessages, AMessageReadFromBytesIsItsWrapperAndWritesAsTheMessage) {
  EnsureClientModels();
  Serializer::ModelFactory factory;
  Common::TimeScaleMessage* message = Common::TimeScaleMessage::Construct(0.25f);
  Serializer::DataWriter writer(factory);
  // The pointer is only lent, because the writer takes a unique_ptr. Giving it up with release()
  // afterwards keeps the message from being deleted here; it is still needed for
  // MessageToUntrusted at the end.
  std::unique_ptr<Serializer::IDataStruct> lent(message);
  ASSERT_TRUE(writer.Add(lent));
  (void)lent.release();
  const std::vector<uint8_t> bytes = writer.ToArray();
  Serializer::DataReader reader(factory, nullptr);
  reader.Reader.Reset(bytes, 0, -1);
  Serializer::ModelRef<Serializer::IDataStruct> read;
  ASSERT_TRUE(reader.Add(read));
  EXPECT_TRUE(read.IsPooled());
  // The bytes were written from the plain message, so a wrapper here proves that reading goes
  // through the replaced constructor.
  auto* wrapper = dynamic_cast<Untrusted::UntrustedTimeScaleMessage*>(read.get());
  ASSERT_NE(wrapper, nullptr);
  EXPECT_FLOAT_EQ(wrapper->Message().Scale, 0.25f);
  // The wrapper writes the same bytes as the message it boxes.
  Serializer::DataWriter again(factory);
  // Lent in the same way as the message above: the ModelRef stays the owner, and release()
  // prevents a second owner from deleting the wrapper.
  std::unique_ptr<Serializer::IDataStruct> lentWrapper(read.get());
  ASSERT_TRUE(again.Add(lentWrapper));
  (void)lentWrapper.release();
  EXPECT_EQ(again.ToArray(), bytes);
  // A trusted message handed over in memory becomes its wrapper too.
  Serializer::ModelRef<Serializer::IDataStruct> moved =
      Mixed::MixedTransportHelper::MessageToUntrusted(message);
  ASSERT_NE(dynamic_cast<Untrusted::UntrustedTimeScaleMessage*>(moved.get()), nullptr);
}

TEST(ClientMessages, AWrapperReleasedTwiceIsReportedAndStaysInItsPoolOnce) {
  EnsureClientModels();
  Testing::LogCapture log;
  auto& pool = Shared::ObjectPool<Untrusted::UntrustedTimeScaleMessage>::Current();
  Serializer::ModelRef<Serializer::IDataStruct> made =
      Mixed::MixedTransportHelper::MessageToUntrusted(Common::TimeScaleMessage::Construct(2.0f));
  auto* wrapper = dynamic_cast<Untrusted::UntrustedTimeScaleMessage*>(made.get());
  ASSERT_NE(wrapper, nullptr);
  Shared::IReleasable* pooled = nullptr;
  // Takes the wrapper out of its ModelRef, so that the test itself does the releasing from here
  // on.
  made.Detach(pooled);
  const int32_t freeBefore = pool.FreeObjectsCount();
  wrapper->Release();
  EXPECT_EQ(pool.FreeObjectsCount(), freeBefore + 1);
  // The second release must leave the free count alone and log one error. If the object entered
  // the pool twice, two later callers would be given the same one.
  wrapper->Release();
  EXPECT_EQ(pool.FreeObjectsCount(), freeBefore + 1);
  EXPECT_EQ(CountText(log, "Wrong Pool use: Instance of type"), 1u);
  // Handed out once again, to one owner.
  auto* first = Shared::ObjectPool<Untrusted::UntrustedTimeScaleMessage>::Allocate();
  auto* second = Shared::ObjectPool<Untrusted::UntrustedTimeScaleMessage>::Allocate();
  // Two allocations in a row would return the same pointer if the double release had put the
  // wrapper in the pool twice.
  EXPECT_NE(first, second);
  first->Release();
  second->Release();
}

namespace {

// A message no table knows.
class StrangerMessage final : public Common::LogicMessage {
 public:
  bool Serialize(Serializer::IBinarySerializer&) override { return true; }
};

}  // namespace

TEST(ClientMessages, AMessageWithoutAClientFormIsReleasedWithAnError) {
  EnsureClientModels();
  Testing::LogCapture log;
  auto& pool = Shared::ObjectPool<StrangerMessage>::Current();
  // Taken before the message is allocated. The same count afterwards shows that the failed
  // conversion gave the message back and did not leak it.
  const int32_t before = pool.UsingCount();
  // The conversion yields an empty reference, which tests as false, and not an exception.
  EXPECT_FALSE(Mixed::MixedTransportHelper::MessageToUntrusted(Shared::ObjectPool<StrangerMessage>::Allocate()));
  EXPECT_EQ(pool.UsingCount(), before);
  EXPECT_EQ(CountText(log, "Unprocessed message detected: StrangerMessage"), 1u);
}

// --- Server lag ----------------------------------------------------------------------------------

TEST(ServerPerfAnalyzerTest, AverageMovesATenthTowardsEachLag) {
  HandClock clock;
  Untrusted::ServerPerfAnalyzer analyzer(&clock);
  analyzer.SetAvgLag(DeltaTime(100));
  Shared::Battle::UntrustedLogicTickData block;
  // Tick 5 is the key: the acknowledgement below names the same id, which is how it finds this
  // block.
  block.Init(Shared::ID<Common::LogicTick>(5), DeltaTime(50), {});
  analyzer.OnSendToServer(block);
  // Moves the clock by 200 ms between sending and acknowledging, and this becomes the lag of the
  // block.
  clock.At = clock.At + Shared::SystemTimeSpan(200 * Shared::SystemTimeSpan::TicksPerMillisecond);
  int32_t processed = 0;
  analyzer.TickProcessed.Add([&processed](Shared::DateTime, const Untrusted::ServerPerfAnalyzer::UnconfirmedTickInfo& info,
                                          Shared::SystemTimeSpan, Shared::SystemTimeSpan, Shared::SystemTimeSpan,
                                          Shared::SystemTimeSpan) {
    EXPECT_EQ(info.Tick, Shared::ID<Common::LogicTick>(5));
    ++processed;
  });
  Common::SyncTimeMessage* sync = Common::SyncTimeMessage::Construct(Shared::ID<Common::LogicTick>(5), Time(50),
                                                                     clock.At, clock.At);
  analyzer.OnReceiveFromServer(*sync);
  sync->Release();
  // The average moves a tenth of the way from 100 to the measured 200: 100 + (200 - 100) / 10 =
  // 110.
  EXPECT_EQ(analyzer.AvgLag(), DeltaTime(110));
  EXPECT_EQ(processed, 1);
}

TEST(ServerPerfAnalyzerTest, ASkippedBlockIsDroppedWithAnErrorAndAMissingOneReported) {
  Testing::LogCapture log;
  HandClock clock;
  Untrusted::ServerPerfAnalyzer analyzer(&clock);
  // Leaves three blocks waiting, oldest first, so the acknowledgements below can hit the front,
  // skip one and miss altogether.
  for (const int32_t tick : {5, 6, 7}) {
    Shared::Battle::UntrustedLogicTickData block;
    block.Init(Shared::ID<Common::LogicTick>(tick), DeltaTime(50), {});
    analyzer.OnSendToServer(block);
  }
  // Delivers one acknowledgement. The analyzer gets the message by reference, so the helper
  // releases it afterwards.
  auto ack = [&](int32_t tick) {
    Common::SyncTimeMessage* sync =
        Common::SyncTimeMessage::Construct(Shared::ID<Common::LogicTick>(tick), Time(0), clock.At, clock.At);
    analyzer.OnReceiveFromServer(*sync);
    sync->Release();
  };
  ack(std::numeric_limits<int32_t>::min());  // the greeting's invalid id: nothing
  EXPECT_EQ(analyzer.UnconfirmedCount(), 3);
  EXPECT_EQ(CountText(log, "Missing"), 0u);
  EXPECT_EQ(CountText(log, "never acknowledged"), 0u);
  ack(5);
  EXPECT_EQ(analyzer.UnconfirmedCount(), 2);
  // Block 6 was sent before 7 and is given up with an error once 7 is acknowledged. Both leave the
  // list, which takes the count from 2 to 0.
  ack(7);
  EXPECT_EQ(analyzer.UnconfirmedCount(), 0);
  EXPECT_EQ(CountText(log, "6 was never acknowledged"), 1u);
  // No block 9 was ever sent, so there is nothing to match and the id is reported as missing.
  ack(9);
  EXPECT_EQ(CountText(log, "Missing UntrustedLogicTickData with id 9"), 1u);
}

// --- Interpolated positions -------------------------------------------------------------------------

namespace {

// Slides from (0, 0) to (4, 0) as t goes from 0 to 1 at a constant angle, so positions and speeds
// follow from t and the chunk length alone.
class SlidingProvider final : public Common::IPositionProvider {
 public:
  void GetPosition(float t, Geom2d::Vector& position, Geom2d::Rotation& direction) const override {
    position = Geom2d::Vector::Lerp(Geom2d::Vector(0, 0), Geom2d::Vector(4, 0), t);
    direction = Geom2d::Rotation(1.0f);
  }
  Geom2d::Rotation Direction() const override { return Geom2d::Rotation(1.0f); }
  Geom2d::Vector ChunkPath() const override { return Geom2d::Vector(4, 0); }
};

// Stands still a quarter of the way into a chunk of 500 ms. Subscribing does nothing, so its users
// never hear of an applied chunk.
class FixedTime final : public Untrusted::IInterpolatorProvider {
 public:
  Time Cursor() const override { return Time(0); }
  DeltaTime ChunkLength() const override { return DeltaTime(500); }
  float NormalizedTime() const override { return T; }
  DeltaTime TargetLag() const override { return DeltaTime(50); }
  Shared::TimeSpan AllowedTimeSpan() const override { return Shared::TimeSpan(); }
  Shared::TimeSpan CurrentChunkTimeSpan() const override { return Shared::TimeSpan(); }
  Shared::TimeSpan InterpolationTimeSpan() const override { return Shared::TimeSpan(); }
  Untrusted::ChunkAppliedEvent::Subscription SubscribeChunkApplied(Untrusted::ChunkAppliedEvent::Handler) override {
    return 0;
  }
  bool UnsubscribeChunkApplied(Untrusted::ChunkAppliedEvent::Subscription) override { return false; }
  float T = 0.25f;
};

}  // namespace

TEST(InterpolatedPositions, ThePlainProviderSamplesTheLastChunk) {
  SlidingProvider sliding;
  FixedTime time;
  // The provider gets pointers to two locals, so it is released at the end of the test while both
  // still exist.
  auto* provider = Untrusted::InterpolatedPositionProvider::Construct(&sliding, &time);
  Geom2d::Vector position;
  Geom2d::Rotation direction;
  provider->GetNicePosition(position, direction);
  // A quarter of the way from 0 to 4 is 1.
  EXPECT_EQ(position, Geom2d::Vector(1, 0));
  EXPECT_FLOAT_EQ(direction.Angle(), 1.0f);
  provider->GetFuturePosition(position, direction);
  // The future position is the end of the chunk, whatever the normalized time says.
  EXPECT_EQ(position, Geom2d::Vector(4, 0));
  // A path of 4 in 500 ms is 4 / 0.5 = 8 per second.
  EXPECT_EQ(provider->InterpolatedSpeed(), Geom2d::Vector(8, 0));
  EXPECT_FALSE(provider->HasPrediction());
  EXPECT_EQ(provider->TargetLag(), DeltaTime(50));
  provider->Release();
}

TEST(InterpolatedPositions, PredictedVisualTicksCountTheLagInRecentFrames) {
  struct Case {
    int32_t Lag;
    float Expected;
  };
  // Three frames of 20 ms are known at the check. A lag of 50 covers two of them and half of the
  // third, 2.5; 60 covers all three; 0 covers none.
  for (const Case& c : {Case{50, 2.5f}, Case{60, 3.0f}, Case{0, 0.0f}}) {
    SlidingProvider sliding;
    FixedTime time;
    // Only the outer provider is released below; the inner one is handed to it here and the test
    // keeps no pointer to it.
    auto* predicted = Untrusted::InterpolatedPositionProviderPredicted::Construct(
        Untrusted::InterpolatedPositionProvider::Construct(&sliding, &time), nullptr);
    predicted->SetIsPrediction(true);
    predicted->UpdatePredictedVisualTicks(DeltaTime(20), DeltaTime(1000));
    predicted->UpdatePredictedVisualTicks(DeltaTime(20), DeltaTime(1000));
    Testing::LogCapture log;  // the first frames: a lag longer than all of them
    predicted->UpdatePredictedVisualTicks(DeltaTime(20), DeltaTime(c.Lag));
    EXPECT_FLOAT_EQ(predicted->PredictedVisualTicks(), c.Expected) << c.Lag;
    // Turning the prediction off sets the count back to 0 at once, without waiting for another
    // update.
    predicted->SetIsPrediction(false);
    EXPECT_FLOAT_EQ(predicted->PredictedVisualTicks(), 0.0f);
    predicted->Release();
  }
}

// --- Controllable units and target selectors --------------------------------------------------------------

TEST(ControllableUnits, AShorterSetDropsAnIndexPastItsEnd) {
  ClientWorldRig rig;
  // The two creations come before the message that names the units as controllable. Its index 1
  // picks the second id, so unit 6 becomes active and controlled.
  rig.PushTick(0, 50,
               {rig.MakeCreate(5, rig.Role, ClientWorldRig::HERO), rig.MakeCreate(6, rig.Role, ClientWorldRig::HERO),
                Common::ChangeControllableUnitSetMessage::Constuct(1, std::vector<EntityId>{EntityId(5), EntityId(6)})});
  rig.Client->VisualTick(DeltaTime(10));
  const Untrusted::ControllableUnitSet& set = rig.World().ControllableUnits();
  EXPECT_EQ(set.ActiveUnitId(), EntityId(6));
  EXPECT_EQ(set.ControlledUnitId(), EntityId(6));
  // Both the active and the controlled unit are set, yet the listener hears of a single change.
  EXPECT_EQ(rig.Listener.Count("ChangeControlledUnit"), 1);
  // One unit now: index 1 is past the end; the trusted side then names
  // index 0 (another unit), which the listener hears of once.
  rig.World().UpdateControlledUnitStates(std::vector<EntityId>{EntityId(5)});
  EXPECT_EQ(set.ActiveIndex(), -1);
  EXPECT_EQ(rig.Listener.Controlled, EntityId::Invalid);
  rig.World().SetActiveUnit(0);
  EXPECT_EQ(rig.Listener.Controlled, EntityId(5));
  // The count is kept so that setting the same index again can be shown to be silent.
  const int32_t changes = rig.Listener.Count("ChangeControlledUnit");
  rig.World().SetActiveUnit(0);
  EXPECT_EQ(rig.Listener.Count("ChangeControlledUnit"), changes);
  // -1 keeps the active one and clears the controlled one.
  rig.World().SetControlledUnit(0);
  rig.World().SetControlledUnit(-1);
  EXPECT_EQ(set.ActiveIndex(), 0);
  EXPECT_EQ(set.ControlledIndex(), -1);
  // An index from the wire outside the set is none.
  Testing::LogCapture log;
  rig.World().SetActiveUnit(7);
  // The bad index does not leave the earlier 0 in place: the active index becomes -1 and an error
  // is logged.
  EXPECT_EQ(set.ActiveIndex(), -1);
  EXPECT_EQ(CountText(log, "outside the 1 controllable units"), 1u);
}

TEST(UserStrategies, APausedTickStartsTheTickAndWritesNothing) {
  // Serves as strategy and as input handler at once. ProcessStep also pushes a command, so a step
  // leaves a trace in the queue as well as in the counter.
  class Counting final : public Untrusted::Strategy, public Client::Battle::IUserInputHandler {
   public:
    void ProcessStep(Shared::Battle::IWorld&, Untrusted::ICommandWriter& commands) override {
      ++Steps;
      commands.Push(Common::Commands::RespawnCommandData::Construct(EntityId(1)));
    }
    void OnNewTick(Shared::Battle::IWorld&) override { ++Ticks; }
    void SetJumpEnabled(bool) override {}
    void SwitchWeapon() override {}
    void SetTargetListener(Client::Battle::ITargetListener*) override {}
    void SetAttackSlot(Common::AbilitySlotId) override {}
    int32_t Steps = 0;
    int32_t Ticks = 0;
  };
  // Borrowed from the strategy that the factory returns; it stays null until the factory has run,
  // which the test uses as proof.
  Counting* made = nullptr;
  // The factory is static, so it is set before the unit asks for its strategy. Its lambda refers
  // to the local above, which is why it has to be cleared before the test ends.
  Untrusted::EntityDomainImpl::UserStrategyComponentYal::SetHumanInputFactory([&made](Untrusted::IUntrustedWorld&) {
    auto strategy = std::make_unique<Counting>();
    made = strategy.get();
    return strategy;
  });
  {
    // Outlives the rig: the unit's end is heard too.
    std::vector<std::string> order;
    ClientWorldRig rig;
    rig.PushTick(0, 0, {rig.MakeCreate(5, rig.Role, ClientWorldRig::HERO)});
    rig.Client->VisualTick(DeltaTime(0));
    auto* unit = dynamic_cast<Untrusted::IUnitImplYal*>(rig.World().FindUnitImpl(EntityId(5)));
    ASSERT_NE(unit, nullptr);
    auto* strategies = dynamic_cast<Untrusted::EntityDomainImpl::UserStrategyComponentYal*>(unit->Strategies());
    // Both subscriptions are in place before control changes hands, since the order in which they
    // fire is part of the check.
    strategies->SubscribeActiveStrategyChangedFor([&order](Untrusted::IUnitImplYal*) { order.push_back("for"); });
    strategies->SubscribeActiveStrategyChanged([&order] { order.push_back("plain"); });
    // Giving control to the untrusted side and then refreshing the component makes it build its
    // strategy through the factory and raise both events, the one with the unit first.
    unit->BaseUnit()->ControlComponent()->SetControlledBy(Common::WorldType::Untrusted);
    strategies->RefreshComponent(unit->BaseUnit()->ControlComponent());
    EXPECT_EQ(order, (std::vector<std::string>{"for", "plain"}));
    ASSERT_NE(made, nullptr);
    Untrusted::CommandQueueCtl commands;
    // A paused tick returns false: the strategy hears of the new tick, but its step does not run
    // and no command is written.
    EXPECT_FALSE(strategies->Tick(true, commands));
    EXPECT_EQ(made->Ticks, 1);
    EXPECT_EQ(made->Steps, 0);
    EXPECT_TRUE(strategies->Tick(false, commands));
    EXPECT_EQ(made->Steps, 1);
    // The test has to return the pushed commands itself; the cast gets from the command to its
    // releasable base.
    for (int32_t i = 0; i < commands.Count(); ++i) dynamic_cast<Shared::IReleasable*>(commands[i])->Release();
  }
  // Removes the lambda, whose reference to the local pointer would otherwise outlive this test.
  Untrusted::EntityDomainImpl::UserStrategyComponentYal::SetHumanInputFactory(nullptr);
}

TEST(ClientUnits, AFlipLockedUnitOnlyFacesItsStartSide) {
  struct Case {
    float Start;
    float X;
    bool InArc;
  };
  // The target is always one unit up, so only the sign of X and the start angle decide. At 180 the
  // unit accepts -1 and 0 but not 1, at 0 and 90 it accepts 1 but not -1, and straight up still
  // counts at 270.
  const Case cases[] = {{180.0f, -1.0f, true}, {180.0f, 0.0f, true}, {180.0f, 1.0f, false},
                        {90.0f, 1.0f, true},   {90.0f, -1.0f, false}, {270.0f, 0.0f, true},
                        {0.0f, 1.0f, true},    {0.0f, -1.0f, false}};
  ClientWorldRig rig;
  rig.PushTick(0, 0, {rig.MakeCreate(5, rig.Role, ClientWorldRig::CREEP)});
  rig.Client->VisualTick(DeltaTime(0));
  Untrusted::IUnitImpl* unit = rig.World().FindUnitImpl(EntityId(5));
  ASSERT_NE(unit, nullptr);
  // Checked before the lock is set, so that the refusals in the table can be put down to the lock.
  EXPECT_TRUE(unit->IsInArc(Geom2d::Vector(-1, 0)));  // not flip-locked
  unit->BaseUnit()->InertialState()->SetIsFlipLocked(true);
  for (const Case& c : cases) {
    unit->BaseUnit()->InertialState()->SetStartDirection(c.Start);
    EXPECT_EQ(unit->IsInArc(Geom2d::Vector(c.X, 1.0f)), c.InArc) << c.Start << " " << c.X;
  }
}

// --- The PvE channel ---------------------------------------------------------------------------------------

namespace {

// Turns the calls it gets into strings, so one comparison covers both their order and their
// arguments. The input handler is stored and not noted, which keeps the registration out of the
// list.
class PveListener final : public Mixed::IPVEBattleEventListener {
 public:
  void SetPVEUserInputHandler(Mixed::IPVEUserInputHandler* pveUserInput) override { Handler = pveUserInput; }
  void ShowDialog(const Trusted::PVEDialog& dialog) override { Calls.push_back("ShowDialog " + dialog.ID); }
  void CloseDialog() override { Calls.push_back("CloseDialog"); }
  void ChangeHudElementVisibility(int32_t element, bool value) override {
    Calls.push_back("Visibility " + std::to_string(element) + (value ? " on" : " off"));
  }
  void HighlightElement(int32_t element, const std::string& actionId) override {
    Calls.push_back("Highlight " + std::to_string(element) + " " + actionId);
  }
  void HighlightOffElement(int32_t element, const std::string& actionId) override {
    Calls.push_back("HighlightOff " + std::to_string(element) + " " + actionId);
  }
  void TooltipShow(const std::string& id, const std::string& text) override { Calls.push_back("Tooltip " + id + " " + text); }
  void TooltipHide(const std::string& id) override { Calls.push_back("TooltipHide " + id); }
  void CloseBattleHelpWindow() override { Calls.push_back("CloseBattleHelpWindow"); }
  void UpdatePVEQuest(const Trusted::QuestInfo& info) override { Calls.push_back("Quest " + std::to_string(info.ID)); }
  void FireFunnelEvent(const std::string& funnelId) override { Calls.push_back("Funnel " + funnelId); }
  void SetSceneMovie(int32_t movieId, int32_t state, bool) override {
    Calls.push_back("Movie " + std::to_string(movieId) + " " + std::to_string(state));
  }
  void ManageWindow(const Trusted::ManageWindowEvent& eventData) override {
    Calls.push_back("Window " + std::to_string(eventData.WindowId));
  }
  // Null unless a test sets Debug. It has to be set before the extension is built, because the
  // extension takes up the debug listener while registering.
  Mixed::IPVEDebugEventListener* DebugListener() override { return Debug; }

  Mixed::IPVEUserInputHandler* Handler = nullptr;
  Mixed::IPVEDebugEventListener* Debug = nullptr;
  std::vector<std::string> Calls;
};

// A client battle that counts its ticks.
class CountingBattle final : public Shared::Battle::IClientBattle, public Shared::Battle::IBattle, public Common::IBattleLogic {
 public:
  // Derived from the tick count, 50 ms each, so battle time stands still whenever Tick is held
  // back. The member's name hides the type inside the class, which is why the type is written in
  // full.
  Shared::Time Time() const override { return Shared::Time(Ticks * 50); }
  Shared::Time GameTime() const override { return Time(); }
  Common::PlayerRole UserRole() const override { return Common::PlayerRole::InvalidRole; }
  void VisualTick(DeltaTime) override { ++VisualTicks; }
  void PushCheat(const std::string&) override {}
  Common::IStatisticsSummary* StatisticsSummary() const override { return nullptr; }
  void SetDashboard(std::unique_ptr<Common::IDashboard>) override {}
  bool IsFinished() const override { return false; }
  void Destroy() override {}
  void Tick(DeltaTime) override { ++Ticks; }
  int32_t Ticks = 0;
  int32_t VisualTicks = 0;
};

template <class T>
std::unique_ptr<T> Event() {
  return std::make_unique<T>();
}

}  // namespace

TEST(PveChannel, AStoppingDialogHoldsTheWorldWhileCommandsAndEventsFlow) {
  Trusted::PVEExtTransportVoid channel;
  PveListener listener;
  Mixed::PVEExtension extension(listener, channel);
  // The extension registers itself as the input handler while it is being built.
  ASSERT_EQ(listener.Handler, &extension);
  auto owned = std::make_unique<CountingBattle>();
  // The wrapper becomes the owner of the battle; this borrowed pointer lets the test go on reading
  // the counters.
  CountingBattle* battle = owned.get();
  Mixed::PVEBattleWrapper wrapper(extension, std::move(owned));

  Trusted::PVEEventList events;
  auto first = Event<Trusted::ShowDialog>();
  first->Dialog.ID = "first";
  first->StopTheWorld = true;
  events.push_back(std::move(first));
  channel.SendEvents(events, Time(0));
  // The battle still runs in the tick that brings the dialog, so the count is 1; the hold takes
  // effect from the next tick.
  wrapper.Tick(DeltaTime(50));
  EXPECT_EQ(battle->Ticks, 1);
  EXPECT_TRUE(extension.StopTheWorld());
  // Held: battle and visual time stand still, events still come.
  auto tip = Event<Trusted::TooltipShow>();
  tip->ActionId = "t";
  tip->Text = "hi";
  events.push_back(std::move(tip));
  // Has no matching call on the listener, so it leaves no entry in the list compared below.
  events.push_back(Event<Trusted::ChangeHudInteraction>());
  channel.SendEvents(events, Time(50));
  wrapper.Tick(DeltaTime(50));
  wrapper.VisualTick(DeltaTime(16));
  // One logic tick and one visual tick were asked for while the world was held, and neither
  // reached the battle.
  EXPECT_EQ(battle->Ticks, 1);
  EXPECT_EQ(battle->VisualTicks, 0);
  EXPECT_EQ(listener.Calls, (std::vector<std::string>{"ShowDialog first", "Tooltip t hi"}));
  // Another dialog, not stopping: the world runs again; only the last can
  // be closed.
  auto second = Event<Trusted::ShowDialog>();
  second->Dialog.ID = "second";
  events.push_back(std::move(second));
  channel.SendEvents(events, Time(50));
  wrapper.Tick(DeltaTime(50));
  EXPECT_FALSE(extension.StopTheWorld());
  // "first" is no longer the latest dialog, so closing it queues nothing; closing "second" queues
  // one command.
  extension.CloseDialog(std::string("first"));
  EXPECT_EQ(extension.QueuedCommands(), 0);
  extension.CloseDialog(std::string("second"));
  EXPECT_EQ(extension.QueuedCommands(), 1);
  extension.StopHighlight("");
  extension.StopHighlight("h");
  extension.CloseBattleHelpWindow("");
  extension.WindowState(3, true, 7);
  // The four calls above raise the count from 1 to 3, so two of them queue nothing.
  EXPECT_EQ(extension.QueuedCommands(), 3);
  // The world runs again, and this tick hands the three queued commands to the channel, where they
  // can be extracted.
  wrapper.Tick(DeltaTime(50));
  EXPECT_EQ(extension.QueuedCommands(), 0);
  Trusted::PVECommandEnumerable* commands = channel.ExtractCommands(Time(0));
  int32_t count = 0;
  for (const Trusted::PVEBattleScriptCommand* command : *commands) {
    // The commands come out in the order they were queued, so the closing of the dialog is the
    // first.
    if (count == 0) {
      const auto* close = dynamic_cast<const Trusted::PVEBattleScriptCommands::CloseDialog*>(command);
      ASSERT_NE(close, nullptr);
      EXPECT_EQ(close->DialogID, "second");
    }
    ++count;
  }
  EXPECT_EQ(count, 3);
}

TEST(PveChannel, DebugSwitchesSendOnChangeOnly) {
  Trusted::PVEExtTransportVoid channel;
  PveListener listener;
  Mixed::PVEDebugEventListener debug;
  listener.Debug = &debug;
  // Switched on before there is an extension, so the value is only stored and has to be handed
  // over when the extension is built.
  debug.SetDataSendEnabled(true);
  Mixed::PVEExtension extension(listener, channel);
  // Registering hands the stored switch over: one command.
  EXPECT_EQ(extension.QueuedCommands(), 1);
  // The switch is already on, so the same value again adds no command.
  extension.SetDataSendEnabled(true);
  EXPECT_EQ(extension.QueuedCommands(), 1);
  // This time the change comes from the debug listener's side and still reaches the extension's
  // queue.
  debug.SetDataSendEnabled(false);
  EXPECT_EQ(extension.QueuedCommands(), 2);
  debug.TryForceCompleteTrigger(Shared::ID<Trusted::ScenarioTrigger>(4));
  EXPECT_EQ(extension.QueuedCommands(), 3);
  Trusted::PVEEventList events;
  auto report = Event<Trusted::PVEDebugTriggersInfo>();
  Trusted::PVEDebugTriggersInfo::TriggerInfo trigger;
  trigger.Name = "door";
  report->AddTriggerInfo(std::move(trigger));
  events.push_back(std::move(report));
  channel.SendEvents(events, Time(0));
  int32_t changed = 0;
  // Subscribed after the events were sent but before PostTick, which is what delivers them, so the
  // handler still hears this report.
  debug.OnTriggersInfoChanged.Add([&changed](const Trusted::PVEDebugTriggersInfo&) { ++changed; });
  extension.PostTick(Time(0));
  // The listener keeps the report after the event, so it can be read later without subscribing.
  ASSERT_NE(debug.TriggersInfo(), nullptr);
  EXPECT_EQ(debug.TriggersInfo()->Triggers.at(0).Name, "door");
  EXPECT_EQ(changed, 1);
}
