/*
 * Raises the errors behind the inline storage's length, index and capacity checks, and makes text
 * well-formed UTF-8, copying it only when it needs repair.
 */
#include "serializer/unions/InlineArrays.h"

#include <string>

#include "core/text/Utf16.h"
#include "serializer/unions/StringStruct.h"

namespace Shared::Union::Detail {

void ThrowLengthOutOfRange() { throw Shared::ArgumentOutOfRangeException("value"); }

void ThrowIndexOutOfRange() { throw Shared::IndexOutOfRangeException(); }

void ThrowTextTooLong(size_t bytes, int32_t capacity) {
  throw Shared::ArgumentException("The output byte buffer is too small to contain the encoded data: " +
                          std::to_string(bytes) + " bytes for " + std::to_string(capacity) + ". (Parameter 'bytes')");
}

// The result views either `text` or `repaired`, so both must outlive it. `repaired` is left
// untouched when the text is well formed.
std::string_view WellFormedUtf8(std::string_view text, std::string& repaired) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t n = Utf16::SequenceLength(text, pos);
    if (n == 0) break;
    pos += n;
  }
  if (pos == text.size()) return text;
  // The valid prefix is copied as is; from the first bad sequence on, everything is decoded and
  // encoded again.
  repaired.assign(text.substr(0, pos));
  while (pos < text.size()) Utf16::AppendUtf8(repaired, Utf16::DecodeNext(text, pos));
  return repaired;
}

}  // namespace Shared::Union::Detail
