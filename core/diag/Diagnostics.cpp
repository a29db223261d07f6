#include "core/diag/Diagnostics.h"

#include <string>

#include "core/diag/FunctionName.h"
#include "core/diag/PositionalFormat.h"
#include "core/diag/StackTrace.h"

namespace DBG {

namespace {

// "ThreadSingleton<TSelf>" -> "ThreadSingleton": compilers spell template
// arguments differently, the report keeps the plain name.
std::string WithoutTemplateArgs(std::string_view name) {
  const size_t lt = name.find('<');
  if (lt == std::string_view::npos || lt == 0 || name.substr(0, lt).ends_with("operator")) return std::string(name);
  return std::string(name.substr(0, lt));
}

bool FrameNames(const Shared::StackFrame& frame, std::string_view method) {
  if (frame.Method.size() <= method.size() || std::string_view(frame.Method).substr(0, method.size()) != method) {
    return false;
  }
  const char next = frame.Method[method.size()];
  return next == '(' || next == '<';
}

}  // namespace

void Diagnostics::Fail(CallerName caller) {
  try {
    const Shared::FunctionName fn = Shared::FunctionName::Parse(caller.mName ? caller.mName : "");
    std::string className = WithoutTemplateArgs(fn.Class);
    const std::string method = WithoutTemplateArgs(fn.Name);
    if (className.empty() && fn.Params.empty() && !method.empty()) {
      // A bare name (the __builtin_FUNCTION default) carries no class: take it
      // from the innermost frame of that name. Inlined or unexported callers
      // have no frame of their own and are reported without a class.
      for (const Shared::StackFrame& frame : Shared::CaptureStackTrace(0)) {
        if (frame.Class == "Diagnostics") continue;
        if (FrameNames(frame, method)) {
          className = WithoutTemplateArgs(frame.Class);
          break;
        }
      }
    }
    Shared::LogFront::e("Assertion failed in {class}.{method}()", className, method);
  } catch (...) {
    // An assertion never throws, not even when reporting runs out of memory.
  }
}

void Diagnostics::Fail(std::string_view message, Shared::LogArgs args) {
  try {
    if (args.empty()) {
      Shared::LogFront::e("Assertion failed: {message}", message);
    } else {
      const std::string text = Shared::FormatPositional(message, args);
      Shared::LogFront::e("Assertion failed: {message}", text);
    }
  } catch (...) {
  }
}

}  // namespace DBG
