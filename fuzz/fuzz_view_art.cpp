// The view art file (atlas, sprites and rigs) as the view loads it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ViewArtFuzz.h"

CLIENT_FUZZ_TARGET(view_art) {
  if (!Platform::Scene::Fuzz::ReadViewArt(data, size)) std::abort();
  return 0;
}
