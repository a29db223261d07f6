#pragma once

// The developer dashboard of named battle statistics: per name the last
// integer, an exponential average, a weighted average, integer and floating
// ranges and a current value with its peak, printed as text lines; its read
// side for the battle's end statistics; and the form that also counts live
// entities into the battle telemetry record.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "battle/common/debug/IDashboard.h"
#include "core/collections/HashDictionary.h"
#include "serializer/telemetry/TelemetryBattle.h"

namespace Client::Battle {

namespace Common = Shared::Battle::Common;

class IDashboardForStatistics {
 public:
  virtual ~IDashboardForStatistics() = default;
  // False, with 0 and 0, for an empty or unknown name.
  virtual bool GetMinMaxParam(std::string_view name, int32_t& min, int32_t& max) const = 0;
  // The weighted average; 0 for an empty or unknown name.
  virtual double GetDoubleParam(std::string_view name) const = 0;
  virtual int32_t GetIntParam(std::string_view name) const = 0;
};

// Every operation ignores an empty name. Each group enumerates its names in
// the order they were first added since the last Clear.
class Dashboard final : public Common::IDashboard, public IDashboardForStatistics {
 public:
  template <class T>
  struct Pair {
    Pair() = default;
    Pair(T pa, T pb) : a(pa), b(pb) {}
    T a{};
    T b{};
  };
  // The event collector of a name, or none.
  using EventCollectorProvider = std::function<Common::EventHistoryCollector*(std::string_view name)>;

  explicit Dashboard(EventCollectorProvider eventCollectorProvider = {})
      : mEventCollectorProvider(std::move(eventCollectorProvider)) {}

  bool IsActive() const override { return true; }
  void Clear() override;
  void SetParam(std::string_view name, int value) override;
  void IncParam(std::string_view name, int delta) override;
  void AvgParam(std::string_view name, double value) override;
  void TrueAvgParam(std::string_view name, double value, double weight) override;
  void MinMaxParam(std::string_view name, int value) override;
  void MinMaxParam(std::string_view name, double value) override;
  void SetMaxParam(std::string_view name, int delta) override;
  Common::EventHistoryCollector& Event(std::string_view name) override;

  bool GetMinMaxParam(std::string_view name, int32_t& min, int32_t& max) const override;
  double GetDoubleParam(std::string_view name) const override;
  int32_t GetIntParam(std::string_view name) const override;

  // One line per value ("name: value", ranges "{0} : [{1}; {2}]"), groups
  // in a fixed order: integers, averages, weighted averages, integer
  // ranges, floating ranges, current values with their peaks.
  void CollectTextData(std::string& builder) const;

  // sum / weights, or 0 when the weights are within 1e-5 of zero.
  static double TrueAvg(const std::pair<double, double>& sumAndWeights);
  // Two decimals kept, truncated toward zero.
  static double Truncate2(double value);

 private:
  Shared::HashDictionary<std::string, int32_t> mIntValues;
  Shared::HashDictionary<std::string, double> mFloatValues;
  Shared::HashDictionary<std::string, std::pair<double, double>> mTrueAvgValues;
  Shared::HashDictionary<std::string, Pair<int32_t>> mIntMinMaxValues;
  Shared::HashDictionary<std::string, Pair<double>> mDoubleMinMaxValues;
  Shared::HashDictionary<std::string, Pair<int32_t>> mIntSetMaxValues;
  EventCollectorProvider mEventCollectorProvider;
};

// Forwards to a dashboard (none allowed) and counts the live entities of
// eight kinds into the battle's telemetry record (none allowed).
class DashboardWithTelemetry final : public Common::IDashboard {
 public:
  DashboardWithTelemetry(Common::IDashboard* wrapped, Telemetry::Telemetries::TelemetryBattle* record)
      : dashboard(wrapped), telemetry(record) {}

  bool IsActive() const override { return (dashboard != nullptr && dashboard->IsActive()) || telemetry != nullptr; }
  void Clear() override;
  void SetParam(std::string_view name, int value) override;
  void IncParam(std::string_view name, int delta) override;
  void AvgParam(std::string_view name, double value) override;
  void TrueAvgParam(std::string_view name, double value, double weight) override;
  void MinMaxParam(std::string_view name, int value) override;
  void MinMaxParam(std::string_view name, double value) override;
  void SetMaxParam(std::string_view name, int delta) override;
  Common::EventHistoryCollector& Event(std::string_view name) override;

  // The telemetry counter a SetMaxParam name feeds; none for other names.
  static Telemetry::Telemetries::TelemetryBattle::CurrentMaxValue* CounterFor(
      Telemetry::Telemetries::TelemetryBattle& telemetry, std::string_view name);

  Common::IDashboard* dashboard;
  Telemetry::Telemetries::TelemetryBattle* telemetry;
};

}  // namespace Client::Battle
