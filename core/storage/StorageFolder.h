#pragma once

// Folders of the storage tree: ordered items (duplicates allowed, file order
// kept), lookups by name that start after the previous hit, typed getters
// with defaults, and the merge of one tree into another.

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/TypeName.h"
#include "core/diag/LogFront.h"
#include "core/storage/StorageItem.h"

namespace Shared::Storage {

class StorageItemReaderBase;

// A list of shared objects in insertion order.
template <class T>
class ObjectList {
 public:
  using Ptr = std::shared_ptr<T>;

  ObjectList() = default;
  explicit ObjectList(int32_t capacity) { mItems.reserve(capacity > 0 ? static_cast<size_t>(capacity) : 0); }
  ObjectList(const ObjectList&) = default;
  ObjectList(ObjectList&&) noexcept = default;
  ObjectList& operator=(const ObjectList&) = default;
  ObjectList& operator=(ObjectList&&) noexcept = default;
  virtual ~ObjectList() = default;

  const std::vector<Ptr>& Items() const { return mItems; }
  int32_t Count() const { return static_cast<int32_t>(mItems.size()); }
  void Clear() { mItems.clear(); }
  virtual void Add(Ptr obj) { mItems.push_back(std::move(obj)); }
  // GetEnumerator: in order.
  auto begin() const { return mItems.begin(); }
  auto end() const { return mItems.end(); }

  // The element at the index; none outside 0 to Count - 1.
  const Ptr& GetItem(int32_t index) const {
    if (index < 0 || index >= Count()) return None();
    return mItems[static_cast<size_t>(index)];
  }
  // Index of the very same object, -1 when it is not in the list.
  int32_t FindItem(const T* obj) const {
    for (size_t i = 0; i < mItems.size(); ++i) {
      if (mItems[i].get() == obj) return static_cast<int32_t>(i);
    }
    return -1;
  }
  bool RemoveItem(const T* obj) {
    const int32_t i = FindItem(obj);
    if (i < 0) return false;
    mItems.erase(mItems.begin() + i);
    return true;
  }
  // Logs "Incorrect array index: {0}" and gives false outside 0 to Count - 1.
  bool RemoveItem(int32_t index) {
    if (index < 0 || index >= Count()) {
      LogFront::e("Incorrect array index: {0}", index);
      return false;
    }
    mItems.erase(mItems.begin() + index);
    return true;
  }

 protected:
  static const Ptr& None() {
    static const Ptr none;
    return none;
  }

  std::vector<Ptr> mItems;
};

// The items of a folder, with the remembered position of the last lookup.
class FolderItems : public ObjectList<StorageItem> {
 public:
  using ObjectList::GetItem;
  using ObjectList::RemoveItem;

  FolderItems() = default;

  // Appends; with checkUniqName a same-named item blocks it ("Dublicate item
  // name", false). A null item is never added.
  bool AddItem(StorageItemPtr item, bool checkUniqName);
  // Replaces the first item of the same name and kind, else appends (unless notAdd).
  void SetItem(StorageItemPtr item, bool notAdd = false);
  const StorageItemPtr& GetItem(NameRef name) { return GetItemIndexed(name); }
  // (An index on a list one may change, so that 0 is not taken for a name.)
  const StorageItemPtr& GetItem(int32_t index) { return ObjectList::GetItem(index); }
  // From just after the previous hit, wrapping round; a hit is remembered.
  const StorageItemPtr& GetItemIndexed(NameRef name);
  // The first of that name from index 0; the remembered position stays.
  const StorageItemPtr& GetItemScan(NameRef name) const;
  // The first (or every) item of that name; true when any was removed.
  bool RemoveItem(NameRef name, bool removeAll);
  void RemoveAll() { Clear(); }
  // Pairwise Equals in order.
  bool Equals(const FolderItems& other) const;
  // Deep copies, in order, with a fresh remembered position.
  FolderItems Clone() const;

  int32_t PrevGetItemIndex() const { return mPrevGetItemIndex; }

 private:
  int32_t IndexOf(NameRef name) const;

  int32_t mPrevGetItemIndex = -1;
};

class StorageFolder final : public StorageItem {
 public:
  static constexpr std::string_view StorageTag = "folder";
  // The item name the storage readers use by default.
  static constexpr std::string_view STRG_ITEM_NAME = "strg";

  StorageFolder() : StorageItem(eStags::eSTAG_FOLDER) {}
  explicit StorageFolder(std::string name) : StorageItem(std::move(name), eStags::eSTAG_FOLDER) {}
  // Same name and kind, deep copies of the items; the value text is not copied.
  StorageFolder(const StorageFolder& from);

  const std::optional<std::string>& Value() const { return mValue; }
  void SetValue(std::optional<std::string> value) { mValue = std::move(value); }
  FolderItems& Items() { return mItems; }
  const FolderItems& Items() const { return mItems; }
  int32_t Count() const { return mItems.Count(); }

  std::string_view Datatag() const override { return StorageTag; }
  StorageItemPtr Clone() const override { return std::make_shared<StorageFolder>(*this); }
  // Logs "StorageFolder.Set: unsupported"; nothing changes.
  void Set(const StorageItem& from) override;
  // Same count and pairwise equal items; names and value texts do not count.
  bool Equals(const StorageItem& other) const override;
  bool Deserialize(const XmlElement& element, uint32_t options = 0) override;
  bool Deserialize(XmlReader& reader, uint32_t options = 0) override;
  bool Serialize(XmlContainer container, uint32_t options = 0) const override;

  void CopyFrom(const StorageFolder& from);
  void Clear() { mItems.RemoveAll(); }
  void RemoveAllItems() { mItems.RemoveAll(); }
  bool AddItem(StorageItemPtr item) { return mItems.AddItem(std::move(item), false); }
  bool AddItem(StorageItemPtr item, bool checkUniqName) { return mItems.AddItem(std::move(item), checkUniqName); }
  void SetItem(StorageItemPtr item) { mItems.SetItem(std::move(item)); }

  const StorageItemPtr& GetItem(NameRef name) { return mItems.GetItemIndexed(name); }
  const StorageItemPtr& GetItem(int32_t index) const { return mItems.GetItem(index); }
  const StorageItemPtr& GetItem(int32_t index) { return mItems.GetItem(index); }
  // The item of that name when it is a folder, else none.
  std::shared_ptr<StorageFolder> GetFolder(NameRef name);
  // As GetFolder; logs "Folder not found: {0}" when there is none.
  std::shared_ptr<StorageFolder> GetFolderMustPresent(NameRef name);
  StorageItemPtr GetFolderItem(NameRef folderName, NameRef itemName);
  // asString of that item; absent when the folder or the item is missing.
  std::optional<std::string> GetFolderItemAsString(NameRef folderName, NameRef itemName);
  // asUInt of that item; 0 when either is missing or its text is empty.
  uint32_t GetFolderItemAsUint(NameRef folderName, NameRef itemName);

  bool RemoveItem(const StorageItem* item) { return mItems.RemoveItem(item); }
  bool RemoveItem(const StorageItemPtr& item) { return mItems.RemoveItem(item.get()); }
  bool RemoveItem(NameRef name) { return mItems.RemoveItem(name, false); }
  bool RemoveAllItems(NameRef name) { return mItems.RemoveItem(name, true); }

  // Merges `from` into this folder: folders present on both sides merge
  // recursively, every other item is put (a deep copy) with SetItem.
  void OverwriteFolders(const StorageFolder& from);

  // Typed getters. The signed ones give the default also when the item's
  // text is empty (an empty str item, a folder); the others convert.
  std::string GetItemAsString(NameRef name);
  std::string GetItemAsString(NameRef name, std::string def);
  int32_t GetItemAsInt(NameRef name) { return GetItemAsInt(name, 0); }
  int32_t GetItemAsInt(NameRef name, int32_t def);
  int64_t GetItemAsInt64(NameRef name) { return GetItemAsInt64(name, 0); }
  int64_t GetItemAsInt64(NameRef name, int64_t def);
  uint32_t GetItemAsUInt(NameRef name) { return GetItemAsUInt(name, 0); }
  uint32_t GetItemAsUInt(NameRef name, uint32_t def);
  uint64_t GetItemAsUInt64(NameRef name) { return GetItemAsUInt64(name, 0); }
  uint64_t GetItemAsUInt64(NameRef name, uint64_t def);
  double GetItemAsDouble(NameRef name) { return GetItemAsDouble(name, 0); }
  double GetItemAsDouble(NameRef name, double def);
  float GetItemAsFloat(NameRef name) { return GetItemAsFloat(name, 0); }
  float GetItemAsFloat(NameRef name, float def);
  bool GetItemAsBool(NameRef name) { return GetItemAsBool(name, false); }
  bool GetItemAsBool(NameRef name, bool def);
  uint8_t GetItemAsByte(NameRef name) { return GetItemAsByte(name, 0); }
  uint8_t GetItemAsByte(NameRef name, uint8_t def);

  // T's default when the item is missing, else the conversion T names (bool,
  // the four integer widths but a byte, float, double, text). Any other T
  // logs "Invalid type '{0}' for method GetItemAsT<T>" and gives T's default.
  template <class T>
  T GetItemAsT(NameRef name);

  // The sub-folder's item through a reader. A missing sub-folder gives false
  // (with check: the warning "Can't read storage folder 'name'").
  bool readFolderItem(StorageItemReaderBase& reader, NameRef folderName, NameRef itemName, bool check);
  bool readFolderItem(StorageItemReaderBase& reader, NameRef folderName, NameRef itemName) {
    return readFolderItem(reader, folderName, itemName, false);
  }
  // The sub-folder's item "strg". (Only a bool is taken for `check`: an
  // item name given as a text literal must not turn into one.)
  bool readFolderItem(StorageItemReaderBase& reader, NameRef folderName, std::same_as<bool> auto check) {
    return readFolderItem(reader, folderName, STRG_ITEM_NAME, bool(check));
  }
  bool readFolderItem(StorageItemReaderBase& reader, NameRef folderName) {
    return readFolderItem(reader, folderName, STRG_ITEM_NAME, false);
  }

  // How deep folders may nest in what the readers take from a file; deeper
  // nesting fails the read. No honest data file comes near the default.
  static constexpr int32_t DEFAULT_MAX_READ_DEPTH = 128;
  static int32_t MaxReadDepth();
  static void SetMaxReadDepth(int32_t depth);

 private:
  std::optional<std::string> mValue;
  FolderItems mItems;
};

template <class T>
T StorageFolder::GetItemAsT(NameRef name) {
  const StorageItemPtr& item = GetItem(name);
  if (!item) return T{};
  if constexpr (std::is_same_v<T, bool>) return item->asBool();
  else if constexpr (std::is_same_v<T, int32_t>) return item->asInt();
  else if constexpr (std::is_same_v<T, uint32_t>) return item->asUInt();
  else if constexpr (std::is_same_v<T, int64_t>) return item->asInt64();
  else if constexpr (std::is_same_v<T, uint64_t>) return item->asUInt64();
  else if constexpr (std::is_same_v<T, float>) return item->asFloat();
  else if constexpr (std::is_same_v<T, double>) return item->asDouble();
  else if constexpr (std::is_same_v<T, std::string>) return item->asString();
  else {
    LogFront::e("Invalid type '{0}' for method GetItemAsT<T>", TypeName<T>());
    return T{};
  }
}

}  // namespace Shared::Storage
