#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/DateTime.h"
#include "log/Log.h"
#include "log/json/JsonObject.h"
#include "log/json/TextWriter.h"

namespace Shared {

// Keys of the message object.
struct MessageAttributes {
  static constexpr std::string_view Time = "time";
  static constexpr std::string_view Severity = "severity";
  static constexpr std::string_view Message = "msg";
  static constexpr std::string_view Stack = "stack";
  static constexpr std::string_view StackFrameClass = "class";
  static constexpr std::string_view StackFrameMethod = "method";
  static constexpr std::string_view StackFrameFile = "file";
  static constexpr std::string_view StackFrameLine = "line";
  static constexpr std::string_view AppId = "app_id";
  static constexpr std::string_view MachineName = "machine";
  static constexpr std::string_view Tags = "tags_list";
};

class LogSeveritySerializer {
 public:
  // "ERROR", "WARN", "INFO", "DEBUG"; "UNKNOWN" past the last member.
  static std::string_view Serialize(Log::Severity severity);
};

// What a consumer receives: a view of the delivered message object, with the
// plain-text rendering every text consumer shares. Texts it hands out live as
// long as the message, that is until the consumer's Message returns.
class Log::MessageData {
 public:
  explicit MessageData(JsonFactory::IJsonObject* data, std::optional<Log::Severity> level = std::nullopt)
      : mData(data), mLevel(level) {}

  JsonFactory::IJsonObject* Data() const { return mData; }

  // The severity of a level operation's message; for a ready message handed
  // over whole, the one its "severity" text names, if any.
  std::optional<Log::Severity> Level() const;

  // The "severity" text, or "UNKNOWN" when missing or not a text.
  std::string_view Severity() const;
  // The "time" element's text when it is a plain text, else "UNKNOWN".
  std::string_view Time() const;
  // The "time" element as JSON: for a built message, the time text in quotes.
  bool WriteTimeTo(JsonFactory::TextWriter& output) const;
  // The tags (context tags first, outermost wrapper tag last) and the quoted
  // message, expanded with raw argument texts.
  bool WriteMessageTo(JsonFactory::TextWriter& output) const;
  int32_t StackTraceDepth() const;
  // Every frame as prefix, "Class.Method (File#Line)" and a line end.
  void WriteStackTrace(std::string_view prefix, JsonFactory::TextWriter& output) const;
  // One frame, without a line end; false when it cannot be written.
  bool WriteStackFrame(int32_t frameId, std::string_view prefix, JsonFactory::TextWriter& output) const;

  // The same into a std::string.
  bool WriteTimeTo(std::string& output) const;
  bool WriteMessageTo(std::string& output) const;
  void WriteStackTrace(std::string_view prefix, std::string& output) const;
  bool WriteStackFrame(int32_t frameId, std::string_view prefix, std::string& output) const;

 private:
  JsonFactory::IJsonObject* mData;
  std::optional<Log::Severity> mLevel;
};

// Builds the message object of a level operation.
class LogMessageBuilder {
 public:
  // The "time" value: a UTC date-time written as YYYY-MM-DD HH:MM:SS,mmm.
  class DateTimeFormatWrapper final : public JsonFactory::IExternalJson {
   public:
    explicit DateTimeFormatWrapper(DateTime value) : _value(value) {}
    void WriteTo(JsonFactory::TextWriter& output) override;
    void WriteToAsText(JsonFactory::TextWriter& output) override;
    void Release() override {}
    DateTime Value() const { return _value; }

    static void Format(JsonFactory::TextWriter& output, DateTime value);
    // `value` as exactly `width` decimal digits, most significant first.
    static void AppendDigits(JsonFactory::TextWriter& output, int32_t value, int32_t width);

   private:
    DateTime _value;
  };

  // A new message object owned by the caller, who hands it to a context's
  // delivery. With arguments the message is stored unexpanded with its
  // arguments and one element per placeholder; without, as the plain text.
  // Severities numerically below `ignoreStackFor` get the call stack.
  static JsonFactory::IJsonObject* Build(Log::Severity severity, Log::Severity ignoreStackFor,
                                         std::string_view message, LogArgs args);
  // The same at a given time (tests, replays).
  static JsonFactory::IJsonObject* Build(Log::Severity severity, Log::Severity ignoreStackFor,
                                         std::string_view message, LogArgs args, DateTime utcNow);

 private:
  static void AddStack(JsonFactory::JsonObject& message);
};

// The time of day as HH:mm:ss,fff (hour 00 to 23).
void WriteTimeOfDay(JsonFactory::TextWriter& output, DateTime value);

}  // namespace Shared
