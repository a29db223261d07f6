/*
 * Byte searches over a std::string that report a position as int32_t, with -1 for no match.
 * Needles of two or more bytes go through a failure table built afresh on each call, so nothing is
 * shared between calls. An empty needle is found at 0 by IndexOf, yet LastIndexOf and EndsWith
 * treat it as no match.
 */
#include "log/utils/StringBuilderExtensions.h"

namespace Assets::Plugins::Extensions {

std::vector<int32_t> StringBuilderExtensions::KmpTable(std::string_view sought) {
  std::vector<int32_t> table(sought.size());
  if (sought.empty()) return table;
  table[0] = -1;
  if (sought.size() == 1) return table;
  table[1] = 0;
  size_t pos = 2;
  int32_t cnd = 0;
  while (pos < sought.size()) {
    // For "ABABC" the table becomes -1, 0, 0, 1, 2.
    if (sought[pos - 1] == sought[static_cast<size_t>(cnd)]) {
      ++cnd;
      table[pos] = cnd;
      ++pos;
    } else if (cnd > 0) {
      // Tries the next shorter prefix with pos unchanged; table[cnd] is below cnd, so this ends.
      cnd = table[static_cast<size_t>(cnd)];
    } else {
      table[pos] = 0;
      ++pos;
    }
  }
  return table;
}

int32_t StringBuilderExtensions::IndexOf(const std::string& builder, char character) {
  const size_t i = builder.find(character);
  return i == std::string::npos ? -1 : static_cast<int32_t>(i);
}

int32_t StringBuilderExtensions::IndexOf(const std::string& haystack, std::string_view needle) {
  if (needle.empty()) return 0;
  if (needle.size() == 1) return IndexOf(haystack, needle[0]);
  if (needle.size() > haystack.size()) return -1;
  const std::vector<int32_t> table = KmpTable(needle);
  size_t m = 0;  // start of the current match in the haystack
  size_t i = 0;  // position in the needle
  while (m + i < haystack.size()) {
    if (needle[i] == haystack[m + i]) {
      if (i == needle.size() - 1) return static_cast<int32_t>(m);
      ++i;
    } else if (table[i] > -1) {
      // The sum m + i stays the same, so no haystack byte is passed over. With "ABABC" failing at
      // i = 4, m moves on by 2 and i becomes 2.
      m = m + i - static_cast<size_t>(table[i]);
      i = static_cast<size_t>(table[i]);
    } else {
      // Reached only with i at 0, the one entry holding -1.
      ++m;
      i = 0;
    }
  }
  return -1;
}

int32_t StringBuilderExtensions::LastIndexOf(const std::string& builder, std::string_view text) {
  if (text.empty() || text.size() > builder.size()) return -1;
  const size_t i = builder.rfind(text);
  return i == std::string::npos ? -1 : static_cast<int32_t>(i);
}

bool StringBuilderExtensions::EndsWith(const std::string& builder, std::string_view text) {
  if (text.empty() || text.size() > builder.size()) return false;
  return std::string_view(builder).substr(builder.size() - text.size()) == text;
}

}  // namespace Assets::Plugins::Extensions
