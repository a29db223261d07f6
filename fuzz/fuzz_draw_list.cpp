// The draw list and its tessellation: any run of drawing commands, text of
// any bytes, numbers that cannot be drawn.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/DrawListFuzz.h"

CLIENT_FUZZ_TARGET(draw_list) {
  Platform::Render::Fuzz::DrawBytes(data, size);
  return 0;
}
