#pragma once

// The content sources: storage-tree XML files ("folder", "int", "str", ...
// elements with "name" and "value" attributes), read into a tree that keeps
// the line of every element, so that a fault in a source names the file and
// the line it stands on. Every value is checked against its element's kind
// when it is read: an "int" that is no integer is refused here, not later.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Tools::Content {

// A fault in a source: "file:line: record: reason".
class ContentError : public std::runtime_error {
 public:
  ContentError(std::string file, int32_t line, std::string record, std::string reason);
  const std::string& File() const { return mFile; }
  int32_t Line() const { return mLine; }
  const std::string& Record() const { return mRecord; }
  const std::string& Reason() const { return mReason; }

 private:
  std::string mFile;
  int32_t mLine;
  std::string mRecord;
  std::string mReason;
};

struct SourceNode {
  // The storage kind: "folder", "str", "bool", "byte", "int", "uint",
  // "float", "double", "int64", "uint64", "file" (bytes in hexadecimal).
  std::string tag;
  std::optional<std::string> name;
  // The "value" attribute; absent on folders.
  std::optional<std::string> value;
  int32_t line = 0;
  std::vector<SourceNode> children;

  bool IsFolder() const { return tag == "folder"; }
  // The first child of that name, or null.
  const SourceNode* Child(std::string_view childName) const;
  // The name, or "" when it has none.
  std::string_view Name() const { return name ? std::string_view(*name) : std::string_view(); }
};

class SourceTree {
 public:
  // Parses one source. `file` is the name faults are reported under.
  // Malformed XML, an element of no storage kind, a value element without
  // a value or with one that its kind cannot hold raise ContentError.
  static SourceNode Parse(std::string_view text, const std::string& file);
  // Reads and parses a file; a file that cannot be read raises ContentError.
  static SourceNode Read(const std::string& path, const std::string& file);
  // The tree as storage XML again (for the storage tree's own reader).
  static std::string ToXml(const SourceNode& root);
  // The .xml files of a folder of sources, in the order of their paths;
  // none when there is no such folder.
  static std::optional<std::vector<std::filesystem::path>> XmlFiles(const std::filesystem::path& folder);
};

}  // namespace Tools::Content
