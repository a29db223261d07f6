#pragma once

// Storage folders of mission data written in a line per key, for the
// scenario's triggers, actions and quests.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/storage/StorageFolder.h"
#include "core/storage/StorageValues.h"

namespace Testing::Trusted {

class Folder {
 public:
  explicit Folder(std::string name = "item")
      : mFolder(std::make_shared<Shared::Storage::StorageFolder>(std::move(name))) {}
  Folder& Int(const std::string& key, int32_t v) {
    mFolder->AddItem(std::make_shared<Shared::Storage::StorageInt>(key, v));
    return *this;
  }
  Folder& Bool(const std::string& key, bool v) {
    mFolder->AddItem(std::make_shared<Shared::Storage::StorageBool>(key, v));
    return *this;
  }
  Folder& Float(const std::string& key, float v) {
    mFolder->AddItem(std::make_shared<Shared::Storage::StorageFloat>(key, v));
    return *this;
  }
  Folder& Double(const std::string& key, double v) {
    mFolder->AddItem(std::make_shared<Shared::Storage::StorageDouble>(key, v));
    return *this;
  }
  Folder& Str(const std::string& key, const std::string& v) {
    mFolder->AddItem(std::make_shared<Shared::Storage::StorageString>(key, v));
    return *this;
  }
  Folder& Sub(const std::string& key, Folder sub) {
    sub.mFolder->SetName(key);
    mFolder->AddItem(sub.mFolder);
    return *this;
  }
  // A sub-folder `key` holding the folders in order, named by their index.
  Folder& List(const std::string& key, std::vector<Folder> items) {
    Folder list;
    for (size_t i = 0; i < items.size(); ++i) list.Sub(std::to_string(i), items[i]);
    return Sub(key, list);
  }
  // "Actions" with the given action folders.
  Folder& Actions(std::vector<Folder> actions) { return List("Actions", std::move(actions)); }
  Shared::Storage::StorageFolder& operator*() const { return *mFolder; }
  const std::shared_ptr<Shared::Storage::StorageFolder>& Ptr() const { return mFolder; }

 private:
  std::shared_ptr<Shared::Storage::StorageFolder> mFolder;
};

}  // namespace Testing::Trusted
