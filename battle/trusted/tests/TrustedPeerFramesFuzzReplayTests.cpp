// The trusted_peer_frames fuzz target's seeds, corpus and past crashes
// through its body: other peers' sync frames applied on a trusted peer
// world with its own units.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "battle/trusted/entities/CastAction.h"
#include "fuzz/bodies/TrustedPeerFramesFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace {

using namespace Testing;
namespace Fuzz = Shared::Battle::Trusted::Fuzz;

TEST(TrustedPeerFramesFuzz, DISABLED_WriteSeedCorpus) {
  const auto dir = FuzzDir() / "corpus" / "trusted_peer_frames";
  Testing::WriteSeeds(dir, Fuzz::TrustedPeerFramesSeeds());
}

std::optional<Fuzz::TrustedPeerUnitState> UnitOf(const Fuzz::TrustedPeerFramesResult& result, int32_t id) {
  for (const auto& unit : result.Units) {
    if (unit.Id == id) return unit;
  }
  return std::nullopt;
}

bool Logged(const Testing::LogCapture& log, const std::string& text) {
  for (const auto& line : log.Lines()) {
    if (line.Text.find(text) != std::string::npos) return true;
  }
  return false;
}

// Each recorded seed does on the receiving peer what its sender did; the
// damaged ones hold every check and end nothing.
TEST(TrustedPeerFramesFuzz, SeedsDoWhatTheirSendersDid) {
  Testing::LogCapture log;
  std::vector<std::string> casts;
  Shared::Battle::Trusted::CastAction::SetAbilityBuilder(
      [&](Shared::Battle::Trusted::CastAction& cast, Shared::Battle::Trusted::IServerWorld&, bool owner,
          Shared::Battle::Trusted::CausePtr cause) -> Shared::Battle::Trusted::IListedAbility* {
        casts.push_back(std::to_string(cast.CasterId.SerializeTo()) + " ability " + std::to_string(cast.AbilityId()) +
                        (owner ? " owner" : " replica") + (cause ? " cause" : ""));
        return nullptr;
      });
  const auto seeds = Fuzz::TrustedPeerFramesSeeds();
  ASSERT_EQ(seeds.size(), 9u);
  std::vector<Fuzz::TrustedPeerFramesResult> results(seeds.size());
  std::vector<std::vector<std::string>> castsOf(seeds.size());
  std::vector<bool> refusedFinish(seeds.size());
  std::vector<bool> frameFailed(seeds.size());
  for (size_t i = 0; i < seeds.size(); ++i) {
    log.Clear();
    casts.clear();
    EXPECT_TRUE(Fuzz::RunTrustedPeerFrames(seeds[i].data(), seeds[i].size(), &results[i])) << "seed " << i;
    castsOf[i] = casts;
    refusedFinish[i] = Logged(log, "refused: only a peer of the God team ends the battle");
    frameFailed[i] = Logged(log, "not applied") || Logged(log, "Wrong sync frame");
  }
  Shared::Battle::Trusted::CastAction::SetAbilityBuilder({});

  // Every recorded frame decodes and applies whole: one tick of the
  // sender each.
  const int32_t frames[] = {5, 7, 3, 3, 2, 8};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(results[i].Frames, frames[i]) << "seed " << i;
    EXPECT_FALSE(frameFailed[i]) << "seed " << i;
  }

  // The hero stepped 0.5 right twice, then 0.5 right and 0.25 up twice.
  const auto walked = UnitOf(results[0], 5);
  ASSERT_TRUE(walked.has_value());
  EXPECT_FLOAT_EQ(walked->X, 3.0f);
  EXPECT_FLOAT_EQ(walked->Y, 1.5f);

  // The shield is spent and some damage passed it.
  const auto hit = UnitOf(results[1], 5);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->MaxHealth, 100);
  EXPECT_LT(hit->Health, 100);
  EXPECT_GT(hit->Health, 0);
  EXPECT_EQ(hit->Shield, 0);

  // The cast is built once, for this peer's copy of the caster.
  EXPECT_EQ(castsOf[2], (std::vector<std::string>{"5 ability 40 replica cause"}));

  // Only the God peer's finish ends the battle; its destroyed minion goes.
  EXPECT_TRUE(results[3].Finished);
  EXPECT_EQ(results[3].FinishesFromGod, 1);
  const auto minion = UnitOf(results[3], 8);
  EXPECT_TRUE(!minion.has_value() || !minion->Alive);
  EXPECT_FALSE(refusedFinish[3]);
  for (size_t i : {4u, 8u}) {
    EXPECT_FALSE(results[i].Finished) << "seed " << i;
    EXPECT_EQ(results[i].FinishesFromGod, 0) << "seed " << i;
    EXPECT_TRUE(refusedFinish[i]) << "seed " << i;
  }

  // Both senders' frames apply side by side: the hero walked up from
  // (1, 1) while the minion went.
  const auto both = UnitOf(results[5], 5);
  ASSERT_TRUE(both.has_value());
  EXPECT_FLOAT_EQ(both->X, 1.0f);
  EXPECT_GT(both->Y, 1.0f);
  const auto gone = UnitOf(results[5], 8);
  EXPECT_TRUE(!gone.has_value() || !gone->Alive);
  EXPECT_FALSE(results[5].Finished);

  // A cut seed loses its last frame only.
  EXPECT_EQ(results[6].Frames, results[1].Frames - 1);
  EXPECT_FALSE(results[7].Finished);

  EXPECT_TRUE(Fuzz::RunTrustedPeerFrames(nullptr, 0));
}

// The worlds of every input share one loaded description set: an input run
// again after the others (which hit, shield, kill and finish) ends exactly
// as it did the first time.
TEST(TrustedPeerFramesFuzz, AnInputEndsTheSameAfterOthers) {
  Testing::LogCapture quiet;
  const auto seeds = Fuzz::TrustedPeerFramesSeeds();
  const auto run = [](const std::vector<uint8_t>& seed) {
    Fuzz::TrustedPeerFramesResult result;
    EXPECT_TRUE(Fuzz::RunTrustedPeerFrames(seed.data(), seed.size(), &result));
    return result;
  };
  for (const size_t probe : {size_t(1), size_t(5)}) {
    const Fuzz::TrustedPeerFramesResult first = run(seeds[probe]);
    for (const auto& other : seeds) run(other);
    const Fuzz::TrustedPeerFramesResult again = run(seeds[probe]);
    EXPECT_EQ(again.Frames, first.Frames) << "seed " << probe;
    EXPECT_EQ(again.Finished, first.Finished) << "seed " << probe;
    EXPECT_EQ(again.FinishesFromGod, first.FinishesFromGod) << "seed " << probe;
    ASSERT_EQ(again.Units.size(), first.Units.size()) << "seed " << probe;
    for (size_t i = 0; i < first.Units.size(); ++i) {
      const auto& a = first.Units[i];
      const auto& b = again.Units[i];
      EXPECT_EQ(std::tie(b.Id, b.Alive, b.Health, b.MaxHealth, b.Shield),
                std::tie(a.Id, a.Alive, a.Health, a.MaxHealth, a.Shield))
          << "seed " << probe << " unit " << a.Id;
      EXPECT_EQ(b.X, a.X) << "seed " << probe << " unit " << a.Id;
      EXPECT_EQ(b.Y, a.Y) << "seed " << probe << " unit " << a.Id;
    }
  }
}

TEST(TrustedPeerFramesFuzz, CorpusCutAndFlippedStaysClean) {
  Testing::LogCapture quiet;
  const auto body = [](const uint8_t* data, size_t size) { return Fuzz::RunTrustedPeerFrames(data, size); };
  EXPECT_GT(Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / "trusted_peer_frames",
                                         Testing::CutAndFlip().InParts(12).Xor({0x01, 0xFF}), body,
                                         [&] { quiet.Clear(); }),
            0u);
}

TEST(TrustedPeerFramesFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "trusted_peer_frames")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Fuzz::RunTrustedPeerFrames(bytes.data(), bytes.size())) << file;
  }
}

}  // namespace
