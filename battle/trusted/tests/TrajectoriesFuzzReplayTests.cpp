// The trajectories fuzz target's corpus and past crashes through its body;
// the seeds are trajectories as peers send them, laid out by hand, so each
// must read whole.

#include <gtest/gtest.h>

#include <exception>
#include <vector>

#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "fuzz/bodies/TrajectoriesFuzz.h"
#include "serializer/binary/DataReader.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace {

using Shared::Battle::Trusted::Fuzz::RunTrajectories;
using namespace Testing;

// Reads each seed directly first, then runs the same bytes through the fuzz body. The trajectory
// models are registered before the factory that the reader uses is made.
TEST(TrajectoriesFuzz, SeedsAreWholeTrajectories) {
  Shared::Battle::Trusted::TrajectoryWire::RegisterSyncModels();
  auto factory = Shared::Battle::Trusted::P2PSyncModels::ConstructModelFactory();
  const auto files = FilesOf(FuzzDir() / "corpus" / "trajectories");
  // The least count keeps the loop from passing on an empty folder.
  ASSERT_GE(files.size(), 9u);
  for (const auto& file : files) {
    const auto bytes = ReadFile(file);
    Serializer::DataReader reader(*factory, nullptr);
    reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
    Shared::Battle::Trusted::ITrajectory* trajectory = nullptr;
    EXPECT_TRUE(Shared::Battle::Trusted::TrajectoryWire::AddTrajectory(reader, trajectory)) << file;
    // A successful read is not enough: bytes left over would mean that the seed holds more than
    // one whole trajectory.
    EXPECT_TRUE(reader.IsEndOfBuffer()) << file;
    EXPECT_NE(trajectory, nullptr) << file;
    // The reader hands over a reference, which the test gives back.
    if (trajectory != nullptr) trajectory->Release();
    EXPECT_TRUE(RunTrajectories(bytes.data(), bytes.size())) << file;
  }
}

TEST(TrajectoriesFuzz, CutAndFlippedSeedsStayClean) {
  Testing::LogCapture quiet;
  const auto body = [](const uint8_t* data, size_t size) { return RunTrajectories(data, size); };
  // The log is cleared through the callback so that messages from damaged inputs do not pile up in
  // the capture.
  Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / "trajectories", Testing::CutAndFlip().Cut(3, false).Flip(0, 2), body, [&] { quiet.Clear(); });
}

// No least count is asked here, so a folder without files passes.
TEST(TrajectoriesFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "trajectories")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(RunTrajectories(bytes.data(), bytes.size())) << file;
  }
}

}  // namespace
