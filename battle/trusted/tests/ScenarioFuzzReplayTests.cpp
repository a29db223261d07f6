// The scenario fuzz target's seeds and past crashes through its body:
// mission trigger folders as storage XML, run in a small trusted world.

#include <gtest/gtest.h>

#include "fuzz/bodies/ScenarioFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace {

using Testing::FuzzDir;
namespace Fuzz = Shared::Battle::Trusted::Fuzz;

TEST(ScenarioFuzz, SeedsAndRegressionsReplay) {
  Testing::LogCapture quiet;
  auto body = [](const uint8_t* data, size_t size) { EXPECT_TRUE(Fuzz::RunScenario(data, size)); };
  EXPECT_GE(Testing::ReplayFolder(FuzzDir() / "corpus" / "scenario", body), 2u);
  Testing::ReplayFolder(FuzzDir() / "regressions" / "scenario", body);
}

TEST(ScenarioFuzz, CutAndFlippedSeedsStayClean) {
  Testing::LogCapture quiet;
  const size_t files = Testing::CutAndFlippedFolder(
      FuzzDir() / "corpus" / "scenario", Testing::CutAndFlip().InParts(24).Xor({0x01, 0x20}),
      [](const uint8_t* data, size_t size) { return Fuzz::RunScenario(data, size); }, [&] { quiet.Clear(); });
  EXPECT_GE(files, 2u);
}

}  // namespace
