#pragma once

// The rewarded-video item: the settings of the building and craft speed-ups
// one watched video gives, and the calculator of the time it takes off.

#include <cstdint>
#include <memory>
#include <string>

#include "battle/common/descriptions/DescriptionBase.h"
#include "core/time/DateTime.h"
#include "meta/database/DatabaseSupport.h"
#include "meta/database/Requirements.h"

namespace Shared::CommonData::Yal {

class IRewardedVideoSpeedupDescription {
 public:
  virtual ~IRewardedVideoSpeedupDescription() = default;
  // Percent of the duration one video takes off.
  virtual int32_t SpeedupPercent() const = 0;
  // The rounding step.
  virtual SystemTimeSpan SpeedupStep() const = 0;
  virtual SystemTimeSpan MinSpeedupTime() const = 0;
  virtual SystemTimeSpan MaxSpeedupTime() const = 0;
};

// Speed-ups of building grade-ups (type id 524).
class RewardedVideoBuildingSpeedupDescription final : public Serializer::IDataStruct,
                                                      public IRewardedVideoSpeedupDescription {
 public:
  int32_t mSpeedupPercent = 0;
  int32_t SpeedupStepMinutes = 0;
  int32_t MinSpeedupMinutes = 0;
  int32_t MaxSpeedupMinutes = 0;
  // Most speed-ups of one grade-up, and in total.
  int32_t MaxSpeedupsPerBuilding = 0;
  int32_t MaxSpeedupsSum = 0;
  // Which buildings may be sped up.
  RecordList<ItemRequirement> BuildingRequirements;

  int32_t SpeedupPercent() const override { return mSpeedupPercent; }
  SystemTimeSpan SpeedupStep() const override { return MinutesSpan(SpeedupStepMinutes); }
  SystemTimeSpan MinSpeedupTime() const override { return MinutesSpan(MinSpeedupMinutes); }
  SystemTimeSpan MaxSpeedupTime() const override { return MinutesSpan(MaxSpeedupMinutes); }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Speed-ups of craft orders (type id 594).
class RewardedVideoCraftSpeedupDescription final : public Serializer::IDataStruct,
                                                   public IRewardedVideoSpeedupDescription {
 public:
  int32_t mSpeedupPercent = 0;
  int32_t SpeedupStepMinutes = 0;
  int32_t MinSpeedupMinutes = 0;
  int32_t MaxSpeedupMinutes = 0;
  int32_t MaxSpeedupsPerOrder = 0;
  int32_t MaxSpeedupsSum = 0;

  int32_t SpeedupPercent() const override { return mSpeedupPercent; }
  SystemTimeSpan SpeedupStep() const override { return MinutesSpan(SpeedupStepMinutes); }
  SystemTimeSpan MinSpeedupTime() const override { return MinutesSpan(MinSpeedupMinutes); }
  SystemTimeSpan MaxSpeedupTime() const override { return MinutesSpan(MaxSpeedupMinutes); }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The rewarded-video item (type id 523, kind RewardedVideo).
class RewardedVideoItemDescription final : public ItemBaseDescription {
 public:
  RewardedVideoItemDescription() = default;

  // Hour of the daily reset (the server applies it).
  int32_t ResetHour = 0;
  std::unique_ptr<RewardedVideoBuildingSpeedupDescription> BuildingSpeedups;
  std::unique_ptr<RewardedVideoCraftSpeedupDescription> CraftSpeedups;
  // When the offer wall is offered.
  RecordList<Requirement> OfferWallRequirements;

  ItemType ItemDescType2() const override { return ItemType::RewardedVideo; }
  // ResetHour, BuildingSpeedups, CraftSpeedups, OfferWallRequirements, then
  // the item base block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class RewardedVideoSpeedupTimeCalculator {
 public:
  // The time one video takes off a task of duration `time`: the percent of
  // it in whole steps (halves to even), kept within the minimum and maximum.
  // A step that is not positive is a design fault: logged, and the minimum.
  // Never allocates on the normal path.
  static SystemTimeSpan Calculate(const IRewardedVideoSpeedupDescription& description, SystemTimeSpan time);
};

}  // namespace Shared::CommonData::Yal
