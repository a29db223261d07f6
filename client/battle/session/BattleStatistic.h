#pragma once

// What a battle reports to statistics: funnel events by name and the start
// of a battle; the statistics layer fills them.

#include <string>

#include "battle/common/entities/EntityTypes.h"

namespace Client::Battle {

class IFunnelStatistic {
 public:
  virtual ~IFunnelStatistic() = default;
  virtual void FireFunnelEvent(const std::string& funnelId) = 0;
};

class IBattleStatistic : public IFunnelStatistic {
 public:
  virtual void BeginBattle(Shared::Battle::Common::BattleMode mode) = 0;
};

}  // namespace Client::Battle
