/*
 * Pairs read-only interfaces with final classes whose public fields are filled from storage or set
 * directly. Game code can hold the interface and read values through const getters, while loading
 * code works on the concrete class. The field initialisers double as the fallback for items
 * missing from a first load. MissionConstants owns its tables and surrender settings by value and
 * hands them out by reference, so those references live as long as it does. MvpRangeCalculator
 * stands apart: it is stateless and touches no storage.
 */
#pragma once

// The tunable numbers of one mission (speed, target weight tables, AI
// take-over delays, DPS windows, player checks, hero progress, battle item
// slots, surrender votes) and three small records of the same kind, all in
// the storage tree. Durations are stored as float seconds and handed out as
// DeltaTime.

#include <cstdint>
#include <optional>
#include <vector>

#include "battle/common/descriptions/HeroProgress.h"
#include "core/time/Time.h"

namespace Shared::Storage {
class StorageFolder;
}

namespace Shared::Battle::Common {

// Read-only view of the surrender vote settings, reached through IMissionConstants::Surrender().
// It exposes neither the raw float seconds nor the storage methods.
class ISurrenderConstants {
 public:
  virtual ~ISurrenderConstants() = default;
  virtual bool Enabled() const = 0;
  virtual DeltaTime StartDelay() const = 0;
  virtual DeltaTime VotingPeriod() const = 0;
  virtual DeltaTime Cooldown() const = 0;
  virtual DeltaTime BotVotingDelay() const = 0;
  virtual int32_t AcceptVotesCount() const = 0;
};

// Starts out disabled with zero times and votes, a state that IsEmpty recognises and that
// MissionConstants does not write out.
class SurrenderConstants final : public ISurrenderConstants {
 public:
  // Reading and writing share these keys. Changing a literal makes items stored under the old key
  // count as absent, so the fields silently keep their current values.
  static constexpr const char* FN_ENABLED = "Enabled";
  static constexpr const char* FN_START_DELAY = "StartDelay";
  static constexpr const char* FN_VOTING_PERIOD = "VotingPeriod";
  static constexpr const char* FN_COOLDOWN = "Cooldown";
  static constexpr const char* FN_BOT_VOTING_DELAY = "BotVotingDelay";
  static constexpr const char* FN_ACCEPT_VOTES_COUNT = "AcceptVotesCount";

  bool mEnabled = false;
  float mStartDelay = 0.0f;
  float mVotingPeriod = 0.0f;
  float mCooldown = 0.0f;
  float mBotVotingDelay = 0.0f;
  int32_t mAcceptVotesCount = 0;

  bool Enabled() const override { return mEnabled; }
  DeltaTime StartDelay() const override { return DeltaTime::FromSeconds(mStartDelay); }
  DeltaTime VotingPeriod() const override { return DeltaTime::FromSeconds(mVotingPeriod); }
  DeltaTime Cooldown() const override { return DeltaTime::FromSeconds(mCooldown); }
  DeltaTime BotVotingDelay() const override { return DeltaTime::FromSeconds(mBotVotingDelay); }
  int32_t AcceptVotesCount() const override { return mAcceptVotesCount; }
  // True only while every field still equals its initialiser; a disabled record with a cooldown of
  // 5 is not empty and gets written. A new field needs a test here too, or a record that differs
  // only in that field would be dropped on saving.
  bool IsEmpty() const {
    return !mEnabled && mStartDelay == 0.0f && mVotingPeriod == 0.0f && mCooldown == 0.0f &&
           mBotVotingDelay == 0.0f && mAcceptVotesCount == 0;
  }

  // Nothing for no folder; absent items keep their values.
  void Deserialize(Shared::Storage::StorageFolder* from);
  // The count as a float item.
  void Serialize(Shared::Storage::StorageFolder& to) const;
};

class MissionConstants;

// Weights at sample points, sorted by point once read; flat outside the
// first and last point, linear between them.
class WeightTable {
 public:
  // One sample point: Value is the position on the input axis and Weight is the result at that
  // position.
  struct Item {
    float Value = 0.0f;
    float Weight = 0.0f;
    void Deserialize(Shared::Storage::StorageFolder& from);
    void Serialize(Shared::Storage::StorageFolder& to) const;
  };

  WeightTable() = default;
  // Takes the items as given, without sorting. The caller must pass them in ascending Value order
  // for Interpolate to work.
  explicit WeightTable(std::vector<Item> items) : Items(std::move(items)) {}

  // Public and unguarded: code that edits the list directly has to keep it ascending by Value,
  // because only the static Deserialize sorts.
  std::vector<Item> Items;

  // One item per child folder (other children are logged and skipped),
  // sorted by Value.
  static std::vector<Item> Deserialize(Shared::Storage::StorageFolder& folder);
  // A sub-folder "item" per item.
  void Serialize(Shared::Storage::StorageFolder& to) const;
  // 1 for an empty table.
  float Interpolate(float v) const;
};

// What readers of the mission settings see. The table, hero progress and surrender getters return
// references into the implementing object, so that object must outlive their users.
class IMissionConstants {
 public:
  virtual ~IMissionConstants() = default;
  virtual float StandartSpeed() const = 0;
  virtual const WeightTable& HealthPriorityWeightTable() const = 0;
  virtual const WeightTable& DistancePriorityWeightTable() const = 0;
  virtual DeltaTime AiActivationStartBatlleTime() const = 0;
  virtual DeltaTime BotsAiActivationStartBatlleTime() const = 0;
  virtual DeltaTime AiActivationDisconnectTime() const = 0;
  virtual DeltaTime ShortDPSCounter() const = 0;
  virtual DeltaTime LongDPSCounter() const = 0;
  virtual DeltaTime PlayersCheckPeriod() const = 0;
  virtual DeltaTime PlayersInactivityPeriod() const = 0;
  virtual const IHeroProgress& HeroProgress() const = 0;
  virtual int32_t BattleItemsSlotsCount() const = 0;
  virtual const ISurrenderConstants& Surrender() const = 0;
};

// Usable without any load, as each field has an initialiser. Deserialize can run again on the same
// object, and then the earlier values, not the initialisers, serve as fallbacks.
class MissionConstants final : public IMissionConstants {
 public:
  // The literals are matched against the stored data exactly as spelled, so a change of spelling
  // here needs the same change in the data.
  static constexpr const char* FN_STANDART_SPEED = "StandartSpeed";
  static constexpr const char* FN_HEALTH_PRIORITY_WEIGHTS = "HealthPriorityWeights";
  static constexpr const char* FN_DISTANCE_PRIORITY_WEIGHTS = "DistancePriorityWeights";
  static constexpr const char* FN_AI_START_BATTLE_ACTIVATION_DELAY = "AiActivationStartBatlleTime";
  static constexpr const char* FN_BOTS_AI_START_BATTLE_ACTIVATION_DELAY = "BotsAiActivationStartBatlleTime";
  static constexpr const char* FN_AI_DISCONNECT_ACTIVATION_DELAY = "AiActivationDisconnectTime";
  static constexpr const char* FN_BATTLE_ITEMS_SLOTS_COUNT = "BattleItemsSlotsCount";
  static constexpr const char* FN_SURRENDER = "Surrender";

  using WeightTable = Common::WeightTable;

  float mStandartSpeed = 1.0f;
  // Both tables begin empty, and an empty table gives a weight of 1 for every input until a load
  // fills it.
  WeightTable mHealthPriorityWeightTable;
  WeightTable mDistancePriorityWeightTable;
  // In seconds: 30 here, 2 for the bots' counterpart and 15 after a disconnect, unless the storage
  // folder says otherwise.
  float mAiActivationStartBatlleTime = 30.0f;
  float mBotsAiActivationStartBatlleTime = 2.0f;
  float mAiActivationDisconnectTime = 15.0f;
  float mShortDPSCounter = 3.0f;
  float mLongDPSCounter = 10.0f;
  float mPlayersCheckPeriod = 10.0f;
  float mPlayersInactivityPeriod = 60.0f;
  // The Common:: prefix is needed because HeroProgress is also the name of a getter in this class,
  // which hides the type.
  Common::HeroProgress mHeroProgress;
  int32_t mBattleItemsSlotsCount = 0;
  SurrenderConstants mSurrender;

  float StandartSpeed() const override { return mStandartSpeed; }
  // Refers to the live table, not a snapshot: a later Deserialize replaces the items under anyone
  // who kept the reference.
  const WeightTable& HealthPriorityWeightTable() const override { return mHealthPriorityWeightTable; }
  const WeightTable& DistancePriorityWeightTable() const override { return mDistancePriorityWeightTable; }
  DeltaTime AiActivationStartBatlleTime() const override { return DeltaTime::FromSeconds(mAiActivationStartBatlleTime); }
  DeltaTime BotsAiActivationStartBatlleTime() const override {
    return DeltaTime::FromSeconds(mBotsAiActivationStartBatlleTime);
  }
  DeltaTime AiActivationDisconnectTime() const override { return DeltaTime::FromSeconds(mAiActivationDisconnectTime); }
  DeltaTime ShortDPSCounter() const override { return DeltaTime::FromSeconds(mShortDPSCounter); }
  DeltaTime LongDPSCounter() const override { return DeltaTime::FromSeconds(mLongDPSCounter); }
  DeltaTime PlayersCheckPeriod() const override { return DeltaTime::FromSeconds(mPlayersCheckPeriod); }
  DeltaTime PlayersInactivityPeriod() const override { return DeltaTime::FromSeconds(mPlayersInactivityPeriod); }
  const IHeroProgress& HeroProgress() const override { return mHeroProgress; }
  int32_t BattleItemsSlotsCount() const override { return mBattleItemsSlotsCount; }
  const ISurrenderConstants& Surrender() const override { return mSurrender; }

  // No folder: "GlobalConstants not inited" and the defaults.
  void Deserialize(Shared::Storage::StorageFolder* from);
  // The surrender folder only when it holds anything.
  void Serialize(Shared::Storage::StorageFolder& to) const;
};

// Read-only view of an amount that has a start delay, a period, a start value and a periodic
// value. The timing itself is left to the reader of these numbers.
class IPeriodicValueParams {
 public:
  virtual ~IPeriodicValueParams() = default;
  virtual DeltaTime StartDelay() const = 0;
  virtual DeltaTime Period() const = 0;
  virtual int32_t StartValue() const = 0;
  virtual int32_t PeriodicValue() const = 0;
};

// All four fields start at 0, so a reader of Period() can meet a zero length when neither Init nor
// a load has set it.
class PeriodicValueParams final : public IPeriodicValueParams {
 public:
  static constexpr const char* FN_START_DELAY = "StartDelay";
  static constexpr const char* FN_PERIOD = "Period";
  static constexpr const char* FN_START_VALUE = "StartValue";
  static constexpr const char* FN_PERIODIC_VALUE = "PeriodicValue";

  float mStartDelay = 0.0f;
  float mPeriod = 0.0f;
  int32_t mStartValue = 0;
  int32_t mPeriodicValue = 0;

  DeltaTime StartDelay() const override { return DeltaTime::FromSeconds(mStartDelay); }
  DeltaTime Period() const override { return DeltaTime::FromSeconds(mPeriod); }
  int32_t StartValue() const override { return mStartValue; }
  int32_t PeriodicValue() const override { return mPeriodicValue; }
  // Sets only the repeating part. The start delay and start value keep what they had, so on a
  // fresh object both remain 0.
  void Init(float period, int32_t value) {
    mPeriod = period;
    mPeriodicValue = value;
  }
  void Deserialize(Shared::Storage::StorageFolder* from);
  void Serialize(Shared::Storage::StorageFolder& to) const;
};

// Coefficients addressed by a zero-based index; valid indices run from 0 to GetSerialCoeffsCount()
// - 1.
class ISerialKillingExpCoefficients {
 public:
  virtual ~ISerialKillingExpCoefficients() = default;
  virtual int32_t GetSerialCoeffsCount() const = 0;
  virtual float GetCoefficient(int32_t index) const = 0;
};

class SerialKillingExpCoefficients final : public ISerialKillingExpCoefficients {
 public:
  // Unset until a folder with at least one item is read. Unset and empty look the same from
  // outside: the count is 0, each lookup gives 0 and Serialize writes nothing.
  std::optional<std::vector<float>> Coefficients;

  int32_t GetSerialCoeffsCount() const override { return Coefficients ? int32_t(Coefficients->size()) : 0; }
  // 0 outside the array.
  float GetCoefficient(int32_t index) const override;
  // One float item per coefficient, named by its index.
  void Serialize(Shared::Storage::StorageFolder& to) const;
  // Item names are not looked at; a folder without items changes nothing.
  void Deserialize(Shared::Storage::StorageFolder& from);
};

// Sorts a score into three bands by fixed lower bounds, with no state of its own.
class MvpRangeCalculator {
 public:
  // Lower bounds are inclusive and on a scale where 0.4 means 40 percent, so passing 40 instead of
  // 0.4 would yield Gold.
  static constexpr float SILVER_RANGE_START = 0.4f;
  static constexpr float GOLD_RANGE_START = 0.7f;
  enum class MvpRangeType : int32_t { Bronze = 0, Silver = 1, Gold = 2 };

  static MvpRangeType GetRange(float impactPercent) {
    // The highest bound is tested first; in the other order 0.8 would already match Silver. As
    // written, 0.7 gives Gold, 0.5 Silver and 0.39 Bronze.
    if (impactPercent >= GOLD_RANGE_START) return MvpRangeType::Gold;
    if (impactPercent >= SILVER_RANGE_START) return MvpRangeType::Silver;
    return MvpRangeType::Bronze;
  }
};

}  // namespace Shared::Battle::Common
