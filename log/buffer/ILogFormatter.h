#pragma once

#include "log/Log.h"

namespace LogConsumers {

class CharBuffer;

// Renders one log message as the text a byte buffer queues.
class ILogFormatter {
 public:
  virtual ~ILogFormatter() = default;
  virtual void Format(const Shared::Log::MessageData& logMessage, CharBuffer& buffer) = 0;
};

}  // namespace LogConsumers
