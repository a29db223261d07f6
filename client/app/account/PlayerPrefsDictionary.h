#pragma once

// A small map from integer ids to integer values kept as one JSON text
// under one preferences key ({"records":[{"id":5,"value":1}]}); the meta
// screens keep markers of what the player has seen in such maps. Lookups
// scan from the front; every Set stores the whole list.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ids/ID.h"

namespace Client {

class PlayerPrefsDictionary {
 public:
  struct Record {
    int32_t id = 0;
    int32_t value = 0;
    bool operator==(const Record&) const = default;
  };

  // The dictionary under the key: empty for a missing or empty text; a text
  // that does not parse is cleared (the entry becomes ""), logged, and an
  // empty dictionary is used. It remembers the key.
  static PlayerPrefsDictionary Load(std::string_view playerPrefsKey);

  int32_t Get(int32_t id, int32_t defaultValue) const;
  template <class T>
  int32_t Get(Shared::ID<T> id, int32_t defaultValue) const {
    return Get(id.SerializeTo(), defaultValue);
  }
  // Updates the first record of the id or appends one, then stores.
  void Set(int32_t id, int32_t value);
  template <class T>
  void Set(Shared::ID<T> id, int32_t value) {
    Set(id.SerializeTo(), value);
  }
  void Save() const;
  void Save(std::string_view playerPrefsKey) const;

  const std::vector<Record>& Records() const { return records; }
  const std::string& Key() const { return _playerPrefsKey; }

  std::string ToJson() const;
  // Throws Platform::Json::JsonError for a text that is not such a map.
  static std::vector<Record> ParseRecords(std::string_view json);

 private:
  std::vector<Record> records;
  std::string _playerPrefsKey;
};

}  // namespace Client
