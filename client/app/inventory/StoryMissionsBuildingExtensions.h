#pragma once

// Rules over the player's story campaign record and the mission map: the
// current act of a difficulty, the next mission, whether a mission is open
// and whether the three strongest heroes are strong enough for it, and the
// start of a story battle. Merge folds the previous record into a new one
// that the server sends: acts and missions the new record does not carry
// stay, in their old order, those it carries replace theirs in place or are
// appended in its order.

#include <cstdint>
#include <string>
#include <vector>

#include "battle/common/descriptions/MissionsData.h"
#include "client/app/inventory/InventoryTypes.h"

namespace Shared::CommonData::Yal {
class StoryAct;
class StoryActReward;
class StoryMission;
class StoryMissionsBuildingItemDescription;
}  // namespace Shared::CommonData::Yal

namespace ArvMeta {

class StoryMissionsBuildingExtensions {
 public:
  using Design = Shared::CommonData::Yal::StoryMissionsBuildingItemDescription;
  using Building = Inventory::StoryMissionsBuildingItem;
  using ChapterInfo = Shared::Battle::Common::ChapterInfo;
  using MissionInfo = Shared::Battle::Common::MissionInfo;
  using DifficultyLevel = Shared::Battle::Common::DifficultyLevel;

  // Acts matched by ActUid, missions by MissionUid (ordinal); the previous
  // record is copied from, never changed.
  static void Merge(Building& newItem, const Building& oldItem);
  // The player's record of the mission, or null.
  static const Shared::ArvMeta::StoryMissions::StoryMission* GetStoryMissionData(const Building& building,
                                                                                const std::string& missionUid);
  // The stars earned on the mission; 0 without a record.
  static uint8_t GetStarsForMission(const Building& building, const std::string& missionUid);
  static const Shared::ArvMeta::StoryMissions::StoryAct* TryGetStoryAct(const Building& building,
                                                                       const std::string& actUid);
  // The act or mission of that uid in the design data, or null.
  static const Shared::CommonData::Yal::StoryAct* GetStoryActDescription(const Design& design,
                                                                         const std::string& actUid);
  static const Shared::CommonData::Yal::StoryMission* GetStoryMissionDescription(const Design& design,
                                                                                 const std::string& missionUid);
  // The act of the chapter that holds the mission, in the design of the
  // player's campaign record; null when any link is missing.
  static const Shared::CommonData::Yal::StoryAct* GetActDescription(const Shared::CommonData::Yal::StoryMission& mission);

  // The first difficulty (in the mission map's order) holding the chapter.
  static DifficultyLevel GetDifficultyLevelByAct(const std::string& actUid);
  static const ChapterInfo* SearchChapterInfo(const std::string& chapterUid);
  // The chapter at the same place in the other one of the easy and hard
  // lists, or null.
  static const ChapterInfo* SearchOppositeDifficultyChapter(const std::string& chapterUid);
  // The first act of the difficulty not completed, when it and its first
  // mission are open; null otherwise.
  static const ChapterInfo* GetCurrentChapterInfo(const Building& building, DifficultyLevel difficulty);
  static const MissionInfo* GetNewMissionInfo(const Building& building, const ChapterInfo& chapter);
  static int32_t GetCompletedMissions(const Building& building, const ChapterInfo& chapter);
  static bool IsMissionCompleted(const Building& building, const std::string& missionUid);
  static bool IsChapterCompleted(const Building& building, const ChapterInfo& chapter);
  static bool IsMissionEnabled(const Building& building, const std::string& missionUid);
  static bool IsMissionEnabled(const Building& building, const MissionInfo& mission);
  // The mission's requirements pass and the three strongest heroes (cached
  // power) reach its required power together.
  static bool IsReadyForMission(const Design& design, const MissionInfo& mission);
  static bool IsNewMissionReady(const Building& building, DifficultyLevel difficulty);
  // False while the tutorial runs; else any difficulty.
  static bool IsNewMissionReady(const Building& building);
  static bool IsCollected(const Shared::ArvMeta::StoryMissions::StoryAct* act,
                          const Shared::CommonData::Yal::StoryActReward& reward);
  // The sum of the three highest powers as the rule adds them.
  static float TopThreePower(const std::vector<float>& powers);

  // Sends the start request with the present heroes' ids and on success
  // starts the battle and queues the return to the map (and the campaign
  // window unless the act is then finished). False when nothing was sent:
  // an unknown mission, no campaign record, or no connection without the
  // offline switch (the spinner closes and the connection alert shows).
  static bool TryStart(const Building& building, const std::string& missionUid,
                       const std::vector<const Inventory::HeroItem*>& heroes);
  // The return action of a story battle, run when the lobby is entered.
  static void OnLobbyReturn(const std::string& actUid);
};

}  // namespace ArvMeta
