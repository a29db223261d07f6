#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "log/Log.h"

namespace Shared {

// The logging interface components take instead of calling the facade.
// The virtual operations take a ready argument span; the templates beside
// them build it from plain arguments. Classes implementing ILogger add
// `using ILogger::d;` (and i, w, e) to keep the templates visible.
class ILogger {
 public:
  virtual ~ILogger() = default;

  virtual Log::Severity LogFor() const = 0;
  virtual void SetLogFor(Log::Severity v) = 0;
  virtual Log::Severity IgnoreStackFor() const = 0;
  virtual void SetIgnoreStackFor(Log::Severity v) = 0;
  virtual std::string AppId() const = 0;
  virtual void SetAppId(std::string_view v) = 0;
  virtual std::string MachineName() const = 0;
  virtual void SetMachineName(std::string_view v) = 0;
  virtual Log::TagList* Tags() = 0;
  virtual void d(std::string_view format, LogArgs args) = 0;
  virtual void i(std::string_view format, LogArgs args) = 0;
  virtual void w(std::string_view format, LogArgs args) = 0;
  virtual void e(std::string_view format, LogArgs args) = 0;
  virtual void wtf(std::string_view message, const std::exception& exception) = 0;
  virtual void wtf(const std::exception& exception) = 0;
  virtual void json(JsonFactory::IJsonObject* message) = 0;

  template <class... A>
  void d(std::string_view format, const A&... args) {
    d(format, LogArgPack<A...>(args...).Span());
  }
  template <class... A>
  void i(std::string_view format, const A&... args) {
    i(format, LogArgPack<A...>(args...).Span());
  }
  template <class... A>
  void w(std::string_view format, const A&... args) {
    w(format, LogArgPack<A...>(args...).Span());
  }
  template <class... A>
  void e(std::string_view format, const A&... args) {
    e(format, LogArgPack<A...>(args...).Span());
  }
};

}  // namespace Shared
