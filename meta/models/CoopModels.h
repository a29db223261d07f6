#pragma once

// The co-op event as the server sends it (its maps with their state, the
// map rewards collected, the running search, the revive price), the
// requests that search a battle, stop the search, report a battle and
// collect map rewards, the server's messages on the search and on a
// finished battle's rewards, the request for a co-op battle server, and
// the three small models of a co-op battle's players and mission that the
// global model factory carries under fixed ids.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meta/models/GameEventModels.h"
#include "meta/models/HeroFrags.h"

namespace Shared::CommonData::Yal {
class CoopGameEventDescription;
}

namespace Shared::Meta::Common {

class CoopGameEventClientItem final : public GameEventClientItem {
 public:
  struct Map {
    enum class MapState : uint8_t { Current = 0, Completed = 1, Scheduled = 2 };
    int16_t MapId = 0;
    MapState State = MapState::Current;
    // When the map becomes current.
    std::optional<int32_t> ActivateDate;
    bool operator==(const Map&) const = default;
    bool Serialize(Serializer::IBinarySerializer& dst);
  };

  CoopGameEventClientItem() = default;
  CoopGameEventClientItem(ItemID itemId, int16_t descId, bool active, int32_t startTime, std::optional<int32_t> endTime,
                          std::vector<int16_t> collectedRewards, bool inBattleSearch,
                          std::unique_ptr<CommonData::Yal::Price> revivePrice, std::vector<Map> maps)
      : GameEventClientItem(itemId, descId, active, startTime, endTime),
        CollectedRewards(std::move(collectedRewards)),
        InBattleSearch(inBattleSearch),
        RevivePrice(std::move(revivePrice)),
        Maps(std::move(maps)) {}

  // Ids of the map rewards collected.
  std::vector<int16_t> CollectedRewards;
  bool InBattleSearch = false;
  std::unique_ptr<CommonData::Yal::Price> RevivePrice;
  std::vector<Map> Maps;

  const CommonData::Yal::CoopGameEventDescription* coopGameEventDescription = nullptr;

  uint8_t ItemDescType() const override;
  // The rewards, the search flag, the revive price, the maps, then the
  // event block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) override;
};

class FindCoopBattleRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  FindCoopBattleRequest() = default;
  FindCoopBattleRequest(ItemID gameEventId, ItemID heroId) : HeroId(heroId), GameEventId(gameEventId) {}
  ItemID HeroId;
  ItemID GameEventId;
  // The hero before the event.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class FindCoopBattleRequest::Response final : public Serializer::IDataStruct {
 public:
  enum class Result : uint8_t { Success = 0, CoopEventNotFound = 1 };
  Result ResultCode = Result::Success;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class StopCoopBattleSearchingRequest final : public Serializer::IDataStruct {
 public:
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Server to client: the search failed.
class CoopBattleSearchFailedRequest final : public Serializer::IDataStruct {
 public:
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Server to client: the search stopped.
class CoopBattleSearchStoppedRequest final : public Serializer::IDataStruct {
 public:
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

enum class CompleteCoopBattleResultCode : uint8_t { Ok = 0, NotStarted = 1, NotEnabled = 2 };

class CompleteCoopBattleRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  bool Success = false;
  int32_t DamagePercent = 0;
  int32_t Duration = 0;
  Shared::ArvMeta::HeroFragsMap HeroFrags;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The code first, then the drop.
class CompleteCoopBattleRequest::Response final : public Serializer::IDataStruct {
 public:
  CompleteCoopBattleResultCode ResultCode = CompleteCoopBattleResultCode::Ok;
  std::unique_ptr<Shared::ArvMeta::ItemsDropData> DropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class CollectCoopRewardsRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  CollectCoopRewardsRequest() = default;
  CollectCoopRewardsRequest(int16_t rewardId, ItemID gameEventId) : RewardId(rewardId), GameEventId(gameEventId) {}
  int16_t RewardId = 0;
  ItemID GameEventId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class CollectCoopRewardsRequest::Response final : public Serializer::IDataStruct {
 public:
  enum class Result : uint8_t { Success = 0, CoopEventNotFound = 1 };
  Result ResultCode = Result::Success;
  std::unique_ptr<Shared::ArvMeta::ItemsDropData> GivenItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Server to client: the rewards of a finished co-op battle.
class CoopBattleRewardsNotification final : public Serializer::IDataStruct {
 public:
  std::unique_ptr<Shared::ArvMeta::ItemsDropData> DropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Asks for a co-op battle server (no fields).
class CoopBattleRequest final : public Serializer::IDataStruct {
 public:
  enum class ResultCode : uint8_t { Ok = 0, NoServers = 1 };
  class Response;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class CoopBattleRequest::Response final : public Shared::ArvMeta::Response<CoopBattleRequest::ResultCode> {
 public:
  std::string NodeName;
  // The transport addresses to reach the node.
  std::vector<std::string> RemoteClientTransport;
  // The node, the addresses, then the result code.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class CoopBattlePlayerParams final : public Serializer::IDataStruct {
 public:
  class Response;
  int16_t HeroDescId = 0;
  int16_t HeroID = 0;
  int16_t HeroGrade = 0;
  int16_t HeroLevel = 0;
  int16_t WeaponID = 0;
  int16_t WeaponGrade = 0;
  int16_t WeaponLevel = 0;

  // Every field but the weapon level at least 1, the weapon level above 0.
  bool IsValid() const;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class CoopBattlePlayerParams::Response final : public Serializer::IDataStruct {
 public:
  bool Result = false;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class CoopBattleStartMission final : public Serializer::IDataStruct {
 public:
  CoopBattleStartMission() = default;
  CoopBattleStartMission(int32_t maxPlayers, std::string missionId, bool isPvP)
      : MaxPlayers(maxPlayers), MissionId(std::move(missionId)), IsPvP(isPvP) {}
  int32_t MaxPlayers = 0;
  std::string MissionId;
  bool IsPvP = false;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Adds the co-op battle models to the global model factory under their
// fixed ids (370 to 374); once, the last of the start-up registrations.
class RegistrateProtoModelsHelperExt {
 public:
  static void RegistrateProtoModels();
};

}  // namespace Shared::Meta::Common
