/*
 * Loads XML text into pugixml documents and steps through them one node at a time. A file's bytes
 * go from ReadFile into an XmlText, which XmlReader holds and gives to ParseInPlace on the first
 * Read; later Reads only move through the finished tree. Parse serves callers that want the tree
 * itself. A parse failure in either goes through Raise, which turns the parser's byte offset into
 * the line and position of an XmlException.
 */
#include "core/storage/Xml.h"

#include <cstdio>
#include <cstring>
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

XmlText ReadFile(const std::string& path) {
  std::error_code ec;
  // Opening a directory for reading can succeed on POSIX systems, so it is refused first. With the
  // error code a missing path does not throw here but gives false, and fopen then fails.
  if (std::filesystem::is_directory(path, ec)) throw IOException("Access to the path '" + path + "' is denied.");
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw IOException("Could not find or open file '" + path + "'.");
  const std::uintmax_t expected = std::filesystem::file_size(path, ec);
  // An unknown size, or one of 2^40 bytes or more, plans 0 bytes; the first fread then gets 0,
  // which equals the plan, and the chunk loop below reads the whole file.
  const size_t planned = !ec && expected < (std::uintmax_t(1) << 40) ? static_cast<size_t>(expected) : 0;
  XmlText text = XmlText::OfSize(planned);
  const size_t got = std::fread(text.Data(), 1, planned, file);
  // A file that became shorter than planned is cut to what was read, and the chunk loop is
  // skipped.
  text.Shrink(got);
  if (got == planned) {
    // A file that grew since its size was taken (or of no known size) still
    // comes in whole.
    char chunk[65536];
    size_t more = 0;
    while ((more = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
      // An XmlText cannot grow, so each further chunk copies everything read so far into a new
      // one.
      XmlText longer = XmlText::OfSize(text.Size() + more);
      std::memcpy(longer.Data(), text.Data(), text.Size());
      std::memcpy(longer.Data() + text.Size(), chunk, more);
      text = std::move(longer);
    }
  }
  // The error flag must be taken before fclose ends the stream, and the throw comes after it so
  // that a failed read still closes the file.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) throw IOException("Could not read file '" + path + "'.");
  return text;
}

void Parse(XmlDocument& doc, const void* data, size_t size) {
  // load_buffer works on a copy, so the caller's bytes stay unchanged and may be freed after the
  // call.
  const pugi::xml_parse_result result = doc.load_buffer(data, size, PARSE_OPTIONS);
  if (!result) Raise(result, static_cast<const char*>(data), size);
}

// The text must have storage, as one from OfSize has: a default XmlText has no byte for the
// closing zero. Index Size() is within the allocation because OfSize reserves one extra byte and
// Shrink never raises the size.
void ParseInPlace(XmlDocument& doc, XmlText& text) {
  // The parser takes the buffer's last character as its end mark: a closing
  // zero gives the same reading as a parse from a copy, so that a zero byte
  // inside the text ends it in both (and "<a/" + zero + ">" is no element).
  text.Data()[text.Size()] = '\0';
  const pugi::xml_parse_result result = doc.load_buffer_inplace(text.Data(), text.Size() + 1, PARSE_OPTIONS);
  if (!result) Raise(result, text.Data(), text.Size());
}

std::string_view LocalName(std::string_view name) {
  // Tags are a few characters long: a plain loop beats a library call here.
  for (size_t i = 0; i < name.size(); ++i) {
    // Only the first colon splits: "a:b:c" gives "b:c" and "x:" gives an empty name. The result
    // points into the argument's characters.
    if (name[i] == ':') return name.substr(i + 1);
  }
  return name;
}

std::string_view LocalName(const XmlElement& element) { return LocalName(element.name()); }

}  // namespace Xml

XmlText::XmlText(std::string_view bytes) : XmlText(OfSize(bytes.size())) {
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!bytes.empty()) std::memcpy(mData.get(), bytes.data(), bytes.size());
}

XmlText XmlText::OfSize(size_t size) {
  XmlText text;
  text.mData.reset(new char[size + 1]);
  text.mSize = size;
  return text;
}

std::unique_ptr<XmlReader> XmlReader::FromFile(const std::string& path) {
  // Only the reading happens here, so a bad path raises at once while malformed XML shows at the
  // first Read.
  return std::make_unique<XmlReader>(Xml::ReadFile(path));
}

// Sets everything that describes the current node except mDepth, which Read adjusts according to
// the direction it moved.
void XmlReader::MoveTo(pugi::xml_node node, bool atEndTag) {
  mNode = node;
  mHasContent = false;
  mName = {};
  switch (node.type()) {
    case pugi::node_element:
      mType = atEndTag ? XmlNodeType::EndElement : XmlNodeType::Element;
      mName = node.name();
      // mHasContent stays false on an end tag; otherwise the next Read would go down into the same
      // element again.
      if (atEndTag) break;
      mHasContent = static_cast<bool>(node.first_child());
      break;
    case pugi::node_pcdata: mType = XmlNodeType::Text; mName = "#text"; break;
    case pugi::node_cdata: mType = XmlNodeType::CDATA; mName = "#cdata-section"; break;
    case pugi::node_comment: mType = XmlNodeType::Comment; mName = "#comment"; break;
    case pugi::node_pi: mType = XmlNodeType::ProcessingInstruction; mName = node.name(); break;
    case pugi::node_declaration: mType = XmlNodeType::XmlDeclaration; break;
    case pugi::node_doctype: mType = XmlNodeType::DocumentType; break;
    default: mType = XmlNodeType::None; break;
  }
}

void XmlReader::MoveToEnd() {
  mEof = true;
  mNode = pugi::xml_node();
  mHasContent = false;
  mType = XmlNodeType::None;
  mName = {};
}

// Goes down to the first child if there is content, else to the next sibling, else up to the
// parent's end tag. "<a><b/>t</a>" gives a at depth 0, b and the text at depth 1, the end of a at
// depth 0, then false.
bool XmlReader::Read() {
  if (mEof) return false;
  if (!mParsed) {
    // Set before parsing, and a failure moves to the end, so a Read after the exception returns
    // false and does not parse the altered buffer again.
    mParsed = true;
    try {
      Xml::ParseInPlace(mDoc, mText);
    } catch (...) {
      MoveToEnd();
      throw;
    }
    mDepth = 0;
    const pugi::xml_node first = mDoc.first_child();
    if (!first) {
      MoveToEnd();
      return false;
    }
    MoveTo(first, false);
    return true;
  }
  if (mHasContent) {
    MoveTo(mNode.first_child(), false);
    ++mDepth;
    return true;
  }
  if (const pugi::xml_node next = mNode.next_sibling()) {
    MoveTo(next, false);
    return true;
  }
  const pugi::xml_node parent = mNode.parent();
  // The root's parent is the document node, which has no end tag: going up to it would report a
  // node of type None at depth -1.
  if (!parent || parent.type() == pugi::node_document) {
    MoveToEnd();
    return false;
  }
  MoveTo(parent, true);
  --mDepth;
  return true;
}

std::string_view XmlReader::LocalName() const { return Xml::LocalName(mName); }

const char* XmlReader::GetAttribute(const char* name) const {
  // On an end tag mNode is still the element and has its attributes, so the type has to be tested.
  // An attribute that is present but empty gives "", not null.
  if (mType != XmlNodeType::Element) return nullptr;
  const pugi::xml_attribute attribute = mNode.attribute(name);
  return attribute ? attribute.value() : nullptr;
}

// mNode, mName and mDepth already fit the end tag, because the reader has not gone down yet. With
// mHasContent cleared, the next Read looks for a sibling.
void XmlReader::SkipToEndElement() {
  if (mHasContent) {
    mHasContent = false;
    mType = XmlNodeType::EndElement;
  }
}

}  // namespace Shared::Storage
