/*
 * Serializes the daily missions building with its nested chains and missions, as well as the
 * messages that start and complete a mission. After the data has arrived, the building's OnUpdate
 * finds the stage, links each chain to its description within that stage, and sorts the list. The
 * order matters: the chain descriptions are looked up through the stage, so the stage has to be
 * settled first.
 */
#include "meta/models/DailyMissionModels.h"

#include <algorithm>

#include "meta/database/ItemsDescriptions.h"
#include "meta/missions/DailyMissionDescriptions.h"
#include "meta/models/ModelText.h"
#include "serializer/extensions/DictionaryExtensions.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/GuidTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"

namespace Meta::Common::Yal {

bool ExtraMobInfo::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(DescId);
  dst.Add(SkinDescId);
  dst.Add(TemplateStrategyId);
  return true;
}

// Carries the bare list with no result code, unlike the response to StartDailyMissionRequest.
bool StartMissionResponse::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(ExtraMobInfos); }

}  // namespace Meta::Common::Yal

namespace Shared::ArvMeta::DailyMissions {

using Serializer::Extensions::DictionaryExtensions;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::GuidTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::NullableTypesExtensions;

bool DailyMissionClient::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(_recommendedPower);
  // This id and the next are both 16 bits wide, so swapping the two lines would keep the message
  // length and silently exchange their values.
  dst.Add(_missionDescId);
  dst.Add(_missionId);
  return dst.Add(_dropItems);
}

bool DailyMissionsChainClient::Serialize(Serializer::IBinarySerializer& dst) {
  GuidTypesExtensions::AddGuid(dst, _chainId);
  dst.Add(_chainDescId);
  const bool ok = dst.Add(_nextMission);
  dst.Add(_completedMissionsCount);
  dst.Add(_missionsCount);
  dst.Add(_collected);
  return ok;
}

const DailyMissionBuildingClient::MissionsChainsComparer DailyMissionBuildingClient::MissionsChainsComparer::Instance{};

bool DailyMissionBuildingClient::MissionsChainsComparer::operator()(const std::unique_ptr<DailyMissionsChainClient>& a,
                                                                     const std::unique_ptr<DailyMissionsChainClient>& b) const {
  // Two missing chains compare false both ways, and a missing one never precedes a present one.
  // That keeps the strict weak ordering std::sort requires, and it guards the dereferences below.
  if (!a || !b) return a && !b;
  // Ids decide only when the flags agree: an uncollected chain with a larger id still precedes a
  // collected one with a smaller id.
  if (a->_collected != b->_collected) return !a->_collected;
  return a->_chainId < b->_chainId;
}

std::string DailyMissionBuildingClient::ToString() const {
  return BuildingItem::ToString() + ", NextDailyMissionsListUpdateDate: " +
         ModelText::OrMinusOne(_nextDailyMissionsListUpdateDate) + ", StageId: " + std::to_string(_stageId) +
         ", NextReplaceDailyMissionsDate: " + ModelText::OrMinusOne(NextReplaceDailyMissionsDate);
}

uint8_t DailyMissionBuildingClient::ItemDescType() const { return CommonData::ItemType::DailyMissionBuildingId; }

bool DailyMissionBuildingClient::Serialize(Serializer::IBinarySerializer& dst) {
  NullableTypesExtensions::AddNullable(dst, _nextDailyMissionsListUpdateDate);
  bool ok = dst.Add(_missionsChains);
  dst.Add(_stageId);
  NullableTypesExtensions::AddNullable(dst, NextReplaceDailyMissionsDate);
  // Add stands left of && so that it runs even after the chain list failed; with ok first, the
  // price would be skipped and the fields after it would shift.
  ok = dst.Add(ForceAddChainPrice) && ok;
  return BuildingItem::Serialize(dst) && ok;
}

void DailyMissionBuildingClient::OnUpdate(const Items::ItemsDescriptions& itemsDescriptions) {
  const auto& building =
      TypedBuilding<CommonData::Yal::DailyMissionsBuildingItemDescription>(itemsDescriptions, "daily missions building");
  // Checked before the base update so that a failure changes nothing; the loop and the sort below
  // dereference the list without another check.
  if (!_missionsChains) Fail(-1, "no chain list");
  BuildingItem::OnUpdate(itemsDescriptions);
  dailyMissionsBuildingItemDescription = &building;
  for (const CommonData::Yal::DailyMissionsBuildingStageDescription* stage : building.TypedStages()) {
    if (stage != nullptr && stage->Id == _stageId) {
      currentStageDescription = stage;
      break;
    }
  }
  // The stage may be one kept from an earlier update. If there has never been one, linking is
  // skipped but the list is still sorted.
  if (currentStageDescription != nullptr) {
    for (const auto& chain : *_missionsChains) {
      if (!chain) continue;
      for (const auto& description : currentStageDescription->Chains()) {
        if (description && description->Id == chain->_chainDescId) {
          // Non-owning link. A chain whose _chainDescId matches no description keeps the pointer
          // it had, which is null for a new chain.
          chain->dailyMissionChainDescription = description.get();
          break;
        }
      }
    }
  }
  // Sorting moves the unique_ptrs, not the chains they own: pointers to a chain stay valid, while
  // indexes into the list do not.
  std::sort(_missionsChains->begin(), _missionsChains->end(), MissionsChainsComparer::Instance);
}

bool CompleteDailyMissionRequest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Success);
  DictionaryExtensions::AddDictionary(dst, HeroFrags);
  return true;
}

bool CompleteDailyMissionRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  // Written as one byte, whereas the start response uses a 32-bit code; the helper has to fit the
  // width or the drop after it would be misplaced.
  EnumTypesExtensions::AddEnumByte(dst, ResultCode);
  return dst.Add(DropItems);
}

}  // namespace Shared::ArvMeta::DailyMissions

namespace Shared::Meta::Common {

bool StartDailyMissionRequest::Serialize(Serializer::IBinarySerializer& dst) {
  Serializer::Extensions::GuidTypesExtensions::AddGuid(dst, ChainId);
  Serializer::Extensions::IdTypesExtensions::AddId(dst, HeroItemId);
  Serializer::Extensions::IdTypesExtensions::AddId(dst, DailyMissionsBuildingItemId);
  dst.Add(ExpireTime);
  return true;
}

bool StartDailyMissionRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  Serializer::Extensions::EnumTypesExtensions::AddEnumInt(dst, Result);
  return dst.Add(ExtraMobInfos);
}

}  // namespace Shared::Meta::Common
