#pragma once

// The logging front of the foundation. Collections, pools, clocks and
// diagnostics log through it; the logging layer installs its facade behind it
// at start-up. Until then (or in a program without that layer) messages at or
// below the front's level go to stderr as plain lines.

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "core/diag/LogArg.h"

namespace Shared {

enum class LogSeverity : uint8_t { ERROR = 0, WARN = 1, INFO = 2, DEBUG = 3 };

// The severity's name: "ERROR", "WARN", "INFO", "DEBUG", "UNKNOWN" past the last.
std::string_view ToString(LogSeverity severity);

class LogFront {
 public:
  // What the logging layer installs. Every operation must not throw.
  struct Delivery {
    // One message at the severity; the level test was done by the caller.
    void (*Message)(LogSeverity severity, std::string_view format, LogArgs args);
    // A caught exception, with an explanatory text or none.
    void (*Exception)(std::string_view message, bool hasMessage, const std::exception& exception);
    // The text form of an embedded JSON argument.
    void (*RenderJson)(JsonFactory::IExternalJson* json, std::string& out);
  };

  // Replaces the delivery; null members keep the plain stderr form.
  static void Install(const Delivery& delivery);
  // Back to the plain stderr form.
  static void Uninstall();

  template <class... A>
  static void d(std::string_view format, const A&... args) {
    if (Admits(LogSeverity::DEBUG)) Message(LogSeverity::DEBUG, format, LogArgPack<A...>(args...).Span());
  }
  template <class... A>
  static void i(std::string_view format, const A&... args) {
    if (Admits(LogSeverity::INFO)) Message(LogSeverity::INFO, format, LogArgPack<A...>(args...).Span());
  }
  template <class... A>
  static void w(std::string_view format, const A&... args) {
    if (Admits(LogSeverity::WARN)) Message(LogSeverity::WARN, format, LogArgPack<A...>(args...).Span());
  }
  template <class... A>
  static void e(std::string_view format, const A&... args) {
    Message(LogSeverity::ERROR, format, LogArgPack<A...>(args...).Span());
  }
  // Reports a caught exception ("Exception : {exception}" at ERROR) and
  // raises the logging layer's exception event; returns normally.
  static void wtf(const std::exception& exception);
  static void wtf(std::string_view message, const std::exception& exception);

  // Level test of the fast path: the calling thread's head level, else the
  // global one.
  static bool Admits(LogSeverity s) {
    const uint8_t sev = static_cast<uint8_t>(s);
    const std::atomic<uint8_t>* head = tHeadLevel;
    if (head && head->load(std::memory_order_relaxed) >= sev) return true;
    return sGlobalLevel.load(std::memory_order_relaxed) >= sev;
  }
  // Delivers one message without a level test.
  static void Message(LogSeverity severity, std::string_view format, LogArgs args);
  static void RenderJson(JsonFactory::IExternalJson* json, std::string& out);

  // The level cells the logging layer keeps current: the global context's
  // level, and per thread the level of the pushed head context (null without
  // one). Both exist before any dynamic initialisation.
  static std::atomic<uint8_t>& GlobalLevel() { return sGlobalLevel; }
  static void SetThreadHeadLevel(const std::atomic<uint8_t>* cell) { tHeadLevel = cell; }

 private:
  static constinit thread_local const std::atomic<uint8_t>* tHeadLevel;
  static constinit std::atomic<uint8_t> sGlobalLevel;
};

// What lower layers need of a logger: the level operations and the report of
// a caught exception. The templates
// build the argument span; implementations add `using ILevelLogger::d;` (and
// i, w, e) to keep them visible.
class ILevelLogger {
 public:
  virtual ~ILevelLogger() = default;
  virtual void d(std::string_view format, LogArgs args) = 0;
  virtual void i(std::string_view format, LogArgs args) = 0;
  virtual void w(std::string_view format, LogArgs args) = 0;
  virtual void e(std::string_view format, LogArgs args) = 0;
  virtual void wtf(std::string_view message, const std::exception& exception) = 0;
  virtual void wtf(const std::exception& exception) = 0;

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

// A process-wide logger whose operations forward to the front.
ILevelLogger& FrontLogger();

}  // namespace Shared
