#pragma once

// The Halloween event's day rules: how far a day lies after the last open
// one, when a closed day opens, the next mission of a day and what starting
// it costs.

#include <cstdint>
#include <optional>
#include <string>

#include "meta/database/Prices.h"
#include "meta/models/HalloweenModels.h"

namespace Shared::CommonData::Yal {
class HalloweenGameEventMapDescription;
}

namespace ArvMeta {

class HalloweenGameEventExtensions {
 public:
  using Item = Shared::Meta::Common::HalloweenGameEventClientItem;

  // The day's index minus the index of the last day with Available set
  // (-1 when none): 0 for the last open day, k for the k-th closed day after
  // it; 0 when the event has no days. The day is named by its index, so
  // that days with equal state each keep their own place.
  static int32_t GetAvailabilityIndex(const Item& gameEventItem, int32_t dayIndex);
  // When a closed day opens: NextMapAvailableTime for the first closed day
  // after the last open one, one day (86400 s) later for each further day;
  // none without NextMapAvailableTime.
  static std::optional<int64_t> GetNextTimeSeconds(const Item& gameEventItem, int32_t dayIndex);
  // The day's next map (at its CompletedCount); null for a finished day or
  // a day the data lacks.
  static const Shared::CommonData::Yal::HalloweenGameEventMapDescription* GetNextMap(const Item& gameEventItem,
                                                                                     int32_t dayIndex);
  // The next map's mission; empty for a finished day.
  static std::string GetMissionUidByDayIndex(const Item& gameEventItem, int32_t dayIndex);
  // One element: the ticket currency, 0 for a free map or with the pass.
  static Shared::CommonData::Yal::ValuePrice GetStartMissionPrice(const Item& gameEventItem, int32_t dayIndex);
  static bool HasBattlePass(const Item& gameEventItem);
};

}  // namespace ArvMeta
