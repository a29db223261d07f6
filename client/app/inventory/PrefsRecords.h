#pragma once

// Removing records from a preference-backed id-to-value map: the kept
// records are written back as the whole map, once.

#include <string>
#include <vector>

#include "client/app/account/PlayerPrefsDictionary.h"
#include "platform/prefs/Preferences.h"

namespace ArvMeta {

// Drops every record `drop` accepts, walking from the last to the first;
// true (and the map written) when any was dropped.
template <class Drop>
bool RemoveRecords(Client::PlayerPrefsDictionary& dictionary, Drop drop) {
  const std::vector<Client::PlayerPrefsDictionary::Record>& records = dictionary.Records();
  std::vector<Client::PlayerPrefsDictionary::Record> kept;
  kept.reserve(records.size());
  bool dropped = false;
  for (size_t i = records.size(); i-- > 0;) {
    if (drop(records[i])) {
      dropped = true;
    } else {
      kept.insert(kept.begin(), records[i]);
    }
  }
  if (!dropped) return false;
  const std::string key = dictionary.Key();
  Platform::Prefs::Preferences().SetString(key, "");
  dictionary = Client::PlayerPrefsDictionary::Load(key);
  for (const auto& record : kept) dictionary.Set(record.id, record.value);
  dictionary.Save();
  return true;
}

}  // namespace ArvMeta
