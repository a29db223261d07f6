/*
 * Carries log calls to a context, either directly or through a chain of wrappers. Logger tests the
 * level, builds the message and delivers it to its own context, while StaticLogger leaves building
 * and delivery to the facade. A wrapper builds the message itself, adds its tag and calls json on
 * the logger it wraps, so each nested wrapper adds its tag on the way in. Ownership of the message
 * moves with that json call.
 */
#include "log/Loggers.h"

#include "log/LogMessage.h"
#include "log/json/JsonObject.h"

namespace Shared {

namespace {

// Both wtf methods list their arguments in the order of the placeholders here; the two must be
// changed together.
constexpr std::string_view WTF_WITH_TEXT = "Exception ({text}): {exception}";
constexpr std::string_view WTF = "Exception : {exception}";

}  // namespace

// ------------------------------------------------------------------- Logger

Logger::Logger(Log::ILogConsumer* consumer) {
  // A null consumer leaves the logger without any. Passing false keeps consumers of the same type
  // side by side.
  if (consumer) mContext.AddConsumer(consumer, false);
}

Logger::Logger(const std::vector<Log::ILogConsumer*>& consumers) {
  for (Log::ILogConsumer* c : consumers) {
    if (c) mContext.AddConsumer(c, false);
  }
}

// The list is empty afterwards, so the context's own destructor finds nothing left to release.
Logger::~Logger() { mContext.Destroy(); }

void Logger::Emit(Log::Severity severity, std::string_view format, LogArgs args) {
  // Tested before building, so a rejected message costs neither an object nor a stack capture.
  if (!mContext.Admits(severity)) return;
  try {
    mContext.Message(LogMessageBuilder::Build(severity, mContext.IgnoreStackFor(), format, args), severity);
  } catch (...) {
  }
}

void Logger::wtf(std::string_view message, const std::exception& exception) {
  const LogArg args[] = {LogArg(message), LogArg(exception)};
  Emit(Log::Severity::ERROR, WTF_WITH_TEXT, LogArgs(args));
}

void Logger::wtf(const std::exception& exception) {
  const LogArg args[] = {LogArg(exception)};
  Emit(Log::Severity::ERROR, WTF, LogArgs(args));
}

void Logger::json(JsonFactory::IJsonObject* message) {
  try {
    // No level is passed along, so consumers derive it from the message's "severity" text.
    mContext.Message(message);
  } catch (...) {
  }
}

// ------------------------------------------------------------- StaticLogger

void StaticLogger::d(std::string_view format, LogArgs args) {
  if (Log::Admits(Log::Severity::DEBUG)) Log::Message(Log::Severity::DEBUG, format, args);
}
void StaticLogger::i(std::string_view format, LogArgs args) {
  if (Log::Admits(Log::Severity::INFO)) Log::Message(Log::Severity::INFO, format, args);
}
void StaticLogger::w(std::string_view format, LogArgs args) {
  if (Log::Admits(Log::Severity::WARN)) Log::Message(Log::Severity::WARN, format, args);
}
// ERROR is the lowest severity value, so a level test could not turn it away.
void StaticLogger::e(std::string_view format, LogArgs args) { Log::Message(Log::Severity::ERROR, format, args); }

// --------------------------------------------------------------- VoidLogger

void VoidLogger::json(JsonFactory::IJsonObject* message) {
  if (message) message->Free();
}

// ------------------------------------------------------------ LoggerWrapper

void LoggerWrapper::Emit(Log::Severity severity, std::string_view format, LogArgs args) {
  // The wrapped logger's json makes no level test, so the wrapper makes it:
  // a level set on the destination holds for every wrapper around it.
  if (static_cast<uint8_t>(mLog->LogFor()) < static_cast<uint8_t>(severity)) return;
  JsonFactory::IJsonObject* message = LogMessageBuilder::Build(severity, mLog->IgnoreStackFor(), format, args);
  try {
    // A freshly built message has no tag list yet, so one is created; if that yields null, the
    // message goes on untagged.
    if (JsonFactory::IJsonArray* tags = message->AddArray(MessageAttributes::Tags)) AppendTags(*tags);
  } catch (...) {
    // In contrast to Logger::Emit, the exception reaches the caller, once the message is freed.
    message->Free();
    throw;
  }
  // Kept outside the try block: the wrapped logger owns the message from here, and freeing it
  // again would be a double release.
  mLog->json(message);
}

void LoggerWrapper::wtf(std::string_view message, const std::exception& exception) {
  const LogArg args[] = {LogArg(message), LogArg(exception)};
  Emit(Log::Severity::ERROR, WTF_WITH_TEXT, LogArgs(args));
}

void LoggerWrapper::wtf(const std::exception& exception) {
  const LogArg args[] = {LogArg(exception)};
  Emit(Log::Severity::ERROR, WTF, LogArgs(args));
}

void LoggerWrapper::json(JsonFactory::IJsonObject* message) {
  if (!message) return;
  try {
    // A list begun by an outer wrapper is extended, not replaced. With A around B the list holds
    // A's tag, then B's.
    JsonFactory::IJsonArray* tags = message->Get(MessageAttributes::Tags).ArrayValue();
    if (!tags) tags = message->AddArray(MessageAttributes::Tags);
    if (tags) AppendTags(*tags);
  } catch (...) {
    message->Free();
    throw;
  }
  mLog->json(message);
}

void PrefixLoggerWrapper::AppendTags(JsonFactory::IJsonArray& tags) {
  if (JsonFactory::IJsonObject* tag = tags.AddObject()) tag->AddElement(mTagName, std::string_view(mTagValue));
}

void DynamicPrefixLoggerWrapper::AppendTags(JsonFactory::IJsonArray& tags) {
  // The function runs before the tag object is added, so an exception leaves no half-filled tag in
  // the list. An empty function gives an empty value.
  const std::string value = mTagValue ? mTagValue() : std::string();
  if (JsonFactory::IJsonObject* tag = tags.AddObject()) tag->AddElement(mTagName, std::string_view(value));
}

}  // namespace Shared
