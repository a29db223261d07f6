// A relay peer's battle files from a content folder: what the folder's
// provider gives, and the item database, which a battle may do without.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "client/battle/peer/P2PBattleResources.h"
#include "meta/database/ItemsDescriptions.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/trusted/ContentFolder.h"

namespace {

using Shared::Battle::Peer::FolderP2PBattleResources;
using Testing::Trusted::ContentFolder;

int32_t Errors(const Testing::LogCapture& log) {
  int32_t n = 0;
  for (const auto& line : log.Lines()) n += line.Severity == "ERROR" ? 1 : 0;
  return n;
}

TEST(P2PProtocolResources, TheFoldersBattleFilesLoadAndTheItemDatabaseIsOptional) {
  Testing::TempFolder folder("peer-resources");
  ContentFolder content;
  content.Write(folder.Root());
  FolderP2PBattleResources resources(folder.Root());

  Testing::LogCapture log;
  auto missions = resources.LoadMissionData();
  ASSERT_NE(missions, nullptr);
  const auto* mission = missions->GetMission(ContentFolder::MISSION_UID);
  ASSERT_NE(mission, nullptr);
  EXPECT_EQ(mission->PathToMapData, ContentFolder::MAP_PATH);
  EXPECT_NE(resources.LoadMapData(mission->PathToMapData), nullptr);
  auto descriptions = Shared::Battle::Common::BattleResourcesLoader::LoadUnitDescriptions(resources);
  ASSERT_NE(descriptions, nullptr);
  EXPECT_NE(descriptions->GetUnitDescription(ContentFolder::WARDEN), nullptr);
  auto templates = resources.LoadAiTemplatesData();
  ASSERT_NE(templates, nullptr);
  EXPECT_EQ(templates->data.size(), 5u);
  // No item database in the folder: none, and nothing wrong with that.
  EXPECT_EQ(resources.LoadItemsDescriptions(), nullptr);
  EXPECT_EQ(Errors(log), 0);

  // A damaged one: none, with the loader's error lines.
  folder.Write(FolderP2PBattleResources::ITEMS_DB_PATH, std::vector<uint8_t>{0x07, 0xFF, 0x00, 0x13});
  EXPECT_EQ(resources.LoadItemsDescriptions(), nullptr);
  EXPECT_GE(Errors(log), 1);
}

}  // namespace
