// The element memory buffer's byte encoding against msgpack-cxx packing the
// same values: a typical transport message (a few ints, floats, a short byte
// array and a nested buffer), encoded into a reused output array and decoded
// back with every value read (msgpack unpacked into one reused zone).
// Both sides must read back the message's values, each in its place, before
// timing. Reports bytes and messages per second, heap
// allocations per message and, at the end, the time ratio of each case to
// msgpack (below 1 is faster).

#define MSGPACK_NO_BOOST
#include <benchmark/benchmark.h>

#include <msgpack.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/buffer/ByteFormWriter.h"
#include "core/buffer/MemoryBuffer.h"
#include "core/buffer/MemoryBufferPools.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("align-loops=32")
#endif

namespace {

using Shared::ByteArraySegment;
using Shared::ByteArraySink;
using namespace Shared::Buffer;

// The values of one message: a protocol header, a unit's state and a nested
// buffer with one event.
struct Message {
  int32_t declarationId = 12;
  int32_t requestId = 70001;
  int32_t unitId = 1042;
  int32_t hp = -350;
  int64_t tick = 5000000123LL;
  float x = 12.5f, y = -3.75f, rotation = 1.25f;
  uint8_t payload[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  int32_t eventKind = 3;
  int32_t eventValue = 250;
  float eventTime = 0.5f;
};

const Message MESSAGE;

// What decoding reads, folded so that nothing is optimized away.
struct Sum {
  int64_t ints = 0;
  double floats = 0;
  void Add(int64_t v) { ints += v; }
  void AddF(double v) { floats += v; }
  bool operator==(const Sum&) const = default;
};

// Every value read, in order: what the checks compare, so that two values
// read into each other's places are told apart.
struct Values {
  std::vector<double> read;
  void Add(int64_t v) { read.push_back(double(v)); }
  void AddF(double v) { read.push_back(v); }
  bool operator==(const Values&) const = default;
};

// What reading one message back must give on both sides.
template <class S = Sum>
S Expected(const Message& m) {
  S sum;
  for (int64_t v : {m.declarationId, m.requestId, m.unitId, m.hp}) sum.Add(v);
  sum.Add(m.tick);
  for (float v : {m.x, m.y, m.rotation}) sum.AddF(v);
  sum.Add(int64_t(sizeof(m.payload)) + m.payload[0]);
  sum.Add(m.eventKind);
  sum.Add(m.eventValue);
  sum.AddF(m.eventTime);
  return sum;
}

void CountAllocations(benchmark::State& state, uint64_t before, size_t bytes) {
  state.counters["allocs/msg"] =
      benchmark::Counter(double(BenchSupport::Allocations() - before), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["bytes/msg"] = double(bytes);
}

// --- Element buffer ----------------------------------------------------------

// Code that fills or reads a buffer it holds (the serializer's buffer writer
// and reader, a transport) works on the buffer itself, whose operations are
// final; buffers of the process-wide pool come typed as self-holding ones.
MemoryBuffer& Ours(IMemoryBufferHolder* holder) { return *MemoryBuffer::TryCast(holder->ShowBufferUnsafe()); }

void Build(MemoryBuffer& b, const Message& m, std::vector<uint8_t>& payload) {
  MemoryBufferAsHolder* nested = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  MemoryBuffer* n = nested;
  n->PushInt32(m.eventKind, false);
  n->PushInt32(m.eventValue, false);
  n->PushSingle(m.eventTime, false);
  b.PushInt32(m.unitId, false);
  b.PushInt32(m.hp, false);
  b.PushInt64(m.tick, false);
  b.PushSingle(m.x, false);
  b.PushSingle(m.y, false);
  b.PushSingle(m.rotation, false);
  b.PushArray(ByteArraySegment(payload), false);
  b.PushBuffer(nested, false);
  // Headers go in front, last first.
  b.PushInt32(m.requestId, true);
  b.PushInt32(m.declarationId, true);
}

size_t EncodeOurs(const Message& m, std::vector<uint8_t>& payload, std::vector<uint8_t>& out) {
  MemoryBufferAsHolder* holder = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  MemoryBuffer& buffer = *holder;
  Build(buffer, m, payload);
  const int32_t size = buffer.Size();
  out.resize(static_cast<size_t>(size));
  ByteArraySink sink(out, 0);
  const bool ok = buffer.TryWriteToSink(sink);
  holder->Release();
  return ok ? static_cast<size_t>(size) : 0;
}

// The same message written once into the output (ByteFormWriter.h): the
// headers first, the nested record in place with its length filled when it
// ends. Its bytes are EncodeOurs' bytes.
template <class TWriter>
void WriteMessage(TWriter& w, const Message& m) {
  w.PushInt32(m.declarationId);
  w.PushInt32(m.requestId);
  w.PushInt32(m.unitId);
  w.PushInt32(m.hp);
  w.PushInt64(m.tick);
  w.PushSingle(m.x);
  w.PushSingle(m.y);
  w.PushSingle(m.rotation);
  w.PushArray(m.payload, sizeof(m.payload));
  const auto event = w.BeginBuffer();
  w.PushInt32(m.eventKind);
  w.PushInt32(m.eventValue);
  w.PushSingle(m.eventTime);
  w.EndBuffer(event);
}

size_t EncodeDirect(const Message& m, std::vector<uint8_t>& out) {
  ByteFormWriter w(out);
  WriteMessage(w, m);
  return w.Finish() ? out.size() : 0;
}

// The transports' path: a buffer of the pool written directly
// (MemoryBuffer::AppendDirect, as the protocol's envelope is), handed on
// as a buffer and copied into the output as a socket's frame is. Its bytes
// are EncodeOurs' bytes.
size_t EncodePooledDirect(const Message& m, std::vector<uint8_t>& out) {
  MemoryBufferAsHolder* holder = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  MemoryBuffer& buffer = *holder;
  const bool written = buffer.AppendDirect([&](auto& w) { WriteMessage(w, m); });
  const int32_t size = buffer.Size();
  out.resize(static_cast<size_t>(size));
  ByteArraySink sink(out, 0);
  const bool ok = written && buffer.TryWriteToSink(sink);
  holder->Release();
  return ok ? static_cast<size_t>(size) : 0;
}

template <class S>
void DecodeOurs(std::vector<uint8_t>& bytes, S& sum) {
  MemoryBufferAsHolder* holder = nullptr;
  if (!MemoryBufferPoolExt::AllocateAndDeserialize(ConcurrentUsageMemoryBufferPool::Instance(),
                                                   ByteArraySegment(bytes), holder)) {
    std::abort();
  }
  MemoryBuffer* b = holder;
  int32_t i = 0;
  int64_t l = 0;
  float f = 0;
  for (int k = 0; k < 4; ++k) {
    b->PopFirst().AsInt32(i);
    sum.Add(i);
  }
  b->PopFirst().AsInt64(l);
  sum.Add(l);
  for (int k = 0; k < 3; ++k) {
    b->PopFirst().AsSingle(f);
    sum.AddF(f);
  }
  ByteArraySegment array;
  b->PopFirst().AsArray(array);
  sum.Add(array.Count() + (*array.Array())[static_cast<size_t>(array.Offset())]);
  IMemoryBufferHolder* nested = nullptr;
  b->PopFirst().AsBuffer(nested);
  MemoryBuffer* n = &Ours(nested);
  n->PopFirst().AsInt32(i);
  sum.Add(i);
  n->PopFirst().AsInt32(i);
  sum.Add(i);
  n->PopFirst().AsSingle(f);
  sum.AddF(f);
  nested->Release();
  holder->Release();
}

// --- msgpack -----------------------------------------------------------------

void PackMsgpack(msgpack::packer<msgpack::sbuffer>& pk, const Message& m) {
  pk.pack_array(10);
  pk.pack_int32(m.declarationId);
  pk.pack_int32(m.requestId);
  pk.pack_int32(m.unitId);
  pk.pack_int32(m.hp);
  pk.pack_int64(m.tick);
  pk.pack_float(m.x);
  pk.pack_float(m.y);
  pk.pack_float(m.rotation);
  pk.pack_bin(sizeof(m.payload));
  pk.pack_bin_body(reinterpret_cast<const char*>(m.payload), sizeof(m.payload));
  pk.pack_array(3);
  pk.pack_int32(m.eventKind);
  pk.pack_int32(m.eventValue);
  pk.pack_float(m.eventTime);
}

// msgpack's fastest form for a message that arrives whole, as the
// envelope's peer reads it: unpacked straight from the received bytes into
// one zone that is cleared and reused for every message (the streaming
// unpacker would hand each message a zone of its own).
template <class S>
void DecodeMsgpack(const msgpack::sbuffer& bytes, msgpack::zone& zone, S& sum) {
  zone.clear();
  std::size_t offset = 0;
  const msgpack::object message = msgpack::unpack(zone, bytes.data(), bytes.size(), offset);
  if (offset != bytes.size() || message.type != msgpack::type::ARRAY) std::abort();
  const msgpack::object* f = message.via.array.ptr;
  for (int k = 0; k < 4; ++k) sum.Add(f[k].as<int32_t>());
  sum.Add(f[4].as<int64_t>());
  for (int k = 5; k < 8; ++k) sum.AddF(f[k].as<float>());
  sum.Add(int64_t(f[8].via.bin.size) + uint8_t(f[8].via.bin.ptr[0]));
  const msgpack::object* e = f[9].via.array.ptr;
  sum.Add(e[0].as<int32_t>());
  sum.Add(e[1].as<int32_t>());
  sum.AddF(e[2].as<float>());
}

// --- Cases -------------------------------------------------------------------

void BM_ElementBuffer_Encode(benchmark::State& state) {
  std::vector<uint8_t> payload(std::begin(MESSAGE.payload), std::end(MESSAGE.payload));
  std::vector<uint8_t> out;
  size_t bytes = EncodeOurs(MESSAGE, payload, out);  // warms the pools and the output
  Values back;
  DecodeOurs(out, back);
  if (!BenchSupport::Check(state, back == Expected<Values>(MESSAGE), "values read back")) return;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    bytes = EncodeOurs(MESSAGE, payload, out);
    benchmark::DoNotOptimize(out.data());
  }
  CountAllocations(state, before, bytes);
}

void BM_ByteFormWriter_Encode(benchmark::State& state) {
  std::vector<uint8_t> payload(std::begin(MESSAGE.payload), std::end(MESSAGE.payload));
  std::vector<uint8_t> pushed;
  EncodeOurs(MESSAGE, payload, pushed);
  std::vector<uint8_t> out;
  size_t bytes = EncodeDirect(MESSAGE, out);  // warms the output
  if (!BenchSupport::Check(state, out == pushed, "the bytes of the buffer's pushes")) return;
  Values back;
  DecodeOurs(out, back);
  if (!BenchSupport::Check(state, back == Expected<Values>(MESSAGE), "values read back")) return;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    bytes = EncodeDirect(MESSAGE, out);
    benchmark::DoNotOptimize(out.data());
  }
  CountAllocations(state, before, bytes);
}

void BM_PooledDirect_Encode(benchmark::State& state) {
  std::vector<uint8_t> payload(std::begin(MESSAGE.payload), std::end(MESSAGE.payload));
  std::vector<uint8_t> pushed;
  EncodeOurs(MESSAGE, payload, pushed);
  std::vector<uint8_t> out;
  size_t bytes = EncodePooledDirect(MESSAGE, out);  // warms the pool and the output
  if (!BenchSupport::Check(state, out == pushed, "the bytes of the buffer's pushes")) return;
  Values back;
  DecodeOurs(out, back);
  if (!BenchSupport::Check(state, back == Expected<Values>(MESSAGE), "values read back")) return;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    bytes = EncodePooledDirect(MESSAGE, out);
    benchmark::DoNotOptimize(out.data());
  }
  CountAllocations(state, before, bytes);
}

void BM_Msgpack_Encode(benchmark::State& state) {
  msgpack::sbuffer out;
  msgpack::packer<msgpack::sbuffer> pk(out);
  PackMsgpack(pk, MESSAGE);
  msgpack::zone zone;
  Values back;
  DecodeMsgpack(out, zone, back);
  if (!BenchSupport::Check(state, back == Expected<Values>(MESSAGE), "values read back")) return;
  const uint64_t before = BenchSupport::Allocations();
  size_t bytes = out.size();
  for (auto _ : state) {
    out.clear();
    PackMsgpack(pk, MESSAGE);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  CountAllocations(state, before, bytes);
}

void BM_ElementBuffer_Decode(benchmark::State& state) {
  std::vector<uint8_t> payload(std::begin(MESSAGE.payload), std::end(MESSAGE.payload));
  std::vector<uint8_t> bytes;
  const size_t size = EncodeOurs(MESSAGE, payload, bytes);
  Values values;
  DecodeOurs(bytes, values);
  if (!BenchSupport::Check(state, values == Expected<Values>(MESSAGE), "values read back")) return;
  Sum sum;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    DecodeOurs(bytes, sum);
    benchmark::DoNotOptimize(sum);
  }
  CountAllocations(state, before, size);
}

void BM_Msgpack_Decode(benchmark::State& state) {
  msgpack::sbuffer bytes;
  msgpack::packer<msgpack::sbuffer> pk(bytes);
  PackMsgpack(pk, MESSAGE);
  msgpack::zone zone;
  Values values;
  DecodeMsgpack(bytes, zone, values);
  if (!BenchSupport::Check(state, values == Expected<Values>(MESSAGE), "values read back")) return;
  Sum sum;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    DecodeMsgpack(bytes, zone, sum);
    benchmark::DoNotOptimize(sum);
  }
  CountAllocations(state, before, bytes.size());
}

BENCHMARK(BM_ElementBuffer_Encode);
BENCHMARK(BM_ByteFormWriter_Encode);
BENCHMARK(BM_PooledDirect_Encode);
BENCHMARK(BM_Msgpack_Encode);
BENCHMARK(BM_ElementBuffer_Decode);
BENCHMARK(BM_Msgpack_Decode);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Element buffer against msgpack-cxx",
                                     {
                                         {"BM_ElementBuffer_Encode", "BM_Msgpack_Encode", 1.2},
                                         {"BM_ByteFormWriter_Encode", "BM_Msgpack_Encode", 1.2},
                                         {"BM_PooledDirect_Encode", "BM_Msgpack_Encode", 1.2},
                                         {"BM_ElementBuffer_Decode", "BM_Msgpack_Decode", 0.55},
                                     });
}
