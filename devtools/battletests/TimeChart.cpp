/*
 * Feeds event times into a ring of intervals and turns that ring into texture data and shader
 * inputs. Events arrive through the collector or AppendEvent, Update moves the window each frame,
 * and OnRenderObject copies the slots into the texture. The current time and the window length are
 * held both by the ring and by the material, so they have to change together or the bars drift
 * from the data. Shade repeats the shader's work on the CPU.
 */
#include "devtools/battletests/TimeChart.h"

#include <algorithm>
#include <chrono>

#include "core/diag/Diagnostics.h"

namespace Devtools::BattleTests {

namespace {

// The zero in the last component is what marks a column as dead; Shade skips such columns.
constexpr TimeChart::Texel EMPTY{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace

// --- Queue2Texture ------------------------------------------------------------

TimeChart::Queue2Texture::Queue2Texture(RenderTexture& texture)
    : mTextureWriter(texture), mCapacity(std::clamp(texture.width, 1, N_MAX_ELEMENTS)) {
  // The member defaults are already in place here, so this interval is one second long until the
  // owner sets its own window and refreshes.
  mData[0] = Data(0.0f, mTimeWindow, CHART_RED);
  mCount = 1;
  mId = 0;
}

void TimeChart::Queue2Texture::PrepareTexture() {
  for (int32_t i = 0; i < mCapacity; ++i) {
    const Data& data = mData[size_t(i)];
    if (data.state == State::Removed) {
      // Clearing row 0 is enough: with its live mark at zero, the old colour in row 1 is not
      // looked at.
      mTextureWriter.Write(i, 0, EMPTY);
    } else if (data.state == State::Added) {
      // The texture holds middle and width, not start and end. An interval from 3.0 lasting 0.5 is
      // written as 3.25 and 0.5.
      mTextureWriter.Write(i, 0, Texel{data.startTime + data.duration * 0.5f, 0.0f, data.duration, 1.0f});
      mTextureWriter.Write(i, 1, data.color);
    }
  }
  mTextureWriter.Apply();
}

std::vector<float> TimeChart::Queue2Texture::GetRawData() const {
  std::vector<float> out;
  GetRawData(out);
  return out;
}

void TimeChart::Queue2Texture::GetRawData(std::vector<float>& out) const {
  out.resize(size_t(mCount));
  // SlotOf turns age into a slot, so the output stays oldest first after the ring has wrapped,
  // with the open interval last.
  for (int32_t k = 0; k < mCount; ++k) out[size_t(k)] = mData[size_t(SlotOf(k))].duration;
}

// --- the collector --------------------------------------------------------------

float TimeChart::EventHistoryCollectorWrapper::TimeSliceEnd() const { return mOwner.TimeSliceEnd(); }
void TimeChart::EventHistoryCollectorWrapper::SetTimeSliceEnd(float v) { mOwner.SetTimeSliceEnd(v); }
float TimeChart::EventHistoryCollectorWrapper::TimeSliceLength() const { return mOwner.TimeSliceLength(); }
void TimeChart::EventHistoryCollectorWrapper::SetTimeSliceLength(float v) { mOwner.SetTimeSliceLength(v); }
void TimeChart::EventHistoryCollectorWrapper::AddEventNow(int) { mOwner.AppendEvent(mOwner.mClock()); }
void TimeChart::EventHistoryCollectorWrapper::AddEvent(float eventTime, int) { mOwner.AppendEvent(eventTime); }

// --- TimeChart ------------------------------------------------------------------

TimeChart::TimeChart(bool shaderSupported, Clock clock) : mClock(std::move(clock)), mCollector(*this) {
  if (!mClock) {
    const auto start = std::chrono::steady_clock::now();
    mClock = [start] { return std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count(); };
  }
  // Leaves queue and texture unset; the methods that need them test mIsValid or the pointer first.
  if (!shaderSupported) return;
  mDataTexture = std::make_unique<RenderTexture>(N_MAX_ELEMENTS, 2);
  // The material and the queue refer to this texture without owning it, so it is created before
  // them.
  mMaterial._DataTex = mDataTexture.get();
  mQueue = std::make_unique<Queue2Texture>(*mDataTexture);
  mQueue->SetTimeWindow(TimeWindow);
  mMaterial.mWindowSeconds = TimeWindow;
  // Quad i stands for column i of the data texture; written once.
  mMeshWriter = std::make_unique<Client::UI::MeshWriter>(mMesh, N_MAX_ELEMENTS);
  mMeshWriter->Append(N_MAX_ELEMENTS, 0);
  mMeshWriter->Apply();
  mIsValid = true;
}

void TimeChart::SetTimeSliceEnd(float value) {
  // With automatic refresh on, the next Update would overwrite a time set by hand.
  DBG::Diagnostics::Assert(!AutomaticTimeRefresh, "TimeChart: the time is set by hand while it refreshes itself");
  if (mIsValid) RefreshTime(value);
}

void TimeChart::SetTimeWindow(float windowSize) {
  if (!mIsValid || mQueue->TimeWindow() == windowSize) return;
  mQueue->SetTimeWindow(windowSize);
  mMaterial.mWindowSeconds = windowSize;
}

void TimeChart::RefreshTime(float time) {
  if (mQueue == nullptr) return;
  mQueue->RefreshTime(time);
  mMaterial.mTimeAnchor = time;
}

void TimeChart::AppendEvent(float time) {
  if (!mIsValid || mQueue == nullptr) return;
  // Append requires an event no later than the current time, so a newer event moves the chart
  // forward first. With the time at 5.0, an event at 4.8 leaves it there and opens an interval
  // already 0.2 long.
  if (time > mQueue->CurrentTime()) RefreshTime(time);
  mQueue->Append(time);
}

void TimeChart::Update() {
  if (!mIsValid) return;
  // The window is applied before the time, so that the refresh drops old intervals by the new
  // length.
  SetTimeWindow(TimeWindow);
  if (AutomaticTimeRefresh) RefreshTime(mClock());
}

void TimeChart::OnRenderObject() {
  if (mIsValid) mQueue->PrepareTexture();
}

std::vector<TimeChart::Texel> TimeChart::Shade(const Material& material, int32_t width, int32_t height) {
  std::vector<Texel> pixels(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), Texel{0.0f, 0.0f, 0.0f, 1.0f});
  const RenderTexture* texture = material._DataTex;
  if (texture == nullptr || width <= 0 || height <= 0 || texture->height < 2 || material.mWindowSeconds <= 0) return pixels;
  const float window = material.mWindowSeconds;
  for (int32_t x = 0; x < width; ++x) {
    // Samples pixel centres. With anchor 10, window 2 and width 4, the pixels show 8.25, 8.75,
    // 9.25 and 9.75.
    const float time = material.mTimeAnchor - window + (float(x) + 0.5f) / float(width) * window;
    const Texel* colour = nullptr;
    for (int32_t column = 0; column < texture->width; ++column) {
      const Texel& data = texture->texels[size_t(column)];
      if (data[3] == 0.0f) continue;
      const float half = data[2] * 0.5f;
      // The end is excluded, so a time on the border of two touching intervals belongs to the
      // later one.
      if (time >= data[0] - half && time < data[0] + half) {
        colour = &texture->texels[size_t(texture->width + column)];
        break;
      }
    }
    if (colour == nullptr) continue;
    for (int32_t y = 0; y < height; ++y) pixels[size_t(y) * size_t(width) + size_t(x)] = *colour;
  }
  return pixels;
}

}  // namespace Devtools::BattleTests
