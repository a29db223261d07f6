// The world_blocks fuzz target's seeds, corpus and past crashes through its
// body: two players' command blocks into a small trusted world.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/tick/TickRecords.h"
#include "fuzz/bodies/WorldBlocksFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"
#include "testing/battle/PipeTransport.h"
#include "testing/battle/TestWorld.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using namespace Shared::Battle::Common::Commands;
using Shared::Battle::UntrustedLogicTickData;
using namespace Testing;
namespace Fuzz = Shared::Battle::Trusted::Fuzz;

// One chunk: the header, the length and a block of the commands.
void Chunk(std::vector<uint8_t>& out, uint8_t header, std::vector<CommandData*> commands) {
  std::vector<UntrustedLogicTickData::CommandRef> refs;
  // The commands are handed over to the references, and Chunk releases none of them itself.
  for (CommandData* command : commands) refs.push_back(UntrustedLogicTickData::CommandRef::FromPool(command));
  UntrustedLogicTickData block;
  block.Init(Shared::ID<LogicTick>(1), DeltaTime(50), std::move(refs));
  // The result is dereferenced directly, so the battle models must be registered before this runs;
  // Battle does that first.
  const std::vector<uint8_t> bytes = *Testing::Battle::TryWriteModel(&block);
  // The length has one byte in the chunk. A block of 300 bytes would be written as 44 and the
  // reader would lose the chunk borders. On failure this returns before anything is appended.
  ASSERT_LT(bytes.size(), 256u);
  out.push_back(header);
  out.push_back(uint8_t(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Builds the same four chunks in both variants; badNumbers swaps single values inside them, so the
// layout stays comparable. A change here reaches the corpus files only when the disabled writer
// below is run again.
std::vector<uint8_t> Battle(bool badNumbers) {
  Testing::Battle::EnsureBattleModels();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const TimeSpan span(Time(0), DeltaTime(50));
  std::vector<uint8_t> out;
  // The bad variant puts NaN into one coordinate, leaving the other finite, and infinity into the
  // aggro range.
  Chunk(out, 0, {MoveToCommandData::Construct(EntityId(5), DeltaTime(50), {badNumbers ? nan : 1.0f, 0.5f},
                                              Geom2d::Rotation::Identity, false, false, false),
                 UpdateAggroDataCommandData::Construct(EntityId(5), Time(0), badNumbers ? inf : 2.0f,
                                                       {EntityId(9)}, {EntityId(9)}, EntityId(9))});
  Chunk(out, 3, {MoveToCommandData::Construct(EntityId(6), DeltaTime(50), {-1.0f, 0.0f}, Geom2d::Rotation(0.5f),
                                              true, false, badNumbers),
                 PlayerMessageCommandData::Construct(EntityId(6), span, PingNotification::Attack, {1.0f, 1.0f})});
  // The bad value here is an ordinary integer, 7 in place of 0, so it tests more than non-finite
  // floats.
  Chunk(out, 2, {PlayerMessageCommandData::Construct(EntityId(5), span, ChatMessageGroup::Emoji, int16_t(2)),
                 SendAfkStateCommandData::Construct(EntityId(5), Time(0), AfkState::Afk),
                 SetActiveHeroCommandData::Construct(EntityId(5), Time(0), badNumbers ? 7 : 0, PlayerRole(2, 0))});
  // Entity 9 moves under the same header as entity 6 above, and this chunk is identical in both
  // variants.
  Chunk(out, 3, {MoveToCommandData::Construct(EntityId(9), DeltaTime(50), {1.0f, 1.0f}, Geom2d::Rotation::Identity,
                                              false, false, false)});
  return out;
}

// Writes the seed corpus of the fuzz target.
TEST(WorldBlocksFuzz, DISABLED_WriteSeedCorpus) {
  // GoogleTest skips DISABLED_ tests unless asked to run them, so a normal run does not write into
  // the source corpus.
  const auto dir = FuzzDir() / "corpus" / "world_blocks";
  std::filesystem::create_directories(dir);
  for (const bool bad : {false, true}) {
    const std::vector<uint8_t> bytes = Battle(bad);
    // Binary mode keeps the bytes untranslated on Windows. An existing file of that name is
    // overwritten.
    std::ofstream out(dir / (bad ? "bad_numbers.bin" : "battle.bin"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
}

// Runs the seeds straight from Battle, without the corpus files, so it covers the current builder
// even when the files on disk are older.
TEST(WorldBlocksFuzz, SeedsAndNonFiniteNumbersAreAppliedOrRefused) {
  Testing::LogCapture quiet;
  for (const bool bad : {false, true}) {
    const std::vector<uint8_t> bytes = Battle(bad);
    EXPECT_TRUE(Fuzz::RunWorldBlocks(bytes.data(), bytes.size())) << bad;
  }
}

TEST(WorldBlocksFuzz, CorpusReplays) {
  const auto files = FilesOf(FuzzDir() / "corpus" / "world_blocks");
  // A missing or empty corpus must fail here, as the loop would otherwise pass without running
  // anything.
  ASSERT_FALSE(files.empty());
  Testing::LogCapture quiet;
  for (const auto& file : files) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Fuzz::RunWorldBlocks(bytes.data(), bytes.size())) << file;
  }
}

TEST(WorldBlocksFuzz, CutAndFlippedSeedsStayClean) {
  Testing::LogCapture quiet;
  const auto body = [](const uint8_t* data, size_t size) { return Fuzz::RunWorldBlocks(data, size); };
  // The callback empties the log capture, which would otherwise pile up lines over the many
  // altered inputs.
  Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / "world_blocks", Testing::CutAndFlip().Cut(3).Flip(0, 2), body, [&] { quiet.Clear(); });
}

// An empty folder passes here, unlike the corpus test, since there need not be any past crashes. A
// new case needs just its file in the folder, and a failure prints that file's path.
TEST(WorldBlocksFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "world_blocks")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Fuzz::RunWorldBlocks(bytes.data(), bytes.size())) << file;
  }
}

}  // namespace
