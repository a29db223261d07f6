// The transport framework against its peers: the compression layer's Pack
// and Unpack of a typical message (a few ints, a short and a 1 KiB array)
// against bare zlib raw deflate and inflate with Z_SYNC_FLUSH of the same
// bytes (every message must inflate back to its bytes first); and an echo
// through "monitor|direct|x" and the synchronized client handler between two
// threads against the same round trip of the same message through
// moodycamel's ReaderWriterQueue (both sides check every echo's values).
// Heap allocations per message are counted once warm; the ratios to the
// peers are printed at the end (below 1 is faster).

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <readerwriterqueue/readerwriterqueue.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/buffer/MemoryBufferPools.h"
#include "net/transport/SynchronizedAckRawClientHandler.h"
#include "net/transport/TransportFactory.h"
#include "net/transport/direct/DirectTransport.h"
#include "net/transport/layers/MonitoringLayer.h"
#include "net/transport/layers/ZipLayer.h"
#include "testing/net/EchoSession.h"

namespace {

using namespace Transport;
using namespace Transport::Abstractions;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::MemoryBufferAsHolder;
using Transport::Transports::Zip::ZLibCompressor;
using Transport::Transports::Zip::ZLibDecompressor;

std::vector<uint8_t> Block() {
  std::vector<uint8_t> block(1024);
  uint32_t x = 12345;
  for (auto& b : block) {
    x = x * 1103515245u + 12345u;
    b = uint8_t((x >> 16) % 23);  // compressible, not trivial
  }
  return block;
}

void FillMix(MemoryBufferAsHolder* buffer, const std::vector<uint8_t>& block, int32_t i) {
  buffer->PushInt32(i, false);
  buffer->PushInt32(i * 7 + 1, false);
  buffer->PushInt32(-i, false);
  buffer->PushUInt16(uint16_t(i), false);
  buffer->PushArrayCopy(block.data(), int32_t(block.size()), false);
}

// Both sides deflate the same sequence of messages.
constexpr int32_t MESSAGES = 64;

// The byte form of each message, as both sides deflate it.
std::vector<std::vector<uint8_t>> Inputs(const std::vector<uint8_t>& block) {
  auto* pool = ConcurrentUsageMemoryBufferPool::Instance();
  std::vector<std::vector<uint8_t>> inputs;
  for (int32_t i = 0; i < MESSAGES; ++i) {
    MemoryBufferAsHolder* sample = pool->AllocateSelfHolding();
    FillMix(sample, block, i);
    inputs.push_back(*Shared::Buffer::Ext_IMemoryBuffer::ToArray(*sample));
    sample->Release();
  }
  return inputs;
}

void ZipOurs(benchmark::State& state) {
  const std::vector<uint8_t> block = Block();
  auto* pool = ConcurrentUsageMemoryBufferPool::Instance();
  ZLibCompressor* compressor = ZLibCompressor::Acquire(6);
  ZLibDecompressor* decompressor = ZLibDecompressor::Acquire(6);
  auto once = [&](int32_t i, std::vector<uint8_t>* back) {
    MemoryBufferAsHolder* buffer = pool->AllocateSelfHolding();
    FillMix(buffer, block, i);
    compressor->Pack(*buffer);
    decompressor->Unpack(*buffer, *buffer);
    benchmark::DoNotOptimize(buffer->Count());
    if (back != nullptr) *back = *Shared::Buffer::Ext_IMemoryBuffer::ToArray(*buffer);
    buffer->Release();
  };
  // Warm, and every message must come back as it went in.
  const std::vector<std::vector<uint8_t>> inputs = Inputs(block);
  bool same = true;
  for (int32_t i = 0; i < MESSAGES; ++i) {
    std::vector<uint8_t> back;
    once(i, &back);
    same = same && back == inputs[size_t(i)];
  }
  if (!BenchSupport::Check(state, same, "messages inflated back")) {
    ZLibCompressor::Release(compressor);
    ZLibDecompressor::Release(decompressor);
    return;
  }
  const uint64_t before = BenchSupport::Allocations();
  int32_t i = 0;
  for (auto _ : state) once(i++ % MESSAGES, nullptr);
  state.counters["allocs/msg"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(block.size() + 12));
  ZLibCompressor::Release(compressor);
  ZLibDecompressor::Release(decompressor);
}

void ZipBareZlib(benchmark::State& state) {
  const std::vector<uint8_t> block = Block();
  // The same byte forms as ours.
  const std::vector<std::vector<uint8_t>> inputs = Inputs(block);
  z_stream deflater{};
  z_stream inflater{};
  deflateInit2(&deflater, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  inflateInit2(&inflater, -15);
  std::vector<uint8_t> packed(inputs[0].size() * 2 + 64);
  std::vector<uint8_t> unpacked(inputs[0].size() * 2 + 64);
  auto once = [&](int32_t i) {
    const std::vector<uint8_t>& input = inputs[size_t(i)];
    deflater.next_in = const_cast<Bytef*>(input.data());
    deflater.avail_in = uInt(input.size());
    deflater.next_out = packed.data();
    deflater.avail_out = uInt(packed.size());
    deflate(&deflater, Z_SYNC_FLUSH);
    const uInt n = uInt(packed.size()) - deflater.avail_out;
    inflater.next_in = packed.data();
    inflater.avail_in = n;
    inflater.next_out = unpacked.data();
    inflater.avail_out = uInt(unpacked.size());
    inflate(&inflater, Z_SYNC_FLUSH);
    benchmark::DoNotOptimize(inflater.avail_out);
    return size_t(unpacked.size() - inflater.avail_out);
  };
  bool same = true;
  for (int32_t i = 0; i < MESSAGES; ++i) {
    const size_t n = once(i);
    same = same && std::vector<uint8_t>(unpacked.begin(), unpacked.begin() + ptrdiff_t(n)) == inputs[size_t(i)];
  }
  if (!BenchSupport::Check(state, same, "messages inflated back")) {
    deflateEnd(&deflater);
    inflateEnd(&inflater);
    return;
  }
  const uint64_t before = BenchSupport::Allocations();
  int32_t i = 0;
  for (auto _ : state) once(i++ % MESSAGES);
  state.counters["allocs/msg"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(block.size() + 12));
  deflateEnd(&deflater);
  inflateEnd(&inflater);
}

// ---------------------------------------------------------------- echo

constexpr int64_t IN_FLIGHT = 256;

using Testing::Net::EchoAcceptor;

// Counts what the owner's thread receives.
class Counter final : public IAckRawClientHandler {
 public:
  AckBytes GetAckData() override { return ByteArray{}; }
  void OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment&) override { mEndPoint = endPoint; }
  // Reads the echo's values: the index counts up from 0, the value is 7.
  void OnReceived(IMemoryBufferHolder* buffer) override {
    Shared::Buffer::IMemoryBuffer* b = buffer->ShowBufferUnsafe();
    int32_t index = -1, value = -1;
    b->PopFirst().AsInt32(index);
    b->PopFirst().AsInt32(value);
    mInOrder &= index == mExpected++ && value == 7;
    buffer->Release();
    mReceived.fetch_add(1, std::memory_order_release);
  }
  void OnDisconnected(const StopReasonPtr&) override {}
  void OnStopped(const StopReasonPtr&) override {}
  IAckRawServerEndpoint* mEndPoint = nullptr;
  std::atomic<int64_t> mReceived{0};
  int32_t mExpected = 0;
  bool mInOrder = true;
};

void EchoOurs(benchmark::State& state) {
  Transport::TransportFactory serverFactory;
  serverFactory.Register(std::make_unique<Transport::Transports::Direct::AckRawDirectServerProducer>());
  serverFactory.Register(std::make_unique<Transport::Transports::Monitoring::AckRawMonitoringServerProducer>());
  auto server = serverFactory.ConstructAs<IAckRawServer>("monitor|direct|x", nullptr);
  EchoAcceptor ack;
  server->Init(&ack);
  server->Start(nullptr, nullptr);
  auto client = ClientTransportFactory::Instance().ConstructAckRawClient("monitor|direct|x", nullptr);
  Counter counter;
  Transport::Handlers::SynchronizedAckRawClientHandler sync(&counter, [] {});
  client->Init(&sync);
  client->Start(nullptr, nullptr);
  sync.Service();  // the connection
  IAckRawServerEndpoint* ep = counter.mEndPoint;
  auto* pool = ConcurrentUsageMemoryBufferPool::Instance();
  std::atomic<int64_t> sent{0};
  std::atomic<bool> stop{false};
  std::thread producer([&] {
    int32_t i = 0;
    while (!stop.load(std::memory_order_acquire)) {
      if (sent.load(std::memory_order_relaxed) - counter.mReceived.load(std::memory_order_acquire) >= IN_FLIGHT) {
        std::this_thread::yield();
        continue;
      }
      MemoryBufferAsHolder* buffer = pool->AllocateSelfHolding();
      buffer->PushInt32(i++, false);
      buffer->PushInt32(7, false);
      ep->Send(buffer);
      sent.fetch_add(1, std::memory_order_release);
    }
  });
  auto receiveUntil = [&](int64_t target) {
    while (counter.mReceived.load(std::memory_order_acquire) < target) sync.Service();
  };
  receiveUntil(10000);  // warm
  const bool same = BenchSupport::Check(state, counter.mInOrder, "echoes out of order or changed");
  const uint64_t before = BenchSupport::Allocations();
  const int64_t start = counter.mReceived.load();
  int64_t target = start;
  if (same) {
    for (auto _ : state) receiveUntil(++target);
  }
  state.counters["allocs/msg"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
  stop.store(true, std::memory_order_release);
  producer.join();
  sync.Service();
  client->Stop(nullptr);
  sync.Service();
  server->Stop(nullptr);
}

// The peer does the same round trip: the client's thread builds the message
// (two ints), the echo copies it into its reply on that thread (the direct
// transport runs the server's handler on the sending thread), and the reply
// crosses to the owner's thread through a single-producer queue, where its
// values are read.
struct EchoMessage {
  int32_t index = 0;
  int32_t value = 0;
};

void EchoReaderWriterQueue(benchmark::State& state) {
  moodycamel::ReaderWriterQueue<EchoMessage> queue(1024);
  std::atomic<int64_t> sent{0};
  std::atomic<int64_t> received{0};
  std::atomic<bool> stop{false};
  std::thread producer([&] {
    int32_t i = 0;
    while (!stop.load(std::memory_order_acquire)) {
      if (sent.load(std::memory_order_relaxed) - received.load(std::memory_order_acquire) >= IN_FLIGHT) {
        std::this_thread::yield();
        continue;
      }
      const EchoMessage request{i++, 7};
      const EchoMessage reply = request;  // the echo
      queue.enqueue(reply);
      sent.fetch_add(1, std::memory_order_release);
    }
  });
  int32_t expected = 0;
  bool inOrder = true;
  auto receiveUntil = [&](int64_t target) {
    EchoMessage message;
    while (received.load(std::memory_order_relaxed) < target) {
      if (!queue.try_dequeue(message)) continue;
      inOrder &= message.index == expected++ && message.value == 7;
      received.fetch_add(1, std::memory_order_release);
    }
  };
  receiveUntil(10000);
  const bool same = BenchSupport::Check(state, inOrder, "echoes out of order or changed");
  const uint64_t before = BenchSupport::Allocations();
  int64_t target = received.load();
  if (same) {
    for (auto _ : state) receiveUntil(++target);
  }
  state.counters["allocs/msg"] = double(BenchSupport::Allocations() - before) / double(std::max<int64_t>(1, int64_t(state.iterations())));
  stop.store(true, std::memory_order_release);
  producer.join();
}

BENCHMARK(ZipOurs)->Name("ZipPackUnpack/ours");
BENCHMARK(ZipBareZlib)->Name("ZipPackUnpack/zlib");
BENCHMARK(EchoOurs)->Name("Echo/ours")->UseRealTime();
BENCHMARK(EchoReaderWriterQueue)->Name("Echo/readerwriterqueue")->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Transport layers against zlib and ReaderWriterQueue",
                                     {
                                         {"/ours", "/zlib"},
                                         {"/ours", "/readerwriterqueue"},
                                     });
}
