// Any bytes read as the meta protocol's item update push and as each model
// of its factory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/MetaModelsFuzz.h"

CLIENT_FUZZ_TARGET(meta_models) {
  if (!Meta::Common::Fuzz::RunMetaModels(data, size)) std::abort();
  return 0;
}
