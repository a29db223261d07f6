#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Searches over the mutable string builder (std::string), by byte. The pointer
// forms take a missing builder or needle as null.
namespace Assets::Plugins::Extensions {

struct StringBuilderExtensions {
  // Sets the length to 0 (capacity kept) and returns the builder.
  static std::string& Clear(std::string& builder) {
    builder.clear();
    return builder;
  }

  static bool Contains(const std::string& haystack, std::string_view needle) { return IndexOf(haystack, needle) != -1; }
  static bool Contains(const std::string* haystack, const std::string* needle) {
    return IndexOf(haystack, needle) != -1;
  }

  // The first occurrence, or -1: 0 for an empty needle, a linear search for a
  // one-character needle, Knuth-Morris-Pratt otherwise.
  static int32_t IndexOf(const std::string& haystack, std::string_view needle);
  static int32_t IndexOf(const std::string* haystack, const std::string* needle) {
    if (!haystack || !needle) return -1;
    return IndexOf(*haystack, std::string_view(*needle));
  }
  static int32_t IndexOf(const std::string& builder, char character);

  // The failure table: entry 0 is -1, entry 1 is 0, entry i the length of the
  // longest proper prefix of the first i characters that is also their suffix.
  static std::vector<int32_t> KmpTable(std::string_view sought);

  // The last index at which `text` starts; -1 when the text is empty or
  // longer than the builder.
  static int32_t LastIndexOf(const std::string& builder, std::string_view text);
  static int32_t LastIndexOf(const std::string* builder, std::string_view text) {
    return builder ? LastIndexOf(*builder, text) : -1;
  }

  // Whether the builder ends with `text`; false for an empty or longer text.
  static bool EndsWith(const std::string& builder, std::string_view text);
  static bool EndsWith(const std::string* builder, std::string_view text) {
    return builder && EndsWith(*builder, text);
  }
};

}  // namespace Assets::Plugins::Extensions
