/*
 * Builds the JSON object of a log message and turns such an object back into plain text for
 * consumers. Build creates the object with its time, severity, text and, for severe enough levels,
 * the call stack; a MessageData later wraps the finished object and looks the same keys up again.
 * Rendering goes through a TextWriter, and the std::string overloads only wrap their string in a
 * StringWriter and forward. The one state kept between messages is a date text per thread, so
 * formatting needs no lock.
 */
#include "log/LogMessage.h"

#include <cstring>
#include <string_view>

#include "core/NumberText.h"
#include "core/diag/StackTrace.h"
#include "log/json/JsonUtils.h"

namespace Shared {

using JsonFactory::ElementType;
using JsonFactory::IJsonObject;
using JsonFactory::JsonArray;
using JsonFactory::JsonElement;
using JsonFactory::JsonObject;
using JsonFactory::JsonUtils;
using JsonFactory::TextWriter;

std::string_view LogSeveritySerializer::Serialize(Log::Severity severity) { return ToString(severity); }

// ------------------------------------------------------------ MessageData

namespace {

// Stands in for a severity or time that is absent or not a text, so a consumer gets something
// printable without a test of its own.
constexpr std::string_view UNKNOWN_TEXT = "UNKNOWN";

// Writes `frame` as "prefix Class.Method (File#Line)"; false and nothing
// written when it has no class or method text.
bool WriteFrame(const JsonObject& frame, std::string_view prefix, TextWriter& output) {
  // Class and method are both fetched before the first write, so a false result leaves the output
  // untouched.
  std::string_view cls, method, file;
  if (!frame.Get(MessageAttributes::StackFrameClass).TryGet(cls)) return false;
  if (!frame.Get(MessageAttributes::StackFrameMethod).TryGet(method)) return false;
  // File and line are optional: their results are ignored, since AddStack leaves both keys out
  // when the file is unknown.
  frame.Get(MessageAttributes::StackFrameFile).TryGet(file);
  int64_t line = 0;
  frame.Get(MessageAttributes::StackFrameLine).TryGet(line);
  output.Write(prefix);
  output.Write(cls);
  output.Write('.');
  output.Write(method);
  output.Write(std::string_view(" ("));
  output.Write(file);
  output.Write('#');
  // The longest int64_t text has 20 characters with its sign, so 24 hold any line number.
  char digits[24];
  output.Write(std::string_view(digits, Shared::Numeric::WriteInteger(digits, line)));
  output.Write(')');
  return true;
}

}  // namespace

std::string_view Log::MessageData::Severity() const {
  std::string_view text;
  if (mData && mData->Get(MessageAttributes::Severity).TryGet(text)) return text;
  return UNKNOWN_TEXT;
}

// A level given at construction wins. Otherwise the "severity" text is compared with the name of
// each severity from 0 up to DEBUG; the match is exact, so a text such as "warn" gives no level.
std::optional<Log::Severity> Log::MessageData::Level() const {
  if (mLevel) return mLevel;
  const std::string_view text = Severity();
  // The bound relies on DEBUG being the highest value: a severity added after it would not be
  // recognised here.
  for (uint8_t i = 0; i <= static_cast<uint8_t>(Log::Severity::DEBUG); ++i) {
    const auto level = static_cast<Log::Severity>(i);
    if (text == ToString(level)) return level;
  }
  return std::nullopt;
}

// Build stores the time as a wrapper that formats itself when written, so WriteTimeTo is the call
// that renders the time of a built message.
std::string_view Log::MessageData::Time() const {
  std::string_view text;
  if (mData && mData->Get(MessageAttributes::Time).TryGet(text)) return text;
  return UNKNOWN_TEXT;
}

bool Log::MessageData::WriteTimeTo(TextWriter& output) const {
  if (!mData) return false;
  return JsonUtils::WriteTo(mData->Get(MessageAttributes::Time), output, true);
}

bool Log::MessageData::WriteMessageTo(TextWriter& output) const {
  if (!mData) return false;
  if (JsonArray* tags = mData->Get(MessageAttributes::Tags).ArrayValue()) {
    // Tags are written from last to first, the reverse of the order they were appended in. A list
    // of {"a":"1"} and then "b" comes out as "b; a=1; " ahead of the message.
    for (int32_t i = tags->Count(); i-- > 0;) {
      const JsonElement& tag = tags->At(i);
      if (tag.Type() == ElementType::Object) {
        const JsonObject& object = *tag.ObjectValue();
        const int32_t count = object.Count();
        for (int32_t k = 0; k < count; ++k) {
          const JsonFactory::JsonPair& pair = object.Item(k);
          std::string_view value;
          // The value is fetched before the name is written, so a member whose value is not a text
          // leaves no dangling "name=".
          if (!pair.Element.TryGet(value)) continue;
          output.Write(pair.Name);
          output.Write('=');
          output.Write(value);
          output.Write(std::string_view("; "));
        }
      } else if (tag.Type() == ElementType::String) {
        output.Write(tag.TextView());
        output.Write(std::string_view("; "));
      }
    }
  }
  // The result speaks for the message element alone; tags may already be in the output when it is
  // false.
  return JsonUtils::WriteTo(mData->Get(MessageAttributes::Message), output, false);
}

// Zero stands both for a missing message and for a message without a stack.
int32_t Log::MessageData::StackTraceDepth() const {
  if (!mData) return 0;
  JsonArray* stack = mData->Get(MessageAttributes::Stack).ArrayValue();
  return stack ? stack->Count() : 0;
}

void Log::MessageData::WriteStackTrace(std::string_view prefix, TextWriter& output) const {
  if (!mData) return;
  JsonArray* stack = mData->Get(MessageAttributes::Stack).ArrayValue();
  if (!stack) return;
  const int32_t count = stack->Count();
  for (int32_t i = 0; i < count; ++i) {
    const JsonObject* frame = stack->At(i).ObjectValue();
    if (!frame) return;
    // The first frame that cannot be written ends the trace; the lines before it stay in the
    // output.
    if (!WriteFrame(*frame, prefix, output)) return;
    output.WriteLine();
  }
}

bool Log::MessageData::WriteStackFrame(int32_t frameId, std::string_view prefix, TextWriter& output) const {
  if (!mData) return false;
  JsonArray* stack = mData->Get(MessageAttributes::Stack).ArrayValue();
  // The index is checked before At is called. Frame 0 is the innermost one that AddStack kept.
  if (!stack || frameId < 0 || frameId >= stack->Count()) return false;
  const JsonObject* frame = stack->At(frameId).ObjectValue();
  return frame && WriteFrame(*frame, prefix, output);
}

bool Log::MessageData::WriteTimeTo(std::string& output) const {
  JsonFactory::StringWriter writer(output);
  return WriteTimeTo(writer);
}

bool Log::MessageData::WriteMessageTo(std::string& output) const {
  JsonFactory::StringWriter writer(output);
  return WriteMessageTo(writer);
}

void Log::MessageData::WriteStackTrace(std::string_view prefix, std::string& output) const {
  JsonFactory::StringWriter writer(output);
  WriteStackTrace(prefix, writer);
}

bool Log::MessageData::WriteStackFrame(int32_t frameId, std::string_view prefix, std::string& output) const {
  JsonFactory::StringWriter writer(output);
  return WriteStackFrame(frameId, prefix, writer);
}

// ------------------------------------------------------ DateTimeFormatWrapper

void LogMessageBuilder::DateTimeFormatWrapper::AppendDigits(TextWriter& output, int32_t value, int32_t width) {
  char digits[16];
  // The width is held to 0..16, the size of the buffer, so neither the digits nor the view built
  // on them run past it. Value 7 with width 3 gives "007".
  if (width > 16) width = 16;
  if (width < 0) width = 0;
  Shared::Numeric::WriteFixedDigits(digits, value, width);
  output.Write(std::string_view(digits, static_cast<size_t>(width)));
}

namespace {

// The calling thread's last date as "YYYY-MM-DD": messages of one day share
// it, and only the time of day is worked out per message.
struct DateTextCache {
  // No day counted from non-negative ticks equals -1, so the first message of each thread fills
  // the cache.
  int64_t mDay = -1;
  // Exactly ten characters without a terminator; it must be copied by size, not as a C string.
  char mText[10] = {};
};
// Constant initialisation is enforced by constinit, so the cache is ready before a thread's first
// use without any start-up code.
constinit thread_local DateTextCache tDateText{};

}  // namespace

void LogMessageBuilder::DateTimeFormatWrapper::Format(TextWriter& output, DateTime value) {
  // Ten characters of date, a space and twelve of time, as in "2024-01-02 03:04:05,006".
  char text[23];
  auto put = [&text](int pos, int32_t v, int width) { Shared::Numeric::WriteFixedDigits(text + pos, v, width); };
  const int64_t ticks = value.Ticks();
  const int64_t day = ticks / SystemTimeSpan::TicksPerDay;
  DateTextCache& cache = tDateText;
  // Negative ticks bypass the cache because the division truncates towards zero: -1 tick would
  // also yield day 0 and pick up the wrong date.
  if (cache.mDay != day || ticks < 0) {
    // The date is put together aside and copied once complete, so the cached text and its day
    // number change together.
    char date[10];
    const int32_t year = value.Year();
    const int32_t month = value.Month();
    const int32_t dayOfMonth = value.Day();
    Shared::Numeric::WriteFixedDigits(date, year, 4);
    date[4] = '-';
    Shared::Numeric::WriteFixedDigits(date + 5, month, 2);
    date[7] = '-';
    Shared::Numeric::WriteFixedDigits(date + 8, dayOfMonth, 2);
    std::memcpy(cache.mText, date, sizeof(date));
    // After negative ticks the cache is marked empty, since its text then belongs to no day that
    // may be reused.
    cache.mDay = ticks < 0 ? -1 : day;
  }
  std::memcpy(text, cache.mText, sizeof(cache.mText));
  text[10] = ' ';
  put(11, value.Hour(), 2);
  text[13] = ':';
  put(14, value.Minute(), 2);
  text[16] = ':';
  put(17, value.Second(), 2);
  text[19] = ',';
  put(20, value.Millisecond(), 3);
  output.Write(std::string_view(text, sizeof(text)));
}

void LogMessageBuilder::DateTimeFormatWrapper::WriteTo(TextWriter& output) {
  // The quotes make it a JSON string; digits, dashes, colons and the comma need no escaping.
  output.Write('"');
  Format(output, _value);
  output.Write('"');
}

void LogMessageBuilder::DateTimeFormatWrapper::WriteToAsText(TextWriter& output) { Format(output, _value); }

// Gives the same layout as the tail of Format, for example "03:04:05,006", without touching the
// date cache.
void WriteTimeOfDay(TextWriter& output, DateTime value) {
  char text[12];
  auto put = [&text](int pos, int32_t v, int width) { Shared::Numeric::WriteFixedDigits(text + pos, v, width); };
  put(0, value.Hour(), 2);
  text[2] = ':';
  put(3, value.Minute(), 2);
  text[5] = ':';
  put(6, value.Second(), 2);
  text[8] = ',';
  put(9, value.Millisecond(), 3);
  output.Write(std::string_view(text, sizeof(text)));
}

// ------------------------------------------------------------------ Builder

namespace {

// Innermost frames that belong to the logging machinery itself: the builder,
// the facade, loggers and wrappers. The first frame kept is the caller of the
// level operation, whether or not the compiler inlined it.
bool IsLoggingFrame(const StackFrame& frame) {
  // The whole class name must match, so a class whose name merely begins with "Log" is kept. A new
  // class that sits between the caller and the builder has to be added here, or its frames will
  // head every stack.
  static constexpr std::string_view CLASSES[] = {
      "LogMessageBuilder", "Log", "ILogger", "Logger", "StaticLogger", "VoidLogger",
      "LoggerWrapper", "PrefixLoggerWrapper", "DynamicPrefixLoggerWrapper", "LogInternals", "Diagnostics"};
  for (std::string_view c : CLASSES) {
    if (frame.Class == c) return true;
  }
  return false;
}

}  // namespace

void LogMessageBuilder::AddStack(JsonObject& message) {
  JsonArray* stack = message.AddJsonArray(MessageAttributes::Stack);
  if (!stack) return;
  const std::vector<StackFrame> frames = CaptureStackTrace(0);
  // Only the unbroken run of logging frames at the inner end is skipped. With LogMessageBuilder,
  // Log, Service, Logger, Main the stack starts at Service and still contains Logger. If every
  // frame is a logging frame, the array stays empty.
  size_t first = 0;
  while (first < frames.size() && IsLoggingFrame(frames[first])) ++first;
  for (size_t i = first; i < frames.size(); ++i) {
    const StackFrame& f = frames[i];
    JsonObject* frame = stack->AddJsonObject();
    frame->AddElement(MessageAttributes::StackFrameClass, std::string_view(f.Class));
    frame->AddElement(MessageAttributes::StackFrameMethod, std::string_view(f.Method));
    // File and line are stored together or not at all, as a line number means nothing without its
    // file.
    if (!f.File.empty()) {
      frame->AddElement(MessageAttributes::StackFrameFile, std::string_view(f.File));
      frame->AddElement(MessageAttributes::StackFrameLine, static_cast<int64_t>(f.Line));
    }
  }
}

IJsonObject* LogMessageBuilder::Build(Log::Severity severity, Log::Severity ignoreStackFor, std::string_view message,
                                      LogArgs args) {
  return Build(severity, ignoreStackFor, message, args, DateTime::UtcNow());
}

IJsonObject* LogMessageBuilder::Build(Log::Severity severity, Log::Severity ignoreStackFor, std::string_view message,
                                      LogArgs args, DateTime utcNow) {
  // Until it is returned, the object has no owner but this method, hence the catch block that
  // frees it before passing the exception on.
  JsonObject* object = JsonObject::New();
  try {
    // A fresh object: the fixed keys (literals) and the severity names need
    // neither checks nor copies.
    object->AppendUnique(MessageAttributes::Time, JsonElement(object->Emplace<DateTimeFormatWrapper>(utcNow)));
    object->AppendUnique(MessageAttributes::Severity, JsonElement(LogSeveritySerializer::Serialize(severity)));
    // Without arguments the text is copied into the object, because the caller's view may end
    // before the message is delivered. A view with a null data pointer is replaced first.
    if (!args.empty())
      object->AddMultiElementUnique(MessageAttributes::Message, message, args);
    else
      object->AppendUnique(MessageAttributes::Message,
                           JsonElement(object->CopyText(message.data() ? message : std::string_view("", 0))));
    // Lower values are more severe and the test is strict: a threshold of WARN gives a stack to
    // ERROR only, and a threshold of ERROR gives it to none.
    if (static_cast<uint8_t>(severity) < static_cast<uint8_t>(ignoreStackFor)) AddStack(*object);
  } catch (...) {
    object->Free();
    throw;
  }
  return object;
}

}  // namespace Shared
