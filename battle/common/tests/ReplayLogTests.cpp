// The replay log: client and PvE records with their framing, the head and
// its client extension, the gzip writers into real files (a readable prefix
// after every write; nothing on disk before a memory writer closes; the
// concurrent buffer flushing and closing what it wraps). A battle recorded
// through the trusted side's replay transport is read back in the trusted
// world's tests.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "battle/common/replay/ReplayLog.h"
#include "battle/common/tests/TickSupport.h"
#include "serializer/tools/GzipStream.h"
#include "serializer/tools/ZlibInflate.h"
#include "testing/battle/MemoryLogWriter.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"
#include "testing/WtfCounter.h"
#include "testing/TempFolder.h"

using namespace TickTest;

namespace {

using Action = TickInfoUntrusted::Action;

using namespace Testing;


using MemoryWriter = Testing::Battle::MemoryLogWriter;

// The battle models are registered before any test body runs, since the tests write and read
// models. The topology has two teams of one client each, and the head test reads that team count
// back.
struct Replay : ::testing::Test {
  Replay() : Topology(true, true, {{ClientId(11)}, {ClientId(22)}}) { EnsureBattleModels(); }
  // Writes the head as one block with fixed values that the reading tests compare against; only
  // the mode varies. The commit text is not passed, as it comes from the writer: "abc" for the
  // memory writer, the constructor argument for the file writers.
  void Head(ILogWriter& writer, BattleMode mode) {
    PlayerDataSet players;
    ReplayWriterHelper::WriteHead(writer, 1700000000, 42, -1, "mission-7", mode, BattleScriptType::BattleScene_PVE_2,
                                  MatchMakerBasketType::RankedMatch, Topology, players);
  }
  BattleTopology Topology;
};

TEST_F(Replay, AClientRecordCarriesItsPayloadAndStateOnlyForTicks) {
  MemoryWriter writer(true);
  DeltaTimeData tick(DeltaTime(50));
  // The last argument is called to append the state. It writes 77 as an Int32, which the check
  // below expects as 4D 00 00 00.
  TickInfoUntrusted::WriteTo(Action::LogicTick, true, &tick, writer,
                             [](Serializer::IBinarySerializer& w) {
                               int32_t state = 77;
                               w.Add(state);
                             });
  StringData cheat("god");
  TickInfoUntrusted::WriteTo(Action::SendCheat, true, &cheat, writer, [](Serializer::IBinarySerializer&) {});
  TickInfoUntrusted::WriteTo(Action::InputMove, false, nullptr, writer, {});
  ASSERT_EQ(writer.Blocks.size(), 3u) << "one Write per record";
  EntityTest::Reader reader(writer.Content);
  std::vector<TickInfoUntrusted> records;
  // The kind byte belongs to the framing and must be taken off before the record's constructor
  // runs. The loop ends properly only if each constructor reads exactly its own bytes.
  while (!reader->IsEndOfBuffer()) {
    uint8_t kind = 0;
    reader->Add(kind);
    EXPECT_EQ(kind, ReplayRecordKind::ClientRecord);
    records.emplace_back(*reader);
  }
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Act, Action::LogicTick);
  EXPECT_TRUE(records[0].IsStart);
  EXPECT_EQ(records[0].ReadData<DeltaTimeData>().Value, DeltaTime(50));
  ASSERT_TRUE(records[0].CheckData.has_value());
  EXPECT_EQ(EntityTest::Hex(*records[0].CheckData), "4D000000");
  EXPECT_EQ(records[1].ReadData<StringData>().Value, "god");
  EXPECT_FALSE(records[1].CheckData.has_value()) << "a cheat never carries the state";
  EXPECT_TRUE(records[2].Data.empty()) << "no payload";
  EXPECT_FALSE(records[2].IsStart);
}

// The callback is given here as well, so it is the writer's FullState of false that leaves the
// state out.
TEST_F(Replay, WithoutFullStateNoRecordCarriesTheState) {
  MemoryWriter writer(false);
  DeltaTimeData tick(DeltaTime(50));
  TickInfoUntrusted::WriteTo(Action::VisualTick, true, &tick, writer, [](Serializer::IBinarySerializer&) {});
  EntityTest::Reader reader(writer.Content);
  uint8_t kind = 0;
  reader->Add(kind);
  TickInfoUntrusted record(*reader);
  EXPECT_FALSE(record.CheckData.has_value());
}

// Only Act is set, so the answer must come from the action alone. One input action below the
// boundary and two actions above it are tried.
TEST_F(Replay, CallbacksAreTheActionsAboveTwentyTwo) {
  TickInfoUntrusted record;
  record.Act = Action::InputControlledByAI;
  EXPECT_FALSE(record.IsCallback());
  record.Act = Action::ListenerUpdateInputHandler;
  EXPECT_TRUE(record.IsCallback());
  record.Act = Action::DateTimeUtcNow;
  EXPECT_TRUE(record.IsCallback());
}

TEST_F(Replay, VerifyDataReportsEveryDifferingByte) {
  MemoryWriter writer(false);
  StringData cheat("gold");
  TickInfoUntrusted::WriteTo(Action::SendCheat, true, &cheat, writer, {});
  EntityTest::Reader reader(writer.Content);
  uint8_t kind = 0;
  reader->Add(kind);
  TickInfoUntrusted record(*reader);
  {
    // The inner scope ends this capture before the second one starts, so the lines of the two
    // comparisons cannot mix.
    Testing::LogCapture log;
    StringData same("gold");
    record.VerifyData(same);
    EXPECT_TRUE(log.Lines().empty());
  }
  Testing::LogCapture log;
  // The same length as the recorded text with one letter changed, so the difference lies in the
  // content and not in the size.
  StringData other("gild");
  record.VerifyData(other);
  bool reported = false;
  // One matching line among those captured is enough; the number of reports is not checked.
  for (const std::string& line : log.Formatted()) reported |= line.find("Verify Error") != std::string::npos;
  EXPECT_TRUE(reported);
}

TEST_F(Replay, AFailingRecordIsReportedAndSkipped) {
  // A writer whose Write always throws, standing for a full disk. It reports no full state, so no
  // state callback is needed.
  struct Failing final : ILogWriter {
    std::string commit;
    const std::string& CommitSHA() const override { return commit; }
    bool FullState() const override { return false; }
    void Write(const uint8_t*, int32_t, int32_t) override { throw std::runtime_error("disk full"); }
    void Close() override {}
  } failing;
  ::WtfCounter wtf;
  StringData cheat("x");
  // Recording must not disturb the battle being recorded: the exception stays inside WriteTo and
  // shows up only as one counted report.
  EXPECT_NO_THROW(TickInfoUntrusted::WriteTo(Action::SendCheat, true, &cheat, failing, {}));
  EXPECT_EQ(wtf.Count(), 1u);
}

TEST_F(Replay, HeadRecordsAndExtensionReadBack) {
  struct Case {
    BattleMode mode;
    bool serverReplay;
    bool extension;
  };
  // A client's replay of a synchronous PvP battle has the extension; a server's replay of the same
  // mode and a PvE replay do not. The reader is told only serverReplay and takes the mode from the
  // head, so a wrong flag would make it misread the bytes after the head.
  for (const Case c : {Case{BattleMode::SyncPVP, false, true}, Case{BattleMode::SyncPVP, true, false},
                       Case{BattleMode::AsyncPVE, false, false}}) {
    MemoryWriter writer(false);
    Head(writer, c.mode);
    // The extension has to follow the head directly, before the first record.
    if (c.extension) ReplayWriterHelper::WriteExtraUntrustedHed(writer, DeltaTime(300), 0.75f);
    std::vector<ConnectInfo> connects{{PlayerRole(1, 0), false}};
    std::vector<ClientInfo> clients;
    writer.Write(TickInfo::Write(false, nullptr, nullptr, 123, TimeSpan(Time(0), DeltaTime(50)), connects, clients));
    PVETickInfo pve;
    pve.stopTheWorld = true;
    pve.closeDialogs = {"d1"};
    // Writing empties the lists, so a second WriteTo on the same object would store no dialogs.
    // The second PvE record below is therefore made from a copy of the written block.
    pve.WriteTo(writer);
    EXPECT_TRUE(pve.closeDialogs.empty()) << "the lists are emptied";
    // Kind 0 is a PvE record too.
    std::vector<uint8_t> zeroKind = writer.Blocks.back();
    // Only the framing byte changes; the payload stays that of the record just written, so both
    // must read back alike.
    zeroKind[0] = 0;
    writer.Write(zeroKind);
    ReplayLog log(writer.Content, c.serverReplay);
    EXPECT_EQ(log.commitSha, "abc");
    EXPECT_EQ(log.createdTime, 1700000000);
    EXPECT_EQ(log.rndSeed, 42);
    EXPECT_EQ(log.battleId, -1);
    EXPECT_EQ(log.missionId, "mission-7");
    EXPECT_EQ(log.battleMode, c.mode);
    EXPECT_EQ(log.scriptType, BattleScriptType::BattleScene_PVE_2);
    EXPECT_EQ(log.basketType, MatchMakerBasketType::RankedMatch);
    ASSERT_NE(log.battleTopology, nullptr);
    EXPECT_EQ(log.battleTopology->PlayerTeamCount(), 2);
    EXPECT_EQ(log.hasClientExtension, c.extension);
    if (c.extension) {
      EXPECT_EQ(log.predictionLimit, DeltaTime(300));
      EXPECT_EQ(log.predictionErrorLimit, 0.75f);
    }
    // The two kinds go into separate queues: one tick and two PvE records, the second of which
    // comes from the block with kind 0.
    ASSERT_EQ(log.ticks.size(), 1u);
    EXPECT_EQ(log.ticks[0].nextRnd, 123);
    EXPECT_EQ(log.ticks[0].time, Time(0));
    EXPECT_EQ(log.ticks[0].connects, connects);
    ASSERT_EQ(log.pveTicks.size(), 2u);
    EXPECT_TRUE(log.pveTicks[1].stopTheWorld);
    EXPECT_EQ(log.pveTicks[1].closeDialogs, std::vector<std::string>{"d1"});
  }
}

// A battle that ended before its first tick still leaves a valid replay. The truncation test below
// relies on this when it skips the cut at the head's end.
TEST_F(Replay, AHeadAloneReadsIntoEmptyQueues) {
  MemoryWriter writer(true);
  Head(writer, BattleMode::AsyncPVE);
  ReplayLog log(writer.Content, false);
  EXPECT_TRUE(log.fullState);
  EXPECT_TRUE(log.ticks.empty());
  EXPECT_TRUE(log.pveTicks.empty());
  EXPECT_TRUE(log.ticksUntrusted.empty());
}

TEST_F(Replay, FullStateTicksCarryTheTwoStates) {
  MemoryWriter writer(true);
  Head(writer, BattleMode::AsyncPVE);
  std::vector<ConnectInfo> connects;
  std::vector<ClientInfo> clients;
  const std::vector<uint8_t> state{1, 2, 3}, fixer{9};
  // The states are passed by pointer, and the first argument must agree with the full-state flag
  // in the head, because the reader learns from the head whether to expect them.
  writer.Write(TickInfo::Write(true, &state, &fixer, 5, TimeSpan(Time(50), DeltaTime(50)), connects, clients));
  ReplayLog log(writer.Content, false);
  ASSERT_EQ(log.ticks.size(), 1u);
  EXPECT_EQ(log.ticks[0].stateData, state);
  EXPECT_EQ(log.ticks[0].fixerData, fixer);
  EXPECT_EQ(log.ticks[0].time, Time(50));
}

// Every cut of a replay's content is refused with an error, never read half.
TEST_F(Replay, ATruncatedContentIsRefusedWhole) {
  MemoryWriter writer(false);
  Head(writer, BattleMode::AsyncPVE);
  std::vector<ConnectInfo> connects{{PlayerRole(1, 0), false}, {PlayerRole(2, 0), true}};
  std::vector<ClientInfo> clients;
  writer.Write(TickInfo::Write(false, nullptr, nullptr, 1, TimeSpan(Time(0), DeltaTime(50)), connects, clients));
  const size_t whole = writer.Content.size();
  // Head makes a single Write, so the first block is exactly the head.
  const size_t headSize = writer.Blocks[0].size();
  // Starts at one byte, so empty content is not covered. The cuts run through the head first and
  // then through the tick record.
  for (size_t cut = 1; cut < whole; ++cut) {
    if (cut == headSize) continue;  // a head alone is a whole replay
    std::vector<uint8_t> part(writer.Content.begin(), writer.Content.begin() + long(cut));
    EXPECT_THROW(ReplayLog(part, false), Shared::InvalidDataException) << cut;
  }
  // A count larger than what is left.
  std::vector<uint8_t> damaged = writer.Content;
  // The offset passes the head, the record's kind byte and twelve more bytes to land on a count.
  // With FF there, the reader must refuse instead of reading or reserving for entries that are not
  // present.
  damaged[headSize + 1 + 4 + 8] = 0xFF;
  EXPECT_THROW(ReplayLog(damaged, false), Shared::InvalidDataException);
}

// Models a process that dies in the middle of a battle: the file is loaded after each record while
// the writer still has it open, so every Write must bring its bytes as far as the file.
TEST_F(Replay, FileWriterLeavesAReadablePrefixAfterEveryWrite) {
  TempFolder folder;
  FileStreamLogWriter writer(folder.Root().string(), "2026.12.29 03-00-00.replay.zip", "sha", false);
  Head(writer, BattleMode::AsyncPVE);
  for (int32_t i = 0; i < 5; ++i) {
    std::vector<ConnectInfo> connects;
    std::vector<ClientInfo> clients;
    writer.Write(TickInfo::Write(false, nullptr, nullptr, i, TimeSpan(Time(50 * i), DeltaTime(50)), connects, clients));
    auto log = LoadReplayLogHelper::LoadReplayLog(writer.Path(), false);
    ASSERT_EQ(log->ticks.size(), size_t(i + 1)) << "the file holds every record written so far";
    EXPECT_EQ(log->ticks.back().nextRnd, i);
  }
  writer.Close();
  // A second Close must do nothing; writing another gzip ending would damage the file.
  writer.Close();
  const auto bytes = ReadFile(writer.Path());
  // The loads above already succeed on an unfinished stream, so they cannot show that Close
  // completed it. Inflating the file directly, with a limit of 1 MiB, does.
  EXPECT_NO_THROW(Serializer::Tools::GzipInflate(bytes.data(), bytes.size(), size_t(1) << 20)) << "a complete gzip stream";
  EXPECT_EQ(LoadReplayLogHelper::LoadReplayLog(writer.Path(), false)->ticks.size(), 5u);
}

TEST_F(Replay, MemoryWriterTouchesTheDiskOnlyOnClose) {
  TempFolder folder;
  MemoryStreamLogWriter writer(folder.Root().string(), "m.replay.zip", "sha", false);
  Head(writer, BattleMode::AsyncPVE);
  // The head has been written by now, so a missing file shows that the bytes are still held in
  // memory.
  EXPECT_FALSE(std::filesystem::exists(writer.ReplayPath()));
  writer.Close();
  ASSERT_TRUE(std::filesystem::exists(writer.ReplayPath()));
  EXPECT_EQ(LoadReplayLogHelper::LoadReplayLog(writer.ReplayPath(), false)->missionId, "mission-7");
}

TEST_F(Replay, DamagedGzipIsAnErrorAndAMissingFileAnotherOne) {
  TempFolder folder;
  {
    // The scope makes the destructor close the file before its bytes are read below.
    FileStreamLogWriter writer(folder.Root().string(), "a.replay.zip", "sha", false);
    Head(writer, BattleMode::AsyncPVE);
  }
  auto bytes = ReadFile(folder.Root() / "a.replay.zip");
  // XOR with a nonzero mask is certain to change the byte, whatever its value. The middle of the
  // file is hit, not its beginning.
  bytes[bytes.size() / 2] ^= 0x55;
  EXPECT_THROW(LoadReplayLogHelper::LoadReplayLog(bytes, false), Shared::InvalidDataException);
  // The two failures have different exception types, so a caller can tell a replay that is not
  // there from one that is damaged.
  EXPECT_THROW(LoadReplayLogHelper::LoadReplayLog((folder.Root() / "none.zip").string(), false), Shared::IOException);
}

TEST_F(Replay, ConcurrentBufferWritesOnFlushInOrderAndClosesOnce) {
  auto inner = std::make_unique<MemoryWriter>(true);
  // The buffer takes ownership, so this pointer is valid only as long as the buffer lives. It is
  // still read after Close, which therefore must not destroy the wrapped writer.
  MemoryWriter* seen = inner.get();
  LogWriterConcurrentBuffer buffer(std::move(inner));
  EXPECT_TRUE(buffer.FullState());
  EXPECT_EQ(buffer.CommitSHA(), "abc");
  const uint8_t bytes[] = {1, 2, 3, 4};
  // The arguments are offset and count: offset 1 and count 2 give {2, 3}, and the next call gives
  // {1}. Flush must keep them as two blocks, since one block is one record.
  buffer.Write(bytes, 1, 2);
  buffer.Write(bytes, 0, 1);
  EXPECT_TRUE(seen->Blocks.empty()) << "nothing before Flush";
  buffer.Flush();
  EXPECT_EQ(seen->Blocks, (std::vector<std::vector<uint8_t>>{{2, 3}, {1}}));
  // This block {4} is never flushed by hand, so only Close can deliver it as the third.
  buffer.Write(bytes, 3, 1);
  buffer.Close();
  buffer.Close();
  EXPECT_EQ(seen->Blocks.size(), 3u) << "Close flushes what is left";
  EXPECT_EQ(seen->Closes, 1) << "and closes the wrapped writer once";
}

TEST_F(Replay, ConcurrentBufferKeepsEveryThreadsOrder) {
  auto inner = std::make_unique<MemoryWriter>(false);
  MemoryWriter* seen = inner.get();
  LogWriterConcurrentBuffer buffer(std::move(inner));
  // Each block carries its thread and its index as single bytes, so BLOCKS must stay at 256 or
  // below or the indices would wrap.
  constexpr int32_t THREADS = 3, BLOCKS = 200;
  std::vector<std::thread> threads;
  for (int32_t t = 0; t < THREADS; ++t) {
    threads.emplace_back([&buffer, t] {
      for (int32_t i = 0; i < BLOCKS; ++i) {
        const uint8_t block[2] = {uint8_t(t), uint8_t(i)};
        buffer.Write(block, 0, 2);
      }
    });
  }
  // Flushes while the threads are still writing, to mix the two. The block list is read only on
  // this thread, the same one that fills it through Flush. The limit of 1000 rounds keeps the test
  // from hanging; what is left then goes out with Close.
  for (int32_t round = 0; round < 1000 && seen->Blocks.size() < size_t(THREADS * BLOCKS); ++round) buffer.Flush();
  // The threads must finish before Close, so that none of them writes to a closed buffer.
  for (std::thread& t : threads) t.join();
  buffer.Close();
  ASSERT_EQ(seen->Blocks.size(), size_t(THREADS * BLOCKS));
  // The next index expected from each thread. Blocks of different threads may interleave freely,
  // but each thread's own must arrive as 0, 1, 2 and so on; together with the total of 600 this
  // rules out lost and repeated blocks.
  int32_t next[THREADS] = {};
  for (const auto& block : seen->Blocks) {
    EXPECT_EQ(block[1], next[block[0]]);
    ++next[block[0]];
  }
}

// A replay recorded through the concurrent buffer into a real file survives
// Close: what the fault of a buffer that neither flushed nor closed lost.
TEST_F(Replay, AReplayThroughTheBufferIsCompleteOnDisk) {
  TempFolder folder;
  auto file = std::make_unique<FileStreamLogWriter>(folder.Root().string(), "b.replay.zip", "sha", false);
  // Taken before the move, after which file is null.
  const std::string path = file->Path();
  LogWriterConcurrentBuffer buffer(std::move(file));
  Head(buffer, BattleMode::AsyncPVE);
  buffer.Close();
  EXPECT_EQ(LoadReplayLogHelper::LoadReplayLog(path, false)->rndSeed, 42);
}

// A replay appears whole under its name or not at all, and never in place
// of another: two writers of one name in one folder leave two replays, and
// no temporary file stays behind.
TEST_F(Replay, PublishedReplaysNeverReplaceEachOtherAndAppearOnlyWhenClosed) {
  TempFolder folder;
  const std::string name = "2026.01.01 00-00-00.replay.zip";
  PublishedFileLogWriter first(folder.Root().string(), name, "one", false);
  // Both writers are open on the same name at once, so the name cannot be settled when they are
  // constructed. The commit texts "one" and "two" later show which file came from which writer.
  PublishedFileLogWriter second(folder.Root().string(), name, "two", false);
  Head(first, BattleMode::AsyncPVE);
  Head(second, BattleMode::AsyncPVE);
  EXPECT_FALSE(std::filesystem::exists(first.Path())) << "nothing under the name before Close";
  EXPECT_TRUE(std::filesystem::exists(first.TemporaryPath()));
  EXPECT_NE(first.TemporaryPath(), second.TemporaryPath());
  EXPECT_EQ(first.TemporaryPath().find(folder.Root().string()), 0u) << "the temporary file is in the same folder";
  // The second writer closes first and gets the plain name; the first then finds it taken and
  // moves to "(2)". The order of closing decides, not the order of opening.
  second.Close();
  first.Close();
  first.Close();
  EXPECT_EQ(second.Path(), (folder.Root() / name).string());
  // The number goes before the whole ".replay.zip" ending, so the file keeps its double extension.
  // Path gives the final name only once Close has chosen it.
  EXPECT_EQ(first.Path(), (folder.Root() / "2026.01.01 00-00-00 (2).replay.zip").string());
  EXPECT_EQ(LoadReplayLogHelper::LoadReplayLog(second.Path(), false)->commitSha, "two");
  EXPECT_EQ(LoadReplayLogHelper::LoadReplayLog(first.Path(), false)->commitSha, "one");
  int32_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Root())) {
    EXPECT_EQ(entry.path().filename().string().front() == '.', false) << entry.path();
    ++files;
  }
  // Exactly the two published files remain, so both temporary files are gone.
  EXPECT_EQ(files, 2);
  {
    PublishedFileLogWriter third(folder.Root().string(), name, "three", false);
    Head(third, BattleMode::AsyncPVE);
  }
  EXPECT_TRUE(std::filesystem::exists(folder.Root() / "2026.01.01 00-00-00 (3).replay.zip")) << "the destructor closes";
}

// The published writer compresses on a thread of its own without flushing
// block by block: the file it publishes has the bytes a writer on the
// caller's thread that does not flush leaves for the same blocks, however
// many arrive before the thread catches up; it inflates to the blocks, is
// smaller than the flushed stream, and a Write after Close is refused.
TEST_F(Replay, PublishedReplaysHoldTheBytesOfTheCallersThreadWriter) {
  TempFolder folder;
  std::vector<std::vector<uint8_t>> blocks;
  for (int32_t i = 0; i < 600; ++i) {
    // Sizes run from 1 to 300 bytes and repeat from run to run: block 0 has 1 byte, block 1 has 38
    // and block 9 has 34. Fixed contents are needed because whole files are compared below.
    std::vector<uint8_t> block(size_t(1 + (i * 37) % 300));
    for (size_t k = 0; k < block.size(); ++k) block[k] = uint8_t((i * 7 + int32_t(k) * 13) & 0xFF);
    blocks.push_back(std::move(block));
  }
  {
    // The last argument turns off flushing after each block; the writer below leaves it at its
    // default and flushes. The scope closes both files before they are read.
    FileStreamLogWriter plain(folder.Root().string(), "plain.replay.zip", "sha", true, false);
    for (const auto& block : blocks) plain.Write(block);
    FileStreamLogWriter flushed(folder.Root().string(), "flushed.replay.zip", "sha", true);
    for (const auto& block : blocks) flushed.Write(block);
  }
  PublishedFileLogWriter threaded(folder.Root().string(), "threaded.replay.zip", "sha", true);
  EXPECT_TRUE(threaded.FullState());
  EXPECT_EQ(threaded.CommitSHA(), "sha");
  for (const auto& block : blocks) threaded.Write(block);
  // A bad range is refused at once on the caller's thread. The refused block must leave no trace,
  // since the file still has to equal the plain one.
  EXPECT_THROW(threaded.Write(blocks[0].data(), -1, 1), Shared::ArgumentOutOfRangeException);
  threaded.Close();
  threaded.Close();
  EXPECT_THROW(threaded.Write(blocks[0]), Shared::InvalidOperationException);
  const auto plainBytes = ReadFile(folder.Root() / "plain.replay.zip");
  const auto threadedBytes = ReadFile(threaded.Path());
  EXPECT_EQ(threadedBytes, plainBytes);
  // Each flush adds bytes and ends a compression block early, so the stream without flushes comes
  // out smaller.
  EXPECT_LT(threadedBytes.size(), ReadFile(folder.Root() / "flushed.replay.zip").size());
  // The limit of 1 MiB is ample: 600 blocks of at most 300 bytes make no more than 180000.
  const auto inflated = Serializer::Tools::GzipInflate(threadedBytes.data(), threadedBytes.size(), size_t(1) << 20);
  size_t total = 0;
  for (const auto& block : blocks) total += block.size();
  EXPECT_EQ(inflated.size(), total);
}

TEST_F(Replay, TheHeadsCommitTextCarriesTheContentsFingerprint) {
  const std::string fingerprint = "0123456789abcdef0123456789abcdef";
  EXPECT_EQ(ReplayBuildText::Compose("client", ""), "client");
  EXPECT_EQ(ReplayBuildText::Compose("client", fingerprint), "client content=" + fingerprint);
  EXPECT_EQ(ReplayBuildText::ContentFingerprint("client content=" + fingerprint), fingerprint);
  // Texts that must give no fingerprint: without the marker, with nothing after it, with too few
  // digits, with 33 digits instead of 32, and with upper-case digits. The answer is an empty
  // string, not an error, so a head without a fingerprint can still be read.
  const std::vector<std::string> none = {"client", "", "client content=", "client content=0123",
                                         "content=" + fingerprint + "0",
                                         "client content=0123456789ABCDEF0123456789ABCDEF"};
  for (const std::string& text : none) {
    EXPECT_EQ(ReplayBuildText::ContentFingerprint(text), "") << text;
  }
}

// A small file that inflates far past what a battle of the time limit can
// hold is refused as soon as it passes that, not after inflating it all.
TEST_F(Replay, InflationStopsAtTheLargestReplayOfTheTimeLimit) {
  EXPECT_EQ(LoadReplayLogHelper::MaxContentFor(0), LoadReplayLogHelper::MAX_HEAD_CONTENT + LoadReplayLogHelper::MAX_TICK_CONTENT);
  // The time is divided into ticks of 50 and one more is added: 600000 / 50 + 1 = 12001. The extra
  // tick is why a limit of 0 above still allows one.
  EXPECT_EQ(LoadReplayLogHelper::MaxContentFor(600000),
            LoadReplayLogHelper::MAX_HEAD_CONTENT + 12001 * LoadReplayLogHelper::MAX_TICK_CONTENT);
  // The plain product would overflow for this limit, so the result has to be capped at
  // MAX_CONTENT.
  EXPECT_EQ(LoadReplayLogHelper::MaxContentFor(INT64_MAX), LoadReplayLogHelper::MAX_CONTENT);
  // 64 MiB of zeros: about 64 KiB compressed.
  std::vector<uint8_t> compressed;
  {
    Serializer::Tools::GzipStreamWriter gzip(
        9, [&compressed](const uint8_t* data, size_t size) { compressed.insert(compressed.end(), data, data + size); });
    const std::vector<uint8_t> zeros(size_t(1) << 20, 0);
    for (int32_t i = 0; i < 64; ++i) gzip.Write(zeros.data(), zeros.size(), false);
    // Writes the end of the stream; without it the input would be a truncated file and could be
    // refused for that reason instead.
    gzip.Finish();
  }
  // Room for the head and 10000 / 50 + 1 = 201 ticks.
  const size_t bound = LoadReplayLogHelper::MaxContentFor(10000);
  // If the bound ever grew to 64 MiB, the zeros would fit and the check below would prove nothing.
  ASSERT_LT(bound, size_t(64) << 20);
  try {
    (void)LoadReplayLogHelper::LoadReplayLog(compressed, false, bound);
    FAIL() << "a bomb was inflated";
  } catch (const Shared::InvalidDataException& e) {
    // Other kinds of bad content raise the same exception type, so the bound in the message is
    // what shows that the size limit stopped the read.
    EXPECT_NE(std::string(e.what()).find(std::to_string(bound)), std::string::npos) << e.what();
  }
}

}  // namespace

// --- The fuzz target's corpus ---------------------------------------------------

namespace {


// Puts one mode byte before the payload, which tells the different kinds of seed apart.
void WriteSeed(const std::filesystem::path& path, uint8_t mode, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.put(char(mode));
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Writes the seed corpus of the fuzz target.
TEST_F(Replay, DISABLED_WriteSeedCorpus) {
  const auto dir = FuzzDir() / "corpus" / "replay";
  std::filesystem::create_directories(dir);
  MemoryWriter writer(false);
  Head(writer, BattleMode::SyncPVP);
  ReplayWriterHelper::WriteExtraUntrustedHed(writer, DeltaTime(200), 0.5f);
  std::vector<UntrustedLogicTickData::CommandRef> commands;
  commands.push_back(UntrustedLogicTickData::CommandRef::FromPool(
      MoveToCommandData::Construct(EntityId(1), DeltaTime(50), {1, 0}, Geom2d::Rotation(0.0f), true, false, false)));
  commands.push_back(UntrustedLogicTickData::CommandRef::FromPool(
      PlayerMessageCommandData::Construct(EntityId(1), {}, ChatMessageGroup::Emoji, int16_t(3))));
  // An empty entry among the commands, so the seed also covers a null model in the list.
  commands.emplace_back(nullptr);
  auto block = std::make_unique<UntrustedLogicTickData>();
  block->Init(ID<LogicTick>(0), DeltaTime(50), std::move(commands));
  // The bytes must be taken while block still owns the data; it is moved into the client's list
  // just below.
  const auto blockBytes = WriteModel(block.get());
  std::vector<ClientInfo> clients;
  std::vector<std::unique_ptr<UntrustedLogicTickData>> blocks;
  blocks.push_back(std::move(block));
  clients.emplace_back(PlayerRole(1, 0), std::move(blocks));
  std::vector<ConnectInfo> connects{{PlayerRole(1, 0), false}};
  writer.Write(TickInfo::Write(false, nullptr, nullptr, 7, TimeSpan(Time(0), DeltaTime(50)), connects, clients));
  StringData cheat("god");
  TickInfoUntrusted::WriteTo(Action::SendCheat, true, &cheat, writer, {});
  PVETickInfo pve;
  pve.closeInfos = {"info"};
  pve.WriteTo(writer);
  // The same content is stored raw under mode 0 and compressed under mode 2, and the lone command
  // block under mode 1.
  WriteSeed(dir / "content.bin", 0, writer.Content);
  WriteSeed(dir / "block.bin", 1, blockBytes);
  WriteSeed(dir / "gzip.bin", 2, Serializer::Tools::GzipDeflate(writer.Content, 6));
  // A second replay with full state, so the seeds also include a tick that carries the two state
  // arrays. It has a connect but no client blocks.
  MemoryWriter server(true);
  Head(server, BattleMode::AsyncPVE);
  const std::vector<uint8_t> state{1, 2}, fixer{3};
  std::vector<ClientInfo> none;
  server.Write(TickInfo::Write(true, &state, &fixer, 1, TimeSpan(Time(50), DeltaTime(50)), connects, none));
  WriteSeed(dir / "server.bin", 4, server.Content);
}

}  // namespace
