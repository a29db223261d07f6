#pragma once

// The shelves of the store screen: each shelf lists cards, and each card
// carries its look and, by its kind, what it offers (a free container, a
// stepped container opened by videos, or store items).

#include <cstdint>
#include <memory>
#include <string>

#include "battle/common/descriptions/DescriptionBase.h"
#include "meta/database/DatabaseSupport.h"
#include "meta/database/Items.h"
#include "meta/database/Requirements.h"

namespace Shared::CommonData::Yal {

// The card of one shelf entry. Its kind is fixed by the class and not on
// the wire.
class ShelfItemDescription : public Serializer::IDataStruct {
 public:
  struct Types {
    static constexpr uint8_t Base = 0;
    static constexpr uint8_t Free = 1;
    static constexpr uint8_t Ads = 2;
    static constexpr uint8_t Store = 3;
    static constexpr uint8_t StoreWithList = 4;
  };

  uint8_t Type() const { return mType; }

  std::string Name;
  bool ShowBonus = false;
  std::string BonusText;
  float BonusValue = 0;
  bool ShowShield = false;
  uint32_t ShieldColor = 0;
  std::string ShieldText;
  uint32_t ShieldTextColor = 0;
  std::string ShieldIcon;
  bool ShowInfo = false;
  std::string InfoTitle;
  std::string InfoText;
  std::string Icon;
  // Sort key of the card on its shelf.
  float Order = 0;
  uint32_t BackColor = 0;
  uint32_t BackColor2 = 0;
  bool ShowAnimation = false;
  std::string AnimationIcon;

  // The card fields in their wire order (derived kinds write theirs first).
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  explicit ShelfItemDescription(uint8_t type) : mType(type) {}
  // Kind Base; the store item id is not kept.
  ShelfItemDescription(std::string name, std::string icon, int16_t order, int16_t storeItemId);

 private:
  uint8_t mType = Types::Base;
};

// A shelf of the store (type id 468).
class ShelfDescription final : public DescriptionBase {
 public:
  ShelfDescription() = default;
  std::string Name;
  RecordList<ShelfItemDescription> ShelfItems;
  // Name, ShelfItems (each with its type id), then the id and tag.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A free container pack on the shelf (type id 592).
class FreeShelfItemDescription final : public ShelfItemDescription {
 public:
  FreeShelfItemDescription() : ShelfItemDescription(Types::Free) {}
  explicit FreeShelfItemDescription(uint8_t type) : ShelfItemDescription(type) {}

  // The ContainersPackDescription whose free container the card hands out.
  int16_t FreeContainerPackId = 0;
  // The item shown on the card.
  std::unique_ptr<ItemWithCount> DropItem;
  RecordList<Requirement> Requirements;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A stepped container opened by rewarded videos (type id 593).
class AdsShelfItemDescription final : public ShelfItemDescription {
 public:
  AdsShelfItemDescription() : ShelfItemDescription(Types::Ads) {}
  explicit AdsShelfItemDescription(uint8_t type) : ShelfItemDescription(type) {}

  int16_t SteppedContainerId = 0;
  RecordList<Requirement> Requirements;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::CommonData::Yal
