#pragma once

// One battle on the client: per visual frame its length, frame rate and the
// time spent calculating it (one byte each), the memory peaks and
// collections, and the most units, dispatches, triggers, statuses and
// abilities alive at once.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/time/Time.h"
#include "serializer/telemetry/CompactNumbers.h"
#include "serializer/telemetry/GCCounter.h"
#include "serializer/telemetry/TelemetryData.h"
#include "serializer/telemetry/TelemetryInfo.h"
#include "serializer/telemetry/TimingHistogram.h"

namespace Telemetry::Telemetries {

class TelemetryBattle final : public TelemetryData {
 public:
  static constexpr std::string_view PERFORMANCE_MONITORING_TAG = "performance_monitoring";

  // A running count and the largest value it reached.
  struct CurrentMaxValue {
    int32_t maxValue = 0;
    int32_t _currentValue = 0;

    int32_t currentValue() const { return _currentValue; }
    void SetCurrentValue(int32_t value) {
      if (value == _currentValue) return;
      _currentValue = value;
      if (value > maxValue) maxValue = value;
    }
  };

  // Empty, for reading.
  TelemetryBattle() = default;
  // With collectMemoryStats the collection counter starts at once, over the
  // process's memory manager.
  TelemetryBattle(std::unique_ptr<::Telemetry::BattleInfo> battleInfo, std::unique_ptr<::Telemetry::ClientInfo> clientInfo,
                  bool collectVisualTickInfo, bool collectTimeScaleInfo, bool collectMemoryStats);

  std::string GroupName() const override { return "battle"; }

  // One visual frame; nothing unless per-frame lists are collected. The
  // rounding error of a frame's length is taken off the next one, so the
  // stored lengths sum to within one step of the true sum.
  void AppendVisualTick(Shared::DeltaTime tickLength, float fps, float timeToCalculateFrame);
  // Raises the peaks, then ticks the collection counter.
  void AppendMemoryStats(int64_t used, int64_t reserved);
  // Ends the collection counter and stores its figures of generation 1.
  void PrepareData();
  // A change of the battle dashboard's counters by parameter name ("Unit",
  // "VDispatch", "TDispatch", "FDispatch", "Trigger", "Status", "Passive",
  // "Ability"); other names are ignored.
  void OnCounterChanged(std::string_view parameterName, int32_t delta);

  int32_t FPSCount() const { return int32_t(mFPS.size()); }
  // The sum of 1 / rate over the frame-rate samples.
  float TotalFPSSeconds() const;
  float AverageFPS() const;
  int32_t VisualTickInfoCount() const { return int32_t(mVisualTickDTimes.size()); }
  // False for an index outside the list.
  bool GetVisualTickInfoAt(int32_t id, int32_t& length) const;
  bool GetFPSAt(int32_t id, float& fps) const;
  // All 0 without samples; else the smallest, the mean and the population
  // standard deviation.
  void GetFPSStats(float& minimumFPS, float& meanFPS, float& standardDeviationFPS) const;
  // The histogram of the times to calculate a frame, one per frame-rate
  // sample (as far as both lists go).
  TimingHistogram BuildTimingHistogram() const;
  std::string GetTimingHistogram(bool markdown) const;
  // The bucket counts under "Below_12_Count" ... "Over_50_Count", in order.
  template <class Dictionary>
  void AddTimingHistogram(Dictionary& dictionary) const {
    const TimingHistogram histogram = BuildTimingHistogram();
    for (int32_t b = 0; b < TimingHistogram::Buckets; ++b)
      dictionary.Add(std::string(TimingHistogram::CountName(b)), histogram.BucketCount(b));
  }
  // Seconds.
  float AverageGCInterval() const { return mGCAverageInterval / 1000.0f; }

  static void GetOverallStats(const std::vector<const TelemetryBattle*>& battles, float& meanFPS, float& minFPS,
                              float& dispersionFPS, float& duration, float& peakUsedMemory,
                              float& peakReservedMemory, float& minAverageGCInterval);

  bool CollectVisualTickInfo() const { return mCollectVisualTickInfo; }
  bool CollectTimeScaleInfo() const { return mCollectTimeScaleInfo; }
  const std::vector<SmallInt>& VisualTickDTimes() const { return mVisualTickDTimes; }
  const std::vector<SmallDecimal>& FPS() const { return mFPS; }
  const std::vector<SmallInt>& TimesToCalculateFrame() const { return mTimesToCalculateFrame; }
  const std::vector<SmallInt>& Timescales() const { return mTimescales; }
  int32_t VisualDTimeError() const { return mVisualDTimeError; }
  const GCCounter* Counter() const { return mGCCounter.get(); }
  float GCAverageInterval() const { return mGCAverageInterval; }

  std::unique_ptr<::Telemetry::BattleInfo> BattleInfo;
  std::unique_ptr<::Telemetry::ClientInfo> ClientInfo;
  bool ShouldCollectMemoryStats = false;
  int64_t PeakUsedMemory = 0;
  int64_t PeakReservedMemory = 0;
  int32_t GCCount = 0;
  CurrentMaxValue unitsCount;
  CurrentMaxValue vDispatchesCount;
  CurrentMaxValue tDispatchesCount;
  CurrentMaxValue fDispatchesCount;
  CurrentMaxValue triggersCount;
  CurrentMaxValue statusesCount;
  CurrentMaxValue passiveAbilitiesCount;
  CurrentMaxValue abilitiesCount;

 protected:
  bool DoSerialize(Serializer::IBinarySerializer& dst) override;
  std::optional<std::string> InternalDataToString() const override;

 private:
  bool mCollectVisualTickInfo = false;
  std::vector<SmallInt> mVisualTickDTimes;
  std::vector<SmallDecimal> mFPS;
  std::vector<SmallInt> mTimesToCalculateFrame;
  int32_t mVisualDTimeError = 0;
  bool mCollectTimeScaleInfo = false;
  std::vector<SmallInt> mTimescales;
  std::unique_ptr<GCCounter> mGCCounter;
  float mGCAverageInterval = 0;
};

}  // namespace Telemetry::Telemetries
