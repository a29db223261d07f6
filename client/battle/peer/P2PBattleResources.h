#pragma once

// A relay peer's battle files read from one content folder: the folder
// provider's missions, maps, unit descriptions and AI templates, and the
// meta item database of the same folder.

#include <filesystem>
#include <memory>
#include <string>

#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/battle/peer/P2PBattlePeerProtocol.h"

namespace Shared::Battle::Peer {

class FolderP2PBattleResources final : public IP2PBattleResourcesProvider {
 public:
  // The item database's file inside the folder.
  static constexpr const char* ITEMS_DB_PATH = "Assets/LogicResources/Runtime/Data/ItemsDb.bytes";

  explicit FolderP2PBattleResources(std::filesystem::path root) : mFolder(std::move(root)) {}

  Trusted::Content::FolderResourcesProvider& Folder() { return mFolder; }

  std::unique_ptr<Common::IMissionsData> LoadMissionData() override { return mFolder.LoadMissionData(); }
  std::unique_ptr<Common::IMapData> LoadMapData(const std::string& path) override { return mFolder.LoadMapData(path); }
  std::unique_ptr<Common::Descriptions> LoadUnitsDescriptions(const std::string& descriptionPath) override {
    return mFolder.LoadUnitsDescriptions(descriptionPath);
  }
  // Null without the file (a battle needs none) and, with one ERROR line,
  // for a file that does not load.
  std::unique_ptr<CommonData::Yal::ItemsDescriptions> LoadItemsDescriptions() override;
  // Null when the folder has none (or they do not read).
  std::unique_ptr<Common::AiTemplateDescContainer> LoadAiTemplatesData() override {
    return mFolder.LoadAiTemplatesData();
  }

 private:
  Trusted::Content::FolderResourcesProvider mFolder;
};

}  // namespace Shared::Battle::Peer
