// The whole trusted tick (the eleven steps of the local battle server's
// order) with 200 moving units and two client roles, each role's update
// message written to bytes as a transport would, against a hand-written
// baseline doing the same moves and per-role writes; ticks per second,
// bytes and heap allocations per tick. And replay writing against zlib's
// gzwrite of the same bytes.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/messages/EntitiesUpdateApply.h"
#include "battle/common/messages/EntityMessages.h"
#include "battle/common/replay/LogWriters.h"
#include "battle/trusted/world/ReplayTransports.h"
#include "bench/BenchSupport.h"
#include "bench/GzipFile.h"
#include "core/bytes/ByteArray.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "serializer/factory/ModelFactory.h"
#include "testing/battle/MemoryLogWriter.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace Shared;
using namespace Shared::Battle;
using namespace TrustedTestNames;

constexpr int32_t UNITS = 200;
const PlayerRole kFirst(2, 0);
const PlayerRole kSecond(3, 0);

// Unit i's move of tick t: a small step on a circle, never zero.
Geom2d::Vector Step(size_t i, int32_t tick) {
  const float a = float(tick) * 0.05f + float(i) * 0.1f;
  return Geom2d::Vector(std::cos(a) * 0.2f + 0.01f, std::sin(a) * 0.1f);
}

// A non-shared transport for two client roles: each message is written to
// bytes, as a network or pipe transport would, and released; the last
// tick's messages of each role can be kept for the check.
class BenchTransport final : public ITrustedSideTransport {
 public:
  BenchTransport() : mWriter(mFactory) {}
  void* QueryImplementator(std::type_index) override { return nullptr; }
  void PrepareForTick(IWorld&) override {}
  bool IsSharedTransport() const override { return false; }
  List<ClientInfo>* ExtractClientsCommands(TimeSpan) override { return Lists<ClientInfo>::Allocate(); }
  std::span<const PlayerRole> EnumerateClients() const override { return mClients; }
  void SendTickData(ID<LogicTick>, TimeSpan, Time) override {}
  void SendEvent(PlayerRole receiver, LogicMessage* msg) override { Take(msg, receiver); }
  void BroadcastEvent(const BattleTeam&, LogicMessage* msg) override { Take(msg, PlayerRole::InvalidRole); }
  void BroadcastEvent(LogicMessage* msg) override { Take(msg, PlayerRole::InvalidRole); }
  ConnectEvent::Subscription SubscribeOnConnect(ConnectEvent::Handler handler) override {
    return mOnConnect.Add(std::move(handler));
  }
  bool UnsubscribeOnConnect(ConnectEvent::Subscription s) override { return mOnConnect.Remove(s); }
  ConnectEvent::Subscription SubscribeOnDisconnect(ConnectEvent::Handler handler) override {
    return mOnDisconnect.Add(std::move(handler));
  }
  bool UnsubscribeOnDisconnect(ConnectEvent::Subscription s) override { return mOnDisconnect.Remove(s); }
  void Close() override {}

  void Connect(PlayerRole role) {
    mClients.push_back(role);
    mOnConnect.Invoke(role);
  }

  int64_t Bytes = 0;
  // While set, each role's messages are kept as bytes.
  bool Keep = false;
  std::vector<std::pair<PlayerRole, std::vector<uint8_t>>> Kept;

 private:
  void Take(LogicMessage* msg, PlayerRole receiver) {
    mWriter.Reset();
    Serializer::ModelRef<LogicMessage> out = Serializer::ModelRef<LogicMessage>::FromPool(msg);
    mWriter.Add(out);
    int32_t size = 0;
    const std::vector<uint8_t>& bytes = mWriter.Writer.ShowByteDataUnsafe(size);
    Bytes += size;
    if (Keep) Kept.emplace_back(receiver, std::vector<uint8_t>(bytes.begin(), bytes.begin() + size));
  }

  Serializer::ModelFactory mFactory;
  Serializer::Extensions::Pool::DataWriterWithPool mWriter;
  std::vector<PlayerRole> mClients;
  ConnectEvent mOnConnect;
  ConnectEvent mOnDisconnect;
};

// The trusted world of the test rig on the bench transport; the script
// moves every unit at the start of each tick.
struct OursBattle {
  OursBattle() {
    RigOptions options;
    options.layer = [this](ITrustedSideTransport&) {
      auto transport = std::make_unique<BenchTransport>();
      Transport = transport.get();
      return transport;
    };
    Rig = std::make_unique<TrustedWorldRig>(std::move(options));
    for (int32_t i = 0; i < UNITS; ++i) {
      const PlayerRole owner = i % 2 == 0 ? kFirst : kSecond;
      Units.push_back(Rig->Spawn(EntityId(1000 + i), owner, UnitClassType::Minion,
                                 Geom2d::Vector(float(i % 40) * 2.0f, float(i / 40))));
    }
    Rig->Script->OnTick = [this] {
      for (size_t i = 0; i < Units.size(); ++i) {
        Units[i]->Move(DeltaTime(50), Step(i, Tick), Geom2d::Rotation::Identity, false, false);
      }
      ++Tick;
    };
    Transport->Connect(kFirst);
    Transport->Connect(kSecond);
  }
  void Run() { Rig->Tick(); }

  std::unique_ptr<TrustedWorldRig> Rig;
  BenchTransport* Transport = nullptr;
  std::vector<TrustedTestUnit*> Units;
  int32_t Tick = 0;
};

// The baseline: positions in plain arrays, the same moves, and per role one
// update per tick: each unit's id and new position and rotation, or its full
// record (id, position, rotation, health) on its first send.
struct PlainBattle {
  PlainBattle() {
    for (int32_t i = 0; i < UNITS; ++i) {
      Ids.push_back(1000 + i);
      Positions.push_back(Geom2d::Vector(float(i % 40) * 2.0f, float(i / 40)));
      Health.push_back(100);
    }
    for (auto& sent : Sent) sent.assign(size_t(UNITS), false);
    Out.reserve(1 << 14);
  }
  template <class T>
  void Put(const T& v) {
    const size_t at = Out.size();
    Out.resize(at + sizeof(T));
    std::memcpy(Out.data() + at, &v, sizeof(T));
  }
  void Run() {
    for (size_t i = 0; i < Positions.size(); ++i) Positions[i] = Positions[i] + Step(i, Tick);
    ++Tick;
    for (auto& sent : Sent) {
      Out.clear();
      for (size_t i = 0; i < Positions.size(); ++i) {
        Put(Ids[i]);
        Put(Positions[i].x);
        Put(Positions[i].y);
        Put(0.0f);
        if (!sent[i]) {
          Put(Health[i]);
          sent[i] = true;
        }
      }
      Bytes += int64_t(Out.size());
      benchmark::DoNotOptimize(Out.data());
    }
  }

  std::vector<int32_t> Ids;
  std::vector<Geom2d::Vector> Positions;
  std::vector<int32_t> Health;
  std::vector<bool> Sent[2];
  std::vector<uint8_t> Out;
  int64_t Bytes = 0;
  int32_t Tick = 0;
};

// After the same ticks both sides hold the same positions, and each role's
// update of a tick names every unit (as change events after the first send).
bool SameMovesAndWrites() {
  OursBattle ours;
  PlainBattle plain;
  for (int32_t t = 0; t < 5; ++t) {
    ours.Transport->Keep = t == 4;
    ours.Run();
    plain.Run();
  }
  for (size_t i = 0; i < ours.Units.size(); ++i) {
    if (!(ours.Units[i]->Position() == plain.Positions[i])) return false;
  }
  int32_t updates = 0;
  for (const auto& [role, bytes] : ours.Transport->Kept) {
    auto message = Testing::Battle::TryReadModel<LogicMessage>(bytes);
    auto* update = dynamic_cast<EntitiesUpdateMessage*>(message.get());
    if (update == nullptr) continue;
    ++updates;
    if (role != kFirst && role != kSecond) return false;
    if (update->ShowData() != nullptr) return false;
    std::vector<bool> named(size_t(UNITS), false);
    for (int32_t e = 0; e < update->EventsCount(); ++e) {
      const int32_t id = update->GetEvent(e).EntityId.mId - 1000;
      if (id < 0 || id >= UNITS) return false;
      named[size_t(id)] = true;
    }
    for (const bool n : named) {
      if (!n) return false;
    }
  }
  return updates == 2;
}

template <class Battle>
void WholeTick(benchmark::State& state) {
  if (!BenchSupport::Check(state, SameMovesAndWrites(), "the two sides moved or wrote differently")) return;
  Battle battle;
  for (int32_t i = 0; i < 50; ++i) battle.Run();  // warm the pools
  int64_t& bytes = [&]() -> int64_t& {
    if constexpr (std::is_same_v<Battle, OursBattle>) {
      return battle.Transport->Bytes;
    } else {
      return battle.Bytes;
    }
  }();
  bytes = 0;
  const uint64_t before = BenchSupport::Allocations();
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) battle.Run();
  const double iterations = double(std::max<int64_t>(1, int64_t(state.iterations())));
  state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bytes/tick"] = double(bytes) / iterations;
  state.counters["allocs/tick"] = double(BenchSupport::Allocations() - before) / iterations;
}

// --- Replay writing -------------------------------------------------------------


// The records of 100 ticks of the 200-unit battle, with full state.
const std::vector<std::vector<uint8_t>>& ReplayBlocks() {
  static const std::vector<std::vector<uint8_t>> blocks = [] {
    Testing::Battle::MemoryLogWriter capture(true, "bench");
    OursBattle battle;
    ReplayWriterTransport writer(capture, *battle.Transport);
    writer.Init(*battle.Rig->World);
    for (int32_t t = 0; t < 100; ++t) {
      battle.Run();
      List<ClientInfo>* clients = writer.ExtractClientsCommands(battle.Rig->World->TickSpan());
      Lists<ClientInfo>::Free(clients);
    }
    return capture.Blocks;
  }();
  return blocks;
}

std::string ReplayPath(const char* name) {
  return std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") + "/" + name;
}

// Ours: the replay file writer, level 6, a sync flush after every block.
void WriteOurs(const std::vector<std::vector<uint8_t>>& blocks, const std::string& name) {
  FileStreamLogWriter writer(ReplayPath(""), name, "bench", true);
  for (const auto& block : blocks) writer.Write(block);
  writer.Close();
}

// zlib's gzip file at the same level with the same flushes.
void WriteGz(const std::vector<std::vector<uint8_t>>& blocks, const std::string& name) {
  gzFile file = gzopen(ReplayPath(name.c_str()).c_str(), "wb6");
  for (const auto& block : blocks) {
    gzwrite(file, block.data(), unsigned(block.size()));
    gzflush(file, Z_SYNC_FLUSH);
  }
  gzclose(file);
}

std::vector<uint8_t> Inflated(const std::string& name) { return BenchSupport::Gunzipped(ReplayPath(name.c_str())); }

bool SameReplayBytes() {
  const auto& blocks = ReplayBlocks();
  std::vector<uint8_t> all;
  for (const auto& block : blocks) all.insert(all.end(), block.begin(), block.end());
  WriteOurs(blocks, "bench_replay_ours.gz");
  WriteGz(blocks, "bench_replay_gz.gz");
  return !all.empty() && Inflated("bench_replay_ours.gz") == all && Inflated("bench_replay_gz.gz") == all;
}

template <bool Ours>
void ReplayWrite(benchmark::State& state) {
  if (!BenchSupport::Check(state, SameReplayBytes(), "the replay files hold different bytes")) return;
  const auto& blocks = ReplayBlocks();
  int64_t bytes = 0;
  for (const auto& block : blocks) bytes += int64_t(block.size());
  for (auto _ : state) {
    if constexpr (Ours) {
      WriteOurs(blocks, "bench_replay_ours.gz");
    } else {
      WriteGz(blocks, "bench_replay_gz.gz");
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
  state.counters["bytes/tick"] = double(bytes) / double(blocks.size());
}

BENCHMARK(WholeTick<OursBattle>)->Name("TrustedTick/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeTick<PlainBattle>)->Name("TrustedTick/plain")->Unit(benchmark::kMicrosecond);
BENCHMARK(ReplayWrite<true>)->Name("ReplayWrite/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ReplayWrite<false>)->Name("ReplayWrite/gzwrite")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Testing::Battle::EnsureBattleModels();
  return BenchSupport::RunWithRatios(argc, argv, "The trusted world's tick against plain arrays; replay writing against gzwrite",
                                     {{"/ours", "/plain"}, {"/ours", "/gzwrite", 1.2}});
}
