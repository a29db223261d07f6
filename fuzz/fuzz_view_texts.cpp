// The language source of a run without the bundles (the windows' texts).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ViewTextsFuzz.h"

CLIENT_FUZZ_TARGET(view_texts) {
  if (!App::View::Fuzz::ReadViewTexts(data, size)) std::abort();
  return 0;
}
