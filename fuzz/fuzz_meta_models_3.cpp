// Any bytes read as each model of slice 3 of the meta protocol's factory.
// fuzz-corpus: meta_models
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/MetaModelsFuzz.h"

static_assert(3 < Meta::Common::Fuzz::META_MODEL_SLICES);

CLIENT_FUZZ_TARGET(meta_models_3) {
  if (!Meta::Common::Fuzz::RunMetaModelsSlice(data, size, 3)) std::abort();
  return 0;
}
