// Any bytes as an input script (--input FILE), read and played.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/InputScriptFuzz.h"

CLIENT_FUZZ_TARGET(input_script) {
  if (!Client::Battle::View::Fuzz::ReadInputScript(data, size)) std::abort();
  return 0;
}
