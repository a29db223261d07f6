// Any bytes as a screen script (--app --script FILE), read twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ScreenScriptFuzz.h"

CLIENT_FUZZ_TARGET(screen_script) {
  if (!ClientApp::Fuzz::ReadScreenScript(data, size)) std::abort();
  return 0;
}
