#pragma once

// Offers (time-limited deals, kind Offer) with their pictures, and the offer
// wall table "OfferWallDb" that maps an outside service's rewards to items.

#include <cstdint>
#include <string>

#include "meta/database/Items.h"
#include "meta/database/Requirements.h"

namespace Shared::CommonData::Yal {

namespace Offers {

enum class OfferItemActivationType : uint8_t { ByEvents = 0, FromDropItems = 1 };

// A clickable area of an offer picture (type id 436).
class PositionAndSize final : public Serializer::IDataStruct {
 public:
  int32_t targetIndex = 0;
  int32_t buttonPosX = 0;
  int32_t buttonPosY = 0;
  int32_t buttonSizeX = 0;
  int32_t buttonSizeY = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A picture with clickable areas (type id 435).
class InteractablePicture final : public Serializer::IDataStruct {
 public:
  std::string picture;
  RecordList<PositionAndSize> buttons;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// An offer (type id 434, kind Offer).
class OfferItemDescription final : public ItemBaseDescription {
 public:
  OfferItemDescription() = default;
  // Seconds; 0 or less: none.
  int32_t Delay = 0;
  // Seconds; 0 or less: it does not expire.
  int32_t ExpireTime = 0;
  RecordList<Requirement> Requirements;
  bool Enabled = false;
  RecordList<InteractablePicture> Pictures;
  float Discount = 0;
  OfferItemActivationType ActivationType = OfferItemActivationType::ByEvents;

  SystemTimeSpan DelaySpan() const { return SecondsSpan(Delay); }
  SystemTimeSpan ExpireTimeSpan() const { return SecondsSpan(ExpireTime); }
  bool HasDelay() const { return Delay > 0; }
  bool HasExpiration() const { return ExpireTime > 0; }

  ItemType ItemDescType2() const override { return ItemType::Offer; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Offers

using Offers::OfferItemDescription;

// One reward of the offer wall service (type id 596).
class OfferWallRewardDescription final : public DescriptionBase {
 public:
  OfferWallRewardDescription() = default;
  std::string TheirItemName;
  int16_t OurItemDescId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The top model of "OfferWallDb" (type id 597).
class OfferWallDataContainer final : public Serializer::IDataStruct {
 public:
  RecordList<OfferWallRewardDescription> Rewards;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The offer wall table, file "OfferWallDb" (read by the server).
class OfferWallDescriptions final : public TolvaneDataContainerDescriptions<OfferWallDataContainer> {
 public:
  OfferWallDescriptions() = default;
  // By TheirItemName.
  const HashDictionary<std::string, const OfferWallRewardDescription*>& Rewards() const { return mRewards; }
  std::string FileName() const override { return "OfferWallDb"; }

 protected:
  void InitFromContainer(ContainerField container) override;
  void Clear() override { mRewards = {}; }

 private:
  HashDictionary<std::string, const OfferWallRewardDescription*> mRewards;
};

}  // namespace Shared::CommonData::Yal
