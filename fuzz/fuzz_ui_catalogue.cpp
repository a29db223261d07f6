// Window catalogues as a downloaded bundle might hold them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/UiCatalogueFuzz.h"

CLIENT_FUZZ_TARGET(ui_catalogue) {
  if (!Client::UI::Fuzz::LoadCatalogue(data, size)) std::abort();
  return 0;
}
