/*
 * Binds the event record classes to their numeric type ids and names in the registry passed in.
 * The calls are grouped by subject, so the ids don't ascend through the function. An event kind
 * needs both its item class and its rules class here, since the two are separate records joined by
 * DataId. One flag gathers the results for the caller.
 */
#include "meta/events/EventRecords.h"

#include "meta/events/BattlePassDescriptions.h"
#include "meta/events/CoopEventDescriptions.h"
#include "meta/events/GameEventDescriptions.h"
#include "meta/events/HalloweenEventDescriptions.h"
#include "meta/events/QuestDescriptions.h"

namespace Shared::CommonData::Yal {

bool RegisterEventRecords(Battle::Common::ResourceTypeRegistry& r) {
  using Coop = CoopGameEventDescription;
  using PassData = BattlePassGameEventDescriptionData;
  using Pass = BattlePassComponentDescription;
  using QuestData = QuestListItemDataDescription;
  // Combined with &=, which doesn't short-circuit: a refusal clears the flag but the later calls
  // still run. If 570 is refused, 572 and the rest are still offered to the registry, and the
  // result is false.
  bool ok = true;
  // The bases GameEventDescription and GameEventDescriptionData get no id: both have pure virtual
  // methods, so no object is of exactly that class. Their fields travel inside the derived
  // records.
  ok &= r.Register<QuestGameEventDescription>(553, "QuestGameEventDescription");
  ok &= r.Register<GameEventDescription::VisualDescription>(559, "GameEventDescription.VisualDescription");
  ok &= r.Register<StoreGameEventDescription>(570, "StoreGameEventDescription");
  ok &= r.Register<GameEventCompensationDescription>(572, "GameEventCompensationDescription");
  ok &= r.Register<StoreGameEventDescription::StoreGameEventElement>(583, "StoreGameEventDescription.StoreGameEventElement");
  ok &= r.Register<QuestGameEventDescriptionData>(609, "QuestGameEventDescriptionData");
  ok &= r.Register<StoreGameEventDescriptionData>(610, "StoreGameEventDescriptionData");

  // The event item is 573 and its rules 608; the records between are nested in the event class,
  // though the rules own the lists that hold them.
  ok &= r.Register<Coop>(573, "CoopGameEventDescription");
  ok &= r.Register<Coop::BucketDescription>(574, "CoopGameEventDescription.BucketDescription");
  ok &= r.Register<Coop::RewardDescription>(580, "CoopGameEventDescription.RewardDescription");
  ok &= r.Register<Coop::BuyCount>(582, "CoopGameEventDescription.BuyCount");
  ok &= r.Register<Coop::MapDescription>(585, "CoopGameEventDescription.MapDescription");
  ok &= r.Register<CoopGameEventDescriptionData>(608, "CoopGameEventDescriptionData");

  ok &= r.Register<HalloweenGameEventDescriptionData>(614, "HalloweenGameEventDescriptionData");
  ok &= r.Register<HalloweenGameEventDescription>(615, "HalloweenGameEventDescription");
  ok &= r.Register<HalloweenGameEventDayDescription>(616, "HalloweenGameEventDayDescription");
  ok &= r.Register<HalloweenGameEventMapDescription>(617, "HalloweenGameEventMapDescription");
  ok &= r.Register<HalloweenGameEventTicketsDescription>(618, "HalloweenGameEventTicketsDescription");
  ok &= r.Register<HalloweenGameEventRevivesDescription>(619, "HalloweenGameEventRevivesDescription");
  ok &= r.Register<HalloweenGameEventMissionsDescription>(620, "HalloweenGameEventMissionsDescription");

  ok &= r.Register<BattlePassGameEventDescription>(621, "BattlePassGameEventDescription");
  ok &= r.Register<PassData>(622, "BattlePassGameEventDescriptionData");
  // Milestones of the event and of the component have the same fields but are distinct classes, so
  // each has its own id: 623 here, 649 below.
  ok &= r.Register<PassData::MilestoneDescription>(623, "BattlePassGameEventDescriptionData.MilestoneDescription");
  ok &= r.Register<PassData::VisualDescription>(625, "BattlePassGameEventDescriptionData.VisualDescription");
  ok &= r.Register<PassData::PaidPassOption>(634, "BattlePassGameEventDescriptionData.PaidPassOption");
  // The component is not a game event: it holds its milestones directly and has no DataId to
  // resolve.
  ok &= r.Register<Pass>(648, "BattlePassComponentDescription");
  ok &= r.Register<Pass::MilestoneDescription>(649, "BattlePassComponentDescription.MilestoneDescription");
  ok &= r.Register<Pass::VisualDescription>(650, "BattlePassComponentDescription.VisualDescription");
  ok &= r.Register<Pass::PaidPassOption>(651, "BattlePassComponentDescription.PaidPassOption");

  ok &= r.Register<QuestListItemDescription>(560, "QuestListItemDescription");
  ok &= r.Register<QuestData::Quest>(561, "QuestListItemDataDescription.Quest");
  ok &= r.Register<QuestData>(568, "QuestListItemDataDescription");
  // The dotted name follows the nesting of the classes, here two levels deep.
  ok &= r.Register<QuestData::Quest::QuestVisualDescription>(569,
                                                             "QuestListItemDataDescription.Quest.QuestVisualDescription");
  ok &= r.Register<RewardBarComponentDescription>(646, "RewardBarComponentDescription");
  ok &= r.Register<RewardBarComponentPointDescription>(647, "RewardBarComponentPointDescription");
  ok &= r.Register<AggregatorMissionsQuestSlotDescription>(657, "AggregatorMissionsQuestSlotDescription");
  ok &= r.Register<CoreMissionQuest>(658, "CoreMissionQuest");
  ok &= r.Register<CompleteByHeroMissionQuest>(660, "CompleteByHeroMissionQuest");
  ok &= r.Register<CompleteByHeroWithGradeMissionQuest>(661, "CompleteByHeroWithGradeMissionQuest");
  ok &= r.Register<CompleteByHeroWithRarityMissionQuest>(662, "CompleteByHeroWithRarityMissionQuest");
  ok &= r.Register<CompleteByWeaponMissionQuest>(663, "CompleteByWeaponMissionQuest");
  return ok;
}

}  // namespace Shared::CommonData::Yal
