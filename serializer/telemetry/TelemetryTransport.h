#pragma once

// One connection: per step the minimum and maximum ping and the incoming and
// outgoing speed, and the total traffic once it is finished.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serializer/telemetry/CompactNumbers.h"
#include "serializer/telemetry/TelemetryData.h"

namespace Telemetry::Telemetries {

class TelemetryTransport final : public TelemetryData {
 public:
  class InfoRecord {
   public:
    InfoRecord(int32_t timeMs, int32_t maxPing, int32_t minPing, int32_t inSpeed, int32_t outSpeed)
        : TimeMs(timeMs), MaxPing(maxPing), MinPing(minPing), InSpeed(inSpeed), OutSpeed(outSpeed) {}
    bool operator==(const InfoRecord&) const = default;

    int32_t TimeMs;
    int32_t MaxPing;
    int32_t MinPing;
    int32_t InSpeed;
    int32_t OutSpeed;
  };

  // The steps as InfoRecords, made one at a time as the enumeration moves.
  // Each enumeration starts from the first step; Reset is not supported and
  // raises Shared::InvalidOperationException.
  class PointsEnumerator {
   public:
    explicit PointsEnumerator(const TelemetryTransport& owner) : mOwner(&owner) {}
    bool MoveNext();
    InfoRecord Current() const;
    [[noreturn]] void Reset();

   private:
    const TelemetryTransport* mOwner;
    int32_t mIndex = -1;
  };

  // Empty, for reading: no steps, both traffic totals -1.
  TelemetryTransport() = default;
  TelemetryTransport(std::string transportName, int32_t stepLengthMs)
      : mTransportName(std::move(transportName)), mTimeStep(stepLengthMs) {}

  std::string GroupName() const override { return "transport-info"; }

  // Negative values count as 0; speeds are stored divided by 100, at most
  // 65535.
  void Step(int32_t minPing, int32_t maxPing, int32_t inSpeed, int32_t outSpeed);
  void Finish(int64_t totalInTraffic, int64_t totalOutTraffic);

  // The name, or "unsuported" without one.
  std::string TransportName() const { return mTransportName ? *mTransportName : "unsuported"; }
  PointsEnumerator Points() const { return PointsEnumerator(*this); }
  // All steps at once.
  std::vector<InfoRecord> PointList() const;

  int32_t TimeStep() const { return mTimeStep; }
  int64_t SentTraffic() const { return mSentTraffic; }
  int64_t ReceivedTraffic() const { return mReceivedTraffic; }
  const std::vector<SmallInt>& MinPings() const { return mMinPings; }
  const std::vector<SmallInt>& MaxPings() const { return mMaxPings; }
  const std::vector<uint16_t>& InSpeeds() const { return mInSpeed; }
  const std::vector<uint16_t>& OutSpeeds() const { return mOutSpeed; }

 protected:
  bool DoSerialize(Serializer::IBinarySerializer& dst) override;

 private:
  std::optional<std::string> mTransportName;
  int32_t mTimeStep = 0;
  int64_t mSentTraffic = -1;
  int64_t mReceivedTraffic = -1;
  std::vector<SmallInt> mMinPings;
  std::vector<SmallInt> mMaxPings;
  std::vector<uint16_t> mInSpeed;
  std::vector<uint16_t> mOutSpeed;
};

}  // namespace Telemetry::Telemetries
