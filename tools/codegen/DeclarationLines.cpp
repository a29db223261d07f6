/*
 * Cuts declaration text into trimmed views, words, and a keyword with its rest. Every result
 * points into the caller's characters, which must outlive it.
 */
#include "tools/codegen/DeclarationLines.h"

#include <cctype>

namespace Tools::CodeGen {

namespace {

// std::isspace is undefined for a negative char, hence the cast.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    const size_t start = i;
    while (i < s.size() && !IsBlank(s[i])) ++i;
    // Trailing blanks leave `start` at the end, so no empty word is added.
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

std::pair<std::string_view, std::string_view> SplitKeyword(std::string_view line) {
  const size_t space = line.find_first_of(" \t");
  if (space == std::string_view::npos) return {line, std::string_view()};
  return {line.substr(0, space), Trim(line.substr(space))};
}

}  // namespace Tools::CodeGen
