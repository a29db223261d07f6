#pragma once

// A small campaign of the tests' own: an easy block of two acts ("act.1"
// with missions m1..m3 at 100, 200 and 300 power, "act.2" with m4 and m5),
// a hard block of one act ("act.h1" with h1), the design records of both
// and a player record the test fills. Installed into the data root and the
// inventory while it lives.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/descriptions/MissionsData.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "meta/database/Requirements.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "meta/models/HeroModels.h"
#include "meta/models/StoryTowerModels.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"

namespace Testing::UiBase {

namespace Common = Shared::Battle::Common;
namespace Yal = Shared::CommonData::Yal;

inline std::unique_ptr<Common::MissionInfo> Mission(const std::string& uid, float x, float y) {
  auto m = std::make_unique<Common::MissionInfo>();
  m->Uid = uid;
  m->Name = uid;
  m->DisplayName = uid + ".name";
  m->PositionAtMap.x = x;
  m->PositionAtMap.y = y;
  m->MissionObjectiveDescriptions = {uid + ".goal1", uid + ".goal2"};
  return m;
}

inline std::unique_ptr<Common::ChapterInfo> Chapter(const std::string& uid, std::vector<std::string> missions) {
  auto c = std::make_unique<Common::ChapterInfo>();
  c->Uid = uid;
  c->Name = uid + ".name";
  c->PathToBackSprite = "Maps/" + uid;
  float x = 100.0f;
  for (const auto& m : missions) {
    c->MissionsInfo.push_back(Mission(m, x, 200.0f + x / 4.0f));
    x += 150.0f;
  }
  return c;
}

inline std::unique_ptr<Yal::StoryAct> Act(const std::string& uid, bool locked = false) {
  auto a = std::make_unique<Yal::StoryAct>();
  a->_actUid = uid;
  if (locked) a->_requirements.push_back(std::make_unique<Yal::AlwaysFalsePlayerRequirement>());
  return a;
}

inline std::unique_ptr<Yal::StoryMission> MissionDesign(const std::string& uid, int32_t power, bool locked = false) {
  auto m = std::make_unique<Yal::StoryMission>();
  m->_missionUid = uid;
  m->_requiredPower = power;
  if (locked) m->_requirements.push_back(std::make_unique<Yal::AlwaysFalsePlayerRequirement>());
  return m;
}

// Requirements that never pass on act 1, act 2, on act 2's first mission or
// on the hard act.
struct CampaignLocks {
  bool act1 = false;
  bool act2 = false;
  bool m4 = false;
  bool actH1 = false;
};

class Campaign {
 public:
  using Locks = CampaignLocks;
  explicit Campaign(Client::CoreLoop::CoreLoopData& data, Locks locks = Locks()) : mData(data) {
    auto container = std::make_unique<Common::MissionsDataContainer>();
    auto easy = std::make_unique<Common::MissionsDifficultyInfo>();
    easy->Level = Common::DifficultyLevel::Easy;
    easy->ChaptersInfoList.push_back(Chapter("act.1", {"m1", "m2", "m3"}));
    easy->ChaptersInfoList.push_back(Chapter("act.2", {"m4", "m5"}));
    auto hard = std::make_unique<Common::MissionsDifficultyInfo>();
    hard->Level = Common::DifficultyLevel::Hard;
    hard->ChaptersInfoList.push_back(Chapter("act.h1", {"h1"}));
    container->Difficulties.push_back(std::move(easy));
    container->Difficulties.push_back(std::move(hard));
    auto map = std::make_unique<Common::MissionsData>();
    map->InitInternal(std::move(container));
    data.SetMissionsData(std::move(map));

    Yal::RecordList<Yal::StoryAct> acts;
    acts.push_back(Act("act.1", locks.act1));
    acts.push_back(Act("act.2", locks.act2));
    acts.push_back(Act("act.h1", locks.actH1));
    Yal::RecordList<Yal::StoryMission> missions;
    missions.push_back(MissionDesign("m1", 100));
    missions.push_back(MissionDesign("m2", 200));
    missions.push_back(MissionDesign("m3", 300));
    missions.push_back(MissionDesign("m4", 400, locks.m4));
    missions.push_back(MissionDesign("m5", 500));
    missions.push_back(MissionDesign("h1", 900));
    design = std::make_unique<Yal::StoryMissionsBuildingItemDescription>(
        "campaign", "", int16_t(14), Yal::RecordList<Yal::BuildingItemLevel>{}, int16_t(1), "", std::move(acts),
        std::move(missions));
    building.storyMissionsBuildingItemDescription = design.get();
    building.ItemId = Shared::ArvMeta::Items::ItemID(77);
    if (auto* inventory = data.PlayerInventory()) {
      mPrevious = inventory->StoryMissions;
      inventory->StoryMissions = &building;
    }
  }
  ~Campaign() {
    if (auto* inventory = mData.PlayerInventory()) inventory->StoryMissions = mPrevious;
    mData.SetMissionsData(nullptr);
  }
  Campaign(const Campaign&) = delete;
  Campaign& operator=(const Campaign&) = delete;

  // The player's record of a mission (stars 0: played, not won).
  void Stars(const std::string& act, const std::string& mission, uint8_t stars) {
    auto m = std::make_unique<Shared::ArvMeta::StoryMissions::StoryMission>();
    m->ActUid = act;
    m->MissionUid = mission;
    m->Stars = stars;
    building.Missions.push_back(std::move(m));
  }
  const Common::MissionInfo& Info(const std::string& uid) const { return *mData.MissionsData()->GetMission(uid); }

  std::unique_ptr<Yal::StoryMissionsBuildingItemDescription> design;
  Shared::ArvMeta::Items::StoryMissionsBuildingItem building;

 private:
  Client::CoreLoop::CoreLoopData& mData;
  Shared::ArvMeta::Items::StoryMissionsBuildingItem* mPrevious = nullptr;
};

// A squad hero of the hand-made tables' kind, grade 2 and level 1.
inline std::unique_ptr<Shared::ArvMeta::Items::HeroItem> SquadHero(int32_t id) {
  using Testing::App::HeroTables;
  return std::make_unique<Shared::ArvMeta::Items::HeroItem>(Shared::ArvMeta::Items::ItemID(id), HeroTables::HERO,
                                                            HeroTables::HERO, int16_t(1), int16_t(2),
                                                            std::vector<Shared::ArvMeta::Items::ItemID>{},
                                                            std::nullopt, 0, std::nullopt);
}

// Heroes 500 and 501 of `SquadHero`'s kind pushed by `server` in one batch;
// true once `meta`'s inventory holds both.
inline bool PushTwoSquadHeroes(Testing::App::MetaRig& meta, Testing::App::MetaServerDouble& server) {
  std::vector<std::unique_ptr<Shared::ArvMeta::Items::ItemUpdateContainer>> first;
  first.push_back(Shared::ArvMeta::Items::ItemUpdateContainer::Add(SquadHero(500)));
  first.push_back(Shared::ArvMeta::Items::ItemUpdateContainer::Add(SquadHero(501)));
  return server.PushItems(0, std::move(first), 1) &&
         meta.PumpUntil([&] { return meta.Inventory().Heroes.Count() == 2; });
}

// The PvE battle starts the data root asks for: the last one's squad,
// mission and power, and how many.
struct StartedMission {
  std::vector<Shared::ArvMeta::Items::ItemID> heroes;
  std::string mission;
  int32_t power = 0;
  int32_t count = 0;

  // From now on every start `data` asks for lands here; the test clears the
  // hook before this goes.
  void Record(Client::CoreLoop::CoreLoopData& data) {
    data.TryStartMissionPvE = [this](const std::vector<Shared::ArvMeta::Items::ItemID>* ids, const std::vector<float>*,
                                     auto, const std::string&, const std::string& uid, int32_t asked, const auto*) {
      heroes = ids != nullptr ? *ids : std::vector<Shared::ArvMeta::Items::ItemID>{};
      mission = uid;
      power = asked;
      ++count;
    };
  }
};

}  // namespace Testing::UiBase
