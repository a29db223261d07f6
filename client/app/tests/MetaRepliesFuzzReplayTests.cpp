// The meta_replies fuzz target's seeds, corpus and past crashes through its
// body.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/bodies/MetaRepliesFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

namespace {

using Testing::FilesOf;
using Testing::FuzzDir;
using Testing::ReadFile;
namespace Fuzz = Client::Fuzz;

TEST(MetaRepliesFuzz, DISABLED_WriteSeedCorpus) {
  Testing::WriteSeeds(FuzzDir() / "corpus" / "meta_replies", Fuzz::MetaRepliesSeeds());
}

// A refusal fails the sender and the connection goes on; a reply that does
// not read stops the engine, which fails the sender too.
TEST(MetaRepliesFuzz, ARefusalOrAnUnreadableReplyFailsItsSenderOnce) {
  Testing::LogCapture quiet;
  const auto seeds = Fuzz::MetaRepliesSeeds();
  const auto names = Fuzz::MetaRepliesOperations();
  ASSERT_EQ(seeds.size(), names.size() * 2);
  for (size_t i = 0; i < seeds.size(); ++i) {
    Fuzz::MetaRepliesOutcome outcome;
    EXPECT_TRUE(Fuzz::RunMetaReplies(seeds[i].data(), seeds[i].size(), &outcome)) << names[i / 2];
    EXPECT_EQ(outcome.Frames, 1) << names[i / 2];
    EXPECT_EQ(outcome.Answered, 0) << names[i / 2];
    EXPECT_EQ(outcome.Stop.empty(), i % 2 == 0) << names[i / 2] << ": " << outcome.Stop;
  }
  EXPECT_TRUE(Fuzz::RunMetaReplies(nullptr, 0));
}

TEST(MetaRepliesFuzz, CorpusCutAndFlippedStaysClean) {
  Testing::LogCapture quiet;
  const auto body = [](const uint8_t* data, size_t size) { return Fuzz::RunMetaReplies(data, size); };
  EXPECT_GT(Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / "meta_replies", Testing::CutAndFlip().InParts(8), body,
                                         [&] { quiet.Clear(); }),
            0u);
}

TEST(MetaRepliesFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "meta_replies")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Fuzz::RunMetaReplies(bytes.data(), bytes.size())) << file;
  }
}

}  // namespace
