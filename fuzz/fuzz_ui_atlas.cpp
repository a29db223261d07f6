// The interface's sprite atlas: its index, a NUL, its PNG page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/UiAtlasFuzz.h"

CLIENT_FUZZ_TARGET(ui_atlas) {
  if (!Client::UI::Fuzz::ReadUiAtlas(data, size)) std::abort();
  return 0;
}
