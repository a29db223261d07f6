// The trusted side's replay layers: the writer's records (empty ticks,
// connects in arrival order, command blocks, snapshots), the reader's
// checks (random, time, snapshot with positions restored), the read
// wrapper's routing (live input dropped and released, recorded connects
// raised) and a battle recorded into a gzip file and read back tick for tick.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/replay/LogWriters.h"
#include "battle/common/replay/ReplayLog.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "battle/trusted/world/ReplayTransports.h"
#include "core/Exceptions.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/battle/MemoryLogWriter.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using Shared::Battle::UntrustedLogicTickData;
using Shared::Battle::Common::Commands::MoveToCommandData;
using TrustedTest::Logged;

// The first two roles share their first number and differ in the second; the third differs in the
// first. Tests can so tell apart two roles that are alike in one half.
const PlayerRole kA(2, 0);
const PlayerRole kA2(2, 1);
const PlayerRole kB(3, 0);

// Two digits per byte, high half first, in memory order: the byte 13 gives "0D", and a 32-bit 50
// stored lowest byte first gives "32000000".
std::string Hex(const uint8_t* data, size_t size) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}
std::string Hex(const std::vector<uint8_t>& bytes) { return Hex(bytes.data(), bytes.size()); }

// The memory sink, under the commit "sha".
class MemoryWriter final : public Testing::Battle::MemoryLogWriter {
 public:
  explicit MemoryWriter(bool fullState) : MemoryLogWriter(fullState, "sha") {}
};

// A rig whose world records through a writer transport.
struct Recorded {
  // The default seed is the 42 that most tests also pass to Head. The two are set separately, so a
  // test that records with another seed must give it in both places.
  explicit Recorded(ILogWriter& writer, int32_t seed = 42) {
    RigOptions options;
    options.seed = seed;
    options.layer = [&writer, this](Shared::Battle::Common::ITrustedSideTransport& pipe) {
      auto layer = std::make_unique<ReplayWriterTransport>(writer, pipe);
      // The rig takes ownership of the layer; this plain pointer is valid only as long as Rig
      // lives.
      Writer = layer.get();
      return layer;
    };
    Rig = std::make_unique<TrustedWorldRig>(std::move(options));
    // The rig asks for the layer while it is being built, so the world can be handed over only
    // afterwards, and before the first tick that is to be recorded.
    Writer->Init(*Rig->World);
  }
  ReplayWriterTransport* Writer = nullptr;
  std::unique_ptr<TrustedWorldRig> Rig;
};

// A rig whose world replays a log through the read wrapper over its pipe.
struct Replaying {
  // The seed has no default: a replay agrees with its log only under the seed of the recording,
  // and some tests pass another one to see that reported.
  explicit Replaying(ReplayLog& log, int32_t seed) {
    RigOptions options;
    options.seed = seed;
    options.layer = [&log, this](Shared::Battle::Common::ITrustedSideTransport& pipe) {
      auto layer = std::make_unique<ReplayReadTransportWrapper>(log, kA, pipe);
      Wrapper = layer.get();
      return layer;
    };
    Rig = std::make_unique<TrustedWorldRig>(std::move(options));
    // As with the writer, the world exists only once the rig is complete. Without this step the
    // reader throws when asked for commands.
    Wrapper->Init(*Rig->World);
  }
  ReplayReadTransportWrapper* Wrapper = nullptr;
  std::unique_ptr<TrustedWorldRig> Rig;
};

// Must run before the first tick is recorded, as the log starts with its head. Tests that only
// look at raw blocks, and never parse them as a log, leave it out.
void Head(ILogWriter& writer, int32_t seed) {
  Testing::Battle::EnsureBattleModels();
  BattleTopology topology(true, true, {{ClientId(1), ClientId(2)}, {ClientId(3)}});
  PlayerDataSet players;
  ReplayWriterHelper::WriteHead(writer, 1700000000, seed, -1, "test", BattleMode::AsyncPVE,
                                BattleScriptType::Basic_1x1, MatchMakerBasketType::Common, topology, players);
}

// A block of one move for the unit.
void SendMove(Testing::Battle::PipeTransport& pipe, PlayerRole role, EntityId unit, float dx, int32_t tick) {
  std::vector<UntrustedLogicTickData::CommandRef> commands;
  commands.push_back(UntrustedLogicTickData::CommandRef::FromPool(MoveToCommandData::Construct(
      unit, DeltaTime(50), Geom2d::Vector(dx, 0), Geom2d::Rotation::Identity, false, false, false)));
  UntrustedLogicTickData block;
  block.Init(Shared::ID<Shared::Battle::Common::LogicTick>(tick), DeltaTime(50), std::move(commands));
  // Time 0 is not later than the end of any tick, so the block is due in the next tick the rig
  // runs, whatever its number.
  pipe.ClientSend(role, block, Time(0));
}

// A hero of the role that its client steers.
TrustedTestUnit* Hero(TrustedWorldRig& rig, EntityId id, PlayerRole role, Geom2d::Vector at) {
  TrustedTestUnit* hero = rig.Spawn(id, role, UnitClassType::Hero, at);
  // The hero joins the role's controlled set and its control goes to the untrusted side; in this
  // state the move blocks sent for the role steer it.
  rig.World->ClientDB().GetPlayerRoleControlledHeroSet(role)->Registrate(hero);
  hero->Data()->ControlComponent()->SetControlledBy(Shared::Battle::Common::WorldType::Untrusted);
  return hero;
}

// Each call gives a fresh log. Replaying takes records out of the tick queue, and some tests alter
// them, so every case of a loop parses its own.
std::unique_ptr<ReplayLog> Parse(const MemoryWriter& writer) {
  return std::make_unique<ReplayLog>(writer.Content, false);
}

TEST(ReplayWriterTransport, AQuietTickIsTheKindTheCheckNumberTheSpanAndTwoZeroCounts) {
  MemoryWriter writer(false);
  Recorded recorded(writer);
  recorded.Rig->Tick();
  ASSERT_EQ(writer.Blocks.size(), 1u) << "one Write per record";
  // A second generator with the rig's seed foretells the check number: it is the first draw of the
  // tick, from 0 up to 999999.
  SubtractiveRandom expected(42);
  const int32_t check = expected.Next(1000000);
  std::vector<uint8_t> checkBytes(4);
  // Lowest byte first: a check number of 0x00012345 becomes 45 23 01 00.
  for (int32_t i = 0; i < 4; ++i) checkBytes[size_t(i)] = uint8_t(uint32_t(check) >> (8 * i));
  // Kind 2, the check number, span length 50 and end 50, no connects, no clients.
  EXPECT_EQ(Hex(writer.Blocks[0]), "02" + Hex(checkBytes) + "32000000" "32000000" "00000000" "00000000");
}

TEST(ReplayWriterTransport, ConnectsOfATickAreRecordedInArrivalOrderAndReplayedSo) {
  MemoryWriter writer(false);
  Head(writer, 42);
  std::vector<std::string> seen;
  {
    Recorded recorded(writer);
    recorded.Rig->Tick();
    // The order carries the meaning: the first role connects and leaves within one tick. If
    // connects and disconnects were kept apart, or replayed the other way round, it could end up
    // connected.
    recorded.Rig->Pipe.Connect(kA);
    recorded.Rig->Pipe.Connect(kB);
    recorded.Rig->Pipe.Disconnect(kA);
    recorded.Rig->Tick();
    recorded.Rig->Tick();
  }
  EXPECT_EQ(writer.Closes, 1) << "closing the world closes the log";
  auto log = Parse(writer);
  // All three events came between the first and second tick, so they belong to the record at index
  // 1 and its neighbours stay empty.
  ASSERT_EQ(log->ticks.size(), 3u);
  EXPECT_TRUE(log->ticks[0].connects.empty());
  EXPECT_EQ(log->ticks[1].connects,
            (std::vector<ConnectInfo>{{kA, false}, {kB, false}, {kA, true}}));
  EXPECT_TRUE(log->ticks[2].connects.empty());

  Replaying replaying(*log, 42);
  // Both events write to one list with a sign in front, so the check below also sees the order
  // between a connect and a disconnect.
  replaying.Wrapper->Reader().Connect().Add([&seen](PlayerRole r) { seen.push_back("+" + r.ToString()); });
  replaying.Wrapper->Reader().Disconnect().Add([&seen](PlayerRole r) { seen.push_back("-" + r.ToString()); });
  // The first record holds no connects. Nothing may be raised yet, which shows that events wait
  // for the tick they were recorded in.
  replaying.Rig->Tick();
  EXPECT_TRUE(seen.empty());
  replaying.Rig->Tick();
  EXPECT_EQ(seen, (std::vector<std::string>{"+" + kA.ToString(), "+" + kB.ToString(), "-" + kA.ToString()}));
  EXPECT_TRUE(replaying.Rig->World->ClientDB().IsConnected(kB)) << "the recorded connect reached the world";
  EXPECT_FALSE(replaying.Rig->World->ClientDB().IsConnected(kA));
}

TEST(ReplayWriterTransport, WithoutFullStateNoRecordCarriesASnapshot) {
  for (const bool full : {false, true}) {
    MemoryWriter writer(full);
    Head(writer, 42);
    {
      Recorded recorded(writer);
      // A single unit keeps the sizes below exact: the position stream then holds one entry.
      recorded.Rig->Spawn(EntityId(5), kB, UnitClassType::Minion, Geom2d::Vector(1, 2));
      recorded.Rig->Tick();
      recorded.Rig->Tick();
    }
    auto log = Parse(writer);
    ASSERT_EQ(log->ticks.size(), 2u);
    for (const auto& tick : log->ticks) {
      EXPECT_EQ(tick.stateData.has_value(), full);
      EXPECT_EQ(tick.fixerData.has_value(), full);
      if (full) {
        // The head alone takes 12 bytes, 4 for the tick id and 8 for the span, so anything above
        // that comes from the unit.
        EXPECT_GT(tick.stateData->size(), 12u) << "tick id, span and the unit's components";
        // The position stream: start, direction, next, next direction, external share, collision.
        EXPECT_EQ(tick.fixerData->size(), size_t(8 + 4 + 8 + 4 + 4 + 1));
      }
    }
  }
}

TEST(ReplayWriterTransport, ASnapshotStartsWithTheTickIdAndSpan) {
  MemoryWriter writer(true);
  Recorded recorded(writer);
  // Two ticks are run so that the head is not all zeros at its start: ids count from 0, so the
  // second tick has id 1 and its span goes from 50 to 100.
  recorded.Rig->Tick();
  recorded.Rig->Tick();
  std::vector<uint8_t> state;
  {
    // The snapshot is written straight to a buffer, apart from the recorded blocks. The main
    // stream has 12 bytes, so its prefix is 13, or 0D; the empty position stream has the prefix 0
    // + 1, or 01.
    Serializer::Extensions::Pool::DataWriterWithPool out;
    ReplayWriterTransport::WriteWorldState(*recorded.Rig->World, out);
    state = out.Writer.ToArray();
  }
  // Two arrays, each after a length prefix one above its size: the main
  // stream (id 1 in its 32-bit form, span 50 long ending at 100), then the
  // empty position stream.
  EXPECT_EQ(Hex(state), "0D" "01000000" "32000000" "64000000" "01");
}

TEST(ReplayReader, ARecordedBattleReplaysWithoutAnAssertAndRestoresPositions) {
  // Snapshots are on: without them a replay could check only the random number and the time, and
  // the displaced and hurt cases would go unnoticed.
  MemoryWriter writer(true);
  Head(writer, 7);
  {
    Recorded recorded(writer, 7);
    TrustedTestUnit* hero = Hero(*recorded.Rig, EntityId(5), kA, Geom2d::Vector(0, 0));
    (void)hero;
    recorded.Rig->Pipe.Connect(kA);
    for (int32_t tick = 0; tick < 20; ++tick) {
      // Even ticks from 0 to 18 send a step of 1, ten steps in all, which is where the final
      // position (10, 0) comes from.
      if (tick % 2 == 0) SendMove(recorded.Rig->Pipe, kA, EntityId(5), 1.0f, tick);
      recorded.Rig->Tick();
    }
  }
  struct Case {
    const char* name;
    int32_t seed;
    bool displace;
    bool hurt;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"in step", 7, false, false, {}},
      {"another seed", 8, false, false, {"Wrong random. Time: "}},
      {"displaced unit", 7, true, false, {"Verify Error"}},
      {"hurt unit", 7, false, true, {"Verify Error"}},
  };
  for (const Case& c : cases) {
    auto log = Parse(writer);
    Testing::LogCapture capture;
    Replaying replaying(*log, c.seed);
    // The log holds no spawn made by the test itself, so the replaying world needs the same unit,
    // with the same id, role and place, before its first tick.
    TrustedTestUnit* hero = Hero(*replaying.Rig, EntityId(5), kA, Geom2d::Vector(0, 0));
    for (int32_t tick = 0; tick < 20; ++tick) {
      // Live input is dropped: the hero moves by the recorded blocks only.
      SendMove(replaying.Rig->Pipe, kA, EntityId(5), 100.0f, tick);
      if (tick == 10 && c.displace) {
        // The shift of 30 must be reported, yet the hero still ends at (10, 0): the recorded
        // positions are put back after the check, so one wrong tick does not spoil the following
        // ones.
        hero->Move(DeltaTime(50), Geom2d::Vector(30, 0), Geom2d::Rotation::Identity, false, false);
        hero->FinalizeChunk();
      }
      // The unit stays where the record has it, so this mismatch comes from the health in the
      // snapshot and not from a position.
      if (tick == 10 && c.hurt) hero->Data()->HealthComponent()->ChangeHp(-10, 0);
      replaying.Rig->Tick();
    }
    // Every record is consumed in the failing cases too: a mismatch is logged and the replay goes
    // on.
    EXPECT_TRUE(log->ticks.empty()) << c.name;
    EXPECT_EQ(hero->Position(), Geom2d::Vector(10, 0)) << c.name << ": recorded moves and positions";
    if (c.texts.empty()) {
      EXPECT_FALSE(Logged(capture, "Verify Error")) << c.name;
      EXPECT_FALSE(Logged(capture, "Wrong")) << c.name;
    }
    for (const std::string& text : c.texts) EXPECT_TRUE(Logged(capture, text)) << c.name << ": " << text;
    if (c.seed != 7) {
      // From the first tick on.
      EXPECT_TRUE(Logged(capture, "Wrong random. Time: " + Time(0).ToString())) << c.name;
    }
  }
}

// A value of the recorded snapshot that the replaying world does not
// reproduce names its unit, its component and its field, booleans and the
// recorded positions included: a flipped byte of any of them fails the tick.
TEST(ReplayReader, AFlippedValueNamesItsUnitComponentAndField) {
  MemoryWriter writer(true);
  Head(writer, 7);
  {
    Recorded recorded(writer, 7);
    Hero(*recorded.Rig, EntityId(5), kA, Geom2d::Vector(0, 0));
    recorded.Rig->Pipe.Connect(kA);
    // Four ticks leave one good record after the altered third one, so the replay continues past
    // the mismatch.
    for (int32_t tick = 0; tick < 4; ++tick) recorded.Rig->Tick();
  }
  struct Case {
    const char* name;
    // The snapshot stream (false: the positions) and the byte flipped in the
    // third tick's record.
    bool state;
    size_t byte;
    uint8_t mask;
    std::vector<std::string> texts;
  };
  // The state starts with the tick id (4 bytes) and span (8 bytes); then
  // the unit's components by slot, the core component first: its one value
  // is the bool IsReadyForDestroy, at byte 12. The position stream starts
  // with the unit's position, x first.
  const Case cases[] = {
      {"a boolean", true, 12, 0x01,
       {"tick 3 does not verify: unit 5", "EntityCoreComponent", "field IsReadyForDestroy", "wrong bool value",
        "recorded true, replayed false"}},
      {"the tick id", true, 0, 0x04, {"tick 3 does not verify: the tick head", "field TickId", "wrong int value"}},
      {"the first float of the positions", false, 0, 0x80,
       {"tick 3 does not verify: unit 5", "PositionComponent", "field Position", "wrong float value"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto log = Parse(writer);
    ASSERT_GE(log->ticks.size(), 3u);
    // Index 2 is the record that the report calls tick 3; its own id is 2, and the mask 0x04 turns
    // that into 6. The change must be made before the replay, which consumes the records.
    std::vector<uint8_t>& bytes = c.state ? *log->ticks[2].stateData : *log->ticks[2].fixerData;
    ASSERT_GT(bytes.size(), c.byte);
    bytes[c.byte] ^= c.mask;
    Testing::LogCapture capture;
    Replaying replaying(*log, 7);
    Hero(*replaying.Rig, EntityId(5), kA, Geom2d::Vector(0, 0));
    for (int32_t tick = 0; tick < 4; ++tick) replaying.Rig->Tick();
    // The reader keeps the first mismatch, so later differences do not replace the one this test
    // provoked.
    const auto& mismatch = replaying.Wrapper->Reader().FirstMismatch();
    ASSERT_TRUE(mismatch.has_value());
    const std::string text = mismatch->ToString();
    for (const std::string& part : c.texts) EXPECT_NE(text.find(part), std::string::npos) << text << "\nlacks " << part;
  }
}

TEST(ReplayReader, ATickStartOffTheRecordIsReported) {
  MemoryWriter writer(false);
  Head(writer, 42);
  {
    Recorded recorded(writer);
    for (int32_t i = 0; i < 3; ++i) recorded.Rig->Tick();
  }
  auto log = Parse(writer);
  // With the first record gone, the next one starts at 50 while the world starts at 0.
  log->ticks.pop_front();
  Testing::LogCapture capture;
  Replaying replaying(*log, 42);
  replaying.Rig->Tick();
  EXPECT_TRUE(Logged(capture, "WrongTime. Time: " + Time(0).ToString()));
  // Three records less the one removed leave two, and the tick takes one of them even though its
  // time is wrong.
  EXPECT_EQ(log->ticks.size(), 1u) << "the record is consumed all the same";
}

TEST(ReplayReader, RunningOutClosingAndClosingTwice) {
  MemoryWriter writer(false);
  Head(writer, 42);
  {
    Recorded recorded(writer);
    recorded.Rig->Tick();
  }
  auto log = Parse(writer);
  {
    ReplayReader reader(*log);
    // The refused call must not use up the log's only record, since the rig's tick below still
    // needs it.
    EXPECT_THROW(reader.ExtractClientsCommands(Time(0)), Shared::InvalidOperationException) << "no world";
  }
  Replaying replaying(*log, 42);
  ReplayReader& reader = replaying.Wrapper->Reader();
  replaying.Rig->Tick();
  // An open reader with no record left throws, while a closed one returns an empty list, as the
  // next lines show.
  EXPECT_THROW(reader.ExtractClientsCommands(Time(50)), Shared::InvalidOperationException) << "no record left";
  reader.Close();
  EXPECT_TRUE(reader.IsClosed());
  auto* none = reader.ExtractClientsCommands(Time(50));
  EXPECT_TRUE(none->empty());
  // The list comes from a pool and the caller hands it back, even when it is empty.
  Shared::Lists<ClientInfo>::Free(none);
  // The capture starts after the first close, so the text found below can only come from the
  // second.
  Testing::LogCapture capture;
  reader.Close();
  EXPECT_TRUE(reader.IsClosed());
  EXPECT_TRUE(Logged(capture, "closed already"));
}

TEST(ReplayReadTransportWrapper, LiveConnectsAndCommandsNeverReachTheWorld) {
  MemoryWriter writer(false);
  Head(writer, 42);
  {
    Recorded recorded(writer);
    // Four records for the three ticks replayed below, so the log does not run out.
    for (int32_t i = 0; i < 4; ++i) recorded.Rig->Tick();
  }
  auto log = Parse(writer);
  Replaying replaying(*log, 42);
  EXPECT_FALSE(replaying.Wrapper->IsSharedTransport());
  EXPECT_EQ(replaying.Wrapper->ObserveRole(), kA);
  TrustedTestUnit* hero = Hero(*replaying.Rig, EntityId(5), kA, Geom2d::Vector(0, 0));
  replaying.Rig->Pipe.Connect(kA);
  EXPECT_FALSE(replaying.Rig->World->ClientDB().IsConnected(kA));
  for (int32_t i = 0; i < 3; ++i) {
    SendMove(replaying.Rig->Pipe, kA, EntityId(5), 1.0f, i);
    replaying.Rig->Tick();
  }
  EXPECT_EQ(hero->Position(), Geom2d::Vector(0, 0));
  // The wrapper drops what the live transport delivers but still drives it, once per tick.
  EXPECT_EQ(replaying.Rig->Pipe.Prepared, 3) << "the live transport still prepares every tick";
}

// Records of the client and PvE kinds between trusted ticks leave the
// trusted ones in order.
TEST(ReplayReader, OtherRecordKindsBetweenTicksDoNotDisturbThem) {
  MemoryWriter writer(false);
  Head(writer, 42);
  {
    Recorded recorded(writer);
    for (int32_t i = 0; i < 3; ++i) {
      recorded.Rig->Tick();
      // Both extra records go straight to the same writer after each trusted tick, so the three
      // kinds alternate in the log.
      Shared::Battle::Common::StringData cheat("x");
      Shared::Battle::Common::TickInfoUntrusted::WriteTo(Shared::Battle::Common::TickInfoUntrusted::Action::SendCheat,
                                                         true, &cheat, writer, {});
      Shared::Battle::Common::PVETickInfo pve;
      pve.WriteTo(writer);
    }
  }
  auto log = Parse(writer);
  // The parser sorts the records by kind into three queues, three in each, and the trusted replay
  // reads only its own.
  ASSERT_EQ(log->ticks.size(), 3u);
  EXPECT_EQ(log->ticksUntrusted.size(), 3u);
  EXPECT_EQ(log->pveTicks.size(), 3u);
  Testing::LogCapture capture;
  Replaying replaying(*log, 42);
  for (int32_t i = 0; i < 3; ++i) replaying.Rig->Tick();
  EXPECT_FALSE(Logged(capture, "Wrong"));
  EXPECT_TRUE(log->ticks.empty());
}

// --- A battle recorded into a file ------------------------------------------

using Testing::TempFolder;

TEST(ReplayWriterTransport, ABattleOfThreeHundredTicksReadsBackTickForTick) {
  TempFolder folder;
  Shared::Battle::Common::FileStreamLogWriter file(folder.Root().string(), "battle.replay.zip", "sha", false);
  Head(file, 42);
  // An independent generator with the same seed is drawn once per tick. If the recording world
  // drew at any other point, all later check numbers would differ.
  SubtractiveRandom expectedRandom(42);
  // What each tick's record must hold, noted while recording. Blocks are kept as the hex of their
  // serialized form, so comparing them covers everything that is written.
  struct Expected {
    Time start;
    int32_t nextRnd;
    std::vector<ConnectInfo> connects;
    std::vector<std::string> blocks;
  };
  std::vector<Expected> expected;
  constexpr int32_t TICKS = 300;
  {
    Recorded recorded(file);
    Testing::Battle::PipeTransport& pipe = recorded.Rig->Pipe;
    for (int32_t tick = 0; tick < TICKS; ++tick) {
      Expected e{Time(50 * tick), expectedRandom.Next(1000000), {}, {}};
      if (tick == 0 || tick == 150) {
        const PlayerRole role = tick == 0 ? kA : kA2;
        pipe.Connect(role);
        e.connects.emplace_back(role, false);
      }
      // The first role goes on sending blocks after this tick, and they are still expected in the
      // records.
      if (tick == 280) {
        pipe.Disconnect(kA);
        e.connects.emplace_back(kA, true);
      }
      // Every third tick, 2, 5, 8 and so on, sends nothing, so records without blocks are read
      // back among the others; 200 of the 300 ticks have one.
      if (tick % 3 != 2) {
        std::vector<UntrustedLogicTickData::CommandRef> commands;
        // The unit ids follow the tick and the test spawns no such units: the record keeps what
        // the client sent, whatever the world makes of it.
        commands.push_back(UntrustedLogicTickData::CommandRef::FromPool(MoveToCommandData::Construct(
            EntityId(tick), DeltaTime(50), Geom2d::Vector(float(tick), 1.0f), Geom2d::Rotation(0.5f), tick % 2 == 0,
            false, false)));
        // An empty command slot has to survive writing and reading like any other entry.
        if (tick % 5 == 0) commands.emplace_back(nullptr);
        UntrustedLogicTickData block;
        block.Init(Shared::ID<Shared::Battle::Common::LogicTick>(tick), DeltaTime(50), std::move(commands));
        // Due by the end of this tick.
        pipe.ClientSend(kA, block, Time(50 * (tick + 1)));
        e.blocks.push_back(Hex(*Testing::Battle::TryWriteModel(&block)));
      }
      expected.push_back(std::move(e));
      recorded.Rig->Tick();
    }
  }
  // The file is read only after the block above has ended the world, which closes the log.
  auto log = Shared::Battle::Common::LoadReplayLogHelper::LoadReplayLog(file.Path(), false);
  ASSERT_EQ(log->ticks.size(), size_t(TICKS));
  for (int32_t tick = 0; tick < TICKS; ++tick) {
    const auto& read = log->ticks[size_t(tick)];
    const Expected& e = expected[size_t(tick)];
    EXPECT_EQ(read.time, e.start) << tick;
    EXPECT_EQ(read.span.Length(), DeltaTime(50)) << tick;
    EXPECT_EQ(read.nextRnd, e.nextRnd) << tick;
    EXPECT_EQ(read.connects, e.connects) << tick;
    std::vector<std::string> blocks;
    for (const ClientInfo& client : read.clientInfos) {
      // The second role connects but sends no block, so blocks may appear only under the first.
      EXPECT_EQ(client.Role, kA);
      for (const auto& block : client.ticksData) blocks.push_back(Hex(*Testing::Battle::TryWriteModel(block.get())));
    }
    EXPECT_EQ(blocks, e.blocks) << tick;
  }
}

}  // namespace
