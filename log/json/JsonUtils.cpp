/*
 * Turns JSON element trees and formatted log messages into JSON text, sent piece by piece to a
 * TextWriter. Serialize and WriteTo call each other to descend through nested objects and arrays,
 * and a false from an element they cannot write travels back up to the outermost call. Message
 * formats are parsed by WalkFormat, whose result is kept in a small per-thread table so that a
 * repeated format can be replayed without parsing. Text that needs assembling first goes through
 * pooled ScopedStringWriter buffers. AddMultiElement works the other way round, filling an object
 * with the message and its placeholders' values.
 */
#include "log/json/JsonUtils.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "core/NumberText.h"
#include "core/text/Utf16.h"
#include "log/json/PlaceholderWalker.h"

namespace JsonFactory {

namespace {

const char HEX[] = "0123456789abcdef";

// Characters written unchanged by the JSON escaping.
inline bool PlainChar(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\'; }

// Writes a text escaped or as it stands.
inline void WriteText(std::string_view text, TextWriter& writer, bool escape) {
  if (escape)
    JsonUtils::WriteString(text, writer);
  else
    writer.Write(text);
}

// The argument index of a placeholder name made of one to six decimal digits;
// -1 for any other name.
int32_t NumberedIndex(std::string_view name) {
  // The six-digit cap keeps the value at 999999 or less, which fits int32_t. "007" gives 7, while
  // "1000000" counts as an ordinary name and so takes the next argument in order.
  if (name.empty() || name.size() > 6) return -1;
  int32_t v = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// The branches run from the most direct output to the most general. JSON arguments write
// themselves, unescaped text and plain integers skip the intermediate buffer, and everything else
// is rendered to text first so that escaping can be applied to the finished result.
void WriteArgument(const Shared::LogArg& arg, std::string_view format, TextWriter& writer, bool escape) {
  if (arg.GetKind() == Shared::LogArg::Kind::Json) {
    // With escaping on, the value is going inside a quoted JSON string, so it is asked for its
    // text form instead of raw JSON.
    IExternalJson* json = arg.AsJson();
    if (escape)
      json->WriteToAsText(writer);
    else
      json->WriteTo(writer);
    return;
  }
  if (arg.GetKind() == Shared::LogArg::Kind::Text && !escape) {
    writer.Write(arg.AsText());
    return;
  }
  if (format.empty() && (arg.GetKind() == Shared::LogArg::Kind::Int || arg.GetKind() == Shared::LogArg::Kind::UInt)) {
    // Digits and a sign need no escaping and no string of their own.
    char digits[24];
    const auto end = arg.GetKind() == Shared::LogArg::Kind::Int
                         ? std::to_chars(digits, digits + sizeof(digits), arg.AsInt()).ptr
                         : std::to_chars(digits, digits + sizeof(digits), arg.AsUInt()).ptr;
    writer.Write(std::string_view(digits, static_cast<size_t>(end - digits)));
    return;
  }
  // AppendTo adds to the buffer, so this relies on ScopedStringWriter handing pooled writers back
  // emptied.
  ScopedStringWriter text;
  arg.AppendTo(text.Text(), format);
  WriteText(text.Text(), writer, escape);
}

// Walks the format as StringFormatTo does. `onText` gets the literal runs,
// `onArg` each closed placeholder's argument index and format part. Returns
// false on a stray "}", a nested "{" or a missing argument.
template <class OnText, class OnArg>
bool WalkFormat(std::string_view format, size_t argCount, OnText&& onText, OnArg&& onArg) {
  // For "a{1:D3}" the literal "a" is reported at the brace, the name "1" ends at the colon, and
  // the closing brace reports index 1 with the part "D3".
  enum class State { Outside, Name, Format } state = State::Outside;
  size_t autoIndex = 0;
  size_t nameStart = 0, nameEnd = 0, formatStart = 0;
  // Start of the literal text not yet reported; moved past each placeholder as it closes.
  size_t run = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    switch (state) {
      case State::Outside:
        if (c == '{') {
          if (i > run) onText(format.substr(run, i - run));
          state = State::Name;
          nameStart = i + 1;
        } else if (c == '}') {
          if (i > run) onText(format.substr(run, i - run));
          return false;
        }
        break;
      case State::Name:
        if (c == '{') return false;
        if (c == ':') {
          nameEnd = i;
          formatStart = i + 1;
          state = State::Format;
          break;
        }
        if (c != '}') break;
        // A placeholder without a colon has an empty format part: both marks sit on the closing
        // brace, and the shared code below then finishes it.
        nameEnd = i;
        formatStart = i;
        [[fallthrough]];
      case State::Format:
        if (c == '{') return false;
        if (c == '}') {
          const std::string_view name = format.substr(nameStart, nameEnd - nameStart);
          const std::string_view part = format.substr(formatStart, i - formatStart);
          const int32_t numbered = NumberedIndex(name);
          // Numbered placeholders do not advance autoIndex, so "{a} {0} {b}" reads arguments 0, 0
          // and 1. An empty name, as in "{}", also takes the next one in order.
          const size_t index = numbered >= 0 ? static_cast<size_t>(numbered) : autoIndex++;
          if (index >= argCount) return false;
          onArg(index, part);
          state = State::Outside;
          run = i + 1;
        }
        break;
    }
  }
  // A placeholder still open at the end is not reported and does not fail the walk: "abc {x"
  // yields the literal "abc " and true.
  if (state == State::Outside && run < format.size()) onText(format.substr(run));
  return true;
}

// A format read once per thread: the literal runs and placeholders in the
// order WalkFormat reports them. Messages are written again and again from
// the same few formats, each time from the message's own copy of the text,
// so an entry is found by the text's address and length and confirmed by its
// bytes.
struct FormatPiece {
  // Position and length of a literal run; both 0 for a placeholder. Offsets are used instead of
  // pointers so that the pieces can be applied to the caller's own text.
  uint32_t mOffset;
  uint32_t mLength;
  uint32_t mPartOffset;  // placeholders: the format part after ":"
  uint32_t mPartLength;
  int32_t mArg;  // -1 for a literal run
};
struct ReadFormat {
  static constexpr size_t MaxText = 192;
  static constexpr uint32_t MaxPieces = 16;
  // Compared as a key but not read through, since the text it pointed to may be gone by the next
  // lookup.
  const char* mData;
  uint32_t mSize;
  // Part of the key because it decides completeness: "{0} {1}" is complete with two arguments but
  // not with one.
  uint32_t mArgCount;
  uint32_t mCount;
  // WalkFormat's result. Failed readings are stored too, so WriteTo can fall back to the raw text
  // without walking the format again.
  bool mComplete;
  FormatPiece mPieces[MaxPieces];
  char mText[MaxText];
};
constexpr size_t READ_FORMATS = 8;
// Zero-initialised entries have a null mData. ReadFormatOf turns away null text before looking, so
// an unused entry cannot match.
constinit thread_local ReadFormat tReadFormats[READ_FORMATS]{};

// The thread's reading of `format` with `argCount` arguments; null when it
// does not fit an entry (a long text, many pieces).
const ReadFormat* ReadFormatOf(std::string_view format, size_t argCount) {
  if (format.data() == nullptr || format.size() > ReadFormat::MaxText || argCount > UINT32_MAX) return nullptr;
  const auto address = reinterpret_cast<uintptr_t>(format.data());
  // Each text has exactly one slot, and a different text that lands there replaces the entry. The
  // argument count is not mixed in, so one text used with two counts shares a slot.
  ReadFormat& entry = tReadFormats[((address >> 3) ^ (address >> 9) ^ format.size()) % READ_FORMATS];
  // Address and length alone do not prove a match, because memory can be reused for another
  // message. The length is compared before memcmp, which keeps the read within mText.
  if (entry.mData == format.data() && entry.mSize == format.size() && entry.mArgCount == argCount &&
      std::memcmp(entry.mText, format.data(), format.size()) == 0) {
    return &entry;
  }
  // Pieces are gathered locally so that a format with too many of them leaves the slot's present
  // entry untouched.
  FormatPiece pieces[ReadFormat::MaxPieces];
  uint32_t count = 0;
  bool overflow = false;
  const auto offsetOf = [&format](std::string_view part) { return static_cast<uint32_t>(part.data() - format.data()); };
  const bool complete = WalkFormat(
      format, argCount,
      [&](std::string_view text) {
        if (count == ReadFormat::MaxPieces) {
          overflow = true;
          return;
        }
        pieces[count++] = FormatPiece{offsetOf(text), static_cast<uint32_t>(text.size()), 0, 0, -1};
      },
      [&](size_t index, std::string_view part) {
        if (count == ReadFormat::MaxPieces) {
          overflow = true;
          return;
        }
        // An empty part is stored as offset 0 and length 0, which WriteRead turns back into an
        // empty view.
        pieces[count++] = FormatPiece{0, 0, part.empty() ? 0u : offsetOf(part), static_cast<uint32_t>(part.size()),
                                      static_cast<int32_t>(index)};
      });
  if (overflow) return nullptr;
  entry.mData = format.data();
  entry.mSize = static_cast<uint32_t>(format.size());
  entry.mArgCount = static_cast<uint32_t>(argCount);
  entry.mCount = count;
  entry.mComplete = complete;
  std::memcpy(entry.mPieces, pieces, sizeof(FormatPiece) * count);
  if (!format.empty()) std::memcpy(entry.mText, format.data(), format.size());
  return &entry;
}

// Writes a complete reading of `format`.
void WriteRead(const ReadFormat& read, std::string_view format, Shared::LogArgs args, TextWriter& writer,
               bool escape) {
  // Requires a complete reading made for the same format bytes and argument count; the stored
  // indices and offsets are used without further checks.
  for (uint32_t i = 0; i < read.mCount; ++i) {
    const FormatPiece& piece = read.mPieces[i];
    if (piece.mArg < 0)
      WriteText(format.substr(piece.mOffset, piece.mLength), writer, escape);
    else
      WriteArgument(args[static_cast<size_t>(piece.mArg)],
                    piece.mPartLength == 0 ? std::string_view() : format.substr(piece.mPartOffset, piece.mPartLength),
                    writer, escape);
  }
}

void WriteNumber(double v, TextWriter& writer) {
  // JSON has no literals for NaN or the infinities, so they are written as quoted strings.
  if (std::isnan(v)) {
    writer.Write(std::string_view("\"NaN\""));
  } else if (std::isinf(v)) {
    writer.Write(v > 0 ? std::string_view("\"Infinity\"") : std::string_view("\"-Infinity\""));
  } else {
    ScopedStringWriter text;
    Shared::Numeric::AppendGeneral(text.Text(), v);
    writer.Write(text.Text());
  }
}

}  // namespace

// Bytes from 0x80 up pass unchanged, since a single byte cannot show whether its UTF-8 sequence is
// well formed; WriteString makes that check before calling here.
void JsonUtils::WriteChar(char character, TextWriter& writer) {
  const unsigned char u = static_cast<unsigned char>(character);
  if (PlainChar(u)) {
    writer.Write(character);
    return;
  }
  switch (character) {
    case '\t':
      writer.Write(std::string_view("\\t"));
      return;
    case '\n':
      writer.Write(std::string_view("\\n"));
      return;
    case '\r':
      return;
    case '"':
      writer.Write('\'');
      return;
    case '\\':
      writer.Write(std::string_view("\\\\"));
      return;
    default: {
      const char esc[6] = {'\\', 'u', '0', '0', HEX[u >> 4], HEX[u & 15]};
      writer.Write(std::string_view(esc, 6));
      return;
    }
  }
}

void JsonUtils::WriteString(std::string_view text, TextWriter& writer) {
  // Unchanged bytes are collected from here and written in one call. For a"b, the quote at index 1
  // flushes "a", an apostrophe is written, run moves to 2, and "b" follows after the loop.
  size_t run = 0;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      // Well-formed sequences pass unchanged; a malformed byte becomes U+FFFD
      // so that the JSON text stays valid UTF-8.
      if (const size_t n = Shared::Utf16::SequenceLength(text, i)) {
        i += n;
        continue;
      }
      if (i > run) writer.Write(text.substr(run, i - run));
      writer.Write(std::string_view("\xEF\xBF\xBD"));
      // One byte is skipped, not a presumed sequence, so a good character right after a broken one
      // is still kept.
      run = ++i;
      continue;
    }
    if (i > run) writer.Write(text.substr(run, i - run));
    WriteChar(text[i], writer);
    run = ++i;
  }
  if (run < text.size()) writer.Write(text.substr(run));
}

bool JsonUtils::Serialize(const IJsonObject& object, TextWriter& writer) {
  writer.Write('{');
  const int32_t count = object.Count();
  for (int32_t i = 0; i < count; ++i) {
    const JsonPair& pair = object.Item(i);
    if (i > 0) writer.Write(std::string_view(", "));
    writer.Write('"');
    // Names come from placeholders and so from message text: escape them too.
    WriteString(pair.Name, writer);
    writer.Write(std::string_view("\": "));
    // Stops at once on failure, leaving the closing brace unwritten.
    if (!WriteTo(pair.Element, writer, true)) return false;
  }
  writer.Write('}');
  return true;
}

bool JsonUtils::Serialize(const IJsonObject& object, std::string& text) {
  // Building in a separate buffer keeps partial output from a failed element out of `text`.
  ScopedStringWriter buffer;
  const bool ok = Serialize(object, buffer.Writer());
  if (ok)
    text.assign(buffer.Text());
  else
    text.clear();
  // An object without elements still gives "{}", so it counts as success.
  return !text.empty();
}

// `escape` affects the String and StringFormat cases; members of nested objects and arrays are
// written with escaping on whatever the caller passed.
bool JsonUtils::WriteTo(const JsonElement& element, TextWriter& writer, bool escape) {
  switch (element.Type()) {
    case ElementType::Unknown:
      writer.Write(std::string_view("<ERROR>"));
      return false;
    case ElementType::String:
      writer.Write('"');
      WriteText(element.TextView(), writer, escape);
      writer.Write('"');
      return true;
    case ElementType::StringFormat: {
      const std::string_view format = element.TextView();
      const Shared::LogArgs args = element.Substrings();
      writer.Write('"');
      // A format that cannot be expanded is shown as it stands rather than
      // cut off: the element, and the JSON line around it, stay whole.
      if (const ReadFormat* read = ReadFormatOf(format, args.size())) {
        if (read->mComplete)
          WriteRead(*read, format, args, writer, escape);
        else
          WriteText(format, writer, escape);
      } else if (CanExpand(format, args.size()))
        StringFormatTo(format, args, writer, escape);
      else
        WriteText(format, writer, escape);
      writer.Write('"');
      return true;
    }
    case ElementType::Number:
      WriteNumber(element.DoubleValue(), writer);
      return true;
    case ElementType::Bool:
      writer.Write(element.BoolValue() ? std::string_view("true") : std::string_view("false"));
      return true;
    case ElementType::Long: {
      char out[24];
      writer.Write(std::string_view(out, Shared::Numeric::WriteInteger(out, element.LongValue())));
      return true;
    }
    case ElementType::Json:
      if (IExternalJson* json = element.SubJson())
        json->WriteTo(writer);
      else
        writer.Write(std::string_view("null"));
      return true;
    case ElementType::Object:
      if (JsonObject* object = element.ObjectValue()) return Serialize(*object, writer);
      writer.Write(std::string_view("null"));
      return true;
    case ElementType::Array: {
      JsonArray* array = element.ArrayValue();
      if (!array) {
        writer.Write(std::string_view("null"));
        return true;
      }
      writer.Write('[');
      const int32_t count = array->Count();
      for (int32_t i = 0; i < count; ++i) {
        if (i > 0) writer.Write(std::string_view(", "));
        if (!WriteTo(array->At(i), writer, true)) return false;
      }
      writer.Write(']');
      return true;
    }
  }
  writer.Write(std::string_view("<ERROR>"));
  return false;
}

bool JsonUtils::StringFormatTo(std::string_view format, Shared::LogArgs args, TextWriter& writer, bool escape) {
  // An incomplete reading is not replayed: the walk below writes the part before the error and
  // returns false.
  if (const ReadFormat* read = ReadFormatOf(format, args.size()); read && read->mComplete) {
    WriteRead(*read, format, args, writer, escape);
    return true;
  }
  return WalkFormat(
      format, args.size(), [&](std::string_view text) { WriteText(text, writer, escape); },
      [&](size_t index, std::string_view part) { WriteArgument(args[index], part, writer, escape); });
}

bool JsonUtils::CanExpand(std::string_view format, size_t argCount) {
  return WalkFormat(format, argCount, [](std::string_view) {}, [](size_t, std::string_view) {});
}

bool JsonUtils::AddMultiElement(IJsonObject& object, std::string_view name, std::string_view format,
                                Shared::LogArgs args) {
  // An exact type match, so a class derived from JsonObject takes the general route below.
  if (typeid(object) == typeid(JsonObject)) return static_cast<JsonObject&>(object).AddMultiElement(name, format, args);
  if (!object.AddElement(name, format, args)) return false;
  // The placeholders read the object's own copy of the arguments, whose
  // values with a text form of their own were rendered once when copied.
  const JsonElement added = object.Get(name);
  // The size check keeps every index produced for the caller's arguments valid after the switch to
  // the object's copy.
  if (added.Type() == ElementType::StringFormat && added.Substrings().size() == args.size())
    args = added.Substrings();
  return Detail::WalkPlaceholders(format, args.size(), [&](std::string_view key, size_t index, bool structured) {
    const Shared::LogArg& arg = args[index];
    if (structured) {
      // The outcome of this add is passed back to the walker, unlike that of a plain key below.
      return arg.GetKind() == Shared::LogArg::Kind::Json ? object.AddElement(key, arg.AsJson())
                                                         : object.AddElement(key, "Null JSON");
    }
    if (arg.GetKind() == Shared::LogArg::Kind::Text) {
      object.AddElement(key, arg.AsText());
    } else {
      ScopedStringWriter text;
      arg.AppendTo(text.Text());
      object.AddElement(key, std::string_view(text.Text()));
    }
    return true;  // a refused plain key is skipped
  });
}

// Builds into a string of its own because the result is handed to the caller, whereas a pooled
// buffer must go back when its scope ends.
std::string JsonUtils::ToString(const Shared::LogArg& value, std::string_view format) {
  std::string out;
  value.AppendTo(out, format);
  return out;
}

}  // namespace JsonFactory
