#pragma once

// When a reliable chunk goes again. Either a fixed schedule (the step times
// the sends so far) or one that follows the connection's measured round
// trip: the smoothed round trip plus four times its variation, never below
// a floor, doubled with every further send of the chunk up to a ceiling.
// Round trips are measured from chunks confirmed after their only send, so
// that a resent chunk's confirmation cannot be taken for the wrong send.
// Only the local timing changes: the datagrams, the acknowledgements and
// what the peer sees are the same in both modes.

#include <cstdint>

#include "core/time/DateTime.h"

namespace Transport::Protocols::Reliable::Delivery {

using Shared::SystemTimeSpan;

struct ResendSettings {
  enum class Mode : int32_t { Fixed = 0, RoundTrip = 1 };

  Mode mMode = Mode::RoundTrip;
  // Fixed: the wait after a chunk's n-th send is n times this step.
  SystemTimeSpan mFixedStep = SystemTimeSpan(100 * SystemTimeSpan::TicksPerMillisecond);
  // RoundTrip: the wait before any round trip was measured.
  SystemTimeSpan mInitialTimeout = SystemTimeSpan(100 * SystemTimeSpan::TicksPerMillisecond);
  // RoundTrip: the shortest wait, so that a burst on a fast link does not
  // resend what is merely queued.
  SystemTimeSpan mMinTimeout = SystemTimeSpan(5 * SystemTimeSpan::TicksPerMillisecond);
  // RoundTrip: the longest wait the doubling reaches.
  SystemTimeSpan mMaxTimeout = SystemTimeSpan(2 * SystemTimeSpan::TicksPerSecond);

  static ResendSettings Fixed() {
    ResendSettings settings;
    settings.mMode = Mode::Fixed;
    return settings;
  }
  static ResendSettings RoundTrip() { return ResendSettings(); }
};

// The smoothed round trip and its variation (gains 1/8 and 1/4), in ticks.
class RoundTripEstimator {
 public:
  void Sample(SystemTimeSpan roundTrip);
  bool HasSample() const { return mHasSample; }
  SystemTimeSpan Smoothed() const { return SystemTimeSpan(mSmoothed); }
  SystemTimeSpan Variation() const { return SystemTimeSpan(mVariation); }
  void Reset() { *this = RoundTripEstimator(); }

 private:
  bool mHasSample = false;
  int64_t mSmoothed = 0;
  int64_t mVariation = 0;
};

// The wait before each resend of a chunk, under one connection's settings.
class ResendTimer {
 public:
  explicit ResendTimer(const ResendSettings& settings = ResendSettings()) : mSettings(settings) {}

  const ResendSettings& Settings() const { return mSettings; }
  void SetSettings(const ResendSettings& settings) { mSettings = settings; }
  // The wait after a chunk's `attempts`-th send (1 after its first).
  SystemTimeSpan RetryDelay(int32_t attempts) const;
  // The wait after a first send: the base the doubling starts from.
  SystemTimeSpan Timeout() const;
  void RoundTripMeasured(SystemTimeSpan roundTrip) { mEstimator.Sample(roundTrip); }
  const RoundTripEstimator& Estimator() const { return mEstimator; }
  void Reset() { mEstimator.Reset(); }

 private:
  ResendSettings mSettings;
  RoundTripEstimator mEstimator;
};

}  // namespace Transport::Protocols::Reliable::Delivery
