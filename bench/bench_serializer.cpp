// The binary serializer against cereal's binary archive: a flat numeric
// model, a string-heavy one and a list of 1000 models, written and read,
// with the plain writer and reader ("/serializer") and with the per-thread
// pooled ones over ByteArray results ("/pooled"). Reports bytes per second,
// heap allocations per message and, at the end, the time ratio of each case
// to cereal (below 1 is faster). The value models define ResetToDefault, so
// that reading them again reuses their string and vector storage, as
// cereal's reading into an existing object does. Before timing, what each
// side wrote must read back as the sample.

#include <benchmark/benchmark.h>

#include <cereal/archives/binary.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <cstdio>
#include <map>
#include <streambuf>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/bytes/ByteArray.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/extensions/DataReaderWithPool.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "bench/CerealRig.h"

namespace {

using Serializer::IBinarySerializer;

// Sixteen scalars without heap storage. Their raw sizes add up to 16 + 16 + 12 + 16 + 4 + 1 + 2 =
// 67 bytes where a bool takes one byte, which is handy when reading the "bytes" counter.
struct Flat {
  bool operator==(const Flat&) const = default;
  int32_t a = 1, b = -2, c = 3, d = 400000;
  int64_t e = 5000000000LL, f = -6;
  float g = 1.5f, h = -2.25f, i = 3.125f;
  double j = 4.5, k = -5.75;
  int16_t l = 7, m = -8;
  uint8_t n = 9;
  bool o = true, p = false;
  static Flat Sample() { return Flat(); }
  // The order of the Add calls is the layout of the message. The same function serves the writer
  // and the reader, so a reordered field moves in both directions at once.
  bool Serialize(IBinarySerializer& s) {
    s.Add(a), s.Add(b), s.Add(c), s.Add(d), s.Add(e), s.Add(f), s.Add(g), s.Add(h), s.Add(i);
    s.Add(j), s.Add(k), s.Add(l), s.Add(m), s.Add(n), s.Add(o), s.Add(p);
    return true;
  }
  // Has to list the same fields as Serialize; otherwise the two libraries would be timed on
  // different data.
  template <class A>
  void serialize(A& ar) {
    ar(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p);
  }
};

// Defaults are empty, as in the game's models; Sample() fills it.
struct Strings {
  // The read-back checks compare whole models with this, so a new field takes part in them without
  // further code.
  bool operator==(const Strings&) const = default;
  std::string name;
  std::string title;
  std::string description;
  std::string icon;
  std::vector<std::string> tags;
  // The four single texts are longer than the inline buffer of the common std::string
  // implementations (the title has 24 characters), so they need heap storage. The eight tags have
  // at most 7 characters and fit inline, leaving the vector's array as their main allocation.
  static Strings Sample() {
    Strings s;
    s.name = "Commander of the eastern watch";
    s.title = "hero_title_long_key_0042";
    s.description = "A patient fighter who waits for the enemy to come within reach of the spear.";
    s.icon = "icons/heroes/spear_master_portrait";
    s.tags = {"melee", "tank", "spear", "east", "rare", "starter", "guard", "slow"};
    return s;
  }
  bool Serialize(IBinarySerializer& s) {
    s.Add(name), s.Add(title), s.Add(description), s.Add(icon), s.Add(tags);
    return true;
  }
  // Clearing a vector keeps its capacity, and string implementations in practice do the same, so
  // the next read can fill the storage already there. The tag strings themselves are destroyed;
  // only the array that held them stays.
  void ResetToDefault() {
    name.clear(), title.clear(), description.clear(), icon.clear(), tags.clear();
  }
  template <class A>
  void serialize(A& ar) {
    ar(name, title, description, icon, tags);
  }
};

// Raw field sizes are 4 + 4 + 4 + 2 + 1 = 15 bytes. The type must stay an aggregate, and its
// fields in this order, because Nested::Sample() fills it by a braced list.
struct Child {
  bool operator==(const Child&) const = default;
  int32_t id = 0;
  float x = 0, y = 0;
  int16_t level = 0;
  bool alive = true;
  bool Serialize(IBinarySerializer& s) {
    s.Add(id), s.Add(x), s.Add(y), s.Add(level), s.Add(alive);
    return true;
  }
  template <class A>
  void serialize(A& ar) {
    ar(id, x, y, level, alive);
  }
};

struct Nested {
  bool operator==(const Nested&) const = default;
  int32_t owner = 0;
  std::vector<Child> children;
  static Nested Sample() {
    Nested n;
    n.owner = 77;
    n.children.resize(1000);
    // For i = 61 this gives id 61, x 30.5, y -61, level 1 and alive true; for i = 60 level is 0
    // and alive false. All the floats are halves or whole numbers below 1000 in size, so they are
    // exact and can be compared with ==.
    for (int32_t i = 0; i < 1000; ++i) n.children[size_t(i)] = Child{i, float(i) * 0.5f, float(-i), int16_t(i % 60), i % 3 != 0};
    return n;
  }
  bool Serialize(IBinarySerializer& s) {
    s.Add(owner);
    // The outcome of the list is the outcome of the model; what Add returns for the owner is not
    // looked at.
    return s.Add(children);
  }
  // The cleared vector keeps room for its 1000 children, so reading the sample again needs no new
  // array.
  void ResetToDefault() {
    owner = 0;
    children.clear();
  }
  template <class A>
  void serialize(A& ar) {
    // cereal puts an element count before a vector's elements, by default 8 bytes wide, so the
    // sample takes 4 + 8 + 1000 * 15 = 15012 bytes.
    ar(owner, children);
  }
};

using BenchSupport::MemoryInBuf;
using BenchSupport::VectorOutBuf;

// Each side's bytes of the sample, read back by the same side, must give the
// sample again.
template <class M>
bool OursReadsBack(const std::vector<uint8_t>& bytes) {
  Serializer::DataReader reader;
  reader.Reader.Reset(bytes, 0, -1);
  M target;
  reader.Add(target);
  return target == M::Sample();
}
// The buffer, the stream over it and the archive over that each refer to the one before, so they
// are declared in this order and destroyed in reverse.
template <class M>
bool CerealReadsBack(const std::vector<char>& bytes) {
  MemoryInBuf in;
  in.Reset(bytes);
  std::istream stream(&in);
  cereal::BinaryInputArchive archive(stream);
  M target;
  archive(target);
  return target == M::Sample();
}

template <class M>
void SerializerWrite(benchmark::State& state) {
  M model = M::Sample();
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  writer.Add(model);
  // Runs on the message written before the loop; on failure the function returns without a single
  // timed iteration.
  if (!BenchSupport::Check(state, OursReadsBack<M>(writer.ToArray()), "sample read back")) return;
  // Taken after the sample, the first write and the check, so their allocations stay out of the
  // per-message figure.
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    // Starts the message afresh. Without it each Add would follow the previous one, and ByteSize()
    // below would no longer be the size of one message.
    writer.Reset();
    writer.Add(model);
    benchmark::DoNotOptimize(writer.ByteSize());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * writer.ByteSize());
  state.counters["allocs/msg"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
  state.counters["bytes"] = writer.ByteSize();
}

template <class M>
void SerializerRead(benchmark::State& state) {
  M model = M::Sample();
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  writer.Add(model);
  const std::vector<uint8_t> bytes = writer.ToArray();
  Serializer::DataReader reader;
  M target;
  reader.Reader.Reset(bytes, 0, -1);
  // This untimed read does two jobs: it supplies the value to check and gives the target its
  // storage, so the loop measures repeated reads into a filled object.
  reader.Add(target);
  if (!BenchSupport::Check(state, target == model, "sample read back")) return;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    reader.Reader.Reset(bytes, 0, -1);
    reader.Add(target);
    // The target is not used after the loop, so the compiler has to be told that its value
    // matters.
    benchmark::DoNotOptimize(target);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.counters["allocs/msg"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
}

// The calling thread's pooled writer, the result handed out as a view.
template <class M>
void PooledWrite(benchmark::State& state) {
  using namespace Serializer::Extensions::Pool;
  M model = M::Sample();
  {
    DataWriterWithPool& writer = DataWriterSingleton<Serializer::TrivialFactory>::Instance();
    writer.Add(model);
    Shared::ByteArray* bytes = writer.ShowByteDataUnsafe();
    const auto data = bytes->Data();
    // The copy is limited to Length(), as Data() may cover more than the message, and it is made
    // before Release() gives the view up.
    const bool same = OursReadsBack<M>(std::vector<uint8_t>(data.begin(), data.begin() + bytes->Length()));
    bytes->Release();
    // Comes after the release, so that the early return holds no reference.
    if (!BenchSupport::Check(state, same, "sample read back")) return;
  }
  int32_t size = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    // Fetched anew for each message: looking up the thread's instance is part of what a pooled
    // write costs, as is the Release() below.
    DataWriterWithPool& writer = DataWriterSingleton<Serializer::TrivialFactory>::Instance();
    writer.Add(model);
    Shared::ByteArray* bytes = writer.ShowByteDataUnsafe();
    // Kept outside the loop because the view is gone once released, while the byte counters still
    // need the size.
    size = bytes->Length();
    benchmark::DoNotOptimize(bytes->Data().data());
    bytes->Release();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
  state.counters["allocs/msg"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
  state.counters["bytes"] = size;
}

// The calling thread's pooled reader over a ByteArray message.
template <class M>
void PooledRead(benchmark::State& state) {
  using namespace Serializer::Extensions::Pool;
  M model = M::Sample();
  DataWriterWithPool& writer = DataWriterSingleton<Serializer::TrivialFactory>::Instance();
  writer.Add(model);
  // The message is held by this function through all iterations and released at its end.
  Shared::ByteArray* bytes = writer.GetByteData();
  M target;
  {
    DataReaderWithPool& reader = DataReaderSingleton<Serializer::TrivialFactory>::Instance();
    // The reader gets a reference of its own through AddRef(), so replacing its message does not
    // use up the one held here.
    reader.Reset(bytes->AddRef());
    reader.Add(target);
    if (!BenchSupport::Check(state, target == model, "sample read back")) {
      // The pooled reader outlives this function, so it is detached from the message before the
      // last reference held here goes.
      reader.Reset(nullptr);
      bytes->Release();
      return;
    }
  }
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    DataReaderWithPool& reader = DataReaderSingleton<Serializer::TrivialFactory>::Instance();
    reader.Reset(bytes->AddRef());
    reader.Add(target);
    benchmark::DoNotOptimize(target);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes->Length());
  state.counters["allocs/msg"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
  // Same order as on the failure path: first the reader lets go, then this function.
  DataReaderSingleton<Serializer::TrivialFactory>::Instance().Reset(nullptr);
  bytes->Release();
}

template <class M>
void CerealWrite(benchmark::State& state) {
  M model = M::Sample();
  VectorOutBuf buf;
  std::ostream out(&buf);
  {
    cereal::BinaryOutputArchive archive(out);
    archive(model);
  }
  if (!BenchSupport::Check(state, CerealReadsBack<M>(buf.data), "sample read back")) return;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    // The stream stays and its buffer is emptied, so after the loop buf.data holds exactly one
    // message. The archive is built per message and is part of the time.
    buf.Reset();
    cereal::BinaryOutputArchive archive(out);
    archive(model);
    benchmark::DoNotOptimize(buf.data.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.data.size()));
  state.counters["allocs/msg"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
  state.counters["bytes"] = double(buf.data.size());
}

template <class M>
void CerealRead(benchmark::State& state) {
  M model = M::Sample();
  VectorOutBuf buf;
  {
    std::ostream out(&buf);
    cereal::BinaryOutputArchive archive(out);
    archive(model);
  }
  if (!BenchSupport::Check(state, CerealReadsBack<M>(buf.data), "sample read back")) return;
  MemoryInBuf in;
  std::istream stream(&in);
  M target;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    in.Reset(buf.data);
    // Drops any end or error flags an earlier message left, since the one stream serves all
    // iterations.
    stream.clear();
    cereal::BinaryInputArchive archive(stream);
    archive(target);
    benchmark::DoNotOptimize(target);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.data.size()));
  state.counters["allocs/msg"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
}

// The name up to the last slash identifies the case and the suffix the side. The pairs in main()
// differ by suffix alone, so the three forms of a case must share their prefix exactly.
BENCHMARK(PooledWrite<Flat>)->Name("Write/Flat/pooled");
BENCHMARK(PooledRead<Flat>)->Name("Read/Flat/pooled");
BENCHMARK(PooledWrite<Strings>)->Name("Write/Strings/pooled");
BENCHMARK(PooledRead<Strings>)->Name("Read/Strings/pooled");
BENCHMARK(PooledWrite<Nested>)->Name("Write/Nested1000/pooled");
BENCHMARK(PooledRead<Nested>)->Name("Read/Nested1000/pooled");
BENCHMARK(SerializerWrite<Flat>)->Name("Write/Flat/serializer");
BENCHMARK(CerealWrite<Flat>)->Name("Write/Flat/cereal");
BENCHMARK(SerializerRead<Flat>)->Name("Read/Flat/serializer");
BENCHMARK(CerealRead<Flat>)->Name("Read/Flat/cereal");
BENCHMARK(SerializerWrite<Strings>)->Name("Write/Strings/serializer");
BENCHMARK(CerealWrite<Strings>)->Name("Write/Strings/cereal");
BENCHMARK(SerializerRead<Strings>)->Name("Read/Strings/serializer");
BENCHMARK(CerealRead<Strings>)->Name("Read/Strings/cereal");
BENCHMARK(SerializerWrite<Nested>)->Name("Write/Nested1000/serializer");
BENCHMARK(CerealWrite<Nested>)->Name("Write/Nested1000/cereal");
BENCHMARK(SerializerRead<Nested>)->Name("Read/Nested1000/serializer");
BENCHMARK(CerealRead<Nested>)->Name("Read/Nested1000/cereal");

}  // namespace

// The cereal run of a case serves as the peer twice, once for the plain and once for the pooled
// form.
int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Serializer against cereal",
                                     {
      {"/serializer", "/cereal"},
      {"/pooled", "/cereal"},
                                     });
}
