// The time chart's ring: an event appended and the time refreshed per
// step, 64 intervals held in a window that keeps about 40 of them, beside
// the same rules over a boost::circular_buffer of 64 intervals (aim: 1.0x,
// no allocations once running). Both give the same durations, checked
// before timing.

#include <benchmark/benchmark.h>

#include <boost/circular_buffer.hpp>

#include <vector>

#include "bench/BenchSupport.h"
#include "devtools/battletests/TimeChart.h"

namespace {

using Devtools::BattleTests::TimeChart;
using Texel = TimeChart::Texel;

constexpr float WINDOW = 2.0f;
constexpr float STEP = 0.05f;

// The peer: the chart's rules over boost's ring.
class BoostRing {
 public:
  // An interval runs from startTime to startTime + duration; the newest one is at the back.
  struct Data {
    float startTime = 0, duration = 0;
    Texel color{};
  };
  // The seed interval gives the first refresh something to stretch and the first append something
  // to close.
  BoostRing() : mRing(TimeChart::N_MAX_ELEMENTS) { mRing.push_back(Data{0.0f, 1.0f, {1, 0, 0, 1}}); }
  // Stretches the newest interval to now, drops from the front those that ended more than a window
  // ago, then trims the one straddling the edge. With a window of 2 and now at 3, an interval from
  // 0.5 to 1.5 stays but becomes 1.0 to 1.5.
  void RefreshTime(float now) {
    if (!mRing.empty()) mRing.back().duration = now - mRing.back().startTime;
    while (!mRing.empty() && now - (mRing.front().startTime + mRing.front().duration) > mWindow) mRing.pop_front();
    if (!mRing.empty()) {
      const float excess = now - mRing.front().startTime - mWindow;
      if (excess > 0) {
        mRing.front().startTime += excess;
        mRing.front().duration -= excess;
      }
    }
    mNow = now;
  }
  void Append(float time) {
    if (mRing.full()) mRing.pop_front();
    if (!mRing.empty()) {
      // The open interval is red; closing it turns it green or blue by turns, green first.
      mRing.back().color = t++ % 2 == 0 ? Texel{0, 1, 0, 1} : Texel{0, 0, 1, 1};
      mRing.back().duration = time - mRing.back().startTime;
    }
    // The duration is 0 when RefreshTime has just run with the same time, as in Steps.
    mRing.push_back(Data{time, mNow - time, {1, 0, 0, 1}});
  }
  void SetWindow(float window) { mWindow = window; }
  void GetRawData(std::vector<float>& out) const {
    out.clear();
    for (const Data& d : mRing) out.push_back(d.duration);
  }

 private:
  boost::circular_buffer<Data> mRing;
  float mWindow = 1.0f;
  float mNow = 0;
  int32_t t = 0;
};

// The refresh must precede the append, which reads the stored time. now is the caller's, so time
// runs on across calls.
template <class Ring>
void Steps(Ring& ring, float& now, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    now += STEP;
    ring.RefreshTime(now);
    ring.Append(now);
  }
}

// Compares after every 37 steps; 37 shares no factor with 64, so the 50 checks fall at different
// step counts modulo 64.
bool SameDurations() {
  TimeChart::RenderTexture texture(TimeChart::N_MAX_ELEMENTS, 2);
  TimeChart::Queue2Texture ours(texture);
  ours.SetTimeWindow(WINDOW);
  BoostRing peer;
  peer.SetWindow(WINDOW);
  float a = 0, b = 0;
  std::vector<float> x, y;
  for (int32_t round = 0; round < 50; ++round) {
    Steps(ours, a, 37);
    Steps(peer, b, 37);
    ours.GetRawData(x);
    peer.GetRawData(y);
    // Exact float equality holds only while both rings do the same arithmetic in the same order.
    if (x != y) return false;
  }
  return true;
}

void BM_TimeChartRing(benchmark::State& state) {
  if (!BenchSupport::Check(state, SameDurations(), "the rings hold other durations")) return;
  TimeChart::RenderTexture texture(TimeChart::N_MAX_ELEMENTS, 2);
  TimeChart::Queue2Texture ring(texture);
  ring.SetTimeWindow(WINDOW);
  float now = 0;
  // 200 steps span about five windows, so the seed has left and the number held is steady before
  // counting starts.
  Steps(ring, now, 200);
  BenchSupport::AllocationCount allocations(state, 64);
  for (auto _ : state) {
    Steps(ring, now, 64);
    benchmark::DoNotOptimize(ring.Count());
  }
}

void BM_BoostCircularBuffer(benchmark::State& state) {
  if (!BenchSupport::Check(state, SameDurations(), "the rings hold other durations")) return;
  BoostRing ring;
  ring.SetWindow(WINDOW);
  float now = 0;
  Steps(ring, now, 200);
  BenchSupport::AllocationCount allocations(state, 64);
  for (auto _ : state) {
    Steps(ring, now, 64);
    benchmark::DoNotOptimize(&ring);
  }
}

BENCHMARK(BM_TimeChartRing);
BENCHMARK(BM_BoostCircularBuffer);

}  // namespace

int main(int argc, char** argv) {
  // The names must match the registered benchmarks.
  return BenchSupport::RunWithRatios(argc, argv, "The time chart's ring against boost::circular_buffer",
                                     {{"BM_TimeChartRing", "BM_BoostCircularBuffer", 1.0}});
}
