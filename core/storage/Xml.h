#pragma once

// The XML the storage tree is read from and written to: pugixml's document
// model for parsed documents, and a node-by-node reader of ours over it for
// the streaming path. Both readers parse with the same options, so they see
// the same elements, attributes and texts.

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Shared::Storage {

using XmlDocument = pugi::xml_document;
// A parsed element; the null node stands for "no element".
using XmlElement = pugi::xml_node;
// What an item is written into: a document or an element.
using XmlContainer = pugi::xml_node;

// Malformed XML text: the parser's description with the line and the
// position (both from 1) where it stopped.
class XmlException : public std::runtime_error {
 public:
  XmlException(const std::string& description, int32_t lineNumber, int32_t linePosition);
  int32_t LineNumber() const { return mLineNumber; }
  int32_t LinePosition() const { return mLinePosition; }

 private:
  int32_t mLineNumber;
  int32_t mLinePosition;
};

// The bytes of an XML text, with room after them for the zero the parser
// closes the text with.
class XmlText {
 public:
  XmlText() = default;
  explicit XmlText(std::string_view bytes);
  explicit XmlText(const std::vector<char>& bytes) : XmlText(std::string_view(bytes.data(), bytes.size())) {}
  // Room for `size` bytes (their content undefined) and the closing zero.
  static XmlText OfSize(size_t size);

  char* Data() { return mData.get(); }
  const char* Data() const { return mData.get(); }
  size_t Size() const { return mSize; }
  // Keeps the first `size` bytes (no more than there are).
  void Shrink(size_t size) { mSize = size < mSize ? size : mSize; }

 private:
  std::unique_ptr<char[]> mData;
  size_t mSize = 0;
};

namespace Xml {

// Parse options of both readers: character and entity references, CDATA,
// line ends normalised; comments, processing instructions, the declaration
// and white-space-only text are not kept (both readers skip them).
inline constexpr unsigned int PARSE_OPTIONS = pugi::parse_default;

// The whole content of a file. Raises IOException when it cannot be opened
// or read (a missing file, a directory, no access).
XmlText ReadFile(const std::string& path);

// Parses `size` bytes into `doc` (encoding from the byte-order mark or the
// declaration, UTF-8 otherwise). Raises XmlException on malformed XML.
void Parse(XmlDocument& doc, const void* data, size_t size);
// The same over `text`, which the document keeps using: it must outlive it.
void ParseInPlace(XmlDocument& doc, XmlText& text);

// The element's name after any prefix ("x:int" -> "int").
std::string_view LocalName(std::string_view name);
std::string_view LocalName(const XmlElement& element);

}  // namespace Xml

enum class XmlNodeType : uint8_t {
  None,  // before the first Read and at the end
  Element,
  Text,
  CDATA,
  ProcessingInstruction,
  Comment,
  DocumentType,
  Whitespace,
  EndElement,
  XmlDeclaration,
};

// Walks a document one node at a time, in document order: an element, its
// content, then its end tag. An element without content is one node
// (IsEmptyElement) with no end tag after it, whether it was written "<a/>" or
// "<a></a>". The text is parsed at the first Read, which raises XmlException
// when it is malformed; nothing is read before that.
class XmlReader {
 public:
  // Over the given bytes (the reader keeps them).
  explicit XmlReader(XmlText text) : mText(std::move(text)) {}
  explicit XmlReader(const std::vector<char>& bytes) : mText(bytes) {}
  // Over a file's bytes; raises IOException when the file cannot be read.
  static std::unique_ptr<XmlReader> FromFile(const std::string& path);

  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;

  // Moves to the next node; false (and Eof) after the last one.
  bool Read();
  bool Eof() const { return mEof; }
  XmlNodeType NodeType() const { return mType; }
  // The element's name; "#text", "#cdata-section", "#comment" for those
  // nodes; the target of a processing instruction; empty otherwise.
  std::string_view Name() const { return mName; }
  // Name() after any prefix ("x:int" -> "int").
  std::string_view LocalName() const;
  bool IsEmptyElement() const { return mType == XmlNodeType::Element && !mHasContent; }
  // The attribute's text on an element (not on its end tag), or null.
  const char* GetAttribute(const char* name) const;
  // Elements above the current node (0 for the root element).
  int32_t Depth() const { return mDepth; }
  // On an element with content: moves to its end tag, so that the next Read
  // goes past the whole element. Elsewhere it does nothing.
  void SkipToEndElement();

 private:
  void MoveTo(pugi::xml_node node, bool atEndTag);
  void MoveToEnd();

  XmlText mText;
  XmlDocument mDoc;
  // The current node, what it is, and whether it is an element whose
  // content comes next.
  pugi::xml_node mNode;
  XmlNodeType mType = XmlNodeType::None;
  std::string_view mName;
  bool mHasContent = false;
  bool mParsed = false;
  bool mEof = false;
  int32_t mDepth = 0;
};

}  // namespace Shared::Storage
