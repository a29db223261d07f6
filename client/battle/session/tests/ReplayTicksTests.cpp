/*
 * Calls made on a battle are recorded into a memory log, and a replay built from that log must
 * drive a scripted battle through the same calls. Callbacks made during a call, such as clock
 * reads and transport calls, are written between its start and end records and answered from those
 * records on playback. The recording and the replay share nothing but the bytes of the writer,
 * which LogOf turns into a readable log. Other tests feed wrongly nested records, which must raise
 * WrongReplayStateException, and run cut and flipped bytes through the fuzz body.
 */
#include "client/battle/session/ReplayTicks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fuzz/bodies/ClientRecordsFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"
#include "testing/battle/MemoryLogWriter.h"
#include "testing/battle/ScriptedClientBattle.h"

namespace {

namespace Common = Shared::Battle::Common;
using Mixed::Action;
using Testing::Battle::MemoryLogWriter;
using Testing::Battle::ScriptedClientBattle;
using ::testing::ElementsAre;

// A clock that moves one second each time it is read.
class SteppingClock final : public Shared::IDateTimeProvider {
 public:
  // The step comes before the answer, so the first reading is one second past the start value and
  // no two readings are equal. A replayed answer can therefore be matched to one particular
  // recorded reading.
  Shared::DateTime Now() const override {
    mNow = mNow.AddTicks(10000000);
    return mNow;
  }

 private:
  mutable Shared::DateTime mNow = Shared::DateTime(2026, 1, 1);
};

// A log of the fuzz target's head and the records written into `writer`.
std::unique_ptr<Common::ReplayLog> LogOf(const MemoryLogWriter& writer) {
  // The head has to come before the records, since the log is parsed from one continuous block.
  // The writer's content is copied, so the writer stays usable and several logs can be made from
  // it.
  std::vector<uint8_t> content = Mixed::Fuzz::ClientRecordsHead();
  content.insert(content.end(), writer.Content.begin(), writer.Content.end());
  return std::make_unique<Common::ReplayLog>(content, false);
}

TEST(ClientRecords, OuterCallsAreRecordedAroundTheirCallbacksAndPlayBackInOrder) {
  MemoryLogWriter writer(false);
  Mixed::ReplayTickWriter ticks(writer);
  SteppingClock realClock;
  Mixed::ReplayWriteDateTimeProvider recordingClock(ticks, realClock);
  std::vector<Shared::DateTime> seenLive;
  auto live = std::make_unique<ScriptedClientBattle>();
  // The clock is read from inside the visual tick, which puts its two records between the tick's
  // own start and end.
  live->OnVisual = [&] { seenLive.push_back(recordingClock.Now()); };
  Mixed::ReplayWriterBattle recording(ticks, std::move(live));
  recording.VisualTick(Shared::DeltaTime(30));
  recording.Tick(Shared::DeltaTime(50));
  recording.PushCheat("hp 10");
  recording.VisualTick(Shared::DeltaTime(0));
  recording.VisualTick(Shared::DeltaTime(40));
  recording.VisualTick(Shared::DeltaTime(50));

  auto log = LogOf(writer);
  // Visual ticks: start, clock start, clock end, end; the others a pair.
  ASSERT_EQ(log->ticksUntrusted.size(), 4u * 4u + 2u + 2u);
  // Index 0 is the start of the first visual tick, so the clock's start record follows directly at
  // index 1.
  EXPECT_EQ(log->ticksUntrusted[1].Act, Action::DateTimeUtcNow);

  auto played = std::make_unique<ScriptedClientBattle>();
  // The reference is taken before the move: the replay then owns the battle, but the object stays
  // where it is, so its callback can still be set and its calls read.
  ScriptedClientBattle& inner = *played;
  Mixed::AsyncBattleUntrustedReplay replay(*log, std::move(played));
  Mixed::ReplayReadDateTimeProvider replayClock(replay.Reader());
  std::vector<Shared::DateTime> seenPlayed;
  inner.OnVisual = [&] { seenPlayed.push_back(replayClock.Now()); };
  // A long frame moves the recorded visual time by 50 ms at most: 30, then
  // the logic tick, the cheat and the 0 ms tick (which does not move it),
  // then 40 reaches 70.
  replay.VisualTick(Shared::DeltaTime(200));
  // The frame of 200 counts as 50. Recorded ticks are played until their sum reaches that: 30 + 0
  // is still short, 30 + 0 + 40 = 70 is enough, and the last recorded tick of 50 waits for the
  // next frame.
  EXPECT_EQ(replay.VisualTime(), Shared::Time(50));
  EXPECT_EQ(replay.ReplayVisualTime(), Shared::Time(70));
  EXPECT_THAT(inner.Calls, ElementsAre("visual 30", "logic 50", "cheat hp 10", "visual 0", "visual 40"));
  replay.VisualTick(Shared::DeltaTime(50));
  EXPECT_EQ(replay.ReplayVisualTime(), Shared::Time(120));
  replay.VisualTick(Shared::DeltaTime(50));
  // The recorded visual ticks add up to 30 + 0 + 40 + 50 = 120, all played by the second frame, so
  // the third finds the log used up.
  EXPECT_TRUE(replay.Ended());
  // The clock answers are the recorded ones, whatever the clock now says.
  EXPECT_EQ(seenPlayed, seenLive);
}

// One half of a recorded call: Start true opens it, false closes it. A well-formed call is such a
// pair with its callbacks' pairs between.
struct Record {
  Action Act;
  bool Start;
};

// Records are listed in the order they are written. Name goes into the failure message, since all
// cases share one test body.
struct BrokenCase {
  const char* Name;
  std::vector<Record> Records;
  // Read the clock once during each replayed visual tick.
  bool ReadsClock = false;
};

TEST(ClientRecords, RecordsThatDoNotNestAreAWrongReplayState) {
  const BrokenCase cases[] = {
      {"an end first", {{Action::VisualTick, false}}},
      {"an end of another call", {{Action::VisualTick, true}, {Action::LogicTick, false}}},
      {"a log that ends inside a call", {{Action::VisualTick, true}}},
      {"a callback at the top", {{Action::DateTimeUtcNow, true}, {Action::DateTimeUtcNow, false}}},
      {"a callback that is not the next recorded child",
       {{Action::VisualTick, true}, {Action::DateTimeNow, true}, {Action::DateTimeNow, false}, {Action::VisualTick, false}},
       true},
      {"a callback answered without a recorded one", {{Action::VisualTick, true}, {Action::VisualTick, false}}, true},
      {"a callback with calls nested below its children",
       {{Action::VisualTick, true},
        {Action::DateTimeUtcNow, true},
        {Action::LogicTick, true},
        {Action::SendCheat, true},
        {Action::SendCheat, false},
        {Action::LogicTick, false},
        {Action::DateTimeUtcNow, false},
        {Action::VisualTick, false}},
       true},
  };
  for (const BrokenCase& c : cases) {
    MemoryLogWriter writer(false);
    for (const Record& r : c.Records) {
      Common::DeltaTimeData dt(Shared::DeltaTime(50));
      Mixed::DateTimeData when(Shared::DateTime(2026, 1, 1));
      // Starts of visual and logic ticks carry their time step, and the end of a UTC clock read
      // carries its answer. The remaining records are written with no payload.
      Serializer::IDataStruct* payload = nullptr;
      if (r.Start && (r.Act == Action::VisualTick || r.Act == Action::LogicTick)) payload = &dt;
      if (!r.Start && r.Act == Action::DateTimeUtcNow) payload = &when;
      Common::TickInfoUntrusted::WriteTo(r.Act, r.Start, payload, writer, {});
    }
    auto log = LogOf(writer);
    auto played = std::make_unique<ScriptedClientBattle>();
    ScriptedClientBattle& inner = *played;
    Mixed::AsyncBattleUntrustedReplay replay(*log, std::move(played));
    Mixed::ReplayReadDateTimeProvider clock(replay.Reader());
    if (c.ReadsClock) inner.OnVisual = [&] { (void)clock.Now(); };
    // The log and the replay are built outside the try block, so an error thrown there can't pass
    // for the expected one. The failure line is reached when the tick returns normally, and
    // another exception type leaves the loop and fails the test.
    try {
      replay.VisualTick(Shared::DeltaTime(50));
      ADD_FAILURE() << c.Name << ": played without an error";
    } catch (const Mixed::WrongReplayStateException& e) {
      EXPECT_STREQ(e.what(), "Wrong replay state!") << c.Name;
    }
  }
}

TEST(ClientRecords, AReadWhileACallIsOpenIsAWrongReplayState) {
  MemoryLogWriter writer(false);
  Common::TickInfoUntrusted::WriteTo(Action::SendCheat, true, nullptr, writer, {});
  Common::TickInfoUntrusted::WriteTo(Action::SendCheat, false, nullptr, writer, {});
  auto log = LogOf(writer);
  Mixed::ReplayTickReader reader(*log, {});
  Mixed::ReplayTickReader::TickInfo* tick = reader.ReadNextTick();
  ASSERT_NE(tick, nullptr);
  // Pushing the tick marks its call as open. Reading on is refused until the matching pop, and the
  // refused read leaves the reader usable: after the pop it reports the end of the log with null.
  reader.PushStack(*tick);
  EXPECT_THROW(reader.ReadNextTick(), Mixed::WrongReplayStateException);
  reader.PopStack();
  EXPECT_EQ(reader.ReadNextTick(), nullptr);
}

std::vector<std::vector<uint8_t>> ClientRecordSeeds() {
  MemoryLogWriter writer(false);
  Mixed::ReplayTickWriter ticks(writer);
  SteppingClock realClock;
  Mixed::ReplayWriteDateTimeProvider recordingClock(ticks, realClock);
  auto live = std::make_unique<ScriptedClientBattle>();
  live->OnVisual = [&] { (void)recordingClock.Now(); };
  Mixed::ReplayWriterBattle recording(ticks, std::move(live));
  // The visual steps are 0, 20 and 40 ms, so the seed includes a tick that does not move time.
  for (int32_t i = 0; i < 3; ++i) {
    recording.VisualTick(Shared::DeltaTime(20 * i));
    recording.Tick(Shared::DeltaTime(50));
  }
  recording.PushCheat("win");
  // One seed holding the bare records, without the head that LogOf puts in front.
  return {writer.Content};
}

// Writes the seed corpus of the client_records target.
TEST(ClientRecordsFuzz, DISABLED_WriteSeedCorpus) {
  // GoogleTest skips names starting with DISABLED_ unless told to run them too, so an ordinary run
  // leaves the stored corpus alone.
  Testing::WriteSeeds(Testing::FuzzDir() / "corpus" / "client_records", ClientRecordSeeds());
}

TEST(ClientRecordsFuzz, CorpusAndDamagedSeedsStayClean) {
  Testing::LogCapture quiet;
  for (const auto& seed : ClientRecordSeeds()) EXPECT_TRUE(Mixed::Fuzz::RunClientRecords(seed.data(), seed.size()));
  const auto folder = Testing::FuzzDir() / "corpus" / "client_records";
  // The expected 1 matches the single seed that ClientRecordSeeds returns; adding a seed and
  // rewriting the corpus means changing this number as well.
  EXPECT_EQ(Testing::ReplayFolder(folder,
                                  [](const uint8_t* data, size_t size) {
                                    EXPECT_TRUE(Mixed::Fuzz::RunClientRecords(data, size));
                                  }),
            1u);
  Testing::CutAndFlippedFolder(
      folder, Testing::CutAndFlip().InParts(64),
      [](const uint8_t* data, size_t size) { return Mixed::Fuzz::RunClientRecords(data, size); },
      [&] { quiet.Clear(); });
  // The result is not compared with a number here, so regression inputs can be added without
  // touching this test.
  Testing::ReplayFolder(Testing::FuzzDir() / "regressions" / "client_records", [](const uint8_t* data, size_t size) {
    EXPECT_TRUE(Mixed::Fuzz::RunClientRecords(data, size));
  });
}

}  // namespace

#include "battle/common/commands/Commands.h"
#include "client/battle/tests/SampleBattleRig.h"
#include "core/pools/ObjectPool.h"
#include "net/models/TickData.h"
#include "testing/battle/TestWorld.h"

namespace {

namespace Untrusted = Client::Battle::Untrusted;

// The real transport under the recording one: one tick a call, numbered.
class CountingTransport final : public Untrusted::IUntrustedSideTransport {
 public:
  // Only the count is kept, because the commands are released here and must not be used
  // afterwards. Commands that are not releasable are skipped.
  void SendCommands(const Shared::Battle::IWorld&, const Untrusted::ICommandReader& commands) override {
    Sent.push_back(commands.Count());
    for (int32_t i = 0; i < commands.Count(); ++i) {
      if (auto* releasable = dynamic_cast<Shared::IReleasable*>(commands[i])) releasable->Release();
    }
  }
  // The time span is ignored. The number is raised first, so the first call gives tick 1 at 50 ms
  // and the second tick 2 at 100 ms. The list comes from a pool and the tick from new, and the
  // taker has to give back both, as TakeTicks does.
  TickEnumerable* EnumerateTrustedLogicTicks(Shared::TimeSpan) override {
    TickEnumerable* ticks = Shared::ObjectPool<TickEnumerable>::Allocate();
    ++mNext;
    ticks->Add(new Shared::Protocol::TrustedLogicTickData(Shared::ID<Common::LogicTick>(mNext), Shared::Time(50 * mNext),
                                                          Shared::Time(50 * mNext), {}));
    return ticks;
  }
  void ReleaseMessages(Untrusted::MessageArray& messages) override { messages.clear(); }
  void Close() override {}
  std::vector<int32_t> Sent;

 private:
  int32_t mNext = 0;
};

// The tick ids a client world takes from the transport, its ticks dropped.
std::vector<int32_t> TakeTicks(Untrusted::IUntrustedSideTransport& transport, Shared::TimeSpan span) {
  std::vector<int32_t> ids;
  Untrusted::IUntrustedSideTransport::TickEnumerable* ticks = transport.EnumerateTrustedLogicTicks(span);
  for (int32_t i = 0; i < ticks->Count(); ++i) {
    // The id is copied out before the tick is deleted, and the list is released last because the
    // loop still reads it.
    ids.push_back((*ticks)[i]->TickId().mId);
    delete (*ticks)[i];
  }
  ticks->Release();
  return ids;
}

// Counts lines, not occurrences: a line with the text twice adds one.
size_t VerifyErrors(const Testing::LogCapture& log) {
  size_t n = 0;
  for (const auto& line : log.Lines()) n += line.Text.find("Verify Error") != std::string::npos ? 1 : 0;
  return n;
}

TEST(ClientRecords, TheTransportsTicksAndCommandsAreRecordedAndAnsweredFromTheLog) {
  ClientBattleTests::EnsureClientModels();
  Testing::Battle::TestWorld world(Common::WorldType::Untrusted);
  MemoryLogWriter writer(false);
  Mixed::ReplayTickWriter ticks(writer);
  CountingTransport real;
  Mixed::UntrustedReplayWriterTransport recordingTransport(ticks, real);
  std::vector<std::vector<int32_t>> liveTicks;
  auto live = std::make_unique<ScriptedClientBattle>();
  // Runs once per logic tick: takes ticks, then sends an empty queue and a queue of one. Two logic
  // ticks thus give the counts 0, 1, 0, 1 below.
  live->OnLogic = [&] {
    liveTicks.push_back(TakeTicks(recordingTransport, Shared::TimeSpan(Shared::Time(0), Shared::DeltaTime(50))));
    Untrusted::CommandQueueCtl none;
    recordingTransport.SendCommands(world, none);
    Untrusted::CommandQueueCtl one;
    one.Push(Common::Commands::RespawnCommandData::Construct(Common::EntityId(3)));
    recordingTransport.SendCommands(world, one);
  };
  Mixed::ReplayWriterBattle recording(ticks, std::move(live));
  recording.Tick(Shared::DeltaTime(50));
  recording.Tick(Shared::DeltaTime(50));
  // Logic ticks do not move the replay's visual time. This closing tick of 50 ms is what lets a
  // single replayed frame of 50 ms play both logic ticks before it.
  recording.VisualTick(Shared::DeltaTime(50));
  EXPECT_THAT(real.Sent, ElementsAre(0, 1, 0, 1));

  auto log = LogOf(writer);
  // Both rounds read the same log through a replay of their own, so the second starts again from
  // the first record.
  for (bool sameCommands : {true, false}) {
    auto played = std::make_unique<ScriptedClientBattle>();
    ScriptedClientBattle& inner = *played;
    Mixed::AsyncBattleUntrustedReplay replay(*log, std::move(played));
    Mixed::UntrustedReplayReadTransport readTransport(replay.Reader());
    std::vector<std::vector<int32_t>> playedTicks;
    inner.OnLogic = [&] {
      // Another span than recorded: the recorded ticks all the same.
      playedTicks.push_back(TakeTicks(readTransport, Shared::TimeSpan(Shared::Time(500), Shared::DeltaTime(10))));
      Untrusted::CommandQueueCtl none;
      readTransport.SendCommands(world, none);
      Untrusted::CommandQueueCtl one;
      // Entity 3 was recorded. Sending 4 keeps the number and kind of commands and changes just
      // the content, so a difference has to be found by comparing payloads.
      one.Push(Common::Commands::RespawnCommandData::Construct(Common::EntityId(sameCommands ? 3 : 4)));
      readTransport.SendCommands(world, one);
    };
    // Created anew in each round and before the frame is played, so it holds the messages of this
    // round's playback.
    Testing::LogCapture log2;
    replay.VisualTick(Shared::DeltaTime(50));
    EXPECT_EQ(playedTicks, liveTicks);
    // Pins the actual ids, since two equally empty lists would satisfy the comparison above.
    EXPECT_EQ(liveTicks, (std::vector<std::vector<int32_t>>{{1}, {2}}));
    // An empty queue verifies against an empty payload; a changed command
    // is reported, not raised.
    if (sameCommands) {
      EXPECT_EQ(VerifyErrors(log2), 0u);
    } else {
      // One changed command in each of the two logic ticks gives at least two lines; the lower
      // bound leaves room for a mismatch that logs more than one.
      EXPECT_GE(VerifyErrors(log2), 2u);
    }
  }
}

}  // namespace
