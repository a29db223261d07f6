/*
 * Turns the text of source nodes into checked scalar values and splits value lists into words; the
 * templates in Fields.h build on both. The readers take a node's text through ValueText, which
 * refuses folders, and report a bad value at the node's line through Context::Fail, which throws.
 * A list is cut by Words, and WordNode wraps one word so that the same readers can take it.
 */
#include "tools/content/Fields.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace Tools::Content {

int32_t Context::Resolve(const SourceNode& at, const std::map<std::string, int32_t>& table,
                         std::string_view kind) const {
  const std::string& text = at.value ? *at.value : std::string();
  const auto it = table.find(text);
  if (it == table.end()) Fail(at, "no " + std::string(kind) + " named '" + text + "'");
  return it->second;
}

void ReadText(const SourceNode& node, std::string& v, Context& c) { v = ValueText(node, c); }

void ReadScalar(const SourceNode& node, bool& v, Context& c) {
  std::string text = ValueText(node, c);
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
  if (text == "true" || text == "1" || text == "on" || text == "enable") v = true;
  else if (text == "false" || text == "0" || text == "off" || text == "disable") v = false;
  else c.Fail(node, "'" + *node.value + "' is no bool");
}

int64_t ReadInteger(const SourceNode& node, int64_t low, int64_t high, Context& c) {
  const std::string& text = ValueText(node, c);
  // errno is cleared first because strtoll sets it on overflow but never resets it; an old ERANGE
  // would otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || end != text.c_str() + text.size()) c.Fail(node, "'" + text + "' is no integer");
  if (errno == ERANGE || v < low || v > high) {
    c.Fail(node, "'" + text + "' is out of range " + std::to_string(low) + " to " + std::to_string(high));
  }
  return int64_t(v);
}

uint64_t ReadUnsigned(const SourceNode& node, uint64_t high, Context& c) {
  const std::string& text = ValueText(node, c);
  errno = 0;
  char* end = nullptr;
  // strtoull accepts "-1" and wraps it to the largest value, so a leading minus is refused before
  // the parse.
  if (text.empty() || text[0] == '-') c.Fail(node, "'" + text + "' is no unsigned integer");
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (end != text.c_str() + text.size()) c.Fail(node, "'" + text + "' is no unsigned integer");
  if (errno == ERANGE || v > high) c.Fail(node, "'" + text + "' is out of range 0 to " + std::to_string(high));
  return uint64_t(v);
}

double ReadReal(const SourceNode& node, Context& c) {
  const std::string& text = ValueText(node, c);
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v)) c.Fail(node, "'" + text + "' is no number");
  return v;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char ch : text) {
    if (ch == ' ' || ch == ',' || ch == '\t' || ch == '\n' || ch == '\r') {
      // Runs of separators give no empty words: "1, 2" yields "1" and "2".
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += ch;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

SourceNode WordNode(const SourceNode& of, std::string word) {
  SourceNode node;
  node.tag = "str";
  // Name and line of the list are kept so that a fault in one word points at its source line.
  node.name = of.name;
  node.value = std::move(word);
  node.line = of.line;
  return node;
}

}  // namespace Tools::Content
