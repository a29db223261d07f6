#pragma once

// A debug chart of event timing: over a sliding window of recent time the
// intervals between consecutive events as bars, the one still open since
// the last event in red, the closed ones alternating green and blue. The
// intervals live in a ring of 64 slots written into a 64 x 2 float data
// texture (column i is slot i: row 0 the middle time, 0, the duration and
// 1 for a live slot, all 0 for an empty one; row 1 the colour) that the
// chart's shader turns into bars on 64 quads. Fixed storage after set-up:
// appending and refreshing never allocate.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "battle/common/debug/IDashboard.h"
#include "client/ui/framework/UIMeshes.h"
#include "core/diag/Diagnostics.h"

namespace Devtools::BattleTests {

class TimeChart {
 public:
  static constexpr int32_t N_MAX_ELEMENTS = 64;
  using Texel = Client::UI::TextureWriter::Texel;
  using RenderTexture = Client::UI::TextureWriter::RenderTexture;

  // The ring of intervals and its texture writer.
  class Queue2Texture {
   public:
    enum class State : int32_t { Unchaged = -1, Removed = 0, Added = 1 };
    struct Data {
      Data() = default;
      Data(float start, float length, Texel colour) : startTime(start), duration(length), color(colour), state(State::Added) {}
      float startTime = 0.0f;
      float duration = 0.0f;
      Texel color{0.0f, 0.0f, 0.0f, 0.0f};
      State state = State::Removed;
    };

    // Capacity: the texture's width (at most N_MAX_ELEMENTS). One red
    // interval from 0 of the window's length.
    explicit Queue2Texture(RenderTexture& texture);

    float TimeWindow() const { return mTimeWindow; }
    void SetTimeWindow(float window) { mTimeWindow = window; }
    float CurrentTime() const { return mCurrentTime; }

    void RefreshTime(float curTime);
    // Closes the open interval at `time` (not later than CurrentTime) and
    // opens the next.
    void Append(float time);
    // Drops the oldest interval.
    void RemoveLast();
    // Writes every live and removed slot into the texture.
    void PrepareTexture();
    // The held intervals' durations, oldest first; into `out` without a new
    // array when it has the room.
    std::vector<float> GetRawData() const;
    void GetRawData(std::vector<float>& out) const;

    int32_t Count() const { return mCount; }
    int32_t Capacity() const { return mCapacity; }
    // The slot of the k-th oldest interval.
    const Data& Slot(int32_t slot) const { return mData[size_t(slot)]; }
    // k below the capacity: one wrap at most, no division.
    int32_t SlotOf(int32_t k) const {
      const int32_t slot = mId + k;
      return slot >= mCapacity ? slot - mCapacity : slot;
    }

   private:
    Data& Newest() { return mData[size_t(SlotOf(mCount - 1))]; }
    Data& Oldest() { return mData[size_t(SlotOf(0))]; }

    Client::UI::TextureWriter mTextureWriter;
    int32_t mCapacity = 0;
    int32_t mCount = 0;
    int32_t mId = 0;
    std::array<Data, N_MAX_ELEMENTS> mData{};
    float mTimeWindow = 1.0f;
    float mCurrentTime = 0.0f;
    int32_t t = 0;
  };

  // The shader's inputs.
  struct Material {
    const RenderTexture* _DataTex = nullptr;
    float mWindowSeconds = 0.0f;
    float mTimeAnchor = 0.0f;
  };

  // The collector events are reported to; every call adds one event.
  class EventHistoryCollectorWrapper final : public Shared::Battle::Common::EventHistoryCollector {
   public:
    explicit EventHistoryCollectorWrapper(TimeChart& owner) : mOwner(owner) {}
    float TimeSliceEnd() const override;
    void SetTimeSliceEnd(float v) override;
    float TimeSliceLength() const override;
    void SetTimeSliceLength(float v) override;
    void AddEventNow(int eventsNumber) override;
    void AddEvent(float eventTime, int eventsNumber) override;

   private:
    TimeChart& mOwner;
  };

  // Seconds since start on the real-time clock.
  using Clock = std::function<float()>;

  // Set-up: without shader support (or four-float render targets) the chart
  // stays invalid and does nothing. `clock`: the real-time clock (empty:
  // the steady clock since the chart was made).
  explicit TimeChart(bool shaderSupported = true, Clock clock = {});

  bool IsValid() const { return mIsValid; }
  Shared::Battle::Common::EventHistoryCollector& EventCollector() { return mCollector; }
  float TimeSliceEnd() const { return mQueue != nullptr ? mQueue->CurrentTime() : 0.0f; }
  // Only with AutomaticTimeRefresh off (asserted).
  void SetTimeSliceEnd(float value);
  float TimeSliceLength() const { return TimeWindow; }
  void SetTimeSliceLength(float value) { TimeWindow = value; }
  void SetTimeWindow(float windowSize);
  void RefreshTime(float time);
  void AppendEvent(float time);
  // The frame's update: the window, then the real-time clock when automatic.
  void Update();
  // After the scene rendered: the intervals into the texture.
  void OnRenderObject();

  const Material& ChartMaterial() const { return mMaterial; }
  const RenderTexture& DataTexture() const { return *mDataTexture; }
  const Client::UI::MeshWriter::Mesh& ChartMesh() const { return mMesh; }
  Queue2Texture* Queue() { return mQueue.get(); }

  // The chart drawn as its shader draws it, into `width` x `height` RGBA
  // pixels (row 0 at the top): pixel x shows the time anchor - window +
  // (x + 0.5) / width x window; a live column's bar covers its interval
  // over the whole height in its colour; black where no bar is.
  static std::vector<Texel> Shade(const Material& material, int32_t width, int32_t height);

  float TimeWindow = 2.0f;
  bool AutomaticTimeRefresh = true;

 private:
  Clock mClock;
  std::unique_ptr<RenderTexture> mDataTexture;
  Client::UI::MeshWriter::Mesh mMesh;
  std::unique_ptr<Client::UI::MeshWriter> mMeshWriter;
  std::unique_ptr<Queue2Texture> mQueue;
  Material mMaterial;
  EventHistoryCollectorWrapper mCollector;
  bool mIsValid = false;
};

// The ring's steps run per event and per frame: inline.
inline constexpr TimeChart::Texel CHART_RED{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr TimeChart::Texel CHART_GREEN{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr TimeChart::Texel CHART_BLUE{0.0f, 0.0f, 1.0f, 1.0f};

inline void TimeChart::Queue2Texture::RefreshTime(float curTime) {
  if (mCount > 0) {
    Data& newest = Newest();
    newest.state = State::Added;
    newest.duration = curTime - newest.startTime;
  }
  while (mCount > 0) {
    const Data& oldest = mData[size_t(mId)];
    if (!(curTime - (oldest.startTime + oldest.duration) > mTimeWindow)) break;
    RemoveLast();
  }
  if (mCount > 0) {
    Data& oldest = Oldest();
    const float excess = curTime - oldest.startTime - mTimeWindow;
    if (excess > 0) {
      oldest.startTime += excess;
      oldest.duration -= excess;
      oldest.state = State::Added;
    }
  }
  mCurrentTime = curTime;
}

inline void TimeChart::Queue2Texture::Append(float time) {
  DBG::Diagnostics::Assert(time <= mCurrentTime, "TimeChart: an event after the chart's current time");
  if (mCount == mCapacity) RemoveLast();
  if (mCount > 0) {
    Data& newest = Newest();
    newest.color = t % 2 == 0 ? CHART_GREEN : CHART_BLUE;
    ++t;
    newest.duration = time - newest.startTime;
    newest.state = State::Added;
  }
  Data& next = mData[size_t(SlotOf(mCount))];
  next.startTime = time;
  next.duration = mCurrentTime - time;
  next.color = CHART_RED;
  next.state = State::Added;
  ++mCount;
}

inline void TimeChart::Queue2Texture::RemoveLast() {
  if (mCount <= 0) return;
  mData[size_t(mId)].state = State::Removed;
  --mCount;
  mId = mId + 1 == mCapacity ? 0 : mId + 1;
}

}  // namespace Devtools::BattleTests
