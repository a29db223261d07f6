/*
 * Makes storage items and does the shared half of loading and saving them. The two Build functions
 * turn a tag text or a kind into a new unnamed item, whose Deserialize then checks the tag, takes
 * the name and, in the value kinds, parses the value. Saving runs the other way:
 * StorageItem::Serialize appends the element, and SerializeValue puts the value on the element
 * appended last, so their order matters. The rest is what the bool, float, double and binary kinds
 * need to turn text into values, with binary data held as hex text.
 */
#include "core/storage/StorageItem.h"

#include <cstring>

#include "core/Exceptions.h"
#include "core/NumberText.h"
#include "core/diag/LogFront.h"
#include "core/storage/ItemSlabs.h"
#include "core/storage/StorageBinary.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/StorageValues.h"
#include "core/text/Utf16.h"

namespace Shared::Storage {

std::string StagName(eStags kind) {
  // There is no default case, so a compiler that checks switches over enums can point out a newly
  // added enumerator that has no name here.
  switch (kind) {
    case eStags::eSTAG_UNKNOWN: return "eSTAG_UNKNOWN";
    case eStags::eSTAG_FILE: return "eSTAG_FILE";
    case eStags::eSTAG_FOLDER: return "eSTAG_FOLDER";
    case eStags::eSTAG_STR: return "eSTAG_STR";
    case eStags::eSTAG_BOOL: return "eSTAG_BOOL";
    case eStags::eSTAG_BYTE: return "eSTAG_BYTE";
    case eStags::eSTAG_INT: return "eSTAG_INT";
    case eStags::eSTAG_UINT: return "eSTAG_UINT";
    case eStags::eSTAG_FLOAT: return "eSTAG_FLOAT";
    case eStags::eSTAG_DOUBLE: return "eSTAG_DOUBLE";
    case eStags::eSTAG_INT64: return "eSTAG_INT64";
    case eStags::eSTAG_UINT64: return "eSTAG_UINT64";
    case eStags::eSTAG_MAX: return "eSTAG_MAX";
  }
  return std::to_string(static_cast<int32_t>(kind));
}

// ---------------------------------------------------------------------------
// StorageItem

std::string StorageItem::ToString() const { return DebuggerDisplay(); }

std::string StorageItem::DebuggerDisplay() const {
  // An absent name prints as empty text, so an unnamed int item holding 5 reads " - 5 (int)".
  std::string out = mName ? *mName : std::string();
  out += " - ";
  out += asString();
  out += " (";
  out += Datatag();
  out += ')';
  return out;
}

std::string_view StorageItem::Datatag() const {
  LogFront::e("Unknown storage tag: {0}", StagName(mType));
  return {};
}

// StorageValue overrides all nine of these conversions, so they answer only for a class outside
// that template that leaves them alone.
std::string StorageItem::asString() const { return {}; }
int32_t StorageItem::asInt() const { return 0; }
uint32_t StorageItem::asUInt() const { return 0; }
int64_t StorageItem::asInt64() const { return 0; }
uint64_t StorageItem::asUInt64() const { return 0; }
double StorageItem::asDouble() const { return 0; }
float StorageItem::asFloat() const { return 0; }
bool StorageItem::asBool() const { return false; }
uint8_t StorageItem::asByte() const { return 0; }

// Datatag is virtual, so this one check serves each kind with its own tag. The comparison is
// exact: an element "Int" does not load into a StorageInt.
bool StorageItem::CheckTag(std::string_view elementName) const {
  if (elementName == Datatag()) return true;
  LogFront::e("Wrong data tag while loading storage item: {0}", elementName);
  return false;
}

bool StorageItem::Deserialize(const XmlElement& element, uint32_t) {
  if (!CheckTag(element.name())) return false;
  // Without a "name" attribute the item keeps the name it had. An attribute that is there but
  // empty gives a present, empty name, which is not the same as an absent one for NameRef.
  if (const pugi::xml_attribute name = element.attribute("name")) mName.emplace(name.value());
  return true;
}

bool StorageItem::Deserialize(XmlReader& reader, uint32_t) {
  // Tested before the tag, because a reader at its end stands on no element whose name could be
  // compared.
  if (reader.Eof()) {
    LogFront::e("Reader is end!");
    return false;
  }
  if (!CheckTag(reader.Name())) return false;
  if (const char* name = reader.GetAttribute("name")) mName.emplace(name);
  return true;
}

bool StorageItem::Serialize(XmlContainer container, uint32_t) const {
  const std::string_view tag = Datatag();
  // The tag is a view, which need not end in a null character, so it is copied into a string
  // before c_str. The new element becomes the container's last child, and SerializeValue relies on
  // that.
  pugi::xml_node element = container.append_child(std::string(tag).c_str());
  // An absent name is written as name="", which reads back as a present, empty name.
  const std::string_view name = mName ? std::string_view(*mName) : std::string_view();
  element.append_attribute("name").set_value(name.data(), name.size());
  return true;
}

// A missing attribute and value="" both come out as an empty view, so the kind's FromString
// decides what empty means: StorageString keeps a present empty text, StorageBinary an absent
// value. The view points into the document's storage and must not outlive it.
std::string_view StorageItem::DeserializeValue(const XmlElement& element) {
  return element.attribute("value").value();
}

std::string_view StorageItem::DeserializeValue(const XmlReader& reader) {
  const char* value = reader.GetAttribute("value");
  return value ? std::string_view(value) : std::string_view();
}

// Call this right after StorageItem::Serialize on the same container. If another element were
// appended in between, the value would land on that one.
void StorageItem::SerializeValue(XmlContainer container, std::string_view text) {
  container.last_child().append_attribute("value").set_value(text.data(), text.size());
}

StorageItemPtr StorageItem::Build(std::string_view tag) {
  // By length and first letter, then the whole tag: this runs once per
  // element read.
  const auto is = [&](std::string_view known) { return tag == known; };
  // Each test stands under the length of its tag, so a StorageTag whose length changes must move
  // to the matching case or it is never found. For example "uint64" has six characters, skips the
  // folder test because it starts with 'u', fails against "double" and then matches.
  switch (tag.size()) {
    case 3:
      if (is(StorageInt::StorageTag)) return Detail::MakeSlabItem<StorageInt>();
      if (is(StorageString::StorageTag)) return Detail::MakeSlabItem<StorageString>();
      break;
    case 4:
      if (tag[0] == 'b') {
        if (is(StorageBool::StorageTag)) return Detail::MakeSlabItem<StorageBool>();
        if (is(StorageByte::StorageTag)) return Detail::MakeSlabItem<StorageByte>();
      } else {
        if (is(StorageUInt::StorageTag)) return Detail::MakeSlabItem<StorageUInt>();
        if (is(StorageBinary::StorageTag)) return Detail::MakeSlabItem<StorageBinary>();
      }
      break;
    case 5:
      if (is(StorageFloat::StorageTag)) return Detail::MakeSlabItem<StorageFloat>();
      if (is(StorageInt64::StorageTag)) return Detail::MakeSlabItem<StorageInt64>();
      break;
    case 6:
      if (tag[0] == 'f' && is(StorageFolder::StorageTag)) return Detail::MakeSlabItem<StorageFolder>();
      if (is(StorageDouble::StorageTag)) return Detail::MakeSlabItem<StorageDouble>();
      if (is(StorageUInt64::StorageTag)) return Detail::MakeSlabItem<StorageUInt64>();
      break;
    case 8:
      if (is("#comment")) return nullptr;
      break;
    default: break;
  }
  LogFront::e("Unknown storage tag: {0}", tag);
  return nullptr;
}

// The new item has no name and an empty value. eSTAG_UNKNOWN and eSTAG_MAX stand for no kind, so
// like a number outside the enumeration they reach the log line and give a null pointer.
StorageItemPtr StorageItem::Build(eStags kind) {
  switch (kind) {
    case eStags::eSTAG_FILE: return Detail::MakeSlabItem<StorageBinary>();
    case eStags::eSTAG_FOLDER: return Detail::MakeSlabItem<StorageFolder>();
    case eStags::eSTAG_STR: return Detail::MakeSlabItem<StorageString>();
    case eStags::eSTAG_BOOL: return Detail::MakeSlabItem<StorageBool>();
    case eStags::eSTAG_BYTE: return Detail::MakeSlabItem<StorageByte>();
    case eStags::eSTAG_INT: return Detail::MakeSlabItem<StorageInt>();
    case eStags::eSTAG_UINT: return Detail::MakeSlabItem<StorageUInt>();
    case eStags::eSTAG_FLOAT: return Detail::MakeSlabItem<StorageFloat>();
    case eStags::eSTAG_DOUBLE: return Detail::MakeSlabItem<StorageDouble>();
    case eStags::eSTAG_INT64: return Detail::MakeSlabItem<StorageInt64>();
    case eStags::eSTAG_UINT64: return Detail::MakeSlabItem<StorageUInt64>();
    default: break;
  }
  LogFront::e("Unknown storage tag: {0}", StagName(kind));
  return nullptr;
}

namespace {

// Only ASCII letters change, whatever the locale; other bytes pass through as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The second argument must already be in lower case, since only the first is folded: "True" given
// as the second would match nothing.
bool EqualsLower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Lower(text[i]) != lower[i]) return false;
  }
  return true;
}

// Space and the codes 9 to 13: tab, line feed, vertical tab, form feed and carriage return.
bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsWhite(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsWhite(s.back())) s.remove_suffix(1);
  return s;
}

// The result is 0 to 15, or -1 for any other character, so callers can test the sign. The bytes of
// a non-ASCII character fall outside all three ranges.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Does not trim and does not raise, unlike StorageBool::FromString: " true" is false here but true
// there, and "yes" is false here but raises there. ValueBool uses it to read a text item as a
// bool.
bool StorageItem::ParseBool(std::string_view text) {
  return EqualsLower(text, "1") || EqualsLower(text, "true") || EqualsLower(text, "on") ||
         EqualsLower(text, "enable");
}

// ---------------------------------------------------------------------------
// Value kinds

namespace Detail {

// The first letter picks the article: "an Int32", but "a Byte" and "a UInt64". The name must not
// be null.
void ThrowOverflow(const char* typeName) {
  throw OverflowException(std::string("Value was either too large or too small for ") +
                          (typeName[0] == 'I' ? "an " : "a ") + typeName + ".");
}

void ThrowFormat() { throw FormatException(); }

}  // namespace Detail

void LogWrongStorageType(eStags kind) { LogFront::e("Wrong storage type: {0}", StagName(kind)); }

// Narrower than ParseBool: "1" and "on" raise here, and so does the empty text of an element
// without a value.
bool StorageBool::FromString(std::string_view text) const {
  const std::string_view t = Trim(text);
  if (EqualsLower(t, "true")) return true;
  if (EqualsLower(t, "false")) return false;
  throw FormatException("String was not recognized as a valid Boolean.");
}

// Loading is strict, so a text that does not parse raises. ConvertValue, which reads a text item
// as a float, gives 0 instead.
float StorageFloat::FromString(std::string_view text) const {
  float out = 0;
  if (!Numeric::TryParseFloat(text, out, true)) Detail::ThrowFormat();
  return out;
}

double StorageDouble::FromString(std::string_view text) const {
  double out = 0;
  if (!Numeric::TryParseDouble(text, out, true)) Detail::ThrowFormat();
  return out;
}

// ---------------------------------------------------------------------------
// StorageBinary

void CRawStorageDataUser::ReadFrom(StorageBinary& inFile) { inFile.DeserializeToDataUser(*this); }

// The name, the kind and an absent value are in place before the data user is handed the item.
StorageBinary::StorageBinary(std::string name, CRawStorageDataUser& dataUser)
    : StorageValue(std::move(name), eStags::eSTAG_FILE) {
  dataUser.Serialize(*this);
}

// There are three outcomes besides success: empty text quietly gives an absent value, an odd
// number of characters is logged and gives an absent value, and a character that is no hex digit
// raises. "0AFF" becomes the two bytes 10 and 255, the first digit of each pair being the high
// half.
StorageBinary::Bytes StorageBinary::FromString(std::string_view text) const {
  if (text.empty()) return std::nullopt;
  // The length in characters, as the text was written.
  const size_t characters = Utf16::Length(text);
  if (characters % 2 != 0) {
    LogFront::e("Wrong raw data size: {0}", characters);
    return std::nullopt;
  }
  // In UTF-8 "Aé" has 2 characters but 3 bytes, so it passes the test above and raises here. "éé"
  // has 4 bytes, passes both tests and raises in the loop.
  if (text.size() % 2 != 0) Detail::ThrowFormat();  // a non-ASCII character is no hex digit
  std::vector<uint8_t> bytes(text.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int hi = HexDigit(text[2 * i]);
    const int lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) Detail::ThrowFormat();
    bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return bytes;
}

// Gives two upper-case digits per byte, high half first, so 47 becomes "2F" and FromString can
// read it back. A present but empty sequence gives the same empty text as an absent one and so
// reads back as absent.
std::string StorageBinary::asString() const {
  if (!mValue) return {};
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out(mValue->size() * 2, '\0');
  for (size_t i = 0; i < mValue->size(); ++i) {
    out[2 * i] = HEX[(*mValue)[i] >> 4];
    out[2 * i + 1] = HEX[(*mValue)[i] & 0xF];
  }
  return out;
}

namespace {
[[noreturn]] void ThrowBytesAsNumber() { throw InvalidCastException("A byte sequence does not convert to a number."); }
}  // namespace

// Only an absent value reads as 0. Bytes that are present raise, even when the sequence is empty;
// the two reads below follow the same rule.
uint8_t StorageBinary::asByte() const {
  if (mValue) ThrowBytesAsNumber();
  return 0;
}

int64_t StorageBinary::asInt64() const {
  if (mValue) ThrowBytesAsNumber();
  return 0;
}

uint64_t StorageBinary::asUInt64() const {
  if (mValue) ThrowBytesAsNumber();
  return 0;
}

// Gives null when the item holds no bytes, so the caller must test the result before reading.
std::unique_ptr<BinaryReader> StorageBinary::GetRawReader() const {
  if (!mValue) return nullptr;
  return std::make_unique<BinaryReader>(*mValue);
}

// The writer gets a new stream of its own and does not touch this item. What is written reaches
// the item only when the writer is passed to SetRawData.
std::unique_ptr<BinaryWriter> StorageBinary::GetRawWriter() {
  return std::make_unique<BinaryWriter>(std::make_unique<MemoryStream>());
}

// A null writer, or one over a stream that is not a MemoryStream, is logged and the present value
// stays. A writer from GetRawWriter starts with the stream type needed here.
void StorageBinary::SetRawData(const BinaryWriter* bw) {
  if (!bw) {
    LogFront::e("BinaryWriter is null");
    return;
  }
  const auto* memory = dynamic_cast<const MemoryStream*>(bw->BaseStream());
  if (!memory) {
    LogFront::e("Wrong conversion from BinaryWriter to MemoryStream");
    return;
  }
  mValue = memory->ToArray();
}

}  // namespace Shared::Storage
