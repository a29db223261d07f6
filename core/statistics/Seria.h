#pragma once

#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

namespace Shared::Statistics {

// A running series of samples: count, mean, population variance, extremes,
// and optionally the samples themselves for a histogram.
class Seria {
 public:
  struct HistogramElement {
    double From = 0;
    double Till = 0;
    int32_t Count = 0;
    bool operator==(const HistogramElement&) const = default;
  };

  // Produced step by step: nothing is computed before the first step, which
  // fails (InvalidOperationException) when the series does not collect. The
  // series must outlive the sequence; samples added after the first step are
  // not seen by that pass.
  class HistogramSequence {
   public:
    HistogramSequence(const Seria& seria, int32_t elementNumber) : mSeria(&seria), mElements(elementNumber) {}

    // Advances to the next bucket; false after the last one.
    bool MoveNext();
    const HistogramElement& Current() const { return mCurrent; }

    class Iterator {
     public:
      using iterator_category = std::input_iterator_tag;
      using value_type = HistogramElement;
      using difference_type = std::ptrdiff_t;
      using pointer = const HistogramElement*;
      using reference = const HistogramElement&;

      Iterator() = default;
      explicit Iterator(HistogramSequence* sequence) : mSequence(sequence) {}
      reference operator*() const { return mSequence->Current(); }
      pointer operator->() const { return &mSequence->Current(); }
      Iterator& operator++() {
        if (!mSequence->MoveNext()) mSequence = nullptr;
        return *this;
      }
      void operator++(int) { ++*this; }
      bool operator==(const Iterator& o) const { return mSequence == o.mSequence; }

     private:
      HistogramSequence* mSequence = nullptr;
    };

    // Starts a pass (the first step runs here).
    Iterator begin();
    Iterator end() { return Iterator(); }

   private:
    const Seria* mSeria;
    int32_t mElements;
    bool mStarted = false;
    std::vector<double> mSorted;
    size_t mPosition = 0;
    int32_t mIndex = 0;
    HistogramElement mCurrent;
  };

  explicit Seria(bool collectValues = false);

  void Add(double value);

  int32_t Count() const { return mCount; }
  double Expectation() const;
  double Variance() const;
  double Deviation() const;
  double Min() const { return mMin; }
  double Max() const { return mMax; }
  // The samples in the order added; InvalidOperationException when the series
  // was made without collecting them.
  const std::vector<double>& Values() const;
  HistogramSequence Histogram(int32_t elementNumber) const { return HistogramSequence(*this, elementNumber); }

 private:
  int32_t mCount = 0;
  double mSum = 0;
  double mSumOfSquares = 0;
  double mMin = std::numeric_limits<double>::max();
  double mMax = -std::numeric_limits<double>::max();
  std::optional<std::vector<double>> mValues;
};

// The normal density with the given expectation and variance.
class NormalDistribution {
 public:
  NormalDistribution(double expectation, double variance);
  double F(double x) const;

 private:
  double mExpectation;
  double mA;
  double mB;
};

}  // namespace Shared::Statistics
