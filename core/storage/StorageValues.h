/*
 * Gives the value kinds a common template, StorageValue, which holds one value and answers its
 * conversions, comparison, loading and saving. Number reads go through ConvertValue, and texts and
 * bools through ValueText and ValueBool, all choosing their branch by the held type at compile
 * time. A kind adds its tag, Clone, FromString and IsEqualValues. Loading takes the tag and name
 * first and then passes the value text to FromString; saving writes asString, so the two must
 * agree for a tree to read back.
 */
#pragma once

// The value kinds of the storage tree and their conversions. Integral
// results are range-tested (OverflowException, never a default); floating
// values go to integers by rounding half to even; texts parse by the integer
// rules (FormatException, OverflowException) or, for float and double, by the
// invariant decimal form, where a text that does not parse reads as 0.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Numeric.h"
#include "core/NumberText.h"
#include "core/storage/StorageItem.h"

namespace Shared::Storage {

namespace Detail {

// The [[noreturn]] on both is relied on below: ParseIntegral has no break after ThrowFormat and no
// return after ThrowOverflow.
[[noreturn]] void ThrowOverflow(const char* typeName);
[[noreturn]] void ThrowFormat();

// The name goes into the overflow message. The last branch takes whatever is left, so a further
// integer type needs a branch of its own or it would be reported as UInt64.
template <class To>
constexpr const char* IntegralName() {
  if constexpr (std::is_same_v<To, uint8_t>) return "Byte";
  else if constexpr (std::is_same_v<To, int32_t>) return "Int32";
  else if constexpr (std::is_same_v<To, uint32_t>) return "UInt32";
  else if constexpr (std::is_same_v<To, int64_t>) return "Int64";
  else return "UInt64";
}

// std::in_range compares by value even between signed and unsigned types. So -1 to uint32_t
// raises, where a plain cast would give 4294967295, and 300 to uint8_t raises, where a cast would
// give 44.
template <class To, class From>
To CheckedIntegral(From v) {
  if (!std::in_range<To>(v)) ThrowOverflow(IntegralName<To>());
  return static_cast<To>(v);
}

// Rounded half to even, then range-tested; NaN is out of every range.
template <class To>
To RoundedIntegral(double v) {
  // Rounding comes before the range test. 2.5 gives 2 and 3.5 gives 4; for a Byte 255.4 gives 255,
  // while 255.5 rounds to 256 and raises. For an unsigned type -0.5 rounds to zero and passes.
  const double r = Numeric::RoundHalfEven(v);
  // Bounds the rounded value must stay within: [min, 2^bits) for each width.
  constexpr double lo = static_cast<double>(std::numeric_limits<To>::min());
  // The upper bound is exclusive because a double cannot hold the largest 64-bit integers.
  // 9223372036854775807 would become 9223372036854775808, and a "not above" test would let that
  // value through to a cast that is undefined. For a Byte the bound is 255 + 1 = 256.
  constexpr double hiExclusive = std::is_same_v<To, uint64_t> ? 18446744073709551616.0
                                 : std::is_same_v<To, int64_t> ? 9223372036854775808.0
                                                               : static_cast<double>(std::numeric_limits<To>::max()) + 1.0;
  // The test is negated on purpose of NaN, for which both comparisons are false: asking instead
  // whether r is below lo or at least hiExclusive would let it reach the cast.
  if (!(r >= lo && r < hiExclusive)) ThrowOverflow(IntegralName<To>());
  return static_cast<To>(r);
}

// Splits the two ways to fail: a text that is no integer, such as "abc", raises FormatException,
// while "300" read as a Byte is well formed but too large and raises OverflowException.
template <class To>
To ParseIntegral(std::string_view text) {
  To out{};
  switch (Numeric::ParseInteger(text, out)) {
    case Numeric::ParseResult::Ok: return out;
    case Numeric::ParseResult::Format: ThrowFormat();
    case Numeric::ParseResult::Overflow: break;
  }
  ThrowOverflow(IntegralName<To>());
}

using Text = std::optional<std::string>;
using Bytes = std::optional<std::vector<uint8_t>>;

// bool counts as integral in the language but is kept out here. It has its own text and
// conversions, and std::in_range does not accept it.
template <class T>
inline constexpr bool IS_INTEGER = std::is_integral_v<T> && !std::is_same_v<T, bool>;

// The conversion of a value of kind T to To (an integer or a floating type).
template <class To, class T>
To ConvertValue(const T& v) {
  // T is the type the item holds and To the type asked for. The bool test comes first, so true
  // reads as 1 and false as 0 in any number type.
  if constexpr (std::is_same_v<T, bool>) {
    return v ? To(1) : To(0);
  } else if constexpr (IS_INTEGER<T>) {
    // Only integer targets are range-tested. A floating target takes the nearest value it can
    // hold: the int64 9007199254740993 reads as the double 9007199254740992.
    if constexpr (IS_INTEGER<To>) return CheckedIntegral<To>(v);
    else return static_cast<To>(v);
  } else if constexpr (std::is_floating_point_v<T>) {
    // A float widens to double without loss, so one rounding routine serves both floating kinds.
    if constexpr (IS_INTEGER<To>) return RoundedIntegral<To>(static_cast<double>(v));
    else if constexpr (std::is_same_v<To, float> && std::is_same_v<T, double>) return Numeric::NarrowToFloat(v);
    else return static_cast<To>(v);
  } else if constexpr (std::is_same_v<T, Text>) {
    // An absent text (an item made without one) reads as 0.
    if (!v) return To(0);
    // A text item read as an integer raises on malformed text, but read as a float or double it
    // gives 0. "abc" therefore raises from asInt and gives 0 from asDouble. A present but empty
    // text is not caught by the test above and goes to the parser.
    if constexpr (IS_INTEGER<To>) {
      return ParseIntegral<To>(*v);
    } else {
      To out{};
      bool parsed;
      if constexpr (std::is_same_v<To, float>) parsed = Numeric::TryParseFloat(*v, out);
      else parsed = Numeric::TryParseDouble(*v, out);
      // Picks 0 outright on failure, so the result does not depend on what the parser left in out.
      return parsed ? out : To(0);
    }
  } else {
    // Bytes are the one type left, and a new value type without its own branch stops the build
    // here. StorageBinary overrides asByte, asInt64 and asUInt64 to raise when bytes are present.
    static_assert(std::is_same_v<T, Bytes>, "not a storage value type");
    return To(0);
  }
}

// The text for each held type, as used by asString and, through it, by Serialize. The last branch
// serves bytes, for which StorageBinary supplies hex digits by its own asString.
template <class T>
std::string ValueText(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return v ? "True" : "False";
  } else if constexpr (IS_INTEGER<T>) {
    // std::to_string has no form for uint8_t, so a byte is promoted to int and 65 gives "65", not
    // the letter "A".
    return std::to_string(v);
  } else if constexpr (std::is_floating_point_v<T>) {
    return Numeric::ToGeneral(v);
  } else if constexpr (std::is_same_v<T, Text>) {
    return v ? *v : std::string();
  } else {
    return std::string();
  }
}

template <class T>
bool ValueBool(const T& v) {
  if constexpr (std::is_same_v<T, bool>) return v;
  // int and uint: the value as unsigned 32-bit (a negative int overflows).
  else if constexpr (std::is_same_v<T, int32_t>) return CheckedIntegral<uint32_t>(v) != 0;
  else if constexpr (std::is_same_v<T, uint32_t>) return v != 0;
  else if constexpr (std::is_same_v<T, Text>) return v ? StorageItem::ParseBool(*v) : false;
  // byte, int64, uint64, float, double, file: false whatever the value.
  else return false;
}

}  // namespace Detail

// Base of the ten value kinds: the value, its conversions, Set and Equals.
template <class T>
class StorageValue : public StorageItem {
 public:
  // The reference shows the live value: SetValue, Set and Deserialize change what it reads, and it
  // must not outlive the item.
  const T& Value() const { return mValue; }
  void SetValue(T value) { mValue = std::move(value); }

  // Turns a value text into a T; raises on malformed text.
  virtual T FromString(std::string_view text) const = 0;
  // Equals calls this only after the kinds have matched, so both arguments come from items of the
  // same kind.
  virtual bool IsEqualValues(const T& a, const T& b) const = 0;

  std::string asString() const override { return Detail::ValueText(mValue); }
  // Each number read names its target and leaves the rules to ConvertValue. An int item holding
  // 300 gives 300 from asInt64 but raises from asByte.
  int32_t asInt() const override { return As<int32_t>(); }
  uint32_t asUInt() const override { return As<uint32_t>(); }
  int64_t asInt64() const override { return As<int64_t>(); }
  uint64_t asUInt64() const override { return As<uint64_t>(); }
  double asDouble() const override { return As<double>(); }
  float asFloat() const override { return As<float>(); }
  bool asBool() const override { return Detail::ValueBool(mValue); }
  uint8_t asByte() const override { return As<uint8_t>(); }

  void Set(const StorageItem& from) override {
    // The kind is compared first, and the cast then gives access to the other item's typed value.
    // An int item does not take the value of an int64 item, even if it would fit.
    const auto* same = from.Type() == mType ? dynamic_cast<const StorageValue<T>*>(&from) : nullptr;
    if (!same) {
      // Logs the kind of the source, not of this item, and leaves the value as it was. On success
      // only the value is copied; the name stays.
      LogWrongType(from.Type());
      return;
    }
    mValue = same->mValue;
  }
  // A different kind is simply unequal and nothing is logged: an int 5 and an int64 5 differ.
  bool Equals(const StorageItem& other) const override {
    const auto* same = other.Type() == mType ? dynamic_cast<const StorageValue<T>*>(&other) : nullptr;
    return same && IsEqualValues(mValue, same->mValue);
  }

  bool Deserialize(const XmlElement& element, uint32_t options = 0) override {
    // A wrong tag returns here with the item unchanged. The name is set before the value is
    // parsed, so when FromString raises, the item has the new name and the old value.
    if (!StorageItem::Deserialize(element, options)) return false;
    mValue = FromString(DeserializeValue(element));
    return true;
  }
  bool Deserialize(XmlReader& reader, uint32_t options = 0) override {
    if (!StorageItem::Deserialize(reader, options)) return false;
    // Reads the value from the element the reader stands on; this method holds no call to move the
    // reader on.
    mValue = FromString(DeserializeValue(reader));
    return true;
  }
  bool Serialize(XmlContainer container, uint32_t options = 0) const override {
    // Must come first, since it appends the element on which SerializeValue then sets the value.
    StorageItem::Serialize(container, options);
    // asString is virtual, so each kind writes its own text form through this one method. An
    // absent text is written as value="" and reads back as a present, empty one.
    SerializeValue(container, asString());
    return true;
  }

 protected:
  // mValue() sets numbers to 0, bool to false and the optional types to absent; without it a
  // number would start undefined. The name stays absent.
  explicit StorageValue(eStags kind) : StorageItem(kind), mValue() {}
  StorageValue(std::string name, eStags kind) : StorageItem(std::move(name), kind), mValue() {}
  // Here the name is present but empty, unlike the form that takes only a kind. A lookup for an
  // absent name matches an item made there, not one made here.
  StorageValue(eStags kind, T value) : StorageItem(std::string(), kind), mValue(std::move(value)) {}
  StorageValue(std::string name, eStags kind, T value) : StorageItem(std::move(name), kind), mValue(std::move(value)) {}
  // Protected, and reached through the derived classes' copy constructors in Clone. It copies the
  // name, kind and value.
  StorageValue(const StorageValue&) = default;

  static void LogWrongType(eStags kind);

  T mValue;

 private:
  template <class To>
  To As() const {
    return Detail::ConvertValue<To>(mValue);
  }
};

// Not a template and defined in StorageItem.cpp, so the template below can log without this header
// including the log.
void LogWrongStorageType(eStags kind);

template <class T>
void StorageValue<T>::LogWrongType(eStags kind) {
  LogWrongStorageType(kind);
}

// Shows the pattern the kinds below follow: StorageTag is the text Build matches, Datatag reports
// and Serialize writes, so a saved element leads back to the same class.
class StorageBool final : public StorageValue<bool> {
 public:
  static constexpr std::string_view StorageTag = "bool";
  StorageBool() : StorageValue(eStags::eSTAG_BOOL) {}
  explicit StorageBool(bool value) : StorageValue(eStags::eSTAG_BOOL, value) {}
  explicit StorageBool(std::string name) : StorageValue(std::move(name), eStags::eSTAG_BOOL) {}
  // A text literal is a name, not a bool.
  explicit StorageBool(const char* name) : StorageValue(std::string(name), eStags::eSTAG_BOOL) {}
  StorageBool(std::string name, bool value) : StorageValue(std::move(name), eStags::eSTAG_BOOL, value) {}

  std::string_view Datatag() const override { return StorageTag; }
  // The copy comes from std::make_shared, not from the MakeSlabItem that Build uses, and shares
  // nothing with the original.
  StorageItemPtr Clone() const override { return std::make_shared<StorageBool>(*this); }
  // "True" or "False" in any letter case, white space around.
  bool FromString(std::string_view text) const override;
  bool IsEqualValues(const bool& a, const bool& b) const override { return a == b; }
  bool asBool() const override { return mValue; }
};

class StorageByte final : public StorageValue<uint8_t> {
 public:
  static constexpr std::string_view StorageTag = "byte";
  StorageByte() : StorageValue(eStags::eSTAG_BYTE) {}
  explicit StorageByte(uint8_t value) : StorageValue(eStags::eSTAG_BYTE, value) {}
  explicit StorageByte(std::string name) : StorageValue(std::move(name), eStags::eSTAG_BYTE) {}
  StorageByte(std::string name, uint8_t value) : StorageValue(std::move(name), eStags::eSTAG_BYTE, value) {}

  std::string_view Datatag() const override { return StorageTag; }
  StorageItemPtr Clone() const override { return std::make_shared<StorageByte>(*this); }
  // "255" is the largest value that loads; "256" raises OverflowException.
  uint8_t FromString(std::string_view text) const override { return Detail::ParseIntegral<uint8_t>(text); }
  bool IsEqualValues(const uint8_t& a, const uint8_t& b) const override { return a == b; }
};

class StorageInt final : public StorageValue<int32_t> {
 public:
  static constexpr std::string_view StorageTag = "int";
  StorageInt() : StorageValue(eStags::eSTAG_INT) {}
  explicit StorageInt(int32_t value) : StorageValue(eStags::eSTAG_INT, value) {}
  explicit StorageInt(std::string name) : StorageValue(std::move(name), eStags::eSTAG_INT) {}
  StorageInt(std::string name, int32_t value) : StorageValue(std::move(name), eStags::eSTAG_INT, value) {}

  std::string_view Datatag() const override { return StorageTag; }
  StorageItemPtr Clone() const override { return std::make_shared<StorageInt>(*this); }
  // "2147483648" raises here, one above the largest int32_t, but loads in a StorageUInt.
  int32_t FromString(std::string_view text) const override { return Detail::ParseIntegral<int32_t>(text); }
  bool IsEqualValues(const int32_t& a, const int32_t& b) const override { return a == b; }
};

// Holds up to 4294967295. A value such as 3000000000 raises from asInt but reads unchanged from
// asInt64.
class StorageUInt final : public StorageValue<uint32_t> {
 public:
  static constexpr std::string_view StorageTag = "uint";
  StorageUInt() : StorageValue(eStags::eSTAG_UINT) {}
  explicit StorageUInt(uint32_t value) : StorageValue(eStags::eSTAG_UINT, value) {}
  explicit StorageUInt(std::string name) : StorageValue(std::move(name), eStags::eSTAG_UINT) {}
  StorageUInt(std::string name, uint32_t value) : StorageValue(std::move(name), eStags::eSTAG_UINT, value) {}

  std::string_view Datatag() const override { return StorageTag; }
  StorageItemPtr Clone() const override { return std::make_shared<StorageUInt>(*this); }
  uint32_t FromString(std::string_view text) const override { return Detail::ParseIntegral<uint32_t>(text); }
  bool IsEqualValues(const uint32_t& a, const uint32_t& b) const override { return a == b; }
};

// Takes its asBool from ValueBool, so even a value of 1 gives false; test Value() to learn whether
// it is zero.
class StorageInt64 final : public StorageValue<int64_t> {
 public:
  static constexpr std::string_view StorageTag = "int64";
  StorageInt64() : StorageValue(eStags::eSTAG_INT64) {}
  explicit StorageInt64(int64_t value) : StorageValue(eStags::eSTAG_INT64, value) {}
  explicit StorageInt64(std::string name) : StorageValue(std::move(name), eStags::eSTAG_INT64) {}
  StorageInt64(std::string name, int64_t value) : StorageValue(std::move(name), eStags::eSTAG_INT64, value) {}

  std::string_view Datatag() const override { return StorageTag; }
  StorageItemPtr Clone() const override { return std::make_shared<StorageInt64>(*this); }
  int64_t FromString(std::string_view text) const override { return Detail::ParseIntegral<int64_t>(text); }
  bool IsEqualValues(const int64_t& a, const int64_t& b) const override { return a == b; }
};

// Values above 9223372036854775807 raise from asInt64, though they load and save here.
class StorageUInt64 final : public StorageValue<uint64_t> {
 public:
  static constexpr std::string_view StorageTag = "uint64";
  StorageUInt64() : StorageValue(eStags::eSTAG_UINT64) {}
  explicit StorageUInt64(uint64_t value) : StorageValue(eStags::eSTAG_UINT64, value) {}
  explicit StorageUInt64(std::string name) : StorageValue(std::move(name), eStags::eSTAG_UINT64) {}
  StorageUInt64(std::string name, uint64_t value) : StorageValue(std::move(name), eStags::eSTAG_UINT64, value) {}

  std::string_view Datatag() const override { return StorageTag; }
  StorageItemPtr Clone() const override { return std::make_shared<StorageUInt64>(*this); }
  uint64_t FromString(std::string_view text) const override { return Detail::ParseIntegral<uint64_t>(text); }
  bool IsEqualValues(const uint64_t& a, const uint64_t& b) const override { return a == b; }
};

// asDouble shows the float as it is stored: an item loaded from "0.1" gives about 0.100000001, not
// 0.1.
class StorageFloat final : public StorageValue<float> {
 public:
  static constexpr std::string_view StorageTag = "float";
  StorageFloat() : StorageValue(eStags::eSTAG_FLOAT) {}
  explicit StorageFloat(float value) : StorageValue(eStags::eSTAG_FLOAT, value) {}
  explicit StorageFloat(std::string name) : StorageValue(std::move(name), eStags::eSTAG_FLOAT) {}
  StorageFloat(std::string name, float value) : StorageValue(std::move(name), eStags::eSTAG_FLOAT, value) {}

  std::string_view Datatag() const override { return StorageTag; }
  StorageItemPtr Clone() const override { return std::make_shared<StorageFloat>(*this); }
  // Invariant decimal with "," as a group separator; FormatException otherwise.
  float FromString(std::string_view text) const override;
  // As numbers: 0 equals -0, NaN equals nothing.
  bool IsEqualValues(const float& a, const float& b) const override { return a == b; }
  // The general invariant form ("0.1", "1E-05").
  std::string asString() const override { return Numeric::ToGeneral(mValue); }
};

class StorageDouble final : public StorageValue<double> {
 public:
  static constexpr std::string_view StorageTag = "double";
  StorageDouble() : StorageValue(eStags::eSTAG_DOUBLE) {}
  explicit StorageDouble(double value) : StorageValue(eStags::eSTAG_DOUBLE, value) {}
  explicit StorageDouble(std::string name) : StorageValue(std::move(name), eStags::eSTAG_DOUBLE) {}
  StorageDouble(std::string name, double value) : StorageValue(std::move(name), eStags::eSTAG_DOUBLE, value) {}

  std::string_view Datatag() const override { return StorageTag; }
  StorageItemPtr Clone() const override { return std::make_shared<StorageDouble>(*this); }
  double FromString(std::string_view text) const override;
  // Plain number comparison, so an item holding NaN is not equal even to its own Clone.
  bool IsEqualValues(const double& a, const double& b) const override { return a == b; }
  std::string asString() const override { return Numeric::ToGeneral(mValue); }
};

// A text, which may be absent (an item made without one).
class StorageString final : public StorageValue<std::optional<std::string>> {
 public:
  static constexpr std::string_view StorageTag = "str";
  // Both the name and the text are absent here, while loading an element without a value attribute
  // gives a present, empty text.
  StorageString() : StorageValue(eStags::eSTAG_STR) {}
  // The one-argument form takes the value; the name is empty.
  explicit StorageString(std::string value) : StorageValue(eStags::eSTAG_STR, std::move(value)) {}
  StorageString(std::string name, std::string value)
      : StorageValue(std::move(name), eStags::eSTAG_STR, std::move(value)) {}

  std::string_view Datatag() const override { return StorageTag; }
  StorageItemPtr Clone() const override { return std::make_shared<StorageString>(*this); }
  // Accepts any text and keeps it exactly, white space included; the result is always present.
  std::optional<std::string> FromString(std::string_view text) const override { return std::string(text); }
  // Exact texts; two absent texts are equal, an absent one differs from any text.
  bool IsEqualValues(const std::optional<std::string>& a, const std::optional<std::string>& b) const override {
    // An absent text and an empty one differ here, although asString gives the same empty text for
    // both.
    return a == b;
  }
  std::string asString() const override { return mValue ? *mValue : std::string(); }
};

}  // namespace Shared::Storage
