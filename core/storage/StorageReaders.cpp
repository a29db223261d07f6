/*
 * Keeps the text of a storage item as a typed value: read fetches the text and hands it to the
 * reader's setValue, and can warn when there is none.
 */
#include "core/storage/StorageReaders.h"

#include "core/TypeName.h"
#include "core/diag/LogFront.h"
#include "core/storage/StorageValues.h"

namespace Shared::Storage {

// Made in this order at static initialisation.
StorageItemReaderUInt32 StorageReaders::asUInt32;
StorageItemReaderInt32 StorageReaders::asInt32;
StorageItemReaderString StorageReaders::asString;

bool StorageItemReaderBase::read(const StorageItem* item, bool check) {
  if (item) {
    // Any kind of item can be read, since only its text counts: an int item gives "5", which all
    // three readers take. A zero gives "0", which is not empty and so counts as read.
    const std::string text = item->asString();
    if (!text.empty()) {
      setValue(text);
      return true;
    }
  }
  if (check) StorageReaders::warningFailedToRead(*this, item);
  return false;
}

void StorageItemReaderInt32::setValue(std::string_view s) { mValue = Detail::ParseIntegral<int32_t>(s); }

void StorageItemReaderUInt32::setValue(std::string_view s) { mValue = Detail::ParseIntegral<uint32_t>(s); }

void StorageReaders::warningFailedToRead(const StorageItemReaderBase& sender, const StorageItem* item) {
  std::string detail;
  if (!item) {
    detail = "storage item is null.";
  } else if (item->Name() && !item->Name()->empty()) {
    detail = "name='" + *item->Name() + "', ";
  }
  LogFront::w("{0}: failed to read storage value, {1}", TypeNameOfObject(sender), detail);
}

}  // namespace Shared::Storage
