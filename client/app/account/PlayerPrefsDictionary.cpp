/*
 * Turns a list of id and value pairs into one JSON text and back, with the preferences as its
 * store. Load reads the text through ParseRecords and remembers the key; Set changes the list in
 * memory and then writes all of it back through Save and ToJson. ParseRecords reports bad input by
 * throwing, and Load turns that into an empty dictionary.
 */
#include "client/app/account/PlayerPrefsDictionary.h"

#include <exception>

#include "log/Log.h"
#include "platform/json/Json.h"
#include "platform/prefs/Preferences.h"

namespace Client {

namespace Json = Platform::Json;
using Platform::Prefs::Preferences;

std::vector<PlayerPrefsDictionary::Record> PlayerPrefsDictionary::ParseRecords(std::string_view json) {
  const Json::Value root = Json::ParseObject(json);
  std::vector<Record> out;
  const Json::Value* list = Json::ReadArray(root, "records");
  if (list == nullptr) return out;
  out.reserve(list->size());
  for (const Json::Value& item : *list) {
    if (item.is_null()) {
      // A null item keeps its place as a record with id 0 and value 0, so Get(0, 7) can then
      // return 0 instead of 7.
      out.push_back(Record{});
      continue;
    }
    if (!item.is_object()) throw Json::JsonError("a record of \"records\" is not an object");
    Record r;
    Json::Read(item, "id", r.id);
    Json::Read(item, "value", r.value);
    out.push_back(r);
  }
  return out;
}

PlayerPrefsDictionary PlayerPrefsDictionary::Load(std::string_view playerPrefsKey) {
  PlayerPrefsDictionary dictionary;
  dictionary._playerPrefsKey = std::string(playerPrefsKey);
  const std::string text = Preferences().GetString(playerPrefsKey, "");
  if (text.empty()) return dictionary;
  try {
    dictionary.records = ParseRecords(text);
  } catch (const std::exception& e) {
    // Emptying the entry makes the next Load stop at the empty-text check instead of failing on
    // the same text again.
    Preferences().SetString(playerPrefsKey, "");
    Shared::Log::e("PlayerPrefsDictionary.Load('{0}'): {1}", std::string(playerPrefsKey), std::string(e.what()));
    dictionary.records.clear();
  }
  return dictionary;
}

int32_t PlayerPrefsDictionary::Get(int32_t id, int32_t defaultValue) const {
  for (const Record& r : records) {
    if (r.id == id) return r.value;
  }
  return defaultValue;
}

void PlayerPrefsDictionary::Set(int32_t id, int32_t value) {
  bool found = false;
  for (Record& r : records) {
    if (r.id == id) {
      r.value = value;
      found = true;
      // Stopping at the first match mirrors Get: with records {5,1} and {5,2}, Set(5, 9) changes
      // the first one, and Get(5, 0) then returns 9.
      break;
    }
  }
  if (!found) records.push_back(Record{id, value});
  Save();
}

std::string PlayerPrefsDictionary::ToJson() const {
  Json::OrderedValue list = Json::OrderedValue::array();
  for (const Record& r : records) {
    Json::OrderedValue item = Json::OrderedValue::object();
    item["id"] = r.id;
    item["value"] = r.value;
    list.push_back(std::move(item));
  }
  Json::OrderedValue root = Json::OrderedValue::object();
  root["records"] = std::move(list);
  return Json::Dump(root);
}

void PlayerPrefsDictionary::Save() const { Save(_playerPrefsKey); }

void PlayerPrefsDictionary::Save(std::string_view playerPrefsKey) const {
  Preferences().SetString(playerPrefsKey, ToJson());
}

}  // namespace Client
