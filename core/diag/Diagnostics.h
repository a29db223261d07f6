#pragma once

#include <string>
#include <string_view>

#include "core/diag/LogFront.h"

namespace DBG {

// The calling operation as the compiler names it (a pretty function name such
// as "int Shared::TimeSpan::Start() const", or a bare function name).
struct CallerName {
  explicit constexpr CallerName(const char* name) : mName(name) {}
  const char* mName;
};

// Development-time assertions: a failure logs at error level and execution
// goes on. Nothing is evaluated for a passing assertion beyond the arguments.
class Diagnostics {
 public:
  // "Assertion failed in {class}.{method}()". Use DBG_ASSERT(x) to give the
  // class too; the plain call knows the operation's name only.
  static void Assert(bool assertion, CallerName caller = CallerName(__builtin_FUNCTION())) {
    if (!assertion) Fail(caller);
  }
  // "Assertion failed: {message}", the message unformatted.
  static void Assert(bool assertion, std::string_view message) {
    if (!assertion) Fail(message, {});
  }
  // The message formatted with positional placeholders first.
  template <class... A>
  static void Assert(bool assertion, std::string_view message, const A&... args) {
    if (!assertion) Fail(message, Shared::LogArgPack<A...>(args...).Span());
  }

 private:
  static void Fail(CallerName caller);
  static void Fail(std::string_view message, Shared::LogArgs args);
};

}  // namespace DBG

#define DBG_ASSERT(x) ::DBG::Diagnostics::Assert((x), ::DBG::CallerName(__PRETTY_FUNCTION__))
