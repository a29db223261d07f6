/*
 * Routes log messages, exceptions and JSON rendering through three replaceable function pointers,
 * with plain stderr versions as the default. Callers test the level first with Admits, then
 * Message loads the current pointer and calls it; errors and wtf skip the test. Install and
 * Uninstall swap the pointers while other threads may be logging, which is why they are atomic.
 * FrontLogger offers the same path behind the ILevelLogger interface.
 */
#include "core/diag/LogFront.h"

#include <cstdio>

namespace Shared {

namespace {

// Fills "{0}"-style placeholders by number and named ones ("{exception}") by
// their order among the named ones, as the facade does; anything else stays
// as written.
void AppendPlain(std::string& out, std::string_view format, LogArgs args) {
  // Numbered placeholders do not advance this counter, so in "{a} {0} {b}" a takes argument 0 and
  // b takes argument 1.
  size_t named = 0;
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    const size_t close = format.find('}', i + 1);
    if (close == std::string_view::npos) {
      out.append(format.substr(i));
      break;
    }
    const std::string_view body = format.substr(i + 1, close - i - 1);
    // Starts out of range, so an empty "{}" is copied as written.
    size_t index = args.size();
    if (!body.empty() && body[0] >= '0' && body[0] <= '9') {
      index = 0;
      // Stopping once index reaches args.size() keeps long digit runs from overflowing: with 2
      // arguments "{129}" goes 1, 12, stops, and is copied as written. Anything after the digits
      // is ignored, so "{0:D3}" prints argument 0 without its format.
      for (size_t k = 0; k < body.size() && body[k] >= '0' && body[k] <= '9' && index < args.size(); ++k)
        index = index * 10 + static_cast<size_t>(body[k] - '0');
    } else if (!body.empty()) {
      index = named++;
    }
    if (index < args.size()) {
      args[index].AppendTo(out);
    } else {
      out.append(format.substr(i, close + 1 - i));
    }
    i = close + 1;
  }
}

void PlainMessage(LogSeverity severity, std::string_view format, LogArgs args) {
  try {
    std::string line(ToString(severity));
    line += ": ";
    AppendPlain(line, format, args);
    line += '\n';
    // The whole line goes out in one fwrite, so that its parts are not separated by output from
    // another thread.
    std::fwrite(line.data(), 1, line.size(), stderr);
  } catch (...) {
    // Logging never throws into its caller.
  }
}

void PlainException(std::string_view message, bool hasMessage, const std::exception& exception) {
  const LogArg both[] = {LogArg(message), LogArg(exception)};
  if (hasMessage) {
    PlainMessage(LogSeverity::ERROR, "Exception ({text}): {exception}", LogArgs(both));
  } else {
    // Passes only the second element, because {exception} is the first named placeholder here and
    // must find the exception at index 0.
    PlainMessage(LogSeverity::ERROR, "Exception : {exception}", LogArgs(both + 1, 1));
  }
}

void PlainJson(JsonFactory::IExternalJson*, std::string& out) { out += "<json>"; }

// These pointers are never null, since Install puts the plain function in place of a null member;
// callers can load and call without a test.
std::atomic<decltype(LogFront::Delivery::Message)> gMessage{&PlainMessage};
std::atomic<decltype(LogFront::Delivery::Exception)> gException{&PlainException};
std::atomic<decltype(LogFront::Delivery::RenderJson)> gRenderJson{&PlainJson};

class FrontLoggerImpl final : public ILevelLogger {
 public:
  using ILevelLogger::d;
  using ILevelLogger::e;
  using ILevelLogger::i;
  using ILevelLogger::w;
  void d(std::string_view format, LogArgs args) override {
    // LogFront::Message does no level test, so it has to happen here.
    if (LogFront::Admits(LogSeverity::DEBUG)) LogFront::Message(LogSeverity::DEBUG, format, args);
  }
  void i(std::string_view format, LogArgs args) override {
    if (LogFront::Admits(LogSeverity::INFO)) LogFront::Message(LogSeverity::INFO, format, args);
  }
  void w(std::string_view format, LogArgs args) override {
    if (LogFront::Admits(LogSeverity::WARN)) LogFront::Message(LogSeverity::WARN, format, args);
  }
  void e(std::string_view format, LogArgs args) override { LogFront::Message(LogSeverity::ERROR, format, args); }
  void wtf(std::string_view message, const std::exception& exception) override { LogFront::wtf(message, exception); }
  void wtf(const std::exception& exception) override { LogFront::wtf(exception); }
};

}  // namespace

std::string_view ToString(LogSeverity severity) {
  static constexpr std::string_view NAMES[] = {"ERROR", "WARN", "INFO", "DEBUG"};
  // The names are indexed by the enum's value, so their order must follow LogSeverity.
  const size_t index = static_cast<uint8_t>(severity);
  return index < std::size(NAMES) ? NAMES[index] : std::string_view("UNKNOWN");
}

// Admits reads through this pointer, so the cell must outlive its registration. It can only let
// more through: with the cell at 0 and the global level at 2, INFO still passes.
constinit thread_local const std::atomic<uint8_t>* LogFront::tHeadLevel = nullptr;
// Errors only until the logging layer sets its configured level.
constinit std::atomic<uint8_t> LogFront::sGlobalLevel{static_cast<uint8_t>(LogSeverity::ERROR)};

void LogFront::Install(const Delivery& delivery) {
  // Release here pairs with the acquire loads below: a thread that sees the new function also sees
  // what was set up before Install. The three stores are separate, so for a moment a thread may
  // meet old and new functions side by side.
  gMessage.store(delivery.Message ? delivery.Message : &PlainMessage, std::memory_order_release);
  gException.store(delivery.Exception ? delivery.Exception : &PlainException, std::memory_order_release);
  gRenderJson.store(delivery.RenderJson ? delivery.RenderJson : &PlainJson, std::memory_order_release);
}

void LogFront::Uninstall() { Install(Delivery{nullptr, nullptr, nullptr}); }

void LogFront::Message(LogSeverity severity, std::string_view format, LogArgs args) {
  gMessage.load(std::memory_order_acquire)(severity, format, args);
}

void LogFront::wtf(const std::exception& exception) {
  gException.load(std::memory_order_acquire)({}, false, exception);
}

void LogFront::wtf(std::string_view message, const std::exception& exception) {
  // The flag, not the text, marks a message as present, so an empty one still prints as "Exception
  // (): ..." in the plain form.
  gException.load(std::memory_order_acquire)(message, true, exception);
}

void LogFront::RenderJson(JsonFactory::IExternalJson* json, std::string& out) {
  gRenderJson.load(std::memory_order_acquire)(json, out);
}

ILevelLogger& FrontLogger() {
  // Never deleted, so destructors of static objects can still log through it.
  static ILevelLogger* logger = new FrontLoggerImpl();
  return *logger;
}

}  // namespace Shared
