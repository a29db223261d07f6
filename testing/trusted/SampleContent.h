#pragma once

// The compiled sample content of a content folder (the build's content/),
// loaded through the folder provider and checked, as the start of the
// headless PvE battle of its first mission. While it lives the thread's
// factories read its blobs. Shared by the determinism test and the
// benchmark.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/content/ContentCheck.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "testing/battle/TestWorld.h"

namespace Testing::Trusted {

namespace Common = Shared::Battle::Common;
namespace Content = Shared::Battle::Trusted::Content;

// The compiled sample content, loaded and checked; the thread's factories
// read its blobs while it lives.
class SampleContent {
 public:
  explicit SampleContent(const std::filesystem::path& folder) : mProvider(folder) {
    Testing::Battle::EnsureBattleModels();
    Shared::Battle::Trusted::UnitType::EnsureRegistered();
    Common::TargetSelectorConstructor::RegisterAdditionalTargetSelectors();
    const Content::ContentCheckResult check = Content::ContentCheck::Run(mProvider);
    Errors = check.Errors;
    mMissions = mProvider.LoadMissionData();
    const auto* blocks = mMissions != nullptr ? mMissions->DifficultiesList() : nullptr;
    if (blocks != nullptr && !blocks->empty() && !(*blocks)[0]->ChaptersInfoList.empty() &&
        !(*blocks)[0]->ChaptersInfoList[0]->MissionsInfo.empty()) {
      Mission = (*blocks)[0]->ChaptersInfoList[0]->MissionsInfo[0].get();
    }
    if (Mission != nullptr) mMap = mProvider.LoadMapData(Mission->PathToMapData);
    mDescriptions = mProvider.LoadUnitsDescriptions(Content::ContentPaths::HERO_DESCRIPTIONS);
    mTemplates = mProvider.LoadAiTemplatesData();
    mPlayers = mProvider.LoadPlayerDataSet();
  }
  ~SampleContent() {
    Shared::Battle::Trusted::StaticDataFactory::SetDataProvider(nullptr);
    Shared::Battle::Trusted::StaticDataFactory::Instance();
    Common::ResourceFactory::SetBlobData(Common::ResourceFactory::Bytes());
    Common::ResourceFactory::Instance();
  }

  bool Loaded() const {
    return Errors.empty() && Mission != nullptr && mMap != nullptr && mDescriptions != nullptr &&
           mTemplates != nullptr && mPlayers != nullptr;
  }

  Shared::Battle::Trusted::PveBattleStart Start() const {
    Shared::Battle::Trusted::PveBattleStart start;
    start.Mission = Mission;
    start.Map = mMap.get();
    start.Descriptions = mDescriptions.get();
    for (const auto& t : mTemplates->data) start.AiTemplates.push_back(t.get());
    start.Players = mPlayers.get();
    return start;
  }

  std::vector<std::string> Errors;
  const Common::MissionInfo* Mission = nullptr;

 private:
  Content::FolderResourcesProvider mProvider;
  std::unique_ptr<Common::IMissionsData> mMissions;
  std::unique_ptr<Common::IMapData> mMap;
  std::unique_ptr<Common::Descriptions> mDescriptions;
  std::unique_ptr<Common::AiTemplateDescContainer> mTemplates;
  std::unique_ptr<Common::PlayerDataSet> mPlayers;
};

}  // namespace Testing::Trusted
