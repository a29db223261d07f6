#pragma once

// The text of an aggregator mission's quest: which hero, grade, rarity or
// weapon the win must be with, or one of the mission's own objectives.

#include "client/app/text/StringBuilder.h"
#include "battle/common/descriptions/MissionsData.h"
#include "meta/events/QuestDescriptions.h"

namespace ArvMeta {

class AggregatorMissionQuestExtensions {
 public:
  using MissionQuest = Shared::CommonData::Yal::MissionQuest;
  using MissionInfo = Shared::Battle::Common::MissionInfo;

  // Appends the quest's text; an unknown kind appends nothing and logs.
  static void GetTextForMissionQuest(const MissionQuest& quest, Arv::StringBuilder& resultStringBuilder,
                                     const MissionInfo* missionInfo);
  static void GetTextForCompleteByHeroMissionQuest(const Shared::CommonData::Yal::CompleteByHeroMissionQuest& quest,
                                                   Arv::StringBuilder& resultStringBuilder);
  static void GetTextForCompleteByHeroWithGradeMissionQuest(
      const Shared::CommonData::Yal::CompleteByHeroWithGradeMissionQuest& quest, Arv::StringBuilder& resultStringBuilder);
  static void GetTextForCompleteByHeroWithRarityMissionQuestMissionQuest(
      const Shared::CommonData::Yal::CompleteByHeroWithRarityMissionQuest& quest, Arv::StringBuilder& resultStringBuilder);
  static void GetTextForCompleteByWeaponMissionQuest(const Shared::CommonData::Yal::CompleteByWeaponMissionQuest& quest,
                                                     Arv::StringBuilder& resultStringBuilder);
  static void GetTextForCoreMissionQuest(const Shared::CommonData::Yal::CoreMissionQuest& quest,
                                         Arv::StringBuilder& resultStringBuilder, const MissionInfo* missionInfo);
};

}  // namespace ArvMeta
