#pragma once

#include <string>
#include <string_view>

#include "core/diag/LogArg.h"
#include "log/json/JsonObject.h"
#include "log/json/JsonPool.h"
#include "log/json/TextWriter.h"

namespace JsonFactory {

// A string writer from the calling thread's pool for the length of a scope;
// it goes back emptied (capacity kept).
class ScopedStringWriter {
 public:
  ScopedStringWriter() : mWriter(Pool<StringWriter>::New()) {}
  ~ScopedStringWriter() {
    mWriter->Clear();
    Pool<StringWriter>::Free(mWriter);
  }
  ScopedStringWriter(const ScopedStringWriter&) = delete;
  ScopedStringWriter& operator=(const ScopedStringWriter&) = delete;

  StringWriter& Writer() { return *mWriter; }
  std::string& Text() { return mWriter->Text(); }
  StringWriter* operator->() { return mWriter; }

 private:
  StringWriter* mWriter;
};

class JsonUtils {
 public:
  // The object as one line of JSON text. False when an element fails; what
  // was written before stays written.
  static bool Serialize(const IJsonObject& object, TextWriter& writer);
  // The same into `text`; the empty text on failure. True when the result is
  // not empty.
  static bool Serialize(const IJsonObject& object, std::string& text);
  // One element. A StringFormat element that cannot be expanded is written as
  // its format text, so the output stays well-formed.
  static bool WriteTo(const JsonElement& element, TextWriter& writer, bool escape);
  // Adds the formatted message under `name` and one element per placeholder:
  // the argument's text under the placeholder's inner text, or, for a
  // placeholder starting with "@", the argument's JSON value.
  static bool AddMultiElement(IJsonObject& object, std::string_view name, std::string_view format,
                              Shared::LogArgs args);
  // Expands named and numbered placeholders ("{0}", "{host}", "{1:D3}"); false
  // on a stray "}", a nested "{" or a missing argument, with the expansion up
  // to that point written.
  static bool StringFormatTo(std::string_view format, Shared::LogArgs args, TextWriter& writer, bool escape);
  // Whether StringFormatTo reads the whole format with `argCount` arguments.
  static bool CanExpand(std::string_view format, size_t argCount);
  // The value's text, with the format part applied to numbers and date-times;
  // "null" for no value.
  static std::string ToString(const Shared::LogArg& value, std::string_view format = {});
  // Escaping for JSON strings: tab and line feed as \t and \n, carriage
  // returns dropped, a double quote as an apostrophe, a backslash doubled, other
  // control characters as \u00XX, a malformed UTF-8 byte as U+FFFD;
  // everything else unchanged.
  static void WriteString(std::string_view text, TextWriter& writer);
  static void WriteChar(char character, TextWriter& writer);
};

}  // namespace JsonFactory
