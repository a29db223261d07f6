// Logic replay recording per tick: the records an arena battle recorded in
// process writes each tick (the trusted side's, the client world's outer
// calls with their callbacks) through the client's replay writer (gzip at
// level 9 into memory, one file write at the end), against zlib's gzwrite
// of the same bytes at the same level into a file. Aim: at most 1.2x. Both
// files must inflate to the recorded bytes before timing.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/replay/LogWriters.h"
#include "bench/BenchSupport.h"
#include "bench/GzipFile.h"
#include "client/battle/session/LogicReplay.h"
#include "client/battle/tests/SampleBattleRig.h"
#include "testing/battle/MemoryLogWriter.h"

namespace {

using ClientBattleTests::SampleBattleRig;
namespace Common = Shared::Battle::Common;

constexpr int32_t TICKS = 400;


// The blocks of the sample mission's first 20 s, recorded.
const std::vector<std::vector<uint8_t>>& RecordedBlocks() {
  static const std::vector<std::vector<uint8_t>> blocks = [] {
    Testing::Battle::MemoryLogWriter capture(false, "bench");
    SampleBattleRig rig;
    if (!rig.Loaded()) return capture.Blocks;
    Client::Battle::VoidBattleEventListener listener;
    auto clientData = Client::Battle::Untrusted::SyncClientConstructionDataBuilder(&listener).Build();
    auto battle = Mixed::AsyncBattleReplay::BuildWriter(
        capture, 11, Shared::Battle::Trusted::ConstructBattleScriptHeper::ConstructPVEBattleScript(*rig.Topology, rig.Channel),
        rig.Role, *rig.Data, *clientData, rig.Players.get(), nullptr, rig.Tracker.get(), &rig.Clock);
    for (int32_t t = 0; t < TICKS && !battle->IsFinished(); ++t) {
      battle->Tick(Shared::DeltaTime(SampleBattleRig::TICK_MS));
      battle->VisualTick(Shared::DeltaTime(SampleBattleRig::TICK_MS));
    }
    battle->Destroy();
    return capture.Blocks;
  }();
  return blocks;
}

std::string TempFolder() { return std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp"; }

void WriteOurs(const std::vector<std::vector<uint8_t>>& blocks) {
  Common::MemoryStreamLogWriter writer(TempFolder(), "bench_logic_replay_ours.gz", "bench", false);
  for (const auto& block : blocks) writer.Write(block);
  writer.Close();
}

void WriteGz(const std::vector<std::vector<uint8_t>>& blocks) {
  gzFile file = gzopen((TempFolder() + "/bench_logic_replay_gz.gz").c_str(), "wb9");
  for (const auto& block : blocks) gzwrite(file, block.data(), unsigned(block.size()));
  gzclose(file);
}

std::vector<uint8_t> Inflated(const std::string& name) { return BenchSupport::Gunzipped(TempFolder() + "/" + name); }

bool SameBytes() {
  const auto& blocks = RecordedBlocks();
  std::vector<uint8_t> all;
  for (const auto& block : blocks) all.insert(all.end(), block.begin(), block.end());
  WriteOurs(blocks);
  WriteGz(blocks);
  return !all.empty() && Inflated("bench_logic_replay_ours.gz") == all && Inflated("bench_logic_replay_gz.gz") == all;
}

template <bool Ours>
void RecordTicks(benchmark::State& state) {
  if (!BenchSupport::Check(state, SameBytes(), "the replay files hold different bytes")) return;
  const auto& blocks = RecordedBlocks();
  int64_t bytes = 0;
  for (const auto& block : blocks) bytes += int64_t(block.size());
  for (auto _ : state) {
    if constexpr (Ours) {
      WriteOurs(blocks);
    } else {
      WriteGz(blocks);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
  state.counters["bytes/tick"] = double(bytes) / double(TICKS);
  state.counters["us/tick"] = benchmark::Counter(double(TICKS), benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}

BENCHMARK(RecordTicks<true>)->Name("LogicReplayRecording/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(RecordTicks<false>)->Name("LogicReplayRecording/gzwrite")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Logic replay recording per tick against gzwrite",
                                     {{"/ours", "/gzwrite", 1.2}});
}
