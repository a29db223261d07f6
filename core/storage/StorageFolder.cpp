/*
 * Implements folder nodes of the storage tree: an ordered item list with name lookup, reading and
 * writing as XML, and merging of trees. Named getters go through GetItemIndexed, which moves a
 * remembered position, so even plain reads change the folder and repeated lookups step through
 * duplicates. Both Deserialize methods build child items by tag and recurse, with a per-thread
 * depth counter bounding the nesting. Copies and merges clone items, so the resulting tree shares
 * none with its source.
 */
#include "core/storage/StorageFolder.h"

#include <atomic>

#include "core/storage/StorageBinary.h"
#include "core/storage/StorageReaders.h"
#include "core/storage/StorageValues.h"

namespace Shared::Storage {

// ---------------------------------------------------------------------------
// FolderItems

int32_t FolderItems::IndexOf(NameRef name) const {
  for (size_t i = 0; i < mItems.size(); ++i) {
    if (name.Matches(mItems[i]->Name())) return static_cast<int32_t>(i);
  }
  return -1;
}

bool FolderItems::AddItem(StorageItemPtr item, bool checkUniqName) {
  if (!item) return false;
  // IndexOf rather than GetItem, so that the check leaves the remembered lookup position alone.
  if (checkUniqName && IndexOf(item->Name()) >= 0) {
    LogFront::e("Dublicate item name");
    return false;
  }
  // Most folders hold a handful of items: one allocation for them.
  if (mItems.capacity() == 0) mItems.reserve(4);
  mItems.push_back(std::move(item));
  return true;
}

// Kind and name must both match: putting a folder "a" beside a str "a" appends it instead of
// replacing the str. Of several matches only the first is replaced, in its place, so the order of
// the list holds.
void FolderItems::SetItem(StorageItemPtr item, bool notAdd) {
  if (!item) return;
  const NameRef name(item->Name());
  for (StorageItemPtr& existing : mItems) {
    if (existing->Type() == item->Type() && name.Matches(existing->Name())) {
      existing = std::move(item);
      return;
    }
  }
  if (!notAdd) mItems.push_back(std::move(item));
}

// Two passes cover the list once: from p + 1 to the end, then from 0 up to and including p. With
// items "a" at 0 and 2, successive lookups of "a" give 0, 2, 0. A miss leaves the position as it
// was. The returned reference points into the list, so copy the pointer before adding or removing
// items.
const StorageItemPtr& FolderItems::GetItemIndexed(NameRef name) {
  const int32_t n = Count();
  const int32_t p = mPrevGetItemIndex;
  for (int32_t i = p + 1; i < n; ++i) {
    if (name.Matches(mItems[static_cast<size_t>(i)]->Name())) {
      mPrevGetItemIndex = i;
      return mItems[static_cast<size_t>(i)];
    }
  }
  // At p = -1 the first pass has already seen every item.
  if (p >= 0) {
    // Removals do not adjust the position, so it may lie past the end. With p = 6 and 3 items
    // left, the first pass is empty and this bound becomes 2, which still covers the whole list.
    const int32_t last = p < n - 1 ? p : n - 1;
    for (int32_t i = 0; i <= last; ++i) {
      if (name.Matches(mItems[static_cast<size_t>(i)]->Name())) {
        mPrevGetItemIndex = i;
        return mItems[static_cast<size_t>(i)];
      }
    }
  }
  return None();
}

const StorageItemPtr& FolderItems::GetItemScan(NameRef name) const {
  const int32_t i = IndexOf(name);
  return i < 0 ? None() : mItems[static_cast<size_t>(i)];
}

bool FolderItems::RemoveItem(NameRef name, bool removeAll) {
  if (!removeAll) {
    const int32_t i = IndexOf(name);
    if (i < 0) return false;
    mItems.erase(mItems.begin() + i);
    return true;
  }
  const size_t before = mItems.size();
  std::erase_if(mItems, [&](const StorageItemPtr& item) { return name.Matches(item->Name()); });
  return mItems.size() != before;
}

bool FolderItems::Equals(const FolderItems& other) const {
  if (mItems.size() != other.mItems.size()) return false;
  for (size_t i = 0; i < mItems.size(); ++i) {
    if (!mItems[i]->Equals(*other.mItems[i])) return false;
  }
  return true;
}

FolderItems FolderItems::Clone() const {
  FolderItems copy;
  copy.mItems.reserve(mItems.size());
  for (const StorageItemPtr& item : mItems) copy.mItems.push_back(item->Clone());
  return copy;
}

// ---------------------------------------------------------------------------
// StorageFolder

namespace {

std::atomic<int32_t> gMaxReadDepth{StorageFolder::DEFAULT_MAX_READ_DEPTH};
// Per thread, so that reads running in parallel do not add to each other's depth.
thread_local int32_t tReadDepth = 0;

// One folder level of a read from XML; fails (with its log line) beyond the
// nesting the setting allows.
class ReadDepth {
 public:
  // With a limit of 128, levels entered at counts 0 to 127 pass and the next nested one fails.
  ReadDepth() : mOk(tReadDepth < gMaxReadDepth.load(std::memory_order_relaxed)) {
    if (mOk) {
      ++tReadDepth;
    } else {
      LogFront::e("Storage folders nest deeper than {0}", gMaxReadDepth.load(std::memory_order_relaxed));
    }
  }
  ~ReadDepth() {
    // Only a level that was counted is taken off again. Being in the destructor, this balances the
    // counter on early returns and exceptions too; a copy of the guard would take the level off
    // twice.
    if (mOk) --tReadDepth;
  }
  ReadDepth(const ReadDepth&) = delete;
  ReadDepth& operator=(const ReadDepth&) = delete;
  bool Ok() const { return mOk; }

 private:
  bool mOk;
};

// Whether the item's asString is empty, without building the text where
// the kind says so already.
bool HasEmptyText(const StorageItem& item) {
  switch (item.Type()) {
    case eStags::eSTAG_BOOL:
    case eStags::eSTAG_BYTE:
    case eStags::eSTAG_INT:
    case eStags::eSTAG_UINT:
    case eStags::eSTAG_INT64:
    case eStags::eSTAG_UINT64:
    case eStags::eSTAG_FLOAT:
    case eStags::eSTAG_DOUBLE: return false;
    case eStags::eSTAG_STR:
      if (const auto* s = dynamic_cast<const StorageString*>(&item)) return !s->Value() || s->Value()->empty();
      break;
    case eStags::eSTAG_FILE:
      // Two digits per byte, so the text is empty exactly when there are no bytes, whether the
      // sequence is absent or just empty.
      if (const auto* b = dynamic_cast<const StorageBinary*>(&item)) return b->Size() == 0;
      break;
    default: break;
  }
  return item.asString().empty();
}

// The tags whose elements carry no items: their content (which the writer
// never produces) is passed over.
bool IsValueKind(const StorageItem& item) { return !item.Is(eStags::eSTAG_FOLDER); }

}  // namespace

int32_t StorageFolder::MaxReadDepth() { return gMaxReadDepth.load(std::memory_order_relaxed); }
void StorageFolder::SetMaxReadDepth(int32_t depth) {
  // Zero and negative depths become 1, so an outermost folder can still be read.
  gMaxReadDepth.store(depth > 0 ? depth : 1, std::memory_order_relaxed);
}

StorageFolder::StorageFolder(const StorageFolder& from) : StorageItem(from), mItems(from.mItems.Clone()) {}

// The clone is complete before the old items are dropped, so `from` may be this folder or one
// nested in it. Name and value text stay.
void StorageFolder::CopyFrom(const StorageFolder& from) { mItems = from.mItems.Clone(); }

void StorageFolder::Set(const StorageItem&) { LogFront::e("StorageFolder.Set: unsupported"); }

bool StorageFolder::Equals(const StorageItem& other) const {
  const auto* folder = other.Is(eStags::eSTAG_FOLDER) ? dynamic_cast<const StorageFolder*>(&other) : nullptr;
  return folder && mItems.Equals(folder->mItems);
}

// Items are appended to those the folder already holds, and a failure in a child fails the whole
// read while leaving the items read so far.
bool StorageFolder::Deserialize(const XmlElement& element, uint32_t options) {
  if (!StorageItem::Deserialize(element, options)) return false;
  mValue = std::string(DeserializeValue(element));
  // Must stay alive through the loop, since the children's own Deserialize calls count on top of
  // it.
  const ReadDepth depth;
  if (!depth.Ok()) return false;
  for (XmlElement child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    StorageItemPtr item = Build(Xml::LocalName(child));
    if (!item) continue;
    if (!item->Deserialize(child, 0)) return false;
    mItems.AddItem(std::move(item), false);
  }
  return true;
}

bool StorageFolder::Deserialize(XmlReader& reader, uint32_t options) {
  if (!StorageItem::Deserialize(reader, options)) return false;
  mValue = std::string(DeserializeValue(reader));
  // An empty element has no end element of its own; entering the loop would consume what follows
  // the folder.
  if (reader.IsEmptyElement()) return true;
  const ReadDepth depth;
  if (!depth.Ok()) return false;
  for (;;) {
    reader.Read();
    const XmlNodeType type = reader.NodeType();
    // Text inside a folder carries nothing: pass over it as over white
    // space and comments, so that both readers build the same tree.
    if (type != XmlNodeType::Element && type != XmlNodeType::EndElement && type != XmlNodeType::None) continue;
    // Child folders read up to their own end element and other children are skipped to theirs, so
    // an end element seen here is this folder's.
    if (type != XmlNodeType::Element) return true;
    StorageItemPtr item = Build(reader.LocalName());
    if (!item) {
      // Without the skip, elements nested in an unknown tag would be taken for items of this
      // folder.
      reader.SkipToEndElement();
      continue;
    }
    if (!item->Deserialize(reader, 0)) return false;
    if (IsValueKind(*item)) reader.SkipToEndElement();
    mItems.AddItem(std::move(item), false);
  }
}

bool StorageFolder::Serialize(XmlContainer container, uint32_t options) const {
  StorageItem::Serialize(container, options);
  // Relies on the base call having just appended this folder's element; the items go inside it, so
  // nothing may be appended to the container in between.
  XmlContainer element = container.last_child();
  if (mValue && !mValue->empty()) SerializeValue(container, *mValue);
  for (const StorageItemPtr& item : mItems) item->Serialize(element, options);
  return true;
}

std::shared_ptr<StorageFolder> StorageFolder::GetFolder(NameRef name) {
  const StorageItemPtr& item = GetItem(name);
  // Only the item the lookup lands on is tested; same-named items further on are not tried.
  if (!item || !item->Is(eStags::eSTAG_FOLDER)) return nullptr;
  return std::dynamic_pointer_cast<StorageFolder>(item);
}

std::shared_ptr<StorageFolder> StorageFolder::GetFolderMustPresent(NameRef name) {
  std::shared_ptr<StorageFolder> folder = GetFolder(name);
  if (!folder) LogFront::e("Folder not found: {0}", name.Text());
  return folder;
}

StorageItemPtr StorageFolder::GetFolderItem(NameRef folderName, NameRef itemName) {
  const std::shared_ptr<StorageFolder> folder = GetFolder(folderName);
  return folder ? folder->GetItem(itemName) : nullptr;
}

std::optional<std::string> StorageFolder::GetFolderItemAsString(NameRef folderName, NameRef itemName) {
  const StorageItemPtr item = GetFolderItem(folderName, itemName);
  // A missing item gives nullopt, while an item with empty text gives an empty string, so callers
  // can tell them apart.
  if (!item) return std::nullopt;
  return item->asString();
}

uint32_t StorageFolder::GetFolderItemAsUint(NameRef folderName, NameRef itemName) {
  const StorageItemPtr item = GetFolderItem(folderName, itemName);
  if (!item || HasEmptyText(*item)) return 0;
  return item->asUInt();
}

// Merging x{a=1, b=2} with x{b=3, c=4} gives x{a=1, b=3, c=4}: items found only here stay. If
// `from` repeats a name and kind among its non-folder items, the last one wins, as each replaces
// the copy before it.
void StorageFolder::OverwriteFolders(const StorageFolder& from) {
  for (const StorageItemPtr& item : from.mItems) {
    if (item->Is(eStags::eSTAG_FOLDER)) {
      if (const std::shared_ptr<StorageFolder> mine = GetFolder(item->Name())) {
        if (const auto* theirs = dynamic_cast<const StorageFolder*>(item.get())) {
          // A folder merged into itself would loop over its own growing list.
          if (theirs != mine.get()) mine->OverwriteFolders(*theirs);
          continue;
        }
      }
    }
    mItems.SetItem(item->Clone());
  }
}

std::string StorageFolder::GetItemAsString(NameRef name) {
  const StorageItemPtr& item = GetItem(name);
  return item ? item->asString() : std::string();
}

std::string StorageFolder::GetItemAsString(NameRef name, std::string def) {
  const StorageItemPtr& item = GetItem(name);
  return item ? item->asString() : def;
}

int32_t StorageFolder::GetItemAsInt(NameRef name, int32_t def) {
  const StorageItemPtr& item = GetItem(name);
  return item && !HasEmptyText(*item) ? item->asInt() : def;
}

int64_t StorageFolder::GetItemAsInt64(NameRef name, int64_t def) {
  const StorageItemPtr& item = GetItem(name);
  // The text test comes first, so a file item without bytes gives the default; one with bytes
  // reaches asInt64, which raises InvalidCastException.
  return item && !HasEmptyText(*item) ? item->asInt64() : def;
}

uint32_t StorageFolder::GetItemAsUInt(NameRef name, uint32_t def) {
  const StorageItemPtr& item = GetItem(name);
  return item ? item->asUInt() : def;
}

uint64_t StorageFolder::GetItemAsUInt64(NameRef name, uint64_t def) {
  const StorageItemPtr& item = GetItem(name);
  return item ? item->asUInt64() : def;
}

double StorageFolder::GetItemAsDouble(NameRef name, double def) {
  const StorageItemPtr& item = GetItem(name);
  return item ? item->asDouble() : def;
}

float StorageFolder::GetItemAsFloat(NameRef name, float def) {
  const StorageItemPtr& item = GetItem(name);
  return item ? item->asFloat() : def;
}

bool StorageFolder::GetItemAsBool(NameRef name, bool def) {
  const StorageItemPtr& item = GetItem(name);
  return item ? item->asBool() : def;
}

uint8_t StorageFolder::GetItemAsByte(NameRef name, uint8_t def) {
  const StorageItemPtr& item = GetItem(name);
  return item ? item->asByte() : def;
}

bool StorageFolder::readFolderItem(StorageItemReaderBase& reader, NameRef folderName, NameRef itemName, bool check) {
  const std::shared_ptr<StorageFolder> folder = GetFolder(folderName);
  if (!folder) {
    if (check) {
      if (folderName.Text().empty()) {
        LogFront::w("Can't read storage folder");
      } else {
        LogFront::w("Can't read storage folder '{0}'", folderName.Text());
      }
    }
    return false;
  }
  // A missing item is still handed to the reader, as a null pointer, so the reader decides the
  // result and handles `check` for it. The local `folder` keeps the sub-folder alive during the
  // call.
  return reader.read(folder->GetItem(itemName).get(), check);
}

}  // namespace Shared::Storage
