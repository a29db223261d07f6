/*
 * Parses the caller's name into its class and method and joins them with a dot.
 */
#include "log/probes/DebugTools.h"

#include "core/diag/FunctionName.h"

namespace DBG {

std::string Reflection::CurrentMethodName(CallerName caller) {
  const Shared::FunctionName name = Shared::FunctionName::Parse(caller.mName ? caller.mName : "");
  return name.Class + "." + name.Name;
}

}  // namespace DBG
