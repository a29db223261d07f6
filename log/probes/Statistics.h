#pragma once

// Named counters in three tables, one per clearing policy. Nothing clears a
// table by itself: the policy says when its caller does (never, every frame,
// every second). Every operation holds one lock; any thread may use them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/collections/HashDictionary.h"

namespace DBG {

class Statistics {
 public:
  enum class ClearFlag : int32_t {
    NEVER = 0,
    PER_FRAME = 1,
    PER_SECOND = 2,
    COUNT = 3,
  };

  static void Inc(std::string_view sValueName, ClearFlag cFlag);
  static void Dec(std::string_view sValueName, ClearFlag cFlag);
  static void Change(std::string_view sValueName, int32_t nChange, ClearFlag cFlag);
  static void Set(std::string_view sValueName, int32_t nValue, ClearFlag cFlag);
  // Every counter of the table to 0; the names stay.
  static void Clear(ClearFlag cFlag);
  // The counter's value; none for a name never counted.
  static std::optional<int32_t> Value(std::string_view sValueName, ClearFlag cFlag);

  // The tables print nothing of their own.
  static std::string DumpStatistics(ClearFlag cFlag);
  static std::string DumpStatistics();

 private:
  using Table = Shared::HashDictionary<std::string, int32_t>;
  // The table of the flag; a flag outside the three tables raises
  // Shared::IndexOutOfRangeException.
  static Table& TableOf(ClearFlag cFlag);
  static std::string DumpLocked(ClearFlag cFlag);
  static std::array<Table, size_t(ClearFlag::COUNT)> vTable;
};

}  // namespace DBG
