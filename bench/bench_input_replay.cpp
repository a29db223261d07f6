// Input replays: a 10-minute recording (12,000 samples of two stick vectors,
// sixteen buttons, the tick time and the jump flag, and some dialog closes)
// written to its file bytes and read back, beside cereal's binary archive
// writing and reading the same samples. Aim: at most 1.0x. Both sides must
// read back what was recorded before timing.

#include <benchmark/benchmark.h>

#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/CerealRig.h"
#include "client/battle/session/InputReplay.h"
#include "net/models/ProtocolSerializer.h"

namespace {

namespace CB = Client::Battle;

// Builds one recording twice from the pattern in Sample, once through BattleReplay's own recording
// calls and once as plain structs, then times a full write and read of each. Ours and Peer build
// their copy on first use and keep it, so the checks and the timed loops share the same data. Each
// benchmark first makes one round trip and holds it against the other side's recording through
// SameSamples; a mismatch ends it before any timing.
constexpr int32_t SAMPLES = 12000;

struct PeerSample {
  // Flat: stick k sits at 2k and 2k + 1, so two sticks make four floats. SameSamples relies on
  // this layout.
  std::vector<float> Axis;  // x, y pairs
  std::vector<bool> Buttons;
  int32_t TimeMs = 0;
  bool JumpWithJoystick = false;
  template <class Archive>
  void serialize(Archive& archive) {
    // Serves both writing and reading. The binary archive stores no field names, so this order is
    // the format.
    archive(Axis, Buttons, TimeMs, JumpWithJoystick);
  }
};

struct PeerReplay {
  int32_t Version = 0;
  int64_t PlayerID = 0;
  std::string MissionID;
  std::vector<PeerSample> Inputs;
  std::vector<int32_t> DialogClosingTimes;
  template <class Archive>
  void serialize(Archive& archive) {
    archive(Version, PlayerID, MissionID, Inputs, DialogClosingTimes);
  }
};

// The same stick and button pattern for both sides.
void Sample(int32_t i, Geom2d::Vector (&axis)[2], bool (&buttons)[16]) {
  // For i = 8 this gives (1/7, -3/5), and the second stick gets (2/3, 0.5).
  axis[0] = Geom2d::Vector(float(i % 7) / 7.0f, -float(i % 5) / 5.0f);
  axis[1] = Geom2d::Vector(float(i % 3) / 3.0f, 0.5f);
  // Buttons 0 to 5 each follow one bit of i, and 6 to 15 stay up: sample 5, binary 101, holds down
  // buttons 0 and 2.
  for (int32_t b = 0; b < 16; ++b) buttons[b] = ((i >> (b % 8)) & 1) != 0 && b < 6;
}

CB::BattleReplay& Ours() {
  static const std::unique_ptr<CB::BattleReplay> replay = [] {
    auto r = std::make_unique<CB::BattleReplay>();
    r->SetMissionInfo("mission_01", 77, nullptr, nullptr);
    for (int32_t i = 0; i < SAMPLES; ++i) {
      Geom2d::Vector axis[2];
      bool buttons[16];
      Sample(i, axis, buttons);
      // Samples are 50 ms apart, so the last one, 11,999, falls at 599,950 ms.
      r->RecordInput(axis, 2, buttons, 16, i % 100 == 0, Shared::Time(i * 50));
      // Twelve closings, at 0, 50,000 and so on up to 550,000 ms.
      if (i % 1000 == 0) r->RecordCloseDialog(Shared::Time(i * 50));
    }
    return r;
  }();
  return *replay;
}

const PeerReplay& Peer() {
  static const PeerReplay replay = [] {
    PeerReplay r;
    r.PlayerID = 77;
    r.MissionID = "mission_01";
    // Must mirror the loop in Ours: a change to the times, the jump rule or the closings on one
    // side alone makes SameSamples fail.
    for (int32_t i = 0; i < SAMPLES; ++i) {
      Geom2d::Vector axis[2];
      bool buttons[16];
      Sample(i, axis, buttons);
      PeerSample& s = r.Inputs.emplace_back();
      s.Axis = {axis[0].x, axis[0].y, axis[1].x, axis[1].y};
      s.Buttons.assign(buttons, buttons + 16);
      s.TimeMs = i * 50;
      s.JumpWithJoystick = i % 100 == 0;
      if (i % 1000 == 0) r.DialogClosingTimes.push_back(i * 50);
    }
    return r;
  }();
  return replay;
}

bool SameSamples(const CB::BattleReplay& ours, const PeerReplay& peer) {
  // Equal sizes come first, since the loop indexes both lists by the peer's count.
  if (ours.Inputs().size() != peer.Inputs.size() || ours.DialogClosingTimes() != peer.DialogClosingTimes) return false;
  for (size_t i = 0; i < peer.Inputs.size(); ++i) {
    const auto& a = ours.Inputs()[i];
    const auto& b = peer.Inputs[i];
    // Two vectors must match four floats, which also keeps the indexes 2k and 2k + 1 below within
    // the peer's list.
    if (a.Axis.size() * 2 != b.Axis.size() || a.Buttons != b.Buttons || a.TimeMs != b.TimeMs ||
        a.JumpWithJoystick != b.JumpWithJoystick) {
      return false;
    }
    for (size_t k = 0; k < a.Axis.size(); ++k) {
      // Compared exactly, with no tolerance, so a format that rounded the axes would fail.
      if (a.Axis[k].x != b.Axis[2 * k] || a.Axis[k].y != b.Axis[2 * k + 1]) return false;
    }
  }
  return ours.PlayerID() == peer.PlayerID && ours.MissionID() == peer.MissionID;
}

void InputReplayOurs(benchmark::State& state) {
  CB::BattleReplay& replay = Ours();
  {
    const std::vector<uint8_t> bytes = replay.ToBytes();
    auto read = CB::BattleReplay::FromBytes(bytes.data(), bytes.size());
    // The null test must stay first, as SameSamples dereferences the result.
    if (!BenchSupport::Check(state, read != nullptr && SameSamples(*read, Peer()),
                             "the input replay does not read back as recorded")) {
      return;
    }
    state.counters["bytes"] = double(bytes.size());
  }
  for (auto _ : state) {
    auto& writer = Shared::Protocol::Writers::getWriter();
    replay.Serialize(writer);
    int32_t size = 0;
    // The length comes back through size, and that, not the vector's own size, bounds what is
    // read.
    const std::vector<uint8_t>& bytes = writer.Writer.ShowByteDataUnsafe(size);
    auto read = CB::BattleReplay::FromBytes(bytes.data(), size_t(size));
    benchmark::DoNotOptimize(read);
  }
}

void InputReplayCereal(benchmark::State& state) {
  const PeerReplay& replay = Peer();
  {
    PeerReplay read;
    BenchSupport::CerealRead(BenchSupport::CerealBytesOf(replay), read);
    if (!BenchSupport::Check(state, SameSamples(Ours(), read), "cereal does not read back the recording")) return;
  }
  for (auto _ : state) {
    // The byte string and the replay are new on each pass, so allocating and freeing them is part
    // of the time.
    const std::string bytes = BenchSupport::CerealBytesOf(replay);
    PeerReplay read;
    BenchSupport::CerealRead(bytes, read);
    benchmark::DoNotOptimize(read);
  }
}

BENCHMARK(InputReplayOurs)->Name("InputReplay10Min/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(InputReplayCereal)->Name("InputReplay10Min/cereal")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "input replays", {{"ours", "cereal", 1.0}});
}
