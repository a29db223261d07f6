#pragma once

// The renderings the byte buffers of the file and network consumers queue.

#include "log/buffer/ILogFormatter.h"

namespace LogConsumers {

// A readable text line: the quoted time, a blank, the severity, ":\t\t",
// the tags and the quoted message, a line end, then one line per stack
// frame after five tabs.
class FileLogFormatter final : public ILogFormatter {
 public:
  void Format(const Shared::Log::MessageData& logMessage, CharBuffer& buffer) override;
};

// The whole message object as one line of JSON.
class RawJsonFileLogFormatter final : public ILogFormatter {
 public:
  void Format(const Shared::Log::MessageData& logMessage, CharBuffer& buffer) override;
};

namespace Tcp {

// The log-stash wire form: the whole message object as JSON, then a line
// feed.
class LogStashLogFormatter final : public ILogFormatter {
 public:
  void Format(const Shared::Log::MessageData& logMessage, CharBuffer& buffer) override;
};

}  // namespace Tcp

}  // namespace LogConsumers
