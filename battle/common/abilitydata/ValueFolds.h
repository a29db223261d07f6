#pragma once

// Folds of a list of values into one (the rune values combine the
// influences of several runes with them) and the comparison operation of
// the data (distance and variable predicates).
//
// The folds take spans; an absent array (a null pointer) raises
// Shared::ArgumentNullException naming "source". An empty array folds to the
// start value for Sum and Mult and to the extremum sentinel for Max and Min,
// which also logs an error.

#include <cstdint>
#include <span>
#include <vector>

#include "battle/common/geometry/Vector3.h"
#include "core/time/Time.h"

namespace Shared::Battle::Common {

class ArrayExtensions {
 public:
  // Wrapping 32-bit arithmetic.
  static int32_t Sum(std::span<const int32_t> source);
  static int32_t Mult(std::span<const int32_t> source);
  static int32_t Max(std::span<const int32_t> source);
  static int32_t Min(std::span<const int32_t> source);

  // Arithmetic modulo 256.
  static uint8_t Sum(std::span<const uint8_t> source);
  static uint8_t Mult(std::span<const uint8_t> source);
  static uint8_t Max(std::span<const uint8_t> source);
  static uint8_t Min(std::span<const uint8_t> source);

  static float Sum(std::span<const float> source);
  static float Mult(std::span<const float> source);
  static float Max(std::span<const float> source);
  static float Min(std::span<const float> source);

  // An infinite element makes Sum and Mult infinite at once; Mult multiplies
  // the elements in seconds (double precision) and turns the product back
  // into a duration, milliseconds rounded half to even.
  static DeltaTime Sum(std::span<const DeltaTime> source);
  static DeltaTime Mult(std::span<const DeltaTime> source);
  static DeltaTime Max(std::span<const DeltaTime> source);
  static DeltaTime Min(std::span<const DeltaTime> source);

  // Component-wise.
  static Geom3d::Vector3 Sum(std::span<const Geom3d::Vector3> source);
  static Geom3d::Vector3 Mult(std::span<const Geom3d::Vector3> source);
  static Geom3d::Vector3 Max(std::span<const Geom3d::Vector3> source);
  static Geom3d::Vector3 Min(std::span<const Geom3d::Vector3> source);

  // The same over an array that may be absent.
  template <class T>
  static T Sum(const std::vector<T>* source) {
    return Sum(std::span<const T>(NotNull(source)));
  }
  template <class T>
  static T Mult(const std::vector<T>* source) {
    return Mult(std::span<const T>(NotNull(source)));
  }
  template <class T>
  static T Max(const std::vector<T>* source) {
    return Max(std::span<const T>(NotNull(source)));
  }
  template <class T>
  static T Min(const std::vector<T>* source) {
    return Min(std::span<const T>(NotNull(source)));
  }

 private:
  template <class T>
  static const std::vector<T>& NotNull(const std::vector<T>* source) {
    if (source == nullptr) ThrowNullSource();
    return *source;
  }
  [[noreturn]] static void ThrowNullSource();
};

enum class CompareOperation : uint8_t {
  Equal = 0,
  NotEqual = 1,
  Less = 2,
  LessOrEqual = 3,
  Grater = 4,
  GraterOrEqual = 5,
};

class CompareValuesHelper {
 public:
  // val1 <operation> val2; an operation of no member is false.
  static bool CompareValues(CompareOperation operation, float val1, float val2);
};

}  // namespace Shared::Battle::Common
