#pragma once

// Values a source may hold by their kind but the battle cannot take: health
// of 0 or below or above what the replicated state holds, negative damage,
// armor of 100 or more, a negative cooldown, wave count or delay, a
// repeating impact without a period, a formula that divides by a constant
// zero or names a number no 32-bit float holds, a spawn point outside the
// map's colliders. Each is refused as "file:line: record: reason" before any
// record is written. Values that are legal but surely a slip (an action run
// 0 times, a group of 0 waves, a projectile of speed 0, a unit of speed 0 or
// less, a cooldown shorter than two ticks...) give a warning line of the
// same form ("warning: ..." in the reason) and the compile goes on.

#include <string>
#include <vector>

#include "tools/content/SourceTree.h"

namespace Tools::Content {

class SourceChecks {
 public:
  // The largest health the replicated state holds (16 bits).
  static constexpr int64_t MAX_HEALTH = 65535;
  // Armor and magic resistance are percentages below 100.
  static constexpr double MAX_ARMOR = 100.0;

  // Checks the tree of source `source` ("HeroDescriptions.xml",
  // "maps/MossbankFord.xml", ...) reported as `file`. Raises ContentError
  // at the first refusal; appends warnings.
  static void Check(const SourceNode& root, const std::string& source, const std::string& file,
                    std::vector<std::string>& warnings);
  // The reason a formula text is refused ("" when none): a division by a
  // constant zero, a number beyond a 32-bit float.
  static std::string FormulaFault(const std::string& text);
};

}  // namespace Tools::Content
