/*
 * Keeps the last chosen hero per mode and per class as one JSON record in the preferences. Load
 * reads the text through FromJson and Save writes what ToJson gives; both catch failures, log them
 * and fall back to having no record. Changes made through the setters stay in memory until Save is
 * called.
 */
#include "client/app/inventory/LastSelectedHeroesItemsIds.h"

#include <exception>

#include "log/Log.h"
#include "platform/json/Json.h"
#include "platform/prefs/Preferences.h"

namespace ArvMeta {

ItemID LastSelectedHeroesItemsIds::GetHeroItemIdForDaily(int16_t classId) const {
  if (!daily) return ItemID::Invalid;
  for (const ClassAndHero& entry : *daily) {
    if (entry.classId == classId) return FromRaw(entry.heroId);
  }
  return ItemID::Invalid;
}

// Keeps one entry per class by overwriting the one found. An invalid hero id does not remove the
// entry but stores 0 in it, which reads back as invalid.
void LastSelectedHeroesItemsIds::SetHeroItemIdForDaily(int16_t classId, ItemID heroId) {
  if (!daily) daily.emplace();
  for (ClassAndHero& entry : *daily) {
    if (entry.classId == classId) {
      entry.heroId = ToRaw(heroId);
      return;
    }
  }
  daily->push_back(ClassAndHero{classId, ToRaw(heroId)});
}

std::string LastSelectedHeroesItemsIds::ToJson() const {
  Platform::Json::OrderedValue record = Platform::Json::OrderedValue::object();
  record["notPreCombat"] = notPreCombat;
  record["story"] = story;
  record["coop"] = coop;
  record["halloween"] = halloween;
  record["aggregator"] = aggregator;
  // No list is written as null and an empty list as [], which keeps the two states apart in the
  // text.
  if (daily) {
    Platform::Json::OrderedValue list = Platform::Json::OrderedValue::array();
    for (const ClassAndHero& entry : *daily) {
      Platform::Json::OrderedValue item = Platform::Json::OrderedValue::object();
      item["classId"] = entry.classId;
      item["heroId"] = entry.heroId;
      list.push_back(std::move(item));
    }
    record["daily"] = std::move(list);
  } else {
    record["daily"] = nullptr;
  }
  return Platform::Json::Dump(record);
}

LastSelectedHeroesItemsIds LastSelectedHeroesItemsIds::FromJson(std::string_view text) {
  const Platform::Json::Value object = Platform::Json::ParseObject(text);
  LastSelectedHeroesItemsIds record;
  Platform::Json::Read(object, "notPreCombat", record.notPreCombat);
  Platform::Json::Read(object, "story", record.story);
  Platform::Json::Read(object, "coop", record.coop);
  Platform::Json::Read(object, "halloween", record.halloween);
  Platform::Json::Read(object, "aggregator", record.aggregator);
  if (const Platform::Json::Value* list = Platform::Json::ReadArray(object, "daily")) {
    // Made before the loop, so that an empty array gives an empty list and not none.
    record.daily.emplace();
    for (const Platform::Json::Value& item : *list) {
      // One bad entry fails the whole record: Load catches this and returns an empty one.
      if (!item.is_object()) throw Platform::Json::JsonError("an entry of \"daily\" is not an object");
      ClassAndHero entry;
      Platform::Json::Read(item, "classId", entry.classId);
      Platform::Json::Read(item, "heroId", entry.heroId);
      record.daily->push_back(entry);
    }
  }
  return record;
}

LastSelectedHeroesItemsIds LastSelectedHeroesItemsIds::Load() {
  Platform::Prefs::IPreferences& prefs = Platform::Prefs::Preferences();
  // A first run has no key, which is no error and logs nothing.
  if (!prefs.HasKey(PLAYER_PREFS_KEY)) return {};
  const std::string text = prefs.GetString(PLAYER_PREFS_KEY, "");
  try {
    return FromJson(text);
  } catch (const std::exception& e) {
    Shared::Log::e("LastSelectedHeroesItemsIds.Load() unreadable record ({0}): [{1}]", e.what(), text);
    return {};
  }
}

void LastSelectedHeroesItemsIds::Save() const {
  Platform::Prefs::IPreferences& prefs = Platform::Prefs::Preferences();
  try {
    prefs.SetString(PLAYER_PREFS_KEY, ToJson());
  } catch (const std::exception& e) {
    Shared::Log::e("LastSelectedHeroesItemsIds.Save() {0}", e.what());
    // The older text goes too, so the next Load gives an empty record instead of an outdated
    // choice.
    prefs.DeleteKey(PLAYER_PREFS_KEY);
  }
}

}  // namespace ArvMeta
