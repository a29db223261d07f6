/*
 * Passes battle start and kills on to the two statistics sinks the world offers, then turns a
 * hero's death into a client message. Either sink may be null and is asked for anew on each call,
 * so nothing but the world reference is held here.
 */
#include "battle/trusted/world/BattleEventList.h"

#include "battle/common/messages/BattleMessages.h"
#include "battle/common/statistics/StatisticsSummary.h"
#include "battle/trusted/world/WorldContracts.h"

namespace Shared::Battle::Trusted::Statistics {

void BattleEventList::StartBattle() {
  if (IBattleStatisticsTracker* tracker = mWorld.StatisticsTracker()) tracker->StartBattle();
  if (Common::IStatisticsSummary* summary = mWorld.StatSummary()) summary->StartBattle();
}

void BattleEventList::AddKillEvent(IUnitImpl* killer, IUnitImpl* target) {
  // A kill with either side null is dropped whole, neither counted nor announced.
  if (killer == nullptr || target == nullptr) return;
  if (IBattleStatisticsTracker* tracker = mWorld.StatisticsTracker()) tracker->AddKillEvent(killer, target);
  if (Common::IStatisticsSummary* summary = mWorld.StatSummary()) summary->AddKillEvent(killer, target);
  // Both sinks have counted the kill by now; from here on only heroes matter, so another unit's
  // death is counted without a message.
  if (!target->ClassType().Matches(Common::UnitClassType::Hero, false)) return;
  auto* message = Common::KillUnit::Construct(target->Id(), killer->Id(), killer->Role(), target->Role(),
                                              killer->DescriptionId(), killer->SkinId(), target->DescriptionId(),
                                              target->SkinId(), target->Tag(), mWorld.TickStart());
  mWorld.SendMessage(PlayerRole::InvalidRole, message);
}

std::unique_ptr<IBattleEventList> ConstructBattleEventList(IServerWorld& world) {
  return std::make_unique<BattleEventList>(world);
}

}  // namespace Shared::Battle::Trusted::Statistics
