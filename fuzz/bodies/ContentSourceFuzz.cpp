#include "fuzz/bodies/ContentSourceFuzz.h"

#include <string>
#include <string_view>

#include "tools/content/SourceTree.h"

namespace Tools::Content::Fuzz {

namespace {

bool SameTree(const SourceNode& a, const SourceNode& b) {
  if (a.tag != b.tag || a.name != b.name || a.value != b.value || a.children.size() != b.children.size()) return false;
  for (size_t i = 0; i < a.children.size(); ++i) {
    if (!SameTree(a.children[i], b.children[i])) return false;
  }
  return true;
}

}  // namespace

bool ReadContentSource(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SourceNode tree;
  try {
    tree = SourceTree::Parse(text, "fuzz.xml");
  } catch (const ContentError& error) {
    // A fault names the file, a line within the text and a reason.
    return error.File() == "fuzz.xml" && error.Line() >= 0 && !error.Reason().empty();
  }
  const std::string again = SourceTree::ToXml(tree);
  try {
    return SameTree(tree, SourceTree::Parse(again, "again.xml"));
  } catch (const ContentError&) {
    return false;
  }
}

}  // namespace Tools::Content::Fuzz
