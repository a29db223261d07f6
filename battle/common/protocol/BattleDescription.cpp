/*
 * Defines the binary layout of a battle description and of the resource list nested in it. Each
 * Serialize works in both directions: a writer takes the fields out, a reader fills them, and the
 * same sequence of calls serves both. The order of the calls is therefore the format, and both
 * ends must change together. Nested models report failure through the returned bool.
 */
#include "battle/common/protocol/BattleDescription.h"

#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Shared::Protocol {

using Serializer::IBinarySerializer;

// Reports success whatever the three Add calls return.
bool ResourcesList::UnitResource::Serialize(IBinarySerializer& dst) {
  dst.Add(mUnitId);
  dst.Add(mSkinId);
  dst.Add(mCount);
  return true;
}

bool ResourcesList::AbilityResource::Serialize(IBinarySerializer& dst) {
  dst.Add(mResourceId);
  dst.Add(mCount);
  return true;
}

// Both arrays are present with no elements, unlike a default-constructed list, whose arrays are
// null. IsEmpty is true for both.
std::unique_ptr<ResourcesList> ResourcesList::Empty() {
  return std::make_unique<ResourcesList>(UnitResources(), AbilityResources());
}

bool ResourcesList::IsEmpty() const {
  return !mUnitResources || mUnitResources->empty() || !mAbilityResources || mAbilityResources->empty();
}

// Both arrays are processed before the results are combined, so a failure in the first does not
// skip the second.
bool ResourcesList::Serialize(IBinarySerializer& dst) {
  const bool units = dst.Add(mUnitResources);
  const bool abilities = dst.Add(mAbilityResources);
  return units && abilities;
}

// Takes ownership of the topology, the players' data and the resources.
BattleDescription::BattleDescription(std::unique_ptr<BattleTopology> topologyModel, PlayerRole role, ClientId clientId,
                                     std::string missionId, BattleScriptType scriptType,
                                     MatchMakerBasketType basketType, std::unique_ptr<PlayerDataSet> playersData,
                                     int64_t battleId, std::unique_ptr<ResourcesList> requiredResources,
                                     bool isInBattle)
    : mTopology(std::move(topologyModel)),
      mRole(role),
      mClientId(clientId),
      mScriptType(scriptType),
      mBasketType(basketType),
      mPlayersData(std::move(playersData)),
      mMissionId(std::move(missionId)),
      mBattleId(battleId),
      mIsInBattle(isInBattle),
      mRequiredResources(std::move(requiredResources)) {}

bool BattleDescription::Serialize(IBinarySerializer& dst) {
  // Gathers the results of the nested models only; those of the plain fields are not looked at.
  bool ok = dst.Add(mTopology);
  mRole.Serialize(dst);
  Serializer::Extensions::IdLongTypesExtensions::AddId(dst, mClientId);
  dst.Add(mPlayerLevel);
  Serializer::Extensions::EnumTypesExtensions::AddEnumByte(dst, mScriptType);
  // Only the basket's low byte travels.
  Serializer::Extensions::EnumTypesExtensions::AddEnumNarrowed<uint8_t>(dst, mBasketType);
  // The set has no null form here, so a reader needs an object to fill. A new one also drops any
  // players left from an earlier read.
  if (dst.isReader()) {
    mPlayersData = std::make_unique<PlayerDataSet>();
    // The call stands left of && so that it runs even when ok is already false; the other way
    // round, the set's bytes would be skipped and the later fields would shift.
    ok = mPlayersData->Serialize(dst) && ok;
  } else if (mPlayersData) {
    ok = mPlayersData->Serialize(dst) && ok;
  } else {
    // A description without players' data goes out as an empty set.
    PlayerDataSet empty;
    ok = empty.Serialize(dst) && ok;
  }
  dst.Add(mBattleId);
  dst.Add(mMissionId);
  dst.Add(mIsInBattle);
  ok = dst.Add(mRequiredResources) && ok;
  return ok;
}

}  // namespace Shared::Protocol
