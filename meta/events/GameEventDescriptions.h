#pragma once

// Time-limited game events: the event item description (one class per kind)
// names its rules, a data record of the item database's game event data
// map, by DataId; post-processing links the two. Also the separate game
// events data file.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/DescriptionBase.h"
#include "core/collections/HashDictionary.h"
#include "meta/database/DatabaseSupport.h"
#include "meta/database/Drops.h"
#include "meta/database/Items.h"
#include "meta/database/Requirements.h"

namespace Shared::CommonData::Yal {

enum class GameEventType : uint8_t { Quest = 0, Store = 1, Coop = 2, Halloween = 3, BattlePass = 4 };

class GameEventDescriptionData;
class StoreGameEventDescriptionData;

// The base of every event kind's item description.
class GameEventDescription : public ItemBaseDescription {
 public:
  // The texts and pictures of the event's screens (type id 559).
  class VisualDescription final : public Serializer::IDataStruct {
   public:
    std::string Name;
    std::string Description;
    std::string InfoTitle;
    std::string InfoText;
    std::string RewardPreviewTitle;
    std::string RewardPreviewText;
    std::string IconImage;
    std::string BannerImage;
    std::string CompletePopupTitle;
    std::string CompletePopupText;
    std::optional<int16_t> SuperStoreItemId;
    std::string SuperStoreItemIcon;
    // Currencies shown in the top panel while the event is open.
    std::vector<int16_t> TopPanelCurrencies;
    bool ShowShopButton = false;
    std::string ShopButtonIcon;
    std::string ShopButtonText;
    RecordList<WhereToFindItem> ShopButtonGoTo;
    // Sort key among events.
    float Order = 0;

    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  // Id of the event's record in the database's game event data map.
  int16_t DataId = 0;

  // The linked data record; null before post-processing.
  virtual const GameEventDescriptionData* Data() const = 0;

  // DataId, then the item base block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  GameEventDescription() = default;

  // The record under DataId as the kind's data class. A missing record or
  // one of another class is a design-data fault that refuses the file
  // (DescriptionsLoadException naming the map and the id).
  template <class TData>
  const TData* ResolveData(const ItemsDescriptions& itemsDescriptions) const {
    const GameEventDescriptionData* data = FindData(itemsDescriptions);
    const TData* typed = dynamic_cast<const TData*>(data);
    if (!typed) FailWrongClass(data, TypeName<TData>());
    return typed;
  }

 private:
  const GameEventDescriptionData* FindData(const ItemsDescriptions& itemsDescriptions) const;
  [[noreturn]] void FailWrongClass(const GameEventDescriptionData* data, const std::string& expected) const;
};

// An exchange applied for an event (type id 572).
class GameEventCompensationDescription final : public Serializer::IDataStruct {
 public:
  std::unique_ptr<ItemWithCount> WhatToTake;
  std::unique_ptr<ItemWithCount> WhatToGive;
  bool RemoveItem = false;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The rules of an event; its Id keys the game event data map.
class GameEventDescriptionData : public DescriptionBase {
 public:
  // When the event starts for a player, and when the client shows it.
  RecordList<PlayerRequirement> Requirements;
  RecordList<PlayerRequirement> ShowOnClientRequirements;
  // Drops granted when the event is activated.
  RecordList<DropItems> DropOnActivate;
  // What ends the event.
  RecordList<AccumulatorRequirement> DeactivateRequirements;
  // Item description ids taken from the player when the event ends.
  std::vector<int16_t> TakeOnDeactivate;
  RecordList<GameEventCompensationDescription> Compensations;
  RecordList<ExternalDropItems> ExternalDrop;
  std::unique_ptr<GameEventDescription::VisualDescription> Visual;

  // Fixed by the class.
  virtual GameEventType EventType() const = 0;

  // The eight fields above in order, then the id and tag.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  GameEventDescriptionData() = default;
};

// The rules of a quest event (type id 609).
class QuestGameEventDescriptionData final : public GameEventDescriptionData {
 public:
  // The quest list description the event runs.
  int16_t QuestListDescId = 0;
  GameEventType EventType() const override { return GameEventType::Quest; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A quest event (type id 553, kind QuestGameEvent).
class QuestGameEventDescription final : public GameEventDescription {
 public:
  QuestGameEventDescription() = default;
  const QuestGameEventDescriptionData* QuestData = nullptr;

  ItemType ItemDescType2() const override { return ItemType::QuestGameEvent; }
  const GameEventDescriptionData* Data() const override { return QuestData; }
  void OnPostprocess(ItemsDescriptions& itemsDescriptions) override;
};

// A store event (type id 570, kind StoreGameEvent).
class StoreGameEventDescription final : public GameEventDescription {
 public:
  // One card of the event's store (type id 583).
  class StoreGameEventElement final : public Serializer::IDataStruct {
   public:
    std::string Name;
    std::string Icon;
    std::string OpenBoxIcon;
    uint32_t GradientColor1 = 0;
    uint32_t GradientColor2 = 0;
    uint32_t GradientColor3 = 0;
    bool ShowDescription = false;
    std::string Description;
    // Store item ids that sell one, and many.
    int16_t OneStoreItem = 0;
    std::optional<int16_t> ManyStoreItem;
    RecordList<Yal::FakeDrop> FakeDrop;

    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  StoreGameEventDescription() = default;
  const StoreGameEventDescriptionData* StoreData = nullptr;

  ItemType ItemDescType2() const override { return ItemType::StoreGameEvent; }
  const GameEventDescriptionData* Data() const override;
  void OnPostprocess(ItemsDescriptions& itemsDescriptions) override;
};

// The rules of a store event (type id 610).
class StoreGameEventDescriptionData final : public GameEventDescriptionData {
 public:
  RecordList<StoreGameEventDescription::StoreGameEventElement> Elements;
  GameEventType EventType() const override { return GameEventType::Store; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

inline const GameEventDescriptionData* StoreGameEventDescription::Data() const { return StoreData; }

// The top model of the game events data file (no type id: written inline).
struct GameEventsDataContainer {
  // Every element with its type id.
  RecordList<GameEventDescription> GameEvents;
  bool Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(GameEvents); }
};

class IGameEventsDescriptions {
 public:
  virtual ~IGameEventsDescriptions() = default;
  virtual const HashDictionary<int16_t, const GameEventDescription*>& GameEvents() const = 0;
};

// The game events data file "GameEventsDb" (the client reads its events
// through the item database; tools and servers read this one).
class GameEventsDescriptions final : public TolvaneDataContainerDescriptions<GameEventsDataContainer>,
                                     public IGameEventsDescriptions {
 public:
  GameEventsDescriptions() = default;
  std::string FileName() const override { return "GameEventsDb"; }
  const HashDictionary<int16_t, const GameEventDescription*>& GameEvents() const override { return mGameEvents; }

 protected:
  // Keeps the container and keys its events by id; an id met twice refuses
  // the file.
  void InitFromContainer(ContainerField container) override;
  void Clear() override { mGameEvents = {}; }

 private:
  HashDictionary<int16_t, const GameEventDescription*> mGameEvents;
};

}  // namespace Shared::CommonData::Yal
