#pragma once

// Records that store themselves in a storage folder, and the loaders of
// lists and id-keyed dictionaries of them: one sub-folder per record.

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/collections/HashDictionary.h"
#include "core/storage/StorageFolder.h"

namespace Shared::Storage {

// A record kept in a storage folder.
class ISerializable {
 public:
  virtual ~ISerializable() = default;
  virtual void Deserialize(StorageFolder& from) = 0;
  virtual void Serialize(StorageFolder& to) = 0;
};

class IUid {
 public:
  virtual ~IUid() = default;
  virtual uint32_t getUid() const = 0;
};

namespace Detail {

template <class T>
concept InfoRecord = std::derived_from<T, ISerializable> && std::default_initializable<T>;

// Appends the folder `folderName` to `to` and, for every present record
// (elements are pointers: unique_ptr, shared_ptr or plain; null ones are
// skipped), a folder `itemFolderName` that the record fills.
template <class Range>
std::shared_ptr<StorageFolder> SaveRecords(const Range& records, const std::string& folderName,
                                           const std::string& itemFolderName, StorageFolder* to) {
  if (!to || std::begin(records) == std::end(records)) return nullptr;
  auto folder = std::make_shared<StorageFolder>(folderName);
  to->AddItem(folder);
  for (const auto& record : records) {
    if (record == nullptr) continue;
    auto itemFolder = std::make_shared<StorageFolder>(itemFolderName);
    folder->AddItem(itemFolder);
    record->Serialize(*itemFolder);
  }
  return folder;
}

}  // namespace Detail

template <Detail::InfoRecord T>
class InfoListLoader {
 public:
  using List = std::vector<std::unique_ptr<T>>;

  // None when `from` is absent or empty; otherwise one record per
  // sub-folder, in order (items that are not folders are skipped).
  static std::optional<List> Load(StorageFolder* from) {
    if (!from || from->Count() == 0) return std::nullopt;
    List list;
    for (const StorageItemPtr& item : from->Items()) {
      auto* folder = item->Is(eStags::eSTAG_FOLDER) ? dynamic_cast<StorageFolder*>(item.get()) : nullptr;
      if (!folder) continue;
      auto record = std::make_unique<T>();
      record->Deserialize(*folder);
      list.push_back(std::move(record));
    }
    return list;
  }

  // A folder `folderName` appended to `to`, holding one folder
  // `itemFolderName` per present record in list order; none (and nothing
  // added) when the list or `to` is absent or the list is empty. Any list of
  // record pointers will do.
  template <class Records>
  static std::shared_ptr<StorageFolder> Save(const Records* list, const std::string& folderName,
                                             const std::string& itemFolderName, StorageFolder* to) {
    if (!list) return nullptr;
    return Detail::SaveRecords(*list, folderName, itemFolderName, to);
  }
};

template <Detail::InfoRecord T>
  requires std::derived_from<T, IUid>
class InfoDictionaryLoader {
 public:
  using Dictionary = HashDictionary<uint32_t, std::unique_ptr<T>>;

  // As InfoListLoader::Load, each record under its getUid(). A second
  // record with an id already present raises ArgumentException.
  static std::optional<Dictionary> Load(StorageFolder* from) {
    if (!from || from->Count() == 0) return std::nullopt;
    Dictionary dict;
    for (const StorageItemPtr& item : from->Items()) {
      auto* folder = item->Is(eStags::eSTAG_FOLDER) ? dynamic_cast<StorageFolder*>(item.get()) : nullptr;
      if (!folder) continue;
      auto record = std::make_unique<T>();
      record->Deserialize(*folder);
      const uint32_t uid = record->getUid();
      dict.Add(uid, std::move(record));
    }
    return dict;
  }

  // The values in the dictionary's enumeration order; keys are not written.
  template <class Value>
  static std::shared_ptr<StorageFolder> Save(const HashDictionary<uint32_t, Value>* dict,
                                             const std::string& folderName, const std::string& itemFolderName,
                                             StorageFolder* to) {
    if (!dict) return nullptr;
    std::vector<T*> records;
    records.reserve(static_cast<size_t>(dict->Count()));
    for (const auto& entry : *dict) records.push_back(entry.second == nullptr ? nullptr : &*entry.second);
    return Detail::SaveRecords(records, folderName, itemFolderName, to);
  }
};

}  // namespace Shared::Storage
