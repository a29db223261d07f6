// The PvE script's events through the memory transport from the battle's
// thread to the client's, against moodycamel's ReaderWriterQueue carrying
// the same arrays: the battle thread sends a tick of events every step, the
// client drains what is due at its time and reads every event. Both sides
// check the order of what arrives.

#include <benchmark/benchmark.h>
#include <readerwriterqueue/readerwriterqueue.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "battle/trusted/scripts/PVEExtTransport.h"
#include "bench/BenchSupport.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;

constexpr int32_t EVENTS_PER_TICK = 4;
constexpr int64_t IN_FLIGHT = 64;

std::unique_ptr<PVEBattleScriptEvent> MakeEvent(int32_t tick, int32_t index) {
  auto info = std::make_unique<QuestInfo>();
  info->ID = tick;
  info->CurrValue = index;
  return info;
}

// The order check both sides run on each event they read.
struct Order {
  int32_t tick = 0;
  int32_t index = 0;
  bool inOrder = true;
  void See(const PVEBattleScriptEvent* evt) {
    const auto* info = static_cast<const QuestInfo*>(evt);
    inOrder &= info->ID == tick && info->CurrValue == index;
    if (++index == EVENTS_PER_TICK) {
      index = 0;
      ++tick;
    }
  }
};

// Runs the battle thread's sender against the client's drain until the
// benchmark's iterations (one tick each) are read.
template <class SendTick, class DrainUpTo>
void Stream(benchmark::State& state, SendTick sendTick, DrainUpTo drainUpTo) {
  std::atomic<int64_t> sent{0};
  std::atomic<int64_t> received{0};
  std::atomic<bool> stop{false};
  std::thread battle([&] {
    int32_t tick = 0;
    while (!stop.load(std::memory_order_acquire)) {
      if (sent.load(std::memory_order_relaxed) - received.load(std::memory_order_acquire) >= IN_FLIGHT) {
        std::this_thread::yield();
        continue;
      }
      PVEEventList events;
      for (int32_t i = 0; i < EVENTS_PER_TICK; ++i) events.push_back(MakeEvent(tick, i));
      sendTick(events, tick);
      ++tick;
      sent.fetch_add(1, std::memory_order_release);
    }
  });
  Order order;
  auto readUntil = [&](int64_t target) {
    while (received.load(std::memory_order_relaxed) < target) {
      const int32_t before = order.tick;
      drainUpTo(order, int32_t(sent.load(std::memory_order_acquire)));
      received.fetch_add(order.tick - before, std::memory_order_release);
    }
  };
  readUntil(1000);  // warm
  const bool same = BenchSupport::Check(state, order.inOrder, "events out of order or changed");
  int64_t target = received.load();
  if (same) {
    BenchSupport::AllocationCount allocations(state);
    for (auto _ : state) readUntil(++target);
  }
  stop.store(true, std::memory_order_release);
  battle.join();
}

void ChannelOurs(benchmark::State& state) {
  PVEExtMemoryTransport transport;
  Stream(
      state, [&](PVEEventList& events, int32_t tick) { transport.SendEvents(events, Time(tick)); },
      [&](Order& order, int32_t due) {
        for (const PVEBattleScriptEvent* evt : *transport.ExtractEvents(Time(due))) order.See(evt);
      });
}

// The peer carries the same tick arrays with their times and keeps what is
// not due yet in the client's own FIFO, as the memory transport does.
void ChannelReaderWriterQueue(benchmark::State& state) {
  struct Tick {
    PVEEventList Data;
    Time TickTime;
  };
  moodycamel::ReaderWriterQueue<Tick> queue(1024);
  std::deque<Tick> waiting;
  Stream(
      state,
      [&](PVEEventList& events, int32_t tick) {
        Tick data;
        data.Data.reserve(events.size());
        for (auto& evt : events) data.Data.push_back(std::move(evt));
        events.clear();
        data.TickTime = Time(tick);
        queue.enqueue(std::move(data));
      },
      [&](Order& order, int32_t due) {
        Tick data;
        while (queue.try_dequeue(data)) waiting.push_back(std::move(data));
        while (!waiting.empty() && waiting.front().TickTime <= Time(due)) {
          for (const auto& evt : waiting.front().Data) order.See(evt.get());
          waiting.pop_front();
        }
      });
}

BENCHMARK(ChannelOurs)->Name("PveEvents/ours")->UseRealTime();
BENCHMARK(ChannelReaderWriterQueue)->Name("PveEvents/readerwriterqueue")->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "PvE script channel against ReaderWriterQueue",
                                     {{"/ours", "/readerwriterqueue", 1.5}});
}
