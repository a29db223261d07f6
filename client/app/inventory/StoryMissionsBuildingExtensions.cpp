/*
 * Answers questions about story progress by joining three sources: the player's building item with
 * stars and collected rewards, the design with requirements and powers, and the mission map with
 * the order of chapters and missions. They are tied together by uid, and a chapter shares its uid
 * with an act. Stars decide completion, and from that follow the current chapter, the next mission
 * and whether it is ready. Merge folds an update into the earlier progress, while TryStart sends
 * the heroes into a mission and queues the windows shown on return to the lobby.
 */
#include "client/app/inventory/StoryMissionsBuildingExtensions.h"

#include <memory>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/app/network/MetaProtocol.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/missions/StoryMissionDescriptions.h"

namespace ArvMeta {

namespace {

// The old list copied, each new entry replacing the one of its key or
// appended; the new list takes the result.
template <class T, class Key>
void MergeList(std::vector<std::unique_ptr<T>>& fresh, const std::vector<std::unique_ptr<T>>& old, Key key) {
  // Old [A, B] with fresh [B2, C] gives [A, B2, C]: the old order is kept and unknown keys go to
  // the end. Null entries are dropped from both lists, so the key function can dereference
  // whatever is held.
  std::vector<std::unique_ptr<T>> merged;
  merged.reserve(old.size() + fresh.size());
  for (const auto& entry : old) {
    if (entry) merged.push_back(std::make_unique<T>(*entry));
  }
  for (auto& entry : fresh) {
    if (!entry) continue;
    bool replaced = false;
    // The search also covers entries appended earlier in this loop, so if the fresh list repeats a
    // key, the later entry wins.
    for (auto& held : merged) {
      if (key(*held) == key(*entry)) {
        held = std::move(entry);
        replaced = true;
        break;
      }
    }
    if (!replaced) merged.push_back(std::move(entry));
  }
  fresh = std::move(merged);
}

}  // namespace

// After the call newItem holds the combined progress and oldItem is unchanged, its entries having
// been copied. An act or mission is replaced as a whole, not field by field.
void StoryMissionsBuildingExtensions::Merge(Inventory::StoryMissionsBuildingItem& newItem,
                                            const Inventory::StoryMissionsBuildingItem& oldItem) {
  if (&newItem == &oldItem) return;
  // The explicit reference return type keeps the key from being copied as a string at each
  // comparison.
  MergeList(newItem.Acts, oldItem.Acts,
            [](const Shared::ArvMeta::StoryMissions::StoryAct& act) -> const std::string& { return act.ActUid; });
  MergeList(newItem.Missions, oldItem.Missions,
            [](const Shared::ArvMeta::StoryMissions::StoryMission& m) -> const std::string& { return m.MissionUid; });
}

const Shared::CommonData::Yal::StoryAct* StoryMissionsBuildingExtensions::GetStoryActDescription(
    const Shared::CommonData::Yal::StoryMissionsBuildingItemDescription& design, const std::string& actUid) {
  for (const auto* act : design.Acts()) {
    if (act != nullptr && act->ActUid() == actUid) return act;
  }
  return nullptr;
}

// The result points into the building's own list and must not be used once that entry is gone.
const Shared::ArvMeta::StoryMissions::StoryMission* StoryMissionsBuildingExtensions::GetStoryMissionData(
    const Inventory::StoryMissionsBuildingItem& building, const std::string& missionUid) {
  for (const auto& mission : building.Missions) {
    if (mission && mission->MissionUid == missionUid) return mission.get();
  }
  return nullptr;
}

// A mission without a record counts as 0 stars, which IsMissionCompleted reads as not completed.
uint8_t StoryMissionsBuildingExtensions::GetStarsForMission(const Inventory::StoryMissionsBuildingItem& building,
                                                            const std::string& missionUid) {
  const Shared::ArvMeta::StoryMissions::StoryMission* mission = GetStoryMissionData(building, missionUid);
  return mission != nullptr ? mission->Stars : uint8_t(0);
}

namespace {

using StoryMapData = Shared::Battle::Common::MissionsData;
constexpr int32_t GlobalMapWindowId = 97;
constexpr int32_t CampaignMissionWindowId = 28;

// Null while there is no core loop data, so callers have to test the result before using the map.
const StoryMapData* StoryMap() {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->MissionsData() : nullptr;
}

PlayerInventory* StoryInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

bool StoryPasses(const Shared::CommonData::Yal::RecordList<Shared::CommonData::Yal::Requirement>& requirements) {
  return RequirementsExtensions::Check(&requirements, nullptr, false);
}

const Shared::Battle::Common::MissionsDifficultyInfo* StoryDifficulty(Shared::Battle::Common::DifficultyLevel level) {
  const StoryMapData* map = StoryMap();
  return map != nullptr ? map->GetDifficulty(level) : nullptr;
}

bool StoryConnected() { return Client::Network::MetaProtocol::IsConnected(); }

}  // namespace

const Shared::ArvMeta::StoryMissions::StoryAct* StoryMissionsBuildingExtensions::TryGetStoryAct(const Building& building,
                                                                                             const std::string& actUid) {
  for (const auto& act : building.Acts) {
    if (act && act->ActUid == actUid) return act.get();
  }
  return nullptr;
}

const Shared::CommonData::Yal::StoryMission* StoryMissionsBuildingExtensions::GetStoryMissionDescription(
    const Design& design, const std::string& missionUid) {
  for (const auto* mission : design.Missions()) {
    if (mission != nullptr && mission->MissionUid() == missionUid) return mission;
  }
  return nullptr;
}

// The mission description does not lead to its act directly: the map gives the chapter that holds
// the mission, and the chapter's uid then finds the act in the player's building design.
const Shared::CommonData::Yal::StoryAct* StoryMissionsBuildingExtensions::GetActDescription(
    const Shared::CommonData::Yal::StoryMission& mission) {
  const StoryMapData* map = StoryMap();
  PlayerInventory* inventory = StoryInventory();
  if (map == nullptr || inventory == nullptr || inventory->StoryMissions == nullptr ||
      inventory->StoryMissions->storyMissionsBuildingItemDescription == nullptr) {
    return nullptr;
  }
  const ChapterInfo* chapter = map->GetChapterByMission(mission.MissionUid());
  if (chapter == nullptr) return nullptr;
  return GetStoryActDescription(*inventory->StoryMissions->storyMissionsBuildingItemDescription, chapter->Uid);
}

// Undefined stands for both a missing map and an act that no difficulty lists.
StoryMissionsBuildingExtensions::DifficultyLevel StoryMissionsBuildingExtensions::GetDifficultyLevelByAct(
    const std::string& actUid) {
  const StoryMapData* map = StoryMap();
  if (map == nullptr) return DifficultyLevel::Undefined;
  for (DifficultyLevel level : map->DifficultyLevels()) {
    const auto* difficulty = map->GetDifficulty(level);
    if (difficulty == nullptr) continue;
    for (const auto& chapter : difficulty->ChaptersInfoList) {
      if (chapter && chapter->Uid == actUid) return level;
    }
  }
  return DifficultyLevel::Undefined;
}

const StoryMissionsBuildingExtensions::ChapterInfo* StoryMissionsBuildingExtensions::SearchChapterInfo(
    const std::string& chapterUid) {
  const StoryMapData* map = StoryMap();
  if (map == nullptr) return nullptr;
  for (DifficultyLevel level : map->DifficultyLevels()) {
    const auto* difficulty = map->GetDifficulty(level);
    if (difficulty == nullptr) continue;
    for (const auto& chapter : difficulty->ChaptersInfoList) {
      if (chapter && chapter->Uid == chapterUid) return chapter.get();
    }
  }
  return nullptr;
}

// Chapters of the two difficulties are paired by position: the easy chapter at index 2 and the
// hard one at index 2 are each other's opposite. Changing the order of either list changes the
// pairs.
const StoryMissionsBuildingExtensions::ChapterInfo* StoryMissionsBuildingExtensions::SearchOppositeDifficultyChapter(
    const std::string& chapterUid) {
  const auto* easy = StoryDifficulty(DifficultyLevel::Easy);
  const auto* hard = StoryDifficulty(DifficultyLevel::Hard);
  if (easy == nullptr) return nullptr;
  // Only the easy list's length is walked, so a hard chapter beyond it has no opposite and gives
  // null.
  for (size_t i = 0; i < easy->ChaptersInfoList.size(); ++i) {
    const ChapterInfo* e = easy->ChaptersInfoList[i].get();
    const ChapterInfo* partner =
        hard != nullptr && i < hard->ChaptersInfoList.size() ? hard->ChaptersInfoList[i].get() : nullptr;
    if (e != nullptr && e->Uid == chapterUid) {
      if (partner != nullptr) return partner;
    } else if (partner != nullptr && partner->Uid == chapterUid) {
      return e;
    }
  }
  return nullptr;
}

bool StoryMissionsBuildingExtensions::IsMissionCompleted(const Building& building, const std::string& missionUid) {
  return GetStarsForMission(building, missionUid) > 0;
}

// Only the last mission is tested: in a chapter of 10 that is index 9, and one star there is
// enough whatever the earlier missions hold. An empty chapter asks for index -1, which GetMission
// has to answer with null.
bool StoryMissionsBuildingExtensions::IsChapterCompleted(const Building& building, const ChapterInfo& chapter) {
  const MissionInfo* last = chapter.GetMission(chapter.MissionsInfoCount() - 1);
  return last != nullptr && IsMissionCompleted(building, last->Uid);
}

// Finds the first chapter in map order that is not completed, provided it is open. Null means that
// the way is blocked, data is missing or all chapters are done.
const StoryMissionsBuildingExtensions::ChapterInfo* StoryMissionsBuildingExtensions::GetCurrentChapterInfo(
    const Building& building, DifficultyLevel level) {
  const auto* difficulty = StoryDifficulty(level);
  const Design* design = building.storyMissionsBuildingItemDescription;
  if (difficulty == nullptr || design == nullptr) return nullptr;
  for (const auto& chapter : difficulty->ChaptersInfoList) {
    if (!chapter) continue;
    const auto* act = GetStoryActDescription(*design, chapter->Uid);
    // A closed act ends the search instead of being skipped. If chapter 3 is closed, chapter 4 is
    // not offered even when its own requirements pass.
    if (act == nullptr || !StoryPasses(act->Requirements())) return nullptr;
    if (IsChapterCompleted(building, *chapter)) continue;
    const MissionInfo* first = chapter->GetMission(0);
    const auto* firstDescription = first != nullptr ? GetStoryMissionDescription(*design, first->Uid) : nullptr;
    // The chapter counts as current only if its first mission's requirements pass too; later
    // chapters are not tried.
    return firstDescription != nullptr && StoryPasses(firstDescription->Requirements()) ? chapter.get() : nullptr;
  }
  return nullptr;
}

// Returns the earliest mission without stars: with missions 1 and 3 completed, that is mission 2.
// Null means none is left.
const StoryMissionsBuildingExtensions::MissionInfo* StoryMissionsBuildingExtensions::GetNewMissionInfo(
    const Building& building, const ChapterInfo& chapter) {
  for (const auto& mission : chapter.MissionsInfo) {
    if (mission && !IsMissionCompleted(building, mission->Uid)) return mission.get();
  }
  return nullptr;
}

// Counts each mission with stars, so the total can be below the chapter's size even when
// IsChapterCompleted is true.
int32_t StoryMissionsBuildingExtensions::GetCompletedMissions(const Building& building, const ChapterInfo& chapter) {
  int32_t count = 0;
  for (const auto& mission : chapter.MissionsInfo) {
    if (mission && IsMissionCompleted(building, mission->Uid)) ++count;
  }
  return count;
}

bool StoryMissionsBuildingExtensions::IsMissionEnabled(const Building& building, const std::string& missionUid) {
  const StoryMapData* map = StoryMap();
  const MissionInfo* mission = map != nullptr ? map->GetMission(missionUid) : nullptr;
  // A mission unknown to the map is refused here, before the offline rule in the other overload
  // can enable it.
  if (mission == nullptr) {
    Shared::Log::e("StoryMissionsBuildingExtensions: mission '{0}' is not in the mission map", missionUid);
    return false;
  }
  return IsMissionEnabled(building, *mission);
}

bool StoryMissionsBuildingExtensions::IsMissionEnabled(const Building& building, const MissionInfo& mission) {
  if (PlayerInventory::UseOfflineMode()) return true;
  // The first mission has index 0 and so asks for -1; the null expected back means nothing has to
  // be completed before it. A mission without a parent chapter is enabled in the same way.
  const MissionInfo* previous =
      mission.ParentChapter != nullptr ? mission.ParentChapter->GetMission(mission.IndexInChapter - 1) : nullptr;
  return previous == nullptr || IsMissionCompleted(building, previous->Uid);
}

// Sums the three highest values in one pass without sorting. For 5, 9, 7, 8 the kept values go (5,
// 0, 0), (9, 5, 0), (9, 7, 5), (9, 8, 7), giving 24. With fewer than three heroes the free places
// stay 0.
float StoryMissionsBuildingExtensions::TopThreePower(const std::vector<float>& powers) {
  float first = 0.0f;
  float second = 0.0f;
  float third = 0.0f;
  for (float power : powers) {
    if (power > first) {
      // The lower places must shift first; setting first before second would lose the old highest
      // value. An equal power fails this strict test and falls to the next place, so two heroes of
      // 9 both count.
      third = second;
      second = first;
      first = power;
    } else if (power > second) {
      third = second;
      second = power;
    } else if (power > third) {
      third = power;
    }
  }
  return third + (second + first);
}

// Needs both the mission's requirements and enough power from the three strongest heroes; a sum
// exactly equal to the required power passes. Without an inventory the sum is 0.
bool StoryMissionsBuildingExtensions::IsReadyForMission(const Design& design, const MissionInfo& mission) {
  const auto* description = GetStoryMissionDescription(design, mission.Uid);
  if (description == nullptr || !StoryPasses(description->Requirements())) return false;
  std::vector<float> powers;
  if (PlayerInventory* inventory = StoryInventory()) {
    for (const auto& entry : inventory->Heroes) {
      if (entry.second != nullptr) powers.push_back(HeroItemsExtensions::GetCachedPower(*entry.second));
    }
  }
  return TopThreePower(powers) >= static_cast<float>(description->RequiredPower());
}

bool StoryMissionsBuildingExtensions::IsNewMissionReady(const Building& building, DifficultyLevel difficulty) {
  const ChapterInfo* chapter = GetCurrentChapterInfo(building, difficulty);
  const Design* design = building.storyMissionsBuildingItemDescription;
  if (chapter == nullptr || design == nullptr) return false;
  if (const auto* act = GetStoryActDescription(*design, chapter->Uid)) {
    if (!StoryPasses(act->Requirements())) return false;
  }
  // This may be a later mission than the first one tested by GetCurrentChapterInfo, so its own
  // requirements and power still have to be checked.
  const MissionInfo* mission = GetNewMissionInfo(building, *chapter);
  return mission != nullptr && IsReadyForMission(*design, *mission);
}

bool StoryMissionsBuildingExtensions::IsNewMissionReady(const Building& building) {
  // No mission is reported as ready while a tutorial runs, whatever the progress.
  if (Client::Hooks::WindowStack().IsTutorialRunning()) return false;
  const StoryMapData* map = StoryMap();
  if (map == nullptr) return false;
  for (DifficultyLevel level : map->DifficultyLevels()) {
    if (IsNewMissionReady(building, level)) return true;
  }
  return false;
}

bool StoryMissionsBuildingExtensions::IsCollected(const Shared::ArvMeta::StoryMissions::StoryAct* act,
                                                  const Shared::CommonData::Yal::StoryActReward& reward) {
  // An act without a player record has no collected rewards yet.
  if (act == nullptr) return false;
  for (uint8_t id : act->CollectedRewardsIds) {
    if (id == reward.RewardId) return true;
  }
  return false;
}

// True means that the request was handed over or the offline start was run, not that a battle has
// begun. A refusal by the server comes later through the error callback.
bool StoryMissionsBuildingExtensions::TryStart(const Building& building, const std::string& missionUid,
                                               const std::vector<const Inventory::HeroItem*>& heroes) {
  const StoryMapData* map = StoryMap();
  const MissionInfo* mission = map != nullptr ? map->GetMission(missionUid) : nullptr;
  if (mission == nullptr || mission->ParentChapter == nullptr) {
    Shared::Log::e("StoryMissionsBuildingExtensions.TryStart: mission '{0}' is not in the mission map", missionUid);
    return false;
  }
  std::vector<ItemID> ids;
  ids.reserve(heroes.size());
  for (const Inventory::HeroItem* hero : heroes) {
    // Null heroes are left out, so the request can carry fewer ids than the list has places.
    if (hero != nullptr) ids.push_back(hero->ItemId);
  }
  const Design* design = building.storyMissionsBuildingItemDescription;
  const auto* description = design != nullptr ? GetStoryMissionDescription(*design, missionUid) : nullptr;
  // A missing description does not stop the start; the battle is then given a required power of 0.
  const int32_t power = description != nullptr ? description->RequiredPower() : 0;
  const std::string actUid = mission->ParentChapter->Uid;
  // The callback may run after this method has returned, so it captures only values and reads the
  // core loop data afresh. Capturing the building, the mission or the hero pointers would tie it
  // to objects that may be gone by then.
  auto onSuccess = [ids, missionUid, power, actUid] {
    Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
    if (data != nullptr && data->TryStartMissionPvE) {
      // The ids pointer refers to the callback's own copy, which lasts only as long as the
      // callback does.
      data->TryStartMissionPvE(&ids, nullptr, {}, std::string(), missionUid, power, nullptr);
      data->EnqueueLobbyStart([actUid] { OnLobbyReturn(actUid); });
    } else {
      Shared::Log::e("StoryMissionsBuildingExtensions.TryStart: no battle start for '{0}'", missionUid);
    }
    // Runs on both branches, because the request itself succeeded even when no battle start is
    // set.
    ItemsExtensions::OnSuccessResponse();
  };
  // Open from here on, so each exit below has to deal with the spinner, including those that send
  // nothing.
  Client::Hooks::MetaScreens().OpenSpinner();
  if (StoryConnected()) {
    PlayerInventory* inventory = StoryInventory();
    auto* missions = inventory != nullptr ? inventory->ItemsService().Missions() : nullptr;
    if (missions == nullptr) {
      Client::Hooks::MetaScreens().CloseSpinner();
      Shared::Log::e("StoryMissionsBuildingExtensions.TryStart: no missions service");
      return false;
    }
    // Moving the callback is fine because this branch returns; the offline branch below still
    // finds it intact.
    missions->StartStoryMission(actUid, missionUid, ids, building.ItemId, std::move(onSuccess),
                                [](NewProtocol::IRequestFail& fail) { ItemsExtensions::OnErrorResponse(&fail); });
    return true;
  }
  // Reached only without a connection. Offline mode runs the success callback directly, so the
  // battle starts by the same steps as after a reply.
  if (Client::YALGameConfig::Data().offlineMode) {
    onSuccess();
    return true;
  }
  // Nothing can be sent: the spinner must not stay open over the screen.
  ItemsExtensions::OnNoConnection();
  return false;
}

// Opens the global map, and then the campaign mission window unless the chapter just played is
// finished. Without a connection the chapter counts as unfinished, so both are opened.
void StoryMissionsBuildingExtensions::OnLobbyReturn(const std::string& actUid) {
  Client::Hooks::WindowStack().OpenExclusive(GlobalMapWindowId);
  bool finished = false;
  if (StoryConnected()) {
    const ChapterInfo* chapter = SearchChapterInfo(actUid);
    // Progress is read on return, not captured at the start, so stars added to the inventory in
    // between are counted.
    PlayerInventory* inventory = StoryInventory();
    finished = chapter != nullptr && chapter->MissionsInfoCount() > 0 && inventory != nullptr &&
               inventory->StoryMissions != nullptr && IsChapterCompleted(*inventory->StoryMissions, *chapter);
  }
  if (!finished) Client::Hooks::WindowStack().OpenExclusive(CampaignMissionWindowId);
}

}  // namespace ArvMeta
