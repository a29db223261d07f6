#pragma once

#include <string>
#include <string_view>

#include "core/diag/LogArg.h"

namespace Shared {

// Fills positional placeholders "{0}", "{1,-8}", "{2:00}" from `args`; "{{"
// and "}}" stand for literal braces. Never throws on bad input: a placeholder
// that does not parse or names a missing argument is copied as written.
void AppendPositional(std::string& out, std::string_view format, LogArgs args);
std::string FormatPositional(std::string_view format, LogArgs args);
// The same over the arguments themselves.
template <class... A>
std::string FormatWith(std::string_view format, const A&... args) {
  return FormatPositional(format, LogArgPack<A...>(args...).Span());
}

}  // namespace Shared
