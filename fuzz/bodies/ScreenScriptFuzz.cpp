/*
 * Parses the same text into two separate scripts, then walks the first one's steps to check their
 * lines, times, paths and descriptions.
 */
#include "fuzz/bodies/ScreenScriptFuzz.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "app/AppScreenScript.h"

namespace ClientApp::Fuzz {

bool ReadScreenScript(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ScreenScript script;
  std::string error;
  if (!script.Parse(text, "fuzz", error)) {
    // The prefix alone is 5 characters, so at least two more must follow it.
    return script.Steps().empty() && error.rfind("fuzz:", 0) == 0 && error.size() > 6;
  }
  ScreenScript again;
  std::string second;
  if (!again.Parse(text, "fuzz", second) || again.Steps().size() != script.Steps().size()) return false;
  int32_t line = 0;
  for (const ScreenStep& step : script.Steps()) {
    // Starting from 0, the strict comparison wants a first line of 1 or more and at most one step
    // per line.
    if (step.Line <= line || step.WithinMs < 0 || step.WithinMs > ScreenScript::MAX_TIME_MS) return false;
    line = step.Line;
    // Every part of a path is a name: none empty, none "." or "..".
    const std::string path = step.Path();
    size_t at = 0;
    // With `<=` a trailing slash is caught: "a/" gives "a", then an empty part at position 2.
    while (!path.empty() && at <= path.size()) {
      const size_t next = std::min(path.find('/', at), path.size());
      const std::string part = path.substr(at, next - at);
      if (part.empty() || part == "." || part == "..") return false;
      at = next + 1;
    }
    if (step.Describe().empty()) return false;
  }
  return true;
}

}  // namespace ClientApp::Fuzz
