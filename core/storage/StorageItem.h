#pragma once

// The typed storage tree that design data (map data, scenario triggers, AI
// templates, inertia parameters) is read from: folders of named items, each
// item a folder or a value of one of ten kinds. Items are shared: a folder
// holds its items and a caller may keep one of them (a description keeps a
// sub-folder it read and later adds it to a tree it writes), so they travel
// as std::shared_ptr. A tree belongs to one thread at a time; even lookups by
// name write the folder's remembered position.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/storage/Xml.h"

namespace Shared::Storage {

enum class eStags : int32_t {
  eSTAG_UNKNOWN = -1,
  eSTAG_FILE = 0,
  eSTAG_FOLDER = 1,
  eSTAG_STR = 2,
  eSTAG_BOOL = 3,
  eSTAG_BYTE = 4,
  eSTAG_INT = 5,
  eSTAG_UINT = 6,
  eSTAG_FLOAT = 7,
  eSTAG_DOUBLE = 8,
  eSTAG_INT64 = 9,
  eSTAG_UINT64 = 10,
  eSTAG_MAX = 11,
};

// The member's name ("eSTAG_INT"), or its number outside the enumeration.
std::string StagName(eStags kind);

class StorageItem;
using StorageItemPtr = std::shared_ptr<StorageItem>;

// An item name as lookups take it: a text, or absent (std::nullopt). Names
// compare as exact byte sequences; an absent name matches only an absent one.
class NameRef {
 public:
  NameRef(std::nullopt_t) {}
  NameRef(const char* text) : mPresent(text != nullptr), mText(text ? std::string_view(text) : std::string_view()) {}
  NameRef(std::string_view text) : mPresent(true), mText(text) {}
  NameRef(const std::string& text) : mPresent(true), mText(text) {}
  NameRef(const std::optional<std::string>& name) : mPresent(name.has_value()), mText(name ? *name : std::string_view()) {}

  bool Present() const { return mPresent; }
  std::string_view Text() const { return mText; }
  bool Matches(const std::optional<std::string>& name) const {
    return name.has_value() == mPresent && (!mPresent || std::string_view(*name) == mText);
  }

 private:
  bool mPresent = false;
  std::string_view mText;
};

class StorageItem {
 public:
  virtual ~StorageItem() = default;
  StorageItem& operator=(const StorageItem&) = delete;

  // DebuggerDisplay.
  virtual std::string ToString() const;
  // The kind's tag text ("int"); the base logs "Unknown storage tag: {0}".
  virtual std::string_view Datatag() const;
  // Conversions; the base gives the empty text, 0 or false. Number
  // conversions out of range raise OverflowException, malformed text
  // FormatException, a byte sequence read as a number InvalidCastException.
  virtual std::string asString() const;
  virtual int32_t asInt() const;
  virtual uint32_t asUInt() const;
  virtual int64_t asInt64() const;
  virtual uint64_t asUInt64() const;
  virtual double asDouble() const;
  virtual float asFloat() const;
  virtual bool asBool() const;
  virtual uint8_t asByte() const;
  // An independent deep copy of the same class, name and value.
  virtual StorageItemPtr Clone() const = 0;
  // Copies the value of an item of the same kind; logs "Wrong storage type: {0}" otherwise.
  virtual void Set(const StorageItem& from) = 0;
  // Same kind and equal values; names are not compared.
  virtual bool Equals(const StorageItem& other) const = 0;
  // Fill this item from a parsed element. The base checks the tag and takes
  // the "name" attribute. Values that do not parse raise to the caller.
  virtual bool Deserialize(const XmlElement& element, uint32_t options = 0);
  // Fill this item from a reader positioned on its element; a folder returns
  // with the reader on its own end tag (or on itself when it has no content).
  virtual bool Deserialize(XmlReader& reader, uint32_t options = 0);
  // Appends this item's element (the base writes the tag and "name").
  virtual bool Serialize(XmlContainer container, uint32_t options = 0) const;

  const std::optional<std::string>& Name() const { return mName; }
  void SetName(std::optional<std::string> name) { mName = std::move(name); }
  eStags Type() const { return mType; }
  bool Is(eStags kind) const { return mType == kind; }
  bool Is(std::string_view tag) const { return Datatag() == tag; }
  // "{0} - {1} ({2})": the name, asString and Datatag.
  std::string DebuggerDisplay() const;

  // A new, empty item of the kind with that tag; none for "#comment"
  // (silently) and for any other unknown text (logging "Unknown storage tag: {0}").
  static StorageItemPtr Build(std::string_view tag);
  static StorageItemPtr Build(eStags kind);
  // "1", "true", "on" and "enable" in any letter case are true; all else false.
  static bool ParseBool(std::string_view text);

  // The "value" attribute's text, empty when there is none.
  static std::string_view DeserializeValue(const XmlElement& element);
  static std::string_view DeserializeValue(const XmlReader& reader);
  // Sets "value" on the container's last element.
  static void SerializeValue(XmlContainer container, std::string_view text);

 protected:
  StorageItem() = default;
  explicit StorageItem(std::string name) : mName(std::move(name)) {}
  explicit StorageItem(eStags kind) : mType(kind) {}
  StorageItem(std::string name, eStags kind) : mName(std::move(name)), mType(kind) {}
  StorageItem(const StorageItem&) = default;

  // Step one of both readers: logs "Wrong data tag while loading storage
  // item: {0}" and gives false when the element is not of this kind.
  bool CheckTag(std::string_view elementName) const;

  std::optional<std::string> mName;
  eStags mType = eStags::eSTAG_UNKNOWN;
};

}  // namespace Shared::Storage
