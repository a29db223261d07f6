/*
 * Keeps named statistics in one dictionary per kind, so the same name can live in several kinds
 * without clashing. The writing methods look up the entry and change it in place, or create it
 * from the first sample; the readers and CollectTextData derive averages and text from what is
 * stored. DashboardWithTelemetry sits in front of another dashboard, passes calls on and also
 * feeds SetMaxParam changes of certain names into the telemetry record.
 */
#include "client/battle/world/Dashboard.h"

#include <algorithm>
#include <cmath>

#include "core/NumberText.h"
#include "core/Numeric.h"

namespace Client::Battle {

namespace {

// Gives a pointer to the stored value, or null when the name is absent, which lets callers update
// without a second lookup. The key is copied into a string for each call.
template <class TValue>
TValue* Find(Shared::HashDictionary<std::string, TValue>& map, std::string_view name) {
  return map.TryGet(std::string(name));
}

template <class TValue>
const TValue* Find(const Shared::HashDictionary<std::string, TValue>& map, std::string_view name) {
  return map.TryGet(std::string(name));
}

// The bounds are taken by value, so decltype yields plain double for floating ranges and the
// integer branch serves the rest. A range "x" of 3 and 7 prints as "x : [3; 7]".
void AppendRange(std::string& builder, const std::string& name, auto min, auto max) {
  builder += name;
  builder += " : [";
  if constexpr (std::is_same_v<decltype(min), double>) {
    Shared::Numeric::AppendGeneral(builder, min);
  } else {
    Shared::Numeric::AppendInteger(builder, int32_t(min));
  }
  builder += "; ";
  if constexpr (std::is_same_v<decltype(max), double>) {
    Shared::Numeric::AppendGeneral(builder, max);
  } else {
    Shared::Numeric::AppendInteger(builder, int32_t(max));
  }
  builder += "]\n";
}

}  // namespace

// The event collector provider is configuration and survives a clear.
void Dashboard::Clear() {
  mIntSetMaxValues.Clear();
  mIntMinMaxValues.Clear();
  mDoubleMinMaxValues.Clear();
  mIntValues.Clear();
  mFloatValues.Clear();
  mTrueAvgValues.Clear();
}

void Dashboard::SetParam(std::string_view name, int value) {
  if (name.empty()) return;
  mIntValues.Set(std::string(name), value);
}

void Dashboard::IncParam(std::string_view name, int delta) {
  if (name.empty()) return;
  // The first delta becomes the value, as if the counter had stood at zero. Later ones go through
  // WrapAdd, since plain signed overflow is undefined in C++.
  if (int32_t* value = Find(mIntValues, name)) {
    *value = Shared::Numeric::WrapAdd(*value, delta);
  } else {
    mIntValues.Set(std::string(name), delta);
  }
}

void Dashboard::AvgParam(std::string_view name, double value) {
  if (name.empty()) return;
  // The first sample seeds the average instead of climbing from zero: 10 followed by 20 gives 11.
  if (double* avg = Find(mFloatValues, name)) {
    *avg = value * 0.1 + *avg * 0.9;
  } else {
    mFloatValues.Set(std::string(name), value);
  }
}

// Stores the running sums of value times weight and of weight, and leaves the division to TrueAvg.
// Samples of 10 with weight 1 and 20 with weight 3 store 70 and 4, read back as 17.5.
void Dashboard::TrueAvgParam(std::string_view name, double value, double weight) {
  if (name.empty()) return;
  std::pair<double, double>* sum = Find(mTrueAvgValues, name);
  // A new name starts from two zeros and is looked up again, so the first sample takes the same
  // adding path as later ones.
  if (sum == nullptr) {
    mTrueAvgValues.Set(std::string(name), {0.0, 0.0});
    sum = Find(mTrueAvgValues, name);
  }
  sum->first += value * weight;
  sum->second += weight;
}

void Dashboard::MinMaxParam(std::string_view name, int value) {
  if (name.empty()) return;
  if (Pair<int32_t>* range = Find(mIntMinMaxValues, name)) {
    *range = Pair<int32_t>(std::min(range->a, value), std::max(range->b, value));
  } else {
    mIntMinMaxValues.Set(std::string(name), Pair<int32_t>(value, value));
  }
}

void Dashboard::MinMaxParam(std::string_view name, double value) {
  if (name.empty()) return;
  if (Pair<double>* range = Find(mDoubleMinMaxValues, name)) {
    // A NaN never widens a range.
    *range = Pair<double>(value < range->a ? value : range->a, value > range->b ? value : range->b);
  } else {
    mDoubleMinMaxValues.Set(std::string(name), Pair<double>(value, value));
  }
}

// Takes a change, not a level: a holds the running count and b its peak. Deltas of 3, 2 and -4
// leave a at 1 and b at 5.
void Dashboard::SetMaxParam(std::string_view name, int delta) {
  if (name.empty()) return;
  if (Pair<int32_t>* value = Find(mIntSetMaxValues, name)) {
    const int32_t current = Shared::Numeric::WrapAdd(value->a, delta);
    *value = Pair<int32_t>(current, std::max(value->b, current));
  } else {
    mIntSetMaxValues.Set(std::string(name), Pair<int32_t>(delta, delta));
  }
}

Common::EventHistoryCollector& Dashboard::Event(std::string_view name) {
  // The provider is tested before the call because an empty std::function throws when invoked. A
  // missing collector is replaced by the void one, so callers can use the reference without a
  // check.
  Common::EventHistoryCollector* collector =
      !name.empty() && mEventCollectorProvider ? mEventCollectorProvider(name) : nullptr;
  return collector != nullptr ? *collector : Common::VoidEventHistoryCollector::Instance();
}

// Reads integer ranges alone; floating ranges and the peaks of SetMaxParam are not found here. The
// outputs are zeroed first so that each failing path leaves them defined.
bool Dashboard::GetMinMaxParam(std::string_view name, int32_t& min, int32_t& max) const {
  min = 0;
  max = 0;
  if (name.empty()) return false;
  const Pair<int32_t>* range = Find(mIntMinMaxValues, name);
  if (range == nullptr) return false;
  min = range->a;
  max = range->b;
  return true;
}

// Sees what TrueAvgParam stored, not the exponential averages of AvgParam.
double Dashboard::GetDoubleParam(std::string_view name) const {
  if (name.empty()) return 0.0;
  const std::pair<double, double>* sum = Find(mTrueAvgValues, name);
  return sum != nullptr ? TrueAvg(*sum) : 0.0;
}

// Covers names written by SetParam or IncParam; a count kept by SetMaxParam reads as 0 here.
int32_t Dashboard::GetIntParam(std::string_view name) const {
  if (name.empty()) return 0;
  const int32_t* value = Find(mIntValues, name);
  return value != nullptr ? *value : 0;
}

double Dashboard::TrueAvg(const std::pair<double, double>& sumAndWeights) {
  return std::fabs(sumAndWeights.second) > 1e-5 ? sumAndWeights.first / sumAndWeights.second : 0.0;
}

// 3.149 becomes 314.9, then 314, then 3.14, and -3.149 becomes -3.14. The scaled value passes
// through int32, which spans magnitudes up to about 21.4 million before scaling.
double Dashboard::Truncate2(double value) { return double(Shared::Numeric::TruncToInt32(value * 100.0)) / 100.0; }

// Appends to the builder without clearing it. Exponential averages and floating ranges are cut to
// two decimals, while weighted averages are printed as they are.
void Dashboard::CollectTextData(std::string& builder) const {
  for (const auto& [name, value] : mIntValues) {
    builder += name;
    builder += ": ";
    Shared::Numeric::AppendInteger(builder, value);
    builder += '\n';
  }
  for (const auto& [name, value] : mFloatValues) {
    builder += name;
    builder += ": ";
    Shared::Numeric::AppendGeneral(builder, Truncate2(value));
    builder += '\n';
  }
  for (const auto& [name, sum] : mTrueAvgValues) {
    builder += name;
    builder += ": ";
    Shared::Numeric::AppendGeneral(builder, TrueAvg(sum));
    builder += '\n';
  }
  for (const auto& [name, range] : mIntMinMaxValues) AppendRange(builder, name, range.a, range.b);
  for (const auto& [name, range] : mDoubleMinMaxValues) {
    AppendRange(builder, name, Truncate2(range.a), Truncate2(range.b));
  }
  for (const auto& [name, value] : mIntSetMaxValues) AppendRange(builder, name, value.a, value.b);
}

// --- DashboardWithTelemetry ---------------------------------------------------------------

void DashboardWithTelemetry::Clear() {
  // The telemetry counters keep their values; just the wrapped dashboard is emptied.
  if (dashboard != nullptr) dashboard->Clear();
}
void DashboardWithTelemetry::SetParam(std::string_view name, int value) {
  if (dashboard != nullptr) dashboard->SetParam(name, value);
}
void DashboardWithTelemetry::IncParam(std::string_view name, int delta) {
  if (dashboard != nullptr) dashboard->IncParam(name, delta);
}
void DashboardWithTelemetry::AvgParam(std::string_view name, double value) {
  if (dashboard != nullptr) dashboard->AvgParam(name, value);
}
void DashboardWithTelemetry::TrueAvgParam(std::string_view name, double value, double weight) {
  if (dashboard != nullptr) dashboard->TrueAvgParam(name, value, weight);
}
void DashboardWithTelemetry::MinMaxParam(std::string_view name, int value) {
  if (dashboard != nullptr) dashboard->MinMaxParam(name, value);
}
void DashboardWithTelemetry::MinMaxParam(std::string_view name, double value) {
  if (dashboard != nullptr) dashboard->MinMaxParam(name, value);
}

// The two targets are independent: the dashboard receives any name, the telemetry just those
// CounterFor knows, and either may be null.
void DashboardWithTelemetry::SetMaxParam(std::string_view name, int delta) {
  if (dashboard != nullptr) dashboard->SetMaxParam(name, delta);
  if (telemetry == nullptr) return;
  if (auto* counter = CounterFor(*telemetry, name)) {
    // The counter takes a new level rather than a change, so the delta is first added to its
    // present value.
    counter->SetCurrentValue(Shared::Numeric::WrapAdd(counter->currentValue(), delta));
  }
}

Common::EventHistoryCollector& DashboardWithTelemetry::Event(std::string_view name) {
  return dashboard != nullptr ? dashboard->Event(name) : Common::VoidEventHistoryCollector::Instance();
}

// Names must match exactly, case included. The result points into the record and is valid as long
// as the record is.
Telemetry::Telemetries::TelemetryBattle::CurrentMaxValue* DashboardWithTelemetry::CounterFor(
    Telemetry::Telemetries::TelemetryBattle& telemetry, std::string_view name) {
  if (name == "Unit") return &telemetry.unitsCount;
  if (name == "VDispatch") return &telemetry.vDispatchesCount;
  if (name == "TDispatch") return &telemetry.tDispatchesCount;
  if (name == "FDispatch") return &telemetry.fDispatchesCount;
  if (name == "Trigger") return &telemetry.triggersCount;
  if (name == "Status") return &telemetry.statusesCount;
  if (name == "Passive") return &telemetry.passiveAbilitiesCount;
  if (name == "Ability") return &telemetry.abilitiesCount;
  return nullptr;
}

}  // namespace Client::Battle
