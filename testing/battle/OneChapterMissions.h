/*
 * The constructor builds a fixed mission tree, and the queries only read it. The difficulty owns
 * the chapter and the chapter owns its missions, while a map by uid holds plain pointers into that
 * tree for the mission lookups. Chapter queries and the list of difficulties answer null.
 */
#pragma once

// Missions data for tests: one easy difficulty block with one chapter of the
// two missions "m-one" and `secondUid` ("m-two" unless given); the first
// shows `displayName`, the second "Second".

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "battle/common/descriptions/MissionsData.h"

namespace Testing::Battle {

class OneChapterMissions final : public Shared::Battle::Common::IMissionsData {
public:
  explicit OneChapterMissions(std::string chapterName = "chapter",
                              std::string displayName = "m-one",
                              std::string secondUid = "m-two") {
    mDifficulty.Level = Shared::Battle::Common::DifficultyLevel::Easy;
    auto chapter = std::make_unique<Shared::Battle::Common::ChapterInfo>();
    chapter->Name = std::move(chapterName);
    // Points at a member of this object, so the object must stay at its address while the chapter
    // is in use.
    chapter->ParentDifficulty = &mDifficulty;
    for (int32_t i = 0; i < 2; ++i) {
      auto mission = std::make_unique<Shared::Battle::Common::MissionInfo>();
      mission->Uid = i == 0 ? std::string("m-one") : secondUid;
      mission->DisplayName = i == 0 ? displayName : "Second";
      mission->Init(i, chapter.get());
      // Entered before the move below empties `mission`. If `secondUid` is also "m-one", the
      // second mission replaces the first in the map, while the chapter still lists both.
      mAll[mission->Uid] = mission.get();
      chapter->MissionsInfo.push_back(std::move(mission));
    }
    mDifficulty.ChaptersInfoList.push_back(std::move(chapter));
  }
  const Shared::Battle::Common::MissionsDifficultyInfo *
  GetDifficulty(Shared::Battle::Common::DifficultyLevel) const override {
    // The same block for whatever level is asked, not just Easy.
    return &mDifficulty;
  }
  const Shared::Battle::Common::ChapterInfo *
  GetChapter(const std::string &) const override {
    // Null even for the name of the chapter built above.
    return nullptr;
  }
  const Shared::Battle::Common::ChapterInfo *
  GetChapterByMission(const std::string &) const override {
    return nullptr;
  }
  const Shared::Battle::Common::MissionInfo *
  GetMission(const std::string &uid) const override {
    auto it = mAll.find(uid);
    // An unknown uid gives null and adds nothing to the map.
    return it != mAll.end() ? it->second : nullptr;
  }
  const std::unordered_map<std::string,
                           const Shared::Battle::Common::MissionInfo *> &
  GetAllMissions() const override {
    return mAll;
  }
  const std::vector<
      std::unique_ptr<Shared::Battle::Common::MissionsDifficultyInfo>> *
  DifficultiesList() const override {
    return nullptr;
  }

private:
  Shared::Battle::Common::MissionsDifficultyInfo mDifficulty;
  // Owns nothing: the missions live in the chapter under mDifficulty.
  std::unordered_map<std::string, const Shared::Battle::Common::MissionInfo *>
      mAll;
};

} // namespace Testing::Battle
