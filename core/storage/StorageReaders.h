#pragma once

// Item readers: objects that take the text of a storage item and keep it as
// a typed value, warning when the item is missing or its text is empty.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/storage/StorageItem.h"

namespace Shared::Storage {

class StorageItemReaderBase {
 public:
  virtual ~StorageItemReaderBase() = default;
  // Takes the item's text; raises when it is not of the reader's form.
  virtual void setValue(std::string_view s) = 0;

  // When the item exists and its text is not empty: setValue with the text,
  // true. Otherwise false, the kept value unchanged (with check: a warning).
  bool read(const StorageItem* item, bool check = false);
  bool read(const StorageItemPtr& item, bool check = false) { return read(item.get(), check); }
};

class StorageItemReaderInt32 final : public StorageItemReaderBase {
 public:
  int32_t value() const { return mValue; }
  // The integer text rules: FormatException, OverflowException.
  void setValue(std::string_view s) override;

 private:
  int32_t mValue = 0;
};

class StorageItemReaderUInt32 final : public StorageItemReaderBase {
 public:
  uint32_t value() const { return mValue; }
  void setValue(std::string_view s) override;

 private:
  uint32_t mValue = 0;
};

class StorageItemReaderString final : public StorageItemReaderBase {
 public:
  const std::string& value() const { return mValue; }
  void setValue(std::string_view s) override { mValue = std::string(s); }

 private:
  std::string mValue;
};

// Process-wide readers; a read overwrites their value, so a read and the use
// of its value stay on one thread at a time.
class StorageReaders {
 public:
  static StorageItemReaderUInt32 asUInt32;
  static StorageItemReaderInt32 asInt32;
  static StorageItemReaderString asString;

  // The warning "<reader class>: failed to read storage value, " followed by
  // "storage item is null." or, for a named item, "name='<name>', ".
  static void warningFailedToRead(const StorageItemReaderBase& sender, const StorageItem* item);
};

}  // namespace Shared::Storage
