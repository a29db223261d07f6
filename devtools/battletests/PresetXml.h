#pragma once

// What the readers of the test tools' XML files share: attributes taken
// once each (a misspelt one is refused, not ignored), whole numbers in the
// field's range, and the line of the element a fault was found on.

#include <pugixml.hpp>

#include <optional>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/Xml.h"

namespace Devtools::BattleTests::Detail {

// A fault of the preset, at the element it was found on.
class PresetFault : public std::exception {
 public:
  PresetFault(pugi::xml_node node, std::string text) : Node(node), Text(std::move(text)) {}
  const char* what() const noexcept override { return Text.c_str(); }
  pugi::xml_node Node;
  std::string Text;
};

inline int64_t ParseWhole(pugi::xml_node node, const char* attribute, const char* text, int64_t low, int64_t high) {
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (*text == '\0' || errno != 0 || end == nullptr || *end != '\0' || value < low || value > high) {
    throw PresetFault(node, std::string("'") + attribute + "' is not a whole number from " + std::to_string(low) +
                                " to " + std::to_string(high) + ": '" + text + "'");
  }
  return value;
}

// The element's attributes, each taken once; what is left over is refused.
class Attributes {
 public:
  explicit Attributes(pugi::xml_node node) : mNode(node) {}

  const char* Text(const char* name) {
    mTaken.push_back(name);
    const pugi::xml_attribute attribute = mNode.attribute(name);
    return attribute ? attribute.value() : nullptr;
  }
  template <class T>
  void Whole(const char* name, T& out) {
    if (const char* text = Text(name)) {
      out = T(ParseWhole(mNode, name, text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    }
  }
  template <class T>
  void Required(const char* name, T& out) {
    if (!mNode.attribute(name)) throw PresetFault(mNode, std::string("<") + mNode.name() + "> needs '" + name + "'");
    Whole(name, out);
  }
  void List(const char* name, std::vector<int32_t>& out) {
    const char* text = Text(name);
    if (text == nullptr) return;
    std::string item;
    auto flush = [&] {
      if (item.empty()) return;
      out.push_back(int32_t(ParseWhole(mNode, name, item.c_str(), INT32_MIN, INT32_MAX)));
      item.clear();
    };
    for (const char* p = text; *p != '\0'; ++p) {
      if (*p == ' ' || *p == ',' || *p == '\t' || *p == '\n' || *p == '\r') {
        flush();
      } else {
        item += *p;
      }
    }
    flush();
  }
  // Refuses an attribute nobody took: a misspelt one would silently keep
  // its default.
  void Done() const {
    for (const pugi::xml_attribute& attribute : mNode.attributes()) {
      bool known = false;
      for (const char* name : mTaken) known = known || std::strcmp(name, attribute.name()) == 0;
      if (!known) {
        throw PresetFault(mNode, std::string("<") + mNode.name() + "> has no attribute '" + attribute.name() + "'");
      }
    }
  }

 private:
  pugi::xml_node mNode;
  std::vector<const char*> mTaken;
};

inline void NoChildren(pugi::xml_node node) {
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_element) {
      throw PresetFault(child, std::string("<") + node.name() + "> holds no <" + child.name() + ">");
    }
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      throw PresetFault(node, std::string("<") + node.name() + "> holds no text");
    }
  }
}

inline int32_t LineOf(std::string_view text, ptrdiff_t offset) {
  if (offset < 0 || size_t(offset) > text.size()) return 1;
  int32_t line = 1;
  for (size_t i = 0; i < size_t(offset); ++i) line += text[i] == '\n' ? 1 : 0;
  return line;
}


// Parses `text`, finds its one root element `rootName` and hands it to
// `read`, which returns the settings or throws a PresetFault; any fault
// becomes "line N: reason" in `error`.
template <class Read>
auto ReadRoot(std::string_view text, std::string_view rootName, std::string& error, Read&& read)
    -> std::optional<decltype(read(pugi::xml_node()))> {
  const std::string named = "<" + std::string(rootName) + ">";
  Shared::Storage::XmlDocument doc;
  try {
    Shared::Storage::Xml::Parse(doc, text.data(), text.size());
  } catch (const Shared::Storage::XmlException& e) {
    error = "line " + std::to_string(e.LineNumber()) + ": " + e.what();
    return std::nullopt;
  }
  try {
    pugi::xml_node root;
    for (const pugi::xml_node& child : doc.children()) {
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
        throw PresetFault(child, "text outside " + named);
      }
      if (child.type() != pugi::node_element) continue;
      if (root) throw PresetFault(child, "a second root element <" + std::string(child.name()) + ">");
      root = child;
    }
    if (!root) throw PresetFault(pugi::xml_node(), "no " + named + " element");
    if (std::string_view(root.name()) != rootName) {
      throw PresetFault(root, "the root element is <" + std::string(root.name()) + ">, not " + named);
    }
    return read(root);
  } catch (const PresetFault& fault) {
    const int32_t line = fault.Node ? LineOf(text, fault.Node.offset_debug()) : 1;
    error = "line " + std::to_string(line) + ": " + fault.Text;
    return std::nullopt;
  }
}

}  // namespace Devtools::BattleTests::Detail
