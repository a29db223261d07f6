#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Shared {

// One frame of a captured call stack. Class is the short name (no namespace)
// of the declaring class, Method the function's name with its parameter list
// as demangled; File and Line stay empty/0 when no line information is known
// (the capture reads symbols only, no line tables, so today they always are).
struct StackFrame {
  std::string Class;
  std::string Method;
  std::string File;
  int32_t Line = 0;
};

// Captures the calling thread's stack, innermost frame first, leaving out
// CaptureStackTrace itself and `skipFrames` further frames (0 starts at the
// caller). Never throws. A frame whose function is not exported (internal
// linkage, lambdas) gets "module+0xoffset" as its Method and no Class.
std::vector<StackFrame> CaptureStackTrace(int skipFrames);

// One line per frame: "  at Class.Method (File:Line)", the location part
// left out when it is unknown, the class part when there is none.
std::string StackTraceText(const std::vector<StackFrame>& frames);

}  // namespace Shared
