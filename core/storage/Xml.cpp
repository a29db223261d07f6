#include "core/storage/Xml.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/Exceptions.h"

namespace Shared::Storage {

XmlException::XmlException(const std::string& description, int32_t lineNumber, int32_t linePosition)
    : std::runtime_error(description + " Line " + std::to_string(lineNumber) + ", position " +
                         std::to_string(linePosition) + "."),
      mLineNumber(lineNumber),
      mLinePosition(linePosition) {}

namespace Xml {

namespace {

// Line and position (from 1) of a byte offset into the text as it was given.
void LineOf(const char* data, size_t size, ptrdiff_t offset, int32_t& line, int32_t& position) {
  line = 1;
  position = 1;
  const size_t end = offset < 0 ? 0 : (static_cast<size_t>(offset) < size ? static_cast<size_t>(offset) : size);
  for (size_t i = 0; i < end; ++i) {
    if (data[i] == '\n') {
      ++line;
      position = 1;
    } else if (line < INT32_MAX && position < INT32_MAX) {
      ++position;
    }
  }
}

[[noreturn]] void Raise(const pugi::xml_parse_result& result, const char* data, size_t size) {
  int32_t line = 0, position = 0;
  LineOf(data, size, result.offset, line, position);
  throw XmlException(result.description(), line, position);
}

}  // namespace

std::vector<char> ReadFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw IOException("Access to the path '" + path + "' is denied.");
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw IOException("Could not find or open file '" + path + "'.");
  std::vector<char> bytes;
  char chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) throw IOException("Could not read file '" + path + "'.");
  return bytes;
}

void Parse(XmlDocument& doc, const void* data, size_t size) {
  const pugi::xml_parse_result result = doc.load_buffer(data, size, kParseOptions);
  if (!result) Raise(result, static_cast<const char*>(data), size);
}

void ParseInPlace(XmlDocument& doc, std::vector<char>& bytes) {
  // The parser takes the buffer's last character as its end mark: a closing
  // zero gives the same reading as a parse from a copy, so that a zero byte
  // inside the text ends it in both (and "<a/" + zero + ">" is no element).
  const size_t size = bytes.size();
  bytes.push_back('\0');
  const pugi::xml_parse_result result = doc.load_buffer_inplace(bytes.data(), bytes.size(), kParseOptions);
  if (!result) Raise(result, bytes.data(), size);
}

std::string_view LocalName(const XmlElement& element) {
  const std::string_view name = element.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace Xml

XmlReader::XmlReader(std::vector<char> bytes) : mBytes(std::move(bytes)) {}

std::unique_ptr<XmlReader> XmlReader::FromFile(const std::string& path) {
  return std::make_unique<XmlReader>(Xml::ReadFile(path));
}

bool XmlReader::Read() {
  if (mEof) return false;
  if (!mParsed) {
    mParsed = true;
    try {
      Xml::ParseInPlace(mDoc, mBytes);
    } catch (...) {
      mEof = true;
      throw;
    }
    mNode = mDoc.first_child();
    mDepth = 0;
    if (!mNode) mEof = true;
    return !mEof;
  }
  if (mNode.type() == pugi::node_element && !mAtEndTag && mNode.first_child()) {
    mNode = mNode.first_child();
    ++mDepth;
    return true;
  }
  if (const pugi::xml_node next = mNode.next_sibling()) {
    mNode = next;
    mAtEndTag = false;
    return true;
  }
  const pugi::xml_node parent = mNode.parent();
  if (!parent || parent.type() == pugi::node_document) {
    mEof = true;
    mNode = pugi::xml_node();
    mAtEndTag = false;
    return false;
  }
  mNode = parent;
  mAtEndTag = true;
  --mDepth;
  return true;
}

XmlNodeType XmlReader::NodeType() const {
  if (mEof || !mNode) return XmlNodeType::None;
  switch (mNode.type()) {
    case pugi::node_element: return mAtEndTag ? XmlNodeType::EndElement : XmlNodeType::Element;
    case pugi::node_pcdata: return XmlNodeType::Text;
    case pugi::node_cdata: return XmlNodeType::CDATA;
    case pugi::node_comment: return XmlNodeType::Comment;
    case pugi::node_pi: return XmlNodeType::ProcessingInstruction;
    case pugi::node_declaration: return XmlNodeType::XmlDeclaration;
    case pugi::node_doctype: return XmlNodeType::DocumentType;
    default: return XmlNodeType::None;
  }
}

std::string_view XmlReader::Name() const {
  switch (NodeType()) {
    case XmlNodeType::Element:
    case XmlNodeType::EndElement:
    case XmlNodeType::ProcessingInstruction: return mNode.name();
    case XmlNodeType::Text: return "#text";
    case XmlNodeType::CDATA: return "#cdata-section";
    case XmlNodeType::Comment: return "#comment";
    default: return {};
  }
}

std::string_view XmlReader::LocalName() const {
  const std::string_view name = Name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool XmlReader::IsEmptyElement() const { return NodeType() == XmlNodeType::Element && !mNode.first_child(); }

const char* XmlReader::GetAttribute(const char* name) const {
  if (NodeType() != XmlNodeType::Element) return nullptr;
  const pugi::xml_attribute attribute = mNode.attribute(name);
  return attribute ? attribute.value() : nullptr;
}

void XmlReader::SkipToEndElement() {
  if (NodeType() == XmlNodeType::Element && mNode.first_child()) mAtEndTag = true;
}

}  // namespace Shared::Storage
