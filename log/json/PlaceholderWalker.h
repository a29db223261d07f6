#pragma once

#include <cstdint>
#include <string_view>

#include "core/NumberText.h"

namespace JsonFactory::Detail {

// The argument index of a placeholder key that parses as a decimal integer
// (surrounding white space and a sign allowed); false for any other key.
inline bool ParseKeyIndex(std::string_view key, int32_t& value) {
  if (key.empty()) return false;
  if (key.size() <= 9) {
    int32_t v = 0;
    bool digits = true;
    for (char c : key) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      v = v * 10 + (c - '0');
    }
    if (digits) {
      value = v;
      return true;
    }
  }
  for (char c : key) {
    const bool plausible = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == ' ' || (c >= '\t' && c <= '\r');
    if (!plausible) return false;
  }
  return Shared::Numeric::TryParseInt32(key, value);
}

// Reads the placeholders of a structured message: calls onPlaceholder(key,
// index, structured) at each close. False on a nested "{", a stray "}" or an
// index out of range, or when onPlaceholder returns false.
template <class F>
bool WalkPlaceholders(std::string_view format, size_t argCount, F&& onPlaceholder) {
  bool open = false;
  bool structured = false;
  size_t keyStart = 0;
  size_t autoIndex = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '{') {
      if (open) return false;
      open = true;
      keyStart = i + 1;
      structured = keyStart < format.size() && format[keyStart] == '@';
    } else if (c == '}') {
      if (!open) return false;
      open = false;
      const std::string_view key = format.substr(keyStart, i - keyStart);
      int32_t parsed = 0;
      size_t index;
      if (ParseKeyIndex(key, parsed)) {
        if (parsed < 0) return false;
        index = static_cast<size_t>(parsed);
      } else {
        index = autoIndex++;
      }
      if (index >= argCount) return false;
      if (!onPlaceholder(key, index, structured)) return false;
    }
  }
  return true;
}

}  // namespace JsonFactory::Detail
