/*
 * Sorts timings into buckets by length and prints the buckets' shares. AddSample updates the
 * overall totals and one bucket; FillStringBuilder turns the buckets into lines through
 * FillFormattedLine. BOUNDS, LABELS and COUNT_NAMES are matched by index, so a change to one needs
 * the others.
 */
#include "serializer/telemetry/TimingHistogram.h"

#include <array>

#include "core/NumberText.h"

namespace Telemetry {

namespace {

// Upper bounds in seconds (exclusive); the last bucket takes the rest.
constexpr std::array<float, TimingHistogram::Buckets - 1> BOUNDS = {
    0.012f, 0.015f, 0.017f, 0.020f, 0.025f, 0.030f, 0.034f, 0.036f, 0.040f, 0.050f};

constexpr std::array<std::string_view, TimingHistogram::Buckets> LABELS = {
    "0-12 ms",  "12-15 ms", "15-17 ms", "17-20 ms", "20-25 ms", "25-30 ms",
    "30-34 ms", "34-36 ms", "36-40 ms", "40-50 ms", "50-inf ms"};

constexpr std::array<std::string_view, TimingHistogram::Buckets> COUNT_NAMES = {
    "Below_12_Count",       "Interval_12_15_Count", "Interval_15_17_Count", "Interval_17_20_Count",
    "Interval_20_25_Count", "Interval_25_30_Count", "Interval_30_34_Count", "Interval_34_36_Count",
    "Interval_36_40_Count", "Interval_40_50_Count", "Over_50_Count"};

}  // namespace

// A negative bucket becomes a huge size_t, so at() raises std::out_of_range for it as for one past
// the end.
std::string_view TimingHistogram::Label(int32_t bucket) { return LABELS.at(size_t(bucket)); }

std::string_view TimingHistogram::CountName(int32_t bucket) { return COUNT_NAMES.at(size_t(bucket)); }

void TimingHistogram::AddSample(float seconds) {
  Total += seconds;
  ++Total_Count;
  // 0.018 passes 0.012, 0.015 and 0.017 and stops at bucket 3, "17-20 ms"; exactly 0.012 goes to
  // bucket 1. NaN compares false throughout and ends in the last bucket.
  int32_t bucket = 0;
  while (bucket < Buckets - 1 && !(seconds < BOUNDS[size_t(bucket)])) ++bucket;
  FieldTable<TimingHistogram> fields = Fields(*this);
  *fields.times[bucket] += seconds;
  ++*fields.counts[bucket];
}

void TimingHistogram::FillStringBuilder(std::string& text, bool markdown) const {
  if (Total < 0.1f) {
    text += "No stats";
    return;
  }
  for (int32_t bucket = 0; bucket < Buckets; ++bucket) {
    const float time = BucketTime(bucket);
    if (!(time > 0.0001f)) continue;
    const int32_t count = BucketCount(bucket);
    // The share is of samples, not of time: 25 of 200 gives 12.5 percent. Casting first avoids an
    // integer division.
    const float relative = float(count) / float(Total_Count) * 100.0f;
    FillFormattedLine(text, Label(bucket), time, relative, count, markdown);
  }
}

// 25 samples with a share of 12.5 and 0.7 seconds give "25-30 ms: (12.50%) 25 (0.70 sec)";
// markdown adds a list dash and a bold label.
void TimingHistogram::FillFormattedLine(std::string& text, std::string_view field, float absolute, float relative,
                                        int32_t count, bool markdown) {
  text += markdown ? "- **" : "";
  text += field;
  text += markdown ? ":** (" : ": (";
  Shared::Numeric::AppendFormatted(text, relative, "0.00");
  text += "%) ";
  Shared::Numeric::AppendInteger(text, count);
  text += " (";
  Shared::Numeric::AppendFormatted(text, absolute, "0.00");
  text += " sec)\n";
}

}  // namespace Telemetry
