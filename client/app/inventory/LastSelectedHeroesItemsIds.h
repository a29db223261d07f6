#pragma once

// The heroes last taken into battle, per mode (the heroes screen, story,
// co-op, Halloween, aggregator) and, for daily chains, per hero class; kept
// as JSON in the preferences under "LastSelectedHeroesItemsIds". A hero is
// its raw item id, 0 meaning none: the invalid id is written as 0 and 0
// reads back as the invalid id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"

namespace ArvMeta {

class LastSelectedHeroesItemsIds {
 public:
  static constexpr const char* PLAYER_PREFS_KEY = "LastSelectedHeroesItemsIds";

  struct ClassAndHero {
    int16_t classId = 0;
    int32_t heroId = 0;
    bool operator==(const ClassAndHero&) const = default;
  };

  int32_t notPreCombat = 0;
  int32_t story = 0;
  int32_t coop = 0;
  int32_t halloween = 0;
  int32_t aggregator = 0;
  // None until a daily battle was remembered.
  std::optional<std::vector<ClassAndHero>> daily;

  bool operator==(const LastSelectedHeroesItemsIds&) const = default;

  ItemID GetHeroItemIdForNotPreCombat() const { return FromRaw(notPreCombat); }
  void SetHeroItemIdForNotPreCombat(ItemID heroId) { notPreCombat = ToRaw(heroId); }
  ItemID GetHeroItemIdForStory() const { return FromRaw(story); }
  void SetHeroItemIdForStory(ItemID heroId) { story = ToRaw(heroId); }
  ItemID GetHeroItemIdForCoop() const { return FromRaw(coop); }
  void SetHeroItemIdForCoop(ItemID heroId) { coop = ToRaw(heroId); }
  ItemID GetHeroItemIdForHalloween() const { return FromRaw(halloween); }
  void SetHeroItemIdForHalloween(ItemID heroId) { halloween = ToRaw(heroId); }
  ItemID GetHeroItemIdForAggregator() const { return FromRaw(aggregator); }
  void SetHeroItemIdForAggregator(ItemID heroId) { aggregator = ToRaw(heroId); }
  // The entry of the class; invalid without one.
  ItemID GetHeroItemIdForDaily(int16_t classId) const;
  // Overwrites the class's entry or appends one (making the list).
  void SetHeroItemIdForDaily(int16_t classId, ItemID heroId);

  // {"notPreCombat":..,"story":..,"coop":..,"halloween":..,"aggregator":..,
  //  "daily":[{"classId":..,"heroId":..}] or null}
  std::string ToJson() const;
  // Absent members keep 0 (daily: none); throws Platform::Json::JsonError
  // for a text that is not such a record.
  static LastSelectedHeroesItemsIds FromJson(std::string_view text);

  // The stored record; none stored gives the empty record, an unreadable one
  // the empty record and one error line.
  static LastSelectedHeroesItemsIds Load();
  // Writes the record under the key; a failure is logged and the key deleted.
  void Save() const;

 private:
  static ItemID FromRaw(int32_t raw) { return raw == 0 ? ItemID::Invalid : ItemID(raw); }
  static int32_t ToRaw(ItemID id) { return id.IsValid() ? id.mId : 0; }
};

}  // namespace ArvMeta
