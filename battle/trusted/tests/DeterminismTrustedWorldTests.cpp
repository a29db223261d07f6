// The trusted world is deterministic: two runs of one battle with one seed
// and script (the clock replies read an injected clock) give the same
// messages and the same replay bytes. This file also runs in the
// determinism stage, under the other compiler, optimised.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/common/tick/ILogWriter.h"
#include "testing/trusted/EndToEndBattle.h"

namespace {

using Testing::Trusted::EndToEndBattle;

class MemoryLog final : public Shared::Battle::Common::ILogWriter {
 public:
  const std::string& CommitSHA() const override { return mCommit; }
  bool FullState() const override { return true; }
  using ILogWriter::Write;
  void Write(const uint8_t* data, int32_t offset, int32_t count) override {
    Content.insert(Content.end(), data + offset, data + offset + count);
  }
  void Close() override {}
  std::vector<uint8_t> Content;

 private:
  std::string mCommit = "determinism";
};

struct Recording {
  std::vector<std::vector<std::string>> Messages;
  std::vector<uint8_t> Replay;
};

Recording RunOnce(int32_t seed, bool realUnits = false, bool inertial = false) {
  Recording run;
  MemoryLog log;
  EndToEndBattle::WriteHead(log, seed);
  EndToEndBattle::Options options;
  options.seed = seed;
  options.record = &log;
  options.realUnits = realUnits;
  options.inertial = inertial;
  EndToEndBattle battle(options);
  battle.Run();
  for (size_t tick = 0; tick < size_t(EndToEndBattle::TICKS); ++tick) run.Messages.push_back(battle.TickMessages(tick));
  run.Replay = log.Content;
  return run;
}

TEST(TrustedWorldDeterminism, TwoRunsGiveTheSameMessagesAndReplayBytes) {
  const Recording first = RunOnce(99);
  const Recording second = RunOnce(99);
  ASSERT_EQ(first.Messages.size(), second.Messages.size());
  for (size_t tick = 0; tick < first.Messages.size(); ++tick) {
    ASSERT_EQ(first.Messages[tick], second.Messages[tick]) << "tick " << tick;
  }
  EXPECT_EQ(first.Replay, second.Replay);
  EXPECT_GT(first.Replay.size(), size_t(10000));
  // Another seed walks the creeps elsewhere.
  EXPECT_NE(RunOnce(100).Replay, first.Replay);
}

// The world's own units, the heroes running and jumping through the
// inertial solver on a level, fighting, dying and coming back.
TEST(TrustedWorldDeterminism, RealInertialUnitsGiveTheSameMessagesAndReplayBytes) {
  const Recording first = RunOnce(99, true, true);
  const Recording second = RunOnce(99, true, true);
  ASSERT_EQ(first.Messages.size(), second.Messages.size());
  for (size_t tick = 0; tick < first.Messages.size(); ++tick) {
    ASSERT_EQ(first.Messages[tick], second.Messages[tick]) << "tick " << tick;
  }
  EXPECT_EQ(first.Replay, second.Replay);
  EXPECT_NE(RunOnce(99, true, false).Replay, first.Replay) << "the inertial heroes move otherwise";
}

}  // namespace
