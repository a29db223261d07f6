// The logic records of "algorithms.bytes" in one run:
// - LoadAllStaticData of 5000 synthetic rune records (float, int and
//   duration values with base values by level and rune influences) through
//   the calling thread's static data factory, against cereal's binary archive
//   reading the same shapes into heap records. Both sides must read the same
//   values (summed over every record at two levels with two active runes)
//   before timing.
// - GetValue of float rune values with 0, 2 and 8 influences, against a
//   hand-written fold over plain vectors; both ask the same unit's runes
//   through the same interface, so they differ only in the fold. Both sums
//   over every level and rune set must be equal before timing.
// - A cached look-up (the thread's factory, then the record by id) against
//   a look-up in a plain hash map of shared records.
// Reports heap allocations per operation and the time ratios (below 1 is
// faster).

#include <benchmark/benchmark.h>

#include <cereal/archives/binary.hpp>
#include <cereal/types/memory.hpp>
#include <cereal/types/vector.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <set>
#include <sstream>
#include <streambuf>
#include <vector>

#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "bench/BenchSupport.h"
#include "testing/battle/AbilityDataRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using Shared::Battle::Trusted::StaticDataFactory;
using namespace Testing::AbilityData;

constexpr int RECORDS = 5000;

// --- The peer's shapes ------------------------------------------------------------

struct PeerRecord {
  virtual ~PeerRecord() = default;
  virtual double Sum(const std::set<uint8_t>& active, int32_t level) const = 0;
};

template <class T>
T Clamped(const std::vector<T>& values, int32_t level) {
  if (values.empty()) return T{};
  const int32_t last = int32_t(values.size()) - 1;
  return values[size_t(level < 0 ? 0 : (level > last ? last : level))];
}

// Base values, function, replace flag, influence ids and values.
template <class T>
struct PeerRune final : PeerRecord {
  std::vector<T> BaseValues;
  int32_t Function = 0;
  bool Replace = false;
  std::vector<uint8_t> Ids;
  std::vector<T> Values;

  template <class A>
  void serialize(A& archive) {
    archive(BaseValues, Function, Replace, Ids, Values);
  }
  // Sum of the active influences, over the base value when Replace is set.
  double Sum(const std::set<uint8_t>& active, int32_t level) const override {
    double sum = Replace ? double(Clamped(BaseValues, level)) : 0.0;
    for (size_t i = 0; i < Ids.size() && i < Values.size(); ++i) {
      if (active.contains(Ids[i])) sum += double(Values[i]);
    }
    return sum;
  }
};

// Durations as their milliseconds.
using PeerDuration = PeerRune<int32_t>;

// --- The same records on both sides ----------------------------------------------

struct Data {
  std::vector<uint8_t> algorithms;
  std::string cereal;
};

const Data& Records() {
  static const Data data = [] {
    Data out;
    AlgorithmsFile file;
    std::ostringstream stream;
    {
      cereal::BinaryOutputArchive archive(stream);
      archive(int32_t(RECORDS));
      for (int i = 0; i < RECORDS; ++i) {
        const float f = float(i % 97) * 0.25f;
        const int32_t kind = i % 3;
        archive(kind);
        if (kind == 0) {
          file.Add(137, 3, *Rune<FloatRuneStaticData>({f, f + 1, f + 2}, {{1, 0.5f}, {2, 1.5f}}, RuneParameterFunction::Sum, true));
          PeerRune<float> peer;
          peer.BaseValues = {f, f + 1, f + 2};
          peer.Ids = {1, 2};
          peer.Values = {0.5f, 1.5f};
          peer.Replace = true;
          archive(peer);
        } else if (kind == 1) {
          file.Add(138, 6, *Rune<IntRuneStaticData>({i, i + 1}, {{3, 7}}, RuneParameterFunction::Sum, true));
          PeerRune<int32_t> peer;
          peer.BaseValues = {i, i + 1};
          peer.Ids = {3};
          peer.Values = {7};
          peer.Replace = true;
          archive(peer);
        } else {
          file.Add(136, 4, *Rune<DeltaTimeRuneStaticData>({DeltaTime::FromMiliseconds(i)}, {{1, DeltaTime::FromMiliseconds(5)}},
                                                         RuneParameterFunction::Sum, true));
          PeerDuration peer;
          peer.BaseValues = {i};
          peer.Ids = {1};
          peer.Values = {5};
          peer.Replace = true;
          archive(peer);
        }
      }
    }
    out.algorithms = file.Bytes();
    out.cereal = stream.str();
    return out;
  }();
  return data;
}

// A read-only stream over bytes held elsewhere.
struct MemoryBuffer : std::streambuf {
  explicit MemoryBuffer(const std::string& bytes) {
    char* begin = const_cast<char*>(bytes.data());
    setg(begin, begin, begin + bytes.size());
  }
};

std::vector<std::unique_ptr<PeerRecord>> ReadPeer(const std::string& bytes) {
  MemoryBuffer buffer(bytes);
  std::istream stream(&buffer);
  cereal::BinaryInputArchive archive(stream);
  int32_t count = 0;
  archive(count);
  std::vector<std::unique_ptr<PeerRecord>> records;
  records.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    int32_t kind = 0;
    archive(kind);
    if (kind == 0) {
      auto record = std::make_unique<PeerRune<float>>();
      archive(*record);
      records.push_back(std::move(record));
    } else {
      auto record = std::make_unique<PeerRune<int32_t>>();
      archive(*record);
      records.push_back(std::move(record));
    }
  }
  return records;
}

// The values both sides read, summed.
double OursSum(StaticDataFactory& factory, const FakeRunes& runes) {
  double sum = 0;
  for (AlgorithmID id : *factory.AllAlgorithms()) {
    for (int32_t level : {0, 5}) {
      if (auto* f = factory.PeekSData<FloatRuneStaticData>(id)) sum += double(f->GetValue(&runes, level));
      if (auto* n = factory.PeekSData<IntRuneStaticData>(id)) sum += double(n->GetValue(&runes, level));
      if (auto* d = factory.PeekSData<DeltaTimeRuneStaticData>(id)) sum += double(d->GetValue(&runes, level).MilliSeconds());
    }
  }
  return sum;
}

double PeerSum(const std::vector<std::unique_ptr<PeerRecord>>& records, const std::set<uint8_t>& active) {
  double sum = 0;
  for (const auto& record : records) {
    for (int32_t level : {0, 5}) sum += record->Sum(active, level);
  }
  return sum;
}

bool SidesAgree() {
  StaticDataFactory& factory = StaticDataFactory::Instance();
  factory.LoadAllStaticData();
  const FakeRunes runes{1, 3};
  const double ours = OursSum(factory, runes);
  const double peer = PeerSum(ReadPeer(Records().cereal), {1, 3});
  return factory.CachedCount() == size_t(RECORDS) && ours == peer;
}

void LoadOurs(benchmark::State& state) {
  StaticDataFactory::SetDataProvider(std::make_shared<const BlobDataProvider>(Records().algorithms));
  if (!BenchSupport::Check(state, SidesAgree(), "the two sides read other values")) return;
  StaticDataFactory& factory = StaticDataFactory::Instance();
  {
    BenchSupport::AllocationCount count(state, RECORDS);
    for (auto _ : state) {
      factory.ClearDataCache();
      factory.LoadAllStaticData();
      benchmark::DoNotOptimize(factory.CachedCount());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * RECORDS);
  StaticDataFactory::SetDataProvider(nullptr);
  StaticDataFactory::Instance();
}

void LoadPeer(benchmark::State& state) {
  StaticDataFactory::SetDataProvider(std::make_shared<const BlobDataProvider>(Records().algorithms));
  if (!BenchSupport::Check(state, SidesAgree(), "the two sides read other values")) return;
  StaticDataFactory::SetDataProvider(nullptr);
  StaticDataFactory::Instance();
  const std::string& bytes = Records().cereal;
  std::vector<std::unique_ptr<PeerRecord>> records;
  {
    BenchSupport::AllocationCount count(state, RECORDS);
    for (auto _ : state) {
      records.clear();
      records = ReadPeer(bytes);
      benchmark::DoNotOptimize(records.data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * RECORDS);
}

BENCHMARK(LoadOurs)->Name("LoadAllStaticData5000/factory")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadPeer)->Name("LoadAllStaticData5000/cereal")->Unit(benchmark::kMicrosecond);

// --- GetValue against a fold over plain vectors -----------------------------------

// The active runes of a unit as a bit set: the cheapest answer the unit's
// interface can give. Like a unit's rune set it keeps its answers in the
// interface's bits too (every id covered), which GetValue tests; the fold
// asks the call.
class MaskRunes final : public Shared::Battle::IActiveRunes {
 public:
  explicit MaskRunes(uint64_t mask) : mMask(mask) {
    mBits.Covered = Shared::Battle::RuneBits::MAX_IDS;
    for (int32_t id = 0; id < 64; ++id) {
      if (Has(id)) mBits.Set(uint8_t(id));
    }
  }
  bool IsRuneEnabled(int32_t runeId) const override { return Has(runeId); }
  bool Has(int32_t runeId) const { return runeId >= 0 && runeId < 64 && ((mMask >> runeId) & 1u) != 0; }

 private:
  uint64_t mMask;
};

// The fold's shape: base values by level, influence ids and values, Sum
// over the base value.
struct PlainRune {
  std::vector<float> BaseValues;
  std::vector<uint8_t> Ids;
  std::vector<float> Values;
};

float Fold(const PlainRune& rune, const Shared::Battle::IActiveRunes& runes, int32_t level) {
  const float base = Clamped(rune.BaseValues, level);
  float sum = 0.0f;
  bool any = false;
  for (size_t i = 0; i < rune.Ids.size(); ++i) {
    if (runes.IsRuneEnabled(rune.Ids[i])) {
      sum += rune.Values[i];
      any = true;
    }
  }
  return any ? sum + base : base;
}

constexpr int VALUES = 64;
constexpr int LEVELS = 4;

struct ValueSet {
  std::vector<std::unique_ptr<FloatRuneStaticData>> Ours;
  std::vector<PlainRune> Plain;
  // Three rune sets: none, every other rune, all.
  std::array<MaskRunes, 3> Runes{MaskRunes(0), MaskRunes(0x5555555555555555ull), MaskRunes(~0ull)};
};

ValueSet MakeValues(int influences) {
  ValueSet set;
  for (int v = 0; v < VALUES; ++v) {
    PlainRune plain;
    for (int level = 0; level < 3; ++level) plain.BaseValues.push_back(float(v) * 0.5f + float(level));
    std::vector<std::pair<uint8_t, float>> pairs;
    for (int i = 0; i < influences; ++i) {
      const uint8_t id = uint8_t((v + i * 3) % 16);
      const float value = float(i + 1) * 0.25f + float(v % 5);
      pairs.emplace_back(id, value);
      plain.Ids.push_back(id);
      plain.Values.push_back(value);
    }
    set.Ours.push_back(Rune<FloatRuneStaticData>(plain.BaseValues, pairs, RuneParameterFunction::Sum, true));
    set.Plain.push_back(std::move(plain));
  }
  return set;
}

double OursValues(const ValueSet& set) {
  double sum = 0;
  for (const MaskRunes& runes : set.Runes) {
    for (const auto& value : set.Ours) {
      for (int32_t level = 0; level < LEVELS; ++level) sum += double(value->GetValue(&runes, level));
    }
  }
  return sum;
}

double PlainValues(const ValueSet& set) {
  double sum = 0;
  for (const MaskRunes& runes : set.Runes) {
    for (const PlainRune& value : set.Plain) {
      for (int32_t level = 0; level < LEVELS; ++level) sum += double(Fold(value, runes, level));
    }
  }
  return sum;
}

constexpr int READS_PER_ITERATION = 3 * VALUES * LEVELS;

void GetValueOurs(benchmark::State& state, int influences) {
  const ValueSet set = MakeValues(influences);
  if (!BenchSupport::Check(state, OursValues(set) == PlainValues(set), "GetValue and the fold disagree")) return;
  {
    BenchSupport::AllocationCount count(state, READS_PER_ITERATION);
    for (auto _ : state) {
      for (const MaskRunes& runes : set.Runes) {
        for (const auto& value : set.Ours) {
          for (int32_t level = 0; level < LEVELS; ++level) benchmark::DoNotOptimize(value->GetValue(&runes, level));
        }
      }
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * READS_PER_ITERATION);
}

void GetValueFold(benchmark::State& state, int influences) {
  const ValueSet set = MakeValues(influences);
  if (!BenchSupport::Check(state, OursValues(set) == PlainValues(set), "GetValue and the fold disagree")) return;
  {
    BenchSupport::AllocationCount count(state, READS_PER_ITERATION);
    for (auto _ : state) {
      for (const MaskRunes& runes : set.Runes) {
        for (const PlainRune& value : set.Plain) {
          for (int32_t level = 0; level < LEVELS; ++level) benchmark::DoNotOptimize(Fold(value, runes, level));
        }
      }
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * READS_PER_ITERATION);
}

BENCHMARK_CAPTURE(GetValueOurs, 0, 0)->Name("GetValue/influences:0/runes");
BENCHMARK_CAPTURE(GetValueFold, 0, 0)->Name("GetValue/influences:0/fold");
BENCHMARK_CAPTURE(GetValueOurs, 2, 2)->Name("GetValue/influences:2/runes");
BENCHMARK_CAPTURE(GetValueFold, 2, 2)->Name("GetValue/influences:2/fold");
BENCHMARK_CAPTURE(GetValueOurs, 8, 8)->Name("GetValue/influences:8/runes");
BENCHMARK_CAPTURE(GetValueFold, 8, 8)->Name("GetValue/influences:8/fold");

// --- A cached look-up ---------------------------------------------------------------

// Every record id, shuffled the same way on both sides.
std::vector<AlgorithmID> LookupOrder() {
  StaticDataFactory& factory = StaticDataFactory::Instance();
  std::vector<AlgorithmID> ids(factory.AllAlgorithms()->begin(), factory.AllAlgorithms()->end());
  for (size_t i = 0; i < ids.size(); ++i) std::swap(ids[i], ids[(i * 7919u) % ids.size()]);
  return ids;
}

void LookupOurs(benchmark::State& state) {
  StaticDataFactory::SetDataProvider(std::make_shared<const BlobDataProvider>(Records().algorithms));
  StaticDataFactory::Instance().LoadAllStaticData();
  const std::vector<AlgorithmID> ids = LookupOrder();
  size_t found = 0;
  for (AlgorithmID id : ids) found += StaticDataFactory::Instance().GetSData<StaticData>(id) ? 1 : 0;
  if (!BenchSupport::Check(state, found == ids.size(), "a listed record is missing")) return;
  {
    BenchSupport::AllocationCount count(state, double(ids.size()));
    for (auto _ : state) {
      for (AlgorithmID id : ids) {
        std::shared_ptr<const StaticData> record = StaticDataFactory::Instance().GetSData<StaticData>(id);
        benchmark::DoNotOptimize(record.get());
      }
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ids.size()));
  StaticDataFactory::SetDataProvider(nullptr);
  StaticDataFactory::Instance();
}

void LookupMap(benchmark::State& state) {
  StaticDataFactory::SetDataProvider(std::make_shared<const BlobDataProvider>(Records().algorithms));
  StaticDataFactory::Instance().LoadAllStaticData();
  const std::vector<AlgorithmID> ids = LookupOrder();
  std::unordered_map<AlgorithmID, std::shared_ptr<const StaticData>> map;
  for (AlgorithmID id : ids) map.emplace(id, StaticDataFactory::Instance().GetSData<StaticData>(id));
  StaticDataFactory::SetDataProvider(nullptr);
  StaticDataFactory::Instance();
  size_t found = 0;
  for (AlgorithmID id : ids) found += map.at(id) ? 1 : 0;
  if (!BenchSupport::Check(state, found == ids.size(), "a listed record is missing")) return;
  {
    BenchSupport::AllocationCount count(state, double(ids.size()));
    for (auto _ : state) {
      for (AlgorithmID id : ids) {
        std::shared_ptr<const StaticData> record = map.find(id)->second;
        benchmark::DoNotOptimize(record.get());
      }
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ids.size()));
}

BENCHMARK(LookupOurs)->Name("CachedLookup5000/factory");
BENCHMARK(LookupMap)->Name("CachedLookup5000/map");

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Static data loading, rune values and look-ups",
                                     {{"/factory", "/cereal", 1.0}, {"/runes", "/fold", 1.2}, {"/factory", "/map", 0}});
}
