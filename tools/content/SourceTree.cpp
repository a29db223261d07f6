/*
 * Turns storage XML into SourceNode trees and such trees back into XML. Read loads a file's bytes
 * and hands them to Parse, where pugixml builds a document and Walk copies it element by element,
 * CheckValue testing each value's text against its tag. LineIndex is built over the very text that
 * is parsed, so the byte offsets pugixml reports turn into source lines. The first fault ends the
 * parse as a ContentError, so a caller gets a whole tree or none. ToXml goes the other way through
 * WriteXml and checks nothing.
 */
#include "tools/content/SourceTree.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "core/storage/Xml.h"

namespace Tools::Content {

namespace {

// The root is depth 0, so an element at depth 128 passes and one at 129 is refused. This bounds
// the recursion of Walk, and that of WriteXml over a tree Walk built.
constexpr int32_t MAX_SOURCE_DEPTH = 128;

// Line numbers (from 1) of byte offsets of one text.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') mStarts.push_back(i + 1);
    }
  }
  int32_t LineOf(ptrdiff_t offset) const {
    if (offset < 0) return 0;
    const auto at = std::upper_bound(mStarts.begin(), mStarts.end(), size_t(offset));
    return int32_t(at - mStarts.begin()) + 1;
  }

 private:
  std::vector<size_t> mStarts;
};

// "folder" is not among these; Walk handles it before asking here.
bool IsValueKind(std::string_view tag) {
  static const char* const KINDS[] = {"str",    "bool",  "byte",   "int",   "uint",
                                      "float",  "double", "int64", "uint64", "file"};
  return std::any_of(std::begin(KINDS), std::end(KINDS), [&](const char* kind) { return tag == kind; });
}

// The digits are checked by hand because strtold alone would also take leading spaces, fractions
// and exponents. One sign may lead, but a minus is refused for the unsigned kinds, even in "-0".
// Both bounds are inclusive: a byte takes "255" and refuses "256".
bool ParsesAsInteger(const std::string& text, bool negativeAllowed, long double low, long double high) {
  if (text.empty()) return false;
  size_t i = 0;
  if (text[0] == '-' || text[0] == '+') {
    if (text[0] == '-' && !negativeAllowed) return false;
    i = 1;
  }
  if (i == text.size()) return false;
  for (size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
  }
  // strtold sets errno on a range error but does not clear it; without the reset, a value left by
  // an earlier call would refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long double v = std::strtold(text.c_str(), &end);
  return errno == 0 && v >= low && v <= high;
}

// The character filter keeps out what strtod would accept besides plain decimals: "inf", "nan",
// hexadecimal floats and leading spaces.
bool ParsesAsReal(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  }
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "1.2.3" and "1e" fail the end test;
  // "1e999" overflows to infinity and fails the finite test.
  return end == text.c_str() + text.size() && std::isfinite(v);
}

// Empty when the kind can hold the text, else why not.
std::string CheckValue(std::string_view tag, const std::string& text) {
  using L = std::numeric_limits<int32_t>;
  if (tag == "str") return {};
  if (tag == "file") {
    // An empty text passes as a file of no bytes: it has no wrong digit and its length is even.
    const bool hex = std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
    if (hex && text.size() % 2 == 0) return {};
    return "a file value is pairs of hexadecimal digits";
  }
  if (tag == "bool") {
    static const char* const WORDS[] = {"true", "false", "1", "0", "on", "off", "enable", "disable"};
    // Words match in any letter case, so "TRUE" and "On" are bools.
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (std::any_of(std::begin(WORDS), std::end(WORDS), [&](const char* w) { return lower == w; })) return {};
    return "'" + text + "' is no bool";
  }
  bool fits = true;
  if (tag == "byte") fits = ParsesAsInteger(text, false, 0, 255);
  else if (tag == "int") fits = ParsesAsInteger(text, true, L::min(), L::max());
  else if (tag == "uint") fits = ParsesAsInteger(text, false, 0, 4294967295.0L);
  else if (tag == "int64") fits = ParsesAsInteger(text, true, -9223372036854775808.0L, 9223372036854775807.0L);
  else if (tag == "uint64") fits = ParsesAsInteger(text, false, 0, 18446744073709551615.0L);
  else if (tag == "double") fits = ParsesAsReal(text);
  // A float must stay finite as a 32-bit float too ("1e39" does not).
  else if (tag == "float") fits = ParsesAsReal(text) && std::fabs(std::strtod(text.c_str(), nullptr)) <= double(FLT_MAX);
  if (fits) return {};
  return "'" + text + "' is no " + std::string(tag);
}

void Walk(const pugi::xml_node& element, SourceNode& out, const LineIndex& lines, const std::string& file,
          int32_t depth) {
  out.tag = std::string(Shared::Storage::Xml::LocalName(element));
  out.line = lines.LineOf(element.offset_debug());
  if (const pugi::xml_attribute name = element.attribute("name")) out.name = name.value();
  const std::string record = out.name ? *out.name : out.tag;
  if (depth > MAX_SOURCE_DEPTH) throw ContentError(file, out.line, record, "folders nest too deep");
  if (out.tag == "folder") {
    // A folder may carry a value; it is kept as it stands, without a check, and ToXml writes it
    // out again.
    if (const pugi::xml_attribute value = element.attribute("value")) out.value = value.value();
    for (const pugi::xml_node& child : element.children()) {
      if (child.type() != pugi::node_element) continue;
      // The child is filled in place. The reference stays valid because the recursion grows only
      // the child's own list, and this list grows again only after it returns.
      out.children.emplace_back();
      Walk(child, out.children.back(), lines, file, depth + 1);
    }
    return;
  }
  if (!IsValueKind(out.tag)) throw ContentError(file, out.line, record, "unknown element <" + out.tag + ">");
  for (const pugi::xml_node& child : element.children()) {
    if (child.type() == pugi::node_element) throw ContentError(file, out.line, record, "a value holds no elements");
  }
  const pugi::xml_attribute value = element.attribute("value");
  if (!value) throw ContentError(file, out.line, record, "no value");
  out.value = value.value();
  const std::string fault = CheckValue(out.tag, *out.value);
  if (!fault.empty()) throw ContentError(file, out.line, record, fault);
}

// pugixml nodes are handles, so appending to the by-value `parent` changes the document itself. An
// absent name or value stays absent rather than becoming an empty attribute.
void WriteXml(const SourceNode& node, pugi::xml_node parent) {
  pugi::xml_node element = parent.append_child(node.tag.c_str());
  if (node.name) element.append_attribute("name") = node.name->c_str();
  if (node.value) element.append_attribute("value") = node.value->c_str();
  for (const SourceNode& child : node.children) WriteXml(child, element);
}

}  // namespace

// The base class is initialised first, so the message is put together before the strings are moved
// into the members.
ContentError::ContentError(std::string file, int32_t line, std::string record, std::string reason)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + record + ": " + reason),
      mFile(std::move(file)),
      mLine(line),
      mRecord(std::move(record)),
      mReason(std::move(reason)) {}

const SourceNode* SourceNode::Child(std::string_view childName) const {
  for (const SourceNode& child : children) {
    if (child.name && *child.name == childName) return &child;
  }
  return nullptr;
}

SourceNode SourceTree::Parse(std::string_view text, const std::string& file) {
  pugi::xml_document doc;
  const LineIndex lines(text);
  const pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size(), Shared::Storage::Xml::PARSE_OPTIONS);
  if (!result) throw ContentError(file, lines.LineOf(result.offset), "xml", result.description());
  const pugi::xml_node root = doc.document_element();
  if (!root) throw ContentError(file, 1, "xml", "no root element");
  SourceNode tree;
  Walk(root, tree, lines, file, 0);
  // Walk has already refused unknown tags, so what fails here is a valid value element standing as
  // the root, such as a lone "int".
  if (!tree.IsFolder()) throw ContentError(file, tree.line, tree.name.value_or(tree.tag), "the root is no folder");
  return tree;
}

SourceNode SourceTree::Read(const std::string& path, const std::string& file) {
  // Binary mode keeps the bytes as they are on disk, without newline translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ContentError(file, 0, "file", "cannot be read");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return Parse(bytes.str(), file);
}

std::string SourceTree::ToXml(const SourceNode& root) {
  pugi::xml_document doc;
  WriteXml(root, doc);
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

std::optional<std::vector<std::filesystem::path>> SourceTree::XmlFiles(const std::filesystem::path& folder) {
  std::error_code ec;
  // The error code keeps a missing folder from throwing. It gives nullopt, while a folder without
  // .xml files gives an empty list.
  if (!std::filesystem::is_directory(folder, ec)) return std::nullopt;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".xml") files.push_back(entry.path());
  }
  // Directory iteration has no set order; sorting makes the result repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace Tools::Content
