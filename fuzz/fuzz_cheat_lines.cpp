// Cheat command lines sent into a small trusted world, and the cheats'
// parameter impact from bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/CheatLinesFuzz.h"

CLIENT_FUZZ_TARGET(cheat_lines) {
  if (!Shared::Battle::Trusted::Fuzz::RunCheatLines(data, size)) std::abort();
  return 0;
}
