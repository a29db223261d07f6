#pragma once

// What generated tagged unions build on: their member records (payload
// wrappers, fixed byte blocks, short texts, inline arrays) and the transfer
// of the tag.
//
// A tagged union holds one of its members, chosen by a one-byte tag whose
// value 0 is Unknown and whose values 1..k are the members in declaration
// order. Its serialised form is the tag byte followed by the selected
// member's form; reading a tag that names no member fails with
// Shared::InvalidOperationException.

#include <cstdint>
#include <string>
#include <type_traits>

#include "core/Exceptions.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/unions/InlineArrays.h"
#include "serializer/unions/Payloads.h"
#include "serializer/unions/StringStruct.h"

namespace Shared::Union {

// The tag as one unsigned 8-bit element: written as it is, or replaced by
// the one read.
template <class TTag>
  requires(std::is_enum_v<TTag> && sizeof(TTag) == 1)
void TransferTag(Serializer::IBinarySerializer& dst, TTag& tag) {
  uint8_t raw = static_cast<uint8_t>(tag);
  dst.Add(raw);
  tag = static_cast<TTag>(raw);
}

// The text of a tag value: its name, or its number when it names nothing.
inline std::string TagText(const char* name, uint8_t value) {
  return name != nullptr ? std::string(name) : std::to_string(unsigned(value));
}

}  // namespace Shared::Union
