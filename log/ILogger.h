#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "log/Log.h"

namespace Shared {

// The logging interface components take instead of calling the facade. The
// level operations come from the foundation's ILevelLogger, whose templates
// build the argument span from plain arguments. Classes implementing ILogger
// add `using ILogger::d;` (and i, w, e) to keep the templates visible.
class ILogger : public ILevelLogger {
 public:
  ~ILogger() override = default;

  virtual Log::Severity LogFor() const = 0;
  virtual void SetLogFor(Log::Severity v) = 0;
  virtual Log::Severity IgnoreStackFor() const = 0;
  virtual void SetIgnoreStackFor(Log::Severity v) = 0;
  virtual std::string AppId() const = 0;
  virtual void SetAppId(std::string_view v) = 0;
  virtual std::string MachineName() const = 0;
  virtual void SetMachineName(std::string_view v) = 0;
  virtual Log::TagList* Tags() = 0;
  virtual void json(JsonFactory::IJsonObject* message) = 0;

  using ILevelLogger::d;
  using ILevelLogger::e;
  using ILevelLogger::i;
  using ILevelLogger::w;
};

}  // namespace Shared
