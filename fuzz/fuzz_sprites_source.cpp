// The packager's sprites source (the JSON list of drawn icons).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/SpritesSourceFuzz.h"

CLIENT_FUZZ_TARGET(sprites_source) {
  if (!Tools::Packager::Fuzz::ReadSpritesSource(data, size)) std::abort();
  return 0;
}
