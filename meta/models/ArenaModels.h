#pragma once

// The player's arena building as the server sends it (league, generated
// enemies with their teams, selected heroes, attempt and enemy times, the
// last re-arrangement, prices), the requests of a fight and of the league
// leaderboard, other players' teams, the reshuffle reward, and the two
// messages of the real-time battle search.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meta/missions/AsyncPvpArenaDescriptions.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/HeroFrags.h"

namespace Shared::ArvMeta::AsyncPvpArena {

using Items::ItemID;

class MetaPlayerHero final : public Serializer::IDataStruct {
 public:
  class Equipment;
  MetaPlayerHero();
  ~MetaPlayerHero() override;
  MetaPlayerHero(MetaPlayerHero&&) noexcept;
  MetaPlayerHero& operator=(MetaPlayerHero&&) noexcept;

  int16_t HeroDescId = 0;
  int16_t HeroLevel = 0;
  int16_t HeroGrade = 0;
  std::vector<std::unique_ptr<Equipment>> Equipments;
  std::optional<int16_t> SkinId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class MetaPlayerHero::Equipment final : public Serializer::IDataStruct {
 public:
  class Rune final : public Serializer::IDataStruct {
   public:
    int16_t RuneDescId = 0;
    int16_t Level = 0;
    int16_t Grade = 0;
    std::vector<int32_t> RpgParamIndexes;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  int16_t DescId = 0;
  int16_t Level = 0;
  int16_t Grade = 0;
  std::vector<int32_t> LevelRpgParamInfoIndexes;
  std::vector<std::unique_ptr<Rune>> Runes;
  // The parameter indexes first, then the description id.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class AsyncPvpArenaBuildingClient final : public Items::BuildingItem, public CommonData::Yal::IWithStage {
 public:
  using LeagueDescription = CommonData::Yal::AsyncPvpArenaBuildingItemDescription::LeagueDescription;

  struct Enemy {
    int64_t PlayerId = 0;
    std::vector<std::unique_ptr<MetaPlayerHero>> SelectedEnemyHeroes;
    float TotalPower = 0;
    // The enemy's leaderboard place.
    int64_t Place = 0;
    int32_t PointsForWin = 0;
    bool Serialize(Serializer::IBinarySerializer& dst);
  };

  struct ShuffleInfoModel {
    // Constructors of its own, so that it is a complete value model while the
    // building that holds it is still being defined.
    ShuffleInfoModel() noexcept {}
    ShuffleInfoModel(int32_t newLeagueId, int32_t oldLeagueId, int64_t oldPlace, bool battlePlayed) noexcept
        : NewLeagueId(newLeagueId), OldLeagueId(oldLeagueId), OldPlace(oldPlace), BattlePlayed(battlePlayed) {}
    int32_t NewLeagueId = 0;
    int32_t OldLeagueId = 0;
    int64_t OldPlace = 0;
    bool BattlePlayed = false;
    bool operator==(const ShuffleInfoModel&) const = default;
    bool Serialize(Serializer::IBinarySerializer& dst);
  };

  // Ascending place, ties by ascending player id.
  class EnemiesComparer {
   public:
    static const EnemiesComparer Instance;
    bool operator()(const Enemy& a, const Enemy& b) const {
      return a.Place != b.Place ? a.Place < b.Place : a.PlayerId < b.PlayerId;
    }
  };

  AsyncPvpArenaBuildingClient() = default;

  int16_t StageId() const override { return _stageId; }

  int16_t _stageId = 0;
  // Null for a list the server sent as absent.
  std::optional<std::vector<Enemy>> Enemies;
  std::vector<ItemID> SelectedHeroes;
  bool Reshuffling = false;
  int32_t LeagueId = 0;
  std::optional<int32_t> NextBattleAttemptGenerateTime;
  std::optional<int32_t> NextEnemiesGenerateTime;
  std::optional<ShuffleInfoModel> ShuffleInfo;
  std::unique_ptr<CommonData::Yal::Price> BuyTicketPrice;
  std::unique_ptr<CommonData::Yal::Price> ReRollPrice;
  bool BattleInProgress = false;
  // The leaderboard must be fetched again now.
  bool NeedUpdate = false;

  const CommonData::Yal::AsyncPvpArenaBuildingItemDescription* asyncPvpItemDescription = nullptr;
  // The hero slots of the current grade; kept for a grade outside the list.
  std::vector<std::unique_ptr<HeroSlotClient>> slots;
  // Both kept when no league matches; the last league is its own next.
  const LeagueDescription* currentLeagueDescription = nullptr;
  const LeagueDescription* nextLeagueDescription = nullptr;
  bool shuffleInfoWasViewed = false;

  // The building text, then " ShuffleInfo exists={0} NextEnemiesGenerateTime={1}
  // NextBattleAttemptGenerateTime={2} BattleInProgress={3} ReRollPrice={4}
  // OldPlace={5}".
  std::string ToString() const override;
  uint8_t ItemDescType() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // A description of another class raises ItemUpdateException before
  // anything changes; the enemies are sorted.
  void OnUpdate(const Items::ItemsDescriptions& itemsDescriptions) override;
};

enum class BattleStatus : uint8_t { CantBattleWithPlayer = 0, CantBattleWhenReArrangeInProgress = 1, Success = 2 };

class StartAsyncPvpArenaBattleRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  ItemID AsyncArenaPvpBuildingId;
  int64_t EnemyPlayerId = 0;
  int32_t ExpireTime = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class StartAsyncPvpArenaBattleRequest::Response final : public Serializer::IDataStruct {
 public:
  BattleStatus Status = BattleStatus::CantBattleWithPlayer;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class FinishAsyncPvpArenaBattleRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  ItemID AsyncPvpArenaBuilding;
  bool Win = false;
  HeroFragsMap HeroFrags;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class FinishAsyncPvpArenaBattleRequest::Response final : public Serializer::IDataStruct {
 public:
  int16_t NewRatingRatingPoints = 0;
  std::unique_ptr<ItemsDropData> Reward;
  bool ActualResults = false;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ForceGenerateEnemiesRequest final : public Serializer::IDataStruct {
 public:
  ItemID AsyncPvpArenaBuildingId;
  // The item's current reroll price.
  std::unique_ptr<CommonData::Yal::Price> Price;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ReceiveReshuffleRewardResponse final : public Serializer::IDataStruct {
 public:
  std::unique_ptr<ItemsDropData> GivenItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta::AsyncPvpArena

namespace Meta::Common::Yal::AsyncPvpArena {

class GetPlayerInfoRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  int64_t PlayerId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class GetPlayerInfoRequest::Response final : public Serializer::IDataStruct {
 public:
  std::string PlayerName;
  std::vector<std::unique_ptr<Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero>> SelectedEnemyHeroes;
  int32_t TotalPower = 0;
  int64_t Place = 0;
  int32_t RatingPoints = 0;
  bool BattlePlayed = false;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Meta::Common::Yal::AsyncPvpArena

namespace Meta::ArvMeta::AsyncPvpArena {

// The league leaderboard.
class GetLeaderBoardResponse final : public Serializer::IDataStruct {
 public:
  struct LeaderBoardPlace {
    struct Hero {
      int16_t HeroDescId = 0;
      std::optional<int16_t> SkinId;
      bool operator==(const Hero&) const = default;
      bool Serialize(Serializer::IBinarySerializer& dst);
    };
    int64_t PlayerId = 0;
    int64_t Place = 0;
    int32_t RatingPoints = 0;
    std::vector<Hero> Heroes;
    int32_t Power = 0;
    std::string PlayerName;
    bool Played = false;
    bool operator==(const LeaderBoardPlace&) const = default;
    bool Serialize(Serializer::IBinarySerializer& dst);
  };

  int32_t LeagueId = 0;
  int32_t ReShuffleDate = 0;
  std::vector<LeaderBoardPlace> Places;
  bool ReShufflingInProgress = false;
  std::vector<int32_t> EnableLeagues;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Meta::ArvMeta::AsyncPvpArena

namespace Shared::Meta::Common::Pvp {

// Client to server: search a real-time battle.
class FindBattleRequest final : public Serializer::IDataStruct {
 public:
  int16_t HeroItemDescId = 0;
  // The battle mission uid.
  std::string MissionId;
  int32_t BotsCount = 0;
  bool StartBattle = false;
  bool Coop = false;
  int32_t Power = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Server to client: the battle found.
class BattleFoundRequest final : public Serializer::IDataStruct {
 public:
  Shared::ArvMeta::Items::ItemID GameEventItemId;
  std::string BattleId;
  // A credential of the battle: no text form shows it.
  std::string BattleSecretKey;
  // The battle server endpoint.
  std::string Address;

  // The event, the battle and the address; the key masked.
  std::string ToString() const;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Meta::Common::Pvp
