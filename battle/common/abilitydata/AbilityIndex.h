#pragma once

// The ability index both data files keep: their ability records by id, by
// name id and by name, built once in file order.
//
// A name seen before is logged ("Ability name {0} dublicates") and that
// record is left out of every map. An id or a name id seen before under a
// new name is logged with the record; the first keeps the key and the
// record still enters the other maps. Name id 0 (no name) and an absent
// name are not indexed.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "log/Log.h"

namespace Shared::Battle::Common {

template <class TRecord>
class AbilityIndex {
 public:
  // Absent until built (a file that did not open, or no ability array).
  bool Exists() const { return mBuilt; }

  void Build(const std::vector<TRecord>& records) {
    mBuilt = true;
    mById.reserve(records.size());
    mByNameId.reserve(records.size());
    for (const TRecord& record : records) {
      if (record.Name && mByName.contains(*record.Name)) {
        Log::e("Ability name {0} dublicates", *record.Name);
        continue;
      }
      if (!mById.try_emplace(record.Id, &record).second) {
        Log::e("Ability id {0} dublicates: {1}", record.Id, Describe(record));
      }
      if (record.NameId != 0 && !mByNameId.try_emplace(record.NameId, &record).second) {
        Log::e("Ability name id {0} dublicates: {1}", record.NameId, Describe(record));
      }
      if (record.Name) mByName.emplace(*record.Name, &record);
    }
  }

  const TRecord* FindById(int32_t id) const {
    auto it = mById.find(id);
    return it == mById.end() ? nullptr : it->second;
  }
  const TRecord* FindByNameId(uint16_t nameId) const {
    if (nameId == 0) return nullptr;
    auto it = mByNameId.find(nameId);
    return it == mByNameId.end() ? nullptr : it->second;
  }
  const TRecord* FindByName(std::string_view name) const {
    if (name.empty()) return nullptr;
    auto it = mByName.find(name);
    return it == mByName.end() ? nullptr : it->second;
  }

 private:
  static std::string Describe(const TRecord& record) {
    return "Id = " + std::to_string(record.Id) + ", NameId = " + std::to_string(record.NameId) +
           ", Name = " + record.Name.value_or("null");
  }

  bool mBuilt = false;
  // The records stay in the container they were read into.
  std::unordered_map<int32_t, const TRecord*> mById;
  std::unordered_map<uint16_t, const TRecord*> mByNameId;
  std::map<std::string, const TRecord*, std::less<>> mByName;
};

}  // namespace Shared::Battle::Common
