/*
 * Loads the item database from the content folder in two stages, reading the raw bytes and then
 * parsing them, and gives back null if either stage fails.
 */
#include "client/battle/peer/P2PBattleResources.h"

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"

namespace Shared::Battle::Peer {

std::unique_ptr<CommonData::Yal::ItemsDescriptions> FolderP2PBattleResources::LoadItemsDescriptions() {
  Trusted::Content::LoadFault fault;
  std::optional<std::vector<uint8_t>> bytes = mFolder.ReadFile(ITEMS_DB_PATH, fault);
  // Absence is told apart from a failed read by the fault's Missing flag, so a folder without the
  // database adds no error line here.
  if (!bytes) {
    if (!fault.Missing) Log::e("ItemsDb of the battle did not read: {0}", fault.Reason);
    return nullptr;
  }
  auto items = std::make_unique<CommonData::Yal::ItemsDescriptions>();
  // A failed load has logged its reason.
  if (!items->Load(std::move(*bytes))) return nullptr;
  return items;
}

}  // namespace Shared::Battle::Peer
