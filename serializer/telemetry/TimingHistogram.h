#pragma once

// Frame times in eleven buckets: the total seconds and the number of samples
// of each, and of all.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace Telemetry {

struct TimingHistogram {
  float Below_12 = 0;
  float Interval_12_15 = 0;
  float Interval_15_17 = 0;
  float Interval_17_20 = 0;
  float Interval_20_25 = 0;
  float Interval_25_30 = 0;
  float Interval_30_34 = 0;
  float Interval_34_36 = 0;
  float Interval_36_40 = 0;
  float Interval_40_50 = 0;
  float Over_50 = 0;
  int32_t Below_12_Count = 0;
  int32_t Interval_12_15_Count = 0;
  int32_t Interval_15_17_Count = 0;
  int32_t Interval_17_20_Count = 0;
  int32_t Interval_20_25_Count = 0;
  int32_t Interval_25_30_Count = 0;
  int32_t Interval_30_34_Count = 0;
  int32_t Interval_34_36_Count = 0;
  int32_t Interval_36_40_Count = 0;
  int32_t Interval_40_50_Count = 0;
  int32_t Over_50_Count = 0;
  float Total = 0;
  int32_t Total_Count = 0;

  static constexpr int32_t Buckets = 11;
  // A bucket's label ("0-12 ms" ... "50-inf ms") and the names of its
  // fields, in bucket order.
  static std::string_view Label(int32_t bucket);
  static std::string_view CountName(int32_t bucket);

  float BucketTime(int32_t bucket) const { return *Fields(*this).times[bucket]; }
  int32_t BucketCount(int32_t bucket) const { return *Fields(*this).counts[bucket]; }

  // Into the first bucket whose bound the sample is below; not a number goes
  // to Over_50.
  void AddSample(float seconds);
  void Clear() { *this = TimingHistogram(); }

  // "No stats" below 0.1 seconds in all, else one line per bucket with time.
  void FillStringBuilder(std::string& text, bool markdown) const;
  static void FillFormattedLine(std::string& text, std::string_view field, float absolute, float relative,
                                int32_t count, bool markdown);

 private:
  // The bucket fields in bucket order, of a histogram const or not.
  template <class H>
  struct FieldTable {
    decltype(&std::declval<H&>().Below_12) times[Buckets];
    decltype(&std::declval<H&>().Below_12_Count) counts[Buckets];
  };
  template <class H>
  static FieldTable<H> Fields(H& h) {
    return {{&h.Below_12, &h.Interval_12_15, &h.Interval_15_17, &h.Interval_17_20, &h.Interval_20_25,
             &h.Interval_25_30, &h.Interval_30_34, &h.Interval_34_36, &h.Interval_36_40, &h.Interval_40_50,
             &h.Over_50},
            {&h.Below_12_Count, &h.Interval_12_15_Count, &h.Interval_15_17_Count, &h.Interval_17_20_Count,
             &h.Interval_20_25_Count, &h.Interval_25_30_Count, &h.Interval_30_34_Count, &h.Interval_34_36_Count,
             &h.Interval_36_40_Count, &h.Interval_40_50_Count, &h.Over_50_Count}};
  }
};

}  // namespace Telemetry
