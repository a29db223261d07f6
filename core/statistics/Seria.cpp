/*
 * Keeps running sums, so mean and variance cost the same however many samples were added. Samples
 * are stored only on request, and the histogram needs them: its first step sorts a copy, then each
 * step moves one shared position forward through it.
 */
#include "core/statistics/Seria.h"

#include <algorithm>
#include <cmath>

#include "core/Exceptions.h"

namespace Shared::Statistics {

namespace {
[[noreturn]] void ThrowNotCollected() {
  throw InvalidOperationException("Values were not collected, use Seria(true) constructor");
}
}  // namespace

Seria::Seria(bool collectValues) {
  if (collectValues) mValues.emplace();
}

void Seria::Add(double value) {
  // The count is 32 bits and wraps past its maximum (unsigned arithmetic, no
  // overflow).
  mCount = static_cast<int32_t>(static_cast<uint32_t>(mCount) + 1u);
  mSum += value;
  mSumOfSquares += value * value;
  mMin = std::min(mMin, value);
  mMax = std::max(mMax, value);
  if (mValues) mValues->push_back(value);
}

double Seria::Expectation() const { return mCount < 1 ? 0.0 : mSum / mCount; }

double Seria::Variance() const {
  if (mCount < 1) return 0.0;
  const double n = mCount;
  const double mean = mSum / n;
  // Mean of squares minus squared mean: samples 2 and 4 give 20 / 2 - 3 * 3 = 1.
  return mSumOfSquares / n - mean * mean;
}

double Seria::Deviation() const { return std::sqrt(Variance()); }

const std::vector<double>& Seria::Values() const {
  if (!mValues) ThrowNotCollected();
  return *mValues;
}

bool Seria::HistogramSequence::MoveNext() {
  if (!mStarted) {
    mSorted = mSeria->Values();  // throws for a series that does not collect
    std::sort(mSorted.begin(), mSorted.end());
    mStarted = true;
    mPosition = 0;
    mIndex = 0;
  }
  if (mIndex >= mElements) return false;
  const double min = mSeria->mMin;
  const double range = mSeria->mMax - min;
  const double n = mElements;
  mCurrent.From = min + (range * mIndex) / n;
  mCurrent.Till = min + (range * (mIndex + 1)) / n;
  int32_t count = 0;
  // The upper bound is inclusive and the position carries over, so a sample on a border counts
  // once, in the lower bucket. Samples 1, 2, 3, 4 in three buckets give counts 2, 1, 1.
  while (mPosition < mSorted.size() && mSorted[mPosition] <= mCurrent.Till) {
    ++mPosition;
    ++count;
  }
  mCurrent.Count = count;
  ++mIndex;
  return true;
}

Seria::HistogramSequence::Iterator Seria::HistogramSequence::begin() {
  // Restarting makes each pass copy and sort the samples again.
  mStarted = false;
  return MoveNext() ? Iterator(this) : Iterator();
}

// Precomputes the factor and the exponent's scale for F; the variance must be above zero, since
// both divide by it.
NormalDistribution::NormalDistribution(double expectation, double variance)
    : mExpectation(expectation),
      mA(1.0 / std::sqrt(6.283185307179586 * variance)),
      mB(-1.0 / (variance + variance)) {}

double NormalDistribution::F(double x) const {
  const double d = x - mExpectation;
  return mA * std::exp(d * (d * mB));
}

}  // namespace Shared::Statistics
