#include "log/buffer/LogFormatters.h"

#include <string_view>

#include "log/LogMessage.h"
#include "log/buffer/CharBuffer.h"
#include "log/json/JsonUtils.h"

namespace LogConsumers {

namespace {

void WriteJsonLine(const Shared::Log::MessageData& logMessage, CharBuffer& buffer) {
  if (const JsonFactory::IJsonObject* data = logMessage.Data()) JsonFactory::JsonUtils::Serialize(*data, buffer);
  buffer.WriteLine();
}

}  // namespace

void FileLogFormatter::Format(const Shared::Log::MessageData& logMessage, CharBuffer& buffer) {
  logMessage.WriteTimeTo(buffer);
  buffer.Write(' ');
  buffer.Write(logMessage.Severity());
  buffer.Write(std::string_view(":\t\t"));
  logMessage.WriteMessageTo(buffer);
  buffer.WriteLine();
  logMessage.WriteStackTrace("\t\t\t\t\t", buffer);
}

void RawJsonFileLogFormatter::Format(const Shared::Log::MessageData& logMessage, CharBuffer& buffer) {
  WriteJsonLine(logMessage, buffer);
}

namespace Tcp {

void LogStashLogFormatter::Format(const Shared::Log::MessageData& logMessage, CharBuffer& buffer) {
  WriteJsonLine(logMessage, buffer);
}

}  // namespace Tcp

}  // namespace LogConsumers
