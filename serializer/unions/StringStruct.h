#pragma once

// A short text held inline as the UTF-8 bytes of a fixed byte block (in
// practice Bytes23: up to 23 bytes). The null block is the absent text; the
// empty text has length 0. Its serialised form is exactly its block's.

#include <string>
#include <string_view>

#include "serializer/binary/IBinarySerializer.h"
#include "serializer/unions/InlineArrays.h"

namespace Shared::Union {

namespace Detail {
// Well-formed UTF-8: `text` itself, else a copy with U+FFFD for each bad
// sequence.
std::string_view WellFormedUtf8(std::string_view text, std::string& repaired);
[[noreturn]] void ThrowTextTooLong(size_t bytes, int32_t capacity);
}  // namespace Detail

template <class TBytes>
struct StringStruct {
  TBytes mData{};

  // The absent text.
  StringStruct() = default;
  // The text's UTF-8 bytes; more than the block holds raises
  // Shared::ArgumentException and no value is made.
  explicit StringStruct(std::string_view text) {
    std::string repaired;
    const std::string_view bytes = Detail::WellFormedUtf8(text, repaired);
    if (bytes.size() > size_t(TBytes::Capacity())) Detail::ThrowTextTooLong(bytes.size(), TBytes::Capacity());
    mData.SetLength(int32_t(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) mData.SetItem(int32_t(i), uint8_t(bytes[i]));
  }
  // Null gives the absent text.
  explicit StringStruct(const char* text) {
    if (text != nullptr) *this = StringStruct(std::string_view(text));
  }

  bool IsNull() const { return mData.IsNull(); }

  // "null" for the absent text; otherwise the text (bytes that are no UTF-8,
  // as read from the wire, decode to U+FFFD).
  std::string ToString() const {
    if (mData.IsNull()) return "null";
    const int32_t length = mData.Length();
    std::string bytes(size_t(length), '\0');
    for (int32_t i = 0; i < length; ++i) bytes[size_t(i)] = char(mData.Item(i));
    std::string repaired;
    const std::string_view text = Detail::WellFormedUtf8(bytes, repaired);
    return text.data() == bytes.data() ? bytes : repaired;
  }

  bool Serialize(Serializer::IBinarySerializer& dst) { return mData.Serialize(dst); }

  bool operator==(const StringStruct&) const = default;
};

}  // namespace Shared::Union
