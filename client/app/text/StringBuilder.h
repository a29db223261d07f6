#pragma once

// The interface's pooled character buffer: texts with placeholders "{0}" to
// "{9}" (and "{d:p}" for floats with p decimals) are replaced in place,
// numbers are written digit by digit, and nothing makes a string but
// ToString. Builders come from one shared pool (StringBuildersPool); the
// buffer grows by doubling and never shrinks. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/app/collections/NanoPool.h"
#include "core/time/DateTime.h"

namespace Shared::CommonData::Yal {
class ItemsDescriptions;
class RpgParamDescription;
}  // namespace Shared::CommonData::Yal
namespace Shared::ArvMeta::Items {
class BuildingItem;
}

namespace Arv {

class StringBuilder final : public Client::Collections::NanoPoolObject {
 public:
  static constexpr int32_t START_LENGTH = 32;
  static const float FLOAT_POWER[10];

  StringBuilder();
  static StringBuilder* Retain();
  void OnRetain() override { length = 0; }

  StringBuilder& Reset() {
    length = 0;
    return *this;
  }
  int32_t Length() const { return length; }
  int32_t Capacity() const { return static_cast<int32_t>(buffer.size()); }
  char16_t operator[](int32_t i) const { return buffer[static_cast<size_t>(i)]; }
  char16_t& operator[](int32_t i) { return buffer[static_cast<size_t>(i)]; }
  const char16_t* Data() const { return buffer.data(); }

  // UTF-8 text (converted to 16-bit characters); empty appends nothing.
  StringBuilder& Append(std::string_view value);
  StringBuilder& Append(std::u16string_view value);
  StringBuilder& Append(std::u16string_view value, int32_t startIndex, int32_t valueLength);
  StringBuilder& Append(const StringBuilder& other);
  StringBuilder& Append(char16_t c);
  StringBuilder& Append(char c) { return Append(static_cast<char16_t>(static_cast<unsigned char>(c))); }
  StringBuilder& Append(int32_t value) { return AppendSigned(value); }
  StringBuilder& Append(int64_t value) { return AppendSigned(value); }
  StringBuilder& Append(uint32_t value) { return AppendUnsigned(value); }
  StringBuilder& Append(uint64_t value) { return AppendUnsigned(value); }
  // Fixed point in 32-bit float arithmetic, rounded half up at the last decimal.
  StringBuilder& Append(float value, int32_t precision);

  // `text` with every "{0}" replaced by `another`'s characters.
  StringBuilder& AppendFormat(std::u16string_view text, const StringBuilder& another);
  StringBuilder& AppendFormat(std::string_view text, const StringBuilder& another);

  // Replaces the first placeholder of argument `index`; nothing when absent.
  StringBuilder& ReplaceArgument(std::u16string_view text, int32_t index);
  StringBuilder& ReplaceArgument(std::string_view text, int32_t index);
  StringBuilder& ReplaceArgument(int32_t value, int32_t index);
  StringBuilder& ReplaceArgument(const StringBuilder& text, int32_t index);
  // The short "{d}" (no decimals) or long "{d:p}" form, whichever comes first.
  StringBuilder& ReplaceArgument(float value, int32_t index);

  std::string ToString() const;
  std::u16string ToU16String() const { return std::u16string(buffer.data(), static_cast<size_t>(length)); }

  // Grows to at least `n` characters in use (doubling), keeping them.
  void Resize(int32_t n);

 private:
  template <class T>
  StringBuilder& AppendSigned(T value);
  template <class T>
  StringBuilder& AppendUnsigned(T value);
  int32_t FindPlaceholder(int32_t index) const;
  // Replaces the `width` characters at `at` by `replacement`.
  void Splice(int32_t at, int32_t width, const char16_t* replacement, int32_t count);

  int32_t length = 0;
  std::vector<char16_t> buffer;
  std::u16string mScratch;
};

class StringBuildersPool {
 public:
  static StringBuilder* Retain();
  static void Release(StringBuilder* builder);
  static Client::Collections::NanoPool<StringBuilder>& Pool();
};

// A label of the interface that takes characters straight from a buffer.
class ILabel {
 public:
  virtual ~ILabel() = default;
  virtual void SetCharacters(const char16_t* characters, int32_t start, int32_t length) = 0;
};

class StringBuilderExtensions {
 public:
  static constexpr int32_t TIMER_ELEMENTS_COUNT = 2;
  // At most two units; under a minute the whole seconds.
  static StringBuilder& Append(StringBuilder& builder, Shared::SystemTimeSpan span, bool isDynamic);
  static bool IsEqualText(Shared::SystemTimeSpan a, Shared::SystemTimeSpan b, bool isDynamic);
  static Shared::SystemTimeSpan RoundUpMinutes(Shared::SystemTimeSpan span);
  static StringBuilder& ReplaceArgument(StringBuilder& builder, Shared::SystemTimeSpan span, bool isDynamic, int32_t index);
  // A shortened number with "K", "M" or "B".
  static StringBuilder& AppendIntApproximately(StringBuilder& builder, int32_t value);
  static StringBuilder& ReplaceArgumentByIntApproximately(StringBuilder& builder, int32_t value, int32_t index);
  static StringBuilder& AppendRpgParameterValue(StringBuilder& builder, const Shared::CommonData::Yal::RpgParamDescription& description, float value);
  static StringBuilder& AppendRpgParameterValue(StringBuilder& builder, bool showAsPercentage, float value);
  // The parameter looked up by id in the item database installed below; an
  // id it does not know (or no database) writes the value as an integer.
  static StringBuilder& AppendRpgParameterValue(StringBuilder& builder, int16_t rpgParamId, float value);
  // The item database the id forms read (the data root installs it once
  // loaded; null: none). Not owned.
  static void SetItemsDescriptions(const Shared::CommonData::Yal::ItemsDescriptions* itemsDescriptions);
  static const Shared::CommonData::Yal::ItemsDescriptions* ItemsDescriptions();
  static StringBuilder& AppendHex(StringBuilder& builder, uint8_t value);
  static StringBuilder& AppendHex(StringBuilder& builder, uint32_t value);
};

class LabelArvStringBuilderExtensions {
 public:
  static void SetText(ILabel& label, const StringBuilder& builder);
  static void SetText(ILabel& label, Shared::SystemTimeSpan span, bool isDynamic);
  static void SetText(ILabel& label, std::string_view text, const StringBuilder& another);
  static void SetRpgParameterValue(ILabel& label, bool showAsPercentage, float value);
  static void SetRpgParameterValue(ILabel& label, const Shared::CommonData::Yal::RpgParamDescription& description, float value);
  static void SetRpgParameterValue(ILabel& label, int16_t rpgParamId, float value);
  // The building's localized name; with its grade, " (" + the localized
  // "window/level_short" with the grade for "{0}" + ")", when the grade is
  // 1 or more and the building's highest grade index is 2 or more. The first
  // form uses the building's current grade.
  static void SetName(ILabel& label, const Shared::ArvMeta::Items::BuildingItem& buildingItem);
  static void SetName(ILabel& label, const Shared::ArvMeta::Items::BuildingItem& buildingItem, int32_t grade);
};

}  // namespace Arv
