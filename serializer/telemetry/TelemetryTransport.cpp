/*
 * Collects connection measurements as four parallel vectors, one entry per step, and serializes
 * them. Step appends to all four, so equal indexes belong to the same step; the enumerator
 * rebuilds full records from them, with times computed and speeds scaled back. Finish sets the
 * totals, which stay at -1 until then or until a read.
 */
#include "serializer/telemetry/TelemetryTransport.h"

#include <algorithm>

#include "core/Exceptions.h"

namespace Telemetry::Telemetries {

namespace {

// Stream size of one step: two raw ping bytes and two uint16_t speeds, 6 bytes. It must match the
// Add calls per step in DoSerialize.
constexpr int32_t STEP_BYTES = 1 + 1 + 2 + 2;

uint16_t Speed(int32_t speed) {
  if (speed < 0) speed = 0;
  // Precision below 100 is lost: 12345 is stored as 123 and comes back as 12300.
  speed /= 100;
  return uint16_t(speed > 65535 ? 65535 : speed);
}

}  // namespace

void TelemetryTransport::Step(int32_t minPing, int32_t maxPing, int32_t inSpeed, int32_t outSpeed) {
  mMinPings.push_back(SmallInt(uint32_t(minPing < 0 ? 0 : minPing)));
  mMaxPings.push_back(SmallInt(uint32_t(maxPing < 0 ? 0 : maxPing)));
  mInSpeed.push_back(Speed(inSpeed));
  mOutSpeed.push_back(Speed(outSpeed));
}

void TelemetryTransport::Finish(int64_t totalInTraffic, int64_t totalOutTraffic) {
  mReceivedTraffic = totalInTraffic;
  mSentTraffic = totalOutTraffic;
}

bool TelemetryTransport::PointsEnumerator::MoveNext() {
  // With three steps the index runs 0, 1, 2 and then parks at 3, where Current raises and further
  // calls keep returning false.
  if (size_t(mIndex + 1) >= mOwner->mMaxPings.size()) {
    mIndex = int32_t(mOwner->mMaxPings.size());
    return false;
  }
  ++mIndex;
  return true;
}

TelemetryTransport::InfoRecord TelemetryTransport::PointsEnumerator::Current() const {
  const size_t i = size_t(mIndex);
  if (mIndex < 0 || i >= mOwner->mMaxPings.size() || i >= mOwner->mMinPings.size() || i >= mOwner->mInSpeed.size() ||
      i >= mOwner->mOutSpeed.size())
    throw Shared::InvalidOperationException("Enumeration has either not started or has already finished.");
  // The first step is at time 0; with a step of 500 ms, index 3 gives 1500. Multiplying unsigned
  // makes an overflow wrap instead of being undefined.
  return InfoRecord(int32_t(uint32_t(mOwner->mTimeStep) * uint32_t(mIndex)), mOwner->mMaxPings[i].Value(),
                    mOwner->mMinPings[i].Value(), int32_t(mOwner->mInSpeed[i]) * 100,
                    int32_t(mOwner->mOutSpeed[i]) * 100);
}

void TelemetryTransport::PointsEnumerator::Reset() {
  throw Shared::InvalidOperationException("Points can't be reset; enumerate them again");
}

std::vector<TelemetryTransport::InfoRecord> TelemetryTransport::PointList() const {
  std::vector<InfoRecord> points;
  PointsEnumerator e = Points();
  while (e.MoveNext()) points.push_back(e.Current());
  return points;
}

bool TelemetryTransport::DoSerialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mTransportName);
  dst.Add(mTimeStep);
  dst.Add(mReceivedTraffic);
  dst.Add(mSentTraffic);
  if (!dst.isReader()) {
    // The shortest vector sets the count, so the loop can't index past the end of the others.
    const size_t steps = std::min({mMinPings.size(), mMaxPings.size(), mInSpeed.size(), mOutSpeed.size()});
    int32_t count = steps > size_t(INT32_MAX) ? INT32_MAX : int32_t(steps);
    dst.Add(count);
    for (size_t i = 0; i < size_t(count); ++i) {
      uint8_t minPing = mMinPings[i].GetRawData();
      uint8_t maxPing = mMaxPings[i].GetRawData();
      dst.Add(minPing);
      dst.Add(maxPing);
      dst.Add(mInSpeed[i]);
      dst.Add(mOutSpeed[i]);
    }
    return true;
  }
  int32_t count = 0;
  dst.Add(count);
  // Comes before the reserves, where a negative count would turn into a huge size_t.
  Utils::CheckCount(dst, count, STEP_BYTES);
  // Reading replaces earlier steps rather than adding to them.
  mMinPings.clear();
  mMaxPings.clear();
  mInSpeed.clear();
  mOutSpeed.clear();
  mMinPings.reserve(size_t(count));
  mMaxPings.reserve(size_t(count));
  mInSpeed.reserve(size_t(count));
  mOutSpeed.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    uint8_t minPing = 0;
    uint8_t maxPing = 0;
    uint16_t in = 0;
    uint16_t out = 0;
    dst.Add(minPing);
    dst.Add(maxPing);
    dst.Add(in);
    dst.Add(out);
    mMinPings.push_back(SmallInt::FromRawData(minPing));
    mMaxPings.push_back(SmallInt::FromRawData(maxPing));
    mInSpeed.push_back(in);
    mOutSpeed.push_back(out);
  }
  return true;
}

}  // namespace Telemetry::Telemetries
