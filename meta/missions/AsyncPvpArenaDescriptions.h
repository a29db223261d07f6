#pragma once

// The asynchronous PvP arena: leagues with leaderboards re-arranged on a
// cron schedule, fights against recorded teams of players or bots chosen by
// strength, attempts that regenerate, rewards by place, and the Elo rule.
// The building names a data record whose contents post-processing copies
// in. The server matches, rates and re-arranges.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meta/buildings/BuildingDescriptions.h"
#include "meta/buildings/ShopDescriptions.h"
#include "meta/database/Drops.h"
#include "meta/database/Prices.h"

namespace Shared::CommonData::Yal {

// The data record's enemy strength settings (type ids 600 to 602), declared
// here so that the leagues can hold them.
class AsyncPvpArenaWeakEnemySettings final : public Serializer::IDataStruct {
 public:
  int32_t RandomFromAcceptableCount = 0;
  int32_t BiggestEloNotAcceptableCount = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};
class AsyncPvpArenaMiddleEnemySettings final : public Serializer::IDataStruct {
 public:
  int32_t RandomFromAcceptableCount = 0;
  int32_t BiggestEloNotAcceptableCount = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};
class AsyncPvpArenaStrongEnemySettings final : public Serializer::IDataStruct {
 public:
  int32_t Delta = 0;
  int32_t RandomFromAcceptableCount = 0;
  int32_t ClosestEloNotAcceptableCount = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class IEnemySettings {
 public:
  virtual ~IEnemySettings() = default;
  virtual const AsyncPvpArenaWeakEnemySettings* WeakEnemy() const = 0;
  virtual const AsyncPvpArenaMiddleEnemySettings* MiddleEnemy() const = 0;
  virtual const AsyncPvpArenaStrongEnemySettings* StrongEnemy() const = 0;
};

// An equipment of a hero as a team shows it.
class IEquipInfo {
 public:
  virtual ~IEquipInfo() = default;
  virtual int16_t ItemDescId() const = 0;
  virtual int16_t Level() const = 0;
  virtual int16_t Grade() const = 0;
  // The rolled parameter indexes; null for none.
  virtual const std::vector<int32_t>* RpgParamIndexes() const = 0;
};

// A hero of a team with its equipment.
class IHeroInfo {
 public:
  virtual ~IHeroInfo() = default;
  virtual int16_t HeroDescId() const = 0;
  virtual int16_t Level() const = 0;
  virtual int16_t Grade() const = 0;
  virtual PtrListView<IEquipInfo> EquipInfos() const = 0;
};

// A stage of the arena (type id 511): a plain stage.
class AsyncPvpArenaStageDescription final : public StageDescription {
 public:
  AsyncPvpArenaStageDescription() = default;
};

// The arena building (type id 510, kind AsyncPvpArenaBuilding).
class AsyncPvpArenaBuildingItemDescription final : public DefaultBuildingItemDescription, public IWithStages {
 public:
  // A league (type id 512).
  class LeagueDescription final : public Serializer::IDataStruct, public IEnemySettings {
   public:
    // A reward by place at a re-arrangement (type id 514).
    class ReshuffleRewardDescription final : public Serializer::IDataStruct {
     public:
      int32_t MinPlace = 0;
      std::unique_ptr<DropItems> Items;
      bool Serialize(Serializer::IBinarySerializer& dst) override;
    };

    // Fight rewards by difference of places (type id 513).
    class BattleRewardDescription final : public Serializer::IDataStruct {
     public:
      // Type id 534.
      class RewardDescription final : public Serializer::IDataStruct {
       public:
        // Least difference of places between the fighters.
        int32_t MinPlacesDiff = 0;
        std::unique_ptr<DropItems> Items;
        std::unique_ptr<DropItems> AdditionalRewards;
        // Items before MinPlacesDiff on the wire.
        bool Serialize(Serializer::IBinarySerializer& dst) override;
      };

      RecordList<RewardDescription> WinRewards;
      RecordList<RewardDescription> LoseRewards;
      bool Serialize(Serializer::IBinarySerializer& dst) override;
    };

    int32_t LeagueId = 0;
    int32_t MinPlayersCount = 0;
    // Sorted by ascending MinPlace once the database is loaded (building 148).
    RecordList<ReshuffleRewardDescription> ReshuffleRewards;
    std::unique_ptr<BattleRewardDescription> BattleRewards;
    // Players moving up and down at a re-arrangement.
    int32_t RiseCount = 0;
    int32_t FallCount = 0;
    int16_t AttemptsCount = 0;
    int32_t EnemiesGenerateMinutes = 0;
    int32_t BattleAttemptGenerateIntervalSeconds = 0;
    std::string Name;
    std::string Description;
    std::string Icon;
    bool EnableByDefault = false;
    std::unique_ptr<AsyncPvpArenaWeakEnemySettings> mWeakEnemy;
    std::unique_ptr<AsyncPvpArenaMiddleEnemySettings> mMiddleEnemy;
    std::unique_ptr<AsyncPvpArenaStrongEnemySettings> mStrongEnemy;

    const AsyncPvpArenaWeakEnemySettings* WeakEnemy() const override { return mWeakEnemy.get(); }
    const AsyncPvpArenaMiddleEnemySettings* MiddleEnemy() const override { return mMiddleEnemy.get(); }
    const AsyncPvpArenaStrongEnemySettings* StrongEnemy() const override { return mStrongEnemy.get(); }

    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  // A price of extra tickets from MinBuyCount bought on (type id 538).
  class TicketBuyDescription final : public Serializer::IDataStruct {
   public:
    std::unique_ptr<Yal::Price> Price;
    int32_t MinBuyCount = 0;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  // A bot with its teams (type id 517).
  class BotDescription final : public Serializer::IDataStruct {
   public:
    // A hero of a bot team (type id 518).
    class HeroDescription final : public Serializer::IDataStruct, public IHeroInfo {
     public:
      // An equipment of a bot hero (type id 519).
      class EquipDescription final : public Serializer::IDataStruct, public IEquipInfo {
       public:
        // A rune of the equipment (type id 644).
        class Rune final : public Serializer::IDataStruct {
         public:
          int16_t RuneDescId = 0;
          int16_t Level = 0;
          int16_t Grade = 0;
          std::vector<int32_t> RpgParamIndexes;
          bool Serialize(Serializer::IBinarySerializer& dst) override;
        };

        int16_t mItemDescId = 0;
        int16_t mBotLevel = 0;
        int16_t mGrade = 0;
        RecordList<Rune> Runes;

        int16_t ItemDescId() const override { return mItemDescId; }
        int16_t Level() const override { return mBotLevel; }
        int16_t Grade() const override { return mGrade; }
        // A bot's equipment has none, whatever its runes carry.
        const std::vector<int32_t>* RpgParamIndexes() const override { return nullptr; }
        bool Serialize(Serializer::IBinarySerializer& dst) override;
      };

      int16_t mHeroDescId = 0;
      int16_t mBotLevel = 0;
      int16_t mGrade = 0;
      RecordList<EquipDescription> Equipments;
      std::optional<int16_t> SkinId;

      int16_t HeroDescId() const override { return mHeroDescId; }
      int16_t Level() const override { return mBotLevel; }
      int16_t Grade() const override { return mGrade; }
      PtrListView<IEquipInfo> EquipInfos() const override { return Equipments; }
      // HeroDescId, Level, Equipments, Grade, SkinId (equipments before the
      // grade on the wire).
      bool Serialize(Serializer::IBinarySerializer& dst) override;
    };

    // One team (type id 603).
    class Preset final : public Serializer::IDataStruct {
     public:
      RecordList<HeroDescription> Heroes;
      bool Serialize(Serializer::IBinarySerializer& dst) override { return dst.Add(Heroes); }
    };

    int16_t BotId = 0;
    RecordList<Preset> Presets;
    // The bot's starting points.
    int32_t StartPoints = 0;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  AsyncPvpArenaBuildingItemDescription() = default;

  int16_t _startStageId = 0;
  RecordList<AsyncPvpArenaStageDescription> _stages;
  // The data record's id.
  int16_t _asyncPvpArenaData = 0;

  // Copied from the data record at post-processing (lists and records
  // shared; unchanged when the record is missing).
  std::string _reArrangeCron;
  RecordList<LeagueDescription>* Leagues = nullptr;
  std::vector<std::string> BotsNames;
  const RecordList<BotDescription>* BotsPool = nullptr;
  int32_t BotsFightImitateIntervalSeconds = 0;
  int32_t FakeLeagueMinimumLiveMinutes = 0;
  std::vector<int16_t> DefaultSelectedHeroes;
  std::string MissionUid;
  const ReRollDescription* EnemiesReRollDescription = nullptr;
  const Price* BattlePrice = nullptr;
  int32_t ShuffleBattlesFinishSeconds = 0;
  int32_t ClientRatingRefreshCooldownMinutes = 0;
  int32_t ResetHour = 0;
  const RecordList<TicketBuyDescription>* TicketBuyDescriptions = nullptr;
  int32_t MinPlaceDiffEnemyBot = 0;
  int32_t MaxPlaceDiffEnemyBot = 0;
  bool GenerateFullTicketsOnReshuffle = false;
  int32_t BlockBattleEnemyCount = 0;
  int32_t MaxCountBattleAdditionalRewards = 0;

  const std::string& ReArrangeCron() const { return _reArrangeCron; }
  int16_t StartStageId() const override { return _startStageId; }
  PtrListView<StageDescription> Stages() const override { return _stages; }
  PtrListView<AsyncPvpArenaStageDescription> TypedStages() const { return _stages; }

  ItemType ItemDescType2() const override { return ItemType::AsyncPvpArenaBuilding; }
  void OnPostprocess(ItemsDescriptions& itemsDescriptions) override;
  // StartStageId, Stages, the data record's id, then the default building
  // block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The arena's data (type id 545).
class AsyncPvpArenaBuildingDataDescription final : public DescriptionBase {
 public:
  // The Elo factor from a rating upward (type id 599).
  class EloThreshold final : public Serializer::IDataStruct {
   public:
    int32_t FromRating = 0;
    int32_t K = 0;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };
  using WeakEnemySettings = AsyncPvpArenaWeakEnemySettings;
  using MiddleEnemySettings = AsyncPvpArenaMiddleEnemySettings;
  using StrongEnemySettings = AsyncPvpArenaStrongEnemySettings;
  using LeagueDescription = AsyncPvpArenaBuildingItemDescription::LeagueDescription;
  using BotDescription = AsyncPvpArenaBuildingItemDescription::BotDescription;
  using TicketBuyDescription = AsyncPvpArenaBuildingItemDescription::TicketBuyDescription;

  AsyncPvpArenaBuildingDataDescription() = default;

  // Cron schedule of the league re-arrangement.
  std::string reArrangeCron;
  // In league order.
  RecordList<LeagueDescription> Leagues;
  std::vector<std::string> BotsNames;
  RecordList<BotDescription> BotsPool;
  int32_t BotsFightImitateIntervalSeconds = 0;
  int32_t BotsPowerPresetChangeIntervalSeconds = 0;
  int32_t FakeLeagueMinimumLiveMinutes = 0;
  std::vector<int16_t> DefaultSelectedHeroes;
  std::string MissionUid;
  std::unique_ptr<ReRollDescription> EnemiesReRollDescription;
  std::unique_ptr<Price> BattlePrice;
  int32_t ShuffleBattlesFinishSeconds = 0;
  int32_t ClientRatingRefreshCooldownMinutes = 0;
  int32_t ResetHour = 0;
  RecordList<TicketBuyDescription> TicketBuyDescriptions;
  int32_t MinPlaceDiffEnemyBot = 0;
  int32_t MaxPlaceDiffEnemyBot = 0;
  bool GenerateFullTicketsOnReshuffle = false;
  int32_t BlockBattleEnemyCount = 0;
  int32_t MaxCountBattleAdditionalRewards = 0;
  RecordList<EloThreshold> EloThresholds;
  int32_t EloDiffCoefficient = 0;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::CommonData::Yal
