#pragma once

// Which battle a client is about to play and in which seat, and the
// resources the battle needs.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/entities/EntityTypes.h"
#include "battle/common/tick/BattleTick.h"
#include "serializer/binary/IDataStruct.h"

namespace Shared::Protocol {

using Battle::Common::BattleScriptType;
using Battle::Common::BattleTopology;
using Battle::Common::ClientId;
using Battle::Common::MatchMakerBasketType;
using Battle::Common::PlayerDataSet;
using Battle::Common::PlayerRole;

class ResourcesList final : public Serializer::IDataStruct {
 public:
  class UnitResource final : public Serializer::IDataStruct {
   public:
    UnitResource() = default;
    // The count is kept in 16 bits.
    UnitResource(int16_t unitId, int16_t skinId, int32_t count)
        : mUnitId(unitId), mSkinId(skinId), mCount(int16_t(count)) {}
    int16_t UnitId() const { return mUnitId; }
    int16_t SkinId() const { return mSkinId; }
    int32_t Count() const { return mCount; }
    // 16-bit arithmetic: the stored count wraps.
    void AddCount(int32_t count) { mCount = int16_t(uint16_t(uint32_t(uint16_t(mCount)) + uint32_t(count))); }
    // Unit id, skin id, count, 16 bits each.
    bool Serialize(Serializer::IBinarySerializer& dst) override;

   private:
    int16_t mUnitId = 0;
    int16_t mSkinId = 0;
    int16_t mCount = 0;
  };

  class AbilityResource final : public Serializer::IDataStruct {
   public:
    AbilityResource() = default;
    AbilityResource(uint16_t resourceId, int32_t count) : mResourceId(resourceId), mCount(int16_t(count)) {}
    uint16_t ResourceId() const { return mResourceId; }
    int32_t Count() const { return mCount; }
    bool Serialize(Serializer::IBinarySerializer& dst) override;

   private:
    uint16_t mResourceId = 0;
    int16_t mCount = 0;
  };

  using UnitResources = std::vector<std::unique_ptr<UnitResource>>;
  using AbilityResources = std::vector<std::unique_ptr<AbilityResource>>;

  ResourcesList() = default;
  ResourcesList(std::optional<UnitResources> unitResources, std::optional<AbilityResources> abilityResources)
      : mUnitResources(std::move(unitResources)), mAbilityResources(std::move(abilityResources)) {}
  // Both arrays empty, not null.
  static std::unique_ptr<ResourcesList> Empty();

  // True when either array is null or has no elements.
  bool IsEmpty() const;
  const std::optional<UnitResources>& GetUnitResources() const { return mUnitResources; }
  const std::optional<AbilityResources>& GetAbilityResources() const { return mAbilityResources; }

  // The unit resources, then the ability resources, as arrays of nested models.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  std::optional<UnitResources> mUnitResources;
  std::optional<AbilityResources> mAbilityResources;
};

class BattleDescription final : public Serializer::IDataStruct {
 public:
  BattleDescription() = default;
  // Every field but the player level, which stays 0.
  BattleDescription(std::unique_ptr<BattleTopology> topologyModel, PlayerRole role, ClientId clientId,
                    std::string missionId, BattleScriptType scriptType, MatchMakerBasketType basketType,
                    std::unique_ptr<PlayerDataSet> playersData, int64_t battleId,
                    std::unique_ptr<ResourcesList> requiredResources, bool isInBattle);

  const BattleTopology* Topology() const { return mTopology.get(); }
  PlayerRole Role() const { return mRole; }
  ClientId GetClientId() const { return mClientId; }
  BattleScriptType ScriptType() const { return mScriptType; }
  MatchMakerBasketType BasketType() const { return mBasketType; }
  // Never null once read.
  const PlayerDataSet* PlayersData() const { return mPlayersData.get(); }
  int32_t PlayerLevel() const { return mPlayerLevel; }
  int64_t BattleId() const { return mBattleId; }
  bool IsInBattle() const { return mIsInBattle; }
  const std::string& MissionId() const { return mMissionId; }

  // Topology (nested), role (one byte), client id, player level, script
  // type and basket type (one byte each: the basket's low byte), the players'
  // data in place, battle id, mission id, in-battle flag, required
  // resources (nested, null allowed).
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  std::unique_ptr<BattleTopology> mTopology;
  PlayerRole mRole = PlayerRole::InvalidRole;
  ClientId mClientId = ClientId::Invalid;
  BattleScriptType mScriptType = BattleScriptType::Basic_1x1;
  MatchMakerBasketType mBasketType = MatchMakerBasketType::Common;
  std::unique_ptr<PlayerDataSet> mPlayersData;
  std::string mMissionId;
  int32_t mPlayerLevel = 0;
  int64_t mBattleId = 0;
  bool mIsInBattle = false;
  std::unique_ptr<ResourcesList> mRequiredResources;
};

}  // namespace Shared::Protocol
